// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench-recherche: the search on a sample book (1,000,000 appointments
// unless --rendez-vous N, or the book given with --carnet CHEMIN, copied).
// Prints one JSON line: each keystroke's first 200 results with the list of
// the search window filled, the index's share of the book, a save of one
// appointment and an import of --evenements M events (100,000) with and
// without the index, and the upgrade of the book from the previous format.
#include "mesures.h"

#include "ical/exportical.h"
#include "ical/importical.h"
#include "search/frmrecherche.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "store/recordset.h"
#include "store/champs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

namespace {

void executer(const QString &chemin, const char *sql)
{
    sqlite3 *base = nullptr;
    sqlite3_open(chemin.toUtf8().constData(), &base);
    char *erreur = nullptr;
    if (sqlite3_exec(base, sql, nullptr, nullptr, &erreur) != SQLITE_OK)
        qFatal("%s", erreur);
    sqlite3_close(base);
}

// The book without its search index, as the previous format had it (the
// format number left as it is, so that no upgrade puts the index back).
const char *const SansIndex =
    "DROP TRIGGER \"RendezVous recherche ajout\"; DROP TRIGGER \"RendezVous recherche suppression\";"
    "DROP TRIGGER \"RendezVous recherche modification\"; DROP TABLE RendezVousRecherche;"
    "DROP VIEW \"RendezVous cherchables\";";

// A connection on a book whose index is dropped once it is open: opened
// without it, the book would have it made again. Kept by the caller, so that
// each later opening of that path is this one.
std::shared_ptr<Connexion> ouvrirSansIndex(const QString &chemin)
{
    auto connexion = Connexion::ouvrir(chemin);
    char *erreur = nullptr;
    if (sqlite3_exec(connexion->brut(), SansIndex, nullptr, nullptr, &erreur) != SQLITE_OK)
        qFatal("%s", erreur);
    return connexion;
}

double mediane(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// A new appointment saved through the record set (AddNew, the fields, Update), n times.
QList<double> enregistrer(const QString &chemin, int fois)
{
    Recordset rs(Connexion::ouvrir(chemin), Vues::Tries);
    rs.lire();
    QList<double> durees;
    for (int i = 0; i < fois; ++i) {
        QElapsedTimer t;
        t.start();
        rs.AddNew();
        rs.modifier(ColDate, QStringLiteral("15/12/26"));
        rs.modifier(ColHeure, QStringLiteral("10:00:00"));
        rs.modifier(ColLibelle, QStringLiteral("Ostéopathe %1").arg(i));
        rs.modifier(ColLieu, QStringLiteral("Cabinet Saint-Roch"));
        rs.modifier(ColTelephone, QStringLiteral("06 12 34 56 78"));
        rs.Update();
        durees << t.nsecsElapsed() / 1e6;
    }
    return durees;
}

double importer(const QString &chemin, const QString &ics)
{
    QElapsedTimer t;
    t.start();
    ImportIcal(Connexion::ouvrir(chemin), QDate(2026, 12, 14)).importer(ics);
    return t.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int nombre = optionEntiere(arguments, QStringLiteral("--rendez-vous"), 1000000);
    const int evenements = optionEntiere(arguments, QStringLiteral("--evenements"), 100000);
    const QString donne = arguments.value(arguments.indexOf(QStringLiteral("--carnet")) + 1);
    const QDate aujourdhui(2026, 12, 14);
    HorlogeTest::fixerDateReelle(aujourdhui);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QJsonObject r;
    QElapsedTimer t;
    t.start();
    if (arguments.contains(QStringLiteral("--carnet")))
        QFile::copy(donne, chemin);
    else if (!creerCarnet(chemin, nombre, aujourdhui))
        qFatal("carnet impossible");
    r[QStringLiteral("creation_ms")] = double(t.elapsed());

    // The index's share of the book, both packed (VACUUM).
    const QString sans = dossier.filePath(QStringLiteral("sans.mdb"));
    executer(chemin, "VACUUM");
    QFile::copy(chemin, sans);
    executer(sans, SansIndex);
    executer(sans, "VACUUM");
    const double avec = QFileInfo(chemin).size(), sansTaille = QFileInfo(sans).size();
    r[QStringLiteral("carnet_mo")] = avec / 1048576.0;
    r[QStringLiteral("carnet_sans_index_mo")] = sansTaille / 1048576.0;
    r[QStringLiteral("index_part")] = (avec - sansTaille) / sansTaille;

    // The book opened and closed (its index checked at each opening), median of 101.
    {
        QList<double> fois;
        for (int k = 0; k < 101; ++k) {
            t.restart();
            Connexion::ouvrir(chemin);
            fois << t.nsecsElapsed() / 1e6;
        }
        r[QStringLiteral("ouverture_ms")] = mediane(fois);
    }

    // Each keystroke: the search window's field set, its list filled.
    {
        FrmRecherche fenetre{Carnet(chemin)};
        fenetre.show();
        auto *champ = fenetre.findChild<QLineEdit *>(QStringLiteral("txtRecherche"));
        QJsonArray frappes;
        QList<double> toutes;
        for (const QString &mot : {QStringLiteral("dentiste"), QStringLiteral("reunion"), QStringLiteral("0612"),
                                   QStringLiteral("eglise"), QStringLiteral("rue lyon"), QStringLiteral("e r"),
                                   QStringLiteral("zzz")}) {
            champ->clear();
            for (int n = 1; n <= mot.size(); ++n) {
                QList<double> fois;
                for (int k = 0; k < 5; ++k) {
                    champ->setText(mot.left(n - 1));
                    t.restart();
                    champ->setText(mot.left(n));
                    fois << t.nsecsElapsed() / 1e6;
                }
                toutes << mediane(fois);
                frappes.append(QJsonObject{{QStringLiteral("texte"), mot.left(n)},
                                           {QStringLiteral("ms"), mediane(fois)}});
            }
        }
        r[QStringLiteral("frappes")] = frappes;
        r[QStringLiteral("frappe_mediane_ms")] = mediane(toutes);
        r[QStringLiteral("frappe_max_ms")] = *std::max_element(toutes.cbegin(), toutes.cend());
    }

    // One appointment saved, with and without the index: five rounds of 21
    // saves, the two books taking turns, so that neither gains from going
    // last (a warmer page cache, a quieter disk); medians of the 105.
    {
        const QString sansEcrit = dossier.filePath(QStringLiteral("sans-ecrit.mdb"));
        QFile::copy(chemin, sansEcrit);
        const auto sansGarde = ouvrirSansIndex(sansEcrit);
        QList<double> avecIndex, sansIndex;
        for (int tour = 0; tour < 5; ++tour) {
            avecIndex << enregistrer(chemin, 21);
            sansIndex << enregistrer(sansEcrit, 21);
        }
        r[QStringLiteral("enregistrer_ms")] = mediane(avecIndex);
        r[QStringLiteral("enregistrer_sans_index_ms")] = mediane(sansIndex);
    }

    // An import of events into an empty book, with and without the index.
    {
        const QString source = dossier.filePath(QStringLiteral("source.mdb"));
        creerCarnet(source, evenements, aujourdhui);
        const QString ics = dossier.filePath(QStringLiteral("import.ics"));
        {
            QFile f(ics);
            f.open(QIODevice::WriteOnly);
            ExportIcal(Connexion::ouvrir(source)).exporter(f);
        }
        QList<double> avecIndex, sansIndex;
        for (int k = 0; k < 3; ++k) {
            const QString a = dossier.filePath(QStringLiteral("a%1.mdb").arg(k));
            const QString s = dossier.filePath(QStringLiteral("s%1.mdb").arg(k));
            creerCarnet(a, 0, aujourdhui);
            creerCarnet(s, 0, aujourdhui);
            const auto sansGarde = ouvrirSansIndex(s);
            sansIndex << importer(s, ics);
            avecIndex << importer(a, ics);
        }
        r[QStringLiteral("import_ms")] = mediane(avecIndex);
        r[QStringLiteral("import_sans_index_ms")] = mediane(sansIndex);
    }

    // The upgrade of the book from the previous format (its index made).
    {
        const QString ancien = dossier.filePath(QStringLiteral("ancien.mdb"));
        QFile::copy(sans, ancien);
        executer(ancien, "PRAGMA user_version = 3");
        t.restart();
        Connexion::ouvrir(ancien);
        r[QStringLiteral("mise_a_jour_ms")] = double(t.elapsed());
    }
    r[QStringLiteral("rendez_vous")] = nombre;
    r[QStringLiteral("pic_memoire_mo")] = picMemoireMo();
    ecrire(r);
    return 0;
}
