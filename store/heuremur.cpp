// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/heuremur.h"

#include <QDateTime>
#include <algorithm>

qint64 momentHeureMurale(qint64 mur, const std::function<int(qint64)> &decalage)
{
    // The offsets a day either side hold on both sides of any change of
    // time that wall time may fall near.
    const int avant = decalage(mur - 86400);
    const int apres = decalage(mur + 86400);
    // No change of time that night: most wall times, two lookups.
    if (avant == apres)
        return mur - avant;
    qint64 candidats[2] = {mur - avant, mur - apres};
    std::sort(std::begin(candidats), std::end(candidats));
    for (const qint64 c : candidats)
        if (c + decalage(c) == mur)
            return c;  // the earlier one, when the wall time happens twice
    // In the gap: read with the offset before it.
    return mur - avant;
}

std::optional<qint64> momentHeureMurale(const QDate &jour, const QTime &heure, const QTimeZone &zone)
{
    if (!jour.isValid() || !heure.isValid() || !zone.isValid())
        return std::nullopt;
    const qint64 mur = QDateTime(jour, heure, Qt::UTC).toSecsSinceEpoch();
    return momentHeureMurale(mur, [&zone](qint64 moment) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(moment, Qt::UTC));
    });
}
