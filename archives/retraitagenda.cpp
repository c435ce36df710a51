// SPDX-License-Identifier: GPL-3.0-or-later
#include "archives/retraitagenda.h"

#include "archives/archivepurge.h"
#include "ical/exportical.h"
#include "serie/seriescarnet.h"
#include "store/agendas.h"
#include "store/connexion.h"
#include "store/suppressionsgroupees.h"

namespace {

// The agenda's series with the occurrences deleted alone as their exclusions,
// so that the archive gives each back as the book had it.
QList<Serie> seriesDe(Connexion &connexion, qint64 agenda)
{
    // The UIDs are all read and the statement finished before the first series is loaded, so no
    // read of Series stays open meanwhile; the order by Id is also the order the series take in
    // the archive.
    QSqlQuery uids = connexion.preparer(QStringLiteral("SELECT Uid FROM Series WHERE Agenda = ? ORDER BY Id"));
    uids.bindValue(0, agenda);
    Connexion::executer(uids);
    QStringList lus;
    while (uids.next())
        lus << uids.value(0).toString();
    uids.finish();
    // Prepared once and bound again for each series. Supprimee = 0 marks an occurrence changed
    // alone: it is still an appointment of the book, so it must not become an exclusion.
    QSqlQuery exclues = connexion.preparer(QStringLiteral(
        "SELECT Occurrence FROM \"Exceptions des séries\" WHERE Serie = ? AND Supprimee = 1 ORDER BY Occurrence"));
    QList<Serie> series;
    for (const QString &uid : std::as_const(lus)) {
        std::optional<Serie> serie = SeriesCarnet::parUid(connexion, uid);
        if (!serie)
            continue;
        exclues.bindValue(0, serie->cle);
        Connexion::executer(exclues);
        while (exclues.next())
            serie->regle.exdates << exclues.value(0).toString().toLatin1();
        exclues.finish();
        series << *serie;
    }
    return series;
}

} // namespace

int retirerAgendaArchive(Connexion &connexion, qint64 agenda, ArchivePurge &archive)
{
    connexion.verifierModifiable();
    Connexion::Transaction transaction(connexion);
    try {
        // Refuses before anything is queued or deleted; its error takes the same way out as a
        // failed write.
        Agendas(connexion).verifierRetrait(agenda);
        // Read before the occurrences go: their deletion is then the
        // series' own, as a purge that takes a series' last ones.
        const QList<Serie> series = seriesDe(connexion, agenda);
        SuppressionsGroupees suppressions(connexion, &archive);
        QSqlQuery cles = connexion.preparer(QStringLiteral("SELECT Id FROM RendezVous WHERE Agenda = ?"));
        cles.bindValue(0, agenda);
        Connexion::executer(cles);
        while (cles.next())
            suppressions.ajouter(cles.value(0).toLongLong());
        cles.finish();
        // Appointments only: an agenda with 3 plain ones and a series of 10 stored occurrences
        // returns 13, the series itself adding nothing.
        const int nombre = int(suppressions.nombre());
        suppressions.ecrire();
        QSqlQuery retirer = connexion.preparer(QStringLiteral("DELETE FROM Series WHERE Id = ?"));
        for (const Serie &serie : series) {
            // Written after the occurrences, an order restaurer copes with by making them wait for
            // their series.
            archive.ajouterSerie(ExportIcal::evenements(serie, {}, {}, true));
            retirer.bindValue(0, serie.cle);
            Connexion::executer(retirer);
        }
        QSqlQuery retrait = connexion.preparer(QStringLiteral("DELETE FROM Agendas WHERE Id = ?"));
        retrait.bindValue(0, agenda);
        Connexion::executer(retrait);
        // Before the commit: the other way round, a failed write would find the deletions already
        // final.
        archive.mettreSurDisque();
        transaction.valider();
        return nombre;
    } catch (...) {
        // Also reached when the commit itself fails, with the archive already on disk.
        archive.abandonner();
        throw;
    }
}
