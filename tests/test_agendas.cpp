// SPDX-License-Identifier: GPL-3.0-or-later
// Several agendas in one book, through the real programs and the book's file:
// a book of the format before upgraded into one agenda, a new book's agenda,
// xol-ical agendas adding, changing and removing them (towards another, or
// into an archive xol-ical restaurer puts back), the views' new rows in the
// first agenda, the working hours' text and the palette's contrast.
#include "store/agendas.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/heuresagenda.h"
#include "store/instruction.h"
#include "tests/outils.h"
#include "tests/serveurtest.h"
#include "widgets/couleursjour.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ServeurTest;

namespace {

// The global option --carnet and the book's path come before the sub-command: xolIcal(c,
// {"agendas"}) runs XOL_ICAL --carnet c agendas. The child gets this process's environment
// unchanged, so a test that needs another one must call lancer() itself.
Sortie xolIcal(const QString &carnet, const QStringList &arguments)
{
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), carnet} + arguments,
                  QProcessEnvironment::systemEnvironment());
}

// The sqlite3 program's rows, values apart by "|", each row ending in a
// record separator (a remark holds line breaks).
QStringList sqlite(const QString &carnet, const QString &sql)
{
    const QChar finDeRangee(0x1e);
    const Sortie s = lancer(QStringLiteral("sqlite3"), {QStringLiteral("-newline"), finDeRangee, carnet, sql},
                            QProcessEnvironment::systemEnvironment());
    // A failed query comes back as a single row holding the program's text, so the caller's
    // QCOMPARE fails and shows the reason; callers need no check of their own.
    if (s.code != 0)
        return {QStringLiteral("sqlite3 : ") + s.texte};
    // The separator ends each row, so the text also ends with one and the split leaves an empty
    // last piece to drop: "R1|3", 0x1e, "R2|3", 0x1e gives two rows. A row whose whole text is
    // empty, such as a lone NULL, is dropped too.
    return s.texte.split(finDeRangee, Qt::SkipEmptyParts);
}

// The first row of the answer, for queries that give one value. value(0) gives an empty string
// when there is no row, where at(0) would be out of range.
QString un(const QString &carnet, const QString &sql)
{
    return sqlite(carnet, sql).value(0);
}

} // namespace

// Qt Test runs the private slots one by one; a slot named with _data fills the table whose rows
// its namesake then runs on. No book is shared: the tests that need one build it themselves, so
// they can be run alone or in another order.
class TestAgendas : public QObject
{
    Q_OBJECT

private slots:
    void carnetAnterieurDansUnAgenda();
    void nouveauCarnet();
    void ajouterModifierRetirerVers();
    void retirerEnArchive();
    void archiveImpossibleRienNeVa();
    void dernierAgendaGarde();
    void refus_data();
    void refus();
    void vuesPrennentLeurAgenda();
    void occurrencesDansLAgendaDeLeurSerie();
    void importDansSesAgendas();
    void refusDuCarnetDitSesMots();
    void heures_data();
    void heures();
    void palette();
};

// A book of the format before (made by the program of that format) keeps
// every row and series, all in the one agenda the upgrade makes.
void TestAgendas::carnetAnterieurDansUnAgenda()
{
    // The upgrade rewrites the book in place, so the test works on a copy, in a folder deleted
    // when the test ends; the reference book stays in the format before.
    QTemporaryDir dossier;
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    QVERIFY(QFile::copy(QStringLiteral(XOL_ICAL_FICHIERS "/carnet-v6.mdb"), carnet));
    // Read with sqlite3 and not with xol-ical, which upgrades the book it opens. The rows to
    // compare must likewise be read before the first xolIcal() call below.
    QCOMPARE(un(carnet, QStringLiteral("PRAGMA user_version")), QStringLiteral("6"));
    // The columns are named one by one because the upgraded table also has Agenda: with SELECT *
    // the rows before and after could not be equal. The sorted view is read with * on purpose, as
    // its columns must stay the same.
    const QString tout = QStringLiteral(
        "SELECT Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid, Serie, "
        "Occurrence, Duree, Fuseau FROM RendezVous ORDER BY Id");
    const QString series = QStringLiteral("SELECT Id, Uid, Regle, Date, Heure, Horizon, Duree FROM Series ORDER BY Id");
    const QStringList rangees = sqlite(carnet, tout), seriesAvant = sqlite(carnet, series);
    const QStringList vue = sqlite(carnet, QStringLiteral("SELECT * FROM \"Rendez-vous triés\""));
    QCOMPARE(rangees.size(), 129);
    QCOMPARE(seriesAvant.size(), 1);

    // Listing the agendas is what opens the book and upgrades it; the comparisons after this line
    // are all made on the upgraded file.
    const Sortie liste = xolIcal(carnet, {QStringLiteral("agendas")});
    QCOMPARE(liste.code, 0);
    QCOMPARE(liste.texte, QStringLiteral("Mon agenda\t#388EE3\t60 min\tsans heures\taucun compte\t129 rendez-vous\n"));
    QCOMPARE(un(carnet, QStringLiteral("PRAGMA user_version")), QString::number(Connexion::VersionCarnet));
    QCOMPARE(sqlite(carnet, tout), rangees);
    QCOMPARE(sqlite(carnet, series), seriesAvant);
    QCOMPARE(sqlite(carnet, QStringLiteral("SELECT * FROM \"Rendez-vous triés\"")), vue);
    // UNION ALL keeps one line per table, hence "1" twice; a plain UNION would merge them, and a
    // table with no row at all would go unnoticed.
    QCOMPARE(sqlite(carnet, QStringLiteral("SELECT DISTINCT Agenda FROM RendezVous UNION ALL "
                                           "SELECT DISTINCT Agenda FROM Series")),
             (QStringList{"1", "1"}));
    QCOMPARE(un(carnet, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void TestAgendas::nouveauCarnet()
{
    CarnetTest carnet;
    // The two bars side by side are the empty Heures: no working hours are set. The last 1 is the
    // result of IS NULL, so the agenda is tied to no collection.
    QCOMPARE(sqlite(carnet.chemin(), QStringLiteral("SELECT Id, Nom, Couleur, Duree, Heures, Visible, "
                                                    "Collection IS NULL FROM Agendas")),
             QStringList{QStringLiteral("1|Mon agenda|#388EE3|60||1|1")});
}

void TestAgendas::ajouterModifierRetirerVers()
{
    CarnetTest carnet(rendezVous({"2027-01-04", "2027-01-05", "2027-01-06"}));
    const QString c = carnet.chemin();
    // The afternoon is given before the morning and the colour in lower case, so that the list
    // below shows both put in their stored form: 09:00-12:30 first, and #17A12E.
    const Sortie ajout = xolIcal(c, {"agendas", "--ajouter", "Dr Élise", "--couleur", "#17a12e", "--duree", "30",
                                     "--heures", "lu-ve 14:00-18:00 09:00-12:30; sa 09:00-12:00"});
    QCOMPARE(ajout.code, 0);
    QCOMPARE(ajout.texte, QStringLiteral("Agenda « Dr Élise » ajouté.\n"));
    // With a name alone, the agenda gets 60 minutes, no hours and a colour chosen by the program,
    // other than the first agenda's.
    QVERIFY(xolIcal(c, {"agendas", "--ajouter", "Kiné"}).code == 0);
    // Ids follow the order of creation: 1 is "Mon agenda", 2 "Dr Élise", 3 "Kiné". R3 stays in 1,
    // to show later that a removal moves only the removed agenda's rows.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Agenda = 2 WHERE \"Libellé\" IN ('R1', 'R2')"));
    // A series without occurrences: it adds nothing to the "2 rendez-vous" listed for agenda 2,
    // yet its own Agenda column must follow when that agenda is removed.
    carnet.executer(QStringLiteral("INSERT INTO Series (Uid, Regle, Date, Agenda) VALUES ('s@test', 'FREQ=WEEKLY', "
                                   "'2027-01-04', 2)"));
    QCOMPARE(xolIcal(c, {"agendas"}).texte,
             QStringLiteral("Mon agenda\t#388EE3\t60 min\tsans heures\taucun compte\t1 rendez-vous\n"
                            "Dr Élise\t#17A12E\t30 min\tlu-ve 09:00-12:30 14:00-18:00; sa 09:00-12:00\t"
                            "aucun compte\t2 rendez-vous\n"
                            "Kiné\t#169A9A\t60 min\tsans heures\taucun compte\t0 rendez-vous\n"));

    // The agenda is found whatever the case and accents of the name given, and "Dr Élise Martin"
    // is stored exactly as typed. The Id stays 2, so its appointments need no change.
    const Sortie modif = xolIcal(c, {"agendas", "--modifier", "DR ELISE", "--renommer", "Dr Élise Martin",
                                     "--duree", "45", "--heures", "ma 08:00-12:00", "--couleur", "#e6539d"});
    QCOMPARE(modif.code, 0);
    QCOMPARE(sqlite(c, QStringLiteral("SELECT Nom, Couleur, Duree, Heures FROM Agendas WHERE Id = 2")),
             QStringList{QStringLiteral("Dr Élise Martin|#E6539D|45|ma 08:00-12:00")});

    // Both names are given in lower case; the message answers with the names as stored.
    const Sortie retrait = xolIcal(c, {"agendas", "--retirer", "dr élise martin", "--vers", "kiné"});
    QCOMPARE(retrait.code, 0);
    QCOMPARE(retrait.texte, QStringLiteral("Agenda « Dr Élise Martin » retiré : ses 2 rendez-vous sont dans « Kiné ».\n"));
    QCOMPARE(sqlite(c, QStringLiteral("SELECT \"Libellé\", Agenda FROM RendezVous ORDER BY Id")),
             (QStringList{"R1|3", "R2|3", "R3|1"}));
    QCOMPARE(un(c, QStringLiteral("SELECT Agenda FROM Series")), QStringLiteral("3"));
    QCOMPARE(sqlite(c, QStringLiteral("SELECT Nom FROM Agendas ORDER BY Id")), (QStringList{"Mon agenda", "Kiné"}));
}

// The agenda's appointments and its series go into an archive that the
// archives' list shows and xol-ical restaurer puts back.
void TestAgendas::retirerEnArchive()
{
    CarnetTest carnet(rendezVous({"2027-01-04", "2027-01-05", "2027-01-06"}));
    const QString c = carnet.chemin();
    QCOMPARE(xolIcal(c, {"importer", QStringLiteral(XOL_ICAL_FICHIERS "/hebdomadaire.ics")}).code, 0);
    // The number is read from the book and not written here, then used for the removal's message,
    // the archive's line and the rows put back.
    const int occurrences = un(c, QStringLiteral("SELECT count(*) FROM RendezVous WHERE Serie IS NOT NULL")).toInt();
    // Without this guard, an import that made few or no occurrences would leave the later counts
    // proving almost nothing.
    QVERIFY(occurrences > 10);
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Cabinet"}).code, 0);
    // The series and its occurrences carry their agenda separately, so both tables are changed. R1
    // goes along as an appointment outside any series: the archive then holds both kinds.
    carnet.executer(QStringLiteral("UPDATE Series SET Agenda = 2"));
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Agenda = 2 WHERE Serie IS NOT NULL OR \"Libellé\" = 'R1'"));
    // What must remain: the rows of agenda 1, here R2 and R3. They are read before the removal and
    // compared after it.
    const QStringList gardes = sqlite(c, QStringLiteral("SELECT \"Libellé\" FROM RendezVous WHERE Agenda = 1"));

    const Sortie retrait = xolIcal(c, {"agendas", "--retirer", "Cabinet", "--archiver"});
    QCOMPARE(retrait.code, 0);
    // The occurrences plus R1, hence the + 1; the series itself is not counted as an appointment.
    QVERIFY2(retrait.texte.contains(QStringLiteral("%1 rendez-vous supprimés").arg(occurrences + 1)),
             qPrintable(retrait.texte));
    QCOMPARE(sqlite(c, QStringLiteral("SELECT \"Libellé\" FROM RendezVous")), gardes);
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM Series")), QStringLiteral("0"));
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM Agendas")), QStringLiteral("1"));

    // Run without --carnet: the list names the book each archive came from, which is why the path
    // is part of the expected line.
    const Sortie archives = lancer(QStringLiteral(XOL_ICAL), {"archives"}, QProcessEnvironment::systemEnvironment());
    QCOMPARE(archives.code, 0);
    QVERIFY2(archives.texte.contains(QStringLiteral("agenda « Cabinet » retiré\t%1\t%2 rendez-vous")
                                         .arg(c).arg(occurrences + 1)),
             qPrintable(archives.texte));

    QCOMPARE(xolIcal(c, {"restaurer"}).code, 0);
    // Exactly one R1, one series and the same number of occurrences: a restoration that put rows
    // back twice would fail as surely as one that lost some.
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM RendezVous WHERE \"Libellé\" = 'R1'")), QStringLiteral("1"));
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM Series")), QStringLiteral("1"));
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM RendezVous WHERE Serie IS NOT NULL")),
             QString::number(occurrences));
}

// An archive that cannot be written deletes nothing, and the agenda stays.
void TestAgendas::archiveImpossibleRienNeVa()
{
    CarnetTest carnet(rendezVous({"2027-01-04", "2027-01-05"}));
    const QString c = carnet.chemin();
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Cabinet"}).code, 0);
    // One appointment in each agenda: R1 gives the removal something to archive, R2 shows that the
    // other agenda is not touched either.
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Agenda = 2 WHERE \"Libellé\" = 'R1'"));
    // The data folder is a file: no archive can be made under it.
    const QString fichier = carnet.dossier() + QStringLiteral("/pas-un-dossier");
    ecrire(fichier, "x");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), fichier);
    // Called through lancer() because xolIcal() would pass the system's environment, without the
    // changed data folder. Only this child sees the change.
    const Sortie s = lancer(QStringLiteral(XOL_ICAL), {"--carnet", c, "agendas", "--retirer", "Cabinet", "--archiver"}, env);
    QCOMPARE(s.code, 1);
    QCOMPARE(sqlite(c, QStringLiteral("SELECT \"Libellé\", Agenda FROM RendezVous ORDER BY Id")),
             (QStringList{"R1|2", "R2|1"}));
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM Agendas")), QStringLiteral("2"));
}

void TestAgendas::dernierAgendaGarde()
{
    CarnetTest carnet(rendezVous({"2027-01-04"}));
    const QString c = carnet.chemin();
    // Both ways of removing must meet the same refusal. --archiver takes no value; --vers needs
    // one, and the only agenda there is to name is the one being removed.
    for (const char *facon : {"--archiver", "--vers"}) {
        QStringList arguments{"agendas", "--retirer", "Mon agenda", QLatin1String(facon)};
        if (QLatin1String(facon) == QLatin1String("--vers"))
            arguments << QStringLiteral("Mon agenda");
        const Sortie s = xolIcal(c, arguments);
        QCOMPARE(s.code, 1);
        QVERIFY2(s.texte.contains(QStringLiteral("« Mon agenda » est le dernier agenda du carnet")), qPrintable(s.texte));
    }
    // Nor by any SQLite client.
    QVERIFY(!carnet.essayer(QStringLiteral("DELETE FROM Agendas")));
    // The appointment is counted as well as the agenda: a refusal that came after the rows had
    // been deleted would show here.
    QCOMPARE(carnet.nombre(), 1);
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM Agendas")), QStringLiteral("1"));
}

// Two exit codes are told apart: 1 when the command is well formed but a value or a name is
// refused, 2 when the command line itself cannot be understood. The messages are fragments, looked
// for inside the output.
void TestAgendas::refus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("nom pris, accents et casse à part")
        << QStringList{"--ajouter", "MON AGÉNDA"} << 1 << "Un agenda s'appelle déjà « Mon agenda »";
    QTest::newRow("couleur") << QStringList{"--ajouter", "B", "--couleur", "bleu"} << 1 << "couleur illisible : « bleu »";
    // 0 is a number, so the command is understood and the value refused: code 1. "trente" in the
    // next row is not a number at all: code 2.
    QTest::newRow("durée nulle") << QStringList{"--ajouter", "B", "--duree", "0"} << 1 << "durée refusée : 0 minutes";
    QTest::newRow("durée illisible") << QStringList{"--ajouter", "B", "--duree", "trente"} << 2
                                     << "--duree demande un nombre de minutes";
    QTest::newRow("heures") << QStringList{"--ajouter", "B", "--heures", "lu 12:00-09:00"} << 1
                            << "plage à l'envers : « 12:00-09:00 »";
    QTest::newRow("inconnu") << QStringList{"--modifier", "Personne", "--duree", "20"} << 1
                             << "Aucun agenda ne s'appelle « Personne »";
    QTest::newRow("retrait sans destination") << QStringList{"--retirer", "Mon agenda"} << 2
                                              << "--retirer demande --vers AUTRE";
    QTest::newRow("option inconnue") << QStringList{"--ajouter", "B", "--couleurs", "#388EE3"} << 2
                                     << "option inconnue : --couleurs";
    QTest::newRow("deux actions") << QStringList{"--ajouter", "B", "--retirer", "Mon agenda"} << 2
                                  << "ne vont pas ensemble";
}

// Nothing is written by a refused command.
void TestAgendas::refus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    CarnetTest carnet;
    // All the agendas in one string, "Mon agenda#388EE360" for a new book. An agenda added,
    // removed, renamed, recoloured or given another length changes it, so one comparison covers
    // these cases.
    const QString avant = un(carnet.chemin(), QStringLiteral("SELECT group_concat(Nom || Couleur || Duree) FROM Agendas"));
    const Sortie s = xolIcal(carnet.chemin(), QStringList{"agendas"} + arguments);
    QCOMPARE(s.code, code);
    QVERIFY2(s.texte.contains(message), qPrintable(s.texte));
    QCOMPARE(un(carnet.chemin(), QStringLiteral("SELECT group_concat(Nom || Couleur || Duree) FROM Agendas")), avant);
}

// The sorted view names no agenda nor length: a row added through it takes
// the first agenda and its length; one added to the table with an agenda
// and no length (NULL) takes that agenda's.
void TestAgendas::vuesPrennentLeurAgenda()
{
    CarnetTest carnet;
    const QString c = carnet.chemin();
    // 45 and 20 both differ from a new agenda's 60 minutes: a length taken from a fixed default,
    // and not from the row's agenda, would be seen.
    QCOMPARE(xolIcal(c, {"agendas", "--modifier", "Mon agenda", "--duree", "45"}).code, 0);
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Kiné", "--duree", "20"}).code, 0);
    // One sqlite3 run for all the statements; only the SELECT prints. The views take dates as
    // DD/MM/YY, the table as YYYY-MM-DD. The last insertion gives its own length, 90, which must
    // be kept.
    QCOMPARE(sqlite(c, QStringLiteral(
                           "INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\") VALUES ('06/01/27', '10:00:00', 'vue');"
                           "INSERT INTO \"Rendez-vous aujourd'hui\" (Date, Heure, \"Libellé\") VALUES ('07/01/27', '11:00:00', 'jour');"
                           "INSERT INTO RendezVous (Date, Agenda, Duree, \"Libellé\") VALUES ('2027-01-06', 2, NULL, 'table');"
                           "INSERT INTO RendezVous (Date, Agenda, Duree, \"Libellé\") VALUES ('2027-01-06', 2, 90, 'donnée');"
                           "SELECT \"Libellé\", Agenda, Duree FROM RendezVous ORDER BY Id")),
             (QStringList{"vue|1|45", "jour|1|45", "table|2|20", "donnée|2|90"}));
    // An agenda that is not there is refused.
    QVERIFY(!carnet.essayer(QStringLiteral("INSERT INTO RendezVous (Date, Agenda) VALUES ('2027-01-06', 9)")));
}

// The occurrences a series makes as the days pass go to the series' agenda.
void TestAgendas::occurrencesDansLAgendaDeLeurSerie()
{
    CarnetTest carnet;
    const QString c = carnet.chemin();
    QCOMPARE(xolIcal(c, {"importer", QStringLiteral(XOL_ICAL_FICHIERS "/hebdomadaire.ics")}).code, 0);
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Cabinet"}).code, 0);
    const QString horizon = un(c, QStringLiteral("SELECT Horizon FROM Series"));
    QVERIFY(!horizon.isEmpty());
    // Only the series moves; the occurrences already made stay in agenda 1. That is why the check
    // below looks only at dates after the old horizon.
    carnet.executer(QStringLiteral("UPDATE Series SET Agenda = 2"));
    // Going back HorizonAnnees from the horizon gives the day it was reckoned from; six months
    // later, the series has six more months to fill. With a span of 2 years, a horizon of
    // 2029-03-10 would give 2027-03-10, then 2027-09-10.
    const QDate plusTard = QDate::fromString(horizon, Qt::ISODate).addYears(-SeriesCarnet::HorizonAnnees).addMonths(6);
    // Called directly and not through the program, because the day can then be given: nothing
    // depends on the clock of the machine.
    QVERIFY(SeriesCarnet(Connexion::ouvrir(c)).prolonger(plusTard) > 0);
    QCOMPARE(sqlite(c, QStringLiteral("SELECT DISTINCT Agenda FROM RendezVous WHERE Serie IS NOT NULL AND Date > '%1'")
                           .arg(horizon)),
             QStringList{"2"});
}

// An import's new appointments go to the book's first agenda, whichever it
// is now (the first one made may be gone); an event or series the book has
// stays in its agenda when imported again.
void TestAgendas::importDansSesAgendas()
{
    CarnetTest carnet;
    const QString c = carnet.chemin();
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Dr Martin"}).code, 0);
    // The order counts: "Dr Martin" must exist before "Mon agenda" can go, since the last agenda
    // is refused. The agenda of Id 1 is then gone, and an import that always wrote 1 would fail.
    QCOMPARE(xolIcal(c, {"agendas", "--retirer", "Mon agenda", "--vers", "Dr Martin"}).code, 0);
    QCOMPARE(xolIcal(c, {"agendas", "--ajouter", "Dr Leroy"}).code, 0);
    const QString fichier = carnet.dossier() + QStringLiteral("/import.ics");
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three events: a single one, a weekly series on 12, 19 and 26 January at 14:00, and a change
    // to that series, with the same UID, whose RECURRENCE-ID picks the occurrence of the 19th and
    // moves it to 15:00. iCalendar lines end in CRLF.
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//FR\r\n"
            "BEGIN:VEVENT\r\nUID:seul@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270112T100000\r\n"
            "SUMMARY:Seul\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:hebdo@test\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270112T140000\r\n"
            "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Hebdo\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:hebdo@test\r\nDTSTAMP:20270101T000000Z\r\nRECURRENCE-ID:20270119T140000\r\n"
            "DTSTART:20270119T150000\r\nSUMMARY:Hebdo déplacé\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    f.close();
    const Sortie premier = xolIcal(c, {"importer", fichier});
    QVERIFY2(premier.code == 0, qPrintable(premier.texte));
    const QString martin = un(c, QStringLiteral("SELECT Id FROM Agendas WHERE Nom = 'Dr Martin'"));
    const QString leroy = un(c, QStringLiteral("SELECT Id FROM Agendas WHERE Nom = 'Dr Leroy'"));
    // UNION merges equal values across the two tables, so a single row proves that appointments
    // and series are all in the same agenda.
    QCOMPARE(sqlite(c, QStringLiteral("SELECT DISTINCT Agenda FROM RendezVous UNION SELECT Agenda FROM Series")),
             QStringList{martin});
    // Moved to Dr Leroy, then imported again: they stay there.
    carnet.executer(QStringLiteral("UPDATE Series SET Agenda = %1").arg(leroy));
    carnet.executer(QStringLiteral("UPDATE RendezVous SET Agenda = %1").arg(leroy));
    const Sortie second = xolIcal(c, {"importer", fichier});
    QVERIFY2(second.code == 0, qPrintable(second.texte));
    QCOMPARE(sqlite(c, QStringLiteral("SELECT DISTINCT Agenda FROM RendezVous UNION SELECT Agenda FROM Series")),
             QStringList{leroy});
    // One single appointment and three occurrences, the moved one replacing its original: 1 + 3 =
    // 4. The second import has updated them and added none.
    QCOMPARE(un(c, QStringLiteral("SELECT count(*) FROM RendezVous")), QStringLiteral("4"));
}

// A refusal of the book's own triggers reaches the user in their words, not
// as a day or a time the book refused.
void TestAgendas::refusDuCarnetDitSesMots()
{
    CarnetTest carnet;
    auto connexion = Connexion::ouvrir(carnet.chemin());
    try {
        Connexion::Transaction transaction(*connexion);
        executerTexte(connexion->brut(), "INSERT INTO RendezVous (Date, Heure, Agenda) VALUES ('2027-01-12', '10:00:00', 99)");
        // Reached only if the insertion went through: without it, a book that accepted the row
        // would let the test pass with nothing checked.
        QFAIL("un rendez-vous d'un agenda qui n'existe pas a été écrit");
    } catch (const Erreur &e) {
        // Compared whole, not searched for: any prefix or SQLite wording around the trigger's
        // sentence would fail.
        QCOMPARE(e.description(), QStringLiteral("Cet agenda n'existe pas."));
    }
}

void TestAgendas::heures_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("canonique");  // empty: refused
    QTest::addColumn<QString>("erreur");
    QTest::newRow("semaine et samedi") << "lu-ve 09:00-12:30 14:00-18:00; sa 09:00-12:00"
                                       << "lu-ve 09:00-12:30 14:00-18:00; sa 09:00-12:00" << "";
    QTest::newRow("un jour") << "lu 08:00-12:00" << "lu 08:00-12:00" << "";
    // The empty text is accepted and means no hours, so an empty canonical text does not by itself
    // mark a refusal; the error column does.
    QTest::newRow("rien") << "" << "" << "";
    // Upper case, a missing leading zero, stray spaces and ranges out of order are all accepted.
    // Monday, Wednesday and Tuesday end up with the same two ranges, so they join into "lu-me",
    // and Saturday, given first, comes last.
    QTest::newRow("mis en ordre") << "Sa 9:00-12:00 ; LU,me 14:00-18:00 08:00-12:00; ma 08:00-12:00 14:00-18:00"
                                  << "lu-me 08:00-12:00 14:00-18:00; sa 09:00-12:00" << "";
    QTest::newRow("jours apart") << "lu,je 10:00-11:00" << "lu,je 10:00-11:00" << "";
    // 24:00 is allowed as an end, so that a range can reach midnight; 25:00 further down is
    // unreadable.
    QTest::newRow("jusqu'à minuit") << "di 20:00-24:00" << "di 20:00-24:00" << "";
    QTest::newRow("chevauchement") << "lu 09:00-12:30 12:00-14:00" << ""
                                   << "plages qui se chevauchent : 09:00-12:30 et 12:00-14:00.";
    QTest::newRow("à l'envers") << "lu 12:00-09:00" << "" << "plage à l'envers : « 12:00-09:00 » ne finit pas après son début.";
    QTest::newRow("vide") << "lu 09:00-09:00" << "" << "plage à l'envers : « 09:00-09:00 » ne finit pas après son début.";
    QTest::newRow("jour inconnu") << "lundi 09:00-12:00" << ""
                                  << "jour inconnu : « lundi » (lu, ma, me, je, ve, sa ou di attendu).";
    QTest::newRow("jours à l'envers") << "ve-lu 09:00-12:00" << "" << "jours à l'envers : « ve-lu » (du lundi au dimanche).";
    // Refused although 14:00-15:00 does not overlap 09:00-12:00: "lu-ve" already covers Wednesday,
    // and a day belongs to one group only.
    QTest::newRow("deux fois") << "lu-ve 09:00-12:00; me 14:00-15:00" << "" << "le jour « me » est donné deux fois.";
    QTest::newRow("sans heures") << "lu" << "" << "« lu » sans heures : une plage HH:MM-HH:MM est attendue après les jours.";
    QTest::newRow("heure illisible") << "lu 9h-12h" << ""
                                     << "plage illisible : « 9h-12h » (HH:MM-HH:MM attendu, comme 09:00-12:30).";
    QTest::newRow("25 heures") << "lu 09:00-25:00" << ""
                               << "plage illisible : « 09:00-25:00 » (HH:MM-HH:MM attendu, comme 09:00-12:30).";
    QTest::newRow("groupe vide") << "lu 09:00-12:00;; ma 09:00-12:00" << "" << "groupe vide entre deux « ; ».";
}

void TestAgendas::heures()
{
    QFETCH(QString, texte);
    QFETCH(QString, canonique);
    QFETCH(QString, erreur);
    const LectureHeures lecture = lireHeures(texte);
    // Compared before anything else, for accepted texts too: the expected error is then empty, and
    // an unexpected refusal shows its own message.
    QCOMPARE(lecture.erreur, erreur);
    if (!erreur.isEmpty())
        return;
    QCOMPARE(ecrireHeures(lecture.heures), canonique);
    // The canonical text reads back as the same hours.
    QCOMPARE(lireHeures(canonique).heures, lecture.heures);
}

// Each colour of the palette is readable where an agenda's colour is drawn:
// on the yellow grid of a weekday, the dark red one of the weekend, a white page.
void TestAgendas::palette()
{
    // Gathers the colours so that the size compared after the loop reveals one listed twice.
    QSet<QString> vues;
    for (const char *texte : Agendas::Palette) {
        const QColor couleur{QString::fromLatin1(texte)};
        QVERIFY(couleur.isValid());
        // A palette colour must already be in the form couleurLue() gives back, since the text is
        // compared exactly: "#17a12e" would come back as "#17A12E" and fail.
        QCOMPARE(Agendas::couleurLue(QLatin1String(texte)), QString::fromLatin1(texte));
        vues << QLatin1String(texte);
        for (const QColor &fond : {CouleursJour::Jaune, CouleursJour::RougeFonce, CouleursJour::Blanc}) {
            // rgb() carries the opacity in its top byte: #388EE3 is 0xFF388EE3. The mask leaves
            // 0x388EE3, the form contraste() is given here and in the black on white check.
            const double rapport = Agendas::contraste(couleur.rgb() & 0xFFFFFF, fond.rgb() & 0xFFFFFF);
            QVERIFY2(rapport >= 3.0, qPrintable(QStringLiteral("%1 sur %2 : %3").arg(texte, fond.name()).arg(rapport)));
        }
    }
    QCOMPARE(vues.size(), int(Agendas::Palette.size()));
    // The ratio as WCAG defines it: black on white is 21:1.
    QCOMPARE(qRound(Agendas::contraste(0x000000, 0xFFFFFF) * 100), 2100);
}

// No window is opened, so a core application is enough and the tests run without a display. The
// .moc file is included because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestAgendas)
#include "test_agendas.moc"
