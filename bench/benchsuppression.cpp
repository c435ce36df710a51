// SPDX-License-Identifier: GPL-3.0-or-later
// One appointment deleted through the record set, as "Supprimer fiche" does,
// with and without its archive (the iCalendar file written and flushed to the
// disk before the deletion commits), on a book of N appointments.
//   xol-bench-suppression [--rendez-vous N]   (1 000 000 by default)
#include "archives/archivagefenetres.h"
#include "archives/archivepurge.h"
#include "bench/mesures.h"
#include "store/creation.h"
#include "store/recordset.h"
#include "store/sourcedonnees.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Fois = 21;

// The median of Fois deletions, each of another row in the middle of the book.
double supprimer(const QString &chemin, std::shared_ptr<ArchivageSuppressions> archivage)
{
    Carnet carnet(chemin);
    carnet.setArchivage(std::move(archivage));
    SourceDonnees source;
    source.setCarnet(carnet);
    source.setRecordSource(QStringLiteral("Rendez-vous triés"));
    source.Refresh();
    Recordset &rs = source.Recordset();
    rs.allerA(rs.RecordCount() / 2);
    std::vector<double> durees;
    for (int i = 0; i < Fois; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        rs.Delete();
        durees.push_back(chrono.nsecsElapsed() / 1e6);
        rs.MoveNext();
    }
    std::sort(durees.begin(), durees.end());
    return durees[durees.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dossier;
    // The archives go to a folder of the run's own, never the user's.
    qputenv("XDG_DATA_HOME", dossier.filePath(QStringLiteral("donnees")).toUtf8());
    QCoreApplication application(argc, argv);
    const int taille = optionEntiere(application.arguments(), QStringLiteral("--rendez-vous"), 1000000);
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QString message;
    if (taille <= 0 || !creerCarnet(chemin, taille, QDate(2026, 12, 13), &message)) {
        std::fprintf(stderr, "xol-bench-suppression : %s\n", qPrintable(message));
        return 1;
    }
    QJsonObject r;
    r["rendez_vous"] = taille;
    r["suppression_ms"] = supprimer(chemin, nullptr);
    r["suppression_archivee_ms"] = supprimer(chemin, std::make_shared<ArchivageFenetres>());
    r["archives"] = int(QDir(ArchivePurge::dossier()).entryList({QStringLiteral("*.ics")}, QDir::Files).size());
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    return 0;
}
