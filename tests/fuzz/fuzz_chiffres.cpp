// SPDX-License-Identifier: GPL-3.0-or-later
// The digit rules from arbitrary typed characters: each pair of input bytes
// picks a digit box and a character typed at its end; a box whose rule
// refuses it is emptied. Never crashes; a tens box never keeps a digit its
// rule refuses; and the time and date the boxes spell are either handed back
// as built, for the book to refuse (a units digit typed before its tens can
// spell 29:00 or 31/02), or real times and days that read back the same.
#include "entry/chiffres.h"
#include "store/datetexte.h"

#include <QTime>
#include <cstdint>
#include <cstdlib>

namespace {
const int boites[10] = {7, 8, 9, 10, 13, 14, 15, 16, 17, 18};
// The tens box whose value a units box's rule reads (-1: none).
const int dizaines[10] = {-1, 0, -1, -1, -1, 4, -1, 6, -1, -1};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    std::array<QString, 10> texte;
    for (size_t i = 0; i + 1 < taille; i += 2) {
        const int b = donnees[i] % 10;
        // Mostly digits, now and then anything.
        const uint8_t octet = donnees[i + 1];
        const QChar c = octet < 200 ? QChar(u'0' + octet % 10) : QChar(char16_t(octet * 37));
        texte[b] += c;
        if (texte[b].size() > 3)  // keeps the boxes short; what is left meets the rule
            texte[b] = texte[b].right(1);
        const QString dizaine = dizaines[b] >= 0 ? texte[dizaines[b]] : QString();
        if (ChiffreRefuse(boites[b], texte[b], dizaine))
            texte[b].clear();
    }
    // A tens box keeps only what its rule lets through.
    if (ChiffreSeul(texte[0]) && ValeurChiffre(texte[0]) > 2)
        std::abort();
    if (ChiffreSeul(texte[2]) && ValeurChiffre(texte[2]) > 5)
        std::abort();
    if (ChiffreSeul(texte[4]) && ValeurChiffre(texte[4]) > 3)
        std::abort();
    if (ChiffreSeul(texte[6]) && ValeurChiffre(texte[6]) > 1)
        std::abort();

    const QString heure = TexteHeureDesChiffres({texte[0], texte[1], texte[2], texte[3]});
    const QString brute = texte[0] + texte[1] + QLatin1Char(':') + texte[2] + texte[3] + QStringLiteral(":00");
    if (heure != brute && !QTime::fromString(heure, QStringLiteral("hh:mm:ss")).isValid())
        std::abort();
    const QString date = TexteDateDesChiffres({texte[4], texte[5], texte[6], texte[7], texte[8], texte[9]});
    const auto jour = LireDate(date);
    if (jour) {
        // Six single digits spell a day of 1969 to 2068 that reads back as itself.
        if (FormatJJMMAA(*jour) != date || LireDate(FormatJJMMAA(*jour)) != jour)
            std::abort();
    } else if (date != texte[4] + texte[5] + QLatin1Char('/') + texte[6] + texte[7] + QLatin1Char('/') + texte[8]
                           + texte[9]) {
        std::abort();
    }
    return 0;
}
