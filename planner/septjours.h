// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/ecrivainserie.h"
#include "repetition/questionserie.h"
#include "store/sourcedonnees.h"
#include "widgets/annulation.h"

#include <QObject>
#include <array>
#include <memory>

class Erreur;
class QLabel;
class QTableView;
struct OptionsGrille;

// The seven days that the planner and its zoom show side by side: for each,
// a title, a grid and a data source on its day view (the program's date, then
// one to six days after). It follows the window it belongs to: shown, the
// seven sources take in what other programs write as it happens; activated,
// they look for it at once. Its window owns it (not as a child: the sources
// go before the window's controls).
class SeptJours : public QObject
{
    Q_OBJECT

public:
    SeptJours(QWidget *fenetre, const std::array<QLabel *, 7> &titres, const std::array<QTableView *, 7> &grilles);

    // The seven days of a form that names them Label1..Label7 and DBGrid1..DBGrid7.
    template <class Formulaire>
    static std::unique_ptr<SeptJours> du(QWidget *fenetre, const Formulaire &ui)
    {
        return std::make_unique<SeptJours>(
            fenetre,
            std::array<QLabel *, 7>{ui.Label1, ui.Label2, ui.Label3, ui.Label4, ui.Label5, ui.Label6, ui.Label7},
            std::array<QTableView *, 7>{ui.DBGrid1, ui.DBGrid2, ui.DBGrid3, ui.DBGrid4, ui.DBGrid5, ui.DBGrid6,
                                        ui.DBGrid7});
    }

    // A read of the days that failed, as both windows report it.
    static void rapportChargement(const Erreur &e);

    // Day k counted from 0.
    std::array<QLabel *, 7> &titres() { return m_titres; }
    std::array<QTableView *, 7> &grilles() { return m_grilles; }
    std::array<SourceDonnees, 7> &sources() { return m_sources; }

    // The book of the seven sources, and their grids set out.
    void ouvrir(const Carnet &carnet, const OptionsGrille &options);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;


signals:
    // "Compte de synchronisation…" of a day's context menu.
    void compteDemande();

private:
    // The context menu of a day's row: "Répétition…", the dialog on that
    // appointment, whose choice makes it a series; the book's account; the
    // book's undo and redo.
    void menuDuJour(int k, const QPoint &ou);
    void repeter(int k, int ligne);
    // The focus went from one control of the window to another: a day left
    // writes what was typed into it, while its week is still the one shown.
    void focusDeplace(QWidget *avant, QWidget *apres);
    // What was typed into the days written before an undo or redo; true when there was some.
    bool ecrireSaisie();

    QWidget *m_fenetre;
    std::array<QLabel *, 7> m_titres;
    std::array<QTableView *, 7> m_grilles;
    // Before the sources, which ask them until they go.
    QuestionSerie m_question{QStringLiteral("REMARQUE")};
    EcrivainSerie m_ecrivainSerie;
    std::array<SourceDonnees, 7> m_sources;
    // Ctrl+Z, Ctrl+Y and the menu's entries; it goes first, writing nothing as it goes.
    Annulation m_annulation{m_fenetre, [this] { return ecrireSaisie(); }};
};
