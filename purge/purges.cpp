// SPDX-License-Identifier: GPL-3.0-or-later
#include "purge/purges.h"

#include "archives/archivepurge.h"
#include "ical/exportical.h"
#include "serie/seriescarnet.h"
#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/recordset.h"

#include <exception>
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

// Visits every record once, in the view's order, deciding which go; stops
// with one record left.
void decider(Recordset &rs, int nombre, const std::function<bool(Recordset &)> &aSupprimer, ResultatPurge &resultat)
{
    rs.lireDates();
    rs.MoveFirst();
    if (aSupprimer(rs)) {
        ++resultat.supprimes;
        rs.Delete();
    }
    for (int position = 2; position <= nombre; ++position) {
        if (rs.RecordCount() == 1) {
            resultat.fin = ResultatPurge::Arretee;
            return;
        }
        rs.MoveNext();
        if (aSupprimer(rs)) {
            ++resultat.supprimes;
            rs.Delete();
        }
    }
}

// The walk shared by both purges, in two steps and one write transaction (a
// crash leaves the book as it was): the records to delete are decided, then
// they go together, each handed to the archive as it goes, the archive put on
// disk, the transaction committed. A failure while deciding keeps the
// deletions decided before it, written as at the end; a failure while writing
// them, the archive's included, commits nothing: no appointment goes that the
// archive does not hold.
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
    Recordset::Lot lot(rs, archive);
    std::exception_ptr echecEnDecidant;
    try {
        decider(rs, nombre, aSupprimer, resultat);
    } catch (const Erreur &) {
        echecEnDecidant = std::current_exception();
    }
    try {
        lot.ecrire(suivi);
        lot.finir();
        // A repeating appointment ended and now without any occurrence goes
        // with its last ones, into the same archive.
        if (resultat.supprimes > 0) {
            std::function<void(const Serie &)> garder;
            if (archive)
                garder = [archive](const Serie &serie) {
                    archive->ajouterSerie(ExportIcal::evenements(serie, {}, {}, true));
                };
            SeriesCarnet::retirerFinies(rs.connexion(), garder);
        }
        if (archive)
            archive->mettreSurDisque();
        transaction.valider();
        if (archive && archive->nombre() + archive->series() > 0)
            resultat.archive = archive->chemin();
    } catch (...) {
        lot.finir();
        revenir(rs, transaction, archive);
        // The first failure is the one told.
        if (echecEnDecidant)
            std::rethrow_exception(echecEnDecidant);
        throw;
    }
    if (echecEnDecidant)
        std::rethrow_exception(echecEnDecidant);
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
