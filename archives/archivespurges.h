// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/connexion.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The archives that the purges leave (ArchivePurge), as xol-ical lists them
// and puts them back.
namespace ArchivesPurges {

struct Archive {
    QString chemin;
    QDateTime moment;  // from its name: when the purge ran
    QString purge;     // what the purge was ("Supprimer les rendez-vous antérieurs au 01/01/26")
    QString carnet;    // the book it was taken from
    int nombre = 0;    // appointments it holds
};

// Every archive of the folder, newest first. Files that are no archive are
// left out.
QList<Archive> lister(const QString &dossier);
// One archive's header and count; throws Erreur when the file cannot be read.
Archive lire(const QString &chemin);

struct Bilan {
    QString archive;
    int remis = 0;         // put back
    int dejaLa = 0;        // in the book as archived: nothing to do
    int series = 0;        // repeating appointments the purge took whole, given back
    QStringList modifies;  // in the book, changed since the purge: kept as they are
    QStringList remarques; // what the archive held that is no appointment
};

// Puts the archived appointments back into the book, by their UIDs, in one
// transaction: one missing from the book is added exactly as it was; one in
// the book is left as it is (restoring twice adds nothing; a change made
// since the purge stays, and the report names it). Throws Erreur.
Bilan restaurer(Connexion &connexion, const QString &archive);

QString rapport(const Bilan &bilan);

// The archives of the folder taken from the book at that path (a purge's or
// a deletion's), newest first.
QList<Archive> duCarnet(const QString &dossier, const QString &carnet);

// What an undo of a purge says while it works, a line at a time, for a
// window to show: "Restauration de « … » (nom.ics)…", then rapport.
using SuiviRestauration = std::function<void(const QString &texte)>;

// A purge (or a windows' deletion) undone through its archive, no window:
// archive, the path kept with the history step of the purge
// (ArchivePurge::chemin() once on disk, when the purge committed); empty:
// the newest archive taken from this connection's book, in the user's
// archives folder. Every appointment the archive holds goes back as
// restaurer puts it (by UID: one the book has is left as it is, so undoing
// twice adds nothing), in one transaction announced as any write. suivi is
// told what is restored and then the report. Throws Erreur: no archive of
// this book, an archive that cannot be read, or one of another book (its
// appointments never go into this one by an undo); nothing is then written.
Bilan annulerPurge(Connexion &connexion, const QString &archive = {}, const SuiviRestauration &suivi = {});

} // namespace ArchivesPurges
