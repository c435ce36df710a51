// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/repetition.h"
#include "store/rendezvous.h"

#include <QDate>
#include <QString>
#include <QStringList>

// A series' four texts, as the book keeps them (a null text: none).
struct TextesSerie {
    QString libelle;
    QString lieu;
    QString telephone;
    QString remarque;

    QStringList liste() const { return {libelle, lieu, telephone, remarque}; }
    // An appointment's four texts, as a series' first occurrence carries them; and back.
    static TextesSerie de(const RendezVous &r) { return {r.libelle, r.lieu, r.telephone, r.remarque}; }
    void mettreDans(RendezVous &r) const
    {
        r.libelle = libelle;
        r.lieu = lieu;
        r.telephone = telephone;
        r.remarque = remarque;
    }
    bool operator==(const TextesSerie &) const = default;
};

// One repeating appointment, wherever it comes from or goes (the book, a
// file read, a purge's archive): its identity, its rule from its first
// occurrence (in its own zone, with its exclusions and additions), its
// texts; in the book, its key and the last day its occurrences were made to.
struct Serie {
    qint64 cle = 0;  // 0: not in the book
    QString uid;
    Repetition::Regle regle;
    TextesSerie textes;
    QDate horizon;  // invalid: never made
    int duree = RendezVous::DureeDefaut;  // each occurrence's length in minutes
    qint64 agenda = RendezVous::AgendaDefaut;  // its agenda, and each occurrence's

    // A new identity, as the book gives a series made in Xol.
    static QString nouvelUid();
};

// What one series makes at most in one go: rows, and bytes, so that a long
// identity or long texts make fewer rows. A series over either keeps the
// occurrences from today on (reported).
struct BorneSerie {
    static constexpr int LignesMaximum = 100000;
    static constexpr qint64 OctetsMaximum = 32LL * 1024 * 1024;
    // What one of its rows takes in the book, about: its texts (title,
    // place, telephone, remark), its identity (in the row and its index),
    // the columns and SQLite's own.
    static qint64 octetsLigne(const QString &uid, const QStringList &textes);
    static int plafond(const QString &uid, const QStringList &textes);
};
