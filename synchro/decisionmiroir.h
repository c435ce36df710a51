// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

// What the mirror does with one UID, decided from what the book, the folder
// and the state of the last sync say of it, and whether the server takes the
// book's writes. Nothing is read or written here: MiroirIcal reads both
// sides, asks, and acts on the answer.
namespace DecisionMiroir {
Q_NAMESPACE

// The folder's file of the UID.
struct Fichier {
    QString nom;
    QByteArray empreinte;  // of its bytes
    // The event's fingerprint, as the book would hold it; none when the file
    // was not read (its bytes are those the last sync noted under its name).
    std::optional<QByteArray> version;
};

// What the last sync noted of the UID.
struct Note {
    QByteArray empreinteRendezVous;  // empty: deleted by the book, its file removed
    QString nom;                     // empty: kept in this book alone, no file
    QByteArray empreinteFichier;
};

struct Cotes {
    std::optional<QByteArray> carnet;  // the appointment's (or series') fingerprint in the book
    std::optional<Fichier> dossier;
    std::optional<Note> note;
    bool lectureSeule = false;  // the server lets the user read the calendar only
};

enum class Geste {
    Rien,
    Oublier,            // on neither side any more: its state goes
    NoterNom,           // renamed by another tool, its content unchanged
    NoterIciSeulement,  // kept in this book alone and changed there: noted again
    NoterAccord,        // the same change on both sides: noted, nothing written
    AjouterAuDossier,
    ModifierDansDossier,
    SupprimerDuDossier,
    AjouterAuCarnet,
    ModifierDansCarnet,
    SupprimerDuCarnet,
    SupprimerRevenu,      // deleted by the book, the same version back in the folder: removed again
    RevenirDuServeur,     // deleted by the book, changed on the server since: back, marked
    RevenirDuDossier,     // deleted by the book, changed in the folder: back, marked
    Conflit,              // changed on both sides: the book's kept, the folder's beside it, marked
    RemettreDansDossier,  // changed in the book, deleted in the folder: the book's goes back
    // The server takes no writes from the book:
    GarderIci,          // new in the book, or gone from the server: the book keeps it alone
    RendreServeur,      // deleted in the book: the server's comes back
    RendreEtGarderIci,  // changed in the book: the server's comes back, the book's kept beside it alone
};
Q_ENUM_NS(Geste)

Geste decider(const Cotes &cotes);

} // namespace DecisionMiroir
