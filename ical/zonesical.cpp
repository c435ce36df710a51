// SPDX-License-Identifier: GPL-3.0-or-later
// The time zones of an iCalendar file being read: each one checked before
// libical lists its changes, and the zone of each moment.
#include "ical/lectureencours.h"

#include <QDateTime>

namespace LectureInterne {

std::pair<QDate, QTime> versLocal(const icaltimetype &t, icaltimezone *zone)
{
    if (t.is_date)
        return {QDate(t.year, t.month, t.day), QTime(0, 0)};
    if (!zone)
        return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::LocalTime);
    return {local.date(), local.time()};
}

QString cleOccurrence(icaltimetype t, icaltimezone *zone)
{
    if (t.is_date)
        return QString::asprintf("%04d%02d%02d", t.year, t.month, t.day);
    if (zone) {
        t = icaltime_set_timezone(&t, zone);
        t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    return QString::asprintf("%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// libical lists every change of time of a zone from its first up to the
// year it converts, in one call: a rule with none (31 February) or with one
// a second would hold the program for ever. Each is counted first, bounded.
void LectureEnCours::verifierZone(icalcomponent *zone, const QByteArray &nom)
{
    for (icalcomponent *regime = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); regime;
         regime = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        icalproperty *dtstart = icalcomponent_get_first_property(regime, ICAL_DTSTART_PROPERTY);
        for (icalproperty *p = icalcomponent_get_first_property(regime, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(regime, ICAL_RRULE_PROPERTY)) {
            const QByteArray regle = icalproperty_get_value_as_string(p);
            QString raison = Repetition::sansOccurrence(regle);
            const icaltimetype t = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
            if (raison.isEmpty() && !icaltime_is_null_time(t)) {
                Repetition::Regle r;
                r.rrule = regle;
                r.jour = QDate(t.year, t.month, t.day);
                r.heure = t.is_date ? QTime() : QTime(t.hour, t.minute, t.second);
                try {
                    Repetition changements(r);
                    changements.occurrences(r.jour, QDate(LectureIcal::FinZones, 12, 31), LectureIcal::ChangementsMaximum);
                    if (changements.tronquee())
                        raison = QStringLiteral("plus de %1 changements d'heure jusqu'en %2")
                                     .arg(LectureIcal::ChangementsMaximum)
                                     .arg(LectureIcal::FinZones);
                } catch (const Erreur &e) {
                    raison = e.description();
                }
            }
            if (!raison.isEmpty())
                throw erreurLigne(m_debutComposant, QStringLiteral("fuseau horaire « %1 » refusé (RRULE:%2) : %3.")
                                                        .arg(QString::fromUtf8(nom), QString::fromUtf8(regle), raison));
        }
    }
}

icaltimezone *LectureEnCours::zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    if (t.is_date)
        return nullptr;
    if (icaltime_is_utc(t))
        return icaltimezone_get_utc_timezone();
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!tzid)
        return nullptr;
    const QByteArray nom = icalparameter_get_tzid(tzid);
    if (auto zone = m_zones.value(nom))
        return zone.get();
    // A zone the file names without defining: the system's zone of that name.
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone(nom.constData()))
        return systeme;
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone_from_tzid(nom.constData()))
        return systeme;
    throw erreurEvenement(ev, QStringLiteral("fuseau horaire inconnu « %1 ».").arg(QString::fromUtf8(nom)));
}

} // namespace LectureInterne
