// SPDX-License-Identifier: GPL-3.0-or-later
// One office's book on a CalDAV server: a calendar owned by one account,
// written by a second and read only by a third, each person's Xol keeping
// its own book in step with it. Every case runs against two real servers on
// 127.0.0.1: Radicale with three htpasswd accounts and the rights file the
// documentation gives, and Xandikos, which has no accounts nor rights of its
// own (whoever asks may write anywhere), so that the cases of a read-only
// account run against Radicale alone. GNOME Keyring on the test's own bus.
#include "app/fenetres.h"
#include "planner/frmsem.h"
#include "store/champs.h"
#include "store/sourcedonnees.h"
#include "synchro/comptesynchro.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace ServeurTest;

namespace {

// Throw-away accounts of the test's own server.
struct Compte {
    QString utilisateur;
    QByteArray motDePasse;
};
const Compte Secretaire{QStringLiteral("secretaire"), "secretaire-mdp-7341"};
const Compte Dupont{QStringLiteral("dupont"), "dupont-mdp-7341"};
const Compte Accueil{QStringLiteral("accueil"), "accueil-mdp-7341"};

} // namespace

class TestBureau : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void troisComptesUnAgenda();
    void lectureSeuleGardeSesChangementsAPart();
    void fenetresDUnCarnetEnLectureSeule();
    void deuxEcrivainsSurUnRendezVous_data();
    void deuxEcrivainsSurUnRendezVous();
    void suppressionsDuProprietaireTenues_data();
    void suppressionsDuProprietaireTenues();
    void agendaPartageRefuse_data();
    void agendaPartageRefuse();

private:
    // The server of the current run (initTestCase_data's row).
    Serveur &serveur();
    QProcessEnvironment environnement() const;
    Sortie xolIcal(const CarnetTest &carnet, const QStringList &arguments, const QByteArray &entree = {}) const;
    Sortie connecter(const CarnetTest &carnet, const Compte &compte, const QString &collection);
    QStringList titresCarnet(const CarnetTest &carnet) const;
    // The office's calendar: its path on the server, its folder on disk.
    QString chemin();
    QString collection();

    QString m_home;
    QProcess m_trousseau;
    Radicale m_radicale;
    Xandikos m_xandikos;
    std::unique_ptr<CarnetTest> m_secretaire, m_dupont, m_accueil;
};

QProcessEnvironment TestBureau::environnement() const
{
    return environnementDe(m_home);
}

Sortie TestBureau::xolIcal(const CarnetTest &carnet, const QStringList &arguments, const QByteArray &entree) const
{
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), carnet.chemin()} + arguments,
                  environnement(), entree);
}

Serveur &TestBureau::serveur()
{
    QFETCH_GLOBAL(QString, serveur);
    return serveur == QLatin1String("xandikos") ? static_cast<Serveur &>(m_xandikos) : m_radicale;
}

Sortie TestBureau::connecter(const CarnetTest &carnet, const Compte &compte, const QString &collection)
{
    return xolIcal(carnet,
                   {QStringLiteral("compte"), QStringLiteral("http://127.0.0.1:%1/").arg(serveur().port()),
                    compte.utilisateur, QStringLiteral("--mot-de-passe-entree"), QStringLiteral("--collection"),
                    collection},
                   compte.motDePasse + "\n");
}

QStringList TestBureau::titresCarnet(const CarnetTest &carnet) const
{
    QStringList liste;
    for (const QString &ligne : carnet.lignes())
        liste << ligne.section(QLatin1Char('|'), 2, 2);
    liste.sort();
    return liste;
}

QString TestBureau::chemin()
{
    return serveur().cheminAgenda(Secretaire.utilisateur, QStringLiteral("bureau"));
}

QString TestBureau::collection()
{
    return serveur().dossierAgenda(Secretaire.utilisateur, QStringLiteral("bureau"));
}

void TestBureau::initTestCase_data()
{
    QTest::addColumn<QString>("serveur");
    QTest::newRow("radicale") << QStringLiteral("radicale");
    QTest::newRow("xandikos") << QStringLiteral("xandikos");
}

void TestBureau::initTestCase()
{
    // HOME is the test's own folder, beside its XDG folders.
    const QString pret = preparerSuite({QStringLiteral("vdirsyncer"), QStringLiteral("secret-tool"),
                                        QStringLiteral("gnome-keyring-daemon"), QStringLiteral("sqlite3")},
                                       m_home);
    QVERIFY2(pret.isEmpty(), qPrintable(pret));

    QVERIFY2(demarrerTrousseau(m_trousseau, environnement()), "gnome-keyring-daemon ne répond pas");

    // The office's server as the documentation sets it up.
    m_radicale.droits = QStringLiteral(XOL_SOURCES "/docs/bureau/radicale-droits");
    QString utilisateurs;
    for (const Compte &c : {Secretaire, Dupont, Accueil})
        utilisateurs += c.utilisateur + QLatin1Char(':') + QString::fromLatin1(c.motDePasse) + QLatin1Char('\n');
    QVERIFY2(m_radicale.demarrer(environnement(), utilisateurs), qPrintable(m_radicale.erreur));
    m_radicale.creerAgenda(Secretaire.utilisateur, QStringLiteral("bureau"), QStringLiteral("Bureau"));
    m_radicale.creerAgenda(Accueil.utilisateur, QStringLiteral("prive"), QStringLiteral("Privé"));

    // The owner's discovery finds the calendars of the one principal
    // Xandikos answers: the secretary's.
    QVERIFY2(m_xandikos.demarrer(environnement(), Secretaire.utilisateur), qPrintable(m_xandikos.erreur));
    QVERIFY2(m_xandikos.creerAgenda(Secretaire.utilisateur, QStringLiteral("bureau"), QStringLiteral("Bureau")),
             qPrintable(m_xandikos.erreur));
}

void TestBureau::cleanupTestCase()
{
    m_radicale.arreter();
    m_xandikos.arreter();
    m_trousseau.terminate();
    m_trousseau.waitForFinished(5000);
}

// Each test: the office's calendar empty, three new books.
void TestBureau::init()
{
    QVERIFY2(serveur().viderAgenda(Secretaire.utilisateur, QStringLiteral("bureau")), qPrintable(collection()));
    m_secretaire = std::make_unique<CarnetTest>();
    m_dupont = std::make_unique<CarnetTest>();
    m_accueil = std::make_unique<CarnetTest>();
}

void TestBureau::cleanup()
{
    fermerFenetres();
    for (const auto *carnet : {m_secretaire.get(), m_dupont.get(), m_accueil.get()})
        xolIcal(*carnet, {QStringLiteral("compte"), QStringLiteral("--retirer")});
    m_secretaire.reset();
    m_dupont.reset();
    m_accueil.reset();
}

void TestBureau::troisComptesUnAgenda()
{
    m_secretaire->ajouter({QStringLiteral("2026-12-21"), QStringLiteral("09:00:00"), QStringLiteral("Réunion d'équipe")});
    // The owner by the calendar's name; the others by its path, or its address.
    Sortie s = connecter(*m_secretaire, Secretaire, QStringLiteral("bureau"));
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    s = connecter(*m_dupont, Dupont, chemin());
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    s = connecter(*m_accueil, Accueil, QStringLiteral("http://127.0.0.1:%1%2").arg(serveur().port()).arg(chemin()));
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    for (const auto *carnet : {m_dupont.get(), m_accueil.get()})
        QCOMPARE(titresCarnet(*carnet), QStringList{"Réunion d'équipe"});
    // The reception reads only where the server's rights say so; a server
    // without rights lets it write like everyone.
    const QString accueil = xolIcal(*m_accueil, {QStringLiteral("compte")}).texte;
    QVERIFY2(accueil.contains(QStringLiteral("Carnet en lecture seule sur le serveur")) == serveur().droitsParCompte(),
             qPrintable(accueil));
    const QString dupont = xolIcal(*m_dupont, {QStringLiteral("compte")}).texte;
    QVERIFY2(dupont.contains(chemin()) && !dupont.contains(QStringLiteral("lecture seule")), qPrintable(dupont));

    // A practitioner's appointment reaches the secretary and the reception.
    m_dupont->ajouter({QStringLiteral("2026-12-22"), QStringLiteral("10:30:00"), QStringLiteral("Patient Durand")});
    for (const auto *carnet : {m_dupont.get(), m_secretaire.get(), m_accueil.get()}) {
        s = xolIcal(*carnet, {QStringLiteral("synchroniser")});
        QVERIFY2(s.code == 0, qPrintable(s.texte));
    }
    const QStringList tous{"Patient Durand", "Réunion d'équipe"};
    for (const auto *carnet : {m_secretaire.get(), m_dupont.get(), m_accueil.get()})
        QCOMPARE(titresCarnet(*carnet), tous);
    QCOMPARE(titres(collection()), tous);
}

void TestBureau::lectureSeuleGardeSesChangementsAPart()
{
    if (!serveur().droitsParCompte())
        QSKIP("un compte en lecture seule demande un serveur qui donne des droits à chaque compte");
    m_secretaire->ajouter({QStringLiteral("2026-12-21"), QStringLiteral("09:00:00"), QStringLiteral("Réunion d'équipe")});
    m_secretaire->ajouter({QStringLiteral("2026-12-23"), QStringLiteral("16:00:00"), QStringLiteral("Comptable")});
    QVERIFY(connecter(*m_secretaire, Secretaire, QStringLiteral("bureau")).code == 0);
    Sortie s = connecter(*m_accueil, Accueil, chemin());
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    const QStringList serveur{"Comptable", "Réunion d'équipe"};
    QCOMPARE(titresCarnet(*m_accueil), serveur);

    // Another program writes into the reception's book anyway: a change, a
    // new appointment, a deletion.
    const Sortie sqlite = lancer(
        QStringLiteral("sqlite3"),
        {m_accueil->chemin(),
         QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Réunion déplacée' WHERE \"Libellé\" = 'Réunion d''équipe';"
                        "INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-22', '14:00:00', "
                        "'Note de l''accueil');"
                        "DELETE FROM RendezVous WHERE \"Libellé\" = 'Comptable';")},
        environnement());
    QVERIFY2(sqlite.code == 0, qPrintable(sqlite.texte));

    s = xolIcal(*m_accueil, {QStringLiteral("synchroniser")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QCOMPARE(s.texte.count(QStringLiteral("lecture seule sur le serveur")), 3);
    const QStringList garde{"Comptable", "Note de l'accueil", "Réunion d'équipe", "Réunion déplacée (conflit)"};
    QCOMPARE(titresCarnet(*m_accueil), garde);
    QCOMPARE(titres(collection()), serveur);

    // Told once, never sent: the next rounds change nothing on either side.
    for (int tour = 0; tour < 2; ++tour) {
        s = xolIcal(*m_accueil, {QStringLiteral("synchroniser")});
        QVERIFY2(s.code == 0, qPrintable(s.texte));
        QVERIFY2(!s.texte.contains(QStringLiteral("lecture seule")), qPrintable(s.texte));
        QCOMPARE(titresCarnet(*m_accueil), garde);
        QCOMPARE(titres(collection()), serveur);
    }
    s = xolIcal(*m_secretaire, {QStringLiteral("synchroniser")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QCOMPARE(titresCarnet(*m_secretaire), serveur);

    // What the team changes still reaches the reception's book.
    m_secretaire->executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00' WHERE \"Libellé\" = 'Comptable'"));
    QVERIFY(xolIcal(*m_secretaire, {QStringLiteral("synchroniser")}).code == 0);
    QVERIFY(xolIcal(*m_accueil, {QStringLiteral("synchroniser")}).code == 0);
    QVERIFY2(m_accueil->lignes().join(QLatin1Char('\n')).contains(QStringLiteral("11:00:00|Comptable")),
             qPrintable(m_accueil->lignes().join(QLatin1Char('\n'))));
}

void TestBureau::fenetresDUnCarnetEnLectureSeule()
{
    if (!serveur().droitsParCompte())
        QSKIP("un compte en lecture seule demande un serveur qui donne des droits à chaque compte");
    m_secretaire->ajouter({QStringLiteral("2026-12-15"), QStringLiteral("09:00:00"), QStringLiteral("Réunion d'équipe")});
    QVERIFY(connecter(*m_secretaire, Secretaire, QStringLiteral("bureau")).code == 0);
    QVERIFY(connecter(*m_accueil, Accueil, chemin()).code == 0);
    QVERIFY(connecter(*m_dupont, Dupont, chemin()).code == 0);
    qputenv("PATH", QFileInfo(QStringLiteral(XOL_ICAL)).absolutePath().toUtf8() + ':' + qgetenv("PATH"));

    // The reception's planner says so, and its cells take no typing.
    fenetres().definirCarnet(m_accueil->chemin());
    FrmSem *semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QVERIFY(semainier);
    QTRY_VERIFY_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Carnet en lecture seule sur le serveur\n")),
                             10000);
    QTableView *mardi = semainier->grille(2);
    QTRY_COMPARE(mardi->model()->rowCount(), 1);
    QApplication::setActiveWindow(semainier);
    QVERIFY(QTest::qWaitForWindowActive(semainier));
    const QModelIndex cellule = mardi->model()->index(0, ColLibelle);
    QTest::mouseClick(mardi->viewport(), Qt::LeftButton, {}, mardi->visualRect(cellule).center());
    QVERIFY(mardi->hasFocus());
    QTest::keyClick(mardi, Qt::Key_F2);
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClicks(mardi, QStringLiteral("Autre"));
    QTest::mouseDClick(mardi->viewport(), Qt::LeftButton, {}, mardi->visualRect(cellule).center());
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QCOMPARE(titresCarnet(*m_accueil), QStringList{"Réunion d'équipe"});

    // Any window's write of an appointment is refused, and says why.
    SourceDonnees source;
    source.setCarnet(Carnet(m_accueil->chemin()));
    source.setRecordSource(QStringLiteral("Rendez-vous triés"));
    source.Refresh();
    try {
        source.Recordset().AddNew();
        source.Recordset().modifier(ColDate, QStringLiteral("16/12/26"));
        source.Recordset().modifier(ColLibelle, QStringLiteral("Note"));
        source.Recordset().Update();
        QFAIL("écrit dans un carnet en lecture seule sur le serveur");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), int(Erreur::LectureSeule));
        QCOMPARE(e.description(), QStringLiteral("Carnet en lecture seule sur le serveur"));
    }
    source.fermer();
    QCOMPARE(titresCarnet(*m_accueil), QStringList{"Réunion d'équipe"});

    // A book the server lets its user write in: its planner's cells take typing.
    fermerFenetres();
    fenetres().definirCarnet(m_dupont->chemin());
    semainier = fenetres().afficherSemainier(QDate(2026, 12, 14));
    QTRY_VERIFY_WITH_TIMEOUT(semainier->toolTip().startsWith(QStringLiteral("Dernière synchronisation : ")), 10000);
    mardi = semainier->grille(2);
    QTRY_COMPARE(mardi->model()->rowCount(), 1);
    QVERIFY(mardi->model()->flags(mardi->model()->index(0, ColLibelle)) & Qt::ItemIsEditable);
    taperCellule(semainier, mardi, 0, ColLibelle, QStringLiteral("Reunion du mardi"));
    fermerFenetres();
}

void TestBureau::deuxEcrivainsSurUnRendezVous_data()
{
    // The secretary and a practitioner change the same appointment between
    // two rounds, in both orders of their rounds; or one deletes it while
    // the other changes it.
    QTest::addColumn<bool>("secretaireDAbord");
    QTest::addColumn<bool>("suppression");
    QTest::newRow("deux changements, la secrétaire d'abord") << true << false;
    QTest::newRow("deux changements, le praticien d'abord") << false << false;
    QTest::newRow("supprimé et changé, la secrétaire d'abord") << true << true;
    QTest::newRow("supprimé et changé, le praticien d'abord") << false << true;
}

void TestBureau::deuxEcrivainsSurUnRendezVous()
{
    QFETCH(bool, secretaireDAbord);
    QFETCH(bool, suppression);
    m_secretaire->ajouter({QStringLiteral("2026-12-21"), QStringLiteral("09:00:00"), QStringLiteral("Réunion")});
    m_secretaire->ajouter({QStringLiteral("2026-12-22"), QStringLiteral("08:00:00"), QStringLiteral("Ouverture")});
    QVERIFY(connecter(*m_secretaire, Secretaire, QStringLiteral("bureau")).code == 0);
    QVERIFY(connecter(*m_dupont, Dupont, chemin()).code == 0);
    QCOMPARE(titresCarnet(*m_dupont), QStringList({"Ouverture", "Réunion"}));

    if (suppression)
        m_secretaire->executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Réunion'"));
    else
        m_secretaire->executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Réunion salle 2' WHERE \"Libellé\" = 'Réunion'"));
    m_dupont->executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00' WHERE \"Libellé\" = 'Réunion'"));
    const QList<const CarnetTest *> ordre = secretaireDAbord ? QList<const CarnetTest *>{m_secretaire.get(), m_dupont.get()}
                                                            : QList<const CarnetTest *>{m_dupont.get(), m_secretaire.get()};
    for (int tour = 0; tour < 2; ++tour)
        for (const CarnetTest *carnet : ordre) {
            const Sortie s = xolIcal(*carnet, {QStringLiteral("synchroniser")});
            QVERIFY2(s.code == 0, qPrintable(s.texte));
        }

    // Every book, and the server, end the same; nothing lost, nothing else doubled.
    QStringList secretaire = m_secretaire->lignes(), dupont = m_dupont->lignes();
    secretaire.sort();
    dupont.sort();
    QCOMPARE(dupont, secretaire);
    QCOMPARE(titres(collection()).size(), secretaire.size());
    const QString tout = secretaire.join(QLatin1Char('\n'));
    QCOMPARE(tout.count(QStringLiteral("|Ouverture|")), 1);
    // The practitioner's change is kept, whatever the order.
    QVERIFY2(tout.contains(QStringLiteral("11:00:00|Réunion")), qPrintable(tout));
    if (suppression) {
        QCOMPARE(secretaire.size(), 2);
    } else {
        // Both versions: the secretary's title, the practitioner's time.
        QCOMPARE(secretaire.size(), 3);
        QVERIFY2(tout.contains(QStringLiteral("|Réunion salle 2")), qPrintable(tout));
        QCOMPARE(tout.count(QStringLiteral(" (conflit)")), 1);
    }
}

void TestBureau::suppressionsDuProprietaireTenues_data()
{
    // The owner empties the calendar of its twelve events and puts one in
    // their place: through the owner's own book and its round, or straight
    // on the server; the practitioner's book unchanged, or with one of the
    // twelve changed since its last round (a change wins over a deletion).
    QTest::addColumn<bool>("surLeServeur");
    QTest::addColumn<bool>("uneChangee");
    QTest::newRow("par le carnet du propriétaire") << false << false;
    QTest::newRow("sur le serveur") << true << false;
    QTest::newRow("par le carnet du propriétaire, une changée par le praticien") << false << true;
    QTest::newRow("sur le serveur, une changée par le praticien") << true << true;
}

void TestBureau::suppressionsDuProprietaireTenues()
{
    QFETCH(bool, surLeServeur);
    QFETCH(bool, uneChangee);
    QStringList douze;
    for (int i = 1; i <= 12; ++i) {
        douze << QStringLiteral("Consultation %1").arg(i, 2, 10, QLatin1Char('0'));
        m_secretaire->ajouter({QDate(2026, 12, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("09:00:00"),
                               douze.last()});
    }
    QVERIFY(connecter(*m_secretaire, Secretaire, QStringLiteral("bureau")).code == 0);
    QVERIFY(connecter(*m_dupont, Dupont, chemin()).code == 0);
    QCOMPARE(titresCarnet(*m_dupont), douze);

    const QString ferme = QStringLiteral("Cabinet fermé");
    if (surLeServeur) {
        QVERIFY(serveur().viderAgenda(Secretaire.utilisateur, QStringLiteral("bureau")));
        QVERIFY(serveur().deposer(Secretaire.utilisateur, QStringLiteral("bureau"), QStringLiteral("ferme.ics"),
                                  evenement(QStringLiteral("ferme-1"), QStringLiteral("20261228T080000Z"), ferme)));
    } else {
        m_secretaire->executer(QStringLiteral("DELETE FROM RendezVous"));
        m_secretaire->ajouter({QStringLiteral("2026-12-28"), QStringLiteral("08:00:00"), ferme});
        const Sortie s = xolIcal(*m_secretaire, {QStringLiteral("synchroniser")});
        QVERIFY2(s.code == 0, qPrintable(s.texte));
    }
    QCOMPARE(titres(collection()), QStringList{ferme});
    QStringList reste{ferme};
    if (uneChangee) {
        m_dupont->executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00', \"Libellé\" = 'Consultation 05 "
                                          "déplacée' WHERE \"Libellé\" = 'Consultation 05'"));
        reste << QStringLiteral("Consultation 05 déplacée");
    }

    // The practitioner's next round takes the deletions in, and sends back
    // only the one it changed; the owner's next round finds that one alone.
    Sortie s = xolIcal(*m_dupont, {QStringLiteral("synchroniser")});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    QCOMPARE(titresCarnet(*m_dupont), reste);
    QCOMPARE(titres(collection()), reste);
    for (const auto *carnet : {m_secretaire.get(), m_dupont.get()}) {
        s = xolIcal(*carnet, {QStringLiteral("synchroniser")});
        QVERIFY2(s.code == 0, qPrintable(s.texte));
        QCOMPARE(titresCarnet(*carnet), reste);
    }
    QCOMPARE(titres(collection()), reste);
}

void TestBureau::agendaPartageRefuse_data()
{
    QTest::addColumn<QString>("utilisateur");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("dit");
    // Refused by the server's rights for this account, not by what is there.
    QTest::addColumn<bool>("parLesDroits");
    QTest::newRow("absent") << Dupont.utilisateur << QStringLiteral("/dupont/absent/")
                            << QStringLiteral("pas d'agenda « /dupont/absent/ »") << false;
    QTest::newRow("celui d'un autre") << Dupont.utilisateur << QStringLiteral("/accueil/prive/")
                                      << QStringLiteral("refuse à dupont l'accès") << true;
    QTest::newRow("pas un agenda") << Secretaire.utilisateur << QStringLiteral("/secretaire/")
                                   << QStringLiteral("n'est pas un agenda") << false;
    QTest::newRow("un autre serveur") << Dupont.utilisateur << QStringLiteral("http://127.0.0.2:1/secretaire/bureau/")
                                      << QStringLiteral("n'est pas sur le serveur du compte") << false;
}

void TestBureau::agendaPartageRefuse()
{
    QFETCH(QString, utilisateur);
    QFETCH(QString, collection);
    QFETCH(QString, dit);
    QFETCH(bool, parLesDroits);
    if (parLesDroits && !serveur().droitsParCompte())
        QSKIP("un serveur sans droits par compte ne refuse rien à personne");
    const Compte &compte = utilisateur == Dupont.utilisateur ? Dupont : Secretaire;
    const Sortie s = connecter(*m_dupont, compte, collection);
    QVERIFY2(s.code != 0 && s.texte.contains(dit), qPrintable(s.texte));
    // Nothing kept: no account, no password.
    QVERIFY(!CompteSynchro(m_dupont->chemin()).connecte());
    QVERIFY(!QFileInfo::exists(CompteSynchro(m_dupont->chemin()).dossierConfiguration()));
    const Sortie secrets = lancer(QStringLiteral("secret-tool"),
                                  {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                                   QStringLiteral("xol"), QStringLiteral("user"),
                                   CompteSynchro(m_dupont->chemin()).id()},
                                  environnement());
    QVERIFY2(!secrets.texte.contains(QString::fromLatin1(compte.motDePasse)), qPrintable(secrets.texte));
}

QTEST_MAIN(TestBureau)
#include "test_bureau.moc"
