// SPDX-License-Identifier: GPL-3.0-or-later
// The search: the words typed against the book's index (case, accents, word
// starts, telephone digits, hostile texts), the order of the results, the
// index kept in step by every writer (the sqlite3 program through each view,
// an import, a purge, a writer killed), the upgrade of older books, and the
// real `xol-ical chercher`.
#include "outils.h"

#include "serie/seriescarnet.h"
#include "purge/purges.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/datetexte.h"
#include "store/recherche.h"
#include "store/recordset.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

// The one "today" handed to the search, to creerCarnet and to the series, so the expected orders
// do not move with the machine's clock. The day views of the book know nothing of it, which is why
// ecrituresDuProgrammeSqlite3 moves its rows instead.
const QDate Aujourdhui(2026, 12, 14);

// The book the matching cases are run on.
QList<RendezVousTest> carnetVarie()
{
    // Day, time, title, place, telephone, remark. The expected lists of motsTapes_data are worked
    // out from every word here: a row added or reworded can change the answer to short texts such
    // as "g", "3" or "r".
    return {
        {"2026-12-20", "09:00:00", "Réunion d'équipe", "Bureau, salle 3", " ", ""},
        {"2026-12-21", "10:30:00", "Dentiste", "Cabinet médical", "06 12 34 56 78", ""},
        {"2026-12-22", "11:00:00", "Église Saint-Roch", "Place de la Mairie", " ", "Concert de Noël"},
        {"2026-12-23", "14:00:00", "messe à l'église", "Village", " ", ""},
        {"2026-12-24", "08:15:00", "Garage", "12 rue des Lilas, Lyon", "04.78.90.12.34", "Apporter les documents"},
        {"2026-12-26", "18:00:00", "ÉLECTIONS", "Mairie", " ", "Bureau de vote n° 2"},
        {"2026-12-27", "12:00:00", "Déjeuner OR dîner", "Brasserie \"du Port\"", " ", "NEAR la gare (parking)"},
        {"2026-12-28", "10:00:00", "Йогурт и ёлка", "Москва", " ", ""},
        {"2026-12-29", "11:00:00", "Λόγος", "Αθήνα", " ", "Œuvre complète, Straße 5"},
    };
}

// Opens its own connection at each call, so it reads what other programs have left in the file.
// That opening may also upgrade the book or mend its index, which some cases below count on.
QStringList trouves(const QString &chemin, const QString &texte)
{
    Recherche recherche(Connexion::ouvrir(chemin));
    QStringList libelles;
    for (const Trouvaille &t : recherche.premieres(texte, Aujourdhui, 1000).trouvailles)
        libelles << t.rendezVous.libelle;
    // Sorted by title, so callers compare what was found and not its order. The sort goes by
    // character code: "messe" comes before "Église", since É lies beyond the ASCII letters, and
    // lists of several titles must be written in that order or sorted too.
    libelles.sort();
    return libelles;
}

// The index's own check, against the rows it was made from.
bool indexIntegre(const CarnetTest &carnet)
{
    // FTS5's own command, written as an insert into the column named like the table. With rank 1
    // the index is compared with its content too, and not just checked for being well formed. A
    // mismatch makes the statement fail, which is the false returned here.
    return carnet.essayer(QStringLiteral(
        "INSERT INTO RendezVousRecherche (RendezVousRecherche, rank) VALUES ('integrity-check', 1)"));
}

struct Sortie {
    // -1 stands for a program that did not end normally, so a crash cannot pass for one of the
    // exit codes the tests expect.
    int code = -1;
    QString texte;
    QString erreurs;
};

// The folder matters for xol-ical: without --carnet, the tests start it in the book's own folder
// for it to find the book. Both outputs are kept apart, because several cases demand that one of
// them be empty.
Sortie lancer(const QString &programme, const QStringList &arguments, const QString &dossier = {})
{
    QProcess processus;
    if (!dossier.isEmpty())
        processus.setWorkingDirectory(dossier);
    processus.start(programme, arguments);
    processus.waitForFinished(120000);
    return {processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1,
            QString::fromUtf8(processus.readAllStandardOutput()),
            QString::fromUtf8(processus.readAllStandardError())};
}

// The sqlite3 program, which knows nothing of Xol.
void parSqlite3(const QString &chemin, const QString &sql)
{
    // Being another process, it has just what the file holds: whatever keeps the index in step
    // must be in the book itself. A failed check leaves this helper and not the test that called
    // it; the test is marked failed but runs on.
    const Sortie s = lancer(QStringLiteral("sqlite3"), {chemin, sql});
    QVERIFY2(s.code == 0, qPrintable(s.erreurs));
}

// A book of the older format n: made now, then its search index taken away.
void ramenerAuFormat(const CarnetTest &carnet, int n)
{
    // The triggers go along with the table: left behind, they would still name it, and the next
    // write to the appointments would fail.
    for (const char *nom : {"RendezVous recherche ajout", "RendezVous recherche suppression",
                            "RendezVous recherche modification"})
        carnet.executer(QStringLiteral("DROP TRIGGER \"%1\"").arg(QLatin1String(nom)));
    carnet.executer(QStringLiteral("DROP TABLE RendezVousRecherche"));
    carnet.executer(QStringLiteral("DROP VIEW \"RendezVous cherchables\""));
    // The number is what makes the next opening see an older book. The appointments themselves are
    // not touched.
    carnet.executer(QStringLiteral("PRAGMA user_version = %1").arg(n));
}

QString schemaRechercheDe(const QString &chemin)
{
    // LIKE ignores the case of ASCII letters, so the pattern takes the index table, the tables
    // FTS5 keeps under its name, and the triggers. The view has no "recherche" in its name and is
    // asked for by itself. Sorted by name, the text of two books can be compared whole.
    const Sortie s = lancer(QStringLiteral("sqlite3"),
                            {chemin, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name LIKE "
                                                    "'%recherche%' OR name = 'RendezVous cherchables' ORDER BY name")});
    return s.texte;
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. Every test
// makes its own book or needs none, so no test relies on what an earlier one wrote.
class TestRecherche : public QObject
{
    Q_OBJECT

private slots:
    // What matches.
    void motsTapes_data();
    void motsTapes();
    void expressionNeLaissePasserQueDesMots_data();
    void expressionNeLaissePasserQueDesMots();
    void aVenirDAbordPuisPassesDuPlusRecent();
    void beaucoupDeResultatsMemeOrdre();
    void serieUneFoisASaProchaine_data();
    void serieUneFoisASaProchaine();

    // The index in step with every writer.
    void ecrituresDuProgrammeSqlite3_data();
    void ecrituresDuProgrammeSqlite3();
    void apresUnImport();
    void apresUnePurge();
    void apresUnEcrivainTue();

    // Older and newer books.
    void miseAJourDepuis_data();
    void miseAJourDepuis();
    void versionPlusRecenteRefuseeIntacte();

    // An index damaged by another program.
    void indexAbimeRefaitALOuverture_data();
    void indexAbimeRefaitALOuverture();
    void indexAbimeCarnetEnLectureSeule();

    // The command.
    void commandeChercher();
    void commandeChercherDebutEtFin_data();
    void commandeChercherDebutEtFin();
};

// --- what matches -----------------------------------------------------------

void TestRecherche::motsTapes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("attendus");
    // The apostrophe ends a word: "l'église" gives "église" as a word of its own, which is why a
    // text typed from its start finds it.
    const QStringList eglises{"Église Saint-Roch", "messe à l'église"};
    QTest::newRow("sans accent trouve l'accent") << "eglise" << eglises;
    QTest::newRow("majuscules accentuées trouvent les minuscules") << "ÉGLISE" << eglises;
    QTest::newRow("accent tapé trouve la majuscule sans") << "élections" << QStringList{"ÉLECTIONS"};
    QTest::newRow("début de mot") << "reu" << QStringList{"Réunion d'équipe"};
    QTest::newRow("début du libellé") << "dent" << QStringList{"Dentiste"};
    // The hyphen parts words too, so "Roch" in "Saint-Roch" is the start of one.
    QTest::newRow("mot du milieu") << "roch" << QStringList{"Église Saint-Roch"};
    QTest::newRow("le lieu") << "lyon" << QStringList{"Garage"};
    QTest::newRow("la remarque") << "docu" << QStringList{"Garage"};
    // Every word typed must be found in the appointment, but not in the same field: here "reunion"
    // is in the title and "salle" in the place.
    QTest::newRow("deux mots, deux champs") << "reunion salle" << QStringList{"Réunion d'équipe"};
    QTest::newRow("deux mots dans l'autre ordre") << "EQUIPE réu" << QStringList{"Réunion d'équipe"};
    QTest::newRow("deux mots, un seul trouvé") << "reunion dentiste" << QStringList{};
    // The number is stored as "06 12 34 56 78" and "0612" starts none of its groups, so the index
    // must also hold the digits run together.
    QTest::newRow("téléphone sans espaces") << "0612" << QStringList{"Dentiste"};
    QTest::newRow("téléphone entier") << "0612345678" << QStringList{"Dentiste"};
    // Three words, each the start of a group. The garage's number has 12 and 34 as well, but no
    // 06, so it stays out.
    QTest::newRow("téléphone tapé avec espaces") << "06 12 34" << QStringList{"Dentiste"};
    QTest::newRow("téléphone à points") << "047890" << QStringList{"Garage"};
    // The run of digits starts with 06, so "56" can be found because the separate groups are
    // indexed as well.
    QTest::newRow("téléphone, un groupe") << "56" << QStringList{"Dentiste"};
    // "gare", in a remark, is what brings the second title.
    QTest::newRow("une lettre") << "g" << QStringList{"Garage", "Déjeuner OR dîner"};
    QTest::newRow("deux lettres") << "ca" << QStringList{"Dentiste"};
    QTest::newRow("une lettre accentuée") << "É" << QStringList{"Réunion d'équipe", "Église Saint-Roch",
                                                                 "messe à l'église", "ÉLECTIONS"};
    // Found at the start of "34" in two telephone numbers and as the whole word in "salle 3".
    QTest::newRow("chiffre seul") << "3" << QStringList{"Dentiste", "Garage", "Réunion d'équipe"};
    // A text without words finds nothing, rather than the whole book.
    QTest::newRow("vide") << "" << QStringList{};
    QTest::newRow("blancs") << "   " << QStringList{};
    // Hostile texts: never the index's language, never an error.
    QTest::newRow("guillemet seul") << "\"" << QStringList{};
    QTest::newRow("guillemet ouvert") << "\"reu" << QStringList{"Réunion d'équipe"};
    // The quotes do not ask for a phrase: "du" and "port" are looked for as two word starts, both
    // present in the place.
    QTest::newRow("guillemets autour") << "\"du port\"" << QStringList{"Déjeuner OR dîner"};
    QTest::newRow("étoile seule") << "*" << QStringList{};
    QTest::newRow("étoile après") << "den*" << QStringList{"Dentiste"};
    // The star cuts the text into "den" and "tiste". Dentiste starts with the first, but no word
    // starts with the second.
    QTest::newRow("étoile au milieu") << "den*tiste" << QStringList{};
    QTest::newRow("NEAR(") << "NEAR(" << QStringList{"Déjeuner OR dîner"};
    QTest::newRow("NEAR( reu") << "NEAR(reu dent" << QStringList{};
    // As an operator, OR would bring both appointments. As a word, it must be found beside the
    // other two, and no row has all three.
    QTest::newRow("OR est un mot") << "reunion OR dentiste" << QStringList{};
    QTest::newRow("OR trouve OR") << "or diner" << QStringList{"Déjeuner OR dîner"};
    QTest::newRow("AND NOT") << "AND NOT" << QStringList{};
    QTest::newRow("tiret seul") << "-" << QStringList{};
    QTest::newRow("tiret devant") << "-dent" << QStringList{"Dentiste"};
    QTest::newRow("parenthèses") << "(parking)" << QStringList{"Déjeuner OR dîner"};
    // Read as a column filter, this would find the concert at Saint-Roch. Here "remarque" is one
    // more word to find, and no row has it.
    QTest::newRow("deux-points de colonne") << "Remarque:concert" << QStringList{};
    QTest::newRow("colonne et mot") << "concert noel" << QStringList{"Église Saint-Roch"};
    // Braces, chapeau and plus have a meaning in FTS5's query language. Dropped, they leave "reu",
    // "dent" and "x", which no single row holds.
    QTest::newRow("accolades, chapeau, plus") << "{reu} ^dent +x" << QStringList{};
    QTest::newRow("SQL") << "'; DROP TABLE RendezVous; --" << QStringList{};
    QTest::newRow("500 caractères") << QString(500, QLatin1Char('a')) << QStringList{};
    QTest::newRow("500 caractères mêlés") << QStringLiteral("\"*-( ").repeated(100) << QStringList{};
    // The repeats come down to one word, "r", found at the start of "Réunion", "rue" and "Roch".
    QTest::newRow("500 mots") << QStringLiteral("r ").repeated(250)
                                << QStringList{"Réunion d'équipe", "Garage", "Église Saint-Roch"};
    // An "e" followed by a combining accent, as some systems and copied texts give it, must fold
    // to the same letter as the single character "é".
    QTest::newRow("accent décomposé") << QStringLiteral("e\u0301glise") << eglises;
    // Other alphabets: folded as the index folds them, case only; their
    // accents are letters of their own, as the index keeps them.
    const QStringList russe{"Йогурт и ёлка"}, grec{"Λόγος"};
    QTest::newRow("cyrillique tapé tel quel") << "Йогурт" << russe;
    QTest::newRow("cyrillique, ё") << "ёлка" << russe;
    QTest::newRow("cyrillique en majuscules") << "ЁЛКА ЙОГ" << russe;
    // Dropping accents stops at the Latin letters: й is not и, so the word typed without its breve
    // is another word.
    QTest::newRow("cyrillique sans la brève") << "иогурт" << QStringList{};
    QTest::newRow("grec tapé tel quel") << "λόγος" << grec;
    QTest::newRow("grec en majuscules") << "ΛΌΓΟΣ" << grec;
    QTest::newRow("grec, début de mot") << "λόγο αθή" << grec;
    QTest::newRow("grec sans l'accent") << "λογος" << QStringList{};
    QTest::newRow("latin à côté du grec") << "complete straße" << grec;
    QTest::newRow("ligature tapée") << "œuvre" << grec;
    // œ is kept as one letter, so "œuvre" is found when typed with the ligature and not when spelt
    // with two letters.
    QTest::newRow("ligature défaite") << "oeuvre" << QStringList{};
    // The emoji is no word: it is dropped, and does not become a condition that no row could meet.
    QTest::newRow("emoji") << QStringLiteral("😀 dent") << QStringList{"Dentiste"};
}

void TestRecherche::motsTapes()
{
    QFETCH(QString, texte);
    QFETCH(QStringList, attendus);
    CarnetTest carnet(carnetVarie());
    // The same sort as in trouves, so the rows above can list their titles in any order.
    attendus.sort();
    QStringList obtenus;
    // Caught here so that the failure names the text typed. A text that reached the index as a
    // faulty query would show up this way.
    try {
        obtenus = trouves(carnet.chemin(), texte);
    } catch (const Erreur &e) {
        QFAIL(qPrintable(QStringLiteral("erreur pour « %1 » : %2").arg(texte, e.description())));
    }
    QCOMPARE(obtenus, attendus);
}

void TestRecherche::expressionNeLaissePasserQueDesMots_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("expression");
    // Each word is folded, quoted and starred: the quotes keep FTS5 from reading it as an
    // operator, the star makes it a word start, and words side by side must all be found. The
    // apostrophe splits "d'Équipe" into "d" and "equipe".
    QTest::newRow("mots") << "Réunion  d'Équipe" << "\"reunion\"* \"d\"* \"equipe\"*";
    QTest::newRow("guillemets et opérateurs") << "\"a\" OR b* -c NEAR(d)" << "\"a\"* \"or\"* \"b\"* \"c\"* \"near\"* \"d\"*";
    // A row with a word starting with "reunion" has one starting with "reu" already, so the
    // shorter word adds no condition and is left out.
    QTest::newRow("un mot qui en commence un autre") << "reu reunion" << "\"reunion\"*";
    QTest::newRow("le même mot deux fois") << "dent DENT" << "\"dent\"*";
    QTest::newRow("rien") << " -*\"() " << "";
    QTest::newRow("cyrillique") << "Йогурт ЁЛКА" << "\"йогурт\"* \"ёлка\"*";
    // Greek writes sigma as ς at the end of a word and σ elsewhere. Both typed forms come to σ, so
    // they are the same word and a single one is left.
    QTest::newRow("sigma final") << "ΛΌΓΟΣ λόγος" << "\"λόγοσ\"*";
}

void TestRecherche::expressionNeLaissePasserQueDesMots()
{
    QFETCH(QString, texte);
    QFETCH(QString, expression);
    QCOMPARE(Recherche::expression(texte), expression);
}

void TestRecherche::aVenirDAbordPuisPassesDuPlusRecent()
{
    // Given out of order on purpose, so that neither the order of insertion nor that of the keys
    // can pass for the right one. The last row has no day at all.
    CarnetTest carnet({
        {"2026-12-10", "09:00:00", "dent passé 10"},
        {"2026-12-20", "09:00:00", "dent à venir 20"},
        {"2026-12-14", "08:00:00", "dent aujourd'hui 8h"},
        {"2025-01-01", "09:00:00", "dent passé 2025"},
        {"2026-12-13", "18:00:00", "dent hier 18h"},
        {"2026-12-13", "09:00:00", "dent hier 9h"},
        {"2026-12-15", "09:00:00", "dent demain"},
        {"", "09:00:00", "dent sans jour"},
    });
    Recherche recherche(Connexion::ouvrir(carnet.chemin()));
    // A limit of 5 falls inside the past: three appointments from today on, in date order, then
    // the two latest of the five others.
    const auto r = recherche.premieres(QStringLiteral("dent"), Aujourdhui, 5);
    QStringList libelles;
    for (const Trouvaille &t : r.trouvailles)
        libelles << t.rendezVous.libelle;
    // Today's 8 o'clock counts as to come whatever the hour, since a day and no time is given to
    // the search. Within a past day the order is reversed as well: yesterday at 18:00 comes before
    // 9:00.
    QCOMPARE(libelles, (QStringList{"dent aujourd'hui 8h", "dent demain", "dent à venir 20", "dent hier 18h",
                                    "dent hier 9h"}));
    // The number of all matches, not of the five listed.
    QCOMPARE(r.nombre, 8);
    QCOMPARE(r.trouvailles.first().rendezVous.jour, QDate(2026, 12, 14));
    QCOMPARE(r.trouvailles.first().rendezVous.texte(ColHeure), QStringLiteral("08:00:00"));
    const auto toutes = recherche.premieres(QStringLiteral("dent"), Aujourdhui, 100);
    QCOMPARE(toutes.trouvailles.size(), 8);
    QCOMPARE(toutes.trouvailles.at(6).rendezVous.libelle, QStringLiteral("dent passé 2025"));
    // An appointment without a day is neither to come nor recent: it closes the list, after the
    // oldest dated one.
    QCOMPARE(toutes.trouvailles.last().rendezVous.libelle, QStringLiteral("dent sans jour"));
}

void TestRecherche::beaucoupDeResultatsMemeOrdre()
{
    // Beyond a few thousand matches the days' index is walked instead of
    // every match read: the same list either way.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    // Large enough for common words to pass the few thousand matches at which the search changes
    // its way; the check on "con" at the end makes sure of it.
    QVERIFY(creerCarnet(chemin, 30000, Aujourdhui));
    Recherche recherche(Connexion::ouvrir(chemin));
    QDate dernierJour;
    recherche.parcourir(QStringLiteral("de"), [&](const Trouvaille &t) { dernierJour = std::max(dernierJour, t.rendezVous.jour); });
    // Today in the middle of the book, and near its end (the past reached).
    for (const QDate &jour : {Aujourdhui, dernierJour.addDays(-5)})
    // Short words ("r", "de", "r e") are found by asking the index for each key of
    // the days' index in turn, and counted apart; a short word that is rare
    // ("en", one appointment in twenty) gives up asking and reads its matches;
    // longer ones read them at once ("dentiste"), or, past a few thousand,
    // walk the days' index and keep the first matches met ("con").
    for (const QString &texte : {QStringLiteral("r"), QStringLiteral("de"), QStringLiteral("r e"),
                                 QStringLiteral("en"), QStringLiteral("dentiste"), QStringLiteral("con")}) {
        // What is tested: the first 200 by whichever way the search picks. The lines below build
        // the same list the slow way, from every match, as the reference.
        const auto r = recherche.premieres(texte, jour, 200);
        QList<Trouvaille> attendues;
        recherche.parcourir(texte, [&](const Trouvaille &t) { attendues << t; });
        QVERIFY2(!attendues.isEmpty(), qPrintable(texte));
        // Equal because no series is among these matches. With one, compter is lower than the
        // number of matches walked, as serieUneFoisASaProchaine checks.
        QCOMPARE(recherche.compter(texte), attendues.size());
        // compte tells which of two meanings nombre has: the number of all matches, or, when they
        // were not counted before the list, just the length of the list given.
        QCOMPARE(r.nombre, r.compte ? attendues.size() : r.trouvailles.size());
        if (texte == QLatin1String("r"))
            QVERIFY2(!r.compte, "a dense short word is not counted before the list");
        if (texte == QLatin1String("en"))
            QVERIFY2(r.compte && attendues.size() >= 200, "a rare short word reads its matches");
        // Those of today on in date order, then the past, newest first.
        QList<Trouvaille> aVenir, passees;
        // The condition picks the list itself, not a copy, and the append goes into it. parcourir
        // must give the matches in date order: both halves keep it, and the reversal below depends
        // on it.
        for (const Trouvaille &t : attendues)
            (t.rendezVous.jour >= jour ? aVenir : passees) << t;
        // The date near the end of the book must leave fewer than 200 matches to come, or the list
        // would never cross into the past and that half of the order would go untested.
        QVERIFY(aVenir.size() < 200 || jour == Aujourdhui);
        std::reverse(passees.begin(), passees.end());
        // At most 200, and fewer when the word has fewer matches.
        const QList<Trouvaille> ordre = (aVenir + passees).mid(0, 200);
        QCOMPARE(r.trouvailles.size(), ordre.size());
        // Compared by key, so two appointments with the same title and day cannot stand in for
        // each other. The order within a day is therefore checked too.
        for (int i = 0; i < ordre.size(); ++i)
            QVERIFY2(r.trouvailles[i].rendezVous.cle == ordre[i].rendezVous.cle,
                     qPrintable(QStringLiteral("« %1 » au %2, rang %3").arg(texte, jour.toString()).arg(i)));
    }
    // If the generated book ever held fewer such matches, the loop above would still pass without
    // having tried the walk. This check fails instead.
    QVERIFY2(recherche.compter(QStringLiteral("con")) > 4000, "the walk of the days' index is not reached");
    QVERIFY(!recherche.premieres(QStringLiteral("r"), Aujourdhui, 200).compte);
}

void TestRecherche::serieUneFoisASaProchaine_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("attendus");  // day, time, title, rule
    // The weekly series is shown at its next day, the 15th, and not at its earlier ones. The
    // single "Équipe" of the 1st has the same title but no rule, and keeps its own line among the
    // past. The rule comes last in the text, so a single appointment ends with a space.
    const QStringList equipe{"2026-12-15 18:00:00 Équipe FREQ=WEEKLY", "2026-12-20 09:00:00 Équipe bis ",
                             "2026-12-01 09:00:00 Équipe "};
    // A long word with few matches: read and sorted.
    QTest::newRow("équipe") << "équipe" << equipe;
    // A short word: the days' index walked and each key probed.
    QTest::newRow("éq") << "éq" << equipe;
    // Seventeen thousand matches: the days' index walked, the matches kept.
    QTest::newRow("relevé") << "relevé" << QStringList{"2026-12-14 00:00:00 Relevé FREQ=HOURLY"};
}

void TestRecherche::serieUneFoisASaProchaine()
{
    QFETCH(QString, texte);
    QFETCH(QStringList, attendus);
    CarnetTest carnet({{"2026-12-20", "09:00:00", "Équipe bis"}, {"2026-12-01", "09:00:00", "Équipe"}});
    {
        // In a block of its own, so that the writer is gone before the search opens the book.
        SeriesCarnet series(Connexion::ouvrir(carnet.chemin()));
        Repetition::Regle hebdo;
        hebdo.rrule = "FREQ=WEEKLY";
        // A Tuesday. Week after week it falls on the 1st, the 8th and the 15th of December, and
        // the 15th is the first from today on.
        hebdo.jour = QDate(2026, 11, 3);
        hebdo.heure = QTime(18, 0);
        series.creer(hebdo, {QStringLiteral("Équipe"), {}, {}, {}}, Aujourdhui);
        Repetition::Regle horaire;
        // Started on the 10th, it has an occurrence at each hour of today. The first of the day,
        // at 00:00, is the one to show.
        horaire.rrule = "FREQ=HOURLY";
        horaire.jour = QDate(2026, 12, 10);
        horaire.heure = QTime(0, 0);
        series.creer(horaire, {QStringLiteral("Relevé"), {}, {}, {}}, Aujourdhui);
    }
    Recherche recherche(Connexion::ouvrir(carnet.chemin()));
    const auto r = recherche.premieres(texte, Aujourdhui, 200);
    QStringList lus;
    for (const Trouvaille &t : r.trouvailles)
        lus << QStringLiteral("%1 %2 %3 %4").arg(t.rendezVous.jour.toString(Qt::ISODate), t.rendezVous.texte(ColHeure), t.rendezVous.libelle, t.regle);
    QCOMPARE(lus, attendus);
    QVERIFY(r.compte);
    // A series counts once, in nombre as in compter, so the number agrees with the lines shown.
    QCOMPARE(r.nombre, attendus.size());
    QCOMPARE(recherche.compter(texte), attendus.size());
    // Every occurrence is still found by the walk of all matches.
    qint64 toutes = 0;
    recherche.parcourir(texte, [&toutes](const Trouvaille &) { ++toutes; });
    QVERIFY(toutes > attendus.size());
}

// --- the index in step --------------------------------------------------------

void TestRecherche::ecrituresDuProgrammeSqlite3_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("attendus");
    // The view takes the day as 16/12/26, while the table holds 2026-12-16. The search then needs
    // the title and the telephone of the new row, so both must have reached the index.
    QTest::newRow("ajout par la vue triée")
        << "INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\", Telephone) "
           "VALUES ('16/12/26', '09:00:00', 'Ostéopathe', '01 23 45 67 89')"
        << "osteo 0123" << QStringList{"Ostéopathe"};
    QTest::newRow("ajout par une vue du jour")
        << "INSERT INTO \"Xol+1\" (Date, Heure, \"Libellé\") VALUES ('15/12/26', '09:00:00', 'Piscine')"
        << "pisc" << QStringList{"Piscine"};
    // The dentist's appointment is the one of today, so this view shows it and can change it.
    QTest::newRow("modification par la vue d'aujourd'hui")
        << "UPDATE \"Rendez-vous aujourd'hui\" SET \"Libellé\" = 'Kiné' WHERE \"Libellé\" = 'Dentiste'"
        << "kine" << QStringList{"Kiné"};
    // A change must take the old words out of the index as well as put the new ones in.
    QTest::newRow("l'ancien libellé n'est plus trouvé")
        << "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Kiné' WHERE \"Libellé\" = 'Dentiste'"
        << "dent" << QStringList{};
    QTest::newRow("téléphone changé")
        << "UPDATE \"Xol+2\" SET Telephone = '07 00 00 00 01' WHERE \"Libellé\" = 'Banque'"
        << "0700" << QStringList{"Banque"};
    // Written straight to the table, with none of the searched words changed: the update must not
    // lose the entry.
    QTest::newRow("jour changé, toujours trouvé")
        << "UPDATE RendezVous SET Date = '2027-01-05' WHERE \"Libellé\" = 'Banque'"
        << "banque" << QStringList{"Banque"};
    // The bank is two days after today, the day this view shows.
    QTest::newRow("suppression par une vue du jour")
        << "DELETE FROM \"Xol+2\" WHERE \"Libellé\" = 'Banque'" << "banque" << QStringList{};
    QTest::newRow("suppression par la vue triée")
        << "DELETE FROM \"Rendez-vous triés\" WHERE \"Libellé\" = 'Dentiste'" << "dent" << QStringList{};
    // The words stay and the key changes: the search must lead to the row under its new Id.
    QTest::newRow("clé changée")
        << "UPDATE RendezVous SET Id = 999 WHERE \"Libellé\" = 'Dentiste'" << "dent" << QStringList{"Dentiste"};
    // SQLite empties a table at one stroke when a DELETE has no WHERE, but not when the table has
    // triggers. Each row is then deleted by itself and its index entry with it.
    QTest::newRow("table vidée") << "DELETE FROM RendezVous" << "d" << QStringList{};
}

void TestRecherche::ecrituresDuProgrammeSqlite3()
{
    QFETCH(QString, sql);
    QFETCH(QString, texte);
    QFETCH(QStringList, attendus);
    CarnetTest carnet({
        {"2026-12-14", "10:00:00", "Dentiste", "", "06 12 34 56 78"},
        {"2026-12-16", "11:00:00", "Banque", "", " "},
    });
    // The day views follow the date of the sqlite3 program: the machine's.
    const int decalage = int(Aujourdhui.daysTo(QDate::currentDate()));
    // Run on 20 December 2026, the shift is 6: the dentist goes from the 14th to the 20th and the
    // bank from the 16th to the 22nd, and a '16/12/26' in the SQL is rewritten as '22/12/26'.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Date = date(Date, '%1 days')").arg(decalage));
    QString sqlDuJour = sql;
    for (const QString &jour : {QStringLiteral("16/12/26"), QStringLiteral("15/12/26")})
        sqlDuJour.replace(jour, FormatJJMMAA(LireDate(jour)->addDays(decalage), QLatin1Char('/')));
    parSqlite3(carnet.chemin(), sqlDuJour);
    QCOMPARE(trouves(carnet.chemin(), texte), attendus);
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
}

void TestRecherche::apresUnImport()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    QFile ics(carnet.dossier() + QStringLiteral("/import.ics"));
    QVERIFY(ics.open(QIODevice::WriteOnly));
    ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n"
              "BEGIN:VEVENT\r\nUID:un@test\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261218T100000\r\n"
              "SUMMARY:Réveillon à Évry\r\nLOCATION:Salle des fêtes\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:deux@test\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261219T100000\r\n"
              "SUMMARY:Notaire\r\nX-XOL-TELEPHONE:01 40 00 00 00\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ics.close();
    const Sortie s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("importer"), ics.fileName()}, carnet.dossier());
    QVERIFY2(s.code == 0, qPrintable(s.erreurs));
    // One word from the title and one from the place, both typed without their accents.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("evry fetes")), QStringList{"Réveillon à Évry"});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("014000")), QStringList{"Notaire"});
    // Imported again with another title: the old one is gone from the index.
    QVERIFY(ics.open(QIODevice::ReadOnly));
    // The UID stays the same, so the second import changes the appointment it made the first time
    // instead of adding one.
    QByteArray texte = ics.readAll().replace("Notaire", "Huissier");
    ics.close();
    QVERIFY(ics.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ics.write(texte);
    ics.close();
    QCOMPARE(lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("importer"), ics.fileName()}, carnet.dossier()).code, 0);
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("notaire")), QStringList{});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("huis")), QStringList{"Huissier"});
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
}

void TestRecherche::apresUnePurge()
{
    CarnetTest carnet({
        {"2026-01-10", "10:00:00", "Dentiste janvier"},
        {"2026-06-10", "10:00:00", "Dentiste juin"},
        {"2026-12-20", "10:00:00", "Dentiste décembre"},
    });
    {
        // The block ends the purge's use of the book before the search opens it again.
        Recordset rs(Connexion::ouvrir(carnet.chemin()), Vues::Tries);
        rs.lire();
        // January and June fall before 1 July and go; December stays. The index must have lost the
        // same two.
        const ResultatPurge r = purgerAvant(rs, NumeroSerie(QDate(2026, 7, 1)));
        QCOMPARE(r.supprimes, 2);
    }
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("dent")), QStringList{"Dentiste décembre"});
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
}

void TestRecherche::apresUnEcrivainTue()
{
    // The sqlite3 program adding a great many rows in one transaction, killed
    // while the index and the table are being written: the rows and their
    // index entries go together.
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    QProcess ecrivain;
    ecrivain.start(QStringLiteral("sqlite3"), {carnet.chemin()});
    QVERIFY(ecrivain.waitForStarted());
    // A cache of 50 pages makes SQLite write changed pages to the book long before COMMIT. With
    // five million rows to add, the kill comes while the transaction is still open.
    ecrivain.write("PRAGMA cache_size = 50;\n"
                   "BEGIN;\n"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000)\n"
                   "INSERT INTO RendezVous (Date, Heure, \"Libellé\", Telephone)\n"
                   "SELECT '2026-12-20', '10:00:00', 'Tué ' || i, '06 ' || i FROM n;\n"
                   "COMMIT;\n");
    ecrivain.closeWriteChannel();
    // Killed once the book's own file is being written (its cache spilt).
    const QString journal = carnet.chemin() + QStringLiteral("-journal");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(carnet.chemin()).size() > 16 * 1024 * 1024, 120000);
    ::kill(pid_t(ecrivain.processId()), SIGKILL);
    // Waited for, so that the dead program's locks on the file are released before the book is
    // opened here.
    QVERIFY(ecrivain.waitForFinished());
    // The rollback journal left on disk shows the transaction was cut short. The next to open the
    // book finds it and undoes the pages already written.
    QVERIFY(QFileInfo::exists(journal));
    QCOMPARE(integrite(carnet.chemin()), QStringLiteral("ok"));
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
    // Not one of the killed writer's rows may show, neither in the table nor through the index,
    // while the row made before it must still be found.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("tue")), QStringList{});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("R1")), QStringList{"R1"});
}

// --- older and newer books ---------------------------------------------------

void TestRecherche::miseAJourDepuis_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 2") << 2;
    QTest::newRow("format 3") << 3;
}

void TestRecherche::miseAJourDepuis()
{
    QFETCH(int, format);
    CarnetTest carnet(carnetVarie());
    // Enough appointments for three runs of the upgrade.
    const qint64 total = carnetVarie().size() + 2 * Connexion::LotMiseAJour + 10;
    // With the nine appointments of carnetVarie this makes two full runs of the upgrade and a last
    // one of 19 rows.
    carnet.executer(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO RendezVous (Date, Heure, \"Libellé\") "
                                   "SELECT '2026-11-01', '10:00:00', 'Série ' || i FROM n")
                        .arg(2 * Connexion::LotMiseAJour + 10));
    // Taken while the book is still as newly made, to show later that an upgraded book has the
    // very same index, view and triggers.
    const QString schemaNeuf = schemaRechercheDe(carnet.chemin());
    ramenerAuFormat(carnet, format);
    // Read before the opening that upgrades, since the upgrade may not change any appointment.
    const QStringList avant = carnet.rangees();

    QList<std::pair<qint64, qint64>> etapes;
    Connexion::definirSuiviMiseAJour([&](qint64 faits, qint64 total) { etapes.append({faits, total}); });
    { Connexion::ouvrir(carnet.chemin()); }
    // The callback holds a reference to etapes, a local variable: it must be taken off before the
    // test ends.
    Connexion::definirSuiviMiseAJour({});

    // Read by the sqlite3 program, which ends its answer with a newline.
    QCOMPARE(lancer(QStringLiteral("sqlite3"), {carnet.chemin(), QStringLiteral("PRAGMA user_version")}).texte,
             QString::number(Connexion::VersionCarnet) + QLatin1Char('\n'));
    QCOMPARE(carnet.rangees(), avant);
    QCOMPARE(schemaRechercheDe(carnet.chemin()), schemaNeuf);
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("eglise")),
             (QStringList{"messe à l'église", "Église Saint-Roch"}));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("0612")), QStringList{"Dentiste"});
    // Its progress, by runs, up to every appointment.
    QCOMPARE(etapes.size(), 1 + 3);
    // A first call with nothing done, then one after each of the three runs: four in all.
    QCOMPARE(etapes.first(), std::make_pair(qint64(0), total));
    QCOMPARE(etapes.last(), std::make_pair(total, total));
    // Written afterwards by anyone: found.
    parSqlite3(carnet.chemin(), QStringLiteral("INSERT INTO RendezVous (Date, \"Libellé\") VALUES ('2026-12-30', 'Après')"));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("apres")), QStringList{"Après"});
}

void TestRecherche::versionPlusRecenteRefuseeIntacte()
{
    CarnetTest carnet(carnetVarie());
    carnet.executer(QStringLiteral("PRAGMA user_version = %1").arg(Connexion::VersionCarnet + 1));
    // The whole file, byte for byte: a refusal must come before anything is written.
    const QByteArray octets = contenuFichier(carnet.chemin());
    try {
        Connexion::ouvrir(carnet.chemin());
        QFAIL("a later format was opened");
    } catch (const Erreur &e) {
        QVERIFY2(e.description().contains(QStringLiteral("version plus récente")), qPrintable(e.description()));
    }
    const Sortie s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("chercher"), QStringLiteral("dent")},
                            carnet.dossier());
    // A search that finds nothing exits with 1 too. The message is what tells a refused book from
    // an empty answer, which prints none.
    QCOMPARE(s.code, 1);
    QVERIFY2(s.erreurs.contains(QStringLiteral("version plus récente")), qPrintable(s.erreurs));
    QCOMPARE(contenuFichier(carnet.chemin()), octets);
}

// --- the command ----------------------------------------------------------------

// --- an index damaged by another program ----------------------------------

namespace {

// Written by the sqlite3 program: a new row, one gone, one retitled.
const QString EcrituresSansIndex = QStringLiteral(
    "INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-30', '09:00:00', 'Kinésithérapeute');"
    "DELETE FROM RendezVous WHERE \"Libellé\" = 'Dentiste';"
    "UPDATE RendezVous SET \"Libellé\" = 'Carrosserie' WHERE \"Libellé\" = 'Garage';");

} // namespace

void TestRecherche::indexAbimeRefaitALOuverture_data()
{
    QTest::addColumn<QString>("abimer");
    // false: the book refuses the writes until mended (no index table; a row
    // deleted that the emptied index does not hold is "malformed")
    QTest::addColumn<bool>("ecrireAvant");
    QTest::newRow("déclencheurs supprimés")
        << "DROP TRIGGER \"RendezVous recherche ajout\"; DROP TRIGGER \"RendezVous recherche suppression\";"
           "DROP TRIGGER \"RendezVous recherche modification\";"
        << true;
    // The hardest to notice: additions and deletions still reach the index, and just the change of
    // title is missed.
    QTest::newRow("un déclencheur supprimé") << "DROP TRIGGER \"RendezVous recherche modification\"" << true;
    // Table, triggers and view are all in place and the index is empty: looking at the schema
    // would not reveal it.
    QTest::newRow("lignes de l'index effacées")
        << "INSERT INTO RendezVousRecherche (RendezVousRecherche) VALUES ('delete-all')" << false;
    QTest::newRow("table de l'index supprimée") << "DROP TABLE RendezVousRecherche" << false;
    // Writes still go through, so the triggers do without the view, and the index is even up to
    // date. The missing view must be made again all the same.
    QTest::newRow("vue de l'index supprimée") << "DROP VIEW \"RendezVous cherchables\"" << true;
}

void TestRecherche::indexAbimeRefaitALOuverture()
{
    QFETCH(QString, abimer);
    QFETCH(bool, ecrireAvant);
    CarnetTest carnet(carnetVarie());
    parSqlite3(carnet.chemin(), abimer);
    // Where the book still takes writes, they come before the mending and the rebuild must pick
    // them up. Otherwise they come after it, and it is the restored triggers that are tried. The
    // searches at the end are the same for both.
    if (ecrireAvant)
        parSqlite3(carnet.chemin(), EcrituresSansIndex);

    // Reopened: the index is made again from every row, with the upgrade's progress.
    QList<QPair<qint64, qint64>> etapes;
    Connexion::definirSuiviMiseAJour([&](qint64 faits, qint64 total) { etapes.append({faits, total}); });
    {
        const auto connexion = Connexion::ouvrir(carnet.chemin());
        QVERIFY(connexion->indexRechercheInutilisable().isEmpty());
    }
    Connexion::definirSuiviMiseAJour({});
    // Without a rebuild the callback is never called and the list stays empty. Its last step must
    // reach every row now in the book.
    QVERIFY2(!etapes.isEmpty() && etapes.last() == qMakePair(qint64(carnet.nombre()), qint64(carnet.nombre())),
             "the index was not rebuilt with its progress");
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
    if (!ecrireAvant)
        parSqlite3(carnet.chemin(), EcrituresSansIndex);

    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("kine")), QStringList{"Kinésithérapeute"});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("dentiste")), QStringList{});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("garage")), QStringList{});
    // The title was changed and the place was not: the new word and the old place must be found in
    // the same appointment.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("carrosserie lyon")), QStringList{"Carrosserie"});
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("eglise")), (QStringList{"messe à l'église", "Église Saint-Roch"}));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("йогурт")), QStringList{"Йогурт и ёлка"});

    // Every writer takes the book again.
    QFile ics(carnet.dossier() + QStringLiteral("/import.ics"));
    QVERIFY(ics.open(QIODevice::WriteOnly));
    ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n"
              "BEGIN:VEVENT\r\nUID:osteo@test\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261231T100000\r\n"
              "SUMMARY:Ostéopathe\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ics.close();
    const Sortie s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("importer"), ics.fileName()}, carnet.dossier());
    QVERIFY2(s.code == 0, qPrintable(s.erreurs));
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("osteo")), QStringList{"Ostéopathe"});
    QVERIFY2(indexIntegre(carnet), "integrity-check of the index failed");
}

void TestRecherche::indexAbimeCarnetEnLectureSeule()
{
    // Changing to another user takes root, and execute gives a code other than 0 when setpriv is
    // not there.
    if (geteuid() != 0 || QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
        QSKIP("needs root and setpriv to open the book as an unprivileged user");
    CarnetTest carnet(carnetVarie());
    // Just the trigger for additions: the new row of the writes below is the one the index does
    // not know.
    parSqlite3(carnet.chemin(), QStringLiteral("DROP TRIGGER \"RendezVous recherche ajout\""));
    parSqlite3(carnet.chemin(), EcrituresSansIndex);
    // Root ignores permission bits: the search runs as nobody, who cannot write the book.
    QFile::setPermissions(carnet.dossier(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(carnet.chemin(), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // The folder above must let others pass through, or nobody could not even reach the book. Its
    // other permissions are kept.
    QFile::setPermissions(QFileInfo(carnet.dossier()).path(),
                          QFile::permissions(QFileInfo(carnet.dossier()).path()) | QFileDevice::ExeOther);
    const QByteArray avant = contenuFichier(carnet.chemin());
    // The first word is missing from the index; the second is untouched by the writes and would
    // still be answered correctly. Both must be refused, since the program cannot tell which
    // answers are still right.
    for (const QString &texte : {QStringLiteral("kine"), QStringLiteral("eglise")}) {
        const Sortie s = lancer(QStringLiteral("setpriv"),
                                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                 QStringLiteral("--clear-groups"), QStringLiteral(XOL_ICAL), QStringLiteral("--carnet"),
                                 carnet.chemin(), QStringLiteral("chercher"), texte});
        // Reported, never a wrong answer given as the right one.
        QVERIFY2(s.code > 0 && s.texte.isEmpty(), qPrintable(s.texte + s.erreurs));
        // A positive code leaves out a crash, given as -1, and the message must name the index, so
        // another failure to open cannot pass for this one.
        QVERIFY2(s.erreurs.contains(QStringLiteral("index de recherche")), qPrintable(s.erreurs));
    }
    QCOMPARE(contenuFichier(carnet.chemin()), avant);
    // Writable again: mended at the next opening.
    QCOMPARE(trouves(carnet.chemin(), QStringLiteral("kine")), QStringList{"Kinésithérapeute"});
}

void TestRecherche::commandeChercher()
{
    CarnetTest carnet({
        {"2027-01-05", "09:00:00", "Église\tà tabulation", "Place", " ", ""},
        {"2026-12-22", "11:00:00", "Église Saint-Roch", "Place de la Mairie", " ", ""},
        {"1999-04-30", QString(), "église de 1999", "", " ", ""},
        {"2026-12-21", "10:30:00", "Dentiste", "Cabinet", "06 12 34 56 78", ""},
    });
    // Capitals without accents, and no --carnet: the book is the one of the folder it runs in.
    Sortie s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("chercher"), QStringLiteral("EGLISE")}, carnet.dossier());
    QCOMPARE(s.code, 0);
    // The command lists in date order, the oldest first, unlike premieres. A line is day, hours,
    // title and place parted by tabs, so the tab within a title becomes a space. No time leaves
    // its field empty, and an appointment given no duration is shown as lasting an hour.
    QCOMPARE(s.texte, QStringLiteral("30/04/99\t\téglise de 1999\t\n"
                                     "22/12/26\t11:00–12:00\tÉglise Saint-Roch\tPlace de la Mairie\n"
                                     "05/01/27\t09:00–10:00\tÉglise à tabulation\tPlace\n"));
    // Several words, --carnet from elsewhere.
    s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("--carnet"), carnet.chemin(), QStringLiteral("chercher"),
                                           QStringLiteral("0612"), QStringLiteral("cab")});
    QCOMPARE(s.code, 0);
    // The arguments are taken together as one search: "0612" is in the telephone and "cab" in the
    // place.
    QCOMPARE(s.texte, QStringLiteral("21/12/26\t10:30–11:30\tDentiste\tCabinet\n"));
    // Nothing found, or nothing to look for: exit 1, no line; no text at all: usage.
    for (const QString &texte : {QStringLiteral("notaire"), QStringLiteral("\"*("), QStringLiteral("NEAR(")}) {
        s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("chercher"), texte}, carnet.dossier());
        // Silent on both outputs: finding nothing is not reported as an error, and the code alone
        // tells a script.
        QCOMPARE(s.code, 1);
        QCOMPARE(s.texte, QString());
        QCOMPARE(s.erreurs, QString());
    }
    QCOMPARE(lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("chercher")}, carnet.dossier()).code, 2);
}

void TestRecherche::commandeChercherDebutEtFin_data()
{
    // The 13th of January 2027 is a Wednesday.
    QTest::addColumn<QString>("jour");
    QTest::addColumn<QString>("heure");  // null: no time, a day-long appointment
    QTest::addColumn<QString>("duree");  // as SQL writes it
    QTest::addColumn<QString>("attendu");
    QTest::newRow("30 minutes") << "2027-01-13" << "10:00:00" << "30" << "10:00–10:30";
    QTest::newRow("3 heures") << "2027-01-13" << "10:00:00" << "180" << "10:00–13:00";
    // Zero means no end to show, unlike an absent duration, which counts as an hour.
    QTest::newRow("sans durée") << "2027-01-13" << "10:00:00" << "0" << "10:00";
    QTest::newRow("durée absente") << "2027-01-13" << "10:00:00" << "NULL" << "10:00–11:00";
    QTest::newRow("journée entière") << "2027-01-13" << QString() << "1440" << "";
    // 4320 minutes are three days, the 13th, 14th and 15th. The last day is named as included, not
    // the midnight that follows it.
    QTest::newRow("trois jours") << "2027-01-13" << QString() << "4320" << "jusqu'au ven. 15/01";
    // Midnight with a length in whole days is taken for a day-long appointment. Midnight with 60
    // minutes, below, keeps its hours.
    QTest::newRow("journée importée, à minuit") << "2027-01-13" << "00:00:00" << "1440" << "";
    QTest::newRow("trois jours importés") << "2027-01-13" << "00:00:00" << "4320" << "jusqu'au ven. 15/01";
    QTest::newRow("minuit, une heure") << "2027-01-13" << "00:00:00" << "60" << "00:00–01:00";
    // An end on another day is given with that day, or 01:00 would read as before the start.
    QTest::newRow("après minuit") << "2027-01-13" << "23:00:00" << "120" << "23:00–jeu. 14/01 01:00";
    // Ending at midnight exactly still belongs to the evening: no day is named.
    QTest::newRow("jusqu'à minuit") << "2027-01-13" << "23:00:00" << "60" << "23:00–00:00";
    // Two whole days, but not from midnight: the hours are kept, with the day of the end.
    QTest::newRow("deux jours à l'heure") << "2027-01-13" << "10:00:00" << "2880" << "10:00–ven. 15/01 10:00";
    QTest::newRow("l'année suivante") << "2027-12-31" << "23:30:00" << "60" << "23:30–sam. 01/01 00:30";
    // It ends at 10:30:30; seconds are cut off, not rounded, at both ends.
    QTest::newRow("à la seconde") << "2027-01-13" << "10:00:30" << "30" << "10:00–10:30";
    // Without a day there is none to name for an end past midnight, so the start stands alone.
    QTest::newRow("sans jour, après minuit") << QString() << "23:00:00" << "120" << "23:00";
}

// What the line of a hit says of its start and end, from the book's own row.
void TestRecherche::commandeChercherDebutEtFin()
{
    QFETCH(QString, jour);
    QFETCH(QString, heure);
    QFETCH(QString, duree);
    QFETCH(QString, attendu);
    CarnetTest carnet({{jour, heure, "Colloque", "Amphi"}});
    // Put into the SQL as it stands, not quoted, so that NULL is the SQL null and not a text. The
    // book has a single row, hence no WHERE.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Duree = %1").arg(duree));
    const Sortie s = lancer(QStringLiteral(XOL_ICAL), {QStringLiteral("chercher"), QStringLiteral("colloque")},
                            carnet.dossier());
    QCOMPARE(s.code, 0);
    // The final newline is taken off first. Empty fields are kept by the split, so a line without
    // hours still has four.
    const QStringList champs = s.texte.chopped(1).split(QLatin1Char('\t'));
    QCOMPARE(champs.size(), 4);
    QCOMPARE(champs[1], attendu);
    QCOMPARE(champs[2], QStringLiteral("Colloque"));
}

// A main without a graphical application, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestRecherche)
#include "test_recherche.moc"
