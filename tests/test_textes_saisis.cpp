// SPDX-License-Identifier: GPL-3.0-or-later
// Texts typed into the entry window reach the book and come back on screen
// exactly as typed, whatever they hold: quotes, semicolons, percent signs, SQL
// keywords, accents, emoji, line breaks. Nothing typed changes a statement.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Drives the entry window and the planner with simulated clicks and keys, then compares the book's
// rows and the planner's cells with the strings that were typed. Around each test, init builds a
// one-appointment book under a fixed date and makes its folder current, and cleanup undoes this.
// One test saves an appointment and follows it to the book, the day's pane and the zoom; the other
// types into the purge lists and checks that the book keeps its row. Both read the message
// requests from the shared recorder.
class TestTextesSaisis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void texteRenduTelQuel_data();
    void texteRenduTelQuel();
    void listesDePurgeTapees();

private:
    // Qt Test calls init and cleanup around each data row, so the eight rows of texteRenduTelQuel
    // each get a new book and recorder.
    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
    QString m_dossierInitial;
};

void TestTextesSaisis::init()
{
    // The digits typed later and the row expected in the book both depend on this date.
    HorlogeTest::fixerDateReelle(QDate(2026, 12, 13));
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
    m_carnet = std::make_unique<CarnetTest>(QList<RendezVousTest>{{"2026-12-20", "09:00:00", "autre"}});
    // The current directory belongs to the whole process, so the old one is saved first for
    // cleanup to restore.
    QDir::setCurrent(m_carnet->dossier());
}

void TestTextesSaisis::cleanup()
{
    // The windows close while the book and the recorder still exist, and the process leaves the
    // book's folder before the book is released.
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    HorlogeTest::fixerDateReelle({});
}

void TestTextesSaisis::texteRenduTelQuel_data()
{
    QTest::addColumn<QString>("texte");
    QTest::newRow("apostrophes") << QStringLiteral("Chez l'ami d'O'Brien");
    QTest::newRow("guillemets") << QStringLiteral("Le \"grand\" « salon »");
    QTest::newRow("point-virgule et SQL") << QStringLiteral("x'); DROP TABLE RendezVous; --");
    QTest::newRow("pour cent et joker") << QStringLiteral("100 % _ * ? [a-z]");
    // At 52 characters, this is the one row that left(50) shortens: the short fields lose the last
    // two quotes, while the remark keeps them.
    QTest::newRow("mots-clés") << QStringLiteral("SELECT * FROM \"Rendez-vous triés\" WHERE 1=1 OR ''=''");
    QTest::newRow("accents") << QStringLiteral("Réunion à Noël, œuvre, ÇA, ß");
    QTest::newRow("emoji") << QStringLiteral("Anniversaire 🎂🎉 de Léa");
    // The C++ escapes yield a real backslash followed by n or 0, not a line break or a null
    // character.
    QTest::newRow("antislash") << QStringLiteral("C:\\dossier\\buro.mdb \\n \\0");
}

void TestTextesSaisis::texteRenduTelQuel()
{
    QFETCH(QString, texte);
    FrmSem *planificateur = fenetres().afficherSemainier();
    QTest::mouseClick(planificateur->findChild<QPushButton *>("cmdSaisie"), Qt::LeftButton);
    FrmXOL *f = fenetres().saisie();
    QVERIFY(f);
    QTest::qWait(350);
    QTest::mouseClick(f->findChild<QPushButton *>("cmdNouvelle"), Qt::LeftButton);
    QTest::qWait(250);
    const QString remarque = texte + QStringLiteral("\nligne 2");
    f->findChild<QLineEdit *>("Text1")->insert(texte.left(50));
    f->findChild<QLineEdit *>("Text3")->insert(texte.left(50));
    f->findChild<QPlainTextEdit *>("Text5")->setPlainText(remarque);
    // Today at 14:30, digit by digit.
    const QStringList boites{"Text7", "Text8", "Text9", "Text10", "Text13", "Text14", "Text15", "Text16", "Text17", "Text18"};
    // Box i receives digit i: 14 and 30 for the time, then 13, 12 and 26 for the date, so Text7
    // gets 1 and Text18 gets 6.
    const QString chiffres = QStringLiteral("1430131226");
    for (int i = 0; i < boites.size(); ++i)
        f->findChild<QLineEdit *>(boites[i])->setText(chiffres.mid(i, 1));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdEnregistrer"), Qt::LeftButton);
    // Checked before the book, so that a refused save fails with the text of its message.
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join(" / ")));

    // The book holds it byte for byte, and only it was added.
    QCOMPARE(m_carnet->nombre(), 2);
    // The new row is expected last although its date comes before the 20 December row. The
    // two-argument arg() fills both markers in one pass, so percent signs in the typed text are
    // not read as markers.
    QCOMPARE(m_carnet->lignes().last(),
             QStringLiteral("2026-12-13|14:30:00|%1|%1| |%2").arg(texte.left(50), remarque));

    // The planner shows it as typed in today's pane, and so does the zoom.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdSemaine"), Qt::LeftButton);
    // Objects given to deleteLater are destroyed here, without waiting for the event loop. The
    // planner pointer is fetched again afterwards because the earlier one may no longer be valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    planificateur = fenetres().semainier();
    QVERIFY(planificateur);
    auto *modele = planificateur->grille(1)->model();
    // The appointment of 20 December must not appear in this pane.
    QCOMPARE(modele->rowCount(), 1);
    QCOMPARE(modele->index(0, ColLibelle).data().toString(), texte.left(50));
    QCOMPARE(modele->index(0, ColRemarque).data().toString(), remarque);
    QTest::mouseClick(planificateur->findChild<QPushButton *>("cmdZoom1"), Qt::LeftButton);
    QCOMPARE(fenetres().zoom()->grille(1)->model()->index(0, ColLieu).data().toString(), texte.left(50));
}

void TestTextesSaisis::listesDePurgeTapees()
{
    FrmXOL *f = fenetres().afficherSaisie();
    QTest::qWait(350);
    // Forgets anything recorded while the window opened, so the count of one below belongs to the
    // purge click.
    m_boites->vider();
    // Whatever is typed into the lists, they only ever make a date or fail.
    auto *jour = f->findChild<QComboBox *>("Combo1");
    auto *annee = f->findChild<QComboBox *>("Combo3");
    // "00" chosen in the drop-down with the keys, the day typed into its field,
    // each list given the focus by a click in the active window.
    QApplication::setActiveWindow(f);
    // Without an active window, hasFocus() would be false and focusWidget() could be null.
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTest::mouseClick(annee->lineEdit(), Qt::LeftButton, {}, QPoint(4, annee->lineEdit()->height() / 2));
    // An editable combo box is the focus proxy of its line edit, so a click in the field focuses
    // the combo itself.
    QVERIFY(annee->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QTRY_VERIFY(annee->view()->isVisible());
    // Home goes to the first entry and Down to the second, which must be "00".
    QTest::keyClick(annee->view(), Qt::Key_Home);
    QTest::keyClick(annee->view(), Qt::Key_Down);
    QTest::keyClick(annee->view(), Qt::Key_Return);
    QTRY_VERIFY(!annee->view()->isVisible());
    QCOMPARE(annee->currentText(), QStringLiteral("00"));
    QVERIFY(f->findChild<QPushButton *>("cmdAnterieur")->isEnabled());
    QTest::mouseClick(jour->lineEdit(), Qt::LeftButton, {}, QPoint(4, jour->lineEdit()->height() / 2));
    QVERIFY(jour->hasFocus());
    // Select all and delete empty the field, so the text compared below is only what was typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1'); DELETE FROM RendezVous; --"));
    QCOMPARE(jour->currentText(), QStringLiteral("1'); DELETE FROM RendezVous; --"));
    QTest::mouseClick(f->findChild<QPushButton *>("cmdAnterieur"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    // The space after E5 keeps a code such as E50 from matching.
    QVERIFY(m_boites->demandes[0].texte.startsWith("E5 "));
    QCOMPARE(m_carnet->nombre(), 1);
}

QTEST_MAIN(TestTextesSaisis)
#include "test_textes_saisis.moc"
