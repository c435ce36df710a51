// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/indexrecherche.h"

struct sqlite3;

// A book of an older format (1 to 4) made one of this program's (marked
// `version`, Connexion::VersionCarnet, which the steps below reach), inside
// the caller's one write transaction: another copy of the program sees the
// old book or the new one, and a failure leaves the old one as it was.
// Every appointment stays. Another copy may have upgraded it while this one
// waited for the lock: a book of that format already is left as it is.
//   2: each appointment's iCalendar identity (Uid);
//   3: the triggers that read "dd/mm/yy" texts take this program's two-digit years;
//   4: the search index, filled from every appointment, by lots, telling suivi;
//   5: repeating appointments (series, their exceptions, their triggers).
// Throws Erreur.
void mettreAJourCarnet(sqlite3 *base, int version, int lot, const IndexRecherche::Suivi &suivi);
