// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/indexrecherche.h"

#include "store/creation.h"
#include "store/instruction.h"

#include <limits>
#include <sqlite3.h>

namespace {

// Made afresh: a book marked older but holding some of it (a format number
// set back by hand) is upgraded all the same.
const char *const SqlAncien =
    "DROP TRIGGER IF EXISTS \"RendezVous recherche ajout\";"
    "DROP TRIGGER IF EXISTS \"RendezVous recherche suppression\";"
    "DROP TRIGGER IF EXISTS \"RendezVous recherche modification\";"
    "DROP TABLE IF EXISTS RendezVousRecherche;"
    "DROP VIEW IF EXISTS \"RendezVous cherchables\";";

const char *const SqlCompte = "SELECT count(*) FROM RendezVous";
// The end of the next run of keys after a key, and its size.
const char *const SqlFinLot =
    "SELECT max(Id), count(*) FROM (SELECT Id FROM RendezVous WHERE Id > ? ORDER BY Id LIMIT ?)";
const char *const SqlRemplir =
    "INSERT INTO RendezVousRecherche (rowid, \"Libellé\", \"Lieu du rendez-vous\", Telephone, "
    "\"Telephone chiffres\", Remarque) "
    "SELECT Id, \"Libellé\", \"Lieu du rendez-vous\", Telephone, \"Telephone chiffres\", Remarque "
    "FROM \"RendezVous cherchables\" WHERE Id > ? AND Id <= ?";

// The five parts of the index, as the schema names them, and the two tables
// of the index read below.
const char *const SqlParties =
    "SELECT count(*) FROM sqlite_master WHERE (type, name, tbl_name) IN (VALUES "
    "('table', 'RendezVousRecherche', 'RendezVousRecherche'), "
    "('table', 'RendezVousRecherche_data', 'RendezVousRecherche_data'), "
    "('table', 'RendezVousRecherche_docsize', 'RendezVousRecherche_docsize'), "
    "('view', 'RendezVous cherchables', 'RendezVous cherchables'), "
    "('trigger', 'RendezVous recherche ajout', 'RendezVous'), "
    "('trigger', 'RendezVous recherche suppression', 'RendezVous'), "
    "('trigger', 'RendezVous recherche modification', 'RendezVous'))";
constexpr int NombreParties = 7;
// The first and last keys of the book and of the index's rows, each read at
// an end of its table: an index emptied, or left behind by writes made
// without its triggers, differs at one end or the other.
const char *const SqlBouts =
    "SELECT (SELECT min(Id) FROM RendezVous) IS (SELECT min(id) FROM RendezVousRecherche_docsize) "
    "AND (SELECT max(Id) FROM RendezVous) IS (SELECT max(id) FROM RendezVousRecherche_docsize)";

} // namespace

IndexRecherche::IndexRecherche(sqlite3 *base) : m_base(base) {}

void IndexRecherche::creer(int lot, const Suivi &suivi)
{
    sqlite3 *base = m_base;
    const QByteArray schema = schemaRecherche().toUtf8();
    if (schema.isEmpty())
        throw Erreur(Erreur::FormatInconnu, QStringLiteral("Le schéma du carnet est illisible."));
    executerTexte(base, SqlAncien);
    executerTexte(base, schema);
    // By runs of keys, so that a long upgrade can say how far it is.
    Instruction compte(base, SqlCompte);
    const qint64 total = compte.etape() ? compte.entier(0) : 0;
    compte.reinitialiser();
    Instruction fin(base, SqlFinLot);
    Instruction remplir(base, SqlRemplir);
    qint64 faits = 0, dernier = std::numeric_limits<qint64>::min();
    if (suivi)
        suivi(0, total);
    while (faits < total) {
        fin.lier(1, dernier);
        fin.lier(2, qint64(lot));
        if (!fin.etape() || fin.entier(1) == 0) {
            fin.reinitialiser();
            break;
        }
        const qint64 jusqua = fin.entier(0), nombre = fin.entier(1);
        fin.reinitialiser();
        remplir.lier(1, dernier);
        remplir.lier(2, jusqua);
        remplir.etape();
        dernier = jusqua;
        faits += nombre;
        if (suivi)
            suivi(faits, total);
    }
}

bool IndexRecherche::entier()
{
    sqlite3 *base = m_base;
    Instruction parties(base, SqlParties);
    if (!parties.etape() || parties.entier(0) != NombreParties)
        return false;
    parties.reinitialiser();
    Instruction bouts(base, SqlBouts);
    const bool memes = bouts.etape() && bouts.entier(0) == 1;
    bouts.reinitialiser();
    return memes;
}

QString IndexRecherche::nonRefait(const Erreur &raison)
{
    return QStringLiteral("L'index de recherche du carnet est endommagé et n'a pas pu être refait (%1) : "
                          "la recherche est impossible jusqu'à ce que le carnet puisse être écrit.")
        .arg(raison.description());
}
