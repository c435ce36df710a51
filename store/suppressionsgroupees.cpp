// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/suppressionsgroupees.h"

#include "store/connexion.h"
#include "store/indexationparallele.h"
#include "store/instruction.h"
#include "store/rendezvous.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

namespace {

// The table's own indexes (any program's, not SQLite's) and the trigger
// that takes a deleted row's words out of the search index.
const char *const DefinitionsRetirees =
    "SELECT name, sql, type = 'trigger' FROM sqlite_master "
    "WHERE tbl_name = 'RendezVous' AND sql IS NOT NULL "
    "AND (type = 'index' OR (type = 'trigger' AND name = 'RendezVous recherche suppression')) "
    "ORDER BY type, name";

QByteArray nomSql(const QByteArray &nom)
{
    return '"' + QByteArray(nom).replace('"', "\"\"") + '"';
}

qint64 entier(sqlite3 *base, const char *sql)
{
    Instruction requete(base, sql);
    const qint64 valeur = requete.etape() ? requete.entier(0) : 0;
    requete.reinitialiser();
    return valeur;
}

// Each row handed to the destination by the DELETE itself, as it reads the
// row to delete it: the deleted rows' pages are read once, not a second time
// for the archive. A destination that fails makes the statement fail: nothing
// of it stays.
struct Remise {
    DestinationSuppressions *destination;
    std::exception_ptr echec;
};

// The row's stored texts, as the function is handed them.
const LectureRendezVous &lectureRemise()
{
    static const LectureRendezVous lecture{ColDate,      ColHeure,    ColLibelle, ColLieu,
                                           ColTelephone, ColRemarque, ChampUid,   ChampDuree};
    return lecture;
}

void remettreLigne(sqlite3_context *contexte, int, sqlite3_value **valeurs)
{
    auto *remise = static_cast<Remise *>(sqlite3_user_data(contexte));
    try {
        remise->destination->recevoir(lectureRemise().textes(valeurs));
        sqlite3_result_int(contexte, 1);
    } catch (...) {
        remise->echec = std::current_exception();
        sqlite3_result_error(contexte, "destination", -1);
    }
}

constexpr const char *NomRemise = "xol_remise";

// The function known to the connection for one statement's life only.
class FonctionRemise
{
public:
    FonctionRemise(sqlite3 *base, Remise &remise) : m_base(base)
    {
        if (sqlite3_create_function_v2(base, NomRemise, lectureRemise().nombre(), SQLITE_UTF8, &remise, remettreLigne,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw erreurSqlite(base);
    }
    ~FonctionRemise()
    {
        sqlite3_create_function_v2(m_base, NomRemise, lectureRemise().nombre(), SQLITE_UTF8, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    FonctionRemise(const FonctionRemise &) = delete;
    FonctionRemise &operator=(const FonctionRemise &) = delete;

private:
    sqlite3 *m_base;
};

// The keys staged in a table of this connection's own, then the rows
// deleted by one statement, which hands each to the destination (an
// archive) as it reads it: the search index's pending words are written
// once, and the deleted rows' pages are read once. No progress is told
// from inside the statement: the dialog's events must not reach the book
// in the middle of it.
void supprimerCles(sqlite3 *base, const std::vector<qint64> &cles, DestinationSuppressions *destination)
{
    executerTexte(base, "CREATE TEMP TABLE IF NOT EXISTS \"Clés supprimées\" (Id INTEGER PRIMARY KEY)");
    executerTexte(base, "DELETE FROM temp.\"Clés supprimées\"");
    {
        Instruction ajout(base, "INSERT INTO temp.\"Clés supprimées\" (Id) VALUES (?)");
        for (const qint64 cle : cles) {
            ajout.lier(1, cle);
            ajout.etape();
        }
    }
    {
        Remise remise{destination, nullptr};
        std::optional<FonctionRemise> fonction;
        if (destination)
            fonction.emplace(base, remise);
        QByteArray sql = "DELETE FROM RendezVous WHERE Id IN (SELECT Id FROM temp.\"Clés supprimées\")";
        if (destination)
            sql += QByteArray(" AND ") + NomRemise + '(' + lectureRemise().liste() + ')';
        Instruction suppression(base, sql);
        try {
            suppression.etape();
        } catch (const Erreur &) {
            // The destination's own failure, not the statement's word for it.
            if (remise.echec)
                std::rethrow_exception(remise.echec);
            throw;
        }
    }
    executerTexte(base, "DELETE FROM temp.\"Clés supprimées\"");
}

} // namespace

SuppressionsGroupees::SuppressionsGroupees(Connexion &connexion, DestinationSuppressions *destination)
    : m_connexion(connexion), m_destination(destination)
{
}

void SuppressionsGroupees::ecrire(const SuiviSuppressions &suivi)
{
    if (m_cles.empty())
        return;
    m_connexion.verifierModifiable();
    sqlite3 *base = m_connexion.brut();
    // In the order of the keys, the table's pages are visited once each.
    std::sort(m_cles.begin(), m_cles.end());
    m_cles.erase(std::unique(m_cles.begin(), m_cles.end()), m_cles.end());

    const qint64 total = entier(base, "SELECT count(*) FROM RendezVous");
    const bool refaire = refaireLesIndex(qint64(m_cles.size()), total);
    const bool recherche =
        entier(base, "SELECT count(*) FROM sqlite_master WHERE name = 'RendezVousRecherche'") > 0;
    AvancementSuppressions avancement;
    avancement.aSupprimer = qint64(m_cles.size());
    if (refaire && recherche)
        avancement.aIndexer = std::max<qint64>(0, total - avancement.aSupprimer);
    if (suivi)
        suivi(avancement);

    std::vector<Definition> definitions;
    std::optional<IndexationParallele> indexation;
    if (refaire) {
        definitions = retirerIndex();
        if (recherche) {
            // The kept rows' words, on another thread while this one deletes:
            // half of the rows handed over now, the rest once the deletion is
            // done (fewer waiting in memory).
            indexation.emplace(base);
            indexation->lireRestants(m_cles, (total - qint64(m_cles.size())) / 2);
        }
    }

    supprimerCles(base, m_cles, m_destination);
    if (indexation)
        indexation->lireRestants(m_cles, std::numeric_limits<qint64>::max());
    avancement.supprimes = avancement.aSupprimer;
    if (suivi)
        suivi(avancement);
    m_cles.clear();

    if (refaire) {
        remettre(definitions, false);
        if (indexation) {
            indexation->remplacer([&] {
                avancement.indexes = indexation->indexes();
                if (suivi)
                    suivi(avancement);
            });
            avancement.indexes = avancement.aIndexer;
            if (suivi)
                suivi(avancement);
        }
        remettre(definitions, true);
    }
}

std::vector<SuppressionsGroupees::Definition> SuppressionsGroupees::retirerIndex()
{
    sqlite3 *base = m_connexion.brut();
    std::vector<Definition> definitions;
    {
        Instruction lecture(base, DefinitionsRetirees);
        while (lecture.etape())
            definitions.push_back({lecture.texte(0), lecture.texte(1), lecture.entier(2) != 0});
    }
    for (const Definition &definition : definitions)
        executerTexte(base, (definition.declencheur ? "DROP TRIGGER " : "DROP INDEX ") + nomSql(definition.nom));
    return definitions;
}

void SuppressionsGroupees::remettre(const std::vector<Definition> &definitions, bool declencheurs)
{
    // Each as the book had it, text for text.
    for (const Definition &definition : definitions)
        if (definition.declencheur == declencheurs)
            executerTexte(m_connexion.brut(), definition.sql);
}
