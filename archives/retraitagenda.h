// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class ArchivePurge;
class Connexion;

// Removes an agenda with everything it holds, kept first as a purge keeps
// what it deletes: its appointments (its series' occurrences among them),
// then its series whole, handed to the archive, the archive put on disk, and
// only then the deletions committed, all in one transaction; xol-ical
// restaurer puts them back. Never the book's last agenda (Erreur numbered
// Agendas::Refus); when the archive cannot be written nothing is deleted.
// Returns how many appointments went.
int retirerAgendaArchive(Connexion &connexion, qint64 agenda, ArchivePurge &archive);
