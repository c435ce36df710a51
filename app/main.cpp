// Xol: a desktop appointment book. Opens buro.mdb in the working directory (or
// the book the command line names, see xol --help) on the weekly planner.
#include "app/choixcarnet.h"
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "app/optionslancement.h"
#include "planner/frmsem.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    // --help answers before any window system is reached, in a bare terminal too.
    if (OptionsLancement::lire(argc, argv).aide) {
        std::fputs(qPrintable(OptionsLancement::texteAide()), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    Demarrage::preparer(application);
    const OptionsLancement options = OptionsLancement::lire(application.arguments());
    if (!options.erreur.isEmpty()) {
        std::fprintf(stderr, "xol : %s\n\n%s", qPrintable(options.erreur), qPrintable(OptionsLancement::texteAide()));
        return 2;
    }
    ChoixCarnet::appliquer(options);

    // Closing the last main window ends the program through its own close step.
    application.setQuitOnLastWindowClosed(false);

    Fenetres::afficherSemainier();
    const int code = application.exec();
    Fenetres::toutFermer();
    return code;
}
