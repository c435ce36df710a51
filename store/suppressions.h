#pragma once

// One appointment's stored texts, as the book's table holds them: the day as
// YYYY-MM-DD, the time as HH:MM:SS, the four texts and the identity. A null
// pointer is a field with no value.
struct TextesRendezVous {
    const char *date = nullptr;
    const char *heure = nullptr;
    const char *libelle = nullptr;
    const char *lieu = nullptr;
    const char *telephone = nullptr;
    const char *remarque = nullptr;
    const char *uid = nullptr;
};

// Where a walk (a purge) hands each appointment it deletes, whole, at the
// moment the row goes and inside the same transaction, so that what is
// deleted can be kept elsewhere (an archive) before the deletion commits.
class DestinationSuppressions
{
public:
    virtual ~DestinationSuppressions() = default;
    // Throws Erreur to stop the walk: the row is then not deleted.
    virtual void recevoir(const TextesRendezVous &textes) = 0;
};
