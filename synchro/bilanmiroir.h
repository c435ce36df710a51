// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// What one sync did, in both directions.
struct BilanMiroir {
    int versDossierAjoutes = 0;
    int versDossierModifies = 0;
    int versDossierSupprimes = 0;
    int versCarnetAjoutes = 0;
    int versCarnetModifies = 0;
    int versCarnetSupprimes = 0;
    int sansDate = 0;        // appointments without a day: an event needs one
    QStringList conflits;    // one line a conflict, naming both versions
    QStringList ignores;     // files left alone, with the reason
    QStringList coupures;    // texts cut on their way into the book
    QStringList remarques;   // what making a series' occurrences had to say
    bool dossierEcrit = false;  // a file of the folder written or removed

    // Appointments or files written or removed.
    int changements() const;
};
