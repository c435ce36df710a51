// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/test_evenement_entier_comparaison.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace ComparaisonIcal {

// Parses iCalendar text into trees of components and lists, as readable sentences, where what was
// written out differs from what came in. Composants unfolds and nests the text; the small readers
// (nomDe, valeurDe, parametre, propriete) then pick names, values and parameters out of single
// lines. EcartsEvenements pairs events by key and passes each pair to comparer and
// comparerEstampilles, while ecartsFuseaux checks the zones. The checks append to a shared list of
// differences and go on after a mismatch, so an empty list means agreement.
QString nomDe(const QString &ligne)
{
    return ligne.left(ligne.indexOf(QRegularExpression(QStringLiteral("[;:]")))).toUpper();
}

// A quoted colon does not end the head: ATTENDEE;CN="a:b":mailto:x gives mailto:x. Without a colon
// outside quotes the result is empty.
QString valeurDe(const QString &ligne)
{
    bool cite = false;
    for (qsizetype i = 0; i < ligne.size(); ++i) {
        if (ligne[i] == QLatin1Char('"'))
            cite = !cite;
        else if (ligne[i] == QLatin1Char(':') && !cite)
            return ligne.mid(i + 1);
    }
    return {};
}

QString parametre(const QString &ligne, const QString &nom)
{
    // The search stops at the head, so that text such as ;TZID= inside a value is not taken for a
    // parameter.
    const QString tete = ligne.left(ligne.size() - valeurDe(ligne).size());
    // The quoted form is tried first, because a quoted value may hold the ; or : that would end a
    // bare one.
    const auto trouve = QRegularExpression(QStringLiteral(";%1=(\"[^\"]*\"|[^;:]*)").arg(nom),
                                           QRegularExpression::CaseInsensitiveOption)
                            .match(tete);
    return trouve.hasMatch() ? trouve.captured(1).remove(QLatin1Char('"')) : QString();
}

// The name must be given in capitals, since nomDe returns capitals and the comparison is exact.
QStringList nommees(const QStringList &lignes, const QString &nom)
{
    QStringList liste;
    for (const QString &ligne : lignes)
        if (nomDe(ligne) == nom)
            liste << ligne;
    return liste;
}

QString propriete(const Composant &c, const QString &nom)
{
    const QStringList lignes = nommees(c.lignes, nom);
    return lignes.isEmpty() ? QString() : valeurDe(lignes.first());
}

QList<Composant> composants(const QByteArray &texte)
{
    QString t = QString::fromUtf8(texte);
    t.replace(QRegularExpression(QStringLiteral("\r?\n[ \t]")), QString());
    // The bottom of the stack is a nameless root that gathers the calendars. It is never popped:
    // an END with nothing open is kept as an ordinary line.
    QList<Composant> pile{Composant{}};
    for (const QString &ligne : t.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        if (ligne.startsWith(QLatin1String("BEGIN:"))) {
            pile.append({ligne.mid(6), {}, {}});
        } else if (ligne.startsWith(QLatin1String("END:")) && pile.size() > 1) {
            // A component reaches its parent only at its END, so one left open does not appear in
            // the result.
            const Composant fini = pile.takeLast();
            pile.last().enfants.append(fini);
        } else {
            pile.last().lignes.append(ligne);
        }
    }
    // The calendars themselves are dropped with their own lines, so VERSION or PRODID take no part
    // in the comparisons.
    QList<Composant> liste;
    for (const Composant &calendrier : pile.first().enfants)
        liste += calendrier.enfants;
    return liste;
}

QList<Composant> nommes(const QList<Composant> &liste, const QString &nom)
{
    QList<Composant> trouves;
    for (const Composant &c : liste)
        if (c.nom == nom)
            trouves << c;
    return trouves;
}

QStringList lignesTropLongues(const QByteArray &texte)
{
    QStringList longues;
    for (QByteArray ligne : texte.split('\n')) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        // Sizes are in bytes, not characters: an é counts for two. A line of 75 passes, one of 76
        // is listed.
        if (ligne.size() > 75)
            longues << QStringLiteral("ligne de %1 octets : %2").arg(ligne.size()).arg(QString::fromUtf8(ligne));
    }
    return longues;
}

namespace {

// Two components line by line, by name and in order within a name, and
// their components the same way, but the names left out; the lines given
// in nouvelles stand in for those of their names.
void comparer(const QString &ou, const Composant &avant, const Composant &apres, const QStringList &nouvelles,
              const QStringList &laisses, QStringList &ecarts)
{
    // Names come from both sides, so a property lost and a property gained both show up, each name
    // once.
    QStringList noms;
    for (const QString &ligne : avant.lignes + apres.lignes)
        if (!noms.contains(nomDe(ligne)) && !laisses.contains(nomDe(ligne)))
            noms << nomDe(ligne);
    for (const QString &nom : noms) {
        const QStringList remplacees = nommees(nouvelles, nom);
        // New lines replace all the old lines of their name; a name without new lines must keep
        // its old ones.
        const QStringList attendu = remplacees.isEmpty() ? nommees(avant.lignes, nom) : remplacees;
        const QStringList ecrit = nommees(apres.lignes, nom);
        if (attendu != ecrit)
            ecarts << QStringLiteral("%1 %2 : attendu [%3], écrit [%4]")
                          .arg(ou, nom, attendu.join(QStringLiteral(" | ")), ecrit.join(QStringLiteral(" | ")));
    }
    QStringList sousNoms;
    for (const Composant &c : avant.enfants + apres.enfants)
        if (!sousNoms.contains(c.nom))
            sousNoms << c.nom;
    for (const QString &nom : sousNoms) {
        const QList<Composant> a = nommes(avant.enfants, nom), b = nommes(apres.enfants, nom);
        if (a.size() != b.size())
            ecarts << QStringLiteral("%1 : %2 %3 au lieu de %4").arg(ou, nom).arg(b.size()).arg(a.size());
        // Components of one name are paired by position. With two alarms before and one after, the
        // count is reported and the first pair still compared. Neither the new lines nor the
        // left-out names apply inside them.
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
            comparer(QStringLiteral("%1 %2 n°%3").arg(ou, nom).arg(i + 1), a[i], b[i], {}, {}, ecarts);
    }
}

// Left out of the line by line comparison, and judged by comparerEstampilles instead.
const QStringList Estampilles{QStringLiteral("DTSTAMP"), QStringLiteral("LAST-MODIFIED"), QStringLiteral("SEQUENCE")};
// A new line of one of these names makes the edit a change of time.
const QStringList Moments{QStringLiteral("DTSTART"), QStringLiteral("DTEND"), QStringLiteral("DURATION"),
                          QStringLiteral("RRULE"), QStringLiteral("RDATE"), QStringLiteral("EXDATE")};

// What an edit moves: DTSTAMP and LAST-MODIFIED later, SEQUENCE raised when
// the time changed; an event not edited keeps its SEQUENCE.
void comparerEstampilles(const QString &ou, const Composant &avant, const Composant &apres, bool modifie,
                         bool moment, QStringList &ecarts)
{
    for (const QString &nom : {QStringLiteral("DTSTAMP"), QStringLiteral("LAST-MODIFIED")}) {
        const QStringList ecrites = nommees(apres.lignes, nom);
        const QString ancienne = propriete(avant, nom);
        // DTSTAMP must be there exactly once, LAST-MODIFIED only if the original had it. With an
        // old value, the second branch is reached only when one line was written, so first() has a
        // line to read. Stamps of the form 20270104T181500Z sort as text in time order; an equal
        // one is not later.
        if (ecrites.size() != 1 && (nom == QLatin1String("DTSTAMP") || !ancienne.isEmpty()))
            ecarts << QStringLiteral("%1 %2 : écrit %3 fois").arg(ou, nom).arg(ecrites.size());
        else if (modifie && !ancienne.isEmpty() && valeurDe(ecrites.first()) <= ancienne)
            ecarts << QStringLiteral("%1 %2 : %3 après %4, pas plus tard").arg(ou, nom, valeurDe(ecrites.first()), ancienne);
    }
    // A missing SEQUENCE reads as 0, so leaving it out equals SEQUENCE:0.
    const int sequence = propriete(avant, QStringLiteral("SEQUENCE")).toInt();
    const int ecrite = propriete(apres, QStringLiteral("SEQUENCE")).toInt();
    // From 2, a change of time needs 3 or more, another edit accepts 2 or more, and an untouched
    // event needs 2.
    if (moment ? ecrite <= sequence : (modifie ? ecrite < sequence : ecrite != sequence))
        ecarts << QStringLiteral("%1 SEQUENCE : %2 écrit après %3").arg(ou).arg(ecrite).arg(sequence);
}

} // namespace

QStringList ecartsEvenements(const QList<Composant> &originaux, const QList<Composant> &ecrits,
                             const Modification &modification)
{
    QStringList ecarts;
    QHash<QString, Composant> parCle;
    for (const Composant &e : nommes(ecrits, QStringLiteral("VEVENT"))) {
        const QString cle = propriete(e, QStringLiteral("UID")) + QLatin1Char(' ') + propriete(e, QStringLiteral("RECURRENCE-ID"));
        if (parCle.contains(cle))
            ecarts << QStringLiteral("%1 : écrit deux fois").arg(cle);
        parCle.insert(cle, e);
    }
    for (const Composant &o : nommes(originaux, QStringLiteral("VEVENT"))) {
        const QString cle = propriete(o, QStringLiteral("UID")) + QLatin1Char(' ') + propriete(o, QStringLiteral("RECURRENCE-ID"));
        if (!parCle.contains(cle)) {
            ecarts << QStringLiteral("%1 : absent de la sortie (écrits : %2)").arg(cle, parCle.keys().join(QStringLiteral(", ")));
            continue;
        }
        // Taking the event out leaves in parCle, after the loop, just those that no original
        // accounts for.
        const Composant e = parCle.take(cle);
        // The match is on the RECURRENCE-ID's value alone; an empty occurrence selects originals
        // that have none.
        const bool modifie = !modification.nouvelles.isEmpty()
                             && propriete(o, QStringLiteral("RECURRENCE-ID")) == modification.occurrence;
        bool moment = false;
        for (const QString &ligne : modification.nouvelles)
            moment = moment || Moments.contains(nomDe(ligne));
        comparer(cle, o, e, modifie ? modification.nouvelles : QStringList(), Estampilles, ecarts);
        comparerEstampilles(cle, o, e, modifie, modifie && moment, ecarts);
    }
    for (const QString &cle : parCle.keys())
        ecarts << QStringLiteral("%1 : écrit sans être venu").arg(cle);
    return ecarts;
}

QStringList ecartsFuseaux(const QList<Composant> &originaux, const QList<Composant> &document, const QString &nom)
{
    QStringList ecarts;
    QHash<QString, Composant> definis;
    for (const Composant &z : nommes(document, QStringLiteral("VTIMEZONE")))
        definis.insert(propriete(z, QStringLiteral("TZID")), z);
    // A set, so a zone named on several lines is reported once.
    QSet<QString> nommesParLesEvenements;
    for (const Composant &e : nommes(document, QStringLiteral("VEVENT")))
        for (const QString &ligne : e.lignes)
            if (!parametre(ligne, QStringLiteral("TZID")).isEmpty())
                nommesParLesEvenements << parametre(ligne, QStringLiteral("TZID"));
    for (const QString &fuseau : nommesParLesEvenements)
        if (!definis.contains(fuseau))
            ecarts << QStringLiteral("%1 : TZID=%2 sans son VTIMEZONE").arg(nom, fuseau);
    for (const Composant &z : nommes(originaux, QStringLiteral("VTIMEZONE"))) {
        const QString fuseau = propriete(z, QStringLiteral("TZID"));
        // A zone the system knows may be defined differently from the original. Another must keep
        // its lines, its STANDARD and DAYLIGHT parts included; if it is not defined here, only the
        // check above can report it.
        if (!QTimeZone::isTimeZoneIdAvailable(fuseau.toUtf8()) && definis.contains(fuseau))
            comparer(QStringLiteral("%1 VTIMEZONE %2").arg(nom, fuseau), z, definis.value(fuseau), {}, {}, ecarts);
    }
    return ecarts;
}

QString enClair(const QStringList &ecarts)
{
    for (const QString &ecart : ecarts)
        qWarning().noquote() << ecart;
    return QStringLiteral("%1 écart(s), un par ligne ci-dessus").arg(ecarts.size());
}


} // namespace ComparaisonIcal
