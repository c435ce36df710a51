// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class OptionsLancement;

// One Xol a book: a launch on a book that a process has open already is
// handed to that process over the session bus, as the desktop's own
// org.freedesktop.Application calls, and read back there. No window, no bus
// here: the bus name of a book, and a launch made into a call and back.
//   xol [--carnet...]           Activate(platform_data)
//   xol [--carnet...] --jour J  ActivateAction("semaine", ["AAAA-MM-JJ"], platform_data)
//   xol [--carnet...] F.ics     Open(["file:///.../F.ics"], platform_data)
class RequeteLancement
{
public:
    // The application id: the user's own book's bus name, the desktop entry's
    // and the D-Bus service's names; the object path is the id with dots made slashes.
    static const QString Identifiant;
    static const QString Chemin;
    static const QString Interface;
    static const QString ActionSemaine;

    enum Genre {
        Refusee,     // a call this program does not take (its reason in raison)
        Montrer,     // the main window comes forward
        Semaine,     // the planner on the week that starts on jour
        Invitation,  // the calendar file fichier, offered for the book
    };

    // What the running process is asked.
    struct Demande
    {
        Genre genre = Montrer;
        QDate jour;
        QString fichier;  // an absolute local path
        // The desktop's focus token for the window brought forward
        // (Wayland's xdg-activation, X11's startup notification).
        QString jetonActivation;
        QString idDemarrage;
        QString raison;
        bool operator==(const Demande &autre) const = default;
    };

    // A method call: its name and its arguments, platform_data last.
    struct Appel
    {
        QString methode;
        QVariantList arguments;
    };

    // The bus name of the process that has this book open: the id for the
    // user's own book, else the id and "carnet_" with a digest of the book's
    // canonical path (hex digits: valid in a bus name).
    static QString nomBus(const QString &carnet, const QString &carnetPersonnel);

    // What a launch asks, from its command line (calendar files made
    // absolute from the launch's working folder) and its environment's tokens.
    static Demande depuis(const OptionsLancement &options, const QProcessEnvironment &environnement);
    static Appel appel(const Demande &demande);
    // A call as the bus handed it over; anything but a local calendar file,
    // a known action and a real day is refused.
    static Demande lire(const QString &methode, const QVariantList &arguments);

private:
    static QVariantMap donneesPlateforme(const Demande &demande);
    static void lireDonneesPlateforme(const QVariant &valeur, Demande *demande);
};
