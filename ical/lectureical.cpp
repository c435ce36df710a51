// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/lectureical.h"

#include "store/erreur.h"
#include "store/raisonsysteme.h"

#include <cerrno>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <libical/ical.h>
#include <memory>
#include <utility>

namespace {

// Deleters let the exceptions thrown throughout the reading leave no libical object behind. This
// one frees a component together with the properties and components inside it, so pointers taken
// from it die with it.
struct LibererComposant {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
struct LibererParseur {
    void operator()(icalparser *p) const { icalparser_free(p); }
};
// The 1 also frees the icaltimezone structure itself, not only what it holds, as icaltimezone_new
// allocated it. The VTIMEZONE given to the zone goes with it.
struct LibererZone {
    void operator()(icaltimezone *z) const { icaltimezone_free(z, 1); }
};
struct LibererIterateur {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};
using Composant = std::unique_ptr<icalcomponent, LibererComposant>;

// Also the name by which the two lists below designate the telephone, which has no standard
// property here.
const QByteArray ProprieteTelephone = QByteArrayLiteral("X-XOL-TELEPHONE");
// The texts that Xol wrote empty (not missing): libical cannot write them.
const QByteArray ProprieteVides = QByteArrayLiteral("X-XOL-VIDES");
// Counts of blanks around a text, as comma-separated entries: "SUMMARY=2/1,LOCATION=0/3" puts two
// before the title, one after it, and three after the place.
const QByteArray ProprieteBlancs = QByteArrayLiteral("X-XOL-BLANCS");

// The properties an appointment is made of: a fault in one of them spoils it.
const char *const ProprietesLues[] = {"DTSTART", "RRULE", "EXDATE", "RECURRENCE-ID", "UID",
                                      "SUMMARY", "LOCATION", "DESCRIPTION", "X-XOL-TELEPHONE"};

// The text is substituted last, so a "%1" or "%2" quoted from the file stays as it is.
Erreur erreurLigne(int ligne, const QString &texte)
{
    return Erreur(LectureIcal::FichierIcal, QStringLiteral("Ligne %1 : %2").arg(ligne).arg(texte));
}

// Decoded before it is cut: the limit of 60 counts characters, and a cut made on the bytes could
// split a UTF-8 sequence.
QString extrait(const QByteArray &ligne)
{
    const QString texte = QString::fromUtf8(ligne);
    return texte.size() > 60 ? texte.left(60) + QStringLiteral("…") : texte;
}

// Where the value of a content line begins (its ':' outside quoted parameter
// values), or -1 when the line is no "NAME[;PARAM=...]:value".
qsizetype deuxPoints(const QByteArray &ligne, qsizetype *finNom)
{
    // The name is the leading run of letters, digits and dashes, and finNom is set even when -1 is
    // returned. For "DTSTART;TZID=Europe/Paris:20240501T090000", finNom is 7 and the result is 25.
    qsizetype i = 0;
    const qsizetype n = ligne.size();
    while (i < n) {
        const char c = ligne[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            ++i;
        else
            break;
    }
    *finNom = i;
    if (i == 0 || i == n)
        return -1;
    if (ligne[i] == ':')
        return i;
    if (ligne[i] != ';')
        return -1;
    // A colon inside quotes belongs to a parameter: in ATTENDEE;CN="Bureau: accueil":mailto:x, the
    // value begins after the colon that follows the closing quote. A quote left open hides the
    // colons after it, and the line is refused.
    bool guillemets = false;
    for (; i < n; ++i) {
        if (ligne[i] == '"')
            guillemets = !guillemets;
        else if (ligne[i] == ':' && !guillemets)
            return i;
    }
    return -1;
}

// Keeps null apart from empty: a null QString means the event had no such text, and evenement
// relies on the difference when it restores the texts listed as empty.
QString texteDe(const char *texte)
{
    return texte ? QString::fromUtf8(texte) : QString();
}

// A day and time as the machine's local time: zoned times are converted,
// floating ones are taken as they are, a day alone starts at midnight.
std::pair<QDate, QTime> versLocal(const icaltimetype &t, icaltimezone *zone)
{
    // No conversion for a day alone: moving its midnight from one zone to another could change the
    // day.
    if (t.is_date)
        return {QDate(t.year, t.month, t.day), QTime(0, 0)};
    if (!zone)
        return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
    // The day can change along with the hour: 23:30 UTC on 1 May is 00:30 on 2 May for a machine
    // one hour ahead.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::LocalTime);
    return {local.date(), local.time()};
}

// The occurrence's key inside its event: its start as written, in UTC when zoned,
// so that a RECURRENCE-ID or an EXDATE names it whatever zone it is given in.
QString cleOccurrence(icaltimetype t, icaltimezone *zone)
{
    // Three shapes: "20240501" for a day, "20240501T090000" for a floating time,
    // "20240501T070000Z" for a zoned one. The first eight characters are the day in each, which
    // repeter uses to match exclusions given as a day.
    if (t.is_date)
        return QString::asprintf("%04d%02d%02d", t.year, t.month, t.day);
    // The zone is attached first because the conversion starts from the one the time carries.
    // 09:00 in a zone two hours ahead of UTC gives T070000Z.
    if (zone) {
        t = icaltime_set_timezone(&t, zone);
        t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    return QString::asprintf("%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// One file being read: the line-by-line state around libical's parser.
class LectureEnCours
{
public:
    // Both receivers are kept by reference and must outlive this object. An empty series receiver
    // is allowed, and means that repeating events are expanded.
    LectureEnCours(const QDate &fin, const LectureIcal::Recepteur &recevoir,
                   const LectureIcal::RecepteurSeries &series)
        : m_fin(fin), m_recevoir(recevoir), m_series(series), m_parseur(icalparser_new())
    {
    }

    void ligne(QByteArray &ligne, int numero);
    void finir(int derniere);

    int evenements = 0;
    int occurrences = 0;
    QStringList remarques;

private:
    icalcomponent *donner(QByteArray &ligne);
    void composant(Composant c);
    void evenement(icalcomponent *ev);
    icaltimezone *zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    void verifier(icalcomponent *ev);
    void repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut, icaltimezone *zone,
                 icalproperty *regle);
    void donnerSerie(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                     icalproperty *regle);
    QByteArray momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    void donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone, icalcomponent *ev);
    Erreur erreurEvenement(icalcomponent *ev, const QString &texte) const;

    // Last day, included, on which an occurrence made from a rule may fall; the first one made is
    // exempt.
    QDate m_fin;
    const LectureIcal::Recepteur &m_recevoir;
    const LectureIcal::RecepteurSeries &m_series;
    std::unique_ptr<icalparser, LibererParseur> m_parseur;
    // Its size is the reader's state: 0 outside a calendar, 1 directly inside one, 2 or more
    // inside a component. The names are in capitals, so that END is matched whatever its case.
    QList<QByteArray> m_ouverts;  // the components begun and not yet ended
    bool m_calendrierVu = false;
    // Line of the BEGIN of the current outermost component. A component nested in it, such as a
    // VALARM, leaves it unchanged, so errors name the event.
    int m_debutComposant = 0;
    // The zones defined so far, by TZID. They are owned here: the pointers zoneDe returns are
    // borrowed, and must not be freed nor kept beyond the event being read.
    QHash<QByteArray, std::shared_ptr<icaltimezone>> m_zones;
    // Keys of the form UID#moment, built exactly as repeter builds its own; both sides must change
    // together or a moved occurrence would appear twice.
    QSet<QString> m_remplaces;  // occurrences given by their own VEVENT (RECURRENCE-ID)
    QList<RendezVousIcal> m_repetes;  // occurrences made from rules, given at the file's end
    // While true, donnerRendezVous puts appointments in m_repetes instead of handing them to the
    // receiver.
    bool m_enAttente = false;
    QMap<QByteArray, int> m_ignores;
    int m_imbriques = 0;  // VEVENTs found inside another VEVENT
};

// Takes one unfolded line, checks that BEGIN and END nest properly, then passes what lies inside
// components to libical. A finished outermost component is treated at once and freed, so memory
// does not grow with the number of plain events.
void LectureEnCours::ligne(QByteArray &ligne, int numero)
{
    if (ligne.isEmpty())
        return;
    qsizetype finNom = 0;
    const qsizetype valeur = deuxPoints(ligne, &finNom);
    if (valeur < 0) {
        if (!m_calendrierVu)
            throw erreurLigne(numero, QStringLiteral("ce fichier n'est pas un calendrier iCalendar (« %1 »).")
                                          .arg(extrait(ligne)));
        throw erreurLigne(numero, QStringLiteral("ligne illisible : « %1 ».").arg(extrait(ligne)));
    }
    // Names and component kinds are compared in capitals, as iCalendar ignores their case:
    // "begin:vevent" is accepted.
    const QByteArray nom = ligne.left(finNom).toUpper();
    const bool debut = nom == "BEGIN";
    const bool fin = nom == "END";
    const QByteArray quoi = debut || fin ? ligne.mid(valeur + 1).trimmed().toUpper() : QByteArray();

    // Reached before the first calendar and again after each END:VCALENDAR. Another calendar may
    // follow in the same file; anything else but a blank line is an error.
    if (m_ouverts.isEmpty()) {
        if (debut && quoi == "VCALENDAR") {
            m_calendrierVu = true;
            m_ouverts.append(quoi);
            return;
        }
        if (!m_calendrierVu)
            throw erreurLigne(numero, QStringLiteral("ce fichier n'est pas un calendrier iCalendar "
                                                     "(il ne commence pas par BEGIN:VCALENDAR)."));
        throw erreurLigne(numero, QStringLiteral("« %1 » hors de tout calendrier.").arg(extrait(ligne)));
    }
    // Checked before the list is touched: the removals below rely on the last entry being the one
    // that closes.
    if (fin && quoi != m_ouverts.last())
        throw erreurLigne(numero, QStringLiteral("END:%1 ne ferme pas BEGIN:%2.")
                                      .arg(QString::fromUtf8(quoi), QString::fromUtf8(m_ouverts.last())));
    if (m_ouverts.size() == 1) {
        // The calendar's own properties (VERSION, PRODID, METHOD) say nothing of an appointment.
        if (fin)
            m_ouverts.removeLast();
        else if (debut) {
            // BEGIN:VCALENDAR itself is never given to the parser. Each component directly under
            // it is therefore a root for libical, which returns it as soon as its END is read
            // instead of building the entire calendar.
            m_ouverts.append(quoi);
            m_debutComposant = numero;
            donner(ligne);
        }
        return;
    }
    // The list is updated before the line is given, so that a size of 1 afterwards means the
    // outermost component has just closed. For an event with an alarm the size goes 1, 2, 3, 2, 1.
    if (debut)
        m_ouverts.append(quoi);
    else if (fin)
        m_ouverts.removeLast();
    icalcomponent *fait = donner(ligne);
    if (m_ouverts.size() == 1) {
        if (!fait)
            throw erreurLigne(numero, QStringLiteral("composant %1 illisible.").arg(QString::fromUtf8(quoi)));
        // Takes ownership: the component is freed when the call ends, unless it became part of a
        // zone.
        composant(Composant(fait));
    }
}

// The parser wants a writable, null-terminated buffer, hence the non-const line. It returns null
// until the line that completes a root component, which then belongs to the caller.
icalcomponent *LectureEnCours::donner(QByteArray &ligne)
{
    return icalparser_add_line(m_parseur.get(), ligne.data());
}

// To be called once, after the last line: occurrences made from rules reach the receiver only
// here, and the checks for an empty or truncated file come first.
void LectureEnCours::finir(int derniere)
{
    if (!m_calendrierVu)
        throw erreurLigne(derniere, QStringLiteral("ce fichier n'est pas un calendrier iCalendar (il est vide)."));
    if (!m_ouverts.isEmpty())
        throw erreurLigne(derniere, QStringLiteral("fichier incomplet : END:%1 manque.")
                                        .arg(QString::fromUtf8(m_ouverts.last())));
    // repeter could skip only the changes already read. Those found further on are dropped here
    // and taken off the count; the changed appointment itself was handed over when its own VEVENT
    // was read.
    for (const RendezVousIcal &r : std::as_const(m_repetes)) {
        if (m_remplaces.contains(r.uid))
            --occurrences;
        else
            m_recevoir(r);
    }
    m_repetes.clear();
    for (auto it = m_ignores.cbegin(); it != m_ignores.cend(); ++it)
        remarques << QStringLiteral("%1 composant(s) %2 ignoré(s) : seuls les VEVENT deviennent des rendez-vous.")
                         .arg(it.value())
                         .arg(QString::fromUtf8(it.key()));
    if (m_imbriques > 0)
        remarques << QStringLiteral("%1 VEVENT placé(s) à l'intérieur d'un autre VEVENT ignoré(s) : "
                                    "un événement ne peut pas en contenir un autre.")
                         .arg(m_imbriques);
}

void LectureEnCours::composant(Composant c)
{
    switch (icalcomponent_isa(c.get())) {
    case ICAL_VTIMEZONE_COMPONENT: {
        icalproperty *tzid = icalcomponent_get_first_property(c.get(), ICAL_TZID_PROPERTY);
        if (!tzid)
            throw erreurLigne(m_debutComposant, QStringLiteral("VTIMEZONE sans TZID."));
        // Copied, because the text belongs to the component, while the map's key must last as long
        // as the reading.
        const QByteArray nom = icalproperty_get_tzid(tzid);
        std::shared_ptr<icaltimezone> zone(icaltimezone_new(), LibererZone());
        // Until this succeeds the component still belongs to c, which frees it if the error is
        // thrown.
        if (!icaltimezone_set_component(zone.get(), c.get()))
            throw erreurLigne(m_debutComposant, QStringLiteral("VTIMEZONE illisible."));
        c.release();  // the zone owns it now
        m_zones.insert(nom, zone);
        break;
    }
    case ICAL_VEVENT_COMPONENT:
        ++evenements;
        // An event inside an event is no appointment of its own: said, not lost in silence.
        m_imbriques += icalcomponent_count_components(c.get(), ICAL_VEVENT_COMPONENT);
        evenement(c.get());
        break;
    default:
        // Counted by kind, for one remark a kind in finir rather than one a component.
        ++m_ignores[icalcomponent_kind_to_string(icalcomponent_isa(c.get()))];
        break;
    }
}

// Title and message go into one arg call, so a "%3" inside the title is not mistaken for the
// message's place.
Erreur LectureEnCours::erreurEvenement(icalcomponent *ev, const QString &texte) const
{
    const char *titre = icalcomponent_get_summary(ev);
    return Erreur(LectureIcal::FichierIcal,
                  QStringLiteral("Événement de la ligne %1%2 : %3")
                      .arg(m_debutComposant)
                      .arg(titre ? QStringLiteral(" (« %1 »)").arg(extrait(titre)) : QString(), texte));
}

void LectureEnCours::verifier(icalcomponent *ev)
{
    // libical keeps a line it cannot read as an X-LIC-ERROR property; an empty
    // text ("LOCATION:") is only dropped.
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_XLICERROR_PROPERTY)) {
        const QString texte = texteDe(icalproperty_get_xlicerror(p));
        // An empty property is no fault: its text simply stays null, unless X-XOL-VIDES says it
        // was written empty.
        if (texte.startsWith(QLatin1String("No value for")))
            continue;
        // The name is searched in libical's message. An unreadable line that mentions none of
        // these properties does not stop the import.
        for (const char *nom : ProprietesLues)
            if (texte.contains(QLatin1String(nom)))
                throw erreurEvenement(ev, QStringLiteral("propriété illisible (%1).").arg(texte.trimmed()));
    }
}

// Null means that no conversion applies: a day alone, or a floating time without TZID. Otherwise
// the order is UTC, the file's own definition, then libical's zones. An unknown name throws, since
// taking the time as local would silently shift the appointment.
icaltimezone *LectureEnCours::zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    if (t.is_date)
        return nullptr;
    if (icaltime_is_utc(t))
        return icaltimezone_get_utc_timezone();
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!tzid)
        return nullptr;
    const QByteArray nom = icalparameter_get_tzid(tzid);
    if (auto zone = m_zones.value(nom))
        return zone.get();
    // A zone the file names without defining: the system's zone of that name.
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone(nom.constData()))
        return systeme;
    // Second try for TZIDs in libical's own prefixed form, where the zone's name is only the end
    // of the text.
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone_from_tzid(nom.constData()))
        return systeme;
    throw erreurEvenement(ev, QStringLiteral("fuseau horaire inconnu « %1 ».").arg(QString::fromUtf8(nom)));
}

void LectureEnCours::donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone,
                                      icalcomponent *ev)
{
    // Checked as written: the conversion to local time would roll 31/02 into March.
    const bool possible = QDate(t.year, t.month, t.day).isValid()
                          && (t.is_date || QTime(t.hour, t.minute, t.second).isValid());
    // An impossible moment is left as a null day and time, so that this case and a failed
    // conversion share the error below, which quotes the value as written.
    const auto [date, heure] = possible ? versLocal(t, zone) : std::pair<QDate, QTime>();
    if (!date.isValid() || !heure.isValid())
        throw erreurEvenement(ev, QStringLiteral("jour ou heure impossible (%1).")
                                      .arg(QString::fromUtf8(icaltime_as_ical_string(t))));
    r.jour = date;
    r.heure = heure;
    r.journee = t.is_date;
    // Occurrences made from a rule wait for finir; plain events and changed occurrences go
    // straight to the receiver.
    if (m_enAttente)
        m_repetes << r;
    else
        m_recevoir(r);
}

// Texts are read and restored first, as the identity of an event without UID is computed from
// them. The event then takes one of three ways: changed occurrence, repeating event, or single
// appointment.
void LectureEnCours::evenement(icalcomponent *ev)
{
    verifier(ev);
    RendezVousIcal r;
    r.ligne = m_debutComposant;
    r.libelle = texteDe(icalcomponent_get_summary(ev));
    r.lieu = texteDe(icalcomponent_get_location(ev));
    r.remarque = texteDe(icalcomponent_get_description(ev));
    QList<QByteArray> vides, blancs;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
        icalvalue *v = icalproperty_get_value(p);
        // The getter must match the kind of value: libical may hold an X- property as text or as a
        // raw X value.
        const char *texte = icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : icalvalue_get_x(v);
        // The first telephone present wins; later ones are ignored.
        if (ProprieteTelephone.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && r.telephone.isNull())
            r.telephone = texteDe(texte);
        else if (ProprieteVides.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            vides = QByteArray(texte).toUpper().split(',');
        else if (ProprieteBlancs.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            blancs = QByteArray(texte).toUpper().split(',');
    }
    // Points into r, so a correction is made in place. A name that is none of the four gives null,
    // which both loops below skip.
    const auto champDe = [&r](const QByteArray &nom) {
        return nom == "SUMMARY" ? &r.libelle : nom == "LOCATION" ? &r.lieu
               : nom == "DESCRIPTION" ? &r.remarque : nom == ProprieteTelephone ? &r.telephone : nullptr;
    };
    for (const QByteArray &vide : vides) {
        QString *champ = champDe(vide);
        // An empty string that is not null. A text the event really has is never erased by the
        // list.
        if (champ && champ->isNull())
            *champ = QLatin1String("");
    }
    // The blanks around a text, which the reader dropped: "NOM=avant/après".
    // A text that has them already (written by another program) is left.
    for (const QByteArray &blanc : blancs) {
        // "SUMMARY=2/1" has egal at 7 and barre at 9, giving avant 2 and apres 1. An entry without
        // "=", without "/" or with a count that is no number is skipped. Running after the empty
        // texts are restored lets "LOCATION=3/0" rebuild a place made of three blanks.
        const qsizetype egal = blanc.indexOf('='), barre = blanc.indexOf('/', egal);
        QString *champ = egal > 0 ? champDe(blanc.left(egal)) : nullptr;
        bool ok1 = false, ok2 = false;
        const int avant = barre > egal ? blanc.mid(egal + 1, barre - egal - 1).toInt(&ok1) : 0;
        const int apres = barre > egal ? blanc.mid(barre + 1).toInt(&ok2) : 0;
        // The bound keeps a wrong count from building a huge string.
        if (!champ || champ->isNull() || !ok1 || !ok2 || avant < 0 || apres < 0 || avant + apres > 100000
            || champ->startsWith(QLatin1Char(' ')) || champ->endsWith(QLatin1Char(' ')))
            continue;
        *champ = QString(avant, QLatin1Char(' ')) + *champ + QString(apres, QLatin1Char(' '));
    }

    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        throw erreurEvenement(ev, QStringLiteral("pas de DTSTART (le jour du rendez-vous)."));
    const icaltimetype debut = icalproperty_get_dtstart(dtstart);
    if (icaltime_is_null_time(debut) || !icaltime_is_valid_time(debut))
        throw erreurEvenement(ev, QStringLiteral("DTSTART illisible."));
    icaltimezone *zone = zoneDe(dtstart, debut, ev);

    const char *uid = icalcomponent_get_uid(ev);
    // Read after the blanks are restored, so title and place enter the fingerprint in their final
    // form.
    r.uid = uid && *uid ? QString::fromUtf8(uid)
                        : LectureIcal::uidSansUid(icaltime_as_ical_string(debut), r.libelle, r.lieu);

    // One changed occurrence of a repeating event: the appointment of that occurrence.
    if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype quand = icalproperty_get_recurrenceid(rid);
        if (m_series) {
            // Here uid remains the series' own; the occurrence is told apart by its moment alone.
            r.uidSerie = r.uid;
            r.occurrence = momentEcrit(rid, quand, ev);
            donnerRendezVous(r, debut, zone, ev);
            return;
        }
        // The original moment makes the identity, not the new one: the occurrence of 1 May at
        // 07:00 UTC moved to 2 May stays "UID#20240501T070000Z" and replaces the one the rule
        // makes.
        r.uid += QLatin1Char('#') + cleOccurrence(quand, zoneDe(rid, quand, ev));
        m_remplaces.insert(r.uid);
        donnerRendezVous(r, debut, zone, ev);
        return;
    }
    if (icalproperty *regle = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        if (m_series)
            donnerSerie(ev, r, debut, zone, regle);
        else
            repeter(ev, r, debut, zone, regle);
        return;
    }
    donnerRendezVous(r, debut, zone, ev);
}

// Makes one appointment for each moment of the rule, with its own identity, until the rule ends,
// the last day is passed or the maximum is reached. Exclusions and changed occurrences are
// recognised by the keys of cleOccurrence.
void LectureEnCours::repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut,
                             icaltimezone *zone, icalproperty *regle)
{
    QSet<QString> exclues;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype exclue = icalproperty_get_exdate(p);
        // A day alone excludes the occurrence of that day.
        exclues.insert(exclue.is_date ? cleOccurrence(exclue, nullptr) : cleOccurrence(exclue, zoneDe(p, exclue, ev)));
    }
    const icalrecurrencetype recurrence = icalproperty_get_rrule(regle);
    if (zone)
        debut = icaltime_set_timezone(&debut, zone);
    std::unique_ptr<icalrecur_iterator, LibererIterateur> iterateur(icalrecur_iterator_new(recurrence, debut));
    if (!iterateur)
        throw erreurEvenement(ev, QStringLiteral("règle de répétition (RRULE) illisible."));

    const QString uid = modele.uid;
    // Counts the occurrences made, not the moments tried: excluded or replaced ones do not use up
    // the maximum.
    int faites = 0;
    for (icaltimetype t = icalrecur_iterator_next(iterateur.get()); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterateur.get())) {
        // Compared as the machine's local day. With 10 March as last day, a weekly event keeps its
        // occurrence of the 10th and stops at the 17th. Stopping there is right because the
        // iterator goes forward in time, and it is what ends a rule without UNTIL or COUNT.
        const QDate jour = versLocal(t, zone).first;
        // The first occurrence is the event as written, even past the horizon.
        if (faites > 0 && jour > m_fin)
            break;
        if (faites >= LectureIcal::OccurrencesMaximum) {
            remarques << QStringLiteral("Événement de la ligne %1 (« %2 ») : répétition arrêtée après %3 rendez-vous.")
                             .arg(m_debutComposant)
                             .arg(extrait(modele.libelle.toUtf8()))
                             .arg(faites);
            break;
        }
        const QString cle = cleOccurrence(t, zone);
        // Either the exact moment is excluded or its entire day: "20240501" removes
        // "20240501T090000".
        if (exclues.contains(cle) || exclues.contains(cle.left(8)))
            continue;
        // A fresh copy each time: the suffix is added to the event's own UID, not to that of the
        // previous occurrence.
        RendezVousIcal r = modele;
        r.uid = uid + QLatin1Char('#') + cle;
        // The change was read before the rule; finir deals with those that come after it.
        if (m_remplaces.contains(r.uid))
            continue;
        // Held to the file's end: the VEVENT that changes it may come after.
        m_enAttente = true;
        donnerRendezVous(r, t, zone, ev);
        m_enAttente = false;
        ++faites;
        ++occurrences;
    }
}

QByteArray LectureEnCours::momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    // A zoned moment in UTC: the series' own zone may be another.
    return cleOccurrence(t, zoneDe(p, t, ev)).toLatin1();
}

// Hands the rule over unexpanded, with the moments it excludes or adds. Nothing is held to the
// file's end here, so the receiver may get a changed occurrence before its series.
void LectureEnCours::donnerSerie(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                                 icalproperty *regle)
{
    SerieIcal serie;
    serie.regle.rrule = QByteArray(icalproperty_get_value_as_string(regle));
    // Day and time as written in the event's own zone, not converted: a rule at 09:00 must stay at
    // 09:00 there when the clocks change. For a day alone, heure stays null.
    serie.regle.jour = QDate(debut.year, debut.month, debut.day);
    if (!debut.is_date)
        serie.regle.heure = QTime(debut.hour, debut.minute, debut.second);
    if (zone) {
        // The location is preferred, being the usual Area/City name; the TZID may be any label the
        // file chose.
        const char *tzid = icaltimezone_get_location(zone);
        if (!tzid || !*tzid)
            tzid = icaltimezone_get_tzid(zone);
        QByteArray nom = zone == icaltimezone_get_utc_timezone() ? QByteArray("UTC") : QByteArray(tzid ? tzid : "");
        // Some calendars use Windows names: "Romance Standard Time" becomes "Europe/Paris".
        if (!QTimeZone(nom).isValid())
            nom = QTimeZone::windowsIdToDefaultIanaId(nom);
        if (QTimeZone(nom).isValid()) {
            serie.regle.fuseau = QString::fromUtf8(nom);
        } else {
            // A zone Qt does not know: the series keeps the book's time from its first occurrence.
            const auto [jour, heure] = versLocal(debut, zone);
            serie.regle.jour = jour;
            serie.regle.heure = heure;
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
        serie.regle.exdates << momentEcrit(p, icalproperty_get_exdate(p), ev);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype quand = icalproperty_get_rdate(p);
        // An RDATE may be a moment or a period; of a period only the start is kept.
        const icaltimetype t = icaltime_is_null_time(quand.time) ? quand.period.start : quand.time;
        serie.regle.rdates << momentEcrit(p, t, ev);
    }
    // Its first occurrence, as the machine's local time, for the report.
    const auto [jour, heure] = versLocal(debut, zone);
    // The model is a copy, and its local moment may differ from the rule's: 09:00 in another zone
    // can be 15:00 here.
    modele.jour = jour;
    modele.heure = heure;
    modele.journee = debut.is_date;
    serie.modele = modele;
    m_series(serie);
}

} // namespace

LectureIcal::LectureIcal(const QDate &finRepetitions) : m_fin(finRepetitions) {}

// The separator keeps the parts distinct: title "ab" with place "c" does not give the same bytes
// as "a" with "bc". Changing the order, the separator or the hash would change the identities, and
// a file imported again would add its events instead of updating them.
QString LectureIcal::uidSansUid(const QByteArray &dtstart, const QString &libelle, const QString &lieu)
{
    QCryptographicHash empreinte(QCryptographicHash::Sha1);
    empreinte.addData(dtstart);
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(libelle.toUtf8());
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(lieu.toUtf8());
    return QStringLiteral("sans-uid-%1@xol").arg(QString::fromLatin1(empreinte.result().toHex()));
}

void LectureIcal::lire(const QString &chemin, const Recepteur &recevoir)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Impossible de lire « %1 » : %2").arg(chemin, raisonFichier(chemin, errno)));
    lire(fichier, chemin, recevoir);
}

// Rebuilds logical lines from physical ones and gives them with the number of their first line. A
// line is known to be complete only when the next one does not continue it, so reading runs one
// line behind.
void LectureIcal::lire(QIODevice &fichier, const QString &chemin, const Recepteur &recevoir)
{
    // A read error shows only on a file; a buffer in memory has none.
    auto *disque = qobject_cast<QFileDevice *>(&fichier);
    const auto enErreur = [disque] { return disque && disque->error() != QFileDevice::NoError; };
    LectureEnCours lecture(m_fin, recevoir, m_series);
    // Folded lines are joined here, so that an error names the line where its
    // property begins.
    QByteArray logique;
    // 0 means that no line is waiting; otherwise the number where the waiting one began.
    int debut = 0;
    int numero = 0;
    while (!fichier.atEnd()) {
        QByteArray physique = fichier.readLine();
        if (physique.isEmpty() && enErreur())
            break;
        ++numero;
        // Lines may end in CR LF or LF alone, and the last may have no ending.
        if (physique.endsWith('\n'))
            physique.chop(1);
        if (physique.endsWith('\r'))
            physique.chop(1);
        // A UTF-8 byte order mark would otherwise become part of the first name, and BEGIN would
        // not be recognised.
        if (numero == 1 && physique.startsWith("\xEF\xBB\xBF"))
            physique.remove(0, 3);
        // Only the first blank is the fold's; the rest belongs to the text. "SUMMARY:Réu" followed
        // by " nion" gives "SUMMARY:Réunion". Joining bytes before any decoding also mends a
        // character split between two lines.
        if (debut > 0 && !physique.isEmpty() && (physique[0] == ' ' || physique[0] == '\t')) {
            logique.append(physique.constData() + 1, physique.size() - 1);
            continue;
        }
        if (debut > 0)
            lecture.ligne(logique, debut);
        logique = std::move(physique);
        debut = numero;
    }
    // Tested before the waiting line is given, as an interrupted read may have cut it short.
    if (enErreur())
        throw Erreur(LectureIcal::FichierIcal,
                     QStringLiteral("Lecture de « %1 » interrompue : %2").arg(chemin, raisonFichier(chemin, errno)));
    if (debut > 0)
        lecture.ligne(logique, debut);
    lecture.finir(numero);
    // Set only when everything has been read: after an exception the object keeps the results of
    // its previous reading.
    m_evenements = lecture.evenements;
    m_occurrences = lecture.occurrences;
    m_remarques = lecture.remarques;
}
