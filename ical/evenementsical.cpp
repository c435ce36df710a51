// SPDX-License-Identifier: GPL-3.0-or-later
// The events of an iCalendar file being read: each VEVENT made an
// appointment, a changed occurrence, or a series and its occurrences.
#include "ical/lectureencours.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace LectureInterne {

namespace {

const QByteArray ProprieteTelephone = QByteArrayLiteral("X-XOL-TELEPHONE");
// The texts that Xol wrote empty (not missing): libical cannot write them.
const QByteArray ProprieteVides = QByteArrayLiteral("X-XOL-VIDES");
const QByteArray ProprieteBlancs = QByteArrayLiteral("X-XOL-BLANCS");

// The properties an appointment is made of: a fault in one of them spoils it.
const char *const ProprietesLues[] = {"DTSTART", "RRULE", "EXDATE", "RECURRENCE-ID", "UID",
                                      "SUMMARY", "LOCATION", "DESCRIPTION", "X-XOL-TELEPHONE"};

QString *champDe(RendezVousIcal &r, const QByteArray &nom)
{
    return nom == "SUMMARY" ? &r.libelle : nom == "LOCATION" ? &r.lieu
           : nom == "DESCRIPTION" ? &r.remarque : nom == ProprieteTelephone ? &r.telephone : nullptr;
}

// The texts Xol wrote empty, which iCalendar cannot hold: empty again.
void remettreVides(RendezVousIcal &r, const QList<QByteArray> &vides)
{
    for (const QByteArray &vide : vides) {
        QString *champ = champDe(r, vide);
        if (champ && champ->isNull())
            *champ = QLatin1String("");
    }
}

// The blanks around a text, which the reader dropped: "NOM=avant/après".
// A text that has them already (written by another program) is left.
void remettreBlancs(RendezVousIcal &r, const QList<QByteArray> &blancs)
{
    for (const QByteArray &blanc : blancs) {
        const qsizetype egal = blanc.indexOf('='), barre = blanc.indexOf('/', egal);
        QString *champ = egal > 0 ? champDe(r, blanc.left(egal)) : nullptr;
        bool ok1 = false, ok2 = false;
        const int avant = barre > egal ? blanc.mid(egal + 1, barre - egal - 1).toInt(&ok1) : 0;
        const int apres = barre > egal ? blanc.mid(barre + 1).toInt(&ok2) : 0;
        if (!champ || champ->isNull() || !ok1 || !ok2 || avant < 0 || apres < 0 || avant + apres > 100000
            || champ->startsWith(QLatin1Char(' ')) || champ->endsWith(QLatin1Char(' ')))
            continue;
        *champ = QString(avant, QLatin1Char(' ')) + *champ + QString(apres, QLatin1Char(' '));
    }
}

// The event's four texts as the book keeps them, Xol's own properties read.
RendezVousIcal textesDe(icalcomponent *ev)
{
    RendezVousIcal r;
    r.libelle = texteDe(icalcomponent_get_summary(ev));
    r.lieu = texteDe(icalcomponent_get_location(ev));
    r.remarque = texteDe(icalcomponent_get_description(ev));
    QList<QByteArray> vides, blancs;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
        icalvalue *v = icalproperty_get_value(p);
        const char *texte = icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : icalvalue_get_x(v);
        if (ProprieteTelephone.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && r.telephone.isNull())
            r.telephone = texteDe(texte);
        else if (ProprieteVides.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            vides = QByteArray(texte).toUpper().split(',');
        else if (ProprieteBlancs.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            blancs = QByteArray(texte).toUpper().split(',');
    }
    remettreVides(r, vides);
    remettreBlancs(r, blancs);
    return r;
}

} // namespace

Erreur LectureEnCours::erreurEvenement(icalcomponent *ev, const QString &texte) const
{
    const char *titre = icalcomponent_get_summary(ev);
    return Erreur(LectureIcal::FichierIcal,
                  QStringLiteral("Événement de la ligne %1%2 : %3")
                      .arg(m_debutComposant)
                      .arg(titre ? QStringLiteral(" (« %1 »)").arg(extrait(titre)) : QString(), texte));
}

void LectureEnCours::verifier(icalcomponent *ev)
{
    // libical keeps a line it cannot read as an X-LIC-ERROR property; an empty
    // text ("LOCATION:") is only dropped.
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_XLICERROR_PROPERTY)) {
        const QString texte = texteDe(icalproperty_get_xlicerror(p));
        if (texte.startsWith(QLatin1String("No value for")))
            continue;
        for (const char *nom : ProprietesLues)
            if (texte.contains(QLatin1String(nom)))
                throw erreurEvenement(ev, QStringLiteral("propriété illisible (%1).").arg(texte.trimmed()));
    }
}

void LectureEnCours::donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone,
                                      icalcomponent *ev)
{
    // Checked as written: the conversion to local time would roll 31/02 into March.
    const bool possible = QDate(t.year, t.month, t.day).isValid()
                          && (t.is_date || QTime(t.hour, t.minute, t.second).isValid());
    const auto [date, heure] = possible ? versLocal(t, zone) : std::pair<QDate, QTime>();
    if (!date.isValid() || !heure.isValid())
        throw erreurEvenement(ev, QStringLiteral("jour ou heure impossible (%1).")
                                      .arg(QString::fromUtf8(icaltime_as_ical_string(t))));
    r.jour = date;
    r.heure = heure;
    r.journee = t.is_date;
    r.fuseau = fuseauDe(t, zone);
    m_recevoir(r);
}

void LectureEnCours::evenement(icalcomponent *ev)
{
    verifier(ev);
    RendezVousIcal r = textesDe(ev);
    r.ligne = m_debutComposant;

    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        throw erreurEvenement(ev, QStringLiteral("pas de DTSTART (le jour du rendez-vous)."));
    const icaltimetype debut = icalproperty_get_dtstart(dtstart);
    if (icaltime_is_null_time(debut) || !icaltime_is_valid_time(debut))
        throw erreurEvenement(ev, QStringLiteral("DTSTART illisible."));
    icaltimezone *zone = zoneDe(dtstart, debut, ev);
    r.duree = dureeDe(ev, debut, zone);
    r.origine = origineDe(ev);

    const char *uid = icalcomponent_get_uid(ev);
    r.uid = uid && *uid ? QString::fromUtf8(uid)
                        : LectureIcal::uidSansUid(icaltime_as_ical_string(debut), r.libelle, r.lieu);

    if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        occurrenceChangee(ev, rid, r, debut, zone);
        return;
    }
    if (icalproperty *regle = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        if (m_series)
            m_series(serieDe(ev, r, debut, zone, regle));
        else
            repeter(ev, r, debut, zone, regle);
        return;
    }
    donnerRendezVous(r, debut, zone, ev);
}

// One changed occurrence of a repeating event: the appointment of that
// occurrence, named after its series (read whole) or after its moment.
void LectureEnCours::occurrenceChangee(icalcomponent *ev, icalproperty *rid, RendezVousIcal &r,
                                       const icaltimetype &debut, icaltimezone *zone)
{
    const icaltimetype quand = icalproperty_get_recurrenceid(rid);
    if (m_series) {
        r.uidSerie = r.uid;
        r.occurrence = momentEcrit(rid, quand, ev);
    } else {
        r.uid += QLatin1Char('#') + cleOccurrence(quand, zoneDe(rid, quand, ev));
        m_remplaces.insert(r.uid);
    }
    donnerRendezVous(r, debut, zone, ev);
}

void LectureEnCours::repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut,
                             icaltimezone *zone, icalproperty *regle)
{
    // The same occurrences as the series the book would keep of it, bounded alike.
    const SerieIcal serie = serieDe(ev, modele, debut, zone, regle);
    std::optional<Repetition> repetition;
    try {
        repetition.emplace(serie.regle);
    } catch (const Erreur &e) {
        throw erreurEvenement(ev, e.description() + QLatin1Char('.'));
    }
    const QStringList textes{modele.libelle, modele.lieu, modele.telephone, modele.remarque};
    const int plafond = BorneSerie::plafond(modele.uid, textes);
    // The first occurrence is the event as written, even past the horizon.
    const QList<Repetition::Occurrence> liste = repetition->occurrences(
        serie.regle.jour.addDays(-1), std::max(m_fin, serie.regle.jour.addDays(1)), plafond, m_aujourdhui);
    if (repetition->tronquee())
        remarques << QStringLiteral("Événement de la ligne %1 (« %2 ») : %3 rendez-vous au plus, "
                                    "la règle en ferait davantage.")
                         .arg(m_debutComposant)
                         .arg(extrait(modele.libelle.toUtf8()))
                         .arg(plafond);
    int faites = 0;
    for (const Repetition::Occurrence &o : liste) {
        if (faites > 0 && o.jour > m_fin)
            break;
        // Its key as a RECURRENCE-ID names it: a zoned moment in UTC.
        const QByteArray cle = o.heure.isNull() || !zone
                                   ? o.original
                                   : QDateTime(o.jour, o.heure, Qt::LocalTime).toUTC().toString(
                                         QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        RendezVousIcal r = modele;
        r.uid = modele.uid + QLatin1Char('#') + QString::fromLatin1(cle);
        ++faites;
        if (m_remplaces.contains(r.uid))
            continue;
        r.jour = o.jour;
        r.heure = o.heure.isNull() ? QTime(0, 0) : o.heure;
        r.journee = o.heure.isNull();
        // Held to the file's end: the VEVENT that changes it may come after.
        m_repetes << r;
        ++occurrences;
    }
    m_borne.ajouter(faites, faites * BorneSerie::octetsLigne(modele.uid, textes), m_debutComposant, modele.libelle);
}

QByteArray LectureEnCours::momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    // A zoned moment in UTC: the series' own zone may be another.
    return cleOccurrence(t, zoneDe(p, t, ev)).toLatin1();
}

SerieIcal LectureEnCours::serieDe(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                                  icalproperty *regle)
{
    if (!QDate(debut.year, debut.month, debut.day).isValid()
        || (!debut.is_date && !QTime(debut.hour, debut.minute, debut.second).isValid()))
        throw erreurEvenement(ev, QStringLiteral("jour ou heure impossible (%1).")
                                      .arg(QString::fromUtf8(icaltime_as_ical_string(debut))));
    SerieIcal serie;
    serie.regle.rrule = QByteArray(icalproperty_get_value_as_string(regle));
    serie.regle.jour = QDate(debut.year, debut.month, debut.day);
    if (!debut.is_date)
        serie.regle.heure = QTime(debut.hour, debut.minute, debut.second);
    if (zone) {
        serie.regle.fuseau = nomSysteme(zone, debut.year);
        if (serie.regle.fuseau.isEmpty()) {
            // A zone no system zone is (Repetition needs one): the series is
            // floating from its first occurrence as the book's local time.
            const auto [jour, heure] = versLocal(debut, zone);
            serie.regle.jour = jour;
            serie.regle.heure = heure;
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
        serie.regle.exdates << momentEcrit(p, icalproperty_get_exdate(p), ev);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype quand = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(quand.time) ? quand.period.start : quand.time;
        serie.regle.rdates << momentEcrit(p, t, ev);
    }
    // Its first occurrence, as the machine's local time, for the report.
    const auto [jour, heure] = versLocal(debut, zone);
    modele.jour = jour;
    modele.heure = heure;
    modele.journee = debut.is_date;
    serie.modele = modele;
    serie.uid = modele.uid;
    serie.textes = {modele.libelle, modele.lieu, modele.telephone, modele.remarque};
    serie.duree = modele.duree;
    return serie;
}

} // namespace LectureInterne
