// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/carnet.h"

#include "store/connexion.h"

#include <QDir>

Carnet::Carnet() : m_etat(std::make_shared<Etat>()) {}

Carnet::Carnet(const QString &chemin) : m_etat(std::make_shared<Etat>())
{
    m_etat->chemin = chemin;
}

std::shared_ptr<Connexion> Carnet::connexion() const
{
    if (m_etat->connexion)
        return m_etat->connexion;
    // The one place a window's book is opened by its path; Erreur goes
    // through, and nothing is kept of a failed open.
    m_etat->connexion = Connexion::ouvrir(QDir::toNativeSeparators(m_etat->chemin));
    return m_etat->connexion;
}
