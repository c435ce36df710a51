// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/plagehoraire.h"

namespace {

constexpr int MinutesJour = 24 * 60;

// "mer. 13/01": a later day named short; the week and the year go without saying.
QString jourCourt(const QDate &jour, const QLocale &locale)
{
    return locale.toString(jour, QStringLiteral("ddd dd/MM"));
}

} // namespace

QString PlageHoraire(const QDate &jour, const QTime &heure, int duree, const QLocale &locale)
{
    // Day-long: no time, or midnight for whole days, as an import writes a
    // DTSTART;VALUE=DATE. Its days are whole; the last is named when there are several.
    if (!heure.isValid() || (heure == QTime(0, 0) && duree > 0 && duree % MinutesJour == 0)) {
        const int jours = (duree + MinutesJour - 1) / MinutesJour;
        if (!jour.isValid() || jours <= 1)
            return QString();
        return QStringLiteral("jusqu'au ") + jourCourt(jour.addDays(jours - 1), locale);
    }
    const QString format = QStringLiteral("HH:mm");
    const QString debut = heure.toString(format);
    if (duree <= 0)
        return debut;
    const qint64 secondes = qint64(duree) * 60;
    const QString fin = heure.addSecs(secondes % (MinutesJour * 60)).toString(format);
    // An end at midnight closes the day it began: "23:00–00:00".
    const qint64 joursPlusTard = (heure.msecsSinceStartOfDay() / 1000 + secondes - 1) / (MinutesJour * 60);
    if (joursPlusTard == 0)
        return debut + QChar(0x2013) + fin;
    if (!jour.isValid())
        return debut;
    return debut + QChar(0x2013) + jourCourt(jour.addDays(joursPlusTard), locale) + QLatin1Char(' ') + fin;
}
