// SPDX-License-Identifier: GPL-3.0-or-later
// The series of the book and their occurrences made as rows; a change to one
// occurrence reaching its series is in changementsserie.cpp.
#include "serie/seriescarnet.h"

#include "serie/ajoutsgroupes.h"
#include "serie/colonnesserie.h"
#include "store/champs.h"
#include "store/datetexte.h"
#include "store/ecriturerendezvous.h"
#include "store/erreur.h"
#include "store/instruction.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <optional>

using namespace ColonnesSerie;

namespace {

// Both the bound value and the stored Horizon are ISO text of fixed width, so the text comparison
// is also the order of dates: "2026-12-31" comes before "2027-01-05". A NULL horizon compares as
// neither, hence its own test.
const QString SqlSeries = SqlLectureSerie + QStringLiteral("WHERE Horizon IS NULL OR Horizon < ?");
const QString SqlAProlonger =
    QStringLiteral("SELECT count(*) FROM Series WHERE Horizon IS NULL OR Horizon < ?");
// The appointment a series is made from becomes its first occurrence.
const EcritureRendezVous &devenirOccurrence()
{
    // The key is the condition and the other three fields are what is written, so the
    // appointment's date, time and texts stay as they are. Built once, at the first call.
    static const auto ecriture = EcritureRendezVous::modification({ChampSerie, ChampOccurrence, ChampUid}, {ChampCle});
    return ecriture;
}

// An occurrence already there (made before, or changed alone) is left as it is.
const EcritureRendezVous &occurrences()
{
    // These are the fields that faire() fills in its row. One added here must be filled there too,
    // or each occurrence gets the default of RendezVous.
    static const auto ecriture = EcritureRendezVous::ajoutSaufDoublon({ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone,
                                                                       ColRemarque, ChampUid, ChampSerie, ChampOccurrence,
                                                                       ChampDuree, ChampAgenda});
    return ecriture;
}
// The added text begins with the alias s, which lets the inner query name the outer series' Id. A
// series whose rows have all gone comes out, and so does one whose rows were not made yet;
// retirerFinies() tells them apart by the horizon.
const QString SqlVides = SqlLectureSerie + QStringLiteral(
    "s WHERE NOT EXISTS (SELECT 1 FROM RendezVous r WHERE r.Serie = s.Id)");
const QString SqlRetirer = QStringLiteral("DELETE FROM Series WHERE Id = ?");
const QString SqlUidConnu = QStringLiteral("SELECT 1 FROM Series WHERE Uid = ?");

QString jourIso(const QDate &jour)
{
    return jour.toString(Qt::ISODate);
}

} // namespace

// The query must stand on a row. The exclusions are not read here: regle.exdates stays empty, and
// a caller that needs them reads them with SqlExclues, as faire() and retirerFinies() do.
Serie SeriesCarnet::lireSerie(const QSqlQuery &requete)
{
    // By the columns' names: the query is any of SqlLectureSerie's.
    Serie serie;
    serie.cle = requete.value(QStringLiteral("Id")).toLongLong();
    serie.uid = requete.value(QStringLiteral("Uid")).toString();
    serie.regle.rrule = requete.value(QStringLiteral("Regle")).toString().toUtf8();
    // NULL has to leave the list empty: splitting an empty text would give one empty RDATE instead
    // of none.
    const QVariant ajouts = requete.value(QStringLiteral("Ajouts"));
    if (!ajouts.isNull())
        serie.regle.rdates = ajouts.toString().toUtf8().split(',');
    serie.regle.jour = QDate::fromString(requete.value(QStringLiteral("Date")).toString(), Qt::ISODate);
    // With NULL the time stays null, which Repetition takes as a whole-day appointment, not as
    // midnight.
    const QVariant heure = requete.value(QStringLiteral("Heure"));
    if (!heure.isNull())
        serie.regle.heure = QTime::fromString(heure.toString(), QStringLiteral("HH:mm:ss"));
    serie.regle.fuseau = requete.value(QStringLiteral("Fuseau")).toString();
    serie.textes = {requete.value(nomChamp(ColLibelle)).toString(), requete.value(nomChamp(ColLieu)).toString(),
                    requete.value(nomChamp(ColTelephone)).toString(), requete.value(nomChamp(ColRemarque)).toString()};
    // NULL reads as an empty text and so as an invalid date, the sign of a series whose
    // occurrences were never made.
    serie.horizon = QDate::fromString(requete.value(QStringLiteral("Horizon")).toString(), Qt::ISODate);
    // NULL keeps the default length set in Serie, where toInt() would have given 0 minutes. The
    // agenda below follows the same rule.
    const QVariant duree = requete.value(QStringLiteral("Duree"));
    if (!duree.isNull())
        serie.duree = duree.toInt();
    if (const QVariant agenda = requete.value(QStringLiteral("Agenda")); !agenda.isNull())
        serie.agenda = agenda.toLongLong();
    return serie;
}

// The statements one run shares between its series, prepared once instead of once per series. Rows
// gather in ajouts, so whoever owns this calls ajouts.vider() before committing and before reading
// ecrites().
struct SeriesCarnet::Ecritures {
    explicit Ecritures(Connexion &connexion)
        : ajouts(connexion, QString::fromUtf8(occurrences().debutGroupe()), occurrences().nombre()),
          exclues(connexion.preparer(SqlExclues)),
          horizon(connexion.preparer(SqlHorizon))
    {
    }
    AjoutsGroupes ajouts;
    QSqlQuery exclues;
    QSqlQuery horizon;
    // A run's new series (a Fournee's), prepared when one is made.
    std::optional<QSqlQuery> serie, exclure;
};

SeriesCarnet::SeriesCarnet(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

// For a single series: prepares the two statements and hands over to the overload below. A batch
// keeps its own pair and calls that overload directly.
qint64 SeriesCarnet::inserer(Connexion &connexion, const Serie &serie)
{
    QSqlQuery ecrire = connexion.preparer(SqlSerie);
    QSqlQuery exclure = connexion.preparer(SqlExclure);
    return inserer(serie, ecrire, exclure);
}

// Writes the series and its exclusions, not its occurrences, and returns the new key. No horizon
// is given here; faire() or remettre() sets it afterwards. The caller holds the transaction.
qint64 SeriesCarnet::inserer(const Serie &serie, QSqlQuery &ecrire, QSqlQuery &exclure)
{
    // Read before the first write, so that a rule that cannot be read throws with nothing
    // inserted.
    const Repetition lue(serie.regle);
    const Repetition::Regle &regle = lue.regle();
    // Bound by position: the order must be that of the placeholders in SqlSerie.
    const QVariant valeurs[] = {serie.uid,
                                QString::fromUtf8(regle.rrule),
                                ajoutsOuNul(regle.rdates),
                                jourIso(regle.jour),
                                heureOuNul(regle.heure),
                                regle.fuseau.isEmpty() ? nul() : QVariant(regle.fuseau),
                                texteOuNul(serie.textes.libelle),
                                texteOuNul(serie.textes.lieu),
                                texteOuNul(serie.textes.telephone),
                                texteOuNul(serie.textes.remarque),
                                QVariant(qint64(serie.duree)),
                                QVariant(serie.agenda)};
    for (int i = 0; i < int(std::size(valeurs)); ++i)
        ecrire.bindValue(i, valeurs[i]);
    Connexion::executer(ecrire);
    // Taken at once: SQLite keeps the last row id per connection, and another insert, such as
    // those of the exclusions below, can change it.
    const qint64 cle = ecrire.lastInsertId().toLongLong();
    // Its exclusions kept, so that making more occurrences later skips them too.
    for (const QByteArray &occurrence : lue.exclusions()) {
        // The exclusion is stored as the original moment in the series' zone, whatever its form in
        // the rule: for a 09:30 Paris series, "20270105T083000Z" is kept as "20270105T093000",
        // which is what an occurrence's own original is compared with.
        exclure.bindValue(0, cle);
        exclure.bindValue(1, QString::fromLatin1(occurrence));
        Connexion::executer(exclure);
    }
    return cle;
}

qint64 SeriesCarnet::creer(const Repetition::Regle &regle, const Textes &textes, const QDate &aujourdhui,
                           const QString &uid)
{
    Serie serie;
    serie.regle = regle;
    serie.textes = textes;
    serie.uid = uid.isEmpty() ? Serie::nouvelUid() : uid;
    const Repetition lue(regle);  // an unreadable rule goes no further
    m_connexion->verifierModifiable();
    // One transaction for the series, its exclusions, its rows and its horizon: they are committed
    // together by valider() at the end.
    Connexion::Transaction transaction(*m_connexion);
    serie.cle = inserer(*m_connexion, serie);
    // From the day before the first: in the book's zone, a zoned series' first
    // occurrence may fall on the day before.
    m_faites = faire(serie, regle.jour.addDays(-1), horizon(aujourdhui));
    transaction.valider();
    return serie.cle;
}

// Fills just the fields listed in champs; the others keep the defaults of RendezVous, so a caller
// must list each field it goes on to use.
RendezVous SeriesCarnet::lireRendezVous(qint64 rendezVous, std::initializer_list<int> champs) const
{
    const LectureRendezVous lecture(champs);
    Instruction lire(m_connexion->brut(), lecture.selection("RendezVous", "WHERE Id = ?"));
    // Parameters count from 1 here, while bindValue() on a QSqlQuery counts from 0.
    lire.lier(1, rendezVous);
    if (!lire.etape())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Ce rendez-vous n'est plus dans le carnet."));
    // The values are read while the statement is still on its row, before it is reset.
    const RendezVous lu = lecture.lire(lire);
    lire.reinitialiser();
    return lu;
}

qint64 SeriesCarnet::repeter(qint64 rendezVous, const QByteArray &rrule, const QDate &aujourdhui)
{
    m_connexion->verifierModifiable();
    Connexion::Transaction transaction(*m_connexion);
    const RendezVous lu = lireRendezVous(rendezVous, {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone,
                                                      ColRemarque, ChampUid, ChampSerie});
    // Key 0 means that the appointment belongs to no series. The check is made inside the
    // transaction, on the row as it is now.
    if (lu.serie != 0)
        throw Erreur(DejaRepete, QStringLiteral("Ce rendez-vous se répète déjà."));
    if (!lu.jour.isValid())
        throw Erreur(Erreur::DateInvalide, QStringLiteral("Un rendez-vous sans date ne peut pas se répéter."));
    Serie serie;
    // No zone is set, so the series is floating and its wall times are the book's own: the row's
    // day and time serve unchanged as the first occurrence.
    serie.regle.rrule = rrule;
    serie.regle.jour = lu.jour;
    serie.regle.heure = lu.heure;
    serie.textes = {lu.libelle, lu.lieu, lu.telephone, lu.remarque};
    serie.uid = lu.uid.isEmpty() ? Serie::nouvelUid() : lu.uid;
    serie.cle = inserer(*m_connexion, serie);
    // The appointment itself is the first occurrence: it stays the row it is.
    RendezVous premier;
    premier.cle = rendezVous;
    premier.serie = serie.cle;
    // Must be written exactly as faire() will write it for the same occurrence. For 5 January 2027
    // at 09:30 it is "20270105T093000", and the row's identity becomes the series' own followed by
    // "#20270105T093000".
    premier.occurrence = Repetition::original(serie.regle.jour, serie.regle.heure);
    premier.uid = serie.uid + QLatin1Char('#') + QString::fromLatin1(premier.occurrence);
    // Has to come before faire(), which then finds the first occurrence already there and leaves
    // it alone; the other way round, the appointment would be in the book twice.
    devenirOccurrence().ecrire(*m_connexion, premier);
    m_faites = faire(serie, serie.regle.jour.addDays(-1), horizon(aujourdhui));
    transaction.valider();
    return serie.cle;
}

// The last day to make occurrences to. With two years, 10 March 2027 gives 10 March 2029, and 29
// February 2028 gives 28 February 2030. The book's last year bounds it, whatever the day.
QDate SeriesCarnet::horizon(const QDate &aujourdhui)
{
    return std::min(aujourdhui.addYears(HorizonAnnees), QDate(DerniereAnneeDeuxChiffres, 12, 31));
}

int SeriesCarnet::prolonger(const QDate &aujourdhui)
{
    const QDate horizon = SeriesCarnet::horizon(aujourdhui);
    // Most days nothing is to be made: a look, without taking the book's
    // write lock from other programs.
    {
        // The block ends this query before the transaction begins, so the look holds no read open.
        QSqlQuery aFaire = m_connexion->preparer(SqlAProlonger);
        aFaire.bindValue(0, jourIso(horizon));
        Connexion::executer(aFaire);
        const bool rien = aFaire.next() && aFaire.value(0).toInt() == 0;
        aFaire.finish();
        if (rien)
            return 0;
    }
    Connexion::Transaction transaction(*m_connexion);
    // Asked again inside the transaction: another program may have changed the series since the
    // look above.
    QSqlQuery series = m_connexion->preparer(SqlSeries);
    series.bindValue(0, jourIso(horizon));
    Connexion::executer(series);
    // All are read before any is made, because faire() updates the Horizon column that this query
    // selects by.
    QList<Serie> aProlonger;
    while (series.next())
        aProlonger << lireSerie(series);
    series.finish();
    Ecritures ecritures(*m_connexion);
    for (const Serie &a : std::as_const(aProlonger)) {
        // From the day after the last made; a series never made, from the day
        // before its first (in the book's zone, a zoned series' first may fall then).
        const QDate depuis = a.horizon.isValid() ? a.horizon.addDays(1) : a.regle.jour.addDays(-1);
        // faire() reads the rule before it adds a row or moves the horizon. A series refused here
        // therefore keeps its old horizon and is tried again at the next call.
        try {
            faire(a, depuis, horizon, ecritures);
        } catch (const Erreur &e) {
            if (e.numero() != Repetition::RegleIllisible)
                throw;
            // Written by another program: said, and the other series made all the same.
            m_remarques << QStringLiteral("Série %1 : %2.").arg(a.uid, e.description());
        }
    }
    // The last rows may still be waiting in the group: they must go out before the commit, and
    // before the count returned below.
    ecritures.ajouts.vider();
    transaction.valider();
    return ecritures.ajouts.ecrites();
}

// For one series, with statements of its own. It returns the count of the rows written, where the
// overload below returns the number of occurrences computed.
int SeriesCarnet::faire(const Serie &serie, const QDate &du, const QDate &au)
{
    Ecritures ecritures(*m_connexion);
    faire(serie, du, au, ecritures);
    ecritures.ajouts.vider();
    return ecritures.ajouts.ecrites();
}

// The series is taken by value because its exclusions are added to this copy. The rows may still
// be waiting in ecritures.ajouts on return while the horizon is already written, so both belong in
// one transaction, with vider() before its end.
int SeriesCarnet::faire(Serie serie, const QDate &du, const QDate &au, Ecritures &ecritures)
{
    // What was deleted alone never comes back.
    QSqlQuery &exclues = ecritures.exclues;
    exclues.bindValue(0, serie.cle);
    Connexion::executer(exclues);
    while (exclues.next())
        serie.regle.exdates << exclues.value(0).toString().toUtf8();
    exclues.finish();

    // Built after the loop above, since the exclusions are taken from the rule given here.
    Repetition repetition(serie.regle);
    // Capped, a series keeps today's occurrences and those ahead (the
    // horizon is today's, two years on), not its oldest.
    const int cap = BorneSerie::plafond(serie.uid, serie.textes.liste());
    const QList<Repetition::Occurrence> faites = repetition.occurrences(du, au, cap, au.addYears(-HorizonAnnees));
    dire(serie, repetition, faites, cap);
    // One row serves for all occurrences: what they share is set once, and the loop overwrites the
    // day, time, original and identity each time.
    RendezVous ligne;
    ligne.libelle = serie.textes.libelle;
    ligne.lieu = serie.textes.lieu;
    ligne.telephone = serie.textes.telephone;
    ligne.remarque = serie.textes.remarque;
    ligne.serie = serie.cle;
    ligne.duree = serie.duree;
    ligne.agenda = serie.agenda;
    for (const Repetition::Occurrence &o : faites) {
        ligne.jour = o.jour;
        ligne.heure = o.heure;
        ligne.occurrence = o.original;
        ligne.uid = serie.uid + QLatin1Char('#') + QString::fromLatin1(o.original);
        // The series' identity goes with the row, so that Fournee::attend() can ask about it.
        ecritures.ajouts.ajouter(occurrences().valeurs(ligne), serie.uid);
    }
    QSqlQuery &horizon = ecritures.horizon;
    // Set to au even when the list was capped or empty. prolonger() starts on the day after, so it
    // does not walk this stretch again.
    horizon.bindValue(0, jourIso(au));
    horizon.bindValue(1, serie.cle);
    Connexion::executer(horizon);
    return int(faites.size());
}

// Opens no transaction: the caller holds one around the whole batch. The carnet is kept by
// reference and must outlive it.
SeriesCarnet::Fournee::Fournee(SeriesCarnet &carnet)
    : m_carnet(carnet), m_ecritures(std::make_unique<Ecritures>(*carnet.m_connexion))
{
    carnet.m_connexion->verifierModifiable();
    // creer() uses both optional statements without testing them, so they must be set here.
    m_ecritures->serie = carnet.m_connexion->preparer(SqlSerie);
    m_ecritures->exclure = carnet.m_connexion->preparer(SqlExclure);
}

// Defined here, where Ecritures is complete, as the unique_ptr needs in order to delete it.
SeriesCarnet::Fournee::~Fournee() = default;

// Unlike SeriesCarnet::creer(), it neither commits nor empties the group: rows may wait until
// vider(). The series is copied to receive its key, which faire() needs for the rows, the
// exclusions and the horizon.
qint64 SeriesCarnet::Fournee::creer(const Serie &nouvelle, const QDate &aujourdhui)
{
    Serie serie = nouvelle;
    serie.cle = inserer(serie, *m_ecritures->serie, *m_ecritures->exclure);
    // From the day before the first, as creer makes them.
    m_faites += m_carnet.faire(serie, serie.regle.jour.addDays(-1), horizon(aujourdhui), *m_ecritures);
    return serie.cle;
}

bool SeriesCarnet::Fournee::attend(const QString &uid) const
{
    return m_ecritures->ajouts.attend(uid);
}

// To be called after the last creer() and before the commit, as creer() can leave rows waiting.
void SeriesCarnet::Fournee::vider()
{
    m_ecritures->ajouts.vider();
}

// The texts of the statements that a batch runs, under short names. A statement added to Ecritures
// has to be added here to be listed.
QList<TexteInstruction> SeriesCarnet::Fournee::instructions()
{
    return {{"serie", SqlSerie.toUtf8()},
            {"exclure", SqlExclure.toUtf8()},
            {"exclues", SqlExclues.toUtf8()},
            {"horizon", SqlHorizon.toUtf8()},
            {"occurrences", occurrences().texte()}};
}

void SeriesCarnet::dire(const Serie &serie, const Repetition &repetition, const QList<Repetition::Occurrence> &faites,
                        int cap)
{
    if (!repetition.tronquee())
        return;
    // Possible when the bound on steps or time stopped the walk before it kept anything. It must
    // be handled apart, since first() and last() below need a list that is not empty.
    if (faites.isEmpty()) {
        m_remarques << QStringLiteral("Série %1 (« %2 ») : la règle en ferait trop, aucun rendez-vous n'est fait.")
                           .arg(serie.uid, serie.textes.libelle);
        return;
    }
    // The occurrences come in order, so the first and the last give the range of days kept.
    m_remarques << QStringLiteral("Série %1 (« %2 ») : %3 rendez-vous au plus, la règle en ferait davantage ; "
                                  "ceux du %4 au %5 sont faits.")
                       .arg(serie.uid, serie.textes.libelle)
                       .arg(cap)
                       .arg(faites.first().jour.toString(QStringLiteral("dd/MM/yyyy")),
                            faites.last().jour.toString(QStringLiteral("dd/MM/yyyy")));
}

// Works in three passes: finds the series without rows, keeps those that have ended, then hands
// each to garder and deletes it. It opens no transaction of its own.
int SeriesCarnet::retirerFinies(Connexion &connexion, const std::function<void(const Serie &)> &garder)
{
    QSqlQuery vides = connexion.preparer(SqlVides);
    Connexion::executer(vides);
    QList<Serie> finies;
    while (vides.next()) {
        Serie serie = lireSerie(vides);
        // Never made: it has no rows because none were made yet, not because it is over.
        if (!serie.horizon.isValid())
            continue;
        try {
            // One occurrence is enough to show that something is left, hence the limit of 1.
            // FREQ=WEEKLY;COUNT=3 from 5 January 2027 ends on 19 January, so a horizon in 2029
            // leaves nothing. An empty list from a walk cut short proves nothing, hence
            // tronquee(). The exclusions are not loaded here, so a remaining occurrence that is
            // excluded still keeps the series.
            Repetition lue(serie.regle);
            // Ended, and nothing left to make past what was made.
            if (lue.finie() && lue.occurrences(serie.horizon.addDays(1), QDate(9000, 1, 1), 1).isEmpty()
                && !lue.tronquee())
                finies << serie;
        } catch (const Erreur &) {
            // A rule that cannot be read any more is not judged ended.
        }
    }
    vides.finish();
    QSqlQuery exclues = connexion.preparer(SqlExclues + QStringLiteral(" ORDER BY Occurrence"));
    QSqlQuery retirer = connexion.preparer(SqlRetirer);
    for (Serie &serie : finies) {
        // garder may be empty; the exclusions are read for it alone, and before the series is
        // deleted. If it throws, this series has not been deleted.
        if (garder) {
            exclues.bindValue(0, serie.cle);
            Connexion::executer(exclues);
            while (exclues.next())
                serie.regle.exdates << exclues.value(0).toString().toLatin1();
            exclues.finish();
            garder(serie);
        }
        retirer.bindValue(0, serie.cle);
        Connexion::executer(retirer);
    }
    return int(finies.size());
}

// Puts a series back without making its occurrences: the horizon is recorded as given, and
// prolonger() goes on from the day after. Returns 0, with nothing written, when the identity is
// already in the book.
qint64 SeriesCarnet::remettre(Connexion &connexion, const Serie &serie, const QDate &horizon)
{
    // Throws on an unreadable rule even when the identity is already known.
    const Repetition lue(serie.regle);
    QSqlQuery existe = connexion.preparer(SqlUidConnu);
    existe.bindValue(0, serie.uid);
    Connexion::executer(existe);
    if (existe.next())
        return 0;
    existe.finish();
    const qint64 cle = inserer(connexion, serie);
    QSqlQuery fait = connexion.preparer(SqlHorizon);
    fait.bindValue(0, jourIso(horizon));
    fait.bindValue(1, cle);
    Connexion::executer(fait);
    return cle;
}

// Throws EnregistrementDisparu when the key is no longer there. As with lireSerie(), the result
// carries no exclusions.
Serie SeriesCarnet::lire(qint64 cle)
{
    QSqlQuery requete = m_connexion->preparer(SqlUneSerie);
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    if (!requete.next())
        throw Erreur(Erreur::EnregistrementDisparu, QStringLiteral("Cette série n'est plus dans le carnet."));
    return lireSerie(requete);
}
