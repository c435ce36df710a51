// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/erreur.h"
#include "store/erreurssqlite.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

// A statement a part of the program runs, by name, and its text: listed so
// that each can be checked against the plan SQLite makes of it.
struct TexteInstruction {
    const char *nom;
    QByteArray texte;
};

// A statement run on SQLite's handle directly, where a million rows make Qt's
// layer the larger cost: prepared at once (a failure throws) and finalized by
// its owner's destructor, so that an exception never leaves it holding its
// read lock.
class Instruction
{
public:
    Instruction(sqlite3 *base, const char *sql, unsigned int options = 0)
        : m_base(base)
    {
        if (sqlite3_prepare_v3(base, sql, -1, options, &m_s, nullptr) != SQLITE_OK) {
            const Erreur erreur = erreurSqlite(base);
            sqlite3_finalize(m_s);
            throw erreur;
        }
    }
    Instruction(sqlite3 *base, const QByteArray &sql, unsigned int options = 0)
        : Instruction(base, sql.constData(), options)
    {
    }
    // The first statement of a text of several; suite then points past it.
    // A text left with no statement (blanks, a comment) prepares none: vide().
    Instruction(sqlite3 *base, const char *sql, const char **suite) : m_base(base)
    {
        if (sqlite3_prepare_v3(base, sql, -1, 0, &m_s, suite) != SQLITE_OK) {
            const Erreur erreur = erreurSqlite(base);
            sqlite3_finalize(m_s);
            throw erreur;
        }
    }
    Instruction(const Instruction &) = delete;
    Instruction &operator=(const Instruction &) = delete;
    ~Instruction() { sqlite3_finalize(m_s); }

    sqlite3_stmt *get() const { return m_s; }
    bool vide() const { return !m_s; }

    // A value for a place of the statement (from 1), the text copied; throws
    // Erreur when SQLite refuses it (no such place, a text too long).
    void lier(int place, qint64 valeur) { verifierLien(sqlite3_bind_int64(m_s, place, valeur)); }
    void lier(int place, const QByteArray &texte)
    {
        verifierLien(sqlite3_bind_text(m_s, place, texte.constData(), int(texte.size()), SQLITE_TRANSIENT));
    }

    // One step: true on a row, false once done; throws Erreur on a failure.
    // A statement run to its end or failed is reset for its next run.
    bool etape()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(m_s);
        if (rc != SQLITE_DONE)
            throw erreurSqlite(m_base);
        return false;
    }
    // Ends a run before its last row (its read lock goes with it).
    void reinitialiser() { sqlite3_reset(m_s); }

    // A text column of the current row, null for SQL NULL.
    const char *texte(int colonne) const { return reinterpret_cast<const char *>(sqlite3_column_text(m_s, colonne)); }
    QString chaine(int colonne) const
    {
        const char *t = texte(colonne);
        return t ? QString::fromUtf8(t) : QString();
    }
    qint64 entier(int colonne) const { return sqlite3_column_int64(m_s, colonne); }

private:
    void verifierLien(int resultat) const
    {
        if (resultat != SQLITE_OK)
            throw erreurSqlite(m_base);
    }

    sqlite3 *m_base;
    sqlite3_stmt *m_s = nullptr;
};

// Runs every statement of a text (a block of the schema, a fixed command),
// one after the other, each through an Instruction; the rows are ignored.
// Throws Erreur at the first failure, the statements before it run.
void executerTexte(sqlite3 *base, const char *sql);
inline void executerTexte(sqlite3 *base, const QByteArray &sql)
{
    executerTexte(base, sql.constData());
}
