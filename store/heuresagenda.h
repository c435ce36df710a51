// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <array>

// The working hours of an agenda, for each day of the week, as one text the
// book keeps (Agendas.Heures) and a person types:
//   "lu-ve 09:00-12:30 14:00-18:00; sa 09:00-12:00"
// Groups apart by ";", each its days (lu ma me je ve sa di; a run "lu-ve",
// several "lu,me") then its ranges. The canonical text, written by
// ecrireHeures, lists the days in order, those with the same ranges
// together, the ranges in order in HH:MM; "" is no hours at all.
struct PlageTravail {
    int debut = 0;  // minutes after midnight
    int fin = 0;    // after the start; 24:00 (1440) at the latest
    bool operator==(const PlageTravail &) const = default;
};

// Monday first, as the book's week.
using HeuresAgenda = std::array<QList<PlageTravail>, 7>;

struct LectureHeures {
    HeuresAgenda heures;
    QString erreur;  // in French; empty when the text is read
    bool lue() const { return erreur.isEmpty(); }
};

// Reads the text: an unknown day, a day given twice, a range unreadable,
// reversed or over another of its day are refused with their reason.
LectureHeures lireHeures(const QString &texte);

// The canonical text of the hours.
QString ecrireHeures(const HeuresAgenda &heures);
