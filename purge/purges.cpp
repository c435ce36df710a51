// SPDX-License-Identifier: GPL-3.0-or-later
#include "purge/purges.h"

#include "ical/archivepurge.h"
#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/recordset.h"

#include <functional>
#include <optional>

namespace {

std::optional<qint64> numeroDuJour(Recordset &rs)
{
    const auto jour = LireDate(rs.valeur(ColDate));
    if (!jour)
        return std::nullopt;
    return NumeroSerie(*jour);
}

// Nothing of the walk reaches the book: its deletions rolled back, the
// archive dropped, and the record set, which holds them as gone, read again.
void revenir(Recordset &rs, Connexion::Transaction &transaction, ArchivePurge *archive)
{
    transaction.annuler();
    if (archive)
        archive->abandonner();
    try {
        rs.lire();
    } catch (const Erreur &) {
        // The failure already being told is the one that matters.
    }
}

// The walk shared by both purges. One write transaction: a crash leaves the
// book as it was before the purge; it is committed at the end and also after
// a failure, so that the deletions decided before it stay, each in the archive
// first. A failure of the archive itself commits nothing: no appointment goes
// that the archive does not hold.
ResultatPurge parcourir(Recordset &rs, const std::function<bool(Recordset &)> &aSupprimer, ArchivePurge *archive,
                        const SuiviSuppressions &suivi)
{
    ResultatPurge resultat;
    const int nombre = rs.RecordCount();
    if (nombre == 1) {
        resultat.fin = ResultatPurge::SeuleDonnee;
        return resultat;
    }
    Connexion::Transaction transaction(rs.connexion());
    rs.commencerLot(archive);
    // The rows decided deleted go (each archived first), the archive on
    // disk, then the deletions committed; an archive that cannot be finished
    // rolls them back.
    auto terminer = [&] {
        rs.ecrireLot(suivi);
        rs.finirLot();
        if (archive)
            archive->mettreSurDisque();
        transaction.valider();
    };
    try {
        rs.lireDates();
        rs.MoveFirst();
        if (aSupprimer(rs)) {
            ++resultat.supprimes;
            rs.Delete();
        }
        for (int position = 2; position <= nombre; ++position) {
            if (rs.RecordCount() == 1) {
                resultat.fin = ResultatPurge::Arretee;
                break;
            }
            rs.MoveNext();
            if (aSupprimer(rs)) {
                ++resultat.supprimes;
                rs.Delete();
            }
        }
    } catch (const Erreur &erreur) {
        if (erreur.numero() != ArchivePurge::ArchiveImpossible) {
            try {
                terminer();
            } catch (const Erreur &) {
                // Rolled back by the transaction: the first failure is the one told.
            }
        }
        rs.finirLot();
        if (transaction.ouverte())
            revenir(rs, transaction, archive);
        throw;
    }
    try {
        terminer();
    } catch (...) {
        rs.finirLot();
        revenir(rs, transaction, archive);
        throw;
    }
    return resultat;
}

} // namespace

ResultatPurge purgerAvant(Recordset &rs, qint64 limite, ArchivePurge *archive, const SuiviSuppressions &suivi)
{
    return parcourir(rs, [limite](Recordset &r) {
        const auto numero = numeroDuJour(r);
        if (!numero)
            throw Erreur(Erreur::DateInvalide,
                         QStringLiteral("Ce rendez-vous n'a pas de date lisible."));
        return *numero < limite;
    }, archive, suivi);
}

ResultatPurge purgerEntre(Recordset &rs, qint64 premier, qint64 second, ArchivePurge *archive,
                          const SuiviSuppressions &suivi)
{
    return parcourir(rs, [premier, second](Recordset &r) {
        const auto numero = numeroDuJour(r);
        return numero && *numero > premier && *numero < second;
    }, archive, suivi);
}
