// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/serie.h"
#include "store/codeserreur.h"
#include "store/rendezvous.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

class QIODevice;

// One appointment read from an iCalendar file, in the book's own terms: the
// day and time as the machine's local time, the texts as they came (a null
// text: the event had none); a changed occurrence of a series read whole
// (LectureIcal::recevoirSeries) has its moment by the rule as the file writes
// it (a wall time, a day, or a moment in UTC ending in Z) in occurrence. What
// the file adds to the book's appointment is kept beside it.
struct RendezVousIcal : RendezVous {
    bool journee = false;  // a day without a time (DTSTART;VALUE=DATE): heure is midnight
    int ligne = 0;         // line where its VEVENT begins
    QString uidSerie;      // of a changed occurrence read whole: its series' UID
    // The event as the file wrote it, when it holds more than Xol writes
    // itself (another calendar's properties, alarms, a zone of its own): the
    // definitions of the zones it names that are no system zone, then its
    // VEVENT, unfolded, each line ending in CR LF. Empty: nothing to keep.
    QByteArray origine;
    // Of one the book holds: what its fields were when written from origine
    // (OrigineIcal::empreintes).
    QByteArray empreintes;
};

// A repeating event read whole: the series, and its first occurrence as the
// machine's local time with what the file says of it (its line, a whole day).
struct SerieIcal : Serie {
    RendezVousIcal modele;
};

// What the repeating events of one file add to the book, held against the
// file's bound as each comes: a 6 KB invitation cannot make millions of rows.
class BorneFichier
{
public:
    static constexpr int LignesMaximum = 500000;
    static constexpr qint64 OctetsMaximum = 128LL * 1024 * 1024;
    // Throws Erreur (LectureIcal::FichierIcal) naming the event (its line and
    // title) that takes the file past the bound.
    void ajouter(int lignes, qint64 octets, int ligne, const QString &libelle);

private:
    qint64 m_lignes = 0;
    qint64 m_octets = 0;
};

// Reads an iCalendar file with libical, one event at a time (the calendar is
// never whole in memory), and hands each appointment it makes to a receiver:
// one per event, one per occurrence of a repeating event up to a last day
// (those come once the whole file is read: a VEVENT further on may change or
// replace one of them). The file is opened read-only.
class LectureIcal
{
public:
    using Recepteur = std::function<void(const RendezVousIcal &)>;
    using RecepteurSeries = std::function<void(const SerieIcal &)>;

    // Repeating events are expanded up to this day, included; one capped
    // keeps its occurrences from aujourdhui on (none: its first ones).
    explicit LectureIcal(const QDate &finRepetitions, const QDate &aujourdhui = QDate());

    // Throws Erreur (FichierIcal) naming the line or the event that is wrong;
    // the receiver has then been given only what came before it.
    void lire(const QString &chemin, const Recepteur &recevoir);
    // The same from an open device (a file already read into memory); nom names
    // it in the errors.
    void lire(QIODevice &source, const QString &nom, const Recepteur &recevoir);

    // Given, a repeating event comes whole to this receiver, and each changed
    // occurrence to the other naming its series, instead of being expanded.
    void recevoirSeries(RecepteurSeries recevoir) { m_series = std::move(recevoir); }

    int evenements() const { return m_evenements; }
    // Appointments made from repeating events.
    int occurrences() const { return m_occurrences; }
    // What was read but not taken (other components, capped repetitions).
    const QStringList &remarques() const { return m_remarques; }

    // The identity given to an event without a UID: the same event read again
    // gets the same one, so that a second import updates it.
    static QString uidSansUid(const QByteArray &dtstart, const QString &libelle, const QString &lieu);

    // A time zone whose changes of time come more often than this up to
    // FinZones is refused: libical would list every one of them.
    static constexpr int ChangementsMaximum = 2000;
    // The most of one event's text the book keeps (RendezVousIcal::origine):
    // an event past it (an attachment written inline) keeps only its fields.
    static constexpr qsizetype TexteGardeMaximum = 4 * 1024 * 1024;
    static constexpr int FinZones = 2040;
    // The Erreur number of a file that is not readable iCalendar.
    static constexpr int FichierIcal = CodeErreur::FichierIcal;

private:
    QDate m_fin;
    QDate m_aujourdhui;
    RecepteurSeries m_series;
    int m_evenements = 0;
    int m_occurrences = 0;
    QStringList m_remarques;
};
