// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sqlite3.h>

// A handle of SQLite's own that the store opens beside Qt's connections (a
// book being made, a private copy in memory, the tokenizer's host): closed
// by its owner's destructor, so that no path of a failure leaves it open.
class BaseBrute
{
public:
    // Opens at once (sqlite3_open_v2's options); whether it did is
    // ouverte(), and why not sqlite3_errmsg(get()).
    BaseBrute(const char *chemin, int options);
    ~BaseBrute();
    BaseBrute(const BaseBrute &) = delete;
    BaseBrute &operator=(const BaseBrute &) = delete;

    sqlite3 *get() const { return m_base; }
    bool ouverte() const { return m_ouverte; }
    // Throws Erreur when it did not open.
    void exiger() const;

    // Closes now, so that a failure of the file's last step is told: throws
    // Erreur when SQLite cannot (the destructor then lets it go all the same).
    void fermer();

private:
    sqlite3 *m_base = nullptr;
    bool m_ouverte = false;
};

// A transaction on such a handle for the length of a scope: begun at once,
// rolled back when the scope ends unless valider() ran. For the handles
// above only; the book's own writes go through Connexion::Transaction.
class TransactionBrute
{
public:
    // Throws Erreur when it cannot begin.
    explicit TransactionBrute(sqlite3 *base);
    ~TransactionBrute();
    TransactionBrute(const TransactionBrute &) = delete;
    TransactionBrute &operator=(const TransactionBrute &) = delete;

    // Commits; throws Erreur (the destructor then rolls back).
    void valider();

private:
    sqlite3 *m_base;
    bool m_ouverte = true;
};
