// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>

// The digit boxes' rules and texts, without a window: the entry window applies
// them, tests and the fuzzer call them directly.


// The value a digit box's rules test: the number its leading digits give
// (blanks before them skipped); an empty text, a blank or a letter gives 0.
int ValeurChiffre(const QString &texte);

// True only for one of the ten texts "0" to "9" (what a save accepts in a digit box).
bool ChiffreSeul(const QString &texte);

// The n-th character as the digit split takes it: the last of the first n
// characters, so a shorter text gives its last one and an empty text nothing.
QString CaractereNo(const QString &texte, int n);
// The second-to-last character: the first of the last two.
QString AvantDernierCaractere(const QString &texte);
QString DernierCaractere(const QString &texte);

// The time and the date that the digit boxes spell, through the format service:
// "hh:mm:00" and "dd/mm/yy" when every box holds a digit; a text that names no
// time or no day comes back as it was built ("::00", "//", "31/04/99").
QString TexteHeureDesChiffres(const std::array<QString, 4> &chiffres);
QString TexteDateDesChiffres(const std::array<QString, 6> &chiffres);

// The change rule of a digit box (7 to 10 for the time, 13 to 18 for the date):
// true when the box must refuse what it now holds. The units boxes of the hour,
// the day and the month also look at their tens box.
bool ChiffreRefuse(int boite, const QString &texte, const QString &dizaine = QString());
