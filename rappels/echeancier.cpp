// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/echeancier.h"

#include <algorithm>

// Turns appointments into reminder moments, then sorts those moments into due now, still to come,
// or dropped. The caller reads the appointments inside fenetre's span and passes them to calculer,
// which calls moment for each and does the exact test itself, so the span may be generous. Snoozes
// take a separate path through reportsDus, since their moments are already fixed. Nothing is kept
// between calls.
QDateTime Echeancier::heureLocale(const QDate &jour, const QTime &heure)
{
    const QDateTime local(jour, heure);
    if (local.isValid())
        return local;
    // A wall time the clocks skip: read with the offset in force before the
    // switch, it is as long after the switch as the clocks moved.
    const int decalageAvant = QDateTime(jour.addDays(-1), heure).offsetFromUtc();
    // Clocks going from 02:00 to 03:00, leaving UTC+1: 02:30 is read as 01:30 UTC, which is 03:30
    // local.
    return QDateTime(jour, heure, Qt::OffsetFromUTC, decalageAvant).toLocalTime();
}

QDateTime Echeancier::moment(const RendezVous &rendezVous, int avanceMinutes)
{
    // Midnight marks a day-long appointment, and the advance is ignored for it.
    if (rendezVous.heure == QTime(0, 0))
        return heureLocale(rendezVous.jour, QTime(HeureJourneeEntiere, 0));
    return heureLocale(rendezVous.jour, rendezVous.heure).addSecs(-qint64(avanceMinutes) * 60);
}

QString Echeancier::cle(const RendezVous &rendezVous)
{
    return rendezVous.uid + QLatin1Char('\t') + rendezVous.jour.toString(Qt::ISODate) + QLatin1Char('\t')
           + rendezVous.heure.toString(QStringLiteral("HH:mm:ss"));
}

Echeancier::Fenetre Echeancier::fenetre(const QDateTime &maintenant, int avanceMinutes)
{
    constexpr qint64 Marge = 3600 + 60;
    // At 12:00 with an advance of 15, the span runs from 22:59 the day before to 13:16.
    return {maintenant.addSecs(-RetardMaximumS - Marge),
            maintenant.addSecs(qint64(avanceMinutes) * 60 + Marge)};
}

PlanRappels Echeancier::calculer(const std::vector<RendezVous> &rendezVous, int avanceMinutes,
                                 const QSet<QString> &dejaRappeles, const QDateTime &maintenant)
{
    PlanRappels plan;
    for (const RendezVous &r : rendezVous) {
        if (!r.jour.isValid() || !r.heure.isValid())
            continue;
        const QDateTime quand = moment(r, avanceMinutes);
        // Skipped before prochain is set, so a reminder already given wakes nobody.
        if (!quand.isValid() || dejaRappeles.contains(cle(r)))
            continue;
        // Not due before its moment, not even by part of a second (secsTo
        // counts whole seconds).
        const qint64 passe = quand.secsTo(maintenant);
        if (maintenant < quand) {
            if (!plan.prochain.isValid() || quand < plan.prochain)
                plan.prochain = quand;
        } else if (passe < RetardMaximumS) {
            // 60 seconds past is on time, 61 is late, and 43200 is dropped.
            plan.dus.push_back({r, quand, passe > MargeS});
        }
    }
    std::stable_sort(plan.dus.begin(), plan.dus.end(),
                     [](const RappelDu &a, const RappelDu &b) { return a.moment < b.moment; });
    return plan;
}

Echeancier::Reports Echeancier::reportsDus(const QHash<QString, QDateTime> &reportes, const QDateTime &maintenant)
{
    Reports reports;
    for (auto it = reportes.cbegin(); it != reportes.cend(); ++it) {
        if (maintenant >= it.value())
            reports.dus << it.key();
        else if (!reports.prochain.isValid() || it.value() < reports.prochain)
            reports.prochain = it.value();
    }
    // Hash order is arbitrary; sorting by key makes it repeatable.
    reports.dus.sort();
    return reports;
}
