// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/repetition.h"

#include "store/erreur.h"
#include "store/heuremur.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <libical/ical.h>

namespace {

struct LibererIterateur {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};

// Days read around the range asked: a wall time of the series' zone may be
// the day before or after in the book's.
constexpr int MargeJours = 2;

icaltimetype tempsIcal(const QDate &jour, const QTime &heure)
{
    icaltimetype t = icaltime_null_time();
    t.year = jour.year();
    t.month = jour.month();
    t.day = jour.day();
    t.is_date = heure.isNull() ? 1 : 0;
    if (!heure.isNull()) {
        t.hour = heure.hour();
        t.minute = heure.minute();
        t.second = heure.second();
    }
    return t;
}

QDate jourDe(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

QTime heureDe(const icaltimetype &t)
{
    return t.is_date ? QTime() : QTime(t.hour, t.minute, t.second);
}

// How many of the rule's own steps (seconds, minutes, hours) libical may
// have to walk, inside one call, from an occurrence to the next: its
// filters by month, week or day leave gaps of up to a year.
qint64 pasEntreDeux(const icalrecurrencetype &r)
{
    const auto donne = [](const short *valeurs) { return valeurs[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    qint64 ecart = 0;  // seconds
    // Filters of the day together meet rarely: the 13th on a Friday up to
    // 14 months apart, 29 February on a Monday 28 years.
    const int filtres = int(donne(r.by_month)) + int(donne(r.by_year_day)) + int(donne(r.by_week_no))
                        + int(donne(r.by_month_day)) + int(donne(r.by_day));
    if (filtres >= 3)
        ecart = 29 * 366 * 86400LL;
    else if (filtres == 2)
        ecart = 2 * 366 * 86400LL;
    else if (donne(r.by_month) || donne(r.by_year_day) || donne(r.by_week_no) || donne(r.by_month_day)
        || donne(r.by_set_pos))
        ecart = 366 * 86400LL;
    else if (donne(r.by_day))
        ecart = 7 * 86400LL;
    else if (donne(r.by_hour))
        ecart = 86400;
    else if (donne(r.by_minute))
        ecart = 3600;
    else
        ecart = 60;
    const qint64 pas = r.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                       : r.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                            : 3600;
    return ecart / (pas * std::max<short>(r.interval, 1));
}

// The digits of "yyyyMMdd" or "yyyyMMddTHHmmss" as numbers; false when
// one is not a digit or the "T" is missing.
bool chiffres(const QByteArray &v, QDate &jour, QTime &heure)
{
    const auto nombre = [&v](int debut, int n, int &valeur) {
        valeur = 0;
        for (int i = debut; i < debut + n; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return false;
            valeur = valeur * 10 + (v[i] - '0');
        }
        return true;
    };
    int a, m, j, h = 0, mi = 0, s = 0;
    if (!nombre(0, 4, a) || !nombre(4, 2, m) || !nombre(6, 2, j))
        return false;
    if (v.size() == 15 && (v[8] != 'T' || !nombre(9, 2, h) || !nombre(11, 2, mi) || !nombre(13, 2, s)))
        return false;
    jour = QDate(a, m, j);
    heure = v.size() == 15 ? QTime(h, mi, s) : QTime();
    return true;
}

// A day, or a wall time the book's zone has for sure: it changes its
// offset neither that day nor the one around it. Read as a local time, a
// wall time the clocks skip is no moment at all: such a one is left to
// QDateTime's parser, which says so.
bool momentLisible(const QByteArray &valeur)
{
    if (valeur.size() != 8 && valeur.size() != 15)
        return false;
    QDate jour;
    QTime heure;
    if (!chiffres(valeur, jour, heure) || !jour.isValid())
        return false;
    if (valeur.size() == 8)
        return true;
    if (!heure.isValid())
        return false;
    const QTimeZone local = QTimeZone::systemTimeZone();
    if (!local.isValid())
        return false;
    const qint64 mur = QDateTime(jour, heure, Qt::UTC).toSecsSinceEpoch();
    const QDateTime depuis = QDateTime::fromSecsSinceEpoch(mur - 3 * 86400, Qt::UTC);
    const QTimeZone::OffsetData suivant = local.nextTransition(depuis);
    return !local.hasTransitions() || !suivant.atUtc.isValid()
           || suivant.atUtc.toSecsSinceEpoch() > mur + 3 * 86400;
}

Erreur illisible(const QString &quoi)
{
    return Erreur(Repetition::RegleIllisible, QStringLiteral("règle de répétition illisible : %1").arg(quoi));
}

} // namespace

Repetition::Repetition(Regle regle) : m_regle(std::move(regle))
{
    if (!m_regle.jour.isValid())
        throw illisible(QStringLiteral("premier jour manquant"));
    m_recurrence = std::make_unique<icalrecurrencetype>(icalrecurrencetype_from_string(m_regle.rrule.constData()));
    if (m_regle.rrule.isEmpty() || m_recurrence->freq == ICAL_NO_RECURRENCE)
        throw illisible(QString::fromUtf8(m_regle.rrule));
    m_flottante = m_regle.fuseau.isEmpty();
    // A name no system zone has is refused, never read as a POSIX rule
    // ("Eastern" would be a zone at UTC).
    const QByteArray nom = m_regle.fuseau.toUtf8();
    if (!m_flottante && QTimeZone::isTimeZoneIdAvailable(nom))
        m_zone = QTimeZone(nom);
    else if (m_flottante)
        m_zone = QTimeZone::systemTimeZone();
    if (!m_zone.isValid())
        throw illisible(QStringLiteral("fuseau horaire inconnu (%1)").arg(m_regle.fuseau));
    lireExclusions();
    m_sansOccurrence = sansOccurrence(m_regle.rrule);
}

Repetition::~Repetition() = default;
Repetition::Repetition(Repetition &&) noexcept = default;
Repetition &Repetition::operator=(Repetition &&) noexcept = default;

bool Repetition::plusQueQuotidienne() const
{
    return m_recurrence->freq < ICAL_DAILY_RECURRENCE;
}

bool Repetition::finie() const
{
    return m_recurrence->count > 0 || !icaltime_is_null_time(m_recurrence->until);
}

int Repetition::compte() const
{
    return m_recurrence->count;
}

QByteArray Repetition::original(const QDate &jour, const QTime &heure)
{
    // Written by hand: QDate's formats go through the calendar and the
    // locale, a tenth of an import's time for every step of every rule.
    char texte[24];
    const int n = heure.isNull()
                      ? std::snprintf(texte, sizeof texte, "%04d%02d%02d", jour.year(), jour.month(), jour.day())
                      : std::snprintf(texte, sizeof texte, "%04d%02d%02dT%02d%02d%02d", jour.year(), jour.month(),
                                      jour.day(), heure.hour(), heure.minute(), heure.second());
    return QByteArray(texte, n);
}

std::pair<QDate, QTime> Repetition::lireOriginal(const QByteArray &original)
{
    const QString texte = QString::fromLatin1(original);
    if (texte.size() == 8)
        return {QDate::fromString(texte, QStringLiteral("yyyyMMdd")), QTime()};
    const QDateTime moment = QDateTime::fromString(texte.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    return {moment.date(), moment.time()};
}

QByteArray Repetition::original(const QByteArray &valeur) const
{
    if (valeur.endsWith('Z')) {
        // A moment in UTC: the wall time it is in the series' zone.
        QDateTime utc = QDateTime::fromString(QString::fromLatin1(valeur), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        if (!utc.isValid())
            return {};
        utc.setTimeSpec(Qt::UTC);
        const QDateTime mur = utc.toTimeZone(m_zone);
        return original(mur.date(), mur.time());
    }
    // Read by hand first: QDateTime's parser asks the C library for the
    // local time, a stat of /etc/localtime for each EXDATE of each series.
    if (momentLisible(valeur))
        return valeur;
    if (valeur.size() == 8 && QDate::fromString(QString::fromLatin1(valeur), QStringLiteral("yyyyMMdd")).isValid())
        return valeur;
    if (valeur.size() == 15
        && QDateTime::fromString(QString::fromLatin1(valeur), QStringLiteral("yyyyMMdd'T'HHmmss")).isValid())
        return valeur;
    return {};
}

void Repetition::lireExclusions()
{
    for (const QByteArray &liste : std::as_const(m_regle.exdates)) {
        for (const QByteArray &brute : liste.split(',')) {
            const QByteArray valeur = brute.trimmed();
            if (valeur.isEmpty())
                continue;
            const QByteArray cle = original(valeur);
            if (cle.isEmpty())
                throw illisible(QStringLiteral("EXDATE %1").arg(QString::fromLatin1(valeur)));
            m_exclues << cle;
            m_exclusions.insert(cle);
        }
    }
}

bool Repetition::versLocal(const QDate &jour, const QTime &heure, QDate &jourLocal, QTime &heureLocale) const
{
    if (heure.isNull()) {
        // A whole day is that day everywhere.
        jourLocal = jour;
        heureLocale = QTime();
        return true;
    }
    const std::optional<qint64> moment = momentHeureMurale(jour, heure, m_zone);
    if (!moment)
        return false;
    // A floating series' wall time is the book's own: one that exists is the
    // local day and time as it stands (read back through the C library's
    // zone, each occurrence looked at /etc/localtime again).
    if (m_flottante
        && *moment + m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(*moment, Qt::UTC))
               == QDateTime(jour, heure, Qt::UTC).toSecsSinceEpoch()) {
        jourLocal = jour;
        heureLocale = heure;
        return true;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(*moment, Qt::LocalTime);
    jourLocal = local.date();
    heureLocale = local.time();
    return true;
}

// The occurrences kept while the rule is walked: every one from the pivot
// on (one more than the cap tells that it cut the list), and the latest
// before it, as many as the cap.
struct Repetition::Fenetre {
    QDate pivot;
    int plafond = 0;
    std::deque<Occurrence> avant;
    QList<Occurrence> apres;
    bool perdues = false;

    // False: enough from the pivot on, the walk may stop.
    bool garder(const Occurrence &o)
    {
        if (o.jour < pivot) {
            avant.push_back(o);
            if (int(avant.size()) > plafond) {
                avant.pop_front();
                perdues = true;
            }
            return true;
        }
        apres << o;
        return apres.size() <= plafond;
    }
};

// One reading's bound on steps and time, shared by its walks.
struct Repetition::Budget {
    int pas = 0;
    QDeadlineTimer limite{Repetition::DureeMaximumMs};
};

bool Repetition::prendre(const QDate &jourMur, const QTime &heureMur, const QByteArray &original, Occurrence &o) const
{
    if (m_exclusions.contains(original) || m_exclusions.contains(original.left(8)))
        return false;
    o.original = original;
    return versLocal(jourMur, heureMur, o.jour, o.heure);
}

bool Repetition::marcher(const QDate &du, const QDate &au, Fenetre &fenetre, Budget &budget) const
{
    const icaltimetype debut = tempsIcal(m_regle.jour, m_regle.heure);
    std::unique_ptr<icalrecur_iterator, LibererIterateur> iterateur(icalrecur_iterator_new(*m_recurrence, debut));
    if (!iterateur)
        throw illisible(QString::fromUtf8(m_regle.rrule));
    // Straight to the range, where the rule allows it (not with a COUNT,
    // whose occurrences are counted from the first).
    const QDate depart = du.addDays(-MargeJours);
    if (m_recurrence->count == 0 && depart > m_regle.jour)
        icalrecur_iterator_set_start(iterateur.get(), tempsIcal(depart, m_regle.heure.isNull() ? QTime() : QTime(0, 0)));
    const QDate finMur = au.addDays(MargeJours);
    for (icaltimetype t = icalrecur_iterator_next(iterateur.get()); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterateur.get())) {
        const QDate jour = jourDe(t);
        if (jour > finMur)
            return true;
        if (++budget.pas > PasMaximum || budget.limite.hasExpired())
            return false;
        if (jour < depart)
            continue;
        Occurrence o;
        if (!prendre(jour, heureDe(t), original(jour, heureDe(t)), o) || o.jour < du || o.jour > au)
            continue;
        if (!fenetre.garder(o))
            return true;
    }
    return true;
}

QList<Repetition::Occurrence> Repetition::ajouts() const
{
    // The first occurrence is the one written, whatever the rule says of it
    // (an UNTIL before it, a day the rule would not take).
    QList<Occurrence> ajoutees{Occurrence{m_regle.jour, m_regle.heure, original(m_regle.jour, m_regle.heure)}};
    for (const QByteArray &liste : std::as_const(m_regle.rdates)) {
        for (QByteArray valeur : liste.split(',')) {
            valeur = valeur.trimmed().split('/').first();  // a period counts from its start
            const icaltimetype t = icaltime_from_string(valeur.constData());
            if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
                throw illisible(QStringLiteral("RDATE %1").arg(QString::fromLatin1(valeur)));
            QDate jour = jourDe(t);
            QTime heure = heureDe(t);
            if (icaltime_is_utc(t)) {
                const QDateTime mur = QDateTime(jour, heure, Qt::UTC).toTimeZone(m_zone);
                jour = mur.date();
                heure = mur.time();
            }
            ajoutees << Occurrence{jour, heure, original(jour, heure)};
        }
    }
    return ajoutees;
}

QList<Repetition::Occurrence> Repetition::occurrences(const QDate &du, const QDate &au, int plafond,
                                                      const QDate &autour)
{
    m_tronquee = false;
    if (!du.isValid() || !au.isValid() || du > au || plafond <= 0)
        return {};
    // libical walks such a rule second by second inside one call: one that
    // could walk for minutes is kept, and makes nothing.
    if (m_sansOccurrence.isEmpty() && plusQueQuotidienne() && pasEntreDeux(*m_recurrence) > PasMaximum) {
        m_tronquee = true;
        return {};
    }
    const QList<Occurrence> ajoutees = ajouts();
    Fenetre fenetre;
    fenetre.pivot = autour.isValid() ? std::clamp(autour, du, au) : du;
    fenetre.plafond = plafond;
    Budget budget;
    bool arretee = false;
    // A rule that can have no occurrence is not walked: libical would not return.
    if (m_sansOccurrence.isEmpty()) {
        if (m_recurrence->count == 0 && fenetre.pivot > du) {
            // From the pivot first, then the room left to the latest before it;
            // a walk stopped short of the pivot keeps none of the oldest.
            arretee = !marcher(fenetre.pivot, au, fenetre, budget);
            if (!arretee && fenetre.apres.size() < plafond && !marcher(du, fenetre.pivot.addDays(-1), fenetre, budget)) {
                arretee = true;
                fenetre.avant.clear();
            }
        } else {
            arretee = !marcher(du, au, fenetre, budget);
        }
    }
    QList<Occurrence> faites(fenetre.avant.cbegin(), fenetre.avant.cend());
    faites << fenetre.apres;
    QSet<QByteArray> deja;
    for (const Occurrence &o : std::as_const(faites))
        deja.insert(o.original);
    for (const Occurrence &a : ajoutees) {
        Occurrence o;
        if (!deja.contains(a.original) && prendre(a.jour, a.heure, a.original, o) && o.jour >= du && o.jour <= au) {
            deja.insert(a.original);
            faites << o;
        }
    }
    std::stable_sort(faites.begin(), faites.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.jour != b.jour ? a.jour < b.jour : a.heure < b.heure;
    });
    m_tronquee = arretee || fenetre.perdues || faites.size() > plafond;
    if (faites.size() > plafond) {
        // The window from the pivot on, reaching back before it where there is room.
        const auto pivot = std::find_if(faites.cbegin(), faites.cend(),
                                        [&fenetre](const Occurrence &o) { return o.jour >= fenetre.pivot; });
        const qsizetype debut = std::min(qsizetype(pivot - faites.cbegin()), faites.size() - plafond);
        faites = faites.mid(debut, plafond);
    }
    return faites;
}
