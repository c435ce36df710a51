// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/semaine.h"

#include "store/connexion.h"
#include "store/instruction.h"

namespace {

// The day views' order (store/schema.sql), over the seven days at once; the
// index on (Date, Heure) serves it without a sort.
const char *const SqlSemaine =
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque "
    "FROM RendezVous WHERE Date >= ?1 AND Date <= ?2 ORDER BY Date, Heure, Id";

void lier(Instruction &instruction, int place, const QDate &jour)
{
    instruction.lier(place, jour.toString(Qt::ISODate).toUtf8());
}

} // namespace

Semaine Semaine::lire(Connexion &connexion, const QDate &premierJour)
{
    // A book moved or deleted since it was opened is reported, as the panes' reads report it.
    connexion.verifierPresence();
    Semaine semaine;
    semaine.m_premierJour = premierJour;
    Instruction lecture(connexion.brut(), SqlSemaine);
    lier(lecture, 1, premierJour);
    lier(lecture, 2, premierJour.addDays(6));
    while (lecture.etape()) {
        const qint64 k = premierJour.daysTo(QDate::fromString(lecture.chaine(0), Qt::ISODate));
        if (k < 0 || k > 6)
            continue;
        semaine.m_jours[k].append({lecture.chaine(1), lecture.chaine(2), lecture.chaine(3), lecture.chaine(4),
                                   lecture.chaine(5)});
    }
    return semaine;
}
