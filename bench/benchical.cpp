// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-ical: iCalendar export and import beside plain SQLite doing the
// same work, each measured step in its own process so that its peak memory
// is its own.
//   xol-bench-ical                        1,000,000 appointments exported, 100,000 events imported
//   xol-bench-ical --rendez-vous N --evenements M
// Prints one JSON object; durations in ms, memory in MB.
#include "bench/mesures.h"
#include "ical/exportical.h"
#include "ical/importical.h"
#include "store/creation.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Run without --etape, main builds sample books in a temporary folder, has each step measured
// through etape and gathers the figures into one JSON object. With --etape as first argument, the
// same program runs a single step on the paths it is given, prints that step's figures and exits.
// Steps hand data on through files: the exported .ics of the small book is what the import and the
// read-alone step take in, so the order in main matters.
const QDate jourBench(2026, 12, 13);

// insererSql binds column c to parameter c + 1, so this order must match its INSERT list, and the
// count must stay at the 7 used there. Id settles the order of rows sharing a date and time.
const char *const SqlColonnes =
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid "
    "FROM RendezVous ORDER BY Date, Heure, Id";

int exporter(const QString &carnet, const QString &fichier)
{
    QElapsedTimer chrono;
    // Started before the book is opened, so the opening counts in the duration.
    chrono.start();
    QSaveFile sortie(fichier);
    sortie.open(QIODevice::WriteOnly);
    ExportIcal exportation(Connexion::ouvrir(carnet));
    const int n = exportation.exporter(sortie);
    // QSaveFile writes to a temporary file and puts it under its final name only here; without
    // this call no .ics would be left for the later steps. It comes before the clock is read, so
    // its cost is counted.
    sortie.commit();
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6}, {"pic_mo", picMemoireMo()}, {"n", n}});
    return 0;
}

int importer(const QString &carnet, const QString &fichier)
{
    QElapsedTimer chrono;
    chrono.start();
    ImportIcal importation(Connexion::ouvrir(carnet), jourBench);
    const BilanImport bilan = importation.importer(fichier);
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6}, {"pic_mo", picMemoireMo()}, {"n", bilan.ajoutes}});
    return 0;
}

// The file read alone, no book: what libical's parsing costs of the import.
int examiner(const QString &fichier)
{
    QElapsedTimer chrono;
    chrono.start();
    const BilanImport bilan = ImportIcal::examiner(fichier, jourBench);
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6}, {"pic_mo", picMemoireMo()}, {"n", bilan.rendezVous}});
    return 0;
}

// Plain SQLite: the same rows as the import, read beforehand, inserted in one transaction.
int insererSql(const QString &source, const QString &carnet)
{
    // Every row is held in memory before the clock starts, which keeps the reading out of "ms" but
    // not out of "pic_mo".
    std::vector<std::array<QByteArray, 7>> lignes;
    sqlite3 *base = nullptr;
    sqlite3_open_v2(source.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, SqlColonnes, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::array<QByteArray, 7> ligne;
        for (int c = 0; c < 7; ++c)
            ligne[c] = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
        // The row owns copies of its texts, because SQLite's column pointers do not outlast the
        // next step.
        lignes.push_back(std::move(ligne));
    }
    sqlite3_finalize(s);
    sqlite3_close(base);

    QElapsedTimer chrono;
    chrono.start();
    // The clock is already running: opening the target, the inserts, the commit and the close are
    // all timed, as the import's own opening is.
    sqlite3_open_v2(carnet.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(base, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(base,
                       "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, "
                       "Remarque, Uid) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    for (const auto &ligne : lignes) {
        // SQLite numbers parameters from 1, so column 0 goes to parameter 1 and column 6 to
        // parameter 7. SQLITE_STATIC makes no copy: lignes must stay alive and unchanged while the
        // statement runs.
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(s, c + 1, ligne[c].constData(), int(ligne[c].size()), SQLITE_STATIC);
        // A refused row ends the process, so no duration is printed for a partial insertion.
        if (sqlite3_step(s) != SQLITE_DONE)
            std::abort();
        // The statement must be reset before new values can be bound; all seven are replaced on
        // each turn.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(base);
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6}, {"pic_mo", picMemoireMo()}, {"n", qint64(lignes.size())}});
    return 0;
}

// The sqlite3 command writing the same columns as CSV, timed from outside.
double exporterCsv(const QString &carnet, const QString &fichier)
{
    QProcess sqlite;
    // The output goes straight to the file, without passing through this process.
    sqlite.setStandardOutputFile(fichier);
    QElapsedTimer chrono;
    chrono.start();
    // Arguments are passed without a shell, so the quotes and spaces of the SQL arrive intact. The
    // duration includes the start of sqlite3.
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), carnet, QString::fromUtf8(SqlColonnes)});
    // -1 lifts the default limit of 30 seconds, which a big book could exceed.
    sqlite.waitForFinished(-1);
    return chrono.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Done before the branch, so that a step's process works on the same fixed date as the one
    // that created the books.
    HorlogeTest::fixerDateReelle(jourBench);
    if (arguments.value(1) == QLatin1String("--etape")) {
        const QString quoi = arguments.value(2);
        if (quoi == QLatin1String("exporter"))
            return exporter(arguments.value(3), arguments.value(4));
        if (quoi == QLatin1String("importer"))
            return importer(arguments.value(3), arguments.value(4));
        if (quoi == QLatin1String("examiner"))
            return examiner(arguments.value(3));
        if (quoi == QLatin1String("inserer"))
            return insererSql(arguments.value(3), arguments.value(4));
        return 2;
    }
    const int rendezVous = optionEntiere(arguments, QStringLiteral("--rendez-vous"), 1000000);
    const int evenements = optionEntiere(arguments, QStringLiteral("--evenements"), 100000);

    QTemporaryDir dossier;
    const QString grand = dossier.filePath(QStringLiteral("grand.mdb"));
    const QString petit = dossier.filePath(QStringLiteral("petit.mdb"));
    if (!creerCarnet(grand, rendezVous, jourBench) || !creerCarnet(petit, evenements, jourBench))
        return 1;

    QJsonObject r;
    r["rendez_vous"] = rendezVous;
    r["evenements"] = evenements;

    // Export of the whole big book, and sqlite3 writing the same columns as CSV.
    const QString ics = dossier.filePath(QStringLiteral("grand.ics"));
    const QJsonObject export_ = etape({QStringLiteral("exporter"), grand, ics});
    r["export_ms"] = export_["ms"];
    r["export_pic_mo"] = export_["pic_mo"];
    // Decimal megabytes: 250,000,000 bytes give 250.
    r["export_taille_mo"] = QFileInfo(ics).size() / 1e6;
    r["sqlite3_csv_ms"] = exporterCsv(grand, dossier.filePath(QStringLiteral("grand.csv")));
    // Above 1, the export is slower than sqlite3: 3000 ms against 1500 ms gives 2.
    r["export_rapport"] = r["export_ms"].toDouble() / r["sqlite3_csv_ms"].toDouble();
    QFile::remove(ics);

    // Import of the small book's events into an empty book, and the same rows
    // inserted by plain SQLite in one transaction.
    const QString petitIcs = dossier.filePath(QStringLiteral("petit.ics"));
    // Only prepares the import's input; its figures are not kept.
    etape({QStringLiteral("exporter"), petit, petitIcs});
    const QString vide1 = dossier.filePath(QStringLiteral("vide1.mdb"));
    const QString vide2 = dossier.filePath(QStringLiteral("vide2.mdb"));
    // One empty book for each contender, since the import fills the first.
    creerCarnet(vide1, 0, jourBench);
    creerCarnet(vide2, 0, jourBench);
    const QJsonObject import_ = etape({QStringLiteral("importer"), vide1, petitIcs});
    r["import_ms"] = import_["ms"];
    r["import_pic_mo"] = import_["pic_mo"];
    r["import_n"] = import_["n"];
    r["lecture_seule_ms"] = etape({QStringLiteral("examiner"), petitIcs})["ms"];
    // Reads its rows from the book petit.ics was exported from, so both insertions carry the same
    // appointments.
    const QJsonObject insertion = etape({QStringLiteral("inserer"), petit, vide2});
    r["sqlite_insert_ms"] = insertion["ms"];
    r["import_rapport"] = r["import_ms"].toDouble() / r["sqlite_insert_ms"].toDouble();
    ecrire(r);
    return 0;
}
