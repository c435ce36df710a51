// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

// The program's own date. It is the real date until the planner moves it to
// the first day of another week, and SQLite's 'now' follows it, so that the day
// views select that week. The machine's clock is never touched.
class Horloge
{
public:
    // The program's date: the moved day, or else the real date.
    static QDate aujourdhui();

    // The real date, read from the clock at each call.
    static QDate dateReelle();

    // Moves the program's date to a day; a day equal to the real one ends the move.
    static void regler(const QDate &jour);

    // Moves the program's date to the day a date text names; false if it names none.
    static bool reglerTexte(const QString &texte);

    // The program's date becomes the real date again.
    static void retablir();

    static bool estDecalee();

    // SQLite's 'now' follows the program's date again, after the real date
    // may have moved under it.
    static void publier();

    // Makes SQLite ask the program for 'now' in the books opened through the
    // file layer of that name (vfs=xol in their URI). Called before the first
    // connection.
    static void installer();
    static constexpr const char *NomVfs = "xol";

    // Moves the program's date for the length of one read and puts back what
    // was there before, also when the read fails: a read nested inside a moved
    // week leaves that week in place.
    class Decalage
    {
    public:
        explicit Decalage(const QDate &jour);
        ~Decalage();
        Decalage(const Decalage &) = delete;
        Decalage &operator=(const Decalage &) = delete;

    private:
        QDate m_avant;
    };
};
