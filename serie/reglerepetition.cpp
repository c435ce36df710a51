// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/reglerepetition.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// A code's index plus one is the weekday number, Monday 1 as in QDate::dayOfWeek. lireJours and
// ecrire both count on this order.
const char *const CodesJours[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
// Indexed by Frequence, in the enum's order: lirePartie casts the index to the enum and ecrire
// goes back. The empty first entry is Inconnue, which is thus written as an absent part.
const char *const CodesFrequences[] = {"", "SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
// The parts it edits, in the order it writes those it adds.
const QByteArray PartiesEditees[] = {"FREQ", "INTERVAL", "BYMONTH", "BYDAY", "BYMONTHDAY", "COUNT", "UNTIL"};

// Whole numbers separated by commas, each within its bounds; false when one is not.
bool lireNombres(const QByteArray &valeur, int minimum, int maximum, QList<int> &nombres)
{
    // An empty value splits into one empty piece, which toInt refuses, so "" and "1,,2" both fail.
    for (const QByteArray &morceau : valeur.split(',')) {
        bool lu = false;
        const int n = morceau.trimmed().toInt(&lu);
        if (!lu || n < minimum || n > maximum)
            return false;
        // Numbers taken before a bad one stay in the list on failure; lire discards them with its
        // copy.
        nombres << n;
    }
    return !nombres.isEmpty();
}

bool lireJours(const QByteArray &valeur, QList<RegleRepetition::JourSemaine> &jours)
{
    static const QRegularExpression Jour(QStringLiteral("^([+-]?\\d{1,2})?(MO|TU|WE|TH|FR|SA|SU)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray &morceau : valeur.split(',')) {
        const QRegularExpressionMatch m = Jour.match(QString::fromLatin1(morceau.trimmed()));
        if (!m.hasMatch())
            return false;
        const QByteArray code = m.captured(2).toUpper().toLatin1();
        // The expression has let through only the seven codes, so the search ends on one of them
        // and the number stays within 1 to 7.
        const int jour = int(std::find(std::begin(CodesJours), std::end(CodesJours), code) - std::begin(CodesJours)) + 1;
        // A missing rank is an empty capture, which toInt makes 0: "MO" gives {0, 1}, "-1FR" gives
        // {-1, 5}.
        jours << RegleRepetition::JourSemaine{m.captured(1).toInt(), jour};
    }
    return !jours.isEmpty();
}

QByteArray joindre(const QList<int> &nombres)
{
    QByteArrayList textes;
    for (int n : nombres)
        textes << QByteArray::number(n);
    return textes.join(',');
}

} // namespace

bool RegleRepetition::lirePartie(const QByteArray &nom, const QByteArray &valeur, Parties &p)
{
    if (nom == "FREQ") {
        const QByteArray v = valeur.toUpper();
        // Starts at 1, so that an empty FREQ does not match the entry of Inconnue.
        for (int f = 1; f < int(std::size(CodesFrequences)); ++f)
            if (v == CodesFrequences[f])
                p.frequence = Frequence(f);
        return p.frequence != Frequence::Inconnue;
    }
    QList<int> nombres;
    if (nom == "INTERVAL" || nom == "COUNT") {
        // Zero is refused because 0 stands for an absent part in Parties; a list such as "2,3" is
        // refused too.
        if (!lireNombres(valeur, 1, std::numeric_limits<int>::max(), nombres) || nombres.size() != 1)
            return false;
        (nom == "INTERVAL" ? p.intervalle : p.nombre) = nombres.first();
        return true;
    }
    if (nom == "BYDAY")
        return lireJours(valeur, p.jours);
    if (nom == "BYMONTHDAY")
        return lireNombres(valeur, -31, 31, p.joursDuMois);
    if (nom == "BYMONTH")
        return lireNombres(valeur, 1, 12, p.mois);
    if (nom == "UNTIL")
        p.jusquA = valeur;
    return !valeur.isEmpty();
}

RegleRepetition RegleRepetition::lire(const QByteArray &rrule)
{
    RegleRepetition regle;
    QSet<QByteArray> lues;
    for (const QByteArray &partie : rrule.split(';')) {
        if (partie.isEmpty())
            continue;
        const qsizetype egal = partie.indexOf('=');
        // A piece without a name before its "=" gets an empty name, so it counts as not edited and
        // texte gives it back untouched.
        const QByteArray nom = egal > 0 ? partie.left(egal).toUpper() : QByteArray();
        regle.m_brutes.push_back({nom, partie});
        const bool editee = std::find(std::begin(PartiesEditees), std::end(PartiesEditees), nom) != std::end(PartiesEditees);
        // Read once: a part given twice, or unreadable, stays as it was written.
        if (editee && !lues.contains(nom)) {
            lues.insert(nom);
            // Read into a copy, so that a refused part leaves nothing half read: "3,13" for
            // BYMONTH has already added 3 when 13 fails.
            Parties lue = regle.m_parties;
            if (lirePartie(nom, partie.mid(egal + 1), lue))
                regle.m_parties = lue;
        }
    }
    // Taken once every part is read: ecrire tells an edit by comparing with this state.
    regle.m_lues = regle.m_parties;
    return regle;
}

QByteArray RegleRepetition::ecrire(const QByteArray &nom, bool &changee) const
{
    const Parties &p = m_parties, &l = m_lues;
    if (nom == "FREQ") {
        changee = p.frequence != l.frequence;
        return CodesFrequences[int(p.frequence)];
    }
    if (nom == "INTERVAL" || nom == "COUNT") {
        const int n = nom == "INTERVAL" ? p.intervalle : p.nombre;
        changee = n != (nom == "INTERVAL" ? l.intervalle : l.nombre);
        return n > 0 ? QByteArray::number(n) : QByteArray();
    }
    if (nom == "BYDAY") {
        changee = p.jours != l.jours;
        QByteArrayList textes;
        for (const JourSemaine &j : p.jours)
            textes << (j.rang != 0 ? QByteArray::number(j.rang) : QByteArray()) + CodesJours[j.jour - 1];
        return textes.join(',');
    }
    if (nom == "BYMONTHDAY" || nom == "BYMONTH") {
        const bool jours = nom == "BYMONTHDAY";
        changee = jours ? p.joursDuMois != l.joursDuMois : p.mois != l.mois;
        return joindre(jours ? p.joursDuMois : p.mois);
    }
    // Whatever name comes this far is taken for UNTIL, so a name added to PartiesEditees needs its
    // own branch above.
    changee = p.jusquA != l.jusquA;
    return p.jusquA;
}

// Walks the parts as they came, then appends those the edits added. "FREQ=WEEKLY;UNTIL=20300101"
// after finirApres(5) drops the emptied UNTIL in the first loop and gains COUNT in the second:
// "FREQ=WEEKLY;COUNT=5". A rule built from a Frequence has no written parts, and comes wholly from
// the second loop.
QByteArray RegleRepetition::texte() const
{
    QByteArrayList morceaux;
    QSet<QByteArray> ecrites;
    const auto editee = [](const QByteArray &nom) {
        return std::find(std::begin(PartiesEditees), std::end(PartiesEditees), nom) != std::end(PartiesEditees);
    };
    for (const Brute &brute : m_brutes) {
        // What it does not edit, and a part given again, as written.
        if (!editee(brute.nom) || ecrites.contains(brute.nom)) {
            morceaux << brute.valeur;
            continue;
        }
        ecrites.insert(brute.nom);
        bool changee = false;
        const QByteArray valeur = ecrire(brute.nom, changee);
        // An unreadable part also lands here until it is edited, since its field still equals what
        // lire left.
        if (!changee)
            morceaux << brute.valeur;
        else if (!valeur.isEmpty())
            morceaux << brute.nom + '=' + valeur;
    }
    for (const QByteArray &nom : PartiesEditees) {
        bool changee = false;
        const QByteArray valeur = ecrire(nom, changee);
        if (!ecrites.contains(nom) && !valeur.isEmpty())
            morceaux << nom + '=' + valeur;
    }
    return morceaux.join(';');
}

int RegleRepetition::rangDansLeMois(const QDate &jour)
{
    // In a month of 30 days, the 9th gives 8 / 7 + 1 = 2 and the 23rd gives 4, but the 24th gives
    // -1, as seven days on is the next month.
    return jour.addDays(7).month() != jour.month() ? -1 : (jour.day() - 1) / 7 + 1;
}

void RegleRepetition::deplacerJours(int jours, const QDate &nouveauPremier)
{
    QList<JourSemaine> &liste = m_parties.jours;
    // A yearly rule without BYMONTH ranks its days within the year, so a rank in the month would
    // not fit it.
    const bool rangDuMois = m_parties.frequence == Frequence::Mois
                            || (m_parties.frequence == Frequence::Annees && !m_parties.mois.isEmpty());
    if (liste.size() == 1 && liste.first().rang != 0 && rangDuMois) {
        // The rank the new first day has, as the dialog says it.
        liste.first() = {rangDansLeMois(nouveauPremier), nouveauPremier.dayOfWeek()};
        return;
    }
    // The remainder of a negative number is negative in C++, hence the added 7: one day back gives
    // 6, and Monday becomes (0 + 6) % 7 + 1 = 7, Sunday.
    const int decalage = ((jours % 7) + 7) % 7;
    for (JourSemaine &j : liste)
        j.jour = (j.jour - 1 + decalage) % 7 + 1;
}

void RegleRepetition::deplacer(int jours, const QDate &nouveauPremier)
{
    if (jours == 0 || !nouveauPremier.isValid())
        return;
    deplacerJours(jours, nouveauPremier);
    QList<int> &joursDuMois = m_parties.joursDuMois;
    if (joursDuMois.size() == 1) {
        // The last day of the month stays so where the new day is a month's last.
        const bool dernier = nouveauPremier.day() == nouveauPremier.daysInMonth();
        // A day counted from the end becomes -1 on 30 April but 29 on 29 May; a positive one takes
        // the plain day number, even on a month's last day.
        joursDuMois.first() = joursDuMois.first() < 0 && dernier ? -1 : nouveauPremier.day();
    }
    if (m_parties.mois.size() == 1)
        m_parties.mois.first() = nouveauPremier.month();
}

void RegleRepetition::finirApres(int n)
{
    // At least 1, because 0 would read as no COUNT and leave the rule endless. UNTIL is cleared
    // since a rule may not carry both.
    m_parties.nombre = std::max(1, n);
    m_parties.jusquA.clear();
}

void RegleRepetition::reprendreApres(int n)
{
    // COUNT=10 less 4 leaves 6, and less 10 leaves 1. Without the test, a rule with no COUNT would
    // end up with COUNT=1.
    if (m_parties.nombre > 0)
        m_parties.nombre = std::max(1, m_parties.nombre - n);
}
