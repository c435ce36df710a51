// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/exportical.h"

#include "ical/ecritureical.h"
#include "ical/origineical.h"
#include "store/champs.h"
#include "store/erreur.h"
#include "store/instruction.h"
#include "store/rendezvous.h"

#include <QIODevice>
#include <QSet>
#include <QTimeZone>
#include <libical/ical.h>
#include <sqlite3.h>

namespace {

// Plain appointments, each with what is kept of the event it came from; a
// series' occurrences go with their series.
const LectureRendezVous &lecture()
{
    static const LectureRendezVous lecture({ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque,
                                            ChampUid, ChampDuree, ChampFuseau},
                                           "r");
    return lecture;
}
// The days asked, ?1 to ?2.
QByteArray entreJours(const char *prefixe = "")
{
    const QByteArray date = QByteArray(prefixe) + champSql(ColDate).toUtf8();
    return date + " >= ?1 AND " + date + " <= ?2";
}
QByteArray sqlLire()
{
    return "SELECT " + lecture().liste() + ", o.Texte, o.Empreintes FROM RendezVous r "
           "LEFT JOIN \"Événements d'origine\" o ON o.Uid = r.Uid AND o.Occurrence = '' WHERE " + entreJours("r.")
           + " AND (r.Serie IS NULL OR r.Serie NOT IN (SELECT Id FROM Series)) ORDER BY " + ordreChronologique("r");
}
// The series with an occurrence in the days asked (every series when none
// are): their key, identity, first occurrence and texts, then their rule.
const LectureRendezVous &lectureSerie()
{
    static const LectureRendezVous lecture{ChampCle, ChampUid, ColDate, ColHeure, ColLibelle,
                                           ColLieu, ColTelephone, ColRemarque, ChampDuree};
    return lecture;
}
enum ColonneRegle { Regle, Ajouts, Fuseau };
QByteArray sqlSeries()
{
    return "SELECT " + lectureSerie().liste() + ", Regle, Ajouts, Fuseau FROM Series "
           "WHERE (?1 = '0000-00-00' AND ?2 = '9999-12-31') OR Id IN (SELECT Serie FROM RendezVous WHERE "
           + entreJours() + " AND Serie IS NOT NULL) ORDER BY " + ordreChronologique();
}
const char *const SqlExclues =
    "SELECT Occurrence FROM \"Exceptions des séries\" WHERE Serie = ?1 AND Supprimee = 1 ORDER BY Occurrence";
// Each occurrence changed alone: its row and its moment by the rule.
const LectureRendezVous &lectureChangee()
{
    static const LectureRendezVous lecture(
        {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampOccurrence, ChampDuree}, "r");
    return lecture;
}
QByteArray sqlChangees()
{
    return lectureChangee().selection(
        "RendezVous r", "JOIN \"Exceptions des séries\" e ON e.Serie = r.Serie AND e.Occurrence = r.Occurrence "
                        "WHERE r.Serie = ?1 AND e.Supprimee = 0 ORDER BY r.Occurrence");
}

// A zone's definition as iCalendar wants it beside any TZID, from libical's
// own zones, named as the series name it.
QByteArray definitionFuseau(const QByteArray &tzid)
{
    if (EcritureIcal::estUtc(tzid.constData()))
        return {};
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid.constData());
    if (!zone)
        return {};
    icalcomponent *composant = icalcomponent_new_clone(icaltimezone_get_component(zone));
    if (!composant)
        return {};
    if (icalproperty *nom = icalcomponent_get_first_property(composant, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(nom, tzid.constData());
    QByteArray texte(icalcomponent_as_ical_string(composant));
    icalcomponent_free(composant);
    return texte;
}
QByteArray sqlSansDate()
{
    return "SELECT count(*) FROM RendezVous WHERE " + champSql(ColDate).toUtf8() + " IS NULL";
}

// Written in blocks, so that a million appointments are not a million writes.
constexpr qsizetype TailleBloc = 1 << 16;

// Does nothing until the buffer holds 65536 bytes, unless tout asks for the rest. The buffer is
// emptied only after a complete write, so callers can call it after each event.
void ecrire(QIODevice &sortie, QByteArray &tampon, bool tout)
{
    if (tampon.size() < TailleBloc && !tout)
        return;
    // A device may take fewer bytes than it was given: that too is a failure, as the calendar
    // would be cut.
    if (sortie.write(tampon) != tampon.size())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Écriture impossible : %1").arg(sortie.errorString()));
    tampon.clear();
}

// The zone a row's start is a wall time of: its own when the system knows
// it, the machine's for one of Xol's (none: floating or UTC).
QByteArray zoneDuMur(const char *fuseau)
{
    if (!fuseau)
        return EcritureIcal::fuseauMachine();
    return QTimeZone::isTimeZoneIdAvailable(fuseau) && !EcritureIcal::estUtc(fuseau) ? QByteArray(fuseau) : QByteArray();
}

QByteArray blob(const Instruction &ligne, int colonne)
{
    const void *octets = sqlite3_column_blob(ligne.get(), colonne);
    return QByteArray(static_cast<const char *>(octets), sqlite3_column_bytes(ligne.get(), colonne));
}

} // namespace

// The zones' definitions of one calendar, each once, before the first event
// that names it: the system's, or one an event came with.
class DefinitionsFuseaux
{
public:
    void systeme(QByteArray &tampon, const QByteArray &tzid)
    {
        if (tzid.isEmpty() || EcritureIcal::estUtc(tzid.constData()) || m_faites.contains(tzid))
            return;
        m_faites.insert(tzid);
        tampon.append(definitionFuseau(tzid));
    }
    // An event written back: its own zones as it came, then the system's it names.
    void ajouter(QByteArray &tampon, const OrigineIcal::Reecrit &reecrit)
    {
        const QByteArray marque = "BEGIN:VTIMEZONE";
        for (qsizetype debut = reecrit.zones.indexOf(marque); debut >= 0;) {
            const qsizetype suivant = reecrit.zones.indexOf(marque, debut + marque.size());
            const QByteArray bloc = reecrit.zones.mid(debut, suivant < 0 ? -1 : suivant - debut);
            const qsizetype ligne = bloc.indexOf("\nTZID");
            const qsizetype valeur = bloc.indexOf(':', ligne);
            const QByteArray nom = ligne < 0 ? QByteArray() : bloc.mid(valeur + 1, bloc.indexOf('\r', valeur) - valeur - 1);
            if (!m_faites.contains(nom)) {
                m_faites.insert(nom);
                tampon.append(bloc);
            }
            debut = suivant;
        }
        for (const QByteArray &nom : reecrit.fuseaux)
            if (QTimeZone::isTimeZoneIdAvailable(nom))
                systeme(tampon, nom);
    }

private:
    QSet<QByteArray> m_faites;
};

namespace {

// An event written back from what is kept of it; from the book alone when nothing is.
void ajouterGarde(QByteArray &tampon, DefinitionsFuseaux &definitions, const QByteArray &xol,
                  const QByteArray &origine, const QByteArray &empreintes, const OrigineIcal::Valeurs &valeurs,
                  const QByteArray &fuseau, const QByteArray &estampille)
{
    if (origine.isEmpty()) {
        tampon.append(xol);
        return;
    }
    const OrigineIcal::Reecrit reecrit = OrigineIcal::reecrire(origine, empreintes, valeurs, xol, fuseau, estampille);
    definitions.ajouter(tampon, reecrit);
    tampon.append(reecrit.evenement);
}


// One plain appointment: from what is kept of its event, or from the book alone.
void ajouterRendezVous(QByteArray &tampon, DefinitionsFuseaux &definitions, const TextesRendezVous &t,
                       const char *origine, const QByteArray &empreintes, const QByteArray &estampille)
{
    if (!origine)
        definitions.systeme(tampon, t.fuseau ? zoneDuMur(t.fuseau) : EcritureIcal::fuseauMachine());
    QByteArray xol;
    EcritureIcal::ajouterEvenement(origine ? xol : tampon, t, estampille);
    if (origine)
        ajouterGarde(tampon, definitions, xol, origine, empreintes, OrigineIcal::valeurs(t), zoneDuMur(t.fuseau),
                     estampille);
}

} // namespace

ExportIcal::ExportIcal(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

int ExportIcal::exporter(QIODevice &sortie, const QDate &du, const QDate &au)
{
    sqlite3 *base = m_connexion->brut();
    // The whole book is read by one statement: one consistent state of it.
    Instruction lire(base, sqlLire());
    const QByteArray premier = du.isValid() ? du.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("0000-00-00");
    const QByteArray dernier = au.isValid() ? au.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("9999-12-31");
    sqlite3_bind_text(lire.get(), 1, premier.constData(), int(premier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(lire.get(), 2, dernier.constData(), int(dernier.size()), SQLITE_TRANSIENT);

    const QByteArray estampille = EcritureIcal::estampilleMaintenant();
    QByteArray tampon = EcritureIcal::Entete;
    tampon.reserve(TailleBloc + 4096);
    DefinitionsFuseaux definitions;
    const int texte = lecture().nombre();
    int ecrits = 0;
    while (lire.etape()) {
        ajouterRendezVous(tampon, definitions, lecture().textes(lire), lire.texte(texte), blob(lire, texte + 1),
                          estampille);
        ++ecrits;
        ecrire(sortie, tampon, false);
    }
    ecrits += exporterSeries(sortie, tampon, definitions, premier, dernier, estampille);
    tampon.append(EcritureIcal::Pied);
    ecrire(sortie, tampon, true);

    m_sansDate = 0;
    if (!du.isValid() && !au.isValid()) {
        Instruction compter(base, sqlSansDate());
        if (!compter.etape())
            throw erreurSqlite(base);
        m_sansDate = int(compter.entier(0));
    }
    return ecrits;
}

namespace {

// A series' event, or one of its occurrences changed alone, from what is
// kept of it when there is; premiere: the row, xol: what Xol writes of it.
void ajouterRepete(QByteArray &tampon, DefinitionsFuseaux &definitions, const QByteArray &xol, OriginesCarnet &origines,
                   const QString &uid, const QByteArray &occurrence, const OrigineIcal::Valeurs &valeurs,
                   const QByteArray &fuseau, const QByteArray &estampille)
{
    QByteArray origine, empreintes;
    origines.lire(uid, occurrence, origine, empreintes);
    ajouterGarde(tampon, definitions, xol, origine, empreintes, valeurs, fuseau, estampille);
}

} // namespace

int ExportIcal::exporterSeries(QIODevice &sortie, QByteArray &tampon, DefinitionsFuseaux &definitions,
                               const QByteArray &premier, const QByteArray &dernier, const QByteArray &estampille)
{
    sqlite3 *base = m_connexion->brut();
    Instruction series(base, sqlSeries());
    sqlite3_bind_text(series.get(), 1, premier.constData(), int(premier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(series.get(), 2, dernier.constData(), int(dernier.size()), SQLITE_TRANSIENT);
    Instruction exclues(base, SqlExclues);
    Instruction changees(base, sqlChangees());
    OriginesCarnet origines(*m_connexion);
    const int regle = lectureSerie().nombre();
    int ecrits = 0;
    while (series.etape()) {
        const qint64 cle = series.entier(lectureSerie().place(ChampCle));
        const char *const zone = series.texte(regle + Fuseau);
        // The series' rule as the one series value holds it; its texts
        // are the row's own, nothing copied.
        Serie une;
        une.regle.rrule = series.texte(regle + Regle);
        if (const char *ajouts = series.texte(regle + Ajouts))
            une.regle.rdates = QByteArray(ajouts).split(',');
        une.regle.fuseau = QString::fromUtf8(zone);
        sqlite3_bind_int64(exclues.get(), 1, cle);
        while (exclues.etape())
            une.regle.exdates << QByteArray(exclues.texte(0));
        exclues.reinitialiser();
        const QByteArray fuseau = EcritureIcal::fuseauSerie(une);
        definitions.systeme(tampon, fuseau);
        TextesRendezVous serie = lectureSerie().textes(series);
        const QString uid = QString::fromUtf8(serie.uid);
        QByteArray xol;
        EcritureIcal::ajouterSerie(xol, serie, estampille, une);
        serie.fuseau = zone;
        ajouterRepete(tampon, definitions, xol, origines, uid, QByteArray(""), OrigineIcal::valeurs(serie, &une.regle),
                      fuseau, estampille);
        ++ecrits;
        // Each occurrence changed alone, under the series' UID.
        sqlite3_bind_int64(changees.get(), 1, cle);
        while (changees.etape()) {
            const QByteArray occurrence = changees.texte(lectureChangee().place(ChampOccurrence));
            EcritureIcal::Textes textes = lectureChangee().textes(changees);
            textes.uid = serie.uid;
            xol.clear();
            EcritureIcal::ajouterChangee(xol, textes, estampille, une, occurrence);
            ajouterRepete(tampon, definitions, xol, origines, uid, occurrence, OrigineIcal::valeurs(textes), fuseau,
                          estampille);
            ecrire(sortie, tampon, false);
        }
        changees.reinitialiser();
        ecrire(sortie, tampon, false);
    }
    return ecrits;
}

namespace {

// A book's fields of one appointment, kept while EcritureIcal reads them (a null text: none).
struct TextesEcrits {
    explicit TextesEcrits(const RendezVousIcal &r)
        : date(r.jour.toString(Qt::ISODate).toUtf8()),
          heure(r.heure.isValid() && !r.journee ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray()),
          octets{r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8(), r.uid.toUtf8(),
                 r.fuseau.toUtf8()},
          nuls{r.libelle.isNull(), r.lieu.isNull(), r.telephone.isNull(), r.remarque.isNull(), r.uid.isNull(),
               r.fuseau.isNull()},
          duree(QByteArray::number(r.duree)), avecHeure(!heure.isEmpty())
    {
    }
    EcritureIcal::Textes textes() const
    {
        const auto texte = [this](int i) { return nuls[i] ? nullptr : octets[i].constData(); };
        return {date.constData(), avecHeure ? heure.constData() : nullptr, texte(0), texte(1), texte(2), texte(3),
                texte(4), duree.constData(), texte(5)};
    }
    QByteArray date;
    QByteArray heure;
    QByteArray octets[6];
    bool nuls[6];
    QByteArray duree;
    bool avecHeure;
};

} // namespace

QByteArray ExportIcal::fichier(const Serie &serie, const QList<RendezVousIcal> &changees,
                               const RendezVousIcal &premier)
{
    return EcritureIcal::Entete + evenements(serie, changees, premier) + EcritureIcal::Pied;
}

QByteArray ExportIcal::evenements(const Serie &serie, const QList<RendezVousIcal> &changees,
                                  const RendezVousIcal &premier, bool exacte)
{
    const EcritureIcal::Retours retours = exacte ? EcritureIcal::Retours::Exacts : EcritureIcal::Retours::Partages;
    const QByteArray estampille = EcritureIcal::estampilleMaintenant();
    const Repetition::Regle &regle = serie.regle;
    QByteArray resultat;
    DefinitionsFuseaux definitions;
    const QByteArray fuseau = EcritureIcal::fuseauSerie(serie, retours);
    definitions.systeme(resultat, fuseau);
    // The first occurrence on its own zone's wall clock, as the series keeps it.
    RendezVousIcal debut;
    debut.uid = serie.uid;
    debut.jour = regle.jour;
    debut.heure = regle.heure;
    debut.journee = !regle.heure.isValid();
    debut.duree = serie.duree;
    serie.textes.mettreDans(debut);
    QByteArray xol;
    EcritureIcal::ajouterSerie(xol, TextesEcrits(debut).textes(), estampille, serie, retours);
    ajouterGarde(resultat, definitions, xol, premier.origine, premier.empreintes, OrigineIcal::valeurs(serie),
                 fuseau, estampille);
    for (RendezVousIcal changee : changees) {
        changee.uid = serie.uid;
        changee.fuseau = QString();
        xol.clear();
        EcritureIcal::ajouterChangee(xol, TextesEcrits(changee).textes(), estampille, serie, changee.occurrence,
                                     retours);
        ajouterGarde(resultat, definitions, xol, changee.origine, changee.empreintes, OrigineIcal::valeurs(changee),
                     fuseau, estampille);
    }
    return resultat;
}

QByteArray ExportIcal::fichier(const RendezVousIcal &r)
{
    const TextesEcrits textes(r);
    const EcritureIcal::Textes t = textes.textes();
    const QByteArray estampille = EcritureIcal::estampilleMaintenant();
    QByteArray resultat = EcritureIcal::Entete;
    DefinitionsFuseaux definitions;
    ajouterRendezVous(resultat, definitions, t, r.origine.isEmpty() ? nullptr : r.origine.constData(), r.empreintes,
                      estampille);
    resultat.append(EcritureIcal::Pied);
    return resultat;
}
