// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/lectureical.h"
#include "store/connexion.h"

#include <QDate>
#include <memory>

class DefinitionsFuseaux;
class QIODevice;

// Writes the book's appointments as iCalendar, one VEVENT at a time: the day
// and time as floating local time, one hour long, the texts in SUMMARY,
// LOCATION, DESCRIPTION and X-XOL-TELEPHONE, the stored identity as UID. A
// repeating appointment is one VEVENT with its rule (RRULE, EXDATE, RDATE, in
// its own zone), and one with RECURRENCE-ID for each occurrence changed
// alone: the occurrences its rule makes are never written one by one.
class ExportIcal
{
public:
    explicit ExportIcal(std::shared_ptr<Connexion> connexion);

    // Every appointment, or those of the days from du to au (both included; an
    // invalid date leaves that end open), in day and time order. Returns how
    // many were written; throws Erreur when the book or the output fails.
    int exporter(QIODevice &sortie, const QDate &du = {}, const QDate &au = {});

    // One appointment as a whole calendar file holding its one VEVENT, written
    // as exporter writes it (a null time: a day-long event).
    static QByteArray fichier(const RendezVousIcal &rendezVous);
    // A series as a whole calendar file: its zone's definition, one VEVENT
    // with its rule, texts and identity, and one VEVENT for each occurrence
    // changed alone, all under its UID.
    // premier: what is kept of the series' own event (origine, empreintes).
    static QByteArray fichier(const Serie &serie, const QList<RendezVousIcal> &changees,
                              const RendezVousIcal &premier = {});
    // The same without the calendar's first and last lines: the zone's
    // definition and the events, to go into another calendar (a purge's
    // archive: the series alone).
    // exacte: for a copy that gives the book back as it was (a purge's
    // archive), a series of the book's time stays in it (no zone named).
    static QByteArray evenements(const Serie &serie, const QList<RendezVousIcal> &changees = {},
                                 const RendezVousIcal &premier = {}, bool exacte = false);

    // Appointments left out because they have no day (an event needs one).
    int sansDate() const { return m_sansDate; }

private:
    // Each series as one event with its rule, and one event for each of its
    // occurrences changed alone; how many series were written.
    int exporterSeries(QIODevice &sortie, QByteArray &tampon, DefinitionsFuseaux &definitions,
                       const QByteArray &premier, const QByteArray &dernier, const QByteArray &estampille);

    std::shared_ptr<Connexion> m_connexion;
    int m_sansDate = 0;
};
