// SPDX-License-Identifier: GPL-3.0-or-later
// One series of the book read whole by its identity, for those that carry it
// elsewhere (the vdir mirror).
#include "serie/colonnesserie.h"
#include "serie/seriescarnet.h"

#include <QSqlQuery>
#include <QVariant>

using namespace ColonnesSerie;

namespace {

const QString SqlParUid = SqlLectureSerie + QStringLiteral("WHERE Uid = ?");

} // namespace

std::optional<Serie> SeriesCarnet::parUid(Connexion &connexion, const QString &uid)
{
    QSqlQuery requete = connexion.preparer(SqlParUid);
    requete.addBindValue(uid);
    Connexion::executer(requete);
    if (!requete.next())
        return std::nullopt;
    Serie serie = lireSerie(requete);
    requete.finish();
    // In their order, so that two reads of one series give one file.
    QSqlQuery exclues = connexion.preparer(SqlExclues + QStringLiteral(" ORDER BY Occurrence"));
    exclues.addBindValue(serie.cle);
    Connexion::executer(exclues);
    while (exclues.next())
        serie.regle.exdates << exclues.value(0).toString().toLatin1();
    return serie;
}
