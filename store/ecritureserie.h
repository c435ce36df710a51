// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"

#include <QMap>
#include <QString>
#include <array>
#include <memory>

class Connexion;

// How far a change to one occurrence of a repeating appointment reaches.
enum class PorteeSerie {
    CeluiCi,     // this occurrence alone: the book remembers it as an exception
    EtSuivants,  // the series ends the day before; a new one starts from it
    Tous,        // the series' rule and every occurrence not changed alone
    Annuler,     // nothing is written; the change is dropped
};

// The change about to reach an occurrence, as the one asked sees it.
struct ChangementOccurrence {
    // The row as it was read, fields by Colonne as the views give them
    // (dd/mm/yy, hh:mm:ss).
    std::array<QString, NbColonnes> ligne;
    // The new values by Colonne, as typed; none: the row is deleted.
    QMap<int, QString> modifications;

    bool suppression() const { return modifications.isEmpty(); }
};

// What a record set asks before it writes to, or deletes, a row that is an
// occurrence of a series, at the moment it writes. Answered by the windows;
// the record set writes "this one only" itself.
class DemandeSerie
{
public:
    virtual ~DemandeSerie() = default;
    virtual PorteeSerie demander(const ChangementOccurrence &changement) = 0;
};

// The series' own write of such a change (this one and the following, all),
// made from the rule above the store and handed to the record set with the
// question.
class EcritureSerie
{
public:
    virtual ~EcritureSerie() = default;

    // The change (an empty map: the deletion) made to the series of the row
    // of that key in the book of that connection, for EtSuivants or Tous, in
    // one transaction of its own. Throws Erreur.
    virtual void ecrire(const std::shared_ptr<Connexion> &connexion, qint64 cle, PorteeSerie portee,
                        const QMap<int, QString> &modifications) = 0;
};
