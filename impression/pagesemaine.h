#pragma once

#include "store/semaine.h"

#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

// The week on paper, laid out like the planner: the week caption at the top,
// seven columns titled as the day panes (Saturday and Sunday in the panes'
// dark red), each holding its day's appointments in its pane's order: time
// and title, place, telephone, and the remark's first line in a smaller face,
// every text wrapped to its column, all in the planner's Comic face. A day
// longer than its column goes on over the next pages: its column ends with
// "à suivre page N" and goes on under "(suite de la page N)"; each page then
// says which of how many it is. An appointment keeps to one page unless it is
// taller than a column: it then goes on over the next ones, line by line.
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
    static QString texteASuivre(int page) { return QStringLiteral("à suivre page %1").arg(page); }
    static QString texteSuite(int page) { return QStringLiteral("(suite de la page %1)").arg(page); }

private:
    Semaine m_semaine;
};
