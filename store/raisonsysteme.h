// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The system's reason for a failed file call (errno), in French: Xol's
// messages are French, and the C library's texts follow the machine's locale.
QString raisonSysteme(int numero);

// The same for a file that would not open or read: a folder given as a file is
// named so (the system may have said nothing). numero is errno as the failed
// call left it.
QString raisonFichier(const QString &chemin, int numero);
