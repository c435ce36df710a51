#include "app/demarrage.h"

#include "widgets/apparence.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
