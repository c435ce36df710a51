// SPDX-License-Identifier: GPL-3.0-or-later
// The "Répétition" dialog through the real entry window and keys: Ctrl+R on
// the current appointment, the choices made with the keyboard, OK writing the
// series and its occurrences that the window shows at once, Escape writing
// nothing, and a French name on every control.
#include "outils.h"

#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "ical/seriescarnet.h"
#include "planner/frmsem.h"
#include "store/connexion.h"
#include "repetition/frmrepetition.h"
#include "store/sourcedonnees.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

const QDate Aujourdhui(2027, 1, 1);

void activer(QWidget *fenetre)
{
    fenetre->activateWindow();
    QApplication::setActiveWindow(fenetre);
    QTest::qWaitForWindowActive(fenetre);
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

QTEST_MAIN(TestRepetitionFenetre)
#include "test_repetition_fenetre.moc"
