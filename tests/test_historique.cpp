// SPDX-License-Identifier: GPL-3.0-or-later
// The history of a book's changes: each step undone and redone whole, never
// over a row changed since.
#include "outils.h"

#include "serie/ecrivainserie.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/historique.h"
#include "store/instruction.h"
#include "store/recherche.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A write of the windows' kind: in a step of its own, in its own transaction.
void ecrireEnUnPas(Connexion &connexion, const QByteArray &sql)
{
    // The step is opened before the transaction, and C++ destroys locals in reverse order: the
    // transaction has ended by the time the step closes, so the step closes on a write already
    // settled.
    Historique::Etape etape(connexion);
    Connexion::Transaction transaction(connexion);
    executerTexte(connexion.brut(), sql);
    transaction.valider();
}

// Reads the book from a process of its own, so what comes back is what has been committed to the
// file. The command prints one row a line, its columns joined by '|'; SkipEmptyParts drops the
// empty piece after the last newline.
QStringList requete(const QString &chemin, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {chemin, sql});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// As another program writes: the sqlite3 command on the file.
void programmeSqlite(const QString &chemin, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {chemin, sql});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

// Each test makes a book of its own, writes to it, then asks Historique::de for the history of
// that connection. States undone and redone are compared through the rows of the book rather than
// through what the history says of itself.
class TestHistorique : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the folders given by QStandardPaths apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void chaquePasDefaitPuisRefait_data();
    void chaquePasDefaitPuisRefait();
    void troisModificationsTroisAnnulationsDeuxRetablissements();
    void rienDAnnuleSurUnRendezVousChangeDepuis();
    void suppressionDontLaCleEstReprise();
    void pasSansEcritureNiEcritureAnnulee();
    void serieEntiereEnUnPas();
};

void TestHistorique::chaquePasDefaitPuisRefait_data()
{
    // nom is the label the history must give the step: the title as it stood before the change («
    // Dentiste » turned into « Orthodontiste » is still named « Dentiste »), or as added for a new
    // row, with the day as dd/mm/yy.
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("nom");
    QTest::newRow("suppression") << QByteArray("DELETE FROM RendezVous WHERE \"Libellé\" = 'Dentiste'")
                                 << QStringLiteral("suppression de « Dentiste » du 12/01/27");
    QTest::newRow("modification") << QByteArray("UPDATE RendezVous SET \"Libellé\" = 'Orthodontiste', Duree = 30 "
                                                "WHERE \"Libellé\" = 'Dentiste'")
                                  << QStringLiteral("modification de « Dentiste » du 12/01/27");
    // This row goes in through the view, its day written as the view shows days, where the two
    // statements above touch the table: the step must be recorded either way.
    QTest::newRow("ajout") << QByteArray("INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\") "
                                         "VALUES ('14/01/27', '09:00:00', 'Garage')")
                           << QStringLiteral("ajout de « Garage » du 14/01/27");
}

// Undone, the book is as before the step, every field and the search index
// with it; redone, as after it.
void TestHistorique::chaquePasDefaitPuisRefait()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, nom);
    // None of the statements touches the second appointment, so comparing whole books also shows
    // that undoing and redoing leave it alone.
    CarnetTest carnet({{"2027-01-12", "10:00:00", "Dentiste", "Cabinet", "01 02 03 04 05", "Carte vitale"},
                       {"2027-01-13", "11:00:00", "Banque"}});
    auto connexion = Connexion::ouvrir(carnet.chemin());
    const QStringList avant = carnet.rangees();
    ecrireEnUnPas(*connexion, sql);
    const QStringList apres = carnet.rangees();
    // If the statement changed nothing, the comparison after the undo would hold without any undo.
    QVERIFY(apres != avant);
    Historique &h = Historique::de(*connexion);
    QVERIFY(h.peutAnnuler());
    QCOMPARE(h.aAnnuler(), nom);
    // The spy is set after the write, so the single signal it counts is the undo's.
    QSignalSpy modifications(connexion.get(), &Connexion::modifications);
    h.annuler();
    QCOMPARE(carnet.rangees(), avant);
    QCOMPARE(modifications.size(), 1);  // announced as any write
    QCOMPARE(Recherche(connexion).compter(QStringLiteral("dentiste")), 1);
    QVERIFY(!h.peutAnnuler());
    QCOMPARE(h.aRetablir(), nom);
    h.retablir();
    QCOMPARE(carnet.rangees(), apres);
    // Redone, a deletion or a new title leaves no match for « dentiste »; the added « Garage »
    // leaves the one match in place.
    QCOMPARE(Recherche(connexion).compter(QStringLiteral("dentiste")), sql.startsWith("INSERT") ? 1 : 0);
}

void TestHistorique::troisModificationsTroisAnnulationsDeuxRetablissements()
{
    CarnetTest carnet({{"2027-01-12", "10:00:00", "Un"}});
    auto connexion = Connexion::ouvrir(carnet.chemin());
    // etats will hold Un, Deux, Trois and Quatre at 0 to 3. The loop of undos then compares with
    // 2, 1 and 0 in turn.
    QStringList etats{carnet.lignes().first()};
    for (const char *titre : {"Deux", "Trois", "Quatre"}) {
        ecrireEnUnPas(*connexion, QByteArray("UPDATE RendezVous SET \"Libellé\" = '") + titre + "'");
        etats << carnet.lignes().first();
    }
    Historique &h = Historique::de(*connexion);
    for (int i = 2; i >= 0; --i) {
        h.annuler();
        QCOMPARE(carnet.lignes().first(), etats[i]);
    }
    QVERIFY(!h.peutAnnuler());
    h.retablir();
    h.retablir();
    // Two redos from « Un » lead to « Deux », then « Trois », which is state 2. The change left to
    // redo goes from « Trois » to « Quatre », hence its name.
    QCOMPARE(carnet.lignes().first(), etats[2]);
    QCOMPARE(h.aRetablir(), QStringLiteral("modification de « Trois » du 12/01/27"));
    // A new change forgets what was undone.
    ecrireEnUnPas(*connexion, "UPDATE RendezVous SET \"Libellé\" = 'Cinq'");
    QVERIFY(!h.peutRetablir());
}

void TestHistorique::rienDAnnuleSurUnRendezVousChangeDepuis()
{
    CarnetTest carnet({{"2027-01-12", "10:00:00", "Dentiste"}});
    auto connexion = Connexion::ouvrir(carnet.chemin());
    // The step changes the place and the other program then changes the time. The two fields
    // differ and the undo must still refuse: a row changed anywhere counts as changed.
    ecrireEnUnPas(*connexion, "UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'Cabinet'");
    programmeSqlite(carnet.chemin(), QStringLiteral("UPDATE \"Rendez-vous triés\" SET Heure = '11:00:00'"));
    const QStringList change = carnet.rangees();
    try {
        Historique::de(*connexion).annuler();
        QFAIL("l'annulation a écrit sur un rendez-vous changé depuis");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), int(CodeErreur::ChangeDepuis));
        QCOMPARE(e.description(), QStringLiteral("Ce rendez-vous a changé depuis ; rien n'est annulé."));
    }
    QCOMPARE(carnet.rangees(), change);
    QVERIFY(Historique::de(*connexion).peutAnnuler());  // the step stays
}

// Deleted, then its key given to another appointment: the undo adds it back
// as a row of its own, the other one left as it is.
void TestHistorique::suppressionDontLaCleEstReprise()
{
    // « Dernier » has the highest key, so once it is deleted SQLite gives that key to the next row
    // inserted, « Nouveau ».
    CarnetTest carnet({{"2027-01-12", "10:00:00", "Ancien"}, {"2027-01-13", "10:00:00", "Dernier"}});
    auto connexion = Connexion::ouvrir(carnet.chemin());
    ecrireEnUnPas(*connexion, "DELETE FROM RendezVous WHERE \"Libellé\" = 'Dernier'");
    programmeSqlite(carnet.chemin(), QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") "
                                            "VALUES ('2027-01-20', '09:00:00', 'Nouveau')"));
    Historique::de(*connexion).annuler();
    // Sorted by key, « Dernier » now comes after « Nouveau »: it came back under a new, higher
    // key.
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT Date, \"Libellé\" FROM RendezVous ORDER BY Id")),
             (QStringList{"2027-01-12|Ancien", "2027-01-20|Nouveau", "2027-01-13|Dernier"}));
}

void TestHistorique::pasSansEcritureNiEcritureAnnulee()
{
    CarnetTest carnet({{"2027-01-12", "10:00:00", "Dentiste"}});
    auto connexion = Connexion::ouvrir(carnet.chemin());
    // WHERE 0 matches no row. One check after the three steps is enough for them: any step kept
    // would make peutAnnuler true.
    ecrireEnUnPas(*connexion, "UPDATE RendezVous SET \"Libellé\" = 'Dentiste' WHERE 0");
    // Written with the values it had: nothing to undo either.
    ecrireEnUnPas(*connexion, "UPDATE RendezVous SET \"Libellé\" = 'Dentiste'");
    {
        Historique::Etape etape(*connexion);
        Connexion::Transaction transaction(*connexion);
        executerTexte(connexion->brut(), "DELETE FROM RendezVous");
        transaction.annuler();
    }
    QVERIFY(!Historique::de(*connexion).peutAnnuler());
    // A write out of any step (an import, the sync) is none of the history's.
    {
        Connexion::Transaction transaction(*connexion);
        executerTexte(connexion->brut(), "UPDATE RendezVous SET \"Libellé\" = 'Import'");
        transaction.valider();
    }
    QVERIFY(!Historique::de(*connexion).peutAnnuler());
}

// A change to all of a series is one step: undone, every occurrence and the
// series are as before, no occurrence counted as changed alone.
void TestHistorique::serieEntiereEnUnPas()
{
    CarnetTest carnet;
    auto connexion = Connexion::ouvrir(carnet.chemin());
    // Weekly from Tuesday 12 January 2027, five times: 12, 19 and 26 January, 2 and 9 February.
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;COUNT=5";
    regle.jour = QDate(2027, 1, 12);
    regle.heure = QTime(18, 0);
    SeriesCarnet(connexion).creer(regle, {QStringLiteral("Équipe"), QStringLiteral("Salle 2"), {}, {}},
                                  QDate(2027, 1, 5));
    const QStringList avant = carnet.rangees();
    const QString series = QStringLiteral("SELECT \"Libellé\", Regle FROM Series");
    const QStringList serieAvant = requete(carnet.chemin(), series);
    // The third occurrence, in the middle: with PorteeSerie::Tous, those before it must change as
    // well as those after it.
    QSqlQuery cle = connexion->preparer(QStringLiteral("SELECT Id FROM RendezVous WHERE Date = '2027-01-26'"));
    Connexion::executer(cle);
    QVERIFY(cle.next());
    EcrivainSerie().ecrire(connexion, cle.value(0).toLongLong(), PorteeSerie::Tous, {{ColLibelle, QStringLiteral("Comité")}});
    QVERIFY(carnet.rangees() != avant);
    QCOMPARE(Historique::de(*connexion).aAnnuler(), QStringLiteral("modification de la série « Équipe »"));
    Historique::de(*connexion).annuler();
    QCOMPARE(carnet.rangees(), avant);
    QCOMPARE(requete(carnet.chemin(), series), serieAvant);
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT count(*) FROM \"Exceptions des séries\"")),
             QStringList{"0"});
    Historique::de(*connexion).retablir();
    QCOMPARE(requete(carnet.chemin(), QStringLiteral("SELECT count(*) FROM RendezVous WHERE \"Libellé\" = 'Comité'")),
             QStringList{"5"});
}

QTEST_MAIN(TestHistorique)
#include "test_historique.moc"
