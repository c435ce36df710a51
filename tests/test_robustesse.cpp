// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever happens to the book, the machine or a second copy of the program,
// nothing written is lost: killed writers, two writers at once, locks,
// read-only books and folders, a book deleted while in use.
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "ical/lectureical.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/sourcedonnees.h"
#include "tests/outils.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Only the standard output comes back: a program that cannot start or outlasts attenteMs is not
// reported as such, so the caller has to judge by the text, which may be empty.
QString executer(const QString &programme, const QStringList &arguments, int attenteMs = 60000)
{
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(attenteMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}


// Reads the book through a connection of its own, apart from the program's store classes, so a
// check does not lean on the code it checks. Returns -1 when the query gives no row, for instance
// on an SQL error, which keeps a failure distinct from a count of 0.
int compter(const QString &chemin, const QString &sql)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr);  // rolls back a hot journal
    // A lock still held by another process is waited for up to five seconds before the step gives
    // up.
    sqlite3_busy_timeout(base, 5000);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, sql.toUtf8().constData(), -1, &s, nullptr);
    int n = -1;
    if (sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(base);
    return n;
}

// Gathers the first column of every row as a set, so two books or archives compare equal whatever
// the order of their rows.
QSet<QString> uids(const QString &chemin, const QString &sql)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, sql.toUtf8().constData(), -1, &s, nullptr);
    QSet<QString> resultat;
    while (sqlite3_step(s) == SQLITE_ROW)
        resultat.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    sqlite3_finalize(s);
    sqlite3_close(base);
    return resultat;
}

// The UIDs an archive holds, read as xol-ical restaurer reads them.
QSet<QString> uidsArchives(const QString &motif)
{
    QSet<QString> resultat;
    const auto fichiers = QDir(ArchivePurge::dossier()).entryInfoList({motif}, QDir::Files);
    for (const QFileInfo &fichier : fichiers) {
        // Each file gets a fresh reader, while the UIDs of all the matching files end up in one
        // set.
        LectureIcal lecture(QDate::currentDate());
        lecture.lire(fichier.absoluteFilePath(), [&resultat](const RendezVousIcal &r) { resultat.insert(r.uid); });
    }
    return resultat;
}

// Gives a source already loaded on the sorted view. The book and the view are set before
// Refresh(), which needs both.
std::unique_ptr<SourceDonnees> trie(const QString &chemin)
{
    auto s = std::make_unique<SourceDonnees>();
    s->setCarnet(Carnet(chemin));
    s->setRecordSource(Vues::Tries);
    s->Refresh();
    return s;
}

// Leaves the new row in the adding state and writes nothing: the caller picks the moment of
// Update(), once the lock is taken or the file removed.
void nouveau(SourceDonnees &s, const QString &libelle)
{
    auto &rs = s.Recordset();
    rs.AddNew();
    rs.modifier(ColDate, QStringLiteral("01/02/03"));
    rs.modifier(ColHeure, QStringLiteral("10:00:00"));
    rs.modifier(ColLibelle, libelle);
}

bool setprivDisponible()
{
    // The user is tested first, so setpriv is not even started for anyone but root. When the
    // command is missing, execute() returns a negative code and the answer is false.
    return geteuid() == 0 && QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) == 0;
}

} // namespace

// The writers that get killed run in a child process, XOL_ENFANT, so the test outlives them and
// examines the book they leave.
class TestRobustesse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ecrivainTueAuHasard();
    void purgeTueeAChaqueEtape_data();
    void purgeTueeAChaqueEtape();
    void grandePurgeTueeGardeLIndexEnAccord_data();
    void grandePurgeTueeGardeLIndexEnAccord();
    void deuxCopiesSurUnCarnet();
    void verrouRelacheAvantLeDelai();
    void verrouTropLongRapporteSansPerte();
    void carnetSupprimePendantLUsage();
    void lectureSeule_data();
    void lectureSeule();
};

void TestRobustesse::init()
{
    // Runs before every test and every data row. The archive folder is shared by them all, and the
    // tests below count the archives or read them all with "*.ics", so one left from an earlier
    // row would make them fail.
    QDir(ArchivePurge::dossier()).removeRecursively();
}

void TestRobustesse::ecrivainTueAuHasard()
{
    QTemporaryDir dossier;
    const QString livre = dossier.filePath("buro.mdb");
    QCOMPARE(QProcess::execute(XOL_BASE, {"--exemple", "100000", livre}), 0);
    // A fixed seed gives the same series of delays at each run; where the child stands when it is
    // killed still depends on the machine.
    QRandomGenerator alea(20261213);
    QStringList sauves;
    int purgesEntieres = 0, purgesAbsentes = 0;
    for (int i = 0; i < 50; ++i) {
        // Each run purges its own range of days, which no other run touches.
        const QDate premier = QDate(1990, 1, 1).addDays(i * 30);
        // Run 1, for example, covers 1990-01-31 to 1990-02-20, and run 2 starts on 1990-03-02. The
        // query leaves out both end days.
        const QDate second = premier.addDays(20);
        const QString dansLaPlage = QStringLiteral("SELECT count(*) FROM RendezVous WHERE Date > '%1' AND Date < '%2'")
                                        .arg(premier.toString(Qt::ISODate), second.toString(Qt::ISODate));
        const int avant = compter(livre, dansLaPlage);
        // The same query with the column swapped, so the UIDs cover exactly the rows counted in
        // avant.
        const QSet<QString> uidsAvant = uids(livre, QString(dansLaPlage).replace("count(*)", "Uid"));

        QProcess enfant;
        enfant.start(XOL_ENFANT, {"crash", livre, QString::number(i), premier.toString(Qt::ISODate),
                                  second.toString(Qt::ISODate)});
        QVERIFY(enfant.waitForStarted());
        // From 30 to 699 ms, as the upper bound is excluded: the kill may land during the saves,
        // during the purge or after the child has finished.
        QTest::qWait(int(alea.bounded(30, 700)));
        const qint64 pid = enfant.processId();  // 0 once the child has ended
        // The test matters: kill() with a pid of 0 would signal the whole process group, this test
        // included.
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        enfant.waitForFinished();
        // What the child printed before dying is still in the pipe. "SAUVE " is six characters
        // long, so mid(6) keeps the label alone.
        for (const QString &ligne : QString::fromUtf8(enfant.readAllStandardOutput()).split('\n'))
            if (ligne.startsWith("SAUVE "))
                sauves << ligne.mid(6);

        QCOMPARE(integrite(livre), QStringLiteral("ok"));
        const int apres = compter(livre, dansLaPlage);
        // All or nothing: with 120 appointments before, 120 or 0 afterwards pass, and 57 means
        // that a purge was committed in part.
        QVERIFY2(apres == avant || apres == 0,
                 qPrintable(QStringLiteral("purge à moitié : %1 avant, %2 après").arg(avant).arg(apres)));
        // A purge that deleted has its archive on disk, holding every appointment it deleted.
        if (apres == 0 && avant > 0)
            QCOMPARE(uidsArchives(QStringLiteral("*_entre_%1.ics").arg(i)), uidsAvant);
        (apres == avant && avant > 0 ? purgesAbsentes : purgesEntieres)++;
    }
    // Every appointment a killed writer reported as saved is in the book.
    for (const QString &libelle : std::as_const(sauves))
        QVERIFY2(compter(livre, QStringLiteral("SELECT count(*) FROM RendezVous WHERE \"Libellé\" = '%1'")
                                    .arg(libelle)) == 1,
                 qPrintable(libelle));
    // Without this, a run where each child died before its first save would pass with the loop
    // above having checked nothing.
    QVERIFY(!sauves.isEmpty());
    qInfo("%lld sauvegardes vérifiées, %d purges entières, %d absentes", qint64(sauves.size()),
          purgesEntieres, purgesAbsentes);
}

void TestRobustesse::purgeTueeAChaqueEtape_data()
{
    // Five appointments before the limit: the process dies as it archives the
    // first, the third, the fifth, before the archive is closed, once it is
    // on disk but before the deletions commit, or not at all.
    QTest::addColumn<int>("etape");
    // Deletion and archive are expected separately, because a death between the two leaves the
    // archive written and the book still full.
    QTest::addColumn<bool>("supprimes");
    QTest::addColumn<bool>("archive");
    QTest::newRow("au premier") << 1 << false << false;
    QTest::newRow("au troisième") << 3 << false << false;
    QTest::newRow("au cinquième") << 5 << false << false;
    QTest::newRow("avant de fermer l'archive") << -1 << false << false;
    // The one row where they differ. The archive comes before the commit, so dying here leaves the
    // appointments in both places rather than in neither.
    QTest::newRow("archive écrite, avant la validation") << -2 << false << true;
    QTest::newRow("jusqu'au bout") << 0 << true << true;
}

void TestRobustesse::purgeTueeAChaqueEtape()
{
    QFETCH(int, etape);
    QFETCH(bool, supprimes);
    QFETCH(bool, archive);
    CarnetTest carnet(rendezVous({"1999-01-01", "1999-02-01", "1999-03-01", "1999-04-01", "1999-05-01",
                                  "2001-01-01", "2002-01-01"}));
    const QSet<QString> avant = uids(carnet.chemin(), QStringLiteral("SELECT Uid FROM RendezVous WHERE Date < '2000-01-01'"));
    // Checks the starting point: the five dates of 1999 fall under the limit, the other two do
    // not.
    QCOMPARE(avant.size(), 5);
    QProcess enfant;
    enfant.start(XOL_ENFANT, {"purge-tuee", carnet.chemin(), "2000-01-01", QString::number(etape)});
    QVERIFY(enfant.waitForFinished(60000));
    // Any step but 0 must end in a crash. A child that ran past its step and exited normally would
    // otherwise make the row test nothing.
    QCOMPARE(enfant.exitStatus() == QProcess::CrashExit, etape != 0);

    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
    QVERIFY2(indexRechercheIntegre(carnet), "integrity-check of the search index failed");
    const int restants = compter(carnet.chemin(), QStringLiteral("SELECT count(*) FROM RendezVous"));
    // Seven appointments at the start: two remain after a committed purge, and all seven come back
    // when the deletions are rolled back.
    QCOMPARE(restants, supprimes ? 2 : 7);
    // Every archive that can be listed is whole: every appointment of the purge.
    const QList<ArchivesPurges::Archive> archives = ArchivesPurges::lister(ArchivePurge::dossier());
    // An archive cut short must not be listed at all, hence 0 for the deaths at the first, third
    // and fifth appointments and before closing.
    QCOMPARE(archives.size(), archive ? 1 : 0);
    if (archive) {
        QCOMPARE(archives[0].nombre, 5);
        // Compared with the UIDs read before the purge, since the book no longer holds them once
        // it has succeeded.
        QCOMPARE(uidsArchives(QStringLiteral("*.ics")), avant);
    }
}

void TestRobustesse::grandePurgeTueeGardeLIndexEnAccord_data()
{
    // 2,100 of 2,500 appointments before the limit: deleted a thousand to a
    // statement, the indexes made again after. The process dies in the
    // second group, once all are deleted, while the search index is made
    // again, once the archive is on disk, or not at all.
    QTest::addColumn<int>("etape");
    QTest::addColumn<bool>("supprimes");
    QTest::newRow("au 1500e, un groupe supprimé") << 1500 << false;
    QTest::newRow("tous supprimés, index à refaire") << -3 << false;
    QTest::newRow("index de recherche en cours") << -4 << false;
    QTest::newRow("archive écrite, avant la validation") << -2 << false;
    QTest::newRow("jusqu'au bout") << 0 << true;
}

void TestRobustesse::grandePurgeTueeGardeLIndexEnAccord()
{
    QFETCH(int, etape);
    QFETCH(bool, supprimes);
    CarnetTest carnet;
    remplirParJour(carnet, 2500, 2100);
    // Taken before the purge: whether it is rolled back or completed, the indexes it remakes must
    // leave the schema as it was.
    const QStringList schema = schemaDuCarnet(carnet);
    QProcess enfant;
    // The limit date has to agree with the 2,100 old appointments made above, as the counts below
    // expect 400 to stay.
    enfant.start(XOL_ENFANT, {"purge-tuee", carnet.chemin(), "1995-10-02", QString::number(etape)});
    QVERIFY(enfant.waitForFinished(120000));
    QCOMPARE(enfant.exitStatus() == QProcess::CrashExit, etape != 0);

    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
    QCOMPARE(carnet.nombre(), supprimes ? 400 : 2500);
    QCOMPARE(schemaDuCarnet(carnet), schema);
    QVERIFY2(indexRechercheIntegre(carnet), "integrity-check of the search index failed");
    // What the index finds is what the table holds.
    QCOMPARE(compter(carnet.chemin(), "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH 'ancien'"),
             supprimes ? 0 : 2100);
    QCOMPARE(compter(carnet.chemin(), "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH 'garde'"),
             400);
    // This word matches a single purged appointment, so one stray or lost entry shows here.
    QCOMPARE(compter(carnet.chemin(), "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH 'lieu2100'"),
             supprimes ? 0 : 1);
}

void TestRobustesse::deuxCopiesSurUnCarnet()
{
    CarnetTest carnet({{"2000-01-01"}});
    QProcess a, b;
    // Both writers are started before either is waited for, so that their saves can overlap.
    a.start(XOL_ENFANT, {"sauver", carnet.chemin(), "150", "A"});
    b.start(XOL_ENFANT, {"sauver", carnet.chemin(), "150", "B"});
    QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
    const QString sortie = QString::fromUtf8(a.readAllStandardOutput() + b.readAllStandardOutput());
    QVERIFY2(!sortie.contains("ERREUR"), qPrintable(sortie.right(300)));
    QCOMPARE(sortie.count("SAUVE "), 300);
    // The 150 saves of each writer and the appointment present at the start.
    QCOMPARE(carnet.nombre(), 301);
    // The count alone would not show one writer's label replaced by the other's; distinct labels
    // do.
    QCOMPARE(compter(carnet.chemin(), "SELECT count(DISTINCT \"Libellé\") FROM RendezVous"), 301);
}

void TestRobustesse::verrouRelacheAvantLeDelai()
{
    CarnetTest carnet({{"2000-01-01"}});
    auto s = trie(carnet.chemin());
    // Another program holds a write transaction for two seconds.
    QProcess autre;
    // The command runs its arguments in order. BEGIN IMMEDIATE takes the write lock at once,
    // without waiting for a first write, and the sleep keeps it until COMMIT.
    autre.start("sqlite3", {carnet.chemin(), "BEGIN IMMEDIATE;", ".shell sleep 2", "COMMIT;"});
    if (!autre.waitForStarted())
        QSKIP("the sqlite3 command is not installed");
    // Time for the other program to take the lock. About a second and a half of its two seconds is
    // then left for Update() to wait through.
    QTest::qWait(500);
    nouveau(*s, "attend son tour");
    s->Recordset().Update();  // waits for the lock instead of failing
    QVERIFY(autre.waitForFinished());
    QCOMPARE(carnet.nombre(), 2);
}

void TestRobustesse::verrouTropLongRapporteSansPerte()
{
    CarnetTest carnet({{"2000-01-01"}});
    auto s = trie(carnet.chemin());
    QProcess autre;
    // Eight seconds, of which about seven and a half remain when Update() starts: this has to stay
    // longer than the store waits for a lock. Raising that wait means raising this sleep.
    autre.start("sqlite3", {carnet.chemin(), "BEGIN IMMEDIATE;", ".shell sleep 8", "COMMIT;"});
    if (!autre.waitForStarted())
        QSKIP("the sqlite3 command is not installed");
    QTest::qWait(500);
    nouveau(*s, "pas perdu");
    try {
        s->Recordset().Update();
        QFAIL("l'écriture aurait dû attendre puis échouer");
    } catch (const Erreur &e) {
        // SQLite's own result code for a busy database, passed on as the error number.
        QCOMPARE(e.numero(), 5);
        QCOMPARE(e.description(), QStringLiteral("Le carnet de rendez-vous est verrouillé par un autre programme."));
    }
    // The new appointment is still there to be saved once the lock is gone.
    QVERIFY(s->Recordset().enAjout());
    QCOMPARE(s->Recordset().valeur(ColLibelle), QStringLiteral("pas perdu"));
    // The lock ends with the other program, so the second Update() must come after this wait. It
    // saves the same pending row, with nothing typed again.
    QVERIFY(autre.waitForFinished());
    s->Recordset().Update();
    QCOMPARE(carnet.nombre(), 2);
}

void TestRobustesse::carnetSupprimePendantLUsage()
{
    CarnetTest carnet({{"2000-01-01"}, {"2000-01-02"}});
    auto s = trie(carnet.chemin());
    // On Unix a file can be removed while a process has it open, and writes to it may go on
    // succeeding with no name left to reach them by. The store must report the loss instead.
    QVERIFY(QFile::remove(carnet.chemin()));
    nouveau(*s, "perdu ?");
    try {
        s->Recordset().Update();
        QFAIL("une écriture dans un carnet supprimé a réussi");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), int(Erreur::FichierIntrouvable));
    }
    QVERIFY_THROWS_EXCEPTION(Erreur, s->Refresh());
    // Neither the failed write nor the failed reload may put a new, empty book where the old one
    // was.
    QVERIFY(!QFile::exists(carnet.chemin()));
}

void TestRobustesse::lectureSeule_data()
{
    QTest::addColumn<bool>("dossierSeul");
    QTest::newRow("fichier en lecture seule") << false;
    // SQLite puts its rollback journal beside the book, so a writable file in a folder closed to
    // writing cannot be changed either.
    QTest::newRow("dossier en lecture seule") << true;
}

void TestRobustesse::lectureSeule()
{
    QFETCH(bool, dossierSeul);
    if (!setprivDisponible())
        QSKIP("needs root and setpriv to run the writer as an unprivileged user");
    CarnetTest carnet({{"2000-01-01"}});
    // Root ignores permission bits: the writer runs as nobody.
    QFile::setPermissions(carnet.dossier(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                | (dossierSeul ? QFileDevice::Permissions() : QFileDevice::WriteOther));
    // The opposite of the folder's bits: in each row just one of the two, file or folder, refuses
    // writing to others.
    QFile::setPermissions(carnet.chemin(), QFileDevice::ReadOwner | QFileDevice::ReadOther
                                               | (dossierSeul ? QFileDevice::WriteOther : QFileDevice::Permissions()));
    // The folder of QTemporaryDir's parent must let nobody through.
    QFile::setPermissions(QFileInfo(carnet.dossier()).path(),
                          QFile::permissions(QFileInfo(carnet.dossier()).path()) | QFileDevice::ExeOther);
    const QByteArray avant = contenuFichier(carnet.chemin());
    // Root's supplementary groups are cleared too, as they could still open a way in that the
    // "other" bits refuse.
    const QString sortie = executer("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                                XOL_ENFANT, "ecrire", carnet.chemin()});
    QVERIFY2(sortie.startsWith("ERREUR "), qPrintable(sortie));
    // The second word of the line: "ERREUR 8 ..." gives 8. Text that is no number gives 0, which
    // the next check refuses.
    const int numero = sortie.section(' ', 1, 1).toInt();
    QVERIFY2(numero == 8 || numero == 14, qPrintable(sortie));  // read-only, or no journal can be made
    QCOMPARE(contenuFichier(carnet.chemin()), avant);
    // The refused write leaves no journal or other file beside the book.
    QCOMPARE(QDir(carnet.dossier()).entryList(QDir::Files), QStringList("buro.mdb"));
}

// No window is opened here, so the tests run on a core application and need no display.
QTEST_GUILESS_MAIN(TestRobustesse)
#include "test_robustesse.moc"
