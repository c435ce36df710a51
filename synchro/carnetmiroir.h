// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/lectureical.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Connexion;

// What one UID stands for on both sides of a sync: a plain appointment, or a
// repeating one (its rule, its first occurrence's texts, and its occurrences
// changed alone), as one file holds it. The occurrences the rule makes are
// never part of it: each side makes them from the rule.
struct EvenementMiroir {
    RendezVousIcal rendezVous;  // the appointment, or the series' first occurrence and texts
    std::optional<Repetition::Regle> regle;  // a series: its rule (EXDATE as originals)
    QList<RendezVousIcal> changees;          // a series' occurrences changed alone

    bool repete() const { return regle.has_value(); }
    // Another identity for the whole, its changed occurrences included.
    void renommer(const QString &uid);
};

// The book's side of a sync: its appointments and series by UID. A sync reads
// them as fingerprints only; one is read whole when it goes to a file.
// Every failure throws Erreur.
class CarnetMiroir
{
public:
    explicit CarnetMiroir(std::shared_ptr<Connexion> connexion);

    // The appointment as both sides can hold it: two versions that the book
    // and a file cannot tell apart have the same fingerprint.
    static QByteArray empreinte(const RendezVousIcal &r);
    // The same for a series, from its rule (exclusions and changed
    // occurrences in their original moments, in order). Throws Erreur for a
    // rule that cannot be read.
    static QByteArray empreinte(const EvenementMiroir &e);

    // Each dated appointment's and each series' fingerprint, by UID; the
    // UIDs of appointments without a day. A series' occurrences are its own.
    void lire(QHash<QString, QByteArray> &empreintes, QSet<QString> &sansDate) const;
    EvenementMiroir evenement(const QString &uid) const;
    // Adds it, or replaces the one of its UID (existe), plain or repeating.
    // A series written has its occurrences made; what that had to say goes
    // to remarques.
    void ecrire(const EvenementMiroir &e, bool existe, QStringList &remarques);
    void supprimer(const QString &uid);

    // The file of one UID, as the folder keeps it.
    static QByteArray fichier(const EvenementMiroir &e);

private:
    RendezVousIcal rendezVous(const QString &uid) const;
    bool serie(const QString &uid, EvenementMiroir &e) const;

    std::shared_ptr<Connexion> m_connexion;
};
