// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QSet>
#include <QtGlobal>

// What one committed write transaction did to the appointments, by key.
// A row added then changed in the same transaction counts as added; a row
// added then deleted in it does not appear at all.
struct Changements {
    QSet<qint64> ajoutes;
    QSet<qint64> modifies;
    QSet<qint64> supprimes;

    bool estVide() const { return ajoutes.isEmpty() && modifies.isEmpty() && supprimes.isEmpty(); }
    // Every key named, whatever happened to it.
    QSet<qint64> toutes() const { return ajoutes + modifies + supprimes; }
};

Q_DECLARE_METATYPE(Changements)
