// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QSize>
#include <QStringList>

class QWidget;

// How the program's windows look and where they open.
namespace Apparence {

// A main window: fixed single border, no maximise box, light grey background
// with black text; every colour it and its controls draw with is its own, so
// that a desktop's palette (a dark theme) changes none.
void fenetreFixe(QWidget *fenetre);

// The program's style: the desktop's, except that the calendar's month arrows
// are always Qt's own images. Qt would first look for them in the desktop's
// icon theme, reading the theme's whole index before the first window shows
// (10 ms of a 100 ms start), to find none in the themes a bare desktop has.
void installerStyle();

// An icon made of PNG images, one per size, read as PNG straight away: letting
// Qt guess the format loads every image plugin first (a millisecond at start).
// Null if one of them cannot be read.
QIcon iconePng(const QStringList &images);

// The same icon, each image read only when a pixmap its size is asked for:
// Qt would pick that image among the sizes given, so a screen that draws the
// icon at one size reads one image (the calendar's arrows come in three, the
// largest of 128 px). The images' sizes must be given, smallest first.
QIcon iconePngADemande(const QList<QPair<QSize, QString>> &images);

// Centres a window on its screen, with its top at 1/diviseur of the free
// height, then moves it inside the screen's available area where it would
// run off: wholly when it fits, else its top-left corner.
void placer(QWidget *fenetre, int diviseur = 2);

} // namespace Apparence
