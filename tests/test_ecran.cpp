// SPDX-License-Identifier: GPL-3.0-or-later
// Where the windows open on a real X screen (xcb under Xvfb, framed by a
// window manager; tests/ecran/verifier.sh runs it at a scale of 1 and of 2):
// inside the screen's free area, centred as ever when they fit, their top-left
// corner and first controls on screen when they do not.
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "tests/outils.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {
const QDate dimanche(2026, 12, 13);

QString texte(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

class TestEcran : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fenetreDansLEcran_data();
    void fenetreDansLEcran();

private:
    std::unique_ptr<CarnetDesFenetres> m_banc;
};

void TestEcran::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "sur un écran X (tests/ecran/verifier.sh le lance sous Xvfb)");
    Demarrage::preparer(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestEcran::init()
{
    m_banc = std::make_unique<CarnetDesFenetres>(dimanche, rendezVous({"2026-12-13", "2026-12-14"}));
}

void TestEcran::cleanup()
{
    m_banc.reset();
}

void TestEcran::fenetreDansLEcran_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QStringList>("commandes");
    QTest::newRow("semainier") << "semainier" << QStringList{"cmdMoins", "cmdInit", "Calendar1"};
    QTest::newRow("zoom") << "zoom" << QStringList{};
    QTest::newRow("saisie") << "saisie" << QStringList{"Text1"};
}

void TestEcran::fenetreDansLEcran()
{
    QFETCH(QString, fenetre);
    QFETCH(QStringList, commandes);
    Enregistreur enregistreur;
    QWidget *f = montrerFenetre(fenetre);
    QVERIFY(f);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // Framed by the window manager: the frame's size is known once it is drawn round the window.
    QTRY_VERIFY_WITH_TIMEOUT(f->frameGeometry().top() < f->geometry().top(), 10000);
    const QRect ecran = f->screen()->geometry();
    const QRect libre = f->screen()->availableGeometry();
    const QRect cadre = f->frameGeometry();
    const QString ou = QStringLiteral("cadre %1, écran libre %2").arg(texte(cadre), texte(libre));
    QVERIFY2(libre.contains(cadre.topLeft()), qPrintable(ou));
    // Placed before its first showing, when only its own size was known.
    const QPoint centre(ecran.x() + (ecran.width() - f->width()) / 2,
                        ecran.y() + (ecran.height() - f->height()) / 2);
    if (libre.contains(QRect(centre, f->size()))) {
        QCOMPARE(cadre.topLeft(), centre);
    } else {
        QVERIFY2(cadre.left() == std::max(libre.left(), std::min(centre.x(), libre.right() + 1 - f->width())),
                 qPrintable(ou));
        QVERIFY2(cadre.top() == std::max(libre.top(), std::min(centre.y(), libre.bottom() + 1 - f->height())),
                 qPrintable(ou));
    }
    for (const QString &nom : commandes) {
        auto *commande = f->findChild<QWidget *>(nom);
        QVERIFY2(commande && commande->isVisible(), qPrintable(nom));
        const QRect r(commande->mapToGlobal(QPoint(0, 0)), commande->size());
        QVERIFY2(ecran.contains(r), qPrintable(QStringLiteral("%1 : %2 hors de l'écran %3").arg(nom, texte(r), texte(ecran))));
    }
}

QTEST_MAIN(TestEcran)
#include "test_ecran.moc"
