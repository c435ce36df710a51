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
#include <optional>
#include <utility>

namespace {

// Reads an iCalendar stream line by line, joins its folded lines, checks the BEGIN/END nesting and
// feeds libical's parser, then turns each VEVENT found directly in a calendar into appointments
// handed to a callback. Zones are kept as they are met and looked up when an event needs them, so
// a VTIMEZONE has to come before the events that rely on it. A repeating event goes to the series
// callback when there is one; otherwise its occurrences are made here and held until the end,
// because a later VEVENT may replace one. A fault throws an Erreur placed by line and ends the
// reading, but appointments already handed over are not taken back.
struct LibererComposant {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
struct LibererParseur {
    void operator()(icalparser *p) const { icalparser_free(p); }
};
struct LibererZone {
    // The 1 frees the structure itself too, with the VTIMEZONE component it was given.
    void operator()(icaltimezone *z) const { icaltimezone_free(z, 1); }
};
using Composant = std::unique_ptr<icalcomponent, LibererComposant>;

// Written in capitals because champDe compares it exactly with names that were put in capitals
// first; the property's own name is compared without regard to case.
const QByteArray ProprieteTelephone = QByteArrayLiteral("X-XOL-TELEPHONE");
// The texts that Xol wrote empty (not missing): libical cannot write them.
const QByteArray ProprieteVides = QByteArrayLiteral("X-XOL-VIDES");
// Its value is a list such as "SUMMARY=2/1,LOCATION=0/3": the number of spaces before and after
// each text.
const QByteArray ProprieteBlancs = QByteArrayLiteral("X-XOL-BLANCS");

// The properties an appointment is made of: a fault in one of them spoils it.
const char *const ProprietesLues[] = {"DTSTART", "RRULE", "EXDATE", "RECURRENCE-ID", "UID",
                                      "SUMMARY", "LOCATION", "DESCRIPTION", "X-XOL-TELEPHONE"};

Erreur erreurLigne(int ligne, const QString &texte)
{
    // The text goes in last, so a "%1" that the file's own line may hold is not taken for a place
    // to fill.
    return Erreur(LectureIcal::FichierIcal, QStringLiteral("Ligne %1 : %2").arg(ligne).arg(texte));
}

QString extrait(const QByteArray &ligne)
{
    const QString texte = QString::fromUtf8(ligne);
    // Counted in QString units: 60 are kept whole, 61 become the first 60 and the ellipsis.
    return texte.size() > 60 ? texte.left(60) + QStringLiteral("…") : texte;
}

// Where the value of a content line begins (its ':' outside quoted parameter
// values), or -1 when the line is no "NAME[;PARAM=...]:value".
qsizetype deuxPoints(const QByteArray &ligne, qsizetype *finNom)
{
    // For "DTSTART;TZID=Europe/Paris:20240301T090000" the name ends at 7 and the result is 25.
    // finNom is set even when the result is -1.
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
    // No name at all, or a name with nothing after it.
    if (i == 0 || i == n)
        return -1;
    if (ligne[i] == ':')
        return i;
    if (ligne[i] != ';')
        return -1;
    // A quoted parameter value may hold a ':' of its own: in X;A="b:c":d the one at 6 is passed
    // over and 9 is returned.
    bool guillemets = false;
    for (; i < n; ++i) {
        if (ligne[i] == '"')
            guillemets = !guillemets;
        else if (ligne[i] == ':' && !guillemets)
            return i;
    }
    return -1;
}

QString texteDe(const char *texte)
{
    // A missing text gives a null QString and an empty one an empty QString; evenement relies on
    // that difference to restore texts and to keep the first telephone.
    return texte ? QString::fromUtf8(texte) : QString();
}

// A day and time as the machine's local time: zoned times are converted,
// floating ones are taken as they are, a day alone starts at midnight.
std::pair<QDate, QTime> versLocal(const icaltimetype &t, icaltimezone *zone)
{
    if (t.is_date)
        return {QDate(t.year, t.month, t.day), QTime(0, 0)};
    if (!zone)
        return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
    // The fields are read as a time of the given zone, then shown in the machine's. The day may
    // change with the hour: 23:30 UTC is 00:30 the next day on a machine one hour ahead.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::LocalTime);
    return {local.date(), local.time()};
}

// The occurrence's key inside its event: its start as written, in UTC when zoned,
// so that a RECURRENCE-ID or an EXDATE names it whatever zone it is given in.
QString cleOccurrence(icaltimetype t, icaltimezone *zone)
{
    // Three forms: "20240701" for a day, "20240701T090000" for a floating time, and for 09:00 in a
    // zone two hours ahead of UTC "20240701T070000Z". Both sides of a comparison must come out in
    // the same form to match.
    if (t.is_date)
        return QString::asprintf("%04d%02d%02d", t.year, t.month, t.day);
    if (zone) {
        // The zone has to be attached first: libical leaves a time without a zone unchanged when
        // asked to convert it.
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
    LectureEnCours(const QDate &fin, const QDate &aujourdhui, const LectureIcal::Recepteur &recevoir,
                   const LectureIcal::RecepteurSeries &series)
        : m_fin(fin), m_aujourdhui(aujourdhui), m_recevoir(recevoir), m_series(series), m_parseur(icalparser_new())
    {
    }

    // Takes one whole line, already unfolded, with the number of the line where it began. Call it
    // in file order, then finir once; the held occurrences are given only there.
    void ligne(QByteArray &ligne, int numero);
    void finir(int derniere);

    // Counts the VEVENTs directly inside a calendar, changed occurrences included. Like the two
    // fields below, it is final only after finir, which may lower occurrences and add remarks.
    int evenements = 0;
    int occurrences = 0;
    QStringList remarques;

private:
    // Returns the component this line completes, or null while one is still open. The calendar's
    // own BEGIN is never given to the parser, so each component directly inside it comes back as a
    // whole of its own. The caller owns the result.
    icalcomponent *donner(QByteArray &ligne);
    // An EXDATE or RDATE line of several values given one value a line.
    bool donnerUneParUne(const QByteArray &ligne, const QByteArray &nom, qsizetype valeur);
    void composant(Composant c);
    void verifierZone(icalcomponent *zone, const QByteArray &nom);
    void evenement(icalcomponent *ev);
    icaltimezone *zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    void verifier(icalcomponent *ev);
    void repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut, icaltimezone *zone,
                 icalproperty *regle);
    SerieIcal serieDe(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                      icalproperty *regle);
    QByteArray momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev);
    void donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone, icalcomponent *ev);
    Erreur erreurEvenement(icalcomponent *ev, const QString &texte) const;

    // The last day up to which rules are expanded here; the first occurrence of an event is kept
    // even when it is later.
    QDate m_fin;
    QDate m_aujourdhui;
    // One total for the whole file, so that many modest repeating events are bounded together and
    // not only one by one.
    BorneFichier m_borne;
    // Held by reference, as is the series callback: both must outlive this object. An empty series
    // callback is what selects expansion in place of series.
    const LectureIcal::Recepteur &m_recevoir;
    const LectureIcal::RecepteurSeries &m_series;
    std::unique_ptr<icalparser, LibererParseur> m_parseur;
    QList<QByteArray> m_ouverts;  // the components begun and not yet ended
    // Stays true after END:VCALENDAR, so a second calendar may follow the first in the same file.
    bool m_calendrierVu = false;
    // The line of the BEGIN of the component being read. Errors name it, since a component is
    // examined only once its END has come.
    int m_debutComposant = 0;
    // By TZID as written. The zones live as long as the reading, so the bare pointers that zoneDe
    // returns must not be freed.
    QHash<QByteArray, std::shared_ptr<icaltimezone>> m_zones;
    // Holds "uid#key" names built like those in repeter; the two must keep the same form or a
    // changed occurrence would appear twice.
    QSet<QString> m_remplaces;  // occurrences given by their own VEVENT (RECURRENCE-ID)
    QList<RendezVousIcal> m_repetes;  // occurrences made from rules, given at the file's end
    QMap<QByteArray, int> m_ignores;
    int m_imbriques = 0;  // VEVENTs found inside another VEVENT
};

void LectureEnCours::ligne(QByteArray &ligne, int numero)
{
    // Blank lines are let pass anywhere, even before the calendar begins.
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
    const QByteArray nom = ligne.left(finNom).toUpper();
    const bool debut = nom == "BEGIN";
    const bool fin = nom == "END";
    // The component's name on a BEGIN or END line, empty on other lines. It is put in capitals, so
    // "begin:vevent" is closed by "END:VEVENT".
    const QByteArray quoi = debut || fin ? ligne.mid(valeur + 1).trimmed().toUpper() : QByteArray();

    // Outside a calendar the one line accepted is BEGIN:VCALENDAR. The message differs by whether
    // a calendar was seen before: either this is no such file, or something follows its end.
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
    // Each END must close the innermost open component, so BEGIN:VEVENT followed by END:VTODO
    // stops here, before libical sees it.
    if (fin && quoi != m_ouverts.last())
        throw erreurLigne(numero, QStringLiteral("END:%1 ne ferme pas BEGIN:%2.")
                                      .arg(QString::fromUtf8(quoi), QString::fromUtf8(m_ouverts.last())));
    if (m_ouverts.size() == 1) {
        // The calendar's own properties (VERSION, PRODID, METHOD) say nothing of an appointment.
        if (fin)
            m_ouverts.removeLast();
        else if (debut) {
            // A component directly inside the calendar begins: its line number is noted before its
            // first line goes to the parser.
            m_ouverts.append(quoi);
            m_debutComposant = numero;
            donner(ligne);
        }
        return;
    }
    // The list is brought up to date before the line is parsed, so that a size of 1 further down
    // means this very line closed a component.
    if (debut)
        m_ouverts.append(quoi);
    else if (fin)
        m_ouverts.removeLast();
    // Only EXDATE and RDATE lines are taken here, and neither can end a component, so nothing is
    // missed by returning.
    if (donnerUneParUne(ligne, nom, valeur))
        return;
    icalcomponent *fait = donner(ligne);
    // Back at the calendar's level, the parser must have handed over a finished component; null
    // means it could not build one.
    if (m_ouverts.size() == 1) {
        if (!fait)
            throw erreurLigne(numero, QStringLiteral("composant %1 illisible.").arg(QString::fromUtf8(quoi)));
        composant(Composant(fait));
    }
}

icalcomponent *LectureEnCours::donner(QByteArray &ligne)
{
    // libical wants a writable buffer, which is why the line is passed by non-const reference.
    return icalparser_add_line(m_parseur.get(), ligne.data());
}

bool LectureEnCours::donnerUneParUne(const QByteArray &ligne, const QByteArray &nom, qsizetype valeur)
{
    // The comma is looked for after the ':' only, so one inside a parameter does not count. A line
    // with a single value takes the usual path.
    if ((nom != "EXDATE" && nom != "RDATE") || ligne.indexOf(',', valeur) < 0)
        return false;
    // libical keeps 500 values of one line and drops the rest in silence:
    // it is given one line a value (a value holds no comma).
    const QByteArray tete = ligne.left(valeur + 1);
    // "EXDATE;TZID=X:20240101,20240108" becomes "EXDATE;TZID=X:20240101" and
    // "EXDATE;TZID=X:20240108": each value keeps the parameters, without which its zone would be
    // lost.
    for (const QByteArray &v : ligne.mid(valeur + 1).split(',')) {
        QByteArray une = tete + v;
        donner(une);
    }
    return true;
}

void LectureEnCours::finir(int derniere)
{
    if (!m_calendrierVu)
        throw erreurLigne(derniere, QStringLiteral("ce fichier n'est pas un calendrier iCalendar (il est vide)."));
    if (!m_ouverts.isEmpty())
        throw erreurLigne(derniere, QStringLiteral("fichier incomplet : END:%1 manque.")
                                        .arg(QString::fromUtf8(m_ouverts.last())));
    // Only now is each VEVENT with a RECURRENCE-ID known. An occurrence replaced by one that came
    // after its rule was already counted, hence the decrement; those replaced by an earlier one
    // were never held.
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
        // A copy, since the name is still needed after the component has passed to the zone.
        const QByteArray nom = icalproperty_get_tzid(tzid);
        // Must come before any conversion with this zone: it is what bounds the work libical does
        // then.
        verifierZone(c.get(), nom);
        std::shared_ptr<icaltimezone> zone(icaltimezone_new(), LibererZone());
        if (!icaltimezone_set_component(zone.get(), c.get()))
            throw erreurLigne(m_debutComposant, QStringLiteral("VTIMEZONE illisible."));
        // Released only after success. On failure c still owns the component and frees it, while
        // the empty zone goes with its own pointer.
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
        // Counted by kind, for one remark a kind at the end of the file.
        ++m_ignores[icalcomponent_kind_to_string(icalcomponent_isa(c.get()))];
        break;
    }
}

// libical lists every change of time of a zone from its first up to the
// year it converts, in one call: a rule with none (31 February) or with one
// a second would hold the program for ever. Each is counted first, bounded.
void LectureEnCours::verifierZone(icalcomponent *zone, const QByteArray &nom)
{
    // Goes through the zone's parts, STANDARD and DAYLIGHT, each of which may carry several rules.
    for (icalcomponent *regime = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); regime;
         regime = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        icalproperty *dtstart = icalcomponent_get_first_property(regime, ICAL_DTSTART_PROPERTY);
        for (icalproperty *p = icalcomponent_get_first_property(regime, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(regime, ICAL_RRULE_PROPERTY)) {
            const QByteArray regle = icalproperty_get_value_as_string(p);
            // A reason given here refuses the zone at once, and the rule is then not expanded at
            // all.
            QString raison = Repetition::sansOccurrence(regle);
            const icaltimetype t = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
            // Without a readable DTSTART there is no day to count from, so only the check above
            // applies.
            if (raison.isEmpty() && !icaltime_is_null_time(t)) {
                Repetition::Regle r;
                r.rrule = regle;
                r.jour = QDate(t.year, t.month, t.day);
                r.heure = t.is_date ? QTime() : QTime(t.hour, t.minute, t.second);
                try {
                    Repetition changements(r);
                    // The list itself is not used: the call is made to learn whether the limit was
                    // passed, which tronquee tells.
                    changements.occurrences(r.jour, QDate(LectureIcal::FinZones, 12, 31), LectureIcal::ChangementsMaximum);
                    if (changements.tronquee())
                        raison = QStringLiteral("plus de %1 changements d'heure jusqu'en %2")
                                     .arg(LectureIcal::ChangementsMaximum)
                                     .arg(LectureIcal::FinZones);
                } catch (const Erreur &e) {
                    // A rule that Repetition refuses also refuses the zone, with its reason moved
                    // into the message that names the zone.
                    raison = e.description();
                }
            }
            if (!raison.isEmpty())
                throw erreurLigne(m_debutComposant, QStringLiteral("fuseau horaire « %1 » refusé (RRULE:%2) : %3.")
                                                        .arg(QString::fromUtf8(nom), QString::fromUtf8(regle), raison));
        }
    }
}

Erreur LectureEnCours::erreurEvenement(icalcomponent *ev, const QString &texte) const
{
    // The title may be missing; the message then has the line alone. Title and text are filled in
    // by a single arg call, so a "%3" in a title stays as it is.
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
        // The message is searched for the name of a property that is read. An unreadable line that
        // names none of them does not stop the import.
        const QString texte = texteDe(icalproperty_get_xlicerror(p));
        if (texte.startsWith(QLatin1String("No value for")))
            continue;
        for (const char *nom : ProprietesLues)
            if (texte.contains(QLatin1String(nom)))
                throw erreurEvenement(ev, QStringLiteral("propriété illisible (%1).").arg(texte.trimmed()));
    }
}

icaltimezone *LectureEnCours::zoneDe(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    // Null means "no conversion": a day alone or a floating time. Callers rely on it to tell these
    // from zoned times.
    if (t.is_date)
        return nullptr;
    if (icaltime_is_utc(t))
        return icaltimezone_get_utc_timezone();
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!tzid)
        return nullptr;
    const QByteArray nom = icalparameter_get_tzid(tzid);
    // The file's own definition comes before a system zone of the same name, as its rules may
    // differ.
    if (auto zone = m_zones.value(nom))
        return zone.get();
    // A zone the file names without defining: the system's zone of that name.
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone(nom.constData()))
        return systeme;
    if (icaltimezone *systeme = icaltimezone_get_builtin_timezone_from_tzid(nom.constData()))
        return systeme;
    // Refused rather than taken as floating, which would put the appointment at a wrong hour
    // without a word.
    throw erreurEvenement(ev, QStringLiteral("fuseau horaire inconnu « %1 ».").arg(QString::fromUtf8(nom)));
}

void LectureEnCours::donnerRendezVous(RendezVousIcal &r, const icaltimetype &t, icaltimezone *zone,
                                      icalcomponent *ev)
{
    // Checked as written: the conversion to local time would roll 31/02 into March.
    const bool possible = QDate(t.year, t.month, t.day).isValid()
                          && (t.is_date || QTime(t.hour, t.minute, t.second).isValid());
    // An impossible moment is turned into an invalid pair, so that the single test below covers
    // both it and a failed conversion. QTime takes seconds up to 59, so a 60 is refused too.
    const auto [date, heure] = possible ? versLocal(t, zone) : std::pair<QDate, QTime>();
    if (!date.isValid() || !heure.isValid())
        throw erreurEvenement(ev, QStringLiteral("jour ou heure impossible (%1).")
                                      .arg(QString::fromUtf8(icaltime_as_ical_string(t))));
    r.jour = date;
    r.heure = heure;
    // Keeps a day alone apart from an appointment at midnight, as both have 00:00 for their time.
    r.journee = t.is_date;
    m_recevoir(r);
}

void LectureEnCours::evenement(icalcomponent *ev)
{
    // First of all, so that nothing of an event with a spoiled property reaches a callback.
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
        // An X- property may come as a text value or as a raw one, and each has its own accessor.
        const char *texte = icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : icalvalue_get_x(v);
        // The first telephone wins: once set, even to an empty text, later ones are passed over.
        if (ProprieteTelephone.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && r.telephone.isNull())
            r.telephone = texteDe(texte);
        else if (ProprieteVides.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            vides = QByteArray(texte).toUpper().split(',');
        else if (ProprieteBlancs.compare(icalproperty_get_x_name(p), Qt::CaseInsensitive) == 0 && texte)
            blancs = QByteArray(texte).toUpper().split(',');
    }
    // Points into r, or null for a name that is no text of the appointment; such entries are
    // skipped and are no error.
    const auto champDe = [&r](const QByteArray &nom) {
        return nom == "SUMMARY" ? &r.libelle : nom == "LOCATION" ? &r.lieu
               : nom == "DESCRIPTION" ? &r.remarque : nom == ProprieteTelephone ? &r.telephone : nullptr;
    };
    // Done before the blanks: a text restored here as empty is no longer null, so one made of
    // spaces alone can then be rebuilt from its counts.
    for (const QByteArray &vide : vides) {
        QString *champ = champDe(vide);
        if (champ && champ->isNull())
            *champ = QLatin1String("");
    }
    // The blanks around a text, which the reader dropped: "NOM=avant/après".
    // A text that has them already (written by another program) is left.
    for (const QByteArray &blanc : blancs) {
        // For "SUMMARY=2/1" egal is 7 and barre 9, so avant is 2 and apres 1: "Dentiste" gets two
        // spaces before it and one after.
        const qsizetype egal = blanc.indexOf('='), barre = blanc.indexOf('/', egal);
        QString *champ = egal > 0 ? champDe(blanc.left(egal)) : nullptr;
        bool ok1 = false, ok2 = false;
        const int avant = barre > egal ? blanc.mid(egal + 1, barre - egal - 1).toInt(&ok1) : 0;
        const int apres = barre > egal ? blanc.mid(barre + 1).toInt(&ok2) : 0;
        // An entry that cannot be read, or whose text is missing, is passed over: it costs the
        // spaces, not the event.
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
    // An event without a UID gets one derived from its start, title and place, so that reading the
    // same file again gives the same UID.
    r.uid = uid && *uid ? QString::fromUtf8(uid)
                        : LectureIcal::uidSansUid(icaltime_as_ical_string(debut), r.libelle, r.lieu);

    // One changed occurrence of a repeating event: the appointment of that occurrence.
    if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        // Tested before RRULE: an event that has both is taken as one changed occurrence and its
        // rule is not expanded.
        const icaltimetype quand = icalproperty_get_recurrenceid(rid);
        // With a series callback the link is kept in two fields, the series' UID and the
        // occurrence's key, and r.uid stays as the file gave it.
        if (m_series) {
            r.uidSerie = r.uid;
            r.occurrence = momentEcrit(rid, quand, ev);
            donnerRendezVous(r, debut, zone, ev);
            return;
        }
        // Without series each occurrence needs a UID of its own: "a" changed at 09:00 in a zone
        // two hours ahead of UTC becomes "a#20240701T070000Z", the name repeter gives that same
        // occurrence.
        r.uid += QLatin1Char('#') + cleOccurrence(quand, zoneDe(rid, quand, ev));
        m_remplaces.insert(r.uid);
        donnerRendezVous(r, debut, zone, ev);
        return;
    }
    if (icalproperty *regle = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        if (m_series)
            m_series(serieDe(ev, r, debut, zone, regle));
        else
            repeter(ev, r, debut, zone, regle);
        return;
    }
    donnerRendezVous(r, debut, zone, ev);
}

void LectureEnCours::repeter(icalcomponent *ev, const RendezVousIcal &modele, icaltimetype debut,
                             icaltimezone *zone, icalproperty *regle)
{
    // The same occurrences as the series the book would keep of it, bounded alike.
    const SerieIcal serie = serieDe(ev, modele, debut, zone, regle);
    // Optional because the constructor may throw: it is built inside the try, to have the error
    // name the event, and used after it.
    std::optional<Repetition> repetition;
    try {
        repetition.emplace(serie.regle);
    } catch (const Erreur &e) {
        throw erreurEvenement(ev, e.description() + QLatin1Char('.'));
    }
    const QStringList textes{modele.libelle, modele.lieu, modele.telephone, modele.remarque};
    // The most occurrences this event may make, worked out from the UID and texts that each row
    // repeats.
    const int plafond = BorneSerie::plafond(modele.uid, textes);
    // The first occurrence is the event as written, even past the horizon.
    const QList<Repetition::Occurrence> liste = repetition->occurrences(
        serie.regle.jour.addDays(-1), std::max(m_fin, serie.regle.jour.addDays(1)), plafond, m_aujourdhui);
    // Said in a remark, not refused: the occurrences up to the limit are kept.
    if (repetition->tronquee())
        remarques << QStringLiteral("Événement de la ligne %1 (« %2 ») : %3 rendez-vous au plus, "
                                    "la règle en ferait davantage.")
                         .arg(m_debutComposant)
                         .arg(extrait(modele.libelle.toUtf8()))
                         .arg(plafond);
    // Counts the occurrences replaced by their own VEVENT as well, so the horizon test and the
    // file's bound do not depend on the order of the events.
    int faites = 0;
    for (const Repetition::Occurrence &o : liste) {
        // With the horizon on 31/12/2026 and an event that starts on 10/03/2027, the search runs
        // to 11/03/2027: the first occurrence is kept, and one on the 11th ends the loop.
        if (faites > 0 && o.jour > m_fin)
            break;
        // Its key as a RECURRENCE-ID names it: a zoned moment in UTC.
        const QByteArray cle = o.heure.isNull() || !zone
                                   ? o.original
                                   : QDateTime(o.jour, o.heure, Qt::LocalTime).toUTC().toString(
                                         QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        RendezVousIcal r = modele;
        r.uid = modele.uid + QLatin1Char('#') + QString::fromLatin1(cle);
        ++faites;
        // Replaced by a VEVENT already read; those that come later are caught in finir.
        if (m_remplaces.contains(r.uid))
            continue;
        r.jour = o.jour;
        r.heure = o.heure.isNull() ? QTime(0, 0) : o.heure;
        r.journee = o.heure.isNull();
        // Held to the file's end: the VEVENT that changes it may come after.
        m_repetes << r;
        ++occurrences;
    }
    // Added after the loop, with the rows really made; it throws when the file's total passes the
    // bound, and nothing held has been handed over yet.
    m_borne.ajouter(faites, faites * BorneSerie::octetsLigne(modele.uid, textes), m_debutComposant, modele.libelle);
}

QByteArray LectureEnCours::momentEcrit(icalproperty *p, const icaltimetype &t, icalcomponent *ev)
{
    // A zoned moment in UTC: the series' own zone may be another.
    return cleOccurrence(t, zoneDe(p, t, ev)).toLatin1();
}

SerieIcal LectureEnCours::serieDe(icalcomponent *ev, RendezVousIcal modele, icaltimetype debut, icaltimezone *zone,
                                  icalproperty *regle)
{
    // Needed here as well, since a series never passes through donnerRendezVous, where single
    // appointments are checked.
    if (!QDate(debut.year, debut.month, debut.day).isValid()
        || (!debut.is_date && !QTime(debut.hour, debut.minute, debut.second).isValid()))
        throw erreurEvenement(ev, QStringLiteral("jour ou heure impossible (%1).")
                                      .arg(QString::fromUtf8(icaltime_as_ical_string(debut))));
    SerieIcal serie;
    serie.regle.rrule = QByteArray(icalproperty_get_value_as_string(regle));
    // The start is kept as written, in its own zone, so that a weekly 09:00 stays at 09:00 there
    // when the clocks change.
    serie.regle.jour = QDate(debut.year, debut.month, debut.day);
    // Left null for a day alone, which is how repeter recognises occurrences that last the whole
    // day.
    if (!debut.is_date)
        serie.regle.heure = QTime(debut.hour, debut.minute, debut.second);
    if (zone) {
        // The location, when the zone has one, is tried before the TZID, which may be a name of
        // the file's own making.
        const char *tzid = icaltimezone_get_location(zone);
        if (!tzid || !*tzid)
            tzid = icaltimezone_get_tzid(zone);
        QByteArray nom = zone == icaltimezone_get_utc_timezone() ? QByteArray("UTC") : QByteArray(tzid ? tzid : "");
        // A Windows name such as "W. Europe Standard Time" is turned into an IANA one, here
        // "Europe/Berlin". A name unknown there too comes back empty and fails the next test.
        if (!QTimeZone(nom).isValid())
            nom = QTimeZone::windowsIdToDefaultIanaId(nom);
        if (QTimeZone(nom).isValid()) {
            serie.regle.fuseau = QString::fromUtf8(nom);
        } else {
            // A zone Qt does not know: the series keeps the book's time from its first occurrence.
            const auto [jour, heure] = versLocal(debut, zone);
            // The zone's name is left unset and the start becomes local time, so day and hour must
            // be replaced together: the conversion may move both.
            serie.regle.jour = jour;
            serie.regle.heure = heure;
        }
    }
    // One value a property: lines of several values were split by donnerUneParUne before they
    // reached the parser.
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
        serie.regle.exdates << momentEcrit(p, icalproperty_get_exdate(p), ev);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype quand = icalproperty_get_rdate(p);
        // An RDATE may give a period in place of a moment; its time is then null and the start of
        // the period is taken.
        const icaltimetype t = icaltime_is_null_time(quand.time) ? quand.period.start : quand.time;
        serie.regle.rdates << momentEcrit(p, t, ev);
    }
    // Its first occurrence, as the machine's local time, for the report.
    const auto [jour, heure] = versLocal(debut, zone);
    // modele is this function's own copy, so the caller's appointment keeps its day unset. These
    // fields must be filled before the copy into serie.
    modele.jour = jour;
    modele.heure = heure;
    modele.journee = debut.is_date;
    serie.modele = modele;
    serie.uid = modele.uid;
    // In the order title, place, telephone, remark, the same as in repeter, which sizes its rows
    // from such a list.
    serie.textes = {modele.libelle, modele.lieu, modele.telephone, modele.remarque};
    return serie;
}

} // namespace

void BorneFichier::ajouter(int lignes, qint64 octets, int ligne, const QString &libelle)
{
    // Added before the test, so the message gives the totals with this event in them. Reaching a
    // maximum exactly is accepted.
    m_lignes += lignes;
    m_octets += octets;
    if (m_lignes <= LignesMaximum && m_octets <= OctetsMaximum)
        return;
    // Rounded up to whole megabytes: 1 byte shows as 1 and 1048577 bytes as 2, so a small excess
    // is not hidden.
    const auto mo = [](qint64 n) { return QString::number((n + 1024 * 1024 - 1) / (1024 * 1024)); };
    throw Erreur(LectureIcal::FichierIcal,
                 QStringLiteral("Événement de la ligne %1%2 : avec lui, les événements répétés de ce fichier "
                                "feraient %3 rendez-vous (%4 Mo) dans le carnet, plus que les %5 (%6 Mo) qu'un "
                                "fichier peut ajouter.")
                     .arg(ligne)
                     .arg(libelle.isEmpty() ? QString() : QStringLiteral(" (« %1 »)").arg(extrait(libelle.toUtf8())))
                     .arg(m_lignes)
                     .arg(mo(m_octets))
                     .arg(LignesMaximum)
                     .arg(mo(OctetsMaximum)));
}

LectureIcal::LectureIcal(const QDate &finRepetitions, const QDate &aujourdhui)
    : m_fin(finRepetitions), m_aujourdhui(aujourdhui)
{
}

QString LectureIcal::uidSansUid(const QByteArray &dtstart, const QString &libelle, const QString &lieu)
{
    // The digest serves as a name. A change in its parts, their order or the separator would give
    // events without a UID another name than at an earlier import, and they would no longer be
    // recognised.
    QCryptographicHash empreinte(QCryptographicHash::Sha1);
    empreinte.addData(dtstart);
    // A separator between the parts: without it the title "ab" with the place "c" would give the
    // same UID as "a" with "bc".
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(libelle.toUtf8());
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(lieu.toUtf8());
    return QStringLiteral("sans-uid-%1@xol").arg(QString::fromLatin1(empreinte.result().toHex()));
}

void LectureIcal::lire(const QString &chemin, const Recepteur &recevoir)
{
    QFile fichier(chemin);
    // errno is read at once, before another call can change it.
    if (!fichier.open(QIODevice::ReadOnly))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Impossible de lire « %1 » : %2").arg(chemin, raisonFichier(chemin, errno)));
    lire(fichier, chemin, recevoir);
}

void LectureIcal::lire(QIODevice &fichier, const QString &chemin, const Recepteur &recevoir)
{
    // A read error shows only on a file; a buffer in memory has none.
    auto *disque = qobject_cast<QFileDevice *>(&fichier);
    const auto enErreur = [disque] { return disque && disque->error() != QFileDevice::NoError; };
    LectureEnCours lecture(m_fin, m_aujourdhui, recevoir, m_series);
    // Folded lines are joined here, so that an error names the line where its
    // property begins.
    QByteArray logique;
    // The number of the line where logique begins; 0 means that no line is waiting yet.
    int debut = 0;
    int numero = 0;
    while (!fichier.atEnd()) {
        QByteArray physique = fichier.readLine();
        // An empty read with an error is a failure and not a blank line: it is not counted, and is
        // reported after the loop.
        if (physique.isEmpty() && enErreur())
            break;
        ++numero;
        // The line feed goes first, then a carriage return before it, so files with either kind of
        // line end read alike.
        if (physique.endsWith('\n'))
            physique.chop(1);
        if (physique.endsWith('\r'))
            physique.chop(1);
        // A UTF-8 byte order mark is dropped from the first line; left there, it would hide the
        // name BEGIN and the file would be refused.
        if (numero == 1 && physique.startsWith("\xEF\xBB\xBF"))
            physique.remove(0, 3);
        // A line that begins with a space or a tab continues the one before. Just that one
        // character is removed: "SUMMARY:Den" then " tiste" gives "SUMMARY:Dentiste", and a second
        // space would belong to the text.
        if (debut > 0 && !physique.isEmpty() && (physique[0] == ' ' || physique[0] == '\t')) {
            logique.append(physique.constData() + 1, physique.size() - 1);
            continue;
        }
        // The waiting line is handed over only now, when the next one shows that it is not
        // continued.
        if (debut > 0)
            lecture.ligne(logique, debut);
        logique = std::move(physique);
        debut = numero;
    }
    // Checked before the last line is handed over, so that a line cut short by the failure is not
    // read as a whole one.
    if (enErreur())
        throw Erreur(LectureIcal::FichierIcal,
                     QStringLiteral("Lecture de « %1 » interrompue : %2").arg(chemin, raisonFichier(chemin, errno)));
    // The last line has none after it to push it out of the loop.
    if (debut > 0)
        lecture.ligne(logique, debut);
    lecture.finir(numero);
    // Copied only after finir: when the reading throws, the results of an earlier one stay as they
    // were.
    m_evenements = lecture.evenements;
    m_occurrences = lecture.occurrences;
    m_remarques = lecture.remarques;
}
