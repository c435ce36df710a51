// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The length of a text as the entry window's limits count it (LimitesSaisie,
// store/champs.h): UTF-16 units, a line break two (CR LF, as the book's first
// program kept it).
int LongueurSaisie(const QString &texte);

// The longest start of the text within that many units as LongueurSaisie
// counts them, cut only between two characters as the user sees them: never
// inside a surrogate pair (half an emoji is no character, and no UTF-8 can
// hold it), nor between a letter and its combining accents, nor inside a line
// break that would be split in two.
QString CouperSaisie(const QString &texte, int limite);
