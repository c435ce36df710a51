// SPDX-License-Identifier: GPL-3.0-or-later
// The book on a real CalDAV server: Radicale on 127.0.0.1 with a throw-away
// storage, vdirsyncer carrying Xol's folder and a second folder (another
// device) to it, xol-ical miroir between the book and Xol's folder.
#include "app/fenetres.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "planner/frmsem.h"
#include "store/champs.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace ServeurTest;

namespace {

const QDate jeudi(2026, 12, 10);

// The tools see only the test's folder and no proxy: nothing leaves 127.0.0.1.
QProcessEnvironment environnement(const QString &dossier)
{
    QProcessEnvironment env = sansMandataire(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("HOME"), dossier);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier);
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), QDir(dossier).filePath(QStringLiteral("vdirsyncer.conf")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
}

// The file of a folder holding that title (empty: none). vdirsyncer writes
// the server's lines, which may end in a bare LF.
QString fichierDe(const QString &dossier, const QString &titre)
{
    for (const QString &nom : QDir(dossier).entryList({QStringLiteral("*.ics")}, QDir::Files))
        if (QRegularExpression(QStringLiteral("\nSUMMARY:%1\r?\n").arg(QRegularExpression::escape(titre)))
                .match(QString::fromUtf8(contenuFichier(QDir(dossier).filePath(nom))))
                .hasMatch())
            return QDir(dossier).filePath(nom);
    return {};
}

} // namespace

class TestMiroirServeur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rendezVousDuCarnetSurLAutreAppareil();
    void rendezVousDeLAutreAppareilDansLeSemainier();
    void changementsEtSuppressionsDansLesDeuxSens();
    void conflitGardeLesDeuxVersions();
    void miroirTueEnCoursPuisRepris_data();
    void miroirTueEnCoursPuisRepris();
    void serieCoupeeAllerEtRetourAvecKhal();

private:
    // Book to server to the other device and back, as the user guide (docs/guide.md) tells the
    // user: the other device syncs, then miroir, vdirsyncer sync, miroir; then
    // what the second miroir wrote goes up and the other device takes it.
    void tour();
    void miroir();
    void synchroniser(const QString &paire);
    QString dossierXol() const { return m_appareils->filePath(QStringLiteral("xol")); }
    QString dossierAutre() const { return m_appareils->filePath(QStringLiteral("autre")); }
    QStringList titresCarnet() const;
    // The book's rows as "yyyy-MM-dd HH:mm titre", sorted; khal's list of
    // the other device's folder the same way.
    QStringList joursCarnet() const;
    QStringList joursKhal();
    qint64 cleDu(const QString &date) const;

    QTemporaryDir m_serveurDossier;
    Radicale m_serveur;
    int m_port = 0;
    int m_collections = 0;
    std::unique_ptr<QTemporaryDir> m_appareils;
    std::unique_ptr<CarnetTest> m_carnet;
};

void TestMiroirServeur::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("vdirsyncer")).isEmpty(),
             "vdirsyncer manque : scripts/dependances.sh l'installe");
    // No authentication: the server is the test's alone, on the loopback only.
    QVERIFY2(m_serveur.demarrer(environnement(m_serveurDossier.path())), qPrintable(m_serveur.erreur));
    m_port = m_serveur.port();
}

void TestMiroirServeur::cleanupTestCase()
{
    m_serveur.arreter();
}

// Each test its own collection on the server, its own book and two folders.
void TestMiroirServeur::init()
{
    HorlogeTest::fixerDateReelle(jeudi);
    Horloge::retablir();
    m_carnet = std::make_unique<CarnetTest>();
    m_appareils = std::make_unique<QTemporaryDir>();
    const QString collection = QStringLiteral("agenda%1").arg(++m_collections);
    m_serveur.creerAgenda(QStringLiteral("xol"), collection);
    for (const char *nom : {"xol", "autre", "etat"})
        QVERIFY(QDir(m_appareils->path()).mkdir(QString::fromLatin1(nom)));

    // Radicale takes any name and password without authentication: these are no secret.
    QString configuration = QStringLiteral("[general]\nstatus_path = \"%1/\"\n").arg(m_appareils->filePath("etat"));
    for (const QString &appareil : {QStringLiteral("xol"), QStringLiteral("autre")}) {
        // Xol's folder sets the server's version aside for the next miroir, as the user guide tells.
        const QString conflits = appareil == QLatin1String("xol")
                                     ? QStringLiteral("[\"command\", \"%1\", \"conflit\", \"%2\"]")
                                           .arg(QStringLiteral(XOL_ICAL), m_appareils->filePath(appareil))
                                     : QStringLiteral("\"b wins\"");
        configuration += QStringLiteral("\n[pair %1]\na = \"%1_dossier\"\nb = \"%1_serveur\"\ncollections = null\n"
                                        "conflict_resolution = %5\n"
                                        "\n[storage %1_dossier]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                                        "fileext = \".ics\"\n"
                                        "\n[storage %1_serveur]\ntype = \"caldav\"\n"
                                        "url = \"http://127.0.0.1:%3/xol/%4/\"\nusername = \"xol\"\n"
                                        "password = \"xol\"\n")
                             .arg(appareil, m_appareils->filePath(appareil))
                             .arg(m_port)
                             .arg(collection, conflits);
    }
    ecrire(m_appareils->filePath(QStringLiteral("vdirsyncer.conf")), configuration.toUtf8());
    const Sortie decouverte = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("discover")},
                                     environnement(m_appareils->path()), QByteArray("y\n").repeated(20));
    QVERIFY2(decouverte.code == 0, qPrintable(decouverte.texte));
}

void TestMiroirServeur::cleanup()
{
    fermerFenetres();
    m_carnet.reset();
    m_appareils.reset();
    Horloge::retablir();
    HorlogeTest::fixerDateReelle({});
}

void TestMiroirServeur::miroir()
{
    const Sortie s = lancer(QStringLiteral(XOL_ICAL),
                            {QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("miroir"), dossierXol()},
                            environnement(m_appareils->path()));
    QVERIFY2(s.code == 0, qPrintable(s.texte));
}

void TestMiroirServeur::synchroniser(const QString &paire)
{
    const Sortie s = lancer(QStringLiteral("vdirsyncer"), {QStringLiteral("sync"), paire},
                            environnement(m_appareils->path()));
    QVERIFY2(s.code == 0, qPrintable(s.texte));
}

void TestMiroirServeur::tour()
{
    synchroniser(QStringLiteral("autre"));
    miroir();
    synchroniser(QStringLiteral("xol"));
    miroir();
    synchroniser(QStringLiteral("xol"));
    synchroniser(QStringLiteral("autre"));
}

QStringList TestMiroirServeur::titresCarnet() const
{
    QStringList liste;
    for (const QString &ligne : m_carnet->lignes())
        liste << ligne.section(QLatin1Char('|'), 2, 2);
    liste.sort();
    return liste;
}

void TestMiroirServeur::rendezVousDuCarnetSurLAutreAppareil()
{
    m_carnet->ajouter({QStringLiteral("2026-12-11"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste"),
                       QStringLiteral("Cabinet Durand")});
    tour();
    QCOMPARE(titres(dossierAutre()), QStringList{"Dentiste"});
    const QByteArray recu = contenuFichier(fichierDe(dossierAutre(), QStringLiteral("Dentiste")));
    // Xol's identity on every device, and the day as the book holds it.
    QVERIFY2(recu.contains("DTSTART:20261211T090000"), recu.constData());
    QVERIFY2(recu.contains("LOCATION:Cabinet Durand"), recu.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("UID:[0-9a-f]{32}@xol")).match(QString::fromUtf8(recu)).hasMatch(),
             recu.constData());
}

void TestMiroirServeur::rendezVousDeLAutreAppareilDansLeSemainier()
{
    // Saturday, the third pane of a planner opened on Thursday.
    ecrire(QDir(dossierAutre()).filePath(QStringLiteral("piscine.ics")),
           evenement(QStringLiteral("piscine-telephone"), QStringLiteral("20261212T143000"),
                     QStringLiteral("Piscine")));
    tour();
    QCOMPARE(titresCarnet(), QStringList{"Piscine"});

    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *semainier = fenetres().afficherSemainier();
    QVERIFY(semainier);
    QVERIFY2(semainier->titre(3)->text().contains(QStringLiteral("12")), qPrintable(semainier->titre(3)->text()));
    for (int k = 1; k <= 7; ++k) {
        QAbstractItemModel *m = semainier->grille(k)->model();
        QStringList vus;
        for (int r = 0; r < m->rowCount(); ++r)
            vus << m->index(r, ColLibelle).data().toString() + QLatin1Char(' ') + m->index(r, ColHeure).data().toString();
        QCOMPARE(vus, k == 3 ? QStringList{"Piscine 14:30:00"} : QStringList{});
    }
}

void TestMiroirServeur::changementsEtSuppressionsDansLesDeuxSens()
{
    for (const char *titre : {"Notaire", "Garage", "Banque", "Poste"})
        m_carnet->ajouter({QStringLiteral("2026-12-11"), QStringLiteral("09:00:00"), QString::fromLatin1(titre)});
    tour();
    QCOMPARE(titres(dossierAutre()), QStringList({"Banque", "Garage", "Notaire", "Poste"}));

    // Xol changes one and deletes one; the other device the same with two others.
    m_carnet->executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Notaire Martin' WHERE \"Libellé\" = 'Notaire'"));
    m_carnet->executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Garage'"));
    const QString banque = fichierDe(dossierAutre(), QStringLiteral("Banque"));
    ecrire(banque, contenuFichier(banque).replace("SUMMARY:Banque", "SUMMARY:Banque Populaire"));
    QVERIFY(QFile::remove(fichierDe(dossierAutre(), QStringLiteral("Poste"))));
    tour();
    const QStringList attendu{"Banque Populaire", "Notaire Martin"};
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(dossierXol()), attendu);
    QCOMPARE(titres(dossierAutre()), attendu);
}

void TestMiroirServeur::conflitGardeLesDeuxVersions()
{
    m_carnet->ajouter({QStringLiteral("2026-12-11"), QStringLiteral("09:00:00"), QStringLiteral("Notaire")});
    tour();
    m_carnet->executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Notaire au bureau'"));
    const QString fichier = fichierDe(dossierAutre(), QStringLiteral("Notaire"));
    ecrire(fichier, contenuFichier(fichier).replace("SUMMARY:Notaire", "SUMMARY:Notaire chez lui"));
    tour();
    const QStringList attendu{"Notaire au bureau", "Notaire chez lui (conflit)"};
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(dossierXol()), attendu);
    QCOMPARE(titres(dossierAutre()), attendu);
    // Settled: one more round changes nothing anywhere.
    const QStringList lignes = m_carnet->lignes();
    tour();
    QCOMPARE(m_carnet->lignes(), lignes);
    QCOMPARE(titres(dossierAutre()), attendu);
}

void TestMiroirServeur::miroirTueEnCoursPuisRepris_data()
{
    QTest::addColumn<int>("arret");
    // 40 files to write: killed at the first one or at the last one.
    QTest::newRow("au premier fichier") << 1;
    QTest::newRow("au dernier fichier") << 40;
}

void TestMiroirServeur::miroirTueEnCoursPuisRepris()
{
    QFETCH(int, arret);
    // 40 appointments made in Xol, 30 on the other device: the cut run both
    // writes files and takes events into the book.
    for (int i = 0; i < 40; ++i)
        m_carnet->ajouter({QStringLiteral("2026-12-%1").arg(11 + i % 15), QStringLiteral("08:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Xol %1").arg(i, 2, 10, QLatin1Char('0'))});
    for (int i = 0; i < 30; ++i)
        ecrire(QDir(dossierAutre()).filePath(QStringLiteral("autre-%1.ics").arg(i)),
               evenement(QStringLiteral("autre-%1").arg(i), QStringLiteral("20261214T1%1000").arg(i % 10),
                         QStringLiteral("Autre %1").arg(i, 2, 10, QLatin1Char('0'))));
    synchroniser(QStringLiteral("autre"));
    synchroniser(QStringLiteral("xol"));
    QCOMPARE(titres(dossierXol()).size(), 30);

    // The sync of xol-ical, in the test-only program that dies after that many files.
    const Sortie tue = lancer(QStringLiteral(XOL_ENFANT),
                              {QStringLiteral("miroir-tue"), m_carnet->chemin(), dossierXol(), QString::number(arret)},
                              environnement(m_appareils->path()));
    QVERIFY2(tue.code == -1, qPrintable(tue.texte));
    QCOMPARE(integrite(m_carnet->chemin()), QStringLiteral("ok"));
    // Killed before its commit: the book holds only its own appointments.
    QCOMPARE(m_carnet->nombre(), 40);

    tour();
    QStringList attendu;
    for (int i = 0; i < 40; ++i)
        attendu << QStringLiteral("Xol %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 30; ++i)
        attendu << QStringLiteral("Autre %1").arg(i, 2, 10, QLatin1Char('0'));
    attendu.sort();
    QCOMPARE(titresCarnet(), attendu);
    QCOMPARE(titres(dossierXol()), attendu);
    QCOMPARE(titres(dossierAutre()), attendu);
}

QStringList TestMiroirServeur::joursCarnet() const
{
    QStringList liste;
    for (const QString &ligne : m_carnet->lignes()) {
        const QStringList champs = ligne.split(QLatin1Char('|'));
        liste << QStringLiteral("%1 %2 %3").arg(champs[0], champs[1].left(5), champs[2]);
    }
    liste.sort();
    return liste;
}

QStringList TestMiroirServeur::joursKhal()
{
    const QString configuration = QStringLiteral("[calendars]\n[[autre]]\npath = %1\n"
                                                 "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                                 "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                                 "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                                 "local_timezone = UTC\ndefault_timezone = UTC\n")
                                      .arg(dossierAutre());
    QDir(m_appareils->path()).mkpath(QStringLiteral("khal"));
    ecrire(m_appareils->filePath(QStringLiteral("khal/config")), configuration.toUtf8());
    const Sortie s = lancer(QStringLiteral("khal"),
                            {QStringLiteral("list"), QStringLiteral("--format"),
                             QStringLiteral("{start-date} {start-time} {title}"), QStringLiteral("--day-format"),
                             QString(), QStringLiteral("2026-12-01"), QStringLiteral("2027-12-31")},
                            environnement(m_appareils->path()));
    if (s.code != 0)
        return {QStringLiteral("khal : ") + s.texte};
    QStringList liste = s.texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    liste.sort();
    return liste;
}

qint64 TestMiroirServeur::cleDu(const QString &date) const
{
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(m_carnet->chemin());
    QSqlQuery cle = connexion->preparer(QStringLiteral("SELECT Id FROM RendezVous WHERE Date = ?"));
    cle.addBindValue(date);
    Connexion::executer(cle);
    const qint64 resultat = cle.next() ? cle.value(0).toLongLong() : 0;
    cle.finish();
    return resultat;
}

void TestMiroirServeur::serieCoupeeAllerEtRetourAvecKhal()
{
    // Ten Tuesdays from 15/12 at 09:30; the sixth cancelled, the eighth moved
    // alone; then from the fourth on, 10:00 ("Celui-ci et les suivants").
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;COUNT=10";
    regle.jour = QDate(2026, 12, 15);
    regle.heure = QTime(9, 30);
    SeriesCarnet(Connexion::ouvrir(m_carnet->chemin())).creer(regle, {QStringLiteral("Réunion"), {}, {}, {}}, jeudi);
    m_carnet->executer(QStringLiteral("DELETE FROM RendezVous WHERE Date = '2027-01-19'"));
    m_carnet->executer(QStringLiteral("UPDATE RendezVous SET Heure = '14:00:00' WHERE Date = '2027-02-02'"));
    SeriesCarnet(Connexion::ouvrir(m_carnet->chemin()))
        .changer(cleDu(QStringLiteral("2027-01-05")), PorteeSerie::EtSuivants, {{ColHeure, QStringLiteral("10:00:00")}},
                 jeudi);
    const QStringList attendu{"2026-12-15 09:30 Réunion", "2026-12-22 09:30 Réunion", "2026-12-29 09:30 Réunion",
                              "2027-01-05 10:00 Réunion", "2027-01-12 10:00 Réunion", "2027-01-26 10:00 Réunion",
                              "2027-02-02 14:00 Réunion", "2027-02-09 10:00 Réunion", "2027-02-16 10:00 Réunion"};
    QCOMPARE(joursCarnet(), attendu);

    tour();
    // Two series on the other device, not nine events; khal reads the same days.
    int regles = 0;
    for (const QString &nom : QDir(dossierAutre()).entryList({QStringLiteral("*.ics")}, QDir::Files))
        regles += contenuFichier(QDir(dossierAutre()).filePath(nom)).contains("RRULE:") ? 1 : 0;
    QCOMPARE(QDir(dossierAutre()).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 2);
    QCOMPARE(regles, 2);
    QCOMPARE(joursKhal(), attendu);

    // A weekly yoga made with khal reaches the book as one series; an
    // occurrence moved in the book reaches khal.
    const Sortie nouveau = lancer(QStringLiteral("khal"),
                                  {QStringLiteral("new"), QStringLiteral("-a"), QStringLiteral("autre"),
                                   QStringLiteral("-r"), QStringLiteral("weekly"), QStringLiteral("-u"),
                                   QStringLiteral("2027-02-04"), QStringLiteral("2027-01-07"), QStringLiteral("08:00"),
                                   QStringLiteral("09:00"), QStringLiteral("Yoga")},
                                  environnement(m_appareils->path()));
    QVERIFY2(nouveau.code == 0, qPrintable(nouveau.texte));
    tour();
    {
        const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(m_carnet->chemin());
        QSqlQuery series = connexion->preparer(QStringLiteral("SELECT count(*) FROM Series"));
        Connexion::executer(series);
        QVERIFY(series.next());
        QCOMPARE(series.value(0).toInt(), 3);
    }
    m_carnet->executer(QStringLiteral("UPDATE RendezVous SET Heure = '18:00:00' WHERE Date = '2027-01-21'"));
    tour();
    QStringList avecYoga = attendu;
    avecYoga << "2027-01-07 08:00 Yoga" << "2027-01-14 08:00 Yoga" << "2027-01-21 18:00 Yoga"
             << "2027-01-28 08:00 Yoga";
    avecYoga.sort();
    QCOMPARE(joursCarnet(), avecYoga);
    // khal's UTC series goes back as UTC moments (its own event as khal wrote
    // it), with no TZID a reader cannot resolve.
    const QByteArray yoga = contenuFichier(fichierDe(dossierXol(), QStringLiteral("Yoga")));
    QVERIFY2(QRegularExpression(QStringLiteral("\r\nDTSTART(;VALUE=DATE-TIME)?:20270107T080000Z\r\n"))
                     .match(QString::fromUtf8(yoga))
                     .hasMatch()
                 && yoga.contains("RECURRENCE-ID:20270121T080000Z\r\n") && !yoga.contains("TZID"),
             yoga.constData());
    QCOMPARE(joursKhal(), avecYoga);
    QCOMPARE(QDir(dossierAutre()).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 3);
}

QTEST_MAIN(TestMiroirServeur)
#include "test_miroir_serveur.moc"
