// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-miroir: the two-way sync of a book and its vdir folder, each
// measured step in its own process so that its peak memory is its own.
//   xol-bench-miroir                                  100,000 appointments, 100 changes a side
//   xol-bench-miroir --rendez-vous N --changements K
// Prints one JSON object; durations in ms, memory in MB.
#include "bench/mesures.h"
#include "synchro/miroirical.h"
#include "store/creation.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

const QDate jourBench(2026, 12, 13);

int miroir(const QString &carnet, const QString &dossier)
{
    QElapsedTimer chrono;
    chrono.start();
    MiroirIcal synchro(Connexion::ouvrir(carnet), dossier);
    const BilanMiroir bilan = synchro.synchroniser();
    ecrire({{"ms", chrono.nsecsElapsed() / 1e6},
            {"pic_mo", picMemoireMo()},
            {"vers_dossier", bilan.versDossierAjoutes + bilan.versDossierModifies + bilan.versDossierSupprimes},
            {"vers_carnet", bilan.versCarnetAjoutes + bilan.versCarnetModifies + bilan.versCarnetSupprimes},
            {"conflits", int(bilan.conflits.size())}});
    return 0;
}

// k appointments of the book retitled by another program, one in every n/k.
void changerCarnet(const QString &carnet, int k)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(carnet.toUtf8().constData(), &base, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray sql = QStringLiteral("UPDATE RendezVous SET \"Libellé\" = \"Libellé\" || ' (carnet)' "
                                          "WHERE Id IN (SELECT Id FROM RendezVous ORDER BY Id LIMIT %1 OFFSET 7)")
                               .arg(k)
                               .toUtf8();
    sqlite3_exec(base, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(base);
}

// k other files of the folder changed as another device changes them.
void changerDossier(const QString &dossier, int k)
{
    QStringList noms = QDir(dossier).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    for (int i = 0; i < k && i < noms.size(); ++i) {
        QFile f(QDir(dossier).filePath(noms[noms.size() - 1 - i]));
        f.open(QIODevice::ReadOnly);
        QByteArray texte = f.readAll();
        f.close();
        texte.replace("SUMMARY:", "SUMMARY:Appareil : ");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(texte);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    HorlogeTest::fixerDateReelle(jourBench);
    if (arguments.value(1) == QLatin1String("--etape"))
        return arguments.value(2) == QLatin1String("miroir") ? miroir(arguments.value(3), arguments.value(4)) : 2;
    const int rendezVous = optionEntiere(arguments, QStringLiteral("--rendez-vous"), 100000);
    const int changements = optionEntiere(arguments, QStringLiteral("--changements"), 100);

    QTemporaryDir dossier;
    const QString carnet = dossier.filePath(QStringLiteral("buro.mdb"));
    const QString vdir = dossier.filePath(QStringLiteral("vdir"));
    if (!creerCarnet(carnet, rendezVous, jourBench) || !QDir().mkpath(vdir))
        return 1;

    QJsonObject r;
    r["rendez_vous"] = rendezVous;
    r["changements_par_cote"] = changements;
    // The first sync writes every file.
    const QJsonObject premier = etape({QStringLiteral("miroir"), carnet, vdir});
    r["premier_ms"] = premier["ms"];
    r["premier_fichiers"] = premier["vers_dossier"];
    // Nothing changed since: every file read and compared, nothing written.
    const QJsonObject inchange = etape({QStringLiteral("miroir"), carnet, vdir});
    r["inchange_ms"] = inchange["ms"];
    r["inchange_pic_mo"] = inchange["pic_mo"];
    r["inchange_ecrits"] = inchange["vers_dossier"].toInt() + inchange["vers_carnet"].toInt();
    // Changes on each side, none on the same appointment.
    changerCarnet(carnet, changements);
    changerDossier(vdir, changements);
    const QJsonObject change = etape({QStringLiteral("miroir"), carnet, vdir});
    r["change_ms"] = change["ms"];
    r["change_pic_mo"] = change["pic_mo"];
    r["change_vers_dossier"] = change["vers_dossier"];
    r["change_vers_carnet"] = change["vers_carnet"];
    r["change_conflits"] = change["conflits"];
    ecrire(r);
    return 0;
}
