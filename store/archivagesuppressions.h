// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"
#include "store/ecritureserie.h"
#include "store/suppressions.h"

#include <QString>
#include <array>
#include <memory>

class Connexion;

// One deletion of the windows kept elsewhere (an archive) before it commits:
// handed every row it takes, then put on disk inside the deletion's write
// transaction. Gone without mettreSurDisque, it leaves nothing.
class ArchiveSuppression : public DestinationSuppressions
{
public:
    // Whole and on disk. Throws Erreur: the deletion then commits nothing.
    virtual void mettreSurDisque() = 0;
};

// How the record set's own deletions (the entry window's "Supprimer fiche",
// a planner pane's) are archived, handed to it with the book (Carnet) by the
// programs, which know the archives: the store writes none itself.
class ArchivageSuppressions
{
public:
    virtual ~ArchivageSuppressions() = default;

    // The archive of the deletion of the row of that key, about to go as far
    // as portee reaches; ligne: the row as it was read (dd/mm/yy...). Called
    // inside the deletion's write transaction before anything goes, so it
    // may read the book (a series it takes whole). Throws Erreur: nothing is
    // deleted.
    virtual std::unique_ptr<ArchiveSuppression> archive(Connexion &connexion, qint64 cle,
                                                        const std::array<QString, NbColonnes> &ligne,
                                                        PorteeSerie portee) = 0;
};
