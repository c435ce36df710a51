#include "impression/pagesemaine.h"

#include "store/champs.h"
#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/fichierentier.h"
#include "widgets/couleursjour.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <array>
#include <memory>
#include <vector>

namespace {

// The planner's face; fontconfig gives Comic Neue where Comic Sans MS is missing.
const QString Police = QStringLiteral("Comic Sans MS");

constexpr qreal MargeMm = 10;
constexpr qreal RetraitMm = 1.5;     // between a column's edge and its texts
constexpr qreal EcartMm = 1.4;       // between two appointments
constexpr qreal TitreMaxPt = 10.5;   // day titles, made smaller until the longest fits
constexpr qreal TitreMinPt = 7;

const QColor Encre(0x00, 0x00, 0x00);
const QColor Gris(0x80, 0x80, 0x80);
const QColor GrisClair(0xC8, 0xC8, 0xC8);
const QColor Remarque(0x40, 0x40, 0x40);

QFont police(qreal points, bool gras = false, bool italique = false)
{
    QFont f(Police);
    f.setPointSizeF(points);
    f.setBold(gras);
    f.setItalic(italique);
    return f;
}

// A text laid out over as many lines as its width needs; a word longer than
// the width is broken where it must be, never cut.
class Paragraphe
{
public:
    Paragraphe(const QString &texte, const QFont &f, qreal largeur, const QPaintDevice *appareil,
               const QColor &couleur = Encre, int debutGras = 0)
        : m_mise(std::make_unique<QTextLayout>(texte, f, appareil)), m_couleur(couleur)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_mise->setTextOption(option);
        if (debutGras > 0) {
            QTextLayout::FormatRange gras;
            gras.start = 0;
            gras.length = debutGras;
            gras.format.setFontWeight(QFont::Bold);
            m_mise->setFormats({gras});
        }
        m_mise->beginLayout();
        for (QTextLine ligne = m_mise->createLine(); ligne.isValid(); ligne = m_mise->createLine()) {
            ligne.setLineWidth(largeur);
            ligne.setPosition(QPointF(0, m_hauteur));
            m_hauteur += ligne.height();
        }
        m_mise->endLayout();
    }

    qreal hauteur() const { return m_hauteur; }
    int nombreLignes() const { return m_mise->lineCount(); }
    qreal hauteurLigne(int j) const { return m_mise->lineAt(j).height(); }

    // Line j alone, its top at position: a text taller than a page is drawn
    // a run of lines on each.
    void dessinerLigne(QPainter &peintre, int j, const QPointF &position) const
    {
        peintre.setPen(m_couleur);
        const QTextLine ligne = m_mise->lineAt(j);
        ligne.draw(&peintre, position - QPointF(0, ligne.y()));
    }

    void dessiner(QPainter &peintre, const QPointF &position) const
    {
        peintre.setPen(m_couleur);
        m_mise->draw(&peintre, position);
    }

private:
    std::unique_ptr<QTextLayout> m_mise;
    QColor m_couleur;
    qreal m_hauteur = 0;
};

// One line of an appointment as printed: in which of its texts, which line
// of it, how far from the appointment's top.
struct LigneBloc {
    int paragraphe = 0;
    int ligne = 0;
    qreal haut = 0;
    qreal hauteur = 0;
};

// One appointment in its column: its texts one under the other.
struct Bloc {
    std::vector<Paragraphe> paragraphes;
    std::vector<LigneBloc> lignes;
    qreal hauteur = 0;
};

// Where a day's column begins on a page: an appointment and the first of its
// lines there (not 0 only for one taller than a column, which goes on over
// the next pages).
struct Position {
    int bloc = 0;
    int ligne = 0;
};

// "10:30" for a time on the minute, the stored text otherwise.
QString heureImprimee(const QString &heure)
{
    return heure.size() == 8 && heure.endsWith(QLatin1String(":00")) ? heure.left(5) : heure;
}

Bloc bloc(const RendezVousDuJour &r, qreal largeur, const QPaintDevice *appareil)
{
    Bloc b;
    const QString heure = heureImprimee(r.heure.trimmed());
    const QString libelle = r.libelle.trimmed();
    QString premiere = heure;
    if (!libelle.isEmpty())
        premiere += (premiere.isEmpty() ? QString() : QStringLiteral("  ")) + libelle;
    if (!premiere.isEmpty())
        b.paragraphes.emplace_back(premiere, police(8), largeur, appareil, Encre, int(heure.size()));
    for (const QString &texte : {r.lieu.trimmed(), r.telephone.trimmed()})
        if (!texte.isEmpty())
            b.paragraphes.emplace_back(texte, police(8), largeur, appareil);
    // The remark's first line only: the page is the week at a glance.
    const QString remarque = premiereLigne(r.remarque);
    if (!remarque.isEmpty())
        b.paragraphes.emplace_back(remarque, police(6.5, false, true), largeur, appareil, Remarque);
    for (int p = 0; p < int(b.paragraphes.size()); ++p)
        for (int j = 0; j < b.paragraphes[p].nombreLignes(); ++j) {
            const qreal h = b.paragraphes[p].hauteurLigne(j);
            b.lignes.push_back({p, j, b.hauteur, h});
            b.hauteur += h;
        }
    return b;
}

// Where each page of a day whose column holds hauteur begins, each page
// taking the appointments that fit whole and keeping room for its "à suivre"
// mark. An appointment taller than what a column has left goes to the next
// page; one that does not fit a column of its own either (a text of
// thousands of characters written by another program) fills it line by line
// and goes on over the next pages, never past the column's foot.
std::vector<Position> couper(const std::vector<Bloc> &blocs, qreal hauteur, qreal ecart, qreal marque)
{
    std::vector<Position> debuts;
    const int n = int(blocs.size());
    Position p;
    while (p.bloc < n) {
        debuts.push_back(p);
        qreal pris = 0;
        bool premier = true;
        while (p.bloc < n) {
            const Bloc &b = blocs[p.bloc];
            const qreal reste = b.hauteur - (b.lignes.empty() ? 0 : b.lignes[p.ligne].haut);
            const qreal besoin = reste + (premier ? 0 : ecart);
            const qreal reserve = p.bloc + 1 < n ? marque : 0;
            if (pris + besoin + reserve <= hauteur) {
                pris += besoin;
                ++p.bloc;
                p.ligne = 0;
                premier = false;
                continue;
            }
            if (!premier)
                break;
            int j = p.ligne;
            while (j < int(b.lignes.size()) && pris + b.lignes[j].hauteur + marque <= hauteur)
                pris += b.lignes[j++].hauteur;
            // One line at least, so that each page moves on.
            p.ligne = std::max(j, p.ligne + 1);
            if (p.ligne >= int(b.lignes.size())) {
                ++p.bloc;
                p.ligne = 0;
            }
            break;
        }
    }
    return debuts;
}

Erreur erreurEcriture(const QString &fichier, const QString &raison)
{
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

    // Device units: the page as painted, from its top left margin corner.
    const qreal mm = appareil.logicalDpiX() / 25.4;
    const qreal largeur = appareil.width();
    const qreal hauteur = appareil.height();
    const qreal colonne = largeur / 7;
    const qreal texte = colonne - 2 * RetraitMm * mm;

    // The caption, and room at its right for the page number.
    const QString titreSemaine = TitreSemaine(m_semaine.premierJour());
    const Paragraphe legende(titreSemaine, police(13, true), largeur * 0.8, &appareil);
    const qreal hautTitres = legende.hauteur() + 3 * mm;

    // The day titles, one size for the seven: the largest at which the
    // longest fits on one line, wrapped below the smallest.
    std::array<QString, 7> titres;
    qreal points = TitreMaxPt;
    for (int k = 0; k < 7; ++k)
        titres[k] = TitreJour(m_semaine.premierJour().addDays(k));
    const auto tientSurUneLigne = [&](qreal p) {
        const QFontMetricsF mesure(police(p, true), &appareil);
        for (const QString &t : titres)
            if (mesure.horizontalAdvance(t) > texte)
                return false;
        return true;
    };
    while (points > TitreMinPt && !tientSurUneLigne(points))
        points -= 0.5;
    std::vector<Paragraphe> enTetes;
    qreal hauteurTitres = 0;
    for (int k = 0; k < 7; ++k) {
        const QDate jour = m_semaine.premierJour().addDays(k);
        enTetes.emplace_back(titres[k], police(points, true), texte, &appareil,
                             CouleursJour::estWeekEnd(jour.dayOfWeek()) ? CouleursJour::RougeFonce : Encre);
        hauteurTitres = std::max(hauteurTitres, enTetes.back().hauteur());
    }
    const qreal ligneTitres = hautTitres + hauteurTitres + 1.5 * mm;

    // The marks of a cut day, and the row kept for "(suite ...)" under the titles.
    const QFont policeMarque = police(7, false, true);
    const qreal hauteurMarque = QFontMetricsF(policeMarque, &appareil).lineSpacing() + 1 * mm;
    const qreal hautCorps = ligneTitres + hauteurMarque;
    const qreal hauteurCorps = hauteur - hautCorps;
    const qreal ecart = EcartMm * mm;

    std::array<std::vector<Bloc>, 7> blocs;
    std::array<std::vector<Position>, 7> debuts;
    int pages = 1;
    for (int k = 0; k < 7; ++k) {
        for (const RendezVousDuJour &r : m_semaine.jour(k))
            blocs[k].push_back(bloc(r, texte, &appareil));
        debuts[k] = couper(blocs[k], hauteurCorps, ecart, hauteurMarque);
        pages = std::max(pages, int(debuts[k].size()));
    }

    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !appareil.newPage())
            throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("La page %1 n'a pas pu être commencée.").arg(page + 1));

        legende.dessiner(peintre, QPointF(0, 0));
        if (pages > 1) {
            peintre.setFont(police(8));
            peintre.setPen(Encre);
            peintre.drawText(QRectF(0, 0, largeur, legende.hauteur()), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("page %1 / %2").arg(page + 1).arg(pages));
        }

        // The grid: a frame, the columns, a rule under the titles.
        peintre.setPen(QPen(Gris, 0.25 * mm));
        peintre.setBrush(Qt::NoBrush);
        peintre.drawRect(QRectF(0, hautTitres, largeur, hauteur - hautTitres));
        for (int k = 1; k < 7; ++k)
            peintre.drawLine(QPointF(k * colonne, hautTitres), QPointF(k * colonne, hauteur));
        peintre.drawLine(QPointF(0, ligneTitres), QPointF(largeur, ligneTitres));

        for (int k = 0; k < 7; ++k) {
            const qreal gauche = k * colonne + RetraitMm * mm;
            enTetes[k].dessiner(peintre, QPointF(gauche, hautTitres + 0.75 * mm));
            if (page >= int(debuts[k].size()))
                continue;
            peintre.setFont(policeMarque);
            peintre.setPen(Gris);
            if (page > 0)
                peintre.drawText(QRectF(gauche, ligneTitres, texte, hauteurMarque), Qt::AlignLeft | Qt::AlignVCenter,
                                 texteSuite(page));
            const Position debut = debuts[k][page];
            const int n = int(blocs[k].size());
            const Position fin = page + 1 < int(debuts[k].size()) ? debuts[k][page + 1] : Position{n, 0};
            if (fin.bloc < n)
                peintre.drawText(QRectF(gauche, hauteur - hauteurMarque, texte, hauteurMarque),
                                 Qt::AlignRight | Qt::AlignVCenter, texteASuivre(page + 2));
            qreal y = hautCorps;
            for (int i = debut.bloc; i < n && (i < fin.bloc || (i == fin.bloc && fin.ligne > 0)); ++i) {
                if (i > debut.bloc) {
                    peintre.setPen(QPen(GrisClair, 0.15 * mm));
                    peintre.drawLine(QPointF(gauche, y + ecart / 2), QPointF(gauche + texte, y + ecart / 2));
                    y += ecart;
                }
                const Bloc &b = blocs[k][i];
                const int derniere = i == fin.bloc ? fin.ligne : int(b.lignes.size());
                for (int j = i == debut.bloc ? debut.ligne : 0; j < derniere; ++j) {
                    b.paragraphes[b.lignes[j].paragraphe].dessinerLigne(peintre, b.lignes[j].ligne, QPointF(gauche, y));
                    y += b.lignes[j].hauteur;
                }
            }
        }
    }
    peintre.end();
    return pages;
}

void PageSemaine::ecrirePdf(const Semaine &semaine, const QString &fichier)
{
    // A pipe or /dev/null takes the PDF as a stream; a regular file is replaced whole.
    FichierEntier sortie(fichier, FichierEntier::Flux::Permis);
    if (!sortie.ouvrir())
        throw erreurEcriture(fichier, sortie.raison());
    {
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
