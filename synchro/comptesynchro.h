// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/codeserreur.h"
#include "synchro/vdirsyncer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The CalDAV account one book is connected to. Everything lives in Xol's own
// folders, apart from the user's own vdirsyncer set-up: the account's
// settings and a vdirsyncer configuration in ~/.config/xol/synchro/ID/, the
// vdir in ~/.local/share/xol/synchro/ID/, vdirsyncer's status, the last
// round and the lock in ~/.local/state/xol/synchro/ID/ (ID made from the
// book's path), the password in the desktop's Secret Service alone
// (the configuration asks secret-tool for it). Every failure throws Erreur
// numbered Refus, in French.
class CompteSynchro
{
public:
    static constexpr int Refus = CodeErreur::Refus;

    struct Reglages {
        QString url;
        QString utilisateur;
        // Its name among the user's own calendars (empty: chosen when
        // connecting), or the path on the server of a calendar another
        // account shares ("/secretaire/bureau/").
        QString collection;
        QString certificat;  // a CA file for a private server; empty: the system's
        // The server lets this user read the calendar, not write in it.
        bool lectureSeule = false;

        bool partage() const { return collection.startsWith(QLatin1Char('/')); }
    };

    // carnet: the book's path.
    explicit CompteSynchro(const QString &carnet);

    // xol-ical beside the running program (as installed or built), else the
    // one on the PATH; empty when there is none.
    static QString programmeXolIcal();
    // What vdirsyncer runs for the password: that xol-ical, or by its name.
    static QString commandeXolIcal();

    const QString &id() const { return m_id; }
    const QString &carnet() const { return m_carnet; }
    bool connecte() const;
    Reglages reglages() const;

    QString dossierConfiguration() const;
    QString configurationVdirsyncer() const;
    QString dossierDonnees() const;
    // What the account's rounds keep between them (vdirsyncer's status, the
    // last round, the lock): in the user's state folder.
    QString dossierEtat() const;
    // Moves that state from where an earlier Xol kept it (the data folder).
    // Throws Erreur.
    void deplacerEtat() const;
    // The vdir of the account's collection, which xol-ical miroir keeps in step with the book.
    QString vdir() const;
    // The calendar's address on the server: a shared one's from its path, the
    // user's own as vdirsyncer's discovery found it. Empty when unknown; never
    // on another host than the account's.
    QUrl adresseCollection() const;
    // The calendar's address as vdirsyncer's discovery kept it, unchecked.
    QUrl adresseGardee() const;
    // Throws Erreur when the kept address has left the account's scheme,
    // host or port (a discovery once redirected elsewhere): no round goes there.
    void verifierAdresseGardee() const;
    static bool memeOrigine(const QUrl &a, const QUrl &b);

    // Notes what the server now allows (read only or not) and writes
    // vdirsyncer's configuration to match: a calendar read only is never
    // written to. Throws Erreur.
    void noterLectureSeule(bool lectureSeule) const;
    // Writes vdirsyncer's configuration again where this Xol writes it
    // otherwise than the one that connected the book. Throws Erreur.
    void mettreAJour() const;

    // An address the account may use: https (its certificate checked), or
    // http to this machine only; no password in it.
    static void verifierAdresse(const QString &url);

    // Connects the book: checks the address and the Secret Service, stores
    // the password, writes the configuration and runs vdirsyncer's
    // discovery. With several collections and none named, choisir is given
    // them and answers a name (empty: none chosen, nothing kept). On any
    // failure nothing stays: no configuration, no password. The first sync is
    // the caller's.
    void connecter(const Reglages &reglages, const QByteArray &motDePasse,
                   const std::function<QString(const QList<Vdirsyncer::Collection> &)> &choisir);
    // Undoes it: the configuration, the vdir and the password; the book's
    // appointments are untouched.
    void retirer();

    // The books connected to an account, by their paths.
    static QStringList carnetsRelies();

    // The user timer that runs every connected book's sync (xol-synchro.timer),
    // turned on or off through systemd's user manager. Empty when done,
    // otherwise why not.
    static QString activerMinuterie(bool active);
    // What systemctl said when it failed, in French.
    static QString raisonMinuterie(const QString &dit);

    // What xol-ical compte says: the account, or that there is none.
    QString description() const;

    // Each run of vdirsyncer lasts at most this.
    static constexpr int LimiteMs = 120000;

private:
    QString texteConfiguration(const Reglages &reglages, const QString &collections) const;
    void ecrireConfiguration(const Reglages &reglages, const QString &collections) const;
    // vdirsyncer's collections for the account's calendar.
    static QString collectionsDe(const Reglages &reglages);
    // The vdir's folder for these settings.
    QString vdirDe(const Reglages &reglages) const;
    // What connecter is given checked before anything is kept. Throws Erreur.
    void verifierDemande(const Reglages &donnes) const;
    // A shared calendar given by its address: its path on the account's own
    // server (refused on any other); any other collection as it is given.
    static QString cheminPartage(const Reglages &reglages);
    // The account's collection: the one named, the only one, or the one
    // choisir answers, among those the discovery lists.
    QString collectionChoisie(const Reglages &reglages,
                              const std::function<QString(const QList<Vdirsyncer::Collection> &)> &choisir) const;
    // The vdir made and vdirsyncer's discovery run on the configuration written.
    void preparerVdir() const;
    // The account's address tried once with the password before any discovery.
    void essayerAdresse(Reglages &r, const QByteArray &motDePasse) const;
    // A shared calendar checked on the server before anything is kept.
    void verifierPartage(Reglages &reglages, const QByteArray &motDePasse) const;
    void defaire() const;

    QString m_carnet;
    QString m_id;
};
