// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/champs.h"

#include <QRegularExpression>
#include <array>

namespace {
// In the order of Colonne, then of ChampRendezVous. Made at its first use:
// statements of other files are built from it before main.
const std::array<QString, ChampAgenda + 1> &noms()
{
    // A name's place is its enum value, so a new field needs its name at the same position; a
    // missing one would leave an empty string at the end, with no compile error.
    static const std::array<QString, ChampAgenda + 1> noms = {
        QStringLiteral("Date"),
        QStringLiteral("Heure"),
        QStringLiteral("Libellé"),
        QStringLiteral("Lieu du rendez-vous"),
        QStringLiteral("Telephone"),
        QStringLiteral("Remarque"),
        QStringLiteral("Id"),
        QStringLiteral("Uid"),
        QStringLiteral("Serie"),
        QStringLiteral("Occurrence"),
        QStringLiteral("Duree"),
        QStringLiteral("Fuseau"),
        QStringLiteral("Agenda"),
    };
    return noms;
}
} // namespace

QString nomChamp(int champ)
{
    // A number outside the table throws std::out_of_range.
    return noms().at(champ);
}

QString champSql(int champ)
{
    // Names such as "Lieu du rendez-vous" hold spaces, so SQL takes them only between quotes.
    if (champ >= NbColonnes)
        return noms().at(champ);
    return QLatin1Char('"') + noms().at(champ) + QLatin1Char('"');
}

// With "r" and descendant, gives r."Date" DESC, r."Heure" DESC, r.Id DESC.
QByteArray ordreChronologique(const char *prefixe, bool descendant)
{
    QByteArray ordre;
    // The key comes last to settle ties between appointments of the same day and time.
    for (const int champ : {int(ColDate), int(ColHeure), int(ChampCle)}) {
        if (!ordre.isEmpty())
            ordre += ", ";
        if (*prefixe)
            ordre += QByteArray(prefixe) + '.';
        ordre += champSql(champ).toUtf8();
        if (descendant)
            ordre += " DESC";
    }
    return ordre;
}

QVariant texteOuNul(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

QString premiereLigne(const QString &texte)
{
    // Cut before trimming: a text that starts with a line break gives an empty string.
    return texte.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
}

QString Vues::duJour(int n)
{
    return n == 0 ? Aujourdhui : QStringLiteral("Xol+%1").arg(n);
}
