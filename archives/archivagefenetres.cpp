// SPDX-License-Identifier: GPL-3.0-or-later
#include "archives/archivagefenetres.h"

#include "archives/archivepurge.h"
#include "ical/exportical.h"
#include "serie/repetition.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/instruction.h"

namespace {

// The series the deletion takes whole, when it does: all of it, or this one
// and the following from its first occurrence (serie/ then deletes the
// series itself, not a new one split from it).
std::optional<Serie> serieEntiere(Connexion &connexion, qint64 cle, PorteeSerie portee)
{
    if (portee != PorteeSerie::Tous && portee != PorteeSerie::EtSuivants)
        return std::nullopt;
    // The inner join gives no row for an appointment outside any series, so the answer is then
    // empty.
    Instruction requete(connexion.brut(), "SELECT s.Uid, r.Occurrence FROM RendezVous r "
                                          "JOIN Series s ON s.Id = r.Serie WHERE r.Id = ?");
    requete.lier(1, cle);
    if (!requete.etape())
        return std::nullopt;
    const QString uid = requete.chaine(0);
    const QByteArray occurrence = requete.texte(1);
    // The values needed are taken out first; the statement is then released before parUid reads
    // the same database.
    requete.reinitialiser();
    std::optional<Serie> serie = SeriesCarnet::parUid(connexion, uid);
    // The row's occurrence is compared with the slot of the rule's first day and hour. For a
    // weekly series begun on the 4th, deleting from the 4th on takes it whole; from the 11th on,
    // earlier occurrences stay and nothing is returned.
    if (serie && portee == PorteeSerie::EtSuivants
        && occurrence != Repetition::original(serie->regle.jour, serie->regle.heure))
        return std::nullopt;
    return serie;
}

} // namespace

QString ArchivageFenetres::description(const std::array<QString, NbColonnes> &ligne, PorteeSerie portee)
{
    switch (portee) {
    case PorteeSerie::Tous:
        return QStringLiteral("Suppression de la série « %1 »").arg(ligne[ColLibelle]);
    case PorteeSerie::EtSuivants:
        return QStringLiteral("Suppression de « %1 » du %2 et des suivants").arg(ligne[ColLibelle], ligne[ColDate]);
    default:
        return QStringLiteral("Suppression de « %1 » du %2").arg(ligne[ColLibelle], ligne[ColDate]);
    }
}

std::unique_ptr<ArchiveSuppression> ArchivageFenetres::archive(Connexion &connexion, qint64 cle,
                                                               const std::array<QString, NbColonnes> &ligne,
                                                               PorteeSerie portee)
{
    // Building it creates no file yet: that waits for the first appointment or series received.
    auto archive = std::make_unique<ArchivePurge>(connexion.chemin(), QString::fromLatin1(Nature),
                                                  description(ligne, portee));
    // Adding the series opens the file at once, so a folder that can't be written throws here. Its
    // text still lands after the appointments, when the writer ends.
    if (const std::optional<Serie> serie = serieEntiere(connexion, cle, portee))
        archive->ajouterSerie(ExportIcal::evenements(*serie, {}, {}, true));
    // The caller must finish with mettreSurDisque: destroyed before that, the archive removes its
    // hidden file.
    return archive;
}
