// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"
#include "store/suppressions.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <initializer_list>
#include <vector>

class Instruction;
typedef struct sqlite3_value sqlite3_value;

// One appointment of the book: its key and identity, its six fields, and, for
// an occurrence of a repeating appointment, its series and its moment by the
// rule. A null text, an invalid day or time: the field has no value. What a
// part needs beyond it (a search hit's rule, an iCalendar event's line) is
// kept beside it.
struct RendezVous {
    qint64 cle = 0;
    QString uid;
    QDate jour;
    QTime heure;
    QString libelle;
    QString lieu;
    QString telephone;
    QString remarque;
    qint64 serie = 0;       // the series' key; 0 for a plain appointment
    QByteArray occurrence;  // its moment by the rule, as RECURRENCE-ID writes it
    int duree = DureeDefaut;  // its length in minutes (a day-long event: 1440 a day)
    // The zone its event came in (a TZID); empty: it came at a floating time;
    // null: made in Xol, written in the machine's zone.
    QString fuseau;
    qint64 agenda = AgendaDefaut;  // the key of its agenda (the table Agendas)

    // The length of an appointment made in Xol, and of one the book holds none of.
    static constexpr int DureeDefaut = 60;
    // The agenda of a book made before agendas, and of a new book.
    static constexpr qint64 AgendaDefaut = 1;

    // A field as the book stores it (the day as YYYY-MM-DD, the time as
    // HH:MM:SS); a null text when it has none.
    QString texte(Colonne colonne) const;

    bool operator==(const RendezVous &) const = default;
};

// The one read of appointments from the table RendezVous (or a view of it):
// the fields asked for make the SELECT list, in that order, each named as
// champSql names it, and each is read back by its field, never by a column
// number written by hand.
class LectureRendezVous
{
public:
    // prefixe: the table's name in a join ("r"), empty otherwise.
    LectureRendezVous(std::initializer_list<int> champs, const char *prefixe = "");

    // The fields' list, "r.Id, r.\"Date\", ...".
    QByteArray liste() const;
    // "SELECT <list> FROM <source> <suite>".
    QByteArray selection(const QByteArray &source, const QByteArray &suite = {}) const;
    // How many columns the list takes.
    int nombre() const { return int(m_champs.size()); }
    // The column of a field in the list (from 0), -1 when it is not asked.
    int place(int champ) const;

    // The current row of a statement, its fields from column premiere on.
    void lire(const Instruction &ligne, RendezVous &rendezVous, int premiere = 0) const;
    RendezVous lire(const Instruction &ligne, int premiere = 0) const
    {
        RendezVous rendezVous;
        lire(ligne, rendezVous, premiere);
        return rendezVous;
    }
    // The texts of a row handed to an SQL function in the list's order, as
    // SQLite holds them: nothing copied (the purge hands on half a million).
    TextesRendezVous textes(sqlite3_value **valeurs) const;
    // The same of a statement's current row, its fields from column premiere
    // on: valid until the statement steps (an export streams a million).
    TextesRendezVous textes(const Instruction &ligne, int premiere = 0) const;

private:
    std::vector<int> m_champs;
    QByteArray m_prefixe;
};
