// SPDX-License-Identifier: GPL-3.0-or-later
// Time zones as other calendar programs write them, through the real
// xol-ical on real files, under the machine's zone each row names: the zones
// Outlook names its own way, a wall time the clocks skip or give twice, a
// zone no system has, each appointment's zone on its row.
#include "tests/outils.h"

#include <QProcess>
#include <QTest>
#include <QTimeZone>
#include <sqlite3.h>

namespace {

QString fixture(const QString &nom)
{
    return QStringLiteral(XOL_ICAL_FICHIERS "/") + nom;
}

// Every row of a query, its columns joined by '|'.
QStringList requete(const QString &chemin, const QString &sql)
{
    sqlite3 *base = nullptr;
    sqlite3_open_v2(chemin.toUtf8().constData(), &base, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    QStringList lignes;
    if (sqlite3_prepare_v2(base, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        lignes << QStringLiteral("ERREUR %1").arg(QString::fromUtf8(sqlite3_errmsg(base)));
    } else {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList champs;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                champs << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
            lignes << champs.join(QLatin1Char('|'));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(base);
    return lignes;
}

// The rows as the windows show them, and the zone each plain or changed one
// came in (quoted: NULL and '' apart); an occurrence's is its series'.
const QString SqlRendezVous = QStringLiteral(
    "SELECT Date, Heure, \"Libellé\", CASE WHEN Serie IS NULL OR (Serie, Occurrence) IN "
    "(SELECT Serie, Occurrence FROM \"Exceptions des séries\" WHERE Supprimee = 0) THEN quote(Fuseau) "
    "ELSE 'série' END FROM RendezVous ORDER BY Date, Heure, \"Libellé\"");
const QString SqlSeries = QStringLiteral("SELECT Uid, quote(Fuseau) FROM Series ORDER BY Uid");

// Where the system may choose among zones of the same clock, the row says
// '*': any IANA id of the system, written as '*' once checked.
QStringList choixLibres(QStringList lignes, const QStringList &attendues)
{
    const QString libre = QStringLiteral("'*'");
    for (qsizetype i = 0; i < lignes.size() && i < attendues.size(); ++i) {
        if (!attendues[i].endsWith(libre))
            continue;
        const qsizetype barre = lignes[i].lastIndexOf(QLatin1Char('|'));
        const QString nom = lignes[i].mid(barre + 2).chopped(1);
        if (QTimeZone::isTimeZoneIdAvailable(nom.toUtf8()))
            lignes[i] = lignes[i].left(barre + 1) + libre;
    }
    return lignes;
}

} // namespace

class TestFuseaux : public QObject
{
    Q_OBJECT

private slots:
    void importSelonLeFuseau_data();
    void importSelonLeFuseau();
};

void TestFuseaux::importSelonLeFuseau_data()
{
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("tz");
    QTest::addColumn<QStringList>("rendezVous");
    QTest::addColumn<QStringList>("series");
    // 09:30 in Central Europe is 03:30 in New York, 04:30 in the two weeks
    // New York is on summer time and Europe not yet: the Windows name and
    // the custom zone are the same clock. One occurrence moved to 11:30.
    QTest::newRow("Outlook à New York") << "outlook-fuseau.ics" << "America/New_York"
        << QStringList{"2027-01-12|03:30:00|Seul (Windows)|'Europe/Berlin'",
                       "2027-01-13|03:30:00|Seul (personnalisé)|'*'",
                       "2027-01-14|03:30:00|Romance sans définition|'Europe/Paris'",
                       "2027-03-02|03:30:00|Hebdo (Windows)|série", "2027-03-03|03:30:00|Hebdo (personnalisé)|série",
                       "2027-03-09|03:30:00|Hebdo (Windows)|série", "2027-03-10|05:30:00|Hebdo déplacé|'*'",
                       "2027-03-16|04:30:00|Hebdo (Windows)|série", "2027-03-17|04:30:00|Hebdo (personnalisé)|série",
                       "2027-03-23|04:30:00|Hebdo (Windows)|série", "2027-03-24|04:30:00|Hebdo (personnalisé)|série",
                       "2027-03-30|03:30:00|Hebdo (Windows)|série", "2027-03-31|03:30:00|Hebdo (personnalisé)|série"}
        << QStringList{"hebdo-personnalise|'*'", "hebdo-windows|'Europe/Berlin'"};
    // The machine's own zone first, among those of the same clock.
    QTest::newRow("Outlook à Paris") << "outlook-fuseau.ics" << "Europe/Paris"
        << QStringList{"2027-01-12|09:30:00|Seul (Windows)|'Europe/Berlin'",
                       "2027-01-13|09:30:00|Seul (personnalisé)|'Europe/Paris'",
                       "2027-01-14|09:30:00|Romance sans définition|'Europe/Paris'",
                       "2027-03-02|09:30:00|Hebdo (Windows)|série", "2027-03-03|09:30:00|Hebdo (personnalisé)|série",
                       "2027-03-09|09:30:00|Hebdo (Windows)|série", "2027-03-10|11:30:00|Hebdo déplacé|'Europe/Paris'",
                       "2027-03-16|09:30:00|Hebdo (Windows)|série", "2027-03-17|09:30:00|Hebdo (personnalisé)|série",
                       "2027-03-23|09:30:00|Hebdo (Windows)|série", "2027-03-24|09:30:00|Hebdo (personnalisé)|série",
                       "2027-03-30|09:30:00|Hebdo (Windows)|série", "2027-03-31|09:30:00|Hebdo (personnalisé)|série"}
        << QStringList{"hebdo-personnalise|'Europe/Paris'", "hebdo-windows|'Europe/Berlin'"};
    // 02:30 on 28 March 2027 the clocks skip in Paris: read with the offset
    // before the gap, 03:30; 02:30 on 31 October comes twice: the first, in
    // summer time (00:30 UTC). A zone the file names without defining it
    // is the system's of that name.
    QTest::newRow("Paris à Paris") << "paris-fuseau.ics" << "Europe/Paris"
        << QStringList{"2027-01-12|09:00:00|Appel en UTC|'UTC'",
                       "2027-01-13|15:30:00|New York sans définition|'America/New_York'", "2027-01-15|00:00:00|Journée|''",
                       "2027-01-16|10:00:00|Flottant|''", "2027-03-16|09:30:00|Hebdo Paris|série",
                       "2027-03-23|09:30:00|Hebdo Paris|série", "2027-03-27|02:30:00|Nuits|série",
                       "2027-03-28|03:30:00|Heure sautée|'Europe/Paris'", "2027-03-28|03:30:00|Nuits|série",
                       "2027-03-29|02:30:00|Nuits|série", "2027-03-30|09:30:00|Hebdo Paris|série",
                       "2027-10-31|02:30:00|Heure doublée|'Europe/Paris'"}
        << QStringList{"hebdo-paris|'Europe/Paris'", "nuits-paris|'Europe/Paris'"};
    QTest::newRow("Paris en UTC") << "paris-fuseau.ics" << "UTC"
        << QStringList{"2027-01-12|08:00:00|Appel en UTC|'UTC'",
                       "2027-01-13|14:30:00|New York sans définition|'America/New_York'", "2027-01-15|00:00:00|Journée|''",
                       "2027-01-16|10:00:00|Flottant|''", "2027-03-16|08:30:00|Hebdo Paris|série",
                       "2027-03-23|08:30:00|Hebdo Paris|série", "2027-03-27|01:30:00|Nuits|série",
                       "2027-03-28|01:30:00|Heure sautée|'Europe/Paris'", "2027-03-28|01:30:00|Nuits|série",
                       "2027-03-29|00:30:00|Nuits|série", "2027-03-30|07:30:00|Hebdo Paris|série",
                       "2027-10-31|00:30:00|Heure doublée|'Europe/Paris'"}
        << QStringList{"hebdo-paris|'Europe/Paris'", "nuits-paris|'Europe/Paris'"};
    // Tokyo has no summer time: Paris's moves the meeting an hour earlier.
    QTest::newRow("Paris à Tokyo") << "paris-fuseau.ics" << "Asia/Tokyo"
        << QStringList{"2027-01-12|17:00:00|Appel en UTC|'UTC'",
                       "2027-01-13|23:30:00|New York sans définition|'America/New_York'", "2027-01-15|00:00:00|Journée|''",
                       "2027-01-16|10:00:00|Flottant|''", "2027-03-16|17:30:00|Hebdo Paris|série",
                       "2027-03-23|17:30:00|Hebdo Paris|série", "2027-03-27|10:30:00|Nuits|série",
                       "2027-03-28|10:30:00|Heure sautée|'Europe/Paris'", "2027-03-28|10:30:00|Nuits|série",
                       "2027-03-29|09:30:00|Nuits|série", "2027-03-30|16:30:00|Hebdo Paris|série",
                       "2027-10-31|09:30:00|Heure doublée|'Europe/Paris'"}
        << QStringList{"hebdo-paris|'Europe/Paris'", "nuits-paris|'Europe/Paris'"};
    // "Eastern" is no zone's name (a POSIX rule would read it as UTC): its
    // rules are New York's.
    QTest::newRow("Eastern à Paris") << "eastern-fuseau.ics" << "Europe/Paris"
        << QStringList{"2027-01-05|15:30:00|Hebdo Eastern|série", "2027-01-06|15:30:00|Seul Eastern|'*'",
                       "2027-01-12|15:30:00|Hebdo Eastern|série"}
        << QStringList{"hebdo-eastern|'*'"};
    QTest::newRow("Eastern à New York") << "eastern-fuseau.ics" << "America/New_York"
        << QStringList{"2027-01-05|09:30:00|Hebdo Eastern|série", "2027-01-06|09:30:00|Seul Eastern|'America/New_York'",
                       "2027-01-12|09:30:00|Hebdo Eastern|série"}
        << QStringList{"hebdo-eastern|'America/New_York'"};
    // UTC+02:45 in winter, +03:45 in summer: no system zone. Its events by
    // its own rules, the skipped 02:30 with the offset before the gap
    // (23:45 UTC the day before); its series floats from its first
    // occurrence as the book's time.
    QTest::newRow("zone sans pareille") << "ailleurs-fuseau.ics" << "Europe/Paris"
        << QStringList{"2027-01-12|07:45:00|Hiver ailleurs|'Ailleurs'", "2027-01-19|07:45:00|Hebdo ailleurs|série",
                       "2027-01-26|07:45:00|Hebdo ailleurs|série",
                       "2027-03-28|00:45:00|Heure sautée ailleurs|'Ailleurs'",
                       "2027-07-13|07:45:00|Été ailleurs|'Ailleurs'"}
        << QStringList{"hebdo-ailleurs|NULL"};
}

void TestFuseaux::importSelonLeFuseau()
{
    QFETCH(QString, fichier);
    QFETCH(QString, tz);
    QFETCH(QStringList, rendezVous);
    QFETCH(QStringList, series);
    CarnetTest carnet;
    QProcess processus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), tz);
    processus.setProcessEnvironment(env);
    processus.setWorkingDirectory(carnet.dossier());
    processus.start(QStringLiteral(XOL_ICAL), {QStringLiteral("importer"), fixture(fichier)});
    QVERIFY(processus.waitForFinished(120000));
    QVERIFY2(processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0,
             processus.readAllStandardError().constData());
    QCOMPARE(choixLibres(requete(carnet.chemin(), SqlRendezVous), rendezVous), rendezVous);
    QCOMPARE(choixLibres(requete(carnet.chemin(), SqlSeries), series), series);
}

QTEST_GUILESS_MAIN(TestFuseaux)
#include "test_fuseaux.moc"
