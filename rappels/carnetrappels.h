// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rappels/echeancier.h"

#include <memory>
#include <optional>
#include <vector>

class Connexion;

// The appointments the reminders read from a book, through the index on
// (Date, Heure): those between two wall times with the day-long ones
// (00:00:00) of their days and the day after, then the first timed one after
// them; or one by its UID. Throws Erreur.
class CarnetRappels
{
public:
    explicit CarnetRappels(std::shared_ptr<Connexion> connexion);

    std::vector<RendezVous> autour(const QDateTime &debut, const QDateTime &fin) const;
    std::optional<RendezVous> parUid(const QString &uid) const;

    Connexion &connexion() const { return *m_connexion; }

private:
    std::shared_ptr<Connexion> m_connexion;
};
