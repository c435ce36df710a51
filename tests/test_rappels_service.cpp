// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder process's loop in one process: a real book (SQLite), the
// service's own timers, and a notification service of the test's own that
// records what it is asked and answers as the test says: an error, another id
// for a replaced notification, a click. What only the real bus can show stays
// in test_rappels_bus.
#include "app/choixcarnet.h"
#include "app/lanceurrappels.h"
#include "app/optionslancement.h"
#include "rappels/avertisseur.h"
#include "rappels/carnetrappels.h"
#include "rappels/echeancier.h"
#include "rappels/etatrappels.h"
#include "rappels/servicerappels.h"
#include "store/connexion.h"
#include "tests/outils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The notification service of these tests. Like one on the bus it answers a
// turn of the event loop later (or when the test says, with retenir): the
// next id for a new notification, the same id for a replacement, or else the
// answers the test queued (0 for an error).
class AvertisseurFactice : public Avertisseur
{
public:
    QList<Notification> envois;
    QList<QDateTime> heures;     // when each was asked for
    QList<quint32> fermetures;
    QList<quint32> reponses;     // the next answers, in order
    bool avecBalisage = true;
    bool retenir = false;

    bool pret() const override { return m_pret; }
    bool balisage() const override { return avecBalisage; }
    void demarrer() override
    {
        QTimer::singleShot(0, this, [this] {
            m_pret = true;
            emit pretChange(true);
        });
    }
    void envoyer(const Notification &notification, std::function<void(quint32)> reponse) override
    {
        envois << notification;
        heures << QDateTime::currentDateTime();
        quint32 id = notification.remplace != 0 ? notification.remplace : ++m_dernier;
        if (!reponses.isEmpty())
            id = reponses.takeFirst();
        m_attente.push_back([reponse = std::move(reponse), id] { reponse(id); });
        if (!retenir)
            QTimer::singleShot(0, this, &AvertisseurFactice::repondre);
    }
    void fermer(quint32 id) override
    {
        fermetures << id;
        QTimer::singleShot(0, this, [this, id] { emit fermee(id); });
    }

    // Answers every send not answered yet.
    void repondre()
    {
        const auto attente = std::exchange(m_attente, {});
        for (const auto &reponse : attente)
            reponse();
    }
    qsizetype sansReponse() const { return qsizetype(m_attente.size()); }
    void cliquer(quint32 id) { emit actionDemandee(id, QStringLiteral("default")); }

private:
    bool m_pret = false;
    quint32 m_dernier = 0;
    std::vector<std::function<void()>> m_attente;
};

// Standard error, into a file of its own while this lives: what the process
// says there is read back.
class ErreursLues
{
public:
    ErreursLues()
    {
        if (!m_fichier.open())
            qFatal("ErreursLues : aucun fichier temporaire");
        std::fflush(stderr);
        m_ancienne = ::dup(STDERR_FILENO);
        ::dup2(m_fichier.handle(), STDERR_FILENO);
    }
    ~ErreursLues()
    {
        std::fflush(stderr);
        ::dup2(m_ancienne, STDERR_FILENO);
        ::close(m_ancienne);
    }
    ErreursLues(const ErreursLues &) = delete;
    ErreursLues &operator=(const ErreursLues &) = delete;

    QString texte()
    {
        std::fflush(stderr);
        QFile fichier(m_fichier.fileName());
        return fichier.open(QIODevice::ReadOnly) ? QString::fromUtf8(fichier.readAll()) : QString();
    }

private:
    QTemporaryFile m_fichier;
    int m_ancienne = -1;
};

// An appointment whose reminder, `avance` minutes ahead of it, is due
// `secondes` from now (before now when negative).
RendezVousTest rendezVousDans(qint64 secondes, int avance, const QString &libelle)
{
    QDateTime quand = QDateTime::currentDateTime().addSecs(secondes + avance * 60);
    if (quand.time().toString(QStringLiteral("HH:mm:ss")) == QLatin1String("00:00:00"))
        quand = quand.addSecs(1);  // 00:00:00 is a day-long appointment's
    return {.date = quand.date().toString(Qt::ISODate),
            .heure = quand.time().toString(QStringLiteral("HH:mm:ss")),
            .libelle = libelle,
            .telephone = QString()};
}

QDateTime momentDu(const RendezVousTest &rendezVous, int avance)
{
    return QDateTime(QDate::fromString(rendezVous.date, Qt::ISODate),
                     QTime::fromString(rendezVous.heure, QStringLiteral("HH:mm:ss")))
        .addSecs(-60 * avance);
}

// Late ones, each an hour apart, the last an hour ago: more than are sent
// one by one, so they come as one notification.
void ajouterEnRetard(const CarnetTest &carnet, const QString &libelle)
{
    for (int i = Echeancier::RetardsSepares + 1; i >= 1; --i)
        carnet.ajouter(rendezVousDans(-3600 * i, 0, libelle + QString::number(i)));
}

// The book of a case: one reminder due in 15 minutes, or a group of late ones.
void remplir(const CarnetTest &carnet, bool groupe)
{
    if (groupe)
        ajouterEnRetard(carnet, QStringLiteral("Retard "));
    else
        carnet.ajouter(rendezVousDans(0, 15, QStringLiteral("Réunion")));
}

QSet<QString> rappelesDans(const QString &dossierEtat, const QString &carnet)
{
    EtatRappels etat(dossierEtat, carnet);
    etat.charger();
    return etat.rappeles();
}

const QString Avance = QStringLiteral("rappels/avance");

} // namespace

class TestRappelsService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void erreurDeNotifyRendDuALaProchaineVue_data();
    void erreurDeNotifyRendDuALaProchaineVue();
    void remplaceeSousUnAutreIdSuivieSousCeluiCi_data();
    void remplaceeSousUnAutreIdSuivieSousCeluiCi();
    void etatImpossibleAEcrireDitEtRappelsViennent();
    void avanceGardeePourLeLancementSuivant_data();
    void avanceGardeePourLeLancementSuivant();
    void clicOuvreLeSemainierSurLeCarnetDuRappel_data();
    void clicOuvreLeSemainierSurLeCarnetDuRappel();
    void corpsEchappeQuandLeServiceLitDuBalisage_data();
    void corpsEchappeQuandLeServiceLitDuBalisage();
    void groupeReporteChacunDeSesRendezVous();
    void reportDuAuDemarrageEnvoyeOuOublie_data();
    void reportDuAuDemarrageEnvoyeOuOublie();

private:
    QTemporaryDir m_dossier;                // the suite's
    std::unique_ptr<QTemporaryDir> m_etat;  // the state folder of the case under way
};

void TestRappelsService::initTestCase()
{
    QVERIFY(m_dossier.isValid());
    // As xol --rappels names itself: the personal book's folder follows the name.
    QCoreApplication::setApplicationName(QStringLiteral("xol"));
}

void TestRappelsService::init()
{
    m_etat = std::make_unique<QTemporaryDir>();
    QVERIFY(m_etat->isValid());
    // The test program's own configuration folder: no advance kept from another case.
    QSettings(QStringLiteral("xol"), QStringLiteral("xol")).remove(Avance);
}

void TestRappelsService::erreurDeNotifyRendDuALaProchaineVue_data()
{
    QTest::addColumn<bool>("groupe");
    QTest::addColumn<int>("cles");
    QTest::newRow("un rappel à l'heure") << false << 1;
    QTest::newRow("des rappels en retard groupés") << true << Echeancier::RetardsSepares + 1;
}

void TestRappelsService::erreurDeNotifyRendDuALaProchaineVue()
{
    QFETCH(bool, groupe);
    QFETCH(int, cles);
    CarnetTest carnet;
    remplir(carnet, groupe);
    AvertisseurFactice avertisseur;
    avertisseur.retenir = true;
    avertisseur.reponses = {0};
    ServiceRappels service(carnet.chemin(), m_etat->path(), 15, &avertisseur);
    service.demarrer();
    QTRY_COMPARE(avertisseur.envois.size(), 1);
    const Avertisseur::Notification premiere = avertisseur.envois.first();
    // Noted before the answer; a look meanwhile sends nothing twice.
    QCOMPARE(rappelesDans(m_etat->path(), carnet.chemin()).size(), cles);
    service.regarder();
    QCOMPARE(avertisseur.envois.size(), 1);
    // The service answers with an error: not shown, so due again, on disk too.
    avertisseur.repondre();
    QVERIFY2(rappelesDans(m_etat->path(), carnet.chemin()).isEmpty(), "not shown: due again");
    service.regarder();
    QCOMPARE(avertisseur.envois.size(), 2);
    QCOMPARE(avertisseur.envois[1].resume, premiere.resume);
    QCOMPARE(avertisseur.envois[1].corps, premiere.corps);
    avertisseur.repondre();
    QCOMPARE(rappelesDans(m_etat->path(), carnet.chemin()).size(), cles);
    // Shown this time: never again.
    service.regarder();
    QCOMPARE(avertisseur.envois.size(), 2);
}

void TestRappelsService::remplaceeSousUnAutreIdSuivieSousCeluiCi_data()
{
    QTest::addColumn<bool>("groupe");
    QTest::addColumn<QString>("changement");
    QTest::newRow("un rappel, son titre changé")
        << false << QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Réunion budget'");
    QTest::newRow("un groupe, l'un des siens supprimé")
        << true << QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Retard 1'");
}

void TestRappelsService::remplaceeSousUnAutreIdSuivieSousCeluiCi()
{
    QFETCH(bool, groupe);
    QFETCH(QString, changement);
    CarnetTest carnet;
    remplir(carnet, groupe);
    AvertisseurFactice avertisseur;
    ServiceRappels service(carnet.chemin(), m_etat->path(), 15, &avertisseur);
    QSignalSpy semaines(&service, &ServiceRappels::semaineDemandee);
    service.demarrer();
    QTRY_COMPARE(avertisseur.envois.size(), 1);
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    // Changed while shown: rewritten in place of 1; a service that no longer
    // knew 1 shows it anew as 70.
    avertisseur.reponses = {70};
    carnet.executer(changement);
    service.regarder();
    QTRY_COMPARE(avertisseur.envois.size(), 2);
    QCOMPARE(avertisseur.envois[1].remplace, 1u);
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    // A click on 70 is a click on the reminder.
    avertisseur.cliquer(70);
    QCOMPARE(semaines.size(), 1);
    // Changed again: rewritten in place of 70; deleted: 70 closed.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'Salle 4'"));
    service.regarder();
    QTRY_COMPARE(avertisseur.envois.size(), 3);
    QCOMPARE(avertisseur.envois[2].remplace, 70u);
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    carnet.executer(QStringLiteral("DELETE FROM RendezVous"));
    service.regarder();
    QCOMPARE(avertisseur.fermetures, QList<quint32>{70});
}

void TestRappelsService::etatImpossibleAEcrireDitEtRappelsViennent()
{
    // The state folder under a plain file: no state can be written there,
    // whoever runs the test (root too).
    QFile fichier(m_etat->filePath(QStringLiteral("fichier")));
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    const QString dossierEtat = fichier.fileName() + QStringLiteral("/xol");
    CarnetTest carnet;
    carnet.ajouter(rendezVousDans(0, 15, QStringLiteral("Maintenant")));
    // Due at a timer's look of its own, after the state failed once.
    carnet.ajouter(rendezVousDans(2, 15, QStringLiteral("Ensuite")));
    ErreursLues erreurs;
    AvertisseurFactice avertisseur;
    ServiceRappels service(carnet.chemin(), dossierEtat, 15, &avertisseur);
    service.demarrer();
    QTRY_VERIFY(!avertisseur.envois.isEmpty());
    QVERIFY(avertisseur.envois[0].resume.endsWith(QStringLiteral(" Maintenant")));
    QTRY_COMPARE_WITH_TIMEOUT(avertisseur.envois.size(), 2, 10000);
    QVERIFY(avertisseur.envois[1].resume.endsWith(QStringLiteral(" Ensuite")));
    const QString dit = erreurs.texte();
    QVERIFY2(dit.contains(QStringLiteral("xol --rappels : l'état des rappels n'a pas pu être écrit ("))
                 && dit.contains(EtatRappels::fichierPour(dossierEtat, carnet.chemin())),
             qPrintable(dit));
    // Kept in memory meanwhile: nothing comes twice.
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    service.regarder();
    QCOMPARE(avertisseur.envois.size(), 2);
}

void TestRappelsService::avanceGardeePourLeLancementSuivant_data()
{
    QTest::addColumn<QStringList>("premier");
    QTest::addColumn<QStringList>("suivant");
    QTest::addColumn<int>("avance");
    QTest::newRow("donnée puis gardée") << QStringList{"--avance", "30"} << QStringList{} << 30;
    QTest::newRow("zéro gardé") << QStringList{"--avance", "0"} << QStringList{} << 0;
    QTest::newRow("la dernière donnée") << QStringList{"--avance", "30"} << QStringList{"--avance", "5"} << 5;
    QTest::newRow("jamais donnée") << QStringList{} << QStringList{} << int(LanceurRappels::AvanceParDefaut);
}

void TestRappelsService::avanceGardeePourLeLancementSuivant()
{
    QFETCH(QStringList, premier);
    QFETCH(QStringList, suivant);
    QFETCH(int, avance);
    CarnetTest carnet;
    const QStringList commande{QStringLiteral("xol"), QStringLiteral("--rappels"), QStringLiteral("--carnet"),
                               carnet.chemin()};
    const OptionsLancement premiers = OptionsLancement::lire(commande + premier);
    QVERIFY2(premiers.erreur.isEmpty(), qPrintable(premiers.erreur));
    LanceurRappels::avance(premiers);
    const OptionsLancement suivants = OptionsLancement::lire(commande + suivant);
    QVERIFY2(suivants.erreur.isEmpty(), qPrintable(suivants.erreur));
    // The next start's service, with the advance it reads.
    const RendezVousTest rendezVous = rendezVousDans(2, avance, QStringLiteral("Réunion"));
    carnet.ajouter(rendezVous);
    AvertisseurFactice avertisseur;
    ServiceRappels service(carnet.chemin(), m_etat->path(), LanceurRappels::avance(suivants), &avertisseur);
    service.demarrer();
    QTRY_COMPARE_WITH_TIMEOUT(avertisseur.envois.size(), 1, 10000);
    QVERIFY2(avertisseur.heures[0] >= momentDu(rendezVous, avance),
             qPrintable(QStringLiteral("sent at %1, due at %2")
                            .arg(avertisseur.heures[0].toString(Qt::ISODateWithMs),
                                 momentDu(rendezVous, avance).toString(Qt::ISODate))));
    QVERIFY2(avertisseur.envois[0].corps.isEmpty(), "on time, not late");
}

void TestRappelsService::clicOuvreLeSemainierSurLeCarnetDuRappel_data()
{
    QTest::addColumn<QStringList>("carnetDonne");
    QTest::addColumn<QStringList>("carnetDuSemainier");
    const QString nomme = m_dossier.filePath(QStringLiteral("ailleurs/buro.mdb"));
    QTest::newRow("--carnet-personnel") << QStringList{"--carnet-personnel"} << QStringList{"--carnet-personnel"};
    QTest::newRow("--carnet") << QStringList{"--carnet", nomme} << QStringList{"--carnet", nomme};
}

void TestRappelsService::clicOuvreLeSemainierSurLeCarnetDuRappel()
{
    QFETCH(QStringList, carnetDonne);
    QFETCH(QStringList, carnetDuSemainier);
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol", "--rappels"} + carnetDonne);
    QVERIFY2(options.erreur.isEmpty(), qPrintable(options.erreur));
    // The book named, and only it, holds the appointment.
    const QString chemin = ChoixCarnet::cheminNomme(options);
    const RendezVousTest rendezVous = rendezVousDans(0, 15, QStringLiteral("Réunion"));
    CarnetTest carnet({rendezVous});
    QVERIFY(QDir().mkpath(QFileInfo(chemin).absolutePath()));
    QFile::remove(chemin);
    QVERIFY(QFile::copy(carnet.chemin(), chemin));
    AvertisseurFactice avertisseur;
    ServiceRappels service(chemin, m_etat->path(), 15, &avertisseur);
    QSignalSpy semaines(&service, &ServiceRappels::semaineDemandee);
    service.demarrer();
    QTRY_COMPARE(avertisseur.envois.size(), 1);
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    avertisseur.cliquer(1);
    QCOMPARE(semaines.size(), 1);
    const QDate jour = semaines.first().first().toDate();
    QCOMPARE(jour, QDate::fromString(rendezVous.date, Qt::ISODate));
    // What xol --rappels starts on a click: the planner on that day's week,
    // on the reminder's book, read back as the planner reads its command line.
    const QStringList arguments = LanceurRappels::argumentsSemainier(options, jour);
    QCOMPARE(arguments, QStringList({"--jour", jour.toString(QStringLiteral("dd/MM/yyyy"))}) + carnetDuSemainier);
    const OptionsLancement semainier = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QVERIFY2(semainier.erreur.isEmpty(), qPrintable(semainier.erreur));
    QVERIFY(!semainier.rappels);
    QCOMPARE(semainier.jour, jour);
    QCOMPARE(ChoixCarnet::cheminNomme(semainier), chemin);
}

void TestRappelsService::corpsEchappeQuandLeServiceLitDuBalisage_data()
{
    QTest::addColumn<bool>("groupe");
    QTest::addColumn<bool>("balisage");
    QTest::addColumn<QString>("dansLeCorps");
    QTest::addColumn<int>("fois");
    const QString echappe = QStringLiteral("&lt;b&gt;&amp;");
    const QString brut = QStringLiteral("<b>&");
    QTest::newRow("un rappel, service à balisage") << false << true << echappe << 2;
    QTest::newRow("un rappel, service sans balisage") << false << false << brut << 2;
    QTest::newRow("groupe, service à balisage") << true << true << echappe << Echeancier::RetardsSepares + 1;
    QTest::newRow("groupe, service sans balisage") << true << false << brut << Echeancier::RetardsSepares + 1;
}

void TestRappelsService::corpsEchappeQuandLeServiceLitDuBalisage()
{
    QFETCH(bool, groupe);
    QFETCH(bool, balisage);
    QFETCH(QString, dansLeCorps);
    QFETCH(int, fois);
    const QString texte = QStringLiteral("<b>&");
    CarnetTest carnet;
    if (groupe) {
        // Each title in the group's body.
        ajouterEnRetard(carnet, texte);
    } else {
        // The place and the remark in the body; the title in the summary.
        RendezVousTest rendezVous = rendezVousDans(0, 15, texte);
        rendezVous.lieu = texte;
        rendezVous.remarque = texte;
        carnet.ajouter(rendezVous);
    }
    AvertisseurFactice avertisseur;
    avertisseur.avecBalisage = balisage;
    ServiceRappels service(carnet.chemin(), m_etat->path(), 15, &avertisseur);
    service.demarrer();
    QTRY_COMPARE(avertisseur.envois.size(), 1);
    const Avertisseur::Notification envoi = avertisseur.envois.first();
    QVERIFY2(envoi.corps.count(dansLeCorps) == fois, qPrintable(envoi.corps));
    QVERIFY2(balisage == !envoi.corps.contains(QLatin1Char('<')), qPrintable(envoi.corps));
    // The summary is plain text for every service.
    if (!groupe)
        QVERIFY2(envoi.resume.endsWith(QLatin1Char(' ') + texte), qPrintable(envoi.resume));
    // Rewritten in place: the same.
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Telephone = '01 02 03 04 05'"));
    service.regarder();
    QTRY_COMPARE(avertisseur.envois.size(), 2);
    const Avertisseur::Notification remplacement = avertisseur.envois[1];
    QCOMPARE(remplacement.remplace, 1u);
    QVERIFY2(remplacement.corps.contains(dansLeCorps), qPrintable(remplacement.corps));
    QVERIFY2(balisage == !remplacement.corps.contains(QLatin1Char('<')), qPrintable(remplacement.corps));
}

// A group of late reminders snoozed: off the screen, and each of its
// appointments kept to come back at that moment.
void TestRappelsService::groupeReporteChacunDeSesRendezVous()
{
    CarnetTest carnet;
    remplir(carnet, true);
    AvertisseurFactice avertisseur;
    ServiceRappels service(carnet.chemin(), m_etat->path(), 15, &avertisseur);
    service.demarrer();
    QTRY_COMPARE(avertisseur.envois.size(), 1);
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    const QDateTime avant = QDateTime::currentDateTime();
    emit avertisseur.actionDemandee(1, Avertisseur::actionReport(15));
    const QDateTime apres = QDateTime::currentDateTime();
    QCOMPARE(avertisseur.fermetures, QList<quint32>{1});
    EtatRappels etat(m_etat->path(), carnet.chemin());
    etat.charger();
    QCOMPARE(etat.reportes().size(), Echeancier::RetardsSepares + 1);
    for (const QDateTime &quand : etat.reportes())
        QVERIFY2(quand >= avant.addSecs(15 * 60 - 1) && quand <= apres.addSecs(15 * 60),
                 qPrintable(quand.toString(Qt::ISODate)));
    QCOMPARE(avertisseur.envois.size(), 1);
}

void TestRappelsService::reportDuAuDemarrageEnvoyeOuOublie_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("rendez-vous toujours là") << true;
    QTest::newRow("rendez-vous supprimé") << false;
}

// A snooze whose moment passed while no reminder process ran comes at the
// first look, once; one whose appointment went is forgotten.
void TestRappelsService::reportDuAuDemarrageEnvoyeOuOublie()
{
    QFETCH(bool, present);
    // Due now: the first look's mark.
    CarnetTest carnet({rendezVousDans(-5, 15, QStringLiteral("Témoin")), rendezVousDans(3600, 15, QStringLiteral("Réunion"))});
    QString cle = QStringLiteral("parti@test\t2027-01-04\t09:00:00");
    if (present) {
        const QDateTime maintenant = QDateTime::currentDateTime();
        for (const RendezVous &r : CarnetRappels(Connexion::ouvrir(carnet.chemin())).autour(maintenant, maintenant.addSecs(7200)))
            if (r.libelle == QStringLiteral("Réunion"))
                cle = Echeancier::cle(r);
    }
    {
        EtatRappels etat(m_etat->path(), carnet.chemin());
        QVERIFY(etat.ajouter({cle}));
        QVERIFY(etat.reporter(cle, QDateTime::currentDateTime().addSecs(-30)));
    }
    QVERIFY2(present != cle.startsWith(QStringLiteral("parti@")), qPrintable(cle));
    AvertisseurFactice avertisseur;
    ServiceRappels service(carnet.chemin(), m_etat->path(), 15, &avertisseur);
    service.demarrer();
    QTRY_VERIFY(!avertisseur.envois.isEmpty());
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    QStringList resumes;
    for (const Avertisseur::Notification &n : std::as_const(avertisseur.envois))
        resumes << n.resume.section(QLatin1Char(' '), 1);
    QCOMPARE(resumes, present ? QStringList({"Témoin", "Réunion"}) : QStringList{"Témoin"});
    EtatRappels relu(m_etat->path(), carnet.chemin());
    relu.charger();
    QVERIFY(relu.reportes().isEmpty());
    // Looked at again: nothing more.
    service.regarder();
    QTRY_COMPARE(avertisseur.sansReponse(), 0);
    QCOMPARE(avertisseur.envois.size(), resumes.size());
}

QTEST_GUILESS_MAIN(TestRappelsService)
#include "test_rappels_service.moc"
