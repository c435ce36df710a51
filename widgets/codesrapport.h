// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The codes that begin the error reports, written once, with their blanks:
// two after the code in the usual report ("E35  ", number, blank,
// description), one in the purges' report ("E5 ", number, fixed text).
namespace CodesRapport {
inline const QString E1 = QStringLiteral("E1  ");    // entry window load
inline const QString E2 = QStringLiteral("E2  ");    // entry window unload
inline const QString E3 = QStringLiteral("E3  ");    // entry window "Quitter"
inline const QString E5 = QStringLiteral("E5  ");    // entry window focus step after a save
inline const QString E24 = QStringLiteral("E24  ");  // "Nouvelle fiche"
inline const QString E25 = QStringLiteral("E25  ");  // "Enregistrer fiche"
inline const QString E26 = QStringLiteral("E26  ");  // "Supprimer fiche"
inline const QString E27 = QStringLiteral("E27  ");  // entry window status caption
inline const QString E30 = QStringLiteral("E30  ");  // planner unload and "Quitter"
inline const QString E35 = QStringLiteral("E35  ");  // planner and zoom load
inline const QString E36 = QStringLiteral("E36  ");  // ">>", a day picked on the calendar
inline const QString E37 = QStringLiteral("E37  ");  // "<<"
inline const QString E38 = QStringLiteral("E38  ");  // "Aujourd'hui"
inline const QString E39 = QStringLiteral("E39  ");  // the planner's week printed (Ctrl+P)
inline const QString E40 = QStringLiteral("E40  ");  // an appointment made to repeat (Ctrl+R)
inline const QString E41 = QStringLiteral("E41  ");  // a change undone or redone (Ctrl+Z, Ctrl+Y)
inline const QString PurgeAvant = QStringLiteral("E5 ");   // purge before a date
inline const QString PurgeEntre = QStringLiteral("E6 ");   // purge between two dates
} // namespace CodesRapport
