// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "synchro/miroirical.h"
#include "synchro/proprietesdav.h"

class CompteSynchro;

#include <QDateTime>
#include <QString>
#include <QStringList>

// One round of a book's sync with its account (CompteSynchro): the book's
// changes into its vdir (xol-ical miroir), vdirsyncer between the vdir and
// the server, then what came into the book. One round at a time per book: a
// second waits for the first (up to the time limit) under a lock of the
// account's folder. The server out of reach loses nothing: what the first
// miroir wrote stays in the vdir, and the next round carries it.
class Synchronisation
{
public:
    struct Bilan {
        enum Issue { Faite = 0, Echec = 1, Injoignable = 3 };  // xol-ical's exit codes
        Issue issue = Echec;
        QString raison;  // in French, when not done
        bool commence = false;  // the round began (the account found, the lock taken)
        BilanMiroir versDossier;
        BilanMiroir versCarnet;
        int envoyes = 0;   // items vdirsyncer wrote to the server (added or changed)
        int supprimesServeur = 0;
        int recus = 0;     // items it brought from the server
        int supprimesDossier = 0;
        // Nothing moved on either side since the last round: vdirsyncer not run.
        bool rienAFaire = false;
        // The round before this one was cut short (killed): when it began.
        QString interrompue;
    };

    // Where the book stands, for the windows: the last round done, the last
    // failure since (empty once a round is done again).
    struct Etat {
        QDateTime derniere;
        QDateTime essai;
        QString erreur;
    };

    explicit Synchronisation(QString carnet);

    Bilan executer(int limiteMs = DureeMaximum);
    static Etat etat(const QString &carnet);
    // A round of that book runs now, in this process or another.
    static bool enCours(const QString &carnet);

    // The report of a round, in French, one line a fact.
    static QString rapport(const Bilan &bilan);

    static constexpr int DureeMaximum = 300000;

    // xol-ical beside the running program (as installed or built), else the
    // one on the PATH; empty when there is none.
    static QString programme();

    // What the server says of the account's calendar (its tag, which changes
    // with every change of its events, and this user's rights); not read
    // when its address or the password is unknown.
    static ProprietesDav proprietesServeur(const CompteSynchro &compte, int limiteMs = ProprietesDav::LimiteMs);

private:
    // Notes the round begun; what the one before left unfinished, if it did.
    QString commencer() const;
    static QString interruption(const QDateTime &debut);
    void noter(const Bilan &bilan, const QByteArray &etiquette = {}) const;

    QString m_carnet;
};
