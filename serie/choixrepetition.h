// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/reglerepetition.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// What a person picks in the "Répétition" dialog, and the iCalendar rule
// (RRULE) it makes from an appointment's first day; and a rule said in words.
struct ChoixRepetition {
    enum class Frequence {
        Jamais,
        ChaqueJour,
        JoursOuvrables,         // Monday to Friday
        ChaqueSemaine,          // on the days ticked (the first day's weekday when none)
        DeuxSemaines,
        ChaqueMoisMemeJour,     // the first day's day of the month
        ChaqueMoisJourSemaine,  // the first day's weekday, in the same place (3rd Tuesday, last Friday)
        ChaqueAnnee,
    };
    enum class Fin { Jamais, Le, Apres };

    Frequence frequence = Frequence::Jamais;
    QList<int> jours;  // 1 (Monday) to 7, for ChaqueSemaine
    Fin fin = Fin::Jamais;
    QDate finLe;       // with Fin::Le, included
    int nombre = 0;    // with Fin::Apres: how many times in all

    // The rule from an appointment's first day; none for Jamais.
    RegleRepetition regleTypee(const QDate &premier) const;
    // The same as the RRULE value; empty for Jamais.
    QByteArray regle(const QDate &premier) const;

    // A rule in French words ("chaque mardi", "chaque jour ouvrable"), as far
    // as it says something simple; "répété" otherwise.
    static QString enMots(const QByteArray &regle);
};
