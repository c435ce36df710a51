// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/suppressions.h"

#include <QString>
#include <QtGlobal>

class ArchivePurge;
class Recordset;

// The purge walks: every record of the record set visited once, in the view's
// order, deleting those dated before a limit (or strictly between two dates),
// and stopping when one record is left, so that the book never loses its last.
struct ResultatPurge {
    enum Fin {
        SeuleDonnee,  // one record at the start: nothing done
        Arretee,      // stopped with one record left, the last one unvisited
        Complete,     // every record visited
    };
    int supprimes = 0;
    Fin fin = Complete;
    // The archive of what went, once on disk (empty: none was written): what
    // an undo of the purge hands ArchivesPurges::annulerPurge.
    QString archive;
};

// With an archive, every record deleted is written to it first, and the
// deletions commit only once the archive is on disk: when the archive cannot
// be written, nothing is deleted (Erreur numbered ArchivePurge::ArchiveImpossible).
// The walk decides which records go, then they go together (suivi says how
// far that is): a purge of half a million appointments takes seconds.

// Deletes the records whose Date is before the limit day (serial numbers).
// A record whose Date names no day fails the walk. Throws Erreur (an empty
// record set fails at its first move); deletions made before a failure stay.
ResultatPurge purgerAvant(Recordset &rs, qint64 limite, ArchivePurge *archive = nullptr,
                          const SuiviSuppressions &suivi = {});

// Deletes the records whose Date lies strictly between the two days. A record
// whose Date names no day is kept and the walk goes on.
ResultatPurge purgerEntre(Recordset &rs, qint64 premier, qint64 second, ArchivePurge *archive = nullptr,
                          const SuiviSuppressions &suivi = {});
