// SPDX-License-Identifier: GPL-3.0-or-later
// A monkey on the real windows: with a fixed seed, thousands of random clicks,
// keys and list choices on the planner, the zoom, the entry window with its
// purges and the About window, the message boxes answered at random. The
// program must not crash, the book must stay sound, and an appointment must
// remain.
#include "app/fenetres.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <sqlite3.h>

namespace {


// The windows a user could touch now.
QList<QWidget *> fenetresVisibles()
{
    QList<QWidget *> liste;
    // Menus and popups are left out, so the list can be empty while one of them is still on
    // screen; the main loop takes an empty list as the end of the program and starts it again.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && w->windowType() != Qt::Popup)
            liste << w;
    return liste;
}

// Finds the T widgets that can be acted on in this very window. findChildren also goes down into
// child dialogs, which are windows of their own, and the window() test drops those. Subclasses
// match too, so QAbstractButton brings in check boxes and radio buttons.
template<typename T>
QList<T *> visibles(QWidget *fenetre)
{
    QList<T *> liste;
    for (T *w : fenetre->findChildren<T *>())
        if (w->isVisible() && w->isEnabled() && w->window() == fenetre)
            liste << w;
    return liste;
}

} // namespace

class TestSinge : public QObject
{
    Q_OBJECT

private slots:
    void milliersDActionsAuHasard_data();
    void milliersDActionsAuHasard();
};

void TestSinge::milliersDActionsAuHasard_data()
{
    QTest::addColumn<quint32>("graine");
    QTest::addColumn<int>("actions");
    // The seed fixes the order of the draws, so a failing row can be run again; the timing of the
    // waits is not fixed.
    QTest::newRow("graine 1") << 1u << 2500;
    QTest::newRow("graine 2") << 2u << 2500;
}

void TestSinge::milliersDActionsAuHasard()
{
    QFETCH(quint32, graine);
    QFETCH(int, actions);
    HorlogeTest::fixerDateReelle(QDate(2026, 12, 13));
    QList<RendezVousTest> rdv;
    // Every second day from 28 November to 28 December 2026, 16 appointments in all. n is odd
    // throughout, so the pinned day itself has none.
    for (int n = -15; n <= 15; n += 2)
        rdv << RendezVousTest{QDate(2026, 12, 13).addDays(n).toString(Qt::ISODate), "09:30:00",
                              QStringLiteral("R%1").arg(n)};
    CarnetTest carnet(rdv);
    const QString dossierInitial = QDir::currentPath();
    // From here relative file names resolve in the test book's folder, until the initial folder is
    // restored after the loop.
    QDir::setCurrent(carnet.dossier());

    QRandomGenerator alea(graine);
    // The message box answers draw from the same generator as the actions, so one box more or less
    // shifts all the draws after it.
    QMap<QString, int> titres;
    // The message boxes: answered Yes or No at random.
    Messages::installerEnregistreur([&alea, &titres](const Messages::Demande &d) {
        ++titres[d.titre];
        if (d.boutons == Messages::OuiNon)
            return alea.bounded(2) ? Messages::Oui : Messages::Non;
        return Messages::ReponseOk;
    });
    // 31 of the 41 characters are digits, so about three draws in four suit a date or time box;
    // the others are separators, quotes and an accented letter.
    const QString caracteres = QStringLiteral("0123456789012345678901234567890a/:'\"; %-é");

    fenetres().afficherSemainier();
    for (int i = 0; i < actions; ++i) {
        // The restart also ensures that the list taken below has a window in it, which bounded()
        // and at() both need.
        if (fenetres().finDemandee() || fenetresVisibles().isEmpty()) {
            // "Quitter" or a close box ended the program: start it again.
            fermerFenetres();
            // processEvents() does not carry out deleteLater() requests, so they are delivered by
            // hand before the new planner is shown.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            fenetres().afficherSemainier();
        }
        // This local list hides the fenetres() function until the end of the loop body.
        const QList<QWidget *> fenetres = fenetresVisibles();
        QWidget *fenetre = fenetres.at(int(alea.bounded(qsizetype(fenetres.size()))));
        // Ten equal draws give the weights: three for buttons, two for typing, one for each other
        // action. When the window has no widget of the wanted kind, the step does nothing.
        switch (alea.bounded(10)) {
        case 0:
        case 1:
        case 2: {  // a button
            const auto boutons = visibles<QAbstractButton>(fenetre);
            if (!boutons.isEmpty())
                QTest::mouseClick(boutons.at(int(alea.bounded(qsizetype(boutons.size())))), Qt::LeftButton);
            break;
        }
        case 3:
        case 4: {  // characters into a box
            auto boites = visibles<QLineEdit>(fenetre);
            if (!boites.isEmpty()) {
                QLineEdit *boite = boites.at(int(alea.bounded(qsizetype(boites.size()))));
                // One to three characters go in at the cursor. insert() replaces a selection and
                // still obeys the box's validator and input mask.
                boite->setFocus();
                const int n = 1 + int(alea.bounded(3));
                for (int k = 0; k < n && boite; ++k)
                    boite->insert(caracteres.at(int(alea.bounded(qsizetype(caracteres.size())))));
            }
            break;
        }
        case 5: {  // a choice in a list
            const auto listes = visibles<QComboBox>(fenetre);
            if (!listes.isEmpty()) {
                QComboBox *liste = listes.at(int(alea.bounded(qsizetype(listes.size()))));
                if (liste->count() > 0)
                {
                    const int choix = int(alea.bounded(liste->count()));
                    liste->setCurrentIndex(choix);
                    // Qt emits activated only for a choice made by the user, not for
                    // setCurrentIndex(), so it is emitted by hand to reach the slots tied to it.
                    emit liste->activated(choix);
                }
            }
            break;
        }
        case 6: {  // a click in a grid
            const auto grilles = visibles<QTableView>(fenetre);
            if (!grilles.isEmpty()) {
                QTableView *grille = grilles.at(int(alea.bounded(qsizetype(grilles.size()))));
                const int lignes = grille->model() ? grille->model()->rowCount() : 0;
                if (lignes > 0) {
                    const QModelIndex index = grille->model()->index(int(alea.bounded(lignes)), 2);
                    grille->setCurrentIndex(index);
                    // Setting the current index is not a click either, hence the signal emitted by
                    // hand.
                    grille->clicked(index);
                }
            }
            break;
        }
        case 7: {  // a day picked on the calendar
            const auto calendriers = visibles<QCalendarWidget>(fenetre);
            if (!calendriers.isEmpty()) {
                // The upper bound is excluded: the day falls from 400 days before to 399 days
                // after the pinned date.
                const QDate jour = QDate(2026, 12, 13).addDays(alea.bounded(-400, 400));
                calendriers.first()->setSelectedDate(jour);
                calendriers.first()->clicked(jour);
            }
            break;
        }
        case 8:  // let the timers run
            // One wait in ten lasts 350 ms; the others last 0 to 19 ms.
            QTest::qWait(alea.bounded(10) == 0 ? 350 : int(alea.bounded(0, 20)));
            break;
        case 9:  // now and then, a close box
            // One chance in eighty per step, so about 31 attempts to close a window in 2500
            // actions.
            if (alea.bounded(8) == 0)
                fenetre->close();
            break;
        }
        QCoreApplication::processEvents();
        // Code that moves the program's date during a step must have put it back by now. Checking
        // at each step stops the run close to the action at fault.
        QVERIFY2(!Horloge::estDecalee(), "the program's date stayed moved after a step");
    }
    // The windows close while the recorder can still answer a box that closing brings up. The
    // recorder goes next, because it refers to local variables of this function.
    fermerFenetres();
    Messages::installerEnregistreur({});
    QDir::setCurrent(dossierInitial);
    HorlogeTest::fixerDateReelle({});

    QStringList vus;
    for (auto it = titres.cbegin(); it != titres.cend(); ++it)
        vus << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    qInfo("boîtes : %s ; rendez-vous restants : %d", qPrintable(vus.join(", ")), carnet.nombre());
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
    QVERIFY2(carnet.nombre() >= 1, "the last appointment was deleted");
}

QTEST_MAIN(TestSinge)
#include "test_singe.moc"
