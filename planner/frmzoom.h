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
class FrmZoom;
}

// One day of the planner enlarged: seven titles and seven grids, all hidden
// but the one the planner's "+" shows. Closing it brings the planner back.
class FrmZoom : public QWidget
{
    Q_OBJECT

public:
    // The zoom over that book.
    explicit FrmZoom(const Carnet &carnet, QWidget *parent = nullptr);
    ~FrmZoom() override;

    // Load: placement, data sources, column widths, titles. Failures are
    // reported as E35; the seven lists are read afterwards (lireListes).
    void charger();
    // Re-reads the seven lists (Data1 to Data7, in order) as they stand in
    // the week from that day; throws Erreur.
    void lireListes(const QDate &premierJour);
    // Shows day k (1 to 7) with the given title, its list read again at that
    // day (a failure is reported as E35 and the day shows what it held).
    void montrerJour(int k, const QDate &jour, const QString &titre);

    QLabel *titre(int k) const { return m_jours->titres().at(k - 1); }
    QTableView *grille(int k) const { return m_jours->grilles().at(k - 1); }
    SourceDonnees *source(int k) { return &m_jours->sources().at(k - 1); }

signals:
    // "Compte de synchronisation…" of a day's context menu.
    void compteDemande();
    // The zoom is hidden again: the planner comes back.
    void fermee();
    // The close box: the zoom has run its closing step and is going; its next
    // use loads a new one.
    void dechargee();

protected:
    void closeEvent(QCloseEvent *evenement) override;

private:
    void configurerFenetre();
    void SubDateZoom();
    void fermer();

    const std::unique_ptr<Ui::FrmZoom> ui;
    const Carnet m_carnet;
    // The seven titles, grids and data sources, made with the form; they go
    // with the window, before its controls.
    std::unique_ptr<SeptJours> m_jours;
};
