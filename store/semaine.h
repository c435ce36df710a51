// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/rendezvous.h"

#include <QDate>
#include <QList>
#include <array>

class Connexion;

// The appointments of the seven days from a first day, each day in its pane's
// order (time, then the order of entry), read from the book in one statement:
// one consistent state of it, whatever other programs write meanwhile.
class Semaine
{
public:
    // Throws Erreur when the book cannot be read.
    static Semaine lire(Connexion &connexion, const QDate &premierJour);

    QDate premierJour() const { return m_premierJour; }
    // Day k counted from 0: each appointment's day, time, length and four texts.
    const QList<RendezVous> &jour(int k) const { return m_jours.at(k); }

private:
    QDate m_premierJour;
    std::array<QList<RendezVous>, 7> m_jours;
};
