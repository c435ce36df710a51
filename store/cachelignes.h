// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/acceslignes.h"

#include <QHash>
#include <QString>

class ListeCles;

// The fields of the rows a record set shows: read when first asked for, a
// block of neighbouring keys at a time, and kept up to a bound, so that a
// grid scrolled over a million rows costs a few thousand in memory.
class CacheLignes
{
public:
    CacheLignes(const ListeCles &cles, AccesLignes &acces);

    // A field of the row at this place of the key list; its Date from beside
    // its key when that is known. A row gone from the book shows empty.
    QString champ(int index, int colonne);
    // The whole row at this place, as champ gives each field.
    Ligne ligne(int index);

    // The row is read again when next asked for.
    void oublier(qint64 cle) { m_lignes.remove(cle); }
    void vider() { m_lignes.clear(); }

private:
    const Ligne &ligneDe(int index);
    void chargerBloc(int index);

    const ListeCles &m_cles;
    AccesLignes &m_acces;
    QHash<qint64, Ligne> m_lignes;
};
