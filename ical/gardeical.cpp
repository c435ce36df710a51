// SPDX-License-Identifier: GPL-3.0-or-later
// What an event read keeps beyond the book's six fields: its length, and,
// when it holds more than Xol writes itself, the event as the file wrote it.
#include "ical/lectureencours.h"

#include <QTimeZone>
#include <algorithm>
#include <cstring>

namespace LectureInterne {

namespace {

// No longer than a hundred years: the book counts minutes in an int.
constexpr qint64 DureeMaximum = 100LL * 366 * 1440;

int minutes(qint64 secondes)
{
    return int(std::clamp<qint64>(secondes / 60, 0, DureeMaximum));
}

// The properties Xol writes itself, each as it writes it: an event of
// nothing else is written again the same from the book alone.
bool commeXol(icalproperty *p)
{
    // By its kind, not its name: libical writes a name out for each ask.
    switch (icalproperty_isa(p)) {
    case ICAL_UID_PROPERTY:
    case ICAL_DTSTAMP_PROPERTY:
    case ICAL_DTSTART_PROPERTY:
    case ICAL_DURATION_PROPERTY:
    case ICAL_RRULE_PROPERTY:
    case ICAL_EXDATE_PROPERTY:
    case ICAL_RDATE_PROPERTY:
    case ICAL_RECURRENCEID_PROPERTY:
    case ICAL_SUMMARY_PROPERTY:
    case ICAL_LOCATION_PROPERTY:
    case ICAL_DESCRIPTION_PROPERTY:
        break;
    case ICAL_X_PROPERTY: {
        const char *nom = icalproperty_get_x_name(p);
        if (!nom || qstrnicmp(nom, "X-XOL-", 6) != 0)
            return false;
        break;
    }
    default:
        return false;
    }
    for (icalparameter *a = icalproperty_get_first_parameter(p, ICAL_ANY_PARAMETER); a;
         a = icalproperty_get_next_parameter(p, ICAL_ANY_PARAMETER)) {
        const icalparameter_kind sorte = icalparameter_isa(a);
        if (sorte == ICAL_TZID_PARAMETER) {
            const char *tzid = icalparameter_get_tzid(a);
            if (!tzid || !QTimeZone::isTimeZoneIdAvailable(tzid))
                return false;
        } else if (sorte != ICAL_VALUE_PARAMETER || icalparameter_get_value(a) != ICAL_VALUE_DATE) {
            return false;
        }
    }
    return true;
}

} // namespace

int LectureEnCours::dureeDe(icalcomponent *ev, const icaltimetype &debut, icaltimezone *zone)
{
    if (icalproperty *fin = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        const icaltimetype t = icalproperty_get_dtend(fin);
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
            return debut.is_date ? 1440 : 0;
        if (debut.is_date && t.is_date)
            return minutes(qint64(QDate(debut.year, debut.month, debut.day).daysTo(QDate(t.year, t.month, t.day)))
                           * 86400);
        icaltimezone *zoneFin = zone;
        try {
            zoneFin = zoneDe(fin, t, ev);
        } catch (const Erreur &) {
            // An end in a zone the file does not define: read in the start's.
        }
        return minutes(qint64(icaltime_as_timet_with_zone(t, zoneFin)) - icaltime_as_timet_with_zone(debut, zone));
    }
    if (icalproperty *duree = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY))
        return minutes(icaldurationtype_as_int(icalproperty_get_duration(duree)));
    // Neither: a day-long event lasts its day, any other no time at all.
    return debut.is_date ? 1440 : 0;
}

QByteArray LectureEnCours::origineDe(icalcomponent *ev)
{
    // A day-long event too: the book keeps it at midnight, its file as a day.
    icalproperty *debut = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    bool garder = m_etrangere || icalcomponent_get_first_component(ev, ICAL_ANY_COMPONENT) != nullptr
                  || (debut && icalproperty_get_dtstart(debut).is_date);
    QByteArray zones;
    QList<QByteArray> nommees;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_ANY_PROPERTY)) {
        garder = garder || !commeXol(p);
        icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const QByteArray nom = tzid && icalparameter_get_tzid(tzid) ? QByteArray(icalparameter_get_tzid(tzid)) : QByteArray();
        // A zone of the file's own: its definition goes with the event.
        if (!nom.isEmpty() && !nommees.contains(nom) && !QTimeZone::isTimeZoneIdAvailable(nom)) {
            nommees << nom;
            zones += m_textesZones.value(nom);
        }
    }
    if (garder && m_texteTropLong) {
        const char *titre = icalcomponent_get_summary(ev);
        remarques << QStringLiteral("Événement de la ligne %1 (« %2 ») : plus de %3 Mo, seuls ses champs sont gardés.")
                         .arg(m_debutComposant)
                         .arg(extrait(titre ? QByteArray(titre) : QByteArray()))
                         .arg(LectureIcal::TexteGardeMaximum / (1024 * 1024));
        return {};
    }
    return garder ? zones + m_texte : QByteArray();
}

} // namespace LectureInterne
