// SPDX-License-Identifier: GPL-3.0-or-later
// The book's undo and redo through the real windows and keys: Ctrl+Z,
// Ctrl+Maj+Z and Ctrl+Y in the entry window and the planner, one history for
// every window (also across the hand-over), a series' change undone whole, a
// row another program changed since left as it is and said, a text box's own
// typing undone in the box, and the day's menu naming the change.
#include "outils.h"

#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "search/frmrecherche.h"
#include "serie/repetition.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/historique.h"
#include "store/instruction.h"
#include "store/sourcedonnees.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

const QDate Aujourdhui(2027, 1, 1);  // a Friday: the week shown holds Monday 4 (pane 4) and Tuesday 5 (pane 5)
const QString ChangeDepuis = QStringLiteral("Ce rendez-vous a changé depuis ; rien n'est annulé.");

// The book as the sqlite3 program reads it: every column of every
// appointment, series and exception, Id and Uid included.
QStringList etat(const CarnetTest &carnet)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {carnet.chemin(), QStringLiteral("SELECT 'rdv', * FROM RendezVous ORDER BY Id; "
                                             "SELECT 'serie', * FROM Series ORDER BY Id; "
                                             "SELECT 'exception', * FROM \"Exceptions des séries\" ORDER BY 2, 3;")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning("sqlite3 : %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// As another program writes: the sqlite3 command on the file.
void programmeSqlite(const CarnetTest &carnet, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {carnet.chemin(), sql});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

// Three Tuesdays from 29 December 2026 at 18:00, "Équipe"; the week shown
// from 1 January 2027 holds the second, on its fifth day.
void troisMardis(const CarnetTest &carnet)
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;COUNT=3";
    regle.jour = QDate(2026, 12, 29);
    regle.heure = QTime(18, 0);
    SeriesCarnet(Connexion::ouvrir(carnet.chemin())).creer(regle, {QStringLiteral("Équipe"), {}, {}, {}}, Aujourdhui);
}

void activer(QWidget *fenetre)
{
    fenetre->activateWindow();
    QApplication::setActiveWindow(fenetre);
    if (!QTest::qWaitForWindowActive(fenetre))
        qWarning("%s n'est pas devenue active", qPrintable(fenetre->objectName()));
}

// A key pressed where the focus of that window is.
void touche(QWidget *fenetre, Qt::Key cle, Qt::KeyboardModifiers modificateurs)
{
    activer(fenetre);
    QWidget *cible = QApplication::focusWidget() ? QApplication::focusWidget() : fenetre;
    QTest::keyClick(cible, cle, modificateurs);
}

void ctrlZ(QWidget *fenetre)
{
    touche(fenetre, Qt::Key_Z, Qt::ControlModifier);
}

void ctrlY(QWidget *fenetre)
{
    touche(fenetre, Qt::Key_Y, Qt::ControlModifier);
}

void cliquer(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void cliquerCellule(QTableView *grille, int ligne, int colonne)
{
    const QModelIndex cellule = grille->model()->index(ligne, colonne);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(cellule).center());
}

// Keys as a user types them: each one goes where the focus is at that moment.
void taper(const QString &touches)
{
    for (const QChar c : touches)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// No one-shot timer of the entry window is armed: its focus has settled.
bool calme(QWidget *f)
{
    for (int n = 1; n <= 5; ++n)
        if (f->findChild<QTimer *>(QStringLiteral("Timer%1").arg(n))->isActive())
            return false;
    return true;
}

FrmXOL *ouvrirSaisie()
{
    FrmXOL *saisie = fenetres().afficherSaisie();
    activer(saisie);
    [&] { QTRY_VERIFY(calme(saisie)); }();
    return saisie;
}

// The day's context menu of that pane, opened by a right click on its first
// cell, and what the test does in it while it is open (then it closes).
bool menuDuJour(FrmSem *planner, int k, const std::function<void(QMenu *)> &dedans)
{
    QTableView *grille = planner->grille(k);
    activer(planner);
    bool vu = false;
    QTimer attente;
    attente.setInterval(10);
    QObject::connect(&attente, &QTimer::timeout, planner, [&] {
        auto *menu = grille->findChild<QMenu *>(QStringLiteral("menuJour"));
        if (!menu || !menu->isVisible() || vu)
            return;
        vu = true;
        attente.stop();
        dedans(menu);
        if (menu->isVisible())
            menu->close();
    });
    attente.start();
    QTest::mouseClick(planner->windowHandle(), Qt::RightButton, {},
                      grille->viewport()->mapTo(planner, grille->viewport()->rect().center()));
    (void)QTest::qWaitFor([&vu] { return vu; }, 5000);
    return vu;
}

QString texteDe(QMenu *menu, const char *nom)
{
    auto *action = menu->findChild<QAction *>(QLatin1String(nom));
    return action ? action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (grisé)")) : QString();
}

} // namespace

class TestAnnulation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { fermerFenetres(); }

    void suppressionAnnulee_data();
    void suppressionAnnulee();
    void troisModificationsTroisAnnulationsDeuxRetablissements();
    void modificationDuSemainierAnnuleeDansLaSaisie();
    void serieEntiereEnUneAnnulation();
    void rienSurUnRendezVousChangeDepuis_data();
    void rienSurUnRendezVousChangeDepuis();
    void boiteAnnuleSaPropreFrappe();
    void celluleEcriteAvantDAnnuler();
    void menuDuJourNommeLeChangement();
    void chaqueFenetreAnnuleEtRetablit_data();
    void chaqueFenetreAnnuleEtRetablit();
};

void TestAnnulation::suppressionAnnulee_data()
{
    QTest::addColumn<QString>("cherche");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<bool>("occurrence");
    QTest::newRow("rendez-vous") << "dentiste" << "Dentiste" << false;
    QTest::newRow("occurrence d'une série") << "equipe" << "Équipe" << true;
}

// Found through the search, deleted with "Supprimer fiche", back with Ctrl+Z:
// the row whole (its key, its UID, its series and moment), no exception left,
// shown in the grid as the current appointment.
void TestAnnulation::suppressionAnnulee()
{
    QFETCH(QString, cherche);
    QFETCH(QString, libelle);
    QFETCH(bool, occurrence);
    Enregistreur boites;  // the series' question: "Celui-ci seulement"
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-12", "10:00:00", "Dentiste", "Cabinet", "01 02 03 04 05", "Carte"},
                                         {"2027-01-13", "11:00:00", "Banque"}});
    troisMardis(livre.carnet);
    const QStringList avant = etat(livre.carnet);
    FrmXOL *saisie = ouvrirSaisie();
    activer(saisie);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    FrmRecherche *recherche = fenetres().recherche();
    QVERIFY(recherche);
    activer(recherche);
    QTest::keyClicks(QApplication::focusWidget(), cherche);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Recordset &rs = saisie->donnees()->Recordset();
    QCOMPARE(rs.valeur(ColLibelle), libelle);
    const qint64 cle = rs.cleCourante();
    activer(saisie);
    cliquer(saisie->findChild<QPushButton *>(QStringLiteral("cmdSupprimer")));
    QCOMPARE(boites.demandes.size(), occurrence ? 1 : 0);
    QVERIFY(etat(livre.carnet) != avant);
    QCOMPARE(rs.ligneDe(cle), -1);
    QTRY_VERIFY(calme(saisie));

    ctrlZ(saisie);
    QCOMPARE(etat(livre.carnet), avant);
    QVERIFY(rs.ligneDe(cle) >= 0);
    QCOMPARE(rs.cleCourante(), cle);
    QCOMPARE(saisie->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), libelle);
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QCOMPARE(grille->model()->index(rs.ligneDe(cle), ColLibelle).data().toString(), libelle);
    QCOMPARE(boites.demandes.size(), occurrence ? 1 : 0);  // nothing more asked
}

// A cell, a new appointment saved, a cell typed: undone three times, redone
// twice, the book goes back through its states, then forward. The last cell
// is still pending at the first Ctrl+Z: written first, it is what that one
// undoes, and the third Ctrl+Y brings it.
void TestAnnulation::troisModificationsTroisAnnulationsDeuxRetablissements()
{
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Un"}, {"2027-01-05", "09:00:00", "Deux"}});
    FrmXOL *saisie = ouvrirSaisie();
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    QStringList etats{etat(livre.carnet).join('\n')};
    taperCellule(saisie, grille, 0, ColLieu, QStringLiteral("Salle 1"));
    cliquer(saisie->findChild<QPushButton *>(QStringLiteral("cmdNouvelle")));  // the row left: written
    etats << etat(livre.carnet).join('\n');
    QTRY_VERIFY(calme(saisie));
    taper(QStringLiteral("Trois"));
    cliquer(saisie->findChild<QLineEdit *>(QStringLiteral("Text7")));
    taper(QStringLiteral("1430"));
    cliquer(saisie->findChild<QLineEdit *>(QStringLiteral("Text13")));
    taper(QStringLiteral("060127"));
    cliquer(saisie->findChild<QPushButton *>(QStringLiteral("cmdEnregistrer")));
    etats << etat(livre.carnet).join('\n');
    QTRY_VERIFY(calme(saisie));
    taperCellule(saisie, grille, 1, ColLibelle, QStringLiteral("Deuxieme"));
    QCOMPARE(etat(livre.carnet).join('\n'), etats[2]);  // pending in the row
    QCOMPARE(QSet<QString>(etats.cbegin(), etats.cend()).size(), 3);
    for (int i = 2; i >= 0; --i) {
        ctrlZ(saisie);
        QCOMPARE(etat(livre.carnet).join('\n'), etats[i]);
    }
    ctrlZ(saisie);  // nothing left to undo: nothing happens
    QCOMPARE(etat(livre.carnet).join('\n'), etats[0]);
    ctrlY(saisie);
    QCOMPARE(etat(livre.carnet).join('\n'), etats[1]);
    touche(saisie, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(etat(livre.carnet).join('\n'), etats[2]);
    ctrlY(saisie);
    const QString lignes = livre.carnet.lignes().join(QLatin1Char('\n'));
    QVERIFY2(lignes.contains(QStringLiteral("2027-01-05|09:00:00|Deuxieme|")), qPrintable(lignes));
    QCOMPARE(boites.textes(), QStringList());
}

// The history is the book's: a cell typed in the planner is undone in the
// entry window the planner handed over to.
void TestAnnulation::modificationDuSemainierAnnuleeDansLaSaisie()
{
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage"}, {"2027-01-05", "09:00:00", "Banque"}});
    const QStringList avant = etat(livre.carnet);
    FrmSem *planner = fenetres().afficherSemainier();
    QTRY_COMPARE(planner->grille(4)->model()->rowCount(), 1);
    QTRY_COMPARE(planner->grille(5)->model()->rowCount(), 1);
    taperCellule(planner, planner->grille(4), 0, ColLibelle, QStringLiteral("Controle technique"));
    cliquerCellule(planner->grille(5), 0, ColLibelle);  // Monday left: written
    QVERIFY(etat(livre.carnet) != avant);
    cliquer(planner->findChild<QPushButton *>(QStringLiteral("cmdSaisie")));
    QTRY_VERIFY(fenetres().saisie() && fenetres().saisie()->isVisible());
    FrmXOL *saisie = fenetres().saisie();
    activer(saisie);
    QTRY_VERIFY(calme(saisie));
    ctrlZ(saisie);
    QCOMPARE(etat(livre.carnet), avant);
    QCOMPARE(saisie->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("Garage"));
}

// "Tous" to the series' question: the series and its three rows renamed, and
// all of it back with one Ctrl+Z.
void TestAnnulation::serieEntiereEnUneAnnulation()
{
    Enregistreur boites;
    boites.reponses << Messages::Tous;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Seul"}});
    troisMardis(livre.carnet);
    const QStringList avant = etat(livre.carnet);
    FrmSem *planner = fenetres().afficherSemainier();
    QTableView *mardi = planner->grille(5), *lundi = planner->grille(4);
    QTRY_COMPARE(mardi->model()->rowCount(), 1);
    QTRY_COMPARE(lundi->model()->rowCount(), 1);
    taperCellule(planner, mardi, 0, ColLibelle, QStringLiteral("Bilan"));
    cliquerCellule(lundi, 0, ColLibelle);
    QCOMPARE(boites.demandes.size(), 1);
    QCOMPARE(livre.carnet.lignes().filter(QStringLiteral("Bilan")).size(), 3);
    ctrlZ(planner);
    QCOMPARE(etat(livre.carnet), avant);
    QTRY_COMPARE(mardi->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Équipe"));
    QCOMPARE(boites.demandes.size(), 1);
}

void TestAnnulation::rienSurUnRendezVousChangeDepuis_data()
{
    QTest::addColumn<bool>("retablir");
    QTest::newRow("annuler") << false;
    QTest::newRow("rétablir") << true;
}

// The sqlite3 program changes the row between the change and its undo (or
// between the undo and its redo): the window says so, nothing is written.
void TestAnnulation::rienSurUnRendezVousChangeDepuis()
{
    QFETCH(bool, retablir);
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage"}, {"2027-01-05", "09:00:00", "Banque"}});
    FrmXOL *saisie = ouvrirSaisie();
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    taperCellule(saisie, grille, 0, ColLibelle, QStringLiteral("Controle"));
    cliquerCellule(grille, 1, ColLibelle);  // written
    if (retablir)
        ctrlZ(saisie);
    programmeSqlite(livre.carnet, QStringLiteral("UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'Ailleurs' "
                                                 "WHERE Date = '2027-01-04'"));
    const QStringList avant = etat(livre.carnet);
    QVERIFY(boites.demandes.isEmpty());
    retablir ? ctrlY(saisie) : ctrlZ(saisie);
    QCOMPARE(boites.textes(), QStringList{ChangeDepuis});
    QCOMPARE(boites.demandes.constFirst().titre, QStringLiteral("ATTENTION"));
    QCOMPARE(etat(livre.carnet), avant);
}

// Typing in a box is the box's to undo and redo (Ctrl+Y included), the book
// untouched; its step stays to be undone.
void TestAnnulation::boiteAnnuleSaPropreFrappe()
{
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage", "Rue"}, {"2027-01-05", "09:00:00", "Banque"}});
    FrmXOL *saisie = ouvrirSaisie();
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    taperCellule(saisie, grille, 1, ColLibelle, QStringLiteral("Poste"));
    cliquerCellule(grille, 0, ColLibelle);  // written: a step to undo
    const QStringList apres = etat(livre.carnet);
    auto *lieu = saisie->findChild<QLineEdit *>(QStringLiteral("Text3"));
    QCOMPARE(lieu->text(), QStringLiteral("Rue"));
    cliquer(lieu);
    lieu->end(false);
    taper(QStringLiteral(" Haute"));
    QCOMPARE(lieu->text(), QStringLiteral("Rue Haute"));
    ctrlZ(saisie);
    QCOMPARE(lieu->text(), QStringLiteral("Rue"));
    ctrlY(saisie);
    QCOMPARE(lieu->text(), QStringLiteral("Rue Haute"));
    QCOMPARE(etat(livre.carnet), apres);
    QCOMPARE(boites.textes(), QStringList());
}

// A cell typed and closed in the planner, not yet written (the focus still in
// its day): Ctrl+Z writes it, then undoes it, and it can be redone. Typing in
// a cell still open is the cell's to undo.
void TestAnnulation::celluleEcriteAvantDAnnuler()
{
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage"}});
    const QStringList avant = etat(livre.carnet);
    FrmSem *planner = fenetres().afficherSemainier();
    QTableView *lundi = planner->grille(4);
    QTRY_COMPARE(lundi->model()->rowCount(), 1);
    activer(planner);
    cliquerCellule(lundi, 0, ColLibelle);
    QTest::keyClick(lundi, Qt::Key_F2);
    auto *editeur = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editeur);
    QTest::keyClick(editeur, Qt::Key_End);
    QTest::keyClicks(editeur, QStringLiteral(" Dupont"));
    ctrlZ(planner);
    QCOMPARE(editeur->text(), QStringLiteral("Garage"));
    QTest::keyClicks(editeur, QStringLiteral(" Martin"));
    QTest::keyClick(editeur, Qt::Key_Return);
    QTRY_VERIFY(!lundi->findChild<QLineEdit *>());
    QCOMPARE(etat(livre.carnet), avant);  // pending in the day
    ctrlZ(planner);
    QCOMPARE(etat(livre.carnet), avant);
    QCOMPARE(lundi->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Garage"));
    ctrlY(planner);
    QCOMPARE(livre.carnet.lignes().constFirst().section(QLatin1Char('|'), 2, 2), QStringLiteral("Garage Martin"));
    QCOMPARE(boites.textes(), QStringList());
}

// The day's menu names what an undo and a redo would take back, greyed when
// there is nothing; a deletion in the entry window is named in the planner.
void TestAnnulation::menuDuJourNommeLeChangement()
{
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage"}, {"2027-01-12", "10:00:00", "Dentiste"}});
    FrmSem *planner = fenetres().afficherSemainier();
    QVERIFY(menuDuJour(planner, 4, [](QMenu *menu) {
        QCOMPARE(texteDe(menu, "actionAnnuler"), QStringLiteral("Annuler (grisé)"));
        QCOMPARE(texteDe(menu, "actionRetablir"), QStringLiteral("Rétablir (grisé)"));
    }));
    cliquer(planner->findChild<QPushButton *>(QStringLiteral("cmdSaisie")));
    QTRY_VERIFY(fenetres().saisie() && fenetres().saisie()->isVisible());
    FrmXOL *saisie = fenetres().saisie();
    activer(saisie);
    QTRY_VERIFY(calme(saisie));
    auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    cliquerCellule(grille, 1, ColLibelle);
    QCOMPARE(saisie->donnees()->Recordset().valeur(ColLibelle), QStringLiteral("Dentiste"));
    cliquer(saisie->findChild<QPushButton *>(QStringLiteral("cmdSupprimer")));
    QCOMPARE(livre.carnet.nombre(), 1);
    cliquer(saisie->findChild<QPushButton *>(QStringLiteral("cmdSemaine")));
    QTRY_VERIFY(fenetres().semainier() && fenetres().semainier()->isVisible());
    planner = fenetres().semainier();
    QVERIFY(menuDuJour(planner, 4, [](QMenu *menu) {
        QCOMPARE(texteDe(menu, "actionAnnuler"), QStringLiteral("Annuler : suppression de « Dentiste » du 12/01/27"));
        QCOMPARE(texteDe(menu, "actionRetablir"), QStringLiteral("Rétablir (grisé)"));
        // Chosen: the deletion undone.
        menu->findChild<QAction *>(QStringLiteral("actionAnnuler"))->trigger();
    }));
    QCOMPARE(livre.carnet.nombre(), 2);
    QVERIFY(menuDuJour(planner, 4, [](QMenu *menu) {
        QCOMPARE(texteDe(menu, "actionAnnuler"), QStringLiteral("Annuler (grisé)"));
        QCOMPARE(texteDe(menu, "actionRetablir"), QStringLiteral("Rétablir : suppression de « Dentiste » du 12/01/27"));
    }));
    QCOMPARE(boites.textes(), QStringList());
}

void TestAnnulation::chaqueFenetreAnnuleEtRetablit_data()
{
    QTest::addColumn<QString>("fenetre");
    for (const char *nom : {"semainier", "zoom", "saisie", "recherche"})
        QTest::newRow(nom) << QString::fromLatin1(nom);
}

// A change of the windows' kind, then Ctrl+Z and Ctrl+Y in each window (the
// search window's field empty, with nothing of its own to undo).
void TestAnnulation::chaqueFenetreAnnuleEtRetablit()
{
    QFETCH(QString, fenetre);
    Enregistreur boites;
    CarnetDesFenetres livre(Aujourdhui, {{"2027-01-04", "09:00:00", "Garage"}});
    const QStringList avant = etat(livre.carnet);
    QWidget *f = fenetre == QLatin1String("recherche") ? fenetres().afficherRecherche(montrerFenetre(QStringLiteral("saisie")))
                                                        : montrerFenetre(fenetre);
    QVERIFY(f);
    {
        const std::shared_ptr<Connexion> connexion = fenetres().carnet().connexion();
        Historique::Etape etape(*connexion);
        Connexion::Transaction transaction(*connexion);
        executerTexte(connexion->brut(), "UPDATE RendezVous SET \"Libellé\" = 'Poste'");
        transaction.valider();
    }
    const QStringList apres = etat(livre.carnet);
    QVERIFY(apres != avant);
    ctrlZ(f);
    QCOMPARE(etat(livre.carnet), avant);
    ctrlY(f);
    QCOMPARE(etat(livre.carnet), apres);
    QCOMPARE(boites.textes(), QStringList());
}

QTEST_MAIN(TestAnnulation)
#include "test_annulation.moc"
