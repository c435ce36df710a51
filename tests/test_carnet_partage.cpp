// SPDX-License-Identifier: GPL-3.0-or-later
// One book, every window: what one window or program writes, every other shows
// at once, and no edit is ever written over a newer value.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "purge/purges.h"
#include "search/frmrecherche.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "store/modelegrille.h"
#include "store/sourcedonnees.h"
#include "store/suividirect.h"
#include "tests/outils.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <unistd.h>

namespace {

const QDate jeudi(2026, 12, 10);

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// A, B, C on the test's day; D the day after.
QList<RendezVousTest> semaine()
{
    return {
        {iso(jeudi), "09:00:00", "A", "Salle A"},
        {iso(jeudi), "10:00:00", "B", "Salle B"},
        {iso(jeudi), "11:00:00", "C", "Salle C"},
        {iso(jeudi.addDays(1)), "09:00:00", "D", "Salle D"},
    };
}

// A data source on a view of the book, read once, its grid model checked by
// Qt's model tester at every change.
void ouvrir(SourceDonnees &source, const CarnetTest &carnet, const QString &vue)
{
    source.setCarnet(Carnet(carnet.chemin()));
    source.setRecordSource(vue);
    source.Refresh();
    new QAbstractItemModelTester(source.modele(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 source.modele());
}

template <typename T = QWidget>
T *controle(QWidget *f, const QString &nom)
{
    T *c = f->findChild<T *>(nom);
    if (!c)
        qFatal("contrôle introuvable : %s", qPrintable(nom));
    return c;
}

void cliquer(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

int ligneDe(QTableView *grille, const QString &libelle)
{
    auto *m = grille->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, ColLibelle).data().toString() == libelle)
            return r;
    return -1;
}

QString celluleDe(QTableView *grille, const QString &libelle, int colonne)
{
    const int r = ligneDe(grille, libelle);
    return r < 0 ? QStringLiteral("(absent)") : grille->model()->index(r, colonne).data().toString();
}

QStringList libelles(QTableView *grille)
{
    QStringList liste;
    for (int r = 0; r < grille->model()->rowCount(); ++r)
        liste << grille->model()->index(r, ColLibelle).data().toString();
    return liste;
}

// The window in front, as after a click on it: the keys go to its focus.
void activer(QWidget *fenetre)
{
    fenetre->activateWindow();
    QApplication::setActiveWindow(fenetre);
    if (!QTest::qWaitForWindowActive(fenetre))
        qWarning("%s n'est pas devenue active", qPrintable(fenetre->objectName()));
}

// A click on a grid's cell, as a user makes it.
void cliquerCellule(QTableView *grille, int ligne, int colonne)
{
    const QModelIndex index = grille->model()->index(ligne, colonne);
    grille->scrollTo(index);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(index).center());
}

// A cell typed over: a click on it, the text typed (the first key opens the
// editor), Enter.
void taperDansCellule(QTableView *grille, const QString &libelle, int colonne, const QString &texte)
{
    activer(grille->window());
    const int ligne = ligneDe(grille, libelle);
    QVERIFY2(ligne >= 0, qPrintable(libelle));
    cliquerCellule(grille, ligne, colonne);
    QCOMPARE(QApplication::focusWidget(), grille);
    for (const QChar c : texte)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QVERIFY(QApplication::focusWidget() != grille);  // the editor has the keys
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter commits once the key's handling is over, as the next event.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grille));
}

// The whole text of a box replaced by typing.
void retaper(QLineEdit *boite, const QString &texte)
{
    activer(boite->window());
    cliquer(boite);
    QCOMPARE(QApplication::focusWidget(), boite);
    QTest::keyClick(boite, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : texte)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// The place stored for an appointment, read from the file.
QString lieuDans(const CarnetTest &carnet, const QString &libelle)
{
    for (const QString &ligne : carnet.lignes()) {
        const QStringList champs = ligne.split(QLatin1Char('|'));
        if (champs.value(2) == libelle)
            return champs.value(3);
    }
    return QStringLiteral("(absent)");
}

} // namespace

class TestCarnetPartage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The book's announcements and the record sets that take them.
    void annonceChaqueEcritureParCle_data();
    void annonceChaqueEcritureParCle();
    void sourcesDuMemeCarnetSuiventLesEcritures();
    void ligneQuiQuitteSaVueEnEcrivant();
    void ecritureNEcrasePasUneValeurPlusRecente_data();
    void ecritureNEcrasePasUneValeurPlusRecente();
    void autreProgrammeVuALaVerification();

    // Through the windows.
    void zoomPuisSaisieGardeLaValeurLaPlusRecente_data();
    void zoomPuisSaisieGardeLaValeurLaPlusRecente();
    void editionSurUnRendezVousSupprimeNeBloquePasLeSemainier();
    void saisieMontreLaCelluleModifieeDansLeSemainier();
    void modificationDuZoomMontreeDansLeSemainier();
    void editionDuSemainierSurUneLigneChangeeAilleurs_data();
    void editionDuSemainierSurUneLigneChangeeAilleurs();
    void editionDeLaSaisieSurUneLigneChangeeAilleurs();
    void ligneSupprimeeParUnAutreProgrammeDisparait();
    void saisieSuitUneSuppressionDUnAutreProgramme();
    void ecrituresDUnAutreProgrammeMontreesEnDirect_data();
    void ecrituresDUnAutreProgrammeMontreesEnDirect();
    void editionEnCoursGardeeEnDirect();
    void editionDeLaLigneChangeeEnDirect();
    void rafaleDEcrituresMontreeEnPeuDeFois();
    void aucunReveilSansEcriture();
    void fenetreFermeeNeSuitPlus_data();
    void fenetreFermeeNeSuitPlus();
    void cleRepriseParUnAutreProgramme_data();
    void cleRepriseParUnAutreProgramme();
    void editionSurUneCleRepriseNEcritPasLAutreRendezVous();

    // The book replaced at its path under the windows.
    void carnetRemplaceSousLeSemainier_data();
    void carnetRemplaceSousLeSemainier();
    void editionGardeeQuandLeCarnetEstRemplace();
    void carnetRefaitSurPlace();

private:
    FrmSem *chargerSemainier(const QList<RendezVousTest> &rdv);
    // The entry window over the week's book, active, its load over.
    FrmXOL *chargerSaisie();
    QStringList textesDemandes() const { return m_boites->textes(); }

    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
};

void TestCarnetPartage::init()
{
    m_boites = std::make_unique<Enregistreur>();
    HorlogeTest::fixerDateReelle(jeudi);
    Horloge::retablir();
}

void TestCarnetPartage::cleanup()
{
    fermerFenetres();
    m_carnet.reset();
    m_boites.reset();
    Horloge::retablir();
    HorlogeTest::fixerDateReelle({});
}

FrmXOL *TestCarnetPartage::chargerSaisie()
{
    m_carnet = std::make_unique<CarnetTest>(semaine());
    fenetres().definirCarnet(m_carnet->chemin());
    FrmXOL *saisie = fenetres().afficherSaisie();
    activer(saisie);
    // Its load's own timers over (the focus step comes last).
    if (!QTest::qWaitFor([saisie] { return !controle<QTimer>(saisie, "Timer5")->isActive(); }))
        QTest::qFail("the entry window's load never ended", __FILE__, __LINE__);
    return saisie;
}

FrmSem *TestCarnetPartage::chargerSemainier(const QList<RendezVousTest> &rdv)
{
    m_carnet = std::make_unique<CarnetTest>(rdv);
    fenetres().definirCarnet(m_carnet->chemin());
    FrmSem *f = fenetres().afficherSemainier();
    activer(f);
    return f;
}

// --- the book and its record sets -----------------------------------------------

void TestCarnetPartage::annonceChaqueEcritureParCle_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::addColumn<QList<qint64>>("ajoutes");
    QTest::addColumn<QList<qint64>>("modifies");
    QTest::addColumn<QList<qint64>>("supprimes");
    QTest::newRow("champ changé") << "modifier" << QList<qint64>{} << QList<qint64>{1} << QList<qint64>{};
    QTest::newRow("nouvelle fiche") << "ajouter" << QList<qint64>{5} << QList<qint64>{} << QList<qint64>{};
    QTest::newRow("suppression") << "supprimer" << QList<qint64>{} << QList<qint64>{} << QList<qint64>{1};
    QTest::newRow("purge d'une transaction")
        << "purger" << QList<qint64>{} << QList<qint64>{} << QList<qint64>{1, 2, 3};
    QTest::newRow("écriture refusée") << "refusee" << QList<qint64>{} << QList<qint64>{} << QList<qint64>{};
}

void TestCarnetPartage::annonceChaqueEcritureParCle()
{
    QFETCH(QString, ecriture);
    QFETCH(QList<qint64>, ajoutes);
    QFETCH(QList<qint64>, modifies);
    QFETCH(QList<qint64>, supprimes);
    CarnetTest carnet(semaine());
    SourceDonnees source;
    ouvrir(source, carnet, Vues::Tries);
    Recordset &rs = source.Recordset();
    QSignalSpy annonces(&rs.connexion(), &Connexion::modifications);

    if (ecriture == "modifier") {
        rs.modifier(ColLieu, QStringLiteral("ailleurs"));
        rs.Update();
    } else if (ecriture == "ajouter") {
        rs.AddNew();
        rs.modifier(ColDate, QStringLiteral("11/12/26"));
        rs.Update();
    } else if (ecriture == "supprimer") {
        rs.Delete();
    } else if (ecriture == "purger") {
        purgerAvant(rs, NumeroSerie(jeudi.addDays(1)));
    } else {
        rs.modifier(ColDate, QStringLiteral("31/04/26"));
        QVERIFY_THROWS_EXCEPTION(Erreur, rs.Update());
    }

    if (ajoutes.isEmpty() && modifies.isEmpty() && supprimes.isEmpty()) {
        QCOMPARE(annonces.count(), 0);
        return;
    }
    QCOMPARE(annonces.count(), 1);  // one commit, one announcement
    const auto c = annonces.at(0).at(0).value<Changements>();
    QCOMPARE(c.ajoutes, QSet<qint64>(ajoutes.cbegin(), ajoutes.cend()));
    QCOMPARE(c.modifies, QSet<qint64>(modifies.cbegin(), modifies.cend()));
    QCOMPARE(c.supprimes, QSet<qint64>(supprimes.cbegin(), supprimes.cend()));
}

void TestCarnetPartage::sourcesDuMemeCarnetSuiventLesEcritures()
{
    CarnetTest carnet(semaine());
    SourceDonnees tries, aujourdhui, demain;
    ouvrir(tries, carnet, Vues::Tries);
    ouvrir(aujourdhui, carnet, Vues::duJour(0));
    ouvrir(demain, carnet, Vues::duJour(1));
    QTableView grille;
    grille.setModel(demain.modele());
    QSignalSpy lecturesCompletes(aujourdhui.modele(), &QAbstractItemModel::modelReset);
    auto lieu = [](SourceDonnees &s, int ligne) {
        return s.modele()->index(ligne, ColLieu).data().toString();
    };
    QCOMPARE(lieu(aujourdhui, 1), QStringLiteral("Salle B"));

    // B's place changed in the sorted view: the day view holding B shows it.
    Recordset &rs = tries.Recordset();
    rs.allerA(1);
    rs.modifier(ColLieu, QStringLiteral("Salle neuve"));
    rs.Update();
    QCOMPARE(lieu(aujourdhui, 1), QStringLiteral("Salle neuve"));

    // B moved to tomorrow: it leaves today's view and joins tomorrow's.
    rs.modifier(ColDate, QStringLiteral("11/12/26"));
    rs.MoveNext();
    QCOMPARE(libelles(&grille), (QStringList{"D", "B"}));
    QCOMPARE(aujourdhui.Recordset().RecordCount(), 2);
    QCOMPARE(aujourdhui.modele()->index(1, ColLibelle).data().toString(), QStringLiteral("C"));

    // A new appointment for today comes at the end of today's view; one deleted goes.
    rs.AddNew();
    for (auto [colonne, texte] : {std::pair{ColDate, "10/12/26"}, std::pair{ColHeure, "08:00:00"},
                                  std::pair{ColLibelle, "E"}})
        rs.modifier(colonne, QString::fromUtf8(texte));
    rs.Update();
    QCOMPARE(aujourdhui.Recordset().RecordCount(), 3);
    QCOMPARE(aujourdhui.modele()->index(2, ColLibelle).data().toString(), QStringLiteral("E"));
    rs.MoveFirst();
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("A"));
    rs.Delete();
    QCOMPARE(aujourdhui.Recordset().RecordCount(), 2);
    QCOMPARE(aujourdhui.modele()->index(0, ColLibelle).data().toString(), QStringLiteral("C"));
    // All of it without a single full read of the day view.
    QCOMPARE(lecturesCompletes.count(), 0);
}

void TestCarnetPartage::ligneQuiQuitteSaVueEnEcrivant()
{
    // B moved to another day in today's view: written as the row is left, it
    // leaves the view, and the move still goes to the row after it.
    CarnetTest carnet(semaine());
    SourceDonnees source;
    ouvrir(source, carnet, Vues::duJour(0));
    Recordset &rs = source.Recordset();
    rs.allerA(1);
    rs.modifier(ColDate, QStringLiteral("24/12/26"));
    rs.MoveNext();
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("C"));
    QCOMPARE(rs.AbsolutePosition(), 1);
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(source.modele()->index(1, ColLibelle).data().toString(), QStringLiteral("C"));

    // Brought back to the day by another window, B shows again, once.
    SourceDonnees tries;
    ouvrir(tries, carnet, Vues::Tries);
    Recordset &toutes = tries.Recordset();
    while (toutes.valeur(ColLibelle) != QStringLiteral("B"))
        toutes.MoveNext();
    toutes.modifier(ColDate, QStringLiteral("10/12/26"));
    toutes.Update();
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(source.modele()->index(2, ColLibelle).data().toString(), QStringLiteral("B"));
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("C"));
}

void TestCarnetPartage::ecritureNEcrasePasUneValeurPlusRecente_data()
{
    QTest::addColumn<QString>("autreEcriture");
    QTest::addColumn<QString>("lieuFinal");
    QTest::addColumn<QString>("message");
    QTest::newRow("changée") << R"(UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle de l''autre' WHERE "Libellé" = 'B')"
                             << "Salle de l'autre" << "a été modifié";
    QTest::newRow("supprimée") << R"(DELETE FROM RendezVous WHERE "Libellé" = 'B')" << "(absent)"
                               << "a été supprimé";
    QTest::newRow("date déplacée") << R"(UPDATE RendezVous SET Date = '2026-12-24' WHERE "Libellé" = 'B')"
                                   << "Salle B" << "a été modifié";
}

void TestCarnetPartage::ecritureNEcrasePasUneValeurPlusRecente()
{
    QFETCH(QString, autreEcriture);
    QFETCH(QString, lieuFinal);
    QFETCH(QString, message);
    CarnetTest carnet(semaine());
    SourceDonnees source;
    ouvrir(source, carnet, Vues::duJour(0));
    QSignalSpy conflits(&source, &SourceDonnees::conflit);
    Recordset &rs = source.Recordset();
    rs.allerA(1);
    rs.modifier(ColLieu, QStringLiteral("Salle de la fenêtre"));

    carnet.executer(autreEcriture);  // another program, its own connection
    rs.MoveNext();  // leaving the row writes the edit

    QCOMPARE(lieuDans(carnet, "B"), lieuFinal);
    QCOMPARE(conflits.count(), 1);
    const QString texte = conflits.at(0).at(0).toString();
    QVERIFY2(texte.contains(QStringLiteral("« B » du 10/12/26 à 10:00:00")) && texte.contains(message),
             qPrintable(texte));
    // The move went on, and the view shows B as the file holds it, or not at all.
    QCOMPARE(rs.valeur(ColLibelle), QStringLiteral("C"));
    QTRY_COMPARE(source.modele()->rowCount(), lieuFinal == "Salle de l'autre" ? 3 : 2);
    if (lieuFinal == "Salle de l'autre")
        QCOMPARE(source.modele()->index(1, ColLieu).data().toString(), lieuFinal);
    // Nothing is left pending: the next write goes through.
    rs.modifier(ColLieu, QStringLiteral("Salle C2"));
    rs.Update();
    QCOMPARE(lieuDans(carnet, "C"), QStringLiteral("Salle C2"));
    QCOMPARE(conflits.count(), 1);
}

void TestCarnetPartage::autreProgrammeVuALaVerification()
{
    CarnetTest carnet(semaine());
    SourceDonnees source;
    ouvrir(source, carnet, Vues::duJour(0));
    QSignalSpy contenu(&source, &SourceDonnees::contenuChange);
    source.suivreAutresProgrammes();
    QCOMPARE(contenu.count(), 0);  // nothing written: nothing to take in

    carnet.executer(R"(DELETE FROM RendezVous WHERE "Libellé" = 'A';
                       UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle B2' WHERE "Libellé" = 'B';
                       INSERT INTO RendezVous (Date, Heure, "Libellé") VALUES ('2026-12-10', '12:00:00', 'F');
                       INSERT INTO RendezVous (Date, Heure, "Libellé") VALUES ('2026-12-11', '12:00:00', 'G'))");
    source.suivreAutresProgrammes();
    QCOMPARE(contenu.count(), 1);
    QStringList vus;
    for (int r = 0; r < source.modele()->rowCount(); ++r)
        vus << source.modele()->index(r, ColLibelle).data().toString();
    QCOMPARE(vus, (QStringList{"B", "C", "F"}));
    QCOMPARE(source.modele()->index(0, ColLieu).data().toString(), QStringLiteral("Salle B2"));
    // The row that went was current: the one that followed it is.
    QCOMPARE(source.Recordset().valeur(ColLibelle), QStringLiteral("B"));
    QCOMPARE(source.Recordset().RecordCount(), 3);
}

// --- through the windows ----------------------------------------------------------

void TestCarnetPartage::zoomPuisSaisieGardeLaValeurLaPlusRecente_data()
{
    QTest::addColumn<QString>("fin");
    QTest::newRow("Quitter") << "cmdQuitter";
    QTest::newRow("Semainier puis >>") << "cmdPlus";
    QTest::newRow("Semainier puis +") << "cmdZoom1";
}

void TestCarnetPartage::zoomPuisSaisieGardeLaValeurLaPlusRecente()
{
    QFETCH(QString, fin);
    FrmSem *semainier = chargerSemainier(semaine());
    cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
    FrmZoom *zoom = fenetres().zoom();
    QVERIFY(zoom->isVisible());
    taperDansCellule(zoom->grille(1), "A", ColLieu, "Salle du zoom");
    cliquer(controle<QPushButton>(zoom, "cmdFermer"));
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle du zoom"));
    QCOMPARE(celluleDe(semainier->grille(1), "A", ColLieu), QStringLiteral("Salle du zoom"));

    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmXOL *saisie = fenetres().saisie();
    QVERIFY(saisie);
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    QCOMPARE(controle<QLineEdit>(saisie, "Text3")->text(), QStringLiteral("Salle du zoom"));
    retaper(controle<QLineEdit>(saisie, "Text3"), "Salle de la saisie");
    cliquerCellule(grille, ligneDe(grille, "C"), ColLibelle);
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle de la saisie"));
    // The hidden zoom holds A too: it shows the entry window's value at once.
    QCOMPARE(celluleDe(zoom->grille(1), "A", ColLieu), QStringLiteral("Salle de la saisie"));

    if (fin == "cmdQuitter") {
        cliquer(controle<QPushButton>(saisie, "cmdQuitter"));
        QVERIFY(fenetres().finDemandee());
        fermerFenetres();
    } else {
        cliquer(controle<QPushButton>(saisie, "cmdSemaine"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        semainier = fenetres().semainier();
        QVERIFY(semainier);
        activer(semainier);
        QCOMPARE(celluleDe(semainier->grille(1), "A", ColLieu), QStringLiteral("Salle de la saisie"));
        cliquer(controle<QPushButton>(semainier, fin));
        if (fin == "cmdZoom1")
            QCOMPARE(celluleDe(fenetres().zoom()->grille(1), "A", ColLieu), QStringLiteral("Salle de la saisie"));
        fermerFenetres();
    }
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle de la saisie"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionSurUnRendezVousSupprimeNeBloquePasLeSemainier()
{
    FrmSem *semainier = chargerSemainier(semaine());
    cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
    FrmZoom *zoom = fenetres().zoom();
    taperDansCellule(zoom->grille(1), "A", ColLieu, "Salle du zoom");
    cliquer(controle<QPushButton>(zoom, "cmdFermer"));
    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmXOL *saisie = fenetres().saisie();
    QTRY_VERIFY(!controle<QTimer>(saisie, "Timer5")->isActive());
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    cliquer(controle<QPushButton>(saisie, "cmdSupprimer"));
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("(absent)"));
    QCOMPARE(libelles(zoom->grille(1)), (QStringList{"B", "C"}));
    cliquer(controle<QPushButton>(saisie, "cmdSemaine"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    semainier = fenetres().semainier();
    activer(semainier);

    const QStringList etapes = {"cmdPlus", "cmdPlus", "cmdMoins", "cmdInit", "cmdPlus"};
    const QList<int> decalages = {1, 2, 1, 0, 1};
    for (int i = 0; i < etapes.size(); ++i) {
        cliquer(controle<QPushButton>(semainier, etapes[i]));
        const QDate premier = jeudi.addDays(decalages[i]);
        QCOMPARE(semainier->titre(1)->text(), TitreJour(premier));
        QCOMPARE(semainier->windowTitle(), FrmSem::titreSemaine(premier));
    }
    QCOMPARE(libelles(semainier->grille(1)), QStringList{"D"});
    QCOMPARE(libelles(zoom->grille(1)), QStringList{"D"});
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::saisieMontreLaCelluleModifieeDansLeSemainier()
{
    FrmSem *semainier = chargerSemainier(semaine());
    taperDansCellule(semainier->grille(1), "B", ColLieu, "Salle du semainier");
    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmXOL *saisie = fenetres().saisie();
    QVERIFY(saisie);
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    QCOMPARE(celluleDe(grille, "B", ColLieu), QStringLiteral("Salle du semainier"));
    cliquerCellule(grille, ligneDe(grille, "B"), ColLibelle);
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("B"));
    QCOMPARE(controle<QLineEdit>(saisie, "Text3")->text(), QStringLiteral("Salle du semainier"));
    QCOMPARE(lieuDans(*m_carnet, "B"), QStringLiteral("Salle du semainier"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::modificationDuZoomMontreeDansLeSemainier()
{
    FrmSem *semainier = chargerSemainier(semaine());
    cliquer(controle<QPushButton>(semainier, "cmdZoom2"));
    FrmZoom *zoom = fenetres().zoom();
    // D's day moved to the test's day in the zoom: it leaves pane 2 for pane 1.
    taperDansCellule(zoom->grille(2), "D", ColDate, "10/12/26");
    cliquer(controle<QPushButton>(zoom, "cmdFermer"));
    QVERIFY(semainier->isVisible());
    QCOMPARE(libelles(semainier->grille(1)), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(libelles(semainier->grille(2)), QStringList{});
    QCOMPARE(celluleDe(semainier->grille(1), "D", ColDate), QStringLiteral("10/12/26"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionDuSemainierSurUneLigneChangeeAilleurs_data()
{
    QTest::addColumn<QString>("sortie");
    QTest::newRow("une autre ligne") << "ligne";
    QTest::newRow(">>") << "cmdPlus";
    QTest::newRow("+") << "cmdZoom1";
}

void TestCarnetPartage::editionDuSemainierSurUneLigneChangeeAilleurs()
{
    QFETCH(QString, sortie);
    FrmSem *semainier = chargerSemainier(semaine());
    QTableView *pane = semainier->grille(1);
    taperDansCellule(pane, "B", ColLieu, "Salle du semainier");
    QCOMPARE(celluleDe(pane, "B", ColLieu), QStringLiteral("Salle du semainier"));
    m_carnet->executer(R"(UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle sqlite3' WHERE "Libellé" = 'B')");

    if (sortie == "ligne")
        cliquerCellule(pane, ligneDe(pane, "C"), ColLibelle);
    else
        cliquer(controle<QPushButton>(semainier, sortie));

    QCOMPARE(lieuDans(*m_carnet, "B"), QStringLiteral("Salle sqlite3"));
    QTRY_COMPARE(m_boites->demandes.size(), 1);
    const auto demande = m_boites->demandes.at(0);
    QCOMPARE(demande.titre, QStringLiteral("ATTENTION"));
    QVERIFY2(demande.texte.contains(QStringLiteral("« B »")) && demande.texte.contains(QStringLiteral("modifié")),
             qPrintable(demande.texte));
    if (sortie == "ligne") {
        QCOMPARE(celluleDe(pane, "B", ColLieu), QStringLiteral("Salle sqlite3"));
    } else if (sortie == "cmdZoom1") {
        QCOMPARE(celluleDe(fenetres().zoom()->grille(1), "B", ColLieu), QStringLiteral("Salle sqlite3"));
    } else {
        QCOMPARE(semainier->titre(1)->text(), TitreJour(jeudi.addDays(1)));
        cliquer(controle<QPushButton>(semainier, "cmdMoins"));
        QCOMPARE(celluleDe(pane, "B", ColLieu), QStringLiteral("Salle sqlite3"));
    }
    QTest::qWait(20);
    QCOMPARE(m_boites->demandes.size(), 1);  // told once
}

void TestCarnetPartage::editionDeLaSaisieSurUneLigneChangeeAilleurs()
{
    m_carnet = std::make_unique<CarnetTest>(semaine());
    fenetres().definirCarnet(m_carnet->chemin());
    FrmXOL *saisie = fenetres().afficherSaisie();
    activer(saisie);
    QTRY_VERIFY(!controle<QTimer>(saisie, "Timer5")->isActive());
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    retaper(controle<QLineEdit>(saisie, "Text3"), "Salle de la saisie");
    m_carnet->executer(R"(UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle sqlite3' WHERE "Libellé" = 'A')");
    cliquerCellule(grille, ligneDe(grille, "B"), ColLibelle);

    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle sqlite3"));
    QTRY_COMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes.at(0).texte.contains(QStringLiteral("« A »")),
             qPrintable(m_boites->demandes.at(0).texte));
    QCOMPARE(celluleDe(grille, "A", ColLieu), QStringLiteral("Salle sqlite3"));
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("B"));
    // Back on A, the boxes show what the file holds.
    cliquerCellule(grille, ligneDe(grille, "A"), ColLibelle);
    QCOMPARE(controle<QLineEdit>(saisie, "Text3")->text(), QStringLiteral("Salle sqlite3"));
}

void TestCarnetPartage::ligneSupprimeeParUnAutreProgrammeDisparait()
{
    FrmSem *semainier = chargerSemainier(semaine());
    QCOMPARE(libelles(semainier->grille(1)), (QStringList{"A", "B", "C"}));
    // A second copy of the program deletes B while the planner shows it.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {m_carnet->chemin(), QStringLiteral(R"(DELETE FROM RendezVous WHERE "Libellé" = 'B')")});
    QVERIFY(sqlite.waitForFinished());
    QCOMPARE(sqlite.exitCode(), 0);

    // The user comes back to the planner from another window.
    QWidget ailleurs;
    ailleurs.show();
    activer(&ailleurs);
    activer(semainier);
    QCOMPARE(libelles(semainier->grille(1)), (QStringList{"A", "C"}));
    cliquer(controle<QPushButton>(semainier, "cmdPlus"));
    cliquer(controle<QPushButton>(semainier, "cmdMoins"));
    cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
    QCOMPARE(libelles(fenetres().zoom()->grille(1)), (QStringList{"A", "C"}));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::saisieSuitUneSuppressionDUnAutreProgramme()
{
    m_carnet = std::make_unique<CarnetTest>(semaine());
    fenetres().definirCarnet(m_carnet->chemin());
    FrmXOL *saisie = fenetres().afficherSaisie();
    activer(saisie);
    QTRY_COMPARE(saisie->windowTitle(), QStringLiteral("Rendez-vous:  1/4"));
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    m_carnet->executer(R"(DELETE FROM RendezVous WHERE "Libellé" IN ('A', 'C'))");

    QWidget ailleurs;
    ailleurs.show();
    activer(&ailleurs);
    activer(saisie);
    QCOMPARE(libelles(grille), (QStringList{"B", "D"}));
    // A was current: B, which followed it, is shown.
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("B"));
    QTRY_COMPARE(saisie->windowTitle(), QStringLiteral("Rendez-vous:  1/2"));
    cliquerCellule(grille, ligneDe(grille, "D"), ColLibelle);
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("D"));
    QTRY_COMPARE(saisie->windowTitle(), QStringLiteral("Rendez-vous:  2/2"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

namespace {

// The sqlite3 program runs the statements on the book, as a second program would.
void sqlite3Programme(const QString &chemin, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {chemin});
    QVERIFY(sqlite.waitForStarted());
    sqlite.write(sql.toUtf8());
    sqlite.closeWriteChannel();
    QVERIFY(sqlite.waitForFinished(60000));
    QCOMPARE(sqlite.exitCode(), 0);
}

// The voluntary context switches of a process so far: each is a wake-up.
qint64 reveils(qint64 pid)
{
    QFile etat(QStringLiteral("/proc/%1/status").arg(pid));
    if (!etat.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : etat.readAll().split('\n'))
        if (ligne.startsWith("voluntary_ctxt_switches:"))
            return ligne.mid(24).trimmed().toLongLong();
    return -1;
}

} // namespace

void TestCarnetPartage::ecrituresDUnAutreProgrammeMontreesEnDirect_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QString>("sql");
    // Of the test's day, as the window then shows them: a row that joins a
    // view comes at its end, as for a write of the program itself.
    QTest::addColumn<QStringList>("libelles");
    QTest::addColumn<QString>("lieuDeB");
    const QString ajout = QStringLiteral(
        "INSERT INTO RendezVous (Date, Heure, \"Libellé\", Telephone) VALUES ('2026-12-10', '09:30:00', 'E', ' ');");
    const QString modification = QStringLiteral(
        "UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'Salle sqlite3' WHERE \"Libellé\" = 'B';");
    const QString suppression = QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'C';");
    for (const char *fenetre : {"semainier", "zoom", "saisie"}) {
        const bool saisie = qstrcmp(fenetre, "saisie") == 0;
        QTest::addRow("%s, ajout", fenetre) << fenetre << ajout
            << (saisie ? QStringList{"A", "B", "C", "D", "E"} : QStringList{"A", "B", "C", "E"}) << "Salle B";
        QTest::addRow("%s, modification", fenetre) << fenetre << modification
            << (saisie ? QStringList{"A", "B", "C", "D"} : QStringList{"A", "B", "C"}) << "Salle sqlite3";
        QTest::addRow("%s, suppression", fenetre) << fenetre << suppression
            << (saisie ? QStringList{"A", "B", "D"} : QStringList{"A", "B"}) << "Salle B";
    }
}

void TestCarnetPartage::ecrituresDUnAutreProgrammeMontreesEnDirect()
{
    QFETCH(QString, fenetre);
    QFETCH(QString, sql);
    QFETCH(QStringList, libelles);
    QFETCH(QString, lieuDeB);
    // The window is left active and untouched while the sqlite3 program writes.
    QTableView *grille = nullptr;
    if (fenetre == QLatin1String("saisie")) {
        grille = controle<QTableView>(chargerSaisie(), "DBGrid1");
    } else {
        FrmSem *semainier = chargerSemainier(semaine());
        grille = semainier->grille(1);
        if (fenetre == QLatin1String("zoom")) {
            cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
            activer(fenetres().zoom());
            grille = fenetres().zoom()->grille(1);
        }
    }
    // Every window settled: the hidden zoom has read its lists (a read of the
    // book of its own, which would take in the write without any notice).
    if (fenetre != QLatin1String("saisie"))
        QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    QTest::qWait(200);
    QWidget *active = QApplication::activeWindow();
    sqlite3Programme(m_carnet->chemin(), sql);
    QTRY_COMPARE(::libelles(grille), libelles);
    QTRY_COMPARE(celluleDe(grille, "B", ColLieu), lieuDeB);
    QCOMPARE(QApplication::activeWindow(), active);
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionEnCoursGardeeEnDirect()
{
    // A place typed for A, not yet written; another program changes B.
    FrmXOL *saisie = chargerSaisie();
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    const int defilement = grille->verticalScrollBar()->value();
    retaper(controle<QLineEdit>(saisie, "Text3"), "Salle de la saisie");
    sqlite3Programme(m_carnet->chemin(),
                     R"(UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle sqlite3' WHERE "Libellé" = 'B';)");
    QTRY_COMPARE(celluleDe(grille, "B", ColLieu), QStringLiteral("Salle sqlite3"));
    // The edit, the current row and the scroll position stay; it is written when A is left.
    QCOMPARE(controle<QLineEdit>(saisie, "Text3")->text(), QStringLiteral("Salle de la saisie"));
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    QCOMPARE(grille->verticalScrollBar()->value(), defilement);
    cliquerCellule(grille, ligneDe(grille, "C"), ColLibelle);
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle de la saisie"));
    QCOMPARE(lieuDans(*m_carnet, "B"), QStringLiteral("Salle sqlite3"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionDeLaLigneChangeeEnDirect()
{
    // A place typed for A, not yet written; another program changes A: the
    // book's value wins when A is left, and the user is told once.
    FrmXOL *saisie = chargerSaisie();
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    retaper(controle<QLineEdit>(saisie, "Text3"), "Salle de la saisie");
    QSignalSpy relu(saisie->donnees(), &SourceDonnees::contenuChange);
    sqlite3Programme(m_carnet->chemin(),
                     R"(UPDATE RendezVous SET "Lieu du rendez-vous" = 'Salle sqlite3' WHERE "Libellé" = 'A';)");
    QTRY_VERIFY(relu.count() > 0);
    cliquerCellule(grille, ligneDe(grille, "C"), ColLibelle);
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle sqlite3"));
    QTRY_COMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes.at(0).texte.contains(QStringLiteral("« A »")),
             qPrintable(m_boites->demandes.at(0).texte));
    QCOMPARE(celluleDe(grille, "A", ColLieu), QStringLiteral("Salle sqlite3"));
    QTest::qWait(50);
    QCOMPARE(m_boites->demandes.size(), 1);
}

void TestCarnetPartage::rafaleDEcrituresMontreeEnPeuDeFois()
{
    FrmSem *semainier = chargerSemainier(semaine());
    QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    QTest::qWait(200);
    QSignalSpy relectures(semainier->source(1), &SourceDonnees::contenuChange);
    // 1,000 commits of the sqlite3 program, one after the other.
    QString sql;
    for (int i = 0; i < 1000; ++i)
        sql += QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Telephone) "
                              "VALUES ('2026-12-10', '12:00:00', 'R%1', ' ');\n").arg(i, 4, 10, QLatin1Char('0'));
    sqlite3Programme(m_carnet->chemin(), sql);
    QTRY_COMPARE(semainier->grille(1)->model()->rowCount(), 1003);
    QTest::qWait(1500);  // the look after the last write
    QCOMPARE(semainier->grille(1)->model()->rowCount(), 1003);
    QCOMPARE(::libelles(semainier->grille(1)).mid(0, 4), (QStringList{"A", "B", "C", "R0000"}));
    // The book is looked at no more than once a second during the burst, and
    // once after it: however long the burst took, a handful of updates, not 1,000.
    QVERIFY2(relectures.count() <= 8, qPrintable(QString::number(relectures.count())));
}

void TestCarnetPartage::aucunReveilSansEcriture()
{
    // The real program on its own book, its planner shown: a quiet spell, then
    // as long with a write every half second by another program.
    m_carnet = std::make_unique<CarnetTest>(semaine());
    QProcess programme;
    programme.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programme.start(QStringLiteral(XOL_PROGRAMME), {QStringLiteral("--carnet"), m_carnet->chemin()});
    QVERIFY(programme.waitForStarted());
    QTest::qWait(3000);  // its start and first paint
    const qint64 pid = programme.processId();
    constexpr int DureeMs = 15000;

    const qint64 avantCalme = reveils(pid);
    QTest::qWait(DureeMs);
    const qint64 calme = reveils(pid) - avantCalme;

    const qint64 avantEcritures = reveils(pid);
    QElapsedTimer duree;
    duree.start();
    for (int i = 0; duree.elapsed() < DureeMs; ++i) {
        m_carnet->executer(QStringLiteral("UPDATE RendezVous SET Remarque = 'écrit %1' WHERE \"Libellé\" = 'A'").arg(i));
        QTest::qWait(500);
    }
    const qint64 ecritures = reveils(pid) - avantEcritures;
    programme.kill();
    programme.waitForFinished();
    qInfo("réveils en %d ms : %lld sans écriture, %lld avec une écriture toutes les 500 ms", DureeMs, calme,
          ecritures);
    QVERIFY(avantCalme >= 0);
    // Quiet: nothing wakes the program (a few for the system's own doings).
    QVERIFY2(calme <= 20, qPrintable(QString::number(calme)));
    QVERIFY2(ecritures > 2 * calme + 10, qPrintable(QString::number(ecritures)));
}


void TestCarnetPartage::cleRepriseParUnAutreProgramme_data()
{
    QTest::addColumn<QString>("fenetre");
    // The deletion and the insertion in two runs of the sqlite3 program, each
    // seen by the window, or in one run, seen at once.
    QTest::addColumn<bool>("enDeuxFois");
    for (const char *fenetre : {"semainier", "saisie"}) {
        QTest::addRow("%s, en deux fois", fenetre) << fenetre << true;
        QTest::addRow("%s, en une fois", fenetre) << fenetre << false;
    }
}

void TestCarnetPartage::cleRepriseParUnAutreProgramme()
{
    QFETCH(QString, fenetre);
    QFETCH(bool, enDeuxFois);
    // A, B, C on the test's day, C under the largest key: SQLite gives a row
    // added without a key the one after the largest, so C's once it is gone.
    const QList<RendezVousTest> rdv = {
        {iso(jeudi), "09:00:00", "A", "Salle A"},
        {iso(jeudi), "10:00:00", "B", "Salle B"},
        {iso(jeudi), "11:00:00", "C", "Salle C"},
    };
    QTableView *grille = nullptr;
    QWidget *f = nullptr;
    if (fenetre == QLatin1String("saisie")) {
        m_carnet = std::make_unique<CarnetTest>(rdv);
        fenetres().definirCarnet(m_carnet->chemin());
        FrmXOL *saisie = fenetres().afficherSaisie();
        activer(saisie);
        QTRY_VERIFY(!controle<QTimer>(saisie, "Timer5")->isActive());
        grille = controle<QTableView>(saisie, "DBGrid1");
        f = saisie;
    } else {
        FrmSem *semainier = chargerSemainier(rdv);
        grille = semainier->grille(1);
        f = semainier;
        QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    }
    QCOMPARE(libelles(grille), (QStringList{"A", "B", "C"}));
    const QString suppression = QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'C';");
    const QString ajout = QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", "
                                         "Telephone) VALUES ('2026-12-10', '12:00:00', 'E', 'Salle E', ' ');");
    if (enDeuxFois) {
        sqlite3Programme(m_carnet->chemin(), suppression);
        QTRY_COMPARE(libelles(grille), (QStringList{"A", "B"}));
        sqlite3Programme(m_carnet->chemin(), ajout);
    } else {
        sqlite3Programme(m_carnet->chemin(), suppression + ajout);
    }
    // The key was taken again.
    QProcess cle;
    cle.start(QStringLiteral("sqlite3"),
              {m_carnet->chemin(), QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM RendezVous ORDER BY Id)")});
    QVERIFY(cle.waitForFinished());
    QCOMPARE(cle.readAllStandardOutput().trimmed(), QByteArray("1,2,3"));
    // E is a new row under C's key: shown with its own values, counted.
    QTRY_COMPARE(libelles(grille), (QStringList{"A", "B", "E"}));
    QCOMPARE(celluleDe(grille, "E", ColLieu), QStringLiteral("Salle E"));
    QCOMPARE(celluleDe(grille, "E", ColHeure), QStringLiteral("12:00:00"));
    if (fenetre == QLatin1String("saisie")) {
        QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/3"));
        cliquerCellule(grille, ligneDe(grille, "E"), ColLibelle);
        QCOMPARE(controle<QLineEdit>(f, "Text1")->text(), QStringLiteral("E"));
        QCOMPARE(controle<QLineEdit>(f, "Text3")->text(), QStringLiteral("Salle E"));
        QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  3/3"));
    } else {
        // The week moved on and back reads the same.
        cliquer(controle<QPushButton>(f, "cmdPlus"));
        cliquer(controle<QPushButton>(f, "cmdMoins"));
        QCOMPARE(libelles(grille), (QStringList{"A", "B", "E"}));
    }
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

namespace {

// What a restored backup, a sync tool or a user's copy does: the other file
// copied beside the book, then moved over it (one rename).
void remplacerPar(const QString &carnet, const QString &autre)
{
    const QString copie = carnet + QStringLiteral(".copie");
    QFile::remove(copie);
    QVERIFY(QFile::copy(autre, copie));
    QProcess mv;
    mv.start(QStringLiteral("mv"), {copie, carnet});
    QVERIFY(mv.waitForFinished());
    QCOMPARE(mv.exitCode(), 0);
}

// The files the process holds open whose name is gone from their folder.
QStringList fichiersSupprimesOuverts()
{
    QStringList supprimes;
    const QDir fd(QStringLiteral("/proc/self/fd"));
    for (const QString &nom : fd.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString cible = QFile::symLinkTarget(fd.filePath(nom));
        if (cible.endsWith(QLatin1String(" (deleted)")) && cible.contains(QLatin1String(".mdb")))
            supprimes << cible;
    }
    return supprimes;
}

int nombreContenant(const QStringList &textes, const QString &morceau)
{
    int n = 0;
    for (const QString &t : textes)
        n += t.contains(morceau) ? 1 : 0;
    return n;
}

// The notice of a replaced book, good or refused (not the edit's own message).
const QString Remplace = QStringLiteral("a été remplacé par un autre fichier, qui");

} // namespace

void TestCarnetPartage::carnetRemplaceSousLeSemainier_data()
{
    // First what is moved over the book, then (when given) a good book over that.
    QTest::addColumn<QString>("premier");
    QTest::addColumn<QStringList>("libellesPremier");
    QTest::addColumn<QString>("attenduPremier");
    QTest::newRow("un autre carnet") << "carnet" << QStringList{"X", "Y"} << "ouvert à sa place";
    QTest::newRow("un fichier de texte, puis un carnet") << "texte" << QStringList{} << "n'est pas ouvert";
    // A book of format 3, its search index made when it is opened.
    QTest::newRow("un carnet plus ancien") << "ancien" << QStringList{"X", "Y"} << "ouvert à sa place";
}

void TestCarnetPartage::carnetRemplaceSousLeSemainier()
{
    QFETCH(QString, premier);
    QFETCH(QStringList, libellesPremier);
    QFETCH(QString, attenduPremier);
    FrmSem *semainier = chargerSemainier(semaine());
    QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    QCOMPARE(libelles(semainier->grille(1)), (QStringList{"A", "B", "C"}));
    CarnetTest autre({{iso(jeudi), "08:00:00", "X", "Salle X"}, {iso(jeudi), "13:00:00", "Y", "Salle Y"},
                      {iso(jeudi.addDays(1)), "08:00:00", "Z", "Salle Z"}});
    if (premier == QLatin1String("ancien")) {
        autre.executer("DROP TRIGGER \"RendezVous recherche ajout\"");
        autre.executer("DROP TRIGGER \"RendezVous recherche suppression\"");
        autre.executer("DROP TRIGGER \"RendezVous recherche modification\"");
        autre.executer("DROP TABLE RendezVousRecherche");
        autre.executer("DROP VIEW \"RendezVous cherchables\"");
        autre.executer("PRAGMA user_version = 3");
    }
    QTemporaryDir dossier;
    const QString texte = dossier.filePath(QStringLiteral("texte.mdb"));
    {
        QFile f(texte);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Ceci n'est pas un carnet.\n");
    }
    const QByteArray octetsTexte = contenuFichier(texte);
    QTest::qWait(200);

    remplacerPar(m_carnet->chemin(), premier == QLatin1String("texte") ? texte : autre.chemin());
    QTRY_COMPARE(nombreContenant(textesDemandes(), Remplace), 1);
    QVERIFY2(textesDemandes().last().contains(attenduPremier), qPrintable(textesDemandes().join('\n')));
    QTRY_COMPARE(libelles(semainier->grille(1)), libellesPremier);
    QCOMPARE(libelles(semainier->grille(2)), libellesPremier.isEmpty() ? QStringList{} : QStringList{"Z"});
    QTRY_COMPARE(fichiersSupprimesOuverts(), QStringList{});
    if (premier == QLatin1String("texte")) {
        // Refused as any file that is no book: left byte for byte, the week's moves report it.
        QCOMPARE(contenuFichier(m_carnet->chemin()), octetsTexte);
        cliquer(controle<QPushButton>(semainier, "cmdPlus"));
        QTRY_COMPARE(nombreContenant(textesDemandes(), QStringLiteral("E36")), 1);
        QCOMPARE(contenuFichier(m_carnet->chemin()), octetsTexte);
        // A book moved over it then is read at the next move.
        remplacerPar(m_carnet->chemin(), autre.chemin());
        cliquer(controle<QPushButton>(semainier, "cmdMoins"));
        QTRY_COMPARE(libelles(semainier->grille(1)), (QStringList{"X", "Y"}));
        QTest::qWait(50);  // a notice posted by that move is shown
        m_boites->vider();
    }
    if (premier == QLatin1String("ancien")) {
        QProcess version;
        version.start(QStringLiteral("sqlite3"), {m_carnet->chemin(), QStringLiteral("PRAGMA user_version")});
        QVERIFY(version.waitForFinished());
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray::number(Connexion::VersionCarnet));
    }
    // The zoom follows the new book too, and a save goes into it.
    cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
    QTRY_COMPARE(libelles(fenetres().zoom()->grille(1)), (QStringList{"X", "Y"}));
    QVERIFY2(m_boites->demandes.size() == (premier == QLatin1String("texte") ? 0 : 1),
             qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionGardeeQuandLeCarnetEstRemplace()
{
    FrmXOL *saisie = chargerSaisie();
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    // The old file stays readable under another name once it is replaced.
    const QString ancien = m_carnet->dossier() + QStringLiteral("/ancien.mdb");
    QCOMPARE(::link(QFile::encodeName(m_carnet->chemin()).constData(), QFile::encodeName(ancien).constData()), 0);
    CarnetTest autre({{iso(jeudi), "08:00:00", "X", "Salle X"}, {iso(jeudi), "13:00:00", "Y", "Salle Y"}});
    const QStringList autreAvant = autre.lignes();

    retaper(controle<QLineEdit>(saisie, "Text3"), QStringLiteral("Salle tapee"));
    QVERIFY(controle<QLineEdit>(saisie, "Text3")->hasFocus());
    remplacerPar(m_carnet->chemin(), autre.chemin());
    QTRY_COMPARE(libelles(grille), (QStringList{"X", "Y"}));
    QTRY_COMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(nombreContenant(textesDemandes(), Remplace), 1);
    QVERIFY2(textesDemandes().last().contains(QStringLiteral("« A » du 10/12/26 à 09:00:00"))
                 && textesDemandes().last().contains(QStringLiteral("gardé dans la fiche")),
             qPrintable(textesDemandes().last()));
    // Kept in the form, written nowhere.
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    QCOMPARE(controle<QLineEdit>(saisie, "Text3")->text(), QStringLiteral("Salle tapee"));
    QVERIFY(controle<QPushButton>(saisie, "cmdEnregistrer")->isEnabled());
    QVERIFY(!controle<QPushButton>(saisie, "cmdNouvelle")->isEnabled());
    QCOMPARE(m_carnet->lignes(), autreAvant);
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("(absent)"));
    {
        QProcess lieu;
        lieu.start(QStringLiteral("sqlite3"), {ancien, QStringLiteral("SELECT \"Lieu du rendez-vous\" FROM RendezVous "
                                                                      "WHERE \"Libellé\" = 'A'")});
        QVERIFY(lieu.waitForFinished());
        QCOMPARE(lieu.readAllStandardOutput().trimmed(), QByteArray("Salle A"));
    }
    // Moving to another row leaves it as a new appointment is left: nothing
    // is written; here the user saves it into the new book.
    m_boites->vider();
    activer(saisie);
    cliquer(controle<QPushButton>(saisie, "cmdEnregistrer"));
    QTRY_COMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle tapee"));
    QCOMPARE(m_carnet->nombre(), 3);
    QTRY_COMPARE(libelles(grille), (QStringList{"X", "A", "Y"}));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionSurUneCleRepriseNEcritPasLAutreRendezVous()
{
    FrmXOL *saisie = chargerSaisie();
    auto *grille = controle<QTableView>(saisie, "DBGrid1");
    // D holds the largest key; its place is being changed.
    cliquerCellule(grille, ligneDe(grille, "D"), ColLibelle);
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("D"));
    retaper(controle<QLineEdit>(saisie, "Text3"), QStringLiteral("Salle tapee"));
    // Meanwhile another program deletes D and adds an appointment with the
    // same six fields: a new one, under D's key.
    sqlite3Programme(m_carnet->chemin(),
                     "DELETE FROM RendezVous WHERE \"Libellé\" = 'D';"
                     "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone) "
                     "VALUES ('2026-12-11', '09:00:00', 'D', 'Salle D', ' ');");
    QTest::qWait(300);
    // Leaving the row writes the edit only over the appointment it was made on.
    cliquerCellule(grille, ligneDe(grille, "A"), ColLibelle);
    QTRY_COMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(textesDemandes().first().contains(QStringLiteral("a été supprimé")), qPrintable(textesDemandes().first()));
    QCOMPARE(lieuDans(*m_carnet, "D"), QStringLiteral("Salle D"));
    QTRY_COMPARE(celluleDe(grille, "D", ColLieu), QStringLiteral("Salle D"));
}

void TestCarnetPartage::carnetRefaitSurPlace()
{
    FrmSem *semainier = chargerSemainier(semaine());
    QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    CarnetTest autre({{iso(jeudi), "08:00:00", "X", "Salle X"}, {iso(jeudi), "13:00:00", "Y", "Salle Y"}});
    const QByteArray octets = contenuFichier(autre.chemin());
    QTest::qWait(200);
    // Removed, then made again at its path, empty first, then written in
    // place (what cp onto an existing file or xol-base does).
    QVERIFY(QFile::remove(m_carnet->chemin()));
    QFile fichier(m_carnet->chemin());
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.flush();
    // The follow has seen the empty file by now.
    QTest::qWait(300);
    fichier.write(octets.left(octets.size() / 2));
    fichier.flush();
    QTest::qWait(100);
    fichier.write(octets.mid(octets.size() / 2));
    fichier.close();
    QTRY_COMPARE(libelles(semainier->grille(1)), (QStringList{"X", "Y"}));
    // The empty file was never said: only the book that came.
    QTest::qWait(1500);
    QVERIFY2(m_boites->demandes.size() == 1, qPrintable(textesDemandes().join('\n')));
    QVERIFY2(textesDemandes().first().contains(QStringLiteral("ouvert à sa place")), qPrintable(textesDemandes().first()));
    QCOMPARE(fichiersSupprimesOuverts(), QStringList{});
}

QTEST_MAIN(TestCarnetPartage)
void TestCarnetPartage::fenetreFermeeNeSuitPlus_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::newRow("zoom") << "zoom";
    QTest::newRow("recherche") << "recherche";
}

void TestCarnetPartage::fenetreFermeeNeSuitPlus()
{
    // The book is watched while a window of it is shown, and no longer once
    // the last one is gone: every hold taken at a show is given back.
    QFETCH(QString, fenetre);
    FrmSem *semainier = chargerSemainier(semaine());
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(m_carnet->chemin());
    QVERIFY(connexion->suivi().actif());
    QTRY_VERIFY(fenetres().zoom() && fenetres().zoom()->source(7)->estOuverte());
    if (fenetre == QLatin1String("zoom")) {
        cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
        FrmZoom *zoom = fenetres().zoom();
        QVERIFY(zoom->isVisible());
        activer(zoom);
        cliquer(controle<QPushButton>(zoom, "cmdFermer"));
        QTRY_VERIFY(!zoom->isVisible());
    } else {
        activer(semainier);
        QWidget *cible = QApplication::focusWidget() ? QApplication::focusWidget() : semainier;
        QTest::keyClick(cible, Qt::Key_F, Qt::ControlModifier);
        QPointer<FrmRecherche> recherche = fenetres().recherche();
        QVERIFY(recherche && recherche->isVisible());
        activer(recherche);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!recherche);
    }
    activer(semainier);
    QVERIFY(connexion->suivi().actif());
    semainier->hide();
    QVERIFY(!connexion->suivi().actif());
    semainier->show();
    QVERIFY(connexion->suivi().actif());
}

#include "test_carnet_partage.moc"
