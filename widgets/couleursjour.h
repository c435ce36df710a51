// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The colours of the day panes: yellow grids, and on Saturday and Sunday a
// dark red grid with white text under a dark red title. The printed week
// takes its weekend titles from here too.
namespace CouleursJour {
inline const QColor RougeFonce(0x80, 0x00, 0x00);
inline const QColor Blanc(0xFF, 0xFF, 0xFF);
inline const QColor Jaune(0xFF, 0xFF, 0x00);

inline bool estWeekEnd(int jourDeSemaine) { return jourDeSemaine >= 6; }
} // namespace CouleursJour
