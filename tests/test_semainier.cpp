// SPDX-License-Identifier: GPL-3.0-or-later
// The weekly planner, its zoom and the About window, driven as a user would on
// a real book, with the program's date fixed by the test.
#include "about/frmlog.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "store/modelegrille.h"
#include "tests/outils.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

namespace {

// The fixed "today" of most tests, a Thursday. attendusDu counts its days from here, so a book
// built by unParJour matches the expected lists when it is centred on this same day.
const QDate jeudi(2026, 12, 10);

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Reads the labels straight from the grid's model, in row order, so comparing the result checks
// the sorting and the number of rows as well as the texts. It works on a hidden grid too.
QStringList libelles(QTableView *grille)
{
    QStringList liste;
    auto *m = grille->model();
    for (int r = 0; r < m->rowCount(); ++r)
        liste << m->index(r, ColLibelle).data().toString();
    return liste;
}

// One appointment a day from 20 days before to 20 after the test's day, named
// after its day, plus a second one on some days.
QList<RendezVousTest> unParJour(const QDate &centre)
{
    QList<RendezVousTest> liste;
    for (int n = -20; n <= 20; ++n) {
        const QDate jour = centre.addDays(n);
        // The 10:00 entry goes into the list before the 08:30 one, while attendusDu expects the
        // early one first. A grid that kept the insertion order would therefore fail.
        liste << RendezVousTest{iso(jour), "10:00:00", jour.toString("dd/MM")};
        if (n % 3 == 0)
            liste << RendezVousTest{iso(jour), "08:30:00", jour.toString("'tôt' dd/MM")};
    }
    return liste;
}

// Recomputes what unParJour put on a day, in time order. For 13/12, three days after jeudi, it
// gives "tôt 13/12" then "13/12"; for 12/12 it gives "12/12" alone; beyond 20 days either way the
// list is empty. Change both functions together.
QStringList attendusDu(const QDate &jour)
{
    QStringList liste;
    const int n = int(jeudi.daysTo(jour));
    // The remainder of a negative multiple of 3 is 0 in C++ as well, so days before jeudi follow
    // the same rule: n = -15 has two entries.
    if (n % 3 == 0 && n >= -20 && n <= 20)
        liste << jour.toString("'tôt' dd/MM");
    if (n >= -20 && n <= 20)
        liste << jour.toString("dd/MM");
    return liste;
}

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every data row; a slot
// ending in _data supplies the rows of the test of the same name. Most tests open the planner
// through charger, click its buttons by object name, then compare panes, zoom and recorded
// messages with attendusDu. The program's windows, date and working directory are shared by the
// whole process, so whatever a test changes has to be undone in cleanup.
class TestSemainier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void couleursDesFinsDeSemaine_data();
    void couleursDesFinsDeSemaine();
    void lignesDesGrillesGrisFonce();
    void chargementMontreLaSemaineDuJour();
    void navigation_data();
    void navigation();
    void choixDuCalendrier();
    void etapeEnEchecRapporteEtRetablitLaDate_data();
    void etapeEnEchecRapporteEtRetablitLaDate();
    void chargementSansCarnet();
    void carnetArriveApresLeChargement();
    void zoomMontreUnSeulJour();
    void zoomRechargeApresSaFermeture();
    void zoomChargeApresLaPremiereImage();
    void celluleModifieeEcriteALaRelecture();
    void texteInfo();
    void aProposUnique();
    void quitterTermine();
    void quitterSansCarnetRapporteEtTermine();
    void retourDeLaSaisieSurLaSemaineDuJour();
    void bornesDuCalendrier();
    void ouvertApresMinuit();

private:
    FrmSem *charger(const QDate &reelle, const QList<RendezVousTest> &rdv);
    void verifierSemaine(FrmSem *f, const QDate &premier);

    // Held by the fixture and not by charger, so that the book outlives the call and tests can
    // rename, remove or extend it while the planner is open.
    std::unique_ptr<CarnetTest> m_carnet;
    // Collects the message boxes the program asks for in demandes, so that tests can check their
    // number, text, title and buttons.
    std::unique_ptr<Enregistreur> m_boites;
    QString m_dossierInitial;
};

void TestSemainier::init()
{
    // Some tests move to an empty temporary directory; the starting one is noted here so that
    // cleanup can go back to it.
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
}

void TestSemainier::cleanup()
{
    // The windows go first, while the book they show and the message recorder still exist.
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    Horloge::retablir();
    // A null date ends the fixed date of the test, so the next one does not inherit it.
    HorlogeTest::fixerDateReelle({});
}

// Opens the planner on a fresh book. The date and the book's path must be set before the planner
// is shown, because its load uses both: it starts the week at the program's date and reads the
// appointments.
FrmSem *TestSemainier::charger(const QDate &reelle, const QList<RendezVousTest> &rdv)
{
    HorlogeTest::fixerDateReelle(reelle);
    m_carnet = std::make_unique<CarnetTest>(rdv);
    fenetres().definirCarnet(m_carnet->chemin());
    return fenetres().afficherSemainier();
}

// Checks that planner, zoom, caption and calendar all agree on a week starting at premier, for a
// book made by unParJour(jeudi). A failed check returns from this helper alone: the test is marked
// as failed, but its caller carries on.
void TestSemainier::verifierSemaine(FrmSem *f, const QDate &premier)
{
    FrmZoom *zoom = fenetres().zoom();
    QVERIFY(zoom);
    for (int k = 1; k <= 7; ++k) {
        // Pane numbers start at 1, so pane 1 is premier itself and pane 7 is six days later.
        const QDate jour = premier.addDays(k - 1);
        QCOMPARE(f->titre(k)->text(), TitreJour(jour));
        QCOMPARE(libelles(f->grille(k)), attendusDu(jour));
        QCOMPARE(libelles(zoom->grille(k)), attendusDu(jour));
    }
    QCOMPARE(f->windowTitle(), FrmSem::titreSemaine(premier));
    QCOMPARE(f->findChild<QCalendarWidget *>("Calendar1")->selectedDate(), premier);
    QCOMPARE(f->premierJour(), premier);
    // Between the steps the program's date is the real one.
    QCOMPARE(Horloge::aujourdhui(), jeudi);
    // A step may shift the program's date while it works; the shift must be gone once the step is
    // over.
    QVERIFY(!Horloge::estDecalee());
}

void TestSemainier::couleursDesFinsDeSemaine_data()
{
    QTest::addColumn<QDate>("premier");
    QTest::addColumn<QList<int>>("rouges");
    // The week begins on any weekday, so the red panes move with it. From Saturday 12 they are
    // panes 1 and 2; from Sunday 13, Sunday is pane 1 and the next Saturday pane 7.
    QTest::newRow("samedi") << QDate(2026, 12, 12) << QList<int>{1, 2};
    QTest::newRow("dimanche") << QDate(2026, 12, 13) << QList<int>{1, 7};
    QTest::newRow("lundi") << QDate(2026, 12, 14) << QList<int>{6, 7};
    QTest::newRow("jeudi") << jeudi << QList<int>{3, 4};
}

void TestSemainier::couleursDesFinsDeSemaine()
{
    QFETCH(QDate, premier);
    QFETCH(QList<int>, rouges);
    FrmSem *f = charger(premier, {{iso(premier), "09:00:00", "x"}});
    const QColor rouge("#800000"), jaune("#FFFF00");
    for (int k = 1; k <= 7; ++k) {
        const QPalette grille = f->grille(k)->palette();
        const QPalette titre = f->titre(k)->palette();
        const QString texte = f->titre(k)->text();
        if (rouges.contains(k)) {
            // Ties the pane numbers of the data row to the day names really shown, so a wrong row
            // fails here and not as a colour mismatch.
            QVERIFY2(texte.startsWith("Samedi") || texte.startsWith("Dimanche"), qPrintable(texte));
            QCOMPARE(grille.color(QPalette::Base), rouge);
            QCOMPARE(grille.color(QPalette::Text), QColor(Qt::white));
            QCOMPARE(titre.color(QPalette::WindowText), rouge);
        } else {
            QCOMPARE(grille.color(QPalette::Base), jaune);
            QCOMPARE(titre.color(QPalette::WindowText), QColor(Qt::black));
            // On weekdays the text colour is not pinned down; it just has to differ from the white
            // used on red.
            QVERIFY(grille.color(QPalette::Text) != QColor(Qt::white));
        }
    }
    QCOMPARE(f->titre(1)->text(), TitreJour(premier));
}

void TestSemainier::lignesDesGrillesGrisFonce()
{
    // The dark grey lines between the rows and the columns of every pane and zoom grid.
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    QList<QTableView *> grilles;
    for (int k = 1; k <= 7; ++k)
        grilles << f->grille(k) << fenetres().zoom()->grille(k);
    for (QTableView *grille : grilles) {
        grille->resize(grille->size());
        // grab renders a widget even when its window is hidden, which is the case of the zoom
        // grids here.
        const QImage image = grille->viewport()->grab().toImage();
        // The last pixel of the date column, where the table draws its vertical line, halfway down
        // row 0. It needs a first row in each grid; unParJour gives every day of this week at
        // least one.
        const QPoint entreColonnes(grille->columnViewportPosition(ColDate) + grille->columnWidth(ColDate) - 1,
                                   grille->rowHeight(0) / 2);
        QCOMPARE(QColor(image.pixel(entreColonnes)), QColor(0x80, 0x80, 0x80));
    }
}

void TestSemainier::chargementMontreLaSemaineDuJour()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    QVERIFY(f->isVisible());
    // The zoom exists beside the planner but stays hidden until a zoom button is used.
    QVERIFY(!fenetres().zoom()->isVisible());
    verifierSemaine(f, jeudi);
    // The caption's long dates begin in lower case, the titles with a capital.
    QCOMPARE(f->windowTitle(), QStringLiteral("Semaine du :    jeudi 10 décembre 2026 au mercredi 16 décembre 2026"));
    QCOMPARE(f->titre(1)->text(), QStringLiteral("Jeudi 10 décembre 2026"));
    QCOMPARE(f->findChild<QLabel *>("Label8")->text(), QStringLiteral("Jeudi 10 décembre 2026"));
    // Today's week is already shown, so there is nothing for this button to go back to.
    QVERIFY(!f->findChild<QPushButton *>("cmdInit")->isEnabled());
    QVERIFY(m_boites->demandes.isEmpty());
    // The grids carry the six columns with the planner's widths.
    QCOMPARE(f->grille(1)->columnWidth(ColLibelle), 107);
    QCOMPARE(f->grille(1)->model()->headerData(ColLieu, Qt::Horizontal).toString(),
             QStringLiteral("Lieu du rendez-vous"));
}

void TestSemainier::navigation_data()
{
    QTest::addColumn<QStringList>("boutons");
    // Offset in days, not weeks, of the first pane from jeudi: each click on ">>" or "<<" moves
    // the week by one day.
    QTest::addColumn<int>("decalage");
    QTest::addColumn<bool>("initActif");
    QTest::newRow(">> deux fois") << QStringList{"cmdPlus", "cmdPlus"} << 2 << true;
    // Back on today's date after two steps, yet the button stays enabled: stepping onto today does
    // not disable it, as the last row's use of cmdInit does.
    QTest::newRow("<< puis >>") << QStringList{"cmdMoins", "cmdPlus"} << 0 << true;
    QTest::newRow("<< trois fois") << QStringList{"cmdMoins", "cmdMoins", "cmdMoins"} << -3 << true;
    QTest::newRow("Aujourd'hui après >>") << QStringList{"cmdPlus", "cmdPlus", "cmdInit"} << 0 << false;
}

void TestSemainier::navigation()
{
    QFETCH(QStringList, boutons);
    QFETCH(int, decalage);
    QFETCH(bool, initActif);
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    // Active, so that where the focus goes is where a user would see it.
    QApplication::setActiveWindow(f);
    QVERIFY(QTest::qWaitForWindowActive(f));
    for (const QString &nom : boutons) {
        QTest::mouseClick(f->findChild<QPushButton *>(nom), Qt::LeftButton);
        // Checked after every click, so a date left shifted by one step cannot be hidden by the
        // next.
        QCOMPARE(Horloge::aujourdhui(), jeudi);
    }
    verifierSemaine(f, jeudi.addDays(decalage));
    QCOMPARE(f->findChild<QPushButton *>("cmdInit")->isEnabled(), initActif);
    // cmdInit has just disabled itself and can't keep the focus, so the focus must have been
    // passed to cmdFocus. On failure the message names the widget that has it, or "aucun".
    if (!initActif)
        QVERIFY2(f->findChild<QPushButton *>("cmdFocus")->hasFocus(),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "aucun"));
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestSemainier::choixDuCalendrier()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    auto *calendrier = f->findChild<QCalendarWidget *>("Calendar1");
    // 25 November 2026. The whole week from there, offsets -15 to -9, lies inside the 20 days
    // covered by unParJour, so no pane is expected to be empty.
    const QDate choisi = jeudi.addDays(-15);  // a Wednesday
    calendrier->setSelectedDate(choisi);
    // A setting by the program is no pick: the week stays.
    QCOMPARE(f->titre(1)->text(), TitreJour(jeudi));
    QCOMPARE(libelles(f->grille(1)), attendusDu(jeudi));
    QVERIFY(!f->findChild<QPushButton *>("cmdInit")->isEnabled());
    // Emitted by hand to stand for the user's click on a day; setSelectedDate above does not send
    // this signal.
    emit calendrier->clicked(choisi);
    verifierSemaine(f, choisi);
    QVERIFY(f->findChild<QPushButton *>("cmdInit")->isEnabled());
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    verifierSemaine(f, choisi.addDays(1));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdInit"), Qt::LeftButton);
    verifierSemaine(f, jeudi);
}

void TestSemainier::etapeEnEchecRapporteEtRetablitLaDate_data()
{
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("code");
    // The code tells which action failed, and its trailing spaces are part of the text: the box
    // must begin with "E36  3024 ". A pick in the calendar reports under the same code as ">>".
    QTest::newRow(">>") << "cmdPlus" << "E36  ";
    QTest::newRow("<<") << "cmdMoins" << "E37  ";
    QTest::newRow("Aujourd'hui") << "cmdInit" << "E38  ";
    QTest::newRow("choix") << "Calendar1" << "E36  ";
}

void TestSemainier::etapeEnEchecRapporteEtRetablitLaDate()
{
    QFETCH(QString, bouton);
    QFETCH(QString, code);
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    // One successful step first, so that cmdInit is enabled and the "Aujourd'hui" row can click
    // it; a disabled button ignores clicks.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    // The book becomes unreadable while the planner is open.
    QVERIFY(QFile::rename(m_carnet->chemin(), m_carnet->chemin() + ".ailleurs"));
    if (bouton == "Calendar1")
        emit f->findChild<QCalendarWidget *>("Calendar1")->clicked(jeudi.addDays(5));
    else
        QTest::mouseClick(f->findChild<QPushButton *>(bouton), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    const auto &boite = m_boites->demandes.first();
    QVERIFY2(boite.texte.startsWith(code + "3024 "), qPrintable(boite.texte));
    QCOMPARE(boite.titre, QStringLiteral("Depassement."));
    QCOMPARE(boite.boutons, Messages::Ok);
    QCOMPARE(boite.icone, Messages::SansIcone);
    // The failure must not leave the program on the shifted date.
    QCOMPARE(Horloge::aujourdhui(), jeudi);
    QVERIFY(!Horloge::estDecalee());
    QVERIFY(!QFile::exists(m_carnet->chemin()));  // nothing created in its place
}

void TestSemainier::chargementSansCarnet()
{
    HorlogeTest::fixerDateReelle(jeudi);
    QTemporaryDir vide;
    // No book path is set in this test, so the program looks in the current directory, which is
    // empty.
    QDir::setCurrent(vide.path());
    FrmSem *f = fenetres().afficherSemainier();
    QVERIFY(f->isVisible());
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY(m_boites->demandes.first().texte.startsWith("E35  3024 "));
    QCOMPARE(m_boites->demandes.first().titre, QStringLiteral("Erreur chargement."));
    // Loading without a book must not create one.
    QVERIFY(QDir(vide.path()).entryList(QDir::Files).isEmpty());
    // The week is still laid out: the titles come from the date and need no book.
    QCOMPARE(f->titre(1)->text(), TitreJour(jeudi));
}

void TestSemainier::carnetArriveApresLeChargement()
{
    // No book at the load: reported once. A book copied in afterwards is
    // read at the next move, by the panes and by the zoom, and nothing more is said.
    HorlogeTest::fixerDateReelle(jeudi);
    QTemporaryDir vide;
    QDir::setCurrent(vide.path());
    FrmSem *f = fenetres().afficherSemainier();
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY(m_boites->demandes.first().texte.startsWith("E35  3024 "));
    QVERIFY(QTest::qWaitForWindowExposed(f));
    m_carnet = std::make_unique<CarnetTest>(unParJour(jeudi));
    // The name under which the program looks for its book in the current directory when no path
    // has been set.
    QVERIFY(QFile::copy(m_carnet->chemin(), QDir(vide.path()).filePath("buro.mdb")));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    // Still the single box from the load: the successful step adds none. On failure the recorded
    // texts are printed.
    QVERIFY2(m_boites->demandes.size() == 1, qPrintable(m_boites->textes().join('|')));
    verifierSemaine(f, jeudi.addDays(1));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom2"), Qt::LeftButton);
    QVERIFY(fenetres().zoom()->isVisible());
    // The week now starts on jeudi + 1, so pane 2 is jeudi + 2 and must list "12/12" alone.
    QCOMPARE(libelles(fenetres().zoom()->grille(2)), attendusDu(jeudi.addDays(2)));
    QCOMPARE(m_boites->demandes.size(), 1);
}

void TestSemainier::zoomMontreUnSeulJour()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom3"), Qt::LeftButton);
    FrmZoom *zoom = fenetres().zoom();
    QVERIFY(zoom->isVisible());
    QVERIFY(!f->isVisible());
    for (int k = 1; k <= 7; ++k) {
        // isVisibleTo looks at the control's own state within the zoom, so it tells the chosen day
        // from the other six.
        QCOMPARE(zoom->titre(k)->isVisibleTo(zoom), k == 3);
        QCOMPARE(zoom->grille(k)->isVisibleTo(zoom), k == 3);
    }
    QCOMPARE(zoom->titre(3)->text(), f->titre(3)->text());
    QCOMPARE(libelles(zoom->grille(3)), libelles(f->grille(3)));
    QCOMPARE(zoom->grille(3)->columnWidth(ColRemarque), 800);

    // The checks below go on through the same zoom pointer, so this button has to hide the window
    // and not destroy it, unlike the close box in zoomRechargeApresSaFermeture.
    QTest::mouseClick(zoom->findChild<QPushButton *>("cmdFermer"), Qt::LeftButton);
    QVERIFY(!zoom->isVisible());
    QVERIFY(f->isVisible());
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom6"), Qt::LeftButton);
    for (int k = 1; k <= 7; ++k)
        QCOMPARE(zoom->grille(k)->isVisibleTo(zoom), k == 6);
    // The week starts on jeudi + 1, which makes pane 6 jeudi + 6, that is 16/12.
    QCOMPARE(zoom->titre(6)->text(), TitreJour(jeudi.addDays(6)));
    QCOMPARE(libelles(zoom->grille(6)), attendusDu(jeudi.addDays(6)));
}

void TestSemainier::zoomRechargeApresSaFermeture()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdMoins"), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom1"), Qt::LeftButton);
    // A QPointer becomes null when its object is destroyed, which is what the check after the
    // close relies on.
    QPointer<FrmZoom> ancien = fenetres().zoom();
    ancien->close();  // the close box
    QVERIFY(f->isVisible());
    // Objects released with deleteLater wait for the event loop; this runs those deletions at
    // once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ancien);
    // A new zoom is loaded at the next use and shows the pane's own day.
    m_carnet->ajouter({iso(jeudi.addDays(1)), "07:00:00", "ajouté"});
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom3"), Qt::LeftButton);
    FrmZoom *zoom = fenetres().zoom();
    QVERIFY(zoom && zoom->isVisible());
    QCOMPARE(zoom->titre(3)->text(), TitreJour(jeudi.addDays(1)));
    QCOMPARE(libelles(zoom->grille(3)), QStringList{"ajouté"} + attendusDu(jeudi.addDays(1)));
    QCOMPARE(Horloge::aujourdhui(), jeudi);
}

// An edit made in a pane reaches the book when the next step re-reads the week. Pane 2, jeudi + 1,
// becomes pane 1 after ">>", so the same appointment is then found in grid 1.
void TestSemainier::celluleModifieeEcriteALaRelecture()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    auto *m = f->grille(2)->model();
    QVERIFY(m->setData(m->index(0, ColLieu), QStringLiteral("Salle « B »")));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    // lignes gives each row as fields separated by bars; the bars here make sure that the whole
    // field is the new text.
    QVERIFY(m_carnet->lignes().join('\n').contains(QStringLiteral("|Salle « B »|")));
    QCOMPARE(f->grille(1)->model()->index(0, ColLieu).data().toString(), QStringLiteral("Salle « B »"));
}

void TestSemainier::texteInfo()
{
    FrmSem *f = charger(jeudi, {});
    QTest::mouseClick(f->findChild<QPushButton *>("cmdAide"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    // Compared character for character, including the leading spaces, the double spaces around <<
    // and >> and the CR LF line ends.
    const QString attendu = QStringLiteral(
        "   'Semainier' établit un récapitulatif des rendez-vous de la semaine. Mais vous\r\n"
        "pouvez tout aussi bien visualiser ceux que vous aurez dans un ou six mois ainsi\r\n"
        "que les rendez-vous antérieurs.\r\n"
        "\r\n"
        "   A l'aide du calendrier, sélectionner un jour, un mois et une année et en utilisant\r\n"
        "les commandes  <<   et  >>  faites défiler les dates en avant ou en arrière.");
    QCOMPARE(m_boites->demandes.first().texte, attendu);
    QCOMPARE(m_boites->demandes.first().titre, QStringLiteral("INFORMATION"));
    QCOMPARE(m_boites->demandes.first().boutons, Messages::Ok);
}

// The zoom loaded alongside, if any, without loading it.
FrmZoom *zoomCharge()
{
    // topLevelWidgets lists hidden windows as well, so a zoom that has been loaded but not shown
    // is found.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *zoom = qobject_cast<FrmZoom *>(w))
            return zoom;
    return nullptr;
}

// The hidden zoom and its seven lists come once the planner's first frame is
// drawn: the first frame does not wait for them, and they come unasked.
void TestSemainier::zoomChargeApresLaPremiereImage()
{
    // Notes, at the planner's first paint event, whether a zoom already exists. An event filter
    // runs before the widget gets the event, so the answer describes the moment before that frame
    // is drawn.
    struct Guetteur : QObject
    {
        bool peint = false;
        bool zoomAvant = false;
        bool eventFilter(QObject *objet, QEvent *evenement) override
        {
            // The cast leaves out the paints of child widgets and other windows, and peint keeps
            // later frames from overwriting the first answer.
            if (evenement->type() == QEvent::Paint && qobject_cast<FrmSem *>(objet) && !peint) {
                peint = true;
                zoomAvant = zoomCharge() != nullptr;
            }
            // False lets the event go on to its widget; true would stop the painting.
            return false;
        }
    } guetteur;
    // On the application: the first paint may come while the planner shows.
    qApp->installEventFilter(&guetteur);
    // Runs on every way out, including the early return of a failed check, and before guetteur is
    // destroyed since it is declared after it.
    auto retirer = qScopeGuard([&] { qApp->removeEventFilter(&guetteur); });
    charger(jeudi, unParJour(jeudi));
    QTRY_VERIFY(guetteur.peint);
    QVERIFY(!guetteur.zoomAvant);
    // Keeps the event loop running until the zoom turns up by itself; fenetres().zoom() is left
    // for the end, so that it can't be what loads it.
    QTRY_VERIFY(zoomCharge());
    FrmZoom *zoom = zoomCharge();
    QVERIFY(!zoom->isVisible());
    QCOMPARE(libelles(zoom->grille(1)), attendusDu(jeudi));
    // The accessor must hand back the window already loaded and not make a second one.
    QCOMPARE(fenetres().zoom(), zoom);
}

void TestSemainier::aProposUnique()
{
    FrmSem *f = charger(jeudi, {});
    QTest::mouseClick(f->findChild<QPushButton *>("cmdLog"), Qt::LeftButton);
    // The second click has to find the window already open; the count below must stay at 1.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdLog"), Qt::LeftButton);
    int nombre = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<FrmLog *>(w) && w->isVisible())
            ++nombre;
    QCOMPARE(nombre, 1);
    FrmLog *a = fenetres().aPropos();
    QVERIFY(a->windowFlags() & Qt::FramelessWindowHint);
    const QRect ecran = a->screen()->geometry();
    // A third of the free height goes above the window: on a screen 1080 high, a window of 300
    // sits 260 from the top. Across, it is centred.
    QCOMPARE(a->frameGeometry().top(), ecran.top() + (ecran.height() - a->frameGeometry().height()) / 3);
    QCOMPARE(a->frameGeometry().left(), ecran.left() + (ecran.width() - a->frameGeometry().width()) / 2);
    QVERIFY(f->isVisible());  // the planner stays usable beside it

    // The link opens the fixed page, and nothing else.
    static QList<QUrl> ouvertes;
    ouvertes.clear();
    // Stands in for the real opening of a page, so no browser starts; it records the address and
    // reports success.
    FrmLog::setOuvreur([](const QUrl &url) { ouvertes << url; return true; });
    QTest::mouseClick(a->findChild<QLabel *>("Label8"), Qt::LeftButton);
    // Label8 and Label7 are both clicked but one address is expected, so Label7 must not open
    // anything through this hook.
    QTest::mouseClick(a->findChild<QLabel *>("Label7"), Qt::LeftButton);
    FrmLog::setOuvreur(nullptr);
    QCOMPARE(ouvertes, QList<QUrl>{QUrl("https://xol.example.org/")});
    QCOMPARE(a->findChild<QLabel *>("Label8")->text(), QStringLiteral("https://xol.example.org/"));

    // The pointer: the up arrow over either address, the icon pointer over the
    // rest of the frame; the icon and the command change nothing. The moves go
    // through the window, as the pointer's do.
    auto *cadre = a->findChild<QWidget *>("Frame1");
    // Points are given relative to the control and converted to the window's coordinates, since
    // the move is sent to the window.
    const auto survoler = [a](QWidget *controle, QPoint point) {
        QTest::mouseMove(a->windowHandle(), controle->mapTo(a, point));
    };
    survoler(cadre, QPoint(10, 60));
    QCOMPARE(a->cursor().shape(), Qt::BitmapCursor);
    survoler(a->findChild<QLabel *>("Label8"), QPoint(20, 5));
    QCOMPARE(a->cursor().shape(), Qt::UpArrowCursor);
    survoler(cadre, QPoint(10, 60));
    QCOMPARE(a->cursor().shape(), Qt::BitmapCursor);
    survoler(a->findChild<QLabel *>("Label7"), QPoint(20, 5));
    QCOMPARE(a->cursor().shape(), Qt::UpArrowCursor);
    survoler(a->findChild<QWidget *>("Image1"), QPoint(5, 5));
    survoler(a->findChild<QWidget *>("cmdFermer"), QPoint(5, 5));
    // Still the arrow set over Label7: passing over the icon and the button must leave the pointer
    // as it was.
    QCOMPARE(a->cursor().shape(), Qt::UpArrowCursor);
    // The frame in the default colours, as laid out.
    QGroupBox temoin;  // a frame of the same size with nothing changed
    temoin.resize(cadre->size());
    temoin.setFlat(static_cast<QGroupBox *>(cadre)->isFlat());
    QCOMPARE(cadre->grab().toImage().pixelColor(10, 60), temoin.grab().toImage().pixelColor(10, 60));
    QTest::mouseClick(a->findChild<QPushButton *>("cmdFermer"), Qt::LeftButton);
    // The closed window is deleted here, so a must not be used from this point on; fenetres() must
    // have forgotten it too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fenetres().aPropos());
    QVERIFY(f->isVisible());
}

void TestSemainier::quitterTermine()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    // False beforehand, so the true below comes from the click. Quitting shows up as this request,
    // which lets the test program itself carry on.
    QVERIFY(!fenetres().finDemandee());
    QTest::mouseClick(f->findChild<QPushButton *>("cmdFermer"), Qt::LeftButton);
    QVERIFY(fenetres().finDemandee());
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestSemainier::quitterSansCarnetRapporteEtTermine()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    // The message quotes the absolute path, whatever form chemin() gives.
    const QString chemin = QFileInfo(m_carnet->chemin()).absoluteFilePath();
    QVERIFY(QFile::remove(m_carnet->chemin()));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdFermer"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    QCOMPARE(m_boites->demandes[0].texte,
             "E30  3024 Le carnet de rendez-vous « " + chemin + " » est introuvable.");
    QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Erreur d'enregistrement."));
    QCOMPARE(m_boites->demandes[0].boutons, Messages::Ok);
    QCOMPARE(m_boites->demandes[0].icone, Messages::SansIcone);
    QVERIFY(fenetres().finDemandee());  // the program ends all the same
    QVERIFY(!QFile::exists(m_carnet->chemin()));
}

void TestSemainier::retourDeLaSaisieSurLaSemaineDuJour()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QVERIFY(f->findChild<QPushButton *>("cmdInit")->isEnabled());
    QTest::mouseClick(f->findChild<QPushButton *>("cmdSaisie"), Qt::LeftButton);
    // The planner is deleted here and f no longer points to a window, which is why the one that
    // comes back is fetched again as retour.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fenetres().semainier());
    QWidget *saisie = fenetres().saisie();
    QVERIFY(saisie && saisie->isVisible());
    QTest::mouseClick(saisie->findChild<QPushButton *>("cmdSemaine"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fenetres().saisie());
    FrmSem *retour = fenetres().semainier();
    QVERIFY(retour && retour->isVisible());
    // The planner's whole load ran again: today's week, whatever was shown
    // before (the zoom, loaded hidden all along, re-reads its day at "+").
    for (int k = 1; k <= 7; ++k) {
        QCOMPARE(retour->titre(k)->text(), TitreJour(jeudi.addDays(k - 1)));
        QCOMPARE(libelles(retour->grille(k)), attendusDu(jeudi.addDays(k - 1)));
    }
    QCOMPARE(retour->windowTitle(), FrmSem::titreSemaine(jeudi));
    QCOMPARE(retour->findChild<QCalendarWidget *>("Calendar1")->selectedDate(), jeudi);
    QCOMPARE(retour->premierJour(), jeudi);
    QVERIFY(!retour->findChild<QPushButton *>("cmdInit")->isEnabled());
    QTest::mouseClick(retour->findChild<QPushButton *>("cmdZoom3"), Qt::LeftButton);
    // After the two steps pane 3 stood for 14/12; back on today's week, the zoom must list 12/12.
    QCOMPARE(libelles(fenetres().zoom()->grille(3)), attendusDu(jeudi.addDays(2)));
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestSemainier::bornesDuCalendrier()
{
    // A first day whose two-digit year would lose its century is refused.
    FrmSem *f = charger(QDate(2068, 12, 31), {{"2068-12-31", "10:00:00", "fin"}});
    // Would start the week on 1 January 2069. It is refused with a message, and the panes go on
    // showing 31 December 2068.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY(m_boites->demandes.first().texte.startsWith("E36  "));
    QCOMPARE(f->titre(1)->text(), TitreJour(QDate(2068, 12, 31)));
    QCOMPARE(libelles(f->grille(1)), QStringList{"fin"});
    QCOMPARE(Horloge::aujourdhui(), QDate(2068, 12, 31));
    // The refused day is kept: "<<" comes back to 2068, shown in its century.
    m_boites->vider();
    // Counts from the refused 1 January 2069, so it lands on 31 December 2068; counting from the
    // day on display would give the 30th.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdMoins"), Qt::LeftButton);
    QVERIFY(m_boites->demandes.isEmpty());
    QCOMPARE(f->titre(1)->text(), TitreJour(QDate(2068, 12, 31)));
    QCOMPARE(libelles(f->grille(1)), QStringList{"fin"});
}

void TestSemainier::ouvertApresMinuit()
{
    FrmSem *f = charger(jeudi, unParJour(jeudi));
    // Midnight passes while the planner is open.
    HorlogeTest::fixerDateReelle(jeudi.addDays(1));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QCOMPARE(Horloge::aujourdhui(), jeudi.addDays(1));  // not set back to the day of the load
    // The step counts from the day shown, jeudi, and gives jeudi + 1; counting from the new date
    // would give jeudi + 2.
    QCOMPARE(f->titre(1)->text(), TitreJour(jeudi.addDays(1)));
    // Moves to jeudi + 2, so that the return to jeudi + 1 by cmdInit is a visible change.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QPushButton *>("cmdInit"), Qt::LeftButton);
    // "Aujourd'hui" is the new day.
    QCOMPARE(f->titre(1)->text(), TitreJour(jeudi.addDays(1)));
    QCOMPARE(libelles(f->grille(1)), attendusDu(jeudi.addDays(1)));
    QCOMPARE(Horloge::aujourdhui(), jeudi.addDays(1));
}

// Provides main, with a QApplication for the widgets. The class with Q_OBJECT is defined in this
// .cpp, so its generated moc code has to be included after it.
QTEST_MAIN(TestSemainier)
#include "test_semainier.moc"
