// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/lectureical.h"
#include "serie/serie.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Connexion;

// What one UID stands for on both sides of a sync: a plain appointment, or a
// repeating one (the series, and its occurrences changed alone), as one file
// holds it. The occurrences the rule makes are never part of it: each side
// makes them from the rule.
struct EvenementMiroir {
    // The appointment; of a series, its first occurrence's day and time as
    // its side tells them (a file: the machine's local time) and the file's
    // line, for the report: its identity and texts are the series'.
    RendezVousIcal rendezVous;
    std::optional<Serie> serie;      // a series: its identity, rule (EXDATE as originals) and texts
    QList<RendezVousIcal> changees;  // a series' occurrences changed alone

    bool repete() const { return serie.has_value(); }
    const QString &uid() const { return serie ? serie->uid : rendezVous.uid; }
    const QString &libelle() const { return serie ? serie->textes.libelle : rendezVous.libelle; }
    // The appointment, or the series' first occurrence with its identity and
    // texts: what a file's event or a report says of it.
    RendezVousIcal premier() const;
    // Each appointment of it given to changer (premier(), then the
    // occurrences changed alone); a series keeps the texts it comes back with.
    void changerChacun(const std::function<void(RendezVousIcal &)> &changer);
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
    // That file written: what is kept of an event another calendar wrote is
    // now what the folder holds (its stamps, its SEQUENCE), so that the next
    // file written from the book starts from it.
    void noterEcrit(const EvenementMiroir &e, const QByteArray &contenu);

private:
    RendezVousIcal rendezVous(const QString &uid) const;
    // The series of that UID as the book holds it; false when it has none.
    bool serie(const QString &uid, EvenementMiroir &e) const;

    std::shared_ptr<Connexion> m_connexion;
};
