// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/archivagesuppressions.h"

// The windows' deletions archived as a purge's are (ArchivePurge): one file
// a deletion in the same folder, named "…_suppression.ics", which xol-ical
// archives lists and xol-ical restaurer puts back. A series the deletion
// takes whole (all of it, or from its first occurrence on) is kept with its
// rows, as a purge keeps one it empties.
class ArchivageFenetres : public ArchivageSuppressions
{
public:
    std::unique_ptr<ArchiveSuppression> archive(Connexion &connexion, qint64 cle,
                                                const std::array<QString, NbColonnes> &ligne,
                                                PorteeSerie portee) override;

    // What the archive says it holds, for a person:
    // "Suppression de « Dentiste » du 12/01/27".
    static QString description(const std::array<QString, NbColonnes> &ligne, PorteeSerie portee);
    // The kind of deletion as the archive's file name carries it.
    static constexpr const char *Nature = "suppression";
};
