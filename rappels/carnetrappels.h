#pragma once

#include "rappels/echeancier.h"

#include <memory>
#include <optional>
#include <vector>

class Connexion;

// The appointments the reminders read from a book: those of a run of days
// (through the index on Date), or one by its UID. Throws Erreur.
class CarnetRappels
{
public:
    explicit CarnetRappels(std::shared_ptr<Connexion> connexion);

    std::vector<RendezVousRappel> entre(const QDate &debut, const QDate &fin) const;
    std::optional<RendezVousRappel> parUid(const QString &uid) const;

    Connexion &connexion() const { return *m_connexion; }

private:
    std::shared_ptr<Connexion> m_connexion;
};
