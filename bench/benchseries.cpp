// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-series: repeating appointments on a large book.
//   xol-bench-series [--rendez-vous N] [--series S]
// On a book of N appointments (1,000,000 by default) and S series with no end
// (half daily, half weekly; 200 by default): the making of one daily series'
// two years of rows, the week's read and the planner's load before and after
// the series, the horizon moved one day on for every series, the export, and
// the upgrade of the same book from the format before series. One JSON
// object; durations in ms (medians where several runs).
#include "bench/mesures.h"
#include "app/fenetres.h"
#include "ical/exportical.h"
#include "serie/seriescarnet.h"
#include "planner/frmsem.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/sourcedonnees.h"
#include "tests/horlogetest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const QDate jourBench(2026, 12, 13);

double ms(const QElapsedTimer &chrono) { return chrono.nsecsElapsed() / 1e6; }

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs.empty() ? 0 : valeurs[valeurs.size() / 2];
}

// The planner until shown, in a fresh window traffic.
double chargementSemainier(const QString &chemin)
{
    auto fenetres = std::make_unique<Fenetres>();
    fenetres->definirCarnet(chemin);
    QElapsedTimer chrono;
    chrono.start();
    fenetres->afficherSemainier();
    QCoreApplication::processEvents();
    const double duree = ms(chrono);
    fenetres.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return duree;
}

// The seven day views read again, as the planner reads its week.
double lectureSemaine(const QString &chemin)
{
    std::vector<std::unique_ptr<SourceDonnees>> jours;
    for (int n = 0; n <= 6; ++n) {
        auto s = std::make_unique<SourceDonnees>();
        s->setCarnet(Carnet(chemin));
        s->setRecordSource(Vues::duJour(n));
        s->Refresh();
        jours.push_back(std::move(s));
    }
    std::vector<double> fois;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        for (auto &s : jours)
            s->Refresh();
        fois.push_back(ms(chrono));
    }
    return mediane(fois);
}

// The book as the format before series held it.
void ramenerAuFormat4(const QString &chemin)
{
    sqlite3 *base = nullptr;
    sqlite3_open(chemin.toUtf8().constData(), &base);
    sqlite3_exec(base,
                 "BEGIN;"
                 "DROP TRIGGER \"RendezVous occurrence supprimée\";"
                 "DROP TRIGGER \"RendezVous occurrence modifiée\";"
                 "DROP TRIGGER \"Series suppression\";"
                 "DROP INDEX RendezVousParOccurrence;"
                 "DROP TABLE Series; DROP TABLE \"Exceptions des séries\"; DROP TABLE \"Séries en écriture\";"
                 "ALTER TABLE RendezVous DROP COLUMN Serie;"
                 "ALTER TABLE RendezVous DROP COLUMN Occurrence;"
                 "PRAGMA user_version = 4;"
                 "COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(base);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("Usage : xol-bench-series [--rendez-vous N] [--series S]\n"
                    "Mesure les rendez-vous répétés sur un carnet de N rendez-vous (1 000 000 par défaut)\n"
                    "et S séries sans fin (200 par défaut, moitié quotidiennes, moitié hebdomadaires).\n");
        return 0;
    }
    const int taille = optionEntiere(arguments, QStringLiteral("--rendez-vous"), 1000000);
    const int nombreSeries = optionEntiere(arguments, QStringLiteral("--series"), 200);
    HorlogeTest::fixerDateReelle(jourBench);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QString message;
    if (!creerCarnet(chemin, taille, jourBench, &message)) {
        std::fprintf(stderr, "xol-bench-series : %s\n", qPrintable(message));
        return 1;
    }
    QJsonObject r;
    r["rendez_vous"] = taille;
    r["series"] = nombreSeries;

    // The upgrade of the same book from the format before series.
    {
        const QString ancien = dossier.filePath(QStringLiteral("format4.mdb"));
        QFile::copy(chemin, ancien);
        ramenerAuFormat4(ancien);
        QElapsedTimer chrono;
        chrono.start();
        Connexion::ouvrir(ancien);
        r["mise_a_jour_format5_ms"] = ms(chrono);
        QFile::remove(ancien);
    }

    r["semainier_chargement_avant_ms"] = chargementSemainier(chemin);
    r["semaine_avant_ms"] = lectureSemaine(chemin);

    // The series, each made with its two years of rows in its own transaction.
    std::vector<double> quotidiennes, hebdomadaires;
    int lignes = 0;
    {
        SeriesCarnet series(Connexion::ouvrir(chemin));
        for (int i = 0; i < nombreSeries; ++i) {
            const bool quotidienne = i % 2 == 0;
            Repetition::Regle regle;
            regle.rrule = quotidienne ? "FREQ=DAILY" : "FREQ=WEEKLY";
            regle.jour = jourBench.addDays(i % 7);
            regle.heure = QTime(7 + i % 12, (i * 5) % 60);
            QElapsedTimer chrono;
            chrono.start();
            series.creer(regle, {QStringLiteral("Série %1").arg(i), QStringLiteral("Salle %1").arg(i % 9), {}, {}},
                         jourBench);
            (quotidienne ? quotidiennes : hebdomadaires).push_back(ms(chrono));
            lignes += series.faites();
        }
    }
    r["serie_quotidienne_creation_ms"] = mediane(quotidiennes);
    r["serie_hebdomadaire_creation_ms"] = mediane(hebdomadaires);
    r["lignes_des_series"] = lignes;

    r["semainier_chargement_apres_ms"] = chargementSemainier(chemin);
    r["semaine_apres_ms"] = lectureSemaine(chemin);

    // A day passes: every series made one day further, then the look with nothing to make.
    {
        SeriesCarnet series(Connexion::ouvrir(chemin));
        QElapsedTimer chrono;
        chrono.start();
        const int faites = series.prolonger(jourBench.addDays(1));
        r["horizon_un_jour_ms"] = ms(chrono);
        r["horizon_un_jour_lignes"] = faites;
        chrono.restart();
        series.prolonger(jourBench.addDays(1));
        r["horizon_rien_a_faire_ms"] = ms(chrono);
    }

    // The export: one event a series, not its rows.
    {
        QFile sortie(dossier.filePath(QStringLiteral("export.ics")));
        sortie.open(QIODevice::WriteOnly);
        ExportIcal exportation(Connexion::ouvrir(chemin));
        QElapsedTimer chrono;
        chrono.start();
        r["export_evenements"] = exportation.exporter(sortie);
        r["export_ms"] = ms(chrono);
        sortie.close();
        QFile lu(sortie.fileName());
        lu.open(QIODevice::ReadOnly);
        r["export_rrule"] = int(lu.readAll().count("\r\nRRULE:"));
    }
    r["memoire_pic_mo"] = picMemoireMo();
    ecrire(r);
    return 0;
}
