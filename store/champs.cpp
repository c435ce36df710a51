// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/champs.h"

#include <QRegularExpression>
#include <array>

namespace {
// Names the columns, plain or quoted for SQL, and holds small text helpers. The order must follow
// Colonne, whose values index this table.
const std::array<QString, NbColonnes> noms = {
    QStringLiteral("Date"),
    QStringLiteral("Heure"),
    QStringLiteral("Libellé"),
    QStringLiteral("Lieu du rendez-vous"),
    QStringLiteral("Telephone"),
    QStringLiteral("Remarque"),
};
}

QString nomChamp(int colonne)
{
    return noms.at(colonne);
}

QString champSql(int colonne)
{
    return QLatin1Char('"') + noms.at(colonne) + QLatin1Char('"');
}

QVariant texteOuNul(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

QString premiereLigne(const QString &texte)
{
    // Cut before trimming: a text that opens with a line break gives an empty line.
    return texte.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
}

QString Vues::duJour(int n)
{
    // Day 2 gives "Xol+2"; day 0 has its own name.
    return n == 0 ? Aujourdhui : QStringLiteral("Xol+%1").arg(n);
}
