// SPDX-License-Identifier: GPL-3.0-or-later
// A book's account against servers that misbehave: one that redirects to
// http on another address, answers without end or a byte at a time, knows
// no WebDAV access control; a Radicale of the test's own (htpasswd, a rights
// file, its log read for failed logins); a book whose path holds a newline.
// GNOME Keyring on the test's private session bus as the Secret Service.
#include "synchro/comptesynchro.h"
#include "synchro/proprietesdav.h"
#include "synchro/synchronisation.h"
#include "synchro/vdirsyncer.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <sys/stat.h>

using namespace ServeurTest;

namespace {

// Both alice and carol get this password in Radicale's htpasswd, and connecter uses it by default,
// so a test that wants a refused login has to pass another one explicitly.
const QByteArray MotDePasse = "mot-de-passe-de-test-5528";

// A hostile server of tests/serveurs/hostile.py, stopped with the test.
class Hostile
{
public:
    // The wait after the kill lets the server end before the members go. The process is declared
    // after the folder, so it is destroyed first and the folder holding its journal is removed
    // last.
    ~Hostile()
    {
        m_processus.kill();
        m_processus.waitForFinished(5000);
    }
    // Returns true only once the script has announced itself with "pret" on its standard output,
    // so a test may send requests as soon as this succeeds. The mode chooses the misbehaviour;
    // "plus" goes last on the command line, for options that only some modes need, such as the
    // redirection's target and the certificate.
    bool demarrer(const QProcessEnvironment &env, const QString &hote, const QString &mode,
                  const QStringList &plus = {})
    {
        m_port = portLibre();
        lieAuTest(m_processus);
        m_processus.setProcessEnvironment(env);
        // Only the error channel is forwarded to the test's own output. Standard output stays
        // readable here, so a Python traceback shows up in the test's log and is never taken for
        // the "pret" line.
        m_processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processus.start(QStringLiteral("/usr/bin/python3"),
                          QStringList{QStringLiteral(XOL_SOURCES "/tests/serveurs/hostile.py"), QStringLiteral("--hote"),
                                      hote, QStringLiteral("--port"), QString::number(m_port),
                                      QStringLiteral("--mode"), mode, QStringLiteral("--journal"), journal()}
                              + plus);
        return m_processus.waitForReadyRead(AttenteMs) && m_processus.readAll().startsWith("pret");
    }
    int port() const { return m_port; }
    QString journal() const { return m_dossier.filePath(QStringLiteral("journal")); }
    // Read again from disk at each call, so a test can take a count, run a round and compare. An
    // empty result is how the tests establish that nothing was sent to this server.
    QByteArray requetes() const { return contenuFichier(journal()); }

private:
    QTemporaryDir m_dossier;
    QProcess m_processus;
    int m_port = 0;
};

// ProprietesDav asked on a thread of its own: a request that never ends
// fails the test instead of holding it.
ProprietesDav demanderBorne(const QUrl &adresse, int limiteMs, bool &fini)
{
    ProprietesDav p;
    // The request runs in a lambda that writes into p, and fini tells the caller whether the
    // thread ended in time. Callers check fini before they look at any property.
    std::unique_ptr<QThread> fil(QThread::create(
        [&] { p = ProprietesDav::demander(adresse, QStringLiteral("alice"), MotDePasse, {}, limiteMs); }));
    fil->start();
    // The bound is well above the request's own limit, so that limit has room to act first: 6000
    // ms gives 28000 ms here, and 10000 ms gives 40000 ms.
    fini = fil->wait(QDeadlineTimer(limiteMs * 3 + 10000));
    if (!fini)
        fil.release();  // left running: the test fails and ends
    return p;
}

} // namespace

// The tests share one Radicale, one keyring and one HOME, while each has books of its own. What a
// round sends to a calendar may still be there for the next test, since cleanup does no more than
// run "compte --retirer" on the books. A new test should therefore not count on alice/perso being
// empty, and must leave alice/bureau and carol/réunions as the last two tests expect them.
class TestServeurHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void redirectionVersUneAutreAdresseRefusee();
    void adresseGardeeAilleursRefuseeAvantLaSynchronisation();
    void cheminAvecSautDeLigneDansLaConfiguration();
    void reponseSansFinOuGoutteAGoutteBornee_data();
    void reponseSansFinOuGoutteAGoutteBornee();
    void vdirsyncerBorneEnMemoire();
    void echecsDitsEnFrancais_data();
    void echecsDitsEnFrancais();
    void droitsInconnusPermettentDEcrire();
    void ecritureRefuseeSansDroitsDitsPasseEnLecture();
    void dossiersDuCompteFermesAuxAutres();
    void unMotDePasseFauxUnSeulEchecDeConnexion();
    void agendaRelieParSonAdresseSaitQuIlEstEnLecture();
    void agendaAuNomAccentue();

private:
    QProcessEnvironment environnement() const;
    Sortie xolIcal(const QString &carnet, const QStringList &arguments, const QByteArray &entree = {}) const;
    Sortie connecter(const QString &carnet, const QString &utilisateur, const QStringList &plus = {},
                     const QString &url = {}, const QByteArray &motDePasse = MotDePasse) const;

    // Holds what lies outside the test's HOME: the rights file, Radicale's log, the certificate
    // and its key, and the folder whose name has newlines.
    QTemporaryDir m_dehors;
    // Empty until preparerSuite has run in initTestCase. environnement() is built from it, so no
    // program may be started before that.
    QString m_home;
    QProcess m_trousseau;
    Radicale m_serveur;
    QString m_certificat, m_cle;
    // A test adds its book before connecting it, not after: a failed check leaves the test
    // function at once, and cleanup still has to find the book.
    QStringList m_carnets;  // every book connected, undone at cleanup
};

QProcessEnvironment TestServeurHostile::environnement() const
{
    return environnementDe(m_home);
}

// Runs the command-line program to its end, with the book's option placed before the command and
// its arguments. Tests go through it rather than calling the classes, so the exit code and the
// French text are those a user would get.
Sortie TestServeurHostile::xolIcal(const QString &carnet, const QStringList &arguments, const QByteArray &entree) const
{
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), carnet} + arguments, environnement(),
                  entree);
}

// The password goes through standard input, ended by a newline, and so does not appear among the
// process's arguments. For carol and alice's calendar the command reads: compte, the calendar's
// address, carol, --mot-de-passe-entree, then whatever "plus" adds.
Sortie TestServeurHostile::connecter(const QString &carnet, const QString &utilisateur, const QStringList &plus,
                                     const QString &url, const QByteArray &motDePasse) const
{
    // An empty url means the root of the test's own Radicale, from which the calendar has to be
    // discovered or chosen with --collection. A url given by the test is used as it stands and may
    // name a calendar directly.
    const QString adresse = url.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()) : url;
    return xolIcal(carnet,
                   QStringList{QStringLiteral("compte"), adresse, utilisateur, QStringLiteral("--mot-de-passe-entree")}
                       + plus,
                   motDePasse + "\n");
}

void TestServeurHostile::initTestCase()
{
    // HOME is the test's own folder, beside its XDG folders.
    const QString pret = preparerSuite({QStringLiteral("vdirsyncer"), QStringLiteral("secret-tool"),
                                        QStringLiteral("gnome-keyring-daemon"), QStringLiteral("openssl"),
                                        QStringLiteral("radicale")},
                                       m_home);
    // preparerSuite answers with a reason, and an empty one means ready. A failure here in
    // initTestCase keeps all the tests from running.
    QVERIFY2(pret.isEmpty(), qPrintable(pret));
    // The keyring has to answer before the first account is connected, because the account's
    // password is looked up there. It gets the same environment as the programs run later, so that
    // they meet on the same session.
    QVERIFY2(demarrerTrousseau(m_trousseau, environnement()), "gnome-keyring-daemon ne répond pas");

    // alice owns her calendars; carol may read alice's "bureau" alone.
    const QString droits = m_dehors.filePath(QStringLiteral("droits"));
    // The path asked for is matched against each section with {user} replaced by the login. For
    // carol on alice/bureau, [racine] wants an empty path, [principal] wants "carol" and [siens]
    // wants "carol/" and a name, so only [lecture] fits and gives r without w. For carol on
    // alice/perso no section fits, and she gets nothing.
    ecrire(droits, "[racine]\nuser: .+\ncollection:\npermissions: R\n\n"
                   "[principal]\nuser: .+\ncollection: {user}\npermissions: RW\n\n"
                   "[siens]\nuser: .+\ncollection: {user}/[^/]+\npermissions: rw\n\n"
                   "[lecture]\nuser: carol\ncollection: alice/bureau\npermissions: r\n");
    // The rights file and the log are set before demarrer, since Radicale takes them when it
    // starts. The log is read later to count failed logins.
    m_serveur.droits = droits;
    m_serveur.journal = m_dehors.filePath(QStringLiteral("radicale.log"));
    // The marker %1 stands twice in the text and a single arg() fills both places, which gives two
    // htpasswd lines with the same password.
    QVERIFY2(m_serveur.demarrer(environnement(), QStringLiteral("alice:%1\ncarol:%1").arg(QString::fromLatin1(MotDePasse))),
             qPrintable(m_serveur.erreur));
    // This calendar has to stay without appointments on Radicale: the test of carol's read-only
    // access takes an empty folder as proof that nothing was sent. The other tests that name
    // alice/bureau ask a hostile server, not this one.
    m_serveur.creerAgenda(QStringLiteral("alice"), QStringLiteral("bureau"), QStringLiteral("Bureau"));
    m_serveur.creerAgenda(QStringLiteral("alice"), QStringLiteral("perso"), QStringLiteral("Perso"));
    m_serveur.creerAgenda(QStringLiteral("carol"), QStringLiteral("réunions"), QStringLiteral("Réunions"));

    m_certificat = m_dehors.filePath(QStringLiteral("cert.pem"));
    m_cle = m_dehors.filePath(QStringLiteral("cle.pem"));
    // The same certificate serves both sides of the https test: the hostile server presents it,
    // and the account is given it with --certificat. Here too, an empty text means success.
    const QString certificat = creerCertificat(m_certificat, m_cle, environnement());
    QVERIFY2(certificat.isEmpty(), qPrintable(certificat));
}

void TestServeurHostile::cleanup()
{
    // Runs after each test and each data row, failed ones included. The result is not checked,
    // because a test may have ended before its book was ever connected.
    for (const QString &carnet : std::as_const(m_carnets))
        xolIcal(carnet, {QStringLiteral("compte"), QStringLiteral("--retirer")});
    // Without this, each later cleanup would again withdraw the books of the tests before it.
    m_carnets.clear();
}

void TestServeurHostile::cleanupTestCase()
{
    // The last cleanup has already withdrawn its accounts by now, so no program still needs the
    // server or the keyring.
    m_serveur.arreter();
    m_trousseau.terminate();
    m_trousseau.waitForFinished(5000);
}

// An https account whose server sends everything to http on another
// address: neither the password nor anything else goes there.
void TestServeurHostile::redirectionVersUneAutreAdresseRefusee()
{
    Hostile ailleurs;
    QVERIFY(ailleurs.demarrer(environnement(), QStringLiteral("127.0.0.2"), QStringLiteral("enregistrer")));
    Hostile serveur;
    QVERIFY(serveur.demarrer(environnement(), QStringLiteral("127.0.0.1"), QStringLiteral("redirection"),
                             {QStringLiteral("--vers"), QStringLiteral("http://127.0.0.2:%1").arg(ailleurs.port()),
                              QStringLiteral("--certificat"), m_certificat, QStringLiteral("--cle"), m_cle}));
    CarnetTest carnet;
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("alice"),
                               {QStringLiteral("--certificat"), m_certificat},
                               QStringLiteral("https://127.0.0.1:%1/").arg(serveur.port()));
    QVERIFY2(s.code != 0, qPrintable(s.texte));
    // Shows that the request got through TLS and reached the redirecting server. Without this
    // check, a connection that failed earlier would also leave the other server's journal empty
    // and prove nothing.
    QVERIFY2(!serveur.requetes().isEmpty(), "le serveur n'a rien reçu");
    QVERIFY2(ailleurs.requetes().isEmpty(), ailleurs.requetes().constData());
    QVERIFY2(s.texte.contains(QStringLiteral("renvoie vers une autre adresse (http://127.0.0.2:%1")
                                  .arg(ailleurs.port())),
             qPrintable(s.texte));
    // A fresh CompteSynchro reads what was kept on disk: the refused attempt must not leave the
    // book half connected.
    QVERIFY(!CompteSynchro(carnet.chemin()).connecte());
}

// A calendar address kept by an earlier discovery that went elsewhere: the
// round refuses it before anything is sent.
void TestServeurHostile::adresseGardeeAilleursRefuseeAvantLaSynchronisation()
{
    CarnetTest carnet;
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("alice"), {QStringLiteral("--collection"),
                                                                          QStringLiteral("perso")});
    // The connection is made to the real Radicale first, because only a successful discovery
    // leaves the collections file that is altered below.
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    Hostile ailleurs;
    QVERIFY(ailleurs.demarrer(environnement(), QStringLiteral("127.0.0.2"), QStringLiteral("enregistrer")));
    const CompteSynchro compte(carnet.chemin());
    const QString collections = QDir(compte.dossierEtat()).filePath(QStringLiteral("etat/xol.collections"));
    QByteArray texte = contenuFichier(collections);
    const QByteArray avant = QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()).toUtf8();
    // The replacement would change nothing, without a word, if the file wrote the address in
    // another form. This check tells that case apart from a round that fails to refuse.
    QVERIFY2(texte.contains(avant), texte.constData());
    texte.replace(avant, QStringLiteral("http://127.0.0.2:%1/").arg(ailleurs.port()).toUtf8());
    ecrire(collections, texte);

    const Sortie round = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(round.code != 0, qPrintable(round.texte));
    QVERIFY2(round.texte.contains(QStringLiteral("à une autre adresse (http://127.0.0.2:%1").arg(ailleurs.port())),
             qPrintable(round.texte));
    QVERIFY2(ailleurs.requetes().isEmpty(), ailleurs.requetes().constData());
}

// Every value of vdirsyncer's configuration quoted: a book's path with
// newlines makes no section of its own.
void TestServeurHostile::cheminAvecSautDeLigneDansLaConfiguration()
{
    // The text has no slash, so it makes a single folder. Copied unquoted into the configuration,
    // it would put "[pair intrus]" at the start of a line, where it reads as a section.
    const QString dossier = m_dehors.filePath(QStringLiteral("a\n[pair intrus]\na = \"x\"\r\nb"));
    QVERIFY(QDir().mkpath(dossier));
    const QString carnet = QDir(dossier).filePath(QStringLiteral("buro.mdb"));
    const Sortie base = lancer(QStringLiteral(XOL_BASE), {carnet}, environnement());
    QVERIFY2(base.code == 0, qPrintable(base.texte));
    m_carnets << carnet;
    const Sortie s = connecter(carnet, QStringLiteral("alice"), {QStringLiteral("--collection"), QStringLiteral("perso")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const QString configuration = QString::fromUtf8(contenuFichier(CompteSynchro(carnet).configurationVdirsyncer()));
    QStringList sections;
    // Splitting on either character alone counts a bare carriage return as a line end too. A
    // "\r\n" pair merely yields an empty piece, which does not start with a bracket. An unquoted
    // path would add "[pair intrus]" to the four sections expected below.
    for (const QString &ligne : configuration.split(QRegularExpression(QStringLiteral("[\r\n]"))))
        if (ligne.startsWith(QLatin1Char('[')))
            sections << ligne;
    QCOMPARE(sections, QStringList({QStringLiteral("[general]"), QStringLiteral("[pair xol]"),
                                    QStringLiteral("[storage xol_carnet]"), QStringLiteral("[storage xol_serveur]")}));
    // Correct sections are not enough: the quoted path must also still lead to the real folder,
    // which a completed round shows.
    const Sortie round = xolIcal(carnet, {QStringLiteral("synchroniser")});
    QVERIFY2(round.code == 0, qPrintable(round.texte));
}

void TestServeurHostile::reponseSansFinOuGoutteAGoutteBornee_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("sans fin") << QStringLiteral("sans-fin");
    QTest::newRow("goutte à goutte") << QStringLiteral("goutte");
}

// An answer bounded in size and in time: neither the memory nor the
// request runs away.
void TestServeurHostile::reponseSansFinOuGoutteAGoutteBornee()
{
    QFETCH(QString, mode);
    Hostile serveur;
    QVERIFY(serveur.demarrer(environnement(), QStringLiteral("127.0.0.1"), mode));
    bool fini = false;
    const ProprietesDav p =
        demanderBorne(QUrl(QStringLiteral("http://127.0.0.1:%1/alice/bureau/").arg(serveur.port())), 6000, fini);
    QVERIFY2(fini, "la demande ne finit pas");
    QVERIFY(!p.lue());
    QVERIFY2(!p.erreur.isEmpty(), "aucune raison donnée");
    // The two rows must fail for different reasons. Bytes that trickle in are stopped by the 6000
    // ms limit, reported through tropLong, while the endless answer has to be named as such in the
    // error's text.
    if (mode == QLatin1String("goutte"))
        QVERIFY2(p.tropLong, qPrintable(p.erreur));
    else
        QVERIFY2(p.erreur.contains(QStringLiteral("sans fin")), qPrintable(p.erreur));
}

// A server whose listing never ends: vdirsyncer stops at its memory bound,
// and the round says why in French.
void TestServeurHostile::vdirsyncerBorneEnMemoire()
{
    CarnetTest carnet({{QStringLiteral("2027-01-12"), QStringLiteral("10:00:00"), QStringLiteral("Dentiste")}});
    m_carnets << carnet.chemin();
    // The calendar is given here by its path on the server, where other tests give its name,
    // "perso".
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("alice"),
                               {QStringLiteral("--collection"), QStringLiteral("/alice/perso/")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    Hostile serveur;
    // The hostile server comes in only after the connection, which needs proper answers to
    // succeed. The round is then the first to meet the endless listing.
    QVERIFY(serveur.demarrer(environnement(), QStringLiteral("127.0.0.1"), QStringLiteral("sans-fin")));
    const CompteSynchro compte(carnet.chemin());
    const QString reglages = QDir(compte.dossierConfiguration()).filePath(QStringLiteral("compte.ini"));
    QByteArray texte = contenuFichier(reglages);
    texte.replace(QStringLiteral(":%1/").arg(m_serveur.port()).toUtf8(), QStringLiteral(":%1/").arg(serveur.port()).toUtf8());
    ecrire(reglages, texte);
    const Sortie round = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(round.code != 0, qPrintable(round.texte));
    QVERIFY2(round.texte.contains(QStringLiteral("vdirsyncer a dépassé la mémoire permise")), qPrintable(round.texte));
}

void TestServeurHostile::echecsDitsEnFrancais_data()
{
    // What vdirsyncer and systemctl print, as they print it.
    QTest::addColumn<QString>("dit");
    // Holds a part of the expected sentence, not always the whole of it, since the test looks for
    // it inside the reason.
    QTest::addColumn<QString>("attendu");
    QTest::newRow("trousseau verrouillé")
        << QStringLiteral("critical: Unknown error occurred: Command '['secret-tool', 'lookup', 'service', 'xol', "
                          "'compte', '0a1b']' returned non-zero exit status 1.\ncritical: Use `-vdebug` to see the "
                          "full traceback.")
        << QStringLiteral("le trousseau ne donne pas le mot de passe de ce compte : il est sans doute verrouillé");
    QTest::newRow("mot de passe vide")
        << QStringLiteral("critical: Empty value for password, this most likely indicates an error.")
        << QStringLiteral("le trousseau ne donne pas le mot de passe");
    QTest::newRow("un côté vidé")
        << QStringLiteral("Syncing xol/perso\nerror: xol/perso: Storage \"xol_serveur\" was completely emptied. If "
                          "you want to delete ALL entries on BOTH sides, then use `vdirsyncer sync --force-delete "
                          "xol/perso`. Otherwise delete the files for xol/perso in your status directory.")
        << QStringLiteral("par prudence, rien n'a été supprimé de l'autre");
    // The last line of this output gives no cause after its colon, so the reason has to come from
    // the MemoryError on the line before.
    QTest::newRow("mémoire") << QStringLiteral("critical: MemoryError\ncritical: Unknown error occurred: ")
                             << QStringLiteral("vdirsyncer a dépassé la mémoire permise");
    // Of the two addresses in the message, the reason must quote the one after the arrow, where
    // the server wanted to send the request.
    QTest::newRow("redirection")
        << QStringLiteral("critical: Unknown error occurred: xol-redirection-refusee https://127.0.0.1:8443/a/ -> "
                          "http://127.0.0.2:8080/a/\ncritical: Use `-vdebug` to see the full traceback.")
        << QStringLiteral("le serveur renvoie vers une autre adresse (http://127.0.0.2:8080/a/)");
    QTest::newRow("minuteur absent") << QStringLiteral("systemctl:Failed to enable unit: Unit file xol-synchro.timer "
                                                       "does not exist.")
                                     << QStringLiteral("le minuteur xol-synchro.timer n'est pas installé");
    QTest::newRow("sans session") << QStringLiteral("systemctl:Failed to connect to bus: No medium found")
                                  << QStringLiteral("le gestionnaire de la session (systemd --user) ne répond pas");
}

void TestServeurHostile::echecsDitsEnFrancais()
{
    QFETCH(QString, dit);
    QFETCH(QString, attendu);
    QString raison;
    // The prefix belongs to this test's data, not to systemctl's output. It selects the function
    // that reads the message, and mid(10) drops its ten characters, so "systemctl:Failed to
    // connect" is passed on as "Failed to connect".
    if (dit.startsWith(QLatin1String("systemctl:")))
        raison = CompteSynchro::raisonMinuterie(dit.mid(10));
    else
        Vdirsyncer::lireEchec(dit, raison);
    QVERIFY2(raison.contains(attendu), qPrintable(raison));
    QVERIFY2(!raison.contains(QLatin1String("error")) && !raison.contains(QLatin1String("Failed")), qPrintable(raison));
}

// A server without WebDAV access control answers the rights in a 404
// propstat: they are unknown, not refused, and the calendar's other
// properties stand.
void TestServeurHostile::droitsInconnusPermettentDEcrire()
{
    Hostile serveur;
    QVERIFY(serveur.demarrer(environnement(), QStringLiteral("127.0.0.1"), QStringLiteral("sans-acl")));
    bool fini = false;
    const ProprietesDav p =
        demanderBorne(QUrl(QStringLiteral("http://127.0.0.1:%1/alice/bureau/").arg(serveur.port())), 10000, fini);
    QVERIFY(fini);
    QVERIFY2(p.lue(), qPrintable(p.erreur));
    QVERIFY(p.calendrier);
    QCOMPARE(p.nomAffiche, QStringLiteral("Bureau"));
    // The label carries its kind before the value, and the quotes that the server puts around the
    // ctag are kept as part of it.
    QCOMPARE(p.etiquette, QByteArray("ctag:\"ctag-1\""));
    // The right to write has three states: true, false and no value, which means unknown. Only the
    // last is accepted here. The value_or merely words the failure message, which is shown when a
    // value is present.
    QVERIFY2(!p.ecriture.has_value(), p.ecriture.value_or(true) ? "écriture permise" : "écriture refusée");
}

// The same server refuses the book's first write: from then on the book is
// read only there, and the next round sends nothing.
void TestServeurHostile::ecritureRefuseeSansDroitsDitsPasseEnLecture()
{
    Hostile serveur;
    QVERIFY(serveur.demarrer(environnement(), QStringLiteral("127.0.0.1"), QStringLiteral("sans-acl")));
    CarnetTest carnet({{QStringLiteral("2027-01-12"), QStringLiteral("10:00:00"), QStringLiteral("Dentiste")}});
    m_carnets << carnet.chemin();
    // Connecting runs the first round, which sends the book's appointment.
    const Sortie refusee = connecter(carnet.chemin(), QStringLiteral("alice"), {},
                                     QStringLiteral("http://127.0.0.1:%1/alice/bureau/").arg(serveur.port()));
    // The text is what counts here; the exit code of this first connection is not checked.
    QVERIFY2(refusee.texte.contains(QStringLiteral("refuse l'accès à cet agenda. Le carnet est désormais en lecture "
                                                   "seule")),
             qPrintable(refusee.texte));
    // Proves that a write was really attempted, so the read-only state checked next follows from
    // the server's refusal and not from rights read beforehand.
    QVERIFY2(serveur.requetes().contains("PUT "), serveur.requetes().constData());
    const CompteSynchro compte(carnet.chemin());
    QVERIFY(compte.reglages().lectureSeule);
    // The journal keeps growing, so the count is taken now and compared after the next round. An
    // equal count means that no new write was sent.
    const qsizetype envois = serveur.requetes().count("PUT ");
    const Sortie suivante = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(suivante.code == 0, qPrintable(suivante.texte));
    QCOMPARE(serveur.requetes().count("PUT "), envois);
    // The refused appointment stays in the book: turning read only must not take away what the
    // user entered.
    QCOMPARE(carnet.nombre(), 1);
}

// What Xol keeps of a book's account, and the copies of its appointments,
// are the user's alone.
void TestServeurHostile::dossiersDuCompteFermesAuxAutres()
{
    CarnetTest carnet({{QStringLiteral("2027-01-12"), QStringLiteral("10:00:00"), QStringLiteral("Dentiste")}});
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("alice"), {QStringLiteral("--collection"),
                                                                          QStringLiteral("perso")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const Sortie round = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(round.code == 0, qPrintable(round.texte));
    const CompteSynchro compte(carnet.chemin());
    int copies = 0;
    for (const QString &dossier : {compte.dossierDonnees(), compte.dossierConfiguration(), compte.dossierEtat()}) {
        // The folder itself must give group and others neither reading nor passage, which also
        // closes what lies beneath it. An empty set of permissions is the expected result of the
        // mask.
        QCOMPARE(QFileInfo(dossier).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther
                                                     | QFile::ExeGroup),
                 QFile::Permissions());
        QDirIterator it(dossier, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString chemin = it.next();
            if (!chemin.endsWith(QLatin1String(".ics")))
                continue;
            ++copies;
            // Each copy is checked as well as its folder, so a file does not depend on the folders
            // above it to stay unreadable to others.
            QVERIFY2(!(QFileInfo(chemin).permissions() & (QFile::ReadGroup | QFile::ReadOther)), qPrintable(chemin));
        }
    }
    // With no .ics file found, the loop would pass without having checked one.
    QVERIFY2(copies >= 1, "aucune copie de rendez-vous");
}

// One wrong password is one failed login in the server's log.
void TestServeurHostile::unMotDePasseFauxUnSeulEchecDeConnexion()
{
    // Reads the log anew at each call. The log is shared by the whole suite, so only the
    // difference from the count taken before the attempt has a meaning.
    const auto echecs = [this] {
        return contenuFichier(m_serveur.journal).count("Failed login attempt");
    };
    const qsizetype avant = echecs();
    CarnetTest carnet;
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("alice"), {}, {}, "pas-le-bon");
    QVERIFY2(s.code != 0, qPrintable(s.texte));
    QVERIFY2(s.texte.contains(QStringLiteral("refuse l'utilisateur ou le mot de passe")), qPrintable(s.texte));
    // Radicale may write its line shortly after the program has ended, so the count is retried for
    // up to five seconds until it reaches one.
    QTRY_COMPARE_WITH_TIMEOUT(echecs() - avant, qsizetype(1), 5000);
    // The retry stops at the first failed login. This pause leaves time for a second one to reach
    // the log, which the last comparison would then catch.
    QTest::qWait(500);
    QCOMPARE(echecs() - avant, qsizetype(1));
}

// A calendar connected by its own address, as copied from a web calendar,
// learns that this user may only read it.
void TestServeurHostile::agendaRelieParSonAdresseSaitQuIlEstEnLecture()
{
    // The book has an appointment of its own, so that there is something to send. With an empty
    // book, the empty server folder checked at the end would prove nothing.
    CarnetTest carnet({{QStringLiteral("2027-01-12"), QStringLiteral("10:00:00"), QStringLiteral("Note de carol")}});
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("carol"), {},
                               QStringLiteral("http://127.0.0.1:%1/alice/bureau/").arg(m_serveur.port()));
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const CompteSynchro compte(carnet.chemin());
    // The read-only state is already known once connected, before the explicit round, and without
    // any write having been needed to find out, unlike on the server that knows no access control.
    QVERIFY2(compte.reglages().lectureSeule, qPrintable(compte.description()));
    const Sortie round = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(round.code == 0, qPrintable(round.texte));
    QVERIFY(QDir(m_serveur.dossierAgenda(QStringLiteral("alice"), QStringLiteral("bureau")))
                .entryList({QStringLiteral("*.ics")}, QDir::Files)
                .isEmpty());
}

// A calendar whose name has an accent is connected and synced.
void TestServeurHostile::agendaAuNomAccentue()
{
    CarnetTest carnet({{QStringLiteral("2027-01-13"), QStringLiteral("09:00:00"), QStringLiteral("Réunion")}});
    m_carnets << carnet.chemin();
    const Sortie s = connecter(carnet.chemin(), QStringLiteral("carol"),
                               {QStringLiteral("--collection"), QStringLiteral("réunions")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const Sortie round = xolIcal(carnet.chemin(), {QStringLiteral("synchroniser")});
    QVERIFY2(round.code == 0, qPrintable(round.texte));
    // The titles are read from the server's own folder, so they show what arrived and not what the
    // program claims. The comparison is exact: a second copy or an appointment left by another
    // test would fail it.
    QCOMPARE(titres(m_serveur.dossierAgenda(QStringLiteral("carol"), QStringLiteral("réunions"))),
             QStringList{QStringLiteral("Réunion")});
}

// The guiless form runs the tests under a QCoreApplication, so no display is needed. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServeurHostile)
#include "test_serveur_hostile.moc"
