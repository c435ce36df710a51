// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/erreur.h"

#include <QString>
#include <functional>

struct sqlite3;

// The book's search index (RendezVousRecherche, the view "RendezVous
// cherchables" it is filled from and the three triggers that keep it in step
// with RendezVous), over SQLite's handle of the connection: made and filled
// by the upgrade, looked at by each opening and after each commit of another
// program, made again when found damaged (in the connection's transaction).
// Read by Recherche.
class IndexRecherche
{
public:
    explicit IndexRecherche(sqlite3 *base);

    // How far a filling is: appointments done, out of the book's total.
    using Suivi = std::function<void(qint64 faits, qint64 total)>;

    // Makes the index afresh and fills it from every appointment, by runs of
    // `lot` keys, telling suivi (when set) how far it is after each. Inside
    // the caller's write transaction. Throws Erreur.
    void creer(int lot, const Suivi &suivi);

    // Whether the index is all there and holds the book's rows as far as a
    // few reads of the file's catalogue and of the keys' ends can tell (a
    // count of the rows would read the whole book at every opening).
    // Throws Erreur.
    bool entier();

    // Why the search cannot be trusted when a damaged index could not be
    // made again (a book that cannot be written): the search reports it
    // instead of answering.
    static QString nonRefait(const Erreur &raison);

private:
    sqlite3 *m_base;
};
