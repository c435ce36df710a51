// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' deletions archived as the purges' are: "Supprimer fiche"
// clicked in the entry window the program's own traffic shows, the program
// closed, and xol-ical, a new process, putting the appointment back; and a
// purge undone through its archive.
#include "app/fenetres.h"
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "entry/frmxol.h"
#include "ical/importical.h"
#include "purge/purges.h"
#include "store/datetexte.h"
#include "store/sourcedonnees.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <sqlite3.h>

namespace {

// A weekly series of three, "Réunion" on the 5th, 12th and 19th, beside
// "Dentiste" on the 8th: the entry window's rows 0, 2, 3 and 1.
const char *const Reunion = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//\r\n"
                            "BEGIN:VEVENT\r\nUID:reunion@test\r\nDTSTAMP:20270101T000000Z\r\n"
                            "DTSTART:20270105T090000\r\nDURATION:PT45M\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                            "SUMMARY:Réunion\r\nLOCATION:Salle 2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Every row with what rangees leaves out: its length, its series' UID and
// its moment by the rule.
QStringList toutesLesRangees(const CarnetTest &carnet)
{
    // Reads the book through a read-only connection of its own, so the check sees what is on disk
    // and cannot change it. The result is rangees()'s lines, each with three more fields.
    sqlite3 *base = nullptr;
    sqlite3_open_v2(QFile::encodeName(carnet.chemin()).constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    // quote() turns a NULL into the word NULL. Without it, one missing value, such as the series
    // UID of a lone appointment left empty by the LEFT JOIN, would make the whole concatenation
    // NULL.
    sqlite3_prepare_v2(base,
                       "SELECT quote(r.Duree) || '|' || quote(s.Uid) || '|' || quote(r.Occurrence) "
                       "FROM RendezVous r LEFT JOIN Series s ON s.Id = r.Serie ORDER BY r.Uid",
                       -1, &s, nullptr);
    // Lines and query rows are joined by position alone: rangees() has to list the same rows, in
    // the order of their Uid, as the query does.
    QStringList lignes = carnet.rangees();
    for (int i = 0; sqlite3_step(s) == SQLITE_ROW; ++i)
        lignes[i] += QLatin1Char('|') + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(base);
    return lignes;
}

// What a finished xol-ical leaves: its exit code, or -1 if it crashed or was killed, and its text,
// standard output first and standard error after it, whatever order they were written in.
struct Sortie {
    int code;
    QString texte;
};

Sortie xolIcal(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(XOL_ICAL), arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

void cliquer(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

class TestSuppressionsArchivees : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void suppressionRevientParXolIcal_data();
    void suppressionRevientParXolIcal();
    void archiveImpossibleNeSupprimeRien();
    void purgeDefaiteParSonArchive_data();
    void purgeDefaiteParSonArchive();
    void purgeDUnAutreCarnetPasDefaite();

private:
    // The entry window over the book, the row of the grid made current.
    FrmXOL *ouvrirSur(int ligne);
    void choisir(FrmXOL *f, int ligne);
    void supprimer(FrmXOL *f);

    std::unique_ptr<CarnetTest> m_carnet;
    // Stands in for the message boxes: a test queues its answers in reponses before the click, and
    // reads in demandes what was asked or said.
    std::unique_ptr<Enregistreur> m_boites;
    // Current folder before the test, put back by cleanup because ouvrirSur moves the process into
    // the book's folder.
    QString m_dossierInitial;
};

void TestSuppressionsArchivees::init()
{
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
    // The path may hold a folder of archives or, after archiveImpossibleNeSupprimeRien stopped
    // halfway, a plain file. removeRecursively deals with the first and QFile::remove with the
    // second, so each test starts with no archive.
    QDir(ArchivePurge::dossier()).removeRecursively();
    QFile::remove(ArchivePurge::dossier());
    m_carnet = std::make_unique<CarnetTest>(QList<RendezVousTest>{
        {"2027-01-08", "14:30:00", "Dentiste", "Rue Haute", "01 02 03 04 05", "Apporter la radio"}});
    const QString fichier = m_carnet->dossier() + QStringLiteral("/reunion.ics");
    QFile ics(fichier);
    QVERIFY(ics.open(QIODevice::WriteOnly));
    ics.write(Reunion);
    // Closed before the import so that the buffered bytes are on disk when the file is read by its
    // path.
    ics.close();
    // The rule's COUNT=3 gives the 5th, 12th and 19th of January; with "Dentiste" that makes the
    // four rows on which the tests base their counts.
    ImportIcal(Connexion::ouvrir(m_carnet->chemin()), QDate(2027, 1, 1)).importer(fichier);
    QCOMPARE(m_carnet->nombre(), 4);
}

void TestSuppressionsArchivees::cleanup()
{
    // The windows go first, while their book and the message recorder still exist; then the
    // current folder leaves the book's before the book is released.
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    QFile::remove(ArchivePurge::dossier());
}

FrmXOL *TestSuppressionsArchivees::ouvrirSur(int ligne)
{
    // afficherSaisie is given no path, so the current folder is made the book's before the window
    // opens.
    QDir::setCurrent(m_carnet->dossier());
    FrmXOL *f = fenetres().afficherSaisie();
    if (!QTest::qWaitForWindowActive(f))
        qWarning("la fenêtre de saisie n'est pas devenue active");
    choisir(f, ligne);
    return f;
}

void TestSuppressionsArchivees::choisir(FrmXOL *f, int ligne)
{
    auto *grille = f->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(ligne, ColLibelle)).center());
    // The title proves that the click moved the current record: row 1 must give "2/4". The 4 is
    // fixed, so this helper serves only while the book holds its four appointments.
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  %1/4").arg(ligne + 1));
}

void TestSuppressionsArchivees::supprimer(FrmXOL *f)
{
    cliquer(f->findChild<QPushButton *>(QStringLiteral("cmdSupprimer")));
}

void TestSuppressionsArchivees::suppressionRevientParXolIcal_data()
{
    // The row is the grid's, in date order: 0, 2 and 3 are the series, 1 is "Dentiste". restants
    // counts what the book keeps out of four, so 4 - restants is what the archive must hold.
    QTest::addColumn<int>("ligne");
    QTest::addColumn<int>("reponse");  // Messages::Reponse to "Ce rendez-vous se répète."
    QTest::addColumn<int>("restants");
    QTest::addColumn<QString>("description");
    QTest::newRow("fiche simple") << 1 << int(Messages::CeluiCi) << 3
                                  << "Suppression de « Dentiste » du 08/01/27";
    QTest::newRow("une occurrence") << 2 << int(Messages::CeluiCi) << 3 << "Suppression de « Réunion » du 12/01/27";
    // From the 12th on, the 12th and 19th go: the 5th and "Dentiste" remain, hence 2.
    QTest::newRow("celle-ci et les suivantes") << 2 << int(Messages::EtSuivants) << 2
                                               << "Suppression de « Réunion » du 12/01/27 et des suivants";
    // The three occurrences go and one row remains; the description names the series and carries
    // no date.
    QTest::newRow("toute la série") << 0 << int(Messages::Tous) << 1 << "Suppression de la série « Réunion »";
}

void TestSuppressionsArchivees::suppressionRevientParXolIcal()
{
    QFETCH(int, ligne);
    QFETCH(int, reponse);
    QFETCH(int, restants);
    QFETCH(QString, description);
    const QStringList avant = toutesLesRangees(*m_carnet);
    // Queued before the click, since the question about a repeated appointment is asked while the
    // click is being handled.
    m_boites->reponses << Messages::Reponse(reponse);
    supprimer(ouvrirSur(ligne));
    QCOMPARE(m_carnet->nombre(), restants);
    // The program gone: what it held in memory is gone with it.
    fermerFenetres();

    // init emptied the folder, so the single archive expected here can only come from this
    // deletion.
    const QList<ArchivesPurges::Archive> archives = ArchivesPurges::lister(ArchivePurge::dossier());
    QCOMPARE(archives.size(), 1);
    QCOMPARE(archives[0].purge, description);
    QCOMPARE(archives[0].nombre, 4 - restants);
    QVERIFY2(archives[0].chemin.endsWith(QStringLiteral("_suppression.ics")), qPrintable(archives[0].chemin));
    const QString nom = QFileInfo(archives[0].chemin).fileName();
    // One line of the listing, tabs between its fields: description, absolute path of the book,
    // number of appointments, file name. For "celle-ci et les suivantes" the number is 4 - 2 = 2.
    const QString ligneListe = description + QLatin1Char('\t') + QFileInfo(m_carnet->chemin()).absoluteFilePath()
                               + QStringLiteral("\t%1 rendez-vous\t").arg(4 - restants) + nom;
    // Both listings must show the same line: the one of every archive, and the one asked for a
    // given book.
    for (const QStringList &liste : {QStringList{"archives"}, QStringList{"--carnet", m_carnet->chemin(), "restaurer", "--liste"}}) {
        const Sortie s = xolIcal(liste);
        QCOMPARE(s.code, 0);
        QVERIFY2(s.texte.contains(ligneListe), qPrintable(s.texte));
    }

    const Sortie r = xolIcal({"--carnet", m_carnet->chemin(), "restaurer"});
    QVERIFY2(r.code == 0, qPrintable(r.texte));
    QVERIFY2(r.texte.contains(QStringLiteral("%1 rendez-vous remis dans le carnet").arg(4 - restants)),
             qPrintable(r.texte));
    // Compared with durations, series UIDs and rule moments, so an occurrence put back as a lone
    // appointment would fail here even if its visible fields were right.
    QCOMPARE(toutesLesRangees(*m_carnet), avant);
}

void TestSuppressionsArchivees::archiveImpossibleNeSupprimeRien()
{
    // A file where the archives' folder should be: no folder can be made
    // there, whoever runs the test (root ignores permission bits).
    QDir().mkpath(QFileInfo(ArchivePurge::dossier()).path());
    {
        QFile obstacle(ArchivePurge::dossier());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
    }
    const QStringList avant = toutesLesRangees(*m_carnet);
    // Row 1 is "Dentiste", outside the series: no question is expected and no answer queued, so
    // the one box counted below is the error.
    FrmXOL *f = ouvrirSur(1);
    supprimer(f);
    // The archive comes before the deletion: when it cannot be written, every row must still be
    // there, unchanged.
    QCOMPARE(toutesLesRangees(*m_carnet), avant);
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes[0].texte.contains(QString::number(ArchivePurge::ArchiveImpossible)),
             qPrintable(m_boites->demandes[0].texte));
    // The window still shows all four, and the same click goes through once
    // the folder can be made.
    QTRY_COMPARE(f->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount(), 4);
    // With the obstacle gone the folder can be created, and the second try must succeed without
    // reopening the window.
    QVERIFY(QFile::remove(ArchivePurge::dossier()));
    choisir(f, 1);
    supprimer(f);
    QCOMPARE(m_carnet->nombre(), 3);
    QCOMPARE(ArchivesPurges::lister(ArchivePurge::dossier()).size(), 1);
}

void TestSuppressionsArchivees::purgeDefaiteParSonArchive_data()
{
    // Whether annulerPurge is given the archive's path, as kept by the history step, or an empty
    // string, which leaves it to find the book's latest.
    QTest::addColumn<bool>("nommee");
    QTest::newRow("la plus récente du carnet") << false;
    QTest::newRow("celle de l'étape") << true;
}

void TestSuppressionsArchivees::purgeDefaiteParSonArchive()
{
    QFETCH(bool, nommee);
    const QStringList avant = toutesLesRangees(*m_carnet);
    QString chemin;
    {
        // The block ends the purge's data source and archive object before the undo opens its own
        // connection.
        SourceDonnees s;
        s.setCarnet(Carnet(m_carnet->chemin()));
        s.setRecordSource(Vues::Tries);
        s.Refresh();
        ArchivePurge archive(m_carnet->chemin(), QStringLiteral("avant_15-01-27"),
                             QStringLiteral("Supprimer les rendez-vous antérieurs au 15/01/27"));
        // The 5th, 8th and 12th fall before the 15th and are purged; the 19th stays, which is the
        // single row counted further down.
        const ResultatPurge r = purgerAvant(s.Recordset(), NumeroSerie(QDate(2027, 1, 15)), &archive);
        QCOMPARE(r.supprimes, 3);
        // What the purge's step of the history keeps.
        chemin = r.archive;
        QVERIFY(QFile::exists(chemin));
    }
    // A deletion of the windows archived since, in another book: not this
    // purge's archive, whichever is newest.
    CarnetTest autre({{"2027-02-01"}, {"2027-02-02"}});
    // Written after the purge's archive but for another book: a search by newest alone would pick
    // it and put back the wrong appointment.
    ArchivePurge ailleurs(autre.chemin(), QStringLiteral("suppression"), QStringLiteral("ailleurs"));
    ailleurs.recevoir({"2027-02-01", "10:00:00", "rdv", nullptr, " ", nullptr, "ailleurs@test"});
    ailleurs.mettreSurDisque();
    QCOMPARE(m_carnet->nombre(), 1);

    QStringList dits;
    const auto connexion = Connexion::ouvrir(m_carnet->chemin());
    const ArchivesPurges::Bilan bilan = ArchivesPurges::annulerPurge(
        *connexion, nommee ? chemin : QString(), [&dits](const QString &texte) { dits << texte; });
    QCOMPARE(bilan.remis, 3);
    QCOMPARE(toutesLesRangees(*m_carnet), avant);
    const QString nom = QFileInfo(chemin).fileName();
    // Exactly two messages, in this order: the start, naming the purge and its file, then the file
    // name with the report of the same result.
    QCOMPARE(dits, QStringList({QStringLiteral("Restauration de « Supprimer les rendez-vous antérieurs au 15/01/27 » "
                                               "(%1)…").arg(nom),
                                nom + QStringLiteral(" : ") + ArchivesPurges::rapport(bilan)}));
    // Undone twice, nothing more comes.
    QCOMPARE(ArchivesPurges::annulerPurge(*connexion, chemin).remis, 0);
    QCOMPARE(toutesLesRangees(*m_carnet), avant);
}

void TestSuppressionsArchivees::purgeDUnAutreCarnetPasDefaite()
{
    CarnetTest autre({{"2027-02-01"}, {"2027-02-02"}});
    const auto connexion = Connexion::ouvrir(autre.chemin());
    // None yet of this book.
    QVERIFY_THROWS_EXCEPTION(Erreur, ArchivesPurges::annulerPurge(*connexion));
    // This archive belongs to m_carnet while the connection is to the other book. Naming its path
    // is not enough: annulerPurge must throw and leave the two rows of the other book alone.
    ArchivePurge archive(m_carnet->chemin(), QStringLiteral("suppression"), QStringLiteral("ici"));
    archive.recevoir({"2027-02-03", "10:00:00", "rdv", nullptr, " ", nullptr, "ici@test"});
    archive.mettreSurDisque();
    QVERIFY_THROWS_EXCEPTION(Erreur, ArchivesPurges::annulerPurge(*connexion, archive.chemin()));
    QCOMPARE(autre.nombre(), 2);
}

QTEST_MAIN(TestSuppressionsArchivees)
#include "test_suppressions_archivees.moc"
