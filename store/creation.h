// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Makes a new appointment book from the schema: empty, or filled with sample
// appointments spread over the weeks around a day. Never overwrites a file:
// returns false with a message when the file exists or cannot be written.
bool creerCarnet(const QString &chemin, int nombreExemples, const QDate &autour,
                 QString *message = nullptr);

// The schema of the book, as compiled into the program.
QString texteSchema();

// The statements that put the schema's triggers reading "dd/mm/yy" texts in
// place of those of an older book (each dropped, then made as the schema
// makes it): the upgrade to the two-digit years of this program.
QStringList declencheursDateLue();

// The statements that make the search index, its view and its triggers, as
// the schema makes them (one text, several statements); the index is empty.
QString schemaRecherche();

// The statements that make the series of repeating appointments, their
// exceptions and their triggers, as the schema makes them (one text, several
// statements); the columns Serie and Occurrence of RendezVous are not in it.
QString schemaRepetitions();
// The whole event's table and triggers (version 6), as schemaRecherche.
QString schemaEvenementEntier();
// The agendas (version 7).
QString schemaAgendas();
