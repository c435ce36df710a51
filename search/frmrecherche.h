// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"
#include "store/recherche.h"
#include "store/suividirect.h"
#include "widgets/annulation.h"

#include <QDate>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class Connexion;
namespace Ui {
class FrmRecherche;
}

// The search window ("Rechercher"): a text field and, under it, the
// appointments whose every word typed starts a word of their title, place,
// telephone or remark, those of today and after first, then the past ones,
// newest first; their count. The list follows the book: what this program or
// another one writes shows without anything typed again.
class FrmRecherche : public QWidget
{
    Q_OBJECT

public:
    // At most this many appointments in the list; the count says how many match.
    static constexpr int NombreAffiche = 200;

    // The window over that book.
    explicit FrmRecherche(const Carnet &carnet, QWidget *parent = nullptr);
    ~FrmRecherche() override;

    // Shown, brought forward, the field focused with its text selected.
    void montrer();

signals:
    // Enter or a double click on a result.
    void rendezVousChoisi(qint64 cle, const QDate &jour);
    // The window is going (closed): its next use makes a new one.
    void dechargee();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;
    void showEvent(QShowEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;

private:
    void configurerFenetre();
    void ouvrirCarnet();
    void connecterCommandes();

    // Reads the list again for the text in the field.
    void chercher();
    void afficher(const Recherche::Resultat &resultat);
    // The whole count of a list shown before it was counted.
    void compter();
    void choisir();

    const std::unique_ptr<Ui::FrmRecherche> ui;
    const Carnet m_carnet;
    std::shared_ptr<Connexion> m_connexion;
    std::unique_ptr<Recherche> m_recherche;
    // A write announced: the list is read again once the step that wrote is over.
    QTimer m_relecture;
    // A list of short words is shown first and counted just after, unless
    // the next keystroke comes first.
    QTimer m_comptage;
    std::optional<SuiviDirect::Retenue> m_retenue;  // while shown
    // Ctrl+Z, Ctrl+Y: the book's undo and redo, the window having nothing
    // typed into the book (nor a context menu) of its own; the field keeps
    // Qt's undo of its text.
    Annulation m_annulation{this, [] { return false; }};
};
