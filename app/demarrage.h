#pragma once

class QApplication;

// What the program sets up before its first window: its names, its icon, the
// French locale and translations, and the fonts that the layout names.
class Demarrage
{
public:
    static void preparer(QApplication &application);
};
