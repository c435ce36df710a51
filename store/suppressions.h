// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>

// One appointment's stored texts, as the book's table holds them: the day as
// YYYY-MM-DD, the time as HH:MM:SS, the four texts and the identity, the
// length in minutes and the zone. A null pointer is a field with no value (a
// length: the default one). A view of what SQLite holds, nothing copied
// (LectureRendezVous::textes).
struct TextesRendezVous {
    const char *date = nullptr;
    const char *heure = nullptr;
    const char *libelle = nullptr;
    const char *lieu = nullptr;
    const char *telephone = nullptr;
    const char *remarque = nullptr;
    const char *uid = nullptr;
    const char *duree = nullptr;
    const char *fuseau = nullptr;
};

// Where a walk (a purge) hands each appointment it deletes, whole, at the
// moment the row goes and inside the same transaction, so that what is
// deleted can be kept elsewhere (an archive) before the deletion commits.
class DestinationSuppressions
{
public:
    virtual ~DestinationSuppressions() = default;
    // Called from inside the statement that deletes the row: it must not
    // use the book. Throws Erreur to stop the walk: nothing is deleted.
    virtual void recevoir(const TextesRendezVous &textes) = 0;
};

// How far a walk's deletions are, for a progress dialog: the appointments
// deleted out of those to delete, then, when the search index is made again
// from the appointments kept, those indexed out of those kept.
struct AvancementSuppressions {
    qint64 supprimes = 0;
    qint64 aSupprimer = 0;
    qint64 indexes = 0;
    qint64 aIndexer = 0;
};
using SuiviSuppressions = std::function<void(const AvancementSuppressions &avancement)>;
