// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/datetexte.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// An appointment's start and end as the lists beyond the original windows
// show it (the search's lines, the printed week, a reminder), from its day,
// its time and its length in minutes:
//   "10:00–10:30"             an end the same day (midnight the next day too:
//                             "23:00–00:00")
//   "10:00"                   no length
//   "23:00–mer. 13/01 01:00"  an end on a later day
//   ""                        a day-long appointment of one day: no time, or
//                             midnight for 1440 minutes, as an import writes it
//   "jusqu'au ven. 15/01"     a day-long one of several days, its last day
// To the minute: an imported time's seconds are noise beside its length
// ("10:00:30" for 30 minutes: "10:00–10:30"). An appointment without a day cannot name an end on
// another: it shows its start alone.
QString PlageHoraire(const QDate &jour, const QTime &heure, int duree, const QLocale &locale = francais());
