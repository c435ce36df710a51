// SPDX-License-Identifier: GPL-3.0-or-later
// The captions as the window system receives them: the layout's texts exactly,
// on the main windows and on the message boxes, with nothing appended.
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "tests/outils.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
// Compares expected captions with the title held by each window's handle, and with the names an X
// server lists. The main windows open inside the test process, and a polling timer answers the
// real message boxes while they block their caller. The last test starts the program as a separate
// process on its own virtual screen and reads the window list from there. Each test begins with a
// new book of three appointments, which the message box and X server tests may delete to provoke
// the loading error.
const QDate dimanche(2026, 12, 13);

// The title that Qt hands the platform window.
QString titreAffiche(QWidget *fenetre)
{
    // A widget has no window handle until its native window exists; the placeholder then makes the
    // comparison fail readably instead of following a null pointer.
    return fenetre->windowHandle() ? fenetre->windowHandle()->title() : QStringLiteral("<pas de fenêtre>");
}

// Answers the real message boxes with a click on OK, keeping their titles.
class Guetteur : public QObject
{
public:
    // Must be built before the call that opens a box: the box runs its own event loop, which still
    // fires this timer, so the click arrives while the caller is blocked.
    Guetteur()
    {
        m_minuterie.setInterval(10);
        connect(&m_minuterie, &QTimer::timeout, this, [this] {
            auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Most ticks may find no box, or one not yet shown; they do nothing and the next tick
            // looks again.
            if (!boite || !boite->isVisible())
                return;
            // The title is read before the click, since the click closes the box.
            titres << titreAffiche(boite);
            QTest::mouseClick(boite->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_minuterie.start();
    }
    QStringList titres;

private:
    QTimer m_minuterie;
};
} // namespace

class TestTitres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fenetresPrincipales_data();
    void fenetresPrincipales();
    void boitesDeMessage_data();
    void boitesDeMessage();
    void titresSurUnEcranX11_data();
    void titresSurUnEcranX11();

private:
    std::unique_ptr<CarnetDesFenetres> m_banc;
};

void TestTitres::initTestCase()
{
    // Runs once, before any window is created, on the application object made by QTEST_MAIN.
    Demarrage::preparer(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestTitres::init()
{
    m_banc = std::make_unique<CarnetDesFenetres>(dimanche, rendezVous({"2026-12-13", "2026-12-14", "2026-12-20"}));
}

void TestTitres::cleanup()
{
    m_banc.reset();
}

void TestTitres::fenetresPrincipales_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QString>("titre");
    // 13 December 2026 is a Sunday, so the week runs to Saturday the 19th. The appointment of the
    // 20th lies outside it but still counts in the "1/3" of the entry window.
    QTest::newRow("semainier") << "semainier"
                               << "Semaine du :    dimanche 13 décembre 2026 au samedi 19 décembre 2026";
    QTest::newRow("saisie") << "saisie" << "Rendez-vous:  1/3";
    QTest::newRow("zoom") << "zoom" << "Zoom.";
}

void TestTitres::fenetresPrincipales()
{
    QFETCH(QString, fenetre);
    QFETCH(QString, titre);
    Enregistreur boites;
    QWidget *f = nullptr;
    if (fenetre == QLatin1String("saisie")) {
        f = fenetres().afficherSaisie();
        // The retry keeps the event loop running until the caption arrives; an immediate
        // comparison could see an earlier one.
        QTRY_COMPARE(f->windowTitle(), titre);  // the status caption, 1 ms after the load
    } else {
        FrmSem *semainier = fenetres().afficherSemainier();
        f = semainier;
        if (fenetre == QLatin1String("zoom")) {
            // The zoom is reached through the planner's button, so f is replaced by the window
            // that the click opened.
            QTest::mouseClick(semainier->findChild<QPushButton *>(QStringLiteral("cmdZoom2")), Qt::LeftButton);
            f = fenetres().zoom();
        }
    }
    QVERIFY(f->isVisible());
    QCOMPARE(f->windowTitle(), titre);
    QCOMPARE(titreAffiche(f), titre);
    QVERIFY2(boites.demandes.isEmpty(), qPrintable(boites.textes().join('|')));
}

void TestTitres::boitesDeMessage_data()
{
    QTest::addColumn<bool>("sansCarnet");
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("titre");
    // An empty command means that opening the planner is enough to raise the box.
    QTest::newRow("E35, carnet absent") << true << QString() << "Erreur chargement.";
    QTest::newRow("Info du semainier") << false << "cmdAide" << "INFORMATION";
}

void TestTitres::boitesDeMessage()
{
    QFETCH(bool, sansCarnet);
    QFETCH(QString, commande);
    QFETCH(QString, titre);
    if (sansCarnet)
        QVERIFY(QFile::remove(m_banc->carnet.chemin()));
    // Started before the planner opens, because the missing-book box appears during that call and
    // would otherwise wait for an answer.
    Guetteur guetteur;
    FrmSem *f = fenetres().afficherSemainier();
    if (!commande.isEmpty())
        QTest::mouseClick(f->findChild<QPushButton *>(commande), Qt::LeftButton);
    // Comparing the whole list also fails if no box or a second one appeared.
    QCOMPARE(guetteur.titres, QStringList{titre});
}

void TestTitres::titresSurUnEcranX11_data()
{
    QTest::addColumn<bool>("sansCarnet");
    QTest::addColumn<QString>("titre");
    // The separate process does not share a date fixed in this one, so the expected week comes
    // from the current date.
    QTest::newRow("semainier") << false << FrmSem::titreSemaine(QDate::currentDate());
    QTest::newRow("boîte E35") << true << "Erreur chargement.";
}

void TestTitres::titresSurUnEcranX11()
{
    // The program itself on an X server: the names its windows carry there are
    // what a title bar shows.
    QFETCH(bool, sansCarnet);
    QFETCH(QString, titre);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("Xvfb and xwininfo are needed (scripts/dependances.sh installs them)");
    if (sansCarnet)
        QVERIFY(QFile::remove(m_banc->carnet.chemin()));

    QProcess serveur;
    serveur.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                           QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1024x768x24")});
    // With -displayfd 1 the server chooses a free display and writes its number to standard output
    // once it is ready. A line "1" becomes the screen name ":1".
    QTRY_VERIFY_WITH_TIMEOUT(serveur.canReadLine(), 20000);
    const QString ecran = QLatin1Char(':') + QString::fromLatin1(serveur.readLine()).trimmed();

    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // Only the child processes get this environment; the test itself stays on its own platform.
    environnement.insert(QStringLiteral("DISPLAY"), ecran);
    environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess xol;
    xol.setProcessEnvironment(environnement);
    // The program receives no argument, so the working directory is what leads it to the book's
    // folder.
    xol.setWorkingDirectory(m_banc->carnet.dossier());
    xol.start(QStringLiteral(XOL_PROGRAMME), {});
    QVERIFY(xol.waitForStarted());

    // Every window of the screen with its name, one a line: 0x... "name": ...
    const auto fenetres = [&environnement] {
        // Each call runs xwininfo again, so the retry below sees new windows. Inside this test the
        // lambda hides the fenetres() function used elsewhere.
        QProcess liste;
        liste.setProcessEnvironment(environnement);
        liste.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        liste.waitForFinished();
        return QString::fromUtf8(liste.readAllStandardOutput());
    };
    const QString nomExact = QLatin1Char('"') + titre + QStringLiteral("\":");
    // The loose search waits for the window, then the quoted name checks it exactly. A caption
    // with a suffix after "Erreur chargement." would pass the first and fail the second, printing
    // the list.
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre), 20000);
    const QString liste = fenetres();
    QVERIFY2(liste.contains(nomExact), qPrintable(liste));

    // The program may be waiting on a modal box, so it is killed rather than closed, and before
    // the server that displays it.
    xol.kill();
    xol.waitForFinished();
    serveur.terminate();
    serveur.waitForFinished();
}

QTEST_MAIN(TestTitres)
#include "test_titres.moc"
