// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;
class QPushButton;
class SourceDonnees;
namespace Ui {
class CadresPurge;
}

// The two purge frames of the entry window (Frame1 and Frame2): the nine date
// lists, their choice handlers and range test, and the two "Supprimer..."
// commands, which run the purge walks on the window's data source.
class CadresPurge : public QWidget
{
    Q_OBJECT

public:
    // Which command ran.
    enum class Purge { Anterieure, Comprise };

    explicit CadresPurge(QWidget *parent = nullptr);
    ~CadresPurge() override;

    // The data source whose record set the purge walks delete from.
    void lierSource(SourceDonnees *donnees);
    // The lists and commands in the order Tab reaches them (its form's tab stops).
    QList<QWidget *> ordreTabulation() const;

    // With a reason (a book its server lets this user read only), both frames
    // closed and saying why; empty: open again.
    void refuserPurges(const QString &raison);

    // Fills the nine lists, keeping the texts they show.
    void SubCombos();

    // The texts of the latest choice.
    QString JourSelection;
    QString MoisSelection;
    QString AnneeSelection;
    // The last year of the year lists, set when they are filled.
    int m_derniereAnnee = 2029;

signals:
    // A purge command has run, whatever it deleted or reported.
    void purgeTerminee(CadresPurge::Purge purge);

private:
    void brancherListes();
    static void laisserTaper(QComboBox *liste);
    void choix(QComboBox *jour, QComboBox *mois, QComboBox *annee, QPushButton *aActiver);
    void SubControleDate();
    void cmdAnterieur_Click();
    void cmdCompris_Click();
    // A purge done is a step of the book's history: undone, its archive goes back.
    void noterPurge(const QString &nom, const QString &archive);

    const std::unique_ptr<Ui::CadresPurge> ui;
    SourceDonnees *m_donnees = nullptr;
};
