// SPDX-License-Identifier: GPL-3.0-or-later
// The search window through the real windows and keys: Ctrl+F from the
// planner and from the entry window (one window at a time), typing, Down,
// Enter to the week (planner) and to the row (entry window), Escape, and the
// list following writes made elsewhere.
#include "outils.h"
#include "serie/seriescarnet.h"

#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "search/frmrecherche.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/datetexte.h"
#include "store/recherche.h"
#include "tests/horlogetest.h"
#include "store/sourcedonnees.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

// A Monday. Of the book's four rows, three lie after it and only the one of 3 November 2026 before
// it, which is what the tests on upcoming and past order rely on.
const QDate Aujourdhui(2026, 12, 14);

// The rows are deliberately usable by several searches: "dent" and "cabinet" each match the two
// dentist rows, one upcoming and one past, while "reu" and "eglise" each match one row, and only
// with accents ignored. Changing a label, a place or a date here shifts the expected lists of most
// tests below.
QList<RendezVousTest> carnetDeTest()
{
    return {
        {"2026-12-15", "09:00:00", "Réunion d'équipe", "Bureau"},
        {"2027-02-10", "10:30:00", "Dentiste", "Cabinet médical", "06 12 34 56 78"},
        {"2026-11-03", "14:00:00", "Dentiste contrôle", "Cabinet médical"},
        {"2026-12-22", "11:00:00", "Église Saint-Roch", "Place de la Mairie"},
    };
}

// Focus and shortcuts depend on the active window, so this waits until the platform reports it. A
// timeout only warns; the test goes on and fails later, at a comparison that depends on focus.
void activer(QWidget *fenetre)
{
    fenetre->activateWindow();
    QApplication::setActiveWindow(fenetre);
    if (!QTest::qWaitForWindowActive(fenetre))
        qWarning("%s n'est pas devenue active", qPrintable(fenetre->objectName()));
}

// Ctrl+F typed into whatever has the focus of that window.
FrmRecherche *ctrlF(QWidget *fenetre)
{
    activer(fenetre);
    // A window just activated may have no focus widget; the key then goes to the window itself.
    QWidget *cible = QApplication::focusWidget() ? QApplication::focusWidget() : fenetre;
    QTest::keyClick(cible, Qt::Key_F, Qt::ControlModifier);
    // Null when no search window is open, so most callers check the pointer before using it.
    return fenetres().recherche();
}

// These three look the widgets up by object name, and findChild gives null for a name it does not
// find. Renaming one in the window breaks every test that goes through it.
QLineEdit *champ(FrmRecherche *f) { return f->findChild<QLineEdit *>(QStringLiteral("txtRecherche")); }
QTreeWidget *liste(FrmRecherche *f) { return f->findChild<QTreeWidget *>(QStringLiteral("lstResultats")); }
QLabel *nombre(FrmRecherche *f) { return f->findChild<QLabel *>(QStringLiteral("lblNombre")); }

// Column 2 holds the label. The labels come in the order shown, so comparing the list checks the
// sorting as well as the matches.
QStringList libelles(FrmRecherche *f)
{
    QStringList l;
    for (int i = 0; i < liste(f)->topLevelItemCount(); ++i)
        l << liste(f)->topLevelItem(i)->text(2);
    return l;
}

// Types at the end of what the field already holds; a test that wants a new word clears the field
// first. A failing QCOMPARE here leaves only this helper: the calling test is marked failed but
// continues.
void taper(FrmRecherche *f, const QString &texte)
{
    activer(f);
    // Holds only if the search window puts the focus in its text field, both when it opens and
    // when it is activated again.
    QCOMPARE(QApplication::focusWidget(), champ(f));
    QTest::keyClicks(champ(f), texte);
}

} // namespace

class TestRechercheFenetre : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, failed or not, so that
    // no window of one case is still open in the next. The test's own locals, its book included,
    // are already destroyed by then.
    void cleanup() { fermerFenetres(); }

    void depuisLeSemainierEntreeMontreLaSemaine();
    void depuisLaSaisieEntreeRendLaLigneCourante();
    void uneSeuleFenetre();
    void basPuisEntreeEtEchap();
    void suitLesEcrituresDAilleurs();
    void indexAbimeParUnAutreProgrammeRefait();
    void motCourtCompteApresLaListe();
    void nomsAccessibles();
    void serieListeeUneFoisEnMots();
    void debutEtFinDeChaqueLigne_data();
    void debutEtFinDeChaqueLigne();
};

void TestRechercheFenetre::depuisLeSemainierEntreeMontreLaSemaine()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmSem *planner = fenetres().afficherSemainier();
    FrmRecherche *recherche = ctrlF(planner);
    QVERIFY(recherche);
    QVERIFY(recherche->isVisible());
    QCOMPARE(recherche->windowTitle(), QStringLiteral("Rechercher"));
    // Capitals and an unfinished word: "DENTI" has to find "Dentiste".
    taper(recherche, QStringLiteral("DENTI"));
    // From today on first, then the past.
    QCOMPARE(libelles(recherche), (QStringList{"Dentiste", "Dentiste contrôle"}));
    QCOMPARE(liste(recherche)->topLevelItem(0)->text(0), QStringLiteral("mercredi 10/02/27"));
    // The row gives no length, and the line shows an end one hour after the start.
    QCOMPARE(liste(recherche)->topLevelItem(0)->text(1), QStringLiteral("10:30–11:30"));
    QCOMPARE(liste(recherche)->topLevelItem(0)->text(3), QStringLiteral("Cabinet médical"));
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("2 rendez-vous trouvés"));
    // Return in the text field, without going through the list, opens the first result.
    QTest::keyClick(champ(recherche), Qt::Key_Return);
    // The planner starts at the appointment's own day, a Wednesday, and not at the Monday of its
    // week.
    QCOMPARE(planner->premierJour(), QDate(2027, 2, 10));
    QCOMPARE(planner->titre(1)->text(), QStringLiteral("Mercredi 10 février 2027"));
    // Another word: the telephone without its spaces, then nothing.
    activer(recherche);
    champ(recherche)->clear();
    taper(recherche, QStringLiteral("0612"));
    QCOMPARE(libelles(recherche), QStringList{"Dentiste"});
    // The field now holds 0612 followed by a space and punctuation. These signs must neither upset
    // the query nor count as a word to find, so the result stays the same.
    taper(recherche, QStringLiteral(" (\"*-"));
    QCOMPARE(libelles(recherche), QStringList{"Dentiste"});
    // The added letter does count: no row matches both 0612 and x, and the list empties.
    taper(recherche, QStringLiteral("x"));
    QCOMPARE(libelles(recherche), QStringList{});
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("Aucun rendez-vous trouvé"));
}

void TestRechercheFenetre::depuisLaSaisieEntreeRendLaLigneCourante()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmXOL *saisie = fenetres().afficherSaisie();
    // A reference to the window's own record set, so the later reads through rs see wherever the
    // search has moved it. It starts on the earliest row by date, 3 November, although
    // carnetDeTest() gives it third.
    Recordset &rs = saisie->donnees()->Recordset();
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("Dentiste contrôle"));
    FrmRecherche *recherche = ctrlF(saisie);
    QVERIFY(recherche);
    taper(recherche, QStringLiteral("eglise"));
    QCOMPARE(libelles(recherche), QStringList{"Église Saint-Roch"});
    // Down in the text field hands the focus to the list with its first row ready, so Return there
    // opens it without another arrow key.
    QTest::keyClick(champ(recherche), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), liste(recherche));
    QTest::keyClick(liste(recherche), Qt::Key_Return);
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("Église Saint-Roch"));
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    // Moving the record set is not enough: the grid's current row and the label's text box have to
    // follow it.
    QCOMPARE(grille->currentIndex().row(), rs.ligneCourante());
    QCOMPARE(saisie->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("Église Saint-Roch"));
}

void TestRechercheFenetre::uneSeuleFenetre()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmSem *planner = fenetres().afficherSemainier();
    // A QPointer, which turns null if the window is destroyed, so a replaced window could not pass
    // for the first one.
    QPointer<FrmRecherche> premiere = ctrlF(planner);
    QVERIFY(premiere);
    taper(premiere, QStringLiteral("reu"));
    // A second Ctrl+F brings the same window forward, its text kept.
    QCOMPARE(ctrlF(planner), premiere.data());
    QCOMPARE(champ(premiere)->text(), QStringLiteral("reu"));
    const QWidgetList fenetresOuvertes = QApplication::topLevelWidgets();
    // topLevelWidgets() lists hidden windows too, so a second search window would be counted even
    // if it were not shown.
    QCOMPARE(std::count_if(fenetresOuvertes.cbegin(), fenetresOuvertes.cend(),
                           [](QWidget *w) { return qobject_cast<FrmRecherche *>(w) != nullptr; }), 1);
    // From the entry window too, and then a result goes to the entry window.
    activer(planner);
    QTest::mouseClick(planner->findChild<QWidget *>(QStringLiteral("cmdSaisie")), Qt::LeftButton);
    // saisie() is tested first because it may still be null while the window is being opened.
    QTRY_VERIFY(fenetres().saisie() && fenetres().saisie()->isVisible());
    QCOMPARE(ctrlF(fenetres().saisie()), premiere.data());
    // Nothing is typed again: "reu" is still in the field and its single match is opened. The same
    // search window now answers to the entry window, the last one Ctrl+F came from.
    QTest::keyClick(champ(premiere), Qt::Key_Return);
    QCOMPARE(fenetres().saisie()->donnees()->Recordset().valeur(ColLibelle), QStringLiteral("Réunion d'équipe"));
}

void TestRechercheFenetre::basPuisEntreeEtEchap()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmSem *planner = fenetres().afficherSemainier();
    QPointer<FrmRecherche> recherche = ctrlF(planner);
    // The word stands in the place, not in the label, so this covers another searched column. The
    // upcoming row of February comes first and the past one of November second.
    taper(recherche, QStringLiteral("cabinet"));
    QTest::keyClick(champ(recherche), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), liste(recherche));
    // The first Down only entered the list, on row one; this one moves to row two.
    QTest::keyClick(liste(recherche), Qt::Key_Down);
    QCOMPARE(liste(recherche)->currentItem()->text(2), QStringLiteral("Dentiste contrôle"));
    QTest::keyClick(liste(recherche), Qt::Key_Return);
    QCOMPARE(planner->premierJour(), QDate(2026, 11, 3));
    activer(recherche);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // deleteLater() takes effect only once control is back in an event loop. Sending the deferred
    // deletions by hand makes the window disappear now, so the two checks below can be made at
    // once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!recherche);
    // The shared entry must be emptied along with the window, or the next Ctrl+F would reach a
    // destroyed object.
    QVERIFY(!fenetres().recherche());
    // The next Ctrl+F makes a new one, empty.
    FrmRecherche *nouvelle = ctrlF(planner);
    QVERIFY(nouvelle);
    QCOMPARE(champ(nouvelle)->text(), QString());
}

void TestRechercheFenetre::suitLesEcrituresDAilleurs()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmXOL *saisie = fenetres().afficherSaisie();
    FrmRecherche *recherche = ctrlF(saisie);
    taper(recherche, QStringLiteral("dent"));
    QCOMPARE(libelles(recherche), (QStringList{"Dentiste", "Dentiste contrôle"}));
    // Another program (the sqlite3 command) adds, changes, deletes.
    QProcess sqlite;
    // Needs the sqlite3 command on the machine. Both statements travel as one argument and run in
    // a separate process, so no signal of this program announces them.
    sqlite.start(QStringLiteral("sqlite3"),
                 {livre.carnet.chemin(),
                  QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-20', '08:00:00', 'Dentiste urgence');"
                                 "UPDATE RendezVous SET \"Libellé\" = 'Orthodontiste' WHERE \"Libellé\" = 'Dentiste contrôle'")});
    QVERIFY(sqlite.waitForFinished());
    QCOMPARE(sqlite.exitCode(), 0);
    // Polls, since the window learns of the outside write only after a while. The new row of 20
    // December comes before the one of February, and "Orthodontiste" has no word beginning with
    // "dent", so it leaves the list.
    QTRY_COMPARE(libelles(recherche), (QStringList{"Dentiste urgence", "Dentiste"}));
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("2 rendez-vous trouvés"));
    // This program: a write through its book's connection (as a window saves).
    {
        // The block closes the transaction and the connection before the list is examined.
        auto connexion = Connexion::ouvrir(livre.carnet.chemin());
        Connexion::Transaction transaction(*connexion);
        QSqlQuery requete = connexion->preparer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Dentiste'"));
        Connexion::executer(requete);
        transaction.valider();
    }
    QTRY_COMPARE(libelles(recherche), QStringList{"Dentiste urgence"});
    // One result takes the singular.
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("1 rendez-vous trouvé"));
    // Refreshing the list leaves the typed text alone.
    QCOMPARE(champ(recherche)->text(), QStringLiteral("dent"));
}

void TestRechercheFenetre::indexAbimeParUnAutreProgrammeRefait()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmXOL *saisie = fenetres().afficherSaisie();
    FrmRecherche *recherche = ctrlF(saisie);
    taper(recherche, QStringLiteral("dent"));
    QCOMPARE(libelles(recherche), (QStringList{"Dentiste", "Dentiste contrôle"}));
    // Another program drops the index's triggers, then writes without them.
    QProcess sqlite;
    // Without these triggers the added row is absent from the index and the changed row keeps its
    // old label there. The expected list is nevertheless the one of the previous test, which is
    // possible only if the index is brought back in line with the table.
    sqlite.start(QStringLiteral("sqlite3"),
                 {livre.carnet.chemin(),
                  QStringLiteral("DROP TRIGGER \"RendezVous recherche ajout\";"
                                 "DROP TRIGGER \"RendezVous recherche modification\";"
                                 "INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-20', '08:00:00', 'Dentiste urgence');"
                                 "UPDATE RendezVous SET \"Libellé\" = 'Orthodontiste' WHERE \"Libellé\" = 'Dentiste contrôle'")});
    QVERIFY(sqlite.waitForFinished());
    QCOMPARE(sqlite.exitCode(), 0);
    QTRY_COMPARE(libelles(recherche), (QStringList{"Dentiste urgence", "Dentiste"}));
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("2 rendez-vous trouvés"));
    // The triggers are back: this program's own writes are found too.
    {
        auto connexion = Connexion::ouvrir(livre.carnet.chemin());
        Connexion::Transaction transaction(*connexion);
        QSqlQuery requete = connexion->preparer(
            QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Dentiste bis' WHERE \"Libellé\" = 'Orthodontiste'"));
        Connexion::executer(requete);
        transaction.valider();
    }
    // "Dentiste bis" is the row of 3 November under its third label, hence last, as a past
    // appointment.
    QTRY_COMPARE(libelles(recherche), (QStringList{"Dentiste urgence", "Dentiste", "Dentiste bis"}));
}

void TestRechercheFenetre::motCourtCompteApresLaListe()
{
    // One letter matches a third of this book: the list comes first, the
    // count just after, unless another key comes first.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QVERIFY(creerCarnet(chemin, 3000, Aujourdhui));
    HorlogeTest::fixerDateReelle(Aujourdhui);
    // The date is shared by the whole process, so the guard resets it on every way out, including
    // the early return of a failed check.
    const auto finDuJour = qScopeGuard([] { HorlogeTest::fixerDateReelle({}); });
    fenetres().definirCarnet(chemin);
    FrmRecherche *recherche = ctrlF(fenetres().afficherSemainier());
    QVERIFY(recherche);
    taper(recherche, QStringLiteral("r"));
    QCOMPARE(liste(recherche)->topLevelItemCount(), FrmRecherche::NombreAffiche);
    // Compared once and without polling, because this wording lasts only until the count arrives.
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("Les 200 premiers rendez-vous trouvés affichés"));
    // The expected total is asked of the book through a separate connection, so it need not be
    // written here as a fixed number.
    const qint64 tous = Recherche(Connexion::ouvrir(chemin)).compter(QStringLiteral("r"));
    // With 200 matches or fewer nothing would be cut off, and the wording below would not apply.
    QVERIFY(tous > 200);
    QTRY_COMPARE(nombre(recherche)->text(), QStringLiteral("%1 rendez-vous trouvés, les 200 premiers affichés")
                                                .arg(francais().toString(tous)));
    // A longer word replaces it before its count comes: the old count never shows.
    taper(recherche, QStringLiteral("ue"));
    // The field held "r", so it now reads "rue".
    const qint64 rue = Recherche(Connexion::ouvrir(chemin)).compter(QStringLiteral("rue"));
    QCOMPARE(nombre(recherche)->text(), rue > 200 ? QStringLiteral("%1 rendez-vous trouvés, les 200 premiers affichés")
                                                        .arg(francais().toString(rue))
                                                  : QStringLiteral("%1 rendez-vous trouvés").arg(rue));
    // Leaves time for a late count of "r" to arrive and wrongly replace the newer one.
    QTest::qWait(50);
    // The space after the number keeps a larger total that merely begins with the same digits from
    // being taken for the old one.
    QVERIFY(!nombre(recherche)->text().startsWith(francais().toString(tous) + QLatin1Char(' ')));
}

void TestRechercheFenetre::nomsAccessibles()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    FrmRecherche *recherche = ctrlF(fenetres().afficherSemainier());
    QCOMPARE(champ(recherche)->accessibleName(), QStringLiteral("Texte recherché"));
    QCOMPARE(liste(recherche)->accessibleName(), QStringLiteral("Rendez-vous trouvés"));
    QCOMPARE(nombre(recherche)->accessibleName(), QStringLiteral("Nombre de rendez-vous trouvés"));
    for (QWidget *w : recherche->findChildren<QWidget *>()) {
        // findChildren() also returns the inner parts of the list and of other widgets; the parent
        // test keeps just the window's direct children, and of these the visible ones that can
        // take the focus.
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->parentWidget() == recherche)
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

// A weekly meeting of two years' rows is one line, at its next Tuesday, and says how it repeats.
void TestRechercheFenetre::serieListeeUneFoisEnMots()
{
    CarnetDesFenetres livre(Aujourdhui, carnetDeTest());
    Repetition::Regle mardis;
    mardis.rrule = "FREQ=WEEKLY;BYDAY=TU";
    // A Tuesday six weeks before today, so the series has both past and coming dates.
    mardis.jour = QDate(2026, 11, 3);
    mardis.heure = QTime(17, 0);
    SeriesCarnet(Connexion::ouvrir(livre.carnet.chemin()))
        .creer(mardis, {QStringLiteral("Point d'équipe"), QStringLiteral("Salle 2"), {}, {}}, Aujourdhui);
    FrmSem *planner = fenetres().afficherSemainier();
    FrmRecherche *recherche = ctrlF(planner);
    QVERIFY(recherche);
    taper(recherche, QStringLiteral("equipe"));
    // "equipe" is found after an apostrophe and without its accent. Both lines fall on 15
    // December, and 09:00 comes before 17:00.
    QCOMPARE(libelles(recherche), (QStringList{"Réunion d'équipe", "Point d'équipe (chaque mardi)"}));
    // The first Tuesday from Monday 14 December on. The earlier ones, 3 November to 8 December,
    // bring no lines of their own.
    QCOMPARE(liste(recherche)->topLevelItem(1)->text(0), QStringLiteral("mardi 15/12/26"));
    QCOMPARE(liste(recherche)->topLevelItem(1)->text(1), QStringLiteral("17:00–18:00"));
    // The series counts as one appointment, like its single line.
    QCOMPARE(nombre(recherche)->text(), QStringLiteral("2 rendez-vous trouvés"));
}

void TestRechercheFenetre::debutEtFinDeChaqueLigne_data()
{
    // The 13th of January 2027 is a Wednesday.
    QTest::addColumn<QString>("heure");  // null: no time, a day-long appointment
    // In minutes, so 1440 is one day.
    QTest::addColumn<int>("duree");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("30 minutes") << "10:00:00" << 30 << "10:00–10:30";
    QTest::newRow("3 heures") << "10:00:00" << 180 << "10:00–13:00";
    // With no length there is no end to show, and no dash either.
    QTest::newRow("sans durée") << "10:00:00" << 0 << "10:00";
    QTest::newRow("journée entière") << QString() << 1440 << "";
    // 4320 minutes are three days, 13, 14 and 15 January. The last day covered is named, not the
    // 16th on which the span ends.
    QTest::newRow("trois jours") << QString() << 4320 << "jusqu'au ven. 15/01";
    // A start at midnight with a full day's length reads like an appointment without a time: the
    // column stays empty.
    QTest::newRow("journée importée, à minuit") << "00:00:00" << 1440 << "";
    // 23:00 plus 120 minutes is 01:00 on the 14th, so the end has to carry its day.
    QTest::newRow("après minuit") << "23:00:00" << 120 << "23:00–jeu. 14/01 01:00";
}

// Each line's start and end, from the length the book holds; one too long
// for its column is whole in its tip.
void TestRechercheFenetre::debutEtFinDeChaqueLigne()
{
    QFETCH(QString, heure);
    QFETCH(int, duree);
    QFETCH(QString, attendu);
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-13", heure, "Colloque", "Amphi"}});
    // No WHERE is needed, as the book holds a single row. The length is set before any window is
    // opened, so the first search already sees it.
    livre.carnet.executer(QStringLiteral("UPDATE RendezVous SET Duree = %1").arg(duree));
    FrmRecherche *recherche = ctrlF(fenetres().afficherSemainier());
    QVERIFY(recherche);
    taper(recherche, QStringLiteral("colloque"));
    QCOMPARE(libelles(recherche), QStringList{"Colloque"});
    const QTreeWidgetItem *ligne = liste(recherche)->topLevelItem(0);
    QCOMPARE(ligne->text(0), QStringLiteral("mercredi 13/01/27"));
    QCOMPARE(ligne->text(1), attendu);
    // The tip repeats the column's text in every case, the empty one included.
    QCOMPARE(ligne->toolTip(1), attendu);
    // Start and end on one day fit their column whole.
    if (!attendu.contains(QLatin1Char('/')))
        QVERIFY(liste(recherche)->fontMetrics().horizontalAdvance(attendu) < liste(recherche)->columnWidth(1));
}

// Builds the QApplication these windows need and runs every slot. The .moc file is included below
// because the Q_OBJECT class is declared in a source file, and it has to come after that class.
QTEST_MAIN(TestRechercheFenetre)
#include "test_recherche_fenetre.moc"
