// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/suppressions.h"

#include <QByteArray>
#include <vector>

class Connexion;

// The deletions of a walk (a purge), gathered as it goes and written together
// inside its transaction: the keys staged in a temporary table of the
// connection, then the rows deleted by one statement that hands each to the
// destination as it reads it, so that SQLite 3.40's FTS5, which writes its
// pending words at every statement's savepoint, writes them once.
//
// The search index's delete trigger reads each deleted row's words again. So,
// when the walk deletes a third of the book or more, the search index is made
// again from the rows kept, on a thread of its own while the rows go
// (IndexationParallele), and the table's own indexes are built again once,
// instead of each deleted row taken out of them: the delete
// trigger and those indexes are dropped for the length of the writing and put
// back as the book had them, all inside the walk's transaction, so that no
// other program ever sees the book without them and a walk cut short leaves
// the book as it was. The rows still go by a plain DELETE: the book announces
// every deleted key.
class SuppressionsGroupees
{
public:
    SuppressionsGroupees(Connexion &connexion, DestinationSuppressions *destination);

    void ajouter(qint64 cle) { m_cles.push_back(cle); }
    qsizetype nombre() const { return qsizetype(m_cles.size()); }

    // Deletes every key gathered, inside the write transaction the caller
    // holds (committed or rolled back by it). Throws Erreur; the destination's
    // failure (its own Erreur) makes the deletion fail whole.
    void ecrire(const SuiviSuppressions &suivi = {});

    // Whether deleting this many of so many appointments makes the indexes again.
    static bool refaireLesIndex(qint64 aSupprimer, qint64 total) { return aSupprimer * 3 >= total; }

private:
    struct Definition {
        QByteArray nom;
        QByteArray sql;
        bool declencheur;
    };
    std::vector<Definition> retirerIndex();
    void remettre(const std::vector<Definition> &definitions, bool declencheurs);

    Connexion &m_connexion;
    DestinationSuppressions *m_destination;
    std::vector<qint64> m_cles;
};
