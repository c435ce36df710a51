// SPDX-License-Identifier: GPL-3.0-or-later
// xol-bench: speed and memory of the appointment book on books of 10,000,
// 100,000 and 1,000,000 appointments, beside plain SQLite doing the same work.
//   xol-bench                    every size, each in its own process
//   xol-bench --rendez-vous N    one size
// Prints one JSON object a line per book size; figures are medians in ms.
#include "bench/mesures.h"
#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "archives/archivepurge.h"
#include "planner/frmsem.h"
#include "purge/purges.h"
#include "store/connexion.h"
#include "store/creation.h"
#include "store/datetexte.h"
#include "store/historique.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "store/recordset.h"
#include "store/sourcedonnees.h"

#include <QApplication>
#include <unistd.h>
#include <QFile>
#include <QElapsedTimer>
#include <memory>
#include <QEventLoop>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

const QDate jourBench(2026, 12, 13);

double mediane(int fois, const std::function<void()> &travail)
{
    std::vector<double> durees;
    for (int i = 0; i < fois; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        travail();
        durees.push_back(chrono.nsecsElapsed() / 1e6);
    }
    std::sort(durees.begin(), durees.end());
    return durees[durees.size() / 2];
}

// Plain SQLite: step through a statement, touching the first column.
qint64 parcourir(sqlite3 *base, const char *sql, const QByteArray &parametre = {})
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, sql, -1, &s, nullptr);
    if (!parametre.isNull())
        sqlite3_bind_text(s, 1, parametre.constData(), -1, SQLITE_TRANSIENT);
    qint64 n = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        n += sqlite3_column_bytes(s, 0) + 1;
    sqlite3_finalize(s);
    return n;
}

// Plain SQLite: the first column of the first row, as a number.
qint64 parcourirEntier(sqlite3 *base, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(base, sql, -1, &s, nullptr);
    const qint64 valeur = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    return valeur;
}

QJsonObject mesurer(int taille, const QString &chemin)
{
    QJsonObject r;
    r["rendez_vous"] = taille;
    HorlogeTest::fixerDateReelle(jourBench);

    // The planner on this book: its load until shown, then ">>" (fourteen
    // lists re-read and the titles rewritten).
    {
        auto fenetres = std::make_unique<Fenetres>();
        fenetres->definirCarnet(chemin);
        QElapsedTimer chrono;
        chrono.start();
        FrmSem *planificateur = fenetres->afficherSemainier();
        QCoreApplication::processEvents();
        r["semainier_chargement_ms"] = chrono.nsecsElapsed() / 1e6;
        auto *plus = planificateur->findChild<QPushButton *>(QStringLiteral("cmdPlus"));
        r["semainier_plus_ms"] = mediane(21, [&] { plus->click(); });

        // Another program (the sqlite3 command) commits a row of the first
        // pane's day: from the end of that process until the pane holds the
        // row, each time after a quiet spell of more than a second.
        QAbstractItemModel *pane = planificateur->grille(1)->model();
        const QString jour = planificateur->premierJour().toString(Qt::ISODate);
        std::vector<double> delais;
        for (int i = 0; i < 9; ++i) {
            QEventLoop calme;
            QTimer::singleShot(1300, &calme, &QEventLoop::quit);
            calme.exec();
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"),
                         {chemin, QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") "
                                                 "VALUES ('%1', '07:00:00', 'externe %2')").arg(jour).arg(i)});
            sqlite.waitForFinished();
            QElapsedTimer attente;
            attente.start();
            QEventLoop arrivee;
            QObject::connect(pane, &QAbstractItemModel::rowsInserted, &arrivee, &QEventLoop::quit);
            QTimer::singleShot(5000, &arrivee, &QEventLoop::quit);
            arrivee.exec();
            delais.push_back(attente.nsecsElapsed() / 1e6);
        }
        std::sort(delais.begin(), delais.end());
        r["autre_programme_vers_semainier_ms"] = delais[delais.size() / 2];
        fenetres.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The entry window: open until its grid shows the first rows, the peak
    // memory then, a scroll to the last row, and the save of a new
    // appointment (its Update and the Refresh that follows), with the
    // planner's and the zoom's fourteen sources listening to every write.
    {
        auto fenetres = std::make_unique<Fenetres>();
        fenetres->definirCarnet(chemin);
        FrmSem *planificateur = fenetres->afficherSemainier();
        QCoreApplication::processEvents();
        QElapsedTimer chrono;
        chrono.start();
        FrmXOL *saisie = fenetres->afficherSaisie();
        auto *grille = saisie->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QCoreApplication::processEvents();
        if (grille->model()->index(0, 2).data().toString().isEmpty())
            std::abort();
        r["saisie_ouverture_ms"] = chrono.nsecsElapsed() / 1e6;
        r["memoire_pic_saisie_mo"] = picMemoireMo();
        chrono.restart();
        grille->scrollToBottom();
        QCoreApplication::processEvents();
        r["saisie_defilement_fin_ms"] = chrono.nsecsElapsed() / 1e6;
        int n = 0;
        r["saisie_enregistrement_ms"] = mediane(5, [&] {
            auto &rs = saisie->donnees()->Recordset();
            rs.AddNew();
            rs.modifier(ColDate, QStringLiteral("25/12/99"));
            rs.modifier(ColHeure, QStringLiteral("14:30:00"));
            rs.modifier(ColLibelle, QStringLiteral("Banc d'essai %1").arg(++n));
            rs.modifier(ColTelephone, QStringLiteral(" "));
            rs.Update();
            saisie->donnees()->Refresh();
        });

        // A place changed in the entry window on one of today's appointments:
        // from the save to the planner's pane holding the new value, then
        // until both windows are repainted.
        int premierDuJour = 0;
        {
            sqlite3 *b = nullptr;
            sqlite3_open_v2(chemin.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(b, "SELECT count(*) FROM RendezVous WHERE Date < ?", -1, &s, nullptr);
            const QByteArray jour = jourBench.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(s, 1, jour.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                premierDuJour = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            sqlite3_close(b);
        }
        QAbstractItemModel *volet = planificateur->grille(1)->model();
        if (volet->rowCount() == 0)
            std::abort();
        std::vector<double> versVolet, repeints;
        for (int i = 0; i < 9; ++i) {
            auto &rs = saisie->donnees()->Recordset();
            rs.allerA(premierDuJour);
            const QString lieu = QStringLiteral("Salle %1").arg(++n);
            rs.modifier(ColLieu, lieu);
            QElapsedTimer mesure;
            mesure.start();
            rs.Update();
            bool vu = false;
            for (int ligne = 0; ligne < volet->rowCount(); ++ligne)
                vu = vu || volet->index(ligne, ColLieu).data().toString() == lieu;
            versVolet.push_back(mesure.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            repeints.push_back(mesure.nsecsElapsed() / 1e6);
            if (!vu)
                std::abort();
        }
        std::sort(versVolet.begin(), versVolet.end());
        std::sort(repeints.begin(), repeints.end());
        r["saisie_vers_semainier_ms"] = versVolet[versVolet.size() / 2];
        r["saisie_vers_semainier_repeint_ms"] = repeints[repeints.size() / 2];

        // Ctrl+Z of an edit and of a deletion of the entry window, written and
        // shown: from the undo to the windows holding the row as it was. The
        // deletion's archive goes to a folder of the bench's own.
        {
            QTemporaryDir archives;
            const QByteArray donneesAvant = qgetenv("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", archives.path().toUtf8());
            Historique &historique = Historique::de(saisie->donnees()->Recordset().connexion());
            std::vector<double> modification, suppression;
            for (int i = 0; i < 7; ++i) {
                auto &rs = saisie->donnees()->Recordset();
                rs.MoveFirst();
                rs.modifier(ColLieu, QStringLiteral("Salle %1").arg(i));
                rs.Update();
                QCoreApplication::processEvents();
                QElapsedTimer t;
                t.start();
                historique.annuler();
                QCoreApplication::processEvents();
                modification.push_back(t.nsecsElapsed() / 1e6);
                rs.MoveFirst();
                rs.Delete();
                QCoreApplication::processEvents();
                t.restart();
                historique.annuler();
                QCoreApplication::processEvents();
                suppression.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(modification.begin(), modification.end());
            std::sort(suppression.begin(), suppression.end());
            r["annulation_modification_ms"] = modification[modification.size() / 2];
            r["annulation_suppression_ms"] = suppression[suppression.size() / 2];
            if (donneesAvant.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", donneesAvant);
        }
        fenetres.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The sorted view's keyset read, and the peak memory it leaves.
    SourceDonnees tries;
    tries.setCarnet(Carnet(chemin));
    tries.setRecordSource(QStringLiteral("Rendez-vous triés"));
    tries.Refresh();
    r["memoire_pic_apres_refresh_mo"] = picMemoireMo();
    r["refresh_tries_ms"] = mediane(5, [&] { tries.Refresh(); });

    // Seven day views read once: a week.
    std::vector<std::unique_ptr<SourceDonnees>> semaine;
    for (int n = 0; n <= 6; ++n) {
        auto s = std::make_unique<SourceDonnees>();
        s->setCarnet(Carnet(chemin));
        s->setRecordSource(Vues::duJour(n));
        s->Refresh();
        semaine.push_back(std::move(s));
    }
    r["semaine_ms"] = mediane(21, [&] {
        for (auto &s : semaine)
            s->Refresh();
    });

    // Every row visited, its Date read.
    r["movenext_tout_ms"] = mediane(3, [&] {
        auto &rs = tries.Recordset();
        rs.lireDates();
        rs.MoveFirst();
        qint64 n = 0;
        while (!rs.Eof()) {
            n += rs.valeur(ColDate).size();
            rs.MoveNext();
        }
        if (n == 0)
            std::abort();
    });

    // The same work in plain SQLite.
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    r["sqlite_cles_ms"] = mediane(5, [&] {
        parcourir(base, "SELECT Id FROM RendezVous ORDER BY Date, Heure, Id");
    });
    r["sqlite_semaine_ms"] = mediane(21, [&] {
        for (int n = 0; n <= 6; ++n)
            parcourir(base, "SELECT * FROM RendezVous WHERE Date = ? ORDER BY Heure, Id",
                      jourBench.addDays(n).toString(Qt::ISODate).toUtf8());
    });
    r["sqlite_dates_tout_ms"] = mediane(3, [&] {
        parcourir(base, "SELECT Date FROM RendezVous ORDER BY Date, Heure, Id");
    });

    // The purge of the half of the book that lies before its middle day,
    // through the window's walk and as one plain DELETE, each on a fresh copy.
    QByteArray milieu;
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(base, "SELECT Date FROM RendezVous ORDER BY Date LIMIT 1 OFFSET ?", -1, &s, nullptr);
        sqlite3_bind_int(s, 1, taille / 2);
        if (sqlite3_step(s) == SQLITE_ROW)
            milieu = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(base);
    const QString copie = chemin + QStringLiteral(".copie");
    auto nouvelleCopie = [&] {
        QFile::remove(copie);
        QFile::copy(chemin, copie);
        // On the disk before the run: the copy's writing-back (a few hundred
        // MB at 1,000,000) would otherwise fall inside the next measure.
        ::sync();
    };
    const qint64 limite = NumeroSerie(QDate::fromString(QString::fromLatin1(milieu), Qt::ISODate));
    int supprimes = 0;
    std::vector<double> walk, plain;
    for (int i = 0; i < 3; ++i) {
        nouvelleCopie();
        SourceDonnees source;
        source.setCarnet(Carnet(copie));
        source.setRecordSource(QStringLiteral("Rendez-vous triés"));
        source.Refresh();
        QElapsedTimer chrono;
        chrono.start();
        supprimes = purgerAvant(source.Recordset(), limite).supprimes;
        walk.push_back(chrono.nsecsElapsed() / 1e6);
        source.fermer();

        nouvelleCopie();
        sqlite3 *b = nullptr;
        sqlite3_open(copie.toUtf8().constData(), &b);
        // Its best: the whole book in the page cache (up to 1 GiB); the walk
        // keeps the book's usual 32 MiB.
        const qint64 livreKio = parcourirEntier(b, "PRAGMA page_count") * parcourirEntier(b, "PRAGMA page_size") / 1024;
        const QByteArray cache = "PRAGMA cache_size = -"
            + QByteArray::number(std::min<qint64>(livreKio + livreKio / 8 + 1024, qint64(1024) * 1024));
        sqlite3_exec(b, cache.constData(), nullptr, nullptr, nullptr);
        chrono.restart();
        sqlite3_exec(b, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(b, "DELETE FROM RendezVous WHERE Date < ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, milieu.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
        sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
        plain.push_back(chrono.nsecsElapsed() / 1e6);
        sqlite3_close(b);
    }
    // The same walk with and without its archive, each in a process of its
    // own (so that its peak memory is its own), alternately on fresh copies.
    std::vector<double> sansArchive, avecArchive, memoireSans, memoireAvec;
    QTemporaryDir donnees;
    for (int i = 0; i < 3; ++i) {
        for (const bool archive : {false, true}) {
            nouvelleCopie();
            QProcess enfant;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), donnees.path());
            enfant.setProcessEnvironment(env);
            QStringList arguments{QStringLiteral("--purge"), copie, QString::number(limite)};
            if (archive)
                arguments << QStringLiteral("--archive");
            enfant.start(QCoreApplication::applicationFilePath(), arguments);
            enfant.waitForFinished(-1);
            const QJsonObject mesure = QJsonDocument::fromJson(enfant.readAllStandardOutput()).object();
            (archive ? avecArchive : sansArchive).push_back(mesure["ms"].toDouble());
            (archive ? memoireAvec : memoireSans).push_back(mesure["memoire_pic_mo"].toDouble());
        }
    }
    QFile::remove(copie);
    std::sort(walk.begin(), walk.end());
    std::sort(plain.begin(), plain.end());
    std::sort(sansArchive.begin(), sansArchive.end());
    std::sort(avecArchive.begin(), avecArchive.end());
    r["purge_moitie_supprimes"] = supprimes;
    r["purge_moitie_ms"] = walk[1];
    r["sqlite_delete_moitie_ms"] = plain[1];
    r["purge_processus_sans_archive_ms"] = sansArchive[1];
    r["purge_processus_avec_archive_ms"] = avecArchive[1];
    r["purge_archive_rapport"] = avecArchive[1] / sansArchive[1];
    r["purge_moitie_sur_delete"] = walk[1] / plain[1];
    r["purge_processus_avec_archive_sur_delete"] = avecArchive[1] / plain[1];
    r["purge_memoire_pic_sans_archive_mo"] = *std::max_element(memoireSans.begin(), memoireSans.end());
    r["purge_memoire_pic_avec_archive_mo"] = *std::max_element(memoireAvec.begin(), memoireAvec.end());
    return r;
}

// One purge before the limit (a serial day) in this process, with or
// without its archive: its time from the opening of the book to the commit,
// and the process's peak memory.
int purgeSeule(const QString &chemin, qint64 limite, bool archive)
{
    QElapsedTimer chrono;
    chrono.start();
    SourceDonnees source;
    source.setCarnet(Carnet(chemin));
    source.setRecordSource(QStringLiteral("Rendez-vous triés"));
    source.Refresh();
    const double ouvert = chrono.nsecsElapsed() / 1e6;
    // Where the time goes: the walk deciding, the deletions, the search
    // index filled again, then the indexes and the commit.
    double decide = 0, supprime = 0, indexe = 0;
    const auto suivi = [&](const AvancementSuppressions &a) {
        const double maintenant = chrono.nsecsElapsed() / 1e6;
        if (decide == 0)
            decide = maintenant;
        if (supprime == 0 && a.aSupprimer > 0 && a.supprimes == a.aSupprimer)
            supprime = maintenant;
        if (indexe == 0 && a.aIndexer > 0 && a.indexes == a.aIndexer)
            indexe = maintenant;
    };
    ArchivePurge copie(chemin, QStringLiteral("avant_bench"), QStringLiteral("xol-bench"));
    const int supprimes = purgerAvant(source.Recordset(), limite, archive ? &copie : nullptr, suivi).supprimes;
    QJsonObject r;
    r["ms"] = chrono.nsecsElapsed() / 1e6;
    r["ouverture_ms"] = ouvert;
    r["parcours_fini_ms"] = decide;
    r["suppressions_finies_ms"] = supprime;
    r["recherche_remplie_ms"] = indexe;
    r["supprimes"] = supprimes;
    r["memoire_pic_mo"] = picMemoireMo();
    r["archive"] = archive ? copie.chemin() : QString();
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString usage = QStringLiteral(
        "Usage : xol-bench [--rendez-vous N]\n"
        "Mesure la vitesse et la mémoire du carnet de rendez-vous sur des carnets de\n"
        "10 000, 100 000 et 1 000 000 rendez-vous (chacun dans son propre processus),\n"
        "ou sur un carnet de N rendez-vous avec --rendez-vous N.\n"
        "Affiche un objet JSON par taille de carnet ; les durées sont des médianes en ms.\n");
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::printf("%s", qPrintable(usage));
        return 0;
    }
    if (arguments.value(1) == QLatin1String("--purge") && arguments.size() >= 4)
        return purgeSeule(arguments[2], arguments[3].toLongLong(), arguments.contains(QStringLiteral("--archive")));
    const int place = arguments.indexOf(QStringLiteral("--rendez-vous"));
    const bool taillePresente = place > 0 && place + 1 < arguments.size();
    if (arguments.size() != (place > 0 ? 3 : 1) || (place > 0 && !taillePresente)) {
        std::fprintf(stderr, "xol-bench : option inconnue ou incomplète.\n%s", qPrintable(usage));
        return 2;
    }
    if (place < 0) {
        // Each size in its own process, so that each peak memory is its own.
        for (int taille : {10000, 100000, 1000000}) {
            QProcess enfant;
            enfant.setProcessChannelMode(QProcess::ForwardedChannels);
            enfant.start(application.applicationFilePath(),
                         {QStringLiteral("--rendez-vous"), QString::number(taille)});
            enfant.waitForFinished(-1);
            if (enfant.exitCode() != 0)
                return 1;
        }
        return 0;
    }
    bool nombre = false;
    const int taille = arguments.value(place + 1).toInt(&nombre);
    if (!nombre || taille <= 0) {
        std::fprintf(stderr, "xol-bench : « %s » n'est pas un nombre de rendez-vous.\n%s",
                     qPrintable(arguments.value(place + 1)), qPrintable(usage));
        return 2;
    }
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("buro.mdb"));
    QString message;
    if (!creerCarnet(chemin, taille, jourBench, &message)) {
        std::fprintf(stderr, "xol-bench : %s\n", qPrintable(message));
        return 1;
    }
    const QJsonObject r = mesurer(taille, chemin);
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}
