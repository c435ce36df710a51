// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/seriescarnet.h"
#include "store/champs.h"

#include "ical/ajoutsgroupes.h"
#include "store/erreur.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString SqlSerie = QStringLiteral(
    "INSERT INTO Series (Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", "
    "Telephone, Remarque) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString SqlSeries = QStringLiteral(
    "SELECT Id, Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", Telephone, "
    "Remarque, Horizon FROM Series WHERE Horizon IS NULL OR Horizon < ?");
const QString SqlAProlonger =
    QStringLiteral("SELECT count(*) FROM Series WHERE Horizon IS NULL OR Horizon < ?");
const QString SqlExclues = QStringLiteral(
    "SELECT Occurrence FROM \"Exceptions des séries\" WHERE Serie = ? AND Supprimee = 1");
const QString SqlExclure = QStringLiteral(
    "INSERT OR IGNORE INTO \"Exceptions des séries\" (Serie, Occurrence, Supprimee) VALUES (?, ?, 1)");
const QString SqlRendezVous = QStringLiteral(
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid, Serie "
    "FROM RendezVous WHERE Id = ?");
const QString SqlDevenirOccurrence = QStringLiteral(
    "UPDATE RendezVous SET Serie = ?, Occurrence = ?, Uid = ? WHERE Id = ?");
const QString SqlHorizon = QStringLiteral("UPDATE Series SET Horizon = ? WHERE Id = ?");
// An occurrence already there (made before, or changed alone) is left as it is.
const QString SqlOccurrences = QStringLiteral(
    "INSERT OR IGNORE INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, "
    "Uid, Serie, Occurrence) VALUES ");

QString nouvelUid()
{
    const quint64 a = QRandomGenerator::global()->generate64(), b = QRandomGenerator::global()->generate64();
    return QStringLiteral("%1%2@xol").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

} // namespace

SeriesCarnet::SeriesCarnet(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

qint64 SeriesCarnet::inserer(const Repetition &lue, const Textes &textes, const QString &uid)
{
    const Repetition::Regle &regle = lue.regle();
    QSqlQuery serie = m_connexion->preparer(SqlSerie);
    const QVariant valeurs[] = {uid,
                                QString::fromUtf8(regle.rrule),
                                regle.rdates.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                       : QVariant(QString::fromUtf8(regle.rdates.join(','))),
                                regle.jour.toString(Qt::ISODate),
                                regle.heure.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                     : QVariant(regle.heure.toString(QStringLiteral("HH:mm:ss"))),
                                regle.fuseau.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(regle.fuseau),
                                texteOuNul(textes.libelle),
                                texteOuNul(textes.lieu),
                                texteOuNul(textes.telephone),
                                texteOuNul(textes.remarque)};
    for (int i = 0; i < int(std::size(valeurs)); ++i)
        serie.bindValue(i, valeurs[i]);
    Connexion::executer(serie);
    const qint64 cle = serie.lastInsertId().toLongLong();
    // Its exclusions kept, so that making more occurrences later skips them too.
    QSqlQuery exclure = m_connexion->preparer(SqlExclure);
    for (const QByteArray &occurrence : lue.exclusions()) {
        exclure.bindValue(0, cle);
        exclure.bindValue(1, QString::fromLatin1(occurrence));
        Connexion::executer(exclure);
    }
    return cle;
}

qint64 SeriesCarnet::creer(const Repetition::Regle &regle, const Textes &textes, const QDate &aujourdhui,
                           const QString &uid)
{
    const Repetition lue(regle);  // an unreadable rule goes no further
    const QString identite = uid.isEmpty() ? nouvelUid() : uid;
    Connexion::Transaction transaction(*m_connexion);
    const qint64 cle = inserer(lue, textes, identite);
    // From the day before the first: in the book's zone, a zoned series' first
    // occurrence may fall on the day before.
    m_faites = faire(cle, identite, regle, textes, regle.jour.addDays(-1), aujourdhui.addYears(HorizonAnnees));
    transaction.valider();
    return cle;
}

qint64 SeriesCarnet::repeter(qint64 rendezVous, const QByteArray &rrule, const QDate &aujourdhui)
{
    Connexion::Transaction transaction(*m_connexion);
    QSqlQuery lire = m_connexion->preparer(SqlRendezVous);
    lire.bindValue(0, rendezVous);
    Connexion::executer(lire);
    if (!lire.next())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Ce rendez-vous n'est plus dans le carnet."));
    if (!lire.value(7).isNull())
        throw Erreur(DejaRepete, QStringLiteral("Ce rendez-vous se répète déjà."));
    Repetition::Regle regle;
    regle.rrule = rrule;
    regle.jour = QDate::fromString(lire.value(0).toString(), Qt::ISODate);
    if (!regle.jour.isValid())
        throw Erreur(Erreur::DateInvalide, QStringLiteral("Un rendez-vous sans date ne peut pas se répéter."));
    regle.heure = QTime::fromString(lire.value(1).toString(), QStringLiteral("HH:mm:ss"));
    const Textes textes{lire.value(2).toString(), lire.value(3).toString(), lire.value(4).toString(),
                        lire.value(5).toString()};
    QString uid = lire.value(6).toString();
    lire.finish();
    if (uid.isEmpty())
        uid = nouvelUid();
    const Repetition lue(regle);
    const qint64 cle = inserer(lue, textes, uid);
    // The appointment itself is the first occurrence: it stays the row it is.
    const QByteArray premier = Repetition::original(regle.jour, regle.heure);
    QSqlQuery devenir = m_connexion->preparer(SqlDevenirOccurrence);
    devenir.bindValue(0, cle);
    devenir.bindValue(1, QString::fromLatin1(premier));
    devenir.bindValue(2, uid + QLatin1Char('#') + QString::fromLatin1(premier));
    devenir.bindValue(3, rendezVous);
    Connexion::executer(devenir);
    m_faites = faire(cle, uid, regle, textes, regle.jour.addDays(-1), aujourdhui.addYears(HorizonAnnees));
    transaction.valider();
    return cle;
}

int SeriesCarnet::prolonger(const QDate &aujourdhui)
{
    const QDate horizon = aujourdhui.addYears(HorizonAnnees);
    // Most days nothing is to be made: a look, without taking the book's
    // write lock from other programs.
    {
        QSqlQuery aFaire = m_connexion->preparer(SqlAProlonger);
        aFaire.bindValue(0, horizon.toString(Qt::ISODate));
        Connexion::executer(aFaire);
        const bool rien = aFaire.next() && aFaire.value(0).toInt() == 0;
        aFaire.finish();
        if (rien)
            return 0;
    }
    Connexion::Transaction transaction(*m_connexion);
    QSqlQuery series = m_connexion->preparer(SqlSeries);
    series.bindValue(0, horizon.toString(Qt::ISODate));
    Connexion::executer(series);
    struct Aprolonger {
        qint64 cle;
        QString uid;
        Repetition::Regle regle;
        Textes textes;
        QDate depuis;
    };
    QList<Aprolonger> aProlonger;
    while (series.next()) {
        Aprolonger a;
        a.cle = series.value(0).toLongLong();
        a.uid = series.value(1).toString();
        a.regle.rrule = series.value(2).toString().toUtf8();
        if (!series.value(3).isNull())
            a.regle.rdates << series.value(3).toString().toUtf8();
        a.regle.jour = QDate::fromString(series.value(4).toString(), Qt::ISODate);
        if (!series.value(5).isNull())
            a.regle.heure = QTime::fromString(series.value(5).toString(), QStringLiteral("HH:mm:ss"));
        a.regle.fuseau = series.value(6).toString();
        a.textes = {series.value(7).toString(), series.value(8).toString(), series.value(9).toString(),
                    series.value(10).toString()};
        const QDate fait = QDate::fromString(series.value(11).toString(), Qt::ISODate);
        a.depuis = fait.isValid() ? fait.addDays(1) : a.regle.jour.addDays(-1);
        aProlonger << a;
    }
    series.finish();
    int faites = 0;
    for (const Aprolonger &a : std::as_const(aProlonger)) {
        try {
            faites += faire(a.cle, a.uid, a.regle, a.textes, a.depuis, horizon);
        } catch (const Erreur &e) {
            if (e.numero() != Repetition::RegleIllisible)
                throw;
            // Written by another program: said, and the other series made all the same.
            m_remarques << QStringLiteral("Série %1 : %2.").arg(a.uid, e.description());
        }
    }
    transaction.valider();
    return faites;
}

int SeriesCarnet::faire(qint64 serie, const QString &uid, Repetition::Regle regle, const Textes &textes,
                        const QDate &du, const QDate &au)
{
    // What was deleted alone never comes back.
    QSqlQuery exclues = m_connexion->preparer(SqlExclues);
    exclues.bindValue(0, serie);
    Connexion::executer(exclues);
    while (exclues.next())
        regle.exdates << exclues.value(0).toString().toUtf8();
    exclues.finish();

    Repetition repetition(regle);
    const QList<Repetition::Occurrence> occurrences = repetition.occurrences(du, au, OccurrencesMaximum);
    if (repetition.tronquee())
        m_remarques << QStringLiteral("Série %1 (« %2 ») : %3 rendez-vous au plus, la règle en ferait davantage.")
                           .arg(uid, textes.libelle)
                           .arg(OccurrencesMaximum);
    AjoutsGroupes ajouts(*m_connexion, SqlOccurrences, 9);
    for (const Repetition::Occurrence &o : occurrences) {
        const QString original = QString::fromLatin1(o.original);
        ajouts.ajouter({o.jour.toString(Qt::ISODate),
                        o.heure.isNull() ? QVariant(QMetaType::fromType<QString>())
                                         : QVariant(o.heure.toString(QStringLiteral("HH:mm:ss"))),
                        texteOuNul(textes.libelle), texteOuNul(textes.lieu), texteOuNul(textes.telephone),
                        texteOuNul(textes.remarque), uid + QLatin1Char('#') + original, serie, original});
    }
    ajouts.vider();
    QSqlQuery horizon = m_connexion->preparer(SqlHorizon);
    horizon.bindValue(0, au.toString(Qt::ISODate));
    horizon.bindValue(1, serie);
    Connexion::executer(horizon);
    return ajouts.ecrites();
}
