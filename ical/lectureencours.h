// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Inside the reading of an iCalendar file (LectureIcal), shared by the files
// of its parts: the lines and components (lignesical.cpp), the time zones
// (zonesical.cpp), the events (evenementsical.cpp), the bounds
// (bornesical.cpp). Not for other callers.

#include "ical/lectureical.h"
#include "store/erreur.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>
#include <utility>

namespace LectureInterne {

struct LibererComposant {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
struct LibererParseur {
    void operator()(icalparser *p) const { icalparser_free(p); }
};
struct LibererZone {
    void operator()(icaltimezone *z) const { icaltimezone_free(z, 1); }
};
using Composant = std::unique_ptr<icalcomponent, LibererComposant>;

Erreur erreurLigne(int ligne, const QString &texte);
// A text cut to 60 characters, for an error or a remark.
QString extrait(const QByteArray &ligne);
QString texteDe(const char *texte);

// The occurrence's key inside its event: its start as written, in UTC when zoned,
// so that a RECURRENCE-ID or an EXDATE names it whatever zone it is given in.
QString cleOccurrence(icaltimetype t, icaltimezone *zone);

// One file being read: the line-by-line state around libical's parser.
class LectureEnCours
{
public:
    LectureEnCours(const QDate &fin, const QDate &aujourdhui, const LectureIcal::Recepteur &recevoir,
                   const LectureIcal::RecepteurSeries &series)
        : m_fin(fin), m_aujourdhui(aujourdhui), m_recevoir(recevoir), m_series(series), m_parseur(icalparser_new())
    {
    }

    void ligne(QByteArray &ligne, int numero);
    void finir(int derniere);

    int evenements = 0;
    int occurrences = 0;
    QStringList remarques;

private:
    // The lines and components (lignesical.cpp).
    icalcomponent *donner(QByteArray &ligne);
    // A line of the component being read added to its text, within the bound.
    void garderLigne(const QByteArray &ligne);
    // An EXDATE or RDATE line of several values given one value a line.
    bool donnerUneParUne(const QByteArray &ligne, const QByteArray &nom, qsizetype valeur);
    void composant(Composant c);

    // The time zones (zonesical.cpp).
    void verifierZone(icalcomponent *zone, const QByteArray &nom);
    icaltimezone *zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    // The system's zone (an IANA id) a zone of the file is, for an event of
    // that year: by its name (an IANA id, a Windows name), or else the one
    // with the same offsets and changes of time from the year before to two
    // after (the machine's own first); empty when none is.
    QString nomSysteme(icaltimezone *zone, int annee);
    // A day and time as the machine's local time: zoned times are converted
    // (in the system's zone the file's is, or else by the file's own rules),
    // floating ones are taken as they are, a day alone starts at midnight.
    std::pair<QDate, QTime> versLocal(const icaltimetype &t, icaltimezone *zone);
    // The zone an appointment came in, as its row keeps it: the system's
    // zone, "UTC", empty for a floating time or a day, or the TZID as written
    // for a zone of the file no system zone is.
    QString fuseauDe(const icaltimetype &t, icaltimezone *zone);

    // The events (evenementsical.cpp).
    void evenement(icalcomponent *ev);
    void verifier(icalcomponent *ev);
    void occurrenceChangee(icalcomponent *ev, icalproperty *rid, RendezVousIcal &r, const icaltimetype &debut,
                           icaltimezone *zone);
    void repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut, icaltimezone *zone,
                 icalproperty *regle);
    SerieIcal serieDe(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                      icalproperty *regle);
    QByteArray momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    void donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone, icalcomponent *ev);
    // Its length in minutes, from DTEND or DURATION.
    int dureeDe(icalcomponent *ev, const icaltimetype &debut, icaltimezone *zone);
    // What is kept of it (RendezVousIcal::origine), read from the lines given.
    QByteArray origineDe(icalcomponent *ev);
    Erreur erreurEvenement(icalcomponent *ev, const QString &texte) const;

    QDate m_fin;
    QDate m_aujourdhui;
    BorneFichier m_borne;
    const LectureIcal::Recepteur &m_recevoir;
    const LectureIcal::RecepteurSeries &m_series;
    std::unique_ptr<icalparser, LibererParseur> m_parseur;
    QList<QByteArray> m_ouverts;  // the components begun and not yet ended
    bool m_calendrierVu = false;
    int m_debutComposant = 0;
    QByteArray m_texte;  // the lines of the component being read, as the file wrote them
    bool m_texteTropLong = false;  // past LectureIcal::TexteGardeMaximum: no more is kept
    bool m_etrangere = false;  // it has a property Xol does not read
    QHash<QByteArray, QByteArray> m_textesZones;  // each VTIMEZONE's lines, by TZID
    QHash<QByteArray, std::shared_ptr<icaltimezone>> m_zones;
    // A zone of the file as a system zone, by year; the file's zone held, so
    // that its address names no other while the file is read.
    struct ZoneSysteme {
        QString nom;
        QTimeZone zone;
        std::shared_ptr<icaltimezone> garde;
    };
    QHash<std::pair<icaltimezone *, int>, ZoneSysteme> m_systeme;
    const ZoneSysteme &systeme(icaltimezone *zone, int annee);
    QSet<QString> m_remplaces;  // occurrences given by their own VEVENT (RECURRENCE-ID)
    QList<RendezVousIcal> m_repetes;  // occurrences made from rules, given at the file's end
    QMap<QByteArray, int> m_ignores;
    int m_imbriques = 0;  // VEVENTs found inside another VEVENT
};

} // namespace LectureInterne
