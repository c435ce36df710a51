// SPDX-License-Identifier: GPL-3.0-or-later
#include "planner/apercusemaine.h"

#include "impression/pagesemaine.h"
#include "store/erreur.h"
#include "store/semaine.h"
#include "widgets/codesrapport.h"
#include "widgets/messages.h"

// Prepares a printer for the week's landscape page and repaints the week each time the preview
// dialog asks. The printer is set before the dialog is built on it, then each paint request runs
// the full layout and painting on the printer it hands over.
ImprimanteApercu::ImprimanteApercu(const QString &nom)
{
    // Without a printer of its own (a PDF file), the page is A4.
    if (imprimante.outputFormat() == QPrinter::PdfFormat)
        imprimante.setPageSize(PageSemaine::miseEnPage().pageSize());
    imprimante.setPageOrientation(QPageLayout::Landscape);
    imprimante.setPageMargins(PageSemaine::miseEnPage().margins(), QPageLayout::Millimeter);
    imprimante.setDocName(nom);
}

ApercuSemaine::ApercuSemaine(std::shared_ptr<const Semaine> semaine, const QString &titre, QWidget *parent)
    : ImprimanteApercu(titre), QPrintPreviewDialog(&imprimante, parent), m_semaine(std::move(semaine))
{
    setObjectName(QStringLiteral("apercuSemaine"));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ApercuSemaine::peindre);
}

void ApercuSemaine::peindre(QPrinter *imprimante) const
{
    try {
        // Laid out afresh at each request, because new paper changes the measures. Erreur is
        // caught here so that it does not pass through Qt's signal delivery.
        PageSemaine(*m_semaine).imprimer(*imprimante);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E39, e.numero(), e.description(), QStringLiteral("Erreur d'impression."));
    }
}
