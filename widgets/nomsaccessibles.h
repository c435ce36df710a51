// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAbstractButton;
class QTableView;

// The names a screen reader gives the controls that change with the day shown.
class NomsAccessibles
{
public:
    // A day pane's grid and its "+" command, after the pane's title
    // ("Lundi 14 décembre 2026"): "Rendez-vous du lundi 14 décembre 2026".
    static void nommerJour(QTableView *grille, QAbstractButton *zoom, const QString &titre);
};
