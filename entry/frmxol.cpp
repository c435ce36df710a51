#include "entry/frmxol.h"

#include "purge/cadrespurge.h"

#include "binding/liaisonsource.h"

#include "widgets/grille.h"
#include "widgets/messages.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "widgets/apparence.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include <algorithm>

namespace {

const QColor gris(0xC0, 0xC0, 0xC0);

const QString titreLecture = QStringLiteral("Erreur de lecture de la base de donnée.");
const QString titreEnregistrement = QStringLiteral("Erreur d'enregistrement.");
const QString texteConseil = QStringLiteral(
    "S'il vous plait, modifiez la saisie d'heure ou de date qui pose problème, sinon cliquer sur 'INITIALISER'");

// Putting the focus on a control that cannot take it.
constexpr int FocusImpossible = 5;

} // namespace


// --- construction ---------------------------------------------------------------

FrmXOL::FrmXOL(const QString &carnet, QWidget *parent)
    : QWidget(parent)
    , m_carnet(carnet)
{
    ui.setupUi(this);
    configurerFenetre();
    dessinerCases();
    lierChamps();
    connecterCommandes();
    connecterChiffres();
    connecterMinuteries();
    connecterPurges();
}

void FrmXOL::connecterPurges()
{
    m_purges = new CadresPurge(this, ui, Data1, Timer4, this);
    // The year lists are narrow: a slimmer arrow leaves room for their two digits.
    for (QComboBox *liste : findChildren<QComboBox *>())
        liste->setStyleSheet(QStringLiteral("QComboBox { padding-left: 2px; } "
                                            "QComboBox::drop-down { width: 11px; }"));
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

void FrmXOL::configurerFenetre()
{
    Apparence::fenetreFixe(this);

    m_rangeeHeure = {ui.Text7, ui.Text8, ui.Text9, ui.Text10};
    m_rangeeDate = {ui.Text13, ui.Text14, ui.Text15, ui.Text16, ui.Text17, ui.Text18};

    ui.Text2->hide();
    ui.Label13->hide();
    Data1.setRecordSource(Vues::Tries);
}

void FrmXOL::dessinerCases()
{
    // White cells on a black base under the digit boxes, a colon between the
    // hours and the minutes, slashes between the day, the month and the year.
    const auto dessiner = [](QLabel *image, const QList<QLineEdit *> &rangee, QChar separateur) {
        QPixmap dessin(image->size());
        dessin.fill(gris);
        QPainter peintre(&dessin);
        const QPoint origine = image->pos();
        QRect precedente;
        for (QLineEdit *boite : rangee) {
            const QRect cellule = boite->geometry().translated(-origine);
            peintre.fillRect(cellule.adjusted(-1, -1, 1, 1), Qt::black);
            peintre.fillRect(cellule, Qt::white);
            if (precedente.isValid() && cellule.left() - precedente.right() > 4) {
                const double milieu = (precedente.right() + cellule.left()) / 2.0 + 0.5;
                peintre.setPen(QPen(Qt::black, 1.5));
                peintre.setRenderHint(QPainter::Antialiasing);
                if (separateur == QLatin1Char(':')) {
                    peintre.setBrush(Qt::black);
                    peintre.drawEllipse(QPointF(milieu, cellule.top() + 3.5), 1.2, 1.2);
                    peintre.drawEllipse(QPointF(milieu, cellule.bottom() - 2.5), 1.2, 1.2);
                } else {
                    peintre.drawLine(QPointF(milieu + 2, cellule.top()), QPointF(milieu - 2, cellule.bottom() + 1));
                }
                peintre.setRenderHint(QPainter::Antialiasing, false);
            }
            precedente = cellule;
        }
        peintre.end();
        image->setPixmap(dessin);
    };
    dessiner(ui.Image1_0, m_rangeeHeure, QLatin1Char(':'));
    dessiner(ui.Image1_1, m_rangeeDate, QLatin1Char('/'));
}

void FrmXOL::lierChamps()
{
    LiaisonSource::de(&Data1)->lier(ui.Text1, ColLibelle);
    LiaisonSource::de(&Data1)->lier(ui.Text2, ColHeure);
    LiaisonSource::de(&Data1)->lier(ui.Text3, ColLieu);
    LiaisonSource::de(&Data1)->lier(ui.Text4, ColTelephone);
    LiaisonSource::de(&Data1)->lier(ui.Text5, ColRemarque);
    LiaisonSource::de(&Data1)->lier(ui.Text6, ColDate);
    connect(ui.Text1, &QLineEdit::textChanged, this, &FrmXOL::Text1_Change);
    connect(ui.Text2, &QLineEdit::textChanged, this, &FrmXOL::Text2_Change);
    connect(ui.Text3, &QLineEdit::textChanged, this, &FrmXOL::Text3_Change);
    connect(ui.Text4, &QLineEdit::textChanged, this, &FrmXOL::Text4_Change);
    connect(ui.Text5, &QPlainTextEdit::textChanged, this, &FrmXOL::Text5_Change);
    connect(ui.Text6, &QLineEdit::textChanged, this, &FrmXOL::Text6_Change);
    connect(&Data1, &SourceDonnees::Validate, this, &FrmXOL::Data1_Validate);
    // Rows written by another window or program: the caption counts them.
    connect(&Data1, &SourceDonnees::contenuChange, this, [this] { Timer1.start(1); });
    connect(&Data1, &SourceDonnees::conflit, this, &Messages::conflitDEcriture);
}

void FrmXOL::connecterCommandes()
{
    connect(ui.cmdNouvelle, &QPushButton::clicked, this, &FrmXOL::cmdNouvelle_Click);
    connect(ui.cmdEnregistrer, &QPushButton::clicked, this, &FrmXOL::cmdEnregistrer_Click);
    connect(ui.cmdSupprimer, &QPushButton::clicked, this, &FrmXOL::cmdSupprimer_Click);
    connect(ui.cmdSemaine, &QPushButton::clicked, this, &FrmXOL::cmdSemaine_Click);
    connect(ui.cmdAide, &QPushButton::clicked, this, &FrmXOL::cmdAide_Click);
    connect(ui.cmdLog, &QPushButton::clicked, this, &FrmXOL::cmdLog_Click);
    connect(ui.cmdQuitter, &QPushButton::clicked, this, &FrmXOL::cmdQuitter_Click);
    ui.Label13->installEventFilter(this);

    connect(ui.DBGrid1, &QTableView::clicked, this, &FrmXOL::DBGrid1_Click);
    // The record selector at the left of a row makes that row current, as a
    // click in one of its cells does.
    connect(ui.DBGrid1->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int ligne) {
        QTableView *grille = ui.DBGrid1;
        if (!grille->model() || ligne < 0 || ligne >= grille->model()->rowCount())
            return;
        const int colonne = std::max(0, grille->currentIndex().column());
        grille->setCurrentIndex(grille->model()->index(ligne, colonne));
        DBGrid1_Click();
    });
}

void FrmXOL::connecterChiffres()
{
    connect(ui.Text7, &QLineEdit::textChanged, this, &FrmXOL::Text7_Change);
    connect(ui.Text8, &QLineEdit::textChanged, this, &FrmXOL::Text8_Change);
    connect(ui.Text9, &QLineEdit::textChanged, this, &FrmXOL::Text9_Change);
    connect(ui.Text10, &QLineEdit::textChanged, this, &FrmXOL::Text10_Change);
    connect(ui.Text13, &QLineEdit::textChanged, this, &FrmXOL::Text13_Change);
    connect(ui.Text14, &QLineEdit::textChanged, this, &FrmXOL::Text14_Change);
    connect(ui.Text15, &QLineEdit::textChanged, this, &FrmXOL::Text15_Change);
    connect(ui.Text16, &QLineEdit::textChanged, this, &FrmXOL::Text16_Change);
    connect(ui.Text17, &QLineEdit::textChanged, this, &FrmXOL::Text17_Change);
    connect(ui.Text18, &QLineEdit::textChanged, this, &FrmXOL::Text18_Change);
    // The first box of a row: its focus rule; the other boxes: their click rule.
    for (QLineEdit *boite : m_rangeeHeure + m_rangeeDate)
        boite->installEventFilter(this);
}

void FrmXOL::connecterMinuteries()
{
    // One-shot timers: each arming (start) gives one run.
    const std::array<std::pair<QTimer *, void (FrmXOL::*)()>, 5> minuteries = {{
        {&Timer1, &FrmXOL::Timer1_Timer},
        {&Timer2, &FrmXOL::Timer2_Timer},
        {&Timer3, &FrmXOL::Timer3_Timer},
        {&Timer4, &FrmXOL::Timer4_Timer},
        {&Timer5, &FrmXOL::Timer5_Timer},
    }};
    int n = 1;
    for (const auto &[minuterie, travail] : minuteries) {
        minuterie->setParent(this);
        minuterie->setObjectName(QStringLiteral("Timer%1").arg(n++));
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, travail);
    }
}

// --- load ---------------------------------------------------------------------

void FrmXOL::charger()
{
    try {
        chargerEtapes();
        Timer5.start(300);
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E1  "), e.numero(), e.description(), titreLecture);
    }
    Timer1.start(1);
    show();
    activateWindow();
}

void FrmXOL::chargerEtapes()
{
    Apparence::placer(this);
    SautLigne = QStringLiteral("\r\n");
    SubCombos();
    Chemin = QFileInfo(m_carnet).absolutePath();
    Data1.setDatabaseName(m_carnet);
    configurerGrille1();
    setWindowTitle(QStringLiteral("Enregistrement des rendez-vous - ")
                   + DateLongue(Horloge::aujourdhui()).toUpper());
    ui.cmdNouvelle->setEnabled(true);
    ui.cmdEnregistrer->setEnabled(false);
    Data1.Refresh();
}

void FrmXOL::SubCombos()
{
    m_purges->SubCombos();
}

void FrmXOL::configurerGrille1()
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

// --- timers -------------------------------------------------------------------

void FrmXOL::Timer1_Timer()
{
    // The status caption: the current appointment's position and the count.
    try {
        Recordset &rs = Data1.Recordset();
        setWindowTitle(QStringLiteral("Rendez-vous:  %1/%2").arg(rs.AbsolutePosition() + 1).arg(rs.RecordCount()));
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E27  "), e.numero(), e.description(), titreLecture);
    }
}

void FrmXOL::Timer2_Timer()
{
    // The digit split: the bound time and date spread over the digit boxes.
    if (RazEnCours == 1)
        return;
    eclaterHeure();
    eclaterDate();
}

void FrmXOL::Timer3_Timer()
{
    aller(ui.Text1);
}

void FrmXOL::Timer4_Timer()
{
    // After a purge: the grid again, on the first appointment. Nothing to report.
    try {
        ui.DBGrid1->setVisible(true);
        Data1.Recordset().MoveFirst();
    } catch (const Erreur &) {
        // An empty or unreadable book: the grid shows what it holds, and the
        // next command that needs the book reports it.
    }
}

void FrmXOL::Timer5_Timer()
{
    try {
        donnerFocus(ui.cmdNouvelle);
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E5  "), e.numero(), e.description(), titreEnregistrement);
        conseil();
        ui.Label13->show();
    }
}

// --- notifications ------------------------------------------------------------

void FrmXOL::Data1_Validate(Recordset::Action action, bool /*enregistrer*/)
{
    // A move away from a new appointment (anything but Update) drops it: the commands go back to
    // browsing, and "I N I T I A L I S E R", which resets the time and date of
    // the current appointment, goes with the new one it was shown for.
    if (action != Recordset::ActionUpdate && Data1.estOuverte() && Data1.Recordset().enAjout()) {
        etatConsultation();
        ui.Label13->hide();
    }
    Timer1.start(1);
}

void FrmXOL::DBGrid1_Click()
{
    // A click on the row that was current before "Nouvelle fiche" moves nothing:
    // leave the new appointment for it all the same.
    const int ligne = ui.DBGrid1->currentIndex().row();
    if (Data1.estOuverte() && Data1.Recordset().enAjout() && ligne >= 0) {
        try {
            Data1.Recordset().allerA(ligne);
        } catch (const Erreur &) {
            // The grid shows the row; the caption below tells where the record set is.
        }
    }
    etatConsultation();
    Timer1.start(1);
}

void FrmXOL::etatConsultation()
{
    ui.cmdEnregistrer->setEnabled(false);
    ui.cmdNouvelle->setEnabled(true);
}

// --- the digit boxes ----------------------------------------------------------

void FrmXOL::rejeter(QLineEdit *boite)
{
    boite->setText(QString());
    aller(boite);
}

void FrmXOL::aller(QWidget *controle)
{
    controle->setFocus(Qt::OtherFocusReason);
}

void FrmXOL::Text7_Change()
{
    if (ChiffreRefuse(7, ui.Text7->text()))
        rejeter(ui.Text7);
    else
        aller(ui.Text8);
}

void FrmXOL::Text8_Change()
{
    if (ChiffreRefuse(8, ui.Text8->text(), ui.Text7->text()))
        rejeter(ui.Text8);
    else
        aller(ui.Text9);
}

void FrmXOL::Text9_Change()
{
    if (ChiffreRefuse(9, ui.Text9->text()))
        rejeter(ui.Text9);
    else
        aller(ui.Text10);
}

void FrmXOL::Text10_Change()
{
    // The last time digit: the focus stays.
}

void FrmXOL::Text13_Change()
{
    if (ChiffreRefuse(13, ui.Text13->text()))
        rejeter(ui.Text13);
    else
        aller(ui.Text14);
}

void FrmXOL::Text14_Change()
{
    if (ChiffreRefuse(14, ui.Text14->text(), ui.Text13->text()))
        rejeter(ui.Text14);
    else
        aller(ui.Text15);
}

void FrmXOL::Text15_Change()
{
    if (ChiffreRefuse(15, ui.Text15->text()))
        rejeter(ui.Text15);
    else
        aller(ui.Text16);
}

void FrmXOL::Text16_Change()
{
    if (ChiffreRefuse(16, ui.Text16->text(), ui.Text15->text()))
        rejeter(ui.Text16);
    else
        aller(ui.Text17);
}

void FrmXOL::Text17_Change()
{
    aller(ui.Text18);
}

void FrmXOL::Text18_Change()
{
    // The date rebuild: the six digits become the bound date.
    if (RazEnCours == 1)
        return;
    const QString date = TexteDateSaisie();
    if (!dateRefusee(date))
        ui.Text6->setText(date);
    aller(ui.Text3);
}

bool FrmXOL::dateRefusee(const QString &date)
{
    // A new appointment takes any text: its save checks it. A stored one would
    // keep an impossible day until the book refused it at the next move, so it
    // never gets one.
    if (!Data1.estOuverte() || LireDate(date))
        return false;
    Recordset &rs = Data1.Recordset();
    if (rs.enAjout() || rs.Eof())
        return false;
    const bool rangeeVide = std::all_of(m_rangeeDate.cbegin(), m_rangeeDate.cend(),
                                        [](QLineEdit *b) { return b->text().isEmpty(); });
    if (rangeeVide)
        return true;  // the row was emptied, not typed: nothing to tell
    Messages::afficher(QStringLiteral("La date ") + date
                           + QStringLiteral(" n'existe pas : le rendez-vous garde sa date."),
                       QStringLiteral("ATTENTION"));
    eclaterDate();
    return true;
}

void FrmXOL::Text7_GotFocus()
{
    viderRangee(m_rangeeHeure, ui.Text7);
}

void FrmXOL::Text13_GotFocus()
{
    viderRangee(m_rangeeDate, ui.Text13);
}

void FrmXOL::viderRangee(const QList<QLineEdit *> &rangee, QLineEdit *premiere)
{
    RazEnCours = 1;
    for (QLineEdit *boite : rangee)
        boite->setText(QString());
    RazEnCours = 0;
    aller(premiere);
}

void FrmXOL::eclaterHeure()
{
    const QString heure = ui.Text2->text();
    ui.Text7->setText(CaractereNo(heure, 1));
    ui.Text8->setText(CaractereNo(heure, 2));
    ui.Text9->setText(CaractereNo(heure, 4));
    ui.Text10->setText(CaractereNo(heure, 5));
}

void FrmXOL::eclaterDate()
{
    const QString date = ui.Text6->text();
    ui.Text13->setText(CaractereNo(date, 1));
    ui.Text14->setText(CaractereNo(date, 2));
    ui.Text15->setText(CaractereNo(date, 4));
    ui.Text16->setText(CaractereNo(date, 5));
    ui.Text17->setText(AvantDernierCaractere(date));
    ui.Text18->setText(DernierCaractere(date));
}

QString FrmXOL::TexteHeureSaisie() const
{
    return TexteHeureDesChiffres({ui.Text7->text(), ui.Text8->text(), ui.Text9->text(), ui.Text10->text()});
}

QString FrmXOL::TexteDateSaisie() const
{
    return TexteDateDesChiffres({ui.Text13->text(), ui.Text14->text(), ui.Text15->text(),
                                 ui.Text16->text(), ui.Text17->text(), ui.Text18->text()});
}

void FrmXOL::SubRazDateHeure()
{
    ui.Label13->hide();
    for (QLineEdit *boite : m_rangeeHeure + m_rangeeDate)
        boite->setText(QString());
}

void FrmXOL::SubControleDonnee()
{
    if (!ChiffreSeul(Donnee))
        ErreurDonnee = 1;
}

void FrmXOL::Label13_Click()
{
    ui.Label13->hide();
    SubRazDateHeure();
    ui.Text2->setText(QStringLiteral("00:00:00"));
    ui.Text6->setText(QStringLiteral("01/01/01"));
    // The split shows 00:00 01/01/01 also when neither bound box changed (a
    // failed save of that very time) or when the date's change arms nothing.
    Timer2.start(100);
    aller(ui.Text7);
    Timer3.start(200);
}

bool FrmXOL::eventFilter(QObject *objet, QEvent *evenement)
{
    if (evenement->type() == QEvent::FocusIn) {
        // Coming back from another window or a menu is no new entry.
        const auto raison = static_cast<QFocusEvent *>(evenement)->reason();
        if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason) {
            if (objet == ui.Text7)
                Text7_GotFocus();
            else if (objet == ui.Text13)
                Text13_GotFocus();
        }
    } else if (evenement->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(evenement)->button() == Qt::LeftButton) {
        auto *controle = qobject_cast<QWidget *>(objet);
        if (controle && controle->rect().contains(static_cast<QMouseEvent *>(evenement)->position().toPoint())) {
            if (objet == ui.Label13) {
                Label13_Click();
                return true;
            }
            if (m_rangeeHeure.indexOf(controle) > 0)
                aller(ui.Text7);
            else if (m_rangeeDate.indexOf(controle) > 0)
                aller(ui.Text13);
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

// --- bound boxes --------------------------------------------------------------

void FrmXOL::limiter(QLineEdit *boite, int limite)
{
    if (LongueurSaisie(boite->text()) <= limite)
        return;
    Messages::afficher(QStringLiteral("Texte maximum = %1 caractéres").arg(limite), QStringLiteral("ATTENTION"));
    boite->setText(CouperSaisie(boite->text(), limite));
}

void FrmXOL::Text1_Change()
{
    limiter(ui.Text1, 50);
}

void FrmXOL::Text3_Change()
{
    limiter(ui.Text3, 50);
}

void FrmXOL::Text4_Change()
{
    limiter(ui.Text4, 18);
    if (!ui.Text4->text().isEmpty())
        return;
    // The telephone box is never empty: one blank stands for no number.
    ui.Text4->setText(QStringLiteral(" "));
    // Shown with a new appointment, the blank would not reach it: the data
    // source takes no change while it fills the boxes.
    if (Data1.estOuverte() && Data1.Recordset().enAjout()
        && Data1.Recordset().valeur(ColTelephone) != ui.Text4->text())
        Data1.Recordset().modifier(ColTelephone, ui.Text4->text());
}

void FrmXOL::Text5_Change()
{
    const QString texte = ui.Text5->toPlainText();
    if (texte == m_remarque)
        return;
    m_remarque = texte;
    if (LongueurSaisie(texte) <= 150)
        return;
    Messages::afficher(QStringLiteral("Texte maximum = 150 caractéres"), QStringLiteral("ATTENTION"));
    m_remarque = CouperSaisie(texte, 150);
    ui.Text5->setPlainText(m_remarque);
    ui.Text5->moveCursor(QTextCursor::End);
}

void FrmXOL::Text2_Change()
{
    Timer2.start(100);
}

void FrmXOL::Text6_Change()
{
    if (NouvelleFiche != 1)
        Timer2.start(100);
}

// --- commands -----------------------------------------------------------------

void FrmXOL::cmdNouvelle_Click()
{
    try {
        NouvelleFiche = 1;
        ui.Label13->hide();
        ui.cmdEnregistrer->setEnabled(true);
        ui.cmdNouvelle->setEnabled(false);
        Data1.Recordset().AddNew();
        SubRazDateHeure();
        ui.Text2->setText(QStringLiteral("00:00:00"));
        ui.Text6->setText(QStringLiteral("01/01/01"));
        Timer3.start(200);
        donnerFocus(ui.Text1);
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E24  "), e.numero(), e.description(), titreEnregistrement);
    }
}

void FrmXOL::cmdEnregistrer_Click()
{
    try {
        for (QLineEdit *boite : m_rangeeHeure + m_rangeeDate) {
            Donnee = boite->text();
            SubControleDonnee();
            if (ErreurDonnee == 1) {
                erreurEnregistrement();
                return;
            }
        }
        ui.Text2->setText(TexteHeureSaisie());
        ui.Text6->setText(TexteDateSaisie());
        ui.Label13->hide();
        Data1.Recordset().Update();
        Data1.Refresh();
        ui.cmdNouvelle->setEnabled(true);
        ui.cmdEnregistrer->setEnabled(false);
        donnerFocus(ui.cmdNouvelle);
        Timer1.start(1);
        Timer5.start(300);
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E25  "), e.numero(), e.description(), titreEnregistrement);
        conseil();
        ui.Label13->show();
        Timer1.start(1);
        Timer5.start(300);
    }
}

void FrmXOL::erreurEnregistrement()
{
    // A digit box that does not hold exactly one digit: nothing is written.
    Messages::afficher(QStringLiteral("Erreur de format date/heure."), titreEnregistrement);
    conseil();
    ui.Label13->show();
    ErreurDonnee = 0;
    Timer1.start(1);
    Timer5.start(300);
}

void FrmXOL::conseil()
{
    Messages::afficher(texteConseil, QStringLiteral("Solution possible."));
}

void FrmXOL::cmdSupprimer_Click()
{
    try {
        ui.Label13->hide();
        SubRazDateHeure();
        ui.cmdEnregistrer->setEnabled(false);
        ui.cmdNouvelle->setEnabled(true);
        Recordset &rs = Data1.Recordset();
        if (rs.enAjout()) {
            // A new appointment not yet saved: dropping it is the whole delete.
            rs.annulerAjout();
            Timer1.start(1);
            Timer2.start(100);
        } else if (rs.RecordCount() < 2) {
            refuserSuppression();
        } else if (!rs.Eof()) {
            // The grid lets go of its current row first: moving it off a row
            // being removed would move the record set too, in the middle of
            // the Delete.
            ui.DBGrid1->selectionModel()->clearCurrentIndex();
            rs.Delete();
            rs.MoveFirst();
        }
        Timer3.start(200);
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E26  "), e.numero(), e.description(), titreEnregistrement);
        Timer3.start(200);
    }
}

void FrmXOL::refuserSuppression()
{
    // The last appointment stays. The boxes show 00:00 01/01/00 while the user
    // is told, but that date is never written into it: then they show its own
    // time and date again.
    RazEnCours = 1;
    const std::array<std::pair<QLineEdit *, const char *>, 10> zeros = {{
        {ui.Text7, "0"}, {ui.Text8, "0"}, {ui.Text9, "0"}, {ui.Text10, "0"},
        {ui.Text13, "0"}, {ui.Text14, "1"}, {ui.Text15, "0"}, {ui.Text16, "1"},
        {ui.Text17, "0"}, {ui.Text18, "0"},
    }};
    for (const auto &[boite, chiffre] : zeros)
        boite->setText(QLatin1String(chiffre));
    RazEnCours = 0;
    aller(ui.Text3);
    Messages::afficher(QStringLiteral("Une ligne, au minimum, doit être conservée."), QStringLiteral("REMARQUE"));
    Timer2.start(100);
}

void FrmXOL::cmdSemaine_Click()
{
    // What was typed into the current appointment is written first, so that the
    // planner shows it; a failure is left to the closing step to report.
    try {
        if (Data1.estOuverte())
            Data1.Recordset().ecrire();
    } catch (const Erreur &) {
        // The edit stays pending: the closing step's refresh writes it again
        // and reports its failure (E2).
    }
    emit semainierDemande();
    decharger();
    emit dechargee();
    deleteLater();
}

void FrmXOL::cmdAide_Click()
{
    const QString texte =
        QStringLiteral("REMARQUES concernant les suppressions de rendez-vous:")
        + SautLigne + SautLigne
        + QStringLiteral("Pour supprimer un rendez-vous, placer le curseur à gauche de la ligne désirée et")
        + SautLigne + QStringLiteral("cliquer sur ''Supprimer fiche''")
        + SautLigne + SautLigne
        + QStringLiteral("''Supprimer les rendez-vous antérieurs au...''")
        + SautLigne + QStringLiteral("Supprime tous les rendez-vous antérieurs à la date sélectionnée mais ne supprime")
        + SautLigne + QStringLiteral("pas la date de sélection.")
        + SautLigne + SautLigne
        + QStringLiteral("''Supprimer les rendez-vous compris entre le... et le ...''")
        + SautLigne + QStringLiteral("Supprime tous les rendez-vous situés entre les deux dates sélectionnées, mais ne")
        + SautLigne + QStringLiteral("supprime pas les deux dates de sélection.")
        + SautLigne + SautLigne
        + QStringLiteral("Pour sécuriser la base de données, une ligne est toujours conservée, malgré les")
        + SautLigne + QStringLiteral("éventuelles suppressions.");
    Messages::afficher(texte, QStringLiteral("INFORMATION"));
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
        Messages::rapport(QStringLiteral("E3  "), e.numero(), e.description(), titreLecture);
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

// --- unload -------------------------------------------------------------------

void FrmXOL::decharger()
{
    if (m_decharge)
        return;
    m_decharge = true;
    hide();
    try {
        Data1.Refresh();
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E2  "), e.numero(), e.description(), titreLecture);
    }
    // After the refresh, whose notification arms the caption: nothing runs on a closed window.
    arreterMinuteries();
}

void FrmXOL::arreterMinuteries()
{
    for (QTimer *minuterie : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5})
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

void FrmXOL::changeEvent(QEvent *evenement)
{
    // Back to the entry window: what another program wrote meanwhile shows at once.
    if (evenement->type() == QEvent::ActivationChange && isActiveWindow())
        Data1.suivreAutresProgrammes();
    QWidget::changeEvent(evenement);
}
