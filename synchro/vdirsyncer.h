// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <sys/resource.h>

// vdirsyncer run on Xol's own configuration, with no question asked (its
// standard input closed) and a time limit, and what it says worded for the
// user.
namespace Vdirsyncer {

struct Sortie {
    enum Issue {
        Faite,
        Injoignable,  // the server could not be reached, or not in time: try later
        Echec,        // anything else: raison says what
    };
    Issue issue = Echec;
    QString raison;  // in French, for the user
    QString texte;   // what vdirsyncer printed, merged
    bool interdit = false;  // the server refused a request (403)
};

// The address space vdirsyncer may take: a sync of a 10,000-event calendar
// peaks at about 80 MB resident; an answer without end took 15 GB in 24 s.
constexpr rlim_t MemoireMaximum = rlim_t(1536) << 20;

// Runs "vdirsyncer ARGUMENTS" on that configuration file; killed past limiteMs.
Sortie lancer(const QString &configuration, const QStringList &arguments, int limiteMs);

// vdirsyncer's output read for its failure: an authentication refused, a
// certificate not trusted, a server out of reach, a collection gone.
Sortie::Issue lireEchec(const QString &texte, QString &raison);

// The collections "vdirsyncer discover" lists for the server's side
// (nomStockage): their names and display names.
struct Collection {
    QString nom;
    QString affiche;
};
QList<Collection> collections(const QString &texte, const QString &nomStockage);

} // namespace Vdirsyncer
