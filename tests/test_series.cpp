// SPDX-License-Identifier: GPL-3.0-or-later
// Repeating appointments in the book: a series kept as its rule, its
// occurrences made as ordinary rows that any SQLite client reads through the
// views, and what was deleted or changed alone never brought back.
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "serie/choixrepetition.h"
#include "ical/exportical.h"
#include "ical/importical.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/champs.h"
#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/sourcedonnees.h"
#include "purge/purges.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QProcess>
#include <sqlite3.h>
#include <QTest>

namespace {

// The day handed to the series code as its today, so that no count below depends on the machine's
// clock. It is a Friday, and 5 January, where most series here begin, is the Tuesday after it. The
// horizon two years on is therefore Monday 1 January 2029.
const QDate Aujourdhui(2027, 1, 1);

// What the sqlite3 program answers, one line a row.
QStringList programmeSqlite(const QString &chemin, const QString &sql)
{
    // Reading through a separate program checks what another SQLite client sees in the file, not
    // what this process holds in its own connections.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {chemin, sql});
    // A program that cannot start, runs over thirty seconds or answers with an error ends the
    // whole test run through qFatal. Callers can therefore run an UPDATE or a DELETE without
    // looking at the result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("sqlite3 : %s", p.readAllStandardError().constData());
    QString sortie = QString::fromUtf8(p.readAllStandardOutput());
    // Only the last newline goes: left in, it would make split add an empty row at the end and no
    // comparison would hold.
    if (sortie.endsWith(QLatin1Char('\n')))
        sortie.chop(1);
    // Splitting an empty string would give a list of one empty string, so no output has to become
    // an empty list by itself. A single row holding an empty text reads as no row too.
    return sortie.isEmpty() ? QStringList() : sortie.split(QLatin1Char('\n'));
}

// Fills only the rule, the first day and the time, and leaves the other fields of the structure as
// they are by default. The time defaults to 18:00, which is why that hour comes back in most
// expected rows.
Repetition::Regle regle(const QByteArray &rrule, const QDate &jour, const QTime &heure = QTime(18, 0))
{
    Repetition::Regle r;
    r.rrule = rrule;
    r.jour = jour;
    r.heure = heure;
    return r;
}

// The accent in the label matters: the search test looks for "equipe" and must still find these
// rows. The label also serves as the filter in lesJours, which tells the series' rows from the
// plain appointments.
const SeriesCarnet::Textes Equipe{QStringLiteral("Équipe"), QStringLiteral("Salle 2"), QStringLiteral(" "),
                                  QString()};

// There is no ORDER BY because the order of the sorted view is itself under test. The view gives
// dates as dd/mm/yy, so callers compare "05/01/27 18:00:00" and not the ISO form held in the
// table. Rows retitled by a test no longer match the label and drop out of this list.
QStringList lesJours(const QString &chemin, int combien = 1000)
{
    return programmeSqlite(chemin, QStringLiteral("SELECT Date || ' ' || Heure FROM \"Rendez-vous triés\" "
                                          "WHERE \"Libellé\" = 'Équipe' LIMIT %1").arg(combien));
}

// The label is a LIKE pattern, so a trailing % also takes in an occurrence whose title was changed
// alone. It goes into the SQL as it is: it must hold no single quote, and no % followed by a
// digit, which the second arg would take for its own marker.
QStringList lesJoursDe(const QString &chemin, const QString &libelle, int combien)
{
    return programmeSqlite(chemin, QStringLiteral("SELECT Date || ' ' || Heure FROM \"Rendez-vous triés\" "
                                                  "WHERE \"Libellé\" LIKE '%1' LIMIT %2").arg(libelle).arg(combien));
}

} // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data supplies the rows for the
// slot of the same name. A test that needs a book builds its own CarnetTest, so none relies on
// what another left behind. Q_OBJECT in a .cpp file is why the moc output is included at the very
// end.
class TestSeries : public QObject
{
    Q_OBJECT

private slots:
    void occurrencesLuesParSqlite3_data();
    void occurrencesLuesParSqlite3();
    void supprimeeSeuleNeRevientPas();
    void deplaceeSeuleResteOuElleEst();
    void apresUnePurgeRienAvantNeRevient();
    void regleIllisibleRienEcrit();
    void plusQueQuotidiennePlafonneeEtDite();
    void serieSupprimeeEmporteSesOccurrences();
    void importGardeLaRegle();
    void exportUneSerieUnEvenement();
    void choixEnRegle_data();
    void choixEnRegle();
    void regleEnMots_data();
    void regleEnMots();
    void rendezVousDevientSerie();
    void rienAFaireNePrendPasLeVerrou();
    void carnetFormat4DeplieDevientSerie();
    void changerUneOccurrence_data();
    void changerUneOccurrence();
    void separerGardeExceptionsEtCompte();
    void deplaceeGardeUneRegleQueSonPremierJourSuit_data();
    void deplaceeGardeUneRegleQueSonPremierJourSuit();
    void derniereLigneGardee();
    void purgeeRestaureeRevientDansSaSerie();
    void purgeEmporteLaSerieFinie_data();
    void purgeEmporteLaSerieFinie();
    void serieRestaureeJusquALHorizonDuJour_data();
    void serieRestaureeJusquALHorizonDuJour();
    void horizonJamaisApresLaDerniereAnneeLue_data();
    void horizonJamaisApresLaDerniereAnneeLue();
    void semainierSurUneRegleSansOccurrence();
    void plafonneeGardeAujourdhui();
};

// The expected counts follow from the horizon of 1 January 2029, or from the end of the rule when
// that comes first.
void TestSeries::occurrencesLuesParSqlite3_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QStringList>("premiers");  // as the sorted view shows them
    QTest::addColumn<int>("nombre");            // up to the horizon, two years on
    // From 5 January 2027 to 1 January 2029 there are 727 days, so 728 occurrences with both ends
    // counted.
    QTest::newRow("chaque jour") << QByteArray("FREQ=DAILY") << QDate(2027, 1, 5)
                                 << QStringList{"05/01/27 18:00:00", "06/01/27 18:00:00", "07/01/27 18:00:00"}
                                 << 728;
    // The span is 104 weeks less one day, since it starts on a Tuesday and ends on a Monday. Each
    // of those weeks still holds its Tuesday and its Thursday, hence 104 times 2.
    QTest::newRow("mardi et jeudi") << QByteArray("FREQ=WEEKLY;BYDAY=TU,TH") << QDate(2027, 1, 5)
                                    << QStringList{"05/01/27 18:00:00", "07/01/27 18:00:00", "12/01/27 18:00:00"}
                                    << 208;
    // The fifth third Tuesday is 18 May 2027, long before the horizon, so here COUNT decides and
    // not the two years.
    QTest::newRow("troisième mardi, 5 fois") << QByteArray("FREQ=MONTHLY;BYDAY=3TU;COUNT=5") << QDate(2027, 1, 19)
                                             << QStringList{"19/01/27 18:00:00", "16/02/27 18:00:00",
                                                            "16/03/27 18:00:00"}
                                             << 5;
    // UNTIL is inclusive: the occurrence of 20 January starts at exactly 18:00:00 and is still
    // made. An UNTIL one second earlier would leave two.
    QTest::newRow("jusqu'au 20 janvier") << QByteArray("FREQ=WEEKLY;UNTIL=20270120T180000") << QDate(2027, 1, 6)
                                         << QStringList{"06/01/27 18:00:00", "13/01/27 18:00:00",
                                                        "20/01/27 18:00:00"}
                                         << 3;
}

void TestSeries::occurrencesLuesParSqlite3()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QDate, jour);
    QFETCH(QStringList, premiers);
    QFETCH(int, nombre);
    // The book already holds a plain appointment on the day the series starts, so the counts also
    // show that the two are told apart by label.
    CarnetTest carnet(rendezVous({"2027-01-05"}));
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle(rrule, jour), Equipe, Aujourdhui);
        // A remark is how the series code reports a rule it could not read or had to cap. These
        // rules are neither, so silence is part of the result.
        QVERIFY(series.remarques().isEmpty());
    }
    QCOMPARE(lesJours(carnet.chemin(), 3), premiers);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM \"Rendez-vous triés\" WHERE \"Libellé\" = 'Équipe'"),
             QStringList{QString::number(nombre)});
    // Found by the search index like any row, which stays whole.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH 'equipe'"),
             QStringList{QString::number(nombre)});
    // With rank set to 1, FTS5 compares the index with the rows of the content table as well as
    // with itself. A mismatch is an SQL error, which programmeSqlite turns into qFatal; success
    // returns no row, hence the empty list.
    QCOMPARE(programmeSqlite(carnet.chemin(),
                     "INSERT INTO RendezVousRecherche(RendezVousRecherche, rank) VALUES('integrity-check', 1)"),
             QStringList());
    // Made again a day later: only what the horizon adds.
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // The new horizon is Tuesday 2 January 2029. The daily and the Tuesday and Thursday rules gain
    // one row there, while those ended by COUNT or UNTIL gain none, so one bound serves all the
    // data rows.
    const int ajoutes = series.prolonger(Aujourdhui.addDays(1));
    QVERIFY2(ajoutes <= 1, qPrintable(QString::number(ajoutes)));
    // The difference is zero only if each row of the series has its own occurrence moment.
    // DISTINCT skips NULL, so a row of the series lacking its moment would show up here too.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) - count(DISTINCT Occurrence) FROM RendezVous WHERE Serie IS NOT NULL"),
             QStringList{"0"});
}

// The deletion comes from a program that knows nothing of series, so only what the database itself
// does at that moment can remember it. The two calls to prolonger then try the two ways it could
// come back: a later horizon, and a restart from the first day.
void TestSeries::supprimeeSeuleNeRevientPas()
{
    CarnetTest carnet;
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=WEEKLY", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    // Deleted by another program, through a view.
    programmeSqlite(carnet.chemin(), "DELETE FROM \"Rendez-vous triés\" WHERE Date = '12/01/27'");
    // 12 January is gone and the list goes straight on to 19 January, which shows that the
    // neighbours were left alone.
    QCOMPARE(lesJours(carnet.chemin(), 2), (QStringList{"05/01/27 18:00:00", "19/01/27 18:00:00"}));
    // A year on, the horizon moves: the deleted one stays deleted, the rest are there once.
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // The horizon moves from 1 January 2029 to 1 January 2030. The Tuesdays in between run from 2
    // January 2029 to 1 January 2030 itself, which makes 53.
    QCOMPARE(series.prolonger(Aujourdhui.addYears(1)), 53);
    // Even made again from its first day.
    programmeSqlite(carnet.chemin(), "UPDATE Series SET Horizon = NULL");
    // An empty Horizon makes the series be walked again from its start, so rows already there must
    // be recognised by their occurrence and the deleted one by its exception. Either lapse would
    // give a number above zero.
    QCOMPARE(series.prolonger(Aujourdhui.addYears(1)), 0);
    QCOMPARE(lesJours(carnet.chemin(), 2), (QStringList{"05/01/27 18:00:00", "19/01/27 18:00:00"}));
    // There were 104 Tuesdays up to the first horizon; less the deleted one and plus the 53 added,
    // that makes 156.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous WHERE Serie IS NOT NULL"),
             QStringList{"156"});
}

// A moved row must still answer for the moment the rule gave it. Matching on its present date
// would find 12 January free and make a second appointment there.
void TestSeries::deplaceeSeuleResteOuElleEst()
{
    CarnetTest carnet;
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=WEEKLY;COUNT=4", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    // The second moved to the Wednesday, at 09:00, by another program.
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET Date = '13/01/27', Heure = '09:00:00' "
                             "WHERE Date = '12/01/27'");
    // Made again from its first day: the moved one is not made a second time.
    programmeSqlite(carnet.chemin(), "UPDATE Series SET Horizon = NULL");
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // The four moments of the rule are accounted for, three by rows where the rule puts them and
    // one by the moved row, so nothing is left to make.
    QCOMPARE(series.prolonger(Aujourdhui.addYears(1)), 0);
    QCOMPARE(lesJours(carnet.chemin()), (QStringList{"05/01/27 18:00:00", "13/01/27 09:00:00", "19/01/27 18:00:00",
                                                     "26/01/27 18:00:00"}));
    // The exception is kept under the original moment, 12 January at 18:00, not the new one.
    // Supprimee is 0 because the row still exists; a deletion would leave 1.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Occurrence, Supprimee FROM \"Exceptions des séries\""),
             QStringList{"20270112T180000|0"});
}

void TestSeries::apresUnePurgeRienAvantNeRevient()
{
    CarnetTest carnet;
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=DAILY", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    // The table holds ISO dates, which compare correctly as text. The dd/mm/yy dates of the view
    // would not, hence the deletion straight from the table.
    programmeSqlite(carnet.chemin(), "DELETE FROM RendezVous WHERE Date < '2027-06-01'");
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // Thirty days later the rule owes new rows at the far end, in January 2029, so a count above
    // zero is expected and is not checked. What matters is where the list begins.
    series.prolonger(Aujourdhui.addDays(30));
    // 1 June, the first day the deletion spared, must still be the earliest: one recreated day
    // would sort ahead of it.
    QCOMPARE(lesJours(carnet.chemin(), 1), QStringList{"01/06/27 18:00:00"});
}

// A bad rule is treated in two ways. Given to creer it is refused with an error and leaves
// nothing; found already in the book it is reported in the remarks and passed over, so that one
// bad series does not stop the others.
void TestSeries::regleIllisibleRienEcrit()
{
    CarnetTest carnet;
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    try {
        // This call has to throw. If it returns, the next line fails the test, and the catch
        // checks that the error is the one for an unreadable rule and not some other failure.
        series.creer(regle("FREQ=PARFOIS", QDate(2027, 1, 5)), Equipe, Aujourdhui);
        QFAIL("an unreadable rule was written");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), Repetition::RegleIllisible);
    }
    // Both tables are added up so that one zero proves neither a series without rows nor rows
    // without a series stayed behind.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT (SELECT count(*) FROM Series) + (SELECT count(*) FROM RendezVous)"),
             QStringList{"0"});
    // One written wrong by another program is said, and the others made all the same.
    series.creer(regle("FREQ=WEEKLY;COUNT=2", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    programmeSqlite(carnet.chemin(), "INSERT INTO Series (Uid, Regle, Date) VALUES ('abime@xol', 'FREQ=PARFOIS', '2027-01-05')");
    // The sound series already has its two rows and the unreadable one can give none, so zero is
    // right. The call must also return normally and not throw as creer did.
    QCOMPARE(series.prolonger(Aujourdhui), 0);
    QCOMPARE(series.remarques().size(), 1);
    // The Uid is the only thing that tells the user which series is meant, so the remark has to
    // carry it.
    QVERIFY2(series.remarques().first().contains("abime@xol"), qPrintable(series.remarques().first()));
}

// One occurrence a second over two years would be tens of millions of rows. creer stops at
// OccurrencesMaximum and still succeeds, with one remark to tell that the series is incomplete.
void TestSeries::plusQueQuotidiennePlafonneeEtDite()
{
    CarnetTest carnet;
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    series.creer(regle("FREQ=SECONDLY", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    // The book was empty, so the whole table can be counted without filtering on the series.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous"),
             QStringList{QString::number(SeriesCarnet::OccurrencesMaximum)});
    QCOMPARE(series.remarques().size(), 1);
}

// The series is removed by a plain DELETE from the sqlite3 program, so the clearing up has to
// happen inside the database and cannot depend on the C++ code.
void TestSeries::serieSupprimeeEmporteSesOccurrences()
{
    CarnetTest carnet(rendezVous({"2027-01-05"}));
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=WEEKLY;COUNT=3", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    // Deleting one occurrence first leaves an exception behind. Without it the later check that no
    // exception remains would pass with nothing to clean.
    programmeSqlite(carnet.chemin(), "DELETE FROM \"Rendez-vous triés\" WHERE Date = '12/01/27' AND \"Libellé\" = 'Équipe'");
    programmeSqlite(carnet.chemin(), "DELETE FROM Series");
    // Only the plain appointment made with the book is left, so the removal followed the link to
    // the series and not the date, which the two share on 5 January.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT \"Libellé\" FROM RendezVous"), QStringList{"R1"});
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT (SELECT count(*) FROM \"Exceptions des séries\") + "
                                      "(SELECT count(*) FROM \"Séries en écriture\")"),
             QStringList{"0"});
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
}

// The file's series must replace the loose rows made of the same event by an earlier import. The
// link between them is the Uid: the old rows carry the event's UID, then # and a moment in UTC.
void TestSeries::importGardeLaRegle()
{
    CarnetTest carnet;
    const QString fichier = QStringLiteral(XOL_ICAL_FICHIERS "/hebdomadaire.ics");
    const QString uid = QStringLiteral("hebdo-20261201@example.com");
    // Rows an earlier Xol made of it, one per occurrence (its UID, "#", the UTC moment).
    for (const char *moment : {"20261201T080000Z", "20261215T080000Z"})
        carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid) "
                                       "VALUES ('2026-12-01', '09:00:00', 'Point hebdomadaire', '%1#%2')")
                            .arg(uid, QLatin1String(moment)));
    // The day of the import falls after the first two Tuesdays, yet the rows of 1 and 8 December
    // are expected below, so the series is made from its first day and not from this one. The
    // horizon is 13 December 2028.
    const QDate treize(2026, 12, 13);
    ImportIcal importation(Connexion::ouvrir(carnet.chemin()), treize);
    const BilanImport bilan = importation.importer(fichier);
    QCOMPARE(bilan.series, 1);
    // One series, its rule as the file writes it, its exclusion and its changed occurrence remembered.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Uid, Regle, Date, Heure, Fuseau FROM Series"),
             QStringList{uid + "|FREQ=WEEKLY;BYDAY=TU|2026-12-01|09:00:00|Europe/Paris"});
    // Moments are in the series' own local time: the old row ending in T080000Z stands for 09:00
    // in Paris in winter. 8 December was changed alone (0) and 22 December is excluded by the file
    // (1).
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Occurrence, Supprimee FROM \"Exceptions des séries\" ORDER BY 1"),
             (QStringList{"20261208T090000|0", "20261222T090000|1"}));
    // The rows of the earlier import are gone: no Tuesday twice.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous WHERE Serie IS NULL"), QStringList{"0"});
    // A weekly series has at most one row a day, so equal counts mean no date is held twice.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) - count(DISTINCT Date) FROM RendezVous"),
             QStringList{"0"});
    // The count is taken from the first import and not written out, as the next check is only that
    // a second import changes nothing.
    const QString compte = programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous").value(0);
    // Imported again: the same rows, nothing doubled.
    importation.importer(fichier);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous").value(0), compte);
    // Days pass: the next Tuesdays come, the moved one and the excluded one stay as they are.
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // The horizon goes from 13 to 27 December 2028, which takes in the Tuesdays 19 and 26
    // December.
    QCOMPARE(series.prolonger(treize.addDays(14)), 2);
    // The % in the pattern keeps the changed occurrence in the list, at 14:00 on 8 December. 22
    // December is missing, so the list goes from the 15th to the 29th.
    QCOMPARE(lesJoursDe(carnet.chemin(), "Point hebdomadaire%", 4),
             (QStringList{"01/12/26 09:00:00", "08/12/26 14:00:00", "15/12/26 09:00:00", "29/12/26 09:00:00"}));
}

// A round trip: file to book, book to file, file to a second book. The text checks show how the
// series is written, and the last comparison shows that nothing was lost in doing so.
void TestSeries::exportUneSerieUnEvenement()
{
    const QDate treize(2026, 12, 13);
    CarnetTest carnet;
    ImportIcal(Connexion::ouvrir(carnet.chemin()), treize).importer(QStringLiteral(XOL_ICAL_FICHIERS "/hebdomadaire.ics"));
    // One more deleted alone by another program.
    programmeSqlite(carnet.chemin(), "DELETE FROM \"Rendez-vous triés\" WHERE Date = '05/01/27'");
    const QString fichier = carnet.dossier() + QStringLiteral("/sortie.ics");
    {
        // The inner block closes the file, and so flushes it, before contenuFichier reads it back.
        QFile sortie(fichier);
        QVERIFY(sortie.open(QIODevice::WriteOnly));
        ExportIcal exportation(Connexion::ouvrir(carnet.chemin()));
        // The result counts a series once, even though its changed occurrence is written as an
        // event of its own.
        QCOMPARE(exportation.exporter(sortie), 1);
    }
    const QByteArray texte = contenuFichier(fichier);
    // The series and its one changed occurrence, never its hundred rows.
    QCOMPARE(texte.count("BEGIN:VEVENT"), 2);
    QCOMPARE(texte.count("RRULE:FREQ=WEEKLY;BYDAY=TU"), 1);
    QVERIFY(texte.contains("DTSTART;TZID=Europe/Paris:20261201T090000"));
    // The exclusion read from the first file and the deletion made by the other program come out
    // alike, as an EXDATE at the moment the rule gives.
    QVERIFY(texte.contains("EXDATE;TZID=Europe/Paris:20261222T090000"));
    QVERIFY(texte.contains("EXDATE;TZID=Europe/Paris:20270105T090000"));
    // The moment named is the original 09:00, not the 14:00 it was moved to: a reader needs it to
    // know which occurrence is replaced.
    QVERIFY(texte.contains("RECURRENCE-ID;TZID=Europe/Paris:20261208T090000"));
    // Several lines refer to the zone by name, but its definition must come once.
    QCOMPARE(texte.count("BEGIN:VTIMEZONE"), 1);
    QVERIFY(texte.contains("TZID:Europe/Paris"));
    // Read back by another book: the same days and times.
    CarnetTest autre;
    // The same import day as for the first book gives both the same horizon; otherwise the two
    // lists would differ in length at the far end.
    ImportIcal(Connexion::ouvrir(autre.chemin()), treize).importer(fichier);
    const QString jours = QStringLiteral("SELECT Date, Heure, \"Libellé\" FROM RendezVous ORDER BY Date, Heure");
    QCOMPARE(programmeSqlite(autre.chemin(), jours), programmeSqlite(carnet.chemin(), jours));
}

// Turns each choice the repetition dialog offers into its rule. The weekday, the rank in the month
// and the day of the month come from the first day, so that day is part of each row.
void TestSeries::choixEnRegle_data()
{
    using F = ChoixRepetition::Frequence;
    using Fin = ChoixRepetition::Fin;
    // The two enums travel as int and are cast back in the test.
    QTest::addColumn<int>("frequence");
    QTest::addColumn<QList<int>>("jours");
    QTest::addColumn<int>("fin");
    QTest::addColumn<QDate>("premier");
    QTest::addColumn<QByteArray>("regle");
    const QDate mardi(2027, 1, 19);  // the third Tuesday of January
    // No repetition is an empty rule, which the test then does not try to read.
    QTest::newRow("jamais") << int(F::Jamais) << QList<int>{} << int(Fin::Jamais) << mardi << QByteArray();
    QTest::newRow("chaque jour, 10 fois") << int(F::ChaqueJour) << QList<int>{} << int(Fin::Apres) << mardi
                                          << QByteArray("FREQ=DAILY;COUNT=10");
    QTest::newRow("jours ouvrables") << int(F::JoursOuvrables) << QList<int>{} << int(Fin::Jamais) << mardi
                                     << QByteArray("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
    // The days are given as 4 then 2, counted from Monday as 1, and must come out in week order as
    // TU,TH whatever order they were ticked in.
    QTest::newRow("mardi et jeudi") << int(F::ChaqueSemaine) << QList<int>{4, 2} << int(Fin::Jamais) << mardi
                                    << QByteArray("FREQ=WEEKLY;BYDAY=TU,TH");
    // With no day ticked the weekday of the first day is used, here Tuesday, so the rule still
    // names a day.
    QTest::newRow("semaine sans jour coché") << int(F::ChaqueSemaine) << QList<int>{} << int(Fin::Jamais) << mardi
                                             << QByteArray("FREQ=WEEKLY;BYDAY=TU");
    // The end is the last second of 30 June, so an occurrence on that day is kept whatever its
    // hour.
    QTest::newRow("deux semaines, jusqu'au") << int(F::DeuxSemaines) << QList<int>{} << int(Fin::Le) << mardi
                                             << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20270630T235959");
    QTest::newRow("même jour du mois") << int(F::ChaqueMoisMemeJour) << QList<int>{} << int(Fin::Jamais) << mardi
                                       << QByteArray("FREQ=MONTHLY;BYMONTHDAY=19");
    // The rank comes from the date: 19 January 2027 follows the Tuesdays 5 and 12, so it is the
    // third.
    QTest::newRow("troisième mardi") << int(F::ChaqueMoisJourSemaine) << QList<int>{} << int(Fin::Jamais) << mardi
                                     << QByteArray("FREQ=MONTHLY;BYDAY=3TU");
    // 29 January 2027 is both the fifth and the last Friday. The rule must count from the end,
    // since 5FR would skip the months that have only four.
    QTest::newRow("dernier vendredi") << int(F::ChaqueMoisJourSemaine) << QList<int>{} << int(Fin::Jamais)
                                      << QDate(2027, 1, 29) << QByteArray("FREQ=MONTHLY;BYDAY=-1FR");
    QTest::newRow("chaque année") << int(F::ChaqueAnnee) << QList<int>{} << int(Fin::Jamais) << mardi
                                  << QByteArray("FREQ=YEARLY");
}

void TestSeries::choixEnRegle()
{
    QFETCH(int, frequence);
    QFETCH(QList<int>, jours);
    QFETCH(int, fin);
    QFETCH(QDate, premier);
    // This local name hides the helper regle() for the rest of the function, which is why the rule
    // structure further down is filled field by field.
    QFETCH(QByteArray, regle);
    ChoixRepetition choix;
    choix.frequence = ChoixRepetition::Frequence(frequence);
    choix.jours = jours;
    choix.fin = ChoixRepetition::Fin(fin);
    // The end date and the number are set for all rows, so a rule must leave them out unless its
    // own kind of end asks for them. "jamais" would otherwise gain an UNTIL or a COUNT.
    choix.finLe = QDate(2027, 6, 30);
    choix.nombre = 10;
    QCOMPARE(choix.regle(premier), regle);
    // What the dialog makes, libical reads.
    if (!regle.isEmpty()) {
        Repetition::Regle r;
        r.rrule = regle;
        r.jour = premier;
        r.heure = QTime(9, 0);
        Repetition lue(r);
        // Asked for the first day alone, the rule must give that day: a rule its own start does
        // not fit would begin later. value(0) returns a default entry when the list is empty, so
        // that case fails the comparison and does not crash.
        QCOMPARE(lue.occurrences(premier, premier, 1).value(0).jour, premier);
    }
}

// The wording covers the rules the dialog can make and a few words for the rest. The end of a rule
// is not said.
void TestSeries::regleEnMots_data()
{
    QTest::addColumn<QByteArray>("regle");
    QTest::addColumn<QString>("mots");
    QTest::newRow("jour") << QByteArray("FREQ=DAILY") << "chaque jour";
    // The five working days together get their own phrase and are not listed one by one.
    QTest::newRow("ouvrables") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR") << "chaque jour ouvrable";
    QTest::newRow("mardi") << QByteArray("FREQ=WEEKLY;BYDAY=TU") << "chaque mardi";
    // COUNT=4 is in the rule but absent from the words.
    QTest::newRow("mardi et jeudi") << QByteArray("FREQ=WEEKLY;BYDAY=TU,TH;COUNT=4") << "chaque mardi et jeudi";
    QTest::newRow("un sur deux") << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO") << "un lundi sur deux";
    QTest::newRow("le 19") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=19") << "chaque mois, le 19";
    QTest::newRow("3e mardi") << QByteArray("FREQ=MONTHLY;BYDAY=3TU") << "le 3e mardi du mois";
    // A rank of -1 is worded as the last one, where positive ranks are given as numbers.
    QTest::newRow("dernier vendredi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR") << "le dernier vendredi du mois";
    QTest::newRow("année") << QByteArray("FREQ=YEARLY") << "chaque année";
    // A rule with no phrase of its own falls back to a plain word, so the display never has to
    // show the raw rule.
    QTest::newRow("autre") << QByteArray("FREQ=HOURLY;INTERVAL=3") << "répété";
}

void TestSeries::regleEnMots()
{
    QFETCH(QByteArray, regle);
    QFETCH(QString, mots);
    QCOMPARE(ChoixRepetition::enMots(regle), mots);
}

// An existing appointment is turned into a series in place. It must not be deleted and made again,
// since its key and its Uid would change for whatever refers to them.
void TestSeries::rendezVousDevientSerie()
{
    CarnetTest carnet({{"2027-01-05", "18:00:00", "Équipe", "Salle 2", " ", ""}});
    // The book gives the row a Uid when it is inserted. It is read before the change, to be
    // compared later with that of the series.
    const QString uid = programmeSqlite(carnet.chemin(), "SELECT Uid FROM RendezVous").value(0);
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    series.repeter(1, "FREQ=WEEKLY;BYDAY=TU;COUNT=3", Aujourdhui);
    // COUNT=3 includes the appointment itself, so only two new rows are made.
    QCOMPARE(series.faites(), 2);
    // The appointment is the first occurrence, its key kept; the series takes its identity.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Id, Date, Occurrence FROM RendezVous ORDER BY Date"),
             (QStringList{"1|2027-01-05|20270105T180000", "2|2027-01-12|20270112T180000",
                          "3|2027-01-19|20270119T180000"}));
    // The bare Uid now belongs to the series.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Uid, Regle FROM Series"),
             QStringList{uid + "|FREQ=WEEKLY;BYDAY=TU;COUNT=3"});
    try {
        // Row 2 was just made by the series and already belongs to it. Repeating it would put one
        // row under two rules, so the call is refused with DejaRepete.
        series.repeter(2, "FREQ=DAILY", Aujourdhui);
        QFAIL("an occurrence was made a series of its own");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), SeriesCarnet::DejaRepete);
    }
}

void TestSeries::rienAFaireNePrendPasLeVerrou()
{
    CarnetTest carnet;
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // Creating the series fills it up to the horizon, so the later call for the same day has
    // nothing to add.
    series.creer(regle("FREQ=WEEKLY", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    // Another program writing: a look with nothing to make must not wait for it,
    // nor ever keep it from writing (the sqlite3 program does not wait).
    sqlite3 *autre = nullptr;
    // A second raw connection stands for the other program. SQLite locks connections against each
    // other even within one process.
    QCOMPARE(sqlite3_open(carnet.chemin().toUtf8().constData(), &autre), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything. Reading stays
    // possible, so only an attempt to write would clash.
    QCOMPARE(sqlite3_exec(autre, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        // A prolonger that opened a write transaction before knowing whether it had work would
        // meet the lock here and end in an Erreur. It has to decide by reading alone.
        QCOMPARE(series.prolonger(Aujourdhui), 0);
    } catch (const Erreur &e) {
        QFAIL(qPrintable(e.description()));
    }
    sqlite3_exec(autre, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(autre);
}

// A book of the format before series, holding the rows an earlier Xol made of
// a weekly meeting (one a Tuesday, each with the event's UID, "#" and its UTC
// moment): opened, it takes the new format with every row as it was; the
// file imported again makes them one series, no Tuesday twice.
void TestSeries::carnetFormat4DeplieDevientSerie()
{
    CarnetTest carnet;
    // The present format is taken apart to get the older one. Order counts: SQLite refuses to drop
    // a column that a trigger or an index still uses, so those go before the columns. The version
    // number comes last and makes the next opening see a book of format 4.
    for (const char *sql : {"DROP TRIGGER \"Rendez-vous triés ajout\"", "DROP TRIGGER \"Agendas dernier\"", "DROP TRIGGER \"Agendas occupé\"",
                            "DROP TRIGGER \"Agendas identité\"", "DROP TRIGGER \"RendezVous agenda ajout\"",
                            "DROP TRIGGER \"RendezVous agenda modification\"", "DROP TRIGGER \"Series agenda ajout\"",
                            "DROP TRIGGER \"Series agenda modification\"", "DROP TRIGGER \"RendezVous durée de l'agenda\"",
                            "DROP TABLE Agendas", "ALTER TABLE RendezVous DROP COLUMN Agenda",
                            "DROP TRIGGER \"RendezVous origine supprimée\"", "DROP TRIGGER \"Series origine supprimée\"",
                            "DROP TABLE \"Événements d'origine\"", "DROP TRIGGER \"RendezVous occurrence supprimée\"",
                            "DROP TRIGGER \"RendezVous occurrence modifiée\"", "DROP TRIGGER \"Series suppression\"",
                            "DROP INDEX RendezVousParOccurrence", "DROP TABLE Series",
                            "DROP TABLE \"Exceptions des séries\"", "DROP TABLE \"Séries en écriture\"",
                            "ALTER TABLE RendezVous DROP COLUMN Duree", "ALTER TABLE RendezVous DROP COLUMN Fuseau",
                            "ALTER TABLE RendezVous DROP COLUMN Serie", "ALTER TABLE RendezVous DROP COLUMN Occurrence",
                            "PRAGMA user_version = 4"})
        carnet.executer(QString::fromUtf8(sql));
    const QString uid = QStringLiteral("hebdo-20261201@example.com");
    // The rows as they stood before series existed. The moment is the one the rule gives, in UTC,
    // so the second row keeps 08:00Z although it was moved to 14:00. 22 December has no row
    // because the file excludes it.
    const struct {
        const char *jour, *heure, *libelle, *moment;
    } deplies[] = {{"2026-12-01", "09:00:00", "Point hebdomadaire", "20261201T080000Z"},
                   {"2026-12-08", "14:00:00", "Point hebdomadaire (déplacé)", "20261208T080000Z"},
                   {"2026-12-15", "09:00:00", "Point hebdomadaire", "20261215T080000Z"},
                   {"2026-12-29", "09:00:00", "Point hebdomadaire", "20261229T080000Z"}};
    // All the values go into one arg call, which fills the markers in a single pass. Text already
    // put in is not searched for markers again.
    for (const auto &d : deplies)
        carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid) VALUES ('%1', '%2', '%3', '%4#%5')")
                            .arg(QLatin1String(d.jour), QLatin1String(d.heure), QString::fromUtf8(d.libelle), uid,
                                 QLatin1String(d.moment)));
    // An appointment with no link to the event, on a day that also has an occurrence. It must come
    // through both the change of format and the import.
    carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-15', '12:00:00', 'Déjeuner')"));
    const QStringList avant = carnet.lignes();

    // Opening is enough to bring the book to the present format; the connection returned is not
    // needed and is dropped.
    Connexion::ouvrir(carnet.chemin());
    QCOMPARE(programmeSqlite(carnet.chemin(), "PRAGMA user_version"), QStringList{QString::number(Connexion::VersionCarnet)});
    QCOMPARE(carnet.lignes(), avant);
    // The change of format does not guess that the rows form a series. They stay loose until the
    // file, which alone holds the rule, is imported again.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous WHERE Serie IS NOT NULL"), QStringList{"0"});
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));

    const QDate treize(2026, 12, 13);
    ImportIcal(Connexion::ouvrir(carnet.chemin()), treize).importer(QStringLiteral(XOL_ICAL_FICHIERS "/hebdomadaire.ics"));
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM Series"), QStringList{"1"});
    // The pattern finds the old identities, which end in a UTC moment with its Z. Rows of a series
    // use the local moment without Z, so none may match any more.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous WHERE Uid LIKE '%#%Z'"), QStringList{"0"});
    // The same days and times as before the import, then 5 January, which the old rows did not
    // have and the rule now supplies.
    QCOMPARE(lesJoursDe(carnet.chemin(), "Point hebdomadaire%", 5),
             (QStringList{"01/12/26 09:00:00", "08/12/26 14:00:00", "15/12/26 09:00:00", "29/12/26 09:00:00",
                          "05/01/27 09:00:00"}));
    QCOMPARE(lesJoursDe(carnet.chemin(), "Déjeuner", 5), QStringList{"15/12/26 12:00:00"});
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
}

namespace {

// Six Tuesdays from 5 January 2027 at 18:00; the third moved alone to 09:00
// and the fifth deleted alone, by another program; and one plain appointment.
void sixMardis(const CarnetTest &carnet)
{
    // The rule gives 5, 12, 19 and 26 January, then 2 and 9 February. After the two changes below,
    // five rows remain, one of them at 09:00 on 19 January, with one exception of each kind.
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .creer(regle("FREQ=WEEKLY;COUNT=6", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET Heure = '09:00:00' WHERE Date = '19/01/27'");
    programmeSqlite(carnet.chemin(), "DELETE FROM \"Rendez-vous triés\" WHERE Date = '02/02/27'");
}

// Finds the key of a series' row by the date the view shows. The plain appointment R1 is left out
// in case it shares the day. When no row matches, the empty answer converts to 0.
qint64 cleDu(const QString &chemin, const QString &date)
{
    return programmeSqlite(chemin, QStringLiteral("SELECT Id FROM \"Rendez-vous triés\" WHERE Date = '%1' "
                                                  "AND \"Libellé\" <> 'R1'").arg(date)).value(0).toLongLong();
}

// The title is part of the line, so a change of label shows as well as a change of day or hour.
QStringList lignesDesSeries(const QString &chemin)
{
    return programmeSqlite(chemin, QStringLiteral("SELECT Date || ' ' || Heure || ' ' || \"Libellé\" "
                                                  "FROM \"Rendez-vous triés\" WHERE \"Libellé\" <> 'R1'"));
}

// What was before 1 March purged from the sorted view with its archive, as the
// entry window's purge does; the archive's path, once the purge has said how
// many rows it took (supprimes).
QString purgerAvantMars(const QString &chemin, int *supprimes)
{
    // The source must know its book and its view before Refresh, which fills the record set that
    // the purge then walks.
    SourceDonnees source;
    source.setCarnet(Carnet(chemin));
    source.setRecordSource(Vues::Tries);
    source.Refresh();
    // The archive object is handed to the purge, which fills it as it deletes, so its path is
    // worth returning only afterwards. supprimes must point to an int, since it is written without
    // a test.
    ArchivePurge copie(chemin, QStringLiteral("avant_test"), QStringLiteral("purge de test"));
    *supprimes = purgerAvant(source.Recordset(), NumeroSerie(QDate(2027, 3, 1)), &copie).supprimes;
    return copie.chemin();
}

} // namespace

// Each row gives the scope of the change, the fields, then the rows and the rules expected. All
// start from sixMardis and act on 12 January, except the one whose name says it acts on the moved
// occurrence.
void TestSeries::changerUneOccurrence_data()
{
    QTest::addColumn<int>("portee");
    QTest::addColumn<QString>("champs");  // "colonne=valeur;..."; none: the deletion
    QTest::addColumn<QStringList>("attendu");
    QTest::addColumn<QStringList>("regles");
    const auto C = int(PorteeSerie::CeluiCi), S = int(PorteeSerie::EtSuivants), T = int(PorteeSerie::Tous);
    // A change to one occurrence leaves the rule alone, and COUNT stays at 6 although one of the
    // six was deleted.
    QTest::newRow("celui-ci, le texte") << C << "2=Comité"
        << QStringList{"05/01/27 18:00:00 Équipe", "12/01/27 18:00:00 Comité", "19/01/27 09:00:00 Équipe",
                       "26/01/27 18:00:00 Équipe", "09/02/27 18:00:00 Équipe"}
        << QStringList{"FREQ=WEEKLY;COUNT=6"};
    // 19 January keeps its old title: having been changed alone, it no longer follows a change
    // made to the whole series.
    QTest::newRow("tous, le texte") << T << "2=Comité"
        << QStringList{"05/01/27 18:00:00 Comité", "12/01/27 18:00:00 Comité", "19/01/27 09:00:00 Équipe",
                       "26/01/27 18:00:00 Comité", "09/02/27 18:00:00 Comité"}
        << QStringList{"FREQ=WEEKLY;COUNT=6"};
    // The moved occurrence keeps its 09:00 for the same reason, while the four others take the new
    // hour.
    QTest::newRow("tous, l'heure") << T << "1=19:30:00"
        << QStringList{"05/01/27 19:30:00 Équipe", "12/01/27 19:30:00 Équipe", "19/01/27 09:00:00 Équipe",
                       "26/01/27 19:30:00 Équipe", "09/02/27 19:30:00 Équipe"}
        << QStringList{"FREQ=WEEKLY;COUNT=6"};
    // The Wednesday after each Tuesday; the one deleted alone stays deleted.
    QTest::newRow("tous, le jour") << T << "0=13/01/27"
        << QStringList{"06/01/27 18:00:00 Équipe", "13/01/27 18:00:00 Équipe", "19/01/27 09:00:00 Équipe",
                       "27/01/27 18:00:00 Équipe", "10/02/27 18:00:00 Équipe"}
        << QStringList{"FREQ=WEEKLY;COUNT=6"};
    // The one moved alone to 09:00, set to 10:00 for all: the rule takes 10:00.
    QTest::newRow("tous, l'heure du déplacé") << T << "1=10:00:00"
        << QStringList{"05/01/27 10:00:00 Équipe", "12/01/27 10:00:00 Équipe", "19/01/27 10:00:00 Équipe",
                       "26/01/27 10:00:00 Équipe", "09/02/27 10:00:00 Équipe"}
        << QStringList{"FREQ=WEEKLY;COUNT=6"};
    // The series is cut in two at 12 January. The first part keeps one occurrence and the second
    // has the other five, the deleted one included: 1 + 5 = 6. Without it in the count, the second
    // rule would stop a week early.
    QTest::newRow("celui-ci et les suivants, l'heure") << S << "1=07:00:00"
        << QStringList{"05/01/27 18:00:00 Équipe", "12/01/27 07:00:00 Équipe", "19/01/27 09:00:00 Équipe",
                       "26/01/27 07:00:00 Équipe", "09/02/27 07:00:00 Équipe"}
        << QStringList{"FREQ=WEEKLY;COUNT=1", "FREQ=WEEKLY;COUNT=5"};
    // No field at all means a deletion. The plain appointment of the book allows it, since the
    // last rows of a book may not be deleted.
    QTest::newRow("tous, supprimés") << T << QString() << QStringList{} << QStringList{};
    // No second series is made here: the first is only shortened to what comes before 12 January.
    QTest::newRow("celui-ci et les suivants, supprimés") << S << QString()
        << QStringList{"05/01/27 18:00:00 Équipe"} << QStringList{"FREQ=WEEKLY;COUNT=1"};
}

void TestSeries::changerUneOccurrence()
{
    QFETCH(int, portee);
    QFETCH(QString, champs);
    QFETCH(QStringList, attendu);
    QFETCH(QStringList, regles);
    const CarnetTest carnet(rendezVous({"2027-03-01"}));
    sixMardis(carnet);
    QMap<int, QString> modifications;
    // Empty parts are skipped, so an empty text gives an empty map, which changer takes as a
    // deletion. The value is all that follows the first = sign.
    for (const QString &champ : champs.split(';', Qt::SkipEmptyParts))
        modifications.insert(champ.section('=', 0, 0).toInt(), champ.section('=', 1));
    // The name of the data row decides which occurrence is changed: only the one with "déplacé" in
    // its name starts from 19 January.
    const QString jour = QString::fromUtf8(QTest::currentDataTag()).contains(u"déplacé") ? "19/01/27" : "12/01/27";
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .changer(cleDu(carnet.chemin(), jour), PorteeSerie(portee), modifications, Aujourdhui);
    QCOMPARE(lignesDesSeries(carnet.chemin()), attendu);
    // In order of Id the original series comes first, and the one split from it after.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Regle FROM Series ORDER BY Id"), regles);
    // Made again from the rules: nothing more, nothing back.
    programmeSqlite(carnet.chemin(), "UPDATE Series SET Horizon = NULL");
    // With the horizon emptied, the series are walked again from their rules. A wrong COUNT, a
    // lost exception or a rule out of step with its rows would each make at least one row here.
    QCOMPARE(SeriesCarnet(Connexion::ouvrir(carnet.chemin())).prolonger(Aujourdhui), 0);
    QCOMPARE(lignesDesSeries(carnet.chemin()), attendu);
    // Each series' rows under its own identity; nothing left marked in writing.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous r JOIN Series s ON s.Id = r.Serie "
                                              "WHERE r.Uid <> s.Uid || '#' || r.Occurrence"),
             QStringList{"0"});
    // This table marks the series being written by the program. A mark left behind would outlive
    // the change, so it has to be empty once changer returns.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM \"Séries en écriture\""), QStringList{"0"});
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT \"Libellé\" FROM RendezVous WHERE Serie IS NULL"),
             QStringList{"R1"});
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
}

// Ten Tuesdays, the sixth deleted alone and the eighth moved alone; split at
// the fourth: the first three stay one series, the seven others another,
// with the exclusion and the change, and the file says so.
void TestSeries::separerGardeExceptionsEtCompte()
{
    // The Tuesdays are 5, 12, 19 and 26 January, 2, 9, 16 and 23 February, then 2 and 9 March. The
    // sixth is thus 9 February and the eighth 23 February, both after the cut.
    CarnetTest carnet;
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .creer(regle("FREQ=WEEKLY;COUNT=10", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    programmeSqlite(carnet.chemin(), "DELETE FROM \"Rendez-vous triés\" WHERE Date = '09/02/27'");
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET Heure = '08:00:00' WHERE Date = '23/02/27'");
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .changer(cleDu(carnet.chemin(), "26/01/27"), PorteeSerie::EtSuivants, {{ColLieu, QStringLiteral("Salle 5")}},
                 Aujourdhui);
    // 3 + 7 makes the ten of the original rule: the deleted sixth still takes a place in the
    // second count. The second series starts on the day of the cut.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Regle, Date FROM Series ORDER BY Id"),
             (QStringList{"FREQ=WEEKLY;COUNT=3|2027-01-05", "FREQ=WEEKLY;COUNT=7|2027-01-26"}));
    // Both exceptions must now belong to the second series. Left with the first, they would no
    // longer protect anything, and 9 February would be made again.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT s.Date, e.Occurrence, e.Supprimee FROM \"Exceptions des séries\" e "
                                              "JOIN Series s ON s.Id = e.Serie ORDER BY e.Occurrence"),
             (QStringList{"2027-01-26|20270209T180000|1", "2027-01-26|20270223T180000|0"}));
    // Nine rows, as 9 February is gone. 23 February keeps its old room as well as its own hour,
    // since it was changed alone before the split.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Date || ' ' || Heure || ' ' || \"Lieu du rendez-vous\" "
                                              "FROM \"Rendez-vous triés\""),
             (QStringList{"05/01/27 18:00:00 Salle 2", "12/01/27 18:00:00 Salle 2", "19/01/27 18:00:00 Salle 2",
                          "26/01/27 18:00:00 Salle 5", "02/02/27 18:00:00 Salle 5", "16/02/27 18:00:00 Salle 5",
                          "23/02/27 08:00:00 Salle 2", "02/03/27 18:00:00 Salle 5", "09/03/27 18:00:00 Salle 5"}));
    const QString fichier = carnet.dossier() + QStringLiteral("/separee.ics");
    {
        QFile sortie(fichier);
        QVERIFY(sortie.open(QIODevice::WriteOnly));
        QCOMPARE(ExportIcal(Connexion::ouvrir(carnet.chemin())).exporter(sortie), 2);
    }
    const QByteArray texte = contenuFichier(fichier);
    // Two events carry a rule and the third is the changed occurrence; the deleted one is only an
    // EXDATE.
    QCOMPARE(texte.count("BEGIN:VEVENT"), 3);
    QCOMPARE(texte.count("RRULE:FREQ=WEEKLY;COUNT=3"), 1);
    QCOMPARE(texte.count("RRULE:FREQ=WEEKLY;COUNT=7"), 1);
    QVERIFY(texte.contains("EXDATE;TZID=Europe/Paris:20270209T180000"));
    QVERIFY(texte.contains("RECURRENCE-ID;TZID=Europe/Paris:20270223T180000"));
    // Read back by another book: the same days and times.
    CarnetTest autre;
    // Imported as of the same day as the book was made. Both rules end with COUNT long before the
    // horizon, so the lists can be compared whole.
    ImportIcal(Connexion::ouvrir(autre.chemin()), Aujourdhui).importer(fichier);
    const QString jours = QStringLiteral("SELECT Date, Heure, \"Lieu du rendez-vous\" FROM RendezVous ORDER BY Date, Heure");
    QCOMPARE(programmeSqlite(autre.chemin(), jours), programmeSqlite(carnet.chemin(), jours));
}

// A series moved by a change to all its occurrences keeps a rule its new
// first day fits, as the "Répétition" dialog writes it for that day: the
// second Tuesday moved a day is the Wednesday of its week, whichever rank
// that Wednesday has in its month.
void TestSeries::deplaceeGardeUneRegleQueSonPremierJourSuit_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QDate>("premier");
    QTest::addColumn<QString>("nouveauJour");
    QTest::addColumn<QString>("regleAttendue");
    QTest::addColumn<QStringList>("jours");
    // 15 September 2027 is the third Wednesday, as the month begins on one, though the 14th is
    // only the second Tuesday. Changing TU to WE and keeping the 2 would give the 8th, before the
    // new first day.
    QTest::newRow("2e mardi, 3e mercredi") << QByteArray("FREQ=MONTHLY;BYDAY=2TU;COUNT=3") << QDate(2027, 9, 14)
        << "15/09/27" << "FREQ=MONTHLY;BYDAY=3WE;COUNT=3"
        << QStringList{"15/09/27 18:00:00", "20/10/27 18:00:00", "17/11/27 18:00:00"};
    // In January 2027 the two ranks agree: the Wednesdays are 6 and 13. The same move therefore
    // keeps its 2 here.
    QTest::newRow("2e mardi, 2e mercredi") << QByteArray("FREQ=MONTHLY;BYDAY=2TU;COUNT=3") << QDate(2027, 1, 12)
        << "13/01/27" << "FREQ=MONTHLY;BYDAY=2WE;COUNT=3"
        << QStringList{"13/01/27 18:00:00", "10/02/27 18:00:00", "10/03/27 18:00:00"};
    // A move backwards follows the same path: the Mondays of September are 6 and 13, so the day
    // before is the second.
    QTest::newRow("2e mardi, la veille") << QByteArray("FREQ=MONTHLY;BYDAY=2TU;COUNT=3") << QDate(2027, 9, 14)
        << "13/09/27" << "FREQ=MONTHLY;BYDAY=2MO;COUNT=3"
        << QStringList{"13/09/27 18:00:00", "11/10/27 18:00:00", "08/11/27 18:00:00"};
    QTest::newRow("le 12, le 14") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=12;COUNT=3") << QDate(2027, 1, 12)
        << "14/01/27" << "FREQ=MONTHLY;BYMONTHDAY=14;COUNT=3"
        << QStringList{"14/01/27 18:00:00", "14/02/27 18:00:00", "14/03/27 18:00:00"};
    // 30 January is the last Saturday of its month, so a rule that counted from the end goes on
    // doing so.
    QTest::newRow("dernier vendredi, dernier samedi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=3")
        << QDate(2027, 1, 29) << "30/01/27" << "FREQ=MONTHLY;BYDAY=-1SA;COUNT=3"
        << QStringList{"30/01/27 18:00:00", "27/02/27 18:00:00", "27/03/27 18:00:00"};
    // The move crosses into the next month, where 1 May is the first Saturday and not the last.
    // Keeping -1 would give 29 May as the first day.
    QTest::newRow("dernier vendredi, 1er samedi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=3")
        << QDate(2027, 4, 30) << "01/05/27" << "FREQ=MONTHLY;BYDAY=1SA;COUNT=3"
        << QStringList{"01/05/27 18:00:00", "05/06/27 18:00:00", "03/07/27 18:00:00"};
    // Counting from the end gives way to the 29th. February 2027 has 28 days, so the rule skips it
    // and the three occurrences fall in January, March and April.
    QTest::newRow("dernier jour, l'avant-veille") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=3")
        << QDate(2027, 1, 31) << "29/01/27" << "FREQ=MONTHLY;BYMONTHDAY=29;COUNT=3"
        << QStringList{"29/01/27 18:00:00", "29/03/27 18:00:00", "29/04/27 18:00:00"};
}

void TestSeries::deplaceeGardeUneRegleQueSonPremierJourSuit()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QDate, premier);
    QFETCH(QString, nouveauJour);
    QFETCH(QString, regleAttendue);
    QFETCH(QStringList, jours);
    CarnetTest carnet;
    SeriesCarnet(Connexion::ouvrir(carnet.chemin())).creer(regle(rrule, premier), Equipe, Aujourdhui);
    // The old first day is written as the view shows it, since cleDu compares it with that text.
    const QString ancienJour = premier.toString(QStringLiteral("dd/MM/yy"));
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .changer(cleDu(carnet.chemin(), ancienJour), PorteeSerie::Tous, {{ColDate, nouveauJour}}, Aujourdhui);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Regle FROM Series"), QStringList{regleAttendue});
    // The days are checked as well as the rule, so a correct rule beside rows left at their old
    // place would not pass.
    QCOMPARE(lesJours(carnet.chemin()), jours);
}

// The three occurrences are the only rows of the book, so deleting them all would empty it. An
// empty map asks for that deletion, and the call must be refused.
void TestSeries::derniereLigneGardee()
{
    CarnetTest carnet;
    SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
        .creer(regle("FREQ=WEEKLY;COUNT=3", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    try {
        SeriesCarnet(Connexion::ouvrir(carnet.chemin()))
            .changer(cleDu(carnet.chemin(), "12/01/27"), PorteeSerie::Tous, {}, Aujourdhui);
        QFAIL("the book's last appointments were deleted");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), SeriesCarnet::DerniereLigne);
        QCOMPARE(e.description(), QStringLiteral("Une ligne, au minimum, doit être conservée."));
    }
    // The refusal comes with nothing lost: the rows and the series are all still there.
    QCOMPARE(lesJours(carnet.chemin()).size(), 3);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM Series"), QStringList{"1"});
}

// A purge takes a series' first occurrences into its archive; the restore
// puts them back into their series, as they were: those changed alone still
// so, none excluded any more, none made twice.
void TestSeries::purgeeRestaureeRevientDansSaSerie()
{
    CarnetTest carnet;
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=WEEKLY", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    // Changed alone by another program: one retitled, one moved.
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Équipe élargie' WHERE Date = '12/01/27'");
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET Heure = '19:00:00' WHERE Date = '19/01/27'");
    // Uid, Serie and Occurrence are part of the comparison: a restored row that looked right but
    // had lost its link to the series would differ here.
    const QString lignes = QStringLiteral(
        "SELECT Date, Heure, \"Libellé\", Uid, Serie, Occurrence FROM RendezVous ORDER BY Date, Heure");
    const QString exceptions = QStringLiteral(
        "SELECT Serie, Occurrence, Supprimee FROM \"Exceptions des séries\" ORDER BY Serie, Occurrence");
    const QStringList lignesAvant = programmeSqlite(carnet.chemin(), lignes);
    const QStringList exceptionsAvant = programmeSqlite(carnet.chemin(), exceptions);
    // One retitled and one moved make two exceptions, both with their rows present. The purge
    // deletes rows of the series too, and the restore has to bring this list back to exactly these
    // two.
    QCOMPARE(exceptionsAvant.size(), 2);

    // The eight Tuesdays of January and February go.
    int supprimes = 0;
    const QString archive = purgerAvantMars(carnet.chemin(), &supprimes);
    // 5, 12, 19 and 26 January, then 2, 9, 16 and 23 February.
    QCOMPARE(supprimes, 8);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM RendezVous WHERE Date < '2027-03-01'"),
             QStringList{"0"});

    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const ArchivesPurges::Bilan bilan = ArchivesPurges::restaurer(*connexion, archive);
    QCOMPARE(bilan.remis, 8);
    QCOMPARE(programmeSqlite(carnet.chemin(), lignes), lignesAvant);
    // An exclusion left by the purge for one of the eight would show here as an extra row, or as a
    // 1 in place of a 0.
    QCOMPARE(programmeSqlite(carnet.chemin(), exceptions), exceptionsAvant);
    // Made again from its first day: nothing to make, nothing doubled.
    programmeSqlite(carnet.chemin(), "UPDATE Series SET Horizon = NULL");
    SeriesCarnet series(connexion);
    // Zero shows that the restored rows are again recognised as occurrences of the rule, each for
    // its own moment.
    QCOMPARE(series.prolonger(Aujourdhui), 0);
    QCOMPARE(programmeSqlite(carnet.chemin(), lignes), lignesAvant);
}

void TestSeries::purgeEmporteLaSerieFinie_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<bool>("deplacee");  // the last Tuesday moved past the purge's day
    QTest::addColumn<bool>("emportee");  // the series goes with its occurrences
    // The eighth Tuesday is 23 February, so the purge leaves no occurrence and the rule has none
    // to come.
    QTest::newRow("finie par COUNT") << QByteArray("FREQ=WEEKLY;COUNT=8") << false << true;
    QTest::newRow("finie par UNTIL") << QByteArray("FREQ=WEEKLY;UNTIL=20270223T180000") << false << true;
    // The same eight rows go, but the rule still has Tuesdays to give, so the series has to stay.
    QTest::newRow("sans fin") << QByteArray("FREQ=WEEKLY") << false << false;
    // The last occurrence now stands on 2 March, past the limit. One row left is enough to keep
    // the series, though its rule has ended.
    QTest::newRow("finie, une occurrence gardée") << QByteArray("FREQ=WEEKLY;COUNT=8") << true << false;
}

void TestSeries::purgeEmporteLaSerieFinie()
{
    QFETCH(QByteArray, rrule);
    QFETCH(bool, deplacee);
    QFETCH(bool, emportee);
    // Eight Tuesdays of January and February (and more without an end), one
    // changed alone; an appointment in April keeps the book from emptying.
    CarnetTest carnet(rendezVous({"2027-04-01"}));
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle(rrule, QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Équipe élargie' WHERE Date = '12/01/27'");
    if (deplacee)
        programmeSqlite(carnet.chemin(), "UPDATE \"Rendez-vous triés\" SET Date = '02/03/27' WHERE Date = '23/02/27'");
    // Serie is in the list, so a series that comes back must have the same key in its rows as
    // before the purge.
    const QString lignes = QStringLiteral(
        "SELECT Date, Heure, \"Libellé\", Uid, Serie, Occurrence FROM RendezVous ORDER BY Date, Heure");
    const QString exceptions = QStringLiteral(
        "SELECT Serie, Occurrence, Supprimee FROM \"Exceptions des séries\" ORDER BY Serie, Occurrence");
    // What defines the series, without its Horizon: this compares the rule and texts that come
    // back, not how far the rows were made.
    const QString laSerie = QStringLiteral(
        "SELECT Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque "
        "FROM Series");
    const QStringList lignesAvant = programmeSqlite(carnet.chemin(), lignes);
    const QStringList exceptionsAvant = programmeSqlite(carnet.chemin(), exceptions);
    const QStringList serieAvant = programmeSqlite(carnet.chemin(), laSerie);

    const int purgees = deplacee ? 7 : 8;
    int supprimes = 0;
    const QString archive = purgerAvantMars(carnet.chemin(), &supprimes);
    QCOMPARE(supprimes, purgees);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM Series"), QStringList{emportee ? "0" : "1"});
    // Nothing of it is left behind: no exception of a series gone.
    if (emportee)
        QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM \"Exceptions des séries\""), QStringList{"0"});
    const QByteArray texte = contenuFichier(archive);
    // The archive carries the rule only when the series left the book with its rows. When it
    // stayed, the rule is still there to attach them to. The line break before RRULE makes sure it
    // begins a line.
    QCOMPARE(texte.contains("\r\nRRULE:"), emportee);
    QCOMPARE(ArchivesPurges::lire(archive).nombre, purgees);

    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const ArchivesPurges::Bilan bilan = ArchivesPurges::restaurer(*connexion, archive);
    QCOMPARE(bilan.remis, purgees);
    // The restore counts a series only when it had to put one back.
    QCOMPARE(bilan.series, emportee ? 1 : 0);
    QCOMPARE(programmeSqlite(carnet.chemin(), laSerie), serieAvant);
    QCOMPARE(programmeSqlite(carnet.chemin(), lignes), lignesAvant);
    QCOMPARE(programmeSqlite(carnet.chemin(), exceptions), exceptionsAvant);
    // The days passing make nothing again; restoring twice adds nothing.
    SeriesCarnet series(connexion);
    const bool sansFin = !rrule.contains("COUNT") && !rrule.contains("UNTIL");
    // The next horizon is Tuesday 2 January 2029, so the endless rule gains exactly one row. A
    // finished one gains none, even just restored.
    QCOMPARE(series.prolonger(Aujourdhui.addDays(1)), sansFin ? 1 : 0);
    // The archive is still there after a restore, so using it again must find each row and the
    // series already in place.
    const ArchivesPurges::Bilan encore = ArchivesPurges::restaurer(*connexion, archive);
    QCOMPARE(encore.remis + encore.series, 0);
}

void TestSeries::serieRestaureeJusquALHorizonDuJour_data()
{
    QTest::addColumn<QDate>("jour");  // the program's day at the restore
    // The series is made as of the same day in both cases; only the day of the restore changes.
    QTest::newRow("le jour de sa création") << Aujourdhui;
    QTest::newRow("vingt ans plus tard") << QDate(2047, 1, 1);
}

// A series a purge took whole comes back marked made up to the horizon of
// the program's day, not the machine's.
void TestSeries::serieRestaureeJusquALHorizonDuJour()
{
    QFETCH(QDate, jour);
    CarnetTest carnet(rendezVous({"2027-04-01"}));
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=WEEKLY;COUNT=8", QDate(2027, 1, 5)), Equipe, Aujourdhui);
    }
    int supprimes = 0;
    const QString archive = purgerAvantMars(carnet.chemin(), &supprimes);
    QCOMPARE(supprimes, 8);
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM Series"), QStringList{"0"});

    // The restore takes no day as argument, so the program's clock is fixed for it. The destructor
    // undoes this even when a QCOMPARE returns early, or the tests that follow would run on the
    // wrong day.
    struct JourFixe {
        explicit JourFixe(const QDate &jour) { HorlogeTest::fixerDateReelle(jour); }
        ~JourFixe() { HorlogeTest::fixerDateReelle({}); }
    } jourFixe(jour);
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    QCOMPARE(ArchivesPurges::restaurer(*connexion, archive).series, 1);
    // For the restore of 2047 the horizon has to be that of 2047, though the last occurrence is
    // from 2027. Kept at its old value, it would not tell that the series is up to date.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Horizon FROM Series"),
             QStringList{SeriesCarnet::horizon(jour).toString(Qt::ISODate)});
}

void TestSeries::horizonJamaisApresLaDerniereAnneeLue_data()
{
    QTest::addColumn<QDate>("cree");      // the day the series is made, its first day
    QTest::addColumn<QDate>("prolonge");  // the day it is made further; invalid: not
    // Two years on would be 1 July 2069, so the limit already acts when the series is created.
    QTest::newRow("créée à six mois de la fin") << QDate(2067, 7, 1) << QDate();
    // The creation stops at 1 January 2068, within reach of the views; it is the later extension
    // that must be cut short.
    QTest::newRow("prolongée à six mois de la fin") << QDate(2066, 1, 1) << QDate(2067, 7, 1);
    // On 30 December 2068 nearly all of the two years lies past the limit.
    QTest::newRow("prolongée la dernière année") << QDate(2066, 1, 1) << QDate(2068, 12, 30);
}

// The views read "dd/mm/yy" back by the pivot: a row of 2069 would show as
// 1969. Two years ahead stops at the last day they read.
void TestSeries::horizonJamaisApresLaDerniereAnneeLue()
{
    QFETCH(QDate, cree);
    QFETCH(QDate, prolonge);
    CarnetTest carnet;
    {
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        series.creer(regle("FREQ=DAILY", cree), Equipe, cree);
        if (prolonge.isValid())
            series.prolonger(prolonge);
        // By the last day the rows must all be there: a horizon that kept moving would make more
        // here, dated 2069.
        QCOMPARE(series.prolonger(QDate(2068, 12, 31)), 0);
    }
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT max(Date) FROM RendezVous WHERE Serie IS NOT NULL"),
             QStringList{"2068-12-31"});
    // The stored horizon is the limit itself and not the date two years on, so it agrees with the
    // last row. Counting both ends, that is 550 days from 1 July 2067 and 1096 from 1 January
    // 2066.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Horizon FROM Series"), QStringList{"2068-12-31"});
    // Every day once up to it, each read back as itself.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*) FROM \"Rendez-vous triés\" WHERE \"Libellé\" = 'Équipe'"),
             QStringList{QString::number(cree.daysTo(QDate(2068, 12, 31)) + 1)});
    // The row made last is picked by Id, so the check does not rest on how the view sorts its
    // dates.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT Date FROM \"Rendez-vous triés\" WHERE \"Libellé\" = 'Équipe' "
                                              "ORDER BY Id DESC LIMIT 1"),
             QStringList{"31/12/68"});
}

// The tests run without a graphical application in this process. The one that needs the planner
// starts the program as a separate process.
QTEST_GUILESS_MAIN(TestSeries)
// The real program on a book holding a rule that has no occurrence but its
// first (libical would walk it for minutes inside one call): the planner
// makes the series' rows once on screen, and ends doing so.
void TestSeries::semainierSurUneRegleSansOccurrence()
{
    // A plain appointment on the Monday of the same week is in the book beside the series. The
    // series is inserted without a Horizon, which means its rows have not been made yet. 31
    // February never comes, so the rule can add nothing to its first day.
    CarnetTest carnet(rendezVous({"2027-01-04"}));
    programmeSqlite(carnet.chemin(), "INSERT INTO Series (Uid, Regle, Date, Heure, \"Libellé\") VALUES ('fevrier@xol', "
                                     "'FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31', '2027-01-05', '09:00:00', 'Février')");
    QProcess xol;
    // What the program writes to its error output goes through to that of the test, where it helps
    // when the wait below runs out.
    xol.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xol.start(QStringLiteral(XOL_PROGRAMME), {QStringLiteral("--carnet"), carnet.chemin()});
    QVERIFY(xol.waitForStarted());
    // programmeSqlite would end the whole run if the book were locked while the program writes.
    // Here a failed read only gives a text other than "1", and the next try asks again.
    const auto fait = [&carnet] {
        QProcess lire;
        lire.start(QStringLiteral("sqlite3"), {carnet.chemin(), QStringLiteral("SELECT Horizon IS NOT NULL FROM Series")});
        lire.waitForFinished(10000);
        return QString::fromUtf8(lire.readAllStandardOutput()).trimmed();
    };
    // Horizon is filled once the series has been made, so this waits for the end of the work. The
    // thirty seconds are the real check: walking the rule without a stop would exceed them.
    QTRY_COMPARE_WITH_TIMEOUT(fait(), QStringLiteral("1"), 30000);
    xol.kill();
    // The process must be gone before the book is read, so that nothing can still be writing to
    // it.
    xol.waitForFinished();
    QCOMPARE(lesJoursDe(carnet.chemin(), "Février", 10), QStringList{"05/01/27 09:00:00"});
}

// Capped, a series made today from 1990 has today's occurrences and those
// up to its horizon, not 1990's.
void TestSeries::plafonneeGardeAujourdhui()
{
    CarnetTest carnet;
    SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
    // A minute by minute rule from 1990 passes the cap long before it reaches 2027. Counting from
    // its first day would use up all the rows on the past.
    series.creer(regle("FREQ=MINUTELY", QDate(1990, 1, 5), QTime(9, 0)), Equipe, Aujourdhui);
    // A full day holds 1440 occurrences, so 100000 of them fill 69 days and part of a seventieth.
    // From 1 January 2027 that seventieth day is 11 March.
    QCOMPARE(programmeSqlite(carnet.chemin(), "SELECT count(*), min(Date), max(Date) FROM RendezVous"),
             QStringList{"100000|2027-01-01|2027-03-11"});
    // The cap is reported once for the series, with the span of days that was made, so the user
    // can tell where the rows stop.
    QCOMPARE(series.remarques().size(), 1);
    QVERIFY2(series.remarques().first().contains(QStringLiteral("ceux du 01/01/2027 au 11/03/2027 sont faits")),
             qPrintable(series.remarques().first()));
}

#include "test_series.moc"
