// SPDX-License-Identifier: GPL-3.0-or-later
// The "Répétition" dialog through the real entry window and keys: Ctrl+R on
// the current appointment, the choices made with the keyboard, OK writing the
// series and its occurrences that the window shows at once, Escape writing
// nothing, and a French name on every control.
#include "outils.h"

#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "serie/seriescarnet.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/connexion.h"
#include "repetition/frmrepetition.h"
#include "repetition/questionserie.h"
#include "store/sourcedonnees.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

namespace {

const QDate Aujourdhui(2027, 1, 1);

void activer(QWidget *fenetre)
{
    fenetre->activateWindow();
    QApplication::setActiveWindow(fenetre);
    if (!QTest::qWaitForWindowActive(fenetre))
        qWarning("%s n'est pas devenue active", qPrintable(fenetre->objectName()));
}

// Ctrl+R in the window, and what the test does in the dialog while it is open.
bool ctrlR(QWidget *fenetre, std::function<void(FrmRepetition *)> dedans)
{
    bool vu = false;
    activer(fenetre);
    // Armed once the window is active: the dialog's own event loop runs it.
    QTimer attente;
    attente.setInterval(10);
    QObject::connect(&attente, &QTimer::timeout, fenetre, [&] {
        auto *dialogue = qobject_cast<FrmRepetition *>(QApplication::activeModalWidget());
        if (!dialogue || !dialogue->isVisible())
            return;
        attente.stop();
        vu = true;
        dedans(dialogue);
        // A step of the test that failed leaves the dialog open: closed, so the test goes on.
        if (dialogue->isVisible())
            dialogue->reject();
    });
    attente.start();
    QWidget *cible = QApplication::focusWidget() ? QApplication::focusWidget() : fenetre;
    QTest::keyClick(cible, Qt::Key_R, Qt::ControlModifier);
    attente.stop();
    return vu;
}

template<typename T>
T *controle(QWidget *dialogue, const char *nom)
{
    return dialogue->findChild<T *>(QLatin1String(nom));
}

} // namespace

class TestRepetitionFenetre : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { fermerFenetres(); }

    void chaqueSemaineTroisFoisAuClavier();
    void echapNEcritRien();
    void nomsAccessibles();
    void occurrencesFaitesAuDemarrage();
    void semaineAuDelaDeLHorizon();
    void celluleDuZoom_data();
    void celluleDuZoom();
    void suppressionDansLaSaisie_data();
    void bulleDitLaRegle();
    void menuDuJourDansLeSemainier();
    void suppressionDansLaSaisie();
    void jourQuitteDansLeSemainier_data();
    void jourQuitteDansLeSemainier();
    void objetDeLaQuestion_data();
    void objetDeLaQuestion();
    void questionALEcran_data();
    void questionALEcran();
};

void TestRepetitionFenetre::chaqueSemaineTroisFoisAuClavier()
{
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-05", "18:00:00", "Équipe", "Salle 2", " ", ""}});
    FrmXOL *saisie = fenetres().afficherSaisie();
    Recordset &rs = saisie->donnees()->Recordset();
    QCOMPARE(rs.RecordCount(), 1);
    const bool ouvert = ctrlR(saisie, [](FrmRepetition *d) {
        // "Chaque semaine" comes chosen, the appointment's Tuesday ticked.
        QVERIFY(controle<QRadioButton>(d, "optSemaine")->isChecked());
        QVERIFY(controle<QAbstractButton>(d, "chkMardi")->isChecked());
        // "Après" 3 fois, by the keyboard.
        auto *apres = controle<QRadioButton>(d, "optFinApres");
        apres->setFocus();
        QTest::keyClick(apres, Qt::Key_Space);
        QVERIFY(apres->isChecked());
        auto *fois = controle<QSpinBox>(d, "spnFois");
        QVERIFY(fois->isEnabled());
        fois->setFocus();
        fois->selectAll();
        QTest::keyClicks(fois, QStringLiteral("3"));
        QCOMPARE(fois->value(), 3);
        QTest::keyClick(fois, Qt::Key_Return);
    });
    QVERIFY2(ouvert, "Ctrl+R opened no dialog");
    // The series written, its occurrences shown at once.
    QCOMPARE(livre.carnet.nombre(), 3);
    QTRY_COMPARE(rs.RecordCount(), 3);
    QCOMPARE(livre.carnet.lignes(),
             (QStringList{"2027-01-05|18:00:00|Équipe|Salle 2| |", "2027-01-12|18:00:00|Équipe|Salle 2| |",
                          "2027-01-19|18:00:00|Équipe|Salle 2| |"}));
}

void TestRepetitionFenetre::echapNEcritRien()
{
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-05", "18:00:00", "Équipe", "Salle 2", " ", ""}});
    FrmXOL *saisie = fenetres().afficherSaisie();
    const bool ouvert = ctrlR(saisie, [](FrmRepetition *d) {
        auto *jour = controle<QRadioButton>(d, "optJour");
        jour->setFocus();
        QTest::keyClick(jour, Qt::Key_Space);
        QTest::keyClick(jour, Qt::Key_Escape);
    });
    QVERIFY(ouvert);
    QCOMPARE(livre.carnet.nombre(), 1);
}

void TestRepetitionFenetre::nomsAccessibles()
{
    FrmRepetition dialogue(QDate(2027, 1, 5));
    QCOMPARE(dialogue.windowTitle(), QStringLiteral("Répétition"));
    const auto controles = dialogue.findChildren<QWidget *>();
    int nommes = 0;
    for (QWidget *w : controles) {
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QAbstractSpinBox *>(w))
            continue;
        if (qobject_cast<QDialogButtonBox *>(w->parentWidget()))
            continue;  // Qt's own OK and Annuler
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        ++nommes;
    }
    QCOMPARE(nommes, 8 + 7 + 3 + 2);
}

namespace {

void creerSerie(const CarnetTest &carnet, const QDate &aujourdhui)
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;BYDAY=TU";
    regle.jour = QDate(2026, 1, 6);
    regle.heure = QTime(18, 0);
    SeriesCarnet(Connexion::ouvrir(carnet.chemin())).creer(regle, {QStringLiteral("Équipe"), {}, {}, {}}, aujourdhui);
}

} // namespace

void TestRepetitionFenetre::occurrencesFaitesAuDemarrage()
{
    CarnetDesFenetres livre(Aujourdhui, {});
    // Made a year ago: two years from then.
    creerSerie(livre.carnet, Aujourdhui.addYears(-1));
    QCOMPARE(livre.carnet.lignes().constLast().left(10), QStringLiteral("2027-12-28"));
    fenetres().afficherSemainier();
    // Once the planner is on screen, two years from today.
    QTRY_COMPARE(livre.carnet.lignes().constLast().left(10), QStringLiteral("2028-12-26"));
}

void TestRepetitionFenetre::semaineAuDelaDeLHorizon()
{
    CarnetDesFenetres livre(Aujourdhui, {});
    creerSerie(livre.carnet, Aujourdhui);
    FrmSem *planner = fenetres().afficherSemainier();
    // Three years on, past the horizon: the Tuesday of that week is made and shown.
    planner->montrerSemaineDu(QDate(2030, 6, 3));
    QCOMPARE(planner->titre(2)->text(), QStringLiteral("Mardi 4 juin 2030"));
    QTRY_COMPARE(planner->grille(2)->model()->rowCount(), 1);
    QCOMPARE(planner->grille(2)->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Équipe"));
}

namespace {

// Three Tuesdays from 29 December 2026 at 18:00, "Équipe"; the week shown from
// 1 January 2027 holds the second, on its fifth day.
void troisMardis(const CarnetTest &carnet)
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;COUNT=3";
    regle.jour = QDate(2026, 12, 29);
    regle.heure = QTime(18, 0);
    SeriesCarnet(Connexion::ouvrir(carnet.chemin())).creer(regle, {QStringLiteral("Équipe"), {}, {}, {}}, Aujourdhui);
}

int nombreDeSeries(const QString &chemin)
{
    sqlite3 *base = nullptr;
    int nombre = -1;
    if (sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(base, "SELECT count(*) FROM Series", -1, &q, nullptr) == SQLITE_OK
            && sqlite3_step(q) == SQLITE_ROW)
            nombre = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(base);
    return nombre;
}

// Fields by Colonne, for a table of cases.
using Champs = QMap<int, QString>;

// The one question the recorder kept, or an empty one.
Messages::Demande seuleDemande(const Enregistreur &boites)
{
    return boites.demandes.size() == 1 ? boites.demandes.constFirst() : Messages::Demande{};
}

} // namespace

void TestRepetitionFenetre::celluleDuZoom_data()
{
    QTest::addColumn<int>("reponse");
    QTest::addColumn<QStringList>("libelles");  // of the three Tuesdays, in order
    QTest::addColumn<int>("series");
    QTest::newRow("celui-ci seulement") << int(Messages::CeluiCi) << QStringList{"Équipe", "Bilan", "Équipe"} << 1;
    QTest::newRow("celui-ci et les suivants") << int(Messages::EtSuivants) << QStringList{"Équipe", "Bilan", "Bilan"}
                                              << 2;
    QTest::newRow("tous") << int(Messages::Tous) << QStringList{"Bilan", "Bilan", "Bilan"} << 1;
    QTest::newRow("annuler") << int(Messages::Annuler) << QStringList{"Équipe", "Équipe", "Équipe"} << 1;
}

void TestRepetitionFenetre::celluleDuZoom()
{
    QFETCH(int, reponse);
    QFETCH(QStringList, libelles);
    QFETCH(int, series);
    // Before the windows: their closing writes what a failed step left typed.
    Enregistreur boites;
    boites.reponses << Messages::Reponse(reponse);
    CarnetDesFenetres livre(Aujourdhui, {{"2027-03-01", "10:00:00", "Seul", "", "", ""}});
    troisMardis(livre.carnet);
    FrmSem *planner = fenetres().afficherSemainier();
    QTest::mouseClick(planner->findChild<QPushButton *>(QStringLiteral("cmdZoom5")), Qt::LeftButton);
    FrmZoom *zoom = fenetres().zoom();
    QVERIFY(zoom && zoom->isVisible());
    QTRY_COMPARE(zoom->grille(5)->model()->rowCount(), 1);
    taperCellule(zoom, zoom->grille(5), 0, ColLibelle, QStringLiteral("Bilan"));
    // Nothing asked while typing: the row is written as the zoom closes.
    QVERIFY(boites.demandes.isEmpty());
    QTest::mouseClick(zoom->findChild<QPushButton *>(QStringLiteral("cmdFermer")), Qt::LeftButton);
    const Messages::Demande question = seuleDemande(boites);
    QCOMPARE(question.texte, QStringLiteral("Ce rendez-vous se répète."));
    QCOMPARE(question.titre, QStringLiteral("REMARQUE"));
    QCOMPARE(question.boutons, Messages::Portee);
    QCOMPARE(question.objet, QStringLiteral("« Équipe » du mardi 05/01 : renommer en « Bilan » ?"));
    QStringList lus;
    for (const QString &ligne : livre.carnet.lignes())
        if (ligne.section('|', 1, 1) == QLatin1String("18:00:00"))
            lus << ligne.section('|', 2, 2);
    QCOMPARE(lus, libelles);
    QCOMPARE(livre.carnet.lignes().constFirst(), QStringLiteral("2027-03-01|10:00:00|Seul|||"));
    QCOMPARE(livre.carnet.nombre(), 4);
    QCOMPARE(nombreDeSeries(livre.carnet.chemin()), series);
}

void TestRepetitionFenetre::suppressionDansLaSaisie_data()
{
    QTest::addColumn<int>("reponse");
    QTest::addColumn<QStringList>("restent");  // the days left, in order
    QTest::newRow("celui-ci seulement") << int(Messages::CeluiCi)
                                        << QStringList{"2026-12-29", "2027-01-12", "2027-03-01"};
    QTest::newRow("celui-ci et les suivants") << int(Messages::EtSuivants) << QStringList{"2026-12-29", "2027-03-01"};
    QTest::newRow("tous") << int(Messages::Tous) << QStringList{"2027-03-01"};
    QTest::newRow("annuler") << int(Messages::Annuler)
                             << QStringList{"2026-12-29", "2027-01-05", "2027-01-12", "2027-03-01"};
}

void TestRepetitionFenetre::suppressionDansLaSaisie()
{
    QFETCH(int, reponse);
    QFETCH(QStringList, restent);
    // Before the windows: their closing writes what a failed step left typed.
    Enregistreur boites;
    boites.reponses << Messages::Reponse(reponse);
    CarnetDesFenetres livre(Aujourdhui, {{"2027-03-01", "10:00:00", "Seul", "", "", ""}});
    troisMardis(livre.carnet);
    FrmXOL *saisie = fenetres().afficherSaisie();
    QTest::qWait(350);  // the load's own timers
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    Recordset &rs = saisie->donnees()->Recordset();
    QTRY_COMPARE(rs.RecordCount(), 4);
    // The second Tuesday, chosen in the grid, then the delete command.
    activer(saisie);
    const QModelIndex deuxieme = grille->model()->index(1, ColLibelle);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(deuxieme).center());
    QCOMPARE(rs.valeur(ColDate), QStringLiteral("05/01/27"));
    QTest::mouseClick(saisie->findChild<QPushButton *>(QStringLiteral("cmdSupprimer")), Qt::LeftButton);
    const Messages::Demande question = seuleDemande(boites);
    QCOMPARE(question.boutons, Messages::Portee);
    QCOMPARE(question.objet, QStringLiteral("« Équipe » du mardi 05/01 : supprimer ?"));
    QStringList jours;
    for (const QString &ligne : livre.carnet.lignes())
        jours << ligne.section('|', 0, 0);
    jours.sort();
    QCOMPARE(jours, restent);
    // The window shows what the book holds.
    QTRY_COMPARE(rs.RecordCount(), int(restent.size()));
}

// The mouse rests on a Tuesday of the series: its row says how it repeats; on
// a plain appointment nothing is said.
void TestRepetitionFenetre::bulleDitLaRegle()
{
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-05", "10:00:00", "Seul", "", "", ""}});
    creerSerie(livre.carnet, Aujourdhui);
    FrmSem *planner = fenetres().afficherSemainier();
    QTableView *mardi = planner->grille(5);
    QTRY_COMPARE(mardi->model()->rowCount(), 2);
    activer(planner);
    const auto survoler = [&](int ligne) {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint centre = mardi->visualRect(mardi->model()->index(ligne, ColLibelle)).center();
        QTest::mouseMove(mardi->viewport(), centre + QPoint(1, 0));
        QTest::mouseMove(mardi->viewport(), centre);
        // Qt raises the tooltip after the mouse has rested; the offscreen
        // platform does not move a real pointer, so the event is the one Qt sends then.
        QHelpEvent survol(QEvent::ToolTip, centre, mardi->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(mardi->viewport(), &survol);
    };
    QCOMPARE(mardi->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Seul"));
    survoler(1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Se répète : chaque mardi."));
    survoler(0);
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
}

// A right click on a day's row of the planner: "Répétition…", the dialog, and
// the appointment becomes a series shown at once in the other days.
void TestRepetitionFenetre::menuDuJourDansLeSemainier()
{
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-02", "10:00:00", "Marché", "", "", ""}});
    FrmSem *planner = fenetres().afficherSemainier();
    QTableView *samedi = planner->grille(2);
    QTRY_COMPARE(samedi->model()->rowCount(), 1);
    activer(planner);
    const QModelIndex cellule = samedi->model()->index(0, ColLibelle);
    QTest::mouseClick(samedi->viewport(), Qt::LeftButton, {}, samedi->visualRect(cellule).center());
    QVERIFY(samedi->hasFocus());
    bool vu = false, menuVu = false;
    QTimer attente;
    attente.setInterval(10);
    connect(&attente, &QTimer::timeout, this, [&] {
        auto *menu = samedi->findChild<QMenu *>(QStringLiteral("menuJour"));
        if (menu && menu->isVisible() && !menuVu) {
            menuVu = true;
            // The row's repetition, then the book's account, then its undo and redo.
            QCOMPARE(menu->actions().size(), 6);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Répétition…"));
            QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Compte de synchronisation…"));
            // Chosen from another turn of the loop: the dialog it opens runs
            // its own, where this timer must fire again.
            QTimer::singleShot(0, menu, [menu] {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            return;
        }
        auto *dialogue = qobject_cast<FrmRepetition *>(QApplication::activeModalWidget());
        if (!dialogue || !dialogue->isVisible())
            return;
        attente.stop();
        vu = true;
        // Every week on its Saturday, three times.
        auto *apres = controle<QRadioButton>(dialogue, "optFinApres");
        apres->setFocus();
        QTest::keyClick(apres, Qt::Key_Space);
        auto *fois = controle<QSpinBox>(dialogue, "spnFois");
        fois->setFocus();
        fois->selectAll();
        QTest::keyClicks(fois, QStringLiteral("3"));
        QTest::keyClick(fois, Qt::Key_Return);
    });
    attente.start();
    // Through the window, as the platform hands a click to it: the window makes
    // the context menu event of a right press.
    QTest::mouseClick(planner->windowHandle(), Qt::RightButton, {},
                      samedi->viewport()->mapTo(planner, samedi->visualRect(cellule).center()));
    QTRY_VERIFY(vu);
    attente.stop();
    QCOMPARE(livre.carnet.lignes(),
             (QStringList{"2027-01-02|10:00:00|Marché|||", "2027-01-09|10:00:00|Marché|||",
                          "2027-01-16|10:00:00|Marché|||"}));
    // The following Saturday is in the next week; the shown one holds the first.
    planner->montrerSemaineDu(QDate(2027, 1, 8));
    QTRY_COMPARE(planner->grille(2)->model()->rowCount(), 1);
    QCOMPARE(planner->grille(2)->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Marché"));
}

// A cell of a Tuesday of the series typed into in the planner, then another
// day's cell clicked: the question is asked at that click, while the week
// typed into is still shown, about the change typed; the week moved then
// asks nothing more.
void TestRepetitionFenetre::jourQuitteDansLeSemainier_data()
{
    QTest::addColumn<int>("colonne");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("entree");  // Enter pressed before the click, or the cell still open
    QTest::addColumn<int>("reponse");
    QTest::addColumn<QString>("objet");
    QTest::addColumn<QStringList>("mardis");  // the series' rows afterwards: day, time, title
    const QString equipe = QStringLiteral("« Équipe » du mardi 05/01 : ");
    QTest::newRow("heure, celui-ci seulement")
        << int(ColHeure) << "10:00" << true << int(Messages::CeluiCi) << equipe + "déplacer à 10:00 ?"
        << QStringList{"2026-12-29|18:00:00|Équipe", "2027-01-05|10:00:00|Équipe", "2027-01-12|18:00:00|Équipe"};
    QTest::newRow("jour, la cellule encore ouverte")
        << int(ColDate) << "07/01/2027" << false << int(Messages::CeluiCi) << equipe + "déplacer au jeudi 07/01 ?"
        << QStringList{"2026-12-29|18:00:00|Équipe", "2027-01-07|18:00:00|Équipe", "2027-01-12|18:00:00|Équipe"};
    QTest::newRow("libellé, et les suivants")
        << int(ColLibelle) << "Bilan" << true << int(Messages::EtSuivants) << equipe + "renommer en « Bilan » ?"
        << QStringList{"2026-12-29|18:00:00|Équipe", "2027-01-05|18:00:00|Bilan", "2027-01-12|18:00:00|Bilan"};
    QTest::newRow("lieu, annulé")
        << int(ColLieu) << "Salle 5" << false << int(Messages::Annuler) << equipe + "changer le lieu en « Salle 5 » ?"
        << QStringList{"2026-12-29|18:00:00|Équipe", "2027-01-05|18:00:00|Équipe", "2027-01-12|18:00:00|Équipe"};
}

void TestRepetitionFenetre::jourQuitteDansLeSemainier()
{
    QFETCH(int, colonne);
    QFETCH(QString, texte);
    QFETCH(bool, entree);
    QFETCH(int, reponse);
    QFETCH(QString, objet);
    QFETCH(QStringList, mardis);
    // Before the windows: their closing writes what a failed step left typed.
    Enregistreur boites;
    boites.reponses << Messages::Reponse(reponse);
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Seul", "", "", ""}});
    troisMardis(livre.carnet);
    FrmSem *planner = fenetres().afficherSemainier();
    QTableView *mardi = planner->grille(5), *lundi = planner->grille(4);
    QTRY_COMPARE(mardi->model()->rowCount(), 1);
    QTRY_COMPARE(lundi->model()->rowCount(), 1);
    if (entree) {
        taperCellule(planner, mardi, 0, colonne, texte);
    } else {
        activer(planner);
        const QModelIndex cellule = mardi->model()->index(0, colonne);
        QTest::mouseClick(mardi->viewport(), Qt::LeftButton, {}, mardi->visualRect(cellule).center());
        QTest::keyClick(mardi, Qt::Key_F2);
        auto *editeur = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(editeur, "no cell editor");
        QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editeur, texte);
    }
    QVERIFY(boites.demandes.isEmpty());
    // Monday's appointment clicked: asked there and then, about the week shown.
    const QModelIndex autre = lundi->model()->index(0, ColLibelle);
    QTest::mouseClick(lundi->viewport(), Qt::LeftButton, {}, lundi->visualRect(autre).center());
    QVERIFY(lundi->hasFocus());
    const Messages::Demande question = seuleDemande(boites);
    QCOMPARE(question.boutons, Messages::Portee);
    QCOMPARE(question.texte, QStringLiteral("Ce rendez-vous se répète."));
    QCOMPARE(question.objet, objet);
    QCOMPARE(planner->premierJour(), Aujourdhui);
    QStringList lus;
    for (const QString &ligne : livre.carnet.lignes())
        if (ligne.section('|', 2, 2) != QLatin1String("Seul"))
            lus << ligne.section('|', 0, 2);
    QCOMPARE(lus, mardis);
    // The next week: nothing is left to ask about.
    QTest::mouseClick(planner->findChild<QPushButton *>(QStringLiteral("cmdPlus")), Qt::LeftButton);
    QCOMPARE(planner->premierJour(), Aujourdhui.addDays(1));
    QCOMPARE(boites.demandes.size(), 1);
}

// The line above the question, from the row as it was read and what was typed.
void TestRepetitionFenetre::objetDeLaQuestion_data()
{
    QTest::addColumn<QStringList>("ligne");  // as the views give it
    QTest::addColumn<Champs>("modifications");
    QTest::addColumn<QString>("objet");
    const QStringList reunion{"12/01/27", "18:00:00", "Réunion d'équipe", "Salle 2", "01 02 03 04 05", "Ordre du jour"};
    const QString du = QStringLiteral("« Réunion d'équipe » du mardi 12/01 : ");
    QTest::newRow("heure") << reunion << Champs{{ColHeure, "10:00:00"}} << du + "déplacer à 10:00 ?";
    QTest::newRow("heure tapée courte") << reunion << Champs{{ColHeure, "9:5"}} << du + "déplacer à 09:05 ?";
    QTest::newRow("jour") << reunion << Champs{{ColDate, "14/01/27"}} << du + "déplacer au jeudi 14/01 ?";
    QTest::newRow("jour d'une autre année")
        << reunion << Champs{{ColDate, "12/01/28"}} << du + "déplacer au mercredi 12/01/2028 ?";
    QTest::newRow("jour et heure") << reunion << Champs{{ColDate, "14/01/27"}, {ColHeure, "10:30:00"}}
                                   << du + "déplacer au jeudi 14/01 à 10:30 ?";
    QTest::newRow("libellé") << reunion << Champs{{ColLibelle, "Bilan"}} << du + "renommer en « Bilan » ?";
    QTest::newRow("lieu") << reunion << Champs{{ColLieu, "Salle 5"}}
                          << du + "changer le lieu en « Salle 5 » ?";
    QTest::newRow("lieu effacé") << reunion << Champs{{ColLieu, ""}} << du + "effacer le lieu ?";
    QTest::newRow("téléphone") << reunion << Champs{{ColTelephone, "06 07"}}
                               << du + "changer le téléphone en « 06 07 » ?";
    QTest::newRow("remarque") << reunion << Champs{{ColRemarque, "Deux\r\nlignes"}}
                              << du + "changer la remarque ?";
    QTest::newRow("trois changements")
        << reunion << Champs{{ColHeure, "10:00:00"}, {ColLibelle, "Bilan"}, {ColRemarque, ""}}
        << du + "déplacer à 10:00, renommer en « Bilan » et effacer la remarque ?";
    QTest::newRow("suppression") << reunion << Champs{} << du + "supprimer ?";
    QTest::newRow("sans libellé") << QStringList{"12/01/27", "18:00:00", "", "", "", ""} << Champs{}
                                  << "Le rendez-vous du mardi 12/01 : supprimer ?";
}

void TestRepetitionFenetre::objetDeLaQuestion()
{
    QFETCH(QStringList, ligne);
    QFETCH(Champs, modifications);
    QFETCH(QString, objet);
    ChangementOccurrence changement;
    for (int c = 0; c < NbColonnes; ++c)
        changement.ligne[c] = ligne.at(c);
    changement.modifications = modifications;
    QCOMPARE(QuestionSerie::objet(changement), objet);
}

// The question as the screen shows it, with no recorder: its title, its two
// lines, its four buttons in order; Enter takes the narrowest, Escape cancels.
void TestRepetitionFenetre::questionALEcran_data()
{
    QTest::addColumn<QString>("geste");  // a key, or the object name of the button clicked
    QTest::addColumn<int>("portee");
    QTest::newRow("Entrée") << "Entrée" << int(PorteeSerie::CeluiCi);
    QTest::newRow("Échap") << "Échap" << int(PorteeSerie::Annuler);
    QTest::newRow("celui-ci seulement") << "celuiCiSeulement" << int(PorteeSerie::CeluiCi);
    QTest::newRow("celui-ci et les suivants") << "celuiCiEtLesSuivants" << int(PorteeSerie::EtSuivants);
    QTest::newRow("tous") << "tous" << int(PorteeSerie::Tous);
    QTest::newRow("annuler") << "annuler" << int(PorteeSerie::Annuler);
}

void TestRepetitionFenetre::questionALEcran()
{
    QFETCH(QString, geste);
    QFETCH(int, portee);
    QWidget fenetre;
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    QString titre, texte;
    QStringList boutons;
    bool restee = false;
    // Run by the box's own event loop, once it is up.
    QTimer::singleShot(0, &fenetre, [&] {
        auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The keys go where the user's go: to the control that has the focus.
        if (boite && QTest::qWaitFor([boite] { return boite->isAncestorOf(QApplication::focusWidget()); })) {
            titre = boite->windowTitle();
            texte = boite->text();
            for (QAbstractButton *b : boite->buttons())
                boutons << b->text();
            if (geste == QStringLiteral("Entrée"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (geste == QStringLiteral("Échap"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (auto *bouton = boite->findChild<QPushButton *>(geste))
                QTest::mouseClick(bouton, Qt::LeftButton);
        }
        // A step that failed leaves the box open: closed, so the test goes on.
        if (QWidget *reste = QApplication::activeModalWidget()) {
            restee = true;
            reste->close();
        }
    });
    ChangementOccurrence changement;
    changement.ligne = {"05/01/27", "18:00:00", "Équipe", "", "", ""};
    changement.modifications = {{ColHeure, "10:00:00"}};
    const PorteeSerie choisie = QuestionSerie(QStringLiteral("REMARQUE")).demander(changement);
    QCOMPARE(titre, QStringLiteral("REMARQUE"));
    QCOMPARE(texte, QStringLiteral("« Équipe » du mardi 05/01 : déplacer à 10:00 ?\nCe rendez-vous se répète."));
    QCOMPARE(boutons, (QStringList{"Celui-ci seulement", "Celui-ci et les suivants", "Tous", "Annuler"}));
    QVERIFY2(!restee, "the box stayed open");
    QCOMPARE(int(choisie), portee);
}

QTEST_MAIN(TestRepetitionFenetre)
#include "test_repetition_fenetre.moc"
