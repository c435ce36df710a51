// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a sync, in French.
#include "synchro/miroirical.h"

// Turns the counts and lists of a BilanMiroir into lines of text, in a fixed order and without
// changing the bilan. The two lines of counts are there even when all are zero; each later part
// appears only if it has something to tell.
QString MiroirIcal::rapport(const BilanMiroir &bilan)
{
    QStringList lignes;
    lignes << QStringLiteral("Vers le dossier : %1 fichier(s) ajouté(s), %2 modifié(s), %3 supprimé(s).")
                  .arg(bilan.versDossierAjoutes)
                  .arg(bilan.versDossierModifies)
                  .arg(bilan.versDossierSupprimes);
    lignes << QStringLiteral("Vers le carnet : %1 rendez-vous ajouté(s), %2 modifié(s), %3 supprimé(s).")
                  .arg(bilan.versCarnetAjoutes)
                  .arg(bilan.versCarnetModifies)
                  .arg(bilan.versCarnetSupprimes);
    if (bilan.sansDate > 0)
        lignes << QStringLiteral("%1 rendez-vous sans date restent hors du dossier : un événement a besoin d'un jour.")
                      .arg(bilan.sansDate);
    if (!bilan.conflits.isEmpty()) {
        lignes << QStringLiteral("%1 conflit(s), rien n'est perdu :").arg(bilan.conflits.size());
        // Indented by two spaces to stand under the heading, whose number is the size of this same
        // list.
        for (const QString &c : bilan.conflits)
            lignes << QStringLiteral("  ") + c;
    }
    if (!bilan.coupures.isEmpty()) {
        lignes << QStringLiteral("%1 rendez-vous ont un texte plus long que la fenêtre de saisie ne le permet :")
                      .arg(bilan.coupures.size());
        for (const QString &c : bilan.coupures)
            lignes << QStringLiteral("  ") + c;
    }
    // Remarks are whole lines of their own, so they get neither heading nor indent.
    for (const QString &remarque : bilan.remarques)
        lignes << remarque;
    if (!bilan.ignores.isEmpty()) {
        lignes << QStringLiteral("%1 fichier(s) laissé(s) de côté :").arg(bilan.ignores.size());
        for (const QString &i : bilan.ignores)
            lignes << QStringLiteral("  ") + i;
    }
    // Joined, not ended, by newlines: the text has none after its last line.
    return lignes.join(QLatin1Char('\n'));
}
