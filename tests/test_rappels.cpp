// SPDX-License-Identifier: GPL-3.0-or-later
// The reminders' schedule, texts and state, without a bus: which reminder is
// due when, what it says, what a restart remembers.
#include "rappels/carnetrappels.h"
#include "rappels/echeancier.h"
#include "rappels/etatrappels.h"
#include "rappels/textesrappel.h"
#include "store/connexion.h"
#include "store/creation.h"

#include <QSqlQuery>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Checks the reminder classes by direct calls, with the present moment passed in as an argument,
// so the schedule cases do not depend on the wall clock. Appointments come from one small builder
// and hang on one fixed day, which the expected weekdays and dates rely on. Echeancier is tested
// for moments, due lists and snoozes, TextesRappel for wording, EtatRappels for what reaches the
// disk, and CarnetRappels for which rows it reads. The state tests write through one object and
// read back through a new one at the same path, so a value kept in memory alone would fail them.
RendezVous rdv(const QString &uid, const QDate &jour, const QTime &heure, const QString &libelle = QStringLiteral("Réunion budget"))
{
    return {.uid = uid, .jour = jour, .heure = heure, .libelle = libelle};
}

// A Monday. The expected texts spell out weekdays counted from it ("lundi 14 juin", "mer. 16/06"),
// so another date here means changing those strings too.
const QDate Jour(2027, 6, 14);

// Gives a local time, so its meaning as an instant follows the TZ the suite runs under.
QDateTime a(int heure, int minute, int seconde = 0, const QDate &jour = Jour)
{
    return QDateTime(jour, QTime(heure, minute, seconde));
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestRappels : public QObject
{
    Q_OBJECT

private slots:
    void momentDuRappel_data();
    void momentDuRappel();
    void dusEtRetards_data();
    void dusEtRetards();
    void dejaRappeleNiRepeteNiOublieApresDeplacement();
    void textesDeLaNotification();
    void resumeDitDebutEtFin_data();
    void resumeDitDebutEtFin();
    void retardsGroupesListes();
    void etatGardeEntreDeuxDemarrages();
    void etatSurAutreChoseQuUnFichierRefuse();
    void reportGardeRevientASonMomentPuisOublie();
    void carnetLuAutourDeMaintenant();
};

void TestRappels::momentDuRappel_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QTime>("heure");
    QTest::addColumn<int>("avance");
    QTest::addColumn<QDateTime>("attendu");
    QTest::newRow("quinze minutes avant") << Jour << QTime(9, 30) << 15 << a(9, 15);
    QTest::newRow("à l'heure") << Jour << QTime(9, 30) << 0 << a(9, 30);
    // 00:10 less 20 minutes crosses midnight back to 23:50 the day before. At ten past midnight
    // the appointment still counts as timed, unlike the 00:00 of the next rows.
    QTest::newRow("la veille") << Jour << QTime(0, 10) << 20 << a(23, 50, 0, Jour.addDays(-1));
    QTest::newRow("journée entière à 8 h") << Jour << QTime(0, 0) << 15 << a(8, 0);
    // Taken off 08:00, 600 minutes would give 22:00 the day before; the expected 08:00 shows the
    // advance is ignored for a day-long appointment.
    QTest::newRow("journée entière, avance sans effet") << Jour << QTime(0, 0) << 600 << a(8, 0);
    // Europe/Paris (the suite's TZ): 02:00 becomes 03:00 on 28/03/2027.
    QTest::newRow("heure sautée au passage à l'heure d'été")
        << QDate(2027, 3, 28) << QTime(2, 30) << 0
        << QDateTime::fromString(QStringLiteral("2027-03-28T01:30:00Z"), Qt::ISODate).toLocalTime();
    // The advance is elapsed time, not clock arithmetic: 03:10 summer time is 01:10 UTC, less 15
    // minutes is 00:55 UTC, that is 01:55 winter time. Subtracting on the clock face would give
    // 02:55, which does not exist that night.
    QTest::newRow("avance à travers le passage")
        << QDate(2027, 3, 28) << QTime(3, 10) << 15
        << QDateTime::fromString(QStringLiteral("2027-03-28T00:55:00Z"), Qt::ISODate).toLocalTime();
}

void TestRappels::momentDuRappel()
{
    QFETCH(QDate, jour);
    QFETCH(QTime, heure);
    QFETCH(int, avance);
    QFETCH(QDateTime, attendu);
    const QDateTime moment = Echeancier::moment(rdv(QStringLiteral("a"), jour, heure), avance);
    QVERIFY2(moment.isValid(), "a reminder's moment is always a time");
    QCOMPARE(moment.toUTC(), attendu.toUTC());
}

void TestRappels::dusEtRetards_data()
{
    QTest::addColumn<QDateTime>("maintenant");
    QTest::addColumn<QStringList>("dus");      // "uid:late"
    QTest::addColumn<QDateTime>("prochain");
    // a 09:30, b 10:00, c 14:00 on Jour; d 20:45 the day before; advance 15:
    // d's moment (20:30) is more than 12 h old from 08:30 on.
    QTest::newRow("avant tout") << a(7, 0) << QStringList{QStringLiteral("d:1")} << a(9, 15);
    // Due times are not rounded up to the second: at 09:14:59.5 the reminder of 09:15 is still to
    // come.
    QTest::newRow("une demi-seconde avant a: pas encore")
        << a(9, 14, 59).addMSecs(500) << QStringList{} << a(9, 15);
    // The moment itself counts as due, and the next one becomes b's, 10:00 less 15 minutes.
    QTest::newRow("au moment de a") << a(9, 15) << QStringList{QStringLiteral("a:0")} << a(9, 45);
    QTest::newRow("une minute après a") << a(9, 16) << QStringList{QStringLiteral("a:0")} << a(9, 45);
    // With the row before, this fixes the limit of lateness: one minute after the moment is still
    // on time, two minutes is late.
    QTest::newRow("deux minutes après a: en retard") << a(9, 17) << QStringList{QStringLiteral("a:1")} << a(9, 45);
    // a (09:15) and b (09:45) are both under 12 hours old, so both come, marked late; what remains
    // ahead is c, at 14:00 less 15 minutes.
    QTest::newRow("trois heures après: en retard")
        << a(13, 0) << QStringList{QStringLiteral("a:1"), QStringLiteral("b:1")} << a(13, 45);
    // d's moment, 20:30 the day before, is 12 h 30 old here, so it is dropped instead of being
    // sent late.
    QTest::newRow("plus de 12 h: d oublié")
        << a(9, 0) << QStringList{} << a(9, 15);
}

void TestRappels::dusEtRetards()
{
    QFETCH(QDateTime, maintenant);
    QFETCH(QStringList, dus);
    QFETCH(QDateTime, prochain);
    const std::vector<RendezVous> liste{
        rdv(QStringLiteral("d"), Jour.addDays(-1), QTime(20, 45)), rdv(QStringLiteral("a"), Jour, QTime(9, 30)),
        rdv(QStringLiteral("b"), Jour, QTime(10, 0)), rdv(QStringLiteral("c"), Jour, QTime(14, 0))};
    const PlanRappels plan = Echeancier::calculer(liste, 15, {}, maintenant);
    QStringList vus;
    for (const RappelDu &du : plan.dus)
        vus << du.rendezVous.uid + QLatin1Char(':') + QString::number(du.enRetard);
    // The order of the due reminders is compared too, not just which ones they are.
    QCOMPARE(vus, dus);
    QCOMPARE(plan.prochain, prochain);
}

// The key of a reminder changes with the appointment's time. At 09:20 the 09:30 one is past its
// moment but already noted, so nothing is due; moved to 09:35, it has a new key and is due again
// at 09:20.
void TestRappels::dejaRappeleNiRepeteNiOublieApresDeplacement()
{
    RendezVous r = rdv(QStringLiteral("a"), Jour, QTime(9, 30));
    const QSet<QString> faits{Echeancier::cle(r)};
    QVERIFY(Echeancier::calculer({r}, 15, faits, a(9, 20)).dus.empty());
    r.heure = QTime(9, 35);
    const PlanRappels plan = Echeancier::calculer({r}, 15, faits, a(9, 20));
    // QCOMPARE leaves the test on a mismatch, so front() below is not reached with an empty list.
    QCOMPARE(plan.dus.size(), size_t(1));
    QCOMPARE(plan.dus.front().moment, a(9, 20));
}

void TestRappels::textesDeLaNotification()
{
    RendezVous r = rdv(QStringLiteral("a"), Jour, QTime(9, 30));
    r.lieu = QStringLiteral("Salle 3");
    r.telephone = QStringLiteral("01 02 03 04 05");
    // The body takes just the first line of the remark, and the carriage return must not stay at
    // its end.
    r.remarque = QStringLiteral("Apporter les chiffres\r\net le reste");
    // The builder sets no duration, so the 10:30 end comes from RendezVous's own default of one
    // hour.
    QCOMPARE(TextesRappel::resume(r), QStringLiteral("09:30–10:30 Réunion budget"));
    QCOMPARE(TextesRappel::corps(r, false), QStringLiteral("Salle 3\n01 02 03 04 05\nApporter les chiffres"));
    QCOMPARE(TextesRappel::corps(r, true),
             QStringLiteral("En retard : rendez-vous du lundi 14 juin\nSalle 3\n01 02 03 04 05\nApporter les chiffres"));
    // Midnight stands for a day-long appointment, so the title loses its times. Cleared fields
    // must leave no blank lines: the body ends up empty.
    r.heure = QTime(0, 0);
    r.lieu.clear();
    r.telephone.clear();
    r.remarque.clear();
    QCOMPARE(TextesRappel::resume(r), QStringLiteral("Réunion budget"));
    QCOMPARE(TextesRappel::corps(r, false), QString());
}

void TestRappels::resumeDitDebutEtFin_data()
{
    // The 14th of June 2027 is a Monday; midnight is a day-long appointment.
    QTest::addColumn<QTime>("heure");
    QTest::addColumn<int>("duree");
    QTest::addColumn<QString>("resume");
    QTest::newRow("30 minutes") << QTime(9, 30) << 30 << "09:30–10:00 Réunion budget";
    QTest::newRow("3 heures") << QTime(9, 30) << 180 << "09:30–12:30 Réunion budget";
    QTest::newRow("sans durée") << QTime(9, 30) << 0 << "09:30 Réunion budget";
    QTest::newRow("journée entière") << QTime(0, 0) << 1440 << "Réunion budget";
    // The end day is the last day covered, not the day after: 4320 minutes are three days, the
    // 14th, 15th and 16th.
    QTest::newRow("trois jours") << QTime(0, 0) << 4320 << "jusqu'au mer. 16/06 Réunion budget";
    // An invalid QTime, meaning no hour at all, reads the same as midnight.
    QTest::newRow("sans heure, trois jours") << QTime() << 4320 << "jusqu'au mer. 16/06 Réunion budget";
    // An end past midnight names its day: 23:00 plus 120 minutes is 01:00 on Tuesday the 15th.
    QTest::newRow("après minuit") << QTime(23, 0) << 120 << "23:00–mar. 15/06 01:00 Réunion budget";
}

void TestRappels::resumeDitDebutEtFin()
{
    QFETCH(QTime, heure);
    QFETCH(int, duree);
    QFETCH(QString, resume);
    RendezVous r = rdv(QStringLiteral("a"), Jour, heure);
    r.duree = duree;
    QCOMPARE(TextesRappel::resume(r), resume);
    // A late one in a group: its day, then the same.
    QCOMPARE(TextesRappel::corpsGroupe({{r, a(9, 0), true}}), QStringLiteral("14/06 ") + resume);
}

void TestRappels::retardsGroupesListes()
{
    std::vector<RappelDu> rappels;
    for (int i = 0; i < 4; ++i)
        rappels.push_back({rdv(QString::number(i), Jour, QTime(10 + i, 0), QStringLiteral("R%1").arg(i)), a(10 + i, 0), true});
    QCOMPARE(TextesRappel::resumeGroupe(rappels), QStringLiteral("4 rappels en retard"));
    // Every one of the four gets its own line, with no line break after the last.
    QCOMPARE(TextesRappel::corpsGroupe(rappels),
             QStringLiteral("14/06 10:00–11:00 R0\n14/06 11:00–12:00 R1\n14/06 12:00–13:00 R2\n14/06 13:00–14:00 R3"));
}

void TestRappels::etatGardeEntreDeuxDemarrages()
{
    QTemporaryDir dossier;
    // Must come before dossierEtat() is called. The variable stays set for the whole process after
    // this test, so a test that relies on dossierEtat() sets its own.
    qputenv("XDG_STATE_HOME", dossier.path().toUtf8());
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    const QString vieux = Echeancier::cle(rdv(QStringLiteral("v"), Jour.addDays(-5), QTime(9, 0)));
    const QString recent = Echeancier::cle(rdv(QStringLiteral("r"), Jour, QTime(9, 0)));
    {
        EtatRappels etat(EtatRappels::dossierEtat(), carnet);
        etat.charger();
        QVERIFY(etat.rappeles().isEmpty());
        QVERIFY(etat.ajouter({vieux}));
        // A second, separate addition: it must keep what the first one wrote.
        QVERIFY(etat.ajouter({recent}));
        QVERIFY2(etat.fichier().startsWith(dossier.path() + QStringLiteral("/xol/rappels-")), qPrintable(etat.fichier()));
    }
    EtatRappels relu(EtatRappels::dossierEtat(), carnet);
    relu.charger();
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(relu.rappeles(), (QSet<QString>{vieux, recent}));
    // Drops keys of days before 13 June: the one of the 9th goes, the one of the 14th stays. The
    // file is rewritten by this call, since the next object reads it with no other save.
    relu.oublierAvant(Jour.addDays(-1));
    EtatRappels apres(EtatRappels::dossierEtat(), carnet);
    apres.charger();
    QCOMPARE(apres.rappeles(), QSet<QString>{recent});
    // Noted before it is sent, then not shown after all: due again, on disk too.
    const QString envoye = Echeancier::cle(rdv(QStringLiteral("e"), Jour, QTime(11, 0)));
    QVERIFY(apres.ajouter(QStringList{envoye}));
    QVERIFY(apres.retirer(QStringList{envoye}));
    EtatRappels encore(EtatRappels::dossierEtat(), carnet);
    encore.charger();
    QCOMPARE(encore.rappeles(), QSet<QString>{recent});
    // Another book keeps its own state.
    QVERIFY(EtatRappels::fichierPour(EtatRappels::dossierEtat(), dossier.filePath(QStringLiteral("autre.mdb"))) != relu.fichier());
}

// A snooze is kept beside what was reminded, read back at the next start,
// due from its moment on, and forgotten once it has come back.
void TestRappels::reportGardeRevientASonMomentPuisOublie()
{
    QTemporaryDir dossier;
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    const QString cle = Echeancier::cle(rdv(QStringLiteral("r"), Jour, QTime(9, 15)));
    const QString vieille = Echeancier::cle(rdv(QStringLiteral("v"), Jour.addDays(-5), QTime(9, 15)));
    // The 30 seconds are there to show that a snooze's moment is not cut to the minute when it
    // goes through the file.
    const QDateTime quand(Jour, QTime(9, 5, 30));
    {
        EtatRappels etat(dossier.path(), carnet);
        QVERIFY(etat.ajouter({cle, vieille}));
        QVERIFY(etat.reporter(cle, quand));
        QVERIFY(etat.reporter(vieille, quand.addDays(-5)));
    }
    EtatRappels relu(dossier.path(), carnet);
    relu.charger();
    QCOMPARE(relu.rappeles(), (QSet<QString>{cle, vieille}));
    QCOMPARE(relu.reportes().value(cle), quand);
    // Clears old snoozes along with old reminded keys.
    relu.oublierAvant(Jour.addDays(-1));
    QCOMPARE(relu.reportes().keys(), QStringList{cle});

    const Echeancier::Reports avant = Echeancier::reportsDus(relu.reportes(), quand.addSecs(-1));
    QVERIFY(avant.dus.isEmpty());
    QCOMPARE(avant.prochain, quand);
    // From here on this local hides the helper a() until the end of the function. At the exact
    // moment the snooze is due, and with no other waiting the next moment is an invalid QDateTime.
    const Echeancier::Reports a = Echeancier::reportsDus(relu.reportes(), quand);
    QCOMPARE(a.dus, QStringList{cle});
    QVERIFY(!a.prochain.isValid());

    // Takes away the snooze but leaves the key among those reminded; without it the schedule could
    // bring the same appointment again.
    QVERIFY(relu.oublierReport(cle));
    EtatRappels apres(dossier.path(), carnet);
    apres.charger();
    QVERIFY(apres.reportes().isEmpty());
    QCOMPARE(apres.rappeles(), QSet<QString>{cle});
}

void TestRappels::etatSurAutreChoseQuUnFichierRefuse()
{
    QTemporaryDir dossier;
    qputenv("XDG_STATE_HOME", dossier.path().toUtf8());
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    EtatRappels etat(EtatRappels::dossierEtat(), carnet);
    QVERIFY(QDir().mkpath(QFileInfo(etat.fichier()).absolutePath()));
    // A pipe where the state goes: neither written into (nothing would read
    // it back) nor replaced by a file.
    QVERIFY(::mkfifo(QFile::encodeName(etat.fichier()).constData(), 0600) == 0);
    QString raison;
    // Opening a pipe for writing normally blocks until something reads it, so a plain open here
    // would hang the test instead of failing it.
    QVERIFY(!etat.ajouter({Echeancier::cle(rdv(QStringLiteral("t"), Jour, QTime(9, 0)))}, &raison));
    QVERIFY2(raison.contains(QStringLiteral("pas un fichier ordinaire")), qPrintable(raison));
    struct stat info {};
    // lstat looks at the entry itself, so a link put in the pipe's place would not pass.
    QVERIFY(::lstat(QFile::encodeName(etat.fichier()).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    // The pipe must be alone in the folder, with no temporary file left beside it. QDir::System is
    // needed for Qt to list a pipe at all; without it the count would be 0.
    QCOMPARE(QDir(QFileInfo(etat.fichier()).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(), 1);
}

void TestRappels::carnetLuAutourDeMaintenant()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QVERIFY(creerCarnet(chemin, 0, Jour));
    {
        auto connexion = Connexion::ouvrir(chemin);
        const QList<QStringList> lignes{
            {"ancien", "2027-06-01", "09:00:00"},    {"trop vieux", "2027-06-13", "19:30:00"},
            {"en retard", "2027-06-13", "22:00:00"}, {"bientôt", "2027-06-14", "09:10:00"},
            {"journée", "2027-06-14", "00:00:00"},   {"journée suivante", "2027-06-15", "00:00:00"},
            {"suivant", "2027-06-16", "14:00:00"},   {"après le suivant", "2027-06-16", "15:00:00"},
            {"hors de vue", "2027-06-20", "00:00:00"}};
        // Declared after the connection, so it is destroyed before the connection it refers to.
        Connexion::Transaction transaction(*connexion);
        for (const QStringList &ligne : lignes) {
            QSqlQuery ajout = connexion->preparer(
                QStringLiteral("INSERT INTO RendezVous (Uid, Date, Heure, \"Libellé\") VALUES (?, ?, ?, ?)"));
            for (const QString &valeur : ligne)
                ajout.addBindValue(valeur);
            // The fourth placeholder, the label, takes the Uid again.
            ajout.addBindValue(ligne.first());
            Connexion::executer(ajout);
        }
        transaction.valider();
    }
    // 09:00 with an advance of 15: reminders due from 21:00 the day before to
    // the next minute, read an hour wider each way.
    const auto [debut, fin] = Echeancier::fenetre(a(9, 0), 15);
    const CarnetRappels carnet(Connexion::ouvrir(chemin));
    QStringList lus;
    for (const RendezVous &r : carnet.autour(debut, fin))
        lus << r.uid;
    lus.sort();
    // "trop vieux" would be reminded at 19:15, before the widened window opens at 20:00. Two rows
    // come from beyond its end: the day-long one of the 15th and the next timed one, at 14:00 on
    // the 16th; the 15:00 one that day stays out.
    QCOMPARE(lus, (QStringList{"bientôt", "en retard", "journée", "journée suivante", "suivant"}));
    // A lookup by Uid is not bound by the window: this appointment is two weeks old. An unknown
    // Uid gives a result that tests false.
    QCOMPARE(carnet.parUid(QStringLiteral("ancien"))->jour, QDate(2027, 6, 1));
    QVERIFY(!carnet.parUid(QStringLiteral("personne")));
}

// Supplies a main() with no GUI application, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestRappels)
#include "test_rappels.moc"
