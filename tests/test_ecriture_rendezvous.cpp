// SPDX-License-Identifier: GPL-3.0-or-later
// The one write of an appointment's row, through a real book: what each
// field list writes, read back by plain SQL.
#include "serie/ajoutsgroupes.h"
#include "store/connexion.h"
#include "store/ecriturerendezvous.h"
#include "store/instruction.h"
#include "tests/outils.h"

#include <QTest>

// Runs field lists through EcritureRendezVous and compares the stored rows, quoted by SQL, with
// literal lines. A list of field numbers makes a statement, the statement writes a RendezVous
// inside a Connexion::Transaction, and rangees reads the table back on the same connection. The
// data functions supply the lists and appointments, many of them built on exemple. Each test makes
// its own CarnetTest, so no row is left over for the next one.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(RendezVous)

class TestEcritureRendezVous : public QObject
{
    Q_OBJECT

private slots:
    void ajoutChampParChamp_data();
    void ajoutChampParChamp();
    void modificationDeLaSeuleLigneNommee_data();
    void modificationDeLaSeuleLigneNommee();
    void doublonLaisseTelQuel();
    void ajoutGroupeCommeUnAUn();
};

namespace {

// Every column of every row as SQL quotes it (NULL, '' and ' ' apart), by key.
QStringList rangees(const Connexion &connexion)
{
    // In SQL, joining anything to NULL with || gives NULL, so one empty column would wipe out the
    // whole line. quote() turns it into the word NULL first, and puts text between apostrophes
    // while numbers stay bare.
    Instruction lire(connexion.brut(),
                     "SELECT quote(Id) || '|' || quote(Date) || '|' || quote(Heure) || '|' || quote(\"Libellé\") "
                     "|| '|' || quote(\"Lieu du rendez-vous\") || '|' || quote(Telephone) || '|' || quote(Remarque) "
                     "|| '|' || quote(Uid) || '|' || quote(Serie) || '|' || quote(Occurrence) FROM RendezVous "
                     "ORDER BY Id");
    QStringList liste;
    while (lire.etape())
        liste << lire.chaine(0);
    return liste;
}

// The values are awkward on purpose: an apostrophe, double quotes, a character beyond the basic
// plane, a lone blank, a line break and a time with seconds. A write that pasted texts into SQL,
// trimmed them or dropped the seconds would show.
RendezVous exemple()
{
    RendezVous r;
    r.cle = 7;
    r.uid = QStringLiteral("a@x");
    r.jour = QDate(2026, 12, 14);
    r.heure = QTime(8, 30, 15);
    r.libelle = QStringLiteral("L'ami \"Léa\" 🎂");
    r.lieu = QStringLiteral("Évry");
    r.telephone = QStringLiteral(" ");
    r.remarque = QStringLiteral("ligne 1\nligne 2");
    r.serie = 3;
    r.occurrence = "20261214T083015";
    return r;
}

// The apostrophe of "L'ami" is doubled because quote() writes it as an SQL literal; the stored
// text has one. Id and Serie have no apostrophes around them, which also checks that they are
// stored as numbers.
const QString Complet = QStringLiteral(
    "7|'2026-12-14'|'08:30:15'|'L''ami \"Léa\" 🎂'|'Évry'|' '|'ligne 1\nligne 2'|'a@x'|3|'20261214T083015'");

} // namespace

void TestEcritureRendezVous::ajoutChampParChamp_data()
{
    QTest::addColumn<std::vector<int>>("champs");
    QTest::addColumn<RendezVous>("rendezVous");
    QTest::addColumn<QString>("ecrit");

    const std::vector<int> tous{ChampCle, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque,
                                ChampUid, ChampSerie, ChampOccurrence};
    QTest::newRow("tous les champs") << tous << exemple() << Complet;
    // The same ten fields listed backwards must give the same row: each value has to be bound by
    // its place in the list, not by a fixed order.
    QTest::newRow("à rebours")
        << std::vector<int>(tous.rbegin(), tous.rend()) << exemple() << Complet;
    // A field with no value is SQL's NULL, never an empty text (the book
    // gives a row with none its own identity), and so is a field not asked for.
    RendezVous vide;
    vide.cle = 9;
    // Empty but not null, unlike the other texts of this appointment: the expected line has '' for
    // the title and NULL for the place. The '%' marks the identity that the book makes, which
    // cannot be known beforehand.
    vide.libelle = QStringLiteral("");
    QTest::newRow("sans valeurs") << tous << vide << "9|NULL|NULL|''|NULL|NULL|NULL|'%'|NULL|NULL";
    QTest::newRow("quelques champs") << std::vector<int>{ColLieu, ChampCle, ColDate} << exemple()
                                     << "7|'2026-12-14'|NULL|NULL|'Évry'|NULL|NULL|'%'|NULL|NULL";
}

void TestEcritureRendezVous::ajoutChampParChamp()
{
    QFETCH(std::vector<int>, champs);
    QFETCH(RendezVous, rendezVous);
    QFETCH(QString, ecrit);

    CarnetTest carnet;
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const auto ajout = EcritureRendezVous::ajout(champs);
    QCOMPARE(ajout.nombre(), int(champs.size()));
    {
        Connexion::Transaction transaction(*connexion);
        QCOMPARE(ajout.ecrire(*connexion, rendezVous), 1);
        transaction.valider();
    }
    const QStringList lignes = rangees(*connexion);
    QCOMPARE(lignes.size(), 1);
    // Splitting on the bar works because the values in the rows with a '%' contain none. Complet
    // has no '%' and is compared whole. For the made identity only the ending is checked, closing
    // apostrophe included.
    if (ecrit.contains(QLatin1Char('%'))) {
        // The identity the book made: 32 hex digits and "@xol".
        const QStringList attendus = ecrit.split(QLatin1Char('|')), lus = lignes.first().split(QLatin1Char('|'));
        QCOMPARE(lus.size(), attendus.size());
        for (int i = 0; i < lus.size(); ++i)
            if (attendus[i] == QLatin1String("'%'"))
                QVERIFY2(lus[i].endsWith(QLatin1String("@xol'")), qPrintable(lus[i]));
            else
                QCOMPARE(lus[i], attendus[i]);
    } else {
        QCOMPARE(lignes.first(), ecrit);
    }
    // What the write gave, the read gives back.
    LectureRendezVous lecture{ChampCle, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque,
                              ChampUid, ChampSerie, ChampOccurrence};
    Instruction lire(connexion->brut(), lecture.selection("RendezVous"));
    QVERIFY(lire.etape());
    const RendezVous relu = lecture.lire(lire);
    lire.reinitialiser();
    // texte() takes a Colonne, so the fields numbered from NbColonnes up are skipped here; the SQL
    // line above has already checked them.
    for (const int champ : champs)
        if (champ < NbColonnes)
            QCOMPARE(relu.texte(Colonne(champ)), rendezVous.texte(Colonne(champ)));
}

void TestEcritureRendezVous::modificationDeLaSeuleLigneNommee_data()
{
    QTest::addColumn<std::vector<int>>("selon");
    QTest::addColumn<RendezVous>("nomme");
    QTest::addColumn<int>("ecrites");

    // Only the fields that find the row are filled in; the test adds the new values to a copy of
    // it.
    RendezVous parCle;
    parCle.cle = 2;
    QTest::newRow("par la clé") << std::vector<int>{ChampCle} << parCle << 1;
    RendezVous parUid;
    parUid.uid = QStringLiteral("b@x");
    QTest::newRow("par l'identité") << std::vector<int>{ChampUid} << parUid << 1;
    RendezVous parOccurrence;
    parOccurrence.uid = QStringLiteral("b@x");
    parOccurrence.serie = 5;
    parOccurrence.occurrence = "20270101";
    QTest::newRow("par la série et l'occurrence")
        << std::vector<int>{ChampUid, ChampSerie, ChampOccurrence} << parOccurrence << 1;
    // One day off in the occurrence, with the same identity and series: the row must match on all
    // three fields, so nothing is written and ecrire gives 0.
    RendezVous autre = parOccurrence;
    autre.occurrence = "20270102";
    QTest::newRow("aucune ligne") << std::vector<int>{ChampUid, ChampSerie, ChampOccurrence} << autre << 0;
}

void TestEcritureRendezVous::modificationDeLaSeuleLigneNommee()
{
    QFETCH(std::vector<int>, selon);
    QFETCH(RendezVous, nomme);
    QFETCH(int, ecrites);

    CarnetTest carnet;
    // Row 2 is the one that the keys name. Row 1 is there to show a condition that is too wide: it
    // must come out unchanged in every case.
    carnet.executer(QStringLiteral(
        "INSERT INTO RendezVous (Id, Date, Heure, \"Libellé\", Uid, Serie, Occurrence) VALUES "
        "(1, '2027-01-01', '09:00:00', 'A', 'a@x', NULL, NULL), "
        "(2, '2027-01-01', '10:00:00', 'B', 'b@x', 5, '20270101')"));
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const QStringList avant = rangees(*connexion);
    RendezVous r = nomme;
    r.jour = QDate(2027, 2, 3);
    // An invalid time replaces the stored 10:00:00 by NULL: a listed field without a value clears
    // its column, while a column not listed keeps what it had.
    r.heure = QTime();
    r.libelle = QStringLiteral("Changé");
    r.remarque = QStringLiteral("note");
    const auto modification = EcritureRendezVous::modification({ColDate, ColHeure, ColLibelle, ColRemarque}, selon);
    {
        Connexion::Transaction transaction(*connexion);
        QCOMPARE(modification.ecrire(*connexion, r), ecrites);
        transaction.valider();
    }
    const QStringList apres = rangees(*connexion);
    QCOMPARE(apres.first(), avant.first());
    QCOMPARE(apres.last(), ecrites ? QStringLiteral("2|'2027-02-03'|NULL|'Changé'|NULL|NULL|'note'|'b@x'|5|'20270101'")
                                   : avant.last());
}

void TestEcritureRendezVous::doublonLaisseTelQuel()
{
    CarnetTest carnet;
    carnet.executer(QStringLiteral(
        "INSERT INTO RendezVous (Id, Date, \"Libellé\", Uid, Serie, Occurrence) VALUES "
        "(1, '2027-01-01', 'Changé seul', 's@x#20270101', 5, '20270101')"));
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    const QStringList avant = rangees(*connexion);
    const std::vector<int> champs{ColDate, ColLibelle, ChampUid, ChampSerie, ChampOccurrence};
    // Same identity, series and occurrence as the stored row, but another title. If the insert
    // replaced the row instead of leaving it, "De la règle" would show in place of "Changé seul".
    RendezVous r;
    r.jour = QDate(2027, 1, 1);
    r.libelle = QStringLiteral("De la règle");
    r.uid = QStringLiteral("s@x#20270101");
    r.serie = 5;
    r.occurrence = "20270101";
    Connexion::Transaction transaction(*connexion);
    QCOMPARE(EcritureRendezVous::ajoutSaufDoublon(champs).ecrire(*connexion, r), 0);
    QCOMPARE(rangees(*connexion), avant);
    // A plain insert refuses it.
    QVERIFY_THROWS_EXCEPTION(Erreur, EcritureRendezVous::ajout(champs).ecrire(*connexion, r));
    // The commit still goes through after the insert that threw, and the rows are as before: the
    // refusal undid that one statement and left the transaction usable.
    transaction.valider();
    QCOMPARE(rangees(*connexion), avant);
}

void TestEcritureRendezVous::ajoutGroupeCommeUnAUn()
{
    // Handed to a grouped insert, the values follow the statement's list:
    // the rows are those that one write each makes.
    const auto ajout = EcritureRendezVous::ajoutSaufDoublon({ChampOccurrence, ColRemarque, ChampUid, ColDate, ChampCle,
                                                                  ChampSerie});
    RendezVous a = exemple(), b = exemple();
    b.cle = 8;
    b.uid = QStringLiteral("b@x");
    b.occurrence = "20261215T083015";
    b.jour = QDate(2026, 12, 15);
    b.remarque = QString();
    CarnetTest unAUn, groupe;
    // Index 0 holds the rows written one by one, index 1 those of the grouped insert; the
    // comparison of the carnet's address below picks the index.
    QStringList ecrites[2];
    for (const CarnetTest *carnet : {&unAUn, &groupe}) {
        const auto connexion = Connexion::ouvrir(carnet->chemin());
        Connexion::Transaction transaction(*connexion);
        if (carnet == &unAUn) {
            ajout.ecrire(*connexion, a);
            ajout.ecrire(*connexion, b);
        } else {
            AjoutsGroupes ajouts(*connexion, QString::fromUtf8(ajout.debutGroupe()), ajout.nombre());
            ajouts.ajouter(ajout.valeurs(a));
            ajouts.ajouter(ajout.valeurs(b));
            // Flushed before the count and before the commit, so that both rows are in the table
            // by then.
            ajouts.vider();
            QCOMPARE(ajouts.ecrites(), 2);
        }
        transaction.valider();
        ecrites[carnet == &groupe] = rangees(*connexion);
    }
    QCOMPARE(ecrites[1], ecrites[0]);
    QCOMPARE(ecrites[0].size(), 2);
    // Five NULLs in a row: the time, title, place and telephone are set in b but not listed, and
    // the remark is listed but null.
    QVERIFY2(ecrites[0].last().startsWith(QLatin1String("8|'2026-12-15'|NULL|NULL|NULL|NULL|NULL|")),
             qPrintable(ecrites[0].last()));
    QVERIFY2(ecrites[0].last().endsWith(QLatin1String("|'b@x'|3|'20261215T083015'")), qPrintable(ecrites[0].last()));
}

QTEST_GUILESS_MAIN(TestEcritureRendezVous)
#include "test_ecriture_rendezvous.moc"
