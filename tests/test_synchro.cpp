// SPDX-License-Identifier: GPL-3.0-or-later
// A book connected to a CalDAV account with xol-ical compte, and kept in step
// with xol-ical synchroniser: a real Radicale on 127.0.0.1 (htpasswd
// accounts, and a second one over TLS with a certificate made here),
// GNOME Keyring on the test's private session bus as the Secret Service,
// vdirsyncer with a folder of its own as a second device.
#include "app/avissynchro.h"
#include "app/fenetres.h"
#include "compte/frmcompte.h"
#include "planner/frmsem.h"
#include "store/champs.h"
#include "synchro/comptesynchro.h"
#include "synchro/proprietesdav.h"
#include "synchro/synchronisation.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace ServeurTest;

namespace {

// The same user on both servers; it is also part of the collection's path, in the second device's
// address and in the server's storage folder.
const QString Utilisateur = QStringLiteral("alice");
// Throw-away accounts of the test's own server.
const QByteArray MotDePasse = "mot-de-passe-de-test-7341";

// Every regular file under a folder whose bytes hold that text.
QStringList fichiersContenant(const QString &dossier, const QByteArray &texte)
{
    // Hidden is needed for dot files and for entering dot folders, where settings are commonly
    // kept. A file that cannot be opened is passed over, so an empty list means that no readable
    // file holds the text.
    QStringList trouves;
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        QFile f(chemin);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texte))
            trouves << chemin;
    }
    return trouves;
}

// Every process's command line that holds that text.
QStringList commandesContenant(const QByteArray &texte)
{
    // Entries of /proc that are no process, or whose process ended since the listing, simply fail
    // to open and are skipped.
    QStringList trouvees;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray ligne = f.readAll();
            // The arguments in cmdline are separated by zero bytes; they become spaces so that the
            // failure message shows the whole command and not its first word alone.
            if (ligne.contains(texte))
                trouvees << QString::fromUtf8(ligne).replace(QChar(0), QLatin1Char(' '));
        }
    }
    return trouvees;
}

} // namespace

class TestSynchro : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before everything and cleanupTestCase once at the end; init
    // and cleanup surround each test, and each row of a test that has data.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void adresseRefusee_data();
    void adresseRefusee();
    void motDePasseRefuseRienGarde();
    void sansTrousseauRienEcrit();
    void compteEtSynchronisationDansLesDeuxSens();
    void agendaChoisiDansLaListe();
    void serveurArreteEnCoursPuisRepris();
    void deuxSynchronisationsEnsemble();
    void synchronisationTueeAChaqueEtapePuisReprise_data();
    void synchronisationTueeAChaqueEtapePuisReprise();
    void certificatInconnuRefusePuisDonne();
    void retirerDefaitToutSaufLeCarnet();
    void minuterieEtServiceCommeSystemdLesLance();
    void semainierSynchroniseApresLaDerniereModification();
    void dialogueDuCompteDepuisLeMenuDuJour();
    void dialogueDuCompteGardeSesChamps_data();
    void dialogueDuCompteGardeSesChamps();
    void rienNaChangeLeServeurNEstPasListe();
    void serveurLentPasInjoignable_data();
    void serveurLentPasInjoignable();
    void etiquetteDemandeeEtGardee_data();
    void etiquetteDemandeeEtGardee();
    void etatDUnAncienXolDeplaceAuTourSuivant();
    void motDePasseDUnAncienXolRepris();
    void lesTachesDuServeurRestentLa_data();
    void lesTachesDuServeurRestentLa();
    void echecDitSurLeBureauQuand_data();
    void echecDitSurLeBureauQuand();
    void f5SurUnServeurArreteLeDitSurLeBureau();

private:
    // Helpers over the current test's book and the suite's HOME: they count on initTestCase for
    // m_home and on init for m_carnet.
    QProcessEnvironment environnement() const;
    Sortie xolIcal(const QStringList &arguments, const QByteArray &entree = {}) const;
    Sortie connecter(const QStringList &plus = {}) const;
    // The other device's round with the server, its password outside the test's HOME.
    void synchroniserAutre();
    QStringList titresCarnet() const;
    // What secret-tool finds under Xol's name in the keyring; empty when nothing is kept.
    QString secretsGardes() const;

    QTemporaryDir m_dehors;  // outside HOME: the other device, the certificate
    // Filled in by preparerSuite; the environment of the programs launched is made from it.
    QString m_home;
    QProcess m_trousseau;
    // Shared by the whole suite. A test that stops it has to start it again, or the next init
    // could not create its collection.
    Radicale m_serveur;
    Radicale m_serveurTls;
    // Gives each init a collection name not used before: travail1, travail2 and so on, so that no
    // test finds the appointments of another on the shared server.
    int m_numero = 0;
    QString m_agenda;
    std::unique_ptr<CarnetTest> m_carnet;
    // The second device, new for each test: its password file, its vdirsyncer configuration, its
    // agenda folder of .ics files and its etat folder of sync status.
    std::unique_ptr<QTemporaryDir> m_autre;
};

QProcessEnvironment TestSynchro::environnement() const
{
    return environnementDe(m_home);
}

Sortie TestSynchro::xolIcal(const QStringList &arguments, const QByteArray &entree) const
{
    // The book is put in front of the arguments, so callers give only the command and its options.
    // It is the current m_carnet, which must still exist.
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), m_carnet->chemin()} + arguments,
                  environnement(), entree);
}

Sortie TestSynchro::connecter(const QStringList &plus) const
{
    // The password goes through standard input with its line end, as --mot-de-passe-entree
    // expects, and so does not appear among the arguments. The options in plus come last, usually
    // --collection.
    return xolIcal(QStringList{QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()),
                               Utilisateur, QStringLiteral("--mot-de-passe-entree")}
                       + plus,
                   MotDePasse + "\n");
}

QString TestSynchro::secretsGardes() const
{
    // Searches by the attribute server=xol, which Xol's entries carry, and returns the tool's text
    // as it is: tests look for the password in it, or check that it is empty.
    return lancer(QStringLiteral("secret-tool"),
                  {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), QStringLiteral("xol")},
                  environnement())
        .texte;
}

void TestSynchro::initTestCase()
{
    // HOME is the test's own folder, beside its XDG folders.
    const QString pret = preparerSuite({QStringLiteral("vdirsyncer"), QStringLiteral("secret-tool"),
                                        QStringLiteral("gnome-keyring-daemon"), QStringLiteral("openssl")},
                                       m_home);
    // preparerSuite gives an empty text when all is ready, otherwise the reason, which becomes the
    // failure message.
    QVERIFY2(pret.isEmpty(), qPrintable(pret));

    // Started once m_home is known, since its environment is built from it, and before any test
    // that stores a password.
    QVERIFY2(demarrerTrousseau(m_trousseau, environnement()), "gnome-keyring-daemon ne répond pas");

    // The account is given as "user:password". Later restarts of this server pass no account and
    // go on with this one.
    QVERIFY2(m_serveur.demarrer(environnement(), Utilisateur + QLatin1Char(':') + QString::fromLatin1(MotDePasse)),
             qPrintable(m_serveur.erreur));
    // Beside the collection that init adds for each test, this one guarantees that the account has
    // at least two, which the tests of the list of calendars need.
    m_serveur.creerAgenda(Utilisateur, QStringLiteral("perso"), QStringLiteral("Perso"));

    // The TLS one: a certificate for 127.0.0.1 made here, its own authority.
    const QString cert = m_dehors.filePath(QStringLiteral("cert.pem"));
    const QString cle = m_dehors.filePath(QStringLiteral("cle.pem"));
    // An empty text means success here too. The certificate is made on the spot, so no certificate
    // store of the system knows it; one test relies on that refusal.
    const QString certificat = creerCertificat(cert, cle, environnement());
    QVERIFY2(certificat.isEmpty(), qPrintable(certificat));
    QVERIFY2(m_serveurTls.demarrer(environnement(), Utilisateur + QLatin1Char(':') + QString::fromLatin1(MotDePasse),
                                   cert, cle),
             qPrintable(m_serveurTls.erreur));
    m_serveurTls.creerAgenda(Utilisateur, QStringLiteral("travail"), QStringLiteral("Travail"));
}

void TestSynchro::cleanupTestCase()
{
    // The servers stop before the keyring, which is asked to end and given up to five seconds to
    // do so.
    m_serveur.arreter();
    m_serveurTls.arreter();
    m_trousseau.terminate();
    m_trousseau.waitForFinished(5000);
}

// Each test a collection of its own on the server, a book and another device.
void TestSynchro::init()
{
    // An empty book: the tests add what they need, before or after connecting it depending on
    // which round must send it.
    m_carnet = std::make_unique<CarnetTest>();
    m_agenda = QStringLiteral("travail%1").arg(++m_numero);
    m_serveur.creerAgenda(Utilisateur, m_agenda, QStringLiteral("Travail %1").arg(m_numero));
    m_autre = std::make_unique<QTemporaryDir>();
    // The second device keeps the password in a plain file. Under HOME, the search for the
    // password there would find that file and blame Xol for it.
    QVERIFY(!m_autre->path().startsWith(m_home));
    // Written without a line end: the configuration below reads it with cat, whose output is taken
    // as the password.
    ecrire(m_autre->filePath(QStringLiteral("mdp")), MotDePasse);
    for (const char *nom : {"agenda", "etat"})
        QVERIFY(QDir(m_autre->path()).mkdir(QString::fromLatin1(nom)));
    // The second device pairs its agenda folder with this test's collection. "collections = null"
    // means that both addresses are the collection itself and not a parent to explore; on a
    // conflict the server's side wins. The folder fills every %1, the port %2, the user %3 and the
    // collection %4.
    const QString configuration =
        QStringLiteral("[general]\nstatus_path = \"%1/etat/\"\n"
                       "[pair autre]\na = \"autre_dossier\"\nb = \"autre_serveur\"\ncollections = null\n"
                       "conflict_resolution = \"b wins\"\n"
                       "[storage autre_dossier]\ntype = \"filesystem\"\npath = \"%1/agenda/\"\nfileext = \".ics\"\n"
                       "[storage autre_serveur]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:%2/%3/%4/\"\n"
                       "username = \"%3\"\npassword.fetch = [\"command\", \"cat\", \"%1/mdp\"]\n")
            .arg(m_autre->path())
            .arg(m_serveur.port())
            .arg(Utilisateur, m_agenda);
    ecrire(m_autre->filePath(QStringLiteral("config")), configuration.toUtf8());
    QProcessEnvironment env = environnement();
    // Points vdirsyncer at this configuration by the environment of this one process, so that the
    // second device shares neither settings nor status with the one Xol runs.
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), m_autre->filePath(QStringLiteral("config")));
    // vdirsyncer refuses to sync a pair it has not discovered, so this has to come before the
    // first synchroniserAutre.
    const Sortie decouverte = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("discover")}, env);
    QVERIFY2(decouverte.code == 0, qPrintable(decouverte.texte));
}

void TestSynchro::cleanup()
{
    // The windows first: a planner left open could still start a round on the book being
    // disconnected.
    fermerFenetres();
    // Its result is not checked, since many tests end without an account. It empties the keyring
    // for the next test, and must run while m_carnet exists because its path goes into the
    // command.
    xolIcal({QStringLiteral("compte"), QStringLiteral("--retirer")});
    m_carnet.reset();
    m_autre.reset();
}

void TestSynchro::synchroniserAutre()
{
    // The same variable as in init, so that the round uses the second device's own configuration
    // and status.
    QProcessEnvironment env = environnement();
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), m_autre->filePath(QStringLiteral("config")));
    const Sortie s = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("sync")}, env);
    // A failure here marks the test as failed but returns only from this helper; the test itself
    // goes on to its next check.
    QVERIFY2(s.code == 0, qPrintable(s.texte));
}

QStringList TestSynchro::titresCarnet() const
{
    QStringList liste;
    // The title is the third field of a line cut at the bars: "a|b|Dentiste|c" gives "Dentiste".
    for (const QString &ligne : m_carnet->lignes())
        liste << ligne.section(QLatin1Char('|'), 2, 2);
    // Sorted, so that the expected lists can be written alphabetically whatever the order of the
    // rows in the book.
    liste.sort();
    return liste;
}

void TestSynchro::adresseRefusee_data()
{
    // Each row is an address that must be refused and a part of the message that must explain why.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("raison");
    // The other tests connect by plain http to the loopback address, which is accepted. To another
    // machine, by number or by name, the password would travel in clear.
    QTest::newRow("http vers une autre machine") << "http://192.0.2.10:5232/" << "en clair sur le réseau";
    QTest::newRow("http vers un nom") << "http://agenda.exemple.org/" << "Utilisez https://";
    QTest::newRow("un autre protocole") << "ftp://127.0.0.1/" << "seules les adresses https://";
    // An address carrying a user and a password is refused even with https and on this very
    // machine.
    QTest::newRow("le mot de passe dans l'adresse") << "https://alice:x@127.0.0.1/" << "ni utilisateur ni mot de passe";
}

void TestSynchro::adresseRefusee()
{
    QFETCH(QString, url);
    QFETCH(QString, raison);
    // In a network namespace with no route: a faulty build sends nothing anywhere.
    QStringList commande{QStringLiteral(XOL_ICAL), QStringLiteral("--carnet"), m_carnet->chemin(),
                         QStringLiteral("compte"), url, Utilisateur, QStringLiteral("--mot-de-passe-entree")};
    // Making a network namespace needs rights that the test may not have: trying it on the
    // harmless "true" tells whether it works here.
    const bool isole = lancer(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")}, environnement())
                           .code == 0;
    // With the namespace, unshare is the program and its own -n must come before xol-ical and its
    // arguments; without it, the first item of the list is the program.
    if (isole)
        commande.prepend(QStringLiteral("-n"));
    // The command and the password on standard input are the same either way; only the network
    // around it differs.
    const Sortie s = isole ? lancer(QStringLiteral("unshare"), commande, environnement(), MotDePasse + "\n")
                           : lancer(commande.first(), commande.mid(1), environnement(), MotDePasse + "\n");
    QCOMPARE(s.code, 1);
    QVERIFY2(s.texte.contains(raison), qPrintable(s.texte));
    // A refusal must come before anything is written: neither the settings folder nor an entry in
    // the keyring.
    QVERIFY(!QFileInfo::exists(CompteSynchro(m_carnet->chemin()).dossierConfiguration()));
    QVERIFY2(secretsGardes().isEmpty(), qPrintable(secretsGardes()));
}

void TestSynchro::motDePasseRefuseRienGarde()
{
    // The same command as connecter with another password, so the server is reached and it is the
    // server that says no.
    const Sortie s = xolIcal({QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()),
                              Utilisateur, QStringLiteral("--mot-de-passe-entree")},
                             "pas-le-bon\n");
    QCOMPARE(s.code, 1);
    QVERIFY2(s.texte.contains(QStringLiteral("refuse l'utilisateur ou le mot de passe")), qPrintable(s.texte));
    QVERIFY2(secretsGardes().isEmpty(), qPrintable(secretsGardes()));
    // compte without an address only tells the state, and here it must say that the book is
    // connected to nothing.
    QVERIFY(xolIcal({QStringLiteral("compte")}).texte.contains(QStringLiteral("n'est relié à aucun compte")));
    // The refused password must not linger either, be it in a settings file, a log or a temporary
    // file under HOME.
    QVERIFY(fichiersContenant(m_home, "pas-le-bon").isEmpty());
}

void TestSynchro::sansTrousseauRienEcrit()
{
    QProcessEnvironment env = environnement();
    // A bus address whose socket does not exist: no Secret Service can be reached, for this one
    // command. The suite's own bus and keyring are untouched.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/aucun-bus").arg(m_home));
    const Sortie s = lancer(QStringLiteral(XOL_ICAL),
                            {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("compte"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()), Utilisateur,
                             QStringLiteral("--mot-de-passe-entree")},
                            env, MotDePasse + "\n");
    QCOMPARE(s.code, 1);
    // The message has to name the missing piece, so that the user knows what to install or start.
    QVERIFY2(s.texte.contains(QStringLiteral("gnome-keyring")), qPrintable(s.texte));
    // With nowhere to keep the password the account must not be half made: neither its settings
    // nor its data folder may appear.
    QVERIFY(!QFileInfo::exists(CompteSynchro(m_carnet->chemin()).dossierConfiguration()));
    QVERIFY(!QFileInfo::exists(CompteSynchro(m_carnet->chemin()).dossierDonnees()));
}

void TestSynchro::compteEtSynchronisationDansLesDeuxSens()
{
    // Added before connecting, so that the first round, which compte runs by itself, has exactly
    // one appointment to send.
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    const Sortie s = connecter({QStringLiteral("--collection"), m_agenda});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QVERIFY2(s.texte.contains(QStringLiteral("Vers le serveur : 1 rendez-vous envoyé(s)")), qPrintable(s.texte));
    // The state told afterwards must give the server, the calendar and the time of the last round.
    const QString dit = xolIcal({QStringLiteral("compte")}).texte;
    QVERIFY2(dit.contains(QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port())) && dit.contains(m_agenda)
                 && dit.contains(QStringLiteral("Dernière synchronisation")),
             qPrintable(dit));
    // The password in the Secret Service, and nowhere under HOME.
    QVERIFY2(secretsGardes().contains(QString::fromLatin1(MotDePasse)), qPrintable(secretsGardes()));
    QVERIFY2(fichiersContenant(m_home, MotDePasse).isEmpty(),
             qPrintable(fichiersContenant(m_home, MotDePasse).join(QLatin1Char('\n'))));

    // The second device brings its folder up to date from the server: the title proves that the
    // appointment really arrived there and was not merely reported as sent.
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList{"Dentiste"});

    // The other way, while every command line is watched for the password.
    ecrire(m_autre->filePath(QStringLiteral("agenda/garage.ics")),
           evenement(QStringLiteral("garage-telephone"), QStringLiteral("20261219T100000"), QStringLiteral("Garage")));
    // Sends "Garage" to the server, where the round started below has to find it.
    synchroniserAutre();
    // Started by hand and not through lancer, because the test has to go on looking at the
    // processes while the round runs.
    QProcess synchro;
    lieAuTest(synchro);
    synchro.setProcessEnvironment(environnement());
    synchro.setProcessChannelMode(QProcess::MergedChannels);
    synchro.start(QStringLiteral(XOL_ICAL), {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("synchroniser")});
    QVERIFY(synchro.waitForStarted(AttenteMs));
    QStringList vues;
    // waitForFinished gives false every 10 ms as long as the round runs, and each time the command
    // lines of all processes are read, those of the round's children included.
    while (!synchro.waitForFinished(10))
        vues << commandesContenant(MotDePasse);
    QVERIFY2(vues.isEmpty(), qPrintable(vues.join(QLatin1Char('\n'))));
    QCOMPARE(synchro.exitCode(), 0);
    // One appointment from each side: the round brought "Garage" without touching "Dentiste".
    QCOMPARE(titresCarnet(), QStringList({"Dentiste", "Garage"}));
}

void TestSynchro::agendaChoisiDansLaListe()
{
    // Several collections and none named: listed, and the one whose number is given taken.
    const Sortie s = xolIcal({QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()),
                              Utilisateur, QStringLiteral("--mot-de-passe-entree")},
                             MotDePasse + "\n1\n");
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    // Takes the first line of the list apart: from "  1. perso (Perso)" it captures "perso", the
    // collection's name. The order of the list is not assumed, only that number 1 is what the
    // answer 1 takes.
    const auto premier = QRegularExpression(QStringLiteral("\n  1\\. (\\S+) \\(([^)]*)\\)")).match(s.texte);
    QVERIFY2(premier.hasMatch(), qPrintable(s.texte));
    QVERIFY(s.texte.contains(QStringLiteral("  2. ")));
    // The collection kept must be the one printed beside the number given.
    QVERIFY2(xolIcal({QStringLiteral("compte")}).texte.contains(QStringLiteral("agenda « %1 »").arg(premier.captured(1))),
             qPrintable(s.texte));
    // No number: nothing kept.
    xolIcal({QStringLiteral("compte"), QStringLiteral("--retirer")});
    // The same command, but standard input ends after the password: no choice can be read.
    // xol-ical must stop, point to --collection and keep nothing. The account was removed just
    // before, so anything in the keyring would come from this try.
    const Sortie sans = xolIcal({QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()),
                                 Utilisateur, QStringLiteral("--mot-de-passe-entree")},
                                MotDePasse + "\n");
    QCOMPARE(sans.code, 1);
    QVERIFY2(sans.texte.contains(QStringLiteral("--collection")), qPrintable(sans.texte));
    QVERIFY(secretsGardes().isEmpty());
}

void TestSynchro::serveurArreteEnCoursPuisRepris()
{
    // Connected while the server is up; the appointment comes afterwards, so it is still to be
    // sent when the server goes away.
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Notaire")});
    m_serveur.arreter();
    const Sortie hors = xolIcal({QStringLiteral("synchroniser")});
    // Restarted before any check on the failed round: a check that fails leaves the test at once,
    // and the server would stay down for all the following ones. The account still has the old
    // address, so the server must come back on the same port.
    QVERIFY2(m_serveur.demarrer(environnement()), qPrintable(m_serveur.erreur));
    // An unreachable server has its own exit code, 3, distinct from the 1 of a refusal or a wrong
    // command.
    QVERIFY2(hors.code == 3, qPrintable(hors.texte));
    QVERIFY2(hors.texte.contains(QStringLiteral("injoignable")), qPrintable(hors.texte));
    QVERIFY2(xolIcal({QStringLiteral("compte")}).texte.contains(QStringLiteral("Synchronisation impossible")),
             qPrintable(xolIcal({QStringLiteral("compte")}).texte));
    // No repair step in between: the next ordinary round must send what the failed one could not.
    const Sortie reprise = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(reprise.code == 0, qPrintable(reprise.texte));
    // The error shown by compte belongs to the last round, and a successful one clears it.
    QVERIFY(!xolIcal({QStringLiteral("compte")}).texte.contains(QStringLiteral("Synchronisation impossible")));
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList{"Notaire"});
    QCOMPARE(titresCarnet(), QStringList{"Notaire"});
}

void TestSynchro::deuxSynchronisationsEnsemble()
{
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    for (const char *titre : {"Banque", "Poste", "Mairie", "Pharmacie"})
        m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QString::fromLatin1(titre)});
    // One appointment waiting on the server and four in the book, so that the rounds have work in
    // both directions.
    ecrire(m_autre->filePath(QStringLiteral("agenda/garage.ics")),
           evenement(QStringLiteral("garage-telephone"), QStringLiteral("20261219T100000"), QStringLiteral("Garage")));
    synchroniserAutre();
    // A round already running (its lock held here): the next one waits for it.
    {
        const CompteSynchro compte(m_carnet->chemin());
        // flock ties the lock to this open file. O_CLOEXEC matters: a child inheriting the
        // descriptor would keep the lock held after the close below, and the round started here
        // would wait for a lock that it holds itself.
        const int verrou = ::open(QFile::encodeName(compte.dossierEtat() + QStringLiteral("/verrou")).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(verrou >= 0 && ::flock(verrou, LOCK_EX) == 0);
        QProcess attend;
        lieAuTest(attend);
        attend.setProcessEnvironment(environnement());
        attend.setProcessChannelMode(QProcess::MergedChannels);
        attend.start(QStringLiteral(XOL_ICAL), {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("synchroniser")});
        QVERIFY(attend.waitForStarted(AttenteMs));
        // Still running after 1.5 seconds: it neither gave up nor went ahead while the lock is
        // held.
        QVERIFY(!attend.waitForFinished(1500));
        QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList{"Garage"});
        ::close(verrou);
        // Closing the only descriptor released the lock, so the waiting round must now run to its
        // end and succeed.
        QVERIFY(attend.waitForFinished(AttenteMs));
        QVERIFY2(attend.exitCode() == 0, attend.readAll().constData());
    }
    // Two started together: both done, nothing doubled.
    QProcess une, autre;
    // Both are started before either is waited for, so that their rounds compete for the lock.
    for (QProcess *p : {&une, &autre}) {
        lieAuTest(*p);
        p->setProcessEnvironment(environnement());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(XOL_ICAL), {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("synchroniser")});
    }
    for (QProcess *p : {&une, &autre}) {
        QVERIFY(p->waitForFinished(AttenteMs));
        QVERIFY2(p->exitCode() == 0, p->readAll().constData());
    }
    synchroniserAutre();
    // Each title once: an appointment sent or imported by both rounds would appear twice, in the
    // book or on the second device.
    const QStringList attendu{"Banque", "Garage", "Mairie", "Pharmacie", "Poste"};
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), attendu);
}

void TestSynchro::synchronisationTueeAChaqueEtapePuisReprise_data()
{
    // The round is killed (SIGKILL, as a machine switched off) once the book
    // is written to its folder and before vdirsyncer runs, while vdirsyncer
    // sends the book's first new appointment, or once vdirsyncer is done and
    // before the server's changes are written into the book.
    QTest::addColumn<QString>("coupure");
    QTest::newRow("avant vdirsyncer") << QStringLiteral("avant");
    QTest::newRow("pendant vdirsyncer") << QStringLiteral("pendant");
    QTest::newRow("après vdirsyncer") << QStringLiteral("apres");
}

void TestSynchro::synchronisationTueeAChaqueEtapePuisReprise()
{
    QFETCH(QString, coupure);
    // In the book before it is connected, so both devices know it when the interrupted round
    // begins; it is the appointment that will be renamed.
    m_carnet->ajouter({QStringLiteral("2026-12-17"), QStringLiteral("08:00:00"), QStringLiteral("Dentiste")});
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList{"Dentiste"});

    // Changes on both sides: three new in the book; one new and one renamed
    // on the other device, already on the server.
    for (const char *titre : {"Banque", "Poste", "Mairie"})
        m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QString::fromLatin1(titre)});
    ecrire(m_autre->filePath(QStringLiteral("agenda/garage.ics")),
           evenement(QStringLiteral("garage-telephone"), QStringLiteral("20261219T100000"), QStringLiteral("Garage")));
    // The name of the file that holds "Dentiste" is not known here, so every .ics file is read and
    // the right one found by its content.
    const QStringList fichiers = QDir(m_autre->filePath(QStringLiteral("agenda"))).entryList({QStringLiteral("*.ics")});
    for (const QString &nom : fichiers) {
        QFile f(m_autre->filePath(QStringLiteral("agenda/") + nom));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray texte = f.readAll();
        f.close();
        if (texte.contains("SUMMARY:Dentiste")) {
            // Only the title changes. The UID stays, which makes this an edit of the same event
            // and not a new one beside it.
            texte.replace("SUMMARY:Dentiste", "SUMMARY:Dentiste avancé");
            ecrire(f.fileName(), texte);
        }
    }
    // The second device's changes reach the server before the round, so the round finds both sides
    // changed since the last one.
    synchroniserAutre();

    // vdirsyncer as the round finds it on the PATH, cut at its moment.
    QTemporaryDir outils;
    // The full path of the real program. The script needs it: it bears the same name and comes
    // first on the PATH, so by name alone it would call itself.
    const QString vrai = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    // The collection as the server stores it, one file for each item. Counting its files shows the
    // moment an appointment has arrived.
    const QString collection = m_serveur.racine() + QLatin1Char('/') + Utilisateur + QLatin1Char('/') + m_agenda;
    QVERIFY(QFileInfo(collection).isDir());
    const QString script = outils.filePath(QStringLiteral("vdirsyncer"));
    // $PPID is the xol-ical that launched the script. "avant" kills it without syncing; "apres"
    // runs the real program to its end first. "pendant" starts it in the background and looks at
    // the collection every 0.05 s, 400 times at most or about 20 seconds, until it holds one more
    // file, then kills both.
    ecrire(script, QStringLiteral(
                       "#!/bin/bash\n"
                       "parent=$PPID\n"
                       "case '%1' in\n"
                       "avant) kill -9 $parent; exit 1 ;;\n"
                       "apres) '%2' \"$@\"; kill -9 $parent; exit 0 ;;\n"
                       "pendant)\n"
                       "    avant=$(ls '%3' | wc -l)\n"
                       "    '%2' \"$@\" & v=$!\n"
                       "    for i in $(seq 400); do\n"
                       "        [ \"$(ls '%3' | wc -l)\" -gt \"$avant\" ] && break\n"
                       "        sleep 0.05\n"
                       "    done\n"
                       "    kill -9 $v $parent; exit 1 ;;\n"
                       "esac\n")
                       .arg(coupure, vrai, collection)
                       .toUtf8());
    // Without the right to execute, the search along the PATH would pass over the script and run
    // the real program, uncut.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment coupe = environnement();
    // Put in front of the PATH, in this one command's environment: the rounds that follow find the
    // real program again.
    coupe.insert(QStringLiteral("PATH"), outils.path() + QLatin1Char(':') + coupe.value(QStringLiteral("PATH")));
    const Sortie tuee = lancer(QStringLiteral(XOL_ICAL),
                               {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("synchroniser")}, coupe);
    // Killed, xol-ical cannot report success; a zero here would mean that the script was not used.
    QVERIFY2(tuee.code != 0, qPrintable(tuee.texte));
    // What the windows and compte show says so, and the next round too.
    const QString dit = Synchronisation::etat(m_carnet->chemin()).erreur;
    QVERIFY2(dit.contains(QStringLiteral("a été interrompue avant sa fin")), qPrintable(dit));

    // The next round, whole, carries everything; a second one changes nothing.
    const Sortie reprise = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(reprise.code == 0, qPrintable(reprise.texte));
    // The next round announces the one that was cut, with the time it began, and then does its own
    // work.
    QVERIFY2(reprise.texte.contains(QStringLiteral("La synchronisation précédente (commencée le ")),
             qPrintable(reprise.texte));
    QVERIFY(Synchronisation::etat(m_carnet->chemin()).erreur.isEmpty());
    synchroniserAutre();
    // The three from the book, the new one from the other device and the renamed one, once each.
    // The old title must be gone, and the book, the second device and the server's storage must
    // agree.
    const QStringList attendu{"Banque", "Dentiste avancé", "Garage", "Mairie", "Poste"};
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), attendu);
    QCOMPARE(titres(collection), attendu);
    // If the repaired state were not properly noted, this round would send or import something
    // again, and a title would be doubled or lost.
    const Sortie encore = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(encore.code == 0, qPrintable(encore.texte));
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(collection), attendu);
}

void TestSynchro::certificatInconnuRefusePuisDonne()
{
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(m_serveurTls.port());
    // The first try gives no certificate: the server's is its own authority, unknown to the
    // system, so the connection must be refused and no password kept.
    const Sortie refuse = xolIcal({QStringLiteral("compte"), url, Utilisateur, QStringLiteral("--mot-de-passe-entree"),
                                   QStringLiteral("--collection"), QStringLiteral("travail")},
                                  MotDePasse + "\n");
    QCOMPARE(refuse.code, 1);
    QVERIFY2(refuse.texte.contains(QStringLiteral("certificat du serveur n'est pas reconnu")), qPrintable(refuse.texte));
    QVERIFY(secretsGardes().isEmpty());
    // The same command with the certificate named: it is accepted because the user points to it,
    // and the check itself stays in force.
    const Sortie accepte = xolIcal({QStringLiteral("compte"), url, Utilisateur, QStringLiteral("--mot-de-passe-entree"),
                                    QStringLiteral("--collection"), QStringLiteral("travail"),
                                    QStringLiteral("--certificat"), m_dehors.filePath(QStringLiteral("cert.pem"))},
                                   MotDePasse + "\n");
    QVERIFY2(accepte.code == 0, qPrintable(accepte.texte));
}

void TestSynchro::retirerDefaitToutSaufLeCarnet()
{
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    // Built from the book's path alone, so it still gives the folders' places after the account is
    // removed, when their absence is checked.
    const CompteSynchro compte(m_carnet->chemin());
    // Shows that there was something to remove; without it the checks after the removal could pass
    // for a book that never was connected.
    QVERIFY(QFileInfo::exists(compte.configurationVdirsyncer()));
    // Kept to compare with afterwards: removing the account must leave each appointment of the
    // book as it was.
    const QStringList lignes = m_carnet->lignes();
    const Sortie s = xolIcal({QStringLiteral("compte"), QStringLiteral("--retirer")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QVERIFY(!QFileInfo::exists(compte.dossierConfiguration()));
    QVERIFY(!QFileInfo::exists(compte.dossierDonnees()));
    QVERIFY(secretsGardes().isEmpty());
    QCOMPARE(m_carnet->lignes(), lignes);
    // With no account left, a round is an error and not a quiet success.
    QCOMPARE(xolIcal({QStringLiteral("synchroniser")}).code, 1);
}

void TestSynchro::minuterieEtServiceCommeSystemdLesLance()
{
    // The units as installed, their program this build's.
    QTemporaryDir unites;
    // The units are read from the source tree, so the test follows the files that are installed.
    const QString source = QStringLiteral(XOL_SOURCES) + QStringLiteral("/app/");
    QString service = QString::fromUtf8(contenuFichier(source + QStringLiteral("xol-synchro.service")));
    // Checked before the replacement, which would silently do nothing if the unit named its
    // program otherwise; the test would then run whatever is installed, or nothing.
    QVERIFY(service.contains(QStringLiteral("ExecStart=/usr/bin/xol-ical ")));
    service.replace(QStringLiteral("/usr/bin/xol-ical"), QStringLiteral(XOL_ICAL));
    ecrire(unites.filePath(QStringLiteral("xol-synchro.service")), service.toUtf8());
    ecrire(unites.filePath(QStringLiteral("xol-synchro.timer")),
           contenuFichier(source + QStringLiteral("xol-synchro.timer")));
    // systemd's own check of the two units. It also looks for the program of ExecStart, hence the
    // replacement first. --man=no leaves out the manual pages. Warnings count as well: the output
    // must be empty.
    const Sortie verification = lancer(QStringLiteral("systemd-analyze"),
                                       {QStringLiteral("verify"), QStringLiteral("--man=no"),
                                        unites.filePath(QStringLiteral("xol-synchro.service")),
                                        unites.filePath(QStringLiteral("xol-synchro.timer"))},
                                       environnement());
    QVERIFY2(verification.code == 0 && verification.texte.isEmpty(), qPrintable(verification.texte));

    // Its ExecStart line run as it stands, as the timer runs it: every connected book synced.
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    // Added after connecting, so only the run of the service's command can send it.
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Coiffeur")});
    // What follows "ExecStart=" up to the end of its line. The line is then cut at spaces, which
    // holds as long as none of its arguments is quoted or contains one.
    const QString ligne = service.section(QStringLiteral("ExecStart="), 1).section(QLatin1Char('\n'), 0, 0);
    const QStringList commande = ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Run without naming a book here: its path in the output shows that the command found it among
    // the connected ones.
    const Sortie s = lancer(commande.first(), commande.mid(1), environnement());
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QVERIFY2(s.texte.contains(m_carnet->chemin()), qPrintable(s.texte));
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList{"Coiffeur"});
}

void TestSynchro::semainierSynchroniseApresLaDerniereModification()
{
    // Two appointments on the Tuesday of the week shown below: each edited row has a neighbour to
    // move to.
    m_carnet->ajouter({QStringLiteral("2026-12-15"), QStringLiteral("09:00:00"), QStringLiteral("Un")});
    m_carnet->ajouter({QStringLiteral("2026-12-15"), QStringLiteral("10:00:00"), QStringLiteral("Deux")});
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    // The rounds are xol-ical's, found on the PATH as an installed one is.
    qputenv("PATH", QFileInfo(QStringLiteral(XOL_ICAL)).absolutePath().toUtf8() + ':' + qgetenv("PATH"));
    // Set before the planner is shown, so that it opens on the test's book.
    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QVERIFY(semainier);
    // The tooltip is where the planner tells the state of the synchronisation; waiting for it also
    // makes sure that the state was read.
    QTRY_VERIFY_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Dernière synchronisation : ")), 10000);
    // Time of the last try. As long as it keeps this value, no round has run, whether a successful
    // or a failed one.
    const QDateTime avant = Synchronisation::etat(m_carnet->chemin()).essai;
    QVERIFY(avant.isValid());

    // Ten saves in about twenty seconds, each row left for the other one.
    QTableView *mardi = semainier->grille(2);
    QTRY_COMPARE(mardi->model()->rowCount(), 2);
    QElapsedTimer depuis;
    for (int i = 0; i < 10; ++i) {
        // The rows alternate 0, 1, 0, 1. Clicking the other one, 1 - ligne, leaves the row just
        // typed in, and leaving it is what saves it.
        const int ligne = i % 2;
        taperCellule(semainier, mardi, ligne, ColLibelle, QStringLiteral("Reunion %1").arg(i));
        const QRect autre = mardi->visualRect(mardi->model()->index(1 - ligne, ColLibelle));
        QTest::mouseClick(mardi->viewport(), Qt::LeftButton, {}, autre.center());
        // Waits for the save to reach the book before going on, so that each pass is a
        // modification of its own.
        QTRY_VERIFY(m_carnet->lignes().join(QLatin1Char('|')).contains(QStringLiteral("Reunion %1").arg(i)));
        if (i == 0)
            depuis.start();
        QTest::qWait(2000);
    }
    // A round a minute after the first save would have run by now: the last one counts.
    QTest::qWait(qMax<qint64>(0, 63000 - depuis.elapsed()));
    QCOMPARE(Synchronisation::etat(m_carnet->chemin()).essai, avant);
    // Up to 40 seconds more, to about 103 after the first save: enough for a delay that restarts
    // at each save to expire and the round to begin.
    QTRY_VERIFY_WITH_TIMEOUT(Synchronisation::etat(m_carnet->chemin()).essai != avant, 40000);
    QTRY_VERIFY_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Dernière synchronisation : ")), 20000);
    synchroniserAutre();
    // The last text of each row: pass 8 wrote in row 0 and pass 9 in row 1. The eight earlier
    // titles were overwritten before the round.
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList({"Reunion 8", "Reunion 9"}));

    // F5: at once; with a password the server refuses, the planner says so.
    const CompteSynchro compte(m_carnet->chemin());
    // Stores another password under the same attributes, which replaces the good one in the
    // keyring. The account's settings do not change, so it is the server that refuses the next
    // round.
    const Sortie faux = lancer(QStringLiteral("secret-tool"),
                               {QStringLiteral("store"), QStringLiteral("--label=Xol"), QStringLiteral("server"),
                                QStringLiteral("xol"), QStringLiteral("user"), compte.id(), QStringLiteral("type"),
                                QStringLiteral("plaintext")},
                               environnement(), "plus-le-bon");
    QCOMPARE(faux.code, 0);
    // Key presses go to the active window, so the planner has to be it before F5.
    semainier->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(semainier));
    QTest::keyClick(semainier, Qt::Key_F5);
    // Waits 30 seconds at most, well under the minute of the automatic round: the message is the
    // answer to F5.
    QTRY_COMPARE_WITH_TIMEOUT(semainier->toolTip(),
                              QStringLiteral("Synchronisation impossible : le serveur refuse l'utilisateur ou le mot "
                                             "de passe."),
                              30000);
}

void TestSynchro::dialogueDuCompteDepuisLeMenuDuJour()
{
    // The dialog's work is done by xol-ical, found on the PATH; this build's folder is put first
    // so that no installed one is used.
    qputenv("PATH", QFileInfo(QStringLiteral(XOL_ICAL)).absolutePath().toUtf8() + ':' + qgetenv("PATH"));
    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QVERIFY(semainier);
    semainier->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(semainier));
    // A book without an account has nothing to tell, so the tooltip is empty, and it must be so
    // again after the account is removed.
    QCOMPARE(semainier->toolTip(), QString());

    // A right click in an empty day: the menu holds the account and the book's undo.
    QTableView *lundi = semainier->grille(1);
    bool menuVu = false;
    QTimer attente;
    attente.setInterval(10);
    // The menu is watched from a timer because the click further down may return only when the
    // menu closes; code placed after it could then never press a key in it.
    connect(&attente, &QTimer::timeout, this, [&] {
        auto *menu = lundi->findChild<QMenu *>(QStringLiteral("menuJour"));
        if (!menu || !menu->isVisible() || menuVu)
            return;
        // Set before the checks, so that later ticks leave the menu alone.
        menuVu = true;
        QCOMPARE(menu->actions().size(), 4);  // with the book's undo and redo, greyed
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Compte de synchronisation…"));
        // Put off to the next turn of the event loop, once this slot has returned. With the menu
        // as context, the call is dropped if the menu is deleted first. Down selects the first
        // action and Return triggers it.
        QTimer::singleShot(0, menu, [menu] {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    });
    attente.start();
    // Sent to the window and not to the widget: Qt then makes the context menu event out of the
    // right click, as for a real mouse. The position is therefore translated from the day's grid
    // to the window.
    QTest::mouseClick(semainier->windowHandle(), Qt::RightButton, {},
                      lundi->viewport()->mapTo(semainier, lundi->viewport()->rect().center()));
    QTRY_VERIFY(menuVu);
    attente.stop();
    FrmCompte *dialogue = nullptr;
    // The assignment is inside the condition on purpose: each attempt searches again until the
    // dialog exists and is visible.
    QTRY_VERIFY((dialogue = semainier->findChild<FrmCompte *>()) && dialogue->isVisible());
    QVERIFY(dialogue->etat().contains(QStringLiteral("n'est relié à aucun compte")));
    dialogue->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialogue));

    // Types at the cursor and does not clear the field first, so a field that still holds text
    // would receive an addition.
    const auto taper = [dialogue](const char *nom, const QString &texte) {
        auto *boite = dialogue->findChild<QLineEdit *>(QString::fromLatin1(nom));
        QVERIFY(boite);
        boite->setFocus();
        QTest::keyClicks(boite, texte);
    };
    taper("adresse", QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()));
    taper("utilisateur", Utilisateur);
    taper("motDePasse", QString::fromLatin1(MotDePasse));
    auto *relier = dialogue->findChild<QPushButton *>(QStringLiteral("relier"));
    QTest::mouseClick(relier, Qt::LeftButton);
    // Several calendars: listed, one to choose, nothing kept yet.
    auto *agenda = dialogue->findChild<QComboBox *>(QStringLiteral("agenda"));
    // The suite's "perso" and this test's own collection, at least. The list comes from the
    // server, hence the long wait.
    QTRY_VERIFY_WITH_TIMEOUT(agenda->count() >= 2, 30000);
    QTRY_VERIFY(relier->isEnabled());
    // The dialog shows the words of xol-ical, which name the option a command line would use.
    QVERIFY2(dialogue->etat().contains(QStringLiteral("--collection")), qPrintable(dialogue->etat()));
    QVERIFY(secretsGardes().isEmpty());
    agenda->setFocus();
    // Searched by the data attached to the entry, which is the collection's name and not the title
    // shown. findData gives -1 when it is missing, which would make the loop below endless.
    const int ici = agenda->findData(m_agenda);
    QVERIFY(ici >= 0);
    // One arrow key at a time towards the wanted entry, as a user would: from entry 0 to entry 2,
    // two times Down.
    while (agenda->currentIndex() != ici)
        QTest::keyClick(agenda, agenda->currentIndex() < ici ? Qt::Key_Down : Qt::Key_Up);
    // Typed a second time: keyClicks adds to what the field holds, so the password is right only
    // if the dialog emptied the field after the first try.
    taper("motDePasse", QString::fromLatin1(MotDePasse));
    QTest::mouseClick(relier, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialogue->etat().contains(QStringLiteral("est relié à")), 30000);
    QVERIFY2(dialogue->etat().contains(m_agenda), qPrintable(dialogue->etat()));
    // Once connected, the fields are shown but cannot be edited until the account is removed.
    QVERIFY(!dialogue->findChild<QLineEdit *>(QStringLiteral("motDePasse"))->isEnabled());
    QTRY_VERIFY(semainier->toolTip().startsWith(QStringLiteral("Dernière synchronisation : ")));
    QVERIFY(secretsGardes().contains(QString::fromLatin1(MotDePasse)));

    // Removing from the dialog must do what compte --retirer does: fields open again, keyring
    // empty and the planner with nothing to tell.
    QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("retirer")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialogue->etat().startsWith(QStringLiteral("Compte retiré")), 30000);
    QVERIFY(dialogue->findChild<QLineEdit *>(QStringLiteral("adresse"))->isEnabled());
    QVERIFY(secretsGardes().isEmpty());
    QTRY_COMPARE(semainier->toolTip(), QString());
}

void TestSynchro::dialogueDuCompteGardeSesChamps_data()
{
    // True when the calendar's name is typed and the connection goes through; false when it is
    // left out and the account's calendars are listed. The two produce different long texts.
    QTest::addColumn<bool>("agendaNomme");
    QTest::newRow("relié") << true;
    QTest::newRow("agendas du compte listés") << false;
}

// Connected, the dialog says so at length (the book's path, the server, the
// calendar, what the first round did), or lists the account's calendars:
// its fields keep their size and show their text whole, and the status is
// shown whole.
void TestSynchro::dialogueDuCompteGardeSesChamps()
{
    QFETCH(bool, agendaNomme);
    qputenv("PATH", QFileInfo(QStringLiteral(XOL_ICAL)).absolutePath().toUtf8() + ':' + qgetenv("PATH"));
    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QVERIFY(semainier);
    FrmCompte *dialogue = fenetres().afficherCompte(semainier);
    dialogue->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialogue));
    // Includes the edit line inside the calendar's combo box, which has no object name of its own;
    // the failure message below calls it "agenda".
    const QList<QLineEdit *> boites = dialogue->findChildren<QLineEdit *>();
    // The sizes before anything is typed, the reference for the end of the test.
    QHash<QLineEdit *, QSize> tailles;
    for (QLineEdit *boite : boites)
        tailles.insert(boite, boite->size());
    // Takes any widget, since the calendar's name is typed into the combo box and the rest into
    // plain fields.
    const auto taper = [](QWidget *boite, const QString &texte) {
        QVERIFY(boite);
        boite->setFocus();
        QTest::keyClicks(boite, texte);
    };
    taper(dialogue->findChild<QLineEdit *>(QStringLiteral("adresse")),
          QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()));
    taper(dialogue->findChild<QLineEdit *>(QStringLiteral("utilisateur")), Utilisateur);
    taper(dialogue->findChild<QLineEdit *>(QStringLiteral("motDePasse")), QString::fromLatin1(MotDePasse));
    auto *agenda = dialogue->findChild<QComboBox *>(QStringLiteral("agenda"));
    if (agendaNomme)
        taper(agenda, m_agenda);
    auto *relier = dialogue->findChild<QPushButton *>(QStringLiteral("relier"));
    QTest::mouseClick(relier, Qt::LeftButton);
    // Each case has its own end: the text saying that the book is connected, or the list filled
    // and the button usable again.
    if (agendaNomme)
        QTRY_VERIFY_WITH_TIMEOUT(dialogue->etat().contains(QStringLiteral("est relié à")), 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(agenda->count() >= 2 && relier->isEnabled(), 30000);
    auto *etat = dialogue->findChild<QLabel *>(QStringLiteral("etat"));
    // With word wrap the height needed depends on the width: this is what heightForWidth gives and
    // what the label's real height is compared with.
    QVERIFY(etat && etat->wordWrap());
    // What the first round did, on lines of their own.
    if (agendaNomme)
        QVERIFY2(etat->text().count(QLatin1Char('\n')) >= 1, qPrintable(etat->text()));
    // Once the dialog has laid itself out again.
    QTRY_VERIFY2(etat->height() >= etat->heightForWidth(etat->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(etat->height()).arg(etat->heightForWidth(etat->width()))));
    // A long status needs room, and the layout must find it by growing the dialog and not by
    // squeezing the fields: none may be narrower or lower than at the start.
    for (QLineEdit *boite : boites) {
        const QString nom = boite->objectName().isEmpty() ? QStringLiteral("agenda") : boite->objectName();
        QVERIFY2(boite->width() >= tailles.value(boite).width() && boite->height() >= tailles.value(boite).height(),
                 qPrintable(QStringLiteral("%1 : %2x%3").arg(nom).arg(boite->width()).arg(boite->height())));
        // The width of the text in the field's own font must fit between its borders, so that the
        // address can be read without scrolling.
        QVERIFY2(boite->fontMetrics().horizontalAdvance(boite->text()) <= boite->contentsRect().width(),
                 qPrintable(nom));
    }
}

void TestSynchro::rienNaChangeLeServeurNEstPasListe()
{
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    // Connecting runs the first round, so the two sides are level when the next one starts.
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    // Nothing moved: the calendar's tag alone is asked for.
    const Sortie calme = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(calme.code == 0 && calme.texte.contains(QStringLiteral("Rien n'a changé")), qPrintable(calme.texte));
    // A change on the server moves its tag: the round runs and brings it.
    ecrire(m_autre->filePath(QStringLiteral("agenda/garage.ics")),
           evenement(QStringLiteral("garage-telephone"), QStringLiteral("20261219T100000"), QStringLiteral("Garage")));
    synchroniserAutre();
    // The book has not moved since, so the server's tag is the only thing that can make this round
    // do its work.
    const Sortie serveur = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(serveur.code == 0 && !serveur.texte.contains(QStringLiteral("Rien n'a changé")), qPrintable(serveur.texte));
    QCOMPARE(titresCarnet(), QStringList({"Dentiste", "Garage"}));
    // A change in the book: the round runs and takes it up.
    m_carnet->ajouter({QStringLiteral("2026-12-19"), QStringLiteral("11:00:00"), QStringLiteral("Notaire")});
    // The opposite case: the server is unchanged and the book is not, so the tag alone must not
    // end the round early.
    const Sortie carnet = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(carnet.code == 0 && !carnet.texte.contains(QStringLiteral("Rien n'a changé")), qPrintable(carnet.texte));
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList({"Dentiste", "Garage", "Notaire"}));
    // The previous round's own sending changed the calendar on the server. Its tag must have been
    // noted after that, or this round would take Xol's own change for a new one.
    QVERIFY(xolIcal({QStringLiteral("synchroniser")}).texte.contains(QStringLiteral("Rien n'a changé")));
}


void TestSynchro::serveurLentPasInjoignable_data()
{
    // How the server behaves, whether the failure must count as too slow, and the exact message;
    // an empty one stands for any message that does not speak of time.
    QTest::addColumn<QString>("serveur");
    QTest::addColumn<bool>("tropLong");
    QTest::addColumn<QString>("raison");
    // A server busy listing thousands of events for others keeps the
    // connection open and says nothing: slow, not unreachable.
    QTest::newRow("muet") << "muet" << true << "le serveur ne répond pas dans les temps (1 s).";
    // A connection accepted and then cut, and below it a port where nobody listens: both fail at
    // once and are not a matter of slowness.
    QTest::newRow("raccroche") << "raccroche" << false << "";
    QTest::newRow("personne") << "personne" << false << "";
}

void TestSynchro::serveurLentPasInjoignable()
{
    QFETCH(QString, serveur);
    QFETCH(bool, tropLong);
    QFETCH(QString, raison);
    QTcpServer ecoute;
    QVERIFY(ecoute.listen(QHostAddress::LocalHost));
    // Kept now, because a closed server no longer gives its port.
    const quint16 port = ecoute.serverPort();
    // The silent one keeps each connection open (the server owns it) and says nothing.
    connect(&ecoute, &QTcpServer::newConnection, this, [&] {
        // Takes every waiting connection. In the silent case nothing else is done: the sockets
        // belong to ecoute and stay open until the end of the test.
        while (QTcpSocket *s = ecoute.nextPendingConnection())
            if (serveur == QLatin1String("raccroche"))
                s->abort();
    });
    // Closed after the port was noted: the address is valid, but connections to it are refused.
    if (serveur == QLatin1String("personne"))
        ecoute.close();
    // A limit of 800 ms keeps the test short; the expected message gives it as 1 s.
    const ProprietesDav p = ProprietesDav::demander(QUrl(QStringLiteral("http://127.0.0.1:%1/agenda/").arg(port)),
                                                    Utilisateur, MotDePasse, QString(), 800);
    // Status 0 in all three cases, as no HTTP answer came. Only tropLong tells the silent server
    // from the others.
    QCOMPARE(p.statut, 0);
    QCOMPARE(p.tropLong, tropLong);
    QVERIFY2(!p.erreur.isEmpty(), "no reason given");
    if (!raison.isEmpty())
        QCOMPARE(p.erreur, raison);
    else
        QVERIFY2(!p.erreur.contains(QStringLiteral("dans les temps")), qPrintable(p.erreur));
}

void TestSynchro::etiquetteDemandeeEtGardee_data()
{
    QTest::addColumn<QStringList>("donnees");  // the tags the server gives
    QTest::addColumn<QByteArray>("etiquette");
    QTest::addColumn<QList<QByteArray>>("demandees");  // the tag asked by each request, in turn
    // The server has both tags, yet one request is enough: the ctag is asked first, and having it
    // ends the search.
    QTest::newRow("ctag et jeton") << QStringList{"ctag", "jeton"} << QByteArray("ctag:c-17")
                                   << QList<QByteArray>{"getctag"};
    QTest::newRow("ctag seul") << QStringList{"ctag"} << QByteArray("ctag:c-17") << QList<QByteArray>{"getctag"};
    // Without a ctag a second request asks for the sync-token. The tag kept begins with its kind,
    // "ctag:" or "jeton:", so that values of the two kinds cannot be taken for one another.
    QTest::newRow("serveur sans ctag") << QStringList{"jeton"} << QByteArray("jeton:http://serveur/ns/sync/t-4")
                                       << QList<QByteArray>{"getctag", "sync-token"};
    // Neither tag: both requests are made, and the empty tag is not an error, since the properties
    // are still read.
    QTest::newRow("aucune") << QStringList{} << QByteArray() << QList<QByteArray>{"getctag", "sync-token"};
}

void TestSynchro::etiquetteDemandeeEtGardee()
{
    QFETCH(QStringList, donnees);
    QFETCH(QByteArray, etiquette);
    QFETCH(QList<QByteArray>, demandees);
    // A server that answers each request with what it was asked among the
    // tags it has, and keeps what it was asked.
    QTcpServer ecoute;
    QVERIFY(ecoute.listen(QHostAddress::LocalHost));
    QList<QByteArray> demandes;
    connect(&ecoute, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = ecoute.nextPendingConnection();
        // A buffer for each connection, shared with the slot below and kept as long as the
        // connection: a request may arrive in several pieces.
        auto lu = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [&, s, lu] {
            *lu += s->readAll();
            // The blank line ends the headers. With fin at 200 and a length of 150, the request is
            // complete at 200 + 4 + 150 = 354 bytes; before that the slot returns and waits for
            // the next piece.
            const qsizetype fin = lu->indexOf("\r\n\r\n");
            const auto longueur = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                                      .match(QString::fromLatin1(lu->left(fin)));
            if (fin < 0 || !longueur.hasMatch() || lu->size() - fin - 4 < longueur.captured(1).toInt())
                return;
            // Noted once complete, so one entry is one request however many pieces it came in.
            demandes << *lu;
            QByteArray proprietes;
            // A property is given when it was asked for and the server has it, as a real server
            // would; the second test does the same for the sync-token.
            if (lu->contains("getctag") && donnees.contains(QStringLiteral("ctag")))
                proprietes += "<cs:getctag>c-17</cs:getctag>";
            if (lu->contains("sync-token") && donnees.contains(QStringLiteral("jeton")))
                proprietes += "<d:sync-token>http://serveur/ns/sync/t-4</d:sync-token>";
            // The resource type says collection and calendar, which is what p.calendrier is
            // checked against; the tags found are inserted after it.
            const QByteArray corps = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                                     "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                     "<d:response><d:href>/agenda/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                                     "<c:calendar/></d:resourcetype>"
                + proprietes + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>";
            // The length is counted in bytes from the body itself. The connection closes after the
            // answer, so the next request comes on a new one with an empty buffer;
            // disconnectFromHost first lets the pending bytes go.
            s->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: "
                     + QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n" + corps);
            s->disconnectFromHost();
        });
    });
    // The server lives in this same thread, so demander has to let events be handled while it
    // waits; otherwise its request would get no answer.
    const ProprietesDav p = ProprietesDav::demander(
        QUrl(QStringLiteral("http://127.0.0.1:%1/agenda/").arg(ecoute.serverPort())), Utilisateur, MotDePasse, QString());
    QVERIFY2(p.lue(), qPrintable(p.erreur));
    QVERIFY(p.calendrier);
    QCOMPARE(p.etiquette, etiquette);
    // Radicale makes requests that ask for a sync-token wait for one another:
    // the ctag alone, the sync-token only from a server without one.
    QCOMPARE(demandes.size(), demandees.size());
    // Each request must ask for its own tag and must not mention the other one.
    for (int i = 0; i < demandes.size(); ++i) {
        QVERIFY2(demandes[i].contains(demandees[i]), demandes[i].constData());
        QVERIFY2(!demandes[i].contains(demandees[i] == "getctag" ? "sync-token" : "getctag"), demandes[i].constData());
    }
}

// A book connected by an earlier Xol kept vdirsyncer's status and its last
// round beside the copies of its appointments: its next round moves them
// into the state folder and goes on from them.
void TestSynchro::etatDUnAncienXolDeplaceAuTourSuivant()
{
    // A real account is made first with the present layout, then moved back to the earlier one, so
    // that the files are genuine and only their places are old.
    m_carnet->ajouter({QStringLiteral("2026-12-17"), QStringLiteral("08:00:00"), QStringLiteral("Dentiste")});
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    const CompteSynchro compte(m_carnet->chemin());
    const QDir donnees(compte.dossierDonnees());
    const QDir etat(compte.dossierEtat());
    // The starting point: vdirsyncer's status is in the state folder and not among the data.
    QVERIFY2(etat.exists(QStringLiteral("etat/xol.collections")), qPrintable(etat.path()));
    QVERIFY(!donnees.exists(QStringLiteral("etat")));
    const QDateTime derniere = Synchronisation::etat(m_carnet->chemin()).derniere;
    QVERIFY(derniere.isValid());

    // As the earlier Xol left it.
    for (const QString &nom : {QStringLiteral("etat"), QStringLiteral("derniere.ini")})
        QVERIFY(QDir().rename(etat.filePath(nom), donnees.filePath(nom)));
    // The configuration names the status folder's path, so it has to follow the move. The check
    // that the path is there comes first, since replacing a text that is absent does nothing and
    // says nothing.
    QByteArray configuration = contenuFichier(compte.configurationVdirsyncer());
    QVERIFY(configuration.contains(etat.path().toUtf8()));
    configuration.replace(etat.path().toUtf8(), donnees.path().toUtf8());
    ecrire(compte.configurationVdirsyncer(), configuration);
    // Even before any round, the time of the last one must be found in its old place.
    QCOMPARE(Synchronisation::etat(m_carnet->chemin()).derniere, derniere);

    QTest::qWait(1100);  // the last round is noted to the second
    // An ordinary round: the move is made by it, with no command of its own.
    const Sortie tour = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(tour.code == 0, qPrintable(tour.texte));
    // With its status lost, vdirsyncer would start from nothing. The round must go on from the old
    // one and bring nothing back into the book.
    QVERIFY2(!tour.texte.contains(QStringLiteral("Vers le carnet : 1")), qPrintable(tour.texte));
    QCOMPARE(titresCarnet(), QStringList{QStringLiteral("Dentiste")});
    // Moved and not copied: present in the new place and gone from the old one, for the status as
    // for the note of the last round.
    QVERIFY(etat.exists(QStringLiteral("etat/xol.collections")));
    QVERIFY(!donnees.exists(QStringLiteral("etat")));
    QVERIFY(!donnees.exists(QStringLiteral("derniere.ini")));
    // Strictly later, which the wait above makes possible: two rounds within one second would show
    // the same time.
    QVERIFY(Synchronisation::etat(m_carnet->chemin()).derniere > derniere);
    QVERIFY(contenuFichier(compte.configurationVdirsyncer()).contains(etat.path().toUtf8()));
}

// A book connected by an earlier Xol: its password kept by secret-tool
// (service xol, compte ID) and fetched by vdirsyncer with secret-tool. Its
// next round reads it once, keeps it through the keyring's library and
// forgets the old entry; vdirsyncer now asks xol-ical for it.
void TestSynchro::motDePasseDUnAncienXolRepris()
{
    m_carnet->ajouter({QStringLiteral("2026-12-17"), QStringLiteral("08:00:00"), QStringLiteral("Dentiste")});
    QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
    const CompteSynchro compte(m_carnet->chemin());
    const auto secretTool = [this](const QStringList &arguments, const QByteArray &entree = {}) {
        return lancer(QStringLiteral("secret-tool"), arguments, environnement(), entree);
    };
    // The two sets of attributes under which the same password can be found. They differ, so an
    // old and a new entry can exist side by side and each can be checked alone.
    const QStringList ancien{QStringLiteral("service"), QStringLiteral("xol"), QStringLiteral("compte"), compte.id()};
    const QStringList nouveau{QStringLiteral("server"), QStringLiteral("xol"), QStringLiteral("user"), compte.id()};
    // Shows that the account as made now uses the new attributes, before the entry is exchanged
    // for an old one.
    QCOMPARE(secretTool(QStringList{QStringLiteral("lookup")} + nouveau).texte.toUtf8(), MotDePasse);
    // As the earlier Xol left it.
    QCOMPARE(secretTool(QStringList{QStringLiteral("clear")} + nouveau).code, 0);
    // The password goes to secret-tool by standard input, as with xol-ical, and not among its
    // arguments.
    QCOMPARE(secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=Xol")} + ancien, MotDePasse).code,
             0);
    QByteArray configuration = contenuFichier(compte.configurationVdirsyncer());
    // The command vdirsyncer runs to obtain the password, as the configuration writes it: this
    // build's xol-ical, its mot-de-passe command and the account's ID. It is looked for here and
    // again after the round.
    const QByteArray commande = "[\"command\", \"" + QByteArray(XOL_ICAL) + "\", \"mot-de-passe\", \""
                                + compte.id().toUtf8() + "\"]";
    QVERIFY2(configuration.contains(commande), configuration.constData());
    configuration.replace(commande, "[\"command\", \"secret-tool\", \"lookup\", \"service\", \"xol\", \"compte\", \""
                                        + compte.id().toUtf8() + "\"]");
    ecrire(compte.configurationVdirsyncer(), configuration);
    // Something to send: without it the round could end at "nothing changed" and never have
    // vdirsyncer ask for the password.
    m_carnet->ajouter({QStringLiteral("2026-12-18"), QStringLiteral("09:00:00"), QStringLiteral("Banque")});

    const Sortie tour = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(tour.code == 0, qPrintable(tour.texte));
    // The password is now under the new attributes and the old entry is gone: lookup ends with 1
    // when it finds nothing.
    QCOMPARE(secretTool(QStringList{QStringLiteral("lookup")} + nouveau).texte.toUtf8(), MotDePasse);
    QCOMPARE(secretTool(QStringList{QStringLiteral("lookup")} + ancien).code, 1);
    QVERIFY(contenuFichier(compte.configurationVdirsyncer()).contains(commande));
    // The round did its work as well: both appointments reached the server through the password
    // taken over.
    synchroniserAutre();
    QCOMPARE(titres(m_autre->filePath(QStringLiteral("agenda"))), QStringList({"Banque", "Dentiste"}));
}

void TestSynchro::lesTachesDuServeurRestentLa_data()
{
    QTest::addColumn<bool>("ancienne");
    QTest::newRow("relié maintenant") << false;
    // A book connected by an earlier Xol, whose vdirsyncer listed everything.
    QTest::newRow("configuration d'avant") << true;
}

void TestSynchro::lesTachesDuServeurRestentLa()
{
    QFETCH(bool, ancienne);
    // A phone's task beside an appointment on the server.
    const QByteArray tache = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telephone//FR\r\nBEGIN:VTODO\r\n"
                             "UID:tache-telephone\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Rappeler le garage\r\n"
                             "END:VTODO\r\nEND:VCALENDAR\r\n";
    // Sent by the second device before the book is connected, so the first round already meets the
    // task.
    ecrire(m_autre->filePath(QStringLiteral("agenda/tache.ics")), tache);
    ecrire(m_autre->filePath(QStringLiteral("agenda/garage.ics")),
           evenement(QStringLiteral("garage-telephone"), QStringLiteral("20261219T100000"), QStringLiteral("Garage")));
    synchroniserAutre();
    const CompteSynchro compte(m_carnet->chemin());
    // The earlier configuration is obtained by connecting normally and then taking out the line
    // that limits the listing to events.
    if (ancienne) {
        QVERIFY(connecter({QStringLiteral("--collection"), m_agenda}).code == 0);
        QFile f(compte.configurationVdirsyncer());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray texte = f.readAll();
        f.close();
        // If the line were not there, the replacement would change nothing and both rows would
        // test the same thing.
        QVERIFY(texte.contains("item_types = [\"VEVENT\"]\n"));
        ecrire(compte.configurationVdirsyncer(), texte.replace("item_types = [\"VEVENT\"]\n", ""));
        // Something new on the server, for the round to list it.
        ecrire(m_autre->filePath(QStringLiteral("agenda/notaire.ics")),
               evenement(QStringLiteral("notaire-telephone"), QStringLiteral("20261220T110000"), QStringLiteral("Notaire")));
        synchroniserAutre();
    }
    // A new account runs its first round while connecting; the older one is already connected and
    // needs a round of its own.
    const Sortie s = ancienne ? xolIcal({QStringLiteral("synchroniser")}) : connecter({QStringLiteral("--collection"), m_agenda});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    // The older configuration had "Garage" from its connection and receives "Notaire" now; the new
    // one has only "Garage". The task is in neither.
    QCOMPARE(titresCarnet(), ancienne ? QStringList({"Garage", "Notaire"}) : QStringList{"Garage"});
    // The task is not brought into the book's folder (where each round would
    // report it as no appointment), and stays on the server as it was.
    QVERIFY2(!s.texte.contains(QStringLiteral("tache.ics")), qPrintable(s.texte));
    // Checked in the files and not only in the messages: no task may be in the folder that
    // vdirsyncer shares with the book.
    QVERIFY(fichiersContenant(compte.vdir(), "VTODO").isEmpty());
    // A round that sends: a task absent from the local folder must not be taken for one deleted
    // there, which would remove it from the server.
    m_carnet->ajouter({QStringLiteral("2026-12-21"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    const Sortie envoi = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(envoi.code == 0, qPrintable(envoi.texte));
    synchroniserAutre();
    // Compared byte for byte. Had the server lost or rewritten the task, the second device's round
    // would have deleted or changed its own copy.
    QCOMPARE(contenuFichier(m_autre->filePath(QStringLiteral("agenda/tache.ics"))), tache);
    QVERIFY(titres(m_autre->filePath(QStringLiteral("agenda"))).contains(QStringLiteral("Dentiste")));
}

void TestSynchro::echecDitSurLeBureauQuand_data()
{
    // Each round: "F5" or "auto", "échec" or "réussi", its minute; and what
    // the desktop is told after it ("" for nothing).
    QTest::addColumn<QStringList>("tours");
    // One entry for each round, in the same order: the test reads both lists with one index.
    QTest::addColumn<QStringList>("avis");
    const QString f5 = QStringLiteral("Synchronisation impossible");
    const QString heure = QStringLiteral("Synchronisation impossible depuis une heure");
    QTest::newRow("F5 en échec, chaque fois") << QStringList{"F5 échec 0", "F5 échec 1"} << QStringList{f5, f5};
    QTest::newRow("F5 réussi") << QStringList{"F5 réussi 0"} << QStringList{""};
    // 59 minutes after the first failure is still too early, so nothing is said at all.
    QTest::newRow("automatiques, moins d'une heure")
        << QStringList{"auto échec 0", "auto échec 30", "auto échec 59"} << QStringList{"", "", ""};
    // At 60 the hour is reached exactly and is told; at 90 it has already been told. F5 at 95
    // speaks for itself without allowing the automatic ones to repeat, so 200 stays silent.
    QTest::newRow("automatiques, une heure, dit une fois")
        << QStringList{"auto échec 0", "auto échec 60", "auto échec 90", "F5 échec 95", "auto échec 200"}
        << QStringList{"", heure, "", f5, ""};
    // The success at 50 ends the first series and the hour starts again at 70: 129 - 70 = 59 is
    // too early, 130 - 70 = 60 is told.
    QTest::newRow("une réussite remet à zéro")
        << QStringList{"auto échec 0", "auto réussi 50", "auto échec 70", "auto échec 129", "auto échec 130"}
        << QStringList{"", "", "", "", heure};
    // Told at 61, then a success at 62 allows it to be told again: a new series begins at 63 and
    // 123 - 63 = 60.
    QTest::newRow("redit après une réussite")
        << QStringList{"auto échec 0", "auto échec 61", "auto réussi 62", "auto échec 63", "auto échec 123"}
        << QStringList{"", heure, "", "", heure};
}

void TestSynchro::echecDitSurLeBureauQuand()
{
    QFETCH(QStringList, tours);
    QFETCH(QStringList, avis);
    // One object for all the rounds of a row: it remembers since when they fail and whether that
    // was told. The time is an argument, so hours pass here without waiting.
    AvisSynchro decision;
    const QDateTime debut(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    const QString raison = QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe.");
    for (int i = 0; i < tours.size(); ++i) {
        // "F5 échec 95" gives who asked, the result and the minute.
        const QStringList tour = tours[i].split(QLatin1Char(' '));
        // An empty reason stands for a successful round. The minute is counted from nine o'clock:
        // 95 is 5700 seconds later, 10:35.
        const auto dit = decision.finDeTour(tour[0] == QLatin1String("F5"),
                                            tour[1] == QStringLiteral("échec") ? raison : QString(),
                                            debut.addSecs(tour[2].toInt() * 60));
        // No notice counts as an empty title, which is how the table writes silence.
        QCOMPARE(dit ? dit->resume : QString(), avis[i]);
        if (dit) {
            // The text begins with the round's own reason and goes on to reassure the user about
            // the appointments.
            QVERIFY2(dit->corps.startsWith(raison), qPrintable(dit->corps));
            QVERIFY2(dit->corps.contains(QStringLiteral("Rien n'est perdu")), qPrintable(dit->corps));
        }
    }
}

// F5 on a book whose server is down: the round's reason on the desktop, once,
// through the session bus's notification service (python3-dbusmock's, which
// records every call).
void TestSynchro::f5SurUnServeurArreteLeDitSurLeBureau()
{
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QProcess notifications;
    lieAuTest(notifications);
    notifications.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The mock takes the place of the desktop's notification service on the private bus; its
    // template provides the methods, and the parameters say which capabilities it declares.
    notifications.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                         QStringLiteral("notification_daemon"), QStringLiteral("-p"),
                         QStringLiteral("{\"capabilities\": \"body actions\"}")});
    // Being started is not enough: the service can be called only once its name is on the bus.
    QTRY_VERIFY2_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(service),
                              "python3-dbusmock's notification daemon (scripts/dependances.sh installs it)", 10000);
    // Each call's arguments, without its moment.
    const auto appels = [&service](const QString &methode) {
        // The recorded calls begin with the moment they were received; it is removed so that the
        // indexes below are those of the method's arguments.
        QList<QVariantList> liste = appelsEnregistres(service, QStringLiteral("/org/freedesktop/Notifications"), methode);
        for (QVariantList &appel : liste)
            appel.removeFirst();
        return liste;
    };

    // A server of its own, the book connected to it, then stopped: its port is closed.
    Radicale arrete;
    // A server apart, so that stopping it does not disturb the suite's own.
    QVERIFY2(arrete.demarrer(environnement(), Utilisateur + QLatin1Char(':') + QString::fromLatin1(MotDePasse)),
             qPrintable(arrete.erreur));
    arrete.creerAgenda(Utilisateur, QStringLiteral("perso"), QStringLiteral("Perso"));
    // The first round succeeds during this command, so the failure to come is a change of state
    // and not a bad account.
    const Sortie compte = xolIcal({QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(arrete.port()),
                                   Utilisateur, QStringLiteral("--mot-de-passe-entree"), QStringLiteral("--collection"),
                                   QStringLiteral("perso")},
                                  MotDePasse + "\n");
    QVERIFY2(compte.code == 0, qPrintable(compte.texte));
    // Stopped before the planner opens, so that the round asked with F5 finds the port closed.
    arrete.arreter();

    qputenv("PATH", QFileInfo(QStringLiteral(XOL_ICAL)).absolutePath().toUtf8() + ':' + qgetenv("PATH"));
    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QVERIFY(semainier);
    // The account's first round ran while the server was up.
    QTRY_VERIFY2_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Dernière synchronisation : ")),
                              qPrintable(semainier->toolTip()), 10000);
    // Nothing has been asked of the notification service so far: opening the planner alone must
    // not announce anything.
    QVERIFY(appels(QStringLiteral("GetCapabilities")).isEmpty());

    semainier->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(semainier));
    QTest::keyClick(semainier, Qt::Key_F5);
    // The planner shows the failure first; the desktop's notice is then waited for separately.
    QTRY_VERIFY2_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Synchronisation impossible : ")),
                              qPrintable(semainier->toolTip()), 30000);
    // One call and not two: the same failure must not be told again for the same F5.
    QTRY_COMPARE_WITH_TIMEOUT(appels(QStringLiteral("Notify")).size(), 1, 10000);
    const QVariantList notify = appels(QStringLiteral("Notify")).first();
    // The reason as the round left it on disk, the common source for the notice and the tooltip.
    const QString raison = Synchronisation::etat(m_carnet->chemin()).erreur;
    QVERIFY2(raison.contains(QStringLiteral("injoignable")), qPrintable(raison));
    // Positions in Notify's arguments: 0 the application's name, 3 the title, 4 the text, 5 the
    // actions and 7 the delay.
    QCOMPARE(notify.value(0).toString(), QStringLiteral("Xol"));
    QCOMPARE(notify.value(3).toString(), QStringLiteral("Synchronisation impossible"));
    // The round's own words say that nothing is lost.
    QCOMPARE(notify.value(4).toString(), raison);
    QVERIFY2(raison.contains(QStringLiteral("rien n'est perdu")), qPrintable(raison));
    // A notice, not a reminder: no snooze, the server's own delay.
    QCOMPARE(notify.value(5).toStringList(), QStringList());
    QCOMPARE(notify.value(7).toInt(), -1);
    // Tooltip and notice give the same reason, so the user reads one explanation in both places.
    QCOMPARE(semainier->toolTip(), QStringLiteral("Synchronisation impossible : ") + raison);

    // The name must have left the bus before the test ends, so that nothing after it speaks to
    // this service.
    notifications.kill();
    notifications.waitForFinished();
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service));
}

QTEST_MAIN(TestSynchro)
#include "test_synchro.moc"
