// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/choixrepetition.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace {

using FrequenceRegle = RegleRepetition::Frequence;

// Days count from 1 (Monday) to 7, and the name is French whatever the system's language.
QString nomJour(int jour)
{
    return QLocale(QLocale::French).dayName(jour, QLocale::LongFormat);
}

// The weekdays of a rule in words ("mardi et jeudi"); empty when one has a rank.
QString nomsDesJours(const QList<RegleRepetition::JourSemaine> &jours)
{
    QStringList noms;
    for (const RegleRepetition::JourSemaine &j : jours) {
        // One ranked day empties the whole result, which sends enMots past its weekly wordings
        // that need names.
        if (j.rang != 0)
            return {};
        noms << nomJour(j.jour);
    }
    if (noms.size() <= 1)
        return noms.value(0);
    // The last name is set apart for its "et": 1, 2 and 4 give "lundi, mardi et jeudi".
    const QString dernier = noms.takeLast();
    return noms.join(QStringLiteral(", ")) + QStringLiteral(" et ") + dernier;
}

// Sorts the days, then drops duplicates and numbers outside 1 to 7: {4, 2, 4, 9} becomes 2, 4,
// each with rank 0. The fixed order lets enMots recognise the working days by comparing lists.
QList<RegleRepetition::JourSemaine> chaque(QList<int> jours)
{
    std::sort(jours.begin(), jours.end());
    QList<RegleRepetition::JourSemaine> liste;
    for (int jour : std::as_const(jours))
        if (jour >= 1 && jour <= 7 && (liste.isEmpty() || liste.last().jour != jour))
            liste << RegleRepetition::JourSemaine{0, jour};
    return liste;
}

} // namespace

RegleRepetition ChoixRepetition::regleTypee(const QDate &premier) const
{
    RegleRepetition regle;
    // Without a valid first day there is no weekday or day of the month to build from, so the rule
    // stays as constructed, as for Jamais.
    if (frequence == Frequence::Jamais || !premier.isValid())
        return regle;
    RegleRepetition::Parties &p = regle.parties();
    switch (frequence) {
    case ChoixRepetition::Frequence::Jamais:
        break;
    case ChoixRepetition::Frequence::ChaqueJour:
        p.frequence = RegleRepetition::Frequence::Jours;
        break;
    case ChoixRepetition::Frequence::JoursOuvrables:
        p.frequence = RegleRepetition::Frequence::Semaines;
        p.jours = chaque({1, 2, 3, 4, 5});
        break;
    case ChoixRepetition::Frequence::ChaqueSemaine:
    case ChoixRepetition::Frequence::DeuxSemaines:
        p.frequence = RegleRepetition::Frequence::Semaines;
        // An interval of 0 is one left unset; enMots reads it as 1.
        p.intervalle = frequence == ChoixRepetition::Frequence::DeuxSemaines ? 2 : 0;
        // The ticked days serve both weekly choices; with none ticked, a first day on a Tuesday
        // gives {2}.
        p.jours = chaque(jours.isEmpty() ? QList<int>{premier.dayOfWeek()} : jours);
        break;
    case ChoixRepetition::Frequence::ChaqueMoisMemeJour:
        p.frequence = RegleRepetition::Frequence::Mois;
        p.joursDuMois = {premier.day()};
        break;
    case ChoixRepetition::Frequence::ChaqueMoisJourSemaine:
        p.frequence = RegleRepetition::Frequence::Mois;
        // A first day on the third Tuesday gives rank 3 and day 2, which enMots says as "le 3e
        // mardi du mois".
        p.jours = {{RegleRepetition::rangDansLeMois(premier), premier.dayOfWeek()}};
        break;
    case ChoixRepetition::Frequence::ChaqueAnnee:
        // The rule carries no month or day of its own here; they come from the first day kept
        // beside it.
        p.frequence = RegleRepetition::Frequence::Annees;
        break;
    }
    // The end is the last second of the chosen day, so that an appointment at any hour of it still
    // counts: 14 March 2025 gives 20250314T235959. An invalid date or a count of 0 leaves the rule
    // endless, and the two kinds of end are never set together, as iCalendar requires.
    if (fin == Fin::Le && finLe.isValid())
        p.jusquA = finLe.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T235959";
    else if (fin == Fin::Apres && nombre > 0)
        p.nombre = nombre;
    return regle;
}

QByteArray ChoixRepetition::regle(const QDate &premier) const
{
    return regleTypee(premier).texte();
}

// The tests go from the particular to the general and the first that fits answers, so their order
// matters. The rule's end is not put into words.
QString ChoixRepetition::enMots(const QByteArray &texte)
{
    const RegleRepetition::Parties p = RegleRepetition::lire(texte).parties();
    const int intervalle = std::max(1, p.intervalle);
    const QString noms = nomsDesJours(p.jours);
    if (p.frequence == FrequenceRegle::Jours && intervalle == 1 && p.jours.isEmpty())
        return QStringLiteral("chaque jour");
    // Must come before the named days, which would otherwise list all five from lundi to vendredi.
    if (p.frequence == FrequenceRegle::Semaines && intervalle == 1 && p.jours == chaque({1, 2, 3, 4, 5}))
        return QStringLiteral("chaque jour ouvrable");
    if (p.frequence == FrequenceRegle::Semaines && !noms.isEmpty() && intervalle == 1)
        return QStringLiteral("chaque ") + noms;
    // With Tuesday alone this reads "un mardi sur deux".
    if (p.frequence == FrequenceRegle::Semaines && !noms.isEmpty() && intervalle == 2)
        return QStringLiteral("un %1 sur deux").arg(noms);
    if (p.frequence == FrequenceRegle::Semaines && p.jours.isEmpty())
        return intervalle == 2 ? QStringLiteral("toutes les deux semaines") : QStringLiteral("chaque semaine");
    if (p.frequence == FrequenceRegle::Mois && !p.joursDuMois.isEmpty() && intervalle == 1) {
        QStringList jours;
        for (int j : p.joursDuMois)
            jours << QString::number(j);
        return QStringLiteral("chaque mois, le %1").arg(jours.join(QLatin1Char(',')));
    }
    // The name is taken from nomJour directly, since noms is empty for a ranked day; rank -1 is
    // the last of the month.
    if (p.frequence == FrequenceRegle::Mois && p.jours.size() == 1 && p.jours.first().rang != 0 && intervalle == 1) {
        const int rang = p.jours.first().rang;
        const QString place = rang == -1 ? QStringLiteral("dernier")
                              : rang == 1 ? QStringLiteral("premier")
                                          : QStringLiteral("%1e").arg(rang);
        return QStringLiteral("le %1 %2 du mois").arg(place, nomJour(p.jours.first().jour));
    }
    // Takes the monthly rules left over from the two tests above, such as one with several ranked
    // days.
    if (p.frequence == FrequenceRegle::Mois && intervalle == 1)
        return QStringLiteral("chaque mois");
    if (p.frequence == FrequenceRegle::Annees && intervalle == 1)
        return QStringLiteral("chaque année");
    // Reached, for instance, by a rule of every third day or every second month.
    return QStringLiteral("répété");
}
