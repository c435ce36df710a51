// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/origineical.h"

#include "ical/ecritureical.h"
#include "store/connexion.h"
#include "store/erreurssqlite.h"
#include "store/rendezvous.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace OrigineIcal {

namespace {

// A null pointer becomes a null array and an empty string an empty, non-null one. empreinte()
// hashes the two differently, so losing the distinction here would hide a field going from no
// value to an empty value.
QByteArray texte(const char *t)
{
    return t ? QByteArray(t) : QByteArray();
}

// FNV-1a, 64 bits: stable from one build to the next, as a stored value must be.
quint64 empreinte(const QByteArray &valeur)
{
    quint64 h = 14695981039346656037ULL;
    const auto ajouter = [&h](uchar c) {
        h ^= c;
        h *= 1099511628211ULL;
    };
    // The leading byte tells null from empty: a null array hashes the single byte 0, an empty one
    // the single byte 1. Without it both would give the bare starting value of h.
    ajouter(valeur.isNull() ? 0 : 1);
    for (const char c : valeur)
        ajouter(uchar(c));
    return h;
}

// One content line cut at its name and at its value (the ':' outside quoted
// parameter values).
struct Ligne {
    QByteArray nom;       // upper case
    QByteArray tete;      // the name and its parameters, as written
    QByteArray valeur;
    QList<QByteArray> parametres;  // their names, upper case

    // DTSTART;TZID="Europe/Paris":20240105T090000 gives nom DTSTART, tete everything before the
    // last ':', valeur 20240105T090000 and parametres holding TZID. A line without ':' is all
    // tete, with an empty valeur.
    explicit Ligne(const QByteArray &ligne)
    {
        qsizetype i = 0;
        while (i < ligne.size() && ligne[i] != ';' && ligne[i] != ':')
            ++i;
        nom = ligne.left(i).toUpper();
        bool guillemets = false;
        qsizetype deuxPoints = ligne.size();
        qsizetype debutParametre = -1;
        for (qsizetype j = i; j < ligne.size(); ++j) {
            const char c = ligne[j];
            if (c == '"') {
                guillemets = !guillemets;
            } else if (!guillemets && c == ';') {
                debutParametre = j + 1;
            } else if (!guillemets && c == '=' && debutParametre >= 0) {
                parametres << ligne.mid(debutParametre, j - debutParametre).toUpper();
                // Cleared until the next ';', so that a second '=' inside a parameter's value is
                // not read as the end of another name.
                debutParametre = -1;
            } else if (!guillemets && c == ':') {
                deuxPoints = j;
                break;
            }
        }
        tete = ligne.left(deuxPoints);
        valeur = ligne.mid(deuxPoints + 1);
    }
};

QList<QByteArray> lignesDe(QByteArray texte)
{
    // Folded lines are joined before the split, or a continuation would pass for a line of its
    // own. The fold's CRLF goes together with the one space or tab after it.
    texte.replace("\r\n ", "").replace("\r\n\t", "");
    QList<QByteArray> lignes = texte.split('\n');
    for (QByteArray &l : lignes)
        if (l.endsWith('\r'))
            l.chop(1);
    // A text ending in a newline leaves an empty last piece after the split; written back, it
    // would be a blank line.
    while (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

// The properties of the VEVENT itself (not of its alarms) among lines.
QList<QByteArray> proprietes(const QList<QByteArray> &lignes)
{
    QList<QByteArray> dedans;
    // Depth 1 is inside the first BEGIN, so the lines must start at BEGIN:VEVENT. An alarm's lines
    // are at depth 2 and are left out.
    int profondeur = 0;
    for (const QByteArray &l : lignes) {
        const Ligne ligne(l);
        if (ligne.nom == "BEGIN")
            ++profondeur;
        else if (ligne.nom == "END")
            --profondeur;
        else if (profondeur == 1)
            dedans << l;
    }
    return dedans;
}

// The end of a start line's value, duree minutes on, written as it is.
QByteArray finDe(const Ligne &debut, int duree, const QByteArray &fuseau)
{
    const QByteArray &v = debut.valeur;
    // Eight characters are a date alone: the length counts in whole days, the remainder dropped.
    // 20240105 with 2880 minutes gives 20240107.
    if (v.size() == 8) {
        const QDate jour = QDate::fromString(QString::fromLatin1(v), QStringLiteral("yyyyMMdd"));
        return jour.addDays(duree / 1440).toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    const bool utc = v.endsWith('Z');
    const QDateTime mur = QDateTime::fromString(QString::fromLatin1(v.left(15)), QStringLiteral("yyyyMMdd'T'HHmmss"));
    // The zone comes from fuseau, not from the TZID text, which may be a name Qt does not know.
    // UTC has no clock changes, so a floating time computed in it simply moves by that many
    // minutes.
    const QTimeZone zone = utc ? QTimeZone::utc()
                           : !fuseau.isEmpty() && debut.parametres.contains("TZID") && QTimeZone::isTimeZoneIdAvailable(fuseau)
                               ? QTimeZone(fuseau)
                               : QTimeZone::utc();  // floating: wall-clock minutes
    // The minutes are added to the moment, not to the clock's reading, so an end beyond a clock
    // change comes out right: 20240331T013000 in Europe/Paris plus 60 minutes gives
    // 20240331T033000.
    const QDateTime fin = QDateTime(mur.date(), mur.time(), zone).addSecs(qint64(duree) * 60).toTimeZone(zone);
    return fin.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + (utc ? "Z" : "");
}

// The TZID parameters' values of an event's lines, each once.
QList<QByteArray> fuseauxNommes(const QByteArray &evenement)
{
    QList<QByteArray> noms;
    for (const QByteArray &l : lignesDe(evenement)) {
        const Ligne ligne(l);
        if (!ligne.parametres.contains("TZID"))
            continue;
        // Parameter names may come in any case, so the search runs on an upper-cased copy. The
        // copy has the same length, so the position holds in tete, from which the name is cut with
        // its case kept.
        const qsizetype i = ligne.tete.toUpper().indexOf(";TZID=");
        qsizetype fin = i + 6;
        const bool guillemets = fin < ligne.tete.size() && ligne.tete[fin] == '"';
        const qsizetype debut = guillemets ? fin + 1 : fin;
        fin = guillemets ? ligne.tete.indexOf('"', debut) : ligne.tete.indexOf(';', debut);
        // An unquoted TZID that is the last parameter has no ';' after it: the length -1 then
        // takes the rest of the head.
        const QByteArray nom = ligne.tete.mid(debut, fin < 0 ? -1 : fin - debut);
        if (!nom.isEmpty() && !noms.contains(nom))
            noms << nom;
    }
    return noms;
}

// What the book owns of each property, and whether it changed.
struct Changements {
    bool champ[NbChamps] = {};

    bool textes() const { return champ[Libelle] || champ[Lieu] || champ[Telephone] || champ[Remarque]; }
    // Decides whether SEQUENCE goes up. A change in the four texts alone leaves the number as it
    // was.
    bool significatif() const { return champ[Debut] || champ[Duree] || champ[Regle] || champ[Exclues]; }
    // Says whether a property must be written from the book, by the fields it is made from. A name
    // not listed here counts as unchanged, which is what lets foreign properties through as they
    // came.
    bool change(const QByteArray &nom) const
    {
        if (nom == "DTSTART")
            return champ[Debut];
        // The end hangs on both fields: an event moved by an hour with the same length still needs
        // a new DTEND, whereas its DURATION would stay.
        if (nom == "DTEND")
            return champ[Debut] || champ[Duree];
        if (nom == "DURATION")
            return champ[Duree];
        if (nom == "SUMMARY")
            return champ[Libelle];
        if (nom == "LOCATION")
            return champ[Lieu];
        if (nom == "DESCRIPTION")
            return champ[Remarque];
        if (nom == "X-XOL-TELEPHONE")
            return champ[Telephone];
        if (nom == "X-XOL-VIDES" || nom == "X-XOL-BLANCS")
            return textes();
        if (nom == "RRULE" || nom == "RDATE")
            return champ[Regle];
        if (nom == "EXDATE")
            return champ[Exclues];
        return false;
    }
};

// One VEVENT written again, line by line.
class Reecriture
{
public:
    // origine: the event's own properties as it came; xol: those Xol writes of the row now.
    Reecriture(const Changements &changements, const QList<QByteArray> &origine, const QList<QByteArray> &xol,
               const Valeurs &actuelles, const QByteArray &fuseau, const QByteArray &estampille)
        : m_changements(changements), m_xol(xol), m_actuelles(actuelles), m_fuseau(fuseau), m_estampille(estampille)
    {
        // Read in full before any line is rewritten: DTEND may need a start that comes after it,
        // and finir() must know which properties the event already has.
        for (const QByteArray &l : origine) {
            const Ligne ligne(l);
            m_vus.insert(ligne.nom);
            if (ligne.nom == "DTSTART")
                m_origineDebut = l;
        }
    }

    // Takes the event's lines one at a time, in order, from BEGIN:VEVENT to END:VEVENT; the depth,
    // the start and the properties done carry over from one call to the next.
    void ligne(const QByteArray &texte, QByteArray &sortie)
    {
        const Ligne l(texte);
        if (l.nom == "BEGIN" || l.nom == "END") {
            m_profondeur += l.nom == "BEGIN" ? 1 : -1;
            // The depth falls to 0 at END:VEVENT, so the missing properties are added just before
            // that line, still inside the event.
            if (l.nom == "END" && m_profondeur == 0)
                finir(sortie);
            return EcritureIcal::ajouterLigne(sortie, texte);
        }
        // Lines of a nested component are copied untouched; an alarm's DESCRIPTION must not take
        // the event's remark.
        if (m_profondeur != 1)
            return EcritureIcal::ajouterLigne(sortie, texte);
        if (l.nom == "DTSTAMP")
            return EcritureIcal::ajouterLigne(sortie, "DTSTAMP:" + m_estampille);
        if (l.nom == "LAST-MODIFIED") {
            m_modifieVu = true;
            return EcritureIcal::ajouterLigne(sortie, "LAST-MODIFIED:" + m_estampille);
        }
        if (l.nom == "SEQUENCE") {
            m_sequenceVue = true;
            if (!m_changements.significatif())
                return EcritureIcal::ajouterLigne(sortie, texte);
            // SEQUENCE:3 becomes SEQUENCE:4. A value that does not start with a number reads as 0
            // and gives 1.
            return EcritureIcal::ajouterLigne(sortie, l.tete + ':' + QByteArray::number(std::atoi(l.valeur) + 1));
        }
        if (!m_changements.change(l.nom))
            return EcritureIcal::ajouterLigne(sortie, texte);
        // A property of several lines (EXDATE, RDATE) written whole at its first.
        if (m_faites.contains(l.nom))
            return;
        // Marked even when remplacer() writes nothing, so later lines of the same property are
        // dropped and finir() does not add it again.
        m_faites.insert(l.nom);
        remplacer(l, sortie);
    }

private:
    QList<QByteArray> deXol(const QByteArray &nom) const
    {
        QList<QByteArray> lignes;
        for (const QByteArray &l : m_xol)
            if (Ligne(l).nom == nom)
                lignes << l;
        return lignes;
    }

    // The start as the book has it now, in the parameters it came with when
    // they say the same (its TZID may be a Windows name for the same zone).
    QByteArray debut(const Ligne &origine) const
    {
        // Returns a whole content line, or nothing when Xol's event has no start. The cases go
        // from the most particular to the general: a day-long event, a change between UTC and zone
        // time, then the parameters compared.
        const QList<QByteArray> lignes = deXol("DTSTART");
        if (lignes.isEmpty())
            return {};
        const Ligne xol(lignes.first());
        // A day-long event moved: a day still (the book keeps it at midnight).
        if (origine.valeur.size() == 8 && xol.valeur.size() >= 15 && xol.valeur.mid(8, 7) == "T000000")
            return origine.tete + ':' + xol.valeur.left(8);
        // The same moment in the form it came in: a zone's wall time, or UTC.
        const QTimeZone zone = !m_fuseau.isEmpty() && QTimeZone::isTimeZoneIdAvailable(m_fuseau) ? QTimeZone(m_fuseau)
                                                                                               : QTimeZone();
        const bool origineUtc = origine.valeur.endsWith('Z'), xolUtc = xol.valeur.endsWith('Z');
        // Applies when just one of the two starts is in UTC. With the zone Europe/Paris, an event
        // that came as 20240105T080000Z and is now at 20240105T100000 local is written
        // 20240105T090000Z. Going the other way needs a known zone and a TZID in the original head
        // to carry the wall time.
        if (xol.valeur.size() >= 15 && origine.valeur.size() >= 15 && origineUtc != xolUtc
            && (origineUtc || (zone.isValid() && origine.parametres.contains("TZID")))) {
            const QDateTime mur = QDateTime::fromString(QString::fromLatin1(xol.valeur.left(15)),
                                                        QStringLiteral("yyyyMMdd'T'HHmmss"));
            const QDateTime moment = xolUtc ? QDateTime(mur.date(), mur.time(), QTimeZone::utc())
                                     : zone.isValid() && xol.parametres.contains("TZID")
                                         ? QDateTime(mur.date(), mur.time(), zone)
                                         : QDateTime(mur.date(), mur.time(), Qt::LocalTime);
            const QByteArray valeur =
                origineUtc ? moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                           : moment.toTimeZone(zone).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
            return origine.tete + ':' + valeur;
        }
        // The names are sorted because parameters may come in any order. With the same names on
        // both sides the original head takes the new value; otherwise Xol's line is used whole,
        // since the old head may not describe the new value.
        QList<QByteArray> a = origine.parametres, b = xol.parametres;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b ? origine.tete + ':' + xol.valeur : lignes.first();
    }

    void remplacer(const Ligne &l, QByteArray &sortie)
    {
        if (l.nom == "DTSTART") {
            m_debut = debut(l);
            if (!m_debut.isEmpty())
                EcritureIcal::ajouterLigne(sortie, m_debut);
        } else if (l.nom == "DTEND") {
            // Still empty when DTEND comes before DTSTART, or when the length alone changed and
            // DTSTART was copied without passing through here. The start is then worked out from
            // the line kept by the constructor.
            if (m_debut.isEmpty())
                m_debut = debut(Ligne(m_origineDebut));
            const Ligne d(m_debut);
            // The end takes the start's parameters in place of its own, so both are in the same
            // form. DTSTART;TZID=Europe/Paris:20240105T090000 with 90 minutes gives
            // DTEND;TZID=Europe/Paris:20240105T103000.
            const QByteArray tete = d.tete.mid(d.nom.size());
            EcritureIcal::ajouterLigne(sortie, "DTEND" + tete + ':' + finDe(d, m_actuelles[Duree].toInt(), m_fuseau));
        } else if (l.nom == "SUMMARY" || l.nom == "LOCATION" || l.nom == "DESCRIPTION" || l.nom == "X-XOL-TELEPHONE"
                   || l.nom == "RRULE") {
            // A text keeps its parameters (LANGUAGE, ALTREP...); none left: the property goes.
            const QList<QByteArray> lignes = deXol(l.nom);
            if (!lignes.isEmpty())
                EcritureIcal::ajouterLigne(sortie, l.tete + ':' + Ligne(lignes.first()).valeur);
        } else {
            // These properties take Xol's lines whole, as many as there are: EXDATE may have
            // several. With none, the property disappears from the event.
            for (const QByteArray &x : deXol(l.nom))
                EcritureIcal::ajouterLigne(sortie, x);
        }
    }

    // What the book has now and the event had not: added at its end.
    void finir(QByteArray &sortie)
    {
        // A property is added when its field changed and the event had no such line. An event that
        // came without LOCATION gets one once the book's place changes, but an unchanged field
        // adds nothing.
        for (const QByteArray &x : m_xol) {
            const Ligne l(x);
            // An end the event gives as DTEND is never given twice.
            if (l.nom == "DTSTART" || l.nom == "DTEND" || l.nom == "DTSTAMP" || m_faites.contains(l.nom)
                || !m_changements.change(l.nom) || m_vus.contains(l.nom) || (l.nom == "DURATION" && m_vus.contains("DTEND")))
                continue;
            EcritureIcal::ajouterLigne(sortie, x);
        }
        if (!m_modifieVu)
            EcritureIcal::ajouterLigne(sortie, "LAST-MODIFIED:" + m_estampille);
        if (!m_sequenceVue && m_changements.significatif())
            EcritureIcal::ajouterLigne(sortie, "SEQUENCE:1");
    }

    // These three are references: the objects given to the constructor must live as long as this
    // one. The original properties are read in the constructor and not kept, so a temporary will
    // do for them.
    const Changements &m_changements;
    const QList<QByteArray> &m_xol;
    const Valeurs &m_actuelles;
    QByteArray m_fuseau;
    QByteArray m_estampille;
    int m_profondeur = 0;
    bool m_modifieVu = false;
    bool m_sequenceVue = false;
    QByteArray m_debut;
    QSet<QByteArray> m_faites;
    QByteArray m_origineDebut;  // the start as it came, for an end that comes before it
    QSet<QByteArray> m_vus;     // the properties the event has
};

} // namespace

Valeurs valeurs(const TextesRendezVous &t, const Repetition::Regle *regle)
{
    Valeurs v;
    // Day, time and zone share one field, so a change in any of them marks the start as changed. A
    // null zone is written as the byte 1, to differ from an empty one.
    v[Debut] = texte(t.date) + 'T' + texte(t.heure) + '|' + (t.fuseau ? QByteArray(t.fuseau) : QByteArray("\x01"));
    // A row without a length counts as having the default one, so that storing the default
    // explicitly later is not seen as a change.
    v[Duree] = QByteArray::number(t.duree ? std::atoi(t.duree) : RendezVous::DureeDefaut);
    v[Libelle] = texte(t.libelle);
    v[Lieu] = texte(t.lieu);
    v[Telephone] = texte(t.telephone);
    v[Remarque] = texte(t.remarque);
    if (regle) {
        v[Regle] = regle->rrule + '|' + regle->rdates.join(',');
        QList<QByteArray> exclues = regle->exdates;
        // Sorted so that the same exclusions in another order give the same fingerprint. The
        // RDATEs above keep their order.
        std::sort(exclues.begin(), exclues.end());
        v[Exclues] = exclues.join(',');
        // Joining an empty list gives a null array; "" keeps a series without exclusions apart
        // from a row that has no rule, whose field stays null.
        if (v[Exclues].isNull())
            v[Exclues] = "";
    }
    return v;
}

Valeurs valeurs(const RendezVous &r)
{
    // As SQLite will hand them back: a null text is none, an empty one is "".
    const auto octets = [](const QString &s) {
        QByteArray b = s.toUtf8();
        return s.isNull() ? QByteArray() : b.isNull() ? QByteArray("") : b;
    };
    // t holds bare pointers into these arrays and the two below, so they must last until
    // valeurs(t) has copied their text.
    QByteArray champs[NbColonnes];
    for (int c = 0; c < NbColonnes; ++c)
        champs[c] = octets(r.texte(Colonne(c)));
    const QByteArray duree = QByteArray::number(r.duree);
    const QByteArray fuseau = octets(r.fuseau);
    TextesRendezVous t;
    const auto pointeur = [](const QByteArray &b) { return b.isNull() ? nullptr : b.constData(); };
    t.date = pointeur(champs[ColDate]);
    t.heure = pointeur(champs[ColHeure]);
    t.libelle = pointeur(champs[ColLibelle]);
    t.lieu = pointeur(champs[ColLieu]);
    t.telephone = pointeur(champs[ColTelephone]);
    t.remarque = pointeur(champs[ColRemarque]);
    t.duree = duree.constData();
    t.fuseau = pointeur(fuseau);
    return valeurs(t);
}

Valeurs valeurs(const Serie &serie)
{
    RendezVous premiere;
    premiere.jour = serie.regle.jour;
    premiere.heure = serie.regle.heure;
    serie.textes.mettreDans(premiere);
    premiere.duree = serie.duree;
    if (!serie.regle.fuseau.isEmpty())
        premiere.fuseau = serie.regle.fuseau;
    // Start, length and texts go through the same path as an ordinary row, so they are encoded
    // alike. That path knows no rule, so the last two fields are taken from a second call.
    Valeurs v = valeurs(premiere);
    const Valeurs regle = valeurs(TextesRendezVous(), &serie.regle);
    v[Regle] = regle[Regle];
    v[Exclues] = regle[Exclues];
    return v;
}

QByteArray renommer(const QByteArray &origine, const QString &ancien, const QString &uid)
{
    if (origine.isEmpty())
        return origine;
    QByteArray texte = origine;
    // The match runs from the newline before UID to the CRLF after it, so a UID that merely begins
    // with the old one is left alone: renaming abc does not touch abcd.
    texte.replace("\nUID:" + ancien.toUtf8() + "\r\n", "\nUID:" + uid.toUtf8() + "\r\n");
    return texte;
}

QByteArray empreintes(const Valeurs &valeurs)
{
    // Eight bytes a field in the order of Champ, 64 in all, and reecrire() finds a field at c * 8.
    // Reordering Champ would make stored blobs compare against the wrong fields.
    QByteArray blob;
    blob.reserve(NbChamps * 8);
    for (const QByteArray &v : valeurs) {
        const quint64 h = empreinte(v);
        blob.append(reinterpret_cast<const char *>(&h), sizeof h);
    }
    return blob;
}

// Cuts the text at its VEVENT, compares kept and current fingerprints to find which fields
// changed, then copies the event or passes it line by line through Reecriture.
Reecrit reecrire(const QByteArray &origine, const QByteArray &empreintesGardees, const Valeurs &actuelles,
                 const QByteArray &xol, const QByteArray &fuseau, const QByteArray &estampille)
{
    const QList<QByteArray> lignes = lignesDe(origine);
    qsizetype debutEvenement = 0;
    // Whatever comes before the first BEGIN:VEVENT goes to zones. Without a VEVENT the whole text
    // lands there and evenement stays empty.
    while (debutEvenement < lignes.size() && lignes[debutEvenement].toUpper() != "BEGIN:VEVENT")
        ++debutEvenement;
    Reecrit reecrit;
    for (qsizetype i = 0; i < debutEvenement; ++i)
        EcritureIcal::ajouterLigne(reecrit.zones, lignes[i]);

    Changements changements;
    const QByteArray maintenant = empreintes(actuelles);
    // Fingerprints of another size cannot be matched to the fields, so each field counts as
    // changed. The size is tested first, which also keeps memcmp within the kept blob.
    for (int c = 0; c < NbChamps; ++c)
        changements.champ[c] = empreintesGardees.size() != maintenant.size()
                               || std::memcmp(empreintesGardees.constData() + c * 8, maintenant.constData() + c * 8, 8) != 0;
    const bool rien = std::none_of(std::begin(changements.champ), std::end(changements.champ), [](bool b) { return b; });
    // With no change the event's lines go out with their values untouched, DTSTAMP and SEQUENCE
    // included.
    if (rien) {
        for (qsizetype i = debutEvenement; i < lignes.size(); ++i)
            EcritureIcal::ajouterLigne(reecrit.evenement, lignes[i]);
        reecrit.fuseaux = fuseauxNommes(reecrit.evenement);
        return reecrit;
    }
    const QList<QByteArray> lignesXol = proprietes(lignesDe(xol));
    Reecriture reecriture(changements, proprietes(lignes.mid(debutEvenement)), lignesXol, actuelles, fuseau,
                          estampille);
    for (qsizetype i = debutEvenement; i < lignes.size(); ++i)
        reecriture.ligne(lignes[i], reecrit.evenement);
    // Read from the rewritten event, not the original: a new DTSTART may name another zone than
    // the one that came.
    reecrit.fuseaux = fuseauxNommes(reecrit.evenement);
    return reecrit;
}

} // namespace OrigineIcal

namespace {

const QByteArray SqlGarder = "INSERT OR REPLACE INTO \"Événements d'origine\" (Uid, Occurrence, Texte, Empreintes) "
                             "VALUES (?, ?, ?, ?)";
// By Uid alone, so the event goes together with its changed occurrences.
const QByteArray SqlOublier = "DELETE FROM \"Événements d'origine\" WHERE Uid = ?";
const QByteArray SqlLire = "SELECT Texte, Empreintes FROM \"Événements d'origine\" WHERE Uid = ? AND Occurrence = ?";

} // namespace

OriginesCarnet::OriginesCarnet(const Connexion &connexion)
    : m_garder(connexion.brut(), SqlGarder), m_oublier(connexion.brut(), SqlOublier),
      m_lire(connexion.brut(), SqlLire)
{
}

void OriginesCarnet::garder(const QString &uid, const QByteArray &occurrence, const QByteArray &texte,
                            const OrigineIcal::Valeurs &ecrites)
{
    m_garder.lier(1, uid.toUtf8());
    // In SQL nothing equals NULL, so the event itself is stored under an empty occurrence. lire()
    // makes the same substitution, and the two must agree for a row to be found.
    m_garder.lier(2, occurrence.isNull() ? QByteArray("") : occurrence);
    m_garder.lier(3, texte);
    const QByteArray empreintes = OrigineIcal::empreintes(ecrites);
    // Bound as a blob with its length, since a fingerprint may contain zero bytes.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the local array need not outlive the
    // call.
    if (sqlite3_bind_blob(m_garder.get(), 4, empreintes.constData(), int(empreintes.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        throw erreurSqlite(sqlite3_db_handle(m_garder.get()));
    m_garder.etape();
    m_garder.reinitialiser();
}

void OriginesCarnet::oublier(const QString &uid)
{
    m_oublier.lier(1, uid.toUtf8());
    m_oublier.etape();
    m_oublier.reinitialiser();
}

bool OriginesCarnet::lire(const QString &uid, const QByteArray &occurrence, QByteArray &texte, QByteArray &empreintes)
{
    m_lire.lier(1, uid.toUtf8());
    m_lire.lier(2, occurrence.isNull() ? QByteArray("") : occurrence);
    const bool trouve = m_lire.etape();
    if (trouve) {
        texte = QByteArray(m_lire.texte(0));
        // SQLite's pointer is good until the statement is stepped or reset, so the bytes are
        // copied into empreintes before reinitialiser().
        const void *blob = sqlite3_column_blob(m_lire.get(), 1);
        empreintes = QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(m_lire.get(), 1));
    }
    // Reset whether or not a row was found, so the statement can be bound again. When none was,
    // texte and empreintes keep what the caller had in them.
    m_lire.reinitialiser();
    return trouve;
}

QList<TexteInstruction> OriginesCarnet::instructions()
{
    // The same constants the constructor prepares, so this list cannot drift from the statements
    // that are run.
    return {{"origineGardee", SqlGarder}, {"origineOubliee", SqlOublier}, {"origineLue", SqlLire}};
}
