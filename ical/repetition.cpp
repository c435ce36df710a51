// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/repetition.h"

#include "store/erreur.h"

#include <QDateTime>
#include <algorithm>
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
    if (donne(r.by_month) || donne(r.by_year_day) || donne(r.by_week_no) || donne(r.by_month_day)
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
    m_zone = m_flottante ? QTimeZone::systemTimeZone() : QTimeZone(m_regle.fuseau.toUtf8());
    if (!m_zone.isValid())
        throw illisible(QStringLiteral("fuseau horaire inconnu (%1)").arg(m_regle.fuseau));
    lireExclusions();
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

QByteArray Repetition::original(const QDate &jour, const QTime &heure)
{
    const QString texte = heure.isNull() ? jour.toString(QStringLiteral("yyyyMMdd"))
                                         : jour.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T')
                                               + heure.toString(QStringLiteral("HHmmss"));
    return texte.toLatin1();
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
    // The wall time read as if it were UTC, then the zone's offsets around it.
    const qint64 mur = QDateTime(jour, heure, Qt::UTC).toSecsSinceEpoch();
    const int avant = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(mur - 86400, Qt::UTC));
    const int apres = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(mur + 86400, Qt::UTC));
    qint64 candidats[2] = {mur - avant, mur - apres};
    std::sort(std::begin(candidats), std::end(candidats));
    qint64 moment = 0;
    bool trouve = false;
    for (const qint64 c : candidats) {
        if (c + m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(c, Qt::UTC)) == mur) {
            moment = c;  // the first, when the wall time happens twice
            trouve = true;
            break;
        }
    }
    if (!trouve) {
        // Skipped by the clock that night: the first moment after the gap.
        const QTimeZone::OffsetData saut =
            m_zone.nextTransition(QDateTime::fromSecsSinceEpoch(candidats[0] - 1, Qt::UTC));
        if (!saut.atUtc.isValid())
            return false;
        moment = saut.atUtc.toSecsSinceEpoch();
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment, Qt::LocalTime);
    jourLocal = local.date();
    heureLocale = local.time();
    return true;
}

QList<Repetition::Occurrence> Repetition::occurrences(const QDate &du, const QDate &au, int plafond)
{
    m_tronquee = false;
    QList<Occurrence> faites;
    if (!du.isValid() || !au.isValid() || du > au || plafond <= 0)
        return faites;
    // libical walks such a rule second by second inside one call: one that
    // could walk for minutes is kept, and makes nothing.
    if (plusQueQuotidienne() && pasEntreDeux(*m_recurrence) > PasMaximum) {
        m_tronquee = true;
        return faites;
    }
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

    QList<Occurrence> ajoutees;
    for (const QByteArray &liste : std::as_const(m_regle.rdates)) {
        for (QByteArray valeur : liste.split(',')) {
            valeur = valeur.trimmed().split('/').first();  // a period counts from its start
            const icaltimetype t = icaltime_from_string(valeur.constData());
            if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
                throw illisible(QStringLiteral("RDATE %1").arg(QString::fromLatin1(valeur)));
            QDate jour = jourDe(t);
            QTime heure = heureDe(t);
            if (icaltime_is_utc(t)) {
                QDateTime vrai(jour, heure, Qt::UTC);
                const QDateTime mur = vrai.toTimeZone(m_zone);
                jour = mur.date();
                heure = mur.time();
            }
            ajoutees << Occurrence{jour, heure, original(jour, heure)};
        }
    }

    const auto garder = [&](const QDate &jourMur, const QTime &heureMur, const QByteArray &original) {
        if (m_exclues.contains(original) || m_exclues.contains(original.left(8)))
            return;
        Occurrence o;
        o.original = original;
        if (!versLocal(jourMur, heureMur, o.jour, o.heure) || o.jour < du || o.jour > au)
            return;
        faites << o;
    };
    int pas = 0;
    for (icaltimetype t = icalrecur_iterator_next(iterateur.get()); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterateur.get())) {
        const QDate jour = jourDe(t);
        if (jour > finMur)
            break;
        if (++pas > PasMaximum) {
            m_tronquee = true;
            break;
        }
        if (jour < depart)
            continue;
        garder(jour, heureDe(t), original(jour, heureDe(t)));
        // One more than asked tells that the cap cut the list.
        if (faites.size() > plafond + ajoutees.size())
            break;
    }
    // The first occurrence is the one written, whatever the rule says of it
    // (an UNTIL before it, a day the rule would not take).
    ajoutees.prepend(Occurrence{m_regle.jour, m_regle.heure, original(m_regle.jour, m_regle.heure)});
    for (const Occurrence &a : std::as_const(ajoutees)) {
        const bool deja = std::any_of(faites.cbegin(), faites.cend(),
                                      [&a](const Occurrence &o) { return o.original == a.original; });
        if (!deja)
            garder(a.jour, a.heure, a.original);
    }
    std::stable_sort(faites.begin(), faites.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.jour != b.jour ? a.jour < b.jour : a.heure < b.heure;
    });
    if (faites.size() > plafond) {
        faites.resize(plafond);
        m_tronquee = true;
    }
    return faites;
}
