// SPDX-License-Identifier: GPL-3.0-or-later
#include "impression/pagesemaine.h"

#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/fichierentier.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace {

// Paints a week on a paged device, and can send that painting to a PDF file. The PDF route opens
// its output, fixes the page layout, then runs the same page loop as a device given by a caller.
// The layout is computed once per run from the device as it then stands, so paper and margins must
// be set beforehand; each page is drawn from that one layout. Failures leave as Erreur.
constexpr qreal MargeMm = 10;

const QColor Encre(0x00, 0x00, 0x00);
const QColor Gris(0x80, 0x80, 0x80);
const QColor GrisClair(0xC8, 0xC8, 0xC8);

void dessiner(QPainter &peintre, const MiseEnPageSemaine::Texte &texte, const QPointF &position)
{
    peintre.setPen(texte.couleur());
    texte.mise().draw(&peintre, position);
}

Erreur erreurEcriture(const QString &fichier, const QString &raison)
{
    // Both values go in by one arg call, so a "%2" inside the file's name stays as it is instead
    // of taking the reason.
    return Erreur(Erreur::FichierIntrouvable,
                  QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(fichier, raison));
}

} // namespace

PageSemaine::PageSemaine(Semaine semaine) : m_semaine(std::move(semaine)) {}

QPageLayout PageSemaine::miseEnPage()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(MargeMm, MargeMm, MargeMm, MargeMm), QPageLayout::Millimeter);
}

int PageSemaine::imprimer(QPagedPaintDevice &appareil) const
{
    QPainter peintre;
    if (!peintre.begin(&appareil))
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("L'impression n'a pas pu commencer."));
    const MiseEnPageSemaine mise(m_semaine, appareil);
    for (int page = 0; page < mise.pages(); ++page) {
        // Beginning the painter already opens the first page: three pages take two calls to
        // newPage, and one more at page 0 would leave a blank sheet in front.
        if (page > 0 && !appareil.newPage())
            throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("La page %1 n'a pas pu être commencée.").arg(page + 1));
        dessinerPage(peintre, mise, page);
    }
    // Ends the painting while the device is still there to finish its output; on a throw the
    // painter's destructor does it.
    peintre.end();
    return mise.pages();
}

void PageSemaine::dessinerPage(QPainter &peintre, const MiseEnPageSemaine &mise, int page)
{
    const MiseEnPageSemaine::Mesures &m = mise.mesures();
    dessiner(peintre, mise.legende(), QPointF(0, 0));
    if (const QString numero = mise.numero(page); !numero.isEmpty()) {
        peintre.setFont(mise.policeNumero());
        peintre.setPen(Encre);
        peintre.drawText(mise.cadreNumero(), Qt::AlignRight | Qt::AlignVCenter, numero);
    }

    // The grid: a frame, the columns, a rule under the titles.
    peintre.setPen(QPen(Gris, 0.25 * m.mm));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawRect(QRectF(0, m.hautTitres, m.largeur, m.hauteur - m.hautTitres));
    // Six inner lines part the seven columns; the frame gives the two outer edges.
    for (int k = 1; k < 7; ++k)
        peintre.drawLine(QPointF(k * m.colonne, m.hautTitres), QPointF(k * m.colonne, m.hauteur));
    peintre.drawLine(QPointF(0, m.ligneTitres), QPointF(m.largeur, m.ligneTitres));

    for (int k = 0; k < 7; ++k) {
        dessiner(peintre, mise.titre(k), mise.positionTitre(k));
        const MiseEnPageSemaine::Colonne &colonne = mise.colonne(page, k);
        // Set again for each day, since drawing the title has just changed the pen and drawText
        // uses the painter's own font.
        peintre.setFont(mise.policeMarque());
        peintre.setPen(Gris);
        if (!colonne.suite.isEmpty())
            peintre.drawText(mise.cadreSuite(k), Qt::AlignLeft | Qt::AlignVCenter, colonne.suite);
        if (!colonne.aSuivre.isEmpty())
            peintre.drawText(mise.cadreASuivre(k), Qt::AlignRight | Qt::AlignVCenter, colonne.aSuivre);
        const qreal gauche = mise.gauche(k);
        peintre.setPen(QPen(GrisClair, 0.15 * m.mm));
        for (const qreal y : colonne.filets)
            peintre.drawLine(QPointF(gauche, y), QPointF(gauche + m.texte, y));
        for (const MiseEnPageSemaine::Ligne &l : colonne.lignes) {
            const MiseEnPageSemaine::Texte &texte = mise.textes(k, l.rendezVous)[l.texte];
            peintre.setPen(texte.couleur());
            // The line alone, its top at its place: a text taller than a page
            // is drawn a run of lines on each.
            const QTextLine ligne = texte.ligne(l.ligne);
            // A line draws itself at the given point plus its own place in the text. Taking its y
            // away cancels that: a line at 300 in its text, wanted at 50, is drawn from -250 and
            // lands on 50.
            ligne.draw(&peintre, l.position - QPointF(0, ligne.y()));
        }
    }
}

void PageSemaine::ecrirePdf(const Semaine &semaine, const QString &fichier)
{
    // A pipe or /dev/null takes the PDF as a stream; a regular file is replaced whole.
    FichierEntier sortie(fichier, FichierEntier::Flux::Permis);
    if (!sortie.ouvrir())
        throw erreurEcriture(fichier, sortie.raison());
    {
        // The writer lives in its own block so that it is finished and gone before the file is
        // validated; nothing is written after that check.
        QPdfWriter pdf(&sortie);
        pdf.setPageLayout(miseEnPage());
        pdf.setTitle(TitreSemaine(semaine.premierJour()));
        pdf.setCreator(QStringLiteral("Xol"));
        PageSemaine(semaine).imprimer(pdf);
    }
    // The PDF engine does not look at what its writes answer: the file does.
    if (!sortie.valider())
        throw erreurEcriture(fichier, sortie.raison());
}
