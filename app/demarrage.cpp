// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demarrage.h"

#include "store/connexion.h"

#include "widgets/apparence.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// A book of an older format is upgraded when it is first opened; filling its
// search index may take a while: past a second, a dialog says how far it is.
void suivreMiseAJour()
{
    Connexion::definirSuiviMiseAJour([](qint64 faits, qint64 total) {
        static std::unique_ptr<QProgressDialog> dialogue;
        static QElapsedTimer depuis;
        if (faits == 0) {
            depuis.start();
            dialogue.reset();
            return;
        }
        if (!dialogue && depuis.isValid() && depuis.elapsed() >= 1000 && faits < total) {
            dialogue = std::make_unique<QProgressDialog>(
                QStringLiteral("Mise à jour du carnet de rendez-vous (index de recherche)…"), QString(), 0, 100);
            dialogue->setWindowTitle(QStringLiteral("Mise à jour du carnet"));
            dialogue->setCancelButton(nullptr);
            dialogue->setMinimumDuration(0);
            dialogue->show();
        }
        if (!dialogue)
            return;
        dialogue->setValue(int(total > 0 ? faits * 100 / total : 100));
        // Drawn now: the upgrade holds the event loop until it is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (faits >= total)
            dialogue.reset();
    });
}

} // namespace

void Demarrage::preparer(QApplication &application)
{
    application.setApplicationName(QStringLiteral("xol"));
    // No display name: Qt would append it to every window and message box
    // title, and the captions are the layout's texts, exactly.
    application.setWindowIcon(Apparence::iconePng({QStringLiteral(":/app/xol.png")}));
    application.setDesktopFileName(QStringLiteral("xol"));
    Apparence::installerStyle();
    // French whatever the machine's locale: dates, calendar, standard buttons.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The fonts the layout names, mapped to close metric equivalents.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    suivreMiseAJour();
}

void Demarrage::traduire(QApplication &application)
{
    if (application.findChild<QTranslator *>(QStringLiteral("qtbase_fr")))
        return;
    auto *traduction = new QTranslator(&application);
    traduction->setObjectName(QStringLiteral("qtbase_fr"));
    if (traduction->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traduction);
}
