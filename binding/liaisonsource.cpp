// SPDX-License-Identifier: GPL-3.0-or-later
#include "binding/liaisonsource.h"

#include "store/erreur.h"
#include "store/modelegrille.h"
#include "store/sourcedonnees.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

LiaisonSource *LiaisonSource::de(SourceDonnees *source)
{
    if (auto *liaison = source->findChild<LiaisonSource *>(QString(), Qt::FindDirectChildrenOnly))
        return liaison;
    return new LiaisonSource(source);
}

LiaisonSource::LiaisonSource(SourceDonnees *source)
    : QObject(source), m_source(source)
{
    connect(source, &SourceDonnees::ligneCouranteChangee, this, &LiaisonSource::afficherLigneCourante);
    // While a row leaves the grid, the grid moves its current row off it:
    // that is no move of the record set.
    connect(source, &SourceDonnees::suppressionCommencee, this, [this] { m_affichage = true; });
    connect(source, &SourceDonnees::suppressionTerminee, this, [this] { m_affichage = false; });
}

bool LiaisonSource::enLot() const
{
    return m_source->estOuverte() && m_source->Recordset().enLot();
}

void LiaisonSource::lier(QLineEdit *boite, int colonne)
{
    m_liaisons.push_back({boite, colonne});
    connect(boite, &QLineEdit::textChanged, this, [this, boite, colonne] {
        boiteModifiee(boite, colonne);
    });
}

void LiaisonSource::lier(QPlainTextEdit *boite, int colonne)
{
    m_liaisons.push_back({boite, colonne});
    connect(boite, &QPlainTextEdit::textChanged, this, [this, boite, colonne] {
        boiteModifiee(boite, colonne);
    });
}

void LiaisonSource::lierGrille(QTableView *grille)
{
    m_grille = grille;
    grille->setModel(m_source->modele());
    connect(grille->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &courant) {
                if (m_affichage || !m_source->estOuverte() || !courant.isValid())
                    return;
                try {
                    m_source->Recordset().allerA(courant.row());
                } catch (const Erreur &) {
                    suivreGrille();  // the row could not be left: stay on it
                }
            });
    // A reset drops the grid's current index; put it back on the current row.
    connect(m_source->modele(), &QAbstractItemModel::modelReset, this, &LiaisonSource::suivreGrille);
}

void LiaisonSource::afficherLigneCourante()
{
    if (enLot())
        return;
    m_affichage = true;
    for (const Liaison &liaison : std::as_const(m_liaisons)) {
        if (!liaison.boite)
            continue;
        QString texte;
        try {
            texte = m_source->estOuverte() ? m_source->Recordset().valeur(liaison.colonne) : QString();
        } catch (const Erreur &) {
            texte.clear();  // a row that cannot be read shows empty
        }
        if (auto *ligne = qobject_cast<QLineEdit *>(liaison.boite)) {
            if (ligne->text() != texte)
                ligne->setText(texte);
        } else if (auto *zone = qobject_cast<QPlainTextEdit *>(liaison.boite)) {
            if (zone->toPlainText() != texte)
                zone->setPlainText(texte);
        }
    }
    m_affichage = false;
    suivreGrille();
}

void LiaisonSource::suivreGrille()
{
    if (!m_grille || !m_source->estOuverte() || enLot())
        return;
    const int ligne = m_source->Recordset().ligneCourante();
    m_affichage = true;
    if (ligne >= 0) {
        const int colonne = std::max(0, m_grille->currentIndex().column());
        m_grille->selectionModel()->setCurrentIndex(m_source->modele()->index(ligne, colonne),
                                                    QItemSelectionModel::NoUpdate);
    }
    m_affichage = false;
}

void LiaisonSource::boiteModifiee(QWidget *boite, int colonne)
{
    if (m_affichage || !m_source->estOuverte())
        return;
    QString texte;
    if (auto *ligne = qobject_cast<QLineEdit *>(boite))
        texte = ligne->text();
    else if (auto *zone = qobject_cast<QPlainTextEdit *>(boite))
        texte = zone->toPlainText();
    // A row that cannot be read takes no edit; the box keeps its text and the
    // next move or save reports the book.
    try {
        m_source->Recordset().modifier(colonne, texte);
    } catch (const Erreur &) {
        return;
    }
}
