// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The purge date selectors: three editable lists (day, month, year) make a date.

// The items of the three kinds of list, in their order.
QStringList itemsJours();   // "01" ... "31"
QStringList itemsMois();    // "Janvier" ... "Decembre", without accents
// "99", then "00" up to the last year of the lists: 1999 to that year in
// calendar order.
QStringList itemsAnnees(int derniereAnnee);

// The last year the year lists offer: three years after today's, and never
// before 2029 (the lists have always offered 1999 to 2029), nor after the last
// year a two-digit year names.
int derniereAnneeListes(const QDate &aujourdhui);

// The range test of the texts of the latest choice: a day from 1 to 31, one of
// the twelve month texts, a year of the year lists (99, or 00 up to the
// lists' last year). Ranges only: "31" with "Fevrier" passes.
bool SubControleDate(const QString &JourSelection, const QString &MoisSelection,
                     const QString &AnneeSelection, int derniereAnnee);

// The month number of a month text: its place in the month list, 0 for none.
int numeroMois(const QString &texte);

// A list text read as a whole number: digits only, blanks around allowed.
std::optional<int> nombreDe(const QString &texte);

// The date that a selector's three texts name.
struct DateSelecteur {
    QString texte;              // day "/" month number "/" year: "15/3/00"
    std::optional<QDate> date;  // none when the text names no calendar day
    QString affichee() const;   // "dd/mm/yy": "15/03/00"
    qint64 numero() const;      // serial day number (date required)
};

// The guarding texts are the frame's texts: if any is empty the month number is 0.
DateSelecteur dateSelecteur(const QString &jour, const QString &mois, const QString &annee,
                            const QStringList &gardes);
