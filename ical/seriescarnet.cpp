// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/seriescarnet.h"
#include "store/champs.h"

#include "ical/ajoutsgroupes.h"
#include "ical/exportical.h"
#include "store/datetexte.h"
#include "store/erreur.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace {

// The ten placeholders follow the order in which ecrireSerie and remettre fill their valeurs
// arrays, so a column added here must be added in both. Horizon is not among them: a new row has
// it NULL, which SqlSeries and SqlAProlonger read as still to be made.
const QString SqlSerie = QStringLiteral(
    "INSERT INTO Series (Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", "
    "Telephone, Remarque) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// A series' row, as lireSerie reads it.
const QString SqlLectureSerie = QStringLiteral(
    "SELECT Id, Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", Telephone, "
    "Remarque, Horizon FROM Series ");
// Horizon is an ISO date, year first, so comparing it as text is comparing it as a date:
// "2026-12-31" comes before "2027-01-01".
const QString SqlSeries = SqlLectureSerie + QStringLiteral("WHERE Horizon IS NULL OR Horizon < ?");
const QString SqlUneSerie = SqlLectureSerie + QStringLiteral("WHERE Id = ?");
const QString SqlAProlonger =
    QStringLiteral("SELECT count(*) FROM Series WHERE Horizon IS NULL OR Horizon < ?");
// Supprimee = 1 marks an occurrence that must not be made again; 0 marks one changed alone, which
// SqlNonChangees keeps out of the series' changes.
const QString SqlExclues = QStringLiteral(
    "SELECT Occurrence FROM \"Exceptions des séries\" WHERE Serie = ? AND Supprimee = 1");
// OR IGNORE lets the same exclusion come twice, in the rule read or in the table already, without
// failing the write around it.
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

// A null variant typed as text: bound to a query, it writes NULL and not an empty text. lireSerie
// tests for NULL when it reads Ajouts and Heure back.
QVariant nul() { return QVariant(QMetaType::fromType<QString>()); }

// No time means an appointment for the day alone, kept as NULL. The format must stay the one
// lireSerie and repeter read back.
QVariant heureOuNul(const QTime &heure)
{
    return heure.isNull() ? nul() : QVariant(heure.toString(QStringLiteral("HH:mm:ss")));
}

// RDATE values as the table keeps them, comma-separated.
QVariant ajoutsOuNul(const QList<QByteArray> &ajouts)
{
    return ajouts.isEmpty() ? nul() : QVariant(QString::fromUtf8(ajouts.join(',')));
}

// Each half is padded with zeros to 16 hexadecimal digits, so the identity has a fixed length: 32
// digits, then "@xol".
QString nouvelUid()
{
    const quint64 a = QRandomGenerator::global()->generate64(), b = QRandomGenerator::global()->generate64();
    return QStringLiteral("%1%2@xol").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

} // namespace

// A series as its row holds it. The rule's exdates are not filled by lireSerie, since exclusions
// live in their own table: faire and retirerFinies add them where they need them. horizon stays
// text, empty for a series whose occurrences were never made.
struct SeriesCarnet::Serie {
    qint64 cle = 0;
    QString uid;
    Repetition::Regle regle;
    Textes textes;
    QString horizon;
};

// Reads by position, in the column order of SqlLectureSerie; the query must already stand on a
// row.
SeriesCarnet::Serie SeriesCarnet::lireSerie(const QSqlQuery &requete)
{
    Serie serie;
    serie.cle = requete.value(0).toLongLong();
    serie.uid = requete.value(1).toString();
    serie.regle.rrule = requete.value(2).toString().toUtf8();
    // Tested for NULL first, as splitting an empty text gives a list of one empty value, which
    // would pass for an added date.
    if (!requete.value(3).isNull())
        serie.regle.rdates = requete.value(3).toString().toUtf8().split(',');
    serie.regle.jour = QDate::fromString(requete.value(4).toString(), Qt::ISODate);
    if (!requete.value(5).isNull())
        serie.regle.heure = QTime::fromString(requete.value(5).toString(), QStringLiteral("HH:mm:ss"));
    serie.regle.fuseau = requete.value(6).toString();
    serie.textes = {requete.value(7).toString(), requete.value(8).toString(), requete.value(9).toString(),
                    requete.value(10).toString()};
    serie.horizon = requete.value(11).toString();
    return serie;
}

// The statements faire needs, prepared once and shared by the series of one run of prolonger.
// Whoever builds one calls ajouts.vider() after the last faire, before reading ecrites() or
// committing.
struct SeriesCarnet::Ecritures {
    explicit Ecritures(Connexion &connexion)
        : ajouts(connexion, SqlOccurrences, 9), exclues(connexion.preparer(SqlExclues)),
          horizon(connexion.preparer(SqlHorizon))
    {
    }
    // Takes rows of nine values, in the column order of SqlOccurrences, whose text stops at VALUES
    // so that the rows can follow.
    AjoutsGroupes ajouts;
    QSqlQuery exclues;
    QSqlQuery horizon;
};

SeriesCarnet::SeriesCarnet(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

// Writes the row of Series alone and returns its Id. Neither occurrences nor exclusions are
// written here: creer and repeter get them from inserer and faire, separer moves those that
// already exist.
qint64 SeriesCarnet::ecrireSerie(const QString &uid, const Repetition::Regle &regle, const Textes &textes)
{
    QSqlQuery serie = m_connexion->preparer(SqlSerie);
    const QVariant valeurs[] = {uid,
                                QString::fromUtf8(regle.rrule),
                                ajoutsOuNul(regle.rdates),
                                regle.jour.toString(Qt::ISODate),
                                heureOuNul(regle.heure),
                                regle.fuseau.isEmpty() ? nul() : QVariant(regle.fuseau),
                                texteOuNul(textes.libelle),
                                texteOuNul(textes.lieu),
                                texteOuNul(textes.telephone),
                                texteOuNul(textes.remarque)};
    for (int i = 0; i < int(std::size(valeurs)); ++i)
        serie.bindValue(i, valeurs[i]);
    Connexion::executer(serie);
    return serie.lastInsertId().toLongLong();
}

// Writes the series and its exclusions, but opens no transaction: creer and repeter each hold one
// around it, so that a series is not kept without its exclusions.
qint64 SeriesCarnet::inserer(const Repetition &lue, const Textes &textes, const QString &uid)
{
    const qint64 cle = ecrireSerie(uid, lue.regle(), textes);
    // Its exclusions kept, so that making more occurrences later skips them too.
    QSqlQuery exclure = m_connexion->preparer(SqlExclure);
    for (const QByteArray &occurrence : lue.exclusions()) {
        exclure.bindValue(0, cle);
        exclure.bindValue(1, QString::fromLatin1(occurrence));
        Connexion::executer(exclure);
    }
    return cle;
}

// Makes a new series with its occurrences up to the horizon, in one transaction, and returns its
// key. The number of rows made goes to m_faites. An empty uid gets a new identity; one that was
// given is kept.
qint64 SeriesCarnet::creer(const Repetition::Regle &regle, const Textes &textes, const QDate &aujourdhui,
                           const QString &uid)
{
    const Repetition lue(regle);  // an unreadable rule goes no further
    const QString identite = uid.isEmpty() ? nouvelUid() : uid;
    m_connexion->verifierModifiable();
    Connexion::Transaction transaction(*m_connexion);
    // The exclusions must be in the table before faire runs, as faire reads them from there to
    // know what to skip.
    const qint64 cle = inserer(lue, textes, identite);
    // From the day before the first: in the book's zone, a zoned series' first
    // occurrence may fall on the day before.
    m_faites = faire(cle, identite, regle, textes, regle.jour.addDays(-1), horizon(aujourdhui));
    transaction.valider();
    return cle;
}

// Turns an existing appointment into a series: its date, time and texts become the series' own,
// and the row is kept as the first occurrence. It throws if the row is gone, already belongs to a
// series or has no valid date. The rule gets no zone, so the series is a floating one.
qint64 SeriesCarnet::repeter(qint64 rendezVous, const QByteArray &rrule, const QDate &aujourdhui)
{
    m_connexion->verifierModifiable();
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
    // A NULL time reads back as a null QTime, which makes a series of days without a time.
    regle.heure = QTime::fromString(lire.value(1).toString(), QStringLiteral("HH:mm:ss"));
    const Textes textes{lire.value(2).toString(), lire.value(3).toString(), lire.value(4).toString(),
                        lire.value(5).toString()};
    // An appointment that already has an identity passes it to the series; its row then takes the
    // derived form written below.
    QString uid = lire.value(6).toString();
    lire.finish();
    if (uid.isEmpty())
        uid = nouvelUid();
    const Repetition lue(regle);
    const qint64 cle = inserer(lue, textes, uid);
    // The appointment itself is the first occurrence: it stays the row it is.
    const QByteArray premier = Repetition::original(regle.jour, regle.heure);
    // This must come before faire, which starts the day before the first and so meets this
    // occurrence again. With its Serie and Occurrence already set, the row is recognised and the
    // INSERT OR IGNORE leaves it; otherwise the first day would hold the appointment twice.
    QSqlQuery devenir = m_connexion->preparer(SqlDevenirOccurrence);
    devenir.bindValue(0, cle);
    devenir.bindValue(1, QString::fromLatin1(premier));
    // The same form faire gives its rows: an appointment of 4 March 2025 at 09:00 in series "abc"
    // gets an Uid that begins "abc#20250304T090000".
    devenir.bindValue(2, uid + QLatin1Char('#') + QString::fromLatin1(premier));
    devenir.bindValue(3, rendezVous);
    Connexion::executer(devenir);
    m_faites = faire(cle, uid, regle, textes, regle.jour.addDays(-1), horizon(aujourdhui));
    transaction.valider();
    return cle;
}

// The last day for which occurrences are made: HorizonAnnees after today, but not past 31 December
// of DerniereAnneeDeuxChiffres. As today advances the horizon does too, until it meets that limit,
// and prolonger fills the days between.
QDate SeriesCarnet::horizon(const QDate &aujourdhui)
{
    return std::min(aujourdhui.addYears(HorizonAnnees), QDate(DerniereAnneeDeuxChiffres, 12, 31));
}

// Brings the series whose horizon lies behind today's up to it and returns how many rows were
// written. A second call on the same day finds the horizons in place and stops at the first look,
// save for series whose rule could not be read.
int SeriesCarnet::prolonger(const QDate &aujourdhui)
{
    const QDate horizon = SeriesCarnet::horizon(aujourdhui);
    // Most days nothing is to be made: a look, without taking the book's
    // write lock from other programs.
    {
        QSqlQuery aFaire = m_connexion->preparer(SqlAProlonger);
        aFaire.bindValue(0, horizon.toString(Qt::ISODate));
        Connexion::executer(aFaire);
        // Were the count not to come back at all, rien would stay false and the full pass below
        // would decide.
        const bool rien = aFaire.next() && aFaire.value(0).toInt() == 0;
        aFaire.finish();
        if (rien)
            return 0;
    }
    Connexion::Transaction transaction(*m_connexion);
    // The series are read again inside the transaction rather than trusted from the look above:
    // another program may have extended them in between.
    QSqlQuery series = m_connexion->preparer(SqlSeries);
    series.bindValue(0, horizon.toString(Qt::ISODate));
    Connexion::executer(series);
    // The list is filled and the query finished before the first write, because faire updates
    // Horizon in the very table this query reads.
    QList<Serie> aProlonger;
    while (series.next())
        aProlonger << lireSerie(series);
    series.finish();
    Ecritures ecritures(*m_connexion);
    for (const Serie &a : std::as_const(aProlonger)) {
        // From the day after the last made; a series never made, from the day
        // before its first (in the book's zone, a zoned series' first may fall then).
        const QDate fait = QDate::fromString(a.horizon, Qt::ISODate);
        const QDate depuis = fait.isValid() ? fait.addDays(1) : a.regle.jour.addDays(-1);
        // An unreadable rule throws before faire has queued a row or moved the horizon for this
        // series. Nothing of it is half written, and the next call tries it again. Any other error
        // leaves the loop, before valider.
        try {
            faire(a.cle, a.uid, a.regle, a.textes, depuis, horizon, ecritures);
        } catch (const Erreur &e) {
            if (e.numero() != Repetition::RegleIllisible)
                throw;
            // Written by another program: said, and the other series made all the same.
            m_remarques << QStringLiteral("Série %1 : %2.").arg(a.uid, e.description());
        }
    }
    // Rows still waiting in the group must be written before the commit and before ecrites() is
    // read.
    ecritures.ajouts.vider();
    transaction.valider();
    return ecritures.ajouts.ecrites();
}


// The form for a single series, with its own statements: it flushes them and returns the number of
// rows written. It opens no transaction; creer, repeter and changerTous run it inside theirs.
int SeriesCarnet::faire(qint64 serie, const QString &uid, const Repetition::Regle &regle, const Textes &textes,
                        const QDate &du, const QDate &au)
{
    Ecritures ecritures(*m_connexion);
    faire(serie, uid, regle, textes, du, au, ecritures);
    ecritures.ajouts.vider();
    return ecritures.ajouts.ecrites();
}

// Makes the occurrences of one series from du to au, both included, and records au as its horizon.
// The rule is taken by value because the exclusions read from the table are added to it here. The
// rows may still be waiting in ecritures.ajouts on return: the caller flushes them.
void SeriesCarnet::faire(qint64 serie, const QString &uid, Repetition::Regle regle, const Textes &textes,
                         const QDate &du, const QDate &au, Ecritures &ecritures)
{
    // What was deleted alone never comes back.
    QSqlQuery &exclues = ecritures.exclues;
    // The statement is shared between series, so it is bound anew each time and finished once
    // read, before the next one uses it.
    exclues.bindValue(0, serie);
    Connexion::executer(exclues);
    while (exclues.next())
        regle.exdates << exclues.value(0).toString().toUtf8();
    exclues.finish();

    Repetition repetition(regle);
    // Capped, a series keeps today's occurrences and those ahead (the
    // horizon is today's, two years on), not its oldest.
    const int cap = BorneSerie::plafond(uid, {textes.libelle, textes.lieu, textes.telephone, textes.remarque});
    const QList<Repetition::Occurrence> occurrences = repetition.occurrences(du, au, cap, au.addYears(-HorizonAnnees));
    if (repetition.tronquee() && occurrences.isEmpty())
        m_remarques << QStringLiteral("Série %1 (« %2 ») : la règle en ferait trop, aucun rendez-vous n'est fait.")
                           .arg(uid, textes.libelle);
    else if (repetition.tronquee())
        m_remarques << QStringLiteral("Série %1 (« %2 ») : %3 rendez-vous au plus, la règle en ferait davantage ; "
                                      "ceux du %4 au %5 sont faits.")
                           .arg(uid, textes.libelle)
                           .arg(cap)
                           .arg(occurrences.first().jour.toString(QStringLiteral("dd/MM/yyyy")),
                                occurrences.last().jour.toString(QStringLiteral("dd/MM/yyyy")));
    for (const Repetition::Occurrence &o : occurrences) {
        const QString original = QString::fromLatin1(o.original);
        // Date and Heure are the book's, while Occurrence keeps the series' own wall clock. With a
        // book in Paris, a series at 05:00 Tokyo time on 4 March 2025 gives a row on 3 March at
        // 21:00, whose Occurrence still begins 20250304T050000. The original names the occurrence,
        // so it must not be worked out from the row's date.
        ecritures.ajouts.ajouter({o.jour.toString(Qt::ISODate),
                                  heureOuNul(o.heure),
                                  texteOuNul(textes.libelle), texteOuNul(textes.lieu), texteOuNul(textes.telephone),
                                  texteOuNul(textes.remarque), uid + QLatin1Char('#') + original, serie, original});
    }
    // The horizon moves even if nothing was made, because the rule has no day there or makes too
    // many. Otherwise prolonger would find the series behind at each call and repeat its remark.
    QSqlQuery &horizon = ecritures.horizon;
    horizon.bindValue(0, au.toString(Qt::ISODate));
    horizon.bindValue(1, serie);
    Connexion::executer(horizon);
}

// --- one occurrence's change reaching the series ---------------------------

namespace {

const QString SqlOccurrenceDe = QStringLiteral(
    "SELECT Serie, Occurrence, Date, Heure FROM RendezVous WHERE Id = ?");
// changer enters a series here before touching its rows and empties the table before it commits,
// so its marks do not outlast its transaction.
const QString SqlEnEcriture = QStringLiteral("INSERT OR IGNORE INTO \"Séries en écriture\" (Serie) VALUES (?)");
const QString SqlFinEcriture = QStringLiteral("DELETE FROM \"Séries en écriture\"");
// Rows the series' change reaches: all but those changed alone.
const QString SqlNonChangees = QStringLiteral(
    "Serie = ? AND Occurrence NOT IN (SELECT Occurrence FROM \"Exceptions des séries\" "
    "WHERE Serie = ? AND Supprimee = 0)");

// The rule's parts, "FREQ=WEEKLY;BYDAY=TU" → {FREQ: WEEKLY, BYDAY: TU}, in order.
QList<std::pair<QByteArray, QByteArray>> parties(const QByteArray &rrule)
{
    QList<std::pair<QByteArray, QByteArray>> resultat;
    for (const QByteArray &partie : rrule.split(';')) {
        // A part without "=", or with nothing before it, is dropped. Names are put in capitals so
        // that they can be compared directly; values keep their writing.
        const qsizetype egal = partie.indexOf('=');
        if (egal > 0)
            resultat.push_back({partie.left(egal).toUpper(), partie.mid(egal + 1)});
    }
    return resultat;
}

// The inverse of parties, in the same order. What parties dropped, such as an empty part after a
// final ";", does not come back.
QByteArray regleDe(const QList<std::pair<QByteArray, QByteArray>> &liste)
{
    QList<QByteArray> morceaux;
    for (const auto &[nom, valeur] : liste)
        morceaux << nom + '=' + valeur;
    return morceaux.join(';');
}

// A wall time as an original writes it, read back: a day alone has no time.
std::pair<QDate, QTime> lireOriginal(const QByteArray &original)
{
    const QString texte = QString::fromLatin1(original);
    // Eight characters are a day alone: "20250304" gives 4 March 2025 and a null time. Otherwise
    // the first fifteen are read, as in "20250304T090000", and what follows the seconds is
    // ignored. An unreadable text gives an invalid date, which separer and changerTous test for.
    if (texte.size() == 8)
        return {QDate::fromString(texte, QStringLiteral("yyyyMMdd")), QTime()};
    const QDateTime moment = QDateTime::fromString(texte.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    return {moment.date(), moment.time()};
}

// The rule's days moved with its first day: a weekly meeting moved from
// Tuesday to Wednesday is every Wednesday; a monthly one on the 12th moved to
// the 14th is on the 14th.
QByteArray deplacerRegle(const QByteArray &rrule, int jours, const QDate &nouveauPremier)
{
    static const QByteArray Noms[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    auto liste = parties(rrule);
    // In C++ the remainder of a negative number is negative, hence the second turn: one day back
    // is -1, then 6, and MO becomes SU. A move of whole weeks gives 0 and leaves BYDAY alone.
    const int decalage = ((jours % 7) + 7) % 7;
    for (auto &[nom, valeur] : liste) {
        if (nom == "BYDAY" && decalage != 0) {
            // Within this block the name hides the parameter jours, the number of days; decalage
            // was taken from it before.
            QList<QByteArray> jours;
            for (QByteArray jour : valeur.split(',')) {
                // The code is taken before the loop changes jour, so a day is moved once and not
                // again when the loop reaches its new name. What stands before the two letters is
                // kept: with decalage 1, "2TU" becomes "2WE". A code that is none of the seven
                // passes unchanged.
                const QByteArray code = jour.right(2).toUpper();
                for (int n = 0; n < 7; ++n)
                    if (code == Noms[n])
                        jour = jour.left(jour.size() - 2) + Noms[(n + decalage) % 7];
                jours << jour;
            }
            valeur = jours.join(',');
        } else if (nom == "BYMONTHDAY" && !valeur.contains(',') && !valeur.startsWith('-')) {
            // Taken from the new first day rather than by adding, so that the end of a month needs
            // no care: the 31st moved by one day gives 1, not 32. Lists and days counted from the
            // month's end are left as written.
            valeur = QByteArray::number(nouveauPremier.day());
        } else if (nom == "BYMONTH" && !valeur.contains(',')) {
            // A first day that crosses into another month takes the rule with it: from 31 January
            // to 1 February, BYMONTH=1 becomes BYMONTH=2. A list of months stays.
            valeur = QByteArray::number(nouveauPremier.month());
        }
    }
    return regleDe(liste);
}

} // namespace

// Deletes the series that have no row left and whose rule has nothing more to give, and returns
// their number. If garder is set, it receives each one as iCalendar before its row goes. No
// transaction is opened here.
int SeriesCarnet::retirerFinies(Connexion &connexion, const std::function<void(const QByteArray &)> &garder)
{
    // SqlLectureSerie ends with the table's name and a space, so the "s" that opens this text is
    // the alias used in the subquery.
    QSqlQuery vides = connexion.preparer(SqlLectureSerie + QStringLiteral(
        "s WHERE NOT EXISTS (SELECT 1 FROM RendezVous r WHERE r.Serie = s.Id)"));
    Connexion::executer(vides);
    QList<Serie> finies;
    while (vides.next()) {
        Serie serie = lireSerie(vides);
        // Without a horizon the occurrences were never made, so having no rows does not show that
        // the series is over.
        const QDate horizon = QDate::fromString(serie.horizon, Qt::ISODate);
        if (!horizon.isValid())
            continue;
        try {
            // The exclusions are not loaded here, so an excluded occurrence still ahead is enough
            // to keep the series. An empty answer from a truncated search proves nothing either,
            // which is why tronquee is asked last, after occurrences has run.
            Repetition lue(serie.regle);
            // Ended, and nothing left to make past what was made.
            if (lue.finie() && lue.occurrences(horizon.addDays(1), QDate(9000, 1, 1), 1).isEmpty() && !lue.tronquee())
                finies << serie;
        } catch (const Erreur &) {
            // A rule that cannot be read any more is not judged ended.
        }
    }
    vides.finish();
    QSqlQuery exclues = connexion.preparer(SqlExclues + QStringLiteral(" ORDER BY Occurrence"));
    QSqlQuery retirer = connexion.preparer(QStringLiteral("DELETE FROM Series WHERE Id = ?"));
    for (Serie &serie : finies) {
        if (garder) {
            // Loaded now, for the kept text alone: without them, a series read back from it would
            // bring its deleted occurrences to life again.
            exclues.bindValue(0, serie.cle);
            Connexion::executer(exclues);
            while (exclues.next())
                serie.regle.exdates << exclues.value(0).toString().toLatin1();
            exclues.finish();
            RendezVousIcal premier;
            premier.uid = serie.uid;
            premier.libelle = serie.textes.libelle;
            premier.lieu = serie.textes.lieu;
            premier.telephone = serie.textes.telephone;
            premier.remarque = serie.textes.remarque;
            garder(ExportIcal::evenements(premier, serie.regle, {}));
        }
        retirer.bindValue(0, serie.cle);
        Connexion::executer(retirer);
    }
    return int(finies.size());
}

// Puts back a series read from iCalendar, with its exclusions, and returns its key, or 0 with
// nothing written if its Uid is already in the book. It makes no occurrences and opens no
// transaction.
qint64 SeriesCarnet::remettre(Connexion &connexion, const SerieIcal &serie, const QDate &horizon)
{
    // Built before the first query, so that an unreadable rule throws with nothing written.
    const Repetition lue(serie.regle);
    QSqlQuery existe = connexion.preparer(QStringLiteral("SELECT 1 FROM Series WHERE Uid = ?"));
    existe.bindValue(0, serie.modele.uid);
    Connexion::executer(existe);
    if (existe.next())
        return 0;
    existe.finish();
    const Repetition::Regle &regle = lue.regle();
    QSqlQuery ecrire = connexion.preparer(SqlSerie);
    const QVariant valeurs[] = {serie.modele.uid,
                                QString::fromUtf8(regle.rrule),
                                ajoutsOuNul(regle.rdates),
                                regle.jour.toString(Qt::ISODate),
                                heureOuNul(regle.heure),
                                regle.fuseau.isEmpty() ? nul() : QVariant(regle.fuseau),
                                texteOuNul(serie.modele.libelle),
                                texteOuNul(serie.modele.lieu),
                                texteOuNul(serie.modele.telephone),
                                texteOuNul(serie.modele.remarque)};
    for (int i = 0; i < int(std::size(valeurs)); ++i)
        ecrire.bindValue(i, valeurs[i]);
    Connexion::executer(ecrire);
    const qint64 cle = ecrire.lastInsertId().toLongLong();
    QSqlQuery exclure = connexion.preparer(SqlExclure);
    for (const QByteArray &occurrence : lue.exclusions()) {
        exclure.bindValue(0, cle);
        exclure.bindValue(1, QString::fromLatin1(occurrence));
        Connexion::executer(exclure);
    }
    // The horizon given is recorded as if the occurrences up to it had been made: prolonger starts
    // the day after and does not fill in the earlier ones.
    QSqlQuery fait = connexion.preparer(SqlHorizon);
    fait.bindValue(0, horizon.toString(Qt::ISODate));
    fait.bindValue(1, cle);
    Connexion::executer(fait);
    return cle;
}

// Reads one series by its key, and throws rather than return an empty one when the row is gone.
SeriesCarnet::Serie SeriesCarnet::lire(qint64 cle)
{
    QSqlQuery requete = m_connexion->preparer(SqlUneSerie);
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    if (!requete.next())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Cette série n'est plus dans le carnet."));
    return lireSerie(requete);
}

// Applies a change or a deletion to one appointment, to it and those that follow, or to the whole
// series, as portee says. modifications maps column numbers to typed texts; an empty map means
// delete. It all happens in one transaction.
void SeriesCarnet::changer(qint64 rendezVous, PorteeSerie portee, const QMap<int, QString> &modifications,
                           const QDate &aujourdhui)
{
    if (portee == PorteeSerie::Annuler)
        return;
    m_connexion->verifierModifiable();
    Connexion::Transaction transaction(*m_connexion);
    QSqlQuery ligne = m_connexion->preparer(SqlOccurrenceDe);
    ligne.bindValue(0, rendezVous);
    Connexion::executer(ligne);
    if (!ligne.next())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Ce rendez-vous n'est plus dans le carnet."));
    // An appointment outside any series is treated as a single row whatever the scope asked for.
    const bool plain = ligne.value(0).isNull();
    qint64 cle = ligne.value(0).toLongLong();
    const QByteArray occurrence = ligne.value(1).toString().toLatin1();
    ligne.finish();

    if (plain || portee == PorteeSerie::CeluiCi) {
        // The row alone, as the record set writes it; the triggers remember it.
        if (modifications.isEmpty()) {
            QSqlQuery supprimer = m_connexion->preparer(QStringLiteral("DELETE FROM RendezVous WHERE Id = ?"));
            supprimer.bindValue(0, rendezVous);
            Connexion::executer(supprimer);
        } else {
            QString affectations;
            // This loop and the binding loop below walk the same map, which is ordered by key, so
            // the placeholders and their values stay in step. The Id is bound last, at the index n
            // has reached.
            for (auto it = modifications.cbegin(); it != modifications.cend(); ++it)
                affectations += (affectations.isEmpty() ? QString() : QStringLiteral(", ")) + champSql(it.key())
                                + QStringLiteral(" = ?");
            QSqlQuery modifier = m_connexion->preparer(
                QStringLiteral("UPDATE \"%1\" SET %2 WHERE Id = ?").arg(Vues::Tries, affectations));
            int n = 0;
            for (auto it = modifications.cbegin(); it != modifications.cend(); ++it)
                modifier.bindValue(n++, texteOuNul(it.value()));
            modifier.bindValue(n, rendezVous);
            Connexion::executer(modifier);
        }
    } else {
        const auto enEcriture = [this](qint64 serie) {
            QSqlQuery marquer = m_connexion->preparer(SqlEnEcriture);
            marquer.bindValue(0, serie);
            Connexion::executer(marquer);
        };
        // Marked before anything is written: separer and changerTous both move rows of this
        // series.
        enEcriture(cle);
        if (portee == PorteeSerie::EtSuivants) {
            const Serie serie = lire(cle);
            // From the first occurrence on, this one and the following are them all.
            if (occurrence != Repetition::original(serie.regle.jour, serie.regle.heure)) {
                // From here on cle is the new series, which begins at this occurrence; the
                // deletion or change below then leaves the earlier ones alone. The new series
                // needs its own mark.
                cle = separer(serie, occurrence);
                enEcriture(cle);
            }
        }
        if (modifications.isEmpty()) {
            QSqlQuery supprimer = m_connexion->preparer(QStringLiteral("DELETE FROM Series WHERE Id = ?"));
            supprimer.bindValue(0, cle);
            Connexion::executer(supprimer);
        } else {
            changerTous(cle, rendezVous, modifications, aujourdhui);
        }
        // Takes out the marks of both series when there was a split, and must run before the
        // commit.
        QSqlQuery finEcriture = m_connexion->preparer(SqlFinEcriture);
        Connexion::executer(finEcriture);
    }
    // The book keeps one appointment at least, as every deletion of the windows.
    QSqlQuery reste = m_connexion->preparer(QStringLiteral("SELECT EXISTS (SELECT 1 FROM RendezVous)"));
    Connexion::executer(reste);
    // Looked at after the writes, when the true result is known, and before valider: the error
    // leaves the deletion uncommitted.
    if (!reste.next() || !reste.value(0).toBool())
        throw Erreur(DerniereLigne, QStringLiteral("Une ligne, au minimum, doit être conservée."));
    reste.finish();
    transaction.valider();
}

// Cuts a series in two at this occurrence and returns the key of the second, which starts there
// with the same texts and zone. No date or time moves: the two rules together give what the one
// gave. changer does not call it for the first occurrence, which has nothing before it.
qint64 SeriesCarnet::separer(const Serie &serie, const QByteArray &occurrence)
{
    // The occurrences the rule made before this one, excluded ones counted
    // as iCalendar counts them: the old series ends with them.
    Repetition::Regle sansExclusions = serie.regle;
    // Added dates are not part of what COUNT counts, so they must not enter nombreAvant; they are
    // shared out separately below.
    sansExclusions.rdates.clear();
    const auto [jour, heure] = lireOriginal(occurrence);
    if (!jour.isValid())
        throw Erreur(Repetition::RegleIllisible, QStringLiteral("Occurrence illisible : %1").arg(QString::fromLatin1(occurrence)));
    Repetition avant(sansExclusions);
    int nombreAvant = 0;
    // The search runs a day wide on both sides, as the book's zone can put an occurrence on the
    // day next to its wall date. The comparison of originals then decides exactly; they are
    // written year first, so their byte order is their order in time.
    for (const Repetition::Occurrence &o : avant.occurrences(serie.regle.jour.addDays(-1), jour.addDays(1), OccurrencesMaximum))
        if (o.original < occurrence)
            ++nombreAvant;

    // A weekly rule with COUNT=10 cut at its fourth occurrence has nombreAvant 3: the old series
    // gets COUNT=3, the new one COUNT=7. The old one loses its UNTIL, since a rule may not carry
    // both; the new one keeps its UNTIL, which is still its end.
    auto ancienne = parties(serie.regle.rrule);
    auto nouvelle = ancienne;
    ancienne.removeIf([](const auto &p) { return p.first == "COUNT" || p.first == "UNTIL"; });
    ancienne.push_back({"COUNT", QByteArray::number(std::max(1, nombreAvant))});
    for (auto &[nom, valeur] : nouvelle)
        if (nom == "COUNT")
            valeur = QByteArray::number(std::max(1, valeur.toInt() - nombreAvant));
    QList<QByteArray> ajoutsAvant, ajoutsApres;
    // An added date equal to the occurrence goes to the new series, as do the rows moved below
    // with >=.
    for (const QByteArray &ajout : serie.regle.rdates)
        (ajout < occurrence ? ajoutsAvant : ajoutsApres) << ajout;

    QSqlQuery finir = m_connexion->preparer(QStringLiteral("UPDATE Series SET Regle = ?, Ajouts = ? WHERE Id = ?"));
    finir.bindValue(0, QString::fromUtf8(regleDe(ancienne)));
    finir.bindValue(1, ajoutsOuNul(ajoutsAvant));
    finir.bindValue(2, serie.cle);
    Connexion::executer(finir);

    const QString uid = nouvelUid();
    Repetition::Regle suite = serie.regle;
    suite.rrule = regleDe(nouvelle);
    suite.rdates = ajoutsApres;
    suite.jour = jour;
    suite.heure = heure;
    const qint64 cle = ecrireSerie(uid, suite, serie.textes);
    // This occurrence, those after it and what was remembered of them go to
    // the new series, under its identity.
    const QString occ = QString::fromLatin1(occurrence);
    QSqlQuery deplacer = m_connexion->preparer(QStringLiteral(
        "UPDATE RendezVous SET Serie = ?, Uid = ? || '#' || Occurrence WHERE Serie = ? AND Occurrence >= ?"));
    deplacer.bindValue(0, cle);
    deplacer.bindValue(1, uid);
    deplacer.bindValue(2, serie.cle);
    deplacer.bindValue(3, occ);
    Connexion::executer(deplacer);
    QSqlQuery exceptions = m_connexion->preparer(QStringLiteral(
        "UPDATE \"Exceptions des séries\" SET Serie = ? WHERE Serie = ? AND Occurrence >= ?"));
    exceptions.bindValue(0, cle);
    exceptions.bindValue(1, serie.cle);
    exceptions.bindValue(2, occ);
    Connexion::executer(exceptions);
    // The rows up to this horizon came over with the series. With it left NULL, prolonger would go
    // through the new series from its beginning instead of going on after the last made.
    QSqlQuery horizon = m_connexion->preparer(SqlHorizon);
    horizon.bindValue(0, serie.horizon.isEmpty() ? nul() : QVariant(serie.horizon));
    horizon.bindValue(1, cle);
    Connexion::executer(horizon);
    return cle;
}

// Changes a whole series from what was typed in one of its rows. Texts are updated in place. A new
// date or time shifts the rule, the added dates, the exclusions and the originals by one common
// amount, then the rows are made again. It runs inside changer's transaction, with the series
// already marked.
void SeriesCarnet::changerTous(qint64 cle, qint64 rendezVous, const QMap<int, QString> &modifications,
                               const QDate &aujourdhui)
{
    Serie serie = lire(cle);
    // The texts: the series' own, and every occurrence's but those changed alone.
    for (auto it = modifications.cbegin(); it != modifications.cend(); ++it) {
        if (it.key() == ColDate || it.key() == ColHeure)
            continue;
        QSqlQuery texteSerie = m_connexion->preparer(
            QStringLiteral("UPDATE Series SET %1 = ? WHERE Id = ?").arg(champSql(it.key())));
        texteSerie.bindValue(0, texteOuNul(it.value()));
        texteSerie.bindValue(1, cle);
        Connexion::executer(texteSerie);
        // The row typed in is named by its Id as well, so it takes the text even if it had been
        // changed alone and SqlNonChangees would pass it over. That condition takes the key twice,
        // hence the last two bindings.
        QSqlQuery texteLignes = m_connexion->preparer(
            QStringLiteral("UPDATE RendezVous SET %1 = ? WHERE Id = ? OR (%2)").arg(champSql(it.key()), SqlNonChangees));
        texteLignes.bindValue(0, texteOuNul(it.value()));
        texteLignes.bindValue(1, rendezVous);
        texteLignes.bindValue(2, cle);
        texteLignes.bindValue(3, cle);
        Connexion::executer(texteLignes);
    }
    if (!modifications.contains(ColDate) && !modifications.contains(ColHeure))
        return;

    // The day or the time typed: the rule takes it, on the series' wall clock,
    // counted from this occurrence's place by the rule (a row moved alone
    // before is not where the rule put it).
    QSqlQuery ligne = m_connexion->preparer(QStringLiteral("SELECT Date, Heure, Occurrence FROM RendezVous WHERE Id = ?"));
    ligne.bindValue(0, rendezVous);
    Connexion::executer(ligne);
    if (!ligne.next())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Ce rendez-vous n'est plus dans le carnet."));
    const QDate ancienJour = QDate::fromString(ligne.value(0).toString(), Qt::ISODate);
    const QTime ancienneHeure = QTime::fromString(ligne.value(1).toString(), QStringLiteral("HH:mm:ss"));
    const QByteArray occurrenceLigne = ligne.value(2).toString().toLatin1();
    // The place the rule gave this occurrence, on the series' wall clock. The shift is measured
    // from here, while ancienJour and ancienneHeure serve to see whether anything was typed
    // differently from the row.
    const auto [jourOriginal, heureOriginale] = lireOriginal(occurrenceLigne);
    ligne.finish();
    QDate nouveauJour = ancienJour;
    if (modifications.contains(ColDate)) {
        const std::optional<QDate> lu = LireDate(modifications.value(ColDate));
        if (!lu)
            throw Erreur(Erreur::DateInvalide, QStringLiteral("Date invalide : %1").arg(modifications.value(ColDate)));
        nouveauJour = *lu;
    }
    QTime nouvelleHeure = ancienneHeure;
    if (modifications.contains(ColHeure))
        nouvelleHeure = QTime::fromString(modifications.value(ColHeure), QStringLiteral("HH:mm:ss"));
    if (nouveauJour == ancienJour && nouvelleHeure == ancienneHeure)
        return;
    if (!jourOriginal.isValid())
        throw Erreur(Repetition::RegleIllisible, QStringLiteral("Occurrence illisible."));

    // Book time to the series' wall clock (the same for a floating series).
    const QTimeZone zone = serie.regle.fuseau.isEmpty() ? QTimeZone::systemTimeZone()
                                                         : QTimeZone(serie.regle.fuseau.toUtf8());
    // A time is needed to change zones, so a day alone passes as it is. For a zoned series the
    // date may change too: 21:00 on 3 March 2025 in Paris is 05:00 on 4 March in Tokyo.
    const auto mural = [&](const QDate &jour, const QTime &heure) {
        if (heure.isNull() || serie.regle.fuseau.isEmpty())
            return std::pair{jour, heure};
        const QDateTime la = QDateTime(jour, heure, QTimeZone::systemTimeZone()).toTimeZone(zone);
        return std::pair{la.date(), la.time()};
    };
    const auto [murApres, heureApres] = mural(nouveauJour, nouvelleHeure);
    // Only what was typed: a new time keeps the rule's days, a new day its time.
    const int jours = modifications.contains(ColDate) ? int(jourOriginal.daysTo(murApres)) : 0;
    const int secondes = modifications.contains(ColHeure) && !heureOriginale.isNull() && !heureApres.isNull()
                             ? heureOriginale.secsTo(heureApres)
                             : 0;
    serie.regle.jour = serie.regle.jour.addDays(jours);
    if (!serie.regle.heure.isNull())
        serie.regle.heure = serie.regle.heure.addSecs(secondes);
    // Comes after the first day was moved, because deplacerRegle takes the month and its day from
    // the new one.
    serie.regle.rrule = deplacerRegle(serie.regle.rrule, jours, serie.regle.jour);
    // Moves an original by the same shift as the rule, so that it still names its occurrence: with
    // jours 1 and secondes 5400, 20250304T090000 becomes 20250305T103000. A day alone stays
    // without a time.
    const auto deplacer = [&](const QByteArray &original) {
        auto [jour, heure] = lireOriginal(original);
        jour = jour.addDays(jours);
        if (!heure.isNull())
            heure = heure.addSecs(secondes);
        return Repetition::original(jour, heure);
    };
    QList<QByteArray> ajouts;
    for (const QByteArray &ajout : std::as_const(serie.regle.rdates))
        ajouts << deplacer(ajout);
    serie.regle.rdates = ajouts;

    // The rows made from the rule go and are made again from where the
    // series' rows began (a purge's gap stays); those changed alone stay
    // where they are, under their moved original, and so do the exclusions.
    QSqlQuery debut = m_connexion->preparer(
        QStringLiteral("SELECT min(Date) FROM RendezVous WHERE %1").arg(SqlNonChangees));
    debut.bindValue(0, cle);
    debut.bindValue(1, cle);
    Connexion::executer(debut);
    // Must be read before the deletion below, which removes these rows. min gives NULL when there
    // are none, hence an invalid date, and the start is then taken from the day typed.
    QDate depuis = debut.next() ? QDate::fromString(debut.value(0).toString(), Qt::ISODate) : QDate();
    debut.finish();
    // One day of margin before the moved start, for zones: rows that began on 4 March and move by
    // 1 are made again from 4 March, the day before the 5th.
    depuis = depuis.isValid() ? depuis.addDays(jours - 1) : nouveauJour.addDays(-1);
    QSqlQuery effacer = m_connexion->preparer(QStringLiteral("DELETE FROM RendezVous WHERE %1").arg(SqlNonChangees));
    effacer.bindValue(0, cle);
    effacer.bindValue(1, cle);
    Connexion::executer(effacer);

    struct Deplacee {
        QString avant, apres;
    };
    // The originals of a table's rows of this series, each with where it goes.
    const auto deplacees = [&](const QString &table) {
        // The originals are gathered before the updates begin, as those change the column this
        // query reads. The table's name is put into the text because a name cannot be bound; it
        // comes quoted where it needs to be.
        QList<Deplacee> liste;
        QSqlQuery lues = m_connexion->preparer(QStringLiteral("SELECT Occurrence FROM %1 WHERE Serie = ?").arg(table));
        lues.bindValue(0, cle);
        Connexion::executer(lues);
        while (lues.next()) {
            const QByteArray o = lues.value(0).toString().toLatin1();
            liste.push_back({QString::fromLatin1(o), QString::fromLatin1(deplacer(o))});
        }
        return liste;
    };
    // After the deletion above, what is left in RendezVous for this series is the rows changed
    // alone.
    const QList<Deplacee> lignes = deplacees(QStringLiteral("RendezVous"));
    const QList<Deplacee> exceptions = deplacees(QStringLiteral("\"Exceptions des séries\""));
    // In two steps, so that no moved original meets one not yet moved.
    for (int etape = 0; etape < 2; ++etape) {
        QSqlQuery ligneDeplacee = m_connexion->preparer(QStringLiteral(
            "UPDATE RendezVous SET Occurrence = ?, Uid = ? || '#' || ? WHERE Serie = ? AND Occurrence = ?"));
        QSqlQuery exceptionDeplacee = m_connexion->preparer(QStringLiteral(
            "UPDATE \"Exceptions des séries\" SET Occurrence = ? WHERE Serie = ? AND Occurrence = ?"));
        // First "20250304" becomes "~20250304", then that becomes "20250305". Done in one step,
        // moving the 4th to the 5th would meet the row of the 5th still waiting its turn.
        // Originals begin with a digit, so a "~" name cannot be one of them.
        const auto de = [etape](const Deplacee &d) { return etape == 0 ? d.avant : QLatin1Char('~') + d.avant; };
        const auto vers = [etape](const Deplacee &d) { return etape == 0 ? QLatin1Char('~') + d.avant : d.apres; };
        for (const Deplacee &d : std::as_const(lignes)) {
            // The Uid is rewritten together with the Occurrence it ends with, so vers(d) is bound
            // twice.
            ligneDeplacee.bindValue(0, vers(d));
            ligneDeplacee.bindValue(1, serie.uid);
            ligneDeplacee.bindValue(2, vers(d));
            ligneDeplacee.bindValue(3, cle);
            ligneDeplacee.bindValue(4, de(d));
            Connexion::executer(ligneDeplacee);
        }
        for (const Deplacee &d : std::as_const(exceptions)) {
            exceptionDeplacee.bindValue(0, vers(d));
            exceptionDeplacee.bindValue(1, cle);
            exceptionDeplacee.bindValue(2, de(d));
            Connexion::executer(exceptionDeplacee);
        }
    }

    // Written before faire, and read back, so that the occurrences come from the rule as the table
    // now holds it. The moved originals had to be in place as well: faire reads its exclusions by
    // them, and its INSERT OR IGNORE leaves alone a changed row that already holds the place.
    QSqlQuery regle = m_connexion->preparer(
        QStringLiteral("UPDATE Series SET Regle = ?, Ajouts = ?, Date = ?, Heure = ? WHERE Id = ?"));
    regle.bindValue(0, QString::fromUtf8(serie.regle.rrule));
    regle.bindValue(1, ajoutsOuNul(serie.regle.rdates));
    regle.bindValue(2, serie.regle.jour.toString(Qt::ISODate));
    regle.bindValue(3, heureOuNul(serie.regle.heure));
    regle.bindValue(4, cle);
    Connexion::executer(regle);
    const Serie relue = lire(cle);
    // Not from before the new first day, less the margin for zones, and not from before the old
    // rows began.
    faire(cle, relue.uid, relue.regle, relue.textes, std::max(depuis, relue.regle.jour.addDays(-1)),
          horizon(aujourdhui));
    // The row typed in, if it was one changed alone (the others were made
    // again from the rule), takes what was typed.
    QSqlQuery typee = m_connexion->preparer(
        QStringLiteral("UPDATE RendezVous SET Date = ?, Heure = ? WHERE Id = ? AND Serie = ? AND Occurrence = ?"));
    // The Id alone would not do: SQLite can give the Id of a deleted row to one just made. Asking
    // for the series and the moved original too makes sure the row is still the occurrence typed
    // in. It takes the book's date and time as typed, without going through the series' zone.
    typee.bindValue(0, nouveauJour.toString(Qt::ISODate));
    typee.bindValue(1, heureOuNul(nouvelleHeure));
    typee.bindValue(2, rendezVous);
    typee.bindValue(3, cle);
    typee.bindValue(4, QString::fromLatin1(deplacer(occurrenceLigne)));
    Connexion::executer(typee);
}
