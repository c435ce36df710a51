// SPDX-License-Identifier: GPL-3.0-or-later
// The time zones of an iCalendar file being read: each one checked before
// libical lists its changes, and the zone of each moment.
#include "ical/lectureencours.h"
#include "store/heuremur.h"

#include <QDateTime>
#include <algorithm>

namespace LectureInterne {

namespace {

icaltimezone *utc()
{
    return icaltimezone_get_utc_timezone();
}

// A moment's offset from UTC, in seconds, by a zone of the file's own rules.
int decalageIcal(icaltimezone *zone, qint64 moment)
{
    icaltimetype t = icaltime_from_timet_with_zone(time_t(moment), 0, utc());
    int ete = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &t, &ete);
}

// The wall time's digits counted as if they were UTC.
qint64 murDe(const icaltimetype &t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC).toSecsSinceEpoch();
}

// A zone's clock over a stretch: its offset at the start, then each change
// of offset (its moment, the offset after it).
struct Profil {
    int debut = 0;
    QList<std::pair<qint64, int>> changements;
    bool operator==(const Profil &) const = default;
};

// Read a week at a time, each change then found to the second: libical
// looks its changes up one by one (far years: all of them again at each
// call), and a zone that goes and comes back within a week is no zone's.
Profil profilIcal(icaltimezone *zone, qint64 du, qint64 au)
{
    constexpr qint64 Semaine = 7 * 86400;
    Profil p{decalageIcal(zone, du), {}};
    int avant = p.debut;
    for (qint64 jour = du + Semaine; jour < au + Semaine; jour += Semaine) {
        const qint64 fin = std::min(jour, au);
        const int apres = decalageIcal(zone, fin);
        if (apres == avant)
            continue;
        qint64 bas = fin - Semaine, haut = fin;  // avant at bas, apres at haut
        while (haut - bas > 1) {
            const qint64 milieu = bas + (haut - bas) / 2;
            (decalageIcal(zone, milieu) == avant ? bas : haut) = milieu;
        }
        p.changements << std::pair{haut, apres};
        avant = apres;
    }
    return p;
}

Profil profilSysteme(const QTimeZone &zone, qint64 du, qint64 au)
{
    Profil p{zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(du, Qt::UTC)), {}};
    int avant = p.debut;
    // A change of its name or of summer time alone is no change of the clock.
    for (const QTimeZone::OffsetData &d :
         zone.transitions(QDateTime::fromSecsSinceEpoch(du + 1, Qt::UTC), QDateTime::fromSecsSinceEpoch(au, Qt::UTC)))
        if (d.offsetFromUtc != avant) {
            p.changements << std::pair{d.atUtc.toSecsSinceEpoch(), d.offsetFromUtc};
            avant = d.offsetFromUtc;
        }
    return p;
}

// The system's zones a file's zone may be: the machine's own first, then
// those that stand for a Windows zone (Europe/Berlin, America/New_York: the
// names a user knows), then the other region/city ids, each list in order,
// so that the same file gives the same zone.
QList<QByteArray> candidats()
{
    static const QList<QByteArray> liste = [] {
        QList<QByteArray> tous = QTimeZone::availableTimeZoneIds();
        std::sort(tous.begin(), tous.end());
        QList<QByteArray> connus;
        for (const QByteArray &id : std::as_const(tous))
            if (id.contains('/') && !id.startsWith("Etc/")
                && QTimeZone::windowsIdToDefaultIanaId(QTimeZone::ianaIdToWindowsId(id)) == id)
                connus << id;
        QList<QByteArray> ids = connus;
        for (const QByteArray &id : std::as_const(tous))
            if (id.contains('/') && !id.startsWith("Etc/") && !connus.contains(id))
                ids << id;
        return ids;
    }();
    return QList<QByteArray>{QTimeZone::systemTimeZoneId()} + liste;
}

// The system's zone a file's zone is by its name: an IANA id, or a
// Windows name (as Outlook writes them). A name neither is never handed to
// QTimeZone, which would read "Eastern" as a POSIX rule, a zone at UTC.
QByteArray nomConnu(const QByteArray &nom)
{
    if (nom.isEmpty())
        return {};
    if (QTimeZone::isTimeZoneIdAvailable(nom))
        return nom;
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(nom);
    if (!iana.isEmpty() && QTimeZone::isTimeZoneIdAvailable(iana))
        return iana;
    // An id behind a prefix, as libical and others write theirs
    // ("/freeassociation.sourceforge.net/Europe/Paris").
    for (qsizetype barre = nom.indexOf('/'); barre >= 0; barre = nom.indexOf('/', barre + 1))
        if (const QByteArray reste = nom.mid(barre + 1); QTimeZone::isTimeZoneIdAvailable(reste))
            return reste;
    return {};
}

// By the clock: the first system zone whose offsets and changes are the file's.
// Not past the years a zone's changes are checked to: libical would list
// them all again at each look.
QByteArray nomParLesRegles(icaltimezone *zone, int annee)
{
    if (annee < 2 || annee > LectureIcal::FinZones)
        return {};
    const qint64 du = QDateTime(QDate(annee - 1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 au = QDateTime(QDate(annee + 3, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const Profil fichier = profilIcal(zone, du, au);
    if (fichier.debut == 0 && fichier.changements.isEmpty())
        return "UTC";
    // A zone named like a Windows one ("Eastern" for "Eastern Standard Time") is tried first.
    const char *tzid = icaltimezone_get_tzid(zone);
    const QByteArray nom = tzid ? QByteArray(tzid).trimmed().toLower() : QByteArray();
    QList<QByteArray> ordre = candidats();
    if (nom.size() >= 3)
        std::stable_partition(ordre.begin(), ordre.end(), [&nom](const QByteArray &id) {
            return QTimeZone::ianaIdToWindowsId(id).toLower().startsWith(nom);
        });
    for (const QByteArray &id : std::as_const(ordre)) {
        if (!QTimeZone::isTimeZoneIdAvailable(id))
            continue;
        const QTimeZone systeme(id);
        // The offset at the start first: most zones are turned away on it.
        if (systeme.offsetFromUtc(QDateTime::fromSecsSinceEpoch(du, Qt::UTC)) == fichier.debut
            && profilSysteme(systeme, du, au) == fichier)
            return id;
    }
    return {};
}

} // namespace

QString cleOccurrence(icaltimetype t, icaltimezone *zone)
{
    if (t.is_date)
        return QString::asprintf("%04d%02d%02d", t.year, t.month, t.day);
    if (zone) {
        // By the rule of a wall time: as the series' occurrences are made.
        const qint64 moment = zone == utc() ? murDe(t) : momentHeureMurale(murDe(t), [zone](qint64 m) {
            return decalageIcal(zone, m);
        });
        return QDateTime::fromSecsSinceEpoch(moment, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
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
    if (const QByteArray iana = nomConnu(nom); !iana.isEmpty())
        if (icaltimezone *systeme = icaltimezone_get_builtin_timezone(iana.constData()))
            return systeme;
    throw erreurEvenement(ev, QStringLiteral("fuseau horaire inconnu « %1 ».").arg(QString::fromUtf8(nom)));
}

const LectureEnCours::ZoneSysteme &LectureEnCours::systeme(icaltimezone *zone, int annee)
{
    const std::pair cle{zone, annee};
    if (auto trouvee = m_systeme.constFind(cle); trouvee != m_systeme.cend())
        return *trouvee;
    ZoneSysteme z;
    if (zone == utc()) {
        z.nom = QStringLiteral("UTC");
    } else {
        // Copied as read, the TZID first: reading it loads a built-in zone,
        // which frees the location read before.
        const QByteArray tzid(icaltimezone_get_tzid(zone));
        const QByteArray lieu(icaltimezone_get_location(zone));
        QByteArray nom = nomConnu(lieu);
        if (nom.isEmpty())
            nom = nomConnu(tzid);
        if (nom.isEmpty())
            nom = nomParLesRegles(zone, annee);
        z.nom = QString::fromLatin1(nom);
    }
    if (!z.nom.isEmpty())
        z.zone = QTimeZone(z.nom.toLatin1());
    for (const auto &definie : std::as_const(m_zones))
        if (definie.get() == zone)
            z.garde = definie;
    return *m_systeme.insert(cle, z);
}

QString LectureEnCours::nomSysteme(icaltimezone *zone, int annee)
{
    return zone ? systeme(zone, annee).nom : QString();
}

std::pair<QDate, QTime> LectureEnCours::versLocal(const icaltimetype &t, icaltimezone *zone)
{
    if (t.is_date)
        return {QDate(t.year, t.month, t.day), QTime(0, 0)};
    if (!zone)
        return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
    // In the system's zone the file's is; by the file's own rules when none.
    const QTimeZone &connue = systeme(zone, t.year).zone;
    const qint64 moment = momentHeureMurale(murDe(t), [&connue, zone](qint64 m) {
        return connue.isValid() ? connue.offsetFromUtc(QDateTime::fromSecsSinceEpoch(m, Qt::UTC))
                                : decalageIcal(zone, m);
    });
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment, Qt::LocalTime);
    return {local.date(), local.time()};
}

QString LectureEnCours::fuseauDe(const icaltimetype &t, icaltimezone *zone)
{
    if (t.is_date || !zone)
        return QLatin1String("");
    const QString nom = nomSysteme(zone, t.year);
    if (!nom.isEmpty())
        return nom;
    // Kept by its own rules: named as the file names it.
    return QString::fromUtf8(icaltimezone_get_tzid(zone));
}

} // namespace LectureInterne
