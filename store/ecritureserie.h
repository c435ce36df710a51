// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

// How far a change to one occurrence of a repeating appointment reaches.
enum class PorteeSerie {
    CeluiCi,     // this occurrence alone: the book remembers it as an exception
    EtSuivants,  // the series ends the day before; a new one starts from it
    Tous,        // the series' rule and every occurrence not changed alone
    Annuler,     // nothing is written; the change is dropped
};

// What a record set asks before it writes to, or deletes, a row that is an
// occurrence of a series. Given by the windows: the question is theirs, and
// the series' own writes (made from the rule) live above the store. The record
// set writes "this one only" itself.
class EcritureSerie
{
public:
    virtual ~EcritureSerie() = default;

    // suppression: a delete, not an edit.
    virtual PorteeSerie demander(bool suppression) = 0;

    // The change (an empty map: the deletion) made to the series of the row
    // of that key, for EtSuivants or Tous, in one transaction of its own.
    // Throws Erreur.
    virtual void ecrire(qint64 cle, PorteeSerie portee, const QMap<int, QString> &modifications) = 0;
};
