// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/horlogetest.h"

#include "store/horloge.h"

namespace {
QDate jourFixe;  // invalid: the clock gives the real date
}

// The store's seam: defined here, the real date is the fixed day.
QDate xolJourReelFixe()
{
    return jourFixe;
}

void HorlogeTest::fixerDateReelle(const QDate &jour)
{
    jourFixe = jour;
    Horloge::publier();
}
