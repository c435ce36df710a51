// SPDX-License-Identifier: GPL-3.0-or-later
// Appointments in and out as iCalendar: the book's identity column and its
// upgrade, the xol-ical command on real files, the mapping classes directly.
#include "ical/exportical.h"
#include "ical/importical.h"
#include "store/connexion.h"
#include "store/erreur.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <ctime>
#include <sqlite3.h>

namespace {

// The day given as today where the import classes are called directly; repeated events are then
// expanded up to 13/12/2028, two years later. The runs of xol-ical are not given it: the dates
// they expect of a horizon are reckoned from the machine's day.
const QDate jourTest(2026, 12, 13);

// XOL_ICAL_FICHIERS is a macro that must expand to a string literal, as it is joined to "/" at
// compile time.
QString fixture(const QString &nom)
{
    return QStringLiteral(XOL_ICAL_FICHIERS "/") + nom;
}

// Every row of a query, its columns joined by '|' (NULL written as NULL).
QStringList requete(const QString &chemin, const QString &sql)
{
    // Opened read-only and through SQLite itself, not through Connexion, whose opening upgrades an
    // old book: a version-1 book can be looked at before its upgrade without being changed.
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    QStringList lignes;
    // An error becomes the one line returned, so it shows in the failed comparison with SQLite's
    // message instead of passing for an empty result.
    if (sqlite3_prepare_v2(base, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        lignes << QStringLiteral("ERREUR %1").arg(QString::fromUtf8(sqlite3_errmsg(base)));
    } else {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList champs;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // SQLite gives a null pointer for NULL and an empty text for '': the two stay
                // apart in the results, as "NULL" and as nothing between the bars.
                const auto *t = sqlite3_column_text(s, c);
                champs << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("NULL"));
            }
            lignes << champs.join(QLatin1Char('|'));
        }
    }
    // The statement is finalized before the base is closed, since sqlite3_close refuses while one
    // is still open. Finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(s);
    sqlite3_close(base);
    return lignes;
}

// code is the exit code, or -1 when the program crashed or was killed. The tests expect 0, 1 or 2,
// so such a run fails its test.
struct Resultat {
    int code = -1;
    QString sortie;
    QString erreurs;
};

// The real xol-ical, in a folder, with the machine's zone set to tz.
Resultat xolIcal(const QStringList &arguments, const QString &dossier,
                 const QString &tz = QStringLiteral("Europe/Paris"))
{
    QProcess processus;
    // The child gets the environment of the test but for TZ, and the test's own zone is untouched:
    // one test can run the command as if in New York, the next as if in Tokyo.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), tz);
    processus.setProcessEnvironment(env);
    processus.setWorkingDirectory(dossier);
    processus.start(QStringLiteral(XOL_ICAL), arguments);
    processus.waitForFinished(120000);
    return {processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1,
            QString::fromUtf8(processus.readAllStandardOutput()),
            QString::fromUtf8(processus.readAllStandardError())};
}

// The real xol-ical under a deadline: a run that has not ended by then is
// killed, and code stays -1 (the test fails, it does not hang).
Resultat xolIcalBorne(const QStringList &arguments, const QString &dossier, int ms)
{
    QProcess processus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Paris"));
    processus.setProcessEnvironment(env);
    processus.setWorkingDirectory(dossier);
    processus.start(QStringLiteral(XOL_ICAL), arguments);
    // The killed program is waited for before the QProcess is destroyed. Its outputs are dropped
    // and erreurs says how long it was given, which the failed check then shows.
    if (!processus.waitForFinished(ms)) {
        processus.kill();
        processus.waitForFinished();
        return {-1, QString(), QStringLiteral("xol-ical n'a pas fini en %1 ms").arg(ms)};
    }
    return {processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1,
            QString::fromUtf8(processus.readAllStandardOutput()),
            QString::fromUtf8(processus.readAllStandardError())};
}

// A calendar of these lines.
QByteArray calendrier(const QByteArray &contenu)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Essai//FR\r\n" + contenu + "END:VCALENDAR\r\n";
}

// An event takes five lines plus those of proprietes, which must end with a line break because
// SUMMARY follows directly. With a DTSTART and an RRULE it is seven lines long, and the line
// numbers expected in the messages rest on that.
QByteArray evenement(const QByteArray &uid, const QByteArray &proprietes, const QByteArray &titre = "Essai")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T080000Z\r\n" + proprietes + "SUMMARY:" + titre
           + "\r\nEND:VEVENT\r\n";
}

// Wall times a step apart from a first one (no clock change between them),
// as iCalendar writes them.
QList<QByteArray> moments(const QDateTime &premier, qint64 pasSecondes, int nombre)
{
    // The wall time is taken as UTC so that adding seconds meets no clock change: 86400 is one day
    // later at the same hour. From 2020-01-01 09:00 that step gives 20200101T090000,
    // 20200102T090000 and so on; in the Paris zone the hour would shift at the end of March.
    const QDateTime mur(premier.date(), premier.time(), Qt::UTC);
    QList<QByteArray> liste;
    for (int i = 0; i < nombre; ++i)
        liste << mur.addSecs(pasSecondes * i).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    return liste;
}

// One property line for each value, where join(',') puts several values on one line. iCalendar
// allows both forms for EXDATE and RDATE, and the tests need both.
QByteArray lignes(const QByteArray &nom, const QList<QByteArray> &valeurs)
{
    QByteArray texte;
    for (const QByteArray &v : valeurs)
        texte += nom + ':' + v + "\r\n";
    return texte;
}

// Both offsets are +0100, so the time in this zone stays the same whatever the rule: what is tried
// is the walk through its transitions. The line break at the end lets an event follow.
QByteArray zone(const QByteArray &regle)
{
    return "BEGIN:VTIMEZONE\r\nTZID:Fou\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:" + regle
           + "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// Opened without SQLITE_OPEN_CREATE, so a wrong path is an error and does not make an empty file.
// The write goes past Connexion, as another program's would.
void executerSur(const QString &chemin, const QString &sql)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr);
    char *erreur = nullptr;
    const int code = sqlite3_exec(base, sql.toUtf8().constData(), nullptr, nullptr, &erreur);
    // The message is copied before sqlite3_free releases it. When nothing failed the pointer is
    // null, which gives an empty text here and is accepted by sqlite3_free.
    const QString texte = QString::fromUtf8(erreur);
    sqlite3_free(erreur);
    sqlite3_close(base);
    // qFatal ends the whole test program: after a set-up statement that failed, the checks that
    // follow would mean nothing.
    if (code != SQLITE_OK)
        qFatal("%s : %s", qPrintable(sql), qPrintable(texte));
}

// A null QString becomes NULL and an empty one '', which the book tells apart. Quotes are doubled:
// « l'équipe » is written 'l''équipe', and the title that begins with a quote and DROP TABLE stays
// a plain text.
QString litteral(const QString &texte)
{
    return texte.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(QString(texte).replace("'", "''"));
}

// A version-1 book, as xol-base made them before the identity column.
void creerCarnetV1(const QString &chemin, const QList<RendezVousTest> &rdv)
{
    // The schema comes from a stored file because the present program makes books of the newest
    // format. sqlite3_open creates the book's file when it is absent.
    QFile schema(fixture(QStringLiteral("carnet-v1.sql")));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    sqlite3 *base = nullptr;
    QCOMPARE(sqlite3_open(chemin.toUtf8().constData(), &base), SQLITE_OK);
    QCOMPARE(sqlite3_exec(base, schema.readAll().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(base);
    // The six texts go to a single call of arg(), which fills the places in one pass: a text that
    // held "%2" would not be filled in its turn.
    for (const auto &r : rdv)
        executerSur(chemin, QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", "
                                           "Telephone, Remarque) VALUES (%1, %2, %3, %4, %5, %6)")
                                .arg(litteral(r.date), litteral(r.heure), litteral(r.libelle), litteral(r.lieu),
                                     litteral(r.telephone), litteral(r.remarque)));
}

// The views and triggers; those that read "dd/mm/yy" texts apart (lecture)
// or left out. The search index's own (format 4) are test_recherche's, the
// series' (format 5) test_series'.
QString schemaDesVues(const QString &chemin, bool lecture = false)
{
    // name IN (...) is 0 or 1 in SQLite, so "= %1" picks either the two triggers that read dates
    // (lecture) or the rest. The names left out came with later formats and would have no match in
    // a version-1 book. Sorting by name is needed because sqlite_master otherwise tends to follow
    // the order of creation, which an upgrade changes.
    return requete(chemin, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN "
                                          "('view', 'trigger') AND name <> 'RendezVous identité' "
                                          "AND name NOT LIKE 'RendezVous recherche %' AND name <> 'RendezVous cherchables' "
                                          "AND name NOT LIKE 'RendezVous occurrence %' AND name <> 'Series suppression' "
                                          "AND name NOT LIKE '% origine supprimée' AND name NOT LIKE '%agenda%' "
                                          "AND (name IN ('Rendez-vous triés ajout', 'Rendez-vous triés modification')) = %1 "
                                          "ORDER BY name").arg(lecture ? 1 : 0))
        .join(QLatin1Char('\n'));
}

// The key and the Uid are left out: a version-1 book has no Uid, and the same query must run
// before and after its upgrade.
const QString champsSql = QStringLiteral(
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque FROM RendezVous ORDER BY Date, Heure");

QList<RendezVousTest> textesHostiles()
{
    // Fifty UTF-16 units, the emoji counting for two: the longest title the import keeps whole, so
    // nothing is cut on the way back into a book.
    const QString cinquante = QStringLiteral("Réunion ; « annuelle », l'équipe \"Nord\" 😀 — fin!!");
    // Five rows, the number expected in the reports of the round trip. They mix the line breaks,
    // separators and backslashes that iCalendar escapes, NULL beside empty texts, two appointments
    // on the same day at the same hour, years before 2000 and after 2029, and blanks that a trim
    // would lose.
    return {
        {"2026-12-14", "08:00:00", cinquante, "Café, 3 rue de l'Église; Paris", "+33 (0)1,23;45\\6", "ligne 1\nligne 2\n\nligne 3 ; , \\n \\ \"x\""},
        {"1999-12-31", "23:59:59", "'; DROP TABLE RendezVous; --", QString(), QString(), QString()},
        {"2026-12-14", "08:00:00", "jumeau", "", "", ""},
        {"2031-02-03", "00:00:00", "Après 2029", "Ελλάδα", "06 12 34 56 78", "日本語のテキスト"},
        // The entry window's blank telephone, and blanks around texts.
        {"2026-12-15", "10:00:00", " titre entre blancs ", "  lieu", " ", "remarque  "},
    };
}

} // namespace

// The command is run as a separate program in a folder where it looks for buro.mdb, unless
// --carnet names another book; the mapping classes are called in this process. Books are then read
// with requete or compared as bytes, past the classes being tested.
class TestIcal : public QObject
{
    Q_OBJECT

private slots:
    // The machine's zone for the conversions the test process makes itself.
    void initTestCase() { qputenv("TZ", "Europe/Paris"); tzset(); }
    // The current folder belongs to the whole process: it is noted before each test and put back
    // after it, whether the test passed or not.
    void init() { m_dossierInitial = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_dossierInitial); }

    // The book's identity column.
    void carnetVersion1MisAJourEnPlace();
    void miseAJourManqueeLaisseLeCarnetIntact();
    void versionPlusRecenteRefuseeIntacte();
    void carnetVersion2LitLesAnneesApres2029();
    void ajoutParLesVuesDonneUnUid_data();
    void ajoutParLesVuesDonneUnUid();

    // The command.
    void allerRetourGardeChaqueChamp();
    // QtTest runs the slot whose name ends in _data first, then the slot of the same name once for
    // each row it made.
    void exportEntreDeuxDates_data();
    void exportEntreDeuxDates();
    void exportFormeDesEvenements();
    void exportSansHeureNiDate();
    void evenementTropLongGardeSesChamps();
    void exportTexteValide_data();
    void exportTexteValide();
    void fichiersDAutresProgrammes_data();
    void fichiersDAutresProgrammes();
    void memeFichierDeuxFoisUnRendezVousParEvenement();
    void evenementModifieMetAJour();
    void fichierFautifNEcritRien_data();
    void fichierFautifNEcritRien();
    void carnetAbsentNonCree();
    void exportSurLeCarnetRefuse();
    void exportVersUnTubeOuUnPeripherique_data();
    void exportVersUnTubeOuUnPeripherique();
    void restaurerLArchiveDUnAutreCarnet();
    void raisonsDuSystemeEnFrancais_data();
    void raisonsDuSystemeEnFrancais();

    // The mapping classes.
    void repetitionHebdomadaireAvecException();
    void texteTropLongCoupeEtSignale_data();
    void texteTropLongCoupeEtSignale();
    void examinerNeTouchePasAuCarnet();
    void grandFichierParGroupes_data();
    void grandFichierParGroupes();
    void invitationsHostiles_data();
    void invitationsHostiles();
    void examinerFichierHostile_data();
    void examinerFichierHostile();
    void miroirFuseauHostile();

private:
    QString m_dossierInitial;
};

// --- the book's identity column ---------------------------------------------

void TestIcal::carnetVersion1MisAJourEnPlace()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    creerCarnetV1(chemin, textesHostiles());
    // The starting point is checked first: with a book already of the newest format, the
    // comparisons below would hold without any upgrade.
    QCOMPARE(requete(chemin, QStringLiteral("PRAGMA user_version")), QStringList{"1"});
    const QStringList avant = requete(chemin, champsSql);
    const QStringList vueAvant = requete(chemin, QStringLiteral("SELECT * FROM \"Rendez-vous triés\""));
    const QString vuesAvant = schemaDesVues(chemin);
    {
        // Opening the book is what upgrades it. The inner block drops the connection before the
        // file is read again from outside.
        auto connexion = Connexion::ouvrir(chemin);
        QVERIFY(connexion);
    }
    QCOMPARE(requete(chemin, QStringLiteral("PRAGMA user_version")), QStringList{QString::number(Connexion::VersionCarnet)});
    QCOMPARE(requete(chemin, champsSql), avant);
    // The views yield the same columns and rows; their and the triggers' text
    // is kept, but for the two that read the views' dates: those of a book
    // made now.
    QCOMPARE(requete(chemin, QStringLiteral("SELECT * FROM \"Rendez-vous triés\"")), vueAvant);
    QCOMPARE(schemaDesVues(chemin), vuesAvant);
    CarnetTest neuf;
    QCOMPARE(schemaDesVues(chemin, true), schemaDesVues(neuf.chemin(), true));
    // Every appointment has its own identity.
    QCOMPARE(requete(chemin, QStringLiteral("SELECT count(DISTINCT Uid) FROM RendezVous WHERE Uid IS NOT NULL")),
             QStringList{QString::number(avant.size())});
    QCOMPARE(integrite(chemin), QStringLiteral("ok"));
    // A row added through a view afterwards gets one too.
    executerSur(chemin, QStringLiteral("INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\") "
                                                   "VALUES ('01/02/27', '09:00:00', 'après')"));
    QCOMPARE(requete(chemin, QStringLiteral("SELECT Uid IS NOT NULL FROM RendezVous WHERE \"Libellé\" = 'après'")),
             QStringList{"1"});
}

void TestIcal::carnetVersion2LitLesAnneesApres2029()
{
    // A book of the previous format: its two triggers read 30-99 as 19xx.
    CarnetTest carnet(rendezVous({"1969-01-01", "1999-07-24", "2026-12-14", "2029-12-31"}));
    // The years are compared as texts of two characters. With '30', 29 is read as 2029 and 30 as
    // 1930; with '69', 30 to 68 are read as 2030 to 2068 and 69 stays 1969. The two rules agree on
    // 1969 to 2029, the years of this book.
    const QString ancienne = QStringLiteral("substr(NEW.Date, 7, 2) < '30'");
    for (const QString &nom : {QStringLiteral("Rendez-vous triés ajout"), QStringLiteral("Rendez-vous triés modification")}) {
        const QString sql = requete(carnet.chemin(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(nom)).value(0);
        // The replacement below changes nothing if the text is not found; this check makes sure
        // that the old rule is really put in.
        QVERIFY2(sql.contains(QStringLiteral("substr(NEW.Date, 7, 2) < '69'")), qPrintable(sql));
        // The trigger is dropped first, since SQLite refuses to create a second one of the same
        // name.
        carnet.executer(QStringLiteral("DROP TRIGGER \"%1\"").arg(nom));
        carnet.executer(QString(sql).replace(QStringLiteral("substr(NEW.Date, 7, 2) < '69'"), ancienne));
    }
    // The version number tells the opening which steps remain to be done; left as it was, the book
    // would pass for up to date.
    carnet.executer(QStringLiteral("PRAGMA user_version = 2"));
    // Year 30 landing in 1930 shows that the old rule is in force before the upgrade. The row is
    // deleted afterwards, because 1930 lies outside the years on which both rules agree.
    carnet.executer(QStringLiteral("INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\") VALUES ('15/12/30', '09:00:00', 'avant')"));
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT Date FROM RendezVous WHERE \"Libellé\" = 'avant'")),
             QStringList{"1930-12-15"});
    carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'avant'"));
    const QStringList avant = requete(carnet.chemin(), champsSql);
    const QStringList vueAvant = requete(carnet.chemin(), QStringLiteral("SELECT * FROM \"Rendez-vous triés\""));

    // The connection returned is dropped at once: the upgrade was done by opening.
    Connexion::ouvrir(carnet.chemin());
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("PRAGMA user_version")),
             QStringList{QString::number(Connexion::VersionCarnet)});
    // Every appointment of 1969 to 2029 reads as before.
    QCOMPARE(requete(carnet.chemin(), champsSql), avant);
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT * FROM \"Rendez-vous triés\"")), vueAvant);
    CarnetTest neuf;
    QCOMPARE(schemaDesVues(carnet.chemin()), schemaDesVues(neuf.chemin()));
    QCOMPARE(schemaDesVues(carnet.chemin(), true), schemaDesVues(neuf.chemin(), true));
    // 30 now names 2030, through every view.
    carnet.executer(QStringLiteral("INSERT INTO \"Xol+3\" (Date, Heure, \"Libellé\") VALUES ('15/12/30', '09:00:00', 'après')"));
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT Date FROM RendezVous WHERE \"Libellé\" = 'après'")),
             QStringList{"2030-12-15"});
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
}

void TestIcal::miseAJourManqueeLaisseLeCarnetIntact()
{
    // An object in the way of the upgrade's third step: the first two must not stay.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    creerCarnetV1(chemin, rendezVous({"2026-12-14", "2026-12-15"}));
    executerSur(chemin, QStringLiteral("CREATE TABLE RendezVousParUid (x)"));
    // The bytes are taken once the obstacle is in place, so that they include it and any
    // difference found later comes from the upgrade.
    const QByteArray octets = contenuFichier(chemin);
    try {
        Connexion::ouvrir(chemin);
        QFAIL("the upgrade should have failed");
    } catch (const Erreur &) {
    }
    // Compared byte for byte, so that the schema and the version are covered with the data: a
    // comparison of the rows alone would miss a column left behind by a first step.
    QCOMPARE(contenuFichier(chemin), octets);
    QCOMPARE(requete(chemin, QStringLiteral("PRAGMA user_version")), QStringList{"1"});
}

void TestIcal::versionPlusRecenteRefuseeIntacte()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    // One more than VersionCarnet, whatever that is, so the test still holds when the format
    // changes.
    carnet.executer(QStringLiteral("PRAGMA user_version = %1").arg(Connexion::VersionCarnet + 1));
    const QByteArray octets = contenuFichier(carnet.chemin());
    QString texte;
    // No QFAIL is needed: if nothing is thrown, texte stays empty and the check of its content
    // below fails.
    try {
        Connexion::ouvrir(carnet.chemin());
    } catch (const Erreur &e) {
        texte = e.description();
        QCOMPARE(e.numero(), int(Erreur::FormatInconnu));
    }
    QVERIFY2(texte.contains(QStringLiteral("version plus récente")), qPrintable(texte));
    QCOMPARE(contenuFichier(carnet.chemin()), octets);
    // The command says so too, and writes nothing.
    const Resultat r = xolIcal({"importer", fixture("journee.ics")}, carnet.dossier());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreurs.contains(QStringLiteral("version plus récente")), qPrintable(r.erreurs));
    QCOMPARE(contenuFichier(carnet.chemin()), octets);
}

void TestIcal::ajoutParLesVuesDonneUnUid_data()
{
    QTest::addColumn<QString>("vue");
    QTest::addColumn<QString>("date");
    // Each date is one its view shows when today is 13/12/26: that day itself, or the next for
    // Xol+1. The end of the test reads a row back through the view, so the rows added must fall in
    // it.
    QTest::newRow("triés") << "Rendez-vous triés" << "14/12/26";
    QTest::newRow("aujourd'hui") << "Rendez-vous aujourd'hui" << "13/12/26";
    QTest::newRow("Xol+1") << "Xol+1" << "14/12/26";
}

void TestIcal::ajoutParLesVuesDonneUnUid()
{
    QFETCH(QString, vue);
    QFETCH(QString, date);
    // The day views follow the program's date: the rows' days hold on any day
    // the test runs, and near midnight in Paris as well.
    // A client of its own opened through the program's file layer, by its name.
    HorlogeTest::fixerDateReelle(QDate(2026, 12, 13));
    // The guard runs even when a failed QCOMPARE returns early, so the fixed day does not reach
    // the tests that follow.
    auto retablir = qScopeGuard([] { HorlogeTest::fixerDateReelle({}); });
    // The file layer must be registered before sqlite3_open_v2 asks for it by name. Opened through
    // it, SQLite takes the current time from the program's clock, and the day views with it.
    Horloge::installer();
    CarnetTest carnet;
    sqlite3 *base = nullptr;
    QCOMPARE(sqlite3_open_v2(carnet.chemin().toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, Horloge::NomVfs),
             SQLITE_OK);
    // Declared after the book and after the other guard, so it runs before both are undone: the
    // base is closed while the file still exists and the day is still fixed.
    auto fermer = qScopeGuard([base] { sqlite3_close(base); });
    // Two rows with the same fields, so that an identity worked out from the fields alone would
    // come out twice and fail the count below.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(sqlite3_exec(base,
                              QStringLiteral("INSERT INTO \"%1\" (Date, Heure, \"Libellé\") VALUES ('%2', '10:00:00', 'r')")
                                  .arg(vue, date).toUtf8().constData(),
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT count(DISTINCT Uid) FROM RendezVous WHERE Uid IS NOT NULL")),
             QStringList{"2"});
    // The view still yields Id and the six fields only.
    sqlite3_stmt *ligne = nullptr;
    sqlite3_prepare_v2(base, QStringLiteral("SELECT * FROM \"%1\" LIMIT 1").arg(vue).toUtf8().constData(), -1, &ligne,
                       nullptr);
    QCOMPARE(sqlite3_step(ligne), SQLITE_ROW);
    QCOMPARE(sqlite3_column_count(ligne), 7);
    sqlite3_finalize(ligne);
}

// --- the command ------------------------------------------------------------

void TestIcal::allerRetourGardeChaqueChamp()
{
    CarnetTest source(textesHostiles());
    const QString fichier = source.dossier() + QStringLiteral("/sortie.ics");
    Resultat r = xolIcal({"exporter", fichier}, source.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    QVERIFY2(r.erreurs.contains(QStringLiteral("5 rendez-vous exporté")), qPrintable(r.erreurs));

    CarnetTest cible;
    // The command runs in the folder of the source, and --carnet must win over the book found
    // there. Otherwise the events would go back into the source and cible would stay empty.
    r = xolIcal({"--carnet", cible.chemin(), "importer", fichier}, source.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    QVERIFY2(r.sortie.contains(QStringLiteral("5 rendez-vous ajouté(s), 0 mis à jour")), qPrintable(r.sortie));
    const QString avecUid = QStringLiteral(
        "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid FROM RendezVous ORDER BY Uid");
    // Both sides are sorted by Uid, which the file carries: two of the rows share their day and
    // hour, and sorting by those could pair them differently in the two books.
    QCOMPARE(requete(cible.chemin(), avecUid), requete(source.chemin(), avecUid));
}

void TestIcal::exportEntreDeuxDates_data()
{
    QTest::addColumn<QString>("du");
    QTest::addColumn<QString>("au");
    QTest::addColumn<QString>("refus");  // empty: the export runs
    QTest::newRow("jj/mm/aa") << "05/12/26" << "10/12/26" << "";
    QTest::newRow("jj/mm/aaaa") << "05/12/2026" << "10/12/2026" << "";
    QTest::newRow("iso") << "2026-12-05" << "2026-12-10" << "";
    QTest::newRow("iso et jj/mm/aa") << "2026-12-05" << "10/12/26" << "";
    // The form is right but February has no 30th; on the next row the day exists but lacks its
    // zero. Both are refused and quoted as typed, not turned into some nearby day.
    QTest::newRow("iso impossible") << "2026-02-30" << "10/12/26" << "date invalide : 2026-02-30";
    QTest::newRow("iso sans zéros") << "2026-12-5" << "10/12/26" << "date invalide : 2026-12-5";
    // Each date is valid by itself, but the range is reversed: that is an error and not an empty
    // calendar.
    QTest::newRow("iso inversées") << "2026-12-10" << "2026-12-05" << "--du 2026-12-10 est après --au 2026-12-05";
}

void TestIcal::exportEntreDeuxDates()
{
    QFETCH(QString, du);
    QFETCH(QString, au);
    QFETCH(QString, refus);
    CarnetTest carnet(rendezVous({"2026-12-01", "2026-12-05", "2026-12-07", "2026-12-10", "2026-12-11"}));
    const Resultat r = xolIcal({"exporter", "-", "--du", du, "--au", au}, carnet.dossier());
    if (!refus.isEmpty()) {
        // Wrong arguments give 2, where a file or a book that is refused gives 1. The standard
        // output stays empty, as it is the place of the calendar.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.erreurs.contains(refus), qPrintable(r.erreurs));
        QVERIFY(r.sortie.isEmpty());
        return;
    }
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    // Both bounds are included: of the 1st, 5th, 7th, 10th and 11th of December, the 5th, the 7th
    // and the 10th remain.
    QCOMPARE(r.sortie.count(QStringLiteral("BEGIN:VEVENT")), 3);
    QVERIFY(r.sortie.contains(QStringLiteral("DTSTART;TZID=Europe/Paris:20261205T100000")));
    QVERIFY(r.sortie.contains(QStringLiteral("DTSTART;TZID=Europe/Paris:20261210T100000")));
    QVERIFY(!r.sortie.contains(QStringLiteral("DTSTART:20261201")));
    QVERIFY(!r.sortie.contains(QStringLiteral("DTSTART:20261211")));
}

void TestIcal::exportFormeDesEvenements()
{
    CarnetTest carnet({{"2026-12-14", "09:15:00", "Dentiste", "Cabinet", "01 02 03 04 05", "Apporter; la carte"}});
    // The event must carry the identity the book holds, which lets a later import find the same
    // row again.
    const QString uid = requete(carnet.chemin(), QStringLiteral("SELECT Uid FROM RendezVous")).value(0);
    const Resultat r = xolIcal({"exporter", "-"}, carnet.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    // Cut into whole lines, so each text expected below must be a line by itself and does not
    // match inside a longer one. The values are short enough not to be folded.
    const QStringList lignes = r.sortie.split(QStringLiteral("\r\n"));
    QCOMPARE(lignes.first(), QStringLiteral("BEGIN:VCALENDAR"));
    // Made in Xol: the machine's zone, named and defined, never a floating time.
    QCOMPARE(r.sortie.count(QStringLiteral("BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\n")), 1);
    // iCalendar escapes a semicolon in a text with a backslash. The row gives no length, and the
    // event is written as lasting one hour.
    for (const QString &attendue : {QStringLiteral("DTSTART;TZID=Europe/Paris:20261214T091500"), QStringLiteral("DURATION:PT1H"),
                                    QStringLiteral("SUMMARY:Dentiste"), QStringLiteral("LOCATION:Cabinet"),
                                    QStringLiteral("DESCRIPTION:Apporter\\; la carte"),
                                    QStringLiteral("X-XOL-TELEPHONE:01 02 03 04 05"), QStringLiteral("UID:") + uid})
        QVERIFY2(lignes.contains(attendue), qPrintable(attendue + "\n" + r.sortie));
}

void TestIcal::exportSansHeureNiDate()
{
    // A row without a time is a day-long event; one without a day cannot be an event.
    CarnetTest carnet({{"2026-12-14", QString(), "journée"}, {QString(), "10:00:00", "sans jour"}});
    const Resultat r = xolIcal({"exporter", "-"}, carnet.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    // A row left out is not a failure: the code stays 0 and the count is told on the error output,
    // since the standard output holds the calendar itself.
    QCOMPARE(r.sortie.count(QStringLiteral("BEGIN:VEVENT")), 1);
    QVERIFY2(r.sortie.contains(QStringLiteral("DTSTART;VALUE=DATE:20261214\r\n")), qPrintable(r.sortie));
    QVERIFY2(r.erreurs.contains(QStringLiteral("1 rendez-vous sans date")), qPrintable(r.erreurs));
}

// An event past what the book keeps of its text (an attachment written
// inline) is imported with its fields, its text not kept, and said so.
void TestIcal::evenementTropLongGardeSesChamps()
{
    CarnetTest carnet;
    const QString fichier = carnet.dossier() + QStringLiteral("/piece.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//FR\r\nBEGIN:VEVENT\r\nUID:piece-1\r\n"
            "DTSTAMP:20261201T000000Z\r\nDTSTART:20261214T100000\r\nSUMMARY:Avec pièce jointe\r\n"
            "ATTACH;ENCODING=BASE64;VALUE=BINARY:");
    // 74 letters and the blank that begins a folded line make 75 octets, the longest line
    // iCalendar advises. 5242880 / 74 gives 70849 pieces, so the event holds about 5 MB of
    // attachment.
    const QByteArray bloc(74, 'A');
    for (int i = 0; i < 5 * 1024 * 1024 / 74; ++i)
        f.write(bloc + "\r\n ");
    // The loop ends just after a folding blank; this last letter completes the line it began.
    f.write("A\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    f.close();
    const Resultat r = xolIcal({"importer", fichier}, carnet.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    QVERIFY2(r.sortie.contains(QStringLiteral("seuls ses champs sont gardés")), qPrintable(r.sortie));
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT \"Libellé\" FROM RendezVous")),
             QStringList{QStringLiteral("Avec pièce jointe")});
    // This table is where the text of an imported event is kept: nothing of this one may be there,
    // although its row is in the book.
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT count(*) FROM \"Événements d'origine\"")), QStringList{"0"});
}

void TestIcal::exportTexteValide_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("lu");  // the title read back by another book
    QTest::addColumn<bool>("garde");  // imported first from another program's file
    // Forty « é » take 80 octets, so the line has to be folded. After "SUMMARY:" (8 octets), 33 of
    // them reach octet 74 and the 34th would lie across 75 and 76: a cut made at 75 without
    // looking would split it. The emoji that follow take four octets each.
    const QString accents = QString(40, QChar(0xE9)) + QStringLiteral("😀😀 fin");
    // The tab is the one control character that stays. Of "\x1b[31m" the escape goes and the
    // printable "[31m" remains.
    QTest::newRow("caractères de contrôle") << QStringLiteral("Re\x01union\x1b[31m rouge\x7f\tfin")
                                            << QStringLiteral("Reunion[31m rouge\tfin") << false;
    QTest::newRow("pliée sans couper un caractère") << accents << accents << false;
    QTest::newRow("contrôle dans un événement gardé") << QStringLiteral("Ga\x02rdé\x1f")
                                                      << QStringLiteral("Gardé") << true;
    QTest::newRow("événement gardé, plié") << accents << accents << true;
}

// Whatever the book holds, what Xol writes is iCalendar: no control
// character but the tab in a text, no line over 75 octets, none cut inside a
// character; another reader gets the text back.
void TestIcal::exportTexteValide()
{
    QFETCH(QString, libelle);
    QFETCH(QString, lu);
    QFETCH(bool, garde);
    CarnetTest carnet;
    // The event comes from another program's file and has properties for which the book has no
    // column. Its title is then changed in the table: the export must join the new title to the
    // properties kept, and fold the long ATTENDEE line, which was given in one piece.
    if (garde) {
        const QString fichier = carnet.dossier() + QStringLiteral("/autre.ics");
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//FR\r\nBEGIN:VEVENT\r\nUID:garde-1\r\n"
                "DTSTAMP:20261201T000000Z\r\nDTSTART;TZID=Europe/Paris:20261214T100000\r\n"
                "DTEND;TZID=Europe/Paris:20261214T103000\r\nSUMMARY:Avant\r\nCATEGORIES:Patient\r\n"
                "ATTENDEE;CN=\"Jean-Édouard de la Fontaine-Pérignon\";PARTSTAT=NEEDS-ACTION;ROLE=REQ-PARTICIPANT:"
                "mailto:jean-edouard.delafontaine@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        // Closed before the command starts, so that what QFile still held in memory is in the file
        // when it is read.
        f.close();
        QCOMPARE(xolIcal({"importer", fichier}, carnet.dossier()).code, 0);
        carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = '%1'").arg(QString(libelle).replace('\'', "''")));
    } else {
        carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("10:00:00"), libelle});
    }
    const Resultat r = xolIcal({"exporter", "-"}, carnet.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    const QByteArray sortie = r.sortie.toUtf8();
    // The piece after the last line break is empty, which the size tests allow for. « é » is C3
    // A9: if a line were cut between the two, the next would hold a blank then A9, whose two high
    // bits are 10, the pattern refused below.
    for (const QByteArray &ligne : sortie.split('\n')) {
        const QByteArray sansFin = ligne.endsWith('\r') ? ligne.chopped(1) : ligne;
        QVERIFY2(sansFin.size() <= 75, sansFin.constData());
        // A folded line's first octet after its blank is never inside a character.
        QVERIFY2(sansFin.size() < 2 || sansFin[0] != ' ' || (uchar(sansFin[1]) & 0xC0) != 0x80, sansFin.constData());
        for (const char c : sansFin)
            QVERIFY2((uchar(c) >= 0x20 && uchar(c) != 0x7f) || c == '\t', sansFin.toHex().constData());
    }
    QVERIFY(QString::fromUtf8(sortie).toUtf8() == sortie);  // valid UTF-8 throughout
    if (garde)
        QVERIFY2(sortie.contains("CATEGORIES:Patient\r\n"), sortie.constData());
    CarnetTest autre;
    const QString fichier = autre.dossier() + QStringLiteral("/export.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(sortie);
    f.close();
    QCOMPARE(xolIcal({"importer", fichier}, autre.dossier()).code, 0);
    QCOMPARE(requete(autre.chemin(), QStringLiteral("SELECT \"Libellé\" FROM RendezVous")), QStringList{lu});
}

void TestIcal::fichiersDAutresProgrammes_data()
{
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("tz");
    QTest::addColumn<QStringList>("attendu");
    // 08:00 UTC on 1 July is 10:00 in Paris (+2), 04:00 in New York (-4) and 17:00 in Tokyo (+9).
    // 10:00 in Paris on 15 December is 09:00 UTC, so 04:00 in New York (-5) and 18:00 in Tokyo.
    // The book holds wall times of the machine's zone, so one file gives different hours on
    // different machines.
    QTest::newRow("Paris et UTC, à Paris") << "fuseaux.ics" << "Europe/Paris"
        << QStringList{"2026-07-01|10:00:00|Appel en UTC|NULL|NULL|NULL",
                       "2026-12-15|10:00:00|Réunion à Paris|Salle Mont-Blanc|NULL|NULL"};
    QTest::newRow("Paris et UTC, à New York") << "fuseaux.ics" << "America/New_York"
        << QStringList{"2026-07-01|04:00:00|Appel en UTC|NULL|NULL|NULL",
                       "2026-12-15|04:00:00|Réunion à Paris|Salle Mont-Blanc|NULL|NULL"};
    QTest::newRow("Paris et UTC, à Tokyo") << "fuseaux.ics" << "Asia/Tokyo"
        << QStringList{"2026-07-01|17:00:00|Appel en UTC|NULL|NULL|NULL",
                       "2026-12-15|18:00:00|Réunion à Paris|Salle Mont-Blanc|NULL|NULL"};
    // A whole day belongs to no zone. Taken as midnight UTC and converted, it would fall on the
    // 23rd in New York.
    QTest::newRow("journée entière") << "journee.ics" << "America/New_York"
        << QStringList{"2026-12-24|00:00:00|Réveillon|NULL|NULL|NULL"};
    QTest::newRow("lignes pliées") << "plie.ics" << "Europe/Paris"
        << QStringList{"2026-12-16|14:30:00|Rendez-vous plié|Café de la Gare|NULL|Ceci est une longue description "
                       "qui est pliée sur plusieurs lignes, comme le font les programmes qui respectent la limite "
                       "de 75 octets par ligne."};
    QTest::newRow("sans UID") << "sans-uid.ics" << "Europe/Paris"
        << QStringList{"2026-12-17|18:00:00|Sans identité|NULL|NULL|NULL"};
}

void TestIcal::fichiersDAutresProgrammes()
{
    QFETCH(QString, fichier);
    QFETCH(QString, tz);
    QFETCH(QStringList, attendu);
    CarnetTest carnet;
    // An import reads its file and must leave it as it was; the other tests also read these same
    // files.
    const QByteArray octets = contenuFichier(fixture(fichier));
    const Resultat r = xolIcal({"importer", fixture(fichier)}, carnet.dossier(), tz);
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    QCOMPARE(requete(carnet.chemin(), champsSql), attendu);
    QCOMPARE(contenuFichier(fixture(fichier)), octets);
}

void TestIcal::memeFichierDeuxFoisUnRendezVousParEvenement()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    for (const QString &fichier : {"fuseaux.ics", "sans-uid.ics", "fuseaux.ics", "sans-uid.ics"}) {
        const Resultat r = xolIcal({"importer", fixture(fichier)}, carnet.dossier());
        QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    }
    // The row already there, the two events of fuseaux.ics and the one of sans-uid.ics. The second
    // pass adds none, so an event without a UID must be given the same identity each time it is
    // read.
    QCOMPARE(carnet.nombre(), 1 + 2 + 1);
}

void TestIcal::evenementModifieMetAJour()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    const QString fichier = carnet.dossier() + QStringLiteral("/invitation.ics");
    QByteArray texte = contenuFichier(fixture(QStringLiteral("fuseaux.ics")));
    QFile::copy(fixture(QStringLiteral("fuseaux.ics")), fichier);
    QCOMPARE(xolIcal({"importer", fichier}, carnet.dossier()).code, 0);

    // The UID is left as it is, so for the book this is still the same event, though its title,
    // day and hour change.
    texte.replace("SUMMARY:Réunion à Paris", "SUMMARY:Réunion reportée");
    texte.replace("DTSTART;TZID=Europe/Paris:20261215T100000", "DTSTART;TZID=Europe/Paris:20261216T153000");
    QFile modifie(fichier);
    QVERIFY(modifie.open(QIODevice::WriteOnly | QIODevice::Truncate));
    modifie.write(texte);
    modifie.close();
    const Resultat r = xolIcal({"importer", fichier}, carnet.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    // The event that did not change is counted as updated too, hence 2 and not 1.
    QVERIFY2(r.sortie.contains(QStringLiteral("0 rendez-vous ajouté(s), 2 mis à jour")), qPrintable(r.sortie));
    QCOMPARE(requete(carnet.chemin(), champsSql),
             (QStringList{"2026-07-01|10:00:00|Appel en UTC|NULL|NULL|NULL",
                          "2026-12-14|10:00:00|R1|NULL| |NULL",
                          "2026-12-16|15:30:00|Réunion reportée|Salle Mont-Blanc|NULL|NULL"}));
}

void TestIcal::fichierFautifNEcritRien_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("ligne cassée au milieu") << contenuFichier(fixture("ligne-cassee.ics")) << "Ligne 14 :";
    QTest::newRow("pas un calendrier") << QByteArray("Nom;Date\nDupont;14/12/26\n") << "Ligne 1 : ce fichier n'est pas un calendrier";
    QTest::newRow("vide") << QByteArray() << "il est vide";
    // Cut just before the first END:VEVENT, as a copy that stopped halfway would be: the event is
    // left open.
    QTest::newRow("coupé avant la fin")
        << contenuFichier(fixture("ligne-cassee.ics")).left(contenuFichier(fixture("ligne-cassee.ics")).indexOf("END:VEVENT"))
        << "END:VEVENT manque";
    // The date has the right form but February has no 31st. The message names the event by a line
    // and by its title, which lets the user find it in the file.
    QByteArray jourImpossible = contenuFichier(fixture("fuseaux.ics"));
    jourImpossible.replace("DTSTART:20260701T080000Z", "DTSTART:20260231T080000Z");
    QTest::newRow("jour impossible") << jourImpossible << "Événement de la ligne 29 (« Appel en UTC »)";
    // The same in a repeating event: its series names it too.
    QByteArray serieImpossible = contenuFichier(fixture("hebdomadaire.ics"));
    serieImpossible.replace("DTSTART;TZID=Europe/Paris:20261201T090000", "DTSTART;TZID=Europe/Paris:20261131T090000");
    QTest::newRow("jour impossible d'une série")
        << serieImpossible << "Événement de la ligne 4 (« Point hebdomadaire ») : jour ou heure impossible";
    // This zone is not a known one and the file gives no definition of it. Reading the time as
    // local instead would put a wrong hour in the book without a word.
    QByteArray fuseauInconnu = contenuFichier(fixture("fuseaux.ics"));
    fuseauInconnu.replace("DTSTART;TZID=Europe/Paris:", "DTSTART;TZID=Mars/Olympus:");
    QTest::newRow("fuseau inconnu") << fuseauInconnu << "fuseau horaire inconnu « Mars/Olympus »";
    QByteArray fermeMal = contenuFichier(fixture("journee.ics"));
    fermeMal.replace("END:VEVENT", "END:VTODO");
    QTest::newRow("END qui ne ferme pas") << fermeMal << "END:VTODO ne ferme pas BEGIN:VEVENT";
}

void TestIcal::fichierFautifNEcritRien()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, attendu);
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    const QString fichier = carnet.dossier() + QStringLiteral("/fautif.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    f.close();
    // Some of these files also hold events that are good, such as the Paris meeting beside the
    // impossible day. Comparing the bytes of the book shows that none of them was written before
    // the error was met.
    const QByteArray avant = contenuFichier(carnet.chemin());
    const Resultat r = xolIcal({"importer", fichier}, carnet.dossier());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreurs.contains(attendu), qPrintable(r.erreurs));
    QCOMPARE(contenuFichier(carnet.chemin()), avant);
    QCOMPARE(carnet.lignes(), QStringList{"2026-12-14|10:00:00|R1|NULL| |NULL"});
    // The faulty file is left as it was too, so that the user can still correct it.
    QCOMPARE(contenuFichier(fichier), contenu);
}

void TestIcal::carnetAbsentNonCree()
{
    QTemporaryDir dossier;
    // SQLite creates a missing file when it opens one with its default flags, so a command run in
    // the wrong folder could leave an empty book there. This folder is empty and must still have
    // no buro.mdb afterwards.
    const Resultat r = xolIcal({"importer", fixture("journee.ics")}, dossier.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreurs.contains(QStringLiteral("introuvable")), qPrintable(r.erreurs));
    QVERIFY(!QFile::exists(dossier.filePath(QStringLiteral("buro.mdb"))));
}

void TestIcal::exportSurLeCarnetRefuse()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    const QByteArray avant = contenuFichier(carnet.chemin());
    // The relative name leads to the book itself, since the command runs in its folder: a calendar
    // written there would replace the appointments it was made from.
    const Resultat r = xolIcal({"exporter", "buro.mdb"}, carnet.dossier());
    QCOMPARE(r.code, 1);
    QCOMPARE(contenuFichier(carnet.chemin()), avant);
}

void TestIcal::exportVersUnTubeOuUnPeripherique_data()
{
    QTest::addColumn<QString>("genre");  // as creerFichierSpecial makes it, or "lien"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("tube nommé") << "tube" << 0 << "2 rendez-vous exporté";
    QTest::newRow("comme /dev/null") << "nul" << 0 << "2 rendez-vous exporté";
    // /dev/full can be opened but fails each write as a full disk does: an error met while
    // writing, and not just while opening, must reach the exit code.
    QTest::newRow("comme /dev/full") << "plein" << 1 << "le disque est plein";
    QTest::newRow("lien symbolique") << "lien" << 0 << "2 rendez-vous exporté";
}

void TestIcal::exportVersUnTubeOuUnPeripherique()
{
    QFETCH(QString, genre);
    QFETCH(int, code);
    QFETCH(QString, message);
    CarnetTest carnet(rendezVous({"2026-12-14", "2026-12-15"}));
    const QString chemin = carnet.dossier() + QStringLiteral("/sortie.ics");
    const QString cible = carnet.dossier() + QStringLiteral("/cible.ics");
    if (genre == "lien") {
        QFile ancien(cible);
        QVERIFY(ancien.open(QIODevice::WriteOnly) && ancien.write("ancien") == 6);
        ancien.close();
        // The target is given relative to the folder of the link. The export must write through
        // the link to that file and leave the link a link.
        QVERIFY(QFile::link(QStringLiteral("cible.ics"), chemin));
    } else if (!creerFichierSpecial(chemin, genre)) {
        // Making a device takes rights that an ordinary user lacks: the row is then skipped and
        // not failed.
        QSKIP("mknod needs root");
    }
    // Noted before the export: writing a temporary file and renaming it over the path, the usual
    // way to replace a file whole, would turn a pipe, a device or a link into a plain file.
    const NatureFichier avant = natureDe(chemin);
    // Another program reading at the pipe's other end.
    QProcess lecteur;
    // Opening a named pipe for writing waits until a reader has opened it, so cat is started
    // before the export. It ends by itself once the writer has closed its end.
    if (genre == "tube") {
        lecteur.setStandardOutputFile(carnet.dossier() + QStringLiteral("/lu.ics"));
        lecteur.start(QStringLiteral("cat"), {chemin});
        QVERIFY(lecteur.waitForStarted());
    }
    const Resultat r = xolIcal({"exporter", chemin}, carnet.dossier());
    QVERIFY2(r.code == code && r.erreurs.contains(message), qPrintable(QString::number(r.code) + " " + r.erreurs));
    QVERIFY2(natureDe(chemin) == avant, "the path was replaced by a file");
    if (genre == "tube") {
        QVERIFY(lecteur.waitForFinished(30000));
        QCOMPARE(contenuFichier(carnet.dossier() + QStringLiteral("/lu.ics")).count("BEGIN:VEVENT"), 2);
    }
    if (genre == "lien")
        QCOMPARE(contenuFichier(cible).count("BEGIN:VEVENT"), 2);
}

void TestIcal::restaurerLArchiveDUnAutreCarnet()
{
    // origine is the book the archive will name as its own; ici is the one of the working folder
    // and starts with a single row.
    CarnetTest origine;
    CarnetTest ici(rendezVous({"2026-12-14"}));
    const QString archive = ici.dossier() + QStringLiteral("/2026-12-01_10-00-00_avant_01-01-26.ics");
    {
        QFile f(archive);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The second VEVENT stands inside the first, before the END of the first. The outer one is
        // restored and the inner one is left out but counted: hence the 1 of each expected in the
        // report.
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Xol//FR\r\nX-XOL-CARNET:"
                + origine.chemin().toUtf8()
                + "\r\nX-XOL-PURGE:Supprimer les rendez-vous antérieurs au 01/01/26\r\n"
                  "BEGIN:VEVENT\r\nUID:a1@xol\r\nDTSTAMP:20261201T090000Z\r\nDTSTART:20251201T100000\r\n"
                  "SUMMARY:Archivé\r\n"
                  "BEGIN:VEVENT\r\nUID:a2@xol\r\nDTSTAMP:20261201T090000Z\r\nDTSTART:20251202T100000\r\n"
                  "SUMMARY:Dedans\r\nEND:VEVENT\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    // The working folder's book is not the one the archive came from: nothing without its name.
    Resultat r = xolIcal({"restaurer", archive}, ici.dossier());
    // The refusal must name the book the archive came from and the option that settles which book
    // is meant.
    QVERIFY2(r.code == 1 && r.erreurs.contains(origine.chemin()) && r.erreurs.contains("--carnet"),
             qPrintable(r.erreurs));
    QCOMPARE(ici.nombre(), 1);
    // Named, it is restored, and the report says from where and what was left out.
    r = xolIcal({"--carnet", ici.chemin(), "restaurer", archive}, ici.dossier());
    QVERIFY2(r.code == 0, qPrintable(r.erreurs));
    QVERIFY2(r.sortie.contains(QStringLiteral("Archive du carnet « %1 », restaurée dans « %2 ».")
                                   .arg(origine.chemin(), ici.chemin())),
             qPrintable(r.sortie));
    QVERIFY2(r.sortie.contains("1 rendez-vous remis dans le carnet"), qPrintable(r.sortie));
    QVERIFY2(r.sortie.contains(QStringLiteral("1 VEVENT placé(s) à l'intérieur d'un autre VEVENT ignoré(s)")),
             qPrintable(r.sortie));
    QCOMPARE(ici.nombre(), 2);
    // Into the book it came from, no name is needed.
    r = xolIcal({"restaurer", archive}, origine.dossier());
    // The book of the working folder is now the one the archive names, so the line of the report
    // that tells the two books apart is absent.
    QVERIFY2(r.code == 0 && !r.sortie.contains("Archive du carnet"), qPrintable(r.sortie + r.erreurs));
    QCOMPARE(origine.nombre(), 1);
}

void TestIcal::raisonsDuSystemeEnFrancais_data()
{
    QTest::addColumn<QStringList>("arguments");  // "@" stands for the book's folder
    QTest::addColumn<QString>("raison");
    // The reasons are those a system gives for a folder in place of a file or for a path that does
    // not exist, expected here in French like the rest of the program's messages.
    QTest::newRow("importer un dossier") << QStringList{"importer", "@"} << "c'est un dossier";
    QTest::newRow("importer un absent") << QStringList{"importer", "@/absent.ics"} << "fichier ou dossier introuvable";
    QTest::newRow("exporter dans un dossier absent") << QStringList{"exporter", "@/absent/x.ics"}
                                                     << "fichier ou dossier introuvable";
    QTest::newRow("exporter sur un dossier") << QStringList{"exporter", "@"} << "c'est un dossier";
    QTest::newRow("restaurer un dossier") << QStringList{"restaurer", "@"} << "c'est un dossier";
}

void TestIcal::raisonsDuSystemeEnFrancais()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, raison);
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    // QFETCH makes a local copy, which may be changed. The replacement also works inside a text:
    // "@/absent.ics" becomes a path in the folder of the book.
    arguments.replaceInStrings(QStringLiteral("@"), carnet.dossier());
    const Resultat r = xolIcal(arguments, carnet.dossier());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreurs.contains(raison), qPrintable(r.erreurs));
}

// --- the mapping classes ----------------------------------------------------

void TestIcal::repetitionHebdomadaireAvecException()
{
    // The local zone of the test process: the program's own conversions use it.
    CarnetTest carnet;
    ImportIcal importation(Connexion::ouvrir(carnet.chemin()), jourTest);
    const BilanImport bilan = importation.importer(fixture(QStringLiteral("hebdomadaire.ics")));
    // Every Tuesday from 01/12/26 to 12/12/28 (two years after the 13th), less the one excluded.
    QCOMPARE(bilan.occurrences, 106);
    // From 01/12/26 to 12/12/28 there are 742 days, which is 106 weeks and so 107 Tuesdays; less
    // the one excluded, 106. The occurrence that was moved still counts.
    QCOMPARE(carnet.nombre(), 106);
    QVERIFY2(ImportIcal::rapport(bilan).contains(QStringLiteral("106 rendez-vous viennent d'événements répétés, jusqu'au 13/12/2028")),
             qPrintable(ImportIcal::rapport(bilan)));
    const QStringList decembre = requete(carnet.chemin(), QStringLiteral(
        "SELECT Date, Heure, \"Libellé\" FROM RendezVous WHERE Date < '2027-01-01' ORDER BY Date"));
    // 22 December is the excluded day. The 8th appears once, at 14:00: the moved occurrence takes
    // the place of the one the rule gave at 09:00 and is not added to it.
    QCOMPARE(decembre, (QStringList{"2026-12-01|09:00:00|Point hebdomadaire",
                                    "2026-12-08|14:00:00|Point hebdomadaire (déplacé)",
                                    "2026-12-15|09:00:00|Point hebdomadaire",
                                    "2026-12-29|09:00:00|Point hebdomadaire"}));
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT max(Date) FROM RendezVous")), QStringList{"2028-12-12"});
    // Imported again: the same occurrences, updated.
    const BilanImport encore = importation.importer(fixture(QStringLiteral("hebdomadaire.ics")));
    // If occurrences were given new identities at each import, this second one would add its 106
    // rows again.
    QCOMPARE(encore.ajoutes, 0);
    QCOMPARE(carnet.nombre(), 106);
}

void TestIcal::texteTropLongCoupeEtSignale_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("remarque");
    QTest::addColumn<QString>("libelleGarde");
    QTest::addColumn<QString>("telephoneGarde");
    QTest::addColumn<QString>("remarqueGardee");
    QTest::addColumn<QString>("rapport");
    // The limits tried here are 50 for the title, 18 for the telephone and 150 for the remark. The
    // last letter differs from the others so that a title cut one short is noticed.
    const QString cinquante = QString(49, QLatin1Char('a')) + QStringLiteral("b");
    QTest::newRow("dans les limites") << cinquante << QString(18, QLatin1Char('1')) << QString(150, QLatin1Char('r'))
                                      << cinquante << QString(18, QLatin1Char('1')) << QString(150, QLatin1Char('r')) << "";
    // The remark has room, so the whole title goes there on a line under the note and nothing is
    // lost.
    QTest::newRow("libellé trop long")
        << cinquante + "XYZ" << "" << "note" << cinquante << "" << "note\nLibellé : " + cinquante + "XYZ"
        << "libellé coupé (coupé : « XYZ »), texte entier mis dans la remarque";
    // Eighteen characters are kept, up to "pos". The remark already holds 140 of its 150, and the
    // ten left cannot take the 23 characters of the whole number: it stays as it was, and the
    // report gives what was cut.
    QTest::newRow("téléphone trop long, remarque pleine")
        << "x" << "01 23 45 67 89 poste 12" << QString(140, QLatin1Char('r')) << "x" << "01 23 45 67 89 pos"
        << QString(140, QLatin1Char('r')) << "téléphone coupé (coupé : « te 12 »), la remarque n'a pas la place";
    // 74 letters, a line break counted as two and 74 more letters make 150, so of the 80 « s » six
    // are lost.
    QTest::newRow("remarque trop longue, sauts de ligne comptés deux")
        << "x" << "" << QString(74, QLatin1Char('r')) + "\n" + QString(80, QLatin1Char('s'))
        << "x" << "" << QString(74, QLatin1Char('r')) + "\n" + QString(74, QLatin1Char('s'))
        << "remarque coupée après 150 caractères (perdu : « ssssss »)";
    // 49 letters leave room for one unit and the emoji needs two: it leaves the title whole, which
    // ends at 49, and goes to the remark with the rest.
    QTest::newRow("emoji jamais coupé en deux")
        << QString(49, QLatin1Char('a')) + QStringLiteral("😀") << "" << ""
        << QString(49, QLatin1Char('a')) << "" << "Libellé : " + QString(49, QLatin1Char('a')) + QStringLiteral("😀")
        << "libellé coupé (coupé : « 😀 »)";
    // A letter and its combining accent go together, as in the entry window.
    QTest::newRow("accent combiné jamais séparé de sa lettre")
        << QString(49, QLatin1Char('a')) + QStringLiteral("e\u0301") << "" << ""
        << QString(49, QLatin1Char('a')) << "" << "Libellé : " + QString(49, QLatin1Char('a')) + QStringLiteral("e\u0301")
        << QStringLiteral("libellé coupé (coupé : « e\u0301 »)");
}

void TestIcal::texteTropLongCoupeEtSignale()
{
    QFETCH(QString, libelle);
    QFETCH(QString, telephone);
    QFETCH(QString, remarque);
    QFETCH(QString, libelleGarde);
    QFETCH(QString, telephoneGarde);
    QFETCH(QString, remarqueGardee);
    QFETCH(QString, rapport);
    RendezVousIcal r;
    r.jour = jourTest;
    r.heure = QTime(10, 0);
    r.libelle = libelle;
    r.telephone = telephone;
    r.remarque = remarque;
    // ajuster shortens the fields of r in place and returns the line meant for the report, which
    // is empty when the texts were within their limits.
    const QString dit = ImportIcal::ajuster(r);
    QCOMPARE(r.libelle, libelleGarde);
    QCOMPARE(r.telephone, telephoneGarde);
    QCOMPARE(r.remarque, remarqueGardee);
    if (rapport.isEmpty())
        QCOMPARE(dit, QString());
    else
        QVERIFY2(dit.startsWith(QStringLiteral("13/12/2026 10:00:00 « ")) && dit.contains(rapport), qPrintable(dit));
}

void TestIcal::examinerNeTouchePasAuCarnet()
{
    // No book is given, just the file and the day taken as today. The count must be the one the
    // import makes of the same file, 106, so that what is announced to the user is what would be
    // added.
    const BilanImport bilan = ImportIcal::examiner(fixture(QStringLiteral("hebdomadaire.ics")), jourTest);
    QCOMPARE(bilan.rendezVous, 106);
    QCOMPARE(bilan.premier.jour, QDate(2026, 12, 1));
    QCOMPARE(bilan.premier.libelle, QStringLiteral("Point hebdomadaire"));
}

// Runs the tests without a graphical application, so no display is needed. The methods defined
// after this line are declared in the class, which is what the moc include at the end of the file
// needs.
QTEST_GUILESS_MAIN(TestIcal)
// New rows are written by groups: every count of events (a group, a group and
// one, less than one), an event given twice in the file (the second updates
// the row of the first even when both fall in one group), the index in step.
void TestIcal::grandFichierParGroupes_data()
{
    QTest::addColumn<int>("nombre");
    QTest::addColumn<int>("deuxFois");
    // -1 means that no event is given twice. A group being 1000 rows, the counts fall under it, on
    // it, just past it and well past it, 3200 being three groups and 200 more.
    QTest::newRow("un") << 1 << -1;
    QTest::newRow("moins qu'un groupe, un double") << 10 << 3;
    QTest::newRow("un groupe") << 1000 << -1;
    // Event 1000 is the one that opens the second group, and its double follows it at once: the
    // update meets a row that may still be waiting to be written.
    QTest::newRow("un groupe et un, un double dans le second") << 1001 << 1000;
    QTest::newRow("trois groupes et un reste, un double") << 3200 << 2500;
}

void TestIcal::grandFichierParGroupes()
{
    QFETCH(int, nombre);
    QFETCH(int, deuxFois);
    CarnetTest carnet;
    const QString fichier = carnet.dossier() + QStringLiteral("/grand.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Essai//FR\r\n");
    const auto evenement = [&f](int i, const QByteArray &titre) {
        f.write("BEGIN:VEVENT\r\nUID:evenement-" + QByteArray::number(i) + "@essai\r\nDTSTAMP:20261201T080000Z\r\n"
                "DTSTART:20270105T090000\r\nSUMMARY:" + titre + "\r\nEND:VEVENT\r\n");
    };
    for (int i = 0; i < nombre; ++i) {
        evenement(i, "Rendez-vous " + QByteArray::number(i));
        // The double comes after the second event that follows its first, or after the last event
        // if the file ends sooner: for 3 of 10 it follows event 5, for 1000 of 1001 it follows
        // event 1000 itself.
        if (deuxFois >= 0 && i == std::min(deuxFois + 2, nombre - 1))
            evenement(deuxFois, "Ostéopathe revu");
    }
    f.write("END:VCALENDAR\r\n");
    f.close();

    const BilanImport bilan = ImportIcal(Connexion::ouvrir(carnet.chemin()), jourTest).importer(fichier);
    QCOMPARE(bilan.ajoutes, nombre);
    QCOMPARE(bilan.misAJour, deuxFois >= 0 ? 1 : 0);
    QCOMPARE(carnet.nombre(), nombre);
    // The titles « Rendez-vous N » match, except the one replaced by « Ostéopathe revu »: the
    // index must have let go of the old title, hence one fewer when there is a double.
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT count(*) FROM RendezVousRecherche "
                                                     "WHERE RendezVousRecherche MATCH 'rendez*'")),
             QStringList{QString::number(deuxFois >= 0 ? nombre - 1 : nombre)});
    // Searched without its accent, the new title must still be found. The rowid of the index is
    // used as the Id of the appointment, so this also shows that the two still point to the same
    // row.
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT \"Libellé\" FROM RendezVous WHERE Id IN "
                                                     "(SELECT rowid FROM RendezVousRecherche WHERE RendezVousRecherche MATCH 'osteo*')")),
             deuxFois >= 0 ? QStringList{"Ostéopathe revu"} : QStringList{});
    // This INSERT is a command to the FTS5 index and adds no row: with a rank of 1 it also
    // compares the index with the content it was made from. A mismatch is an SQL error, on which
    // executerSur ends the program.
    executerSur(carnet.chemin(), QStringLiteral("INSERT INTO RendezVousRecherche(RendezVousRecherche, rank) "
                                                "VALUES('integrity-check', 1)"));
}

// Hostile invitations, through the real xol-ical under a deadline: every
// EXDATE and RDATE kept however written, a capped series around today, a file
// over its bound refused naming its event (nothing written), rules and zones
// that libical would walk for ever, lists read once.
void TestIcal::invitationsHostiles_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("dit");     // in the report or the error
    QTest::addColumn<QString>("requete");
    QTest::addColumn<QString>("attendu");
    const QDateTime neufHeures(QDate(2020, 1, 1), QTime(9, 0));
    // 700 days from 1 January 2020 are the 366 of that year and 334 of the next, up to 30 November
    // 2021. Of the 800 daily occurrences 100 are left, from 1 December 2021: the "100|2021-12-01"
    // expected.
    const QList<QByteArray> septCents = moments(neufHeures, 86400, 700);
    const QByteArray quotidien = "DTSTART:20200101T090000\r\nRRULE:FREQ=DAILY;COUNT=800\r\n";
    // On an empty table min(Date) is NULL and would make the whole text NULL; with ifnull, a
    // refused file gives "0|".
    const QString compte = QStringLiteral("SELECT count(*) || '|' || ifnull(min(Date), '') FROM RendezVous");
    QTest::newRow("700 EXDATE sur une ligne")
        << calendrier(evenement("exdates@essai", quotidien + "EXDATE:" + septCents.join(',') + "\r\n")) << 0
        << "100 rendez-vous" << compte << "100|2021-12-01";
    // Both forms in one event: 600 dates on one line and the last 100 on lines of their own.
    // Losing any of them would leave more than 100 rows.
    QTest::newRow("EXDATE mêlées")
        << calendrier(evenement("exdates@essai", quotidien + "EXDATE:" + septCents.mid(0, 600).join(',') + "\r\n"
                                                     + lignes("EXDATE", septCents.mid(600))))
        << 0 << "100 rendez-vous" << compte << "100|2021-12-01";
    // The added dates are at 10:00, one hour after the rule's single occurrence, so none of them
    // falls on it: 1 + 700 = 701.
    QTest::newRow("700 RDATE sur une ligne")
        << calendrier(evenement("rdates@essai", "DTSTART:20200101T090000\r\nRRULE:FREQ=YEARLY;COUNT=1\r\nRDATE:"
                                                    + moments(neufHeures.addSecs(3600), 86400, 700).join(',') + "\r\n"))
        << 0 << "701 rendez-vous" << compte << "701|2020-01-01";
    // 100000 hours are about 4166 days, or eleven years: counted from 1990 they would end in 2001.
    // The ones kept must instead reach the horizon two years ahead and cover today. At least 23
    // are asked for today and not 24, because the day when the clocks go forward has 23 hours.
    QTest::newRow("chaque heure depuis 1990")
        << calendrier(evenement("horaire@essai", "DTSTART:19900101T090000\r\nRRULE:FREQ=HOURLY\r\n")) << 0
        << "100000 rendez-vous au plus, la règle en ferait davantage ; ceux du"
        << "SELECT count(*), min(Date) > '2015-01-01', max(Date) >= date('now', '+2 years', '-2 days'), "
           "(SELECT count(*) FROM RendezVous WHERE Date = date('now')) >= 23 FROM RendezVous"
        << "100000|1|1|1";
    QByteArray cinquante;
    for (int i = 0; i < 50; ++i)
        cinquante += evenement("minute-" + QByteArray::number(i) + "@essai",
                               "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY\r\n", "Chaque minute");
    QTest::newRow("50 événements de chaque minute")
        << calendrier(evenement("simple@essai", "DTSTART:20270105T090000\r\n") + cinquante) << 1
        << "Événement de la ligne 45 (« Chaque minute ») : avec lui, les événements répétés de ce fichier feraient"
        << compte << "0|";
    // Rules with a COUNT that make far fewer rows by the horizon (daily)
    // before those that make all theirs: the file goes past its bound at
    // the tenth, not before; with nine it is taken whole.
    QByteArray comptees;
    for (int i = 0; i < 5; ++i)
        comptees += evenement("jour-" + QByteArray::number(i) + "@essai",
                              "DTSTART:20270105T090000\r\nRRULE:FREQ=DAILY;COUNT=100000\r\n", "Chaque jour");
    // 100000 minutes last less than 70 days, so these four rules make all their occurrences before
    // the horizon, 400000 together. The daily ones stop at the horizon with some hundreds each,
    // far from their COUNT.
    for (int i = 0; i < 4; ++i)
        comptees += evenement("compte-" + QByteArray::number(i) + "@essai",
                              "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY;COUNT=100000\r\n", "Chaque minute");
    // The exact number depends on the day the test runs, since the daily rules go up to two years
    // from it; a range is checked instead.
    QTest::newRow("neuf règles comptées dans la borne")
        << calendrier(comptees) << 0 << "9 événement(s) répété(s)"
        << "SELECT count(*) > 400000, count(*) < 410000 FROM RendezVous" << "1|1";
    // The same nine and 100000 more. The title « Dixième » is used once in the file, so the
    // message shows that the event named is the one that goes past the bound.
    QTest::newRow("dix règles comptées, la dixième de trop")
        << calendrier(comptees
                      + evenement("dixieme@essai", "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY;COUNT=100000\r\n",
                                  "Dixième"))
        << 1 << "(« Dixième ») : avec lui, les événements répétés de ce fichier feraient" << compte << "0|";
    // The Uid, over 5000 characters long, is stored again with each occurrence: 100000 of them
    // would take some 500 MB. The rows are therefore bounded by the size of their text as well as
    // by their number.
    QTest::newRow("identité longue chaque minute")
        << calendrier(evenement(QByteArray(5000, 'u') + "@essai", "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY\r\n"))
        << 0 << "rendez-vous au plus, la règle en ferait davantage"
        << "SELECT count(*) < 5000, sum(length(Uid)) < 32 * 1024 * 1024 FROM RendezVous" << "1|1";
    const QByteArray dansFou = "DTSTART;TZID=Fou:20270105T090000\r\n";
    QTest::newRow("fuseau changé chaque seconde")
        << calendrier(zone("FREQ=SECONDLY") + evenement("fou@essai", dansFou)) << 1
        << "Ligne 4 : fuseau horaire « Fou » refusé (RRULE:FREQ=SECONDLY)" << compte << "0|";
    // February has no 30th, so a search for the next change of this zone would find none however
    // far it went: a yearly rule can be as endless as one of every second.
    QTest::newRow("fuseau changé le 30 février")
        << calendrier(zone("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30") + evenement("fou@essai", dansFou)) << 1
        << "Ligne 4 : fuseau horaire « Fou » refusé" << compte << "0|";
    // The rule matches no day at all. The start of the event still counts as an appointment: one
    // row, and no error.
    QTest::newRow("chaque minute le 31 février")
        << calendrier(evenement("fevrier@essai", "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31\r\n"))
        << 0 << "1 rendez-vous" << compte << "1|2027-01-05";
    // 100000 minutes are 69 days, 10 hours and 40 minutes: from 5 January at 09:00, the last one
    // excluded is 15 March at 19:39. No row may therefore lie before 15 March, while the series
    // goes on after it up to its cap.
    QTest::newRow("100000 EXDATE sur une règle de chaque minute")
        << calendrier(evenement("exclues@essai", "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY\r\n"
                                                     + lignes("EXDATE", moments(QDateTime(QDate(2027, 1, 5), QTime(9, 0)), 60, 100000))))
        << 0 << "100000 rendez-vous au plus" << "SELECT count(*) FROM RendezVous WHERE Date < '2027-03-15'" << "0";
    // Each RDATE was looked for among the rule's occurrences: 150,000 lines
    // on a rule of as many. The latest 100,000 of them are kept.
    QTest::newRow("150000 lignes RDATE")
        << calendrier(evenement("ajouts@essai", "DTSTART:20200101T090000\r\nRRULE:FREQ=MINUTELY;COUNT=150000\r\n"
                                                    + lignes("RDATE", moments(QDateTime(QDate(2020, 4, 1), QTime(9, 30)), 300, 150000))))
        << 0 << "100000 rendez-vous au plus" << compte << "100000|2020-09-22";
}

void TestIcal::invitationsHostiles()
{
    QFETCH(QByteArray, contenu);
    QFETCH(int, code);
    QFETCH(QString, dit);
    // This local hides the function of the same name, hence ::requete further down.
    QFETCH(QString, requete);
    QFETCH(QString, attendu);
    CarnetTest carnet;
    const QString fichier = carnet.dossier() + QStringLiteral("/invitation.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    f.close();
    const QByteArray avant = contenuFichier(carnet.chemin());
    // A run still going after 30 seconds is killed and gives -1, which is neither of the two codes
    // expected.
    const Resultat r = xolIcalBorne({QStringLiteral("importer"), fichier}, carnet.dossier(), 30000);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + QLatin1Char(' ') + r.erreurs + r.sortie.left(2000)));
    // A report is on the standard output and a refusal on the error output, so the text is looked
    // for in both. The message shown on failure is cut to 2000 characters of the report.
    QVERIFY2((r.sortie + r.erreurs).contains(dit), qPrintable(r.erreurs + r.sortie.left(2000)));
    QCOMPARE(::requete(carnet.chemin(), requete).join(QLatin1Char('\n')), attendu);
    // Refused: the book as it was, byte for byte.
    if (code != 0)
        QCOMPARE(contenuFichier(carnet.chemin()), avant);
}

// The invitation's question reads the file first, expanding its repeating
// events: bounded as the import is (on a thread with a deadline).
void TestIcal::examinerFichierHostile_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<int>("rendezVous");  // -1: refused
    QTest::addColumn<QString>("dit");
    QByteArray cinquante;
    for (int i = 0; i < 50; ++i)
        cinquante += evenement("minute-" + QByteArray::number(i) + "@essai",
                               "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY\r\n", "Chaque minute");
    QTest::newRow("50 événements de chaque minute")
        << calendrier(cinquante) << -1 << "Événement de la ligne 39 (« Chaque minute ») : avec lui";
    QTest::newRow("chaque minute le 31 février")
        << calendrier(evenement("fevrier@essai", "DTSTART:20270105T090000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31\r\n"))
        << 1 << "";
    QTest::newRow("fuseau changé chaque seconde")
        << calendrier(zone("FREQ=SECONDLY") + evenement("fou@essai", "DTSTART;TZID=Fou:20270105T090000\r\n")) << -1
        << "Ligne 4 : fuseau horaire « Fou » refusé";
    // The 700 excluded days go from 1 December 2026 to 30 October 2028. What is left up to the
    // horizon is one day in October, 30 in November and 13 in December, which makes the 44
    // expected.
    const QDateTime neufHeures(QDate(2026, 12, 1), QTime(9, 0));
    // The 100 left after the 700 excluded, up to the horizon (13/12/28): 44.
    QTest::newRow("700 EXDATE sur une ligne")
        << calendrier(evenement("exdates@essai", "DTSTART:20261201T090000\r\nRRULE:FREQ=DAILY;COUNT=800\r\nEXDATE:"
                                                     + moments(neufHeures, 86400, 700).join(',') + "\r\n"))
        << 44 << "";
}

void TestIcal::examinerFichierHostile()
{
    QFETCH(QByteArray, contenu);
    QFETCH(int, rendezVous);
    QFETCH(QString, dit);
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("invitation.ics"));
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    f.close();
    BilanImport bilan;
    QString erreur;
    // An exception that left the function of the thread would end the program, so the error is
    // caught inside and its text carried out in erreur. The checks on bilan and erreur come after
    // wait() has seen the thread end.
    QThread *fil = QThread::create([&] {
        try {
            bilan = ImportIcal::examiner(fichier, jourTest);
        } catch (const Erreur &e) {
            erreur = e.description();
        }
    });
    fil->start();
    QVERIFY2(fil->wait(QDeadlineTimer(30000)), "the file was read for more than 30 s");
    delete fil;
    // For a refusal the text of the error is checked and bilan is not, as the call that was to
    // fill it threw.
    if (rendezVous < 0) {
        QVERIFY2(erreur.contains(dit), qPrintable(erreur));
    } else {
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QCOMPARE(bilan.rendezVous, rendezVous);
    }
}

// A zone changed every second in a file of the sync's folder: the round ends,
// the file set aside as unreadable.
void TestIcal::miroirFuseauHostile()
{
    CarnetTest carnet(rendezVous({"2026-12-13"}));
    const QString vdir = carnet.dossier() + QStringLiteral("/vdir");
    QVERIFY(QDir().mkpath(vdir));
    QFile f(vdir + QStringLiteral("/fou.ics"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(calendrier(zone("FREQ=SECONDLY") + evenement("fou@essai", "DTSTART;TZID=Fou:20270105T090000\r\n")));
    f.close();
    const Resultat r = xolIcalBorne({QStringLiteral("miroir"), vdir}, carnet.dossier(), 30000);
    // One unreadable file does not fail the round: the code is 0, and the reason is told in the
    // report on the standard output.
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + QLatin1Char(' ') + r.erreurs));
    QVERIFY2(r.sortie.contains(QStringLiteral("fuseau horaire « Fou » refusé")), qPrintable(r.sortie));
    // R1 is still there and alone: the file set aside neither enters the book nor costs it a row.
    QCOMPARE(::requete(carnet.chemin(), QStringLiteral("SELECT \"Libellé\" FROM RendezVous")), QStringList{"R1"});
}

#include "test_ical.moc"
