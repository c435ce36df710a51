// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/serie.h"

#include <QRandomGenerator>
#include <algorithm>

QString Serie::nouvelUid()
{
    const quint64 a = QRandomGenerator::global()->generate64(), b = QRandomGenerator::global()->generate64();
    return QStringLiteral("%1%2@xol").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

qint64 BorneSerie::octetsLigne(const QString &uid, const QStringList &textes)
{
    // Measured: a row of short texts and identity takes some 180 bytes with
    // its indexes and its search index; the texts count twice (the search
    // index keeps them too).
    qint64 octets = 180 + 2 * (uid.toUtf8().size() + 16);
    for (const QString &texte : textes)
        octets += 2 * texte.toUtf8().size();
    return octets;
}

int BorneSerie::plafond(const QString &uid, const QStringList &textes)
{
    return int(std::min<qint64>(LignesMaximum, std::max<qint64>(1, OctetsMaximum / octetsLigne(uid, textes))));
}
