#pragma once

#include <QString>
#include <QStringList>

// The command line of xol: which book to open.
//   xol                      buro.mdb in the working directory
//   xol --carnet-personnel   buro.mdb in the user's data folder for Xol
//   xol --carnet CHEMIN      the book at CHEMIN
//   xol --help               the three ways, in French
class OptionsLancement
{
public:
    enum Carnet { DossierCourant, Personnel, Chemin };

    Carnet carnet = DossierCourant;
    QString chemin;          // with Chemin
    bool aide = false;
    QString erreur;          // a misused option, in French; empty when none
    QStringList autres;      // the arguments that are no option, left to the caller

    // The arguments as QCoreApplication::arguments() gives them (the program first).
    static OptionsLancement lire(const QStringList &arguments);
    static OptionsLancement lire(int argc, char *argv[]);
    static QString texteAide();
};
