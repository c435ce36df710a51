// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the verbs of xol-ical share: the command line once read, and how a
// failure is said.
namespace XolIcal {

// What the command line holds once read: the book and the verb's own arguments.
struct Contexte {
    QString carnet;
    bool carnetNomme = false;
    QDate du, au;
    QStringList arguments;  // after the verb
    bool liste = false;     // restaurer --liste
    // The account's options.
    QString collection;
    QString certificat;
    bool motDePasseEntree = false;
    bool retirer = false;
    bool tous = false;
};

// Says the misuse and the usage on standard error; the exit code of a misuse.
int usage(const QString &message);
// "xol-ical : message" on standard error.
void ecrireErreur(const QString &message);

// The verbs of the account and its sync (xolicalcompte.cpp).
int compte(const Contexte &c);
int motDePasse(const Contexte &c);
int synchroniser(const Contexte &c);

// The agendas of the book (xolicalagendas.cpp).
int agendas(const Contexte &c);

} // namespace XolIcal
