// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/serie.h"
#include "store/rendezvous.h"
#include "store/instruction.h"
#include "store/suppressions.h"

class Connexion;

#include <QByteArray>
#include <array>

// An event another calendar wrote, kept beside the book's row
// ("Événements d'origine"), and written back: what the book changed since it
// came is written from the book, everything else exactly as it came (its
// other properties, alarms and parameters, in their order).
namespace OrigineIcal {

// What the book owns of an event, field by field: its start (day, time and
// zone), its length, its four texts, for a series its rule and its
// exclusions. A null text: no value (an empty one is a value).
enum Champ { Debut, Duree, Libelle, Lieu, Telephone, Remarque, Regle, Exclues, NbChamps };
using Valeurs = std::array<QByteArray, NbChamps>;

// A row's fields as the book stores them (for a series' own event, its rule:
// the row is the series' first occurrence in its own zone).
Valeurs valeurs(const TextesRendezVous &t, const Repetition::Regle *regle = nullptr);
// The same of a row about to be written (its fields as the book will store them).
Valeurs valeurs(const RendezVous &r);
// A series' own event as the book will store it (its rule as written, its exclusions).
Valeurs valeurs(const Serie &serie);

// What the book's fields were when written from the event, as the table
// keeps it: a fingerprint a field.
QByteArray empreintes(const Valeurs &valeurs);

// The event written back. zones: the definitions of its own zones, as they
// came; evenement: its VEVENT, folded.
struct Reecrit {
    QByteArray zones;
    QByteArray evenement;
    QList<QByteArray> fuseaux;  // the TZIDs the event names
};

// origine and empreintes as the table keeps them; actuelles: the row now;
// xol: the VEVENT Xol writes of the row now (EcritureIcal), whose lines stand
// for each field that changed; fuseau: the zone the row's start is a wall
// time of (an IANA id; empty: floating or UTC). When anything changed, DTSTAMP
// and LAST-MODIFIED become estampille and SEQUENCE goes up by one if the
// start, the length or the rule changed.
Reecrit reecrire(const QByteArray &origine, const QByteArray &empreintes, const Valeurs &actuelles,
                 const QByteArray &xol, const QByteArray &fuseau, const QByteArray &estampille);

// The same text under another identity (a conflict's copy): its UID lines.
QByteArray renommer(const QByteArray &origine, const QString &ancien, const QString &uid);

} // namespace OrigineIcal

// The events another calendar wrote, as a book keeps them beside their rows.
// Each statement prepared once, for an import's hundred thousand events.
class OriginesCarnet
{
public:
    explicit OriginesCarnet(const Connexion &connexion);

    // An event's text, and what the book's fields are as written from it
    // (occurrence: a changed occurrence's moment by its series' rule; empty:
    // the event itself).
    void garder(const QString &uid, const QByteArray &occurrence, const QByteArray &texte,
                const OrigineIcal::Valeurs &ecrites);
    // An event of only what Xol writes: what was kept of it before is no more.
    void oublier(const QString &uid);
    // What is kept of it: its text and fingerprints (none: nothing kept).
    bool lire(const QString &uid, const QByteArray &occurrence, QByteArray &texte, QByteArray &empreintes);

    static QList<TexteInstruction> instructions();

private:
    Instruction m_garder, m_oublier, m_lire;
};
