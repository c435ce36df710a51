// Xol: a desktop appointment book. Opens buro.mdb in the working directory on
// the weekly planner.
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "planner/frmsem.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Demarrage::preparer(application);

    // Closing the last main window ends the program through its own close step.
    application.setQuitOnLastWindowClosed(false);

    Fenetres::afficherSemainier();
    const int code = application.exec();
    Fenetres::toutFermer();
    return code;
}
