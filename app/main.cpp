// SPDX-License-Identifier: GPL-3.0-or-later
// Xol: a desktop appointment book. Opens buro.mdb in the working directory (or
// the book the command line names, see xol --help) on the weekly planner; given
// a calendar file (xol FICHIER.ics), offers first to add its appointments.
#include "app/choixcarnet.h"
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "app/impressioncommande.h"
#include "app/invitation.h"
#include "app/lanceurrappels.h"
#include "app/optionslancement.h"
#include "planner/frmsem.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Read before Qt starts: what needs no window system decides how it starts.
    const OptionsLancement avantQt = OptionsLancement::lire(argc, argv);
    // --help answers in a bare terminal too.
    if (avantQt.aide) {
        std::fputs(qPrintable(OptionsLancement::texteAide()), stdout);
        return 0;
    }
    // A misused option is refused in French before anything needs a display.
    if (!avantQt.erreur.isEmpty() && !avantQt.pourQt)
        return avantQt.refuser();
    // The reminders need no display: no QApplication for them.
    if (avantQt.rappels)
        return LanceurRappels::executer(argc, argv);
    // The printed week needs no display: Qt's platform without a screen.
    if (avantQt.sansFenetre)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Demarrage::preparer(application);
    const OptionsLancement options = OptionsLancement::lire(application.arguments());
    if (!options.erreur.isEmpty())
        return options.refuser();
    if (!options.imprimer.isEmpty())
        return ImpressionCommande::executer(options);
    const QString invitation = !options.autres.isEmpty() && Invitation::estCalendrier(options.autres.first())
                                   ? options.autres.first()
                                   : QString();
    // Qt's own French texts (standard buttons) are first needed by a message
    // box. A question asked before any window (an invitation, a personal book
    // to create) needs them at once; otherwise the planner's first frame does
    // not wait for them.
    if (!invitation.isEmpty() || options.carnet == OptionsLancement::Personnel)
        Demarrage::traduire(application);
    else
        QTimer::singleShot(0, &application, [&application] { Demarrage::traduire(application); });
    Fenetres fenetres;
    ChoixCarnet::appliquer(options, fenetres);

    // Closing the last main window ends the program through its own close step.
    application.setQuitOnLastWindowClosed(false);

    if (!invitation.isEmpty()) {
        Invitation::ouvrir(invitation, fenetres);
    } else {
        fenetres.afficherSemainier(options.jour);
    }
    return application.exec();
}
