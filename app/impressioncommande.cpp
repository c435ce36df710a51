#include "app/impressioncommande.h"

#include "app/choixcarnet.h"
#include "app/fenetres.h"
#include "app/optionslancement.h"
#include "impression/pagesemaine.h"
#include "store/connexion.h"
#include "store/erreur.h"
#include "store/horloge.h"
#include "store/semaine.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// The book the command line names. A missing personal book is not offered
// for creation here: a script has no one to answer.
QString carnet(const OptionsLancement &options)
{
    switch (options.carnet) {
    case OptionsLancement::Chemin:
        return QDir::toNativeSeparators(QFileInfo(options.chemin).absoluteFilePath());
    case OptionsLancement::Personnel:
        return QDir::toNativeSeparators(ChoixCarnet::cheminPersonnel());
    case OptionsLancement::DossierCourant:
        break;
    }
    return Fenetres::carnetDuDossierCourant();
}

} // namespace

int ImpressionCommande::executer(const OptionsLancement &options)
{
    const QDate premierJour = options.jour.isValid() ? options.jour : Horloge::aujourdhui();
    try {
        const auto connexion = Connexion::ouvrir(carnet(options));
        PageSemaine::ecrirePdf(Semaine::lire(*connexion, premierJour), options.imprimer);
    } catch (const Erreur &e) {
        std::fprintf(stderr, "xol : %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
