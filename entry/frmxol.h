// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "entry/fichecourante.h"
#include "serie/ecrivainserie.h"
#include "purge/cadrespurge.h"
#include "repetition/questionserie.h"
#include "store/sourcedonnees.h"
#include "widgets/annulation.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class FormulaireFiche;
class QShortcut;
class HeureEtDate;
namespace Ui {
class FrmXOL;
}

// The appointment entry window: a record form over every appointment, the time
// and date typed digit by digit, the new, save and delete commands, and the two
// purge frames. Its parts (the bound controls, the two digit rows, the purge
// frames, the record set's side of the commands) each keep their own rules;
// the window joins them through its commands and its five timers.
class FrmXOL : public QWidget
{
    Q_OBJECT

public:
    // The window over that book.
    explicit FrmXOL(const Carnet &carnet, QWidget *parent = nullptr);
    ~FrmXOL() override;

    // The load (E1 on failure), then the showing.
    void charger();

    SourceDonnees *donnees() { return &Data1; }

    // The appointment of that key becomes the current row, as a click on its
    // grid row makes it; false when the grid does not hold it.
    bool montrerRendezVous(qint64 cle);
    CadresPurge *purges();

signals:
    // "Semainier": the planner is asked for; the window then unloads itself.
    void semainierDemande();
    void aProposDemande();
    // Ctrl+F: the search window is asked for.
    void rechercheDemandee();
    // "Quitter" or the close box: the program ends.
    void finDemandee();
    // The unload step has run and the window is going: its next use loads a new one.
    void dechargee();

protected:
    void closeEvent(QCloseEvent *evenement) override;
    void changeEvent(QEvent *evenement) override;
    // Shown, the window follows what other programs write to the book.
    void showEvent(QShowEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;

private:
    // Construction.
    void configurerFenetre();
    void construireRangees();
    void lierChamps();
    void connecterCommandes();
    void connecterMinuteries();
    void connecterPurges();

    // Load.
    void chargerEtapes();

    // Ctrl+R.
    void repeterRendezVous();
    // Ctrl+Z, Ctrl+Y played: the appointment they wrote shows as the current one.
    void montrerRejeu(const Changements &changements);

    // Timers.
    void afficherLegende();
    void eclaterChiffres();
    void focusSurLibelle();
    void grilleApresPurge();
    void apresPurge(CadresPurge::Purge purge);
    void focusSurNouvelleFiche();

    // The record set and the grid.
    void Data1_Validate(Recordset::Action action, bool enregistrer);
    void DBGrid1_Click();
    void etatConsultation();
    void etatSaisie();
    // What the book's server lets this user do, followed once the book is open.
    void suivreDroits();
    void appliquerDroits();
    // Why the user's changes are refused; empty: they are not.
    QString refusEcriture();
    void saisieGardee(const QString &texte);

    // The time and the date.
    void dateSaisie(const QString &date);
    void SubRazDateHeure();
    void Label13_Click();

    // Commands.
    void cmdNouvelle_Click();
    void cmdEnregistrer_Click();
    void echecEnregistrement();
    void conseil();
    void cmdSupprimer_Click();
    void refuserSuppression();
    void cmdSemaine_Click();
    void cmdAide_Click();
    void cmdLog_Click();
    void cmdQuitter_Click();
    void donnerFocus(QWidget *controle);

    // Unload.
    void decharger();
    void arreterMinuteries();

    const std::unique_ptr<Ui::FrmXOL> ui;
    // Before Data1, which asks them until it goes.
    std::unique_ptr<QuestionSerie> m_questionSerie;
    EcrivainSerie m_ecrivainSerie;
    SourceDonnees Data1;
    FicheCourante m_fiche{Data1};
    // The bound boxes and the grid.
    FormulaireFiche *m_formulaire = nullptr;
    // The time row (Text7-Text10), the date row (Text13-Text18), Label13.
    HeureEtDate *m_heureDate = nullptr;
    // The one-shot timers, by what they do; their object names stay Timer1 to Timer5.
    QTimer m_legende;        // Timer1: the status caption
    QTimer m_eclatement;     // Timer2: the digit split
    QTimer m_focusLibelle;   // Timer3: the focus to the title box
    QTimer m_apresPurge;     // Timer4: the grid back after a purge
    QTimer m_focusNouvelle;  // Timer5: the focus to "Nouvelle fiche"

    const Carnet m_carnet;
    bool m_decharge = false;
    // A new appointment is being typed ("Enregistrer fiche" offered, not "Nouvelle fiche").
    bool m_enSaisie = false;
    QShortcut *m_repetition = nullptr;
    // Ctrl+Z, Ctrl+Y: the book's undo and redo (the window has no context menu
    // of its own). It goes first, writing nothing as it goes.
    std::unique_ptr<Annulation> m_annulation;
};
