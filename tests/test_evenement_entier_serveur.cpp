// SPDX-License-Identifier: GPL-3.0-or-later
// The whole event kept across a real CalDAV server: a Radicale of the test's
// own on 127.0.0.1 (an htpasswd account), the book connected with xol-ical
// compte (GNOME Keyring on the test's private bus), and as the other device
// a phone: khal on a vdir of its own, synced by a vdirsyncer of its own to
// the same calendar, every folder of theirs under the test's.
#include "tests/outils.h"
#include "tests/serveurtest.h"
#include "tests/test_evenement_entier_comparaison.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ComparaisonIcal;
using namespace ServeurTest;

namespace {

const QString Utilisateur = QStringLiteral("secretaire");
// Throw-away account of the test's own server.
const QByteArray MotDePasse = "mot-de-passe-du-cabinet-5183";
const QString Agenda = QStringLiteral("cabinet");

// A short appointment as the phone writes it: half an hour in Paris, a
// category, an alarm a quarter of an hour before, a guest.
const QByteArray CourtRendezVous =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//PIMUTILS.ORG//NONSGML khal / icalendar //EN\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Europe/Paris\r\n"
    "BEGIN:STANDARD\r\n"
    "DTSTART:20261025T030000\r\n"
    "TZNAME:CET\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "END:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "DTSTART:20270328T020000\r\n"
    "TZNAME:CEST\r\n"
    "TZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\n"
    "END:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\n"
    "SUMMARY:Court rendez-vous\r\n"
    "DTSTART;TZID=Europe/Paris:20270114T100000\r\n"
    "DTEND;TZID=Europe/Paris:20270114T103000\r\n"
    "DTSTAMP:20270104T181500Z\r\n"
    "UID:4f6c2b1e-8d3a-4e5f-9b7c-2a1d0e9f8c6b\r\n"
    "SEQUENCE:0\r\n"
    "CATEGORIES:Patient\r\n"
    "LOCATION:Cabinet\r\n"
    "ATTENDEE;CN=Marie Petit;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT:mailto:marie.\r\n"
    " petit@example.org\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "DESCRIPTION:Court rendez-vous\r\n"
    "TRIGGER:-PT15M\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

} // namespace

class TestEvenementEntierServeur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rendezVousDuTelephoneGardeEntierApresUnChangementDansXol();

private:
    // The tools' environment: the test's HOME, no proxy, a Paris machine.
    QProcessEnvironment environnement() const;
    // The phone's: its HOME and XDG folders its own, its vdirsyncer's configuration.
    QProcessEnvironment environnementTelephone() const;
    Sortie xolIcal(const QStringList &arguments, const QByteArray &entree = {}) const;
    QStringList sqlite(const QString &sql) const;
    void synchroniserTelephone();
    QString agendaTelephone() const { return m_telephone.filePath(QStringLiteral("agenda")); }

    QString m_home;
    QProcess m_trousseau;
    Radicale m_serveur;
    QTemporaryDir m_telephone;  // outside HOME
    std::unique_ptr<CarnetTest> m_carnet;
};

QProcessEnvironment TestEvenementEntierServeur::environnement() const
{
    QProcessEnvironment env = environnementDe(m_home);
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Paris"));
    return env;
}

QProcessEnvironment TestEvenementEntierServeur::environnementTelephone() const
{
    QProcessEnvironment env = environnement();
    env.insert(QStringLiteral("HOME"), m_telephone.path());
    for (const auto &[variable, dossier] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "donnees"},
                                            std::pair{"XDG_STATE_HOME", "etat"}, std::pair{"XDG_CACHE_HOME", "cache"}})
        env.insert(QString::fromLatin1(variable), m_telephone.filePath(QString::fromLatin1(dossier)));
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), m_telephone.filePath(QStringLiteral("vdirsyncer.conf")));
    return env;
}

Sortie TestEvenementEntierServeur::xolIcal(const QStringList &arguments, const QByteArray &entree) const
{
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), m_carnet->chemin()} + arguments,
                  environnement(), entree);
}

// The sqlite3 program on the book, as any SQLite client writes it.
QStringList TestEvenementEntierServeur::sqlite(const QString &sql) const
{
    const Sortie s = lancer(QStringLiteral("sqlite3"), {QStringLiteral("-quote"), m_carnet->chemin(), sql}, environnement());
    if (s.code != 0)
        return {QStringLiteral("sqlite3 : ") + s.texte};
    return s.texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEvenementEntierServeur::synchroniserTelephone()
{
    const Sortie s = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("sync")}, environnementTelephone());
    QVERIFY2(s.code == 0, qPrintable(s.texte));
}

void TestEvenementEntierServeur::initTestCase()
{
    // HOME is the test's own folder, beside its XDG folders.
    const QString pret = preparerSuite({QStringLiteral("vdirsyncer"), QStringLiteral("khal"), QStringLiteral("sqlite3"),
                                        QStringLiteral("secret-tool"), QStringLiteral("gnome-keyring-daemon")},
                                       m_home);
    QVERIFY2(pret.isEmpty(), qPrintable(pret));
    QVERIFY(!m_telephone.path().startsWith(m_home));
    QVERIFY2(demarrerTrousseau(m_trousseau, environnement()), "gnome-keyring-daemon ne répond pas");
    QVERIFY2(m_serveur.demarrer(environnement(), Utilisateur + QLatin1Char(':') + QString::fromLatin1(MotDePasse)),
             qPrintable(m_serveur.erreur));
    m_serveur.creerAgenda(Utilisateur, Agenda, QStringLiteral("Cabinet"));
    m_carnet = std::make_unique<CarnetTest>();

    // The phone: its vdir, vdirsyncer's pair to the same calendar, khal over the vdir.
    for (const char *nom : {"agenda", "statut", "config/khal", "donnees", "etat", "cache"})
        QVERIFY(QDir(m_telephone.path()).mkpath(QString::fromLatin1(nom)));
    ecrire(m_telephone.filePath(QStringLiteral("mdp")), MotDePasse);
    ecrire(m_telephone.filePath(QStringLiteral("vdirsyncer.conf")),
           QStringLiteral("[general]\nstatus_path = \"%1/statut/\"\n"
                          "[pair telephone]\na = \"telephone_dossier\"\nb = \"telephone_serveur\"\ncollections = null\n"
                          "conflict_resolution = \"b wins\"\n"
                          "[storage telephone_dossier]\ntype = \"filesystem\"\npath = \"%1/agenda/\"\nfileext = \".ics\"\n"
                          "[storage telephone_serveur]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:%2/%3/%4/\"\n"
                          "username = \"%3\"\npassword.fetch = [\"command\", \"cat\", \"%1/mdp\"]\n")
               .arg(m_telephone.path())
               .arg(m_serveur.port())
               .arg(Utilisateur, Agenda)
               .toUtf8());
    ecrire(m_telephone.filePath(QStringLiteral("config/khal/config")),
           QStringLiteral("[calendars]\n[[cabinet]]\npath = %1\n"
                          "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                          "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                          "local_timezone = Europe/Paris\ndefault_timezone = Europe/Paris\n")
               .arg(agendaTelephone())
               .toUtf8());
    const Sortie decouverte = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("discover")}, environnementTelephone());
    QVERIFY2(decouverte.code == 0, qPrintable(decouverte.texte));

    const Sortie compte = xolIcal({QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(m_serveur.port()),
                                   Utilisateur, QStringLiteral("--mot-de-passe-entree"), QStringLiteral("--collection"),
                                   Agenda},
                                  MotDePasse + "\n");
    QVERIFY2(compte.code == 0, qPrintable(compte.texte));
}

void TestEvenementEntierServeur::cleanupTestCase()
{
    if (m_carnet)
        xolIcal({QStringLiteral("compte"), QStringLiteral("--retirer")});
    m_carnet.reset();
    m_serveur.arreter();
    m_trousseau.terminate();
    m_trousseau.waitForFinished(5000);
}

void TestEvenementEntierServeur::rendezVousDuTelephoneGardeEntierApresUnChangementDansXol()
{
    // Written on the phone, which khal reads, and sent to the server.
    const QString fichier = QDir(agendaTelephone()).filePath(QStringLiteral("court-rendez-vous.ics"));
    ecrire(fichier, CourtRendezVous);
    const QStringList liste{QStringLiteral("list"), QStringLiteral("--format"),
                            QStringLiteral("{start-time}-{end-time} {title} | {location}"), QStringLiteral("--day-format"),
                            QString(), QStringLiteral("2027-01-14"), QStringLiteral("2027-01-15")};
    const Sortie avant = lancer(QStringLiteral("khal"), liste, environnementTelephone());
    QCOMPARE(avant.texte.trimmed(), QStringLiteral("10:00-10:30 Court rendez-vous | Cabinet"));
    synchroniserTelephone();

    // Xol brings it in at its time on this machine's clock, half an hour long.
    const Sortie recu = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(recu.code == 0, qPrintable(recu.texte));
    QCOMPARE(sqlite(QStringLiteral("SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\" FROM \"Rendez-vous triés\"")),
             QStringList{"'14/01/27','10:00:00','Court rendez-vous','Cabinet'"});
    QCOMPARE(sqlite(QStringLiteral("SELECT Duree FROM RendezVous")), QStringList{"30"});

    // The secretary gives it another room; both sides sync.
    QCOMPARE(sqlite(QStringLiteral("UPDATE \"Rendez-vous triés\" SET \"Lieu du rendez-vous\" = 'Salle 3, rez-de-chaussée' "
                                   "WHERE \"Libellé\" = 'Court rendez-vous'")),
             QStringList());
    const Sortie envoye = xolIcal({QStringLiteral("synchroniser")});
    QVERIFY2(envoye.code == 0, qPrintable(envoye.texte));
    synchroniserTelephone();

    const Sortie apres = lancer(QStringLiteral("khal"), liste, environnementTelephone());
    QCOMPARE(apres.texte.trimmed(), QStringLiteral("10:00-10:30 Court rendez-vous | Salle 3, rez-de-chaussée"));
    // The phone's file holds every line it had but the place (the server
    // writes them in an order of its own), its zone defined.
    QCOMPARE(QDir(agendaTelephone()).entryList({QStringLiteral("*.ics")}, QDir::Files),
             QStringList{"court-rendez-vous.ics"});
    const QList<Composant> ecrits = composants(contenuFichier(fichier));
    QStringList ecarts = ecartsEvenements(composants(CourtRendezVous), ecrits,
                                          {QString(), {QStringLiteral("LOCATION:Salle 3\\, rez-de-chaussée")}});
    ecarts += ecartsFuseaux(composants(CourtRendezVous), ecrits, QStringLiteral("court-rendez-vous.ics"));
    QVERIFY2(ecarts.isEmpty(), qPrintable(enClair(ecarts)));
}

QTEST_GUILESS_MAIN(TestEvenementEntierServeur)
#include "test_evenement_entier_serveur.moc"
