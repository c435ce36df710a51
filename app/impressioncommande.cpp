// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/impressioncommande.h"

#include "app/choixcarnet.h"
#include "app/optionslancement.h"
#include "impression/pagesemaine.h"
#include "store/connexion.h"
#include "store/erreur.h"
#include "store/horloge.h"
#include "store/semaine.h"

#include <cstdio>

int ImpressionCommande::executer(const OptionsLancement &options)
{
    const QDate premierJour = options.jour.isValid() ? options.jour : Horloge::aujourdhui();
    try {
        // A missing personal book is not offered for creation: a script has no one to answer.
        const auto connexion = Connexion::ouvrir(ChoixCarnet::cheminNomme(options));
        PageSemaine::ecrirePdf(Semaine::lire(*connexion, premierJour), options.imprimer);
    } catch (const Erreur &e) {
        std::fprintf(stderr, "xol : %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
