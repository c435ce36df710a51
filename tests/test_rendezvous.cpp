// SPDX-License-Identifier: GPL-3.0-or-later
// The one read of an appointment's row, through a real book.
#include "store/connexion.h"
#include "store/erreur.h"
#include "store/instruction.h"
#include "store/rendezvous.h"
#include "tests/outils.h"

#include <QTest>

// Each test writes rows with plain SQL into a new book, then reads them through a
// LectureRendezVous, whose field list both builds the SELECT and tells lire() where each value
// stands. The tests check that this holds for any order of fields, that NULL, empty and missing
// values stay distinct, and that a source without a requested column is refused.
class TestRendezVous : public QObject
{
    Q_OBJECT

private slots:
    void champsLusDansLOrdreDemande();
    void champsSansValeurRestentSansValeur();
    void occurrenceLueAvecSaSerie();
    void colonneAbsenteDeLaSourceRefusee();
    void texteCommeLeCarnetLeGarde();
};

namespace {

// The rows of a book read with one field list, by key.
QList<RendezVous> lus(const CarnetTest &carnet, const LectureRendezVous &lecture)
{
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    // The same lecture must write the selection and read the rows, since the positions come from
    // its list. ORDER BY Id lets the tests rely on the first and second row.
    Instruction requete(connexion->brut(), lecture.selection("RendezVous", "ORDER BY Id"));
    QList<RendezVous> liste;
    while (requete.etape())
        liste << lecture.lire(requete);
    return liste;
}

} // namespace

void TestRendezVous::champsLusDansLOrdreDemande()
{
    CarnetTest carnet;
    carnet.executer(QStringLiteral(
        "INSERT INTO RendezVous (Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid) "
        "VALUES (41, '2026-12-14', '08:30:15', 'Dentiste', 'Évry', '01 23', 'ligne 1\nligne 2', 'a@x')"));
    // Any order, each field where the list put it: never by a number written by hand.
    for (const LectureRendezVous &lecture :
         {LectureRendezVous{ChampCle, ChampUid, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque},
          LectureRendezVous{ColRemarque, ColTelephone, ColLieu, ColLibelle, ColHeure, ColDate, ChampUid, ChampCle}}) {
        // The second list is the first one reversed. Two fields read from each other's place would
        // pass at most one of the two rounds.
        const QList<RendezVous> liste = lus(carnet, lecture);
        QCOMPARE(liste.size(), 1);
        const RendezVous &r = liste.first();
        QCOMPARE(r.cle, 41);
        QCOMPARE(r.uid, QStringLiteral("a@x"));
        QCOMPARE(r.jour, QDate(2026, 12, 14));
        QCOMPARE(r.heure, QTime(8, 30, 15));
        QCOMPARE(r.libelle, QStringLiteral("Dentiste"));
        QCOMPARE(r.lieu, QStringLiteral("Évry"));
        QCOMPARE(r.telephone, QStringLiteral("01 23"));
        QCOMPARE(r.remarque, QStringLiteral("ligne 1\nligne 2"));
        // Neither list asks for the series or the occurrence, so both keep their initial values.
        QCOMPARE(r.serie, 0);
        QVERIFY(r.occurrence.isNull());
    }
    // A field not asked for is left as the value had it.
    const RendezVous seul = lus(carnet, LectureRendezVous{ColLieu}).first();
    QCOMPARE(seul.lieu, QStringLiteral("Évry"));
    // The row's key is 41, but it was not asked for: 0 means "not read" here, not the key in the
    // book.
    QCOMPARE(seul.cle, 0);
    QVERIFY(seul.libelle.isNull());
    QVERIFY(!seul.jour.isValid());
}

void TestRendezVous::champsSansValeurRestentSansValeur()
{
    CarnetTest carnet;
    // The date, time, place and remark are not named, so they are NULL; the label is empty and the
    // telephone is one space.
    carnet.executer(QStringLiteral("INSERT INTO RendezVous (Id, \"Libellé\", Telephone) VALUES (1, '', ' ')"));
    const RendezVous r =
        lus(carnet, LectureRendezVous{ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque}).first();
    QVERIFY(!r.jour.isValid());
    QVERIFY(!r.heure.isValid());
    // An empty text is a value, NULL is none.
    QVERIFY(!r.libelle.isNull());
    QVERIFY(r.libelle.isEmpty());
    // The space is kept: reading does not trim.
    QCOMPARE(r.telephone, QStringLiteral(" "));
    QVERIFY(r.lieu.isNull());
    QVERIFY(r.remarque.isNull());
}

void TestRendezVous::occurrenceLueAvecSaSerie()
{
    CarnetTest carnet;
    // The series is written first, since the appointment below refers to it by its key 7.
    carnet.executer(QStringLiteral(
        "INSERT INTO Series (Id, Uid, Regle, Date, Heure) VALUES (7, 's@x', 'FREQ=WEEKLY', '2026-12-14', '09:00:00')"));
    carnet.executer(QStringLiteral("INSERT INTO RendezVous (Id, Date, Heure, Serie, Occurrence) "
                                   "VALUES (3, '2026-12-21', '09:00:00', 7, '20261221T090000')"));
    const RendezVous r = lus(carnet, LectureRendezVous{ChampCle, ColDate, ChampSerie, ChampOccurrence}).first();
    QCOMPARE(r.cle, 3);
    QCOMPARE(r.jour, QDate(2026, 12, 21));
    QCOMPARE(r.serie, 7);
    // The occurrence comes back as the stored bytes, not turned into a date: 20261221T090000 is 21
    // December 2026 at 09:00, one week after the start of the series.
    QCOMPARE(r.occurrence, QByteArray("20261221T090000"));
}

void TestRendezVous::colonneAbsenteDeLaSourceRefusee()
{
    CarnetTest carnet;
    const auto connexion = Connexion::ouvrir(carnet.chemin());
    // The sorted view shows the six fields and the key, not the identity: a
    // read that asks for it is refused, never answered with a text.
    const LectureRendezVous lecture{ChampCle, ChampUid};
    // The error must come when the statement is prepared, before any row is read. SQLite can take
    // an unknown name in double quotes for a text, and each row would then give the column's name
    // as its identity.
    QVERIFY_THROWS_EXCEPTION(Erreur, Instruction(connexion->brut(),
                                                 lecture.selection('"' + Vues::Tries.toUtf8() + '"')));
    const LectureRendezVous vue{ChampCle, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    // No row is needed: preparing the statement is the test, and an exception here would fail it.
    Instruction(connexion->brut(), vue.selection('"' + Vues::Tries.toUtf8() + '"'));
}

void TestRendezVous::texteCommeLeCarnetLeGarde()
{
    CarnetTest carnet;
    // Midnight is a real time and must not pass for a missing one; the second row has NULL in the
    // same three columns.
    carnet.executer(QStringLiteral(
        "INSERT INTO RendezVous (Id, Date, Heure, \"Libellé\") VALUES (1, '2030-12-15', '00:00:00', 'Minuit'),"
        " (2, NULL, NULL, NULL)"));
    const QList<RendezVous> liste =
        lus(carnet, LectureRendezVous{ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque});
    QCOMPARE(liste.at(0).texte(ColDate), QStringLiteral("2030-12-15"));
    QCOMPARE(liste.at(0).texte(ColHeure), QStringLiteral("00:00:00"));
    QCOMPARE(liste.at(0).texte(ColLibelle), QStringLiteral("Minuit"));
    // Goes through all the columns, also the three the insert did not name. Each must give a null
    // text, not an empty one, and the message names the column that fails.
    for (int c = 0; c < NbColonnes; ++c)
        QVERIFY2(liste.at(1).texte(Colonne(c)).isNull(), qPrintable(nomChamp(c)));
}

QTEST_GUILESS_MAIN(TestRendezVous)
#include "test_rendezvous.moc"
