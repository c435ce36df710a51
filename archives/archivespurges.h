// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/connexion.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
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

} // namespace ArchivesPurges
