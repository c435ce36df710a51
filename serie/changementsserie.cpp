// SPDX-License-Identifier: GPL-3.0-or-later
// SeriesCarnet: a change made to one occurrence, reaching that row alone, its
// series from it on, or the whole series.
#include "serie/seriescarnet.h"

#include "serie/colonnesserie.h"
#include "serie/reglerepetition.h"
#include "store/champs.h"
#include "store/datetexte.h"
#include "store/ecriturerendezvous.h"
#include "store/erreur.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>

using namespace ColonnesSerie;

namespace {

const QString SqlEnEcriture = QStringLiteral("INSERT OR IGNORE INTO \"Séries en écriture\" (Serie) VALUES (?)");
const QString SqlFinEcriture = QStringLiteral("DELETE FROM \"Séries en écriture\"");
const QString SqlSupprimerLigne = QStringLiteral("DELETE FROM RendezVous WHERE Id = ?");
const QString SqlSupprimerSerie = QStringLiteral("DELETE FROM Series WHERE Id = ?");
const QString SqlReste = QStringLiteral("SELECT EXISTS (SELECT 1 FROM RendezVous)");
const QString SqlFinir = QStringLiteral("UPDATE Series SET Regle = ?, Ajouts = ? WHERE Id = ?");
const QString SqlPasserALaSuite = QStringLiteral(
    "UPDATE RendezVous SET Serie = ?, Uid = ? || '#' || Occurrence WHERE Serie = ? AND Occurrence >= ?");
const QString SqlExceptionsALaSuite = QStringLiteral(
    "UPDATE \"Exceptions des séries\" SET Serie = ? WHERE Serie = ? AND Occurrence >= ?");
// Rows the series' change reaches: all but those changed alone.
const QString SqlNonChangees = QStringLiteral(
    "Serie = ? AND Occurrence NOT IN (SELECT Occurrence FROM \"Exceptions des séries\" "
    "WHERE Serie = ? AND Supprimee = 0)");
const QString SqlDebut = QStringLiteral("SELECT min(Date) FROM RendezVous WHERE ") + SqlNonChangees;
const QString SqlEffacer = QStringLiteral("DELETE FROM RendezVous WHERE ") + SqlNonChangees;
const QString SqlLigneDeplacee = QStringLiteral(
    "UPDATE RendezVous SET Occurrence = ?, Uid = ? || '#' || ? WHERE Serie = ? AND Occurrence = ?");
const QString SqlExceptionDeplacee = QStringLiteral(
    "UPDATE \"Exceptions des séries\" SET Occurrence = ? WHERE Serie = ? AND Occurrence = ?");
const QString SqlRegle = QStringLiteral("UPDATE Series SET Regle = ?, Ajouts = ?, Date = ?, Heure = ? WHERE Id = ?");

// The row typed in, where it is still that occurrence of that series.
const EcritureRendezVous &tapee()
{
    static const auto ecriture =
        EcritureRendezVous::modification({ColDate, ColHeure}, {ChampCle, ChampSerie, ChampOccurrence});
    return ecriture;
}

void executer(QSqlQuery &requete, std::initializer_list<QVariant> valeurs)
{
    int n = 0;
    for (const QVariant &v : valeurs)
        requete.bindValue(n++, v);
    Connexion::executer(requete);
}

// An original moved from one wall time of the series to another.
struct Renomme {
    QString avant, apres;
};

} // namespace

// What a day or time typed into one occurrence does to its series: the rule
// takes it on the series' wall clock, counted from this occurrence's place
// by the rule (a row moved alone before is not where the rule put it).
struct SeriesCarnet::Deplacement {
    QDate nouveauJour;       // what was typed, in the book's time
    QTime nouvelleHeure;
    QByteArray occurrence;   // the typed row's original
    int jours = 0;           // how far the rule's days move
    int secondes = 0;        // and its time

    QByteArray deplacer(const QByteArray &original) const
    {
        auto [jour, heure] = Repetition::lireOriginal(original);
        jour = jour.addDays(jours);
        if (!heure.isNull())
            heure = heure.addSecs(secondes);
        return Repetition::original(jour, heure);
    }
};

void SeriesCarnet::changer(qint64 rendezVous, PorteeSerie portee, const QMap<int, QString> &modifications,
                           const QDate &aujourdhui)
{
    if (portee == PorteeSerie::Annuler)
        return;
    m_connexion->verifierModifiable();
    Connexion::Transaction transaction(*m_connexion);
    const Place place = placeDe(rendezVous);
    if (place.serie == 0 || portee == PorteeSerie::CeluiCi)
        changerSeul(rendezVous, modifications);
    else
        changerSerie(place, rendezVous, portee, modifications, aujourdhui);
    garderUneLigne();
    transaction.valider();
}

SeriesCarnet::Place SeriesCarnet::placeDe(qint64 rendezVous)
{
    const RendezVous lu = lireRendezVous(rendezVous, {ChampSerie, ChampOccurrence});
    return {lu.serie, lu.occurrence};
}

void SeriesCarnet::changerSeul(qint64 rendezVous, const QMap<int, QString> &modifications)
{
    // The row alone, as the record set writes it; the triggers remember it.
    if (modifications.isEmpty()) {
        QSqlQuery supprimer = m_connexion->preparer(SqlSupprimerLigne);
        executer(supprimer, {rendezVous});
        return;
    }
    QStringList affectations;
    for (auto it = modifications.cbegin(); it != modifications.cend(); ++it)
        affectations << champSql(it.key()) + QStringLiteral(" = ?");
    QSqlQuery modifier = m_connexion->preparer(
        QStringLiteral("UPDATE \"%1\" SET %2 WHERE Id = ?").arg(Vues::Tries, affectations.join(QStringLiteral(", "))));
    int n = 0;
    for (auto it = modifications.cbegin(); it != modifications.cend(); ++it)
        modifier.bindValue(n++, texteOuNul(it.value()));
    modifier.bindValue(n, rendezVous);
    Connexion::executer(modifier);
}

void SeriesCarnet::marquerEnEcriture(qint64 serie)
{
    QSqlQuery marquer = m_connexion->preparer(SqlEnEcriture);
    executer(marquer, {serie});
}

void SeriesCarnet::changerSerie(const Place &place, qint64 rendezVous, PorteeSerie portee,
                                const QMap<int, QString> &modifications, const QDate &aujourdhui)
{
    qint64 cle = place.serie;
    marquerEnEcriture(cle);
    if (portee == PorteeSerie::EtSuivants) {
        const Serie serie = lire(cle);
        // From the first occurrence on, this one and the following are them all.
        if (place.occurrence != Repetition::original(serie.regle.jour, serie.regle.heure)) {
            cle = separer(serie, place.occurrence);
            marquerEnEcriture(cle);
        }
    }
    if (modifications.isEmpty()) {
        QSqlQuery supprimer = m_connexion->preparer(SqlSupprimerSerie);
        executer(supprimer, {cle});
    } else {
        changerTous(cle, rendezVous, modifications, aujourdhui);
    }
    QSqlQuery finEcriture = m_connexion->preparer(SqlFinEcriture);
    Connexion::executer(finEcriture);
}

void SeriesCarnet::garderUneLigne()
{
    // The book keeps one appointment at least, as every deletion of the windows.
    QSqlQuery reste = m_connexion->preparer(SqlReste);
    Connexion::executer(reste);
    if (!reste.next() || !reste.value(0).toBool())
        throw Erreur(DerniereLigne, QStringLiteral("Une ligne, au minimum, doit être conservée."));
    reste.finish();
}

qint64 SeriesCarnet::separer(const Serie &serie, const QByteArray &occurrence)
{
    // The occurrences the rule made before this one, excluded ones counted
    // as iCalendar counts them: the old series ends with them.
    Repetition::Regle sansAjouts = serie.regle;
    sansAjouts.rdates.clear();
    const auto [jour, heure] = Repetition::lireOriginal(occurrence);
    if (!jour.isValid())
        throw Erreur(Repetition::RegleIllisible,
                     QStringLiteral("Occurrence illisible : %1").arg(QString::fromLatin1(occurrence)));
    Repetition avant(sansAjouts);
    int nombreAvant = 0;
    for (const Repetition::Occurrence &o :
         avant.occurrences(serie.regle.jour.addDays(-1), jour.addDays(1), OccurrencesMaximum))
        if (o.original < occurrence)
            ++nombreAvant;

    RegleRepetition ancienne = RegleRepetition::lire(serie.regle.rrule);
    RegleRepetition nouvelle = ancienne;
    ancienne.finirApres(nombreAvant);
    nouvelle.reprendreApres(nombreAvant);
    QList<QByteArray> ajoutsAvant, ajoutsApres;
    for (const QByteArray &ajout : serie.regle.rdates)
        (ajout < occurrence ? ajoutsAvant : ajoutsApres) << ajout;
    QSqlQuery finir = m_connexion->preparer(SqlFinir);
    executer(finir, {QString::fromUtf8(ancienne.texte()), ajoutsOuNul(ajoutsAvant), serie.cle});

    Serie suite = serie;
    suite.uid = Serie::nouvelUid();
    suite.regle.rrule = nouvelle.texte();
    suite.regle.rdates = ajoutsApres;
    suite.regle.jour = jour;
    suite.regle.heure = heure;
    suite.cle = inserer(*m_connexion, suite);
    // This occurrence, those after it and what was remembered of them go to
    // the new series, under its identity.
    const QString occ = QString::fromLatin1(occurrence);
    QSqlQuery passer = m_connexion->preparer(SqlPasserALaSuite);
    executer(passer, {suite.cle, suite.uid, serie.cle, occ});
    QSqlQuery exceptions = m_connexion->preparer(SqlExceptionsALaSuite);
    executer(exceptions, {suite.cle, serie.cle, occ});
    QSqlQuery horizon = m_connexion->preparer(SqlHorizon);
    executer(horizon, {serie.horizon.isValid() ? QVariant(serie.horizon.toString(Qt::ISODate)) : nul(), suite.cle});
    return suite.cle;
}

void SeriesCarnet::changerTous(qint64 cle, qint64 rendezVous, const QMap<int, QString> &modifications,
                               const QDate &aujourdhui)
{
    changerTextes(cle, rendezVous, modifications);
    Serie serie = lire(cle);
    const std::optional<Deplacement> d = deplacement(serie, rendezVous, modifications);
    if (!d)
        return;
    deplacerSerie(serie, *d);
    const QDate depuis = effacerFaites(cle, *d);
    deplacerOriginaux(serie, *d);
    ecrireRegle(serie);
    faire(serie, std::max(depuis, serie.regle.jour.addDays(-1)), horizon(aujourdhui));
    placerTapee(rendezVous, cle, *d);
}

void SeriesCarnet::changerTextes(qint64 cle, qint64 rendezVous, const QMap<int, QString> &modifications)
{
    // The texts: the series' own, and every occurrence's but those changed alone.
    for (auto it = modifications.cbegin(); it != modifications.cend(); ++it) {
        if (it.key() == ColDate || it.key() == ColHeure)
            continue;
        const QVariant valeur = texteOuNul(it.value());
        QSqlQuery texteSerie = m_connexion->preparer(
            QStringLiteral("UPDATE Series SET %1 = ? WHERE Id = ?").arg(champSql(it.key())));
        executer(texteSerie, {valeur, cle});
        QSqlQuery texteLignes = m_connexion->preparer(
            QStringLiteral("UPDATE RendezVous SET %1 = ? WHERE Id = ? OR (%2)").arg(champSql(it.key()), SqlNonChangees));
        executer(texteLignes, {valeur, rendezVous, cle, cle});
    }
}

std::optional<SeriesCarnet::Deplacement> SeriesCarnet::deplacement(const Serie &serie, qint64 rendezVous,
                                                                   const QMap<int, QString> &modifications)
{
    const bool jourTape = modifications.contains(ColDate), heureTapee = modifications.contains(ColHeure);
    if (!jourTape && !heureTapee)
        return std::nullopt;
    const RendezVous lu = lireRendezVous(rendezVous, {ColDate, ColHeure, ChampOccurrence});
    const QDate ancienJour = lu.jour;
    const QTime ancienneHeure = lu.heure;
    Deplacement d{ancienJour, ancienneHeure, lu.occurrence};
    if (jourTape) {
        const std::optional<QDate> lu = LireDate(modifications.value(ColDate));
        if (!lu)
            throw Erreur(Erreur::DateInvalide, QStringLiteral("Date invalide : %1").arg(modifications.value(ColDate)));
        d.nouveauJour = *lu;
    }
    if (heureTapee)
        d.nouvelleHeure = QTime::fromString(modifications.value(ColHeure), QStringLiteral("HH:mm:ss"));
    if (d.nouveauJour == ancienJour && d.nouvelleHeure == ancienneHeure)
        return std::nullopt;
    const auto [jourOriginal, heureOriginale] = Repetition::lireOriginal(d.occurrence);
    if (!jourOriginal.isValid())
        throw Erreur(Repetition::RegleIllisible, QStringLiteral("Occurrence illisible."));
    // Book time to the series' wall clock (the same for a floating series).
    QDate murApres = d.nouveauJour;
    QTime heureApres = d.nouvelleHeure;
    // A zone name the system does not know (an older book's "Eastern") is
    // never read by QTimeZone as a POSIX rule: the book's time stands.
    if (!heureApres.isNull() && !serie.regle.fuseau.isEmpty()
        && QTimeZone::isTimeZoneIdAvailable(serie.regle.fuseau.toUtf8())) {
        const QDateTime la = QDateTime(d.nouveauJour, d.nouvelleHeure, QTimeZone::systemTimeZone())
                                 .toTimeZone(QTimeZone(serie.regle.fuseau.toUtf8()));
        murApres = la.date();
        heureApres = la.time();
    }
    // Only what was typed: a new time keeps the rule's days, a new day its time.
    d.jours = jourTape ? int(jourOriginal.daysTo(murApres)) : 0;
    d.secondes = heureTapee && !heureOriginale.isNull() && !heureApres.isNull() ? heureOriginale.secsTo(heureApres) : 0;
    return d;
}

void SeriesCarnet::deplacerSerie(Serie &serie, const Deplacement &d)
{
    serie.regle.jour = serie.regle.jour.addDays(d.jours);
    if (!serie.regle.heure.isNull())
        serie.regle.heure = serie.regle.heure.addSecs(d.secondes);
    RegleRepetition regle = RegleRepetition::lire(serie.regle.rrule);
    regle.deplacer(d.jours, serie.regle.jour);
    serie.regle.rrule = regle.texte();
    QList<QByteArray> ajouts;
    for (const QByteArray &ajout : std::as_const(serie.regle.rdates))
        ajouts << d.deplacer(ajout);
    serie.regle.rdates = ajouts;
}

QDate SeriesCarnet::effacerFaites(qint64 cle, const Deplacement &d)
{
    // The rows made from the rule go and are made again from where the
    // series' rows began (a purge's gap stays); those changed alone stay
    // where they are, under their moved original, and so do the exclusions.
    QSqlQuery debut = m_connexion->preparer(SqlDebut);
    executer(debut, {cle, cle});
    const QDate depuis = debut.next() ? QDate::fromString(debut.value(0).toString(), Qt::ISODate) : QDate();
    debut.finish();
    QSqlQuery effacer = m_connexion->preparer(SqlEffacer);
    executer(effacer, {cle, cle});
    return depuis.isValid() ? depuis.addDays(d.jours - 1) : d.nouveauJour.addDays(-1);
}

void SeriesCarnet::deplacerOriginaux(const Serie &serie, const Deplacement &d)
{
    // The originals of a table's rows of this series, each with where it goes.
    const auto renommes = [&](const QString &table) {
        QList<Renomme> liste;
        QSqlQuery lues = m_connexion->preparer(QStringLiteral("SELECT Occurrence FROM %1 WHERE Serie = ?").arg(table));
        executer(lues, {serie.cle});
        while (lues.next()) {
            const QByteArray o = lues.value(0).toString().toLatin1();
            liste.push_back({QString::fromLatin1(o), QString::fromLatin1(d.deplacer(o))});
        }
        return liste;
    };
    const QList<Renomme> lignes = renommes(QStringLiteral("RendezVous"));
    const QList<Renomme> exceptions = renommes(QStringLiteral("\"Exceptions des séries\""));
    // In two steps, so that no moved original meets one not yet moved.
    QSqlQuery ligne = m_connexion->preparer(SqlLigneDeplacee);
    QSqlQuery exception = m_connexion->preparer(SqlExceptionDeplacee);
    for (int etape = 0; etape < 2; ++etape) {
        const auto de = [etape](const Renomme &r) { return etape == 0 ? r.avant : QLatin1Char('~') + r.avant; };
        const auto vers = [etape](const Renomme &r) { return etape == 0 ? QLatin1Char('~') + r.avant : r.apres; };
        for (const Renomme &r : lignes)
            executer(ligne, {vers(r), serie.uid, vers(r), serie.cle, de(r)});
        for (const Renomme &r : exceptions)
            executer(exception, {vers(r), serie.cle, de(r)});
    }
}

void SeriesCarnet::ecrireRegle(const Serie &serie)
{
    QSqlQuery regle = m_connexion->preparer(SqlRegle);
    executer(regle, {QString::fromUtf8(serie.regle.rrule), ajoutsOuNul(serie.regle.rdates),
                     serie.regle.jour.toString(Qt::ISODate), heureOuNul(serie.regle.heure), serie.cle});
}

void SeriesCarnet::placerTapee(qint64 rendezVous, qint64 cle, const Deplacement &d)
{
    // The row typed in, if it was one changed alone (the others were made
    // again from the rule), takes what was typed.
    RendezVous ligne;
    ligne.cle = rendezVous;
    ligne.jour = d.nouveauJour;
    ligne.heure = d.nouvelleHeure;
    ligne.serie = cle;
    ligne.occurrence = d.deplacer(d.occurrence);
    tapee().ecrire(*m_connexion, ligne);
}
