// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/basebrute.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The search index made again from the rows a large purge keeps, on a thread
// of its own, while the purge's thread deletes the other rows and builds the
// table's indexes again: the words of half a million rows take as long as
// both of those together, and the machine has a second core.
//
// The kept rows are read from the book (through the view the index reads)
// before the deletion and handed over in lots; the thread indexes them into a
// private in-memory copy of the book's search index (same definition, same
// settings). Once both are done, the book's index is replaced inside the
// purge's transaction: dropped, made again from its own text, and its stored
// tables filled from the copy. The book is never seen without its index by
// another program (the purge holds the write lock until its one commit), and a
// purge cut short rolls all of it back.
class IndexationParallele
{
public:
    // Reads the book's index definition and starts the thread. Throws Erreur.
    explicit IndexationParallele(sqlite3 *livre);
    ~IndexationParallele();
    IndexationParallele(const IndexationParallele &) = delete;
    IndexationParallele &operator=(const IndexationParallele &) = delete;

    // Hands over the next rows of the book whose keys are not in supprimees
    // (sorted, unique), at most nombre of them; once the book's last row is
    // read, the thread knows it has all. In pieces, so that the rows waiting
    // for the thread stay few: what is read before the deletion keeps the
    // thread busy during it, the rest is read after. Throws Erreur (the
    // book's read or the thread's failure).
    void lireRestants(const std::vector<qint64> &supprimees, qint64 nombre);
    qint64 aIndexer() const { return m_aIndexer; }
    qint64 indexes() const { return m_indexes.load(); }

    // Makes the book's index again, empty, while the thread ends; waits for
    // the thread, calling pendant now and then; then fills the book's index
    // from the copy. Inside the caller's write transaction. Throws Erreur.
    void remplacer(const std::function<void()> &pendant);

private:
    // Rows in one buffer: each field a length (-1 for NULL) and its bytes.
    struct Lot {
        std::vector<qint64> cles;
        QByteArray octets;
    };
    void indexer();
    void remettre(Lot &&lot);
    void arreter();
    void verifier();

    sqlite3 *m_livre;
    BaseBrute m_copie;
    QByteArray m_definition;
    QByteArray m_vue;
    qint64 m_derniere = std::numeric_limits<qint64>::min();
    std::vector<std::pair<QByteArray, QByteArray>> m_reglages;
    qint64 m_aIndexer = 0;
    std::atomic<qint64> m_indexes{0};

    std::mutex m_garde;
    std::condition_variable m_signal;
    std::deque<Lot> m_lots;
    bool m_fini = false;
    bool m_abandon = false;
    bool m_termine = false;
    std::exception_ptr m_echec;
    std::thread m_indexeur;
};
