// SPDX-License-Identifier: GPL-3.0-or-later
// xol-demarrage: the start-up of xol on a sample book beside a minimal Qt
// Widgets program, started alternately on the X display given (DISPLAY), each
// timed from its exec to the X server's MapNotify of its first window.
//   xol-demarrage [--fois N] [--compte]
// With --compte, the sample book is connected to a calendar account (one
// that answers nothing): the windows' start is the same, the first round of
// the sync only begins once the planner is shown.
// Prints one JSON object: the medians in ms, their difference, and the median
// of the differences within each pair (xol then minimal, back to back).
#include "store/creation.h"
#include "synchro/comptesynchro.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

double maintenantMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Drops the events already queued (the unmaps of the previous run).
void vider(xcb_connection_t *x)
{
    while (xcb_generic_event_t *e = xcb_poll_for_event(x))
        free(e);
}

// Starts the program in the folder and waits, blocked on the X connection,
// for the first top-level window that the server maps. -1 when none came.
double mesurer(xcb_connection_t *x, const char *programme, const char *dossier)
{
    vider(x);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dossier);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *arguments[] = {const_cast<char *>(programme), nullptr};
    pid_t pid = 0;
    const double debut = maintenantMs();
    if (posix_spawn(&pid, programme, &actions, nullptr, arguments, environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Blocked on the connection, 10 s at most: a program that never shows a
    // window ends the measure instead of hanging it.
    double fin = -1;
    pollfd attente{xcb_get_file_descriptor(x), POLLIN, 0};
    while (fin < 0 && !xcb_connection_has_error(x)) {
        xcb_generic_event_t *e = xcb_poll_for_event(x);
        if (!e) {
            if (poll(&attente, 1, 10000) <= 0)
                break;
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
            fin = maintenantMs();
        free(e);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return fin < 0 ? -1 : fin - debut;
}

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs[valeurs.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    int fois = 21;
    const QString usage = QStringLiteral(
        "Usage : xol-demarrage [--fois N] [--compte]\n"
        "Démarre tour à tour xol sur un carnet d'exemple et un programme Qt minimal sur\n"
        "l'écran X donné par DISPLAY (Xvfb par exemple), N fois chacun (21 par défaut),\n"
        "et mesure le temps de l'exec à l'apparition (MapNotify) de la première fenêtre.\n"
        "Avec --compte, le carnet est relié à un compte de synchronisation.\n");
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("%s", qPrintable(usage));
        return 0;
    }
    QStringList options = arguments.mid(1);
    const bool compte = options.removeAll(QStringLiteral("--compte")) > 0;
    if (options.size() == 2 && options[0] == QStringLiteral("--fois")) {
        bool ok = false;
        fois = options[1].toInt(&ok);
        if (!ok || fois < 1) {
            std::fprintf(stderr, "xol-demarrage : nombre de démarrages invalide.\n%s", qPrintable(usage));
            return 2;
        }
    } else if (!options.isEmpty()) {
        std::fprintf(stderr, "xol-demarrage : option inconnue.\n%s", qPrintable(usage));
        return 2;
    }

    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "xol-demarrage : pas d'écran X (DISPLAY).\n");
        return 1;
    }
    // Every window mapped on the root (a top-level one, or a window manager's frame).
    const xcb_window_t racine = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t masque = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, racine, XCB_CW_EVENT_MASK, &masque);
    xcb_flush(x);

    QTemporaryDir dossier;
    QString message;
    if (!creerCarnet(dossier.filePath(QStringLiteral("buro.mdb")), 60, QDate::currentDate(), &message)) {
        std::fprintf(stderr, "xol-demarrage : %s\n", qPrintable(message));
        return 1;
    }
    const QByteArray chemin = dossier.path().toLocal8Bit();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The programs' settings and data in the sample's folder, not the user's.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(variable, dossier.filePath(QString::fromLatin1(variable)).toLocal8Bit().constData(), 1);
    if (compte) {
        // As xol-ical compte leaves it, the password aside (the round that
        // follows the start fails to reach the server, after the window).
        const CompteSynchro c(dossier.filePath(QStringLiteral("buro.mdb")));
        QDir().mkpath(c.dossierConfiguration());
        QFile configuration(c.configurationVdirsyncer());
        QFile reglages(QDir(c.dossierConfiguration()).filePath(QStringLiteral("compte.ini")));
        if (!configuration.open(QIODevice::WriteOnly) || !reglages.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "xol-demarrage : impossible d'écrire le compte.\n");
            return 1;
        }
        configuration.write("[general]\n");
        reglages.write("[General]\nurl=http://127.0.0.1:9/\nutilisateur=u\ncollection=agenda\n");
    }

    // A first pair, not counted, brings both programs' files into memory.
    std::vector<double> xol, minimal, ecarts;
    for (int i = -1; i < fois; ++i) {
        const double a = mesurer(x, XOL_PROGRAMME, chemin.constData());
        const double b = mesurer(x, XOL_MINIMAL, chemin.constData());
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "xol-demarrage : aucune fenêtre n'est apparue.\n");
            return 1;
        }
        if (i < 0)
            continue;
        xol.push_back(a);
        minimal.push_back(b);
        ecarts.push_back(a - b);
    }
    xcb_disconnect(x);
    QJsonObject r;
    r["fois"] = fois;
    r["compte"] = compte;
    r["xol_ms"] = mediane(xol);
    r["minimal_ms"] = mediane(minimal);
    r["difference_ms"] = mediane(xol) - mediane(minimal);
    // The two starts of a pair run back to back and share the machine's
    // moment: the median of the pairs' gaps shrugs off a slow spell.
    r["difference_paires_ms"] = mediane(ecarts);
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    return 0;
}
