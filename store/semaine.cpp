// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/semaine.h"

#include "store/connexion.h"
#include "store/instruction.h"

namespace {

const LectureRendezVous &lectureSemaine()
{
    static const LectureRendezVous lecture{ColDate, ColHeure, ChampDuree, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    return lecture;
}

// The day views' order (store/schema.sql), over the seven days at once; the
// index on (Date, Heure) serves it without a sort.
const QByteArray &sqlSemaine()
{
    static const QByteArray sql = lectureSemaine().selection(
        "RendezVous", QStringLiteral("WHERE %1 >= ?1 AND %1 <= ?2 ORDER BY %2")
                          .arg(champSql(ColDate), QLatin1String(ordreChronologique()))
                          .toUtf8());
    return sql;
}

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
    Instruction lecture(connexion.brut(), sqlSemaine());
    lier(lecture, 1, premierJour);
    lier(lecture, 2, premierJour.addDays(6));
    while (lecture.etape()) {
        RendezVous rendezVous = lectureSemaine().lire(lecture);
        const qint64 k = premierJour.daysTo(rendezVous.jour);
        if (k < 0 || k > 6)
            continue;
        semaine.m_jours[k].append(std::move(rendezVous));
    }
    return semaine;
}
