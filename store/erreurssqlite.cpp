// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/erreurssqlite.h"

#include <QSqlError>
#include <sqlite3.h>

// Turns SQLite failures into Erreur objects worded in French. Failures read from the handle and
// those reported by Qt's driver meet in description, which needs the full extended code to
// recognise a trigger's refusal and passes the low byte here for all others. The number carried by
// the resulting Erreur is the primary code in both cases.
QString descriptionSqlite(int code, const QString &detail)
{
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Le carnet de rendez-vous est verrouillé par un autre programme.");
    case SQLITE_READONLY:
        return QStringLiteral("Le carnet de rendez-vous est en lecture seule.");
    case SQLITE_IOERR:
        return QStringLiteral("Erreur d'entrée-sortie sur le carnet de rendez-vous.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Le carnet de rendez-vous est endommagé.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Impossible d'ouvrir le carnet de rendez-vous.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Date ou heure invalide.");
    case SQLITE_NOTADB:
        return QStringLiteral("Ce fichier n'est pas un carnet de rendez-vous.");
    case SQLITE_FULL:
        return QStringLiteral("Le disque est plein.");
    default:
        return QStringLiteral("Erreur de la base de données : %1").arg(detail);
    }
}

namespace {

// A refusal of one of the book's own triggers (RAISE) says its own words,
// written in French in the schema; any other constraint, the day's and time's.
QString description(int code, const QString &detail)
{
    // This test must come before the mask: the trigger code 1811 becomes 19 once masked, the plain
    // SQLITE_CONSTRAINT, and the trigger's own words would be lost.
    if (code == SQLITE_CONSTRAINT_TRIGGER && !detail.isEmpty())
        return detail;
    return descriptionSqlite(code & 0xff, detail);
}

} // namespace

Erreur erreurSqlite(sqlite3 *base)
{
    // With extended codes enabled on the handle, sqlite3_errcode returns them too, hence the mask:
    // 2067 becomes 19. Call this before any other use of the handle, which could replace its last
    // error.
    const int primaire = sqlite3_errcode(base) & 0xff;
    return Erreur(primaire, description(sqlite3_extended_errcode(base), QString::fromUtf8(sqlite3_errmsg(base))));
}

Erreur erreurDeQt(const QSqlError &erreur)
{
    bool ok = false;
    const int code = erreur.nativeErrorCode().toInt(&ok);
    // Qt gives the code as text. When that is not a number, the failure counts as SQLITE_ERROR,
    // whose wording includes the database's message.
    const int primaire = ok ? (code & 0xff) : SQLITE_ERROR;
    return Erreur(primaire, description(ok ? code : SQLITE_ERROR, erreur.databaseText()));
}

Erreur bibliothequesDifferentes(const QString &deQt, const QString &duProgramme)
{
    return Erreur(Erreur::FormatInconnu,
                  QStringLiteral("Le pilote SQLite de Qt utilise une autre bibliothèque SQLite (%1) que Xol (%2) : "
                                 "le carnet n'est pas ouvert. Installez le pilote de Qt de la distribution, qui "
                                 "utilise la bibliothèque SQLite du système.")
                      .arg(deQt, duProgramme));
}
