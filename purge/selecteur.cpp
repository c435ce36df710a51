// SPDX-License-Identifier: GPL-3.0-or-later
#include "purge/selecteur.h"

#include "store/datetexte.h"

#include <algorithm>

// Turns the texts of three editable lists into a calendar date. The lists are built here, and
// numeroMois reads a month back by its place in itemsMois, so that order is also the numbering.
// dateSelecteur keeps the typed text even when it names no day; SubControleDate is a separate
// range test that builds no date.
QStringList itemsJours()
{
    QStringList items;
    for (int j = 1; j <= 31; ++j)
        items << QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'));
    return items;
}

QStringList itemsMois()
{
    return {QStringLiteral("Janvier"), QStringLiteral("Fevrier"), QStringLiteral("Mars"),
            QStringLiteral("Avril"),   QStringLiteral("Mai"),     QStringLiteral("Juin"),
            QStringLiteral("Juillet"), QStringLiteral("Aout"),    QStringLiteral("Septembre"),
            QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Decembre")};
}

QStringList itemsAnnees(int derniereAnnee)
{
    QStringList items{QStringLiteral("99")};
    for (int a = 2000; a <= derniereAnnee; ++a)
        items << QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return items;
}

int derniereAnneeListes(const QDate &aujourdhui)
{
    // Today in 2024 gives 2027, raised to 2029; 2030 gives 2033. std::clamp needs its upper bound
    // to be at least 2029.
    return std::clamp(aujourdhui.year() + 3, 2029, DerniereAnneeDeuxChiffres);
}

std::optional<int> nombreDe(const QString &texte)
{
    const QString nu = texte.trimmed();
    // Nine digits at most, so that toInt cannot overflow; a sign or a decimal point fails the test
    // below.
    if (nu.isEmpty() || nu.size() > 9)
        return std::nullopt;
    for (QChar c : nu)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return nu.toInt();
}

// indexOf gives -1 for an unknown text, hence 0: "Mars" is 3, "mars" is 0.
int numeroMois(const QString &texte)
{
    // Exact, case included: the lists' own texts.
    return int(itemsMois().indexOf(texte)) + 1;
}

bool SubControleDate(const QString &JourSelection, const QString &MoisSelection,
                     const QString &AnneeSelection, int derniereAnnee)
{
    const auto jour = nombreDe(JourSelection);
    if (!jour || *jour < 1 || *jour > 31)
        return false;
    if (numeroMois(MoisSelection) == 0)
        return false;
    const auto annee = nombreDe(AnneeSelection);
    // With 2029 as last year, "29" and "99" pass; "30" fails, and so does "2015", read as 4015.
    if (!annee || !((*annee >= 0 && 2000 + *annee <= derniereAnnee) || *annee == 99))
        return false;
    return true;
}

QString DateSelecteur::affichee() const
{
    return date ? FormatJJMMAA(*date) : texte;
}

qint64 DateSelecteur::numero() const
{
    return date ? NumeroSerie(*date) : 0;
}

DateSelecteur dateSelecteur(const QString &jour, const QString &mois, const QString &annee,
                            const QStringList &gardes)
{
    int numero = 0;
    bool gardeVide = false;
    // One empty guard is enough to leave the month at 0: the text then reads "15/0/00" and there
    // is no date.
    for (const QString &garde : gardes)
        gardeVide = gardeVide || garde.isEmpty();
    if (!gardeVide)
        numero = numeroMois(mois);

    DateSelecteur resultat;
    resultat.texte = jour + QLatin1Char('/') + QString::number(numero) + QLatin1Char('/') + annee;
    const auto j = nombreDe(jour);
    const auto a = nombreDe(annee);
    if (j && a && numero > 0) {
        // Two digits or fewer are a two-digit year; a typed four-digit year stands as it is.
        const int an = *a < 100 ? AnneeQuatreChiffres(*a) : *a;
        const QDate date(an, numero, *j);
        // isValid refuses 31 February; the year bounds refuse a typed "150".
        if (date.isValid() && an >= 1000 && an <= 9999)
            resultat.date = date;
    }
    return resultat;
}
