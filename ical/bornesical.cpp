// SPDX-License-Identifier: GPL-3.0-or-later
// What the repeating events of a file may add to the book, at most.
#include "ical/lectureencours.h"

using LectureInterne::extrait;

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

void BorneFichier::ajouter(int lignes, qint64 octets, int ligne, const QString &libelle)
{
    m_lignes += lignes;
    m_octets += octets;
    if (m_lignes <= LignesMaximum && m_octets <= OctetsMaximum)
        return;
    const auto mo = [](qint64 n) { return QString::number((n + 1024 * 1024 - 1) / (1024 * 1024)); };
    throw Erreur(LectureIcal::FichierIcal,
                 QStringLiteral("Événement de la ligne %1%2 : avec lui, les événements répétés de ce fichier "
                                "feraient %3 rendez-vous (%4 Mo) dans le carnet, plus que les %5 (%6 Mo) qu'un "
                                "fichier peut ajouter.")
                     .arg(ligne)
                     .arg(libelle.isEmpty() ? QString() : QStringLiteral(" (« %1 »)").arg(extrait(libelle.toUtf8())))
                     .arg(m_lignes)
                     .arg(mo(m_octets))
                     .arg(LignesMaximum)
                     .arg(mo(OctetsMaximum)));
}
