// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/serveurtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ServeurTest {

// The port is a pick and not a reservation: the socket is closed before returning so that the
// server can bind the number itself. 0 means that the bind or the reading back failed.
int portLibre()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    int port = 0;
    // The address was zeroed, so bind() is asked for port 0; getsockname() then writes the port
    // really given into the same structure, in network order. Bytes 0x1F 0x90 there read 8080
    // after ntohs().
    if (bind(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0
        && getsockname(s, reinterpret_cast<sockaddr *>(&adresse), &taille) == 0)
        port = ntohs(adresse.sin_port);
    close(s);
    return port;
}

// Opens a TCP connection and drops it without sending a byte. True says that something listens on
// the port, not that it speaks HTTP, so the same probe serves a plain server and one over TLS.
bool repond(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0;
    close(s);
    return ok;
}

// Works on its own copy: the caller's environment stays as it was, and the result has to be used.
QProcessEnvironment sansMandataire(QProcessEnvironment env)
{
    // Both spellings go because tools differ in the one they read; no_proxy is set in both below
    // for the same reason.
    for (const char *nom : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(nom));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1"));
    return env;
}

// Checks in order and returns the first reason found, so a suite lacking two tools hears of one at
// a time. This process's HOME changes once every check has passed.
QString preparerSuite(const QStringList &outils, QString &home)
{
    for (const QString &outil : outils)
        if (QStandardPaths::findExecutable(outil).isEmpty())
            return QStringLiteral("%1 manque : scripts/dependances.sh l'installe").arg(outil);
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return QStringLiteral("lancé sans son bus privé (dbus-run-session)");
    // canonicalPath() resolves the ".." and any links, and is empty when the path does not exist.
    // With XDG_DATA_HOME at /tmp/essai/data, home becomes /tmp/essai.
    home = QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/..")).canonicalPath();
    if (home.isEmpty())
        return QStringLiteral("pas de dossier XDG_DATA_HOME pour le test");
    // Changes the test process itself, so a copy of the system environment taken later carries
    // this HOME too.
    qputenv("HOME", home.toUtf8());
    return {};
}

QProcessEnvironment environnementDe(const QString &home)
{
    // The inserts come after the copy, so they replace a HOME or TZ inherited from the machine.
    QProcessEnvironment env = sansMandataire(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
}

// The key is left without a passphrase (-nodes), so a server can load it unattended. The address
// is also given as a subjectAltName, where TLS clients look for the IP they connected to. A run
// that never started or overstayed has code -1 and is reported here like a refusal by openssl.
QString creerCertificat(const QString &certificat, const QString &cle, const QProcessEnvironment &env)
{
    const Sortie openssl = lancer(QStringLiteral("openssl"),
                                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), cle,
                                   QStringLiteral("-out"), certificat, QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                   QStringLiteral("subjectAltName=IP:127.0.0.1")},
                                  env);
    return openssl.code == 0 ? QString() : openssl.texte + QStringLiteral(" (openssl)");
}

// Has to be called before start(): the modifier runs in the child between fork and exec, and the
// death signal it asks for survives the exec. Linux ties that signal to the thread that started
// the child, so that thread must live as long as the child is needed.
void lieAuTest(QProcess &processus)
{
    processus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Blocks until the tool ends. Code -1 covers a tool that did not start, one that was killed for
// overstaying and one that crashed; texte tells the first two apart. Starting and finishing each
// have their own AttenteMs.
Sortie lancer(const QString &programme, const QStringList &arguments, const QProcessEnvironment &env,
              const QByteArray &entree)
{
    QProcess processus;
    lieAuTest(processus);
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.start(programme, arguments);
    if (!processus.waitForStarted(AttenteMs))
        return {-1, QStringLiteral("%1 ne démarre pas").arg(programme)};
    processus.write(entree);
    // Gives the tool its end of input once entree is written; one that reads to the end would
    // otherwise wait until the time limit.
    processus.closeWriteChannel();
    if (!processus.waitForFinished(AttenteMs)) {
        processus.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        processus.waitForFinished();
        return {-1, QStringLiteral("%1 ne finit pas").arg(programme)};
    }
    // exitCode() means something for a normal exit alone, hence -1 after a crash.
    return {processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1,
            QString::fromUtf8(processus.readAll())};
}

// Replaces what the file held. A failure ends the whole test program through qFatal(), which is
// why there is no result to check.
void ecrire(const QString &chemin, const QByteArray &contenu)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        qFatal("écriture impossible : %s", qPrintable(chemin));
}

// debut goes in as given, so it must already be in iCalendar form, such as 20261201T090000Z; titre
// is not escaped either. The three values are replaced in one pass, so a "%2" inside uid stays
// text.
QByteArray evenement(const QString &uid, const QString &debut, const QString &titre)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//Telephone//FR\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:%2\r\n"
                          "DURATION:PT30M\r\nSUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, debut, titre)
        .toUtf8();
}

// One entry a file, duplicates kept, so the list's size is also the number of .ics files. A file
// that cannot be opened is listed as one without a title.
QStringList titres(const QString &dossier)
{
    QStringList liste;
    for (const QString &nom : QDir(dossier).entryList({QStringLiteral("*.ics")}, QDir::Files)) {
        QFile fichier(QDir(dossier).filePath(nom));
        const QString texte = fichier.open(QIODevice::ReadOnly) ? QString::fromUtf8(fichier.readAll()) : QString();
        // The leading line break keeps the match at the start of a line, and the class stops
        // before the carriage return: "\nSUMMARY:Dentiste\r\n" gives "Dentiste". An empty title
        // matches and gives an empty entry, not "?name".
        const auto trouve = QRegularExpression(QStringLiteral("\nSUMMARY:([^\r\n]*)")).match(texte);
        liste << (trouve.hasMatch() ? trouve.captured(1) : QStringLiteral("?") + nom);
    }
    // The folder was read in file name order; sorting again lets a test compare titles whatever
    // the files are called.
    liste.sort();
    return liste;
}

// Radicale puts its collections under collection-root in its storage folder, so "stockage" here
// must stay the same as the filesystem_folder written by demarrer().
QString Radicale::racine() const
{
    return m_dossier.filePath(QStringLiteral("stockage/collection-root"));
}

// The daemon stays in the caller's QProcess and runs on after this returns. env must carry the
// session bus address, for the daemon and for the lookups that probe it.
bool demarrerTrousseau(QProcess &trousseau, const QProcessEnvironment &env)
{
    lieAuTest(trousseau);
    trousseau.setProcessEnvironment(env);
    trousseau.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trousseau.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!trousseau.waitForStarted(AttenteMs))
        return false;
    trousseau.write("cle-du-trousseau-de-test");
    // --unlock reads the password up to the end of input, so the daemon waits until this channel
    // is closed.
    trousseau.closeWriteChannel();
    QElapsedTimer depuis;
    // The text alone decides, not the exit code. lancer() also returns a text when secret-tool
    // cannot start or finish, so those cases count as not answering yet.
    depuis.start();
    // Answering: a lookup of nothing says nothing (no error about the service).
    while (!lancer(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"),
                                                   QStringLiteral("sonde")},
                   env)
                .texte.isEmpty()) {
        if (depuis.elapsed() > 20000)
            return false;
        QTest::qWait(100);
    }
    return true;
}

namespace {

// A server just started answers on its port within 20 s, unless it ends first.
bool attendreServeur(const QProcess &serveur, int port)
{
    QElapsedTimer depuis;
    depuis.start();
    // qWait() runs the event loop, which lets QProcess notice that the server has ended; a server
    // refusing its configuration therefore stops the wait early instead of using up the 20 s.
    while (!repond(port) && serveur.state() == QProcess::Running && depuis.elapsed() < 20000)
        QTest::qWait(50);
    // The loop ends for three different reasons, so the port is asked once more to tell success
    // from the other two.
    return repond(port);
}

// Does nothing for a process that is not running, so the destructors can call it after an explicit
// stop or without a start. It returns once the process is gone, which leaves the same QProcess
// ready for another start.
void arreterServeur(QProcess &serveur)
{
    if (serveur.state() == QProcess::NotRunning)
        return;
    // A polite request first, so the server can close its storage; the kill comes after 5 s
    // without an end.
    serveur.terminate();
    if (!serveur.waitForFinished(5000)) {
        serveur.kill();
        serveur.waitForFinished();
    }
}

} // namespace

// The first call chooses the port and writes the configuration; later ones reuse both, so a server
// stopped and started again keeps its address and its events. Accounts, certificate and droits
// passed or changed after that first call have no effect.
bool Radicale::demarrer(const QProcessEnvironment &env, const QString &utilisateurs, const QString &certificat,
                        const QString &cle)
{
    const QString radicale = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    if (radicale.isEmpty()) {
        erreur = QStringLiteral("radicale manque : scripts/dependances.sh l'installe");
        return false;
    }
    // Filled arguments are the mark that the configuration exists. They are set before the process
    // starts, so a retry after a failed start also keeps the same port.
    if (m_arguments.isEmpty()) {
        m_port = portLibre();
        QString configuration = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(m_port);
        // The certificate alone switches TLS on; cle is ignored without it.
        if (!certificat.isEmpty())
            configuration += QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(certificat, cle);
        if (utilisateurs.isEmpty()) {
            configuration += QStringLiteral("[auth]\ntype = none\n");
        } else {
            // Throw-away accounts of the test: plain passwords are no secret here.
            ecrire(m_dossier.filePath(QStringLiteral("utilisateurs")), utilisateurs.toUtf8());
            configuration += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\n"
                                            "htpasswd_encryption = plain\n")
                                 .arg(m_dossier.filePath(QStringLiteral("utilisateurs")));
        }
        if (!droits.isEmpty())
            configuration += QStringLiteral("[rights]\ntype = from_file\nfile = %1\n").arg(droits);
        configuration += QStringLiteral("[storage]\nfilesystem_folder = %1\n[web]\ntype = none\n"
                                        "[logging]\nlevel = warning\n")
                             .arg(m_dossier.filePath(QStringLiteral("stockage")));
        ecrire(m_dossier.filePath(QStringLiteral("radicale.conf")), configuration.toUtf8());
        m_arguments = {QStringLiteral("--config"), m_dossier.filePath(QStringLiteral("radicale.conf"))};
    }
    lieAuTest(m_processus);
    m_processus.setProcessEnvironment(env);
    m_processus.setProcessChannelMode(journal.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    // Appending keeps the lines of earlier runs when the server is restarted.
    if (!journal.isEmpty())
        m_processus.setStandardErrorFile(journal, QIODevice::Append);
    m_processus.start(radicale, m_arguments);
    if (!m_processus.waitForStarted(AttenteMs)) {
        erreur = m_processus.errorString();
        return false;
    }
    // A server that runs without answering is left running here; arreter() or the destructor ends
    // it.
    if (!attendreServeur(m_processus, m_port)) {
        erreur = QStringLiteral("radicale ne répond pas");
        return false;
    }
    return true;
}

void Radicale::arreter()
{
    arreterServeur(m_processus);
}

// Needs no running server: the properties file is what makes a folder a calendar for Radicale.
// Called again, it rewrites that file and leaves the events alone. affiche goes into the JSON as
// given, so it must hold no quote or backslash.
void Radicale::creerAgenda(const QString &utilisateur, const QString &nom, const QString &affiche)
{
    const QString dossier = dossierAgenda(utilisateur, nom);
    QDir().mkpath(dossier);
    ecrire(dossier + QStringLiteral("/.Radicale.props"),
           affiche.isEmpty() ? QByteArray(R"({"tag": "VCALENDAR"})")
                             : QStringLiteral(R"({"tag": "VCALENDAR", "D:displayname": "%1"})").arg(affiche).toUtf8());
}

QString Radicale::cheminAgenda(const QString &utilisateur, const QString &nom) const
{
    return QStringLiteral("/%1/%2/").arg(utilisateur, nom);
}

QString Radicale::dossierAgenda(const QString &utilisateur, const QString &nom) const
{
    return racine() + QLatin1Char('/') + utilisateur + QLatin1Char('/') + nom;
}

// Removes the .ics files one by one, so .Radicale.props stays and with it the calendar and its
// display name. It stops at the first file that cannot be removed, with the earlier ones already
// gone.
bool Radicale::viderAgenda(const QString &utilisateur, const QString &nom)
{
    const QDir dossier(dossierAgenda(utilisateur, nom));
    for (const QString &fichier : dossier.entryList({QStringLiteral("*.ics")}, QDir::Files))
        if (!QFile::remove(dossier.filePath(fichier)))
            return false;
    // Radicale keeps what it knew of the removed events beside them.
    return QDir(dossier.filePath(QStringLiteral(".Radicale.cache"))).removeRecursively();
}

// The calendar's folder must exist already, since opening a file does not create folders. A file
// of the same name is replaced.
bool Radicale::deposer(const QString &utilisateur, const QString &nom, const QString &fichier,
                       const QByteArray &contenu)
{
    // Radicale reads its storage at each request: a file there is an event of the calendar.
    QFile f(QDir(dossierAgenda(utilisateur, nom)).filePath(fichier));
    return f.open(QIODevice::WriteOnly) && f.write(contenu) == contenu.size();
}

// The port is chosen once and kept over restarts, while the arguments are built anew each time, so
// a restart may name another principal.
bool Xandikos::demarrer(const QProcessEnvironment &env, const QString &principal)
{
    const QString xandikos = QStandardPaths::findExecutable(QStringLiteral("xandikos"));
    if (xandikos.isEmpty()) {
        erreur = QStringLiteral("xandikos manque : scripts/dependances.sh l'installe");
        return false;
    }
    if (m_port == 0)
        m_port = portLibre();
    lieAuTest(m_processus);
    m_processus.setProcessEnvironment(env);
    // It logs every request, with no way to say less: to a file, so that a
    // full pipe never stops it while the test waits on something else.
    m_processus.setStandardOutputFile(m_dossier.filePath(QStringLiteral("journal")), QIODevice::Append);
    // Both streams go to one file; append mode keeps each from writing over the other.
    m_processus.setStandardErrorFile(m_dossier.filePath(QStringLiteral("journal")), QIODevice::Append);
    // --autocreate: the storage folder and the principal's own.
    m_processus.start(xandikos, {QStringLiteral("-d"), racine(), QStringLiteral("-l"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("-p"), QString::number(m_port), QStringLiteral("--autocreate"),
                                 QStringLiteral("--current-user-principal"), QStringLiteral("/%1/").arg(principal)});
    if (!m_processus.waitForStarted(AttenteMs)) {
        erreur = m_processus.errorString();
        return false;
    }
    if (!attendreServeur(m_processus, m_port)) {
        // The journal is quoted whole, which includes the lines of earlier starts of this object.
        QFile journal(m_dossier.filePath(QStringLiteral("journal")));
        erreur = QStringLiteral("xandikos ne répond pas : %1")
                     .arg(journal.open(QIODevice::ReadOnly) ? QString::fromUtf8(journal.readAll()) : QString());
        return false;
    }
    return true;
}

void Xandikos::arreter()
{
    arreterServeur(m_processus);
}

QString Xandikos::cheminAgenda(const QString &utilisateur, const QString &nom) const
{
    return QStringLiteral("/%1/calendars/%2/").arg(utilisateur, nom);
}

// The server's path ends with a slash and the folder's must not: "/secretaire/calendars/bureau/"
// loses its last character, then follows the root.
QString Xandikos::dossierAgenda(const QString &utilisateur, const QString &nom) const
{
    return racine() + cheminAgenda(utilisateur, nom).chopped(1);
}

// The server must be running, as the calendar itself is made by a request. Making one that already
// exists is refused and returns false.
bool Xandikos::creerAgenda(const QString &utilisateur, const QString &nom, const QString &affiche)
{
    // Under a path other than the principal's, plain folders: Xandikos makes
    // a calendar only where its parent is.
    QDir().mkpath(racine() + QStringLiteral("/%1/calendars").arg(utilisateur));
    const QString chemin = cheminAgenda(utilisateur, nom);
    // Remembered for viderAgenda(), which destroys the calendar and has to give the new one the
    // same display name.
    m_affiches.insert(chemin, affiche);
    // The name is escaped because it lands in XML: "Nom & Cie" is sent as "Nom &amp; Cie". Without
    // a name the request sets no property at all.
    const QString proprietes =
        affiche.isEmpty() ? QString()
                          : QStringLiteral("<d:set><d:prop><d:displayname>%1</d:displayname></d:prop></d:set>")
                                .arg(affiche.toHtmlEscaped());
    const int statut = demander("MKCALENDAR", chemin,
                                QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                               "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                               "%1</c:mkcalendar>")
                                    .arg(proprietes)
                                    .toUtf8());
    // 201 (created) is the one success. No answer gives 0, which fails here too and shows as 0 in
    // erreur.
    if (statut != 201) {
        erreur = QStringLiteral("xandikos répond %1 à la création de %2").arg(statut).arg(chemin);
        return false;
    }
    return true;
}

// Deletes the whole calendar and makes it again. If the second step fails, the calendar is gone
// and erreur holds the reason from creerAgenda().
bool Xandikos::viderAgenda(const QString &utilisateur, const QString &nom)
{
    const QString chemin = cheminAgenda(utilisateur, nom);
    const int statut = demander("DELETE", chemin);
    // 404 is accepted: a calendar that was not there only has to be created.
    if (statut != 204 && statut != 404) {
        erreur = QStringLiteral("xandikos répond %1 à la suppression de %2").arg(statut).arg(chemin);
        return false;
    }
    // A path that creerAgenda() never recorded gives an empty name, so that calendar is made
    // without one.
    return creerAgenda(utilisateur, nom, m_affiches.value(chemin));
}

bool Xandikos::deposer(const QString &utilisateur, const QString &nom, const QString &fichier,
                       const QByteArray &contenu)
{
    // Through the server, which keeps its events in a git repository.
    const int statut = demander("PUT", cheminAgenda(utilisateur, nom) + fichier, contenu,
                                QByteArrayLiteral("text/calendar; charset=utf-8"));
    // 201 answers a new event and 204 one that replaced an event of the same file name.
    if (statut != 201 && statut != 204) {
        erreur = QStringLiteral("xandikos répond %1 au dépôt de %2").arg(statut).arg(fichier);
        return false;
    }
    return true;
}

// Turns an asynchronous request into a blocking call by running a local event loop until the reply
// has finished; other events of the test are handled meanwhile.
int Xandikos::demander(const QByteArray &methode, const QString &chemin, const QByteArray &corps,
                       const QByteArray &type)
{
    QNetworkRequest demande(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(chemin)));
    demande.setHeader(QNetworkRequest::ContentTypeHeader, type);
    // A stalled transfer is aborted after this time, which also emits finished; without it the
    // loop below could wait forever.
    demande.setTransferTimeout(AttenteMs);
    QNetworkAccessManager reseau;
    // Keeps a proxy set for the application from receiving requests meant for 127.0.0.1.
    reseau.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reponse = reseau.sendCustomRequest(demande, methode, corps);
    QEventLoop boucle;
    // The reply finishes from within the event loop, so connecting before exec() cannot miss the
    // signal.
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    // Deletion waits for a later event loop, so the status can still be read on the next line.
    reponse->deleteLater();
    // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into the 0
    // that callers treat as failure.
    return reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace ServeurTest
