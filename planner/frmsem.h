// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "planner/septjours.h"
#include "store/sourcedonnees.h"

#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QTableView;

namespace Ui {
class FrmSem;
}

// The weekly planner: seven day panes from a first day, a calendar, the
// navigation "<<", ">>", "Aujourd'hui", and the commands to the other windows.
class FrmSem : public QWidget
{
    Q_OBJECT

public:
    // The planner over that book.
    explicit FrmSem(const Carnet &carnet, QWidget *parent = nullptr);
    ~FrmSem() override;

    // The load (E35 on failure), the showing, then the first read of the
    // panes; false when that read failed.
    bool charger();

    // The seven titles from the first day shown.
    void SubDate();

    // Shows the seven days from this one, as a pick of that day on the
    // calendar does (an invitation's first appointment, say).
    void montrerSemaineDu(const QDate &jour);

    QLabel *titre(int k) const { return m_jours->titres().at(k - 1); }
    QTableView *grille(int k) const { return m_jours->grilles().at(k - 1); }
    SourceDonnees *source(int k) { return &m_jours->sources().at(k - 1); }
    // The first day shown, as the last move set it (also a move refused as
    // out of range, which the next move starts from).
    QDate premierJour() const { return m_premierJour; }

    // The week caption of a first day.
    static QString titreSemaine(const QDate &premierJour);

signals:
    // "+" of pane k: the zoom shows that day (title as the pane's), and the
    // planner hides.
    void zoomDemande(int k, const QDate &jour, const QString &titre);
    // The panes show the week from this day: the zoom's lists follow.
    void semaineChangee(const QDate &premierJour);
    // "Saisie": the entry window is asked for; the planner then unloads itself.
    void saisieDemandee();
    void aProposDemande();
    // Ctrl+F: the search window is asked for.
    void rechercheDemandee();
    // F5: the book's sync with its account, now.
    void synchronisationDemandee();
    // "Compte de synchronisation…" of a day's context menu.
    void compteDemande();
    // "Fermer" or the close box: the program ends.
    void finDemandee();

protected:
    void closeEvent(QCloseEvent *evenement) override;

private:
    // Navigation.
    void cmdMoins_Click();
    void cmdPlus_Click();
    void Calendar1_Click();
    void cmdInit_Click();
    // Commands.
    void cmdZoom_Click(int k);
    void cmdSaisie_Click();
    void cmdLog_Click();
    void cmdAide_Click();
    void cmdFermer_Click();
    // Ctrl+P: the print preview of the week shown.
    void imprimerSemaine();

    void configurerFenetre();
    void connecterCommandes();
    void chargerEtapes();
    // Reads the seven panes; false when it failed (reported as E35).
    bool lectureAutomatique();
    void ecrireTitre(int k, const QDate &jour);
    void regleTitre(int k, const QDate &jour);
    void decalage();
    // "<<" and ">>": the first day moves by that many days (failures reported under that code).
    void deplacer(int jours, const QString &codeRapport);
    void relireListes();
    void decharger();

    const std::unique_ptr<Ui::FrmSem> ui;
    const Carnet m_carnet;
    QDate m_premierJour;
    // The seven titles, grids and data sources, made with the form; they go
    // with the window, before its controls.
    std::unique_ptr<SeptJours> m_jours;
};
