// SPDX-License-Identifier: GPL-3.0-or-later
#include "impression/miseenpagesemaine.h"

#include "store/champs.h"
#include "store/datetexte.h"
#include "store/plagehoraire.h"
#include "widgets/couleursjour.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>
#include <algorithm>

namespace {

// The planner's face; fontconfig gives Comic Neue where Comic Sans MS is missing.
const QString Police = QStringLiteral("Comic Sans MS");

constexpr qreal RetraitMm = 1.5;     // between a column's edge and its texts
constexpr qreal EcartMm = 1.4;       // between two appointments
constexpr qreal TitreMaxPt = 10.5;   // day titles, made smaller until the longest fits
constexpr qreal TitreMinPt = 7;

const QColor Encre(0x00, 0x00, 0x00);
const QColor Remarque(0x40, 0x40, 0x40);

QFont police(qreal points, bool gras = false, bool italique = false)
{
    QFont f(Police);
    f.setPointSizeF(points);
    f.setBold(gras);
    f.setItalic(italique);
    return f;
}

} // namespace

// --- a text cut into lines ----------------------------------------------------

MiseEnPageSemaine::Texte::Texte(const QString &texte, const QFont &f, qreal largeur, const QPaintDevice *appareil,
                                const QColor &couleur, int debutGras)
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

MiseEnPageSemaine::Texte::Texte(Texte &&) noexcept = default;
MiseEnPageSemaine::Texte &MiseEnPageSemaine::Texte::operator=(Texte &&) noexcept = default;
MiseEnPageSemaine::Texte::~Texte() = default;

int MiseEnPageSemaine::Texte::nombreLignes() const
{
    return m_mise->lineCount();
}

QTextLine MiseEnPageSemaine::Texte::ligne(int j) const
{
    return m_mise->lineAt(j);
}

QString MiseEnPageSemaine::Texte::texteLigne(int j) const
{
    const QTextLine l = m_mise->lineAt(j);
    return m_mise->text().mid(l.textStart(), l.textLength());
}

// --- one appointment, and where a column begins -------------------------------

namespace {

// One line of an appointment as printed: in which of its texts, which line
// of it, how far from the appointment's top.
struct LigneBloc {
    int texte = 0;
    int ligne = 0;
    qreal haut = 0;
    qreal hauteur = 0;
};

} // namespace

// One appointment in its column: its texts one under the other.
struct MiseEnPageSemaine::Bloc {
    std::vector<Texte> textes;
    std::vector<LigneBloc> lignes;
    qreal hauteur = 0;
};

// Where a day's column begins on a page: an appointment and the first of its
// lines there (not 0 only for one taller than a column, which goes on over
// the next pages).
struct MiseEnPageSemaine::Position {
    int bloc = 0;
    int ligne = 0;
};

MiseEnPageSemaine::Bloc MiseEnPageSemaine::bloc(const RendezVous &r, qreal largeur, const QPaintDevice *appareil)
{
    Bloc b;
    const QString heure = PlageHoraire(r.jour, r.heure, r.duree);
    const QString libelle = r.libelle.trimmed();
    QString premiere = heure;
    if (!libelle.isEmpty())
        premiere += (premiere.isEmpty() ? QString() : QStringLiteral("  ")) + libelle;
    if (!premiere.isEmpty())
        b.textes.emplace_back(premiere, police(8), largeur, appareil, Encre, int(heure.size()));
    for (const QString &texte : {r.lieu.trimmed(), r.telephone.trimmed()})
        if (!texte.isEmpty())
            b.textes.emplace_back(texte, police(8), largeur, appareil, Encre);
    // The remark's first line only: the page is the week at a glance.
    const QString remarque = premiereLigne(r.remarque);
    if (!remarque.isEmpty())
        b.textes.emplace_back(remarque, police(6.5, false, true), largeur, appareil, Remarque);
    for (int p = 0; p < int(b.textes.size()); ++p)
        for (int j = 0; j < b.textes[p].nombreLignes(); ++j) {
            const qreal h = b.textes[p].ligne(j).height();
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
std::vector<MiseEnPageSemaine::Position> MiseEnPageSemaine::couper(const std::vector<Bloc> &blocs, qreal hauteur,
                                                                    qreal ecart, qreal marque)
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

// --- the week laid out --------------------------------------------------------

MiseEnPageSemaine::MiseEnPageSemaine(const Semaine &semaine, const QPaintDevice &appareil)
{
    mesurer(appareil);
    titrer(semaine, appareil);
    couperJours(semaine, appareil);
}

MiseEnPageSemaine::~MiseEnPageSemaine() = default;

void MiseEnPageSemaine::mesurer(const QPaintDevice &appareil)
{
    // Device units: the page as painted, from its top left margin corner.
    Mesures &m = m_mesures;
    m.mm = appareil.logicalDpiX() / 25.4;
    m.largeur = appareil.width();
    m.hauteur = appareil.height();
    m.colonne = m.largeur / 7;
    m.texte = m.colonne - 2 * RetraitMm * m.mm;
    m.ecart = EcartMm * m.mm;
    // The marks of a cut day, and the row kept for "(suite ...)" under the titles.
    m.hauteurMarque = QFontMetricsF(policeMarque(), &appareil).lineSpacing() + 1 * m.mm;
}

void MiseEnPageSemaine::titrer(const Semaine &semaine, const QPaintDevice &appareil)
{
    Mesures &m = m_mesures;
    // The caption, and room at its right for the page number.
    m_legende = std::make_unique<Texte>(TitreSemaine(semaine.premierJour()), police(13, true), m.largeur * 0.8,
                                        &appareil, Encre);
    m.hautTitres = m_legende->hauteur() + 3 * m.mm;

    // The day titles, one size for the seven: the largest at which the
    // longest fits on one line, wrapped below the smallest.
    std::array<QString, 7> titres;
    qreal points = TitreMaxPt;
    for (int k = 0; k < 7; ++k)
        titres[k] = TitreJour(semaine.premierJour().addDays(k));
    const auto tientSurUneLigne = [&](qreal p) {
        const QFontMetricsF mesure(police(p, true), &appareil);
        for (const QString &t : titres)
            if (mesure.horizontalAdvance(t) > m.texte)
                return false;
        return true;
    };
    while (points > TitreMinPt && !tientSurUneLigne(points))
        points -= 0.5;
    qreal hauteurTitres = 0;
    for (int k = 0; k < 7; ++k) {
        const QDate jour = semaine.premierJour().addDays(k);
        m_titres.emplace_back(titres[k], police(points, true), m.texte, &appareil,
                              CouleursJour::estWeekEnd(jour.dayOfWeek()) ? CouleursJour::RougeFonce : Encre);
        hauteurTitres = std::max(hauteurTitres, m_titres.back().hauteur());
    }
    m.ligneTitres = m.hautTitres + hauteurTitres + 1.5 * m.mm;
    m.hautCorps = m.ligneTitres + m.hauteurMarque;
}

void MiseEnPageSemaine::couperJours(const Semaine &semaine, const QPaintDevice &appareil)
{
    const qreal hauteurCorps = m_mesures.hauteur - m_mesures.hautCorps;
    std::array<std::vector<Position>, 7> debuts;
    std::size_t pages = 1;
    for (int k = 0; k < 7; ++k) {
        for (const RendezVous &r : semaine.jour(k))
            m_blocs[k].push_back(bloc(r, m_mesures.texte, &appareil));
        debuts[k] = couper(m_blocs[k], hauteurCorps, m_mesures.ecart, m_mesures.hauteurMarque);
        pages = std::max(pages, debuts[k].size());
    }
    m_pages.resize(pages);
    for (int k = 0; k < 7; ++k)
        placer(k, debuts[k]);
}

void MiseEnPageSemaine::placer(int k, const std::vector<Position> &debuts)
{
    const Mesures &m = m_mesures;
    const std::vector<Bloc> &blocs = m_blocs[k];
    const int n = int(blocs.size());
    const qreal x = gauche(k);
    for (int page = 0; page < int(debuts.size()); ++page) {
        Colonne &c = m_pages[page][k];
        if (page > 0)
            c.suite = texteSuite(page);
        const Position debut = debuts[page];
        const Position fin = page + 1 < int(debuts.size()) ? debuts[page + 1] : Position{n, 0};
        if (fin.bloc < n)
            c.aSuivre = texteASuivre(page + 2);
        qreal y = m.hautCorps;
        for (int i = debut.bloc; i < n && (i < fin.bloc || (i == fin.bloc && fin.ligne > 0)); ++i) {
            if (i > debut.bloc) {
                c.filets.push_back(y + m.ecart / 2);
                y += m.ecart;
            }
            const Bloc &b = blocs[i];
            const int derniere = i == fin.bloc ? fin.ligne : int(b.lignes.size());
            for (int j = i == debut.bloc ? debut.ligne : 0; j < derniere; ++j) {
                c.lignes.push_back({i, b.lignes[j].texte, b.lignes[j].ligne, QPointF(x, y), b.lignes[j].hauteur});
                y += b.lignes[j].hauteur;
            }
        }
    }
}

QString MiseEnPageSemaine::numero(int page) const
{
    return pages() > 1 ? QStringLiteral("page %1 / %2").arg(page + 1).arg(pages()) : QString();
}

QRectF MiseEnPageSemaine::cadreNumero() const
{
    return QRectF(0, 0, m_mesures.largeur, m_legende->hauteur());
}

QFont MiseEnPageSemaine::policeNumero() const
{
    return police(8);
}

QPointF MiseEnPageSemaine::positionTitre(int k) const
{
    return QPointF(gauche(k), m_mesures.hautTitres + 0.75 * m_mesures.mm);
}

qreal MiseEnPageSemaine::gauche(int k) const
{
    return k * m_mesures.colonne + RetraitMm * m_mesures.mm;
}

QRectF MiseEnPageSemaine::cadreSuite(int k) const
{
    return QRectF(gauche(k), m_mesures.ligneTitres, m_mesures.texte, m_mesures.hauteurMarque);
}

QRectF MiseEnPageSemaine::cadreASuivre(int k) const
{
    return QRectF(gauche(k), m_mesures.hauteur - m_mesures.hauteurMarque, m_mesures.texte, m_mesures.hauteurMarque);
}

QFont MiseEnPageSemaine::policeMarque() const
{
    return police(7, false, true);
}

const std::vector<MiseEnPageSemaine::Texte> &MiseEnPageSemaine::textes(int k, int i) const
{
    return m_blocs.at(k).at(i).textes;
}

QString MiseEnPageSemaine::texteLigne(int k, const Ligne &ligne) const
{
    return textes(k, ligne.rendezVous).at(ligne.texte).texteLigne(ligne.ligne);
}
