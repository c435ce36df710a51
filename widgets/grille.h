// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <array>
#include <span>

#include "store/champs.h"

class QTableView;
class SourceDonnees;

// The look and behaviour of a data grid (DBGrid): six columns bound to the
// data source's fields, widths in twips, one line a row.
struct OptionsGrille {
    std::array<int, NbColonnes> largeursTwips{};
    // Day, time and telephone centred, texts at the left.
    std::array<Qt::Alignment, NbColonnes> alignements{Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft,
                                                      Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    bool entetes = true;        // a heading row with the field names
    bool selecteurs = false;    // record selectors at the left of each row
    bool lignesRedimensionnables = false;
    bool bordure = true;
    bool defilementSiBesoin = false;  // scroll bars only when needed (else both always)
    bool barreHorizontale = true;
    QFont police;
    QColor fond = QColor(0xFF, 0xFF, 0x00);
    QColor texte;  // invalid: the system's window text colour
};

// Binds the grid to the data source and applies the options. Rows the grid
// cannot read are reported once (E35), after the paint that met them.
void configurerGrille(QTableView *grille, SourceDonnees *source, const OptionsGrille &options);

// Background and text colours of a grid (the planner's weekend panes).
void colorerGrille(QTableView *grille, const QColor &fond, const QColor &texte);

// Writes what was typed into each source now, before another window reads the
// book; a failure is reported as E30 and the source keeps its edit.
void ecrireModifications(std::span<SourceDonnees> sources);

// Twips to pixels (15 twips a pixel).
constexpr int pixels(int twips) { return (twips + 7) / 15; }
