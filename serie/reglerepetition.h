// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>

// A repetition's rule (the RRULE value) as its parts: read from the text and
// written back, and the one place a rule is edited (moved with its first
// day, ended, made from the dialog's choices). A part the program does not
// edit (BYSETPOS, WKST, BYHOUR...) is kept as written, in its place, and so
// is a part it edits but that came in a form it cannot read: nothing read
// is lost. A part left as it was read is written back as it was read.
class RegleRepetition
{
public:
    enum class Frequence { Inconnue, Secondes, Minutes, Heures, Jours, Semaines, Mois, Annees };

    // A day of BYDAY: a weekday (1 Monday to 7 Sunday), with its rank in the
    // month or the year (2TU: the second Tuesday, -1FR: the last Friday;
    // 0: every one).
    struct JourSemaine {
        int rang = 0;
        int jour = 1;
        bool operator==(const JourSemaine &) const = default;
    };

    // The parts the program reads and edits; empty lists: the part is absent.
    struct Parties {
        Frequence frequence = Frequence::Inconnue;
        int intervalle = 0;        // 0: absent (every period)
        QList<JourSemaine> jours;  // BYDAY
        QList<int> joursDuMois;    // BYMONTHDAY (negative: from the month's end)
        QList<int> mois;           // BYMONTH, 1 to 12
        int nombre = 0;            // COUNT; 0: absent
        QByteArray jusquA;         // UNTIL, as written; empty: absent
        bool operator==(const Parties &) const = default;
    };

    RegleRepetition() = default;
    explicit RegleRepetition(Frequence frequence) { m_parties.frequence = frequence; }
    static RegleRepetition lire(const QByteArray &rrule);
    QByteArray texte() const;

    const Parties &parties() const { return m_parties; }
    Parties &parties() { return m_parties; }
    bool finie() const { return m_parties.nombre > 0 || !m_parties.jusquA.isEmpty(); }

    // The rank of a day among the same weekdays of its month as the dialog
    // says it: the last one of its month is -1 (a fifth one does not come
    // every month), the others 1 to 4.
    static int rangDansLeMois(const QDate &jour);

    // The rule moved with its first day, jours days on, to nouveauPremier,
    // so that its first day still fits it: a weekly rule's days move by as
    // many weekdays; a monthly rank is the rank of the new first day (the
    // second Tuesday moved a day is the Wednesday of that week, the third
    // Wednesday when the month began on a Wednesday), the last one stays the
    // last where the new day is the last; one day of the month or one month
    // is the new first day's. Several ranked days, days of the month or
    // months are kept as they are.
    void deplacer(int jours, const QDate &nouveauPremier);
    // Ended after its first n occurrences (its COUNT or UNTIL replaced).
    void finirApres(int n);
    // What is left of it once its first n occurrences are another's: a
    // COUNT counts n fewer (one at least); an UNTIL stays.
    void reprendreApres(int n);

private:
    struct Brute {
        QByteArray nom;
        QByteArray valeur;
    };
    // A part it edits, read into parties; false: it cannot read it.
    static bool lirePartie(const QByteArray &nom, const QByteArray &valeur, Parties &parties);
    // A part it edits as it now is: empty when absent; changee: not as read.
    QByteArray ecrire(const QByteArray &nom, bool &changee) const;
    void deplacerJours(int jours, const QDate &nouveauPremier);

    Parties m_parties;
    Parties m_lues;         // as read: a part unchanged is written as it came
    QList<Brute> m_brutes;  // every part as written, in its order
};
