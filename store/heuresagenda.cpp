// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/heuresagenda.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// Converts a week's working hours between text such as "lu-ve 09:00-12:30 14:00-18:00; sa
// 09:00-12:00" and lists of ranges per day. A day is its index in this list, 0 to 6, and a time is
// a count of minutes since midnight. Reading splits the text into groups at the semicolons and
// stops at the first error, leaving a message and an empty week. Writing gathers the days that
// share the same ranges into one group.
const QStringList Jours = {QStringLiteral("lu"), QStringLiteral("ma"), QStringLiteral("me"), QStringLiteral("je"),
                           QStringLiteral("ve"), QStringLiteral("sa"), QStringLiteral("di")};

QString heure(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString plage(const PlageTravail &p)
{
    return heure(p.debut) + QLatin1Char('-') + heure(p.fin);
}

// The days a word names ("lu", "lu-ve", "lu,me"), Monday 0; what is wrong with it.
std::optional<QList<int>> lireJours(const QString &mot, QString &erreur)
{
    QList<int> jours;
    for (const QString &element : mot.split(QLatin1Char(','))) {
        const QStringList bornes = element.split(QLatin1Char('-'));
        // A lone day is both first and last piece, so "lu" runs from 0 to 0 and "lu-ve" from 0 to
        // 4. An empty piece, as in "lu,,me", is not in the list and is refused as an unknown day.
        const int premier = Jours.indexOf(bornes.first());
        const int dernier = Jours.indexOf(bornes.last());
        if (bornes.size() > 2 || premier < 0 || dernier < 0) {
            erreur = QStringLiteral("jour inconnu : « %1 » (lu, ma, me, je, ve, sa ou di attendu).").arg(element);
            return std::nullopt;
        }
        if (dernier < premier) {
            erreur = QStringLiteral("jours à l'envers : « %1 » (du lundi au dimanche).").arg(element);
            return std::nullopt;
        }
        // A day named twice, as in "lu-me,ma", is kept twice here; lireGroupe refuses it when it
        // fills the week.
        for (int j = premier; j <= dernier; ++j)
            jours << j;
    }
    return jours;
}

std::optional<PlageTravail> lirePlage(const QString &mot, QString &erreur)
{
    static const QRegularExpression forme(QStringLiteral("^(\\d{1,2}):(\\d\\d)-(\\d{1,2}):(\\d\\d)$"));
    const auto m = forme.match(mot);
    const auto minutes = [&](int h, int mn) {
        const int heures = m.captured(h).toInt(), min = m.captured(mn).toInt();
        // 24:00 passes as 1440, the end of the day, while 24:01 and 09:60 give -1. The test below
        // then refuses 1440 as a start.
        return min < 60 && heures <= 24 && (heures < 24 || min == 0) ? heures * 60 + min : -1;
    };
    const PlageTravail p{m.hasMatch() ? minutes(1, 2) : -1, m.hasMatch() ? minutes(3, 4) : -1};
    if (p.debut < 0 || p.fin < 0 || p.debut == 24 * 60) {
        erreur = QStringLiteral("plage illisible : « %1 » (HH:MM-HH:MM attendu, comme 09:00-12:30).").arg(mot);
        return std::nullopt;
    }
    // A range stays within one day: "22:00-02:00" is 1320 to 120 and is refused.
    if (p.fin <= p.debut) {
        erreur = QStringLiteral("plage à l'envers : « %1 » ne finit pas après son début.").arg(mot);
        return std::nullopt;
    }
    return p;
}

// One group, "lu-ve 09:00-12:30 14:00-18:00", into the week.
QString lireGroupe(const QString &groupe, HeuresAgenda &heures, std::array<bool, 7> &donnes)
{
    const QStringList mots = groupe.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString erreur;
    // Taking the first word requires a group that is not blank, which lireHeures checks before
    // calling.
    const auto jours = lireJours(mots.first(), erreur);
    if (!jours)
        return erreur;
    if (mots.size() < 2)
        return QStringLiteral("« %1 » sans heures : une plage HH:MM-HH:MM est attendue après les jours.")
            .arg(mots.first());
    QList<PlageTravail> plages;
    for (const QString &mot : mots.mid(1)) {
        const auto p = lirePlage(mot, erreur);
        if (!p)
            return erreur;
        plages << *p;
    }
    std::sort(plages.begin(), plages.end(), [](const PlageTravail &a, const PlageTravail &b) {
        return a.debut < b.debut;
    });
    // Once sorted by start, comparing neighbours is enough to find an overlap. Ranges that only
    // touch, 09:00-12:00 and 12:00-14:00, are accepted and stay separate.
    for (qsizetype i = 1; i < plages.size(); ++i)
        if (plages[i].debut < plages[i - 1].fin)
            return QStringLiteral("plages qui se chevauchent : %1 et %2.").arg(plage(plages[i - 1]), plage(plages[i]));
    for (int j : *jours) {
        // The marks are shared by all groups of the text, so a day repeated in a later group is
        // refused too. Days before it may already be filled by then, which is why lireHeures
        // empties the week on an error.
        if (donnes[j])
            return QStringLiteral("le jour « %1 » est donné deux fois.").arg(Jours[j]);
        donnes[j] = true;
        heures[j] = plages;
    }
    return {};
}

} // namespace

LectureHeures lireHeures(const QString &texte)
{
    LectureHeures lecture;
    std::array<bool, 7> donnes{};
    // Runs of blanks become one blank here, so the replacements below need to match single blanks
    // only.
    const QString simplifie = texte.toLower().simplified();
    for (const QString &groupe : simplifie.split(QLatin1Char(';'))) {
        // "lu - ve" and "lu , me" read as "lu-ve" and "lu,me".
        const QString g = QString(groupe).replace(QStringLiteral(" - "), QStringLiteral("-"))
                              .replace(QStringLiteral(" ,"), QStringLiteral(","))
                              .replace(QStringLiteral(", "), QStringLiteral(","))
                              .trimmed();
        if (g.isEmpty()) {
            // Splitting an empty text still yields one empty group; it is accepted as a week
            // without hours. A trailing ";" also leaves an empty group, but that one is an error.
            if (simplifie.isEmpty())
                break;
            lecture.erreur = QStringLiteral("groupe vide entre deux « ; ».");
            return lecture;
        }
        lecture.erreur = lireGroupe(g, lecture.heures, donnes);
        if (!lecture.lue()) {
            lecture.heures = {};
            return lecture;
        }
    }
    return lecture;
}

QString ecrireHeures(const HeuresAgenda &heures)
{
    QStringList groupes;
    std::array<bool, 7> ecrits{};
    for (int j = 0; j < 7; ++j) {
        // Days without hours are not written, so an empty week gives an empty text, which
        // lireHeures reads back as the same week.
        if (ecrits[j] || heures[j].isEmpty())
            continue;
        // Every day with the same ranges, as runs of days in a row.
        QStringList suites;
        // If Monday, Tuesday and Thursday share their ranges and Wednesday differs, this builds
        // "lu-ma" and "je", joined as "lu-ma,je". Wednesday stays unmarked and gets its own group
        // when the outer loop reaches it.
        for (int k = j; k < 7; ++k) {
            if (ecrits[k] || heures[k] != heures[j])
                continue;
            int fin = k;
            while (fin + 1 < 7 && !ecrits[fin + 1] && heures[fin + 1] == heures[j])
                ++fin;
            for (int n = k; n <= fin; ++n)
                ecrits[n] = true;
            suites << (fin == k ? Jours[k] : Jours[k] + QLatin1Char('-') + Jours[fin]);
            k = fin;
        }
        QStringList plages;
        for (const PlageTravail &p : heures[j])
            plages << plage(p);
        groupes << suites.join(QLatin1Char(',')) + QLatin1Char(' ') + plages.join(QLatin1Char(' '));
    }
    return groupes.join(QStringLiteral("; "));
}
