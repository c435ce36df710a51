// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// Dates and their texts, as the French user interface writes and reads them.
// Pure functions: they take the locale they need and change no global state.

QLocale francais();

// Two-digit years, the one rule of the whole program (POSIX %y): 69-99 are
// 1969-1999, 00-68 are 2000-2068. The book's views read their "dd/mm/yy" texts
// by the same pivot (store/schema.sql takes it from here).
constexpr int PivotDeuxChiffres = 69;
constexpr int PremiereAnneeDeuxChiffres = 1900 + PivotDeuxChiffres;   // 1969
constexpr int DerniereAnneeDeuxChiffres = 2000 + PivotDeuxChiffres - 1;  // 2068

// The four-digit year of a two-digit one.
int AnneeQuatreChiffres(int deuxChiffres);

// Whether a year can be written as the two-digit year of a date text and read
// back as itself: 1969 to 2068.
bool AnneeEnDeuxChiffres(int annee);

// A date text read day first, then month, then year, separated by "/" or ","
// (dd/mm/yy, d/m/yy, dd,mm,yy, dd/mm/yyyy). No value for a text that names no day.
std::optional<QDate> LireDate(const QString &texte);

// A day on a command line: what LireDate reads, or the ISO form yyyy-mm-dd
// (2027-03-28) that scripts and other programs write.
std::optional<QDate> LireJourCommande(const QString &texte);

// "samedi 24 juillet 1999".
QString DateLongue(const QDate &date, const QLocale &locale = francais());

// The long date with its first character upper-cased: "Samedi 24 juillet 1999".
QString TitreJour(const QDate &date, const QLocale &locale = francais());

// The caption of the week from a first day: "Semaine du :    " (four blanks),
// its long date, " au ", the long date six days later, not capitalised.
QString TitreSemaine(const QDate &premierJour, const QLocale &locale = francais());

// Serial day number: whole days, one more for the next day.
qint64 NumeroSerie(const QDate &date);
QDate DateDeNumero(qint64 numero);

// dd<sep>mm<sep>yy, two digits each: "dd/mm/yy" and "dd,mm,yy".
QString FormatJJMMAA(const QDate &date, QChar separateur = QLatin1Char('/'));

// "dd/mm/yy" of a date text; a text that names no day comes back unchanged,
// so that the book, not the format, refuses it.
QString FormatDateCourte(const QString &texte);

// "hh:mm:ss" of a time text h:m:s; a text that names no time comes back unchanged.
QString FormatHeure(const QString &texte);
