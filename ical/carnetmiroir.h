// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/lectureical.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

class Connexion;

// The book's side of a sync: its appointments by UID. A sync reads them as
// fingerprints only; an appointment is read whole when it goes to a file.
// Every failure throws Erreur.
class CarnetMiroir
{
public:
    explicit CarnetMiroir(Connexion &connexion);

    // The appointment as both sides can hold it: two versions that the book
    // and a file cannot tell apart have the same fingerprint.
    static QByteArray empreinte(const RendezVousIcal &r);

    // Each dated appointment's fingerprint, by UID; the UIDs of those without a day.
    void lire(QHash<QString, QByteArray> &empreintes, QSet<QString> &sansDate) const;
    RendezVousIcal rendezVous(const QString &uid) const;
    // Adds the appointment, or changes the one of its UID (existe).
    void ecrire(const RendezVousIcal &r, bool existe);
    void supprimer(const QString &uid);

private:
    Connexion &m_connexion;
};
