// SPDX-License-Identifier: GPL-3.0-or-later
// xol --rappels as a user meets it: the real program, on a private session
// bus (dbus-run-session) with python3-dbusmock's notification daemon, which
// records every call; the wall clock moved with libfaketime through a time
// file (a jump forward is a suspend: the monotonic clock is left alone); the
// book changed by the sqlite3 program.
#include "rappels/etatrappels.h"
#include "tests/outils.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// The name the desktop's notification service owns on the session bus. The mock takes it, so the
// program talks to it as to a real one.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Chemin = QStringLiteral("/org/freedesktop/Notifications");

struct Notify
{
    qint64 quand = 0;   // the faked wall clock, in seconds since the epoch
    QString application, icone, resume, corps;
    uint remplace = 0;
    qint32 delai = -1;  // expire_timeout
    QStringList actions;
    QVariantMap indications;
};

// A dictionary nested in a variant arrives from the bus still packed, as a QDBusArgument, on which
// toMap() would give an empty map; one already unpacked is taken as it is.
QVariantMap dictionnaire(const QVariant &valeur)
{
    QVariantMap carte;
    if (valeur.canConvert<QDBusArgument>())
        valeur.value<QDBusArgument>() >> carte;
    else
        carte = valeur.toMap();
    return carte;
}

// How far apart two processes' clocks under libfaketime may be, in seconds,
// after the clock is moved (each reads the time file in its own turn).
constexpr qint64 Ecart = 3;

// A text ending in Z is read as UTC, one without a zone in this process's own zone, which
// therefore has to be the one the program under test is given.
qint64 epoque(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestRappelsBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aSonMomentAvecSesTextes_data();
    void aSonMomentAvecSesTextes();
    void suitLesEcrituresDuProgrammeSqlite3();
    void afficheeSuitSonRendezVous();
    void redemarrageNeRepeteRien();
    void sautApresUneMiseEnVeille_data();
    void sautApresUneMiseEnVeille();
    void nuitDuPassageALHeureDete();
    void clicOuvreLeSemainierSurLeJour();
    void clicDUnRappelDe2069OuvreCetteAnnee();
    void resteEtOffreSesReports_data();
    void resteEtOffreSesReports();
    void reportRevientASonMomentUneFois_data();
    void reportRevientASonMomentUneFois();
    void reportGardeAuRedemarrage();
    void sansServicePuisUnService();
    void secondeInstanceSortAussitot();
    void carnetAbsentPuisCree();
    void carnetSupprimePuisRecree();
    void horizonUnAnPlusTardSansLeSupprime();

private:
    void heure(const QString &quand, const QString &fuseau = QStringLiteral("Europe/Paris"));
    void sql(const QString &requete);
    // The first value the sqlite3 program prints for that query.
    QString valeur(const QString &requete);
    void ajouter(const QString &jour, const QString &heure, const QString &libelle,
                 const QString &autres = QStringLiteral("NULL, NULL, NULL"));
    void demarrerService(const QString &capacites = QStringLiteral("body actions"));
    // The action of a shown notification, as the server says a click on it.
    void invoquer(uint id, const QString &action);
    // A reminder of 10:15:55 shown at 10:00:55, then snoozed at once; the
    // moment it comes back, as the state file keeps it.
    qint64 reporterLeRappel(const QString &action);
    // A reminder at that moment (seconds since the epoch), which marks a look.
    void temoin(qint64 moment, const QString &libelle);
    // The titles of the notifications, in order.
    QStringList resumes() const;
    // The snoozed reminder does not come a minute before its moment, and
    // comes once after it.
    void revientASonMoment(qint64 moment);
    QProcess *demarrerRappels(const QStringList &options = {QStringLiteral("--avance"), QStringLiteral("15")});
    static void arreter(QProcess *processus);
    static void oublierHorloge(qint64 pid);
    QProcessEnvironment environnement() const;
    QList<Notify> notifications(const QString &methode = QStringLiteral("Notify")) const;
    QList<QVariantList> appels(const QString &methode) const;

    QString m_faketime;
    // Holds all that a case writes: the book, the clock file, and the state, configuration and
    // runtime folders. Its processes must have ended before it is removed.
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_carnet;
    // Read when a process starts: changing it leaves those already running in their old zone.
    QString m_fuseau;
    std::unique_ptr<QProcess> m_service;
    // Owns the processes until cleanup(). The pointers demarrerRappels() returns stay good when
    // the vector grows, since it moves the unique_ptr and not the process.
    std::vector<std::unique_ptr<QProcess>> m_rappels;
};

// A skip here skips the whole suite, so a machine without one of these tools reports no failure.
void TestRappelsBus::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: run under dbus-run-session");
    m_faketime = QStringLiteral(XOL_LIBFAKETIME);
    // The loader merely warns about a preloaded library it cannot find: the programs would then
    // run on the real clock, and the cases would wait for nothing.
    if (!QFile::exists(m_faketime))
        QSKIP("libfaketime missing (Debian package faketime)");
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("the sqlite3 program is missing (Debian package sqlite3)");
    QProcess essai;
    // Importing the module is the test: Python ends with a code other than 0 when it is not
    // installed.
    essai.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!essai.waitForFinished() || essai.exitCode() != 0)
        QSKIP("python3-dbusmock missing");
}

void TestRappelsBus::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_carnet = m_dossier->filePath(QStringLiteral("buro.mdb"));
    QProcess base;
    // A program of its own makes the empty book at the path it is given; the case cannot go on
    // without it.
    base.start(QStringLiteral(XOL_BASE), {m_carnet});
    QVERIFY(base.waitForFinished() && base.exitCode() == 0);
    QDir(m_dossier->path()).mkpath(QStringLiteral("run"));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(m_dossier->filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Two seconds before 10:00:00, so that an appointment at 10:15 with an advance of 15 comes due
    // shortly after the start.
    heure(QStringLiteral("2027-06-14 09:59:58"));
}

void TestRappelsBus::cleanup()
{
    // The reminder processes go before the service, so that they do not see it leave and react to
    // it.
    for (auto &rappels : m_rappels)
        arreter(rappels.get());
    m_rappels.clear();
    if (m_service) {
        arreter(m_service.get());
        m_service.reset();
    }
    // The name is free again before the next case starts its own daemon.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(Service));
    // Last, when nothing runs that could still write into the folder.
    m_dossier.reset();
}

// Sets the clock for processes to come and moves it for those running, which read the file again
// at each call because FAKETIME_NO_CACHE is set. The zone reaches the processes started
// afterwards.
void TestRappelsBus::heure(const QString &quand, const QString &fuseau)
{
    m_fuseau = fuseau;
    QFile fichier(m_dossier->filePath(QStringLiteral("heure")));
    QVERIFY(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The "@" makes libfaketime start its clock at that time and let it run; a bare date would
    // stop the clock there.
    fichier.write("@" + quand.toUtf8() + "\n");
}

// A failed check here leaves this helper and marks the case as failed, but the case itself goes on
// to its next line.
void TestRappelsBus::sql(const QString &requete)
{
    QProcess sqlite3;
    // Waits for the reminder process's own reads, as any other program would.
    sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), m_carnet, requete});
    QVERIFY(sqlite3.waitForFinished());
    QVERIFY2(sqlite3.exitCode() == 0, sqlite3.readAllStandardError().constData());
}

QString TestRappelsBus::valeur(const QString &requete)
{
    QProcess sqlite3;
    // Waits for the reminder process's own reads, as any other program would.
    sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), m_carnet, requete});
    sqlite3.waitForFinished();
    // A query that fails or finds nothing gives an empty text, which a polling comparison takes as
    // "not yet".
    return QString::fromUtf8(sqlite3.readAllStandardOutput()).trimmed();
}

// The label serves as uid too, so it must be unique within a case and, being pasted between
// quotes, hold no apostrophe. The last argument is three SQL expressions for place, telephone and
// remark, with their own quotes; the default leaves the three NULL.
void TestRappelsBus::ajouter(const QString &jour, const QString &heure, const QString &libelle, const QString &autres)
{
    sql(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, "
                       "Remarque, Uid) VALUES ('%1', '%2', '%3', %4, '%3')")
            .arg(jour, heure, libelle, autres));
}

QProcessEnvironment TestRappelsBus::environnement() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), m_faketime);
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), m_dossier->filePath(QStringLiteral("heure")));
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("TZ"), m_fuseau);
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_dossier->filePath(QStringLiteral("etat")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dossier->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dossier->filePath(QStringLiteral("run")));
    // An X11 session's: a click's token goes on as its startup id.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

void TestRappelsBus::demarrerService(const QString &capacites)
{
    m_service = std::make_unique<QProcess>();
    // Under the same clock, so that its record of each call is in the program's time.
    m_service->setProcessEnvironment(environnement());
    m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service->start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("notification_daemon"), QStringLiteral("-p"),
                      QStringLiteral("{\"capabilities\": \"%1\"}").arg(capacites)});
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(Service), 10000);
}

// A process killed with libfaketime preloaded leaves the library's shared
// clock behind in /dev/shm, under its pid: taken away, so that runs leave
// nothing on the machine.
void TestRappelsBus::arreter(QProcess *processus)
{
    // Read before the kill: once the process has ended, QProcess gives 0.
    const qint64 pid = processus->processId();
    // A kill leaves the program no chance to save anything on its way out, so what a restart
    // remembers must already be on the disk.
    processus->kill();
    processus->waitForFinished();
    if (pid != 0)
        oublierHorloge(pid);
}

void TestRappelsBus::oublierHorloge(qint64 pid)
{
    QFile::remove(QStringLiteral("/dev/shm/faketime_shm_%1").arg(pid));
    QFile::remove(QStringLiteral("/dev/shm/sem.faketime_sem_%1").arg(pid));
}

// Returns once the process exists, not once it follows the book. A case that needs it settled
// before changing something waits for its GetCapabilities call.
QProcess *TestRappelsBus::demarrerRappels(const QStringList &options)
{
    auto rappels = std::make_unique<QProcess>();
    rappels->setProcessEnvironment(environnement());
    rappels->start(QStringLiteral(XOL_PROGRAMME),
                   QStringList{QStringLiteral("--rappels"), QStringLiteral("--carnet"), m_carnet} + options);
    rappels->waitForStarted();
    m_rappels.push_back(std::move(rappels));
    return m_rappels.back().get();
}

QList<QVariantList> TestRappelsBus::appels(const QString &methode) const
{
    return appelsEnregistres(Service, Chemin, methode);
}

QList<Notify> TestRappelsBus::notifications(const QString &methode) const
{
    QList<Notify> liste;
    for (const QVariantList &appel : appels(methode)) {
        Notify n;
        n.quand = appel.value(0).toLongLong();
        n.application = appel.value(1).toString();
        n.remplace = appel.value(2).toUInt();
        n.icone = appel.value(3).toString();
        n.resume = appel.value(4).toString();
        n.corps = appel.value(5).toString();
        n.actions = appel.value(6).toStringList();
        n.indications = dictionnaire(appel.value(7));
        n.delai = appel.value(8).toInt();
        liste << n;
    }
    return liste;
}

void TestRappelsBus::aSonMomentAvecSesTextes_data()
{
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("heureRdv");
    QTest::addColumn<QString>("avance");
    QTest::addColumn<int>("duree");  // as the book holds it
    QTest::addColumn<QString>("resume");
    QTest::addColumn<QString>("moment");
    QTest::newRow("quinze minutes avant") << "2027-06-14 09:59:57" << "10:15:00" << "15" << 60
                                          << "10:15–11:15 Réunion budget" << "2027-06-14T10:00:00";
    QTest::newRow("à l'heure") << "2027-06-14 09:59:57" << "10:00:00" << "0" << 60
                               << "10:00–11:00 Réunion budget" << "2027-06-14T10:00:00";
    QTest::newRow("journée entière à 8 h") << "2027-06-14 07:59:57" << "00:00:00" << "15" << 1440
                                           << "Réunion budget" << "2027-06-14T08:00:00";
    QTest::newRow("trois heures") << "2027-06-14 09:59:57" << "10:15:00" << "15" << 180
                                  << "10:15–13:15 Réunion budget" << "2027-06-14T10:00:00";
    QTest::newRow("trois jours à 8 h") << "2027-06-14 07:59:57" << "00:00:00" << "15" << 4320
                                       << "jusqu'au mer. 16/06 Réunion budget" << "2027-06-14T08:00:00";
}

void TestRappelsBus::aSonMomentAvecSesTextes()
{
    QFETCH(QString, depart);
    QFETCH(QString, heureRdv);
    QFETCH(QString, avance);
    QFETCH(int, duree);
    QFETCH(QString, resume);
    QFETCH(QString, moment);
    heure(depart);
    ajouter(QStringLiteral("2027-06-14"), heureRdv, QStringLiteral("Réunion budget"),
            QStringLiteral("'Salle 3', '01 02 03 04 05', 'Apporter les chiffres' || char(10) || 'et le reste'"));
    sql(QStringLiteral("UPDATE RendezVous SET Duree = %1").arg(duree));
    demarrerService();
    demarrerRappels({QStringLiteral("--avance"), avance});
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    const Notify n = notifications().first();
    QVERIFY2(n.quand >= epoque(moment) && n.quand <= epoque(moment) + 1,
             qPrintable(QDateTime::fromSecsSinceEpoch(n.quand).toString(Qt::ISODate)));
    QCOMPARE(n.resume, resume);
    QCOMPARE(n.corps, QStringLiteral("Salle 3\n01 02 03 04 05\nApporter les chiffres"));
    QCOMPARE(n.application, QStringLiteral("Xol"));
    QCOMPARE(n.icone, QStringLiteral("xol"));
    QCOMPARE(n.remplace, 0u);
    QCOMPARE(n.actions.value(0), QStringLiteral("default"));
    QCOMPARE(n.indications.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("xol"));
}

void TestRappelsBus::suitLesEcrituresDuProgrammeSqlite3()
{
    // Started just after a minute: the next look of the clock is a minute
    // away, so only the book's own notice can bring what is written before.
    // Moments 10:00:06 (deleted), 10:00:40 (moved to 10:00:09); one added for 10:00:07.
    heure(QStringLiteral("2027-06-14 10:00:01"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:06"), QStringLiteral("Supprimé"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:40"), QStringLiteral("Déplacé"));
    demarrerService();
    demarrerRappels();
    QTRY_COMPARE(appels(QStringLiteral("GetCapabilities")).size(), 1);
    sql(QStringLiteral("DELETE FROM RendezVous WHERE Uid = 'Supprimé'"));
    sql(QStringLiteral("UPDATE RendezVous SET Heure = '10:15:09' WHERE Uid = 'Déplacé'"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:07"), QStringLiteral("Ajouté"));
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 2, 20000);
    const QList<Notify> liste = notifications();
    QCOMPARE(liste[0].resume, QStringLiteral("10:15–11:15 Ajouté"));
    QVERIFY2(liste[0].quand >= epoque(QStringLiteral("2027-06-14T10:00:07"))
                 && liste[0].quand <= epoque(QStringLiteral("2027-06-14T10:00:08")),
             "added: at its moment");
    QCOMPARE(liste[1].resume, QStringLiteral("10:15–11:15 Déplacé"));
    QVERIFY2(liste[1].quand >= epoque(QStringLiteral("2027-06-14T10:00:09"))
                 && liste[1].quand <= epoque(QStringLiteral("2027-06-14T10:00:10")),
             "moved: at its new time only");
}

void TestRappelsBus::afficheeSuitSonRendezVous()
{
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    demarrerService();
    demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    // Changed while shown: rewritten in place.
    sql(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Réunion budget' WHERE Uid = 'Réunion'"));
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 2, 10000);
    QCOMPARE(notifications()[1].resume, QStringLiteral("10:15–11:15 Réunion budget"));
    QCOMPARE(notifications()[1].remplace, 1u);
    // Deleted while shown: closed.
    sql(QStringLiteral("DELETE FROM RendezVous WHERE Uid = 'Réunion'"));
    QTRY_COMPARE_WITH_TIMEOUT(appels(QStringLiteral("CloseNotification")).size(), 1, 10000);
    QCOMPARE(appels(QStringLiteral("CloseNotification")).first().value(1).toUInt(), 1u);
}

void TestRappelsBus::redemarrageNeRepeteRien()
{
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:05:00"), QStringLiteral("Premier"));
    demarrerService();
    QProcess *premier = demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    arreter(premier);
    // Past its moment (10:00:02) now: a new process would send it late.
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:06"), QStringLiteral("Témoin"));
    demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 2, 15000);
    QCOMPARE(notifications()[1].resume, QStringLiteral("10:15–11:15 Témoin"));
    QCOMPARE(notifications()[0].resume, QStringLiteral("10:05–11:05 Premier"));
}

void TestRappelsBus::sautApresUneMiseEnVeille_data()
{
    QTest::addColumn<int>("enRetard");
    // Two rows, one on each side of the grouping: two late reminders go one by one, five go as a
    // single notification.
    QTest::newRow("deux, chacun marqué en retard") << 2;
    QTest::newRow("cinq, groupés") << 5;
}

void TestRappelsBus::sautApresUneMiseEnVeille()
{
    QFETCH(int, enRetard);
    // Due during the three hours the machine sleeps (advance 0): 10:30, 11:00...
    for (int i = 0; i < enRetard; ++i)
        ajouter(QStringLiteral("2027-06-14"), QTime(10, 30).addSecs(i * 1800).toString(QStringLiteral("HH:mm:ss")),
                QStringLiteral("Pendant %1").arg(i));
    // 13 h old at the start: dropped; not yet due after the wake-up: kept.
    ajouter(QStringLiteral("2027-06-13"), QStringLiteral("21:00:00"), QStringLiteral("Trop vieux"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("13:30:00"), QStringLiteral("Plus tard"));
    demarrerService();
    demarrerRappels({QStringLiteral("--avance"), QStringLiteral("0")});
    QTRY_COMPARE(appels(QStringLiteral("GetCapabilities")).size(), 1);
    heure(QStringLiteral("2027-06-14 12:59:59"));
    QTRY_VERIFY_WITH_TIMEOUT(!notifications().isEmpty(), 15000);
    // Whatever comes, comes at once after the look that follows the wake-up.
    QTest::qWait(1500);
    const QList<Notify> liste = notifications();
    if (enRetard > 3) {
        QCOMPARE(liste.size(), 1);
        QCOMPARE(liste[0].resume, QStringLiteral("5 rappels en retard"));
        QCOMPARE(liste[0].corps.split(QLatin1Char('\n')).size(), 5);
        QVERIFY(liste[0].corps.startsWith(QStringLiteral("14/06 10:30–11:30 Pendant 0")));
        // One of them deleted while the group is shown: the group is rewritten in place.
        sql(QStringLiteral("DELETE FROM RendezVous WHERE Uid = 'Pendant 0'"));
        QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 2, 10000);
        QCOMPARE(notifications()[1].remplace, 1u);
        QCOMPARE(notifications()[1].resume, QStringLiteral("4 rappels en retard"));
        QVERIFY(notifications()[1].corps.startsWith(QStringLiteral("14/06 11:00–12:00 Pendant 1")));
    } else {
        QCOMPARE(liste.size(), enRetard);
        for (const Notify &n : liste)
            QVERIFY2(n.corps.startsWith(QStringLiteral("En retard")), qPrintable(n.corps));
    }
    for (const Notify &n : notifications())
        QVERIFY(!n.resume.contains(QStringLiteral("Trop vieux")) && !n.resume.contains(QStringLiteral("Plus tard")));
}

void TestRappelsBus::nuitDuPassageALHeureDete()
{
    // Europe/Paris, 28/03/2027: 02:00 becomes 03:00. 02:30 does not exist that
    // night; it is reminded 30 minutes before the time it stands for (03:30).
    heure(QStringLiteral("2027-03-28 01:59:58"));
    ajouter(QStringLiteral("2027-03-28"), QStringLiteral("02:30:00"), QStringLiteral("Nuit courte"));
    demarrerService();
    demarrerRappels({QStringLiteral("--avance"), QStringLiteral("30")});
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    const Notify n = notifications().first();
    QCOMPARE(n.resume, QStringLiteral("02:30–03:30 Nuit courte"));
    QVERIFY2(n.quand >= epoque(QStringLiteral("2027-03-28T01:00:00Z")), "not before the switch");
    QVERIFY2(n.corps.isEmpty(), "on time, not late");
}

void TestRappelsBus::clicOuvreLeSemainierSurLeJour()
{
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    demarrerService();
    demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    // The desktop's leave to raise a window comes just before the click.
    QDBusMessage jeton = QDBusMessage::createMethodCall(Service, Chemin, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                        QStringLiteral("EmitSignal"));
    jeton << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActivationToken") << QStringLiteral("us")
          << QVariantList{QVariant::fromValue(1u), QStringLiteral("jeton-du-clic")};
    QCOMPARE(QDBusConnection::sessionBus().call(jeton).type(), QDBusMessage::ReplyMessage);
    QDBusMessage clic = QDBusMessage::createMethodCall(Service, Chemin, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("EmitSignal"));
    clic << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
         << QVariantList{QVariant::fromValue(1u), QStringLiteral("default")};
    QCOMPARE(QDBusConnection::sessionBus().call(clic).type(), QDBusMessage::ReplyMessage);
    // The planner, started as a program of its own with the day and the book.
    const QByteArray attendu = QByteArray(XOL_PROGRAMME) + '\0' + "--jour" + '\0' + "14/06/2027" + '\0' + "--carnet"
                               + '\0' + m_carnet.toUtf8() + '\0';
    qint64 semainier = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile ligne(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (ligne.open(QIODevice::ReadOnly) && ligne.readAll() == attendu)
                    semainier = pid.toLongLong();
            }
            return semainier != 0;
        }(),
        10000);
    // It carries the token on (X11's startup id here: the suite has no Wayland display).
    QFile environnement(QStringLiteral("/proc/%1/environ").arg(semainier));
    QVERIFY(environnement.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environnement.readAll().split('\0');
    ::kill(pid_t(semainier), SIGKILL);
    oublierHorloge(semainier);
    QVERIFY2(variables.contains("DESKTOP_STARTUP_ID=jeton-du-clic"), variables.join(' ').right(400).constData());
}

void TestRappelsBus::invoquer(uint id, const QString &action)
{
    QDBusMessage clic = QDBusMessage::createMethodCall(Service, Chemin, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("EmitSignal"));
    clic << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
         << QVariantList{QVariant::fromValue(id), action};
    QCOMPARE(QDBusConnection::sessionBus().call(clic).type(), QDBusMessage::ReplyMessage);
}

// The click of a reminder of 2069 hands the planner that year, never its two
// digits (which read back as 1969).
void TestRappelsBus::clicDUnRappelDe2069OuvreCetteAnnee()
{
    heure(QStringLiteral("2069-01-02 09:59:58"));
    ajouter(QStringLiteral("2069-01-02"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    demarrerService();
    demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    invoquer(1, QStringLiteral("default"));
    const QByteArray attendu = QByteArray(XOL_PROGRAMME) + '\0' + "--jour" + '\0' + "02/01/2069" + '\0' + "--carnet"
                               + '\0' + m_carnet.toUtf8() + '\0';
    qint64 semainier = 0;
    QByteArray vues;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile ligne(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (!ligne.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray lue = ligne.readAll();
                if (lue == attendu)
                    semainier = pid.toLongLong();
                else if (lue.startsWith(XOL_PROGRAMME) && lue.contains("--jour"))
                    vues = QByteArray(lue).replace('\0', ' ');
            }
            return semainier != 0;
        }(),
        vues.constData(), 10000);
    ::kill(pid_t(semainier), SIGKILL);
    oublierHorloge(semainier);
}

void TestRappelsBus::resteEtOffreSesReports_data()
{
    QTest::addColumn<QString>("capacites");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("avec les actions")
        << "body actions"
        << QStringList{"default", "Ouvrir le semainier", "reporter-5", "Rappeler dans 5 minutes", "reporter-15",
                       "Rappeler dans 15 minutes"};
    QTest::newRow("sans actions") << "body" << QStringList{};
}

// A reminder stays until it is closed (a server's own delay would let it go
// unseen) and, where the server has actions, offers its snoozes.
void TestRappelsBus::resteEtOffreSesReports()
{
    QFETCH(QString, capacites);
    QFETCH(QStringList, actions);
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    demarrerService(capacites);
    demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    const Notify n = notifications().first();
    QCOMPARE(n.delai, 0);
    QCOMPARE(n.indications.value(QStringLiteral("urgency")).toInt(), 1);
    QCOMPARE(n.actions, actions);
}

qint64 TestRappelsBus::reporterLeRappel(const QString &action)
{
    heure(QStringLiteral("2027-06-14 10:00:53"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:55"), QStringLiteral("Réunion"));
    demarrerService();
    demarrerRappels();
    [&] { QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000); }();
    invoquer(1, action);
    // Snoozed: off the screen, kept in the state file before that.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(appels(QStringLiteral("CloseNotification")).size(), 1, 10000); }();
    if (QTest::currentTestFailed())
        return 0;
    const qint64 demande = appels(QStringLiteral("CloseNotification")).first().value(0).toLongLong();
    QFile etat(EtatRappels::fichierPour(m_dossier->filePath(QStringLiteral("etat/xol")), m_carnet));
    [&] { QVERIFY2(etat.open(QIODevice::ReadOnly), qPrintable(etat.fileName())); }();
    const QList<QByteArray> lignes = etat.readAll().split('\n');
    for (const QByteArray &ligne : lignes)
        if (ligne.count('\t') == 3 && ligne.startsWith("Réunion\t2027-06-14\t10:15:55\t"))
            return ligne.split('\t').last().toLongLong();
    [&] { QFAIL(qPrintable(QStringLiteral("no snooze in the state file (asked at %1)").arg(demande))); }();
    return 0;
}

void TestRappelsBus::temoin(qint64 moment, const QString &libelle)
{
    const QDateTime rendezVous = QDateTime::fromSecsSinceEpoch(moment + 15 * 60);
    ajouter(rendezVous.date().toString(Qt::ISODate), rendezVous.time().toString(QStringLiteral("HH:mm:ss")), libelle);
}

QStringList TestRappelsBus::resumes() const
{
    QStringList liste;
    for (const Notify &n : notifications())
        liste << n.resume.section(QLatin1Char(' '), 1);
    return liste;
}

void TestRappelsBus::reportRevientASonMomentUneFois_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("minutes");
    QTest::newRow("5 minutes") << "reporter-5" << 5;
    QTest::newRow("15 minutes") << "reporter-15" << 15;
}

void TestRappelsBus::reportRevientASonMomentUneFois()
{
    QFETCH(QString, action);
    QFETCH(int, minutes);
    const qint64 moment = reporterLeRappel(action);
    const qint64 demande = appels(QStringLiteral("CloseNotification")).value(0).value(0).toLongLong();
    QVERIFY2(qAbs(moment - (demande + minutes * 60)) <= Ecart, qPrintable(QString::number(moment - demande)));
    revientASonMoment(moment);
}

// Each look below is brought by a reminder written into the book (another
// program's commit is looked at at once): the clock moved to a minute
// before the snooze's moment, then past it.
void TestRappelsBus::revientASonMoment(qint64 moment)
{
    heure(QDateTime::fromSecsSinceEpoch(moment - 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    temoin(moment - 58, QStringLiteral("Avant"));
    QTRY_VERIFY_WITH_TIMEOUT(resumes().contains(QStringLiteral("Avant")), 15000);
    QCOMPARE(resumes(), (QStringList{"Réunion", "Avant"}));
    const qint64 apres = moment + 5;
    heure(QDateTime::fromSecsSinceEpoch(apres).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    temoin(moment + 30, QStringLiteral("Après"));
    QTRY_VERIFY_WITH_TIMEOUT(resumes().contains(QStringLiteral("Après")), 45000);
    // Back once, on its own, after its moment.
    QCOMPARE(resumes().count(QStringLiteral("Réunion")), 2);
    QCOMPARE(resumes().size(), 4);
    const Notify revenu = notifications()[resumes().lastIndexOf(QStringLiteral("Réunion"))];
    QVERIFY2(revenu.quand >= apres - Ecart, qPrintable(QDateTime::fromSecsSinceEpoch(revenu.quand).toString(Qt::ISODate)));
    QCOMPARE(revenu.remplace, 0u);
    QCOMPARE(revenu.delai, 0);
    QVERIFY2(revenu.corps.isEmpty(), qPrintable(revenu.corps));
}

void TestRappelsBus::reportGardeAuRedemarrage()
{
    const qint64 moment = reporterLeRappel(QStringLiteral("reporter-5"));
    QVERIFY(moment != 0);
    arreter(m_rappels.front().get());
    demarrerRappels();
    QTRY_COMPARE(appels(QStringLiteral("GetCapabilities")).size(), 2);
    revientASonMoment(moment);
}

void TestRappelsBus::sansServicePuisUnService()
{
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    QProcess *rappels = demarrerRappels();
    QByteArray erreurs;
    // Reading empties the buffer and a message may come in pieces, so each try adds to what was
    // read before.
    QTRY_VERIFY_WITH_TIMEOUT((erreurs += rappels->readAllStandardError()).contains("aucun service de notification"),
                             10000);
    demarrerService();
    // The reminder was not lost while nobody could show it: it goes out once the service has come.
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    erreurs += rappels->readAllStandardError();
    // Counted over all the output: the program says it once and does not repeat it at each try.
    QCOMPARE(erreurs.count("aucun service"), 1);
    QCOMPARE(rappels->state(), QProcess::Running);
}

void TestRappelsBus::secondeInstanceSortAussitot()
{
    demarrerService();
    demarrerRappels();
    // The first instance must be up, or the two would race and either could be the one that ends.
    QTRY_COMPARE(appels(QStringLiteral("GetCapabilities")).size(), 1);
    // Kept out of m_rappels, since it is expected to end by itself.
    QProcess seconde;
    seconde.setProcessEnvironment(environnement());
    seconde.start(QStringLiteral(XOL_PROGRAMME), {QStringLiteral("--rappels"), QStringLiteral("--carnet"), m_carnet});
    QVERIFY(seconde.waitForFinished(10000));
    // Finding another instance at work is a normal end, not an error.
    QCOMPARE(seconde.exitCode(), 0);
    QVERIFY2(seconde.readAllStandardOutput().contains("déjà suivis"), "a second start says why it ends");
    QCOMPARE(m_rappels.front()->state(), QProcess::Running);
}

void TestRappelsBus::carnetAbsentPuisCree()
{
    QVERIFY(QFile::remove(m_carnet));
    demarrerService();
    QProcess *rappels = demarrerRappels();
    QByteArray erreurs;
    QTRY_VERIFY_WITH_TIMEOUT((erreurs += rappels->readAllStandardError()).contains("introuvable"), 10000);
    // Made while it waits: read at the next minute (10:00:00).
    QProcess base;
    base.start(QStringLiteral(XOL_BASE), {m_carnet});
    QVERIFY(base.waitForFinished() && base.exitCode() == 0);
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:00"), QStringLiteral("Réunion"));
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    QCOMPARE(notifications().first().resume, QStringLiteral("10:15–11:15 Réunion"));
    erreurs += rappels->readAllStandardError();
    QCOMPARE(erreurs.count("introuvable"), 1);
}

void TestRappelsBus::carnetSupprimePuisRecree()
{
    // Started just after a minute: only the book's notices can bring the new
    // book before the next look of the clock (10:01:00).
    heure(QStringLiteral("2027-06-14 10:00:01"));
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:02"), QStringLiteral("Montré"));
    // Due after the new book's one: its timer's look cannot be what finds the new book.
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:11"), QStringLiteral("Ancien"));
    demarrerService();
    QProcess *rappels = demarrerRappels();
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 1, 15000);
    QCOMPARE(notifications().first().resume, QStringLiteral("10:15–11:15 Montré"));
    // The book removed, then another made at its path, as a restore does.
    // The follow has looked at the empty place (once a second at most) before
    // the new book comes.
    QVERIFY(QFile::remove(m_carnet));
    QTest::qWait(1500);
    QProcess base;
    base.start(QStringLiteral(XOL_BASE), {m_carnet});
    QVERIFY(base.waitForFinished());
    QVERIFY2(base.exitCode() == 0, base.readAllStandardError().constData());
    ajouter(QStringLiteral("2027-06-14"), QStringLiteral("10:15:08"), QStringLiteral("Nouveau"));
    // The old book's shown reminder goes with it.
    QTRY_COMPARE_WITH_TIMEOUT(appels(QStringLiteral("CloseNotification")).size(), 1, 10000);
    QCOMPARE(appels(QStringLiteral("CloseNotification")).first().value(1).toUInt(), 1u);
    QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), 2, 20000);
    const Notify nouveau = notifications()[1];
    QCOMPARE(nouveau.resume, QStringLiteral("10:15–11:15 Nouveau"));
    QVERIFY2(nouveau.quand >= epoque(QStringLiteral("2027-06-14T10:00:08"))
                 && nouveau.quand <= epoque(QStringLiteral("2027-06-14T10:00:09")),
             "the new book's reminder at its moment");
    // Past the old one's moment (10:00:11): nothing of it.
    QTest::qWait(3500);
    QCOMPARE(notifications().size(), 2);
    QByteArray erreurs = rappels->readAllStandardError();
    QCOMPARE(erreurs.count("remplacé par un autre fichier"), 1);
    QCOMPARE(rappels->state(), QProcess::Running);
}

// The reminder process makes a repeating appointment's occurrences two years
// ahead of the day its clock says, at its start: a year on, the horizon is a
// year further, and an occurrence another program deleted stays deleted.
void TestRappelsBus::horizonUnAnPlusTardSansLeSupprime()
{
    // Written by another program with nothing made yet: every Tuesday at 18:00.
    sql(QStringLiteral("INSERT INTO Series (Uid, Regle, Date, Heure, \"Libellé\") "
                       "VALUES ('equipe@test', 'FREQ=WEEKLY', '2027-06-15', '18:00:00', 'Équipe')"));
    demarrerService();
    // Dates are stored as year-month-day text, so the greatest text is the latest day. A set Serie
    // marks the rows made from the repeating appointment.
    const auto derniere = [this] {
        return valeur(QStringLiteral("SELECT max(Date) FROM RendezVous WHERE Serie IS NOT NULL"));
    };
    QProcess *rappels = demarrerRappels();
    // Two years from 14/06/27: the last Tuesday before 14/06/29.
    QTRY_COMPARE_WITH_TIMEOUT(derniere(), QStringLiteral("2029-06-12"), 15000);
    arreter(rappels);
    // The same book seen through another relation, where the day is written day first: 05/06/29 is
    // Tuesday 5 June 2029, well inside the first horizon.
    sql(QStringLiteral("DELETE FROM \"Rendez-vous triés\" WHERE Date = '05/06/29'"));

    // A year later, the next start.
    heure(QStringLiteral("2028-06-14 10:00:00"));
    demarrerRappels();
    // Two years from 14 June 2028 end on Friday 14 June 2030, so the last Tuesday is the 11th.
    // Once it is there, the start has gone past the deleted day.
    QTRY_COMPARE_WITH_TIMEOUT(derniere(), QStringLiteral("2030-06-11"), 15000);
    // Filling up to the new horizon must not make the deleted occurrence again.
    QCOMPARE(valeur(QStringLiteral("SELECT count(*) FROM RendezVous WHERE Date = '2029-06-05'")), QStringLiteral("0"));
    // Counts the Tuesdays from 15 June 2027 to 11 June 2030, both included: 156 weeks apart, so
    // 157. Less the deleted one, the query must give "156 156"; a first number above the second
    // would mean a day made twice.
    int mardis = 0;
    for (QDate jour(2027, 6, 15); jour <= QDate(2030, 6, 11); jour = jour.addDays(7))
        ++mardis;
    // Each Tuesday once, the deleted one apart.
    QCOMPARE(valeur(QStringLiteral("SELECT count(*) || ' ' || count(DISTINCT Date) FROM RendezVous "
                                   "WHERE Serie IS NOT NULL AND Heure = '18:00:00'")),
             QStringLiteral("%1 %1").arg(mardis - 1));
}

QTEST_GUILESS_MAIN(TestRappelsBus)
#include "test_rappels_bus.moc"
