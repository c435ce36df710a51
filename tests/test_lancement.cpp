// SPDX-License-Identifier: GPL-3.0-or-later
// Which book the program opens from its command line, and the user's own book
// offered for creation on a first start from the desktop menu.
#include "app/choixcarnet.h"
#include "app/demarrage.h"
#include "app/fenetres.h"
#include "app/optionslancement.h"
#include "app/requetelancement.h"
#include "planner/frmsem.h"
#include "store/horloge.h"
#include "widgets/codesrapport.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {
// Today's date for each test: the planner's first pane is this day and the second is Monday the
// 14th.
const QDate dimanche(2026, 12, 13);
}

class TestLancement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lectureDesOptions_data();
    void lectureDesOptions();
    void optionJour_data();
    void optionJour();
    void optionsDesRappels_data();
    void optionsDesRappels();
    void semainierOuvertSurLeJourDemande();
    void semainierDitUnJourHorsDeSesAnnees_data();
    void semainierDitUnJourHorsDeSesAnnees();
    void premierLancementOuiCreeUnCarnetLisible();
    void premierLancementNonNeCreeRien();
    void secondLancementSansQuestion();
    void carnetNommeAbsentNonCree();
    void carnetNommeOuvert();
    void dossierCourantInchange();
    void entreeDuMenuDuBureau();
    void aideEnFrancais();
    void optionsRefuseesSansEcran_data();
    void optionsRefuseesSansEcran();
    void rappelsSansBusDeSessionLeDisent();
    void requeteDUnLancement_data();
    void requeteDUnLancement();
    void appelRecu_data();
    void appelRecu();
    void nomDeBusDUnCarnet_data();
    void nomDeBusDUnCarnet();

private:
    FrmSem *lancer(const QStringList &arguments);
    // Follows m_donnees, so it can be called only between init() and cleanup().
    QString dossierXol() const { return m_donnees->filePath(QStringLiteral("xol")); }

    std::unique_ptr<QTemporaryDir> m_donnees;  // the user's data folder
    std::unique_ptr<QTemporaryDir> m_travail;  // the working directory
    // Records the message boxes in demandes and takes its answers from reponses. Tests count the
    // boxes to prove that a question was, or was not, asked.
    std::unique_ptr<Enregistreur> m_boites;
    // Kept so that cleanup() can leave the temporary working directory before removing it.
    QString m_dossierInitial;
    // The value of XDG_DATA_HOME before the test, put back by cleanup().
    QByteArray m_donneesAvant;
};

// QTEST_MAIN builds a QApplication in a widgets program, so the cast gives a valid object to
// dereference.
void TestLancement::initTestCase()
{
    // The program's own names, so that its data folder is .../xol.
    Demarrage::preparer(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestLancement::init()
{
    HorlogeTest::fixerDateReelle(dimanche);
    // Both folders are new and empty for each test, which lets the tests prove that nothing was
    // created by finding them still empty.
    m_donnees = std::make_unique<QTemporaryDir>();
    m_travail = std::make_unique<QTemporaryDir>();
    // Read before the next line overwrites it.
    m_donneesAvant = qgetenv("XDG_DATA_HOME");
    // On Linux the user's data folder is looked up through this variable, so a launch with
    // --carnet-personnel lands in the temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_donnees->path()));
    m_dossierInitial = QDir::currentPath();
    QDir::setCurrent(m_travail->path());
    m_boites = std::make_unique<Enregistreur>();
}

void TestLancement::cleanup()
{
    // The windows are closed before the folders holding their book are deleted.
    fermerFenetres();
    // fenetres() is shared by the tests, so the book one of them named is taken away before the
    // next.
    fenetres().definirCarnet(QString());
    // Done before m_travail is reset, or the process would be left in a deleted directory.
    QDir::setCurrent(m_dossierInitial);
    // The suite's own folder again, never the user's.
    qputenv("XDG_DATA_HOME", m_donneesAvant);
    m_boites.reset();
    m_travail.reset();
    m_donnees.reset();
    HorlogeTest::fixerDateReelle({});
}

// Takes the arguments without the program's name, which is put in front because lire() expects the
// whole command line. The book is chosen, and its creation offered if need be, before the planner
// opens on it. Without --jour the date is invalid and the planner opens on today. A refused
// command line is not stopped here, so callers pass valid options.
FrmSem *TestLancement::lancer(const QStringList &arguments)
{
    // What the program does between its set-up and its event loop.
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    ChoixCarnet::appliquer(options, fenetres());
    return fenetres().afficherSemainier(options.jour);
}

void TestLancement::lectureDesOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The enumerators travel as int, which spares declaring the enum to Qt's meta-type system.
    QTest::addColumn<int>("carnet");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<bool>("aide");
    QTest::addColumn<bool>("erreur");
    QTest::newRow("rien") << QStringList{} << int(OptionsLancement::DossierCourant) << "" << false << false;
    QTest::newRow("personnel") << QStringList{"--carnet-personnel"} << int(OptionsLancement::Personnel) << ""
                               << false << false;
    QTest::newRow("chemin") << QStringList{"--carnet", "/a/b.mdb"} << int(OptionsLancement::Chemin)
                            << "/a/b.mdb" << false << false;
    QTest::newRow("chemin avec =") << QStringList{"--carnet=/a/b.mdb"} << int(OptionsLancement::Chemin)
                                   << "/a/b.mdb" << false << false;
    QTest::newRow("aide") << QStringList{"--help"} << int(OptionsLancement::DossierCourant) << "" << true << false;
    // An option left without its value changes nothing else: the book stays the default one, with
    // the error set.
    QTest::newRow("chemin manquant") << QStringList{"--carnet"} << int(OptionsLancement::DossierCourant) << ""
                                     << false << true;
    // The last option still fills the fields although the line is refused, so erreur has to be
    // looked at before carnet and chemin are used.
    QTest::newRow("deux carnets") << QStringList{"--carnet-personnel", "--carnet", "x"}
                                  << int(OptionsLancement::Chemin) << "x" << false << true;
    QTest::newRow("option inconnue") << QStringList{"--agenda"} << int(OptionsLancement::DossierCourant) << ""
                                     << false << true;
}

void TestLancement::lectureDesOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, carnet);
    QFETCH(QString, chemin);
    QFETCH(bool, aide);
    QFETCH(bool, erreur);
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QCOMPARE(int(options.carnet), carnet);
    QCOMPARE(options.chemin, chemin);
    QCOMPARE(options.aide, aide);
    // Only the presence of an error is compared here. The wording is checked on the real program
    // in optionsRefuseesSansEcran().
    QCOMPARE(!options.erreur.isEmpty(), erreur);
}

void TestLancement::optionJour_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QDate>("jour");  // invalid: the command line is refused
    QTest::newRow("jj/mm/aa") << QStringList{"--jour", "21/12/26"} << QDate(2026, 12, 21);
    QTest::newRow("avec =") << QStringList{"--jour=05/03/27"} << QDate(2027, 3, 5);
    // Two-digit years turn at 69: 69 is read as 1969, while 68 in the next row is read as 2068.
    // The book's option beside it must not disturb the date.
    QTest::newRow("avec le carnet") << QStringList{"--carnet", "x", "--jour", "01/01/69"} << QDate(1969, 1, 1);
    QTest::newRow("dernière année") << QStringList{"--jour", "31/12/68"} << QDate(2068, 12, 31);
    QTest::newRow("quatre chiffres") << QStringList{"--jour", "14/07/2030"} << QDate(2030, 7, 14);
    QTest::newRow("sans date") << QStringList{"--jour"} << QDate();
    // The date has the right form but no such day exists: it is refused, not carried over into
    // March.
    QTest::newRow("jour impossible") << QStringList{"--jour", "31/02/27"} << QDate();
    // The day itself, past the planner's years: the planner says it cannot show it.
    QTest::newRow("quatre chiffres avant 1969") << QStringList{"--jour", "01/01/1950"} << QDate(1950, 1, 1);
    QTest::newRow("quatre chiffres après 2068") << QStringList{"--jour", "02/01/2069"} << QDate(2069, 1, 2);
    // A printed week is one the book reads.
    QTest::newRow("imprimé hors des années") << QStringList{"--imprimer", "s.pdf", "--jour", "02/01/2069"} << QDate();
    QTest::newRow("imprimé, dernière année") << QStringList{"--jour", "31/12/2068", "--imprimer", "s.pdf"}
                                             << QDate(2068, 12, 31);
    QTest::newRow("du texte") << QStringList{"--jour", "demain"} << QDate();
    // The ISO form scripts write.
    QTest::newRow("iso") << QStringList{"--jour", "2027-03-28"} << QDate(2027, 3, 28);
    QTest::newRow("iso avec =") << QStringList{"--jour=2027-03-29"} << QDate(2027, 3, 29);
    QTest::newRow("iso après 2068") << QStringList{"--jour", "2069-01-02"} << QDate(2069, 1, 2);
    QTest::newRow("iso imprimé") << QStringList{"--imprimer", "s.pdf", "--jour", "2068-12-31"} << QDate(2068, 12, 31);
    // 2027 is not a leap year, so 29 February is refused in this form too.
    QTest::newRow("iso impossible") << QStringList{"--jour", "2027-02-29"} << QDate();
    // The month needs its two digits; 2027-03-28 above is the accepted way to write it.
    QTest::newRow("iso sans zéros") << QStringList{"--jour", "2027-3-28"} << QDate();
    QTest::newRow("iso à l'envers") << QStringList{"--jour", "28-03-2027"} << QDate();
}

void TestLancement::optionJour()
{
    QFETCH(QStringList, arguments);
    QFETCH(QDate, jour);
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QCOMPARE(options.jour, jour);
    // A valid expected date also means that the line is accepted, so each row needs only one
    // expected value.
    QCOMPARE(options.erreur.isEmpty(), jour.isValid());
    // A refusal has to name the option at fault, so that the user knows what to correct.
    if (!jour.isValid())
        QVERIFY2(options.erreur.contains(QStringLiteral("--jour")), qPrintable(options.erreur));
}

void TestLancement::optionsDesRappels_data()
{
    QTest::addColumn<QStringList>("arguments");
    // -1 is the value kept when --avance is not given, so -2 is used for a refusal, and 0 remains
    // a real advance.
    QTest::addColumn<int>("avance");  // -2: the command line is refused
    QTest::newRow("sans avance") << QStringList{"--rappels", "--carnet-personnel"} << -1;
    QTest::newRow("avance") << QStringList{"--rappels", "--avance", "30"} << 30;
    // --avance comes before --rappels and is still accepted: whether the two go together can be
    // judged only once the whole line is read.
    QTest::newRow("avec =") << QStringList{"--avance=0", "--rappels"} << 0;
    // The upper limit is included: 7 × 24 × 60 = 10080 minutes. One more, in the next row, is
    // refused.
    QTest::newRow("une semaine") << QStringList{"--rappels", "--avance", "10080"} << 10080;
    QTest::newRow("plus d'une semaine") << QStringList{"--rappels", "--avance", "10081"} << -2;
    // The leading dash does not make -5 an option: it is read as the value of --avance, and the
    // refusal names that option.
    QTest::newRow("négative") << QStringList{"--rappels", "--avance", "-5"} << -2;
    QTest::newRow("sans nombre") << QStringList{"--rappels", "--avance"} << -2;
    QTest::newRow("avance sans rappels") << QStringList{"--avance", "10"} << -2;
}

void TestLancement::optionsDesRappels()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, avance);
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QCOMPARE(options.erreur.isEmpty(), avance != -2);
    // -2 is only a mark in the table, so it is never compared with options.avance.
    if (avance == -2)
        QVERIFY2(options.erreur.contains(QStringLiteral("--avance")), qPrintable(options.erreur));
    else
        QCOMPARE(options.avance, avance);
    QVERIFY(OptionsLancement::texteAide().contains(QStringLiteral("--rappels")));
}

void TestLancement::semainierOuvertSurLeJourDemande()
{
    // The labels follow the order of the dates given: R1 is on 14 December and R2 on 5 March.
    CarnetTest carnet(rendezVous({"2026-12-14", "2027-03-05"}));
    // Day first: 05/03/27 is 5 March 2027, not 3 May.
    FrmSem *f = lancer({"--carnet", carnet.chemin(), "--jour", "05/03/27"});
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
    QCOMPARE(f->windowTitle(), FrmSem::titreSemaine(QDate(2027, 3, 5)));
    // The first pane is that day, with its appointment.
    QCOMPARE(f->grille(1)->model()->rowCount(), 1);
    // Column 2 holds the label.
    QCOMPARE(f->grille(1)->model()->index(0, 2).data().toString(), QStringLiteral("R2"));
}

void TestLancement::semainierDitUnJourHorsDeSesAnnees_data()
{
    QTest::addColumn<QString>("jour");
    // Two wrong readings are possible here: 69 taken by the pivot would give 2 January 1969, and
    // the nearest day of the calendar would be 31 December 2068.
    QTest::newRow("2069") << "02/01/2069";
    QTest::newRow("1950") << "01/01/1950";
}

// A day past the calendar's years is never shown as another one (its year
// read by the pivot, or the calendar's nearest day): the planner says so and
// stays on the real date's week.
void TestLancement::semainierDitUnJourHorsDeSesAnnees()
{
    QFETCH(QString, jour);
    CarnetTest carnet(rendezVous({"2026-12-14", "2068-12-31"}));
    FrmSem *f = lancer({"--carnet", carnet.chemin(), "--jour", jour});
    QVERIFY(f && f->isVisible());
    // One box exactly: the day is refused once, and the book itself opens without a report.
    QCOMPARE(m_boites->demandes.size(), 1);
    QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Depassement."));
    QVERIFY2(m_boites->demandes[0].texte.startsWith(CodesRapport::E36), qPrintable(m_boites->demandes[0].texte));
    QVERIFY2(m_boites->demandes[0].texte.contains(QStringLiteral("1969 à 2068")), qPrintable(m_boites->demandes[0].texte));
    // The title is that of today's week, so the refused day has not moved the planner.
    QCOMPARE(f->windowTitle(), FrmSem::titreSemaine(dimanche));
}

void TestLancement::premierLancementOuiCreeUnCarnetLisible()
{
    const QString chemin = QDir(dossierXol()).filePath("buro.mdb");
    // No answer is queued, yet the book is expected to be created: the recorder's answer by
    // default stands for yes.
    FrmSem *f = lancer({"--carnet-personnel"});
    QCOMPARE(m_boites->demandes.size(), 1);  // the question, and no report
    const auto &question = m_boites->demandes[0];
    QCOMPARE(question.texte, "Votre carnet de rendez-vous « " + chemin
                                 + " » n'existe pas encore.\r\nCréer un carnet vide à cet endroit ?");
    QCOMPARE(question.titre, QStringLiteral("QUESTION"));
    QCOMPARE(question.boutons, Messages::OuiNon);
    QVERIFY(f->isVisible());
    // The new book is read like any other, and today has no appointment in it.
    QCOMPARE(f->grille(1)->model()->rowCount(), 0);
    // The folder is listed only after the windows are closed, so that files kept beside an open
    // book are not counted.
    fermerFenetres();
    // Hidden files are listed too: a journal or a temporary file left beside the book would fail
    // the comparison.
    QCOMPARE(QDir(dossierXol()).entryList(QDir::Files | QDir::Hidden), QStringList{"buro.mdb"});
    QCOMPARE(QDir(m_donnees->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"xol"});
    // The file is checked as a database, since one with the right name could still be damaged or
    // incomplete.
    QCOMPARE(integrite(chemin), QStringLiteral("ok"));
    // The working directory stays empty: the user's own book must not also appear as a buro.mdb
    // there.
    QVERIFY(QDir(m_travail->path()).isEmpty());
}

void TestLancement::premierLancementNonNeCreeRien()
{
    // Answers the first box, the question. The second is the report that the book cannot be found,
    // and the planner opens all the same.
    m_boites->reponses << Messages::Non;
    FrmSem *f = lancer({"--carnet-personnel"});
    QCOMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(m_boites->demandes[1].texte, "E35  3024 Le carnet de rendez-vous « "
                                              + QDir(dossierXol()).filePath("buro.mdb") + " » est introuvable.");
    QVERIFY(f->isVisible());
    fermerFenetres();
    // Not even the folder may exist, so it cannot be made before the user has said yes.
    QVERIFY(!QFileInfo::exists(dossierXol()));
    QVERIFY(QDir(m_donnees->path()).isEmpty());
}

void TestLancement::secondLancementSansQuestion()
{
    // The first launch creates the book. Its question is recorded too, which is why the boxes are
    // emptied below.
    lancer({"--carnet-personnel"});
    fermerFenetres();
    // With the book's path forgotten, the second launch has to find the book again from its option
    // alone.
    fenetres().definirCarnet(QString());
    m_boites->vider();
    // An appointment of today, put there meanwhile, is in the planner's first pane.
    const QString chemin = QDir(dossierXol()).filePath("buro.mdb");
    // Needs the sqlite3 command in the PATH; without it the check on waitForFinished() fails the
    // test.
    QProcess sqlite;
    sqlite.start("sqlite3", {chemin, "INSERT INTO RendezVous (Date, Heure, \"Libellé\", Telephone) "
                                     "VALUES ('2026-12-13', '09:00:00', 'dentiste', ' ')"});
    // The wait comes first because the exit code means something only once the process has
    // finished.
    QVERIFY(sqlite.waitForFinished() && sqlite.exitCode() == 0);
    // The row was written by another process, so it shows only if this launch reads the file that
    // the first one created.
    FrmSem *f = lancer({"--carnet-personnel"});
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
    QCOMPARE(f->grille(1)->model()->index(0, 2).data().toString(), QStringLiteral("dentiste"));
}

// Creation is offered for the user's own book only. A path given with --carnet that leads nowhere
// is reported, as it may be a typing mistake that a new empty book would hide.
void TestLancement::carnetNommeAbsentNonCree()
{
    const QString chemin = QDir(m_donnees->path()).filePath("ailleurs/agenda.mdb");
    FrmSem *f = lancer({"--carnet", chemin});
    // The whole list is compared, so a question before the report would fail as well.
    QCOMPARE(m_boites->textes(),
             QStringList{"E35  3024 Le carnet de rendez-vous « " + chemin + " » est introuvable."});
    QVERIFY(f->isVisible());
    fermerFenetres();
    // The folder "ailleurs" of the path must not have been made either.
    QVERIFY(QDir(m_donnees->path()).isEmpty());
    QVERIFY(QDir(m_travail->path()).isEmpty());
}

void TestLancement::carnetNommeOuvert()
{
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    FrmSem *f = lancer({"--carnet", carnet.chemin()});
    QVERIFY2(m_boites->demandes.isEmpty(), qPrintable(m_boites->textes().join('|')));
    // The 14th is the day after today's date, hence the second pane.
    QCOMPARE(f->grille(2)->model()->index(0, 2).data().toString(), QStringLiteral("R1"));
}

void TestLancement::dossierCourantInchange()
{
    // Without an option: buro.mdb of the working directory, never created.
    FrmSem *f = lancer({});
    // The report gives the full path, so the user can see which directory was searched.
    QCOMPARE(m_boites->textes(), QStringList{"E35  3024 Le carnet de rendez-vous « "
                                             + QDir(m_travail->path()).filePath("buro.mdb")
                                             + " » est introuvable."});
    QVERIFY(f->isVisible());
    fermerFenetres();
    QVERIFY(QDir(m_travail->path()).isEmpty());
    QVERIFY(QDir(m_donnees->path()).isEmpty());
}

void TestLancement::entreeDuMenuDuBureau()
{
    const QString entree = QStringLiteral(XOL_SOURCES "/app/org.example.xol.desktop");
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        QSKIP("desktop-file-validate is needed (desktop-file-utils, scripts/dependances.sh)");
    QProcess validation;
    // Both output channels are read together, because the validator may print a warning and still
    // exit with 0. The check below therefore asks for no output at all.
    validation.setProcessChannelMode(QProcess::MergedChannels);
    validation.start("desktop-file-validate", {entree});
    QVERIFY(validation.waitForFinished());
    const QString sortie = QString::fromUtf8(validation.readAll());
    QVERIFY2(validation.exitCode() == 0 && sortie.isEmpty(), qPrintable(sortie));
    // Desktop entries and D-Bus service files have the sections and keys of an INI file, so
    // QSettings can read both.
    QSettings fichier(entree, QSettings::IniFormat);
    // The user's own book, and an invitation double-clicked goes into it.
    QCOMPARE(fichier.value("Desktop Entry/Exec").toString(), QStringLiteral("xol --carnet-personnel %f"));
    QVERIFY(fichier.value("Desktop Entry/MimeType").toString().contains(QStringLiteral("text/calendar")));
    // Started over D-Bus by its name, through the service file of the same
    // name, on the same book, waiting for the desktop's call.
    QCOMPARE(fichier.value("Desktop Entry/DBusActivatable").toString(), QStringLiteral("true"));
    QSettings service(QStringLiteral(XOL_SOURCES "/app/org.example.xol.service"), QSettings::IniFormat);
    // The bus starts a service by this name, so the file and the program have to agree on it, or a
    // launch from the desktop would wait for a name that never appears.
    QCOMPARE(service.value("D-BUS Service/Name").toString(), RequeteLancement::Identifiant);
    QCOMPARE(service.value("D-BUS Service/Exec").toString(),
             QStringLiteral("/usr/bin/xol --carnet-personnel --gapplication-service"));
    // The object path is the identifier with its dots turned into slashes: org.example.xol gives
    // /org/example/xol. Desktops work it out in this way for an entry with DBusActivatable.
    QCOMPARE(RequeteLancement::Chemin, "/" + QString(RequeteLancement::Identifiant).replace('.', '/'));
}

void TestLancement::aideEnFrancais()
{
    // The program itself, in a terminal without a display.
    QProcess xol;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.remove("DISPLAY");
    environnement.remove("QT_QPA_PLATFORM");
    xol.setProcessEnvironment(environnement);
    // Run as a separate process, since the exit code and the standard output are part of what is
    // checked.
    xol.start(QStringLiteral(XOL_PROGRAMME), {"--help"});
    QVERIFY(xol.waitForFinished());
    QCOMPARE(xol.exitCode(), 0);
    const QString texte = QString::fromUtf8(xol.readAllStandardOutput());
    // The output is compared whole, so nothing may be printed before or after the help.
    QCOMPARE(texte, OptionsLancement::texteAide());
    for (const char *facon : {"  xol  ", "  xol --carnet-personnel  ", "  xol --carnet CHEMIN  "})
        QVERIFY2(texte.contains(QLatin1String(facon)), facon);
    // The process took a copy of the environment, so the change has no effect until it is set
    // again on the next line.
    environnement.insert("QT_QPA_PLATFORM", "offscreen");
    xol.setProcessEnvironment(environnement);
    xol.start(QStringLiteral(XOL_PROGRAMME), {"--agenda"});
    QVERIFY(xol.waitForFinished());
    // 2 is the exit code of a refused command line, against 0 for the help.
    QCOMPARE(xol.exitCode(), 2);
}

void TestLancement::optionsRefuseesSansEcran_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A fragment of the message expected on the error output, not the whole of it.
    QTest::addColumn<QString>("message");
    QTest::newRow("avance sans rappels") << QStringList{"--avance", "5"} << "--avance ne va qu'avec --rappels";
    QTest::newRow("jour qui n'existe pas") << QStringList{"--jour", "31/02/27"} << "--jour demande une date";
    QTest::newRow("deux carnets") << QStringList{"--carnet-personnel", "--carnet", "x.mdb"} << "un seul carnet";
    QTest::newRow("option longue inconnue") << QStringList{"--agenda"} << "option inconnue : --agenda";
    // -reverse belongs to Qt, which has not yet taken it out of the arguments at this point. The
    // reading has to let it pass and still find the faulty --jour after it.
    QTest::newRow("après une option de Qt") << QStringList{"-reverse", "--jour", "32/01/27"} << "--jour demande";
    QTest::newRow("avance hors limites avec rappels") << QStringList{"--rappels", "--avance", "-3"} << "--avance demande";
}

void TestLancement::optionsRefuseesSansEcran()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A terminal with no display at all: the refusal must come before Qt looks for one.
    QProcess xol;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // With the three variables gone Qt has no platform named and no display to find, so creating
    // the application would end the process before any message of its own.
    for (const char *nom : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environnement.remove(QString::fromLatin1(nom));
    xol.setProcessEnvironment(environnement);
    xol.start(QStringLiteral(XOL_PROGRAMME), arguments);
    QVERIFY(xol.waitForFinished(30000));
    const QString erreurs = QString::fromUtf8(xol.readAllStandardError());
    // Qt aborts when it cannot load a platform, which counts as a crash. A normal exit shows that
    // the refusal came first.
    QCOMPARE(xol.exitStatus(), QProcess::NormalExit);
    QVERIFY2(xol.exitCode() == 2, qPrintable(erreurs));
    // The message starts with the program's name, as is usual in a terminal, and the usage follows
    // it.
    QVERIFY2(erreurs.startsWith("xol : ") && erreurs.contains(message), qPrintable(erreurs));
    QVERIFY2(erreurs.contains("Usage : xol"), qPrintable(erreurs));
}

void TestLancement::rappelsSansBusDeSessionLeDisent()
{
    // A bare terminal, neither a session bus nor a display to start one from.
    QProcess xol;
    // DISPLAY is removed along with the bus address because the D-Bus library can use an X display
    // to find or start a session bus.
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    for (const char *nom : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        environnement.remove(QString::fromLatin1(nom));
    xol.setProcessEnvironment(environnement);
    // There is no buro.mdb in the working folder, but it is the missing bus that has to be
    // reported.
    xol.start(QStringLiteral(XOL_PROGRAMME), {"--rappels", "--carnet", m_travail->filePath("buro.mdb")});
    // A reminder process normally stays running, so one that had missed the absence of the bus
    // would be caught by this deadline.
    QVERIFY2(xol.waitForFinished(10000), "it must not wait in silence");
    const QString erreurs = QString::fromUtf8(xol.readAllStandardError());
    QCOMPARE(xol.exitStatus(), QProcess::NormalExit);
    // 1 and not 2: the command line is right, it is the session that lacks something.
    QCOMPARE(xol.exitCode(), 1);
    QVERIFY2(erreurs.contains("aucun bus de session D-Bus"), qPrintable(erreurs));
}

void TestLancement::requeteDUnLancement_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only these variables are given to the launch; they carry the token by which a desktop lets a
    // new launch bring a window to the front.
    QTest::addColumn<QStringList>("environnement");  // NOM=valeur
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QVariantList>("appel");  // platform_data last
    // The empty platform_data of a launch without a token. It still has to be sent, as the last
    // argument.
    const QVariantMap rien;
    QTest::newRow("xol") << QStringList{} << QStringList{} << "Activate" << QVariantList{rien};
    QTest::newRow("personnel, jeton Wayland")
        << QStringList{"--carnet-personnel"} << QStringList{"XDG_ACTIVATION_TOKEN=jeton-1"} << "Activate"
        << QVariantList{QVariantMap{{"activation-token", "jeton-1"}}};
    // On X11 the startup identifier goes under a key of its own, apart from the Wayland token. The
    // day is wrapped in a list because an action takes its parameters as one.
    QTest::newRow("jour iso, démarrage X11")
        << QStringList{"--carnet", "b.mdb", "--jour", "2027-03-29"} << QStringList{"DESKTOP_STARTUP_ID=xol-2_TIME1"}
        << "ActivateAction"
        << QVariantList{"semaine", QVariantList{"2027-03-29"}, QVariantMap{{"desktop-startup-id", "xol-2_TIME1"}}};
    // The reminder's click: the four-digit year goes over the bus as ISO.
    QTest::newRow("clic d'un rappel") << QStringList{"--jour", "02/01/2069", "--carnet", "/b.mdb"} << QStringList{}
                                      << "ActivateAction" << QVariantList{"semaine", QVariantList{"2069-01-02"}, rien};
    // The space and the accent stay as they are in the address. The encoded form, with %20, is
    // covered on the receiving side in appelRecu_data().
    QTest::newRow("invitation") << QStringList{"--carnet-personnel", "/tmp/a b/invitation é.ics"} << QStringList{}
                                << "Open" << QVariantList{QStringList{"file:///tmp/a b/invitation é.ics"}, rien};
    // The path is cleaned, sous/.. disappearing, and the suffix is recognised in capitals. COURANT
    // stands for the working folder, known only when the test runs.
    QTest::newRow("invitation relative") << QStringList{"sous/../r.ICS"} << QStringList{} << "Open"
                                         << QVariantList{QStringList{"file://COURANT/r.ICS"}, rien};
    // The file wins over the day: the call is Open and the date is not sent.
    QTest::newRow("invitation et jour") << QStringList{"--jour", "2027-03-29", "/i.ics"} << QStringList{} << "Open"
                                        << QVariantList{QStringList{"file:///i.ics"}, rien};
    // As the program alone: a file that is no calendar is not opened.
    QTest::newRow("autre fichier") << QStringList{"/notes.txt"} << QStringList{} << "Activate" << QVariantList{rien};
}

// A launch made into a call, and the call read back as the launch asked.
void TestLancement::requeteDUnLancement()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environnement);
    QFETCH(QString, methode);
    QFETCH(QVariantList, appel);
    // Starts empty instead of copying the process's environment, so a token from the session
    // running the suite cannot slip into the call.
    QProcessEnvironment env;
    // Cut at the first equals sign only: the name is the part before it, and the value keeps any
    // later one.
    for (const QString &variable : environnement)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QVERIFY2(options.erreur.isEmpty(), qPrintable(options.erreur));
    const RequeteLancement::Demande demande = RequeteLancement::depuis(options, env);
    const RequeteLancement::Appel fait = RequeteLancement::appel(demande);
    // A relative file is made absolute from the launch's own working folder.
    if (!appel.isEmpty() && appel[0].toStringList().value(0).contains("COURANT"))
        appel[0] = QStringList{appel[0].toStringList()[0].replace("COURANT", QDir::currentPath())};
    QCOMPARE(fait.methode, methode);
    QCOMPARE(fait.arguments, appel);
    // The round trip: what the running process reads from the call has to equal what the launch
    // asked, so the two sides cannot drift apart unnoticed.
    const RequeteLancement::Demande relue = RequeteLancement::lire(fait.methode, fait.arguments);
    QVERIFY2(relue == demande, qPrintable(relue.raison));
    // A day is expected back only from a week request. For "invitation et jour" options.jour is 29
    // March 2027, but the request is an invitation, so the day read back is null.
    QCOMPARE(relue.jour, options.jour.isValid() && demande.genre == RequeteLancement::Semaine ? options.jour : QDate());
}

void TestLancement::appelRecu_data()
{
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("attendu");  // the day, the file or a word of the refusal
    const QVariantMap rien;
    QTest::newRow("activer") << "Activate" << QVariantList{rien} << int(RequeteLancement::Montrer) << "";
    QTest::newRow("semaine") << "ActivateAction" << QVariantList{"semaine", QVariantList{"2027-03-29"}, rien}
                             << int(RequeteLancement::Semaine) << "2027-03-29";
    // The address is decoded on the way in: %20 becomes a space in the path.
    QTest::newRow("fichier local") << "Open" << QVariantList{QStringList{"file:///home/u/a%20b.ics"}, rien}
                                   << int(RequeteLancement::Invitation) << "/home/u/a b.ics";
    // A file address may name this machine as localhost. Any other host, as in the "serveur" row,
    // is refused because its path would be looked up on the wrong machine.
    QTest::newRow("localhost") << "Open" << QVariantList{QStringList{"file://localhost/i.ics"}, rien}
                               << int(RequeteLancement::Invitation) << "/i.ics";
    QTest::newRow("http") << "Open" << QVariantList{QStringList{"http://exemple.org/i.ics"}, rien}
                          << int(RequeteLancement::Refusee) << "pas un fichier local";
    QTest::newRow("fichier d'un autre hôte") << "Open" << QVariantList{QStringList{"file://serveur/i.ics"}, rien}
                                             << int(RequeteLancement::Refusee) << "pas un fichier local";
    // A bare path has no scheme, so it is refused even though it is absolute: callers have to send
    // an address.
    QTest::newRow("chemin nu") << "Open" << QVariantList{QStringList{"/tmp/i.ics"}, rien}
                               << int(RequeteLancement::Refusee) << "pas un fichier local";
    // The scheme is there but the path is relative, and the running process does not share the
    // caller's working directory.
    QTest::newRow("relatif") << "Open" << QVariantList{QStringList{"file:i.ics"}, rien}
                             << int(RequeteLancement::Refusee) << "pas un fichier local";
    // A local path in the right form is not enough; the file also has to be a calendar.
    QTest::newRow("pas un calendrier") << "Open" << QVariantList{QStringList{"file:///etc/passwd"}, rien}
                                       << int(RequeteLancement::Refusee) << "pas un fichier de calendrier";
    QTest::newRow("deux fichiers") << "Open" << QVariantList{QStringList{"file:///a.ics", "file:///b.ics"}, rien}
                                   << int(RequeteLancement::Refusee) << "un seul fichier";
    // An empty list gets the same refusal as two files: exactly one is asked for.
    QTest::newRow("aucun fichier") << "Open" << QVariantList{QStringList{}, rien}
                                   << int(RequeteLancement::Refusee) << "un seul fichier";
    QTest::newRow("action inconnue") << "ActivateAction" << QVariantList{"quitter", QVariantList{}, rien}
                                     << int(RequeteLancement::Refusee) << "action inconnue : quitter";
    QTest::newRow("jour impossible") << "ActivateAction" << QVariantList{"semaine", QVariantList{"2027-02-29"}, rien}
                                     << int(RequeteLancement::Refusee) << "AAAA-MM-JJ";
    // The short form is accepted on the command line but not over the bus, where the launch has
    // already turned it into ISO.
    QTest::newRow("jour jj/mm/aa") << "ActivateAction" << QVariantList{"semaine", QVariantList{"29/03/27"}, rien}
                                   << int(RequeteLancement::Refusee) << "AAAA-MM-JJ";
    QTest::newRow("sans jour") << "ActivateAction" << QVariantList{"semaine", QVariantList{}, rien}
                               << int(RequeteLancement::Refusee) << "AAAA-MM-JJ";
    QTest::newRow("autre méthode") << "Quit" << QVariantList{rien} << int(RequeteLancement::Refusee)
                                   << "appel inconnu";
    // The method is known but has one argument too many, so the whole call is refused and the
    // surplus is not ignored.
    QTest::newRow("arguments en trop") << "Activate" << QVariantList{rien, rien} << int(RequeteLancement::Refusee)
                                       << "appel inconnu";
}

// What the running process takes from a call: a local calendar file, the
// one action it knows with a real day; anything else is refused, said why.
void TestLancement::appelRecu()
{
    QFETCH(QString, methode);
    QFETCH(QVariantList, arguments);
    QFETCH(int, genre);
    QFETCH(QString, attendu);
    const RequeteLancement::Demande demande = RequeteLancement::lire(methode, arguments);
    // Compared before the switch: on a mismatch the test ends here, so the branch taken below is
    // the one the row expects.
    QCOMPARE(int(demande.genre), genre);
    // There is no default branch, so the compiler can warn when a new kind of request is not
    // handled here.
    switch (demande.genre) {
    case RequeteLancement::Refusee:
        QVERIFY2(demande.raison.contains(attendu), qPrintable(demande.raison));
        break;
    case RequeteLancement::Semaine:
        QCOMPARE(demande.jour, QDate::fromString(attendu, Qt::ISODate));
        break;
    case RequeteLancement::Invitation:
        QCOMPARE(demande.fichier, attendu);
        break;
    case RequeteLancement::Montrer:
        // A plain activation has to come back bare, with neither a day nor a file left in it.
        QVERIFY(demande.jour.isNull() && demande.fichier.isEmpty());
        break;
    }
}

void TestLancement::nomDeBusDUnCarnet_data()
{
    QTest::addColumn<QString>("carnet");
    QTest::addColumn<QString>("memeNomQue");  // another way to write the same book; empty: none
    // PERSONNEL is a mark replaced in the test by the real path, which changes with the temporary
    // folder.
    QTest::newRow("personnel") << "PERSONNEL" << "";
    // The second path goes through a/b and back, so that folder has to exist for the two to lead
    // to the same file.
    QTest::newRow("autre") << "a/buro.mdb" << "a/./b/../buro.mdb";
    // The link is to the folder, not to the file: resolving the last part of the path alone would
    // not be enough.
    QTest::newRow("lien") << "a/buro.mdb" << "lien/buro.mdb";
    // Neither the folder nor the book exists, so the name cannot depend on finding the file. The
    // doubled slash still has to make no difference.
    QTest::newRow("absent") << "absent/c.mdb" << "absent//c.mdb";
}

// The user's own book is the id; any other has a name of its own, the same
// for every path to it, made of the characters a bus name takes.
void TestLancement::nomDeBusDUnCarnet()
{
    QFETCH(QString, carnet);
    QFETCH(QString, memeNomQue);
    const QString personnel = QDir(dossierXol()).filePath("buro.mdb");
    QVERIFY(QDir().mkpath(m_travail->filePath("a/b")));
    // Opening for writing creates the empty file, which is closed again when the temporary object
    // goes.
    QVERIFY(QFile(m_travail->filePath("a/buro.mdb")).open(QIODevice::WriteOnly));
    // The first path is the target and the second the link to create.
    QVERIFY(QFile::link(m_travail->filePath("a"), m_travail->filePath("lien")));
    const QString chemin = carnet == "PERSONNEL" ? personnel : m_travail->filePath(carnet);
    const QString nom = RequeteLancement::nomBus(chemin, personnel);
    // The user's own book takes the bare identifier, the name the desktop starts. The checks below
    // concern the other books only.
    if (carnet == "PERSONNEL") {
        QCOMPARE(nom, QStringLiteral("org.example.xol"));
        return;
    }
    // The part after the last dot starts with letters because a bus name may not have an element
    // starting with a digit, as 64 hexadecimal characters alone could.
    static const QRegularExpression valide(QStringLiteral("^org\\.example\\.xol\\.carnet_[0-9a-f]{64}$"));
    QVERIFY2(valide.match(nom).hasMatch(), qPrintable(nom));
    // 255 is the longest name D-Bus allows. This one has 15 characters for the identifier, 8 for
    // ".carnet_" and 64 more, 87 in all.
    QVERIFY(nom.size() <= 255);
    // Were the names different, the same book could be opened by two processes, each believing
    // itself alone.
    QCOMPARE(RequeteLancement::nomBus(m_travail->filePath(memeNomQue), personnel), nom);
    // The reverse: another file in the same folder needs another name, or opening it would reach
    // the process that holds the first book.
    QVERIFY(RequeteLancement::nomBus(m_travail->filePath("a/autre.mdb"), personnel) != nom);
}

QTEST_MAIN(TestLancement)
#include "test_lancement.moc"
