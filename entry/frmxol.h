#pragma once

#include "ui_frmxol.h"

#include "store/sourcedonnees.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>

class CadresPurge;
class QLineEdit;

// --- the digit boxes' rules, without a window ---------------------------------

// The value a digit box's rules test: the number its leading digits give
// (blanks before them skipped); an empty text, a blank or a letter gives 0.
int ValeurChiffre(const QString &texte);

// True only for one of the ten texts "0" to "9" (what SubControleDonnee accepts).
bool ChiffreSeul(const QString &texte);

// The n-th character as the digit split takes it: the last of the first n
// characters, so a shorter text gives its last one and an empty text nothing.
QString CaractereNo(const QString &texte, int n);
// The second-to-last character: the first of the last two.
QString AvantDernierCaractere(const QString &texte);
QString DernierCaractere(const QString &texte);

// The time and the date that the digit boxes spell, through the format service:
// "hh:mm:00" and "dd/mm/yy" when every box holds a digit; a text that names no
// time or no day comes back as it was built ("::00", "//", "31/04/99").
QString TexteHeureDesChiffres(const std::array<QString, 4> &chiffres);
QString TexteDateDesChiffres(const std::array<QString, 6> &chiffres);

// The length of a text as a limit counts it: a line break is two characters.
int LongueurSaisie(const QString &texte);
// The text cut to that many characters as the limit counts them (a line break
// that would be split in two is dropped whole).
QString CouperSaisie(const QString &texte, int limite);

// The appointment entry window: a record form over every appointment, the time
// and date typed digit by digit, the new, save and delete commands, and the two
// purge frames.
class FrmXOL : public QWidget
{
    Q_OBJECT

public:
    explicit FrmXOL(QWidget *parent = nullptr);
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
    void Data1_Validate(int action, int save);
    void DBGrid1_Click();

    SourceDonnees *donnees() { return &Data1; }
    CadresPurge *purges() { return m_purges; }

protected:
    void closeEvent(QCloseEvent *evenement) override;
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
