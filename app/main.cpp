// SPDX-License-Identifier: GPL-3.0-or-later
// Xol: a desktop appointment book. Opens buro.mdb in the working directory (or
// the book the command line names, see xol --help) on the weekly planner; given
// a calendar file (xol FICHIER.ics), offers first to add its appointments.
// One Xol a book: a launch on a book already open hands its request to the
// process that has it (InstanceUnique) and ends.
#include "app/choixcarnet.h"
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "app/impressioncommande.h"
#include "app/instanceunique.h"
#include "app/invitation.h"
#include "app/lanceurrappels.h"
#include "app/optionslancement.h"
#include "app/requetelancement.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {

// How long a process started by the bus waits for its first call.
constexpr int AttenteServiceMs = 120 * 1000;

// What a launch asks of the windows, this process's own or one handed over.
void executer(const RequeteLancement::Demande &demande, Fenetres &fenetres)
{
    if (demande.genre == RequeteLancement::Invitation)
        Invitation::ouvrir(demande.fichier, fenetres);
    else
        fenetres.montrerSemaine(demande.jour);
}

// Qt's own French texts (standard buttons) are first needed by a message
// box. A question asked before any window (an invitation, a personal book to
// create, or anything a call may bring) needs them at once; otherwise the
// planner's first frame does not wait for them.
void traduire(QApplication &application, bool questionAvantFenetre)
{
    if (questionAvantFenetre)
        Demarrage::traduire(application);
    else
        QTimer::singleShot(0, &application, [&application] { Demarrage::traduire(application); });
}

} // namespace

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
    // Read before Qt's X11 platform takes DESKTOP_STARTUP_ID out of it: the
    // launch's focus token goes on to an Xol already open.
    const QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    QApplication application(argc, argv);
    Demarrage::preparer(application);
    const OptionsLancement options = OptionsLancement::lire(application.arguments());
    if (!options.erreur.isEmpty())
        return options.refuser();
    if (!options.imprimer.isEmpty())
        return ImpressionCommande::executer(options);
    const RequeteLancement::Demande demande = RequeteLancement::depuis(options, environnement);
    InstanceUnique instance;
    const QString nom = RequeteLancement::nomBus(ChoixCarnet::cheminNomme(options), ChoixCarnet::cheminPersonnel());
    // Without a session bus (or with one that does not answer) Xol starts as it always did.
    if (instance.prendre(nom) == InstanceUnique::Prise && (options.service || instance.transmettre(nom, demande)))
        return 0;
    traduire(application, demande.genre == RequeteLancement::Invitation
                              || options.carnet == OptionsLancement::Personnel || options.service);
    Fenetres fenetres;
    // Closing the last main window ends the program through its own close step.
    application.setQuitOnLastWindowClosed(false);
    bool commence = false;
    const auto repondre = [&](const RequeteLancement::Demande &d) {
        if (!std::exchange(commence, true))
            ChoixCarnet::appliquer(options, fenetres);
        executer(d, fenetres);
    };
    QObject::connect(&instance, &InstanceUnique::demandee, &application, repondre);
    // Started by the bus: the desktop's call says what to show; none, and it ends.
    if (options.service)
        QTimer::singleShot(AttenteServiceMs, &application, [&commence] {
            if (!commence)
                QCoreApplication::exit(0);
        });
    else
        repondre(demande);
    instance.ouvrir();
    return application.exec();
}
