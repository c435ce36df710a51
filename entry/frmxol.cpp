// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/frmxol.h"

#include "ui_frmxol.h"

#include "entry/heureetdate.h"
#include "entry/formulairefiche.h"
#include "entry/textesaisie.h"
#include "repetition/frmrepetition.h"

#include "widgets/grille.h"
#include "widgets/messages.h"
#include "store/codeserreur.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "widgets/apparence.h"
#include "widgets/codesrapport.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>
#include <QTableView>

#include <array>

namespace {

const QString titreLecture = QStringLiteral("Erreur de lecture de la base de donnée.");
const QString titreEnregistrement = QStringLiteral("Erreur d'enregistrement.");
const QString texteConseil = QStringLiteral(
    "S'il vous plait, modifiez la saisie d'heure ou de date qui pose problème, sinon cliquer sur 'INITIALISER'");

// Putting the focus on a control that cannot take it.
constexpr int FocusImpossible = CodeErreur::FocusImpossible;

} // namespace

// --- construction ------------------------------------------------------------

FrmXOL::FrmXOL(const Carnet &carnet, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FrmXOL>())
    , m_carnet(carnet)
{
    ui->setupUi(this);
    configurerFenetre();
    construireRangees();
    lierChamps();
    connecterCommandes();
    connecterMinuteries();
    connecterPurges();
}

FrmXOL::~FrmXOL()
{
    // The data source lets the book go while the boxes and timers that its last
    // notifications reach still exist.
    try {
        Data1.fermer();
    } catch (const Erreur &) {
        // Nobody is left to tell; the closing step has reported its own refresh.
    }
    arreterMinuteries();
}

CadresPurge *FrmXOL::purges()
{
    return ui->cadresPurge;
}

void FrmXOL::configurerFenetre()
{
    Apparence::fenetreFixe(this);
    ui->Text2->hide();
    ui->Label13->hide();
    Data1.setRecordSource(Vues::Tries);
}

void FrmXOL::construireRangees()
{
    m_heureDate = new HeureEtDate({{ui->Text7, ui->Text8, ui->Text9, ui->Text10},
                                   {ui->Text13, ui->Text14, ui->Text15, ui->Text16, ui->Text17, ui->Text18},
                                   ui->Text3, ui->Image1_0, ui->Image1_1, ui->Label13},
                                  this);
    // The six digits become the bound date.
    connect(m_heureDate, &HeureEtDate::dateRemplie, this, &FrmXOL::dateSaisie);
    connect(m_heureDate, &HeureEtDate::initialisationDemandee, this, &FrmXOL::Label13_Click);
}

void FrmXOL::lierChamps()
{
    m_formulaire = new FormulaireFiche({ui->Text1, ui->Text2, ui->Text3, ui->Text4, ui->Text5, ui->Text6,
                                        ui->DBGrid1},
                                       Data1, m_fiche, this);
    // The bound time or date changed: the digit split runs a moment later.
    connect(m_formulaire, &FormulaireFiche::eclatementDemande, this, [this] { m_eclatement.start(100); });
    connect(m_formulaire, &FormulaireFiche::ligneChoisie, this, &FrmXOL::DBGrid1_Click);
    connect(&Data1, &SourceDonnees::Validate, this, &FrmXOL::Data1_Validate);
    // Rows written by another window or program: the caption counts them.
    connect(&Data1, &SourceDonnees::contenuChange, this, [this] { m_legende.start(1); });
    connect(&Data1, &SourceDonnees::conflit, this, &Messages::conflitDEcriture);
    connect(&Data1, &SourceDonnees::saisieGardee, this, &FrmXOL::saisieGardee);
}

void FrmXOL::connecterCommandes()
{
    connect(ui->cmdNouvelle, &QPushButton::clicked, this, &FrmXOL::cmdNouvelle_Click);
    connect(ui->cmdEnregistrer, &QPushButton::clicked, this, &FrmXOL::cmdEnregistrer_Click);
    connect(ui->cmdSupprimer, &QPushButton::clicked, this, &FrmXOL::cmdSupprimer_Click);
    connect(ui->cmdSemaine, &QPushButton::clicked, this, &FrmXOL::cmdSemaine_Click);
    connect(ui->cmdAide, &QPushButton::clicked, this, &FrmXOL::cmdAide_Click);
    connect(ui->cmdLog, &QPushButton::clicked, this, &FrmXOL::cmdLog_Click);
    connect(ui->cmdQuitter, &QPushButton::clicked, this, &FrmXOL::cmdQuitter_Click);
    // Ctrl+F anywhere in the window: no control of the form changes.
    auto *recherche = new QShortcut(QKeySequence::Find, this);
    recherche->setObjectName(QStringLiteral("raccourciRecherche"));
    connect(recherche, &QShortcut::activated, this, &FrmXOL::rechercheDemandee);
    // Ctrl+R: how the current appointment repeats.
    m_repetition = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    m_repetition->setObjectName(QStringLiteral("raccourciRepetition"));
    connect(m_repetition, &QShortcut::activated, this, &FrmXOL::repeterRendezVous);
    m_annulation = std::make_unique<Annulation>(this, [this] { return m_fiche.ecrireAvantRejeu(); });
    m_annulation->setCarnet(m_carnet);
    connect(m_annulation.get(), &Annulation::rejoue, this, &FrmXOL::montrerRejeu);
}

void FrmXOL::montrerRejeu(const Changements &changements)
{
    const qint64 cle = m_fiche.cleRejouee(changements);
    if (cle >= 0)
        montrerRendezVous(cle);
}

void FrmXOL::repeterRendezVous()
{
    try {
        FrmRepetition::repeterCourante(Data1, this);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E40, e.numero(), e.description(), titreEnregistrement);
    }
}

void FrmXOL::connecterMinuteries()
{
    // One-shot timers: each arming (start) gives one run.
    const std::array<std::pair<QTimer *, void (FrmXOL::*)()>, 5> minuteries = {{
        {&m_legende, &FrmXOL::afficherLegende},
        {&m_eclatement, &FrmXOL::eclaterChiffres},
        {&m_focusLibelle, &FrmXOL::focusSurLibelle},
        {&m_apresPurge, &FrmXOL::grilleApresPurge},
        {&m_focusNouvelle, &FrmXOL::focusSurNouvelleFiche},
    }};
    int n = 1;
    for (const auto &[minuterie, travail] : minuteries) {
        minuterie->setParent(this);
        minuterie->setObjectName(QStringLiteral("Timer%1").arg(n++));
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, travail);
    }
}

void FrmXOL::connecterPurges()
{
    ui->cadresPurge->lierSource(&Data1);
    // Tab runs from the remark through the purge frames to the grid, as the
    // form's tab stops run up to the remark.
    QList<QWidget *> suite{ui->Text5};
    suite << ui->cadresPurge->ordreTabulation() << ui->DBGrid1 << ui->cmdFocus;
    for (qsizetype i = 1; i < suite.size(); ++i)
        QWidget::setTabOrder(suite[i - 1], suite[i]);
    connect(ui->cadresPurge, &CadresPurge::purgeTerminee, this, &FrmXOL::apresPurge);
}

// --- load --------------------------------------------------------------------

void FrmXOL::charger()
{
    try {
        chargerEtapes();
        m_focusNouvelle.start(300);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E1, e.numero(), e.description(), titreLecture);
    }
    m_legende.start(1);
    show();
    activateWindow();
}

void FrmXOL::chargerEtapes()
{
    Apparence::placer(this);
    ui->cadresPurge->SubCombos();
    Data1.setCarnet(m_carnet);
    m_questionSerie = std::make_unique<QuestionSerie>(QStringLiteral("REMARQUE"));
    Data1.setSerie(m_questionSerie.get(), &m_ecrivainSerie);
    m_formulaire->configurerGrille1();
    setWindowTitle(QStringLiteral("Enregistrement des rendez-vous - ")
                   + DateLongue(Horloge::aujourdhui()).toUpper());
    etatConsultation();
    Data1.Refresh();
    suivreDroits();
}

// --- timers ------------------------------------------------------------------

void FrmXOL::afficherLegende()
{
    try {
        setWindowTitle(m_fiche.legende());
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E27, e.numero(), e.description(), titreLecture);
    }
}

void FrmXOL::eclaterChiffres()
{
    // The digit split: the bound time and date spread over the digit boxes.
    m_heureDate->eclater(ui->Text2->text(), ui->Text6->text());
}

void FrmXOL::focusSurLibelle()
{
    ui->Text1->setFocus(Qt::OtherFocusReason);
}

void FrmXOL::grilleApresPurge()
{
    // After a purge: the grid again, on the first appointment. Nothing to report.
    ui->DBGrid1->setVisible(true);
    m_fiche.premiere();
}

void FrmXOL::apresPurge(CadresPurge::Purge purge)
{
    // The purge between two dates hides the grid until m_apresPurge (Timer4) shows it again.
    if (purge == CadresPurge::Purge::Comprise)
        ui->DBGrid1->setVisible(false);
    // 300 ms later the grid comes back, on the first record.
    m_apresPurge.start(300);
    ui->cmdFocus->setFocus();
}

void FrmXOL::focusSurNouvelleFiche()
{
    // Nothing can be made in a book read only: the user browses its grid.
    if (!refusEcriture().isEmpty()) {
        ui->DBGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        donnerFocus(ui->cmdNouvelle);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E5, e.numero(), e.description(), titreEnregistrement);
        conseil();
        ui->Label13->show();
    }
}

// --- the record set and the grid ---------------------------------------------

void FrmXOL::Data1_Validate(Recordset::Action action, bool /*enregistrer*/)
{
    // A move away from a new appointment (anything but Update) drops it: the commands go back to
    // browsing, and "I N I T I A L I S E R", which resets the time and date of
    // the current appointment, goes with the new one it was shown for.
    if (m_fiche.quitteAjout(action)) {
        etatConsultation();
        ui->Label13->hide();
    }
    m_legende.start(1);
}

void FrmXOL::DBGrid1_Click()
{
    // A click on the row that was current before "Nouvelle fiche" moves nothing:
    // leave the new appointment for it all the same.
    const int ligne = ui->DBGrid1->currentIndex().row();
    if (m_fiche.enAjout() && ligne >= 0)
        m_fiche.quitterAjoutPour(ligne);
    etatConsultation();
    m_legende.start(1);
}

bool FrmXOL::montrerRendezVous(qint64 cle)
{
    if (!Data1.estOuverte())
        return false;
    const int ligne = Data1.Recordset().ligneDe(cle);
    if (ligne < 0)
        return false;
    // As a click on its row: a new appointment is left, the row becomes current.
    m_fiche.quitterAjoutPour(ligne);
    etatConsultation();
    m_legende.start(1);
    return Data1.Recordset().ligneCourante() == ligne;
}

void FrmXOL::saisieGardee(const QString &texte)
{
    // What was typed is a new appointment now: the commands are those of
    // "Nouvelle fiche", so that the user saves it into the new book or drops it.
    etatSaisie();
    m_legende.start(1);
    Messages::conflitDEcriture(texte + SautLigne
                               + QStringLiteral("Il est gardé dans la fiche : « Enregistrer fiche » l'ajoute "
                                                "au nouveau carnet, « Supprimer fiche » l'abandonne."));
}

void FrmXOL::etatConsultation()
{
    m_enSaisie = false;
    appliquerDroits();
}

void FrmXOL::etatSaisie()
{
    m_enSaisie = true;
    appliquerDroits();
}

void FrmXOL::suivreDroits()
{
    if (!Data1.estOuverte())
        return;
    connect(&Data1.Recordset().connexion(), &Connexion::modificationsRefuseesChangees, this,
            &FrmXOL::appliquerDroits, Qt::UniqueConnection);
    appliquerDroits();
}

QString FrmXOL::refusEcriture()
{
    return Data1.estOuverte() ? Data1.Recordset().connexion().modificationsRefusees() : QString();
}

void FrmXOL::appliquerDroits()
{
    // A book its server lets this user read only: every command and box that
    // would write closes before anything is typed, and says why; the book
    // stays readable, the grid browsable.
    const QString refus = refusEcriture();
    const bool ecriture = refus.isEmpty();
    ui->cmdNouvelle->setEnabled(ecriture && !m_enSaisie);
    ui->cmdEnregistrer->setEnabled(ecriture && m_enSaisie);
    ui->cmdSupprimer->setEnabled(ecriture);
    for (QPushButton *commande : {ui->cmdNouvelle, ui->cmdEnregistrer, ui->cmdSupprimer})
        commande->setToolTip(refus);
    for (QLineEdit *boite : {ui->Text1, ui->Text3, ui->Text4, ui->Text7, ui->Text8, ui->Text9, ui->Text10, ui->Text13,
                             ui->Text14, ui->Text15, ui->Text16, ui->Text17, ui->Text18})
        boite->setReadOnly(!ecriture);
    ui->Text5->setReadOnly(!ecriture);
    ui->cadresPurge->refuserPurges(refus);
    m_repetition->setEnabled(ecriture);
    setToolTip(refus);
}

// --- the time and the date ---------------------------------------------------

void FrmXOL::dateSaisie(const QString &date)
{
    // A stored appointment never gets a day that does not exist.
    if (!m_fiche.dateRefusee(date)) {
        ui->Text6->setText(date);
        return;
    }
    if (m_heureDate->date().vide())
        return;  // the row was emptied, not typed: nothing to tell
    Messages::afficher(QStringLiteral("La date ") + date
                           + QStringLiteral(" n'existe pas : le rendez-vous garde sa date."),
                       QStringLiteral("ATTENTION"));
    m_heureDate->date().eclater(ui->Text6->text());
}

void FrmXOL::SubRazDateHeure()
{
    ui->Label13->hide();
    m_heureDate->effacer();
}

void FrmXOL::Label13_Click()
{
    ui->Label13->hide();
    SubRazDateHeure();
    ui->Text2->setText(QStringLiteral("00:00:00"));
    ui->Text6->setText(QStringLiteral("01/01/01"));
    // The split shows 00:00 01/01/01 also when neither bound box changed (a
    // failed save of that very time) or when the date's change arms nothing.
    m_eclatement.start(100);
    ui->Text7->setFocus(Qt::OtherFocusReason);
    m_focusLibelle.start(200);
}

// --- commands ----------------------------------------------------------------

void FrmXOL::cmdNouvelle_Click()
{
    try {
        ui->Label13->hide();
        etatSaisie();
        m_fiche.nouvelle();
        SubRazDateHeure();
        ui->Text2->setText(QStringLiteral("00:00:00"));
        ui->Text6->setText(QStringLiteral("01/01/01"));
        m_focusLibelle.start(200);
        donnerFocus(ui->Text1);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E24, e.numero(), e.description(), titreEnregistrement);
    }
}

void FrmXOL::cmdEnregistrer_Click()
{
    try {
        // Every digit box must hold exactly one digit, or nothing is written.
        if (!m_heureDate->heure().chiffresSeuls() || !m_heureDate->date().chiffresSeuls()) {
            Messages::afficher(QStringLiteral("Erreur de format date/heure."), titreEnregistrement);
            echecEnregistrement();
            return;
        }
        ui->Text6->setText(m_heureDate->date().texte());
        ui->Label13->hide();
        m_fiche.enregistrer(m_heureDate->heure().texte());
        etatConsultation();
        donnerFocus(ui->cmdNouvelle);
        m_legende.start(1);
        m_focusNouvelle.start(300);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E25, e.numero(), e.description(), titreEnregistrement);
        echecEnregistrement();
    }
}

void FrmXOL::echecEnregistrement()
{
    // Nothing was written: the way out is shown, "I N I T I A L I S E R" with it.
    conseil();
    ui->Label13->show();
    m_legende.start(1);
    m_focusNouvelle.start(300);
}

void FrmXOL::conseil()
{
    Messages::afficher(texteConseil, QStringLiteral("Solution possible."));
}

void FrmXOL::cmdSupprimer_Click()
{
    try {
        ui->Label13->hide();
        SubRazDateHeure();
        etatConsultation();
        using enum FicheCourante::Suppression;
        const FicheCourante::Suppression suppression = m_fiche.suppression();
        if (suppression == AbandonAjout) {
            m_fiche.abandonnerAjout();
            m_legende.start(1);
            m_eclatement.start(100);
        } else if (suppression == Refusee) {
            refuserSuppression();
        } else if (suppression == Effacement) {
            // The grid lets go of its current row first: moving it off a row
            // being removed would move the record set too, in the middle of
            // the Delete.
            ui->DBGrid1->selectionModel()->clearCurrentIndex();
            m_fiche.effacer();
        }
        m_focusLibelle.start(200);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E26, e.numero(), e.description(), titreEnregistrement);
        m_focusLibelle.start(200);
    }
}

void FrmXOL::refuserSuppression()
{
    // The last appointment stays. The boxes show 00:00 01/01/00 while the user
    // is told, but that date is never written into it: then they show its own
    // time and date again.
    m_heureDate->afficherZeros();
    ui->Text3->setFocus(Qt::OtherFocusReason);
    Messages::afficher(QStringLiteral("Une ligne, au minimum, doit être conservée."), QStringLiteral("REMARQUE"));
    m_eclatement.start(100);
}

void FrmXOL::cmdSemaine_Click()
{
    // What was typed into the current appointment is written first, so that the
    // planner shows it; a failure is left to the closing step to report.
    m_fiche.ecrireSaisie();
    emit semainierDemande();
    decharger();
    emit dechargee();
    deleteLater();
}

void FrmXOL::cmdAide_Click()
{
    Messages::afficher(TexteAideSaisie(SautLigne), QStringLiteral("INFORMATION"));
}

void FrmXOL::cmdLog_Click()
{
    emit aProposDemande();
}

void FrmXOL::cmdQuitter_Click()
{
    try {
        Data1.Refresh();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E3, e.numero(), e.description(), titreLecture);
    }
    arreterMinuteries();
    emit finDemandee();
}

void FrmXOL::donnerFocus(QWidget *controle)
{
    if (!controle->isEnabled() || !controle->isVisible())
        throw Erreur(FocusImpossible,
                     QStringLiteral("Ce contrôle est désactivé ou caché : il ne peut pas recevoir le focus."));
    controle->setFocus(Qt::OtherFocusReason);
}

// --- unload ------------------------------------------------------------------

void FrmXOL::decharger()
{
    if (m_decharge)
        return;
    m_decharge = true;
    hide();
    try {
        Data1.Refresh();
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E2, e.numero(), e.description(), titreLecture);
    }
    // After the refresh, whose notification arms the caption: nothing runs on a closed window.
    arreterMinuteries();
}

void FrmXOL::arreterMinuteries()
{
    for (QTimer *minuterie : {&m_legende, &m_eclatement, &m_focusLibelle, &m_apresPurge, &m_focusNouvelle})
        minuterie->stop();
}

void FrmXOL::closeEvent(QCloseEvent *evenement)
{
    // The close box: the closing step, then the end of the program, since no
    // window would be left on screen.
    evenement->accept();
    decharger();
    emit dechargee();
    deleteLater();
    emit finDemandee();
}

void FrmXOL::showEvent(QShowEvent *evenement)
{
    Data1.suivreEnDirect(true);
    QWidget::showEvent(evenement);
}

void FrmXOL::hideEvent(QHideEvent *evenement)
{
    Data1.suivreEnDirect(false);
    QWidget::hideEvent(evenement);
}

void FrmXOL::changeEvent(QEvent *evenement)
{
    // Back to the entry window: what another program wrote meanwhile shows at once.
    if (evenement->type() == QEvent::ActivationChange && isActiveWindow())
        Data1.suivreAutresProgrammes();
    QWidget::changeEvent(evenement);
}
