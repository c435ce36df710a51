#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;
class SourceDonnees;
namespace Ui {
class FrmXOL;
}

// The two purge frames of the entry window: the nine date lists, their choice
// handlers and range test, and the two "Supprimer..." commands, which run the
// purge walks on the window's data source.
class CadresPurge : public QObject
{
    Q_OBJECT

public:
    CadresPurge(QWidget *fenetre, Ui::FrmXOL &ui, SourceDonnees &donnees, QTimer &timer4,
                QObject *parent = nullptr);

    // Fills the nine lists, keeping the texts they show.
    void SubCombos();

    void cmdAnterieur_Click();
    void cmdCompris_Click();

    // The texts of the latest choice.
    QString JourSelection;
    QString MoisSelection;
    QString AnneeSelection;

private:
    static void laisserTaper(QComboBox *liste);
    void choix(QComboBox *jour, QComboBox *mois, QComboBox *annee, QPushButton *aActiver);
    void SubControleDate();
    // The closing steps of both commands.
    void fin();

    QWidget *m_fenetre;
    Ui::FrmXOL &ui;
    SourceDonnees &m_donnees;
    QTimer &m_timer4;
    const QString SautLigne = QStringLiteral("\r\n");
};
