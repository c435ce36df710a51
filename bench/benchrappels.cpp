// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-rappels: the reminder process on a big book. Prints one JSON line:
//   pret_ms        book opened, state read, first look done (in this process)
//   prochain_ms    one look: the appointments around now read, the next reminder found (median of 50)
//   pret_processus_ms  xol --rappels started on that book until the notification
//                  of an appointment due at that moment reaches the daemon: the
//                  process's start, the book opened, the service asked, the first look
//   suivi_ms       an appointment due now written by another program (SQLite's
//                  C API, its own commit) until its notification reaches the
//                  daemon: the book's notice, the look, the Notify (median of 9)
//   memoire_mo     resident memory of a running xol --rappels on that book
//   reveils_heure  wake-ups of an idle xol --rappels (empty book) over one hour
//                  of its clock, sped up by libfaketime; counted as the
//                  voluntary context switches of all its threads
// Run under dbus-run-session: a recording notification daemon (python3-dbusmock)
// is started on that bus.
//   xol-bench-rappels [--rendez-vous N]
#include "bench/mesures.h"
#include "rappels/notificateur.h"
#include "rappels/servicerappels.h"
#include "store/creation.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>

namespace {

qint64 champ(qint64 pid, const QByteArray &nom)
{
    qint64 total = 0;
    for (const QString &tache : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile etat(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tache));
        if (!etat.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &ligne : etat.readAll().split('\n'))
            if (ligne.startsWith(nom + ':'))
                total += ligne.mid(nom.size() + 1).trimmed().split(' ').first().toLongLong();
        if (nom == "VmRSS")
            break;  // one figure for the whole process
    }
    return total;
}

// How many Notify calls the recording daemon has received.
int notifies()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        QLatin1String(Notificateur::Service), QLatin1String(Notificateur::Chemin),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
    question << QStringLiteral("Notify");
    const QDBusMessage reponse = QDBusConnection::sessionBus().call(question);
    if (reponse.type() != QDBusMessage::ReplyMessage)
        return 0;
    const QDBusArgument appels = reponse.arguments().value(0).value<QDBusArgument>();
    int n = 0;
    appels.beginArray();
    while (!appels.atEnd()) {
        QVariant appel;
        appels >> appel;
        ++n;
    }
    appels.endArray();
    return n;
}

// An appointment whose reminder is due at this moment (15 minutes ahead).
void ajouterMaintenant(const QString &carnet, const QByteArray &libelle)
{
    sqlite3 *base = nullptr;
    sqlite3_open(carnet.toUtf8().constData(), &base);
    const QDateTime rdv = QDateTime::currentDateTime().addSecs(15 * 60);
    const QByteArray sql = "INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('"
                           + rdv.date().toString(Qt::ISODate).toLatin1() + "', '"
                           + rdv.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + "', '" + libelle + "')";
    sqlite3_exec(base, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(base);
}

QProcessEnvironment environnement(const QTemporaryDir &dossier)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), dossier.filePath(QStringLiteral("etat")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dossier.filePath(QStringLiteral("run")));
    return env;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int taille = optionEntiere(application.arguments(), QStringLiteral("--rendez-vous"), 1000000);
    QTemporaryDir dossier;
    QDir(dossier.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(dossier.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_STATE_HOME", dossier.filePath(QStringLiteral("etat")).toUtf8());
    const QString grand = dossier.filePath(QStringLiteral("grand.mdb"));
    const QString vide = dossier.filePath(QStringLiteral("vide.mdb"));
    QString message;
    if (!creerCarnet(grand, taille, QDate::currentDate(), &message) || !creerCarnet(vide, 0, QDate::currentDate(), &message)) {
        std::fprintf(stderr, "xol-bench-rappels : %s\n", qPrintable(message));
        return 1;
    }
    QProcess service;
    service.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                   QStringLiteral("notification_daemon")});
    for (int i = 0; i < 100 && !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                   QLatin1String(Notificateur::Service)); ++i)
        QThread::msleep(100);

    QJsonObject r;
    r.insert(QStringLiteral("rendez_vous"), taille);
    {
        Notificateur notificateur(QDBusConnection::sessionBus());
        ServiceRappels rappels(grand, EtatRappels::dossierEtat(), 15, &notificateur);
        QElapsedTimer chrono;
        chrono.start();
        rappels.demarrer();
        r.insert(QStringLiteral("pret_ms"), chrono.nsecsElapsed() / 1e6);
        std::vector<double> durees;
        for (int i = 0; i < 50; ++i) {
            chrono.restart();
            rappels.regarder();
            durees.push_back(chrono.nsecsElapsed() / 1e6);
        }
        std::sort(durees.begin(), durees.end());
        r.insert(QStringLiteral("prochain_ms"), durees[durees.size() / 2]);
        r.insert(QStringLiteral("prochain_trouve"), rappels.prochain().isValid());
    }
    {
        QProcess xol;
        QProcessEnvironment env = environnement(dossier);
        env.insert(QStringLiteral("XDG_STATE_HOME"), dossier.filePath(QStringLiteral("etat-processus")));
        xol.setProcessEnvironment(env);
        // One appointment due now, so that the first look sends something.
        ajouterMaintenant(grand, "Maintenant");
        // What the look in this process sent is forgotten first.
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QLatin1String(Notificateur::Service), QLatin1String(Notificateur::Chemin),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("ClearCalls")));
        QElapsedTimer chrono;
        chrono.start();
        xol.start(QStringLiteral(XOL_PROGRAMME), {QStringLiteral("--rappels"), QStringLiteral("--carnet"), grand});
        double pret = -1;
        while (chrono.elapsed() < 5000) {
            if (notifies() > 0) {
                pret = chrono.nsecsElapsed() / 1e6;
                break;
            }
            QThread::msleep(2);
        }
        r.insert(QStringLiteral("pret_processus_ms"), pret);
        // Another program's writes, one at a time, a second apart.
        std::vector<double> suivi;
        int manques = 0;  // none within 5 s
        for (int i = 0; i < 9 && pret >= 0; ++i) {
            QThread::sleep(1);
            const int avant = notifies();
            chrono.restart();
            ajouterMaintenant(grand, "Ailleurs " + QByteArray::number(i));
            while (notifies() == avant && chrono.elapsed() < 5000)
                QThread::msleep(2);
            if (notifies() > avant)
                suivi.push_back(chrono.nsecsElapsed() / 1e6);
            else
                ++manques;
        }
        r.insert(QStringLiteral("suivi_manques"), manques);
        std::sort(suivi.begin(), suivi.end());
        r.insert(QStringLiteral("suivi_ms"), suivi.empty() ? -1 : suivi[suivi.size() / 2]);
        r.insert(QStringLiteral("suivi_max_ms"), suivi.empty() ? -1 : suivi.back());
        QThread::sleep(3);
        r.insert(QStringLiteral("memoire_mo"), champ(xol.processId(), "VmRSS") / 1024.0);
        xol.kill();
        xol.waitForFinished();
    }
    {
        // One hour of its clock in 30 s: 120 times faster, timers and polls alike.
        QProcessEnvironment env = environnement(dossier);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(XOL_LIBFAKETIME));
        env.insert(QStringLiteral("FAKETIME"), QStringLiteral("+0 x120"));
        QProcess xol;
        xol.setProcessEnvironment(env);
        xol.start(QStringLiteral(XOL_PROGRAMME), {QStringLiteral("--rappels"), QStringLiteral("--carnet"), vide});
        xol.waitForStarted();
        QThread::sleep(2);
        const qint64 avant = champ(xol.processId(), "voluntary_ctxt_switches");
        QThread::sleep(30);
        const qint64 apres = champ(xol.processId(), "voluntary_ctxt_switches");
        r.insert(QStringLiteral("reveils_heure"), apres - avant);
        const qint64 pid = xol.processId();
        xol.kill();
        xol.waitForFinished();
        // The shared clock libfaketime leaves behind for a killed process.
        QFile::remove(QStringLiteral("/dev/shm/faketime_shm_%1").arg(pid));
        QFile::remove(QStringLiteral("/dev/shm/sem.faketime_sem_%1").arg(pid));
    }
    service.kill();
    service.waitForFinished();
    r.insert(QStringLiteral("pic_memoire_banc_mo"), picMemoireMo());
    ecrire(r);
    return 0;
}
