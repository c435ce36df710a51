// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/ecritureical.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libical/ical.h>

namespace EcritureIcal {

const QByteArray Entete = QByteArrayLiteral("BEGIN:VCALENDAR\r\n"
                                            "VERSION:2.0\r\n"
                                            "PRODID:-//Xol//Carnet de rendez-vous//FR\r\n"
                                            "CALSCALE:GREGORIAN\r\n");
const QByteArray Pied = QByteArrayLiteral("END:VCALENDAR\r\n");

namespace {

constexpr int LongueurLigne = 75;

// Folds the line that starts at debut: at most 75 octets a line, never inside
// a UTF-8 character; each following line starts with a blank.
void plier(QByteArray &tampon, qsizetype debut)
{
    if (tampon.size() - debut <= LongueurLigne)
        return;
    // Rare enough (long titles and remarks) to fold on a copy.
    QByteArray ligne = tampon.mid(debut);
    tampon.truncate(debut);
    qsizetype i = 0;
    int place = LongueurLigne;
    while (ligne.size() - i > place) {
        qsizetype coupe = i + place;
        while (coupe > i && (uchar(ligne[coupe]) & 0xC0) == 0x80)
            --coupe;
        tampon.append(ligne.constData() + i, coupe - i);
        tampon.append("\r\n ", 3);
        i = coupe;
        place = LongueurLigne - 1;  // the blank that starts the line
    }
    tampon.append(ligne.constData() + i, ligne.size() - i);
}

void ajouterBrut(QByteArray &tampon, const char *nom, const char *valeur)
{
    tampon.append(nom);
    tampon.append(':');
    tampon.append(valeur);
    tampon.append("\r\n", 2);
}

} // namespace

void ajouterLigne(QByteArray &tampon, const QByteArray &ligne)
{
    const qsizetype debut = tampon.size();
    tampon.append(ligne);
    plier(tampon, debut);
    tampon.append("\r\n", 2);
}

void ajouterPropriete(QByteArray &tampon, const char *nom, const char *texte, Retours retours)
{
    ajouterPropriete(tampon, nom, texte, qsizetype(std::strlen(texte)), retours);
}

void ajouterPropriete(QByteArray &tampon, const char *nom, const char *texte, qsizetype longueur, Retours retours)
{
    const qsizetype debut = tampon.size();
    tampon.append(nom);
    tampon.append(':');
    // The runs of plain characters in one piece: half a million events a purge.
    const char *fin = texte + longueur;
    const char *run = texte;
    for (const char *p = texte; p < fin; ++p) {
        const char c = *p;
        if (c != '\\' && c != ';' && c != ',' && c != '\n' && c != '\r' && (uchar(c) >= 0x20 || c == '\t')
            && c != 0x7f)
            continue;
        tampon.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '\\': tampon.append("\\\\", 2); break;
        case ';': tampon.append("\\;", 2); break;
        case ',': tampon.append("\\,", 2); break;
        case '\n': tampon.append("\\n", 2); break;
        case '\r':
            if (retours == Retours::Exacts)
                tampon.append("\\r", 2);
            else if (p + 1 == fin || p[1] != '\n')  // a CR LF line break is one break; a lone CR is one too
                tampon.append("\\n", 2);
            break;
        default:
            break;  // a control character, which no text value may hold: dropped
        }
    }
    tampon.append(run, fin - run);
    plier(tampon, debut);
    tampon.append("\r\n", 2);
}

bool estUtc(const char *fuseau)
{
    return std::strcmp(fuseau, "UTC") == 0 || std::strcmp(fuseau, "Etc/UTC") == 0 || std::strcmp(fuseau, "GMT") == 0
           || std::strcmp(fuseau, "Etc/GMT") == 0;
}

QByteArray fuseauMachine()
{
    // Read once: every appointment of an export asks.
    static const QByteArray fuseau = [] {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (estUtc(id.constData()) || id == "Etc/Universal" || id == "Universal" || id == "Zulu")
            return QByteArray("UTC");
        return QTimeZone::isTimeZoneIdAvailable(id) && icaltimezone_get_builtin_timezone(id.constData()) ? id
                                                                                                          : QByteArray();
    }();
    return fuseau;
}

QByteArray texteDuree(int minutes, bool journee)
{
    minutes = std::max(minutes, 0);
    if (journee)  // a day-long event lasts its day at least
        return "P" + QByteArray::number(std::max(1, minutes / 1440)) + "D";
    if (minutes == 0)
        return "PT0S";
    QByteArray texte = "PT";
    if (minutes >= 60)
        texte += QByteArray::number(minutes / 60) + "H";
    if (minutes % 60)
        texte += QByteArray::number(minutes % 60) + "M";
    return texte;
}

QByteArray estampilleMaintenant()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

namespace {

// What a repeating appointment's VEVENT adds, from its series: the series'
// own event has its rule, an occurrence changed alone its moment by it; both
// name the series' zone.
struct Repetee {
    QByteArray fuseau;  // empty: floating
    const Repetition::Regle *regle = nullptr;
    const QByteArray *occurrence = nullptr;
};

// A moment by a series' rule: a day alone, or a wall time of its zone.
// UTC is no TZID: iCalendar writes its times ending in Z.
void ajouterMoment(QByteArray &tampon, const char *nom, const QByteArray &valeur, const Repetee &repetee)
{
    QByteArray ligne = nom;
    if (valeur.size() == 8)
        ligne += ";VALUE=DATE";
    else if (!repetee.fuseau.isEmpty() && estUtc(repetee.fuseau.constData()) && !valeur.endsWith('Z'))
        return ajouterBrut(tampon, ligne.constData(), (valeur + 'Z').constData());
    else if (!repetee.fuseau.isEmpty() && !valeur.endsWith('Z'))
        ligne += QByteArray(";TZID=") + repetee.fuseau;
    ajouterBrut(tampon, ligne.constData(), valeur.constData());
}

int chiffres(const char *t, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

// The book's wall time "YYYYMMDDTHHMMSS" (digits checked by its table), read
// by hand: an export of a million asks.
QDateTime momentLocal(const char *debut)
{
    return QDateTime(QDate(chiffres(debut, 4), chiffres(debut + 4, 2), chiffres(debut + 6, 2)),
                     QTime(chiffres(debut + 9, 2), chiffres(debut + 11, 2), chiffres(debut + 13, 2)));
}

// A plain appointment's start, a wall time of the machine (debut), in the
// zone its row names: none, the machine's (a TZID, never floating); empty,
// floating as it came; UTC ending in Z; any other zone the system knows, its
// own wall time. A zone it does not know (its rules are the kept event's):
// the moment in UTC.
void ajouterDebutSeul(QByteArray &tampon, const char *debut, const char *fuseau, Retours retours)
{
    const QByteArray zone = retours == Retours::Exacts ? QByteArray() : fuseau ? QByteArray(fuseau) : fuseauMachine();
    if (zone.isEmpty())
        return ajouterBrut(tampon, "DTSTART", debut);
    if (!fuseau && !estUtc(zone.constData()))
        return ajouterBrut(tampon, (QByteArray("DTSTART;TZID=") + zone).constData(), debut);
    // The book's time on a machine in UTC: that time, in UTC, as it stands.
    if (!fuseau) {
        char utc[17];
        std::memcpy(utc, debut, 15);
        utc[15] = 'Z';
        utc[16] = 0;
        return ajouterBrut(tampon, "DTSTART", utc);
    }
    const QTimeZone qt = !estUtc(zone.constData()) && QTimeZone::isTimeZoneIdAvailable(zone) ? QTimeZone(zone)
                                                                                           : QTimeZone();
    if (!qt.isValid())
        return ajouterBrut(tampon, "DTSTART",
                           momentLocal(debut).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1().constData());
    ajouterBrut(tampon, (QByteArray("DTSTART;TZID=") + zone).constData(),
                momentLocal(debut).toTimeZone(qt).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1().constData());
}

// DTSTART from the book's YYYY-MM-DD and HH:MM:SS (checked by its table).
void ajouterDebut(QByteArray &tampon, const Textes &t, const Repetee *repetee, Retours retours)
{
    char debut[16] = {t.date[0], t.date[1], t.date[2], t.date[3], t.date[5], t.date[6], t.date[8], t.date[9]};
    if (!t.heure || std::strlen(t.heure) < 8)
        return ajouterBrut(tampon, "DTSTART;VALUE=DATE", debut);
    const char heure[] = {'T', t.heure[0], t.heure[1], t.heure[3], t.heure[4], t.heure[6], t.heure[7], 0};
    std::memcpy(debut + 8, heure, sizeof heure);
    // A series' first occurrence in its own zone; a changed occurrence of
    // a zoned series in UTC (a reader matches it to its series' moments
    // only when both are fixed moments).
    if (repetee && repetee->regle && !repetee->fuseau.isEmpty()) {
        ajouterMoment(tampon, "DTSTART", debut, *repetee);
    } else if (repetee && repetee->occurrence && !repetee->fuseau.isEmpty()) {
        ajouterBrut(tampon, "DTSTART",
                    momentLocal(debut).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1().constData());
    } else if (repetee) {
        ajouterBrut(tampon, "DTSTART", debut);
    } else {
        ajouterDebutSeul(tampon, debut, t.fuseau, retours);
    }
}

// Its length: a day-long event in days, any other in hours and minutes.
void ajouterDuree(QByteArray &tampon, const Textes &t)
{
    tampon.append("DURATION:");
    tampon.append(texteDuree(t.duree ? std::atoi(t.duree) : RendezVous::DureeDefaut, !t.heure || !*t.heure));
    tampon.append("\r\n", 2);
}

void ajouterRegle(QByteArray &tampon, const Repetee &repetee)
{
    const Repetition::Regle &regle = *repetee.regle;
    ajouterBrut(tampon, "RRULE", regle.rrule.constData());
    for (const QByteArray &exclue : regle.exdates)
        ajouterMoment(tampon, "EXDATE", exclue, repetee);
    // As the book keeps them, one text: no days, no RDATE.
    const QByteArray ajouts = regle.rdates.join(',');
    if (!ajouts.isEmpty())
        for (const QByteArray &ajout : ajouts.split(','))
            ajouterMoment(tampon, "RDATE", ajout, repetee);
}

// A reader drops the blanks around a value (libical does, as iCalendar
// allows): the text goes without them, and X-XOL-BLANCS says how many
// there were before and after ("X-XOL-TELEPHONE=1/0" for the entry
// window's blank telephone). An empty text is named in X-XOL-VIDES.
struct Bords {
    QByteArray vides;
    QByteArray blancs;
};

void ajouterTexte(QByteArray &tampon, const char *nom, const char *valeur, Retours retours, Bords &bords)
{
    if (!valeur)
        return;
    const qsizetype longueur = qsizetype(std::strlen(valeur));
    qsizetype avant = 0, apres = 0;
    while (avant < longueur && valeur[avant] == ' ')
        ++avant;
    while (apres < longueur - avant && valeur[longueur - 1 - apres] == ' ')
        ++apres;
    if (avant + apres > 0) {
        if (!bords.blancs.isEmpty())
            bords.blancs += ',';
        bords.blancs += QByteArray(nom) + '=' + QByteArray::number(avant) + '/' + QByteArray::number(apres);
    }
    if (avant + apres < longueur) {
        ajouterPropriete(tampon, nom, valeur + avant, longueur - avant - apres, retours);
    } else {
        if (!bords.vides.isEmpty())
            bords.vides += ',';
        bords.vides += nom;
    }
}

void ajouterTextes(QByteArray &tampon, const Textes &t, Retours retours)
{
    Bords bords;
    ajouterTexte(tampon, "SUMMARY", t.libelle, retours, bords);
    ajouterTexte(tampon, "LOCATION", t.lieu, retours, bords);
    ajouterTexte(tampon, "DESCRIPTION", t.remarque, retours, bords);
    ajouterTexte(tampon, "X-XOL-TELEPHONE", t.telephone, retours, bords);
    if (!bords.vides.isEmpty())
        ajouterBrut(tampon, "X-XOL-VIDES", bords.vides.constData());
    if (!bords.blancs.isEmpty())
        ajouterBrut(tampon, "X-XOL-BLANCS", bords.blancs.constData());
}

void ajouterVevent(QByteArray &tampon, const Textes &t, const QByteArray &estampille, Retours retours,
                   const Repetee *repetee)
{
    tampon.append("BEGIN:VEVENT\r\n");
    if (t.uid)
        ajouterPropriete(tampon, "UID", t.uid, retours);
    ajouterBrut(tampon, "DTSTAMP", estampille.constData());
    if (repetee && repetee->occurrence)
        ajouterMoment(tampon, "RECURRENCE-ID", *repetee->occurrence, *repetee);
    ajouterDebut(tampon, t, repetee, retours);
    ajouterDuree(tampon, t);
    if (repetee && repetee->regle)
        ajouterRegle(tampon, *repetee);
    ajouterTextes(tampon, t, retours);
    tampon.append("END:VEVENT\r\n");
}

} // namespace

QByteArray fuseauSerie(const Serie &serie, Retours retours)
{
    // A series of the book's own time: the machine's wall clock, named.
    if (serie.regle.fuseau.isEmpty())
        return retours == Retours::Exacts ? QByteArray() : fuseauMachine();
    return serie.regle.fuseau.toUtf8();
}

void ajouterEvenement(QByteArray &tampon, const Textes &t, const QByteArray &estampille, Retours retours)
{
    ajouterVevent(tampon, t, estampille, retours, nullptr);
}

void ajouterSerie(QByteArray &tampon, const Textes &t, const QByteArray &estampille, const Serie &serie,
                  Retours retours)
{
    const Repetee repetee{fuseauSerie(serie, retours), &serie.regle, nullptr};
    ajouterVevent(tampon, t, estampille, retours, &repetee);
}

void ajouterChangee(QByteArray &tampon, const Textes &t, const QByteArray &estampille, const Serie &serie,
                    const QByteArray &occurrence, Retours retours)
{
    const Repetee repetee{fuseauSerie(serie, retours), nullptr, &occurrence};
    ajouterVevent(tampon, t, estampille, retours, &repetee);
}

} // namespace EcritureIcal
