// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a rule can have an occurrence at all, decided from its parts alone:
// libical's iterator, given one that cannot (31 February every minute),
// walks for minutes inside one call before it gives up, or never does.
#include "serie/repetition.h"

#include <QList>
#include <algorithm>
#include <libical/ical.h>

namespace {

constexpr int JoursDuMois[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // February of a leap year

QList<int> valeurs(const short *tableau, int taille)
{
    QList<int> liste;
    for (int i = 0; i < taille && tableau[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        liste << tableau[i];
    return liste;
}

QString partie(const char *nom, const QList<int> &liste)
{
    QStringList textes;
    for (int v : liste)
        textes << QString::number(v);
    return QStringLiteral("%1=%2").arg(QLatin1String(nom), textes.join(QLatin1Char(',')));
}

// The months the rule allows (BYMONTH, or every one).
QList<int> moisPermis(const icalrecurrencetype &r)
{
    QList<int> mois;
    for (int m : valeurs(r.by_month, ICAL_BY_MONTH_SIZE))
        mois << icalrecurrencetype_month_month(short(m));
    if (mois.isEmpty())
        for (int m = 1; m <= 12; ++m)
            mois << m;
    return mois;
}

bool jourDuMoisPossible(int jour, int mois)
{
    const int n = JoursDuMois[mois - 1];
    return jour != 0 && std::abs(jour) <= n;
}

// BYMONTHDAY against the months allowed: 31 February, 30 February, the 31st
// of April, June, September and November.
QString jourDuMois(const icalrecurrencetype &r)
{
    const QList<int> jours = valeurs(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (jours.isEmpty())
        return {};
    const QList<int> mois = moisPermis(r);
    for (int j : jours)
        for (int m : mois)
            if (m >= 1 && m <= 12 && jourDuMoisPossible(j, m))
                return {};
    return QStringLiteral("aucun des mois permis n'a ce jour (%1)").arg(partie("BYMONTHDAY", jours));
}

// BYYEARDAY: a day of the year that exists (1 to 366, or counted from the
// end), in a month allowed and on a day of the month allowed, in a leap year
// or not.
QString jourDeLAnnee(const icalrecurrencetype &r)
{
    const QList<int> jours = valeurs(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
    if (jours.isEmpty())
        return {};
    const QList<int> mois = moisPermis(r);
    const QList<int> joursDuMois = valeurs(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    for (int j : jours) {
        for (const int annee : {2027, 2028}) {
            const QDate premier(annee, 1, 1);
            const int longueur = premier.daysInYear();
            if (j == 0 || std::abs(j) > longueur)
                continue;
            const QDate jour = j > 0 ? premier.addDays(j - 1) : premier.addDays(longueur + j);
            const bool jourPermis = joursDuMois.isEmpty()
                                    || std::any_of(joursDuMois.cbegin(), joursDuMois.cend(), [&jour](int d) {
                                           return d > 0 ? jour.day() == d : jour.daysInMonth() + d + 1 == jour.day();
                                       });
            if (mois.contains(jour.month()) && jourPermis)
                return {};
        }
    }
    return QStringLiteral("aucun jour de l'année ne convient (%1)").arg(partie("BYYEARDAY", jours));
}

QString semaine(const icalrecurrencetype &r)
{
    const QList<int> semaines = valeurs(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
    if (semaines.isEmpty() || std::any_of(semaines.cbegin(), semaines.cend(), [](int s) { return s != 0 && std::abs(s) <= 53; }))
        return {};
    return QStringLiteral("aucune semaine de l'année ne convient (%1)").arg(partie("BYWEEKNO", semaines));
}

// BYDAY with a rank (5FR, -1MO): a month has at most five of each weekday, a
// year 53.
QString rangDuJour(const icalrecurrencetype &r)
{
    const QList<int> jours = valeurs(r.by_day, ICAL_BY_DAY_SIZE);
    if (jours.isEmpty())
        return {};
    const bool dansLeMois = r.freq == ICAL_MONTHLY_RECURRENCE
                            || (r.freq == ICAL_YEARLY_RECURRENCE && r.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX);
    const int rangMaximum = dansLeMois ? 5 : 53;
    QList<int> rangs;
    for (int j : jours) {
        const int rang = icalrecurrencetype_day_position(short(j));
        if (rang == 0 || std::abs(rang) <= rangMaximum)
            return {};
        rangs << rang;
    }
    return QStringLiteral("aucun jour de la semaine n'a ce rang (rangs %1, %2 au plus)")
        .arg(partie("", rangs).mid(1))
        .arg(rangMaximum);
}

// The most occurrences one period of the rule can hold, before BYSETPOS picks.
qint64 tailleDuJeu(const icalrecurrencetype &r)
{
    const auto nombre = [](const short *t, int taille, qint64 sinon) {
        const qint64 n = valeurs(t, taille).size();
        return n > 0 ? n : sinon;
    };
    // Each part given bounds the days of a period; none: the first's day alone.
    const bool parJour = r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
    const bool parJourDuMois = r.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
    const qint64 mois = nombre(r.by_month, ICAL_BY_MONTH_SIZE, r.freq == ICAL_YEARLY_RECURRENCE ? 12 : 1);
    qint64 jours = 1;
    switch (r.freq) {
    case ICAL_WEEKLY_RECURRENCE:
        jours = parJour ? std::min<qint64>(7, nombre(r.by_day, ICAL_BY_DAY_SIZE, 1)) : 1;
        break;
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
        const bool annee = r.freq == ICAL_YEARLY_RECURRENCE;
        const bool parAnnee = annee && r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
        const bool parSemaine = annee && r.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX;
        if (!parJour && !parJourDuMois && !parAnnee && !parSemaine) {
            jours = annee ? mois : 1;
            break;
        }
        jours = annee ? 366 : 31;
        if (parJourDuMois)
            jours = std::min(jours, nombre(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, 31) * (annee ? mois : 1));
        if (parJour)
            jours = std::min(jours, nombre(r.by_day, ICAL_BY_DAY_SIZE, 1) * (annee ? 53 : 5));
        if (parAnnee)
            jours = std::min(jours, nombre(r.by_year_day, ICAL_BY_YEARDAY_SIZE, 366));
        if (parSemaine)
            jours = std::min(jours, 7 * nombre(r.by_week_no, ICAL_BY_WEEKNO_SIZE, 53));
        break;
    }
    default:
        break;  // a day, an hour, a minute or a second: one day at most
    }
    // BYHOUR, BYMINUTE, BYSECOND multiply a period longer than their unit.
    const qint64 h = r.freq >= ICAL_DAILY_RECURRENCE ? nombre(r.by_hour, ICAL_BY_HOUR_SIZE, 1) : 1;
    const qint64 m = r.freq >= ICAL_HOURLY_RECURRENCE ? nombre(r.by_minute, ICAL_BY_MINUTE_SIZE, 1) : 1;
    const qint64 s = r.freq >= ICAL_MINUTELY_RECURRENCE ? nombre(r.by_second, ICAL_BY_SECOND_SIZE, 1) : 1;
    return jours * h * m * s;
}

QString positions(const icalrecurrencetype &r)
{
    const QList<int> rangs = valeurs(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    if (rangs.isEmpty())
        return {};
    const qint64 taille = tailleDuJeu(r);
    if (std::any_of(rangs.cbegin(), rangs.cend(), [taille](int p) { return p != 0 && std::abs(p) <= taille; }))
        return {};
    return QStringLiteral("le rang choisi dépasse les %1 rendez-vous d'une période (%2)")
        .arg(taille)
        .arg(partie("BYSETPOS", rangs));
}

// The filters of the day together (BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO
// of a yearly rule, BYDAY's weekdays): some day of a 28-year cycle (every
// weekday on every day of a leap year and not) meets them all, or none ever
// will. Looked for only with two filters or more, and it stops at the first.
QString aucunJourEnsemble(const icalrecurrencetype &r)
{
    const QList<int> mois = valeurs(r.by_month, ICAL_BY_MONTH_SIZE);
    const QList<int> joursDuMois = valeurs(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const QList<int> joursDeLAnnee = valeurs(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
    const QList<int> semaines = r.freq == ICAL_YEARLY_RECURRENCE ? valeurs(r.by_week_no, ICAL_BY_WEEKNO_SIZE) : QList<int>();
    QList<int> joursSemaine;
    for (int j : valeurs(r.by_day, ICAL_BY_DAY_SIZE))
        joursSemaine << (int(icalrecurrencetype_day_day_of_week(short(j))) + 5) % 7 + 1;  // libical's SUNDAY is 1
    const int filtres = int(!mois.isEmpty()) + int(!joursDuMois.isEmpty()) + int(!joursDeLAnnee.isEmpty())
                        + int(!semaines.isEmpty()) + int(!joursSemaine.isEmpty());
    if (filtres < 2)
        return {};
    const auto parmi = [](const QList<int> &liste, int positif, int negatif) {
        return liste.isEmpty() || liste.contains(positif) || liste.contains(negatif);
    };
    for (QDate jour(2017, 1, 1); jour.year() <= 2044; jour = jour.addDays(1)) {
        int anneeIso = 0;
        const int semaine = jour.weekNumber(&anneeIso);
        const int semainesDeLAnnee = QDate(anneeIso, 12, 28).weekNumber();
        if ((mois.isEmpty() || std::any_of(mois.cbegin(), mois.cend(),
                                           [&](int m) { return icalrecurrencetype_month_month(short(m)) == jour.month(); }))
            && parmi(joursDuMois, jour.day(), jour.day() - jour.daysInMonth() - 1)
            && parmi(joursDeLAnnee, jour.dayOfYear(), jour.dayOfYear() - jour.daysInYear() - 1)
            && parmi(semaines, semaine, semaine - semainesDeLAnnee - 1)
            && (joursSemaine.isEmpty() || joursSemaine.contains(jour.dayOfWeek())))
            return {};
    }
    return QStringLiteral("aucun jour ne réunit ce que la règle demande");
}

} // namespace

QString Repetition::sansOccurrence(const QByteArray &rrule)
{
    const icalrecurrencetype r = icalrecurrencetype_from_string(rrule.constData());
    if (r.freq == ICAL_NO_RECURRENCE)
        return {};  // unreadable: the constructor says so
    for (const auto &verifier : {jourDuMois, jourDeLAnnee, semaine, rangDuJour, positions, aucunJourEnsemble}) {
        const QString raison = verifier(r);
        if (!raison.isEmpty())
            return raison;
    }
    return {};
}
