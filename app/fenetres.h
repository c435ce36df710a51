// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class FrmSem;
class FrmZoom;
class FrmXOL;
class FrmLog;
class FrmRecherche;
class FrmCompte;
class QWidget;

// The traffic between the windows: one main window (planner or entry window)
// at a time, the zoom loaded hidden beside the planner, one About window.
// "Unload" deletes a window; the next showing loads it afresh. main owns one
// for the length of the program; its end deletes every window left, without
// their unload step.
#include "app/synchroauto.h"
#include "store/carnet.h"

class Fenetres : public QObject
{
    Q_OBJECT

public:
    Fenetres();
    ~Fenetres() override;
    Fenetres(const Fenetres &) = delete;
    Fenetres &operator=(const Fenetres &) = delete;

    // Loads a new planner (its load runs) and shows it; on the week that
    // starts on premierJour when that is given.
    FrmSem *afficherSemainier(const QDate &premierJour = {});
    // A launch handed over (a second xol, a reminder's click, an invitation):
    // the main window that is up comes forward, the planner on the week that
    // starts on premierJour when that is given; with no main window, the
    // planner is loaded as at the start.
    QWidget *montrerSemaine(const QDate &premierJour = {});
    // Loads a new entry window (its load runs) and shows it.
    FrmXOL *afficherSaisie();
    // Shows the About window, creating it if there is none.
    FrmLog *afficherAPropos();
    // Shows the search window (one at a time: a second call brings it
    // forward) for the window that asked; a result chosen goes back to it.
    FrmRecherche *afficherRecherche(QWidget *demandeur);
    // "Compte de synchronisation" over the window that asked, for the shown book.
    FrmCompte *afficherCompte(QWidget *demandeur);

    FrmSem *semainier() const;
    FrmXOL *saisie() const;
    FrmLog *aPropos() const;
    FrmRecherche *recherche() const;
    // The zoom if it is loaded, else null. A zoom whose load was put off is
    // loaded first.
    FrmZoom *zoom();
    // The zoom, loaded hidden first if it is not (its load runs then).
    FrmZoom *chargerZoom();
    // A window being unloaded: its next use loads a new one.
    void oublier(QWidget *fenetre);

    // Ends the program at once: no window's unload step runs.
    void quitter();
    bool finDemandee() const { return m_fin; }

    // The book's path: buro.mdb of the working directory, unless the command
    // line named another book (empty: back to the working directory's).
    QString cheminCarnet() const;
    // The book at that path, as every window is handed it: one connection,
    // opened at the first window's need and kept for the next ones.
    Carnet carnet();
    void definirCarnet(const QString &chemin);
    static QString carnetDuDossierCourant();

    // The shown book's sync by itself, when it has an account.
    SynchroAuto &synchro() { return m_synchro; }

private:
    enum class ZoomAttendu { Non, SansListes, AvecListes };

    void relier(FrmSem *fenetre);
    void relier(FrmXOL *fenetre);
    void relier(FrmZoom *fenetre);
    void relier(FrmRecherche *fenetre);
    void montrerTrouvaille(qint64 cle, const QDate &jour);
    void chargerZoomApres(QWidget *planificateur, bool avecListes);
    void terminerZoomAttendu();
    void montrerZoom(int k, const QDate &jour, const QString &titre);
    void suivreSemaine(const QDate &premierJour);

    // The window that last asked for the search: a result chosen goes to it.
    QPointer<QWidget> m_demandeurRecherche;
    bool m_fin = false;
    // Makes the repeating appointments' occurrences up to two years after that day.
    void prolongerSeries(const QDate &aujourdhui);

    QString m_carnet;
    // The book handed to the windows, for the path it was made for.
    Carnet m_carnetOuvert;
    ZoomAttendu m_zoomAttendu = ZoomAttendu::Non;
    SynchroAuto m_synchro;
    // Where the book stands with its account, on the planner's tooltip.
    void montrerEtatSynchro(const QString &texte);

    // A window made here and owned here: deleted with the traffic, unless it
    // went before (closed, or deleted on close by Qt).
    template <typename Fenetre>
    class Possedee : public QPointer<Fenetre>
    {
    public:
        using QPointer<Fenetre>::operator=;
        Possedee() = default;
        Possedee(const Possedee &) = delete;
        Possedee &operator=(const Possedee &) = delete;
        ~Possedee() { delete this->data(); }
    };
    // Last, so that they go first, while the rest of the traffic is whole,
    // and in this order backwards: the About window first, the zoom last.
    Possedee<FrmZoom> m_zoom;
    Possedee<FrmSem> m_semainier;
    Possedee<FrmXOL> m_saisie;
    Possedee<FrmRecherche> m_recherche;
    Possedee<FrmLog> m_aPropos;
};
