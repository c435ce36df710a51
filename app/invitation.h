// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"

#include <QDate>
#include <QString>

class Fenetres;
class QWidget;

// An invitation opened with the program (xol FICHIER.ics): the question
// whether to add its appointments to the book, the import, and the planner
// on the week of the first of them.
class Invitation
{
public:
    // Asks, imports on "Oui" into that book, reports a file it cannot read.
    // Returns the first appointment's day when the appointments were added,
    // else no date.
    static QDate proposer(const QString &fichier, const Carnet &carnet, const QDate &aujourdhui);

    // The whole opening: proposer on the shown book, then the planner (the
    // one up, brought forward, or a new one), moved to the first
    // appointment's week as if that day had been picked on its calendar.
    static QWidget *ouvrir(const QString &fichier, Fenetres &fenetres);

    // Whether a command-line argument names a calendar file.
    static bool estCalendrier(const QString &argument);
};
