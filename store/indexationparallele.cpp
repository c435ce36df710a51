// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/indexationparallele.h"

#include "store/ecriturerendezvous.h"
#include "store/erreur.h"
#include "store/instruction.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

// The table's columns the index reads, as stored (the view computes the rest).
constexpr int ColonnesLues = 4;
// The unit handed to the thread. 4500 kept rows read in one call go over as lots of 2000, 2000 and
// 500.
constexpr int LignesParLot = 2000;

// Run twice as it stands, on the copy and again on the book, so that both indexes have the same
// stored tables and rows can pass from one to the other.
const char *const SqlDefinition = "SELECT sql FROM sqlite_master WHERE name = 'RendezVousRecherche'";
const char *const SqlVue = "SELECT sql FROM sqlite_master WHERE name = 'RendezVous cherchables' AND type = 'view'";
// The version row is FTS5's own, written when the index is created, so it is not replayed as a
// setting.
const char *const SqlReglages = "SELECT k, v FROM \"RendezVousRecherche_config\" WHERE k <> 'version'";
// The rows after a key, in key order (the table's own order), as stored: the
// view's telephone digits cost more than reading the row, and are computed by
// the indexing thread.
// The texts it reads, named by the field table, after the key.
const LectureRendezVous LectureIndexee{ChampCle, ColLibelle, ColLieu, ColTelephone, ColRemarque};
const QByteArray TexteRestants = LectureIndexee.selection("RendezVous", "WHERE Id > ? ORDER BY Id");
const char *const SqlRestants = TexteRestants.constData();
// The copy's side: the same columns in a table of the same name, under the
// book's own view, so that each row is indexed through the book's own text.
const QByteArray TexteTableCopie = "CREATE TABLE RendezVous (Id INTEGER PRIMARY KEY, "
                                   + LectureRendezVous{ColLibelle, ColLieu, ColTelephone, ColRemarque}.liste() + ")";
const char *const SqlTableCopie = TexteTableCopie.constData();
// The key is parameter 1 and the four texts are 2 to 5, the order in which indexer binds them.
const QByteArray TexteAjout =
    EcritureRendezVous::ajout({ChampCle, ColLibelle, ColLieu, ColTelephone, ColRemarque}).texte();
const char *const SqlAjout = TexteAjout.constData();
// The rowid is the book's own Id, so the copy's index entries still point at the right
// appointments once moved to the book.
const QByteArray TexteIndexer = [] {
    const QByteArray textes = LectureRendezVous{ColLibelle, ColLieu, ColTelephone, ColRemarque}.liste();
    return "INSERT INTO RendezVousRecherche (rowid, " + textes + ", \"Telephone chiffres\") SELECT Id, " + textes
           + ", \"Telephone chiffres\" FROM \"RendezVous cherchables\"";
}();
const char *const SqlIndexer = TexteIndexer.constData();
// Run after each lot: SqlIndexer takes every row of the view, so rows left from an earlier lot
// would be indexed twice.
const char *const SqlVider = "DELETE FROM RendezVous";
// The index's stored tables but its settings, which the book keeps as they were.
const char *const SqlTablesIndex = "SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name LIKE 'RendezVousRecherche\\_%' ESCAPE '\\' "
                                   "AND name <> 'RendezVousRecherche_config' ORDER BY name";

void executer(sqlite3 *base, const char *sql)
{
    if (sqlite3_exec(base, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
}

QByteArray nomSql(const QByteArray &nom)
{
    return '"' + QByteArray(nom).replace('"', "\"\"") + '"';
}

void ajouterChamp(QByteArray &octets, const char *texte, int taille)
{
    // A length, then the bytes. -1 marks NULL and has no bytes after it, while an empty text is 0,
    // so the two stay distinct: a six-byte text takes 10 bytes in all, a NULL takes 4.
    const qint32 longueur = texte ? taille : -1;
    octets.append(reinterpret_cast<const char *>(&longueur), sizeof longueur);
    if (texte)
        octets.append(texte, taille);
}

} // namespace

IndexationParallele::IndexationParallele(sqlite3 *livre) : m_livre(livre)
{
    {
        Instruction definition(livre, SqlDefinition);
        if (definition.etape())
            m_definition = definition.texte(0);
        definition.reinitialiser();
    }
    {
        Instruction vue(livre, SqlVue);
        if (vue.etape())
            m_vue = vue.texte(0);
        vue.reinitialiser();
    }
    {
        Instruction reglages(livre, SqlReglages);
        while (reglages.etape())
            m_reglages.emplace_back(reglages.texte(0), reglages.texte(1));
    }
    if (m_definition.isEmpty() || m_vue.isEmpty())
        throw Erreur(Erreur::FormatInconnu, QStringLiteral("L'index de recherche du carnet est introuvable."));

    // The copy: private to this object, never written to a disk.
    if (sqlite3_open_v2(":memory:", &m_copie, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // Taken before the close, since the message is read from the handle; SQLite normally gives
        // a handle even when the opening fails, and it must be closed.
        const Erreur erreur = erreurSqlite(m_copie);
        sqlite3_close(m_copie);
        m_copie = nullptr;
        throw erreur;
    }
    // The destructor does not run when a constructor throws, so the copy is closed here.
    try {
        executer(m_copie, "PRAGMA journal_mode = OFF");
        executer(m_copie, SqlTableCopie);
        executer(m_copie, m_vue.constData());
        executer(m_copie, m_definition.constData());
        // FTS5's command form: the setting's name goes in the column named after the table, its
        // value in rank. Done before the first row, so that the whole copy is indexed under the
        // book's settings.
        Instruction reglage(m_copie, "INSERT INTO RendezVousRecherche (RendezVousRecherche, rank) VALUES (?, ?)");
        for (const auto &[cle, valeur] : m_reglages) {
            reglage.lier(1, cle);
            reglage.lier(2, valeur);
            reglage.etape();
        }
        // Left open for the thread, which commits it after the last lot; all the lots share this
        // one transaction.
        executer(m_copie, "BEGIN");
    } catch (...) {
        sqlite3_close(m_copie);
        m_copie = nullptr;
        throw;
    }
    // Started last: from here until the join, the copy belongs to the thread alone.
    m_indexeur = std::thread([this] { indexer(); });
}

IndexationParallele::~IndexationParallele()
{
    // The thread must have ended before the copy its statements use is closed.
    arreter();
    sqlite3_close(m_copie);
}

void IndexationParallele::arreter()
{
    {
        std::lock_guard verrou(m_garde);
        // Set under the lock, so the thread cannot miss it between testing its condition and
        // falling asleep.
        m_abandon = true;
    }
    m_signal.notify_all();
    if (m_indexeur.joinable())
        m_indexeur.join();
}

void IndexationParallele::verifier()
{
    // Brings the thread's exception to the caller's thread. It stays stored, so each later call
    // throws it again.
    std::lock_guard verrou(m_garde);
    if (m_echec)
        std::rethrow_exception(m_echec);
}

void IndexationParallele::remettre(Lot &&lot)
{
    m_aIndexer += qint64(lot.cles.size());
    {
        std::lock_guard verrou(m_garde);
        // A thread that failed takes no more lots; without this the queue would go on growing.
        if (m_echec)
            std::rethrow_exception(m_echec);
        m_lots.push_back(std::move(lot));
    }
    m_signal.notify_one();
}

void IndexationParallele::lireRestants(const std::vector<qint64> &supprimees, qint64 nombre)
{
    Instruction lecture(m_livre, SqlRestants);
    lecture.lier(1, m_derniere);
    // Both lists go up by key, so supprimees must be sorted. With m_derniere 10 and supprimees 4,
    // 12, 15, the search starts at 12: row 11 is kept, 12 is passed over, 13 is kept.
    auto prochaine = std::lower_bound(supprimees.begin(), supprimees.end(), m_derniere);
    Lot lot;
    qint64 lus = 0;
    while (lus < nombre && lecture.etape()) {
        const qint64 cle = lecture.entier(0);
        // Moved on for a deleted row too, so the next call resumes after it.
        m_derniere = cle;
        while (prochaine != supprimees.end() && *prochaine < cle)
            ++prochaine;
        if (prochaine != supprimees.end() && *prochaine == cle)
            continue;
        ++lus;
        lot.cles.push_back(cle);
        for (int colonne = 1; colonne <= ColonnesLues; ++colonne) {
            const char *texte = lecture.texte(colonne);
            // Copied at once: SQLite's text lasts only until the next step of the statement.
            ajouterChamp(lot.octets, texte, sqlite3_column_bytes(lecture.get(), colonne));
        }
        if (lot.cles.size() == LignesParLot)
            remettre(std::exchange(lot, Lot{}));
    }
    // Fewer rows than asked means the table is at its end. If exactly nombre rows were left, it
    // takes one more call, reading none, to find out.
    const bool tout = lus < nombre;
    lecture.reinitialiser();
    if (!lot.cles.empty())
        remettre(std::move(lot));
    if (tout) {
        {
            std::lock_guard verrou(m_garde);
            // Only after the last lot is queued, or the thread could stop without it.
            m_fini = true;
        }
        m_signal.notify_all();
    }
}

void IndexationParallele::indexer()
{
    try {
        Instruction ajout(m_copie, SqlAjout);
        Instruction indexation(m_copie, SqlIndexer);
        Instruction vider(m_copie, SqlVider);
        for (;;) {
            Lot lot;
            {
                std::unique_lock verrou(m_garde);
                m_signal.wait(verrou, [this] { return m_abandon || m_fini || !m_lots.empty(); });
                if (m_abandon)
                    return;
                // m_fini alone does not stop the thread: lots still queued are indexed first.
                if (m_lots.empty())
                    break;
                lot = std::move(m_lots.front());
                m_lots.pop_front();
            }
            const char *lu = lot.octets.constData();
            for (const qint64 cle : lot.cles) {
                sqlite3_bind_int64(ajout.get(), 1, cle);
                for (int colonne = 1; colonne <= ColonnesLues; ++colonne) {
                    qint32 longueur = 0;
                    // Copied out, since a length that follows a text may lie at an unaligned
                    // address.
                    std::memcpy(&longueur, lu, sizeof longueur);
                    lu += sizeof longueur;
                    if (longueur < 0) {
                        sqlite3_bind_null(ajout.get(), colonne + 1);
                    } else {
                        // SQLite keeps only the pointer; the lot holds the bytes until the row is
                        // inserted.
                        sqlite3_bind_text(ajout.get(), colonne + 1, lu, longueur, SQLITE_STATIC);
                        lu += longueur;
                    }
                }
                ajout.etape();
            }
            indexation.etape();
            vider.etape();
            m_indexes += qint64(lot.cles.size());
        }
        executer(m_copie, "COMMIT");
    } catch (...) {
        std::lock_guard verrou(m_garde);
        // An exception leaving the thread's function would end the program, so it is kept for
        // verifier.
        m_echec = std::current_exception();
    }
    {
        std::lock_guard verrou(m_garde);
        // Set after a failure as well, or remplacer would wait forever.
        m_termine = true;
    }
    m_signal.notify_all();
}

void IndexationParallele::remplacer(const std::function<void()> &pendant)
{
    // The book's index made again from its own text, empty, its settings as
    // they were, while the thread ends: dropping the old one's pages is the
    // purge's thread's work, the thread's is the words.
    executer(m_livre, "DROP TABLE RendezVousRecherche");
    executer(m_livre, m_definition.constData());
    {
        // Written straight into the settings table, replacing those the new index has just been
        // created with.
        Instruction reglage(m_livre, "INSERT OR REPLACE INTO \"RendezVousRecherche_config\" (k, v) VALUES (?, ?)");
        for (const auto &[cle, valeur] : m_reglages) {
            reglage.lier(1, cle);
            reglage.lier(2, valeur);
            reglage.etape();
        }
    }
    {
        std::unique_lock verrou(m_garde);
        // Whatever was handed over is all there is.
        m_fini = true;
        m_signal.notify_all();
        while (!m_termine) {
            // Wakes at least every 100 ms to let pendant run, sooner when the thread signals its
            // end.
            m_signal.wait_for(verrou, std::chrono::milliseconds(100));
            if (pendant && !m_termine) {
                // Released during the call, so the thread can go on taking lots and pendant may
                // itself call verifier.
                verrou.unlock();
                pendant();
                verrou.lock();
            }
        }
    }
    m_indexeur.join();
    // A failure of the thread is thrown before any row of the copy reaches the book.
    verifier();

    // Then given the copy's stored rows.
    std::vector<QByteArray> tables;
    {
        Instruction liste(m_copie, SqlTablesIndex);
        while (liste.etape())
            tables.emplace_back(liste.texte(0));
    }
    for (const QByteArray &table : tables) {
        // Even an empty FTS5 index stores a few rows of its own, whose keys would clash with the
        // copy's.
        executer(m_livre, ("DELETE FROM " + nomSql(table)).constData());
        Instruction lecture(m_copie, "SELECT * FROM " + nomSql(table));
        const int colonnes = sqlite3_column_count(lecture.get());
        QByteArray places = "?";
        for (int i = 1; i < colonnes; ++i)
            places += ", ?";
        Instruction ecriture(m_livre, "INSERT INTO " + nomSql(table) + " VALUES (" + places + ")");
        while (lecture.etape()) {
            // Passes each value with its stored type, so the index's binary blocks arrive
            // unchanged.
            for (int i = 0; i < colonnes; ++i)
                if (sqlite3_bind_value(ecriture.get(), i + 1, sqlite3_column_value(lecture.get(), i)) != SQLITE_OK)
                    throw erreurSqlite(m_livre);
            ecriture.etape();
        }
    }
}
