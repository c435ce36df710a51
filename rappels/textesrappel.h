// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rappels/echeancier.h"

#include <QString>
#include <vector>

// What a notification says, in French.
//   summary  "09:30–10:30 Réunion budget" (PlageHoraire; the title alone for a
//            day-long appointment of one day)
//   body     the place, the telephone, the remark's first line, each where present;
//            a late reminder says so on a first line.
// Late reminders beyond RetardsSepares come as one notification that lists them.
class TextesRappel
{
public:
    static QString resume(const RendezVous &rendezVous);
    static QString corps(const RendezVous &rendezVous, bool enRetard);
    static QString resumeGroupe(const std::vector<RappelDu> &rappels);
    static QString corpsGroupe(const std::vector<RappelDu> &rappels);
};
