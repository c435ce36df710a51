// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/semaine.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLine>
#include <array>
#include <memory>
#include <vector>

class QPaintDevice;
class QTextLayout;

// The week on paper laid out, nothing painted: every text measured in the
// device's units and cut into lines to its column, and what goes on which
// page, where. The caption at the top; seven columns under their day titles
// (one size for the seven); each day's appointments in its pane's order, one
// under the other with a light rule between two. A day longer than its column
// goes on over the next pages: its column ends with "à suivre page N" and goes
// on under "(suite de la page N)". An appointment keeps to one page unless it
// is taller than a column: it then goes on over the next ones, line by line.
// PageSemaine paints it, one page at a time.
class MiseEnPageSemaine
{
public:
    // A text cut into lines to a width, in its face and colour; a word longer
    // than the width is broken where it must be, never cut.
    class Texte
    {
    public:
        // debutGras: how many of its first characters are bold.
        Texte(const QString &texte, const QFont &police, qreal largeur, const QPaintDevice *appareil,
              const QColor &couleur, int debutGras = 0);
        Texte(Texte &&) noexcept;
        Texte &operator=(Texte &&) noexcept;
        ~Texte();

        qreal hauteur() const { return m_hauteur; }
        int nombreLignes() const;
        // Line j, its top at its height in the text.
        QTextLine ligne(int j) const;
        // What line j holds (its blanks at the end included).
        QString texteLigne(int j) const;
        const QTextLayout &mise() const { return *m_mise; }
        const QColor &couleur() const { return m_couleur; }

    private:
        std::unique_ptr<QTextLayout> m_mise;
        QColor m_couleur;
        qreal m_hauteur = 0;
    };

    // One line of an appointment on a page.
    struct Ligne {
        int rendezVous = 0;  // in its day, from 0
        int texte = 0;       // which of its texts (textes())
        int ligne = 0;       // which line of that text
        QPointF position;    // its top left corner
        qreal hauteur = 0;
    };

    // A day's column on one page.
    struct Colonne {
        std::vector<Ligne> lignes;
        std::vector<qreal> filets;  // heights of the light rules between two appointments
        QString suite;              // "(suite de la page N)" over its first line, or empty
        QString aSuivre;            // "à suivre page N" at its foot, or empty
    };

    // Where things are, in the device's units, from the page's top left
    // margin corner.
    struct Mesures {
        qreal mm = 0;             // one millimetre
        qreal largeur = 0;        // the page within its margins
        qreal hauteur = 0;
        qreal colonne = 0;        // a day's column
        qreal texte = 0;          // the texts' width within it
        qreal hautTitres = 0;     // the grid's top, under the caption
        qreal ligneTitres = 0;    // the rule under the day titles
        qreal hauteurMarque = 0;  // the row of a mark
        qreal hautCorps = 0;      // the first appointment's top
        qreal ecart = 0;          // between two appointments
    };

    // Throws nothing; the device is only measured (its resolution and page).
    MiseEnPageSemaine(const Semaine &semaine, const QPaintDevice &appareil);
    ~MiseEnPageSemaine();
    MiseEnPageSemaine(const MiseEnPageSemaine &) = delete;
    MiseEnPageSemaine &operator=(const MiseEnPageSemaine &) = delete;

    int pages() const { return int(m_pages.size()); }
    const Mesures &mesures() const { return m_mesures; }

    // The caption (the week), at the page's top left.
    const Texte &legende() const { return *m_legende; }
    // "page N / M" at the caption's right when the week takes several pages,
    // or empty; where it goes.
    QString numero(int page) const;
    QRectF cadreNumero() const;
    QFont policeNumero() const;
    // Day k's title and where it begins.
    const Texte &titre(int k) const { return m_titres.at(k); }
    QPointF positionTitre(int k) const;
    // The left edge of day k's texts and marks.
    qreal gauche(int k) const;
    // Where day k's marks go: "(suite ...)" under the titles, "à suivre ..." at the foot.
    QRectF cadreSuite(int k) const;
    QRectF cadreASuivre(int k) const;
    QFont policeMarque() const;

    // Day k's column on a page (both from 0); empty past the day's last page.
    const Colonne &colonne(int page, int k) const { return m_pages.at(page).at(k); }
    // The texts of appointment i of day k, in order, those not empty of:
    // start and end (PlageHoraire) and title, place, telephone, the remark's first line.
    const std::vector<Texte> &textes(int k, int i) const;
    // What a line of day k holds.
    QString texteLigne(int k, const Ligne &ligne) const;

    // The marks of a day cut between two pages.
    static QString texteASuivre(int page) { return QStringLiteral("à suivre page %1").arg(page); }
    static QString texteSuite(int page) { return QStringLiteral("(suite de la page %1)").arg(page); }

private:
    struct Bloc;
    struct Position;

    // One appointment's texts, cut to the column's width.
    static Bloc bloc(const RendezVous &r, qreal largeur, const QPaintDevice *appareil);
    // Where each page of a day begins.
    static std::vector<Position> couper(const std::vector<Bloc> &blocs, qreal hauteur, qreal ecart, qreal marque);

    void mesurer(const QPaintDevice &appareil);
    void titrer(const Semaine &semaine, const QPaintDevice &appareil);
    void couperJours(const Semaine &semaine, const QPaintDevice &appareil);
    void placer(int k, const std::vector<Position> &debuts);

    Mesures m_mesures;
    std::unique_ptr<Texte> m_legende;
    std::vector<Texte> m_titres;
    std::array<std::vector<Bloc>, 7> m_blocs;
    std::vector<std::array<Colonne, 7>> m_pages;
};
