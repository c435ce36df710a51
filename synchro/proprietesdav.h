// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// What the server says of one calendar (a WebDAV PROPFIND of depth 0 on its
// address, with the account's user and password): whether it is there and a
// calendar, its tag (CalDAV's getctag or WebDAV's sync-token, which change
// with every change of its events), and whether this user may write in it
// (the current-user-privilege-set a server grants, from its rights).
struct ProprietesDav {
    int statut = 0;           // the HTTP status; 0 when no answer came
    QString erreur;           // the network's reason when no answer came
    bool certificatRefuse = false;
    bool tropLong = false;    // connected, but no whole answer within the limit (erreur says so)
    bool calendrier = false;
    QString nomAffiche;
    QByteArray etiquette;     // "jeton:…" or "ctag:…"; empty when none is given
    std::optional<bool> ecriture;  // unknown when the server gives no privileges

    bool lue() const { return statut == 207; }

    // certificat: a CA file for a private server; empty: the system's.
    // The ctag is asked for alone, and the sync-token only from a server that
    // gives no ctag: Radicale reads every event of the calendar for either,
    // and for a sync-token also every event's history under a lock its
    // requests running at once wait for in turn (minutes at 10,000 events
    // with a few books asking together).
    static constexpr int LimiteMs = 20000;
    // A depth-0 answer of one calendar is a few hundred bytes.
    static constexpr qint64 TailleMaximum = qint64(4) << 20;
    static ProprietesDav demander(const QUrl &adresse, const QString &utilisateur, const QByteArray &motDePasse,
                                  const QString &certificat, int limiteMs = LimiteMs);
};
