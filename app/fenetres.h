#pragma once

#include <QDate>
#include <QString>

class FrmSem;
class FrmZoom;
class FrmXOL;
class FrmLog;
class FrmRecherche;
class QWidget;

// The traffic between the windows: one main window (planner or entry window)
// at a time, the zoom loaded hidden beside the planner, one About window.
// "Unload" deletes a window; the next showing loads it afresh.
class Fenetres
{
public:
    // Loads a new planner (its load runs) and shows it; on the week that
    // starts on premierJour when that is given.
    static FrmSem *afficherSemainier(const QDate &premierJour = {});
    // Loads a new entry window (its load runs) and shows it.
    static FrmXOL *afficherSaisie();
    // Shows the About window, creating it if there is none.
    static FrmLog *afficherAPropos();
    // Shows the search window (one at a time: a second call brings it
    // forward) for the window that asked; a result chosen goes back to it.
    static FrmRecherche *afficherRecherche(QWidget *demandeur);

    static FrmSem *semainier();
    static FrmXOL *saisie();
    static FrmLog *aPropos();
    static FrmRecherche *recherche();
    // The zoom if it is loaded, else null. A zoom whose load was put off is
    // loaded first.
    static FrmZoom *zoom();
    // The zoom, loaded hidden first if it is not (its load runs then).
    static FrmZoom *chargerZoom();
    // A window being unloaded: its next use loads a new one.
    static void oublier(QWidget *fenetre);

    // Ends the program at once: no window's unload step runs.
    static void quitter();
    static bool finDemandee();

    // The book's path: the working directory joined with buro.mdb, unless the
    // command line named another book (empty: back to the working directory's).
    static QString cheminCarnet();
    static void definirCarnet(const QString &chemin);

    // Tests: deletes every window, forgets the end of the program and the book chosen.
    static void toutFermer();
};
