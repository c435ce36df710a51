// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/carnetrappels.h"

#include "store/connexion.h"
#include "store/instruction.h"

#include <QSet>

namespace {

// What a reminder shows and is kept by: the identity, the day, the time, the texts.
const LectureRendezVous &lectureRappel()
{
    static const LectureRendezVous lecture{ChampUid, ColDate, ColHeure, ChampDuree, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    return lecture;
}

// The rows between two moments (day and time compared as one), the day-long
// ones of some days (at midnight), and the next one with a time.
QString jourEtHeure()
{
    return QStringLiteral("(%1, %2)").arg(champSql(ColDate), champSql(ColHeure));
}
QByteArray sqlEntre()
{
    return QStringLiteral("WHERE %1 >= (?, ?) AND %1 <= (?, ?)").arg(jourEtHeure()).toUtf8();
}
QByteArray sqlJournees()
{
    return QStringLiteral("WHERE %1 BETWEEN ? AND ? AND %2 = '00:00:00'")
        .arg(champSql(ColDate), champSql(ColHeure))
        .toUtf8();
}
QByteArray sqlSuivant()
{
    return QStringLiteral("WHERE %1 > (?, ?) AND %2 <> '00:00:00' ORDER BY %3 LIMIT 1")
        .arg(jourEtHeure(), champSql(ColHeure), QLatin1String(ordreChronologique()))
        .toUtf8();
}

QByteArray jourSql(const QDate &jour)
{
    // Year first and zero-padded: the order of the texts is the order of the days, which the SQL
    // comparisons rely on.
    return jour.toString(Qt::ISODate).toUtf8();
}

QByteArray heureSql(const QTime &heure)
{
    return heure.toString(QStringLiteral("HH:mm:ss")).toUtf8();
}

} // namespace

CarnetRappels::CarnetRappels(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

std::vector<RendezVous> CarnetRappels::autour(const QDateTime &debut, const QDateTime &fin) const
{
    const QByteArray jourDebut = jourSql(debut.date());
    const QByteArray jourFin = jourSql(fin.date());
    const QByteArray heureDebut = heureSql(debut.time());
    const QByteArray heureFin = heureSql(fin.time());
    const LectureRendezVous &lecture = lectureRappel();
    sqlite3 *base = m_connexion->brut();
    std::vector<RendezVous> liste;
    QSet<QString> vus;
    const auto lireTout = [&](Instruction &requete) {
        while (requete.etape()) {
            RendezVous r = lecture.lire(requete);
            if (!vus.contains(r.uid)) {
                vus.insert(r.uid);
                liste.push_back(std::move(r));
            }
        }
    };
    Instruction entre(base, lecture.selection("RendezVous", sqlEntre()));
    entre.lier(1, jourDebut);
    entre.lier(2, heureDebut);
    entre.lier(3, jourFin);
    entre.lier(4, heureFin);
    lireTout(entre);
    Instruction journees(base, lecture.selection("RendezVous", sqlJournees()));
    journees.lier(1, jourDebut);
    journees.lier(2, jourSql(fin.date().addDays(1)));
    lireTout(journees);
    // What comes next, for the precise timer: the look at each minute finds it anyway.
    Instruction suivant(base, lecture.selection("RendezVous", sqlSuivant()));
    suivant.lier(1, jourFin);
    suivant.lier(2, heureFin);
    lireTout(suivant);
    return liste;
}

// Empty when the book no longer has this UID, which is how a shown reminder learns that its
// appointment was deleted.
std::optional<RendezVous> CarnetRappels::parUid(const QString &uid) const
{
    const LectureRendezVous &lecture = lectureRappel();
    Instruction requete(m_connexion->brut(), lecture.selection("RendezVous", "WHERE Uid = ?"));
    requete.lier(1, uid.toUtf8());
    std::optional<RendezVous> trouve;
    if (requete.etape()) {
        trouve = lecture.lire(requete);
        requete.reinitialiser();
    }
    return trouve;
}
