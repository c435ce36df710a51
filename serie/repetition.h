// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/codeserreur.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <memory>
#include <utility>

struct icalrecurrencetype;

// A repeating appointment's rule as iCalendar writes it (RRULE, EXDATE,
// RDATE, from its first occurrence) and the occurrences it makes.
//
// The occurrences are computed by libical's recurrence iterator on the wall
// times of the series' own time zone (TZID), so that a 09:30 Paris meeting
// stays at 09:30 in Paris on both sides of a daylight-saving change, then
// given as the book's local day and time, by the one rule of a wall time
// (store/heuremur.h): one the clocks skip that night (the spring-forward
// hour) is read with the offset before the gap, 02:30 in Paris is 03:30; one
// that happens twice (the fall-back hour) is the first of the two.
// A series with no zone is floating: its wall times are the book's own.
class Repetition
{
public:
    struct Regle {
        QByteArray rrule;           // the RRULE value, "FREQ=WEEKLY;BYDAY=TU"
        QList<QByteArray> exdates;  // EXDATE values as written: "20270105T093000", "20270105", "…Z"
        QList<QByteArray> rdates;   // RDATE values, as written
        QDate jour;                 // the first occurrence (DTSTART), in the series' zone
        QTime heure;                // null: the appointment of a whole day
        QString fuseau;             // TZID, an IANA name; empty: floating
    };

    struct Occurrence {
        QDate jour;           // the book's local day and time
        QTime heure;          // null for a whole day
        QByteArray original;  // its moment by the rule, as RECURRENCE-ID writes it in the series' zone
    };

    // Throws Erreur (numbered RegleIllisible) for a rule libical cannot read
    // or a time zone the machine does not know.
    explicit Repetition(Regle regle);
    ~Repetition();
    Repetition(Repetition &&) noexcept;
    Repetition &operator=(Repetition &&) noexcept;

    static constexpr int RegleIllisible = CodeErreur::RegleIllisible;
    // Steps of the iterator that one reading takes at most: a rule that
    // makes nothing for a long stretch (FREQ=SECONDLY;BYMONTH=2 from 1970)
    // cannot hold the program.
    static constexpr int PasMaximum = 2'000'000;
    // And the time one reading takes at most, between two steps.
    static constexpr int DureeMaximumMs = 10'000;

    // The occurrences whose local day lies from du to au (both included), in
    // order, at most plafond of them; tronquee() then says more would have
    // come. Capped, the list keeps the occurrences from autour on (today: a
    // series from 1990 keeps this year's, not 1990's), and the latest before
    // it where there is room; no autour keeps the first ones.
    QList<Occurrence> occurrences(const QDate &du, const QDate &au, int plafond, const QDate &autour = QDate());
    bool tronquee() const { return m_tronquee; }

    // Why a rule can have no occurrence at all (31 February, BYSETPOS past
    // the set, BYYEARDAY beyond 366...), decided from its parts without
    // iterating; empty when it can have some. Such a rule makes its first
    // occurrence alone (and its RDATEs).
    static QString sansOccurrence(const QByteArray &rrule);

    // HOURLY, MINUTELY or SECONDLY: kept, reported, its occurrences capped.
    bool plusQueQuotidienne() const;
    // A COUNT or an UNTIL: the rule ends.
    bool finie() const;
    // The rule's COUNT; 0 when it has none.
    int compte() const;

    const Regle &regle() const { return m_regle; }
    // The occurrences excluded (EXDATE), each as its original moment; a day
    // alone excludes that day's.
    const QList<QByteArray> &exclusions() const { return m_exclues; }
    // An occurrence's moment as a file writes it (RECURRENCE-ID: a wall time,
    // a day, or a moment in UTC ending in Z), as the series' own original
    // moment; empty when it cannot be read.
    QByteArray original(const QByteArray &valeur) const;

    // A wall time of the series' zone (a null time: a whole day) as its
    // original moment, as RECURRENCE-ID writes it.
    static QByteArray original(const QDate &jour, const QTime &heure);
    // Such a moment read back (a day alone has no time); an invalid day
    // when it is none.
    static std::pair<QDate, QTime> lireOriginal(const QByteArray &original);

private:
    struct Fenetre;
    struct Budget;
    void lireExclusions();
    bool versLocal(const QDate &jour, const QTime &heure, QDate &jourLocal, QTime &heureLocale) const;
    // A wall time of the rule as an occurrence of the book, unless excluded
    // or a time the book cannot show.
    bool prendre(const QDate &jourMur, const QTime &heureMur, const QByteArray &original, Occurrence &o) const;
    // The rule walked over the local days du to au into the window; false
    // when the bound on steps or time stopped it.
    bool marcher(const QDate &du, const QDate &au, Fenetre &fenetre, Budget &budget) const;
    // The RDATEs and the first occurrence, as wall times of the series' zone.
    QList<Occurrence> ajouts() const;

    Regle m_regle;
    std::unique_ptr<icalrecurrencetype> m_recurrence;
    QTimeZone m_zone;  // the series' zone, or the machine's for a floating one
    bool m_flottante = true;
    QList<QByteArray> m_exclues;  // originals excluded ("yyyyMMdd" alone: the whole day)
    QSet<QByteArray> m_exclusions;  // the same, looked up for each occurrence
    QString m_sansOccurrence;
    bool m_tronquee = false;
};
