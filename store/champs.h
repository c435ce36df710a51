// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>

// The six fields of an appointment, in the column order of every grid.
enum Colonne : int {
    ColDate = 0,
    ColHeure,
    ColLibelle,
    ColLieu,
    ColTelephone,
    ColRemarque,
    NbColonnes
};

// The longest text each field takes, as the entry window's boxes and the
// import's cut count it (CouperSaisie, store/coupesaisie.h); 0: none (the day
// and the time are typed in digits).
inline constexpr std::array<int, NbColonnes> LimitesSaisie = {0, 0, 50, 50, 18, 150};

// The fields of a row of RendezVous beyond the six of Colonne: its key, its
// identity, for an occurrence its series and its moment by the rule, its
// length and zone, and its agenda.
enum ChampRendezVous : int {
    ChampCle = NbColonnes,
    ChampUid,
    ChampSerie,
    ChampOccurrence,
    ChampDuree,   // its length in minutes
    ChampFuseau,  // the zone its event came in
    ChampAgenda,  // the key of the agenda it belongs to
};

// The field's name as the views give it; also the column caption. Any field
// of ChampRendezVous too.
QString nomChamp(int champ);

// The field's name for SQL text (a constant, never user input): the six
// quoted, the key and the identity as the schema writes them, bare.
QString champSql(int champ);

// The order of every list of appointments, by day, then time, then key, as
// ORDER BY takes it; prefixe: the table's name in a join ("r"); descendant:
// latest first.
QByteArray ordreChronologique(const char *prefixe = "", bool descendant = false);

// A text as a bound value: a null text stays SQL's NULL, where a QString
// would bind an empty one.
QVariant texteOuNul(const QString &texte);

// A remark as a short view shows it (a notification, the printed week):
// its first line, trimmed.
QString premiereLigne(const QString &texte);

// The eight views of the book.
namespace Vues {
inline const QString Tries = QStringLiteral("Rendez-vous triés");
inline const QString Aujourdhui = QStringLiteral("Rendez-vous aujourd'hui");
// The day view of today + n days (n from 0 to 6).
QString duJour(int n);
}
