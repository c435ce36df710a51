// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <optional>

// A wall time (a day and time on a zone's clock) as a moment, the one rule
// every calendar program reads it by: a wall time the clocks skip (the
// spring-forward hour) is taken with the offset in force before the gap, so
// 02:30 on the night Paris moves to summer time is 01:30 UTC, 03:30 on the
// clocks; one that happens twice (the fall-back hour) is the first, the
// earlier moment. The way back, a moment as a zone's wall time, is
// QDateTime::fromSecsSinceEpoch(moment, zone) (or toTimeZone).

// The moment, in seconds since the epoch, of a day and time on zone's wall
// clock; none when the day, the time or the zone is invalid.
std::optional<qint64> momentHeureMurale(const QDate &jour, const QTime &heure, const QTimeZone &zone);

// The same rule on any clock: mur is the wall time's digits counted as if
// they were UTC (seconds since the epoch), decalage the clock's offset from
// UTC, in seconds, at a moment. For a zone that is known only by its own
// rules (a calendar file's definition).
qint64 momentHeureMurale(qint64 mur, const std::function<int(qint64)> &decalage);
