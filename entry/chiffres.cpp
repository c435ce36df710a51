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

int LongueurSaisie(const QString &texte)
{
    return int(texte.size() + texte.count(QLatin1Char('\n')));
}

QString CouperSaisie(const QString &texte, int limite)
{
    QString coupe;
    int longueur = 0;
    for (const QChar c : texte) {
        const int taille = c == QLatin1Char('\n') ? 2 : 1;
        if (longueur + taille > limite)
            break;
        coupe += c;
        longueur += taille;
    }
    return coupe;
}

bool ChiffreRefuse(int boite, const QString &texte, const QString &dizaine)
{
    const int valeur = ValeurChiffre(texte);
    switch (boite) {
    case 7:  // hour tens: 0 to 2
        return valeur > 2;
    case 8:  // hour units: 0 to 3 after a 2
        return ValeurChiffre(dizaine) > 1 && valeur > 3;
    case 9:  // minute tens: 0 to 5
        return valeur > 5;
    case 13:  // day tens: 0 to 3
        return valeur > 3;
    case 14:  // day units: 0 or 1 after a 3
        return ValeurChiffre(dizaine) > 2 && valeur > 1;
    case 15:  // month tens: 0 or 1
        return valeur > 1;
    case 16:  // month units: 0 to 2 after a 1
        return ValeurChiffre(dizaine) > 0 && valeur > 2;
    default:  // minute units and the year: any digit
        return false;
    }
}
