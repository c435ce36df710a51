// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/grille.h"

#include "widgets/deleguegrille.h"

#include "widgets/messages.h"
#include "binding/liaisonsource.h"
#include "store/modelegrille.h"
#include "store/sourcedonnees.h"
#include "widgets/codesrapport.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QTableView>

namespace {

// The dark grey lines between a grid's rows and columns. A style sheet draws
// them too, but costs milliseconds a grid at every start and every week moved.
class StyleGrille : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *retour) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(qRgb(0x80, 0x80, 0x80));
        return QProxyStyle::styleHint(hint, option, widget, retour);
    }
};

QStyle *styleGrille()
{
    static QPointer<StyleGrille> style;
    if (!style) {
        style = new StyleGrille;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void configurerGrille(QTableView *grille, SourceDonnees *source, const OptionsGrille &options)
{
    // Headers hidden before the model and the font arrive: a hidden header's
    // size is never measured, and measuring each one's sections costs a start.
    QHeaderView *colonnes = grille->horizontalHeader();
    QHeaderView *lignes = grille->verticalHeader();
    colonnes->setVisible(options.entetes);
    lignes->setVisible(options.selecteurs);
    ModeleGrille *modele = source->modele();
    for (int c = 0; c < NbColonnes; ++c)
        modele->setAlignement(c, options.alignements[c] | Qt::AlignVCenter);
    modele->setSelecteurs(options.selecteurs);
    LiaisonSource::de(source)->lierGrille(grille);
    grille->setItemDelegate(new DelegueGrille(grille));
    // Rows that cannot be read show empty and are reported as any failed read
    // of the windows is; queued, since the failure comes from inside a paint.
    QObject::connect(
        modele, &ModeleGrille::lectureEchouee, grille,
        [](int numero, const QString &description) {
            Messages::rapport(CodesRapport::E35, numero, description, QStringLiteral("Erreur chargement."));
        },
        Qt::QueuedConnection);

    grille->setStyle(styleGrille());
    grille->setFont(options.police);
    colonnes->setFont(options.police);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->setSelectionBehavior(QAbstractItemView::SelectItems);
    grille->setWordWrap(false);
    // Narrow columns cut their text rather than hide it behind an ellipsis.
    grille->setTextElideMode(Qt::ElideNone);
    grille->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    grille->setFrameShape(options.bordure ? QFrame::Box : QFrame::NoFrame);
    grille->setGridStyle(Qt::SolidLine);

    colonnes->setSectionResizeMode(QHeaderView::Interactive);
    colonnes->setHighlightSections(false);
    colonnes->setStretchLastSection(false);
    colonnes->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // One line a row; fixed sizes keep a grid of a million rows cheap.
    const int hauteur = QFontMetrics(options.police).height() + 4;
    lignes->setMinimumSectionSize(hauteur);
    lignes->setDefaultSectionSize(hauteur);
    lignes->setSectionResizeMode(options.lignesRedimensionnables ? QHeaderView::Interactive
                                                                 : QHeaderView::Fixed);
    if (options.selecteurs) {
        lignes->setFixedWidth(14);
        lignes->setDefaultAlignment(Qt::AlignCenter);
    }

    const auto politique = options.defilementSiBesoin ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    grille->setVerticalScrollBarPolicy(politique);
    grille->setHorizontalScrollBarPolicy(options.barreHorizontale ? politique : Qt::ScrollBarAlwaysOff);
    grille->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    for (int c = 0; c < NbColonnes; ++c)
        grille->setColumnWidth(c, pixels(options.largeursTwips[c]));
    colorerGrille(grille, options.fond, options.texte);
}

void colorerGrille(QTableView *grille, const QColor &fond, const QColor &texte)
{
    QPalette palette = grille->palette();
    palette.setColor(QPalette::Base, fond);
    palette.setColor(QPalette::Text, texte.isValid() ? texte : grille->style()->standardPalette().color(QPalette::WindowText));
    palette.setColor(QPalette::AlternateBase, fond);
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    grille->setPalette(palette);
}

void ecrireModifications(std::span<SourceDonnees> sources)
{
    for (SourceDonnees &source : sources) {
        try {
            source.ecrireModifications();
        } catch (const Erreur &e) {
            Messages::rapport(CodesRapport::E30, e.numero(), e.description(),
                              QStringLiteral("Erreur d'enregistrement."));
        }
    }
}
