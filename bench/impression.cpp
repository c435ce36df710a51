// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-impression: xol --imprimer on a book of a million appointments,
// timed from the program's exec to its exit once the PDF file is written, as
// a script waits for it (no display). Prints one JSON object: the median and
// the extremes in ms over N runs, the week's appointments and the file's size.
//   xol-bench-impression [--rendez-vous N] [--fois N]
#include "bench/mesures.h"
#include "store/creation.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

// The sample book's appointments lie around this day.
const QDate jourBench(2026, 12, 14);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("Usage : xol-bench-impression [--rendez-vous N] [--fois N]\n"
                    "Mesure xol --imprimer sur un carnet de N rendez-vous (1 000 000 par défaut),\n"
                    "du lancement à la fin du programme, fichier PDF écrit, N fois (21 par défaut).\n");
        return 0;
    }
    const int taille = optionEntiere(arguments, QStringLiteral("--rendez-vous"), 1000000);
    const int fois = optionEntiere(arguments, QStringLiteral("--fois"), 21);
    if (taille <= 0 || fois <= 0) {
        std::fprintf(stderr, "xol-bench-impression : nombre invalide.\n");
        return 2;
    }
    QTemporaryDir dossier;
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    QString message;
    if (!creerCarnet(carnet, taille, jourBench, &message)) {
        std::fprintf(stderr, "xol-bench-impression : %s\n", qPrintable(message));
        return 1;
    }
    const QString pdf = dossier.filePath(QStringLiteral("semaine.pdf"));
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    for (const char *nom : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environnement.remove(QString::fromLatin1(nom));
    const QStringList options{QStringLiteral("--carnet"), carnet, QStringLiteral("--imprimer"), pdf,
                              QStringLiteral("--jour"), jourBench.toString(QStringLiteral("dd/MM/yy"))};
    std::vector<double> durees;
    for (int i = 0; i < fois + 1; ++i) {
        QFile::remove(pdf);
        QProcess xol;
        xol.setProcessEnvironment(environnement);
        xol.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer chrono;
        chrono.start();
        xol.start(QStringLiteral(XOL_PROGRAMME), options);
        xol.waitForFinished(-1);
        const double ms = chrono.nsecsElapsed() / 1e6;
        if (xol.exitStatus() != QProcess::NormalExit || xol.exitCode() != 0 || !QFileInfo::exists(pdf)) {
            std::fprintf(stderr, "xol-bench-impression : xol --imprimer a échoué.\n");
            return 1;
        }
        // The first run warms the page cache: the book as a second print finds it.
        if (i > 0)
            durees.push_back(ms);
    }
    std::sort(durees.begin(), durees.end());
    QJsonObject r;
    r["rendez_vous"] = taille;
    r["fois"] = fois;
    r["imprimer_mediane_ms"] = durees[durees.size() / 2];
    r["imprimer_min_ms"] = durees.front();
    r["imprimer_max_ms"] = durees.back();
    r["pdf_octets"] = QFileInfo(pdf).size();
    ecrire(r);
    return 0;
}
