// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/ecrivainserie.h"

#include "serie/seriescarnet.h"
#include "store/horloge.h"

void EcrivainSerie::ecrire(const std::shared_ptr<Connexion> &connexion, qint64 cle, PorteeSerie portee,
                           const QMap<int, QString> &modifications)
{
    SeriesCarnet(connexion).changer(cle, portee, modifications, Horloge::aujourdhui());
}
