// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/textesaisie.h"

// Builds the fixed French help text on deletions by joining literals with the line break its
// caller passes in, so the same wording can suit different displays.
QString TexteAideSaisie(const QString &sautLigne)
{
    // Two breaks in a row leave an empty line between paragraphs. Single ones wrap sentences by
    // hand, often midway, so each literal is one displayed line and a longer wording has to be
    // wrapped again here.
    return QStringLiteral("REMARQUES concernant les suppressions de rendez-vous:")
        + sautLigne + sautLigne
        + QStringLiteral("Pour supprimer un rendez-vous, placer le curseur à gauche de la ligne désirée et")
        + sautLigne + QStringLiteral("cliquer sur ''Supprimer fiche''")
        + sautLigne + sautLigne
        + QStringLiteral("''Supprimer les rendez-vous antérieurs au...''")
        + sautLigne + QStringLiteral("Supprime tous les rendez-vous antérieurs à la date sélectionnée mais ne supprime")
        + sautLigne + QStringLiteral("pas la date de sélection.")
        + sautLigne + sautLigne
        + QStringLiteral("''Supprimer les rendez-vous compris entre le... et le ...''")
        + sautLigne + QStringLiteral("Supprime tous les rendez-vous situés entre les deux dates sélectionnées, mais ne")
        + sautLigne + QStringLiteral("supprime pas les deux dates de sélection.")
        + sautLigne + sautLigne
        + QStringLiteral("Pour sécuriser la base de données, une ligne est toujours conservée, malgré les")
        + sautLigne + QStringLiteral("éventuelles suppressions.");
}
