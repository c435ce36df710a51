// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lanceurrappels.h"

#include "app/choixcarnet.h"
#include "app/optionslancement.h"
#include "serie/seriescarnet.h"
#include "rappels/etatrappels.h"
#include "rappels/notificateur.h"
#include "rappels/servicerappels.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QStandardPaths>
#include <cstdio>

namespace {

// How often the reminder process looks whether the series need more occurrences.
constexpr int ProlongementMs = 3600 * 1000;

// Where the lock of a book's reminder process lives: the session's runtime
// folder (gone at logout), else the state folder.
QString cheminVerrou(const QString &carnet)
{
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dossier.isEmpty())
        dossier = EtatRappels::dossierEtat();
    QDir().mkpath(dossier);
    return dossier + QStringLiteral("/xol-rappels-") + EtatRappels::empreinte(carnet) + QStringLiteral(".lock");
}

// The planner as a program of its own, never through a shell; the click's
// token lets the desktop raise its window (Wayland's activation, or X11's
// startup notification), the one of an Xol already open on the book too.
void ouvrirSemainier(const QStringList &arguments, const QString &jeton)
{
    QProcess planificateur;
    planificateur.setProgram(QCoreApplication::applicationFilePath());
    planificateur.setArguments(arguments);
    if (!jeton.isEmpty()) {
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? QStringLiteral("XDG_ACTIVATION_TOKEN")
                                                                          : QStringLiteral("DESKTOP_STARTUP_ID"),
                             jeton);
        planificateur.setProcessEnvironment(environnement);
    }
    planificateur.startDetached();
}

} // namespace

int LanceurRappels::avance(const OptionsLancement &options)
{
    QSettings reglages(QStringLiteral("xol"), QStringLiteral("xol"));
    if (options.avance >= 0) {
        reglages.setValue(QStringLiteral("rappels/avance"), options.avance);
        return options.avance;
    }
    bool ok = false;
    const int gardee = reglages.value(QStringLiteral("rappels/avance")).toInt(&ok);
    return ok && gardee >= 0 && gardee <= Echeancier::AvanceMaximum ? gardee : AvanceParDefaut;
}

QStringList LanceurRappels::argumentsSemainier(const OptionsLancement &options, const QDate &jour)
{
    // The year in four digits: a two-digit one would be read back by the
    // pivot (2069 as 1969).
    QStringList arguments{QStringLiteral("--jour"), jour.toString(QStringLiteral("dd/MM/yyyy"))};
    if (options.carnet == OptionsLancement::Personnel)
        arguments << QStringLiteral("--carnet-personnel");
    else
        arguments << QStringLiteral("--carnet") << ChoixCarnet::cheminNomme(options);
    return arguments;
}

int LanceurRappels::executer(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("xol"));
    const OptionsLancement options = OptionsLancement::lire(application.arguments());
    if (!options.erreur.isEmpty())
        return options.refuser();
    const QString carnet = ChoixCarnet::cheminNomme(options);
    // Without a session bus no notification can ever be shown by this process.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr,
                     "xol --rappels : aucun bus de session D-Bus (%s) ; sans lui, aucun rappel ne peut être montré. "
                     "Les rappels se lancent depuis une session de bureau.\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }

    QLockFile verrou(cheminVerrou(carnet));
    verrou.setStaleLockTime(0);
    if (!verrou.tryLock(0)) {
        qint64 pid = 0;
        QString hote, programme;
        verrou.getLockInfo(&pid, &hote, &programme);
        std::printf("xol --rappels : les rappels du carnet %s sont déjà suivis (processus %lld).\n",
                    qPrintable(QDir::toNativeSeparators(carnet)), static_cast<long long>(pid));
        return 0;
    }

    Connexion::definirAvisRemplacement([](const QString &texte) {
        std::fprintf(stderr, "xol --rappels : %s\n", qPrintable(QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        std::fflush(stderr);
    });
    Notificateur notificateur(bus);
    ServiceRappels service(carnet, EtatRappels::dossierEtat(), avance(options), &notificateur);
    QObject::connect(&service, &ServiceRappels::semaineDemandee, &application,
                     [&options, &notificateur](const QDate &jour) {
                         ouvrirSemainier(argumentsSemainier(options, jour), notificateur.prendreJeton());
                     });
    service.demarrer();
    // Days pass while it runs: the repeating appointments' occurrences are
    // made two years ahead, at its start and then every hour (nothing to do
    // but a look at the series on most of them).
    const auto prolonger = [carnet] {
        try {
            SeriesCarnet(Connexion::ouvrir(carnet)).prolonger(Horloge::dateReelle());
        } catch (const Erreur &) {
            // Missing or busy: the next hour tries again.
        }
    };
    QTimer prolongement;
    prolongement.setInterval(ProlongementMs);
    QObject::connect(&prolongement, &QTimer::timeout, &application, prolonger);
    prolongement.start();
    QTimer::singleShot(0, &application, prolonger);
    return application.exec();
}
