// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/erreur.h"

#include <QString>

class QSqlError;
struct sqlite3;

// SQLite's failures in the user's words, one wording for every way the store
// reaches SQLite (Qt's driver or its handle): a busy book is "verrouillé" in
// the windows and in xol-ical alike. The Erreur carries SQLite's primary
// result code (5 busy, 8 read-only...).

// The text of a primary result code; detail (SQLite's own message) says the
// codes the user has no words for.
QString descriptionSqlite(int code, const QString &detail);

// The last failure on SQLite's handle.
Erreur erreurSqlite(sqlite3 *base);

// A failure reported by Qt's driver.
Erreur erreurDeQt(const QSqlError &erreur);

// The refusal of a book when Qt's driver and the program would use two
// SQLite libraries (their source ids).
Erreur bibliothequesDifferentes(const QString &deQt, const QString &duProgramme);
