// SPDX-License-Identifier: GPL-3.0-or-later
// The verbs of xol-ical for a book kept in step with a CalDAV account: the
// account itself, the password vdirsyncer asks for, and one round of sync.
#include "tools/xolical.h"

#include "synchro/comptesynchro.h"
#include "synchro/synchronisation.h"
#include "synchro/trousseau.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace XolIcal {

namespace {

// One line of the standard input, without its end; echo off on a terminal.
QByteArray lireLigne(bool cache)
{
    // Only a successful tcgetattr makes terminal true, so the settings put back at the end are the
    // ones that were read. Piped input skips both tcsetattr calls.
    termios avant{};
    const bool terminal = cache && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &avant) == 0;
    if (terminal) {
        termios sansEcho = avant;
        // Only the echo bit is cleared, so the terminal still hands over whole lines and the user
        // can still erase a character.
        sansEcho.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sansEcho);
    }
    QByteArray ligne;
    // c is an int so that EOF stays distinct from the byte 0xFF. End of input closes the line as a
    // newline does: a last line without one is returned whole, and an empty result means either an
    // empty line or no input left.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        ligne += char(c);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &avant);
        // The user's Enter was not echoed, so the line break is written here, on stderr, leaving
        // stdout to the results.
        std::fputs("\n", stderr);
    }
    // Input with CRLF ends loses its carriage return: "abc\r\n" gives "abc". Only one is removed.
    if (ligne.endsWith('\r'))
        ligne.chop(1);
    return ligne;
}

} // namespace

// Three uses, told apart in this order: --retirer removes the account, no argument describes it,
// two arguments connect it and run a first round.
int compte(const Contexte &c)
{
    CompteSynchro compte(c.carnet);
    if (c.retirer) {
        if (!c.arguments.isEmpty())
            return usage(QStringLiteral("compte --retirer ne prend pas d'argument."));
        // Done before the list of connected books is read below, so that an empty list can mean
        // this account was the last.
        compte.retirer();
        std::printf("%s\n", qPrintable(QStringLiteral("Compte retiré : la configuration et le mot de passe sont "
                                                       "effacés, les rendez-vous du carnet restent.")));
        // The timer goes with the last account.
        if (CompteSynchro::carnetsRelies().isEmpty())
            CompteSynchro::activerMinuterie(false);
        return 0;
    }
    if (c.arguments.isEmpty()) {
        std::printf("%s\n", compte.description().toUtf8().constData());
        if (compte.connecte()) {
            const Synchronisation::Etat etat = Synchronisation::etat(c.carnet);
            if (etat.derniere.isValid())
                std::printf("%s\n", qPrintable(QStringLiteral("Dernière synchronisation : %1.")
                                                    .arg(etat.derniere.toLocalTime().toString(
                                                        QStringLiteral("dd/MM/yyyy HH:mm")))));
            if (!etat.erreur.isEmpty())
                std::printf("%s\n", qPrintable(QStringLiteral("Synchronisation impossible : %1").arg(etat.erreur)));
        }
        return 0;
    }
    if (c.arguments.size() != 2)
        return usage(QStringLiteral("compte demande l'adresse du serveur et le nom d'utilisateur."));
    // Checked before the password is asked for.
    CompteSynchro::verifierAdresse(c.arguments[0]);
    Connexion::ouvrir(c.carnet);
    // With motDePasseEntree there is no prompt and the echo is left alone: the first line of the
    // standard input is taken as the password.
    if (!c.motDePasseEntree)
        std::fprintf(stderr, "Mot de passe de %s : ", c.arguments[1].toUtf8().constData());
    const QByteArray motDePasse = lireLigne(!c.motDePasseEntree);
    // End of input lands here too, before connecter is called.
    if (motDePasse.isEmpty()) {
        ecrireErreur(QStringLiteral("aucun mot de passe : rien n'est écrit."));
        return 1;
    }
    // The function passed here lists the collections on stderr and reads the choice from the
    // standard input, so piped input needs the number on the line after the password.
    compte.connecter({c.arguments[0], c.arguments[1], c.collection, c.certificat}, motDePasse,
                     [](const QList<Vdirsyncer::Collection> &collections) {
                         std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Agendas de ce compte :")));
                         for (int i = 0; i < collections.size(); ++i)
                             std::fprintf(stderr, "  %d. %s%s\n", i + 1, collections[i].nom.toUtf8().constData(),
                                          collections[i].affiche.isEmpty()
                                              ? ""
                                              : qPrintable(QStringLiteral(" (%1)").arg(collections[i].affiche)));
                         std::fprintf(stderr, "Numéro de l'agenda à synchroniser : ");
                         bool ok = false;
                         const int choix = QString::fromUtf8(lireLigne(false)).trimmed().toInt(&ok);
                         // The list is shown from 1 and indexed from 0: with three collections,
                         // "2" returns the name of collections[1]. "0", "4", a word or end of
                         // input returns a null string.
                         return ok && choix >= 1 && choix <= collections.size() ? collections[choix - 1].nom : QString();
                     });
    std::printf("%s\n", compte.description().toUtf8().constData());
    const Synchronisation::Bilan bilan = Synchronisation(c.carnet).executer();
    std::printf("%s\n", Synchronisation::rapport(bilan).toUtf8().constData());
    // An empty string means the timer is on; otherwise it holds the reason shown in brackets. This
    // runs whatever the outcome of the round above.
    const QString minuterie = CompteSynchro::activerMinuterie(true);
    std::printf("%s\n", qPrintable(minuterie.isEmpty()
                                        ? QStringLiteral("La synchronisation se fera d'elle-même toutes les 15 minutes "
                                                         "(xol-synchro.timer).")
                                        : QStringLiteral("La synchronisation régulière n'est pas activée (%1) : "
                                                         "xol-ical synchroniser la fait à la demande.")
                                              .arg(minuterie)));
    // The exit code is the round's outcome alone; a timer that could not be started does not
    // change it.
    return int(bilan.issue);
}

int motDePasse(const Contexte &c)
{
    const QByteArray lu = Trousseau::lire(c.arguments[0]);
    if (lu.isEmpty()) {
        ecrireErreur(QStringLiteral("le trousseau ne donne pas le mot de passe du compte %1.").arg(c.arguments[0]));
        return 1;
    }
    // Written by length with no newline added, so the reader gets exactly the stored bytes.
    std::fwrite(lu.constData(), 1, size_t(lu.size()), stdout);
    // stdout is buffered, so a failed write may only show at the flush, which then turns the exit
    // code to 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int synchroniser(const Contexte &c)
{
    if (c.tous) {
        // Every connected book in turn; the worst ending is the run's.
        int code = 0;
        for (const QString &carnet : CompteSynchro::carnetsRelies()) {
            const Synchronisation::Bilan bilan = Synchronisation(carnet).executer();
            std::printf("%s\n%s\n", qPrintable(carnet), Synchronisation::rapport(bilan).toUtf8().constData());
            // Worst does not mean highest: 1 outranks 3. Injoignable then Echec ends at 1, and
            // Echec then Injoignable stays at 1 because 3 only replaces 0. With no connected book
            // the code is 0.
            if (bilan.issue == Synchronisation::Bilan::Echec)
                code = 1;
            else if (bilan.issue == Synchronisation::Bilan::Injoignable && code == 0)
                code = 3;
        }
        return code;
    }
    const Synchronisation::Bilan bilan = Synchronisation(c.carnet).executer();
    // A round that began and then failed prints both its report and the error below; one that
    // never began gives only the error.
    if (bilan.commence)
        std::printf("%s\n", Synchronisation::rapport(bilan).toUtf8().constData());
    if (bilan.issue != Synchronisation::Bilan::Faite)
        ecrireErreur(QStringLiteral("synchronisation impossible : %1").arg(bilan.raison));
    return int(bilan.issue);
}

} // namespace XolIcal
