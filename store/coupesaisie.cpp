// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/coupesaisie.h"

#include <QTextBoundaryFinder>

namespace {

int longueur(QStringView texte)
{
    return int(texte.size() + texte.count(QLatin1Char('\n')));
}

} // namespace

int LongueurSaisie(const QString &texte)
{
    return longueur(texte);
}

QString CouperSaisie(const QString &texte, int limite)
{
    if (longueur(texte) <= limite)
        return texte;
    // Between grapheme clusters only, as Unicode bounds what one sees as one character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, texte);
    qsizetype garde = 0;
    int compte = 0;
    for (qsizetype fin = graphemes.toNextBoundary(); fin > 0; fin = graphemes.toNextBoundary()) {
        compte += longueur(QStringView(texte).mid(garde, fin - garde));
        if (compte > limite)
            break;
        garde = fin;
    }
    return texte.left(garde);
}
