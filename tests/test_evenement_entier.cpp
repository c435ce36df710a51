// SPDX-License-Identifier: GPL-3.0-or-later
// The whole event kept, through the real programs and the book's file: events
// as other calendars write them imported, one field changed by the sqlite3
// program through the sorted view, then exported and mirrored, every line
// Xol does not own written back as it came; lengths to the minute; a book of
// the format before opened by this program.
#include "tests/outils.h"
#include "tests/serveurtest.h"
#include "tests/test_evenement_entier_comparaison.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace ComparaisonIcal;
using namespace ServeurTest;

namespace {

QString fixture(const QString &nom)
{
    // XOL_ICAL_FICHIERS has to be a string literal supplied by the build, since the preprocessor
    // joins it to the slash. The name may carry a subfolder, as in entier/google.ics.
    return QStringLiteral(XOL_ICAL_FICHIERS "/") + nom;
}

// The real xol-ical on a book, in the suite's zone (Europe/Paris).
Sortie xolIcal(const QString &carnet, const QStringList &arguments)
{
    // The book's path goes ahead of the subcommand, so a test works on the book it names.
    return lancer(QStringLiteral(XOL_ICAL), QStringList{QStringLiteral("--carnet"), carnet} + arguments,
                  QProcessEnvironment::systemEnvironment());
}

// The sqlite3 program on a book, as any SQLite client writes it: the rows
// it prints, each value quoted as SQL writes it (NULL and '' apart), a row
// ending in a record separator (a remark holds line breaks).
QStringList sqlite(const QString &carnet, const QString &sql)
{
    // The same character is handed to sqlite3 as its row ending and used below to split the
    // output; the two must stay equal, or several rows would come back as one.
    const QChar finDeRangee(0x1e);
    const Sortie s = lancer(QStringLiteral("sqlite3"),
                            {QStringLiteral("-quote"), QStringLiteral("-newline"), finDeRangee, carnet, sql},
                            QProcessEnvironment::systemEnvironment());
    // A failure comes back as one row holding the program's message. Callers that expect no rows,
    // or given values, then fail with the reason in the comparison.
    if (s.code != 0)
        return {QStringLiteral("sqlite3 : ") + s.texte};
    // Dropping empty parts removes the piece after the last separator, so a statement that prints
    // nothing, such as an UPDATE, gives an empty list. No real row is lost: in quote mode an empty
    // string still prints as two quotes.
    return s.texte.split(finDeRangee, Qt::SkipEmptyParts);
}

// What xol-ical wrote of a book: the exported file, or each file of a folder
// it mirrored the book to (empty: it failed, and why in erreur).
QHash<QString, QByteArray> ecritsDu(const QString &carnet, bool miroir, const QString &dossier, QString &erreur)
{
    QHash<QString, QByteArray> documents;
    if (!miroir) {
        // The file name is also the key under which callers find the document, so the two must
        // change together.
        const QString fichier = QDir(dossier).filePath(QStringLiteral("export.ics"));
        const Sortie s = xolIcal(carnet, {QStringLiteral("exporter"), fichier});
        if (s.code == 0)
            documents.insert(QStringLiteral("export.ics"), contenuFichier(fichier));
        erreur = s.texte;
        return documents;
    }
    const QString vdir = QDir(dossier).filePath(QStringLiteral("vdir"));
    // The target folder is made before the run and starts empty in a fresh temporary directory, so
    // the files listed afterwards come from this mirroring.
    QDir().mkpath(vdir);
    const Sortie s = xolIcal(carnet, {QStringLiteral("miroir"), vdir});
    for (const QString &nom : QDir(vdir).entryList({QStringLiteral("*.ics")}, QDir::Files))
        documents.insert(nom, contenuFichier(QDir(vdir).filePath(nom)));
    erreur = s.texte;
    // Files left by a run that failed are thrown away, so a caller's check for an empty result
    // catches a partial mirror too.
    return s.code == 0 ? documents : QHash<QString, QByteArray>();
}

// A moment as a line writes it: in UTC, in its TZID, or floating (the
// machine's time).
QDateTime momentDe(const QString &ligne)
{
    const QString valeur = valeurDe(ligne);
    // Fifteen characters cover the eight digits of the date, the T and the six digits of the time,
    // and leave out a final Z. The parsed moment is in the machine's zone until a zone is set
    // below, which is what a floating time needs.
    QDateTime moment = QDateTime::fromString(valeur.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    // Setting the zone keeps the clock digits and changes the instant they mean: 20270115T093000Z
    // becomes 09:30 in UTC, with no shift from local time.
    if (valeur.endsWith(QLatin1Char('Z')))
        moment.setTimeZone(QTimeZone::utc());
    else if (!parametre(ligne, QStringLiteral("TZID")).isEmpty())
        moment.setTimeZone(QTimeZone(parametre(ligne, QStringLiteral("TZID")).toUtf8()));
    return moment;
}

// A DURATION's seconds, a day counted as 24 hours (no day here crosses a clock change).
qint64 secondes(const QString &duree)
{
    // The pattern is anchored and has no sign, so a negative or malformed duration does not match
    // and gives -1. Parts that are absent are captured empty and count as zero below.
    const auto d = QRegularExpression(QStringLiteral("^P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"))
                       .match(duree);
    if (!d.hasMatch())
        return -1;
    // Weeks become days, days become hours, then all is summed in seconds: P1W gives 7 * 24 * 3600
    // = 604800, and PT45M gives 45 * 60 = 2700.
    return ((d.captured(1).toLongLong() * 7 + d.captured(2).toLongLong()) * 24 + d.captured(3).toLongLong()) * 3600
           + d.captured(4).toLongLong() * 60 + d.captured(5).toLongLong();
}

// The end an event's lines give: a UTC moment (yyyyMMddTHHmmssZ), or the
// day after a day-long one (yyyyMMdd); no end is its start's (a day: one).
QString finDe(const Composant &e)
{
    // With no start there is nothing to count from; the text returned then matches no expected end
    // and shows up as it is in the failed comparison.
    const QStringList debut = nommees(e.lignes, QStringLiteral("DTSTART"));
    if (debut.isEmpty())
        return QStringLiteral("pas de DTSTART");
    // An explicit DTEND wins over DURATION in both branches below; the duration is used when there
    // is no DTEND.
    const QStringList fin = nommees(e.lignes, QStringLiteral("DTEND"));
    const QString duree = propriete(e, QStringLiteral("DURATION"));
    // Day-long events stay plain dates and never go through a zone, as a conversion to UTC could
    // move them to the day before.
    if (parametre(debut.first(), QStringLiteral("VALUE")) == QLatin1String("DATE")) {
        const QDate jour = QDate::fromString(valeurDe(debut.first()), QStringLiteral("yyyyMMdd"));
        if (!fin.isEmpty())
            return valeurDe(fin.first());
        // The end is the first day after the event: 20270215 with P3D is 259200 / 86400 = 3 days
        // on, so 20270218. With neither end nor duration, one day is added.
        return jour.addDays(duree.isEmpty() ? 1 : secondes(duree) / 86400).toString(QStringLiteral("yyyyMMdd"));
    }
    // The end is read in its own zone, which may differ from the start's. Without DTEND the
    // seconds are added to the start, and none are added when there is no duration either.
    const QDateTime moment = !fin.isEmpty() ? momentDe(fin.first())
                                            : momentDe(debut.first()).addSecs(duree.isEmpty() ? 0 : secondes(duree));
    // Bringing all ends to UTC lets two spellings of one instant compare equal: 10:30 in Paris in
    // February and 09:30 UTC both give 093000Z.
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// One event of a calendar written around its lines.
QByteArray calendrier(const QByteArray &uid, const QByteArray &lignes)
{
    // The lines passed in must end with their own CRLF, because SUMMARY follows them directly.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Cabinet//Agenda partagé//FR\r\nBEGIN:VEVENT\r\nUID:" + uid
           + "\r\nDTSTAMP:20270104T100000Z\r\n" + lignes + "SUMMARY:Séance\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which fills its table of rows. Renaming one of a pair means renaming the other.
class TestEvenementEntier : public QObject
{
    Q_OBJECT

private slots:
    void evenementEcritCommeIlEstVenu_data();
    void evenementEcritCommeIlEstVenu();
    void longueurAuMinutePres_data();
    void longueurAuMinutePres();
    void rendezVousDeXolDansLeFuseauDeLaMachine();
    void carnetFormat5OuvertParCeProgramme();
};

void TestEvenementEntier::evenementEcritCommeIlEstVenu_data()
{
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("modification");  // through the sorted view; empty: none
    QTest::addColumn<QString>("occurrence");    // the changed event's RECURRENCE-ID; empty: the event itself
    // The lines the edit must produce in the changed event. A new hour lists DTEND as well as
    // DTSTART, since the length is kept and the end moves along.
    QTest::addColumn<QStringList>("nouvelles");
    QTest::addColumn<bool>("miroir");
    struct Cas {
        const char *nom;
        const char *fichier;
        const char *modification;
        const char *occurrence;
        QStringList nouvelles;
    };
    // The WHERE clause must pick exactly one row, because the test counts the rows changed. In the
    // first case a 45-minute consultation moved to 16:00 must end at 16:45. The comma in the Lyon
    // address is escaped by a backslash, as iCalendar text requires, and doubled for C++. In the
    // series case the row is found by the date it now shows, while the occurrence is named by its
    // original moment, 09:30.
    const Cas cas[] = {
        {"Thunderbird, l'heure", "thunderbird.ics",
         "UPDATE \"Rendez-vous triés\" SET Heure = '16:00:00' WHERE \"Libellé\" = 'Consultation Mme Lefebvre'", "",
         {"DTSTART;TZID=Europe/Paris:20270112T160000", "DTEND;TZID=Europe/Paris:20270112T164500"}},
        {"Outlook, fuseau de Windows, le lieu", "outlook-windows.ics",
         "UPDATE \"Rendez-vous triés\" SET \"Lieu du rendez-vous\" = 'Salle de réunion A' WHERE Date = '13/01/27'", "",
         {"LOCATION:Salle de réunion A"}},
        // 17:00 in Paris is 11:00 in the zone Outlook defined (UTC-5 in January).
        {"Outlook, fuseau personnalisé, l'heure", "outlook-personnalise.ics",
         "UPDATE \"Rendez-vous triés\" SET Heure = '17:00:00' WHERE Date = '14/01/27'", "",
         {"DTSTART;TZID=Customized Time Zone:20270114T110000", "DTEND;TZID=Customized Time Zone:20270114T113000"}},
        {"Outlook, fuseau de Windows, l'heure", "outlook-windows.ics",
         "UPDATE \"Rendez-vous triés\" SET Heure = '09:45:00' WHERE Date = '13/01/27'", "",
         {"DTSTART;TZID=W. Europe Standard Time:20270113T094500", "DTEND;TZID=W. Europe Standard Time:20270113T104500"}},
        {"Google, le titre", "google.ics",
         "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Téléconsultation M. Julien Roux' WHERE Date = '15/01/27'", "",
         {"SUMMARY:Téléconsultation M. Julien Roux"}},
        // 10:30 in Paris is 09:30 in UTC, as Google wrote its times.
        {"Google, l'heure", "google.ics",
         "UPDATE \"Rendez-vous triés\" SET Heure = '10:30:00' WHERE Date = '15/01/27'", "",
         {"DTSTART:20270115T093000Z", "DTEND:20270115T103000Z"}},
        {"Apple, le titre", "apple.ics",
         "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Séance de kinésithérapie' WHERE Date = '19/01/27'", "",
         {"SUMMARY:Séance de kinésithérapie"}},
        {"Nextcloud, rien", "nextcloud.ics", "", "", {}},
        {"une journée, le titre", "journee.ics",
         "UPDATE \"Rendez-vous triés\" SET \"Libellé\" = 'Cabinet fermé (formation)' WHERE Date = '18/01/27'", "",
         {"SUMMARY:Cabinet fermé (formation)"}},
        {"une journée, le jour", "journee.ics",
         "UPDATE \"Rendez-vous triés\" SET Date = '20/01/27' WHERE Date = '18/01/27'", "",
         {"DTSTART;VALUE=DATE:20270120", "DTEND;VALUE=DATE:20270121"}},
        {"trois jours, le lieu", "trois-jours.ics",
         "UPDATE \"Rendez-vous triés\" SET \"Lieu du rendez-vous\" = 'Centre de congrès, Lyon' WHERE Date = '25/01/27'",
         "", {"LOCATION:Centre de congrès\\, Lyon"}},
        {"série, l'heure de l'occurrence déplacée", "serie.ics",
         "UPDATE \"Rendez-vous triés\" SET Heure = '15:00:00' WHERE Date = '01/02/27'", "20270201T093000",
         {"DTSTART;TZID=Europe/Paris:20270201T150000", "DTEND;TZID=Europe/Paris:20270201T154500"}},
    };
    // Each case runs once exported and once mirrored, so the 12 cases give 24 rows. Edits hold
    // accented text and are decoded as UTF-8; file names and occurrences are plain ASCII.
    for (const Cas &c : cas)
        for (const bool miroir : {false, true})
            QTest::addRow("%s, %s", c.nom, miroir ? "miroir" : "exporter")
                << QString::fromLatin1(c.fichier) << QString::fromUtf8(c.modification)
                << QString::fromLatin1(c.occurrence) << c.nouvelles << miroir;
}

void TestEvenementEntier::evenementEcritCommeIlEstVenu()
{
    QFETCH(QString, fichier);
    QFETCH(QString, modification);
    QFETCH(QString, occurrence);
    QFETCH(QStringList, nouvelles);
    QFETCH(bool, miroir);
    // Declared inside the test, so one row's edit is not seen by the next.
    CarnetTest carnet;
    const QString original = fixture(QStringLiteral("entier/") + fichier);
    const Sortie import = xolIcal(carnet.chemin(), {QStringLiteral("importer"), original});
    QVERIFY2(import.code == 0, qPrintable(import.texte));
    // The order by Id lets the two readings be compared index by index, and selecting all columns
    // shows a change in any of them.
    const QString toutes = QStringLiteral("SELECT * FROM RendezVous ORDER BY Id");
    const QStringList avant = sqlite(carnet.chemin(), toutes);
    if (!modification.isEmpty())
        QCOMPARE(sqlite(carnet.chemin(), modification), QStringList());
    // The edit reached one row of the book (none for the row that changes nothing).
    const QStringList apres = sqlite(carnet.chemin(), toutes);
    // This check must precede the loop, which indexes both lists with the bounds of the first;
    // QCOMPARE leaves the test when the sizes differ.
    QCOMPARE(apres.size(), avant.size());
    int changees = 0;
    for (qsizetype i = 0; i < avant.size(); ++i)
        changees += avant[i] != apres[i] ? 1 : 0;
    // An UPDATE whose WHERE matches nothing succeeds silently, so a count of 0 is how a stale date
    // or title in the table shows up. A count above 1 means the edit spilled onto other
    // appointments.
    QCOMPARE(changees, modification.isEmpty() ? 0 : 1);

    QTemporaryDir sortie;
    QString erreur;
    const QHash<QString, QByteArray> documents = ecritsDu(carnet.chemin(), miroir, sortie.path(), erreur);
    QVERIFY2(!documents.isEmpty(), qPrintable(erreur));
    const QList<Composant> originaux = composants(contenuFichier(original));
    // Differences from all documents are gathered first and reported together, so one failure
    // shows the whole picture.
    QStringList ecarts;
    QList<Composant> ecrits;
    for (auto d = documents.cbegin(); d != documents.cend(); ++d) {
        ecarts += lignesTropLongues(d.value());
        // Time zones are checked document by document, because a TZID must be defined in the same
        // calendar that uses it. The file name tells which one a difference belongs to.
        ecarts += ecartsFuseaux(originaux, composants(d.value()), d.key());
        ecrits += composants(d.value());
    }
    // Events are compared after the loop, once those of all files are together, since a mirror can
    // spread over several files what the original holds in one.
    ecarts += ecartsEvenements(originaux, ecrits, {occurrence, nouvelles});
    QVERIFY2(ecarts.isEmpty(), qPrintable(enClair(ecarts)));
}

void TestEvenementEntier::longueurAuMinutePres_data()
{
    QTest::addColumn<QByteArray>("moments");
    QTest::addColumn<int>("duree");  // minutes, as the book's Duree keeps them
    // Written in the two forms finDe returns: a UTC moment for a timed event, a plain date for a
    // day-long one.
    QTest::addColumn<QString>("fin");
    QTest::newRow("30 minutes") << QByteArray("DTSTART;TZID=Europe/Paris:20270211T100000\r\n"
                                              "DTEND;TZID=Europe/Paris:20270211T103000\r\n")
                                << 30 << "20270211T093000Z";
    QTest::newRow("3 heures") << QByteArray("DTSTART:20270211T080000Z\r\nDURATION:PT3H\r\n") << 180 << "20270211T110000Z";
    QTest::newRow("0 minute") << QByteArray("DTSTART;TZID=Europe/Paris:20270211T120000\r\n"
                                            "DTEND;TZID=Europe/Paris:20270211T120000\r\n")
                              << 0 << "20270211T110000Z";
    // A timed start without an end lasts no time at all, so the end is the start itself: 16:30 in
    // Paris is 15:30 in UTC.
    QTest::newRow("à une heure, sans fin") << QByteArray("DTSTART;TZID=Europe/Paris:20270211T163000\r\n") << 0
                                           << "20270211T153000Z";
    // A floating time is read in the machine's zone, Paris for this suite: 14:00 plus 45 minutes
    // is 14:45, or 13:45 in UTC.
    QTest::newRow("flottant, 45 minutes") << QByteArray("DTSTART:20270211T140000\r\nDURATION:PT45M\r\n") << 45
                                          << "20270211T134500Z";
    // DTEND is the day after the last one, so a single day on the 12th ends on the 13th and counts
    // 24 * 60 = 1440 minutes.
    QTest::newRow("une journée") << QByteArray("DTSTART;VALUE=DATE:20270212\r\nDTEND;VALUE=DATE:20270213\r\n") << 1440
                                 << "20270213";
    // A day-long start without an end counts as one day, unlike a timed one, which counts as zero.
    QTest::newRow("une journée, sans fin") << QByteArray("DTSTART;VALUE=DATE:20270212\r\n") << 1440 << "20270213";
    QTest::newRow("trois jours") << QByteArray("DTSTART;VALUE=DATE:20270215\r\nDTEND;VALUE=DATE:20270218\r\n") << 4320
                                 << "20270218";
    QTest::newRow("trois jours, en durée") << QByteArray("DTSTART;VALUE=DATE:20270215\r\nDURATION:P3D\r\n") << 4320
                                           << "20270218";
    // Seven days of 1440 minutes make 10080. The week ends on 1 March, before the clocks change,
    // so both ends are one hour ahead of UTC.
    QTest::newRow("une semaine") << QByteArray("DTSTART;TZID=Europe/Paris:20270222T090000\r\nDURATION:P1W\r\n") << 10080
                                 << "20270301T080000Z";
    // 06:30 in New York is 12:30 in Paris on that day.
    QTest::newRow("la fin dans un autre fuseau") << QByteArray("DTSTART;TZID=Europe/Paris:20270301T100000\r\n"
                                                               "DTEND;TZID=America/New_York:20270301T063000\r\n")
                                                 << 150 << "20270301T113000Z";
}

void TestEvenementEntier::longueurAuMinutePres()
{
    QFETCH(QByteArray, moments);
    QFETCH(int, duree);
    QFETCH(QString, fin);
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("seance.ics"));
    ecrire(fichier, calendrier("seance-longueur@cabinet.example", moments));
    // DTSTART must come first in a row's lines: the text up to the first CRLF is what the export
    // has to give back, zone parameter included.
    const QString debut = QString::fromLatin1(moments.left(moments.indexOf("\r\n")));

    // In, out, and in again: the same length each time.
    for (int tour = 1; tour <= 2; ++tour) {
        // A new book for each round, so the second import creates the event afresh instead of
        // meeting the one already stored.
        CarnetTest carnet;
        const Sortie import = xolIcal(carnet.chemin(), {QStringLiteral("importer"), fichier});
        QVERIFY2(import.code == 0, qPrintable(import.texte));
        // Comparing with a one-item list also checks that the import made a single appointment.
        // Integers are printed without quotes, so the plain number matches.
        QCOMPARE(sqlite(carnet.chemin(), QStringLiteral("SELECT Duree FROM RendezVous")),
                 QStringList{QString::number(duree)});
        const QString export_ = dossier.filePath(QStringLiteral("export%1.ics").arg(tour));
        const Sortie s = xolIcal(carnet.chemin(), {QStringLiteral("exporter"), export_});
        QVERIFY2(s.code == 0, qPrintable(s.texte));
        const QList<Composant> evenements = nommes(composants(contenuFichier(export_)), QStringLiteral("VEVENT"));
        QCOMPARE(evenements.size(), 1);
        QCOMPARE(nommees(evenements.first().lignes, QStringLiteral("DTSTART")), QStringList{debut});
        // The end is compared as a moment and not as text, so an export may write DTEND where the
        // source had DURATION, or leave out either when the default gives the same end.
        QCOMPARE(finDe(evenements.first()), fin);
        // The export replaces the source file, so the second round imports what Xol itself wrote.
        ecrire(fichier, contenuFichier(export_));
    }
}

void TestEvenementEntier::rendezVousDeXolDansLeFuseauDeLaMachine()
{
    CarnetTest carnet;
    // No length is given here, so the book's own default applies; the end checked below shows it
    // to be one hour.
    QCOMPARE(sqlite(carnet.chemin(), QStringLiteral("INSERT INTO \"Rendez-vous triés\" (Date, Heure, \"Libellé\") "
                                                    "VALUES ('16/02/27', '09:15:00', 'Nouveau patient')")),
             QStringList());
    QTemporaryDir sortie;
    QString erreur;
    const QHash<QString, QByteArray> documents = ecritsDu(carnet.chemin(), false, sortie.path(), erreur);
    QVERIFY2(!documents.isEmpty(), qPrintable(erreur));
    const QList<Composant> ecrits = composants(documents.value(QStringLiteral("export.ics")));
    const QList<Composant> evenements = nommes(ecrits, QStringLiteral("VEVENT"));
    QCOMPARE(evenements.size(), 1);
    QCOMPARE(nommees(evenements.first().lignes, QStringLiteral("DTSTART")),
             QStringList{"DTSTART;TZID=Europe/Paris:20270216T091500"});
    // 09:15 in Paris is 08:15 in UTC in February, and one hour more gives 09:15 UTC. The digits
    // match the local start by coincidence.
    QCOMPARE(finDe(evenements.first()), QStringLiteral("20270216T091500Z"));
    // There is no source calendar for an appointment made in the book, hence the empty list of
    // originals.
    const QStringList ecarts = ecartsFuseaux({}, ecrits, QStringLiteral("export.ics"));
    QVERIFY2(ecarts.isEmpty(), qPrintable(enClair(ecarts)));
}

void TestEvenementEntier::carnetFormat5OuvertParCeProgramme()
{
    QTemporaryDir dossier;
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    // The test works on a copy because opening the book rewrites it to the newer format, and the
    // fixture must stay at format 5 for the next run.
    QVERIFY(QFile::copy(fixture(QStringLiteral("carnet-v5.mdb")), carnet));
    // QFile::copy carries over the source's permissions, so a read-only fixture would give a copy
    // that cannot be upgraded.
    QVERIFY(QFile::setPermissions(carnet, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // What the file holds, read by the sqlite3 program. The rows up to the
    // series' horizon: a later day moves it on and makes more.
    const QStringList lectures{
        QStringLiteral("SELECT Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid, Serie, "
                       "Occurrence FROM RendezVous WHERE Date <= '2029-01-05' ORDER BY Id"),
        QStringLiteral("SELECT Id, Uid, Regle, Ajouts, Date, Heure, Fuseau, \"Libellé\", \"Lieu du rendez-vous\", "
                       "Telephone, Remarque FROM Series ORDER BY Id"),
        QStringLiteral("SELECT * FROM \"Exceptions des séries\" ORDER BY Serie, Occurrence")};
    QList<QStringList> avant;
    for (const QString &lecture : lectures)
        avant << sqlite(carnet, lecture);
    // The version is read before any Xol program touches the copy; it proves that the upgrade
    // below really starts from format 5.
    QCOMPARE(sqlite(carnet, QStringLiteral("PRAGMA user_version")), QStringList{"5"});
    // The fixed counts make sure the readings hold real rows. Without them, two empty or failed
    // readings would compare equal after the upgrade.
    QCOMPARE(avant[0].size(), 114);
    QCOMPARE(avant[1].size(), 1);
    QCOMPARE(avant[2].size(), 3);

    const QString fichier = dossier.filePath(QStringLiteral("export.ics"));
    // The export is what makes the program open the book, and so brings it to the current format;
    // the checks that follow depend on it.
    const Sortie s = xolIcal(carnet, {QStringLiteral("exporter"), fichier});
    QVERIFY2(s.code == 0, qPrintable(s.texte));
    for (qsizetype i = 0; i < lectures.size(); ++i)
        QCOMPARE(sqlite(carnet, lectures[i]), avant[i]);
    QCOMPARE(sqlite(carnet, QStringLiteral("PRAGMA user_version")), QStringList{"7"});
    // UNION ALL keeps one 60 from each table, where a plain UNION would merge them into one row.
    // DISTINCT shows that no row has another length.
    QCOMPARE(sqlite(carnet, QStringLiteral("SELECT DISTINCT Duree FROM RendezVous UNION ALL "
                                           "SELECT DISTINCT Duree FROM Series")),
             QStringList({"60", "60"}));
    QCOMPARE(sqlite(carnet, QStringLiteral("SELECT count(*) FROM RendezVous WHERE Fuseau IS NOT NULL")),
             QStringList{"0"});
    QCOMPARE(sqlite(carnet, QStringLiteral("SELECT count(*) FROM \"Événements d'origine\"")), QStringList{"0"});

    // Its plain appointments in the machine's zone, one hour long, the zone defined.
    const QList<Composant> ecrits = composants(contenuFichier(fichier));
    // Events with a RECURRENCE-ID are left out because they share their series' UID and would
    // replace it under the same key.
    QHash<QString, Composant> parUid;
    for (const Composant &e : nommes(ecrits, QStringLiteral("VEVENT")))
        if (propriete(e, QStringLiteral("RECURRENCE-ID")).isEmpty())
            parUid.insert(propriete(e, QStringLiteral("UID")), e);
    // The query builds the start as iCalendar writes it: a date of 2027-01-12 and an hour of
    // 16:00:00 give 20270112T160000.
    const QStringList simples = sqlite(carnet, QStringLiteral("SELECT Uid, replace(Date, '-', '') || 'T' || "
                                                              "replace(Heure, ':', '') FROM RendezVous "
                                                              "WHERE Serie IS NULL ORDER BY Id"));
    QCOMPARE(simples.size(), 6);
    for (const QString &ligne : simples) {
        // A row arrives as two quoted values separated by a comma, so it is cut there and the
        // quotes are removed. This relies on the UIDs in the fixture holding no comma.
        const QString uid = ligne.section(QLatin1Char(','), 0, 0).remove(QLatin1Char('\''));
        const QString debut = ligne.section(QLatin1Char(','), 1, 1).remove(QLatin1Char('\''));
        // Checked before the lookup, because value() would return an empty component for an
        // unknown UID and hide which appointment is absent.
        QVERIFY2(parUid.contains(uid), qPrintable(uid));
        const Composant e = parUid.value(uid);
        QCOMPARE(nommees(e.lignes, QStringLiteral("DTSTART")), QStringList{"DTSTART;TZID=Europe/Paris:" + debut});
        // The text is parsed as the machine's local time, which agrees with the TZID expected
        // above as long as the suite runs in Europe/Paris.
        const QDateTime heure = QDateTime::fromString(debut, QStringLiteral("yyyyMMdd'T'HHmmss"));
        QCOMPARE(finDe(e), heure.addSecs(3600).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    }
    const QStringList ecarts = ecartsFuseaux({}, ecrits, QStringLiteral("export.ics"));
    QVERIFY2(ecarts.isEmpty(), qPrintable(enClair(ecarts)));
}

// This main creates a QCoreApplication, so the test needs no display. The moc file is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestEvenementEntier)
#include "test_evenement_entier.moc"
