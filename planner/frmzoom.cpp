#include "planner/frmzoom.h"
#include "ui_frmzoom.h"

#include "store/datetexte.h"
#include "store/horloge.h"
#include "widgets/apparence.h"
#include "widgets/grille.h"
#include "widgets/messages.h"
#include "widgets/nomsaccessibles.h"
#include "widgets/codesrapport.h"

#include <QFileInfo>

#include <QCloseEvent>

FrmZoom::FrmZoom(const QString &carnet, QWidget *parent)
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
    m_titres = {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7};
    m_grilles = {ui->DBGrid1, ui->DBGrid2, ui->DBGrid3, ui->DBGrid4, ui->DBGrid5, ui->DBGrid6, ui->DBGrid7};
    for (int k = 0; k < 7; ++k) {
        m_sources[k].setRecordSource(Vues::duJour(k));
        connect(&m_sources[k], &SourceDonnees::conflit, this, &Messages::conflitDEcriture);
    }
    connect(ui->cmdFermer, &QPushButton::clicked, this, &FrmZoom::fermer);
}

void FrmZoom::charger()
{
    try {
        Apparence::placer(this);
        for (auto &source : m_sources)
            source.setDatabaseName(m_carnet);
        OptionsGrille options;
        options.largeursTwips = {950, 800, 3200, 2700, 1100, 12000};
        options.entetes = true;
        options.bordure = false;
        options.defilementSiBesoin = true;
        options.lignesRedimensionnables = true;
        options.police = QFont(QStringLiteral("MS Sans Serif"));
        options.police.setPointSizeF(8.25);
        for (int k = 0; k < 7; ++k)
            configurerGrille(m_grilles[k], &m_sources[k], options);
        SubDateZoom();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E35, e.numero(), e.description(),
                          QStringLiteral("Erreur chargement."));
    }
}

void FrmZoom::SubDateZoom()
{
    for (int k = 0; k < 7; ++k)
    {
        m_titres[k]->setText(TitreJour(Horloge::aujourdhui().addDays(k)));
        NomsAccessibles::nommerJour(m_grilles[k], nullptr, m_titres[k]->text());
    }
}

void FrmZoom::lireListes(const QDate &premierJour)
{
    for (auto &source : m_sources)
        source.Refresh(premierJour);
}

void FrmZoom::montrerJour(int k, const QDate &jour, const QString &texte)
{
    // Read again at the day the planner's pane shows, so that the list
    // matches the copied title after a return from the entry window or a reload.
    try {
        source(k)->Refresh(jour);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E35, e.numero(), e.description(),
                          QStringLiteral("Erreur chargement."));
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
    ecrireModifications(m_sources);
    for (int k = 0; k < 7; ++k) {
        m_titres[k]->setVisible(false);
        m_grilles[k]->setVisible(false);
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

void FrmZoom::showEvent(QShowEvent *evenement)
{
    for (auto &source : m_sources)
        source.suivreEnDirect(true);
    QWidget::showEvent(evenement);
}

void FrmZoom::hideEvent(QHideEvent *evenement)
{
    for (auto &source : m_sources)
        source.suivreEnDirect(false);
    QWidget::hideEvent(evenement);
}

void FrmZoom::changeEvent(QEvent *evenement)
{
    if (evenement->type() == QEvent::ActivationChange && isActiveWindow())
        for (auto &source : m_sources)
            source.suivreAutresProgrammes();
    QWidget::changeEvent(evenement);
}
