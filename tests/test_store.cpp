// SPDX-License-Identifier: GPL-3.0-or-later
// The appointment book through its data sources: the views, the keyset record
// set, bound boxes and grid cells, and books that must not be opened.
#include "binding/liaisonsource.h"
#include "store/basebrute.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/horloge.h"
#include "store/instruction.h"
#include "tests/horlogetest.h"
#include "store/modelegrille.h"
#include "store/sourcedonnees.h"
#include "tests/outils.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
// The real date that init() pins before a test. Books dated 2000 or 2001 therefore lie far outside
// the day views unless a test sets the program's date itself.
const QDate jourTest(2026, 12, 13);  // a Sunday

// Gives the form in which the table stores a day, for example 2001-03-05; the boxes and cells show
// the same day as 05/03/01.
QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// A data source on a view of the book, read once.
std::unique_ptr<SourceDonnees> source(const CarnetTest &carnet, const QString &vue = Vues::Tries)
{
    // The book and the view have to be set before Refresh, which is the step that opens the file
    // and can throw. The caller owns the source, so a test can close it early with reset() and
    // look at what closing wrote.
    auto s = std::make_unique<SourceDonnees>();
    s->setCarnet(Carnet(carnet.chemin()));
    s->setRecordSource(vue);
    s->Refresh();
    return s;
}

// The tables of a handle, by name.
QStringList tablesDe(sqlite3 *base)
{
    // The names come back sorted by the query, so expected lists are written in alphabetical order
    // and not in the order of creation.
    QStringList tables;
    Instruction liste(base, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (liste.etape())
        tables << liste.chaine(0);
    return tables;
}

qint64 nombreDe(sqlite3 *base, const char *sql)
{
    Instruction compte(base, sql);
    // A query without a row gives -1, which no count(*) can return, so an empty result is not
    // mistaken for zero. The value is read before the statement is reset, while its row is still
    // current.
    const qint64 n = compte.etape() ? compte.entier(0) : -1;
    compte.reinitialiser();
    return n;
}

// Reads the labels through the model, as a grid would, so the list follows the view's order and
// the record set is not asked to move.
QStringList libellesDe(SourceDonnees &s)
{
    QStringList liste;
    auto *m = s.modele();
    for (int r = 0; r < m->rowCount(); ++r)
        liste << m->index(r, ColLibelle).data().toString();
    return liste;
}
} // namespace

// Each test builds its own book or temporary folder, so the tests share no file. What they do
// share is the clock, process-wide state that init() and cleanup() put back around every run. A
// slot ending in _data supplies rows to the slot of the same name, which then runs once per row.
// Most checks compare two sides: what the source, boxes or model show, and what the book's file
// holds, read through CarnetTest.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. Pinning the real date and then dropping any
    // program date makes Horloge::aujourdhui() give jourTest.
    void init() { HorlogeTest::fixerDateReelle(jourTest); Horloge::retablir(); }
    // Runs after a failed test too, so one that stopped between Horloge::regler() and
    // Horloge::retablir() does not pass its date on to the next. The null date lifts the pin.
    void cleanup() { HorlogeTest::fixerDateReelle({}); Horloge::retablir(); }

    void dateEtHeureRelues_data();
    void dateEtHeureRelues();
    void updateRefuseUnJourOuUneHeureImpossible_data();
    void updateRefuseUnJourOuUneHeureImpossible();
    void vuesDuJourSuiventLaDateDuProgramme();
    void horlogeDuProgrammeParSonNomSeulement();
    void vuesLisiblesParSqlite();
    void chaqueVueEcritAvecLaRegleDesAnnees_data();
    void chaqueVueEcritAvecLaRegleDesAnnees();
    void deleteLaisseLaPositionEtMoveNextAtteintLaSuivante();
    void moveFirstSurUnJeuVideEchoue();
    void deleteAvecUneGrilleSupprimeLaBonneLigne();
    void addNewNAtteintLeFichierQuAUpdate();
    void modificationEcriteEnQuittantLaLigne_data();
    void modificationEcriteEnQuittantLaLigne();
    void celluleDeGrilleEcrite();
    void celluleRefuseUnJourImpossible();
    void carnetAbsentNEstPasCree();
    void creationNEcraseRien_data();
    void creationNEcraseRien();
    void creationJamaisVueAMoitie();
    void fichierEtrangerLaisseIntact_data();
    void fichierEtrangerLaisseIntact();
    void uneConnexionParCarnet();
    void modeleCoherent();
    void texteDangereuxStockeTelQuel();
    void texteDeSqlExecuteJusquALEchec_data();
    void texteDeSqlExecuteJusquALEchec();
    void transactionBruteAnnuleeSaufValidee_data();
    void transactionBruteAnnuleeSaufValidee();
    void baseBruteRendSonVerrou();
};

// The rows surround the turn of the century in two-digit years: 00 to 68 are read as 2000 to 2068,
// and 69 to 99 as 1969 to 1999. The last row needs 2000 to be a leap year.
void TestStore::dateEtHeureRelues_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("heure");
    QTest::addColumn<QString>("iso");
    QTest::newRow("noël 99") << "25/12/99" << "14:30:00" << "1999-12-25";
    QTest::newRow("an 2000") << "01/01/00" << "00:00:00" << "2000-01-01";
    QTest::newRow("fin 2029") << "31/12/29" << "23:59:00" << "2029-12-31";
    QTest::newRow("30 is 2030") << "15/12/30" << "08:05:00" << "2030-12-15";
    QTest::newRow("68 is 2068") << "31/12/68" << "08:05:00" << "2068-12-31";
    QTest::newRow("69 is 1969") << "01/01/69" << "08:05:00" << "1969-01-01";
    QTest::newRow("29 février") << "29/02/00" << "12:00:00" << "2000-02-29";
}

// Checks both directions in one pass: box text to the file through Update, then file to box text
// through Refresh. With "25/12/99" and "14:30:00" the row must begin 1999-12-25|14:30:00, and the
// boxes must then show the text as it was typed.
void TestStore::dateEtHeureRelues()
{
    QFETCH(QString, date);
    QFETCH(QString, heure);
    QFETCH(QString, iso);
    CarnetTest carnet;
    auto s = source(carnet);
    QLineEdit boiteDate, boiteHeure;
    LiaisonSource::de(s.get())->lier(&boiteDate, ColDate);
    LiaisonSource::de(s.get())->lier(&boiteHeure, ColHeure);
    s->Recordset().AddNew();
    QVERIFY(boiteDate.text().isEmpty());
    boiteDate.setText(date);
    boiteHeure.setText(heure);
    s->Recordset().Update();
    // section() keeps the first two fields, date and time. value(0) gives an empty string when no
    // row was written, so a missing row shows up as a failed comparison rather than an index out
    // of range.
    QCOMPARE(carnet.lignes().value(0).section('|', 0, 1), iso + '|' + heure);
    s->Refresh();
    QCOMPARE(boiteDate.text(), date);
    QCOMPARE(boiteHeure.text(), heure);
}

// Each row has one bad half: the first five pair a bad or empty date with a good time, the last
// three a good date with a bad time. A refusal can thus be put down to that half alone.
void TestStore::updateRefuseUnJourOuUneHeureImpossible_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("heure");
    QTest::newRow("31/04/99") << "31/04/99" << "10:00:00";
    QTest::newRow("30/02/00") << "30/02/00" << "10:00:00";
    QTest::newRow("00/00/00") << "00/00/00" << "10:00:00";
    QTest::newRow("cases vides") << "//" << "10:00:00";
    QTest::newRow("texte vide") << "" << "10:00:00";
    QTest::newRow("24:00:00") << "01/01/00" << "24:00:00";
    QTest::newRow("12:60:00") << "01/01/00" << "12:60:00";
    QTest::newRow("::00") << "01/01/00" << "::00";
}

// Tries the same bad values on a new row and then on an existing one. In both cases Update must
// throw and the file must keep exactly the rows it had.
void TestStore::updateRefuseUnJourOuUneHeureImpossible()
{
    QFETCH(QString, date);
    QFETCH(QString, heure);
    CarnetTest carnet({{iso(jourTest), "09:00:00", "existant"}});
    const QStringList avant = carnet.lignes();
    auto s = source(carnet);

    // A new row...
    s->Recordset().AddNew();
    s->Recordset().modifier(ColDate, date);
    s->Recordset().modifier(ColHeure, heure);
    try {
        s->Recordset().Update();
        // Reached only if Update returns normally. The number checked in the handler keeps a
        // failure of another kind from passing for this refusal.
        QFAIL("Update a accepté une date ou une heure impossible");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), 19);
        QVERIFY(!e.description().isEmpty());
    }
    QCOMPARE(carnet.lignes(), avant);
    QVERIFY(s->Recordset().enAjout());  // still there to be corrected

    // ...and a change to an existing one.
    s->Refresh();
    // The refused new row has been left behind by Refresh, so these two values now go to the
    // book's existing record.
    s->Recordset().modifier(ColDate, date);
    s->Recordset().modifier(ColHeure, heure);
    QVERIFY_THROWS_EXCEPTION(Erreur, s->Recordset().Update());
    QCOMPARE(carnet.lignes(), avant);
}

// Covers the seven day views from one Monday. Rows run from the day before (J-1) to the eighth day
// (J7), so a view that reached one day too far on either side would show a label too many.
void TestStore::vuesDuJourSuiventLaDateDuProgramme()
{
    const QDate lundi(2001, 3, 5);
    QList<RendezVousTest> rdv;
    for (int n = -1; n <= 7; ++n)
        rdv << RendezVousTest{iso(lundi.addDays(n)), "10:00:00", QStringLiteral("J%1").arg(n)};
    // Added last but earliest in its day: the view for day 2 must list it before J2, which shows
    // that the order comes from the time and not from insertion.
    rdv << RendezVousTest{iso(lundi.addDays(2)), "08:00:00", "J2 tôt"};
    CarnetTest carnet(rdv);

    std::vector<std::unique_ptr<SourceDonnees>> jours;
    Horloge::regler(lundi);
    for (int n = 0; n <= 6; ++n)
        jours.push_back(source(carnet, Vues::duJour(n)));
    // The sources were read while the program's date was the Monday. Putting the clock back before
    // the checks shows that a set already read keeps its rows until the next Refresh.
    Horloge::retablir();
    QCOMPARE(Horloge::aujourdhui(), jourTest);

    for (int n = 0; n <= 6; ++n) {
        QStringList attendus;
        if (n == 2)
            attendus << "J2 tôt";
        attendus << QStringLiteral("J%1").arg(n);
        QCOMPARE(libellesDe(*jours[n]), attendus);
        // The model gives the date as dd/MM/yy; for n = 2 that is 07/03/01.
        QCOMPARE(jours[n]->modele()->index(0, ColDate).data().toString(),
                 lundi.addDays(n).toString("dd/MM/yy"));
    }
    // Read again at the real date: nothing in that week.
    jours[0]->Refresh();
    QCOMPARE(jours[0]->Recordset().RecordCount(), 0);
}

void TestStore::horlogeDuProgrammeParSonNomSeulement()
{
    // The program's date is another week; only its own books follow it.
    CarnetTest carnet({{"2001-03-05", "10:00:00", "là"}});
    // Opened and read while the date is still jourTest, then read again after the change: the new
    // date must reach a source that already has its book open.
    auto s = source(carnet, Vues::duJour(0));
    Horloge::regler(QDate(2001, 3, 5));
    s->Refresh();
    QCOMPARE(libellesDe(*s), QStringList{"là"});
    // The process's default file layer is SQLite's own: a database the
    // program did not open by the layer's name keeps the machine's clock.
    QVERIFY(qstrcmp(sqlite3_vfs_find(nullptr)->zName, Horloge::NomVfs) != 0);
    // The layer is registered with SQLite, yet it has to be asked for by name.
    QVERIFY(sqlite3_vfs_find(Horloge::NomVfs));
    sqlite3 *autre = nullptr;
    // A null layer name selects SQLite's default one. The program's date is still set to 2001
    // here, so a leak into other databases would show in the date this handle returns.
    QCOMPARE(sqlite3_open_v2(":memory:", &autre, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *date = nullptr;
    sqlite3_prepare_v2(autre, "SELECT date('now', 'localtime')", -1, &date, nullptr);
    QCOMPARE(sqlite3_step(date), SQLITE_ROW);
    const QString vue = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(date, 0)));
    sqlite3_finalize(date);
    sqlite3_close(autre);
    QCOMPARE(vue, QDate::currentDate().toString(Qt::ISODate));
    Horloge::retablir();
}

void TestStore::vuesLisiblesParSqlite()
{
    // The machine's own date on both sides, whatever day the test runs.
    HorlogeTest::fixerDateReelle({});
    CarnetTest carnet({{iso(jourTest), "10:00:00", "ici"}, {iso(jourTest), "10:00:00", "demain"}});
    // The day views are plain SQL over the machine's date: any client reads them.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Date = date('now','localtime') WHERE Libellé = 'ici'"));
    carnet.executer(
        QStringLiteral("UPDATE RendezVous SET Date = date('now','localtime','+1 day') WHERE Libellé = 'demain'"));
    // Reads the view from the test's side first. The copy is a temporary table, so the book's own
    // schema gains nothing that the outside client would see.
    carnet.executer(QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM \"Rendez-vous aujourd'hui\"; "
                                   "SELECT count(*) FROM t"));
    QProcess client;
    client.start(QStringLiteral("sqlite3"), {carnet.chemin(),
                                              QStringLiteral("SELECT \"Libellé\" FROM \"Rendez-vous aujourd'hui\"")});
    // Without the command there is nothing to compare, so the test is skipped and not failed.
    if (!client.waitForStarted())
        QSKIP("the sqlite3 command is not installed");
    client.waitForFinished();
    // Only today's row may come out; a view that also took tomorrow's would print a second line,
    // "demain". trimmed() removes the line end the command adds.
    QCOMPARE(QString::fromUtf8(client.readAllStandardOutput()).trimmed(), QStringLiteral("ici"));
}

void TestStore::chaqueVueEcritAvecLaRegleDesAnnees_data()
{
    QTest::addColumn<QString>("vue");
    QTest::addColumn<int>("jours");  // the day the view shows, from today
    // The sorted view is not tied to a day, so today's date serves for it as well.
    QTest::newRow("triés") << Vues::Tries << 0;
    for (int n = 0; n <= 6; ++n)
        QTest::newRow(qPrintable(Vues::duJour(n))) << Vues::duJour(n) << n;
}

// Rows 1 and 2 are put straight into the table on the day the view shows, because an UPDATE or
// DELETE through a view reaches only rows that the view returns.
void TestStore::chaqueVueEcritAvecLaRegleDesAnnees()
{
    // Another SQLite client writes through each view: the two-digit years
    // 68 and 69 fall either side of the century, four digits stand as typed,
    // and a day that does not exist is refused by the table.
    QFETCH(QString, vue);
    QFETCH(int, jours);
    CarnetTest carnet;
    // The view names contain spaces, and one an apostrophe, so they must be quoted as identifiers
    // with double quotes.
    const QString v = QLatin1Char('"') + vue + QLatin1Char('"');
    carnet.executer(QStringLiteral("INSERT INTO RendezVous (Id, Date, Heure, \"Libellé\") VALUES "
                                   "(1, date('now', 'localtime', '+%1 days'), '10:00:00', 'a'), "
                                   "(2, date('now', 'localtime', '+%1 days'), '11:00:00', 'b')")
                        .arg(jours));
    carnet.executer(QStringLiteral("UPDATE %1 SET Date = '05/06/68', \"Libellé\" = 'a2' WHERE Id = 1").arg(v));
    carnet.executer(QStringLiteral("DELETE FROM %1 WHERE Id = 2").arg(v));
    carnet.executer(QStringLiteral("INSERT INTO %1 (Id, Date, Heure, \"Libellé\", Telephone) VALUES "
                                   "(3, '05/06/69', '12:00:00', 'c', ' '), (4, '05/06/2135', '13:00:00', 'd', ' ')")
                        .arg(v));
    // The fields are date, time, label, place, telephone and remark. Row 1 became 2068, row 2 is
    // gone, 69 became 1969 and 2135 stayed. The telephone of row 1 is NULL because the first
    // INSERT did not name that column; the other two rows were given a space.
    QCOMPARE(carnet.lignes(), (QStringList{"2068-06-05|10:00:00|a2|NULL|NULL|NULL",
                                           "1969-06-05|12:00:00|c|NULL| |NULL",
                                           "2135-06-05|13:00:00|d|NULL| |NULL"}));
    // April has 30 days, so the insert must fail and the count stay at three.
    QVERIFY(!carnet.essayer(QStringLiteral("INSERT INTO %1 (Id, Date) VALUES (5, '31/04/26')").arg(v)));
    QCOMPARE(carnet.nombre(), 3);
}

// After Delete the position stands where the deleted row was, not yet on the next one. From A, B,
// C, D with B deleted at position 1, MoveNext must reach C, again at position 1; stepping on to
// position 2 would skip C and show D.
void TestStore::deleteLaisseLaPositionEtMoveNextAtteintLaSuivante()
{
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"},
                       {"2000-01-02", "10:00:00", "B"},
                       {"2000-01-03", "10:00:00", "C"},
                       {"2000-01-04", "10:00:00", "D"}});
    auto s = source(carnet);
    QLineEdit libelle;
    LiaisonSource::de(s.get())->lier(&libelle, ColLibelle);
    auto &rs = s->Recordset();
    QCOMPARE(rs.RecordCount(), 4);
    rs.MoveNext();
    QCOMPARE(libelle.text(), QStringLiteral("B"));
    QCOMPARE(rs.AbsolutePosition(), 1);
    rs.Delete();
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(carnet.nombre(), 3);
    rs.MoveNext();
    QCOMPARE(libelle.text(), QStringLiteral("C"));
    QCOMPARE(rs.AbsolutePosition(), 1);
    QCOMPARE(libellesDe(*s), QStringList({"A", "C", "D"}));
    // From C these two moves pass D and go beyond the end. That first step past the last row just
    // sets Eof; one more throws, and MoveFirst brings the set back to a row.
    rs.MoveNext();
    rs.MoveNext();
    QVERIFY(rs.Eof());
    QVERIFY_THROWS_EXCEPTION(Erreur, rs.MoveNext());
    rs.MoveFirst();
    QCOMPARE(libelle.text(), QStringLiteral("A"));
}

void TestStore::deleteAvecUneGrilleSupprimeLaBonneLigne()
{
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}, {"2000-01-02", "10:00:00", "B"},
                       {"2000-01-03", "10:00:00", "C"}});
    auto s = source(carnet);
    QTableView grille;
    LiaisonSource::de(s.get())->lierGrille(&grille);
    grille.show();
    // Choosing a cell in the grid moves the record set too, so Delete acts on B without any Move
    // call.
    grille.setCurrentIndex(s->modele()->index(1, ColLibelle));
    QCOMPARE(s->Recordset().AbsolutePosition(), 1);
    // The grid moves its current row off the row being removed; the record
    // set must still delete the row that was current.
    s->Recordset().Delete();
    QCOMPARE(libellesDe(*s), QStringList({"A", "C"}));
    // The model could look right while the file lost another row. Finding no |B| in the file and
    // two rows left proves that B, and nothing else, was deleted.
    QCOMPARE(carnet.lignes().join(' ').count("|B|"), 0);
    QCOMPARE(carnet.nombre(), 2);
}

// With no rows the set is already at Eof, and both MoveFirst and Delete must throw rather than do
// nothing.
void TestStore::moveFirstSurUnJeuVideEchoue()
{
    CarnetTest carnet;
    auto s = source(carnet);
    QCOMPARE(s->Recordset().RecordCount(), 0);
    QVERIFY(s->Recordset().Eof());
    try {
        s->Recordset().MoveFirst();
        QFAIL("MoveFirst sur un jeu vide");
    } catch (const Erreur &e) {
        // The cast gives both sides the type int, as QCOMPARE compares values of one type.
        QCOMPARE(e.numero(), int(Erreur::AucunEnregistrement));
        QCOMPARE(e.description(), QStringLiteral("Aucun enregistrement en cours."));
    }
    QVERIFY_THROWS_EXCEPTION(Erreur, s->Recordset().Delete());
}

// A new row is gathered from two places, text typed in a bound box and values given by modifier(),
// and nothing is counted in the file until Update.
void TestStore::addNewNAtteintLeFichierQuAUpdate()
{
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}});
    auto s = source(carnet);
    QLineEdit libelle;
    LiaisonSource::de(s.get())->lier(&libelle, ColLibelle);
    auto &rs = s->Recordset();
    rs.AddNew();
    QVERIFY(libelle.text().isEmpty());
    QTest::keyClicks(&libelle, "Nouveau");
    rs.modifier(ColDate, "02/01/00");
    rs.modifier(ColHeure, "11:00:00");
    QCOMPARE(carnet.nombre(), 1);
    rs.Update();
    QCOMPARE(carnet.nombre(), 2);
    QCOMPARE(carnet.lignes().last(), QStringLiteral("2000-01-02|11:00:00|Nouveau|NULL|NULL|NULL"));
    QCOMPARE(rs.RecordCount(), 2);
    // A new row left without Update is dropped.
    rs.AddNew();
    rs.modifier(ColDate, "03/01/00");
    // Moving away is not an error, but it abandons the row being added. An edit to an existing row
    // behaves the other way: it is written when the row is left.
    rs.MoveFirst();
    QCOMPARE(carnet.nombre(), 2);
    QCOMPARE(libelle.text(), QStringLiteral("A"));
}

// The number picks the case in the test's switch, so a new way of leaving a row needs both a row
// here and a case there.
void TestStore::modificationEcriteEnQuittantLaLigne_data()
{
    QTest::addColumn<int>("facon");
    QTest::newRow("ligne quittée") << 0;
    QTest::newRow("Refresh") << 1;
    QTest::newRow("source fermée") << 2;
    QTest::newRow("Update") << 3;
}

// An edit stays in the boxes and the record set until the row is left; each of the four ways must
// then write it in full. The text contains a quote, a semicolon, a percent sign, an accent and a
// line break, so a value pasted into SQL or cut short would show.
void TestStore::modificationEcriteEnQuittantLaLigne()
{
    QFETCH(int, facon);
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}, {"2000-01-02", "10:00:00", "B"}});
    auto s = source(carnet);
    QLineEdit libelle;
    QPlainTextEdit remarque;
    LiaisonSource::de(s.get())->lier(&libelle, ColLibelle);
    LiaisonSource::de(s.get())->lier(&remarque, ColRemarque);
    // Selecting the old label first makes the typing replace "A" instead of adding to it.
    libelle.selectAll();
    QTest::keyClicks(&libelle, "Reunion ; 'DROP TABLE' 100 %");
    libelle.insert(QStringLiteral(" é"));
    remarque.setPlainText("ligne 1\nligne 2");
    // Nothing has been written yet; without this check, a write at every key press would pass the
    // test as well.
    QCOMPARE(carnet.lignes().first(), QStringLiteral("2000-01-01|10:00:00|A|NULL| |NULL"));
    switch (facon) {
    case 0: s->Recordset().MoveNext(); break;
    case 1: s->Refresh(); break;
    // Destroying the source must write the pending edit while the bound boxes still exist. In the
    // other cases the boxes go first, as locals are destroyed in reverse order of declaration.
    case 2: s.reset(); break;
    case 3: s->Recordset().Update(); break;
    }
    QCOMPARE(carnet.lignes().first(),
             QStringLiteral("2000-01-01|10:00:00|Reunion ; 'DROP TABLE' 100 % é|NULL| |ligne 1\nligne 2"));
    QCOMPARE(carnet.lignes().last(), QStringLiteral("2000-01-02|10:00:00|B|NULL| |NULL"));
}

// The day view is read at 2000-01-01 and the clock then put back, so the edits are made on rows
// that the view would no longer return if it were read again.
void TestStore::celluleDeGrilleEcrite()
{
    Horloge::regler(QDate(2000, 1, 1));
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}, {"2000-01-01", "11:00:00", "B"}});
    auto s = source(carnet, Vues::Aujourdhui);
    Horloge::retablir();
    QTableView grille;
    LiaisonSource::de(s.get())->lierGrille(&grille);
    auto *m = s->modele();
    // The second row's cell: the row becomes current and keeps the change until left.
    QVERIFY(m->setData(m->index(1, ColLieu), "Salle 2"));
    QCOMPARE(s->Recordset().AbsolutePosition(), 1);
    QCOMPARE(m->index(1, ColLieu).data().toString(), QStringLiteral("Salle 2"));
    // Editing a cell in another row leaves row 1, which writes "Salle 2" to the file. The new time
    // on row 0 stays pending until the Refresh below, so the file still shows 10:00:00 for it.
    QVERIFY(m->setData(m->index(0, ColHeure), "9:15"));
    // Written through the sorted view although the date moved back meanwhile.
    QCOMPARE(carnet.lignes(), QStringList({"2000-01-01|10:00:00|A|NULL| |NULL",
                                           "2000-01-01|11:00:00|B|Salle 2| |NULL"}));
    s->Refresh();  // a day view read at the real date: the change is written first
    // The typed 9:15 is stored in the full form, 09:15:00.
    QCOMPARE(carnet.lignes().first(), QStringLiteral("2000-01-01|09:15:00|A|NULL| |NULL"));
}

// A cell refuses a bad value by returning false from setData, not by throwing, and keeps what it
// showed before.
void TestStore::celluleRefuseUnJourImpossible()
{
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}});
    auto s = source(carnet);
    auto *m = s->modele();
    QVERIFY(!m->setData(m->index(0, ColDate), "31/04/99"));
    QVERIFY(!m->setData(m->index(0, ColHeure), "25:00"));
    // A year that the two-digit text would turn into another one.
    QVERIFY(!m->setData(m->index(0, ColDate), "01/01/2069"));
    // The cell shows two-digit years: 2069 would be shown as 69 and read back as 1969, and 1968 as
    // 68 and read back as 2068. Both are refused rather than changed without notice.
    QVERIFY(!m->setData(m->index(0, ColDate), "31/12/1968"));
    QCOMPARE(m->index(0, ColDate).data().toString(), QStringLiteral("01/01/00"));
    // The day comes first and leading zeros may be left out: 1/2/99 is the first of February 1999.
    // Closing the source below writes it as 1999-02-01.
    QVERIFY(m->setData(m->index(0, ColDate), "1/2/99"));
    QCOMPARE(m->index(0, ColDate).data().toString(), QStringLiteral("01/02/99"));
    s.reset();
    QCOMPARE(carnet.lignes().first(), QStringLiteral("1999-02-01|10:00:00|A|NULL| |NULL"));
}

// Opening a missing book must fail and leave the folder empty, with neither a new database nor a
// side file.
void TestStore::carnetAbsentNEstPasCree()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("buro.mdb");
    SourceDonnees s;
    s.setCarnet(Carnet(chemin));
    s.setRecordSource(Vues::Tries);
    try {
        s.Refresh();
        QFAIL("un carnet absent a été ouvert");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), int(Erreur::FichierIntrouvable));
    }
    QVERIFY(!QFile::exists(chemin));
    QVERIFY(QDir(dossier.path()).entryList(QDir::Files).isEmpty());
    // As the Refresh failed, there is no record set to hand out, and asking for one throws.
    QVERIFY_THROWS_EXCEPTION(Erreur, s.Recordset());
}

void TestStore::creationNEcraseRien_data()
{
    QTest::addColumn<QString>("genre");
    QTest::newRow("fichier") << "fichier";
    QTest::newRow("lien vers rien") << "lien";
    QTest::newRow("dossier") << "dossier";
}

void TestStore::creationNEcraseRien()
{
    QFETCH(QString, genre);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("buro.mdb");
    if (genre == "fichier") {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mes notes");
    } else if (genre == "lien") {
        // A link to a missing target: QFile::exists() follows links and reports false for it, so
        // such a check alone would not see that the name is taken. Writing through the link would
        // create ailleurs.mdb, which is looked for at the end.
        QVERIFY(QFile::link(dossier.filePath("ailleurs.mdb"), chemin));
    } else {
        QVERIFY(QDir(dossier.path()).mkdir("buro.mdb"));
    }
    // QDir::System is needed for the listing to include a link whose target does not exist.
    const QStringList avant = QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
    QString message;
    QVERIFY(!creerCarnet(chemin, 10, jourTest, &message));
    QCOMPARE(message, chemin + " existe déjà : rien n'est écrasé.");
    if (genre == "fichier")
        QCOMPARE(contenuFichier(chemin), QByteArray("mes notes"));
    QVERIFY(!QFile::exists(dossier.filePath("ailleurs.mdb")));
    // Nothing left beside it either.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                            | QDir::NoDotAndDotDot), avant);
}

// A program that follows the path (the reminders, a window) may look at any
// moment: what it finds there is nothing or a whole book, never an empty file
// or a schema half written, which it would take for an old book to upgrade.
void TestStore::creationJamaisVueAMoitie()
{
    // Another process creates the book while this one watches the path. It takes the first sight
    // of the file, opens it at once and expects the whole content; five attempts give more chances
    // to catch a bad moment.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("buro.mdb");
    const QByteArray nom = QFile::encodeName(chemin);
    int vus = 0;
    for (int essai = 0; essai < 5; ++essai) {
        QFile::remove(chemin);
        QProcess base;
        base.start(QStringLiteral(XOL_BASE), {"--exemple", "200", chemin});
        QVERIFY(base.waitForStarted());
        bool fini = false;
        while (!fini) {
            // The state is taken before the look at the path, so one more look follows the end of
            // the process and a book that appeared just before it is still seen.
            // waitForFinished(0) does not wait; it lets QProcess notice the exit, as no event loop
            // runs here.
            fini = base.state() == QProcess::NotRunning || base.waitForFinished(0);
            struct stat etat;
            if (::stat(nom.constData(), &etat) != 0)
                continue;
            // Counts the sightings, so that the test cannot pass without having opened a single
            // book.
            ++vus;
            sqlite3 *lu = nullptr;
            QCOMPARE(sqlite3_open_v2(nom.constData(), &lu, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            // Waits up to five seconds for a lock held by the creating process instead of failing
            // at once.
            sqlite3_busy_timeout(lu, 5000);
            sqlite3_stmt *q = nullptr;
            QCOMPARE(sqlite3_prepare_v2(lu, "SELECT (SELECT count(*) FROM sqlite_schema WHERE name = 'RendezVous cherchables'),"
                                            " (SELECT count(*) FROM RendezVous)", -1, &q, nullptr), SQLITE_OK);
            // The results are copied and the handle closed before the comparisons, because a
            // failed QCOMPARE leaves the function at once.
            const int pas = sqlite3_step(q);
            const int vue = sqlite3_column_int(q, 0), lignes = sqlite3_column_int(q, 1);
            sqlite3_finalize(q);
            sqlite3_close(lu);
            QCOMPARE(pas, SQLITE_ROW);
            QCOMPARE(vue, 1);
            QCOMPARE(lignes, 200);
            break;
        }
        QVERIFY(base.state() == QProcess::NotRunning || base.waitForFinished());
        QCOMPARE(base.exitStatus(), QProcess::NormalExit);
        QCOMPARE(base.exitCode(), 0);
    }
    QVERIFY(vus > 0);
    // No working file may stay beside the finished book.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList("buro.mdb"));
}

void TestStore::fichierEtrangerLaisseIntact_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<int>("numero");
    QTest::newRow("texte") << QByteArray("Rendez-vous chez le dentiste\n") << 26;
    QTest::newRow("zéro octet") << QByteArray() << int(Erreur::FormatInconnu);
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end. 21 is four leading bytes, fifteen letters and spaces, the written zero and the
    // literal's own terminator; with the filler the file has 2021 bytes.
    QTest::newRow("autre format") << QByteArray("\0\1\0\0Standard Jet DB\0", 21) + QByteArray(2000, 'x')
                                  << 26;
    // This content and the next row's are only markers; the test replaces them with bytes taken
    // from a real book.
    QTest::newRow("tronqué") << QByteArray("tronque") << 0;  // filled in below
    QTest::newRow("sqlite sans marque") << QByteArray("autre") << int(Erreur::FormatInconnu);
}

// Whatever the file holds, the refusal must leave it identical byte for byte and put nothing
// beside it.
void TestStore::fichierEtrangerLaisseIntact()
{
    QFETCH(QByteArray, contenu);
    QFETCH(int, numero);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("buro.mdb");
    if (contenu == "tronque" || contenu == "autre") {
        CarnetTest modele({{"2000-01-01"}, {"2000-01-02"}});
        if (contenu == "tronque") {
            contenu = contenuFichier(modele.chemin()).left(1500);
            // For the cut file any error number will do: a negative value switches off the
            // comparison below.
            numero = -1;
        } else {
            // Leaves a sound SQLite database with all its tables but without the identifying mark,
            // so the refusal must come from the mark and not from the structure.
            modele.executer("PRAGMA application_id = 0");
            contenu = contenuFichier(modele.chemin());
        }
    }
    {
        // The inner block closes the file, and so flushes it, before the source tries to open it.
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    SourceDonnees s;
    s.setCarnet(Carnet(chemin));
    s.setRecordSource(Vues::Tries);
    try {
        s.Refresh();
        QFAIL("un fichier étranger a été lu comme un carnet");
    } catch (const Erreur &e) {
        if (numero >= 0)
            QCOMPARE(e.numero(), numero);
        QVERIFY(!e.description().isEmpty());
    }
    QCOMPARE(contenuFichier(chemin), contenu);
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList("buro.mdb"));
}

// Two sources on different views of one book must share the very same connection object, hence the
// comparison of addresses.
void TestStore::uneConnexionParCarnet()
{
    CarnetTest carnet({{iso(jourTest)}});
    auto a = source(carnet, Vues::Aujourdhui);
    auto b = source(carnet, Vues::Tries);
    QCOMPARE(&a->Recordset().connexion(), &b->Recordset().connexion());
    QVERIFY(a->Recordset().connexion().base().connectOptions().contains("QSQLITE_BUSY_TIMEOUT=5000"));
}

void TestStore::modeleCoherent()
{
    CarnetTest carnet({{"2000-01-01", "10:00:00", "A"}, {"2000-01-02", "10:00:00", "B"},
                       {"2000-01-03", "10:00:00", "C"}});
    auto s = source(carnet);
    // Stays attached through the delete and the addition below and checks that the model's signals
    // agree with its row counts and indexes.
    QAbstractItemModelTester testeur(s->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(s->modele()->headerData(ColLieu, Qt::Horizontal).toString(), QStringLiteral("Lieu du rendez-vous"));
    QCOMPARE(s->modele()->headerData(ColLibelle, Qt::Horizontal).toString(), QStringLiteral("Libellé"));
    s->Recordset().MoveNext();
    s->Recordset().Delete();
    s->Recordset().AddNew();
    s->Recordset().modifier(ColDate, "04/01/00");
    s->Recordset().Update();
    // The new row got no label, so it reads as an empty string. It was given no time either, and
    // Update accepts that.
    QCOMPARE(libellesDe(*s), QStringList({"A", "C", ""}));
    s->Refresh();
    QCOMPARE(s->modele()->rowCount(), 3);
}

// The text would end a quoted string and run a DELETE if it were pasted into SQL. Reading it back
// after Refresh shows that quotes, CR LF and a character outside the basic plane survive, and the
// count of one that the DELETE did not run.
void TestStore::texteDangereuxStockeTelQuel()
{
    CarnetTest carnet;
    auto s = source(carnet);
    const QString texte = QStringLiteral("O'Brien\"; DELETE FROM RendezVous; -- 50 % é 😀\r\nfin");
    s->Recordset().AddNew();
    s->Recordset().modifier(ColDate, "01/01/00");
    s->Recordset().modifier(ColLibelle, texte);
    s->Recordset().modifier(ColRemarque, texte);
    s->Recordset().Update();
    s->Refresh();
    QCOMPARE(s->Recordset().valeur(ColLibelle), texte);
    QCOMPARE(s->Recordset().valeur(ColRemarque), texte);
    QCOMPARE(carnet.nombre(), 1);
}

// The trigger row has semicolons inside a statement, so the text cannot simply be cut at each one;
// it also needs a and b to exist before the trigger is prepared. In the row that fails midway, a
// stays and c is not made: earlier statements are not undone.
void TestStore::texteDeSqlExecuteJusquALEchec_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("tables");  // made, in the order of their names
    QTest::addColumn<bool>("echec");
    QTest::newRow("une") << QByteArray("CREATE TABLE a (x)") << QStringList{"a"} << false;
    QTest::newRow("trois") << QByteArray("CREATE TABLE a (x); CREATE TABLE b (x);CREATE TABLE c (x);")
                           << QStringList{"a", "b", "c"} << false;
    QTest::newRow("commentaire à la fin") << QByteArray("CREATE TABLE a (x);\n-- fin\n  ") << QStringList{"a"} << false;
    QTest::newRow("points-virgules vides") << QByteArray("CREATE TABLE a (x);; ;CREATE TABLE b (x)")
                                           << QStringList{"a", "b"} << false;
    QTest::newRow("déclencheur sur une table faite avant")
        << QByteArray("CREATE TABLE a (x); CREATE TABLE b (x);\n"
                      "CREATE TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO b VALUES (NEW.x); END;\n"
                      "INSERT INTO a VALUES (1); CREATE TABLE c AS SELECT * FROM b WHERE x = 1")
        << QStringList{"a", "b", "c"} << false;
    QTest::newRow("blancs seuls") << QByteArray(" \n\t") << QStringList{} << false;
    QTest::newRow("échec au milieu") << QByteArray("CREATE TABLE a (x); CREATE TABLE a (y); CREATE TABLE c (x)")
                                     << QStringList{"a"} << true;
    QTest::newRow("illisible d'abord") << QByteArray("CREATE TABLEAU a (x); CREATE TABLE b (x)") << QStringList{}
                                       << true;
}

// The schema's blocks and the store's fixed commands: every statement in
// turn, up to the first that fails, which is told.
void TestStore::texteDeSqlExecuteJusquALEchec()
{
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, tables);
    QFETCH(bool, echec);
    // A fresh database in memory for each row, so tables made by one text cannot turn up in the
    // next.
    BaseBrute base(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    QVERIFY(base.ouverte());
    bool echoue = false;
    try {
        executerTexte(base.get(), sql);
    } catch (const Erreur &e) {
        echoue = true;
        QCOMPARE(e.numero(), SQLITE_ERROR);
    }
    QCOMPARE(echoue, echec);
    QCOMPARE(tablesDe(base.get()), tables);
}

void TestStore::transactionBruteAnnuleeSaufValidee_data()
{
    QTest::addColumn<bool>("validee");
    QTest::addColumn<bool>("erreur");  // the scope left by an Erreur
    QTest::addColumn<qint64>("lignes");
    QTest::newRow("validée") << true << false << qint64(1);
    QTest::newRow("quittée sans valider") << false << false << qint64(0);
    QTest::newRow("quittée par une erreur") << false << true << qint64(0);
}

// A transaction on a handle of the store's own: what it wrote goes unless
// committed, and none is left open on the handle.
void TestStore::transactionBruteAnnuleeSaufValidee()
{
    QFETCH(bool, validee);
    QFETCH(bool, erreur);
    QFETCH(qint64, lignes);
    BaseBrute base(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    executerTexte(base.get(), "CREATE TABLE a (x)");
    try {
        // Declared inside the try block so that an Erreur destroys it, and so rolls back, before
        // the handler runs. The checks after the block then see the final state.
        TransactionBrute transaction(base.get());
        executerTexte(base.get(), "INSERT INTO a VALUES (1)");
        // The first insert has already succeeded when this one fails on a missing table; zero rows
        // at the end can therefore come only from the rollback.
        if (erreur)
            executerTexte(base.get(), "INSERT INTO absente VALUES (1)");
        if (validee)
            transaction.valider();
    } catch (const Erreur &) {
        // An error in a row that expects none fails here.
        QVERIFY(erreur);
    }
    // SQLite reports autocommit only while no transaction is open on the handle.
    QVERIFY(sqlite3_get_autocommit(base.get()));
    QCOMPARE(nombreDe(base.get(), "SELECT count(*) FROM a"), lignes);
}

// A handle let go takes its lock with it, also one held for good
// (locking_mode EXCLUSIVE).
void TestStore::baseBruteRendSonVerrou()
{
    QTemporaryDir dossier;
    const QByteArray chemin = QFile::encodeName(dossier.filePath("verrou.db"));
    const int options = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    {
        BaseBrute base(chemin.constData(), options);
        // In this mode SQLite keeps the file lock after the statement has ended, so the second
        // handle's insert is refused for as long as base lives.
        executerTexte(base.get(), "PRAGMA locking_mode = EXCLUSIVE; CREATE TABLE a (x); INSERT INTO a VALUES (1)");
        BaseBrute autre(chemin.constData(), options);
        QVERIFY_THROWS_EXCEPTION(Erreur, executerTexte(autre.get(), "INSERT INTO a VALUES (2)"));
    }
    BaseBrute apres(chemin.constData(), options);
    executerTexte(apres.get(), "INSERT INTO a VALUES (2)");
    // One row from base and one from apres; the refused insert left none.
    QCOMPARE(nombreDe(apres.get(), "SELECT count(*) FROM a"), qint64(2));
}

// Supplies main() with the application object that the widgets in these tests need.
QTEST_MAIN(TestStore)
#include "test_store.moc"
