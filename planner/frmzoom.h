#pragma once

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
    // The zoom over the book at that path.
    explicit FrmZoom(const QString &carnet, QWidget *parent = nullptr);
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

    QLabel *titre(int k) const { return m_titres.at(k - 1); }
    QTableView *grille(int k) const { return m_grilles.at(k - 1); }
    SourceDonnees *source(int k) { return &m_sources.at(k - 1); }

signals:
    // The zoom is hidden again: the planner comes back.
    void fermee();
    // The close box: the zoom has run its closing step and is going; its next
    // use loads a new one.
    void dechargee();

protected:
    void closeEvent(QCloseEvent *evenement) override;
    void changeEvent(QEvent *evenement) override;
    // Shown, the window follows what other programs write to the book.
    void showEvent(QShowEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;

private:
    void configurerFenetre();
    void SubDateZoom();
    void fermer();

    const std::unique_ptr<Ui::FrmZoom> ui;
    const QString m_carnet;
    std::array<QLabel *, 7> m_titres{};
    std::array<QTableView *, 7> m_grilles{};
    std::array<SourceDonnees, 7> m_sources;
};
