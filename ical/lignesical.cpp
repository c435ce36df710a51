// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of an iCalendar file being read: folded lines joined, each one
// checked and given to libical's parser, each component it makes taken.
#include "ical/lectureencours.h"
#include "store/raisonsysteme.h"

#include <cerrno>
#include <QFileDevice>

namespace LectureInterne {

Erreur erreurLigne(int ligne, const QString &texte)
{
    return Erreur(LectureIcal::FichierIcal, QStringLiteral("Ligne %1 : %2").arg(ligne).arg(texte));
}

QString extrait(const QByteArray &ligne)
{
    const QString texte = QString::fromUtf8(ligne);
    return texte.size() > 60 ? texte.left(60) + QStringLiteral("…") : texte;
}

QString texteDe(const char *texte)
{
    return texte ? QString::fromUtf8(texte) : QString();
}

namespace {

// Where the value of a content line begins (its ':' outside quoted parameter
// values), or -1 when the line is no "NAME[;PARAM=...]:value".
qsizetype deuxPoints(const QByteArray &ligne, qsizetype *finNom)
{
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
    bool guillemets = false;
    for (; i < n; ++i) {
        if (ligne[i] == '"')
            guillemets = !guillemets;
        else if (ligne[i] == ':' && !guillemets)
            return i;
    }
    return -1;
}

// The properties of an event that make its appointment, or that Xol writes.
bool luParXol(const QByteArray &nom)
{
    static const QSet<QByteArray> noms{"DTSTART", "DTEND",   "DURATION", "RRULE",       "EXDATE",  "RDATE",
                                       "UID",     "DTSTAMP", "SUMMARY",  "RECURRENCE-ID", "LOCATION", "DESCRIPTION"};
    return noms.contains(nom) || nom.startsWith("X-XOL-");
}

} // namespace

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
    const QByteArray nom = ligne.left(finNom).toUpper();
    const bool debut = nom == "BEGIN";
    const bool fin = nom == "END";
    const QByteArray quoi = debut || fin ? ligne.mid(valeur + 1).trimmed().toUpper() : QByteArray();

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
    if (fin && quoi != m_ouverts.last())
        throw erreurLigne(numero, QStringLiteral("END:%1 ne ferme pas BEGIN:%2.")
                                      .arg(QString::fromUtf8(quoi), QString::fromUtf8(m_ouverts.last())));
    if (m_ouverts.size() == 1) {
        // The calendar's own properties (VERSION, PRODID, METHOD) say nothing of an appointment.
        if (fin)
            m_ouverts.removeLast();
        else if (debut) {
            m_ouverts.append(quoi);
            m_debutComposant = numero;
            m_texte = ligne + "\r\n";
            m_texteTropLong = false;
            m_etrangere = false;
            donner(ligne);
        }
        return;
    }
    garderLigne(ligne);
    // A property of an event that Xol does not read (an attendee, another
    // program's own): kept in the event's text alone, never parsed.
    if (!debut && !fin && m_ouverts.size() == 2 && m_ouverts.last() == "VEVENT" && !luParXol(nom)) {
        m_etrangere = true;
        return;
    }
    if (debut)
        m_ouverts.append(quoi);
    else if (fin)
        m_ouverts.removeLast();
    if (donnerUneParUne(ligne, nom, valeur))
        return;
    icalcomponent *fait = donner(ligne);
    if (m_ouverts.size() == 1) {
        if (!fait)
            throw erreurLigne(numero, QStringLiteral("composant %1 illisible.").arg(QString::fromUtf8(quoi)));
        composant(Composant(fait));
    }
}

void LectureEnCours::garderLigne(const QByteArray &ligne)
{
    if (!m_texteTropLong && m_texte.size() + ligne.size() + 2 > LectureIcal::TexteGardeMaximum) {
        m_texteTropLong = true;
        m_texte.clear();
    }
    if (!m_texteTropLong) {
        m_texte += ligne;
        m_texte += "\r\n";
    }
}

icalcomponent *LectureEnCours::donner(QByteArray &ligne)
{
    return icalparser_add_line(m_parseur.get(), ligne.data());
}

bool LectureEnCours::donnerUneParUne(const QByteArray &ligne, const QByteArray &nom, qsizetype valeur)
{
    if ((nom != "EXDATE" && nom != "RDATE") || ligne.indexOf(',', valeur) < 0)
        return false;
    // libical keeps 500 values of one line and drops the rest in silence:
    // it is given one line a value (a value holds no comma).
    const QByteArray tete = ligne.left(valeur + 1);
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
        const QByteArray nom = icalproperty_get_tzid(tzid);
        verifierZone(c.get(), nom);
        std::shared_ptr<icaltimezone> zone(icaltimezone_new(), LibererZone());
        if (!icaltimezone_set_component(zone.get(), c.get()))
            throw erreurLigne(m_debutComposant, QStringLiteral("VTIMEZONE illisible."));
        c.release();  // the zone owns it now
        m_zones.insert(nom, zone);
        m_textesZones.insert(nom, m_texteTropLong ? QByteArray() : m_texte);
        break;
    }
    case ICAL_VEVENT_COMPONENT:
        ++evenements;
        // An event inside an event is no appointment of its own: said, not lost in silence.
        m_imbriques += icalcomponent_count_components(c.get(), ICAL_VEVENT_COMPONENT);
        evenement(c.get());
        break;
    default:
        ++m_ignores[icalcomponent_kind_to_string(icalcomponent_isa(c.get()))];
        break;
    }
}

} // namespace LectureInterne

void LectureIcal::lire(QIODevice &fichier, const QString &chemin, const Recepteur &recevoir)
{
    // A read error shows only on a file; a buffer in memory has none.
    auto *disque = qobject_cast<QFileDevice *>(&fichier);
    const auto enErreur = [disque] { return disque && disque->error() != QFileDevice::NoError; };
    LectureInterne::LectureEnCours lecture(m_fin, m_aujourdhui, recevoir, m_series);
    // Folded lines are joined here, so that an error names the line where its
    // property begins.
    QByteArray logique;
    int debut = 0;
    int numero = 0;
    while (!fichier.atEnd()) {
        QByteArray physique = fichier.readLine();
        if (physique.isEmpty() && enErreur())
            break;
        ++numero;
        if (physique.endsWith('\n'))
            physique.chop(1);
        if (physique.endsWith('\r'))
            physique.chop(1);
        if (numero == 1 && physique.startsWith("\xEF\xBB\xBF"))
            physique.remove(0, 3);
        if (debut > 0 && !physique.isEmpty() && (physique[0] == ' ' || physique[0] == '\t')) {
            logique.append(physique.constData() + 1, physique.size() - 1);
            continue;
        }
        if (debut > 0)
            lecture.ligne(logique, debut);
        logique = std::move(physique);
        debut = numero;
    }
    if (enErreur())
        throw Erreur(LectureIcal::FichierIcal,
                     QStringLiteral("Lecture de « %1 » interrompue : %2").arg(chemin, raisonFichier(chemin, errno)));
    if (debut > 0)
        lecture.ligne(logique, debut);
    lecture.finir(numero);
    m_evenements = lecture.evenements;
    m_occurrences = lecture.occurrences;
    m_remarques = lecture.remarques;
}
