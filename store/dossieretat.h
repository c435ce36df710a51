// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Xol's folder of the user's state (what the program keeps between its runs
// and may lose without harm: what was reminded, the sync's progress and
// lock): $XDG_STATE_HOME/xol, by default ~/.local/state/xol. Qt 6.4 has no
// state location of its own.
QString dossierEtatXol();
