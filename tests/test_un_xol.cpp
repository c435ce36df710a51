// SPDX-License-Identifier: GPL-3.0-or-later
// One Xol a book, as a desktop meets it: the real program on a private
// session bus (dbus-run-session) and an X screen of its own (Xvfb); a second
// launch, a reminder's click (python3-dbusmock's notification daemon) and an
// invitation go to the process that has the book open, which shows the week
// asked for: read back from the names the X screen gives its windows.
#include "store/datetexte.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

const QString Notifications = QStringLiteral("org.freedesktop.Notifications");

QString titre(const QDate &premierJour)
{
    return TitreSemaine(premierJour);
}

} // namespace

class TestUnXol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void secondLancementAuPremier_data();
    void secondLancementAuPremier();
    void clicDUnRappelAuXolOuvert();
    void invitationAuXolOuvert();
    void autreCarnetSonProcessus();
    void serviceAttendSonPremierAppel();

private:
    QProcess *lancer(const QStringList &arguments);
    // The program launched again: it must end at once, by itself, with 0.
    void relancer(const QStringList &arguments, const QString &variable = {});
    // The names of the screen's windows, one a line.
    QStringList fenetres() const;
    // How many windows are named a week of the planner.
    int semainiers() const;
    // The bus names of Xol's processes.
    QStringList nomsXol() const;
    void sql(const QString &requete);

    QProcessEnvironment m_environnement;
    QProcess m_serveur;
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_carnet;
    std::vector<std::unique_ptr<QProcess>> m_processus;
};

void TestUnXol::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: run under dbus-run-session");
    for (const char *outil : {"Xvfb", "xwininfo", "xdotool", "sqlite3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(outil)).isEmpty())
            QSKIP("Xvfb, xwininfo, xdotool and sqlite3 are needed (scripts/dependances.sh installs them)");
    m_serveur.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1024x768x24")});
    QTRY_VERIFY_WITH_TIMEOUT(m_serveur.canReadLine(), 20000);
    m_environnement = QProcessEnvironment::systemEnvironment();
    m_environnement.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(m_serveur.readLine()).trimmed());
    m_environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

void TestUnXol::cleanupTestCase()
{
    m_serveur.terminate();
    m_serveur.waitForFinished();
}

void TestUnXol::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_carnet = m_dossier->filePath(QStringLiteral("B.mdb"));
    QProcess base;
    base.start(QStringLiteral(XOL_BASE), {m_carnet});
    QVERIFY(base.waitForFinished() && base.exitCode() == 0);
}

void TestUnXol::cleanup()
{
    for (auto &processus : m_processus) {
        processus->kill();
        processus->waitForFinished();
    }
    m_processus.clear();
    // Every name gone with its process before the next case.
    QTRY_VERIFY_WITH_TIMEOUT(nomsXol().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(semainiers(), 0, 10000);
    m_dossier.reset();
}

QProcess *TestUnXol::lancer(const QStringList &arguments)
{
    auto processus = std::make_unique<QProcess>();
    processus->setProcessEnvironment(m_environnement);
    processus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processus->start(QStringLiteral(XOL_PROGRAMME), arguments);
    processus->waitForStarted();
    m_processus.push_back(std::move(processus));
    return m_processus.back().get();
}

void TestUnXol::relancer(const QStringList &arguments, const QString &variable)
{
    QProcess second;
    QProcessEnvironment environnement = m_environnement;
    if (!variable.isEmpty())
        environnement.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    second.setProcessEnvironment(environnement);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(XOL_PROGRAMME), arguments);
    const bool fini = second.waitForFinished(30000);
    if (!fini) {
        second.kill();
        second.waitForFinished();
    }
    QVERIFY2(fini, "the second launch must end by itself");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

QStringList TestUnXol::fenetres() const
{
    QProcess liste;
    liste.setProcessEnvironment(m_environnement);
    liste.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    liste.waitForFinished();
    // 0x400007 "Semaine du :    ...": ("xol" "xol")  ...
    static const QRegularExpression nom(QStringLiteral("^\\s*0x[0-9a-f]+ \"(.*)\": \\("));
    QStringList noms;
    for (const QString &ligne : QString::fromUtf8(liste.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto m = nom.match(ligne);
        if (m.hasMatch())
            noms << m.captured(1);
    }
    return noms;
}

int TestUnXol::semainiers() const
{
    return int(fenetres().filter(QRegularExpression(QStringLiteral("^Semaine du :"))).size());
}

QStringList TestUnXol::nomsXol() const
{
    return QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(
        QRegularExpression(QStringLiteral("^org\\.example\\.xol")));
}

void TestUnXol::sql(const QString &requete)
{
    QProcess sqlite3;
    sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), m_carnet, requete});
    QVERIFY(sqlite3.waitForFinished());
    QVERIFY2(sqlite3.exitCode() == 0, sqlite3.readAllStandardError().constData());
}

void TestUnXol::secondLancementAuPremier_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QDate>("semaine");  // invalid: the week shown stays
    QTest::addColumn<QString>("jeton");  // the launch's focus token, NAME=value; empty: none
    QTest::addColumn<QString>("cle");    // its key in the call's platform_data
    QTest::newRow("jour iso, démarrage X11") << QStringList{"--jour", "2027-03-29"} << QDate(2027, 3, 29)
                                             << "DESKTOP_STARTUP_ID=xol-essai_TIME42" << "desktop-startup-id";
    QTest::newRow("jour jj/mm/aaaa, jeton Wayland") << QStringList{"--jour", "29/03/2027"} << QDate(2027, 3, 29)
                                                    << "XDG_ACTIVATION_TOKEN=jeton-essai" << "activation-token";
    QTest::newRow("sans jour") << QStringList{} << QDate() << "" << "";
}

// The second launch on the book ends at once; the first one, still the only
// one, shows the week asked for.
void TestUnXol::secondLancementAuPremier()
{
    QFETCH(QStringList, options);
    QFETCH(QDate, semaine);
    QFETCH(QString, jeton);
    QFETCH(QString, cle);
    QProcess *premier = lancer({QStringLiteral("--carnet"), m_carnet});
    const QString depart = titre(QDate::currentDate());
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(depart), 20000);
    QCOMPARE(nomsXol().size(), 1);
    // The calls as the bus carries them: the token goes with the request.
    m_processus.push_back(std::make_unique<QProcess>());
    QProcess *moniteur = m_processus.back().get();
    moniteur->start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--session"), QStringLiteral("type=method_call,interface=org.freedesktop.Application")});
    QByteArray vu;
    QTRY_VERIFY_WITH_TIMEOUT((vu += moniteur->readAllStandardOutput()).contains("NameLost"), 10000);
    relancer(QStringList{QStringLiteral("--carnet"), m_carnet} + options, jeton);
    if (!jeton.isEmpty()) {
        const QByteArray valeur = '"' + jeton.section(QLatin1Char('='), 1).toUtf8() + '"';
        QTRY_VERIFY2_WITH_TIMEOUT((vu += moniteur->readAllStandardOutput()).contains(valeur), vu.constData(), 10000);
        QVERIFY2(vu.contains('"' + cle.toUtf8() + '"'), vu.constData());
    }
    if (semaine.isValid())
        QTRY_VERIFY2_WITH_TIMEOUT(fenetres().contains(titre(semaine)), qPrintable(fenetres().join(QLatin1Char('|'))),
                                  20000);
    QCOMPARE(semainiers(), 1);
    QCOMPARE(premier->state(), QProcess::Running);
    QCOMPARE(nomsXol().size(), 1);
}

// A reminder's click while the book is open: the reminder process starts
// xol --jour JJ/MM/AAAA, which hands the day to the Xol open.
void TestUnXol::clicDUnRappelAuXolOuvert()
{
    QProcess essai;
    essai.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!essai.waitForFinished() || essai.exitCode() != 0)
        QSKIP("python3-dbusmock missing");
    // Ten minutes from now, in the week after the one shown if it is near its end.
    const QDateTime moment = QDateTime::currentDateTime().addSecs(600);
    sql(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Telephone, Uid) VALUES ('%1', '%2', 'Conseil', ' ', 'u1')")
            .arg(moment.date().toString(Qt::ISODate), moment.time().toString(QStringLiteral("HH:mm:ss"))));
    lancer({QStringLiteral("--carnet"), m_carnet});
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre(QDate::currentDate())), 20000);
    // A day that is no week's first day of the planner yet: the click moves it there.
    relancer({QStringLiteral("--carnet"), m_carnet, QStringLiteral("--jour"), QStringLiteral("2027-03-29")});
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre(QDate(2027, 3, 29))), 20000);

    auto demon = std::make_unique<QProcess>();
    demon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demon->start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                  QStringLiteral("notification_daemon")});
    m_processus.push_back(std::move(demon));
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(Notifications), 10000);
    lancer({QStringLiteral("--rappels"), QStringLiteral("--carnet"), m_carnet, QStringLiteral("--avance"),
            QStringLiteral("15")});
    const auto notifiees = [] {
        QDBusMessage appels = QDBusMessage::createMethodCall(Notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                                            QStringLiteral("org.freedesktop.DBus.Mock"),
                                                            QStringLiteral("GetMethodCalls"));
        appels << QStringLiteral("Notify");
        const QDBusMessage reponse = QDBusConnection::sessionBus().call(appels);
        return reponse.type() == QDBusMessage::ReplyMessage && !reponse.arguments().isEmpty()
               && !qdbus_cast<QVariantList>(reponse.arguments().constFirst()).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(notifiees(), 20000);
    QDBusMessage clic = QDBusMessage::createMethodCall(Notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("EmitSignal"));
    clic << Notifications << QStringLiteral("ActionInvoked") << QStringLiteral("us")
         << QVariantList{QVariant::fromValue(1u), QStringLiteral("default")};
    QCOMPARE(QDBusConnection::sessionBus().call(clic).type(), QDBusMessage::ReplyMessage);
    const QDate jour = moment.date();
    QTRY_VERIFY2_WITH_TIMEOUT(fenetres().contains(titre(jour)), qPrintable(fenetres().join(QLatin1Char('|'))), 20000);
    QCOMPARE(semainiers(), 1);
    QCOMPARE(nomsXol().size(), 1);
}

// An invitation opened from the file manager while the book is open: the
// question comes from the Xol open, and "Oui" moves its planner.
void TestUnXol::invitationAuXolOuvert()
{
    const QString fichier = m_dossier->filePath(QStringLiteral("invitation.ics"));
    QFile invitation(fichier);
    QVERIFY(invitation.open(QIODevice::WriteOnly));
    invitation.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//essai//FR\r\nBEGIN:VEVENT\r\nUID:conseil-1\r\n"
                     "DTSTAMP:20270101T000000Z\r\nDTSTART:20270510T100000\r\nSUMMARY:Conseil\r\nEND:VEVENT\r\n"
                     "END:VCALENDAR\r\n");
    invitation.close();
    QProcess *premier = lancer({QStringLiteral("--carnet"), m_carnet});
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre(QDate::currentDate())), 20000);
    relancer({QStringLiteral("--carnet"), m_carnet, fichier});
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(QStringLiteral("Invitation")), 20000);
    // The question's window, answered from the keyboard: its default button is "Oui".
    QProcess touche;
    touche.setProcessEnvironment(m_environnement);
    touche.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Invitation$"),
                                             QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                             QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(touche.waitForFinished(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(fenetres().contains(titre(QDate(2027, 5, 10))), qPrintable(fenetres().join(QLatin1Char('|'))),
                              20000);
    QCOMPARE(semainiers(), 1);
    QCOMPARE(premier->state(), QProcess::Running);
}

// Another book is another process, with a bus name of its own.
void TestUnXol::autreCarnetSonProcessus()
{
    const QString autre = m_dossier->filePath(QStringLiteral("C.mdb"));
    QProcess base;
    base.start(QStringLiteral(XOL_BASE), {autre});
    QVERIFY(base.waitForFinished() && base.exitCode() == 0);
    QProcess *premier = lancer({QStringLiteral("--carnet"), m_carnet});
    QTRY_COMPARE_WITH_TIMEOUT(semainiers(), 1, 20000);
    QProcess *second = lancer({QStringLiteral("--carnet"), autre, QStringLiteral("--jour"), QStringLiteral("2027-03-29")});
    QTRY_COMPARE_WITH_TIMEOUT(semainiers(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre(QDate(2027, 3, 29))), 20000);
    QCOMPARE(nomsXol().size(), 2);
    QCOMPARE(premier->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
}

// Started by the bus (the desktop entry's D-Bus activation): no window until
// the desktop's call, which the object answers as org.freedesktop.Application;
// a call it does not take is refused, said why, and shows nothing.
void TestUnXol::serviceAttendSonPremierAppel()
{
    lancer({QStringLiteral("--carnet"), m_carnet, QStringLiteral("--gapplication-service")});
    QTRY_COMPARE_WITH_TIMEOUT(nomsXol().size(), 1, 20000);
    const QString nom = nomsXol().constFirst();
    const auto appeler = [&nom](const QString &methode, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(nom, QStringLiteral("/org/example/xol"),
                                                              QStringLiteral("org.freedesktop.Application"), methode);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    };
    QDBusMessage description = QDBusMessage::createMethodCall(
        nom, QStringLiteral("/org/example/xol"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    const QString xml = QDBusConnection::sessionBus().call(description).arguments().value(0).toString();
    for (const char *partie : {"<interface name=\"org.freedesktop.Application\">", "<method name=\"Activate\">",
                               "<method name=\"Open\">", "<method name=\"ActivateAction\">"})
        QVERIFY2(xml.contains(QLatin1String(partie)), qPrintable(xml));
    const QDBusMessage refus = appeler(QStringLiteral("Open"), {QStringList{QStringLiteral("http://exemple.org/i.ics")}, QVariantMap{}});
    QCOMPARE(refus.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(refus.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    QVERIFY2(refus.errorMessage().contains(QStringLiteral("pas un fichier local")), qPrintable(refus.errorMessage()));
    // Its loop has answered: a window made at its start would be on the screen by now.
    QCOMPARE(semainiers(), 0);
    const QDBusMessage semaine = appeler(QStringLiteral("ActivateAction"),
        {QStringLiteral("semaine"), QVariantList{QStringLiteral("2027-03-29")},
         QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("jeton-essai")}}});
    QVERIFY2(semaine.type() == QDBusMessage::ReplyMessage, qPrintable(semaine.errorMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(fenetres().contains(titre(QDate(2027, 3, 29))), 20000);
    QCOMPARE(semainiers(), 1);
}

QTEST_GUILESS_MAIN(TestUnXol)
#include "test_un_xol.moc"
