// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-import: the import of a file of plain and repeating events beside
// libical's own parse of the same file (the floor: nothing written), each
// step in its own process.
//   xol-bench-import                    100,000 events: 90 % single, 5 % weekly x52,
//                                       5 % daily x30 with two EXDATEs and a moved occurrence
//   xol-bench-import --evenements N
//   xol-bench-import --riche [--evenements N]
//                                       N single events as another calendar writes them (two
//                                       ATTENDEEs, an ORGANIZER, CATEGORIES, a VALARM, in
//                                       Europe/Paris with its VTIMEZONE), then the same N plain
//                                       (Xol's own shape): each imported into an empty book,
//                                       the books' sizes and what they keep of each event
//   xol-bench-import --million [--fois R]
//                                       1,000,000 single events and 200 series with no end
//                                       imported into an empty book; then R times one new
//                                       daily series with no end into that book: xol-ical
//                                       timed from outside, and the same import inside a process
// Prints one JSON object; durations in ms, memory in MB.
#include "bench/mesures.h"
#include "ical/importical.h"
#include "store/creation.h"
#include "tests/horlogetest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <libical/ical.h>
#include <sqlite3.h>

namespace {

const QDate jourBench(2026, 12, 13);

QByteArray moment(const QDate &jour, int heure)
{
    return jour.toString(QStringLiteral("yyyyMMdd")).toLatin1() + 'T' + QByteArray::number(heure).rightJustified(2, '0')
           + "0000";
}

// One VEVENT; regle and suite (EXDATE, RECURRENCE-ID lines...) may be empty.
void evenement(QFile &f, const QByteArray &uid, const QDate &jour, int heure, int n, const QByteArray &regle = {},
               const QByteArray &suite = {})
{
    QByteArray e = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T120000Z\r\nDTSTART:" + moment(jour, heure)
                   + "\r\nDTEND:" + moment(jour, heure + 1) + "\r\nSUMMARY:Rendez-vous " + QByteArray::number(n)
                   + "\r\n";
    // A series has its title alone: the file's bound on what its series add
    // (BorneFichier, 128 MB) leaves room for the mix's 400,000 rows only so.
    if (regle.isEmpty())
        e += "LOCATION:Bureau " + QByteArray::number(n % 97) + "\r\nDESCRIPTION:Dossier " + QByteArray::number(n * 7)
             + " a preparer\r\n";
    else
        e += "RRULE:" + regle + "\r\n";
    e += suite + "END:VEVENT\r\n";
    f.write(e);
}

// The mix of the first figure: every twentieth event a weekly series of 52,
// every twentieth (another tenth) a daily one of 30 with two days excluded
// and one moved.
bool ecrireMelange(const QString &chemin, int n)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Xol//banc//FR\r\n");
    for (int i = 0; i < n; ++i) {
        const QByteArray uid = "banc-" + QByteArray::number(i) + "@xol";
        const int heure = 8 + i % 10;
        if (i % 20 == 0) {
            evenement(f, uid, jourBench.addDays(i % 60 - 30), heure, i, "FREQ=WEEKLY;COUNT=52");
        } else if (i % 20 == 10) {
            const QDate debut = jourBench.addDays(i % 60 - 30);
            evenement(f, uid, debut, heure, i, "FREQ=DAILY;COUNT=30",
                      "EXDATE:" + moment(debut.addDays(3), heure) + "\r\nEXDATE:" + moment(debut.addDays(7), heure)
                          + "\r\n");
            // The tenth occurrence moved to the afternoon.
            const QDate deplace = debut.addDays(10);
            QByteArray e = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T120000Z\r\nRECURRENCE-ID:"
                           + moment(deplace, heure) + "\r\nDTSTART:" + moment(deplace, 15) + "\r\nDTEND:"
                           + moment(deplace, 16) + "\r\nSUMMARY:Rendez-vous " + QByteArray::number(i)
                           + " (déplacé)\r\nEND:VEVENT\r\n";
            f.write(e);
        } else {
            evenement(f, uid, jourBench.addDays(i % 3650 - 1825), heure, i);
        }
    }
    f.write("END:VCALENDAR\r\n");
    return f.error() == QFile::NoError;
}

// A million single events and 200 series with no end (100 daily, 100 weekly).
bool ecrireMillion(const QString &chemin, int simples, int series)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Xol//banc//FR\r\n");
    for (int i = 0; i < simples; ++i)
        evenement(f, "simple-" + QByteArray::number(i) + "@xol", jourBench.addDays(i % 3650 - 1825), 8 + i % 10, i);
    for (int i = 0; i < series; ++i)
        evenement(f, "serie-" + QByteArray::number(i) + "@xol", jourBench.addDays(-(i % 30)), 8 + i % 10, i,
                  i % 2 ? "FREQ=WEEKLY" : "FREQ=DAILY");
    f.write("END:VCALENDAR\r\n");
    return f.error() == QFile::NoError;
}

// One new daily series with no end, under a UID of its own.
bool ecrireNouvelleSerie(const QString &chemin, int numero)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Xol//banc//FR\r\n");
    evenement(f, "nouvelle-" + QByteArray::number(numero) + "@xol", QDate::currentDate(), 9, numero, "FREQ=DAILY");
    f.write("END:VCALENDAR\r\n");
    return f.error() == QFile::NoError;
}

// Europe/Paris as the calendars that send it write it.
const QByteArray ZoneParis = "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
                             "TZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
                             "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// One event of a meeting as another calendar sends it (600 to 900 bytes):
// its people, its categories, a reminder a quarter of an hour before; or,
// plain, the same event in the shape Xol writes, nothing to keep of it.
QByteArray evenementRiche(int n, bool riche)
{
    const QDate jour = jourBench.addDays(n % 3650 - 1825);
    const int heure = 8 + n % 10;
    const QByteArray debut = moment(jour, heure);
    const QByteArray fin = debut.left(11) + "30" + debut.mid(13);
    const QByteArray numero = QByteArray::number(n);
    QByteArray e = "BEGIN:VEVENT\r\nUID:" + numero + "-reunion-2026@calendrier.exemple.fr\r\nDTSTAMP:20261201T120000Z\r\n";
    if (riche)
        e += "DTSTART;TZID=Europe/Paris:" + debut + "\r\nDTEND;TZID=Europe/Paris:" + fin + "\r\n";
    else
        e += "DTSTART:" + debut + "\r\nDURATION:PT30M\r\n";
    e += "SUMMARY:Réunion de suivi " + numero + "\r\nLOCATION:Bureau " + QByteArray::number(n % 97)
         + "\r\nDESCRIPTION:Dossier " + QByteArray::number(n * 7) + " a preparer\r\n";
    if (riche)
        e += "ORGANIZER;CN=Claire Dubois:mailto:claire.dubois@exemple.fr\r\n"
             "ATTENDEE;CN=Marc Lefebvre;CUTYPE=INDIVIDUAL;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT;RSVP=FALSE:"
             "mailto:marc.lefebvre" + QByteArray::number(n % 50) + "@exemple.fr\r\n"
             "ATTENDEE;CN=Sophie Martin;CUTYPE=INDIVIDUAL;PARTSTAT=NEEDS-ACTION;ROLE=OPT-PARTICIPANT;RSVP=TRUE:"
             "mailto:sophie.martin@exemple.fr\r\nCATEGORIES:Travail,Client\r\nCREATED:20261120T081500Z\r\n"
             "LAST-MODIFIED:20261201T113000Z\r\nSEQUENCE:1\r\nSTATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\n"
             "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Rappel\r\n"
             "TRIGGER:-PT15M\r\nEND:VALARM\r\n";
    return e + "END:VEVENT\r\n";
}

bool ecrireRiches(const QString &chemin, int n, bool riche)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Exemple//Calendrier 1.0//FR\r\n");
    if (riche)
        f.write(ZoneParis);
    for (int i = 0; i < n; ++i)
        f.write(evenementRiche(i, riche));
    f.write("END:VCALENDAR\r\n");
    return f.error() == QFile::NoError;
}

// The first row's first column, or -1 when the statement does not run (a
// book of a format without the table, or SQLite without dbstat).
qint64 entierSql(sqlite3 *base, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    qint64 valeur = -1;
    if (sqlite3_prepare_v2(base, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        valeur = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return valeur;
}

// What a book holds: its file, its pages in use, and the kept events' table
// (its rows, their text, and its pages with its key's index).
QJsonObject tailleCarnet(const QString &carnet)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(QFile::encodeName(carnet).constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    QJsonObject r{{"fichier_octets", QFileInfo(carnet).size()},
                  {"pages_utiles_octets", entierSql(base, "SELECT (page_count - freelist_count) * page_size "
                                                          "FROM pragma_page_count, pragma_freelist_count, "
                                                          "pragma_page_size")},
                  {"gardes", entierSql(base, "SELECT count(*) FROM \"Événements d'origine\"")},
                  {"gardes_texte_octets", entierSql(base, "SELECT sum(length(CAST(Texte AS BLOB))) "
                                                          "+ sum(length(Empreintes)) FROM \"Événements d'origine\"")},
                  {"gardes_table_octets", entierSql(base, "SELECT sum(pgsize) FROM dbstat WHERE name IN "
                                                          "('Événements d''origine', "
                                                          "'sqlite_autoindex_Événements d''origine_1')")},
                  {"gardes_cle_octets", entierSql(base, "SELECT sum(pgsize) FROM dbstat WHERE name = "
                                                        "'sqlite_autoindex_Événements d''origine_1'")},
                  {"recherche_octets", entierSql(base, "SELECT sum(pgsize) FROM dbstat WHERE name LIKE "
                                                       "'RendezVousRecherche%'")}};
    sqlite3_close(base);
    return r;
}

// The rich file and the plain one, each imported into an empty book.
QJsonObject riches(const QTemporaryDir &dossier, int evenements)
{
    QJsonObject r{{"evenements", evenements}};
    QJsonObject carnets;
    for (const bool riche : {true, false}) {
        const QString nom = riche ? QStringLiteral("riche") : QStringLiteral("simple");
        const QString ics = dossier.filePath(nom + QStringLiteral(".ics"));
        const QString carnet = dossier.filePath(nom + QStringLiteral(".mdb"));
        if (!ecrireRiches(ics, evenements, riche) || !creerCarnet(carnet, 0, jourBench))
            return {};
        const QJsonObject floor = etape({QStringLiteral("analyser"), ics});
        const QJsonObject import_ = etape({QStringLiteral("importer"), carnet, ics});
        r[nom + QStringLiteral("_libical_ms")] = floor["ms"];
        r[nom + QStringLiteral("_fichier_octets_par_evenement")] = double(QFileInfo(ics).size()) / evenements;
        r[nom + QStringLiteral("_import_ms")] = import_["ms"];
        r[nom + QStringLiteral("_pic_mo")] = import_["pic_mo"];
        r[nom + QStringLiteral("_rendez_vous")] = import_["rendez_vous"];
        carnets[nom] = tailleCarnet(carnet);
    }
    r["carnets"] = carnets;
    r["riche_sur_simple"] = r["riche_import_ms"].toDouble() / r["simple_import_ms"].toDouble();
    r["octets_par_evenement_garde"] = double(carnets["riche"].toObject()["fichier_octets"].toInteger()
                                             - carnets["simple"].toObject()["fichier_octets"].toInteger())
                                      / evenements;
    return r;
}

int importer(const QString &carnet, const QString &fichier)
{
    QElapsedTimer chrono;
    chrono.start();
    ImportIcal importation(Connexion::ouvrir(carnet), jourBench);
    const qint64 ouvert = chrono.nsecsElapsed();
    const BilanImport bilan = importation.importer(fichier);
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6},
            {"ouverture_ms", ouvert / 1e6},
            {"pic_mo", picMemoireMo()},
            {"rendez_vous", bilan.rendezVous},
            {"series", bilan.series}});
    return 0;
}

char *ligneSuivante(char *tampon, size_t taille, void *fichier)
{
    return std::fgets(tampon, int(taille), static_cast<std::FILE *>(fichier));
}

// libical's own parse of the file: its parser fed the lines, every component
// and property of the calendar walked, nothing kept.
int analyser(const QString &fichier)
{
    QElapsedTimer chrono;
    chrono.start();
    std::FILE *f = std::fopen(QFile::encodeName(fichier).constData(), "r");
    if (!f)
        return 1;
    icalparser *parseur = icalparser_new();
    icalparser_set_gen_data(parseur, f);
    qint64 composants = 0, proprietes = 0;
    icalcomponent *calendrier = icalparser_parse(parseur, ligneSuivante);
    for (icalcomponent *e = icalcomponent_get_first_component(calendrier, ICAL_ANY_COMPONENT); e;
         e = icalcomponent_get_next_component(calendrier, ICAL_ANY_COMPONENT)) {
        ++composants;
        for (icalproperty *p = icalcomponent_get_first_property(e, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_ANY_PROPERTY))
            proprietes += icalproperty_isa(p) != ICAL_NO_PROPERTY;
    }
    icalcomponent_free(calendrier);
    icalparser_free(parseur);
    std::fclose(f);
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6},
            {"pic_mo", picMemoireMo()},
            {"composants", composants},
            {"proprietes", proprietes}});
    return 0;
}

double mediane(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QJsonObject melange(const QTemporaryDir &dossier, int evenements)
{
    QJsonObject r;
    const QString ics = dossier.filePath(QStringLiteral("melange.ics"));
    const QString carnet = dossier.filePath(QStringLiteral("melange.mdb"));
    if (!ecrireMelange(ics, evenements) || !creerCarnet(carnet, 0, jourBench))
        return r;
    r["evenements"] = evenements;
    r["fichier_mo"] = QFileInfo(ics).size() / 1e6;
    const QJsonObject floor = etape({QStringLiteral("analyser"), ics});
    const QJsonObject import_ = etape({QStringLiteral("importer"), carnet, ics});
    r["libical_ms"] = floor["ms"];
    r["import_ms"] = import_["ms"];
    r["import_pic_mo"] = import_["pic_mo"];
    r["import_rendez_vous"] = import_["rendez_vous"];
    r["import_series"] = import_["series"];
    r["rapport"] = import_["ms"].toDouble() / floor["ms"].toDouble();
    return r;
}

QJsonObject million(const QTemporaryDir &dossier, int fois)
{
    QJsonObject r;
    const QString ics = dossier.filePath(QStringLiteral("million.ics"));
    const QString carnet = dossier.filePath(QStringLiteral("million.mdb"));
    if (!ecrireMillion(ics, 1000000, 200) || !creerCarnet(carnet, 0, jourBench))
        return r;
    const QJsonObject import_ = etape({QStringLiteral("importer"), carnet, ics});
    QFile::remove(ics);
    r["million_import_ms"] = import_["ms"];
    r["million_pic_mo"] = import_["pic_mo"];
    r["million_rendez_vous"] = import_["rendez_vous"];
    // One new series, by the command (wall time) and inside a process, in turn.
    QList<double> dehors, dedans, ouverture;
    for (int i = 0; i < fois; ++i) {
        const QString une = dossier.filePath(QStringLiteral("nouvelle.ics"));
        ecrireNouvelleSerie(une, 2 * i);
        QProcess xolIcal;
        xolIcal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xolIcal.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer chrono;
        chrono.start();
        xolIcal.start(QStringLiteral(XOL_ICAL), {QStringLiteral("--carnet"), carnet, QStringLiteral("importer"), une});
        xolIcal.waitForFinished(-1);
        dehors << chrono.nsecsElapsed() / 1e6;
        ecrireNouvelleSerie(une, 2 * i + 1);
        const QJsonObject interieur = etape({QStringLiteral("importer"), carnet, une});
        dedans << interieur["ms"].toDouble();
        ouverture << interieur["ouverture_ms"].toDouble();
    }
    r["nouvelle_serie_xol_ical_ms"] = mediane(dehors);
    r["nouvelle_serie_dans_le_processus_ms"] = mediane(dedans);
    r["nouvelle_serie_ouverture_ms"] = mediane(ouverture);
    QJsonArray tours;
    for (double d : std::as_const(dehors))
        tours.append(d);
    r["nouvelle_serie_xol_ical_tours_ms"] = tours;
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    HorlogeTest::fixerDateReelle(jourBench);
    if (arguments.value(1) == QLatin1String("--etape")) {
        const QString quoi = arguments.value(2);
        if (quoi == QLatin1String("importer"))
            return importer(arguments.value(3), arguments.value(4));
        if (quoi == QLatin1String("analyser"))
            return analyser(arguments.value(3));
        return 2;
    }
    QTemporaryDir dossier;
    QJsonObject r;
    if (arguments.contains(QStringLiteral("--riche")))
        r = riches(dossier, optionEntiere(arguments, QStringLiteral("--evenements"), 100000));
    else if (arguments.contains(QStringLiteral("--million")))
        r = million(dossier, optionEntiere(arguments, QStringLiteral("--fois"), 5));
    else
        r = melange(dossier, optionEntiere(arguments, QStringLiteral("--evenements"), 100000));
    r["coeurs"] = QThread::idealThreadCount();
    ecrire(r);
    return r.isEmpty() ? 1 : 0;
}
