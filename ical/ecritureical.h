// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/serie.h"
#include "store/suppressions.h"

#include <QByteArray>
#include <QList>

// An appointment written as a VEVENT, by hand rather than through libical:
// a purge archives half a million appointments inside its write transaction,
// and libical's component tree costs more than the deletion itself. What it
// writes is what LectureIcal reads back, field for field.
namespace EcritureIcal {

// The calendar's first lines, then its last one.
extern const QByteArray Entete;
extern const QByteArray Pied;

// The book's texts of one appointment (null: no value).
using Textes = TextesRendezVous;

// A zone name that is UTC itself: its times are written ending in Z, with
// no TZID and no VTIMEZONE.
bool estUtc(const char *fuseau);

// DTSTAMP's value for now, in UTC ("20261214T101500Z").
QByteArray estampilleMaintenant();


// Line breaks: iCalendar has one, so a CR LF of the book is written as that
// one break; Exact keeps every CR as an escape of its own (\r, which libical
// reads back), for a copy that must give the book back byte for byte (its
// times then stay the book's own, floating).
enum class Retours { Partages, Exacts };

// The machine's zone as a TZID ("Europe/Paris"; "UTC"), or empty when the
// system names none that libical knows (then times are written floating).
QByteArray fuseauMachine();
// The zone a series' events are written in: its own, or for a series of the
// book's time the machine's (none for an exact copy).
QByteArray fuseauSerie(const Serie &serie, Retours retours = Retours::Partages);
// A length as DURATION writes it: "P2D" for a day-long event (one day at
// least), "PT1H30M", "PT0S".
QByteArray texteDuree(int minutes, bool journee);

// Adds one VEVENT: the day and time in the zone the row names (none: the
// machine's, with its TZID; a row without a time: a day-long event), its
// length as DURATION, the texts in SUMMARY, LOCATION,
// DESCRIPTION and X-XOL-TELEPHONE, the identity as UID. iCalendar cannot hold
// an empty property for libical's reader: an empty (not missing) text is
// named in X-XOL-VIDES instead.
void ajouterEvenement(QByteArray &tampon, const Textes &textes, const QByteArray &estampille,
                      Retours retours = Retours::Partages);

// A series' own VEVENT: its first occurrence (textes: as the book holds it)
// in the series' zone (TZID; none: floating), its rule (RRULE), the
// occurrences it excludes (EXDATE, each as its moment by the rule) and the
// days it adds (RDATE), all from the series.
void ajouterSerie(QByteArray &tampon, const Textes &textes, const QByteArray &estampille, const Serie &serie,
                  Retours retours = Retours::Partages);
// One occurrence of that series changed alone: its series' zone and its
// moment by the rule (RECURRENCE-ID).
void ajouterChangee(QByteArray &tampon, const Textes &textes, const QByteArray &estampille, const Serie &serie,
                    const QByteArray &occurrence, Retours retours = Retours::Partages);

// A property line "NOM:valeur" as iCalendar writes it: the text's backslashes,
// semicolons, commas and line breaks escaped, the line folded at 75 octets
// without cutting a character.
void ajouterPropriete(QByteArray &tampon, const char *nom, const char *texte, Retours retours = Retours::Partages);
// A content line already written (unfolded): folded as above, CR LF after it.
void ajouterLigne(QByteArray &tampon, const QByteArray &ligne);
void ajouterPropriete(QByteArray &tampon, const char *nom, const char *texte, qsizetype longueur,
                      Retours retours = Retours::Partages);

} // namespace EcritureIcal
