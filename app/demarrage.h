// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

// What the program sets up before its first window: its names, its icon, the
// French locale, and the fonts that the layout names; then Qt's own French
// texts, which the first message box needs.
class Demarrage
{
public:
    static void preparer(QApplication &application);
    // Installs Qt's French translations once.
    static void traduire(QApplication &application);
};
