// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

// The real date of a test program: a fixed day, so that every test sees the
// same week whatever the machine's clock says. Linked into the test programs
// and the benchmarks only; the installed programs read the clock.
namespace HorlogeTest {
// The real date becomes this day (an invalid date gives the clock back).
void fixerDateReelle(const QDate &jour);
}
