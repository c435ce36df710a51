#pragma once

#include "ui_frmxol.h"

#include "entry/chiffres.h"
#include "store/sourcedonnees.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>

class CadresPurge;
class QLineEdit;

// The appointment entry window: a record form over every appointment, the time
// and date typed digit by digit, the new, save and delete commands, and the two
// purge frames.
class FrmXOL : public QWidget
{
    Q_OBJECT

public:
    // The window over the book at that path.
    explicit FrmXOL(const QString &carnet, QWidget *parent = nullptr);
    ~FrmXOL() override;

    // The load (E1 on failure), then the showing.
    void charger();

    // Commands.
    void cmdNouvelle_Click();
    void cmdEnregistrer_Click();
    void cmdSupprimer_Click();
    void cmdSemaine_Click();
    void cmdAide_Click();
    void cmdLog_Click();
    void cmdQuitter_Click();
    void Label13_Click();

    // The record set's row moves and the grid's clicks.
    void Data1_Validate(Recordset::Action action, bool enregistrer);
    void DBGrid1_Click();

    SourceDonnees *donnees() { return &Data1; }
    CadresPurge *purges() { return m_purges; }

signals:
    // "Semainier": the planner is asked for; the window then unloads itself.
    void semainierDemande();
    void aProposDemande();
    // "Quitter" or the close box: the program ends.
    void finDemandee();
    // The unload step has run and the window is going: its next use loads a new one.
    void dechargee();

protected:
    void closeEvent(QCloseEvent *evenement) override;
    void changeEvent(QEvent *evenement) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    // Construction.
    void configurerFenetre();
    void dessinerCases();
    void lierChamps();
    void connecterCommandes();
    void connecterChiffres();
    void connecterMinuteries();
    void connecterPurges();

    // Load.
    void chargerEtapes();
    void SubCombos();
    void configurerGrille1();

    // Timers.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();

    // Digit boxes.
    void Text7_Change();
    void Text8_Change();
    void Text9_Change();
    void Text10_Change();
    void Text13_Change();
    void Text14_Change();
    void Text15_Change();
    void Text16_Change();
    void Text17_Change();
    void Text18_Change();
    void Text7_GotFocus();
    void Text13_GotFocus();
    void rejeter(QLineEdit *boite);
    void aller(QWidget *controle);
    void viderRangee(const QList<QLineEdit *> &rangee, QLineEdit *premiere);
    void eclaterHeure();
    void eclaterDate();
    bool dateRefusee(const QString &date);
    QString TexteHeureSaisie() const;
    QString TexteDateSaisie() const;
    void SubRazDateHeure();
    void SubControleDonnee();

    // Bound boxes.
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Text4_Change();
    void Text5_Change();
    void Text6_Change();
    void limiter(QLineEdit *boite, int limite);

    // Command helpers.
    void erreurEnregistrement();
    void conseil();
    void etatConsultation();
    void refuserSuppression();
    void donnerFocus(QWidget *controle);
    void decharger();
    void arreterMinuteries();

    Ui::FrmXOL ui;
    SourceDonnees Data1;
    // The two purge frames: their lists, choices and commands.
    CadresPurge *m_purges = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;
    QTimer Timer5;

    const QString m_carnet;
    QString SautLigne;
    QString Chemin;
    int RazEnCours = 0;
    int NouvelleFiche = 0;
    QString Donnee;
    int ErreurDonnee = 0;

    QList<QLineEdit *> m_rangeeHeure;
    QList<QLineEdit *> m_rangeeDate;
    // The remark as last seen: a plain-text box signals even when set to the same text.
    QString m_remarque;
    bool m_decharge = false;
};
