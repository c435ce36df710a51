// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/formulairefiche.h"

#include "binding/liaisonsource.h"
#include "entry/chiffres.h"
#include "entry/fichecourante.h"
#include "store/champs.h"
#include "store/coupesaisie.h"
#include "widgets/grille.h"
#include "widgets/messages.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <algorithm>

FormulaireFiche::FormulaireFiche(const Controles &controles, SourceDonnees &donnees, FicheCourante &fiche,
                                 QObject *parent)
    : QObject(parent)
    , ui(controles)
    , Data1(donnees)
    , m_fiche(fiche)
{
    lier();
    connecter();
}

void FormulaireFiche::lier()
{
    LiaisonSource *liaison = LiaisonSource::de(&Data1);
    liaison->lier(ui.Text1, ColLibelle);
    liaison->lier(ui.Text2, ColHeure);
    liaison->lier(ui.Text3, ColLieu);
    liaison->lier(ui.Text4, ColTelephone);
    liaison->lier(ui.Text5, ColRemarque);
    liaison->lier(ui.Text6, ColDate);
}

void FormulaireFiche::connecter()
{
    connect(ui.Text1, &QLineEdit::textChanged, this, &FormulaireFiche::Text1_Change);
    connect(ui.Text2, &QLineEdit::textChanged, this, &FormulaireFiche::Text2_Change);
    connect(ui.Text3, &QLineEdit::textChanged, this, &FormulaireFiche::Text3_Change);
    connect(ui.Text4, &QLineEdit::textChanged, this, &FormulaireFiche::Text4_Change);
    connect(ui.Text5, &QPlainTextEdit::textChanged, this, &FormulaireFiche::Text5_Change);
    connect(ui.Text6, &QLineEdit::textChanged, this, &FormulaireFiche::Text6_Change);
    connect(ui.DBGrid1, &QTableView::clicked, this, &FormulaireFiche::ligneChoisie);
    connect(ui.DBGrid1->verticalHeader(), &QHeaderView::sectionClicked, this,
            &FormulaireFiche::DBGrid1_SelecteurClique);
}

void FormulaireFiche::configurerGrille1()
{
    OptionsGrille options;
    options.largeursTwips = {950, 800, 1500, 2000, 1000, 2400};
    options.alignements = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft,
                           Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft};
    options.entetes = true;
    options.selecteurs = true;
    options.lignesRedimensionnables = false;
    options.bordure = true;
    options.barreHorizontale = false;
    // Where "MS Sans Serif" is missing, a face of its width rather than the
    // wider default, so that the time fits its 800 twips.
    options.police.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    options.police.setPointSizeF(8.25);
    configurerGrille(ui.DBGrid1, &Data1, options);
}

void FormulaireFiche::DBGrid1_SelecteurClique(int ligne)
{
    // The record selector at the left of a row makes that row current, as a
    // click in one of its cells does.
    QTableView *grille = ui.DBGrid1;
    if (!grille->model() || ligne < 0 || ligne >= grille->model()->rowCount())
        return;
    const int colonne = std::max(0, grille->currentIndex().column());
    grille->setCurrentIndex(grille->model()->index(ligne, colonne));
    emit ligneChoisie();
}

void FormulaireFiche::limiter(QLineEdit *boite, Colonne champ)
{
    const int limite = LimitesSaisie[champ];
    if (LongueurSaisie(boite->text()) <= limite)
        return;
    Messages::afficher(QStringLiteral("Texte maximum = %1 caractéres").arg(limite), QStringLiteral("ATTENTION"));
    boite->setText(CouperSaisie(boite->text(), limite));
}

void FormulaireFiche::Text1_Change()
{
    limiter(ui.Text1, ColLibelle);
}

void FormulaireFiche::Text2_Change()
{
    emit eclatementDemande();
}

void FormulaireFiche::Text3_Change()
{
    limiter(ui.Text3, ColLieu);
}

void FormulaireFiche::Text4_Change()
{
    QLineEdit *telephone = ui.Text4;
    limiter(telephone, ColTelephone);
    if (!telephone->text().isEmpty())
        return;
    // The telephone box is never empty: one blank stands for no number.
    telephone->setText(QStringLiteral(" "));
    // Shown with a new appointment, the blank would not reach it: the data
    // source takes no change while it fills the boxes.
    m_fiche.reporterDansAjout(ColTelephone, telephone->text());
}

void FormulaireFiche::Text5_Change()
{
    const QString texte = ui.Text5->toPlainText();
    if (texte == m_remarque)
        return;
    m_remarque = texte;
    const int limite = LimitesSaisie[ColRemarque];
    if (LongueurSaisie(texte) <= limite)
        return;
    Messages::afficher(QStringLiteral("Texte maximum = %1 caractéres").arg(limite), QStringLiteral("ATTENTION"));
    m_remarque = CouperSaisie(texte, limite);
    ui.Text5->setPlainText(m_remarque);
    ui.Text5->moveCursor(QTextCursor::End);
}

void FormulaireFiche::Text6_Change()
{
    // After "Nouvelle fiche" the date's changes no longer show in the digit boxes.
    if (!m_fiche.nouvelleFicheDemandee())
        emit eclatementDemande();
}
