// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an invitation (xol FICHIER.ics): the question, the import, and the
// planner on the first appointment's week, on the real windows.
#include "app/fenetres.h"
#include "app/invitation.h"
#include "ical/importical.h"
#include "planner/frmsem.h"
#include "store/champs.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// init() sets this as today's date, and the planner's pane n then shows the day n - 1 days later:
// pane 3 is the 15th.
const QDate jourTest(2026, 12, 13);  // a Sunday

QString fixture(const QString &nom)
{
    // The macro has to be a plain string literal, since it is joined to the slash at compile time.
    return QStringLiteral(XOL_ICAL_FICHIERS "/") + nom;
}

// Reads the labels through the model, in row order. A day without appointments gives an empty
// list, not a failure.
QStringList libelles(QTableView *grille)
{
    QStringList liste;
    for (int r = 0; r < grille->model()->rowCount(); ++r)
        liste << grille->model()->index(r, ColLibelle).data().toString();
    return liste;
}

// Ends the suite, failed, when the step under way on the windows' thread is
// not done within ms: that thread cannot be given a deadline otherwise.
class Garde
{
public:
    explicit Garde(int ms)
        : m_fil([this, ms] {
              std::unique_lock verrou(m_mutex);
              // The predicate is tested before the first wait and after each wake-up, so neither
              // an early end of the step nor a spurious wake-up is taken for a timeout.
              if (!m_fin.wait_for(verrou, std::chrono::milliseconds(ms), [this] { return m_fini; })) {
                  std::fprintf(stderr, "FAIL! : the invitation was not done within %d ms\n", ms);
                  std::abort();
              }
          })
    {
    }
    ~Garde()
    {
        {
            // Set under the mutex: otherwise the flag could change between the waiter's test and
            // its sleep, and the notification would be lost until the deadline.
            std::lock_guard verrou(m_mutex);
            m_fini = true;
        }
        m_fin.notify_all();
        // The thread uses the members, so it has to be over before they are destroyed.
        m_fil.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_fin;
    bool m_fini = false;
    // Declared last because members are built in this order: the thread starts at once and needs
    // the mutex, the condition and the flag ready.
    std::thread m_fil;
};

QByteArray calendrier(const QByteArray &evenements)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Essai//FR\r\n" + evenements + "END:VCALENDAR\r\n";
}

// One event of six lines. The rule has no end unless regle gives one.
QByteArray repete(const QByteArray &uid, const QByteArray &regle)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:20261216T090000\r\nRRULE:" + regle
           + "\r\nSUMMARY:Répété\r\nEND:VEVENT\r\n";
}

} // namespace

class TestInvitation : public QObject
{
    Q_OBJECT

private slots:
    // tzset() makes the C library take up the new zone in this running process, before any
    // appointment time is worked out.
    void initTestCase() { qputenv("TZ", "Europe/Paris"); tzset(); }
    void init();
    void cleanup();

    void ouiAjouteEtOuvreLaSemaineDuPremier();
    void nonNAjouteRien();
    void fichierIllisibleRienAjoute();
    void importMontreDansLesFenetresOuvertes();
    void invitationHostile_data();
    void invitationHostile();

private:
    std::unique_ptr<CarnetTest> m_carnet;
    std::unique_ptr<Enregistreur> m_boites;
};

void TestInvitation::init()
{
    m_boites = std::make_unique<Enregistreur>();
    HorlogeTest::fixerDateReelle(jourTest);
    m_carnet = std::make_unique<CarnetTest>(rendezVous({"2026-12-13"}));
    fenetres().definirCarnet(m_carnet->chemin());
}

void TestInvitation::cleanup()
{
    // The windows go first, while the book they show still exists.
    fermerFenetres();
    m_carnet.reset();
    m_boites.reset();
    Horloge::retablir();
    HorlogeTest::fixerDateReelle({});
}

void TestInvitation::ouiAjouteEtOuvreLaSemaineDuPremier()
{
    // The answer is queued beforehand because ouvrir() asks its question before it returns.
    m_boites->reponses = {Messages::Oui};
    FrmSem *f = qobject_cast<FrmSem *>(Invitation::ouvrir(fixture(QStringLiteral("invitation.ics")), fenetres()));
    QVERIFY(f && f->isVisible());
    QCOMPARE(m_boites->demandes.size(), 1);
    const Messages::Demande &question = m_boites->demandes.first();
    QCOMPARE(question.boutons, Messages::OuiNon);
    QCOMPARE(question.texte, QStringLiteral("« invitation.ics » contient 2 rendez-vous ; le premier : "
                                            "mercredi 16 décembre 2026 à 14:30, « Comité de lecture ».\r\n"
                                            "Les ajouter au carnet ?"));
    // One appointment from init() and the two of the invitation.
    QCOMPARE(m_carnet->nombre(), 3);
    // The panes begin on the first appointment's day and show it.
    const QDate premier(2026, 12, 16);
    QCOMPARE(f->titre(1)->text(), TitreJour(premier));
    QCOMPARE(f->windowTitle(), FrmSem::titreSemaine(premier));
    QCOMPARE(libelles(f->grille(1)), QStringList{"Comité de lecture"});
    QCOMPARE(libelles(f->grille(3)), QStringList{"Suite du comité"});
    // The program's date is the real one again; the planner moves on from there.
    QCOMPARE(Horloge::aujourdhui(), jourTest);
    // One click moves the panes on by one day: pane 1 goes from the 16th to the 17th, and the
    // appointment of the 18th slides from pane 3 to pane 2.
    QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("cmdPlus")), Qt::LeftButton);
    QCOMPARE(f->titre(1)->text(), TitreJour(premier.addDays(1)));
    QCOMPARE(libelles(f->grille(2)), QStringList{"Suite du comité"});
}

void TestInvitation::nonNAjouteRien()
{
    m_boites->reponses = {Messages::Non};
    // The whole file is compared, so even a write that left the number of appointments unchanged
    // would show.
    const QByteArray avant = contenuFichier(m_carnet->chemin());
    FrmSem *f = qobject_cast<FrmSem *>(Invitation::ouvrir(fixture(QStringLiteral("invitation.ics")), fenetres()));
    QCOMPARE(m_boites->demandes.size(), 1);
    QCOMPARE(contenuFichier(m_carnet->chemin()), avant);
    QCOMPARE(f->titre(1)->text(), TitreJour(jourTest));
    QCOMPARE(libelles(f->grille(1)), QStringList{"R1"});
}

void TestInvitation::fichierIllisibleRienAjoute()
{
    // No answer is queued: the single box expected is the report of the unreadable line, not a
    // question.
    FrmSem *f = qobject_cast<FrmSem *>(Invitation::ouvrir(fixture(QStringLiteral("ligne-cassee.ics")), fenetres()));
    QCOMPARE(m_boites->demandes.size(), 1);
    const QString texte = m_boites->demandes.first().texte;
    QVERIFY2(texte.startsWith(QStringLiteral("Rien n'est ajouté au carnet.")) && texte.contains(QStringLiteral("Ligne 14 :")),
             qPrintable(texte));
    QCOMPARE(m_carnet->nombre(), 1);
    QCOMPARE(f->titre(1)->text(), TitreJour(jourTest));
}

void TestInvitation::importMontreDansLesFenetresOuvertes()
{
    // An import writes through the book's one connection: the planner already
    // open shows the new appointment at once, without being read again.
    FrmSem *f = fenetres().afficherSemainier();
    QCOMPARE(f->titre(3)->text(), TitreJour(QDate(2026, 12, 15)));
    QCOMPARE(libelles(f->grille(3)), QStringList{});
    ImportIcal importation(Connexion::ouvrir(fenetres().cheminCarnet()), jourTest);
    importation.importer(fixture(QStringLiteral("fuseaux.ics")));
    // Runs the event loop while it waits, so a refresh that comes as a queued event is still seen.
    QTRY_COMPARE(libelles(f->grille(3)), QStringList{"Réunion à Paris"});
    QCOMPARE(libelles(f->grille(1)), QStringList{"R1"});
}

// An invitation that would blow up the book is refused before the question,
// naming its event; one whose rule can have no occurrence is its first
// appointment alone. Neither holds the windows.
void TestInvitation::invitationHostile_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("nombre");  // in the book afterwards
    QByteArray cinquante;
    // Each event gets a UID of its own, as events sharing one would be the same event in
    // iCalendar.
    for (int i = 0; i < 50; ++i)
        cinquante += repete("minute-" + QByteArray::number(i) + "@essai", "FREQ=MINUTELY");
    QTest::newRow("50 événements de chaque minute")
        << calendrier(cinquante)
        << QStringLiteral("Rien n'est ajouté au carnet.\r\nÉvénement de la ligne 34 (« Répété ») : avec lui, "
                          "les événements répétés de ce fichier feraient 600000 rendez-vous")
        << 1;
    // February has no 31st, so the rule gives nothing and the start date alone is added: 1 + 1 =
    // 2.
    QTest::newRow("chaque minute le 31 février")
        << calendrier(repete("fevrier@essai", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31"))
        << QStringLiteral("« hostile.ics » contient 1 rendez-vous : mercredi 16 décembre 2026 à 09:00, « Répété ».")
        << 2;
}

void TestInvitation::invitationHostile()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, texte);
    QFETCH(int, nombre);
    // The file name matters: the question expected in the second row quotes it.
    const QString fichier = m_carnet->dossier() + QStringLiteral("/hostile.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    f.close();
    // Yes is queued for both rows. In the refused one it changes nothing, since no question is
    // put.
    m_boites->reponses = {Messages::Oui};
    FrmSem *semainier = nullptr;
    {
        // The inner block ends the watch as soon as ouvrir() returns, so the checks below are not
        // timed.
        Garde garde(60000);
        semainier = qobject_cast<FrmSem *>(Invitation::ouvrir(fichier, fenetres()));
    }
    QVERIFY(semainier && semainier->isVisible());
    QVERIFY(!m_boites->demandes.isEmpty());
    // Only the beginning is compared, as the refusal's expected text stops in mid-sentence.
    QVERIFY2(m_boites->demandes.first().texte.startsWith(texte), qPrintable(m_boites->demandes.first().texte));
    QCOMPARE(m_carnet->nombre(), nombre);
}

QTEST_MAIN(TestInvitation)
#include "test_invitation.moc"
