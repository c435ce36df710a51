// SPDX-License-Identifier: GPL-3.0-or-later
// The import's statements on a real book: each finds its rows through the
// index meant for it, never by a walk over a table (SQLite 3.40 chose the
// series' index for "Serie IS NULL" and walked every plain appointment for
// each series imported).
#include "ical/importical.h"
#include "store/connexion.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QTest>
#include <sqlite3.h>

namespace {

// The plan SQLite gives the statement, one line a step.
QStringList planDe(sqlite3 *base, const QByteArray &texte)
{
    sqlite3_stmt *s = nullptr;
    const QByteArray sql = "EXPLAIN QUERY PLAN " + texte;
    if (sqlite3_prepare_v2(base, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        return {QStringLiteral("illisible : ") + QString::fromUtf8(sqlite3_errmsg(base))};
    QStringList lignes;
    while (sqlite3_step(s) == SQLITE_ROW)
        lignes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    return lignes;
}

} // namespace

class TestPlansImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { HorlogeTest::fixerDateReelle(QDate(2026, 12, 14)); }
    void chaqueInstructionChercheParSonIndex_data();
    void chaqueInstructionChercheParSonIndex();
    void chaqueInstructionASonAttendu();
};

namespace {

// What each statement's plan must hold (a search by its index; none: a
// plain insert, which searches nothing).
const QList<std::pair<QString, QStringList>> &attendus()
{
    static const QList<std::pair<QString, QStringList>> table{
        {"chercher", {"SEARCH RendezVous USING COVERING INDEX RendezVousParUid (Uid=?)"}},
        {"modifier", {"SEARCH RendezVous USING INTEGER PRIMARY KEY (rowid=?)"}},
        {"ajouter", {}},
        {"anciensDeplies",
         {"SEARCH RendezVous USING INDEX RendezVousParUid (Uid=?)",
          "SEARCH RendezVous USING INDEX RendezVousParUid (Uid>? AND Uid<?)"}},
        {"ancienneSerie", {"SEARCH Series USING INDEX sqlite_autoindex_Series_1 (Uid=?)"}},
        {"occurrenceChangee", {"SEARCH RendezVous USING INDEX RendezVousParOccurrence (Serie=? AND Occurrence=?)"}},
        {"occurrenceAjoutee", {}},
        {"changeeNotee", {}},
        {"serie", {}},
        {"exclure", {}},
        {"exclues", {"SEARCH Exceptions des séries USING PRIMARY KEY (Serie=?)"}},
        {"horizon", {"SEARCH Series USING INTEGER PRIMARY KEY (rowid=?)"}},
        {"occurrences", {}},
        {"premierAgenda", {"SEARCH Agendas"}},
        {"agendaDe",
         {"SEARCH Series USING INDEX sqlite_autoindex_Series_1 (Uid=?)",
          "SEARCH RendezVous USING INDEX RendezVousParUid (Uid=?)"}},
        {"origineGardee", {}},
        {"origineOubliee", {"SEARCH Événements d'origine USING INDEX sqlite_autoindex_Événements d'origine_1 (Uid=?)"}},
        {"origineLue",
         {"SEARCH Événements d'origine USING INDEX sqlite_autoindex_Événements d'origine_1 (Uid=? AND Occurrence=?)"}},
    };
    return table;
}

} // namespace

void TestPlansImport::chaqueInstructionChercheParSonIndex_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QStringList>("recherches");
    for (const auto &[nom, recherches] : attendus())
        QTest::newRow(qPrintable(nom)) << nom << recherches;
}

void TestPlansImport::chaqueInstructionChercheParSonIndex()
{
    QFETCH(QString, nom);
    QFETCH(QStringList, recherches);
    CarnetTest carnet(rendezVous({"2026-12-14", "2026-12-15", "2026-12-16"}));
    auto connexion = Connexion::ouvrir(carnet.chemin());
    QByteArray texte;
    for (const auto &i : ImportIcal::instructions())
        if (nom == QLatin1String(i.nom))
            texte = i.texte;
    QVERIFY2(!texte.isEmpty(), qPrintable(QStringLiteral("l'import n'a plus d'instruction « %1 »").arg(nom)));
    const QStringList plan = planDe(connexion->brut(), texte);
    const QString lu = plan.join(QStringLiteral(" | "));
    for (const QString &etape : plan)
        QVERIFY2(!etape.startsWith(QLatin1String("SCAN ")) || etape.contains(QLatin1String("CONSTANT ROW")),
                 qPrintable(QStringLiteral("%1 parcourt une table : %2").arg(nom, lu)));
    for (const QString &recherche : recherches)
        QVERIFY2(plan.contains(recherche), qPrintable(QStringLiteral("%1 : « %2 » attendu, plan : %3").arg(nom, recherche, lu)));
    // Nothing but what is meant: a second index searched would be a guess of SQLite's.
    int recherchesLues = 0;
    for (const QString &etape : plan)
        recherchesLues += etape.startsWith(QLatin1String("SEARCH "));
    QVERIFY2(recherchesLues == recherches.size(), qPrintable(QStringLiteral("%1 : plan %2").arg(nom, lu)));
}

void TestPlansImport::chaqueInstructionASonAttendu()
{
    // A statement added to the import comes with what its plan must be.
    for (const auto &i : ImportIcal::instructions()) {
        const auto trouve = std::find_if(attendus().cbegin(), attendus().cend(),
                                         [&i](const auto &a) { return a.first == QLatin1String(i.nom); });
        QVERIFY2(trouve != attendus().cend(), qPrintable(QStringLiteral("« %1 » : aucun plan attendu").arg(i.nom)));
    }
}

QTEST_GUILESS_MAIN(TestPlansImport)
#include "test_plans_import.moc"
