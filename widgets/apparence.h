#pragma once

class QWidget;

// How the program's windows look and where they open.
namespace Apparence {

// A main window: fixed single border, no maximise box, light grey background
// with black text.
void fenetreFixe(QWidget *fenetre);

// Centres a window on its screen, with its top at 1/diviseur of the free height.
void placer(QWidget *fenetre, int diviseur = 2);

} // namespace Apparence
