// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/exportical.h"

#include "ical/ecritureical.h"
#include "store/champs.h"
#include "store/erreur.h"
#include "store/instruction.h"
#include "store/rendezvous.h"

#include <QIODevice>
#include <QSet>
#include <libical/ical.h>
#include <sqlite3.h>

namespace {

// Plain appointments; a series' occurrences go with their series.
const LectureRendezVous &lecture()
{
    static const LectureRendezVous lecture{ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampUid};
    return lecture;
}
// The days asked, ?1 to ?2.
QByteArray entreJours()
{
    const QByteArray date = champSql(ColDate).toUtf8();
    return date + " >= ?1 AND " + date + " <= ?2";
}
QByteArray sqlLire()
{
    return lecture().selection("RendezVous", "WHERE " + entreJours()
                                                 + " AND (Serie IS NULL OR Serie NOT IN (SELECT Id FROM Series)) "
                                                   "ORDER BY " + ordreChronologique());
}
// The series with an occurrence in the days asked (every series when none
// are): their key, identity, first occurrence and texts, then their rule.
const LectureRendezVous &lectureSerie()
{
    static const LectureRendezVous lecture{ChampCle, ChampUid, ColDate, ColHeure,
                                           ColLibelle, ColLieu, ColTelephone, ColRemarque};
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
        {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampOccurrence}, "r");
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

void ecrire(QIODevice &sortie, QByteArray &tampon, bool tout)
{
    if (tampon.size() < TailleBloc && !tout)
        return;
    if (sortie.write(tampon) != tampon.size())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Écriture impossible : %1").arg(sortie.errorString()));
    tampon.clear();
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
    int ecrits = 0;
    while (lire.etape()) {
        EcritureIcal::ajouterEvenement(tampon, lecture().textes(lire), estampille);
        ++ecrits;
        ecrire(sortie, tampon, false);
    }
    ecrits += exporterSeries(sortie, tampon, premier, dernier, estampille);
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

int ExportIcal::exporterSeries(QIODevice &sortie, QByteArray &tampon, const QByteArray &premier,
                               const QByteArray &dernier, const QByteArray &estampille)
{
    sqlite3 *base = m_connexion->brut();
    Instruction series(base, sqlSeries());
    sqlite3_bind_text(series.get(), 1, premier.constData(), int(premier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(series.get(), 2, dernier.constData(), int(dernier.size()), SQLITE_TRANSIENT);
    Instruction exclues(base, SqlExclues);
    Instruction changees(base, sqlChangees());
    const int regle = lectureSerie().nombre();
    QSet<QByteArray> fuseaux;
    int ecrits = 0;
    while (series.etape()) {
        const qint64 cle = series.entier(lectureSerie().place(ChampCle));
        const char *const zone = series.texte(regle + Fuseau);
        const QByteArray fuseau = zone ? QByteArray(zone) : QByteArray();
        // The zone defined once, before the first event that names it.
        if (!fuseau.isEmpty() && !fuseaux.contains(fuseau)) {
            fuseaux.insert(fuseau);
            tampon.append(definitionFuseau(fuseau));
        }
        EcritureIcal::Repetee repetee;
        repetee.fuseau = fuseau.isEmpty() ? nullptr : fuseau.constData();
        repetee.regle = series.texte(regle + Regle);
        repetee.ajouts = series.texte(regle + Ajouts);
        sqlite3_bind_int64(exclues.get(), 1, cle);
        while (exclues.etape())
            repetee.exclusions << QByteArray(exclues.texte(0));
        exclues.reinitialiser();
        const EcritureIcal::Textes serie = lectureSerie().textes(series);
        EcritureIcal::ajouterEvenement(tampon, serie, estampille, EcritureIcal::Retours::Partages, &repetee);
        ++ecrits;
        // Each occurrence changed alone, under the series' UID.
        EcritureIcal::Repetee changee;
        changee.fuseau = repetee.fuseau;
        sqlite3_bind_int64(changees.get(), 1, cle);
        while (changees.etape()) {
            changee.occurrence = changees.texte(lectureChangee().place(ChampOccurrence));
            EcritureIcal::Textes textes = lectureChangee().textes(changees);
            textes.uid = serie.uid;
            EcritureIcal::ajouterEvenement(tampon, textes, estampille, EcritureIcal::Retours::Partages, &changee);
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
          octets{r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8(), r.uid.toUtf8()},
          nuls{r.libelle.isNull(), r.lieu.isNull(), r.telephone.isNull(), r.remarque.isNull(), r.uid.isNull()},
          avecHeure(!heure.isEmpty())
    {
    }
    EcritureIcal::Textes textes() const
    {
        const auto texte = [this](int i) { return nuls[i] ? nullptr : octets[i].constData(); };
        return {date.constData(), avecHeure ? heure.constData() : nullptr, texte(0), texte(1), texte(2), texte(3),
                texte(4)};
    }
    QByteArray date;
    QByteArray heure;
    QByteArray octets[5];
    bool nuls[5];
    bool avecHeure;
};

} // namespace

QByteArray ExportIcal::fichier(const RendezVousIcal &premier, const Repetition::Regle &regle,
                               const QList<RendezVousIcal> &changees)
{
    return EcritureIcal::Entete + evenements(premier, regle, changees) + EcritureIcal::Pied;
}

QByteArray ExportIcal::evenements(const RendezVousIcal &premier, const Repetition::Regle &regle,
                                  const QList<RendezVousIcal> &changees)
{
    const QByteArray estampille = EcritureIcal::estampilleMaintenant();
    const QByteArray fuseau = regle.fuseau.toUtf8();
    QByteArray resultat;
    if (!fuseau.isEmpty())
        resultat.append(definitionFuseau(fuseau));
    // The first occurrence on its own zone's wall clock, as the series keeps it.
    RendezVousIcal debut = premier;
    debut.jour = regle.jour;
    debut.heure = regle.heure;
    debut.journee = !regle.heure.isValid();
    const QByteArray ajouts = regle.rdates.join(',');
    EcritureIcal::Repetee repetee;
    repetee.fuseau = fuseau.isEmpty() ? nullptr : fuseau.constData();
    repetee.regle = regle.rrule.constData();
    repetee.exclusions = regle.exdates;
    repetee.ajouts = ajouts.isEmpty() ? nullptr : ajouts.constData();
    EcritureIcal::ajouterEvenement(resultat, TextesEcrits(debut).textes(), estampille, EcritureIcal::Retours::Partages,
                                   &repetee);
    for (RendezVousIcal changee : changees) {
        changee.uid = premier.uid;
        EcritureIcal::Repetee une;
        une.fuseau = repetee.fuseau;
        une.occurrence = changee.occurrence.constData();
        EcritureIcal::ajouterEvenement(resultat, TextesEcrits(changee).textes(), estampille,
                                       EcritureIcal::Retours::Partages, &une);
    }
    return resultat;
}

QByteArray ExportIcal::evenements(const Serie &serie)
{
    RendezVousIcal premier;
    premier.uid = serie.uid;
    premier.libelle = serie.textes.libelle;
    premier.lieu = serie.textes.lieu;
    premier.telephone = serie.textes.telephone;
    premier.remarque = serie.textes.remarque;
    return evenements(premier, serie.regle, {});
}

QByteArray ExportIcal::fichier(const RendezVousIcal &r)
{
    // QByteArray gives "" for a null text: the null is kept apart.
    const QByteArray date = r.jour.toString(Qt::ISODate).toUtf8();
    const QByteArray heure = r.heure.isValid() ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray();
    const QByteArray textes[] = {r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8(),
                                 r.uid.toUtf8()};
    const auto texte = [](const QString &t, const QByteArray &octets) { return t.isNull() ? nullptr : octets.constData(); };
    QByteArray resultat = EcritureIcal::Entete;
    EcritureIcal::ajouterEvenement(resultat,
                                   {date.constData(), r.heure.isValid() ? heure.constData() : nullptr,
                                    texte(r.libelle, textes[0]), texte(r.lieu, textes[1]),
                                    texte(r.telephone, textes[2]), texte(r.remarque, textes[3]),
                                    texte(r.uid, textes[4])},
                                   EcritureIcal::estampilleMaintenant());
    resultat.append(EcritureIcal::Pied);
    return resultat;
}
