// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The command line of xol: which book to open.
//   xol                      buro.mdb in the working directory
//   xol --carnet-personnel   buro.mdb in the user's data folder for Xol
//   xol --carnet CHEMIN      the book at CHEMIN
//   xol --jour JOUR          the planner opens on the week that starts that day
//                            (JJ/MM/AA, JJ/MM/AAAA or AAAA-MM-JJ)
//   xol --gapplication-service   started by the bus: no window until its first call
//   xol --imprimer FICHIER   that week (today's without --jour) as a PDF file, no window
//   xol --rappels [--avance MINUTES]   no window: the book's reminders
//   xol --help               the options, in French
class OptionsLancement
{
public:
    enum Carnet { DossierCourant, Personnel, Chemin };

    Carnet carnet = DossierCourant;
    QString chemin;          // with Chemin
    QDate jour;              // with --jour; invalid when not given
    QString imprimer;        // with --imprimer: the PDF file to write; empty when not given
    bool sansFenetre = false;  // --imprimer given, even misused: no display is needed
    bool rappels = false;    // --rappels
    int avance = -1;         // with --avance, in minutes; -1 when not given
    bool aide = false;
    bool service = false;    // --gapplication-service
    QString erreur;          // a misused option, in French; empty when none
    // The error may be about an argument of Qt's own (-style, -platform...),
    // which only the reading after Qt has started can tell: the others are
    // refused before anything needs a display.
    bool pourQt = false;
    QStringList autres;      // the arguments that are no option, left to the caller

    // The arguments as QCoreApplication::arguments() gives them (the program first).
    static OptionsLancement lire(const QStringList &arguments);
    static OptionsLancement lire(int argc, char *argv[]);
    static QString texteAide();
    // Says the error and the usage on standard error; the exit code of a misuse.
    int refuser() const;
};
