// SPDX-License-Identifier: GPL-3.0-or-later
#include "planner/septjours.h"

#include "repetition/frmrepetition.h"
#include "store/erreur.h"
#include "widgets/codesrapport.h"
#include "widgets/grille.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTableView>
#include <QWidget>

// Ties seven grids to seven data sources, with index k standing for the same day in both arrays.
// The constructor gives each source its day's query and connects the signals; ouvrir then hands
// the sources a book and sets out their grids. After that, Qt events drive the code: a context
// menu request leads to a repetition or the undo entries, a focus move writes the day left, and
// the window's own events set how the sources follow outside writes.
SeptJours::SeptJours(QWidget *fenetre, const std::array<QLabel *, 7> &titres,
                     const std::array<QTableView *, 7> &grilles)
    : m_fenetre(fenetre), m_titres(titres), m_grilles(grilles)
{
    for (int k = 0; k < 7; ++k) {
        m_sources[k].setRecordSource(Vues::duJour(k));
        connect(&m_sources[k], &SourceDonnees::conflit, fenetre, &Messages::conflitDEcriture);
        connect(&m_sources[k], &SourceDonnees::saisieGardee, fenetre, &Messages::conflitDEcriture);
        m_grilles[k]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grilles[k], &QWidget::customContextMenuRequested, this,
                [this, k](const QPoint &ou) { menuDuJour(k, ou); });
    }
    fenetre->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &SeptJours::focusDeplace);
}

void SeptJours::rapportChargement(const Erreur &e)
{
    Messages::rapport(CodesRapport::E35, e.numero(), e.description(), QStringLiteral("Erreur chargement."));
}

void SeptJours::ouvrir(const Carnet &carnet, const OptionsGrille &options)
{
    for (int k = 0; k < 7; ++k) {
        m_sources[k].setCarnet(carnet);
        m_sources[k].setSerie(&m_question, &m_ecrivainSerie);
        configurerGrille(m_grilles[k], &m_sources[k], options);
    }
    m_annulation.setCarnet(carnet);
}

void SeptJours::menuDuJour(int k, const QPoint &ou)
{
    // The position comes in viewport coordinates, which indexAt expects; the same point is mapped
    // through the viewport to place the menu.
    const QModelIndex index = m_grilles[k]->indexAt(ou);
    QMenu menu(m_grilles[k]);
    menu.setObjectName(QStringLiteral("menuJour"));
    // On a row, its repetition; anywhere in the day, the book's account.
    if (index.isValid()) {
        QAction *repetition = menu.addAction(QStringLiteral("Répétition…"));
        repetition->setObjectName(QStringLiteral("actionRepetition"));
        const int ligne = index.row();
        connect(repetition, &QAction::triggered, this, [this, k, ligne] { repeter(k, ligne); });
        menu.addSeparator();
    }
    QAction *compte = menu.addAction(QStringLiteral("Compte de synchronisation…"));
    compte->setObjectName(QStringLiteral("actionCompte"));
    connect(compte, &QAction::triggered, this, &SeptJours::compteDemande);
    m_annulation.ajouterAuMenu(menu);
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(m_grilles[k]->viewport()->mapToGlobal(ou));
}

void SeptJours::repeter(int k, int ligne)
{
    try {
        // The record must be made current first: the repetition call receives the source but no
        // row. An Erreur from either step is reported here, since exceptions must not escape into
        // Qt's signal delivery.
        m_sources[k].Recordset().allerA(ligne);
        FrmRepetition::repeterCourante(m_sources[k], m_fenetre);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E40, e.numero(), e.description(), QStringLiteral("Erreur d'enregistrement."));
    }
}

void SeptJours::focusDeplace(QWidget *avant, QWidget *apres)
{
    // Within the window only: a box or a menu that opens over it (the
    // question itself) leaves no day, nor does another window.
    if (!avant || !apres || !m_fenetre->isAncestorOf(apres))
        return;
    // isAncestorOf is false for the widget itself, hence the equality test. A cell editor sits
    // inside its grid, so moving from editor to grid leaves no day, while moving from grid 2 to
    // grid 3 writes source 2 alone.
    const auto dans = [](QTableView *grille, QWidget *controle) {
        return controle == grille || grille->isAncestorOf(controle);
    };
    for (int k = 0; k < 7; ++k)
        if (dans(m_grilles[k], avant) && !dans(m_grilles[k], apres))
            ecrireModifications(std::span(&m_sources[k], 1));
}

bool SeptJours::ecrireSaisie()
{
    // Read before the write, so the result says whether input was pending, not whether writing it
    // succeeded. estOuverte is tested first, so a closed source's record set is not queried.
    bool enAttente = false;
    for (SourceDonnees &source : m_sources)
        enAttente = enAttente || (source.estOuverte() && source.Recordset().aDesModifications());
    ecrireModifications(m_sources);
    return enAttente;
}

bool SeptJours::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == m_fenetre) {
        switch (evenement->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            // Shown, the days follow what other programs write to the book.
            for (auto &source : m_sources)
                source.suivreEnDirect(evenement->type() == QEvent::Show);
            break;
        // Qt sends this event on losing activation as well as gaining it, hence the test below.
        case QEvent::ActivationChange:
            // Back to the window: what another program wrote meanwhile shows at once.
            if (m_fenetre->isActiveWindow())
                for (auto &source : m_sources)
                    source.suivreAutresProgrammes();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the window still handles these events itself.
    return QObject::eventFilter(objet, evenement);
}
