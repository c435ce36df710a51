// SPDX-License-Identifier: GPL-3.0-or-later
// The date of a purge selector from arbitrary list texts (day, month, year
// separated by newlines): never crashes; a date it names shows as a text that
// reads back as the same day, and the range test never accepts what no list
// could hold.
#include "purge/selecteur.h"
#include "store/datetexte.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char *>(donnees), int(taille));
    QStringList textes = texte.split(QLatin1Char('\n'));
    while (textes.size() < 3)
        textes << QString();
    const QString &jour = textes[0], &mois = textes[1], &annee = textes[2];

    const DateSelecteur date = dateSelecteur(jour, mois, annee, {jour, mois, annee});
    if (date.date) {
        if (!date.date->isValid())
            std::abort();
        if (AnneeEnDeuxChiffres(date.date->year())) {
            const auto relue = LireDate(date.affichee());
            if (!relue || *relue != *date.date)
                std::abort();
        }
        if (DateDeNumero(date.numero()) != *date.date)
            std::abort();
    }
    // The lists' last year, the earliest and the latest it can be.
    for (const int derniere : {2029, DerniereAnneeDeuxChiffres}) {
        if (SubControleDate(jour, mois, annee, derniere)) {
            const auto j = nombreDe(jour);
            const auto a = nombreDe(annee);
            if (!j || *j < 1 || *j > 31 || numeroMois(mois) == 0 || !a || (2000 + *a > derniere && *a != 99))
                std::abort();
        }
    }
    return 0;
}
