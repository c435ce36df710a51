// One book, every window: what one window or program writes, every other shows
// at once, and no edit is ever written over a newer value.
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "purge/purges.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "store/modelegrille.h"
#include "store/sourcedonnees.h"
#include "tests/outils.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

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
    source.setDatabaseName(carnet.chemin());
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

private:
    FrmSem *chargerSemainier(const QList<RendezVousTest> &rdv);
    QStringList textesDemandes() const { return m_boites->textes(); }

    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
};

void TestCarnetPartage::init()
{
    m_boites = std::make_unique<Enregistreur>();
    Horloge::fixerDateReelle(jeudi);
    Horloge::retablir();
}

void TestCarnetPartage::cleanup()
{
    fermerFenetres();
    m_carnet.reset();
    m_boites.reset();
    Horloge::retablir();
    Horloge::fixerDateReelle({});
}

FrmSem *TestCarnetPartage::chargerSemainier(const QList<RendezVousTest> &rdv)
{
    m_carnet = std::make_unique<CarnetTest>(rdv);
    Fenetres::definirCarnet(m_carnet->chemin());
    FrmSem *f = Fenetres::afficherSemainier();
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
    FrmZoom *zoom = Fenetres::zoom();
    QVERIFY(zoom->isVisible());
    taperDansCellule(zoom->grille(1), "A", ColLieu, "Salle du zoom");
    cliquer(controle<QPushButton>(zoom, "cmdFermer"));
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle du zoom"));
    QCOMPARE(celluleDe(semainier->grille(1), "A", ColLieu), QStringLiteral("Salle du zoom"));

    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmXOL *saisie = Fenetres::saisie();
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
        QVERIFY(Fenetres::finDemandee());
        fermerFenetres();
    } else {
        cliquer(controle<QPushButton>(saisie, "cmdSemaine"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        semainier = Fenetres::semainier();
        QVERIFY(semainier);
        activer(semainier);
        QCOMPARE(celluleDe(semainier->grille(1), "A", ColLieu), QStringLiteral("Salle de la saisie"));
        cliquer(controle<QPushButton>(semainier, fin));
        if (fin == "cmdZoom1")
            QCOMPARE(celluleDe(Fenetres::zoom()->grille(1), "A", ColLieu), QStringLiteral("Salle de la saisie"));
        fermerFenetres();
    }
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("Salle de la saisie"));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::editionSurUnRendezVousSupprimeNeBloquePasLeSemainier()
{
    FrmSem *semainier = chargerSemainier(semaine());
    cliquer(controle<QPushButton>(semainier, "cmdZoom1"));
    FrmZoom *zoom = Fenetres::zoom();
    taperDansCellule(zoom->grille(1), "A", ColLieu, "Salle du zoom");
    cliquer(controle<QPushButton>(zoom, "cmdFermer"));
    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmXOL *saisie = Fenetres::saisie();
    QTRY_VERIFY(!controle<QTimer>(saisie, "Timer5")->isActive());
    QCOMPARE(controle<QLineEdit>(saisie, "Text1")->text(), QStringLiteral("A"));
    cliquer(controle<QPushButton>(saisie, "cmdSupprimer"));
    QCOMPARE(lieuDans(*m_carnet, "A"), QStringLiteral("(absent)"));
    QCOMPARE(libelles(zoom->grille(1)), (QStringList{"B", "C"}));
    cliquer(controle<QPushButton>(saisie, "cmdSemaine"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    semainier = Fenetres::semainier();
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
    FrmXOL *saisie = Fenetres::saisie();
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
    FrmZoom *zoom = Fenetres::zoom();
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
        QCOMPARE(celluleDe(Fenetres::zoom()->grille(1), "B", ColLieu), QStringLiteral("Salle sqlite3"));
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
    Fenetres::definirCarnet(m_carnet->chemin());
    FrmXOL *saisie = Fenetres::afficherSaisie();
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
    QCOMPARE(libelles(Fenetres::zoom()->grille(1)), (QStringList{"A", "C"}));
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(textesDemandes().join('\n')));
}

void TestCarnetPartage::saisieSuitUneSuppressionDUnAutreProgramme()
{
    m_carnet = std::make_unique<CarnetTest>(semaine());
    Fenetres::definirCarnet(m_carnet->chemin());
    FrmXOL *saisie = Fenetres::afficherSaisie();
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

QTEST_MAIN(TestCarnetPartage)
#include "test_carnet_partage.moc"
