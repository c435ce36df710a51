// SPDX-License-Identifier: GPL-3.0-or-later
// The purge selectors' rules and the two purge walks, called directly on small
// real books.
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "purge/purges.h"
#include "purge/selecteur.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "store/recherche.h"
#include "store/sourcedonnees.h"
#include "tests/outils.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Opens the book through the sorted view, so the purge walks under test meet appointments in date
// order. The book and the record source are set before Refresh, which does the read. The recordset
// belongs to the returned source, so callers keep the pointer alive for as long as they use
// Recordset().
std::unique_ptr<SourceDonnees> trie(const CarnetTest &carnet)
{
    auto s = std::make_unique<SourceDonnees>();
    s->setCarnet(Carnet(carnet.chemin()));
    s->setRecordSource(Vues::Tries);
    s->Refresh();
    return s;
}

// Turns a date typed as in the selectors into the serial number the purges compare. The text must
// be one LireDate can read, because its result is dereferenced directly.
qint64 numero(const QString &texte)
{
    return NumeroSerie(*LireDate(texte));
}

// Keeps the text before the first '|' of each line, which is the date. An appointment without a
// date shows up as the word NULL, and the expected lists below spell it that way.
QStringList joursRestants(const CarnetTest &carnet)
{
    QStringList jours;
    for (const QString &ligne : carnet.lignes())
        jours << ligne.section('|', 0, 0);
    return jours;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. The names given to QFETCH must match the addColumn names, and
// each row must stream its values in column order.
class TestPurges : public QObject
{
    Q_OBJECT

private slots:
    void listes();
    void listesAnneesSuiventLeCalendrier_data();
    void listesAnneesSuiventLeCalendrier();
    void controleDate_data();
    void controleDate();
    void dateDuSelecteur_data();
    void dateDuSelecteur();
    void purgeAvant_data();
    void purgeAvant();
    void purgeEntre_data();
    void purgeEntre();
    void purgeAvantSurCarnetVideEchoue();
    void purgeAvantEchoueSurUneDateIllisible();
    void purgeAvantGardeLesSuppressionsFaitesAvantUnEchec();
    void purgeGardeLaRechercheEnAccord_data();
    void purgeGardeLaRechercheEnAccord();
    void grandePurgeGardeLesReglagesEtLesValeursDAutresProgrammes();
    void archiveRendChaqueRangee_data();
    void archiveRendChaqueRangee();
    void archiveTropGrandeNeLaissePasDeFichier_data();
    void archiveTropGrandeNeLaissePasDeFichier();
};

void TestPurges::listes()
{
    QCOMPARE(itemsJours().size(), 31);
    QCOMPARE(itemsJours().first(), QStringLiteral("01"));
    QCOMPARE(itemsJours().last(), QStringLiteral("31"));
    QCOMPARE(itemsMois(), QStringList({"Janvier", "Fevrier", "Mars", "Avril", "Mai", "Juin", "Juillet",
                                       "Aout", "Septembre", "Octobre", "Novembre", "Decembre"}));
    // The argument is the last year as four digits, while the items have two: 1999 to 2029 makes
    // 31 items. The list follows the calendar rather than the digits, so "99" comes before "00".
    QCOMPARE(itemsAnnees(2029).size(), 31);
    QCOMPARE(itemsAnnees(2029).mid(0, 3), QStringList({"99", "00", "01"}));
    QCOMPARE(itemsAnnees(2029).last(), QStringLiteral("29"));
}

void TestPurges::listesAnneesSuiventLeCalendrier_data()
{
    QTest::addColumn<QDate>("aujourdhui");
    QTest::addColumn<QString>("derniere");
    QTest::addColumn<int>("nombre");
    // The last year is normally the current one plus three: 2026 gives 2029, and 1999 to 2029
    // inclusive is 31 items.
    QTest::newRow("2026: 1999 to 2029, as always") << QDate(2026, 12, 14) << "29" << 31;
    // Adding three would give 2003, so this row holds the floor of 2029.
    QTest::newRow("2000: never less than 2029") << QDate(2000, 1, 1) << "29" << 31;
    QTest::newRow("2027: three years after") << QDate(2027, 1, 1) << "30" << 32;
    // 2050 + 3 = 2053, and 2053 - 1999 + 1 = 55 items.
    QTest::newRow("2050") << QDate(2050, 6, 1) << "53" << 55;
    // 2067 + 3 would be 2070, so the ceiling of 2068 applies and leaves 70 items.
    QTest::newRow("2067: no further than 2068") << QDate(2067, 1, 1) << "68" << 70;
}

void TestPurges::listesAnneesSuiventLeCalendrier()
{
    QFETCH(QDate, aujourdhui);
    QFETCH(QString, derniere);
    QFETCH(int, nombre);
    const QStringList annees = itemsAnnees(derniereAnneeListes(aujourdhui));
    QCOMPARE(annees.size(), nombre);
    QCOMPARE(annees.last(), derniere);
    // Calendar order: each item's year one more than the one before.
    int precedente = 1999;
    // The first item, "99", is skipped because its year 1999 is the starting value. Reading the
    // others through LireDate also checks that the date reader and the lists give two digits the
    // same century, for instance "53" as 2053.
    for (const QString &annee : annees.mid(1)) {
        const int an = LireDate(QStringLiteral("01/01/") + annee)->year();
        QCOMPARE(an, precedente + 1);
        precedente = an;
    }
    // The range test takes every item and refuses the year after the last.
    for (const QString &annee : annees)
        QVERIFY2(SubControleDate("01", "Janvier", annee, derniereAnneeListes(aujourdhui)), qPrintable(annee));
    // Padded to two digits like the items themselves, so that the refusal comes from the year's
    // value and not from its form: "29" gives "30", "68" gives "69".
    const QString suivante = QStringLiteral("%1").arg(derniere.toInt() + 1, 2, 10, QLatin1Char('0'));
    QVERIFY(!SubControleDate("01", "Janvier", suivante, derniereAnneeListes(aujourdhui)));
}

void TestPurges::controleDate_data()
{
    QTest::addColumn<QString>("jour");
    QTest::addColumn<QString>("mois");
    QTest::addColumn<QString>("annee");
    QTest::addColumn<bool>("valide");
    QTest::newRow("15 Janvier 00") << "15" << "Janvier" << "00" << true;
    // Accepted on purpose: the control checks day, month and year each within its own range, not
    // whether they form a real date. The impossible day is found later, when the selector's date
    // is built.
    QTest::newRow("31 Fevrier") << "31" << "Fevrier" << "00" << true;
    QTest::newRow("99") << "01" << "Decembre" << "99" << true;
    // A typed number counts by its value, so a missing or extra leading zero does not matter: "5"
    // and "007" both pass.
    QTest::newRow("tapé 5") << "5" << "Mai" << "5" << true;
    QTest::newRow("tapé 007") << "007" << "Mai" << "07" << true;
    QTest::newRow("jour 32") << "32" << "Janvier" << "00" << false;
    QTest::newRow("jour 0") << "0" << "Janvier" << "00" << false;
    QTest::newRow("jour vide") << "" << "Janvier" << "00" << false;
    QTest::newRow("jour lettre") << "a" << "Janvier" << "00" << false;
    // The month must match a list item exactly. The list says "Fevrier" without an accent and with
    // a capital, so "Février" and "janvier" are both refused.
    QTest::newRow("mois inconnu") << "01" << "Février" << "00" << false;
    QTest::newRow("mois minuscule") << "01" << "janvier" << "00" << false;
    QTest::newRow("année 30") << "01" << "Janvier" << "30" << false;
    QTest::newRow("année 29") << "01" << "Janvier" << "29" << true;
    // 98 falls just before the first year of the lists, 1999, as 30 falls just after the last one,
    // 2029.
    QTest::newRow("année 98") << "01" << "Janvier" << "98" << false;
    QTest::newRow("année vide") << "01" << "Janvier" << "" << false;
    QTest::newRow("année signée") << "01" << "Janvier" << "-1" << false;
}

void TestPurges::controleDate()
{
    QFETCH(QString, jour);
    QFETCH(QString, mois);
    QFETCH(QString, annee);
    QFETCH(bool, valide);
    // The lists of 2026 end at 2029.
    QCOMPARE(SubControleDate(jour, mois, annee, 2029), valide);
}

void TestPurges::dateDuSelecteur_data()
{
    QTest::addColumn<QStringList>("textes");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("affichee");
    // The raw text has the month as a number without padding, "15/3/00". Once the date is valid it
    // is displayed with two digits everywhere, "15/03/00".
    QTest::newRow("15 Mars 00") << QStringList{"15", "Mars", "00"} << "15/3/00" << QDate(2000, 3, 15) << "15/03/00";
    QTest::newRow("01 Janvier 99") << QStringList{"01", "Janvier", "99"} << "01/1/99" << QDate(1999, 1, 1) << "01/01/99";
    QTest::newRow("31 Decembre 29") << QStringList{"31", "Decembre", "29"} << "31/12/29" << QDate(2029, 12, 31) << "31/12/29";
    // With no real date behind it, the display falls back on the raw text unchanged, here
    // "31/2/00".
    QTest::newRow("31 Fevrier") << QStringList{"31", "Fevrier", "00"} << "31/2/00" << QDate() << "31/2/00";
    QTest::newRow("45 tapé") << QStringList{"45", "Janvier", "00"} << "45/1/00" << QDate() << "45/1/00";
    // An unknown month becomes 0 in the text, which keeps it from being read as a date.
    QTest::newRow("mois inconnu") << QStringList{"01", "Foo", "00"} << "01/0/00" << QDate() << "01/0/00";
    // An empty day also brings the month down to 0, although "Mars" is a valid item on its own.
    QTest::newRow("jour vide") << QStringList{"", "Mars", "00"} << "/0/00" << QDate() << "/0/00";
}

void TestPurges::dateDuSelecteur()
{
    QFETCH(QStringList, textes);
    QFETCH(QString, texte);
    QFETCH(QDate, date);
    QFETCH(QString, affichee);
    const auto d = dateSelecteur(textes[0], textes[1], textes[2], textes);
    QCOMPARE(d.texte, texte);
    // A missing date is compared as an invalid QDate, which is how the rows without a date state
    // their expectation.
    QCOMPARE(d.date.value_or(QDate()), date);
    QCOMPARE(d.affichee(), affichee);
    // The serial number is asked for only when the row expects a date, since there is no number to
    // compare otherwise.
    if (date.isValid())
        QCOMPARE(d.numero(), NumeroSerie(date));
}

void TestPurges::purgeAvant_data()
{
    QTest::addColumn<QStringList>("jours");
    QTest::addColumn<QString>("limite");
    QTest::addColumn<QStringList>("restants");
    QTest::addColumn<int>("supprimes");
    QTest::addColumn<int>("fin");
    // A book with a single appointment is left alone and reported as SeuleDonnee, even though 1990
    // is well before the limit.
    QTest::newRow("un seul") << QStringList{"1990-01-01"} << "01/01/00" << QStringList{"1990-01-01"} << 0
                             << int(ResultatPurge::SeuleDonnee);
    // The limit is exclusive: only 14 March goes, and both appointments of 15 March stay,
    // duplicates included.
    QTest::newRow("le jour limite reste") << QStringList{"2000-03-14", "2000-03-15", "2000-03-15", "2000-03-16"}
                                          << "15/03/00" << QStringList{"2000-03-15", "2000-03-15", "2000-03-16"} << 1
                                          << int(ResultatPurge::Complete);
    // The purge does not empty the book. After two deletions one appointment is left, and the walk
    // stops there with Arretee although 1 March 1999 is also before the limit.
    QTest::newRow("trois avant") << QStringList{"1999-01-01", "1999-02-01", "1999-03-01"} << "01/01/00"
                                 << QStringList{"1999-03-01"} << 2 << int(ResultatPurge::Arretee);
    // In date order the record after the limit comes last and is left unvisited.
    QTest::newRow("un avant, un après") << QStringList{"2001-01-01", "1999-01-01"} << "01/01/00"
                                        << QStringList{"2001-01-01"} << 1 << int(ResultatPurge::Arretee);
    // Here two appointments remain after the deletion, so the walk goes on to the end and reports
    // Complete.
    QTest::newRow("un avant, deux après") << QStringList{"2001-01-01", "1999-01-01", "2002-01-01"} << "01/01/00"
                                          << QStringList{"2001-01-01", "2002-01-01"} << 1
                                          << int(ResultatPurge::Complete);
    QTest::newRow("aucun avant") << QStringList{"2001-01-01", "2002-01-01"} << "01/01/00"
                                 << QStringList{"2001-01-01", "2002-01-01"} << 0 << int(ResultatPurge::Complete);
    // Years are compared by date and not by their two digits: 99 is before 00. With limit 01/01/99
    // only the last day of 1998 goes.
    QTest::newRow("1999 avant 2000, limite 99") << QStringList{"1998-12-31", "1999-06-01", "2000-01-01"} << "01/01/99"
                                                << QStringList{"1999-06-01", "2000-01-01"} << 1
                                                << int(ResultatPurge::Complete);
    QTest::newRow("1999 avant 2000, limite 00") << QStringList{"1998-12-31", "1999-06-01", "2000-01-01"} << "01/01/00"
                                                << QStringList{"2000-01-01"} << 2 << int(ResultatPurge::Arretee);
}

void TestPurges::purgeAvant()
{
    QFETCH(QStringList, jours);
    QFETCH(QString, limite);
    QFETCH(QStringList, restants);
    QFETCH(int, supprimes);
    QFETCH(int, fin);
    CarnetTest carnet(rendezVous(jours));
    auto s = trie(carnet);
    const ResultatPurge r = purgerAvant(s->Recordset(), numero(limite));
    QCOMPARE(r.supprimes, supprimes);
    QCOMPARE(int(r.fin), fin);
    QCOMPARE(joursRestants(carnet), restants);
    // The open recordset must follow its own deletions, because no Refresh is made between the
    // purge and this count.
    QCOMPARE(s->Recordset().RecordCount(), restants.size());
}

void TestPurges::purgeEntre_data()
{
    QTest::addColumn<QStringList>("jours");
    QTest::addColumn<QString>("premier");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("restants");
    QTest::addColumn<int>("supprimes");
    QTest::addColumn<int>("fin");
    // Both bounds are exclusive: the 10th and the 20th stay, the 11th and the 19th go.
    QTest::newRow("bornes gardées") << QStringList{"2000-01-10", "2000-01-11", "2000-01-19", "2000-01-20"}
                                    << "10/01/00" << "20/01/00" << QStringList{"2000-01-10", "2000-01-20"} << 2
                                    << int(ResultatPurge::Complete);
    // No day lies strictly between two equal dates, so nothing is deleted and the walk still ends
    // as Complete.
    QTest::newRow("dates égales") << QStringList{"2000-01-10", "2000-01-11"} << "10/01/00" << "10/01/00"
                                  << QStringList{"2000-01-10", "2000-01-11"} << 0 << int(ResultatPurge::Complete);
    // Reversed bounds are not swapped: no date is both after the 20th and before the 1st, so the
    // appointment of the 15th stays.
    QTest::newRow("dates inversées") << QStringList{"2000-01-10", "2000-01-15"} << "20/01/00" << "01/01/00"
                                     << QStringList{"2000-01-10", "2000-01-15"} << 0 << int(ResultatPurge::Complete);
    // The same rule as for purgerAvant: when a deletion leaves a single appointment still ahead of
    // the walk, it is kept and the end is Arretee.
    QTest::newRow("trois entre") << QStringList{"2000-01-02", "2000-01-03", "2000-01-04"} << "01/01/00" << "31/01/00"
                                 << QStringList{"2000-01-04"} << 2 << int(ResultatPurge::Arretee);
    // One appointment is left here too, but it is behind the walk, already visited and kept.
    // Deleting the last record therefore brings the walk to its normal end, Complete.
    QTest::newRow("le premier dehors") << QStringList{"1999-01-01", "2000-01-05"} << "01/01/00" << "31/01/00"
                                       << QStringList{"1999-01-01"} << 1 << int(ResultatPurge::Complete);
    // An appointment without a date is passed over and kept by this purge, whereas purgerAvant
    // throws on one.
    QTest::newRow("sans date gardé") << QStringList{"", "2000-01-05", "2000-01-06"} << "01/01/00" << "31/01/00"
                                     << QStringList{"NULL"} << 2 << int(ResultatPurge::Complete);
    QTest::newRow("1999 entre 99 et 00") << QStringList{"1999-01-01", "1999-01-02", "1999-12-31", "2000-01-01"}
                                         << "01/01/99" << "01/01/00" << QStringList{"1999-01-01", "2000-01-01"} << 2
                                         << int(ResultatPurge::Complete);
    QTest::newRow("un seul") << QStringList{"2000-01-05"} << "01/01/00" << "31/01/00"
                             << QStringList{"2000-01-05"} << 0 << int(ResultatPurge::SeuleDonnee);
}

void TestPurges::purgeEntre()
{
    QFETCH(QStringList, jours);
    QFETCH(QString, premier);
    QFETCH(QString, second);
    QFETCH(QStringList, restants);
    QFETCH(int, supprimes);
    QFETCH(int, fin);
    CarnetTest carnet(rendezVous(jours));
    auto s = trie(carnet);
    const ResultatPurge r = purgerEntre(s->Recordset(), numero(premier), numero(second));
    QCOMPARE(r.supprimes, supprimes);
    QCOMPARE(int(r.fin), fin);
    QCOMPARE(joursRestants(carnet), restants);
}

void TestPurges::purgeAvantSurCarnetVideEchoue()
{
    CarnetTest carnet;
    auto s = trie(carnet);
    // An empty book is an error for both purges, unlike a book with one appointment, which gives
    // the result SeuleDonnee.
    QVERIFY_THROWS_EXCEPTION(Erreur, purgerAvant(s->Recordset(), numero("01/01/00")));
    QVERIFY_THROWS_EXCEPTION(Erreur, purgerEntre(s->Recordset(), numero("01/01/00"), numero("01/01/01")));
    // The walk's transaction is over: the book can be written again.
    carnet.ajouter({"2000-01-01"});
    // The source is still open at this point, so the addition goes through only if neither failed
    // purge kept a lock on the book.
    QCOMPARE(carnet.nombre(), 1);
}

void TestPurges::purgeAvantEchoueSurUneDateIllisible()
{
    // Sorted first, the appointment without a date stops the purge at once.
    CarnetTest carnet(rendezVous({"", "1999-01-01", "1999-01-02"}));
    auto s = trie(carnet);
    QVERIFY_THROWS_EXCEPTION(Erreur, purgerAvant(s->Recordset(), numero("01/01/00")));
    // The two dated appointments are before the limit, yet all three records remain because the
    // failure comes before any deletion.
    QCOMPARE(carnet.nombre(), 3);
}

void TestPurges::purgeAvantGardeLesSuppressionsFaitesAvantUnEchec()
{
    CarnetTest carnet(rendezVous({"1999-01-01", "1999-01-02", "2000-06-01", "2000-06-02"}));
    auto s = trie(carnet);
    // Another program empties the date of a later appointment after the read.
    carnet.executer("UPDATE RendezVous SET Date = NULL WHERE Date = '2000-06-01'");
    // The walk deletes the two days of 1999, then meets the emptied date and throws. The recordset
    // was read before the change, so the bad value is discovered only on reaching that record.
    try {
        purgerAvant(s->Recordset(), numero("01/01/00"));
        QFAIL("la purge aurait dû échouer");
    } catch (const Erreur &) {
    }
    // The deletions made before the failure are kept and not rolled back. The unreadable
    // appointment and the one after it are untouched.
    QCOMPARE(joursRestants(carnet), QStringList({"NULL", "2000-06-02"}));
}

namespace {

// The keys the book holds, read directly.
QSet<qint64> cles(const CarnetTest &carnet, const QString &condition = QStringLiteral("1"))
{
    sqlite3 *base = nullptr;
    // A read-only connection of its own, apart from the program's classes, so that the expected
    // keys do not depend on the code under test. The condition is pasted into the SQL as it
    // stands; the default "1" selects every row.
    sqlite3_open_v2(carnet.chemin().toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, QStringLiteral("SELECT Id FROM RendezVous WHERE %1").arg(condition).toUtf8().constData(),
                       -1, &s, nullptr);
    QSet<qint64> resultat;
    while (sqlite3_step(s) == SQLITE_ROW)
        resultat.insert(sqlite3_column_int64(s, 0));
    // The statement is finalized before the close, since sqlite3_close refuses a connection that
    // still has one open.
    sqlite3_finalize(s);
    sqlite3_close(base);
    return resultat;
}

// The keys the program's search finds for a text.
QSet<qint64> trouves(const QString &chemin, const QString &texte)
{
    // Each call opens a new connection, so the search sees what was committed to the book and not
    // the state of the purge's connection.
    Recherche recherche(Connexion::ouvrir(chemin));
    QSet<qint64> resultat;
    recherche.parcourir(texte, [&resultat](const Trouvaille &t) { resultat.insert(t.rendezVous.cle); });
    return resultat;
}

} // namespace

void TestPurges::purgeGardeLaRechercheEnAccord_data()
{
    // One appointment a day from 01/01/90, the first ones before the limit.
    QTest::addColumn<int>("nombre");
    QTest::addColumn<int>("avant");
    QTest::newRow("2 sur 7: l'index suit ligne à ligne") << 7 << 2;
    QTest::newRow("5 sur 7: l'index refait") << 7 << 5;
    QTest::newRow("700 sur 2500, par groupes") << 2500 << 700;
    QTest::newRow("2100 sur 2500, par groupes, index refaits") << 2500 << 2100;
    QTest::newRow("tous avant: le dernier gardé") << 2500 << 2500;
}

void TestPurges::purgeGardeLaRechercheEnAccord()
{
    QFETCH(int, nombre);
    QFETCH(int, avant);
    CarnetTest carnet;
    remplirParJour(carnet, nombre, avant);
    // Taken before the purge, to be compared afterwards: an index or trigger dropped for a large
    // deletion and not put back the same would show as a difference.
    const QStringList schema = schemaDuCarnet(carnet);
    auto s = trie(carnet);
    // The spy must be in place before the purge, and on the recordset's own connection, because
    // the signal asked for is that object's.
    QSignalSpy annonces(&s->Recordset().connexion(), &Connexion::modifications);
    // Id n is dated n - 1 days after 01/01/90. With avant = 2 the limit is 3 January, which leaves
    // Ids 1 and 2 before it.
    const ResultatPurge r = purgerAvant(s->Recordset(), NumeroSerie(QDate(1990, 1, 1).addDays(avant)));
    // When every appointment is before the limit the last one is still kept: 2500 before out of
    // 2500 gives 2499 deletions.
    const int supprimes = avant == nombre ? nombre - 1 : avant;
    QCOMPARE(r.supprimes, supprimes);
    QCOMPARE(carnet.nombre(), nombre - supprimes);
    QCOMPARE(s->Recordset().RecordCount(), nombre - supprimes);

    // Every deleted key announced, in one commit.
    QCOMPARE(annonces.size(), 1);
    const auto changements = annonces[0][0].value<Changements>();
    // The expected keys are worked out from the book itself: all keys from 1 to nombre, less those
    // still present.
    QSet<qint64> partis;
    for (qint64 cle = 1; cle <= nombre; ++cle)
        partis.insert(cle);
    partis -= cles(carnet);
    QCOMPARE(partis.size(), supprimes);
    QCOMPARE(changements.supprimes, partis);
    QVERIFY(changements.ajoutes.isEmpty() && changements.modifies.isEmpty());

    // The book as it was made: same indexes, same triggers, the index in step.
    QCOMPARE(schemaDuCarnet(carnet), schema);
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
    QVERIFY2(indexRechercheIntegre(carnet), "integrity-check of the search index failed");
    // The search finds every kept appointment and none of those gone.
    const QList<QPair<QString, QString>> mots{
        {"ancien", "\"Libellé\" LIKE 'Ancien %'"},
        {"gardé", "\"Libellé\" LIKE 'Gardé %'"},
        {"remarque rendez", "1"},
        {"lieu1", "\"Lieu du rendez-vous\" LIKE 'lieu1%'"},
        {QStringLiteral("lieu%1").arg(avant), QStringLiteral("Id = %1").arg(avant)},
        {QStringLiteral("lieu%1").arg(nombre), QStringLiteral("Id = %1").arg(nombre)},
        {"047807", "Telephone = '04 78 07'"},
    };
    // The search matches the beginnings of words, so "lieu1" also expects lieu10 or lieu1999. For
    // a deleted appointment the condition selects no row, and the search must then find nothing.
    // "047807" must find the number stored with spaces.
    for (const auto &[mot, condition] : mots) {
        const QSet<qint64> attendus = cles(carnet, condition);
        QCOMPARE(trouves(carnet.chemin(), mot), attendus);
    }
    // Two empty sets would compare equal above, so this makes sure the search really finds kept
    // appointments. The row where all are before the limit is exempt, as it may have none with
    // that word.
    QVERIFY(!trouves(carnet.chemin(), QStringLiteral("gardé")).isEmpty() || avant == nombre);

    // Other programs' writes still keep the index in step.
    carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, \"Libellé\") VALUES ('2030-01-01', 'Nouveau venu')"));
    // Any kept appointment will do. There is at least one, because the purge leaves the last
    // record, so begin() can be dereferenced.
    const qint64 garde = *cles(carnet, QStringLiteral("\"Libellé\" <> 'Nouveau venu'")).begin();
    carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE Id = %1").arg(garde));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("nouveau venu")).size(), 1);
    QVERIFY(!trouves(carnet.chemin(), QStringLiteral("lieu%1").arg(garde)).contains(garde));
    QVERIFY2(indexRechercheIntegre(carnet), "integrity-check of the search index failed after other writes");
}

void TestPurges::grandePurgeGardeLesReglagesEtLesValeursDAutresProgrammes()
{
    // A book another program wrote: the index's own settings changed (smaller
    // pages, another merge rule), telephones stored as numbers or missing,
    // texts missing. The index made again after a large purge keeps the
    // settings and reads each value as the index always read it.
    CarnetTest carnet;
    remplirParJour(carnet, 2500, 2100);
    // An insert into the column bearing the table's own name is an FTS5 command: it changes a
    // setting of the index and adds no text to it.
    carnet.executer(QStringLiteral("INSERT INTO RendezVousRecherche (RendezVousRecherche, rank) VALUES ('pgsz', 200)"));
    carnet.executer(QStringLiteral("INSERT INTO RendezVousRecherche (RendezVousRecherche, rank) VALUES ('automerge', 2)"));
    // The altered Ids, from 2200 to 2450, are all above 2100, so these appointments survive the
    // purge and must be found by the rebuilt index.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Telephone = 478123456 WHERE Id IN (2200, 2300)"));
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Telephone = NULL, Remarque = NULL WHERE Id = 2400"));
    carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = NULL WHERE Id = 2450"));
    // Reads the settings from the FTS5 _config table as key=value lines. Sorting by key makes the
    // lists from before and after the purge directly comparable.
    const auto reglages = [&carnet] {
        QStringList lus;
        sqlite3 *base = nullptr;
        sqlite3_open_v2(carnet.chemin().toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(base, "SELECT k || '=' || v FROM RendezVousRecherche_config ORDER BY k", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            lus << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(base);
        return lus;
    };
    const QStringList avant = reglages();
    // Confirms that the setting was really changed; otherwise the comparison after the purge could
    // pass on default values.
    QVERIFY(avant.contains(QStringLiteral("pgsz=200")));

    auto s = trie(carnet);
    QCOMPARE(purgerAvant(s->Recordset(), NumeroSerie(QDate(1990, 1, 1).addDays(2100))).supprimes, 2100);
    QCOMPARE(reglages(), avant);
    QVERIFY2(indexRechercheIntegre(carnet), "integrity-check of the search index failed");
    // A telephone stored as an integer is indexed by its digits, so the search finds both
    // appointments.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("478123456")), QSet<qint64>({2200, 2300}));
    // The missing telephone and remark of this appointment must not keep its other columns out of
    // the index.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("lieu2400")), QSet<qint64>({2400}));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("lieu2450")), QSet<qint64>({2450}));
    // 2500 - 2100 leaves 400 appointments, and Id 2400 has lost its remark: 399.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("remarque")).size(), 399);
    QVERIFY(trouves(carnet.chemin(), QStringLiteral("ancien")).isEmpty());
}

void TestPurges::archiveRendChaqueRangee_data()
{
    QTest::addColumn<int>("nombre");
    QTest::addColumn<int>("avant");
    QTest::newRow("100 sur 1000: l'index suit") << 1000 << 100;
    QTest::newRow("700 sur 1000: index refaits") << 1000 << 700;
    // About 12 MB of text: handed to the archive's writer in many parts,
    // the purge waiting for it when it falls behind.
    QTest::newRow("10000 sur 14000, longues remarques") << 14000 << 10000;
}

void TestPurges::archiveRendChaqueRangee()
{
    QFETCH(int, nombre);
    QFETCH(int, avant);
    // The folder is emptied first, so that the listing further down shows only what this purge
    // wrote.
    QDir(ArchivePurge::dossier()).removeRecursively();
    CarnetTest carnet;
    remplirParJour(carnet, nombre, avant);
    // What the archive must give back exactly: no value, an empty one, long
    // accented texts with the characters iCalendar escapes, no time.
    carnet.executer(QStringLiteral(
        "UPDATE RendezVous SET Remarque = CASE Id % 4 WHEN 0 THEN NULL WHEN 2 THEN '' ELSE "
        "printf('%s, ligne;\r\nsuite \\ %d', replace(hex(zeroblob(600)), '0', 'é'), Id) "
        "END, "
        "Heure = CASE WHEN Id % 7 = 0 THEN NULL ELSE Heure END, "
        "\"Lieu du rendez-vous\" = CASE WHEN Id % 5 = 0 THEN NULL ELSE \"Lieu du rendez-vous\" END"));
    // Read after the UPDATE and before the purge, as the reference for the restored book. Odd Ids
    // have the long remark: 600 zero bytes give 1200 hex zeros, each replaced by an "é" of two
    // bytes, about 2400 bytes. Half of 10000 purged appointments makes the 12 MB mentioned above.
    const QStringList entiers = carnet.rangees();

    auto s = trie(carnet);
    ArchivePurge archive(carnet.chemin(), QStringLiteral("avant_test"), QStringLiteral("purge de test"));
    // The archive is an optional last argument; with it, the purge hands over the appointments it
    // deletes.
    const ResultatPurge r = purgerAvant(s->Recordset(), NumeroSerie(QDate(1990, 1, 1).addDays(avant)), &archive);
    QCOMPARE(r.supprimes, avant);
    QCOMPARE(carnet.nombre(), nombre - avant);
    QCOMPARE(archive.nombre(), avant);
    // One archive under its own name, nothing left beside it.
    const QStringList fichiers =
        QDir(ArchivePurge::dossier()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Hidden files are listed too, so a leftover working file would make this fail.
    QCOMPARE(fichiers, QStringList{QFileInfo(archive.chemin()).fileName()});
    QCOMPARE(ArchivesPurges::lire(archive.chemin()).nombre, avant);
    // The purge's source is released before the book is restored through a separate connection.
    s.reset();

    // Put back, the book is as it was, field for field.
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const ArchivesPurges::Bilan bilan = ArchivesPurges::restaurer(*connexion, archive.chemin());
    QCOMPARE(bilan.remis, avant);
    // None of the archived appointments may be found already in the book, since the purge deleted
    // all of them.
    QCOMPARE(bilan.dejaLa, 0);
    QVERIFY2(bilan.modifies.isEmpty() && bilan.remarques.isEmpty(), qPrintable(bilan.remarques.join('\n')));
    QCOMPARE(carnet.rangees(), entiers);
}

void TestPurges::archiveTropGrandeNeLaissePasDeFichier_data()
{
    // 2 kB an appointment against a limit of 512 kB: the writer fails while
    // texts still come, or once the last of them (under 1 MB) is handed over.
    QTest::addColumn<int>("nombre");
    // 4000 remarks of 2000 bytes make 8 MB, and the 400 of the next row make 800 kB. Both exceed
    // the 512 kB limit, but only the first passes the 1 MB at which texts are handed over during
    // the loop.
    QTest::newRow("au fil des remises") << 4000;
    QTest::newRow("à la fin") << 400;
}

// An archive that the system stops writing (a file size limit here, a full
// disk alike) fails in the purge's hands, says why, and leaves no file.
void TestPurges::archiveTropGrandeNeLaissePasDeFichier()
{
    QFETCH(int, nombre);
    QDir(ArchivePurge::dossier()).removeRecursively();
    rlimit avant{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &avant) == 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Once ignored, the write
    // fails with an error instead, which the archive can report.
    const auto signalAvant = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = avant;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limite.rlim_cur = 512 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limite) == 0);
    QString raison;
    {
        // No book is needed at this path: the archive is fed by hand below. The constructor is
        // outside the try, so it has to succeed even under the lowered limit.
        ArchivePurge archive(QStringLiteral("/nulle/part/buro.mdb"), QStringLiteral("avant_test"),
                             QStringLiteral("purge de test"));
        const QByteArray remarque(2000, 'r');
        try {
            // The last field points into a temporary byte array that lives only until the call to
            // recevoir ends.
            for (int i = 0; i < nombre; ++i)
                archive.recevoir({"1999-01-01", "10:00:00", "rdv", nullptr, " ", remarque.constData(),
                                  QByteArray::number(i).append("@test").constData()});
            // Inside the try as well, because with 400 appointments the failure may appear only
            // when the last texts are written.
            archive.mettreSurDisque();
        } catch (const Erreur &erreur) {
            QCOMPARE(erreur.numero(), ArchivePurge::ArchiveImpossible);
            // If nothing is thrown, raison stays empty and the two checks on its wording fail, so
            // a missing error cannot go unnoticed.
            raison = erreur.description();
        }
        ::setrlimit(RLIMIT_FSIZE, &avant);
        // The size limit and the signal handler apply to the whole process, so both are put back
        // before the archive is abandoned and the results are checked.
        std::signal(SIGXFSZ, signalAvant);
        // Abandoned before the folder is listed, since the test expects no file at all to remain
        // after a failed archive.
        archive.abandonner();
    }
    QVERIFY2(raison.contains(QStringLiteral("le fichier dépasse la taille permise")), qPrintable(raison));
    QVERIFY2(raison.contains(QStringLiteral("aucun rendez-vous n'est supprimé")), qPrintable(raison));
    QCOMPARE(QDir(ArchivePurge::dossier()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Runs with a QCoreApplication, so no display is needed. The .moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPurges)
#include "test_purges.moc"
