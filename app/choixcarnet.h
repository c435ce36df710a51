// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Fenetres;
class OptionsLancement;

// Which book the windows open, from the command line, before the planner
// reads anything. The user's own book is offered for creation when missing.
class ChoixCarnet
{
public:
    // The windows of fenetres open the book the options name.
    static void appliquer(const OptionsLancement &options, Fenetres &fenetres);

    // buro.mdb in the user's data folder for Xol (~/.local/share/xol/buro.mdb).
    static QString cheminPersonnel();
    // The book the options name, whole: the one given, the personal one, or
    // buro.mdb of the working directory. Nothing is asked or created.
    static QString cheminNomme(const OptionsLancement &options);

private:
    // Asks before creating a missing personal book; "Non" creates nothing.
    static void proposerCreation(const QString &chemin);
};
