#pragma once

#include "store/erreur.h"

#include <QString>
#include <sqlite3.h>

// The failure of such a statement, with SQLite's own words.
inline Erreur erreurSqlite(sqlite3 *base)
{
    return Erreur(sqlite3_errcode(base) & 0xff,
                  QStringLiteral("Erreur de la base de données : %1").arg(QString::fromUtf8(sqlite3_errmsg(base))));
}

// A statement run on SQLite's handle directly, where a million rows make Qt's
// layer the larger cost; prepared at once (a failure throws) and finalized
// however the read ends.
struct Instruction {
    sqlite3_stmt *s = nullptr;
    Instruction(sqlite3 *base, const char *sql)
    {
        if (sqlite3_prepare_v2(base, sql, -1, &s, nullptr) != SQLITE_OK)
            throw erreurSqlite(base);
    }
    Instruction(const Instruction &) = delete;
    Instruction &operator=(const Instruction &) = delete;
    ~Instruction() { sqlite3_finalize(s); }

    // A text column of the current row, null for SQL NULL.
    const char *texte(int colonne) const { return reinterpret_cast<const char *>(sqlite3_column_text(s, colonne)); }
    QString chaine(int colonne) const
    {
        const char *t = texte(colonne);
        return t ? QString::fromUtf8(t) : QString();
    }
};
