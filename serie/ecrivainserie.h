// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ecritureserie.h"

// The series' write of a change that reaches further than one occurrence,
// for the record sets of the windows: SeriesCarnet::changer on the record
// set's own book, from the program's date. Holds nothing: one serves any
// number of record sets.
class EcrivainSerie : public EcritureSerie
{
public:
    void ecrire(const std::shared_ptr<Connexion> &connexion, qint64 cle, PorteeSerie portee,
                const QMap<int, QString> &modifications) override;
};
