// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/choixrepetition.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

namespace {

// Turns the repetition picked for an appointment into an iCalendar rule, and a rule back into a
// short French phrase. Both directions share this table, Monday first, so a Qt weekday (1 to 7) is
// its index plus one.
const char *const CodesJours[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// French whatever the system's locale, as the phrases around the name are French too.
QString nomJour(int jour)
{
    return QLocale(QLocale::French).dayName(jour, QLocale::LongFormat);
}

} // namespace

QByteArray ChoixRepetition::regle(const QDate &premier) const
{
    // Without a valid first day there is nothing to take a weekday or a day of the month from, so
    // the rule is empty, as for no repetition.
    if (frequence == Frequence::Jamais || !premier.isValid())
        return {};
    QByteArray r;
    switch (frequence) {
    case Frequence::Jamais:
        return {};
    case Frequence::ChaqueJour:
        r = "FREQ=DAILY";
        break;
    case Frequence::JoursOuvrables:
        r = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        break;
    case Frequence::ChaqueSemaine:
    case Frequence::DeuxSemaines: {
        r = "FREQ=WEEKLY";
        if (frequence == Frequence::DeuxSemaines)
            r += ";INTERVAL=2";
        QList<int> choisis = jours;
        if (choisis.isEmpty())
            choisis << premier.dayOfWeek();
        // Monday-first order makes five ticked weekdays give the very text that enMots compares
        // with for working days.
        std::sort(choisis.begin(), choisis.end());
        QByteArrayList codes;
        // Numbers outside 1 to 7 are skipped, as the table has no entry for them, and repeats are
        // dropped: 3, 1, 3 gives MO,WE.
        for (int jour : std::as_const(choisis))
            if (jour >= 1 && jour <= 7 && !codes.contains(CodesJours[jour - 1]))
                codes << CodesJours[jour - 1];
        r += ";BYDAY=" + codes.join(',');
        break;
    }
    case Frequence::ChaqueMoisMemeJour:
        r = "FREQ=MONTHLY;BYMONTHDAY=" + QByteArray::number(premier.day());
        break;
    case Frequence::ChaqueMoisJourSemaine: {
        // The last one of its month is said so: a fifth one does not come every month.
        const int rang = premier.addDays(7).month() != premier.month() ? -1 : (premier.day() - 1) / 7 + 1;
        // A Tuesday the 16th gives (16 - 1) / 7 + 1 = 3, so 3TU. A Tuesday the 25th of a 31-day
        // month gives -1TU, though it is also the fourth.
        r = "FREQ=MONTHLY;BYDAY=" + QByteArray::number(rang) + CodesJours[premier.dayOfWeek() - 1];
        break;
    }
    case Frequence::ChaqueAnnee:
        r = "FREQ=YEARLY";
        break;
    }
    // The last second of the day keeps an occurrence at any hour of it. UNTIL and COUNT never go
    // together; an invalid date or a count of zero or less leaves the rule without an end.
    if (fin == Fin::Le && finLe.isValid())
        r += ";UNTIL=" + finLe.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T235959";
    else if (fin == Fin::Apres && nombre > 0)
        r += ";COUNT=" + QByteArray::number(nombre);
    return r;
}

// Cuts the rule into name and value pairs, then tries the phrases in order, the first match
// winning. UNTIL and COUNT are not put into words.
QString ChoixRepetition::enMots(const QByteArray &regle)
{
    QHash<QByteArray, QByteArray> parties;
    for (const QByteArray &partie : regle.toUpper().split(';')) {
        const qsizetype egal = partie.indexOf('=');
        if (egal > 0)
            parties.insert(partie.left(egal), partie.mid(egal + 1));
    }
    const QByteArray frequence = parties.value("FREQ");
    // A missing interval means 1; one that is not a number becomes 0.
    const int intervalle = parties.value("INTERVAL", "1").toInt();
    const QByteArray jours = parties.value("BYDAY");
    const auto nomsDesJours = [&jours]() -> QString {
        QStringList noms;
        for (const QByteArray &code : jours.split(',')) {
            for (int j = 0; j < 7; ++j)
                if (code == CodesJours[j])
                    noms << nomJour(j + 1);
        }
        // A code with a rank, such as 2TU, matches no name; the empty answer then makes the caller
        // try the later phrases instead of naming only some of the days.
        if (noms.size() != jours.split(',').size())
            return {};
        if (noms.size() == 1)
            return noms.first();
        const QString dernier = noms.takeLast();
        return noms.join(QStringLiteral(", ")) + QStringLiteral(" et ") + dernier;
    };
    if (frequence == "DAILY" && intervalle == 1 && jours.isEmpty())
        return QStringLiteral("chaque jour");
    // Tested before the general weekly case, which would list the five days by name.
    if (frequence == "WEEKLY" && jours == "MO,TU,WE,TH,FR" && intervalle == 1)
        return QStringLiteral("chaque jour ouvrable");
    if (frequence == "WEEKLY" && !jours.isEmpty()) {
        const QString noms = nomsDesJours();
        if (!noms.isEmpty() && intervalle == 1)
            return QStringLiteral("chaque ") + noms;
        if (!noms.isEmpty() && intervalle == 2)
            return QStringLiteral("un %1 sur deux").arg(noms);
    }
    if (frequence == "WEEKLY" && jours.isEmpty())
        return intervalle == 2 ? QStringLiteral("toutes les deux semaines") : QStringLiteral("chaque semaine");
    if (frequence == "MONTHLY" && parties.contains("BYMONTHDAY") && intervalle == 1)
        return QStringLiteral("chaque mois, le %1").arg(QString::fromLatin1(parties.value("BYMONTHDAY")));
    if (frequence == "MONTHLY" && !jours.isEmpty() && intervalle == 1) {
        const QByteArray code = jours.right(2);
        // "-1FR" splits into FR and -1, giving "le dernier vendredi du mois". A bare "FR" has rank
        // 0 and falls through to "chaque mois".
        const int rang = jours.chopped(2).toInt();
        for (int j = 0; j < 7; ++j)
            if (code == CodesJours[j] && rang != 0) {
                const QString place = rang == -1 ? QStringLiteral("dernier")
                                      : rang == 1 ? QStringLiteral("premier")
                                                  : QStringLiteral("%1e").arg(rang);
                return QStringLiteral("le %1 %2 du mois").arg(place, nomJour(j + 1));
            }
    }
    if (frequence == "MONTHLY" && intervalle == 1)
        return QStringLiteral("chaque mois");
    if (frequence == "YEARLY" && intervalle == 1)
        return QStringLiteral("chaque année");
    // Reached, for example, by a daily rule with an interval of 3.
    return QStringLiteral("répété");
}
