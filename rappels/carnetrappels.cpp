#include "rappels/carnetrappels.h"

#include "store/connexion.h"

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

std::vector<RendezVousRappel> CarnetRappels::entre(const QDate &debut, const QDate &fin) const
{
    QSqlQuery requete = m_connexion->preparer(
        champsLus() + QStringLiteral("WHERE Date BETWEEN ? AND ? ORDER BY Date, Heure, Id"));
    requete.addBindValue(debut.toString(Qt::ISODate));
    requete.addBindValue(fin.toString(Qt::ISODate));
    Connexion::executer(requete);
    std::vector<RendezVousRappel> liste;
    while (requete.next())
        liste.push_back(lire(requete));
    requete.finish();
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
