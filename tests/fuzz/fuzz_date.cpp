// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a date text: never crashes, and a text accepted reads back, through
// its own "dd/mm/yy" and "dd,mm,yy" forms, as the same day.
#include "store/datetexte.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char *>(donnees), int(taille));
    const auto date = LireDate(texte);
    const QString courte = FormatDateCourte(texte);
    if (!date) {
        if (courte != texte)
            std::abort();  // a text that names no day comes back unchanged
        return 0;
    }
    if (!date->isValid())
        std::abort();
    // Two-digit years name 1969 to 2068: there the short forms keep the day.
    if (AnneeEnDeuxChiffres(date->year())) {
        for (QChar separateur : {QLatin1Char('/'), QLatin1Char(',')}) {
            const auto relue = LireDate(FormatJJMMAA(*date, separateur));
            if (!relue || *relue != *date)
                std::abort();
        }
        if (LireDate(courte) != date)
            std::abort();
    }
    if (DateDeNumero(NumeroSerie(*date)) != *date)
        std::abort();
    TitreJour(*date);
    return 0;
}
