// SPDX-License-Identifier: GPL-3.0-or-later
#include "planner/frmzoom.h"
#include "ui_frmzoom.h"

#include "store/datetexte.h"
#include "store/horloge.h"
#include "widgets/apparence.h"
#include "widgets/grille.h"
#include "widgets/nomsaccessibles.h"

#include <QCloseEvent>

FrmZoom::FrmZoom(const Carnet &carnet, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FrmZoom>())
    , m_carnet(carnet)
{
    ui->setupUi(this);
    configurerFenetre();
}

FrmZoom::~FrmZoom() = default;

void FrmZoom::configurerFenetre()
{
    Apparence::fenetreFixe(this);
    m_jours = SeptJours::du(this, *ui);
    connect(m_jours.get(), &SeptJours::compteDemande, this, &FrmZoom::compteDemande);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &FrmZoom::fermer);
}

void FrmZoom::charger()
{
    try {
        Apparence::placer(this);
        OptionsGrille options;
        options.largeursTwips = {950, 800, 3200, 2700, 1100, 12000};
        options.entetes = true;
        options.bordure = false;
        options.defilementSiBesoin = true;
        options.lignesRedimensionnables = true;
        options.police = QFont(QStringLiteral("MS Sans Serif"));
        options.police.setPointSizeF(8.25);
        m_jours->ouvrir(m_carnet, options);
        SubDateZoom();
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
    }
}

void FrmZoom::SubDateZoom()
{
    for (int k = 0; k < 7; ++k)
    {
        m_jours->titres()[k]->setText(TitreJour(Horloge::aujourdhui().addDays(k)));
        NomsAccessibles::nommerJour(m_jours->grilles()[k], nullptr, m_jours->titres()[k]->text());
    }
}

void FrmZoom::lireListes(const QDate &premierJour)
{
    for (auto &source : m_jours->sources())
        source.Refresh(premierJour);
}

void FrmZoom::montrerJour(int k, const QDate &jour, const QString &texte)
{
    // Read again at the day the planner's pane shows, so that the list
    // matches the copied title after a return from the entry window or a reload.
    try {
        source(k)->Refresh(jour);
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
    }
    titre(k)->setVisible(true);
    grille(k)->setVisible(true);
    titre(k)->setText(texte);
    NomsAccessibles::nommerJour(grille(k), nullptr, texte);
}

void FrmZoom::fermer()
{
    // What was typed into the day reaches the file, and the planner's panes,
    // before the planner shows again.
    ecrireModifications(m_jours->sources());
    for (int k = 0; k < 7; ++k) {
        m_jours->titres()[k]->setVisible(false);
        m_jours->grilles()[k]->setVisible(false);
    }
    hide();
    emit fermee();
}

void FrmZoom::closeEvent(QCloseEvent *evenement)
{
    // The close box: as "Fermer", then the zoom is unloaded; its next use loads it again.
    fermer();
    evenement->accept();
    emit dechargee();
    deleteLater();
}
