// SPDX-License-Identifier: GPL-3.0-or-later
// Bad books met by the real windows: each window reports its own code, keeps
// running, and leaves the file byte for byte as it was, creating nothing.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "store/connexion.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// The tests run on this fixed day: init gives it to the clock and dates the book's two
// appointments on it and three days later, 13 and 16 December 2026.
const QDate jour(2026, 12, 13);

// Each value is one way of spoiling the book, applied by preparer. The test data carry it in an
// int column and the test casts it back.
enum Etat { Absent, ZeroOctet, Texte, Tronque, SansTable, SansVueDuJour, SansVueTriee, AutreFormat };

// Makes the book of the test folder what the case says.
void preparer(CarnetTest &carnet, Etat etat)
{
    const QString chemin = carnet.chemin();
    // Opening truncates, so an empty argument leaves a file of zero bytes. The QFile closes as the
    // lambda returns, so the content is written out before the test takes its copy.
    auto ecrire = [&](const QByteArray &contenu) {
        QFile f(chemin);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(contenu);
    };
    switch (etat) {
    case Absent:
        QFile::remove(chemin);
        break;
    case ZeroOctet:
        ecrire({});
        break;
    case Texte:
        ecrire("Mes rendez-vous :\n13/12/26 dentiste\n");
        break;
    case Tronque:
        // The argument is read in full before ecrire truncates the same file; what remains is at
        // most the first 2048 bytes of a real book.
        ecrire(contenuFichier(chemin).left(2048));
        break;
    case SansTable:
        // With foreign keys enforced, SQLite deletes a table's rows before dropping it, and a
        // reference could block that. The two views are dropped before the table.
        carnet.executer("PRAGMA foreign_keys=OFF; DROP VIEW \"Rendez-vous triés\"; DROP VIEW \"Rendez-vous aujourd'hui\";"
                        "DROP TABLE RendezVous");
        break;
    case SansVueDuJour:
        carnet.executer("DROP VIEW \"Xol+3\"");
        break;
    case SansVueTriee:
        carnet.executer("DROP VIEW \"Rendez-vous triés\"");
        break;
    case AutreFormat:
        // The length 20 is explicit because the literal contains zero bytes: without it the array
        // would end at the first one and be empty. The file comes to 4020 bytes.
        ecrire(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, '\x5a'));
        break;
    }
}

} // namespace

// Each test starts from a sound book built by init, spoils or deletes it, then drives the windows
// with real clicks. What the windows report is read from m_boites, which is emptied before a step
// so that the first entry belongs to that step. The file on disk is then compared with its earlier
// state.
class TestCarnetsAbimes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chaqueFenetreRapporteEtNeTouchePasAuFichier_data();
    void chaqueFenetreRapporteEtNeTouchePasAuFichier();
    void enregistrementDansUnCarnetSupprime();
    void purgeDansUnCarnetSupprime_data();
    void purgeDansUnCarnetSupprime();
    void carnetVideSousLeSemainierUnSeulMessage();

private:
    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
};

// Qt Test runs this before each test and each data row, so no row sees a book spoiled by the one
// before.
void TestCarnetsAbimes::init()
{
    HorlogeTest::fixerDateReelle(jour);
    m_boites = std::make_unique<Enregistreur>();
    m_carnet = std::make_unique<CarnetTest>(QList<RendezVousTest>{
        {jour.toString(Qt::ISODate), "09:00:00", "a"}, {jour.addDays(3).toString(Qt::ISODate), "10:00:00", "b"}});
    fenetres().definirCarnet(m_carnet->chemin());
}

// The windows close first, while the book and the recorder still exist for what closing may read
// or report. The null date then gives the clock back its real day.
void TestCarnetsAbimes::cleanup()
{
    fermerFenetres();
    m_carnet.reset();
    m_boites.reset();
    HorlogeTest::fixerDateReelle({});
}

void TestCarnetsAbimes::chaqueFenetreRapporteEtNeTouchePasAuFichier_data()
{
    QTest::addColumn<int>("etat");
    QTest::addColumn<bool>("semainierEnEchec");
    QTest::addColumn<bool>("saisieEnEchec");
    QTest::addColumn<QStringList>("codesSaisie");
    // The switch shows the entry window (its load: E1), unloads the planner
    // (its refresh: E30), then the entry window's caption fails (E27).
    const QStringList tous{"E1", "E30", "E27"};
    QTest::newRow("absent") << int(Absent) << true << true << tous;
    QTest::newRow("zéro octet") << int(ZeroOctet) << true << true << tous;
    QTest::newRow("texte") << int(Texte) << true << true << tous;
    QTest::newRow("tronqué") << int(Tronque) << true << true << tous;
    QTest::newRow("sans table") << int(SansTable) << true << true << tous;
    // The two missing views separate the windows: without this one the planner fails and the entry
    // window loads, and in the next row it is the reverse, so E30 drops out of the codes.
    QTest::newRow("sans la vue Xol+3") << int(SansVueDuJour) << true << false << QStringList();
    QTest::newRow("sans la vue triée") << int(SansVueTriee) << false << true << QStringList{"E1", "E27"};
    QTest::newRow("autre format") << int(AutreFormat) << true << true << tous;
}

// The file's existence, its bytes and the folder's file names are taken after the damage and
// before a window opens, then compared at the end. The name list also catches a new file created
// beside the book.
void TestCarnetsAbimes::chaqueFenetreRapporteEtNeTouchePasAuFichier()
{
    QFETCH(int, etat);
    QFETCH(bool, semainierEnEchec);
    QFETCH(bool, saisieEnEchec);
    QFETCH(QStringList, codesSaisie);
    preparer(*m_carnet, Etat(etat));
    const bool existe = QFile::exists(m_carnet->chemin());
    const QByteArray avant = contenuFichier(m_carnet->chemin());
    const QStringList fichiers = QDir(m_carnet->dossier()).entryList(QDir::Files);

    // The planner: one E35 report, and it stays on screen.
    FrmSem *planificateur = fenetres().afficherSemainier();
    QVERIFY(planificateur->isVisible());
    if (semainierEnEchec) {
        QCOMPARE(m_boites->demandes.size(), 1);
        QVERIFY2(m_boites->demandes[0].texte.startsWith("E35  "), qPrintable(m_boites->demandes[0].texte));
        QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Erreur chargement."));
    } else {
        QVERIFY(m_boites->demandes.isEmpty());
    }
    // The week moves on all the same, reporting what it cannot read.
    m_boites->vider();
    QTest::mouseClick(planificateur->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    if (semainierEnEchec)
        QVERIFY(!m_boites->demandes.isEmpty() && m_boites->demandes[0].texte.startsWith("E36  "));
    // Moving the planner to the next week must leave the program's own date unshifted.
    QVERIFY(!Horloge::estDecalee());

    // The entry window: E1 at its load, then E27 from its status caption.
    m_boites->vider();
    QTest::mouseClick(planificateur->findChild<QPushButton *>("cmdSaisie"), Qt::LeftButton);
    FrmXOL *saisie = fenetres().saisie();
    QVERIFY(saisie && saisie->isVisible());
    // E27 comes from a delayed caption update, so the codes are collected after a pause.
    QTest::qWait(400);
    QStringList codes;
    for (const auto &d : m_boites->demandes)
        codes << d.texte.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(codes, codesSaisie);
    for (const auto &d : m_boites->demandes)
        QVERIFY2(d.texte.contains(QRegularExpression("^E\\d+  \\d+ \\S")), qPrintable(d.texte));
    if (saisieEnEchec) {
        // Index 0 is valid here: the codes have just matched, and each row with saisieEnEchec set
        // expects at least E1.
        QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Erreur de lecture de la base de donnée."));
        QVERIFY(saisie->windowTitle().startsWith("Enregistrement des rendez-vous - "));
    }

    // Nothing was created or rewritten.
    QCOMPARE(QFile::exists(m_carnet->chemin()), existe);
    QCOMPARE(contenuFichier(m_carnet->chemin()), avant);
    QCOMPARE(QDir(m_carnet->dossier()).entryList(QDir::Files), fichiers);
}

// The entry window loads a good book, which is then deleted under it. The save must report the
// missing file, must not create a new one, and must leave its button enabled for another try.
void TestCarnetsAbimes::enregistrementDansUnCarnetSupprime()
{
    FrmXOL *saisie = fenetres().afficherSaisie();
    QTest::qWait(400);
    m_boites->vider();
    QVERIFY(QFile::remove(m_carnet->chemin()));
    QTest::mouseClick(saisie->findChild<QPushButton *>("cmdNouvelle"), Qt::LeftButton);
    QTest::qWait(300);
    const char *chiffres[] = {"Text7", "1", "Text8", "0", "Text9", "3", "Text10", "0",
                              "Text13", "2", "Text14", "5", "Text15", "1", "Text16", "2", "Text17", "9", "Text18", "9"};
    // The array alternates box name and digit, hence the step of 2 over 20 entries. The boxes end
    // up holding 10:30 and 25/12/99.
    for (int i = 0; i < 20; i += 2)
        saisie->findChild<QLineEdit *>(chiffres[i])->setText(chiffres[i + 1]);
    m_boites->vider();
    QTest::mouseClick(saisie->findChild<QPushButton *>("cmdEnregistrer"), Qt::LeftButton);
    QVERIFY(!m_boites->demandes.isEmpty());
    QVERIFY2(m_boites->demandes[0].texte.startsWith(QStringLiteral("E25  %1 ").arg(Erreur::FichierIntrouvable)),
             qPrintable(m_boites->demandes[0].texte));
    QVERIFY(!QFile::exists(m_carnet->chemin()));
    // The appointment is still on screen, to be saved once the book is back.
    QVERIFY(saisie->findChild<QPushButton *>("cmdEnregistrer")->isEnabled());
}

void TestCarnetsAbimes::purgeDansUnCarnetSupprime_data()
{
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("code");
    QTest::newRow("avant") << "cmdAnterieur" << "E5 ";
    QTest::newRow("entre") << "cmdCompris" << "E6 ";
}

// Both purge commands share this path and differ in their code. The expected text is assembled
// from code, error number and fixed wording; the code column already ends with its single space.
void TestCarnetsAbimes::purgeDansUnCarnetSupprime()
{
    QFETCH(QString, commande);
    QFETCH(QString, code);
    FrmXOL *saisie = fenetres().afficherSaisie();
    QTest::qWait(400);
    QVERIFY(QFile::remove(m_carnet->chemin()));
    m_boites->vider();
    auto *bouton = saisie->findChild<QPushButton *>(commande);
    // A disabled button ignores clicks, so it is enabled by force to make sure the command runs.
    bouton->setEnabled(true);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QVERIFY(!m_boites->demandes.isEmpty());
    const auto &rapport = m_boites->demandes.last();
    QCOMPARE(rapport.texte, code + QString::number(Erreur::FichierIntrouvable)
                                + QStringLiteral(" Erreur de lecture, écriture dans la base de données."));
    QCOMPARE(rapport.titre, QStringLiteral("ERREUR."));
    QVERIFY(saisie->isEnabled());
    QVERIFY(!QFile::exists(m_carnet->chemin()));
}

// The planner notices by itself that its book was emptied. Once the first report is in, a further
// 1.5 seconds must bring no second one, and the file must still have zero bytes.
void TestCarnetsAbimes::carnetVideSousLeSemainierUnSeulMessage()
{
    FrmSem *planner = fenetres().afficherSemainier();
    QVERIFY(planner);
    QTest::qWait(100);
    m_boites->vider();
    // Cut to nothing by another program while the planner shows it.
    {
        QFile livre(m_carnet->chemin());
        QVERIFY(livre.resize(0));
    }
    // The follow looks within a second; then a while for any report to stack.
    QTRY_VERIFY_WITH_TIMEOUT(!m_boites->demandes.isEmpty(), 5000);
    QTest::qWait(1500);
    QVERIFY2(m_boites->demandes.size() == 1, qPrintable(m_boites->textes().join(QStringLiteral(" | "))));
    // Said in the program's words, not SQLite's.
    QVERIFY2(m_boites->demandes[0].texte.contains(QStringLiteral("n'est pas un carnet de rendez-vous")),
             qPrintable(m_boites->demandes[0].texte));
    QCOMPARE(QFileInfo(m_carnet->chemin()).size(), 0);
}

// The windows are real widgets, so this main creates a QApplication.
QTEST_MAIN(TestCarnetsAbimes)
#include "test_carnets_abimes.moc"
