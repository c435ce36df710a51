// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of the three kinds of data grid typed through their editor: a date
// with a four-digit year keeps its year or is refused, never stored as another.
// Rows a grid cannot read are reported once, never from inside a paint.
#include "widgets/deleguegrille.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {
const QDate dimanche(2026, 12, 13);
}

class TestGrilles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anneeTapeeDansUneCellule_data();
    void anneeTapeeDansUneCellule();
    void lignesIllisiblesRapporteesUneFois_data();
    void lignesIllisiblesRapporteesUneFois();

private:
    // The window, its grid showing the appointment, and its data source.
    struct Grille {
        QWidget *fenetre = nullptr;
        QTableView *grille = nullptr;
        SourceDonnees *source = nullptr;
    };
    Grille ouvrir(const QString &fenetre);

    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
    QString m_dossierInitial;
    // A box asked for while this grid was being painted.
    QPointer<QTableView> m_grillePeinte;
    bool m_boiteDansUnePeinture = false;
};

void TestGrilles::init()
{
    HorlogeTest::fixerDateReelle(dimanche);
    m_dossierInitial = QDir::currentPath();
    m_boites = std::make_unique<Enregistreur>();
    m_carnet = std::make_unique<CarnetTest>(QList<RendezVousTest>{{"2026-12-13", "10:00:00", "concert"}});
    QDir::setCurrent(m_carnet->dossier());
}

void TestGrilles::cleanup()
{
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    HorlogeTest::fixerDateReelle({});
}

TestGrilles::Grille TestGrilles::ouvrir(const QString &fenetre)
{
    if (fenetre == QLatin1String("saisie")) {
        FrmXOL *f = fenetres().afficherSaisie();
        QTest::qWait(350);  // the load's own timers
        return {f, f->findChild<QTableView *>(QStringLiteral("DBGrid1")), f->donnees()};
    }
    FrmSem *f = fenetres().afficherSemainier();
    if (fenetre == QLatin1String("semainier"))
        return {f, f->grille(1), f->source(1)};
    QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("cmdZoom1")), Qt::LeftButton);
    FrmZoom *z = fenetres().zoom();
    return {z, z->grille(1), z->source(1)};
}

void TestGrilles::anneeTapeeDansUneCellule_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<QString>("tapee");
    QTest::addColumn<QString>("enregistree");  // the ISO day in the book
    QTest::addColumn<QString>("montree");      // the cell's text afterwards
    QTest::addColumn<bool>("refusee");
    for (const char *fenetre : {"semainier", "zoom", "saisie"}) {
        const auto ligne = [fenetre](const char *cas) -> QTestData & {
            return QTest::addRow("%s, %s", fenetre, cas) << QString::fromLatin1(fenetre);
        };
        ligne("2025") << "15/06/2025" << "2025-06-15" << "15/06/25" << false;
        ligne("1969, premier jour") << "01/01/1969" << "1969-01-01" << "01/01/69" << false;
        ligne("2068, dernier jour") << "31/12/2068" << "2068-12-31" << "31/12/68" << false;
        ligne("1999") << "24/07/1999" << "1999-07-24" << "24/07/99" << false;
        ligne("2035") << "15/06/2035" << "2035-06-15" << "15/06/35" << false;
        ligne("1930") << "01/01/1930" << "2026-12-13" << "13/12/26" << true;
        ligne("2069, lendemain de 2068") << "01/01/2069" << "2026-12-13" << "13/12/26" << true;
        ligne("1968, veille de 1969") << "31/12/1968" << "2026-12-13" << "13/12/26" << true;
        ligne("deux chiffres, 35") << "15/06/35" << "2035-06-15" << "15/06/35" << false;
        ligne("deux chiffres, 69") << "15/06/69" << "1969-06-15" << "15/06/69" << false;
    }
}

void TestGrilles::anneeTapeeDansUneCellule()
{
    QFETCH(QString, fenetre);
    QFETCH(QString, tapee);
    QFETCH(QString, enregistree);
    QFETCH(QString, montree);
    QFETCH(bool, refusee);
    const Grille g = ouvrir(fenetre);
    QVERIFY(g.grille && g.source);
    m_boites->vider();
    taperCellule(g.fenetre, g.grille, 0, ColDate, tapee);
    if (refusee) {
        QTRY_COMPARE(m_boites->demandes.size(), 1);
        QCOMPARE(m_boites->demandes[0].texte, DelegueGrille::texteAnneeRefusee(tapee));
        QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("ATTENTION"));
        QCOMPARE(m_boites->demandes[0].boutons, Messages::Ok);
    }
    QCOMPARE(g.grille->model()->index(0, ColDate).data().toString(), montree);
    g.source->Recordset().ecrire();
    QCOMPARE(m_carnet->lignes().value(0).section('|', 0, 0), enregistree);
    // In the entry window a digit split may follow; its rebuild must not give
    // the appointment another year.
    if (auto *eclatement = g.fenetre->findChild<QTimer *>(QStringLiteral("Timer2"))) {
        QTRY_VERIFY(!eclatement->isActive());
        g.source->Recordset().ecrire();
        QCOMPARE(m_carnet->lignes().value(0).section('|', 0, 0), enregistree);
    }
    if (!refusee)
        QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
}

void TestGrilles::lignesIllisiblesRapporteesUneFois_data()
{
    QTest::addColumn<QString>("fenetre");
    QTest::addColumn<bool>("avantOuverture");  // else between the window's first read and the next
    QTest::addColumn<int>("volet");            // the pane that shows the rows then
    QTest::newRow("semainier, vue triée absente à l'ouverture") << "semainier" << true << 1;
    QTest::newRow("semainier, vue triée supprimée avant le jour suivant") << "semainier" << false << 7;
    QTest::newRow("zoom, vue triée supprimée avant le zoom") << "zoom" << false << 1;
}

void TestGrilles::lignesIllisiblesRapporteesUneFois()
{
    QFETCH(QString, fenetre);
    QFETCH(bool, avantOuverture);
    QFETCH(int, volet);
    // Rows today and a week later; the day views still give their keys, but
    // rows are read through the sorted view, which another program drops.
    for (const QDate &jour : {dimanche, dimanche.addDays(7)})
        for (const char *heure : {"08:00:00", "12:00:00", "18:00:00"})
            m_carnet->ajouter({jour.toString(Qt::ISODate), heure, "illisible"});
    const QString suppression = QStringLiteral("DROP VIEW \"Rendez-vous triés\"");
    if (avantOuverture)
        m_carnet->executer(suppression);

    FrmSem *semainier = fenetres().afficherSemainier();
    if (!avantOuverture) {
        // Every row of the week shown is read before the book breaks.
        QCOMPARE(semainier->grille(1)->model()->rowCount(), 4);
        QCOMPARE(semainier->grille(1)->model()->index(3, ColLibelle).data().toString(),
                 QStringLiteral("illisible"));
        m_carnet->executer(suppression);
    }
    QTableView *grille = semainier->grille(volet);
    if (fenetre == QLatin1String("zoom")) {
        const QString zoom = QStringLiteral("cmdZoom%1").arg(volet);
        QTest::mouseClick(semainier->findChild<QPushButton *>(zoom), Qt::LeftButton);
        grille = fenetres().zoom()->grille(volet);
    } else if (!avantOuverture) {
        QTest::mouseClick(semainier->findChild<QPushButton *>(QStringLiteral("cmdPlus")), Qt::LeftButton);
    }
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
    QVERIFY(grille->model()->rowCount() >= 3);

    m_grillePeinte = grille;
    m_boiteDansUnePeinture = false;
    Messages::installerEnregistreur([this](const Messages::Demande &demande) {
        if (m_grillePeinte && m_grillePeinte->viewport()->testAttribute(Qt::WA_WState_InPaintEvent))
            m_boiteDansUnePeinture = true;
        m_boites->demandes.append(demande);
        return Messages::ReponseOk;
    });
    // Every cell of the grid fails to read: one report, once the paint is over.
    QTRY_COMPARE(m_boites->demandes.size(), 1);
    QVERIFY2(m_boites->demandes[0].texte.contains(QRegularExpression("^E35  \\d+ \\S")),
             qPrintable(m_boites->demandes[0].texte));
    QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Erreur chargement."));
    QVERIFY(!m_boiteDansUnePeinture);
    QCOMPARE(grille->model()->index(0, ColLibelle).data().toString(), QString());

    // Painted again (the report closed over it): nothing more to say.
    grille->viewport()->repaint();
    QCoreApplication::processEvents();
    QVERIFY2(m_boites->demandes.size() == 1, qPrintable(m_boites->textes().join('|')));
}

QTEST_MAIN(TestGrilles)
#include "test_grilles.moc"
