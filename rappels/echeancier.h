// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/rendezvous.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

// A reminder due now: on time, or late (its moment passed while no reminder
// process ran, or while the machine slept).
struct RappelDu
{
    RendezVous rendezVous;
    QDateTime moment;
    bool enRetard = false;
};

// What to remind now and when to look again.
struct PlanRappels
{
    std::vector<RappelDu> dus;   // in the order of their moments
    QDateTime prochain;          // the next reminder's moment; invalid when none is in sight
};

// Which reminder comes when: a pure function of the appointments, the advance,
// what was already reminded, and the wall clock. Moments are local wall times,
// computed afresh at each look, so that a clock change or a daylight-saving
// switch moves nothing that the wall clock does not move.
class Echeancier
{
public:
    // A reminder older than this when first seen is dropped.
    static constexpr qint64 RetardMaximumS = 12 * 3600;
    // A reminder seen more than this after its moment is marked late.
    static constexpr qint64 MargeS = 60;
    // More late reminders than this come as one notification.
    static constexpr int RetardsSepares = 3;
    // The book's day-long appointments (00:00:00) are reminded at this hour.
    static constexpr int HeureJourneeEntiere = 8;
    // The largest advance the command line takes: a week.
    static constexpr int AvanceMaximum = 7 * 24 * 60;

    // The moment of an appointment's reminder, advance minutes before it.
    static QDateTime moment(const RendezVous &rendezVous, int avanceMinutes);
    // A local wall time; one that the clocks skip (the night they go forward)
    // is the same time after the switch.
    static QDateTime heureLocale(const QDate &jour, const QTime &heure);
    // What "already reminded" is kept by: the appointment's identity with its
    // day and time, so that a moved appointment is reminded again.
    static QString cle(const RendezVous &rendezVous);

    // The wall times of the appointments whose reminders can be due from 12
    // hours ago to the next look (a minute ahead), an hour wider each way for
    // a daylight-saving switch; day-long ones (00:00:00, reminded at 08:00)
    // are read for every day from debut's to the day after fin's.
    struct Fenetre
    {
        QDateTime debut;
        QDateTime fin;
    };
    static Fenetre fenetre(const QDateTime &maintenant, int avanceMinutes);

    // The snoozed reminders (by key, their moment) due now, and the next
    // one's moment (invalid when none is left).
    struct Reports
    {
        QStringList dus;
        QDateTime prochain;
    };
    static Reports reportsDus(const QHash<QString, QDateTime> &reportes, const QDateTime &maintenant);

    static PlanRappels calculer(const std::vector<RendezVous> &rendezVous, int avanceMinutes,
                                const QSet<QString> &dejaRappeles, const QDateTime &maintenant);
};
