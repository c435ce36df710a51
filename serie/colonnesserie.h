// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the book's series statements share: the table's columns as bound
// values and the statements both the making and the changing of a series
// run. Inside serie/ alone.
#include "store/champs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace ColonnesSerie {

inline QVariant nul() { return QVariant(QMetaType::fromType<QString>()); }

inline QVariant heureOuNul(const QTime &heure)
{
    // Qt's ISO form is HH:mm:ss, without going through the locale.
    return heure.isNull() ? nul() : QVariant(heure.toString(Qt::ISODate));
}

// RDATE values as the table keeps them, comma-separated.
inline QVariant ajoutsOuNul(const QList<QByteArray> &ajouts)
{
    return ajouts.isEmpty() ? nul() : QVariant(QString::fromUtf8(ajouts.join(',')));
}

// A series keeps the four texts of its occurrences under the same names.
inline QString textesSerie()
{
    return QStringList{champSql(ColLibelle), champSql(ColLieu), champSql(ColTelephone), champSql(ColRemarque)}.join(
        QStringLiteral(", "));
}

inline const QString SqlSerie = QStringLiteral("INSERT INTO Series (Uid, Regle, Ajouts, Date, Heure, Fuseau, ")
                                + textesSerie() + QStringLiteral(", Duree, Agenda) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// A series' row, as SeriesCarnet::lireSerie reads it.
inline const QString SqlLectureSerie = QStringLiteral("SELECT Id, Uid, Regle, Ajouts, Date, Heure, Fuseau, ")
                                       + textesSerie() + QStringLiteral(", Horizon, Duree, Agenda FROM Series ");
inline const QString SqlUneSerie = SqlLectureSerie + QStringLiteral("WHERE Id = ?");
inline const QString SqlHorizon = QStringLiteral("UPDATE Series SET Horizon = ? WHERE Id = ?");
inline const QString SqlExclues = QStringLiteral(
    "SELECT Occurrence FROM \"Exceptions des séries\" WHERE Serie = ? AND Supprimee = 1");
inline const QString SqlExclure = QStringLiteral(
    "INSERT OR IGNORE INTO \"Exceptions des séries\" (Serie, Occurrence, Supprimee) VALUES (?, ?, 1)");

} // namespace ColonnesSerie
