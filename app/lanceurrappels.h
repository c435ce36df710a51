// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QStringList>

class OptionsLancement;

// xol --rappels: the reminder process of one book, with no window and no
// display (a QCoreApplication). One per book and user: a second start on the
// same book says so and ends at once with 0.
class LanceurRappels
{
public:
    // The advance when none was ever given, in minutes.
    static constexpr int AvanceParDefaut = 15;

    static int executer(int argc, char *argv[]);

    // The advance to use: the one given, kept for the next start, or else the
    // last one kept, or else the default.
    static int avance(const OptionsLancement &options);
    // The program's arguments that open the planner on a day's week, on this book.
    static QStringList argumentsSemainier(const OptionsLancement &options, const QDate &jour);
};
