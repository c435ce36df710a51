// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader tells of each control: a French name and description
// for every control of the entry window, and day panes named after their day.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>

namespace {
// Checks what Qt's accessibility layer reports for the controls of the entry window, the week view
// and the zoom window. Every test runs between init() and cleanup(), which set up a fixed date, a
// book of two appointments and a recorder of message boxes, then take them down. The tests show a
// window through fenetres(), find controls by object name and compare the name read by nomLu()
// with the expected French text. The fixed day is a Sunday, and the week view is expected to start
// on it, so the day names in the last test all follow from this date.
const QDate dimanche(2026, 12, 13);

// A control without an interface gives a marker text, so that a failed comparison tells it from a
// control whose name is empty. Qt owns the interface; it must not be deleted here.
QString nomLu(QObject *controle)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(controle);
    return interface ? interface->text(QAccessible::Name) : QStringLiteral("<aucune interface>");
}

// A missing interface reads as an empty description, which fails the check in nomsDeLaSaisie().
QString descriptionLue(QObject *controle)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(controle);
    return interface ? interface->text(QAccessible::Description) : QString();
}
} // namespace

// Qt Test calls init() and cleanup() around each test and around each row of its data, so every
// row of the name table gets a new book and new windows.
class TestAccessibilite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nomsDeLaSaisie_data();
    void nomsDeLaSaisie();
    void chaqueCommandeDeLaSaisieADesNomsDistincts();
    void textesVisiblesInchanges();
    void joursDuSemainierEtDuZoom();

private:
    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
    QString m_dossierInitial;
};

void TestAccessibilite::init()
{
    // Fixed before any window exists, so that the first one made already sees this day.
    HorlogeTest::fixerDateReelle(dimanche);
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
    m_carnet = std::make_unique<CarnetTest>(rendezVous({"2026-12-13", "2026-12-14"}));
    // No test here hands a book path to the windows; the current folder is the book's before the
    // first of them is made.
    QDir::setCurrent(m_carnet->dossier());
}

void TestAccessibilite::cleanup()
{
    // The windows go first, while the book still exists and the recorder can still answer a box
    // asked for on closing.
    fermerFenetres();
    // Leaves the temporary folder before m_carnet removes it.
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    HorlogeTest::fixerDateReelle({});
}

// One row a control: its object name and the exact text a screen reader must get. The row carries
// the control's name so that a failure points to it.
void TestAccessibilite::nomsDeLaSaisie_data()
{
    QTest::addColumn<QString>("controle");
    QTest::addColumn<QString>("nom");
    QTest::newRow("cmdNouvelle") << "cmdNouvelle" << "Nouvelle fiche";
    QTest::newRow("cmdEnregistrer") << "cmdEnregistrer" << "Enregistrer fiche";
    QTest::newRow("cmdSupprimer") << "cmdSupprimer" << "Supprimer fiche";
    QTest::newRow("cmdSemaine") << "cmdSemaine" << "Semainier";
    QTest::newRow("cmdAide") << "cmdAide" << "Info";
    QTest::newRow("cmdLog") << "cmdLog" << "À propos de Xol";
    QTest::newRow("cmdQuitter") << "cmdQuitter" << "Quitter";
    QTest::newRow("Text1") << "Text1" << "Libellé";
    QTest::newRow("Image1_0") << "Image1_0" << "Cases de l'heure";
    // Tens and units are separate controls, so the name must give both the quantity and the digit.
    // "Heure" alone would fall on two controls and fail the test of distinct names.
    QTest::newRow("Text7") << "Text7" << "Heure, dizaines";
    QTest::newRow("Text8") << "Text8" << "Heure, unités";
    QTest::newRow("Text9") << "Text9" << "Minutes, dizaines";
    QTest::newRow("Text10") << "Text10" << "Minutes, unités";
    QTest::newRow("Image1_1") << "Image1_1" << "Cases de la date";
    QTest::newRow("Text13") << "Text13" << "Jour, dizaines";
    QTest::newRow("Text14") << "Text14" << "Jour, unités";
    QTest::newRow("Text15") << "Text15" << "Mois, dizaines";
    QTest::newRow("Text16") << "Text16" << "Mois, unités";
    QTest::newRow("Text17") << "Text17" << "Année, dizaines";
    QTest::newRow("Text18") << "Text18" << "Année, unités";
    QTest::newRow("Text3") << "Text3" << "Lieu du rendez-vous";
    QTest::newRow("Text4") << "Text4" << "Téléphone éventuel";
    // The label shows its word with a space between the letters, which would be read letter by
    // letter; the name gives the word whole.
    QTest::newRow("Label13") << "Label13" << "Initialiser";
    QTest::newRow("Text5") << "Text5" << "Remarque";
    // Day, month and year lists come three times in the window. The end of the name tells which
    // date each belongs to.
    QTest::newRow("Combo1") << "Combo1" << "Jour de la date limite";
    QTest::newRow("Combo2") << "Combo2" << "Mois de la date limite";
    QTest::newRow("Combo3") << "Combo3" << "Année de la date limite";
    // This button and others show a shorter text on screen; textesVisiblesInchanges() checks that
    // the long name has not replaced it.
    QTest::newRow("cmdAnterieur") << "cmdAnterieur" << "Supprimer les rendez-vous antérieurs à la date limite";
    QTest::newRow("Combo4") << "Combo4" << "Jour de la première date";
    QTest::newRow("Combo5") << "Combo5" << "Mois de la première date";
    QTest::newRow("Combo6") << "Combo6" << "Année de la première date";
    QTest::newRow("Combo7") << "Combo7" << "Jour de la seconde date";
    QTest::newRow("Combo8") << "Combo8" << "Mois de la seconde date";
    QTest::newRow("Combo9") << "Combo9" << "Année de la seconde date";
    QTest::newRow("cmdCompris") << "cmdCompris" << "Supprimer les rendez-vous compris entre les deux dates";
    QTest::newRow("DBGrid1") << "DBGrid1" << "Tous les rendez-vous";
    QTest::newRow("Text2") << "Text2" << "Heure enregistrée";
    QTest::newRow("Text6") << "Text6" << "Date enregistrée";
    QTest::newRow("cmdFocus") << "cmdFocus" << "Sans action";
    QTest::newRow("Frame3") << "Frame3" << "Saisie des rendez-vous";
    // The comparison is exact: the double spaces and the final dots count.
    QTest::newRow("Frame1") << "Frame1" << "Supprimer les  rendez-vous  antérieurs  au ...";
    QTest::newRow("Frame2") << "Frame2" << "Supprimer les rendez-vous compris entre le...";
    // Label1 and Text1 share a name, which the test of distinct names allows as long as one of the
    // two takes no focus.
    QTest::newRow("Label1") << "Label1" << "Libellé";
    QTest::newRow("Label4") << "Label4" << "Heure";
    QTest::newRow("Label2") << "Label2" << "Date";
    QTest::newRow("Label5") << "Label5" << "Lieu du rendez-vous";
    QTest::newRow("Label6") << "Label6" << "Téléphone eventuel";
    QTest::newRow("Label7") << "Label7" << "Remarque";
    QTest::newRow("Label3") << "Label3" << "Jour";
    QTest::newRow("Label8") << "Label8" << "Mois";
    QTest::newRow("Label9") << "Label9" << "Année";
    QTest::newRow("Label17") << "Label17" << "et le:";
}

// Runs once for each row of the table. The name is checked for every control, the value for lists
// only, and the description only for controls that take the focus and are visible.
void TestAccessibilite::nomsDeLaSaisie()
{
    QFETCH(QString, controle);
    QFETCH(QString, nom);
    FrmXOL *f = fenetres().afficherSaisie();
    QWidget *w = f->findChild<QWidget *>(controle);
    // Stops here on a misspelt or renamed control, before the pointer is used.
    QVERIFY2(w, qPrintable(controle));
    QCOMPARE(nomLu(w), nom);
    // A list still reads its text as its value.
    if (auto *liste = qobject_cast<QComboBox *>(w))
        QCOMPARE(QAccessible::queryAccessibleInterface(liste)->text(QAccessible::Value), liste->currentText());
    // Every control that takes the focus also says what it is for.
    if (w->focusPolicy() != Qt::NoFocus && w->isVisible())
        QVERIFY2(!descriptionLue(w).isEmpty(), qPrintable(controle));
}

void TestAccessibilite::chaqueCommandeDeLaSaisieADesNomsDistincts()
{
    // Every control a user can reach with Tab or a click, one name each.
    FrmXOL *f = fenetres().afficherSaisie();
    // From spoken name to object name, so that a clash can report both controls.
    QHash<QString, QString> vus;
    int nombre = 0;
    for (QWidget *w : f->findChildren<QWidget *>()) {
        // Left out are controls without focus, hidden ones, Qt's own parts (named qt_ or unnamed)
        // and the inner parts of a list, for which the list itself already speaks. isVisibleTo(f)
        // asks whether the control would show with its window, so it does not depend on the window
        // being on screen.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(f) || w->objectName().startsWith("qt_")
            || w->objectName().isEmpty() || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const QString nom = nomLu(w);
        QVERIFY2(!nom.isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(!vus.contains(nom), qPrintable(w->objectName() + " et " + vus.value(nom) + " : " + nom));
        vus.insert(nom, w->objectName());
        ++nombre;
    }
    // A floor and not an exact count. Without it, a filter that skipped every control would let
    // the test pass with nothing checked.
    QVERIFY2(nombre >= 34, qPrintable(QString::number(nombre)));
}

// The spoken names must not leak into the display: cmdLog is read as "À propos de Xol" but still
// shows three dots.
void TestAccessibilite::textesVisiblesInchanges()
{
    FrmXOL *f = fenetres().afficherSaisie();
    QCOMPARE(f->findChild<QPushButton *>("cmdLog")->text(), QStringLiteral("..."));
    QCOMPARE(f->findChild<QLabel *>("Label13")->text(), QStringLiteral("I N I T I A L I S E R"));
    QCOMPARE(f->findChild<QPushButton *>("cmdAnterieur")->text(), QStringLiteral("Supprimer..."));
    // For a list, the visible text is its current choice, not its name.
    QCOMPARE(f->findChild<QComboBox *>("Combo4")->currentText(), QStringLiteral("01"));
}

// Pane n stands for the first day plus n - 1: pane 1 is Sunday the 13th, pane 7 is Saturday the
// 19th, and cmdZoom2 enlarges Monday the 14th.
void TestAccessibilite::joursDuSemainierEtDuZoom()
{
    FrmSem *f = fenetres().afficherSemainier();
    QCOMPARE(nomLu(f->grille(1)), QStringLiteral("Rendez-vous du dimanche 13 décembre 2026"));
    QCOMPARE(nomLu(f->grille(7)), QStringLiteral("Rendez-vous du samedi 19 décembre 2026"));
    QCOMPARE(nomLu(f->findChild<QPushButton *>("cmdZoom2")), QStringLiteral("Agrandir le lundi 14 décembre 2026"));
    QCOMPARE(nomLu(f->findChild<QPushButton *>("cmdPlus")), QStringLiteral("Jour suivant"));
    // The names follow the week shown.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    // One click moves the week by a day, not by seven: pane 1 is now the 14th and the seventh day
    // 14 + 6 = the 20th.
    QCOMPARE(nomLu(f->grille(1)), QStringLiteral("Rendez-vous du lundi 14 décembre 2026"));
    QCOMPARE(nomLu(f->findChild<QPushButton *>("cmdZoom7")), QStringLiteral("Agrandir le dimanche 20 décembre 2026"));
    // Pressed after the move, so the zoom must open on the 14th; a window still using the first
    // week would say the 13th.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdZoom1"), Qt::LeftButton);
    FrmZoom *z = fenetres().zoom();
    QVERIFY(z->isVisible());
    QCOMPARE(nomLu(z->grille(1)), QStringLiteral("Rendez-vous du lundi 14 décembre 2026"));
    // Nothing on this path may ask the user anything. The recorder would have answered a box
    // silently, so its list has to be looked at.
    QVERIFY(m_boites->demandes.isEmpty());
}

// Makes the QApplication that widgets need, then runs the tests. The .moc file is included because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestAccessibilite)
#include "test_accessibilite.moc"
