// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// What was already reminded for one book, kept in a state folder (the
// user's: $XDG_STATE_HOME/xol/, by default ~/.local/state/xol/) so that a
// restart repeats nothing. One line per reminder: the appointment's UID, its day and
// its time (Echeancier::cle); a snoozed one has a second line, its key and the
// moment it comes back (seconds since the epoch), which a program that knows
// no snooze passes over. Written whole and renamed at each change, so a
// crash leaves the old file or the new one.
class EtatRappels
{
public:
    EtatRappels(const QString &dossier, const QString &cheminCarnet);

    // The user's state folder for Xol (Qt has no such location before 6.7).
    static QString dossierEtat();
    // The book's own file in a state folder, named after its canonical path.
    static QString fichierPour(const QString &dossier, const QString &cheminCarnet);
    // A short stable name for a book: a digest of its canonical path.
    static QString empreinte(const QString &cheminCarnet);

    const QString &fichier() const { return m_fichier; }
    const QSet<QString> &rappeles() const { return m_rappeles; }
    // The snoozed reminders by key, and when each comes back.
    const QHash<QString, QDateTime> &reportes() const { return m_reportes; }

    // An unreadable file counts as empty: at worst a reminder comes again.
    void charger();
    // Adds and writes at once; false (with the reason) when it cannot be written.
    bool ajouter(const QStringList &cles, QString *raison = nullptr);
    // A reminder noted but not shown after all: due again.
    bool retirer(const QStringList &cles, QString *raison = nullptr);
    // A shown reminder comes back once, at that moment; written at once.
    bool reporter(const QString &cle, const QDateTime &quand, QString *raison = nullptr);
    // A snooze come back (or whose appointment went): forgotten; written at once.
    bool oublierReport(const QString &cle, QString *raison = nullptr);
    // Forgets the reminders of days before this one: they can no longer be due.
    void oublierAvant(const QDate &jour);

private:
    bool enregistrer(QString *raison);

    QString m_fichier;
    QSet<QString> m_rappeles;
    QHash<QString, QDateTime> m_reportes;
};
