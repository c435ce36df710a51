// Xol: a desktop appointment book. Opens buro.mdb in the working directory on
// the weekly planner; given a calendar file (xol FICHIER.ics), offers first to
// add its appointments to the book.
#include "app/fenetres.h"
#include "app/invitation.h"
#include "planner/frmsem.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("xol"));
    application.setApplicationDisplayName(QStringLiteral("Xol"));
    application.setWindowIcon(QIcon(QStringLiteral(":/app/xol.png")));
    application.setDesktopFileName(QStringLiteral("xol"));
    // French whatever the machine's locale: dates, calendar, standard buttons.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Qt's own French texts (standard buttons) are first needed by a message
    // box. The planner's first frame does not wait for them; an invitation's
    // question, shown before any window, does.
    QTranslator traduction;
    const auto traduire = [&] {
        if (traduction.isEmpty()
            && traduction.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&traduction);
    };
    // The fonts the layout names, mapped to close metric equivalents.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));

    // Closing the last main window ends the program through its own close step.
    application.setQuitOnLastWindowClosed(false);

    const QStringList arguments = application.arguments().mid(1);
    if (!arguments.isEmpty() && Invitation::estCalendrier(arguments.first())) {
        traduire();
        Invitation::ouvrir(arguments.first());
    } else {
        QTimer::singleShot(0, &application, traduire);
        Fenetres::afficherSemainier();
    }
    const int code = application.exec();
    Fenetres::toutFermer();
    return code;
}
