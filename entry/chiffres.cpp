// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/chiffres.h"

#include "store/datetexte.h"

int ValeurChiffre(const QString &texte)
{
    int i = 0;
    while (i < texte.size() && texte.at(i) == QLatin1Char(' '))
        ++i;
    int valeur = 0;
    for (; i < texte.size(); ++i) {
        const char16_t c = texte.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // A digit box holds one or two digits; stop before any overflow all the same.
        if (valeur > 99999999)
            break;
        valeur = valeur * 10 + (c - u'0');
    }
    return valeur;
}

bool ChiffreSeul(const QString &texte)
{
    return texte.size() == 1 && texte.at(0) >= QLatin1Char('0') && texte.at(0) <= QLatin1Char('9');
}

QString CaractereNo(const QString &texte, int n)
{
    return texte.left(n).right(1);
}

QString AvantDernierCaractere(const QString &texte)
{
    return texte.right(2).left(1);
}

QString DernierCaractere(const QString &texte)
{
    return texte.right(1);
}

QString TexteHeureDesChiffres(const std::array<QString, 4> &c)
{
    return FormatHeure(c[0] + c[1] + QLatin1Char(':') + c[2] + c[3] + QStringLiteral(":00"));
}

QString TexteDateDesChiffres(const std::array<QString, 6> &c)
{
    return FormatDateCourte(c[0] + c[1] + QLatin1Char('/') + c[2] + c[3] + QLatin1Char('/') + c[4] + c[5]);
}

namespace {

// The digit boxes that refuse some digits: the highest digit a box takes, and
// for a units box, the tens digit above which that highest digit applies (-1:
// always). Minute units and the year take any digit.
struct RegleChiffre {
    int boite;
    int plafond;
    int dizaineAuDela = -1;
};
constexpr RegleChiffre reglesChiffres[] = {
    {7, 2},      // hour tens: 0 to 2
    {8, 3, 1},   // hour units: 0 to 3 after a 2
    {9, 5},      // minute tens: 0 to 5
    {13, 3},     // day tens: 0 to 3
    {14, 1, 2},  // day units: 0 or 1 after a 3
    {15, 1},     // month tens: 0 or 1
    {16, 2, 0},  // month units: 0 to 2 after a 1
};

} // namespace

bool ChiffreRefuse(int boite, const QString &texte, const QString &dizaine)
{
    for (const RegleChiffre &regle : reglesChiffres) {
        if (regle.boite != boite)
            continue;
        const bool plafonne = regle.dizaineAuDela < 0 || ValeurChiffre(dizaine) > regle.dizaineAuDela;
        return plafonne && ValeurChiffre(texte) > regle.plafond;
    }
    return false;
}
