// SPDX-License-Identifier: GPL-3.0-or-later
#include "planner/frmsem.h"
#include "ui_frmsem.h"

#include "planner/apercusemaine.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "store/semaine.h"
#include "widgets/apparence.h"
#include "widgets/grille.h"
#include "widgets/messages.h"
#include "widgets/nomsaccessibles.h"
#include "widgets/codesrapport.h"
#include "widgets/couleursjour.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QShortcut>

#include <QCloseEvent>
#include <QShortcut>

namespace {

const QColor &rougeFonce = CouleursJour::RougeFonce;
const QColor &blanc = CouleursJour::Blanc;
const QColor &jaune = CouleursJour::Jaune;

// The first days the planner can show: their "dd,mm,yy" text keeps its century.
bool jourAffichable(const QDate &jour)
{
    return AnneeEnDeuxChiffres(jour.year());
}

Erreur depassement()
{
    return Erreur(Erreur::DateInvalide,
                  QStringLiteral("Date hors des années %1 à %2 que le calendrier propose.")
                      .arg(PremiereAnneeDeuxChiffres)
                      .arg(DerniereAnneeDeuxChiffres));
}

// The first day as the text "dd,mm,yy", read back as the calendar and the clock read it.
QDate parTexteJJMMAA(const QDate &jour)
{
    if (!jourAffichable(jour))
        throw depassement();
    const auto relu = LireDate(FormatJJMMAA(jour, QLatin1Char(',')));
    if (!relu)
        throw depassement();
    return *relu;
}

} // namespace

FrmSem::FrmSem(const Carnet &carnet, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FrmSem>())
    , m_carnet(carnet)
{
    // The form's own font is the small Comic its calendar shows, and no child
    // takes it (each has its own): the calendar builds its parts in that font
    // instead of measuring them in the desktop's first, at every start.
    ui->setupUi(this);
    configurerFenetre();
    connecterCommandes();
}

FrmSem::~FrmSem() = default;

void FrmSem::configurerFenetre()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    Apparence::fenetreFixe(this);

    m_jours = SeptJours::du(this, *ui);
    connect(m_jours.get(), &SeptJours::compteDemande, this, &FrmSem::compteDemande);

    ui->Calendar1->setLocale(francais());
    ui->Calendar1->setFirstDayOfWeek(Qt::Monday);
    ui->Calendar1->setGridVisible(true);
    ui->Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The day names and six weeks share the calendar's height: Qt stretches
    // its rows, but none below the header's own minimum, a line and its
    // margins, which left the sixth week half outside. A line is enough.
    if (auto *jours = ui->Calendar1->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
        jours->verticalHeader()->setMinimumSectionSize(jours->fontMetrics().height());
    // The years whose two-digit text keeps its century.
    ui->Calendar1->setDateRange(QDate(PremiereAnneeDeuxChiffres, 1, 1), QDate(DerniereAnneeDeuxChiffres, 12, 31));
    ui->cmdFocus->setFocus();
}

void FrmSem::connecterCommandes()
{
    connect(ui->cmdMoins, &QPushButton::clicked, this, &FrmSem::cmdMoins_Click);
    connect(ui->cmdPlus, &QPushButton::clicked, this, &FrmSem::cmdPlus_Click);
    connect(ui->cmdInit, &QPushButton::clicked, this, &FrmSem::cmdInit_Click);
    // Only the user's pick: the program's own settings of the calendar raise neither.
    connect(ui->Calendar1, &QCalendarWidget::clicked, this, &FrmSem::Calendar1_Click);
    connect(ui->Calendar1, &QCalendarWidget::activated, this, &FrmSem::Calendar1_Click);
    const std::array<QPushButton *, 7> zooms = {ui->cmdZoom1, ui->cmdZoom2, ui->cmdZoom3, ui->cmdZoom4,
                                                ui->cmdZoom5, ui->cmdZoom6, ui->cmdZoom7};
    for (int k = 1; k <= 7; ++k)
        connect(zooms[k - 1], &QPushButton::clicked, this, [this, k] { cmdZoom_Click(k); });
    connect(ui->cmdSaisie, &QPushButton::clicked, this, &FrmSem::cmdSaisie_Click);
    connect(ui->cmdLog, &QPushButton::clicked, this, &FrmSem::cmdLog_Click);
    connect(ui->cmdAide, &QPushButton::clicked, this, &FrmSem::cmdAide_Click);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &FrmSem::cmdFermer_Click);
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this, &FrmSem::imprimerSemaine);
    // Ctrl+F anywhere in the window: no control of the form changes.
    auto *recherche = new QShortcut(QKeySequence::Find, this);
    recherche->setObjectName(QStringLiteral("raccourciRecherche"));
    connect(recherche, &QShortcut::activated, this, &FrmSem::rechercheDemandee);
    auto *synchro = new QShortcut(QKeySequence::Refresh, this);
    synchro->setObjectName(QStringLiteral("raccourciSynchronisation"));
    connect(synchro, &QShortcut::activated, this, &FrmSem::synchronisationDemandee);
}

// --- load -------------------------------------------------------------------

bool FrmSem::charger()
{
    try {
        chargerEtapes();
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
    }
    show();
    return lectureAutomatique();
}

void FrmSem::chargerEtapes()
{
    Apparence::placer(this);
    const QDate aujourdhui = Horloge::aujourdhui();
    ui->Label8->setText(TitreJour(aujourdhui));
    m_premierJour = aujourdhui;
    ui->Calendar1->setSelectedDate(aujourdhui);
    ui->Calendar1->setCurrentPage(aujourdhui.year(), aujourdhui.month());
    OptionsGrille options;
    options.largeursTwips = {800, 600, 1600, 1500, 900, 1200};
    options.entetes = false;
    options.selecteurs = false;
    options.lignesRedimensionnables = true;
    options.police = QFont(QStringLiteral("Small Fonts"));
    options.police.setPointSizeF(6.75);
    m_jours->ouvrir(m_carnet, options);

    SubDate();
    setWindowTitle(titreSemaine(aujourdhui));
}

bool FrmSem::lectureAutomatique()
{
    // The first read of the views once the load has ended, at the program's date.
    try {
        for (auto &source : m_jours->sources())
            if (!source.DatabaseName().isEmpty())
                source.Refresh(m_premierJour);
        return true;
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
        return false;
    }
}

QString FrmSem::titreSemaine(const QDate &premierJour)
{
    return TitreSemaine(premierJour);
}

// --- titles -----------------------------------------------------------------

void FrmSem::SubDate()
{
    for (int k = 0; k < 7; ++k)
        ecrireTitre(k + 1, m_premierJour.addDays(k));
}

void FrmSem::ecrireTitre(int k, const QDate &jour)
{
    const QString texte = TitreJour(jour);
    // A label raises its change only when its text changes.
    if (titre(k)->text() == texte)
        return;
    titre(k)->setText(texte);
    NomsAccessibles::nommerJour(grille(k), findChild<QPushButton *>(QStringLiteral("cmdZoom%1").arg(k)), texte);
    regleTitre(k, jour);
}

void FrmSem::regleTitre(int k, const QDate &jour)
{
    QColor fond = jaune, ecrit, couleurTitre;
    // Saturday and Sunday, whose titles begin "Samedi" and "Dimanche".
    if (CouleursJour::estWeekEnd(jour.dayOfWeek())) {
        fond = rougeFonce;
        ecrit = blanc;
        couleurTitre = rougeFonce;
    }
    colorerGrille(grille(k), fond, ecrit);
    QPalette palette = titre(k)->palette();
    palette.setColor(QPalette::WindowText,
                     couleurTitre.isValid() ? couleurTitre : style()->standardPalette().color(QPalette::WindowText));
    titre(k)->setPalette(palette);
}

// --- navigation -------------------------------------------------------------

void FrmSem::relireListes()
{
    for (auto &source : m_jours->sources())
        source.Refresh(m_premierJour);
    emit semaineChangee(m_premierJour);
}

void FrmSem::decalage()
{
    relireListes();
    SubDate();
}

void FrmSem::cmdMoins_Click()
{
    deplacer(-1, CodesRapport::E37);
}

void FrmSem::cmdPlus_Click()
{
    deplacer(+1, CodesRapport::E36);
}

void FrmSem::deplacer(int jours, const QString &codeRapport)
{
    try {
        ui->cmdInit->setEnabled(true);
        // Kept even when refused: the next move starts from there.
        m_premierJour = m_premierJour.addDays(jours);
        const QDate premier = parTexteJJMMAA(m_premierJour);
        ui->Calendar1->setSelectedDate(premier);
        setWindowTitle(titreSemaine(ui->Calendar1->selectedDate()));
        decalage();
    } catch (const Erreur &e) {
        Messages::rapport(codeRapport, e.numero(), e.description(), QStringLiteral("Depassement."));
    }
}

void FrmSem::montrerSemaineDu(const QDate &jour)
{
    // The calendar would take the nearest day it has: a day past its years
    // is said, and the week shown stays.
    if (!jourAffichable(jour)) {
        const Erreur e = depassement();
        Messages::rapport(CodesRapport::E36, e.numero(), e.description(), QStringLiteral("Depassement."));
        return;
    }
    ui->Calendar1->setSelectedDate(jour);
    Calendar1_Click();
}

void FrmSem::Calendar1_Click()
{
    try {
        ui->cmdInit->setEnabled(true);
        const QDate choisi = ui->Calendar1->selectedDate();
        m_premierJour = choisi;
        if (!jourAffichable(choisi))
            throw depassement();
        setWindowTitle(titreSemaine(choisi));
        decalage();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E36, e.numero(), e.description(), QStringLiteral("Depassement."));
    }
}

void FrmSem::cmdInit_Click()
{
    try {
        ui->cmdInit->setEnabled(false);
        ui->cmdFocus->setFocus();
        // The real date as the clock gives it now, so that a planner left open
        // past midnight comes back to the new day.
        const QDate reelle = parTexteJJMMAA(Horloge::dateReelle());
        ui->Calendar1->setSelectedDate(reelle);
        m_premierJour = reelle;
        setWindowTitle(titreSemaine(ui->Calendar1->selectedDate()));
        decalage();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E38, e.numero(), e.description(), QStringLiteral("Depassement."));
    }
}

// --- commands ---------------------------------------------------------------

void FrmSem::cmdZoom_Click(int k)
{
    // What was typed into the panes reaches the file before the zoom reads it.
    ecrireModifications(m_jours->sources());
    ui->cmdFocus->setFocus();
    emit zoomDemande(k, m_premierJour, titre(k)->text());
    hide();
}

void FrmSem::cmdSaisie_Click()
{
    ecrireModifications(m_jours->sources());
    emit saisieDemandee();
    decharger();
    deleteLater();
}

void FrmSem::cmdLog_Click()
{
    emit aProposDemande();
}

void FrmSem::cmdAide_Click()
{
    const QString texte =
        QStringLiteral("   'Semainier' établit un récapitulatif des rendez-vous de la semaine. Mais vous")
        + SautLigne + QStringLiteral("pouvez tout aussi bien visualiser ceux que vous aurez dans un ou six mois ainsi")
        + SautLigne + QStringLiteral("que les rendez-vous antérieurs.")
        + SautLigne + SautLigne
        + QStringLiteral("   A l'aide du calendrier, sélectionner un jour, un mois et une année et en utilisant")
        + SautLigne + QStringLiteral("les commandes  <<   et  >>  faites défiler les dates en avant ou en arrière.");
    Messages::afficher(texte, QStringLiteral("INFORMATION"));
}

void FrmSem::cmdFermer_Click()
{
    try {
        m_jours->sources()[0].Refresh();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E30, e.numero(), e.description(),
                          QStringLiteral("Erreur d'enregistrement."));
    }
    emit finDemandee();
}

void FrmSem::imprimerSemaine()
{
    // What was typed into the panes reaches the file before the page reads it.
    ecrireModifications(m_jours->sources());
    // Read once: the preview, a change of paper and the print show the same week.
    std::shared_ptr<const Semaine> semaine;
    try {
        semaine = std::make_shared<const Semaine>(Semaine::lire(*m_carnet.connexion(), m_premierJour));
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E39, e.numero(), e.description(), QStringLiteral("Erreur d'impression."));
        return;
    }
    auto *apercu = new ApercuSemaine(std::move(semaine), titreSemaine(m_premierJour), this);
    apercu->open();
}

// --- unload -----------------------------------------------------------------

void FrmSem::decharger()
{
    hide();
    try {
        m_jours->sources()[0].Refresh();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E30, e.numero(), e.description(),
                          QStringLiteral("Erreur d'enregistrement."));
    }
    // Edits typed into the other panes are written as their data sources close.
    for (auto &source : m_jours->sources()) {
        try {
            source.fermer();
        } catch (const Erreur &e) {
            Messages::rapport(CodesRapport::E30, e.numero(), e.description(),
                              QStringLiteral("Erreur d'enregistrement."));
        }
    }
}

void FrmSem::closeEvent(QCloseEvent *evenement)
{
    // The close box: the unload step, then the end of the program, since no
    // window would be left on screen.
    evenement->accept();
    decharger();
    deleteLater();
    emit finDemandee();
}
