#pragma once

#include "ui_frmsem.h"

#include "store/sourcedonnees.h"

#include <QWidget>
#include <array>

class QLabel;
class QTableView;

// The weekly planner: seven day panes from a first day, a calendar, the
// navigation "<<", ">>", "Aujourd'hui", and the commands to the other windows.
class FrmSem : public QWidget
{
    Q_OBJECT

public:
    explicit FrmSem(QWidget *parent = nullptr);

    // The load (E35 on failure), the showing, then the first read of the panes.
    void charger();

    // The seven titles from the program's date.
    void SubDate();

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

    QLabel *titre(int k) const { return m_titres.at(k - 1); }
    QTableView *grille(int k) const { return m_grilles.at(k - 1); }
    SourceDonnees *source(int k) { return &m_sources.at(k - 1); }
    qint64 dateDecalee() const { return DateDecalee; }

    // The week caption of a first day.
    static QString titreSemaine(const QDate &premierJour);

protected:
    void closeEvent(QCloseEvent *evenement) override;
    void changeEvent(QEvent *evenement) override;

private:
    void configurerFenetre();
    void connecterCommandes();
    void chargerEtapes();
    // Reads the seven panes; false when it failed (reported as E35).
    bool lectureAutomatique();
    void ecrireTitre(int k, const QString &texte);
    void regleTitre(int k);
    void decalage(const QDate &premierJour);
    void relireListes();
    void decharger();

    Ui::FrmSem ui;
    QString SautLigne;
    QString Chemin;
    QString DateReelle;
    qint64 DateDecalee = 0;
    std::array<QLabel *, 7> m_titres{};
    std::array<QTableView *, 7> m_grilles{};
    std::array<SourceDonnees, 7> m_sources;
    bool m_zoomChargeParMoi = false;
};
