// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "impression/miseenpagesemaine.h"
#include "store/semaine.h"

#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// The week on paper, laid out like the planner (MiseEnPageSemaine: what goes
// on which page, where) and painted a page at a time: the week caption at
// the top, seven columns titled as the day panes (Saturday and Sunday in the
// panes' dark red), each holding its day's appointments in its pane's order:
// time and title, place, telephone, and the remark's first line in a smaller
// face, every text wrapped to its column, all in the planner's Comic face. A
// day longer than its column goes on over the next pages: its column ends
// with "à suivre page N" and goes on under "(suite de la page N)"; each page
// then says which of how many it is.
class PageSemaine
{
public:
    explicit PageSemaine(Semaine semaine);

    // A4 landscape with 10 mm margins: the page of a PDF file. A printer keeps
    // its own paper and takes the orientation and margins.
    static QPageLayout miseEnPage();

    // Paints the week on the device, whose page layout is as the caller set
    // it, one page after another; the number of pages. Throws Erreur when the
    // device cannot be painted on or refuses a new page.
    int imprimer(QPagedPaintDevice &appareil) const;

    // The week of the book as a PDF file, written under a temporary name and
    // renamed over the file only once whole: a failure leaves no half file
    // and any older file as it was. Throws Erreur.
    static void ecrirePdf(const Semaine &semaine, const QString &fichier);

    // The marks of a day cut between two pages.
    static QString texteASuivre(int page) { return MiseEnPageSemaine::texteASuivre(page); }
    static QString texteSuite(int page) { return MiseEnPageSemaine::texteSuite(page); }

private:
    // One page of the week laid out, on a painter begun on the device.
    static void dessinerPage(QPainter &peintre, const MiseEnPageSemaine &mise, int page);

    Semaine m_semaine;
};
