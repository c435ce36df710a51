// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Events as iCalendar text compared line by line, as the suites of the
// whole event need it: what went out against what came in.
namespace ComparaisonIcal {

// One component of a calendar: its own property lines, unfolded, in order,
// and the components inside it.
struct Composant {
    QString nom;
    QStringList lignes;
    QList<Composant> enfants;
};

QString nomDe(const QString &ligne);
// A line's value: what follows its first colon outside quotes.
QString valeurDe(const QString &ligne);
// A parameter's value, its quotes taken off (empty: none).
QString parametre(const QString &ligne, const QString &nom);
// The lines of that name, in order.
QStringList nommees(const QStringList &lignes, const QString &nom);
// The value of the first line of that name (empty: none).
QString propriete(const Composant &c, const QString &nom);
// The components inside the calendars of a text, its lines unfolded.
QList<Composant> composants(const QByteArray &texte);
QList<Composant> nommes(const QList<Composant> &liste, const QString &nom);
// Physical lines over 75 octets: iCalendar folds before.
QStringList lignesTropLongues(const QByteArray &texte);

// An edit made in the book: the event it changed (its RECURRENCE-ID's
// value; empty: the event itself) and the lines that it makes new.
struct Modification {
    QString occurrence;
    QStringList nouvelles;
};

// Every event of the original against the one of the same UID and
// RECURRENCE-ID written out, line by line (by name, in order within a name,
// parameters and their order included), their alarms the same way; but
// DTSTAMP and LAST-MODIFIED, which an edit moves later, and SEQUENCE, which
// it raises when the time changed (an event not edited keeps its own).
QStringList ecartsEvenements(const QList<Composant> &originaux, const QList<Composant> &ecrits,
                             const Modification &modification);
// Each zone an event of a document names is defined in it; one that is no
// system zone is defined as it came.
QStringList ecartsFuseaux(const QList<Composant> &originaux, const QList<Composant> &document, const QString &nom);

// The differences each on a line of the test's output (a failure's own
// message is cut short), and their number for the failure.
QString enClair(const QStringList &ecarts);

} // namespace ComparaisonIcal
