#pragma once

#include "store/sourcedonnees.h"

#include <QObject>
#include <array>

class QLabel;
class QTableView;
struct OptionsGrille;

// The seven days that the planner and its zoom show side by side: for each,
// a title, a grid and a data source on its day view (the program's date, then
// one to six days after). It follows the window it belongs to: shown, the
// seven sources take in what other programs write as it happens; activated,
// they look for it at once. Its window owns it (not as a child: the sources
// go before the window's controls).
class SeptJours : public QObject
{
    Q_OBJECT

public:
    SeptJours(QWidget *fenetre, const std::array<QLabel *, 7> &titres, const std::array<QTableView *, 7> &grilles);

    // Day k counted from 0.
    std::array<QLabel *, 7> &titres() { return m_titres; }
    std::array<QTableView *, 7> &grilles() { return m_grilles; }
    std::array<SourceDonnees, 7> &sources() { return m_sources; }

    // The book of the seven sources, and their grids set out.
    void ouvrir(const QString &carnet, const OptionsGrille &options);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    QWidget *m_fenetre;
    std::array<QLabel *, 7> m_titres;
    std::array<QTableView *, 7> m_grilles;
    std::array<SourceDonnees, 7> m_sources;
};
