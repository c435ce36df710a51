// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/basebrute.h"

#include "store/erreurssqlite.h"
#include "store/instruction.h"

BaseBrute::BaseBrute(const char *chemin, int options)
{
    m_ouverte = sqlite3_open_v2(chemin, &m_base, options, nullptr) == SQLITE_OK;
}

BaseBrute::~BaseBrute()
{
    // Its statements' guards have gone before it; were one left, SQLite
    // would close the handle with it rather than leave both for ever.
    sqlite3_close_v2(m_base);
}

void BaseBrute::exiger() const
{
    if (!m_ouverte)
        throw erreurSqlite(m_base);
}

void BaseBrute::fermer()
{
    if (!m_base)
        return;
    if (sqlite3_close(m_base) != SQLITE_OK)
        throw erreurSqlite(m_base);
    m_base = nullptr;
    m_ouverte = false;
}

TransactionBrute::TransactionBrute(sqlite3 *base) : m_base(base)
{
    executerTexte(m_base, "BEGIN");
}

TransactionBrute::~TransactionBrute()
{
    // SQLite may have rolled back by itself (a full disk): nothing is then left to undo.
    if (!m_ouverte || sqlite3_get_autocommit(m_base))
        return;
    try {
        executerTexte(m_base, "ROLLBACK");
    } catch (const Erreur &) {
        // A destructor cannot report; the failure that ends the scope is the one told.
    }
}

void TransactionBrute::valider()
{
    executerTexte(m_base, "COMMIT");
    m_ouverte = false;
}
