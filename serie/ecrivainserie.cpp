// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/ecrivainserie.h"
#include "store/historique.h"

#include "serie/seriescarnet.h"
#include "store/horloge.h"

void EcrivainSerie::ecrire(const std::shared_ptr<Connexion> &connexion, qint64 cle, PorteeSerie portee,
                           const QMap<int, QString> &modifications)
{
    // One step, whichever of this one, the following or all it is.
    Historique::Etape etape(*connexion);
    SeriesCarnet(connexion).changer(cle, portee, modifications, Horloge::aujourdhui());
}
