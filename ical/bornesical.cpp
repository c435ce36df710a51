// SPDX-License-Identifier: GPL-3.0-or-later
// What the repeating events of a file may add to the book, at most.
#include "ical/lectureencours.h"

using LectureInterne::extrait;

// Keeps running totals of rows and octets over successive calls and throws once either passes its
// maximum, the refused event already counted in the message; a total equal to the maximum still
// passes.
void BorneFichier::ajouter(int lignes, qint64 octets, int ligne, const QString &libelle)
{
    m_lignes += lignes;
    m_octets += octets;
    if (m_lignes <= LignesMaximum && m_octets <= OctetsMaximum)
        return;
    // Rounded up to whole units, so that a small excess shows: 1048576 octets give 1, 1048577 give
    // 2.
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
