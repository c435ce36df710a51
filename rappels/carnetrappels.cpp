// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/carnetrappels.h"

#include "store/connexion.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// UTF-8: an unknown double-quoted name would be read by SQLite as a text.
QString champsLus()
{
    return QStringLiteral("SELECT Uid, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque "
                          "FROM RendezVous ");
}

RendezVousRappel lire(const QSqlQuery &requete)
{
    return {requete.value(0).toString(),
            QDate::fromString(requete.value(1).toString(), Qt::ISODate),
            QTime::fromString(requete.value(2).toString(), QStringLiteral("HH:mm:ss")),
            requete.value(3).toString(),
            requete.value(4).toString(),
            requete.value(5).toString(),
            requete.value(6).toString()};
}

} // namespace

CarnetRappels::CarnetRappels(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

std::vector<RendezVousRappel> CarnetRappels::autour(const QDateTime &debut, const QDateTime &fin) const
{
    const QString jourDebut = debut.date().toString(Qt::ISODate);
    const QString jourFin = fin.date().toString(Qt::ISODate);
    const QString heureDebut = debut.time().toString(QStringLiteral("HH:mm:ss"));
    const QString heureFin = fin.time().toString(QStringLiteral("HH:mm:ss"));
    std::vector<RendezVousRappel> liste;
    QSet<QString> vus;
    const auto lireTout = [&](QSqlQuery &requete) {
        Connexion::executer(requete);
        while (requete.next()) {
            RendezVousRappel r = lire(requete);
            if (!vus.contains(r.uid)) {
                vus.insert(r.uid);
                liste.push_back(std::move(r));
            }
        }
        requete.finish();
    };
    QSqlQuery entre = m_connexion->preparer(
        champsLus() + QStringLiteral("WHERE (Date, Heure) >= (?, ?) AND (Date, Heure) <= (?, ?)"));
    entre.addBindValue(jourDebut);
    entre.addBindValue(heureDebut);
    entre.addBindValue(jourFin);
    entre.addBindValue(heureFin);
    lireTout(entre);
    QSqlQuery journees = m_connexion->preparer(
        champsLus() + QStringLiteral("WHERE Date BETWEEN ? AND ? AND Heure = '00:00:00'"));
    journees.addBindValue(jourDebut);
    journees.addBindValue(fin.date().addDays(1).toString(Qt::ISODate));
    lireTout(journees);
    // What comes next, for the precise timer: the look at each minute finds it anyway.
    QSqlQuery suivant = m_connexion->preparer(
        champsLus() + QStringLiteral("WHERE (Date, Heure) > (?, ?) AND Heure <> '00:00:00' "
                                     "ORDER BY Date, Heure LIMIT 1"));
    suivant.addBindValue(jourFin);
    suivant.addBindValue(heureFin);
    lireTout(suivant);
    return liste;
}

std::optional<RendezVousRappel> CarnetRappels::parUid(const QString &uid) const
{
    QSqlQuery requete = m_connexion->preparer(champsLus() + QStringLiteral("WHERE Uid = ?"));
    requete.addBindValue(uid);
    Connexion::executer(requete);
    std::optional<RendezVousRappel> trouve;
    if (requete.next())
        trouve = lire(requete);
    requete.finish();
    return trouve;
}
