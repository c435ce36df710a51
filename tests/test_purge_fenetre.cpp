// SPDX-License-Identifier: GPL-3.0-or-later
// The purge frames of the real entry window: the lists, the choice handlers and
// their warning, the enabling of the two commands, the confirmation and result
// texts word for word, and the grid hidden and shown again.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "purge/cadrespurge.h"
#include "store/champs.h"
#include "store/horloge.h"
#include "store/recherche.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The warning choixEtControle expects word for word, with its title, icon and single Ok button,
// when a choice is made while a typed day or year is out of range.
const QString avertissement = QStringLiteral(
    "Erreur de sélection de date. Merci de vérifier les critères de suppression de rendez-vous.");

// The shown date of a selector: "dd/mm/yy".
QString resultatDate(const QStringList &textes)
{
    // The months as the drop-downs spell them, without accents ("Fevrier", "Aout"). The place in
    // the list gives the number, so the order matters; a spelling not found here gives indexOf -1
    // and the month "00".
    static const QStringList mois{"Janvier", "Fevrier", "Mars", "Avril", "Mai", "Juin", "Juillet",
                                  "Aout", "Septembre", "Octobre", "Novembre", "Decembre"};
    // {"15", "Mars", "00"}: "Mars" is at index 2, plus 1 is 3, padded to two digits, which gives
    // "15/03/00".
    return QStringLiteral("%1/%2/%3").arg(textes[0]).arg(mois.indexOf(textes[1]) + 1, 2, 10, QLatin1Char('0'))
        .arg(textes[2]);
}

} // namespace

// Most tests follow one path: ouvrir makes a book and shows the entry window on it, choisir, taper
// or selecteur fill the date lists, a click runs a purge, and the test compares the recorded
// boxes, the rows left in the book and the state of the window. Tests that need special rows build
// m_carnet themselves and repeat the steps of ouvrir.
class TestPurgeFenetre : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each of its data rows, so a row
    // starts with its own recorder and without the archives of the row before it.
    void init();
    void cleanup();

    void listesAuChargement();
    void choixEtControle_data();
    void choixEtControle();
    void texteTapeEtEntreeNeChoisitRien_data();
    void texteTapeEtEntreeNeChoisitRien();
    void texteTapeResteTel_data();
    void texteTapeResteTel();
    void purgeAvant_data();
    void purgeAvant();
    void purgeAvantNonNeSupprimeRien();
    void purgeAnnuleeParSonArchive();
    void purgeAvantFenetreOccupeePendantLaQuestionEtLaSuppression_data();
    void purgeAvantFenetreOccupeePendantLaQuestionEtLaSuppression();
    void purgeEntreNonCacheLaGrille300ms();
    void purgeAvantDateInexistante();
    void purgeEntre_data();
    void purgeEntre();
    void purgeEntreDateInexistante();
    void carnetVide_data();
    void carnetVide();
    void tabulationAuTraversDesCadres_data();
    void tabulationAuTraversDesCadres();
    void anneesApres2029GardeesParLaPurge();
    void purgeArchiveeRestauree_data();
    void purgeArchiveeRestauree();
    void restaurationGardeLesChangements();
    void restaurationMontreeDansLaFenetreOuverte();
    void archiveImpossibleNeSupprimeRien_data();
    void archiveImpossibleNeSupprimeRien();
    void rechercheApresPurge_data();
    void rechercheApresPurge();
    void avancementDUnePurgeLongue_data();
    void avancementDUnePurgeLongue();

private:
    // One appointment for each "yyyy-MM-dd" day; an empty list opens the window on a book with no
    // appointment.
    FrmXOL *ouvrir(const QStringList &jours);
    // Combo1 to Combo9 are three selectors of day, month and year: 1 to 3 hold the limit of the
    // "before" purge, 4 to 6 and 7 to 9 the two bounds of the "between" purge.
    QComboBox *liste(int n) { return m_fenetre->findChild<QComboBox *>(QStringLiteral("Combo%1").arg(n)); }
    // findChild gives null for a name the window lacks, and the callers use the result directly: a
    // renamed button must be renamed here too.
    QPushButton *bouton(const char *nom) { return m_fenetre->findChild<QPushButton *>(nom); }
    // A choice in a list, as the user makes it in its drop-down.
    void donnerFocus(int n);
    void choisir(int n, const QString &texte);
    // Replaces the text of a list from the keyboard without choosing an item; an empty text leaves
    // the field empty.
    void taper(int n, const QString &texte);
    // Writes the three texts of the selector whose first list is premier, without going through
    // the drop-downs. This is no choice by the user, so tests that use it enable the command by
    // hand or add a choisir on the year list.
    void selecteur(int premier, const QString &jour, const QString &mois, const QString &annee);
    void purgerAvant2000(const QString &commande);

    // The book must outlive the window that shows it: cleanup closes the windows before resetting
    // it.
    std::unique_ptr<CarnetTest> m_carnet;
    // Records the message boxes in demandes and answers them from reponses. With nothing queued
    // the tests count on the purge going through, as if Yes had been clicked.
    std::unique_ptr<Enregistreur> m_boites;
    // The windows belong to fenetres(), not to the test; a QPointer turns null by itself when the
    // window is destroyed.
    QPointer<FrmXOL> m_fenetre;
    // ouvrir moves the whole process into the book's folder; cleanup comes back here before that
    // book goes.
    QString m_dossierInitial;
};

void TestPurgeFenetre::init()
{
    // Each test starts with no archive.
    QDir(ArchivePurge::dossier()).removeRecursively();
    // removeRecursively deals with a folder. The "archive impossible" row of rechercheApresPurge
    // leaves a plain file at the same path, which has to be removed as a file or the next tests
    // could not archive.
    QFile::remove(ArchivePurge::dossier());
    HorlogeTest::fixerDateReelle(QDate(2026, 12, 13));
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
}

void TestPurgeFenetre::cleanup()
{
    // The order counts: windows first, while their book and the box recorder still exist, then the
    // working directory out of the book's folder, then the book and the recorder.
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    HorlogeTest::fixerDateReelle({});
}

FrmXOL *TestPurgeFenetre::ouvrir(const QStringList &jours)
{
    m_carnet = std::make_unique<CarnetTest>(rendezVous(jours));
    // Nothing else here tells the window which book to show, so the directory is changed before
    // afficherSaisie.
    QDir::setCurrent(m_carnet->dossier());
    m_fenetre = fenetres().afficherSaisie();
    QTest::qWait(350);  // the load's own timers
    // Boxes shown while loading are dropped, so that demandes[0] is the first box caused by the
    // test's own actions.
    m_boites->vider();
    return m_fenetre;
}

void TestPurgeFenetre::donnerFocus(int n)
{
    // A click in the list's field, in the active window, as the user gives it the focus.
    QComboBox *l = liste(n);
    // Qt gives keyboard focus to a widget of the active window, so the window is activated and
    // waited for before the click.
    QApplication::setActiveWindow(m_fenetre);
    QVERIFY(QTest::qWaitForWindowActive(m_fenetre));
    // Four pixels from the left edge and at mid height: inside the text, away from the drop-down
    // arrow, so the list does not open.
    QTest::mouseClick(l->lineEdit(), Qt::LeftButton, {}, QPoint(4, l->lineEdit()->height() / 2));
    // The line edit of an editable combo box has the box as its focus proxy, so the focus is
    // looked for on the box.
    QVERIFY2(l->hasFocus(), qPrintable(l->objectName()));
}

void TestPurgeFenetre::choisir(int n, const QString &texte)
{
    // The drop-down opened with F4, the item reached with the arrows, Enter.
    QComboBox *l = liste(n);
    // findText gives -1 for a missing item, which would otherwise mean no Down key and a silent
    // choice of the first item. A failed QVERIFY leaves this helper alone: the calling test is
    // marked failed but goes on.
    const int index = l->findText(texte);
    QVERIFY2(index >= 0, qPrintable(texte));
    donnerFocus(n);
    // F4 goes to whatever widget has the focus, hence donnerFocus just before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QTRY_VERIFY(l->view()->isVisible());
    // The drop-down opens on the current item, so Home brings the highlight to item 0 and the Down
    // keys then count from a known place. In a year list "99" is item 0 and takes no Down, "00" is
    // item 1 and takes one.
    QTest::keyClick(l->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(l->view(), Qt::Key_Down);
    // Enter on the item already shown still counts as a choice: the lists load on "00", and
    // choosing "00" in Combo3 or Combo9 is what enables the command in several tests.
    QTest::keyClick(l->view(), Qt::Key_Return);
    QTRY_VERIFY(!l->view()->isVisible());
    QCOMPARE(l->currentText(), texte);
}

void TestPurgeFenetre::taper(int n, const QString &texte)
{
    donnerFocus(n);
    // Select all, then Delete, rather than typing over the selection: with an empty text, as in
    // the step "t1=", no key follows and the field must still end up empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // Real key presses, one a character, so that completion or validation in the field would show
    // itself as it does for a user; selecteur skips this.
    QTest::keyClicks(QApplication::focusWidget(), texte);
}

void TestPurgeFenetre::purgerAvant2000(const QString &commande)
{
    // Before 01/01/00, or strictly between 01/01/99 and 01/01/00, chosen in
    // the year lists; then the command, answered Yes.
    if (commande == QLatin1String("cmdAnterieur")) {
        // Day and month are left alone: the lists load on "01" and "Janvier", which makes the
        // limit 01/01/00.
        choisir(3, "00");
    } else {
        // Same for Combo4, 5, 7 and 8, still on 01 Janvier. The year of Combo9 comes last because
        // that choice enables cmdCompris.
        choisir(6, "99");
        choisir(9, "00");
    }
    QTest::mouseClick(bouton(qPrintable(commande)), Qt::LeftButton);
}

void TestPurgeFenetre::selecteur(int premier, const QString &jour, const QString &mois, const QString &annee)
{
    // setEditText changes the shown text alone; the purge reads this text when its command is
    // clicked, even if it makes no real date.
    liste(premier)->setEditText(jour);
    liste(premier + 1)->setEditText(mois);
    liste(premier + 2)->setEditText(annee);
}

void TestPurgeFenetre::listesAuChargement()
{
    ouvrir({"2000-01-01"});
    // Both commands start disabled although the lists already show a complete date: a year has to
    // be chosen, not just displayed.
    QVERIFY(!bouton("cmdAnterieur")->isEnabled());
    QVERIFY(!bouton("cmdCompris")->isEnabled());
    for (int n = 1; n <= 9; ++n) {
        // The kind of list: 0 day, 1 month, 2 year. Combo5 gives (5 - 1) % 3 = 1, so "Janvier" at
        // load and 12 items.
        const int sorte = (n - 1) % 3;
        QCOMPARE(liste(n)->currentText(), QStringList({"01", "Janvier", "00"})[sorte]);
        QCOMPARE(liste(n)->count(), QList<int>({31, 12, 31})[sorte]);
    }
    // The year list starts with "99" and goes on with "00", so an item's index is not its year.
    QCOMPARE(liste(3)->itemText(0), QStringLiteral("99"));
    QCOMPARE(liste(3)->itemText(1), QStringLiteral("00"));
    QCOMPARE(liste(5)->itemText(7), QStringLiteral("Aout"));
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestPurgeFenetre::choixEtControle_data()
{
    // Steps: "c<n>=<text>" chooses, "t<n>=<text>" types.
    QTest::addColumn<QStringList>("etapes");
    // How many warnings the steps must raise in all; the two columns after it say whether
    // cmdAnterieur and cmdCompris are enabled once the last step is done.
    QTest::addColumn<int>("avertissements");
    QTest::addColumn<bool>("anterieur");
    QTest::addColumn<bool>("compris");
    // A day alone raises nothing and enables nothing; the next row adds the year, and the command
    // opens.
    QTest::newRow("15 sans année choisie") << QStringList{"c1=15"} << 0 << false << false;
    QTest::newRow("15 puis 05") << QStringList{"c1=15", "c3=05"} << 0 << true << false;
    QTest::newRow("99") << QStringList{"c3=99"} << 0 << true << false;
    // The two year choices enable both commands. Typing 32 goes unnoticed until the choice of
    // "Mars" tests the three fields; then one warning appears and both commands are disabled.
    QTest::newRow("32 tapé") << QStringList{"c9=05", "c3=05", "t1=32", "c2=Mars"} << 1 << false << false;
    QTest::newRow("0 tapé") << QStringList{"c3=05", "t1=0", "c2=Mars"} << 1 << false << false;
    QTest::newRow("jour vidé") << QStringList{"c3=05", "t1=", "c2=Mars"} << 1 << false << false;
    QTest::newRow("30 comme année") << QStringList{"t3=30", "c1=02"} << 1 << false << false;
    // 31 and Fevrier are each within their own list, so no warning: the lists are not tested
    // against one another here. The purge itself refuses such a date, see
    // purgeEntreDateInexistante.
    QTest::newRow("31 Fevrier") << QStringList{"c5=Fevrier", "c4=31"} << 0 << false << false;
    // The year of the lower bound does not open cmdCompris; the year of the upper bound does, as
    // the next row shows.
    QTest::newRow("année de Combo6") << QStringList{"c6=05"} << 0 << false << false;
    QTest::newRow("année de Combo9") << QStringList{"c9=05"} << 0 << false << true;
    // The commands fall together: the bad day is in the "between" frame, yet cmdAnterieur, enabled
    // by the first step, is disabled too.
    QTest::newRow("échec du cadre 2") << QStringList{"c3=05", "t4=40", "c5=Mai"} << 1 << false << false;
    // No choice follows the typed 45, so nothing tests it and the command stays enabled.
    // purgeAvantDateInexistante clicks in that very state.
    QTest::newRow("45 tapé après") << QStringList{"c3=05", "t1=45"} << 0 << true << false;
    // After the warning, choosing a correct day raises no second box but does not reopen the
    // command: the year has to be chosen again.
    QTest::newRow("correction sans sa liste d'année") << QStringList{"c3=05", "t1=32", "c2=Mars", "c1=03"}
                                                      << 1 << false << false;
}

void TestPurgeFenetre::choixEtControle()
{
    QFETCH(QStringList, etapes);
    QFETCH(int, avertissements);
    QFETCH(bool, anterieur);
    QFETCH(bool, compris);
    ouvrir({"2000-01-01"});
    for (const QString &etape : etapes) {
        // "c3=05" gives n = 3 and the text "05"; "t1=" gives an empty text. One digit is enough
        // for nine lists.
        const int n = etape.mid(1, 1).toInt();
        const QString texte = etape.section('=', 1);
        if (etape.startsWith('c'))
            choisir(n, texte);
        else
            taper(n, texte);
    }
    // Compared after all the steps, so a warning repeated by a later step would be counted as
    // well.
    QCOMPARE(m_boites->demandes.size(), avertissements);
    for (const auto &d : m_boites->demandes) {
        QCOMPARE(d.texte, avertissement);
        QCOMPARE(d.titre, QStringLiteral("ATTENTION"));
        QCOMPARE(d.icone, Messages::Exclamation);
        QCOMPARE(d.boutons, Messages::Ok);
    }
    QCOMPARE(bouton("cmdAnterieur")->isEnabled(), anterieur);
    QCOMPARE(bouton("cmdCompris")->isEnabled(), compris);
}

void TestPurgeFenetre::texteTapeEtEntreeNeChoisitRien_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("texte");
    // The item count must not move: by default Qt adds the text typed in an editable combo box to
    // its list when Enter is pressed.
    QTest::addColumn<int>("items");
    QTest::newRow("jour hors de la liste") << 1 << "45" << 31;
    // A text that is in the list is the harder case: Qt can take it for the matching item on Enter
    // or on loss of focus, and report a choice nobody made.
    QTest::newRow("jour de la liste") << 7 << "15" << 31;
    QTest::newRow("mois inconnu") << 2 << "Brumaire" << 12;
    QTest::newRow("mois de la liste") << 5 << "Mars" << 12;
    QTest::newRow("année hors de la liste") << 3 << "45" << 31;
    // A choice of "05" here would enable "Supprimer...".
    QTest::newRow("année de la liste") << 3 << "05" << 31;
    QTest::newRow("année du second cadre") << 9 << "07" << 31;
}

void TestPurgeFenetre::texteTapeEtEntreeNeChoisitRien()
{
    QFETCH(int, n);
    QFETCH(QString, texte);
    QFETCH(int, items);
    ouvrir({"2000-01-01"});
    taper(n, texte);
    // Enter, then the focus given to another list: each would be a choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Any list but the one under test: Combo2 when n is 1, Combo1 otherwise.
    donnerFocus(n == 1 ? 2 : 1);
    QCOMPARE(liste(n)->currentText(), texte);
    QCOMPARE(liste(n)->count(), items);
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
    QVERIFY(!bouton("cmdAnterieur")->isEnabled());
    QVERIFY(!bouton("cmdCompris")->isEnabled());
    // These fields are filled by a choice, so empty strings prove that no choice handler ran,
    // beyond the commands staying disabled.
    QVERIFY(m_fenetre->purges()->JourSelection.isEmpty());
    QVERIFY(m_fenetre->purges()->AnneeSelection.isEmpty());
}

void TestPurgeFenetre::texteTapeResteTel_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("texte");
    // Each text is the beginning of an item ("0" of "01", "f" of "Fevrier", "9" of "99"), which
    // the default completion of an editable combo box would finish in the field.
    QTest::newRow("0 dans un jour") << 1 << "0";
    QTest::newRow("3 dans un jour") << 4 << "3";
    QTest::newRow("f dans un mois") << 2 << "f";
    QTest::newRow("ma dans un mois") << 8 << "ma";
    QTest::newRow("2 dans une année") << 3 << "2";
    QTest::newRow("9 dans une année") << 6 << "9";
}

// The other list chosen belongs to the same selector: from a day (n % 3 is 1) the month after it,
// from a month the day before it, from a year the month before it. A day list gets "01", a month
// list "Mars".
void TestPurgeFenetre::texteTapeResteTel()
{
    QFETCH(int, n);
    QFETCH(QString, texte);
    ouvrir({"2000-01-01"});
    taper(n, texte);
    QCOMPARE(liste(n)->currentText(), texte);
    // Inline completion leaves the part it added selected; no selection means nothing was added
    // behind the typed text.
    QCOMPARE(liste(n)->lineEdit()->selectedText(), QString());
    // Choosing another list's item then tests the typed text, not a completed one.
    choisir(n % 3 == 1 ? n + 1 : n - 1, n % 3 == 2 ? "01" : "Mars");
    // A choice in the first frame copies its three shown texts, typed ones included. For n = 1
    // with "0" typed and "Mars" chosen, the three fields together read "0Mars00".
    if (n <= 3)
        QCOMPARE(m_fenetre->purges()->JourSelection + m_fenetre->purges()->MoisSelection
                     + m_fenetre->purges()->AnneeSelection,
                 liste(1)->currentText() + liste(2)->currentText() + liste(3)->currentText());
    QCOMPARE(liste(n)->currentText(), texte);
}

void TestPurgeFenetre::purgeAvant_data()
{
    QTest::addColumn<QStringList>("jours");
    QTest::addColumn<QStringList>("limite");
    QTest::addColumn<QString>("resultat");
    QTest::addColumn<int>("restants");
    // Added to the result when every appointment matched the purge and one was kept back.
    const QString ligne = QStringLiteral("\r\nUne ligne est conservée pour securiser la base de donnée.");
    // A book with one appointment keeps it, even though it is before the limit; the question is
    // still asked first.
    QTest::newRow("un seul") << QStringList{"1990-01-01"} << QStringList{"01", "Janvier", "00"}
                             << "Pas de suppression si une seule donnée restante." << 1;
    // All three are before the limit, but one stays so that the book is not emptied: 3 - 1 = 2
    // deleted.
    QTest::newRow("trois avant") << QStringList{"1999-01-01", "1999-02-01", "1999-03-01"}
                                 << QStringList{"01", "Janvier", "00"}
                                 << "2 rendez-vous antérieurs au 01/01/00 et supprimés." + ligne << 1;
    // The limit is excluded: the appointment of 15/03/00 itself stays, with the one of the 16th.
    QTest::newRow("un avant, deux après") << QStringList{"1999-06-01", "2000-03-15", "2000-03-16"}
                                          << QStringList{"15", "Mars", "00"}
                                          << "1 rendez-vous antérieurs au 15/03/00 et supprimés." << 2;
    QTest::newRow("aucun avant") << QStringList{"2000-03-15", "2001-01-01"} << QStringList{"15", "Mars", "00"}
                                 << "Pas de rendez-vous antérieurs au 15/03/00.\r\nAucun rendez-vous supprimé." << 2;
    // "99" is read as 1999, not 2099: 31/12/1998 goes, 01/01/1999 is the limit and stays.
    QTest::newRow("limite 99") << QStringList{"1998-12-31", "1999-01-01", "1999-06-01"}
                               << QStringList{"01", "Janvier", "99"}
                               << "1 rendez-vous antérieurs au 01/01/99 et supprimés." << 2;
}

void TestPurgeFenetre::purgeAvant()
{
    QFETCH(QStringList, jours);
    QFETCH(QStringList, limite);
    QFETCH(QString, resultat);
    QFETCH(int, restants);
    ouvrir(jours);
    selecteur(1, limite[0], limite[1], limite[2]);
    // selecteur makes no choice, so the command is still disabled and a click would do nothing.
    bouton("cmdAnterieur")->setEnabled(true);
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    // The question, then the result. The recorder answers the question by itself, as no answer is
    // queued.
    QCOMPARE(m_boites->demandes.size(), 2);
    const auto &question = m_boites->demandes[0];
    const QString prefixe = QStringLiteral("Vous êtes sur le point de supprimer tous les rendez-vous antérieurs au ");
    QVERIFY2(question.texte.startsWith(prefixe), qPrintable(question.texte));
    QCOMPARE(question.texte.mid(prefixe.size()), resultatDate(limite) + QStringLiteral(".\r\nContinuer?"));
    QCOMPARE(question.titre, QStringLiteral("ATTENTION"));
    QCOMPARE(question.boutons, Messages::OuiNon);
    QCOMPARE(question.icone, Messages::Critique);
    QCOMPARE(m_boites->demandes[1].texte, resultat);
    QCOMPARE(m_boites->demandes[1].titre, QStringLiteral("INFORMATION"));
    QCOMPARE(m_carnet->nombre(), restants);
    QVERIFY(m_fenetre->isEnabled());
    QVERIFY(bouton("cmdAnterieur")->isEnabled());  // ready for another run
    // The grid catches up after the click has returned, hence the retries; the book itself is
    // already right one check earlier.
    QTRY_COMPARE(m_fenetre->findChild<QTableView *>("DBGrid1")->model()->rowCount(), restants);
    QTRY_COMPARE(m_fenetre->donnees()->Recordset().AbsolutePosition(), 0);
}

// A purge is a step of the book's history: Ctrl+Z in the entry window puts
// its archive back, saying so, every row with its fields; it is not redone.
void TestPurgeFenetre::purgeAnnuleeParSonArchive()
{
    ouvrir({"1999-01-01", "1999-02-01", "1999-03-01", "2001-01-01"});
    // Taken before the purge, as the reference for what Ctrl+Z must bring back.
    const QStringList avant = m_carnet->rangees();
    selecteur(1, "01", "Janvier", "00");
    bouton("cmdAnterieur")->setEnabled(true);
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    QCOMPARE(m_carnet->nombre(), 1);
    m_boites->vider();
    QTest::keyClick(m_fenetre->findChild<QTableView *>("DBGrid1"), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(m_carnet->nombre(), 4);
    // Same rows, keys apart: the archive gives them back as new rows.
    const auto sansCle = [](QStringList rangees) {
        // Drops the first field, the row's key. Sorting comes after, because with new keys the
        // rows may be listed in another order.
        for (QString &r : rangees)
            r = r.section(QLatin1Char('|'), 1);
        rangees.sort();
        return rangees;
    };
    QCOMPARE(sansCle(m_carnet->rangees()), sansCle(avant));
    // One box for the undo: it carries both the name of the step and the number of rows put back.
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes[0].texte.contains(QStringLiteral("Restauration de")), qPrintable(m_boites->textes().join('\n')));
    QVERIFY2(m_boites->demandes[0].texte.contains(QStringLiteral("3 rendez-vous remis dans le carnet")),
             qPrintable(m_boites->textes().join('\n')));
    m_boites->vider();
    QTest::keyClick(m_fenetre->findChild<QTableView *>("DBGrid1"), Qt::Key_Y, Qt::ControlModifier);
    // Ctrl+Y must leave the four rows: a redo would have deleted three of them again.
    QCOMPARE(m_carnet->nombre(), 4);
}

void TestPurgeFenetre::purgeAvantNonNeSupprimeRien()
{
    ouvrir({"1999-01-01", "1999-02-01", "2001-01-01"});
    selecteur(1, "15", "Mars", "00");
    bouton("cmdAnterieur")->setEnabled(true);
    // Queued before the click, since the box asks for its answer while the click is being handled.
    m_boites->reponses << Messages::Non;
    // Leaves the first appointment on purpose, so that the return to position 0 checked at the end
    // is a real move.
    m_fenetre->donnees()->Recordset().MoveNext();
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    QCOMPARE(m_boites->textes(),
             QStringList{"Vous êtes sur le point de supprimer tous les rendez-vous antérieurs au 15/03/00.\r\nContinuer?"});
    QCOMPARE(m_carnet->nombre(), 3);
    QVERIFY(m_fenetre->isEnabled());
    QCOMPARE(m_fenetre->cursor().shape(), Qt::ArrowCursor);
    // 300 ms later the first appointment is current again.
    QTRY_COMPARE(m_fenetre->donnees()->Recordset().AbsolutePosition(), 0);
}

void TestPurgeFenetre::purgeAvantFenetreOccupeePendantLaQuestionEtLaSuppression_data()
{
    QTest::addColumn<int>("reponse");
    // Yes gives two boxes, the question and the result; No stops after the question.
    QTest::addColumn<int>("boites");
    QTest::newRow("Oui") << int(Messages::Oui) << 2;
    QTest::newRow("Non") << int(Messages::Non) << 1;
}

void TestPurgeFenetre::purgeAvantFenetreOccupeePendantLaQuestionEtLaSuppression()
{
    QFETCH(int, reponse);
    QFETCH(int, boites);
    ouvrir({"1999-01-01", "1999-02-01", "2001-01-01"});
    selecteur(1, "15", "Mars", "00");
    bouton("cmdAnterieur")->setEnabled(true);
    // The state of the window when each box is shown: the question before the
    // walk, the result after it.
    QStringList etats;
    // This handler sees the window at the very moment a box appears, which a check after the click
    // could not do. It gives the row's answer to the Yes/No question and Ok to the result.
    Messages::installerEnregistreur([&](const Messages::Demande &demande) {
        etats << QStringLiteral("%1 %2").arg(m_fenetre->isEnabled() ? "active" : "désactivée")
                     .arg(m_fenetre->cursor().shape() == Qt::WaitCursor ? "occupée" : "libre");
        return demande.boutons == Messages::OuiNon ? Messages::Reponse(reponse) : Messages::ReponseOk;
    });
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    // The same state is expected for each box: window disabled, wait cursor. Both are undone by
    // the time the click returns, whatever the answer.
    QCOMPARE(etats, QStringList(boites, QStringLiteral("désactivée occupée")));
    QVERIFY(m_fenetre->isEnabled());
    QCOMPARE(m_fenetre->cursor().shape(), Qt::ArrowCursor);
    // Both appointments of 1999 are before 15/03/00 and go on Yes, leaving one of three; No leaves
    // all three.
    QCOMPARE(m_carnet->nombre(), reponse == Messages::Oui ? 1 : 3);
}

void TestPurgeFenetre::purgeEntreNonCacheLaGrille300ms()
{
    ouvrir({"2000-01-10", "2000-01-11", "2000-01-20"});
    selecteur(4, "10", "Janvier", "00");
    choisir(7, "20");
    // The last choice is the upper year, the one that enables cmdCompris; the lower bound can then
    // be plain text.
    choisir(9, "00");
    m_fenetre->donnees()->Recordset().MoveNext();
    m_boites->vider();
    m_boites->reponses << Messages::Non;
    auto *grille = m_fenetre->findChild<QTableView *>("DBGrid1");
    QVERIFY(grille->isVisible());
    QTest::mouseClick(bouton("cmdCompris"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    QCOMPARE(m_carnet->nombre(), 3);
    // Hidden at once, shown again by the 300 ms timer, on the first appointment.
    QVERIFY(!grille->isVisible());
    // Active with a 300 ms interval right after the click: this timer, not the click, brings the
    // grid back.
    auto *minuterie = m_fenetre->findChild<QTimer *>("Timer4");
    QVERIFY(minuterie->isActive());
    QCOMPARE(minuterie->interval(), 300);
    QTRY_VERIFY(grille->isVisible());
    QCOMPARE(m_fenetre->donnees()->Recordset().AbsolutePosition(), 0);
}

void TestPurgeFenetre::purgeAvantDateInexistante()
{
    ouvrir({"1999-01-01", "1999-02-01"});
    // A real choice enables the command. The texts set later by selecteur do not test the date
    // again, so the click reaches the purge with an impossible one.
    choisir(3, "00");
    QVERIFY(bouton("cmdAnterieur")->isEnabled());
    // A day typed after the command was enabled, or one the month lacks.
    for (const QStringList &date : {QStringList{"31", "Fevrier", "00"}, QStringList{"45", "Janvier", "00"}}) {
        m_boites->vider();
        selecteur(1, date[0], date[1], date[2]);
        QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
        // A single box, the error: the date is refused before the question is asked. The number
        // after E5 is left open by the pattern.
        QCOMPARE(m_boites->demandes.size(), 1);
        QVERIFY2(m_boites->demandes[0].texte.contains(
                     QRegularExpression("^E5 \\d+ Erreur de lecture, écriture dans la base de données\\.$")),
                 qPrintable(m_boites->demandes[0].texte));
        QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("ERREUR."));
        QCOMPARE(m_carnet->nombre(), 2);
        // Also needed by the next turn of the loop, which clicks again in the same window.
        QVERIFY(m_fenetre->isEnabled());
    }
}

void TestPurgeFenetre::purgeEntre_data()
{
    QTest::addColumn<QStringList>("jours");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("resultat");
    QTest::addColumn<int>("restants");
    // Both bounds are excluded: the 10th and the 20th stay, the 11th and the 19th go.
    QTest::newRow("bornes gardées") << QStringList{"2000-01-10", "2000-01-11", "2000-01-19", "2000-01-20"}
                                    << QStringList{"10", "Janvier", "00", "20", "Janvier", "00"}
                                    << "2 rendez-vous compris entre le 10/01/00 et le 20/01/00 et supprimés." << 2;
    // With both bounds excluded nothing lies between a date and itself, so even the appointment of
    // that day stays.
    QTest::newRow("dates égales") << QStringList{"2000-01-10", "2000-01-11"}
                                  << QStringList{"10", "Janvier", "00", "10", "Janvier", "00"}
                                  << "Aucun rendez-vous compris entre le 10/01/00 et le 10/01/00.\r\nAucun rendez-vous supprimé."
                                  << 2;
    // Reversed bounds are not swapped: 10/01/00 and 11/01/00 lie between the two dates, yet
    // nothing is deleted.
    QTest::newRow("dates inversées") << QStringList{"2000-01-10", "2000-01-11"}
                                     << QStringList{"20", "Janvier", "00", "01", "Janvier", "00"}
                                     << "Aucun rendez-vous compris entre le 20/01/00 et le 01/01/00.\r\nAucun rendez-vous supprimé."
                                     << 2;
    // All three match, so one is kept and two go. This text has no "et supprimés." before its
    // second line, unlike the one of the "before" purge.
    QTest::newRow("trois entre") << QStringList{"2000-01-02", "2000-01-03", "2000-01-04"}
                                 << QStringList{"01", "Janvier", "00", "31", "Janvier", "00"}
                                 << "2 rendez-vous compris entre le 01/01/00 et le 31/01/00\r\n"
                                    "Une ligne est conservée pour securiser la base de donnée."
                                 << 1;
    // The years cross the century: 99 is 1999 and 00 is 2000. Both ends sit on a bound and stay;
    // 05/05/1999 alone goes.
    QTest::newRow("1999") << QStringList{"1999-01-01", "1999-05-05", "2000-01-01"}
                          << QStringList{"01", "Janvier", "99", "01", "Janvier", "00"}
                          << "1 rendez-vous compris entre le 01/01/99 et le 01/01/00 et supprimés." << 2;
    QTest::newRow("un seul") << QStringList{"2000-01-05"} << QStringList{"01", "Janvier", "00", "31", "Janvier", "00"}
                             << "Pas de suppression si une seule donnée restante." << 1;
}

void TestPurgeFenetre::purgeEntre()
{
    QFETCH(QStringList, jours);
    QFETCH(QStringList, dates);
    QFETCH(QString, resultat);
    QFETCH(int, restants);
    ouvrir(jours);
    selecteur(4, dates[0], dates[1], dates[2]);
    selecteur(7, dates[3], dates[4], dates[5]);
    // The year is already shown, but selecteur only wrote it; choosing it again enables cmdCompris
    // the way a user would.
    choisir(9, dates[5]);
    QVERIFY(bouton("cmdCompris")->isEnabled());
    QTest::mouseClick(bouton("cmdCompris"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(m_boites->demandes[0].texte,
             QStringLiteral("Vous êtes sur le point de supprimer tous les rendez-vous compris\r\nentre le ")
                 + resultatDate(dates.mid(0, 3)) + QStringLiteral(" et le ") + resultatDate(dates.mid(3, 3))
                 + QStringLiteral(". Continuer?"));
    QCOMPARE(m_boites->demandes[0].icone, Messages::Critique);
    QCOMPARE(m_boites->demandes[1].texte, resultat);
    QCOMPARE(m_boites->demandes[1].titre, QStringLiteral("INFORMATION"));
    QCOMPARE(m_carnet->nombre(), restants);
    // The grid disappears and comes back 300 ms later on the first appointment.
    auto *grille = m_fenetre->findChild<QTableView *>("DBGrid1");
    // Checked without retry, straight after the click: the grid must still be hidden here, or the
    // wait that follows would prove nothing.
    QVERIFY(!grille->isVisible());
    QTRY_VERIFY(grille->isVisible());
    QCOMPARE(m_fenetre->donnees()->Recordset().AbsolutePosition(), 0);
    QVERIFY(bouton("cmdCompris")->isEnabled());
}

void TestPurgeFenetre::purgeEntreDateInexistante()
{
    ouvrir({"2000-01-10", "2000-01-11", "2000-01-12"});
    // The lower bound does not exist and the upper one does, so the single E6 box is due to the
    // lower bound.
    selecteur(4, "31", "Fevrier", "00");
    selecteur(7, "31", "Decembre", "00");
    choisir(9, "00");
    QTest::mouseClick(bouton("cmdCompris"), Qt::LeftButton);
    QCOMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes[0].texte.contains(
                 QRegularExpression("^E6 \\d+ Erreur de lecture, écriture dans la base de données\\.$")),
             qPrintable(m_boites->demandes[0].texte));
    QCOMPARE(m_carnet->nombre(), 3);
}

void TestPurgeFenetre::carnetVide_data()
{
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("code");
    QTest::newRow("avant") << "cmdAnterieur" << "E5 ";
    QTest::newRow("entre") << "cmdCompris" << "E6 ";
}

void TestPurgeFenetre::carnetVide()
{
    QFETCH(QString, commande);
    QFETCH(QString, code);
    ouvrir({});
    // A valid range from 01/01/00, as loaded, to 31/12/29, so that the "between" error comes from
    // the empty book and not from the dates. The "before" row does not use these lists.
    selecteur(7, "31", "Decembre", "29");
    auto *b = m_fenetre->findChild<QPushButton *>(commande);
    b->setEnabled(true);
    QTest::mouseClick(b, Qt::LeftButton);
    // The question is asked; the first move fails.
    QCOMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(m_boites->demandes[0].boutons, Messages::OuiNon);
    // The prefix tells the two purges apart, E5 for "before" and E6 for "between"; the number says
    // that there was no record to move to.
    QCOMPARE(m_boites->demandes[1].texte, code + QString::number(Erreur::AucunEnregistrement)
                                              + " Erreur de lecture, écriture dans la base de données.");
    QCOMPARE(m_boites->demandes[1].titre, QStringLiteral("ERREUR."));
    QTRY_VERIFY(m_fenetre->findChild<QTableView *>("DBGrid1")->isVisible());
}

void TestPurgeFenetre::tabulationAuTraversDesCadres_data()
{
    // From a list of the frames, a key pressed again and again: where the focus goes.
    QTest::addColumn<int>("depart");
    QTest::addColumn<bool>("arriere");
    QTest::addColumn<QStringList>("parcours");
    // Starts on Combo1, so the list holds the stops after it. Each command sits right after the
    // lists of its own frame.
    QTest::newRow("Tab jusqu'à la grille") << 1 << false
        << QStringList{"Combo2", "Combo3", "cmdAnterieur", "Combo4", "Combo5", "Combo6",
                       "Combo7", "Combo8", "Combo9", "cmdCompris", "DBGrid1"};
    QTest::newRow("Maj+Tab jusqu'à la remarque") << 9 << true
        << QStringList{"Combo8", "Combo7", "Combo6", "Combo5", "Combo4", "cmdAnterieur",
                       "Combo3", "Combo2", "Combo1", "Text5", "Text4"};
}

void TestPurgeFenetre::tabulationAuTraversDesCadres()
{
    QFETCH(int, depart);
    QFETCH(bool, arriere);
    QFETCH(QStringList, parcours);
    ouvrir({"2000-01-01", "2000-01-02"});
    // A year chosen in each frame opens its command to the focus.
    choisir(3, "00");
    // Tab skips a disabled button: without these two choices the commands would be missing from
    // the path.
    choisir(9, "00");
    QVERIFY(bouton("cmdAnterieur")->isEnabled());
    QVERIFY(bouton("cmdCompris")->isEnabled());
    donnerFocus(depart);
    QStringList vus;
    for (qsizetype i = 0; i < parcours.size(); ++i) {
        // The focus widget is asked for again at each turn, since the previous key moved it.
        // Shift+Tab reaches Qt as Key_Backtab with the Shift modifier.
        QTest::keyClick(QApplication::focusWidget(), arriere ? Qt::Key_Backtab : Qt::Key_Tab,
                        arriere ? Qt::ShiftModifier : Qt::NoModifier);
        vus << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(vus, parcours);
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestPurgeFenetre::anneesApres2029GardeesParLaPurge()
{
    // Appointments of 2025, 2026, 15/12/30 and 01/01/45, a purge before
    // 01 Janvier 27 chosen in the lists: 2030 and 2045 stay, in their century.
    ouvrir({"2025-06-01", "2026-03-01", "2030-12-15", "2045-01-01"});
    auto *grille = m_fenetre->findChild<QTableView *>("DBGrid1");
    QStringList montrees;
    for (int r = 0; r < grille->model()->rowCount(); ++r)
        montrees << grille->model()->index(r, ColDate).data().toString();
    // The grid shows two-digit years, which cannot tell 2045 from 1945; the century is checked at
    // the end on the four-digit dates of the book.
    QCOMPARE(montrees, (QStringList{"01/06/25", "01/03/26", "15/12/30", "01/01/45"}));
    choisir(1, "01");
    choisir(2, "Janvier");
    choisir(3, "27");
    QVERIFY(bouton("cmdAnterieur")->isEnabled());
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    // value(1) gives an empty string when there is no second box, so a missing result shows up as
    // a failed comparison.
    QCOMPARE(m_boites->textes().value(1), QStringLiteral("2 rendez-vous antérieurs au 01/01/27 et supprimés."));
    QStringList jours;
    for (const QString &ligne : m_carnet->lignes())
        jours << ligne.section('|', 0, 0);
    QCOMPARE(jours, (QStringList{"2030-12-15", "2045-01-01"}));
}

namespace {

// A book whose texts test the archive: no place, an empty remark, the blank
// telephone the entry window writes, iCalendar's own signs, line breaks,
// accents, emoji, a remark at its 150-character limit.
QList<RendezVousTest> rendezVousVaries()
{
    // Fields in order: date, time, title, place, telephone, remark. QString() is null and "" is
    // empty, and both are there since the restore must keep them apart. Five rows are of 1999; the
    // last one, of 2001, survives the purge.
    return {
        {"1999-03-01", "08:00:00", "Réunion; budget, 2027", QString(), " ", QString()},
        {"1999-04-01", "09:30:00", "Dentiste \\ « Dr Zoé »", "Cabinet, 2e étage", "06 12 34 56 78", ""},
        {"1999-05-01", "00:00:00", "", "Ελλάδα 😀", "", "Ligne 1\nLigne 2\r\nLigne 3"},
        {"1999-06-01", "23:59:00", QString(72, QChar(u'é')), QString(50, QLatin1Char('L')), "+33 (0)1 23 45 67 8",
         QString(150, QLatin1Char('r'))},
        {"1999-07-01", "12:00:00", "garde ", "  après", "  ", " rien \n "},
        {"2001-01-01", "10:00:00", "après la limite", QString(), " ", QString()},
    };
}

// What a run of xol-ical gives back: code stays at -1 when the program crashed, which no expected
// exit code equals.
struct Sortie {
    int code = -1;
    QString texte;
};

Sortie xolIcal(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(XOL_ICAL), arguments);
    p.waitForFinished(60000);
    // Standard output first, then the errors, in one text: a test finds a message whichever stream
    // it was written to.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

} // namespace

void TestPurgeFenetre::purgeArchiveeRestauree_data()
{
    QTest::addColumn<QString>("commande");
    // The end of the archive's file name, without ".ics"; the dates use dashes in place of
    // slashes, which a file name cannot hold. The next column is the same purge in words, as the
    // archive and the list of archives give it.
    QTest::addColumn<QString>("nature");
    QTest::addColumn<QString>("purge");
    QTest::newRow("avant") << "cmdAnterieur" << "avant_01-01-00" << "Supprimer les rendez-vous antérieurs au 01/01/00";
    QTest::newRow("entre") << "cmdCompris" << "entre_01-01-99_et_01-01-00"
                           << "Supprimer les rendez-vous compris entre le 01/01/99 et le 01/01/00";
}

void TestPurgeFenetre::purgeArchiveeRestauree()
{
    QFETCH(QString, commande);
    QFETCH(QString, nature);
    QFETCH(QString, purge);
    m_carnet = std::make_unique<CarnetTest>(rendezVousVaries());
    // Rows with no day or no time, as another program may write them.
    m_carnet->executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('1999-08-01', NULL, 'sans heure')"));
    // Read after the extra row is added and before the purge: seven rows, six of 1999 and one of
    // 2001.
    const QStringList avant = m_carnet->rangees();
    QDir::setCurrent(m_carnet->dossier());
    m_fenetre = fenetres().afficherSaisie();
    QTest::qWait(350);
    m_boites->vider();
    // 01/01/00, or strictly between 01/01/99 and 01/01/00: the six of 1999 go.
    purgerAvant2000(commande);
    QCOMPARE(m_boites->demandes.size(), 2);
    QVERIFY2(m_boites->demandes[1].texte.startsWith(QStringLiteral("6 rendez-vous")),
             qPrintable(m_boites->demandes[1].texte));
    // The row without a time is purged and counted like the others: 7 - 6 = 1.
    QCOMPARE(m_carnet->nombre(), 1);

    // One archive, named by the moment and the purge, naming the book.
    const QList<ArchivesPurges::Archive> archives = ArchivesPurges::lister(ArchivePurge::dossier());
    // init removed the older archives, so the one found here was written by this purge.
    QCOMPARE(archives.size(), 1);
    QVERIFY2(QFileInfo(archives[0].chemin).fileName().endsWith(QLatin1Char('_') + nature + QStringLiteral(".ics")),
             qPrintable(archives[0].chemin));
    QCOMPARE(archives[0].nombre, 6);
    QCOMPARE(archives[0].purge, purge);
    QCOMPARE(archives[0].carnet, QFileInfo(m_carnet->chemin()).absoluteFilePath());
    QVERIFY(qAbs(archives[0].moment.secsTo(QDateTime::currentDateTime())) < 60);
    fermerFenetres();

    // Listed by xol-ical, then put back: the book as it was, field for field.
    const Sortie liste = xolIcal({QStringLiteral("archives")});
    QCOMPARE(liste.code, 0);
    QVERIFY2(liste.texte.contains(purge + QLatin1Char('\t') + archives[0].carnet + QStringLiteral("\t6 rendez-vous\t")),
             qPrintable(liste.texte));
    // No archive is named, so xol-ical has to find the one of this book by itself; the second run
    // below gives the file name instead.
    const Sortie restauree = xolIcal({QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("restaurer")});
    QCOMPARE(restauree.code, 0);
    QVERIFY2(restauree.texte.contains(QStringLiteral("6 rendez-vous remis dans le carnet, 0 déjà présent(s).")),
             qPrintable(restauree.texte));
    // Whole rows are compared, key included, whereas purgeAnnuleeParSonArchive leaves the key out.
    QCOMPARE(m_carnet->rangees(), avant);
    QCOMPARE(integrite(m_carnet->chemin()), QStringLiteral("ok"));
    // Twice: nothing doubled.
    const Sortie encore = xolIcal({QStringLiteral("--carnet"), m_carnet->chemin(), QStringLiteral("restaurer"),
                                   QFileInfo(archives[0].chemin).fileName()});
    QCOMPARE(encore.code, 0);
    QVERIFY2(encore.texte.contains(QStringLiteral("0 rendez-vous remis dans le carnet, 6 déjà présent(s).")),
             qPrintable(encore.texte));
    QCOMPARE(m_carnet->rangees(), avant);
}

void TestPurgeFenetre::restaurationGardeLesChangements()
{
    ouvrir({"1999-01-01", "1999-02-01", "1999-03-01", "2001-01-01"});
    choisir(3, "00");
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    QCOMPARE(m_carnet->nombre(), 1);
    fermerFenetres();
    QVERIFY(xolIcal({"--carnet", m_carnet->chemin(), "restaurer"}).code == 0);
    // Changed after the restore, then restored again: the change stays and is named.
    m_carnet->executer(QStringLiteral("UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'ailleurs' WHERE Date = '1999-02-01'"));
    // Read after the change: the second restore must leave the book in this state, not in the one
    // archived.
    const QStringList avant = m_carnet->rangees();
    const Sortie r = xolIcal({"--carnet", m_carnet->chemin(), "restaurer"});
    QCOMPARE(r.code, 0);
    // Of the three appointments archived, two are unchanged and counted as present; the third is
    // counted apart and listed. 0 + 2 + 1 = 3.
    QVERIFY2(r.texte.contains(QStringLiteral("0 rendez-vous remis dans le carnet, 2 déjà présent(s).")), qPrintable(r.texte));
    QVERIFY2(r.texte.contains(QStringLiteral("1 rendez-vous modifié(s) depuis la suppression, gardé(s) tel(s) quel(s) :\n"
                                             "  01/02/1999 10:00 « R2 »")),
             qPrintable(r.texte));
    QCOMPARE(m_carnet->rangees(), avant);
    // Another book's archive is not this book's: nothing to restore there.
    CarnetTest autre(rendezVous({"2000-01-01"}));
    // The archive is still in the common folder, but it names the other book; nothing to restore
    // is an exit code of 1.
    const Sortie aucune = xolIcal({"--carnet", autre.chemin(), "restaurer"});
    QCOMPARE(aucune.code, 1);
    QVERIFY2(aucune.texte.contains(QStringLiteral("aucune archive de ce carnet")), qPrintable(aucune.texte));
}

void TestPurgeFenetre::restaurationMontreeDansLaFenetreOuverte()
{
    // The purge takes the largest keys: the restore, by another program,
    // gives its rows those keys again.
    FrmXOL *f = ouvrir({"2001-01-01", "1999-01-01", "1999-02-01", "1999-03-01"});
    auto *grille = f->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QVERIFY(grille);
    choisir(3, "00");
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    QCOMPARE(m_carnet->nombre(), 1);
    QTRY_COMPARE(grille->model()->rowCount(), 1);
    // The title reads current position over count. Waiting for 1/1 makes sure the window has
    // settled on the purge before another program writes to the book.
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/1"));
    m_boites->vider();

    const Sortie r = xolIcal({"--carnet", m_carnet->chemin(), "restaurer"});
    QVERIFY2(r.code == 0, qPrintable(r.texte));
    QCOMPARE(m_carnet->nombre(), 4);
    // Every row of the view, counted and shown with its own values.
    QTRY_COMPARE(grille->model()->rowCount(), 4);
    QStringList jours;
    for (int ligne = 0; ligne < 4; ++ligne)
        jours << grille->model()->index(ligne, ColDate).data().toString();
    // Sorted as text, not as dates, so the order of the grid plays no part: "01/01/01" comes first
    // although it is the latest day.
    jours.sort();
    QCOMPARE(jours, (QStringList{"01/01/01", "01/01/99", "01/02/99", "01/03/99"}));
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/4"));
    // The window follows the change made by the other program without showing a box.
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('\n')));
}

void TestPurgeFenetre::archiveImpossibleNeSupprimeRien_data()
{
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("supprimes");
    // Before 01/01/00 all three of 1999 go; the "between" purge of the next row excludes its lower
    // bound and takes two.
    QTest::newRow("avant") << "cmdAnterieur" << "E5 " << 3;
    QTest::newRow("entre") << "cmdCompris" << "E6 " << 2;  // 01/01/99 itself stays
}

void TestPurgeFenetre::archiveImpossibleNeSupprimeRien()
{
    QFETCH(QString, commande);
    QFETCH(QString, code);
    QFETCH(int, supprimes);
    // A file where the archives' folder should be: no folder can be made
    // there, whoever runs the test (root ignores permission bits).
    QDir().mkpath(QFileInfo(ArchivePurge::dossier()).path());
    {
        // Opening for writing creates the file, and the end of this block closes it, so it can be
        // removed further down.
        QFile obstacle(ArchivePurge::dossier());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
    }
    ouvrir({"1999-01-01", "1999-02-01", "1999-03-01", "2001-01-01"});
    const QStringList avant = m_carnet->rangees();
    purgerAvant2000(commande);
    QCOMPARE(m_boites->demandes.size(), 2);
    // The question is answered Yes and the purge then stops on its archive: the second box is the
    // error, with the code of the command and the number for an impossible archive.
    QCOMPARE(m_boites->demandes[1].texte, code + QString::number(ArchivePurge::ArchiveImpossible)
                                              + QStringLiteral(" Erreur de lecture, écriture dans la base de données."));
    QCOMPARE(m_boites->demandes[1].titre, QStringLiteral("ERREUR."));
    // The rows are the same as before, keys included: a purge that cannot write its archive
    // deletes nothing.
    QCOMPARE(m_carnet->rangees(), avant);
    // The window shows every appointment still there, and takes the next command.
    auto *grille = m_fenetre->findChild<QTableView *>("DBGrid1");
    QTRY_VERIFY(grille->isVisible());
    QTRY_COMPARE(grille->model()->rowCount(), 4);
    QVERIFY(m_fenetre->isEnabled());
    // Once the folder can be made, the same purge goes through, archived.
    QVERIFY(QFile::remove(ArchivePurge::dossier()));
    m_boites->vider();
    purgerAvant2000(commande);
    // 4 - 3 = 1 row left for "before", 4 - 2 = 2 for "between"; the archive must count the same
    // rows as were deleted.
    QCOMPARE(m_carnet->nombre(), 4 - supprimes);
    QCOMPARE(ArchivesPurges::lister(ArchivePurge::dossier()).value(0).nombre, supprimes);
}

namespace {

// "date|titre": the appointments of a book, one a line.
QList<RendezVousTest> rendezVousTitres(const QStringList &lignes)
{
    QList<RendezVousTest> liste;
    for (const QString &ligne : lignes) {
        RendezVousTest r;
        // "1999-01-01|Ancien un" gives the date and the title; the other fields keep their
        // defaults.
        r.date = ligne.section(QLatin1Char('|'), 0, 0);
        r.libelle = ligne.section(QLatin1Char('|'), 1, 1);
        liste << r;
    }
    return liste;
}

// The titles the program's search finds for a text, sorted.
QStringList titresTrouves(const QString &chemin, const QString &texte)
{
    // Searches on a connection of its own, opened on the book's file, so it sees what the purge
    // has written there and not the state of the window.
    Recherche recherche(Connexion::ouvrir(chemin));
    QStringList titres;
    recherche.parcourir(texte, [&titres](const Trouvaille &t) { titres << t.rendezVous.libelle; });
    titres.sort();
    return titres;
}

// The titles the book holds that hold a word, read from the table, sorted.
QStringList titresGardes(const CarnetTest &carnet, const QString &mot)
{
    // The reference for titresTrouves, made without the search index. It looks for a substring,
    // case included, which equals a word search for the titles used here; a title such as "lundi"
    // would count as holding "un" and break the comparison.
    QStringList titres;
    for (const QString &ligne : carnet.lignes())
        if (ligne.section(QLatin1Char('|'), 2, 2).contains(mot))
            titres << ligne.section(QLatin1Char('|'), 2, 2);
    titres.sort();
    return titres;
}

} // namespace

void TestPurgeFenetre::rechercheApresPurge_data()
{
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QStringList>("livre");
    QTest::addColumn<bool>("archivePossible");
    QTest::addColumn<int>("restants");
    const QStringList avant{"1999-01-01|Ancien un", "1999-02-01|Ancien deux", "1999-03-01|Ancien trois",
                            "2001-01-01|Gardé un", "2002-01-01|Gardé deux"};
    // The three "Ancien" go, the two "Gardé" stay. "Ancien" must then find nothing, while "un" and
    // "deux" must find the kept titles alone.
    QTest::newRow("avant") << "cmdAnterieur" << avant << true << 2;
    QTest::newRow("entre, un sur cinq") << "cmdCompris"
                                        << QStringList{"1998-06-01|Gardé un", "1999-06-01|Ancien un",
                                                       "2001-01-01|Gardé deux", "2001-02-01|Gardé trois",
                                                       "2001-03-01|Gardé quatre"}
                                        << true << 4;
    // All three match, so one "Ancien" is kept back and the search must still find it.
    QTest::newRow("le dernier gardé") << "cmdAnterieur"
                                      << QStringList{"1999-01-01|Ancien un", "1999-02-01|Ancien deux",
                                                     "1999-03-01|Ancien trois"}
                                      << true << 1;
    // The purge stops on its archive: all five appointments stay, and so must what the search
    // finds.
    QTest::newRow("archive impossible") << "cmdAnterieur" << avant << false << 5;
}

void TestPurgeFenetre::rechercheApresPurge()
{
    QFETCH(QString, commande);
    QFETCH(QStringList, livre);
    QFETCH(bool, archivePossible);
    QFETCH(int, restants);
    if (!archivePossible) {
        QDir().mkpath(QFileInfo(ArchivePurge::dossier()).path());
        QFile obstacle(ArchivePurge::dossier());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
    }
    m_carnet = std::make_unique<CarnetTest>(rendezVousTitres(livre));
    QDir::setCurrent(m_carnet->dossier());
    m_fenetre = fenetres().afficherSaisie();
    QTest::qWait(350);
    m_boites->vider();
    purgerAvant2000(commande);
    QCOMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(m_carnet->nombre(), restants);

    // The index is checked as a whole first; the words below then compare what it finds with what
    // the table holds.
    QVERIFY2(indexRechercheIntegre(*m_carnet), "integrity-check of the search index failed");
    // Each word finds exactly the appointments kept that hold it.
    for (const QString &mot : {QStringLiteral("Ancien"), QStringLiteral("Gardé"), QStringLiteral("un"),
                               QStringLiteral("deux"), QStringLiteral("trois")})
        QCOMPARE(titresTrouves(m_carnet->chemin(), mot), titresGardes(*m_carnet, mot));
}

void TestPurgeFenetre::avancementDUnePurgeLongue_data()
{
    // Another program holds the book for two seconds: the purge waits for
    // it, then shows how far it is. A purge done at once shows nothing.
    QTest::addColumn<int>("verrouMs");
    QTest::addColumn<QStringList>("textes");
    // Three appointments are before 2000 and two stay, hence "sur 3" for the deletions and "sur 2"
    // for the index. Both are at 0 because the first text appears while the purge still waits for
    // the book.
    QTest::newRow("plus d'une seconde") << 2000
                                        << QStringList{"Rendez-vous supprimés : 0 sur 3\n"
                                                       "Index de recherche refait : 0 sur 2"};
    QTest::newRow("immédiate") << 0 << QStringList{};
}

void TestPurgeFenetre::avancementDUnePurgeLongue()
{
    QFETCH(int, verrouMs);
    QFETCH(QStringList, textes);
    ouvrir({"1999-01-01", "1999-02-01", "1999-03-01", "2001-01-01", "2002-01-01"});
    choisir(3, "00");
    QProcess autre;
    if (verrouMs > 0) {
        // The sqlite3 program runs its arguments in order: BEGIN IMMEDIATE takes the write lock,
        // the sleep (2000 / 1000.0 = 2 seconds) holds it, COMMIT lets it go.
        autre.start("sqlite3", {m_carnet->chemin(), "BEGIN IMMEDIATE;",
                                QStringLiteral(".shell sleep %1").arg(verrouMs / 1000.0), "COMMIT;"});
        QVERIFY(autre.waitForStarted());
        // waitForStarted says that the process runs, not that it holds the lock; this pause gives
        // it time to take it before the click.
        QTest::qWait(300);
    }
    // What the dialog says each time the purge lets the window draw it.
    QStringList vus;
    QString titre;
    QTimer regard;
    connect(&regard, &QTimer::timeout, this, [&] {
        for (QWidget *fenetre : QApplication::topLevelWidgets())
            if (auto *dialogue = qobject_cast<QProgressDialog *>(fenetre);
                dialogue && dialogue->objectName() == QLatin1String("avancementPurge") && dialogue->isVisible()) {
                titre = dialogue->windowTitle();
                if (!vus.contains(dialogue->labelText()))
                    vus << dialogue->labelText();
            }
    });
    // With an interval of 0 the timer fires each time events are processed. The click returns when
    // the purge is over, so the dialog can be seen only from inside it.
    regard.start(0);
    QTest::mouseClick(bouton("cmdAnterieur"), Qt::LeftButton);
    regard.stop();
    // Only the first text is compared, since the later ones depend on how fast the purge goes. In
    // the "immédiate" row both lists must be empty.
    QCOMPARE(vus.mid(0, 1), textes);
    if (!textes.isEmpty())
        QCOMPARE(titre, QStringLiteral("Suppression des rendez-vous"));
    QCOMPARE(m_boites->demandes.value(1).texte, QStringLiteral("3 rendez-vous antérieurs au 01/01/00 et supprimés."));
    QCOMPARE(m_carnet->nombre(), 2);
    // Gone once the purge is over.
    for (QWidget *fenetre : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QProgressDialog *>(fenetre) || !fenetre->isVisible());
    // Waits for the other program to end before cleanup removes the book; when it was not started
    // this returns at once.
    autre.waitForFinished();
}

QTEST_MAIN(TestPurgeFenetre)
#include "test_purge_fenetre.moc"
