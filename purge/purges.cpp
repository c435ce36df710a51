#include "purge/purges.h"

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

// The walk shared by both purges. One write transaction: a crash leaves the
// book as it was before the purge; it is committed at the end and also after
// a failure, so that the deletions made before it stay.
ResultatPurge parcourir(Recordset &rs, const std::function<bool(Recordset &)> &aSupprimer)
{
    ResultatPurge resultat;
    const int nombre = rs.RecordCount();
    if (nombre == 1) {
        resultat.fin = ResultatPurge::SeuleDonnee;
        return resultat;
    }
    Connexion &connexion = rs.connexion();
    const Connexion::CacheEntier cache(connexion);
    connexion.commencer();
    rs.commencerLot();
    auto terminer = [&] {
        rs.finirLot();
        connexion.valider();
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
                terminer();
                return resultat;
            }
            rs.MoveNext();
            if (aSupprimer(rs)) {
                ++resultat.supprimes;
                rs.Delete();
            }
        }
    } catch (...) {
        try {
            terminer();
        } catch (const Erreur &) {
            connexion.annuler();
        }
        throw;
    }
    terminer();
    return resultat;
}

} // namespace

ResultatPurge purgerAvant(Recordset &rs, qint64 limite)
{
    return parcourir(rs, [limite](Recordset &r) {
        const auto numero = numeroDuJour(r);
        if (!numero)
            throw Erreur(Erreur::DateInvalide,
                         QStringLiteral("Ce rendez-vous n'a pas de date lisible."));
        return *numero < limite;
    });
}

ResultatPurge purgerEntre(Recordset &rs, qint64 premier, qint64 second)
{
    return parcourir(rs, [premier, second](Recordset &r) {
        const auto numero = numeroDuJour(r);
        return numero && *numero > premier && *numero < second;
    });
}
