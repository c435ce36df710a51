// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the tests that need a server share: a free port of 127.0.0.1, the
// tools run with a time limit and tied to the test, and a Radicale or a
// Xandikos of the test's own on throw-away storage.
namespace ServeurTest {

// No run of a tool may outlast this: the test then stops it.
constexpr int AttenteMs = 60000;

// A port of 127.0.0.1 free now: the kernel's pick for a socket bound to 0.
int portLibre();
bool repond(int port);

// No proxy: whatever the tools reach stays on 127.0.0.1.
QProcessEnvironment sansMandataire(QProcessEnvironment env);

// What a suite against a server needs before it starts: each tool on the
// PATH, its private session bus, and HOME made the test's own folder beside
// its XDG folders (set in home). Why not, in French; empty when ready.
QString preparerSuite(const QStringList &outils, QString &home);

// The tools' environment of a suite whose home is that folder: no proxy,
// UTC as the machine's zone.
QProcessEnvironment environnementDe(const QString &home);

// A self-signed certificate for 127.0.0.1 and its key, written to those
// paths with openssl. The tool's output when it fails, empty otherwise.
QString creerCertificat(const QString &certificat, const QString &cle, const QProcessEnvironment &env);

// The child dies with the test, whatever ends the test.
void lieAuTest(QProcess &processus);

struct Sortie {
    int code = -1;
    QString texte;
};

// A command run to its end (killed if it overstays), its output merged.
Sortie lancer(const QString &programme, const QStringList &arguments, const QProcessEnvironment &env,
              const QByteArray &entree = {});

void ecrire(const QString &chemin, const QByteArray &contenu);

// An event as another device writes it: no Xol property, half an hour long.
QByteArray evenement(const QString &uid, const QString &debut, const QString &titre);
// The titles of the events of a folder, sorted ("?name" for a file without one).
QStringList titres(const QString &dossier);

// GNOME Keyring as the Secret Service on the test's private bus, its login
// keyring made and unlocked with a password of the test's own. False when it
// does not answer within 20 s.
bool demarrerTrousseau(QProcess &trousseau, const QProcessEnvironment &env);

// What a suite run against either server asks of it: where a user's
// calendar is, on the server and on disk.
class Serveur
{
public:
    virtual ~Serveur() = default;
    virtual int port() const = 0;
    // The calendar's path on the server ("/secretaire/bureau/").
    virtual QString cheminAgenda(const QString &utilisateur, const QString &nom) const = 0;
    // The folder on disk holding its events, one .ics a file.
    virtual QString dossierAgenda(const QString &utilisateur, const QString &nom) const = 0;
    // Its events all gone, the calendar still there. False when it could not be done.
    virtual bool viderAgenda(const QString &utilisateur, const QString &nom) = 0;
    // An event put into the calendar as another device puts it (one .ics
    // named fichier). False when it could not be done.
    virtual bool deposer(const QString &utilisateur, const QString &nom, const QString &fichier,
                         const QByteArray &contenu) = 0;
    // Whether the server gives each account its own rights (who may write where).
    virtual bool droitsParCompte() const = 0;
};

// Radicale on 127.0.0.1 with its storage in a folder of its own. With
// utilisateurs ("nom:mot de passe" lines), an htpasswd file of plain
// passwords; without, no authentication. With certificat and cle (PEM
// files), over TLS.
class Radicale : public Serveur
{
public:
    Radicale() = default;
    ~Radicale() override { arreter(); }
    Radicale(const Radicale &) = delete;
    Radicale &operator=(const Radicale &) = delete;

    // False, and why in erreur, when it does not answer.
    bool demarrer(const QProcessEnvironment &env, const QString &utilisateurs = {}, const QString &certificat = {},
                  const QString &cle = {});
    void arreter();
    bool enMarche() const { return m_processus.state() == QProcess::Running; }

    int port() const override { return m_port; }
    QString racine() const;  // the collections' root folder on disk
    // A calendar collection of that user (its display name given), made on disk.
    void creerAgenda(const QString &utilisateur, const QString &nom, const QString &affiche = {});
    QString cheminAgenda(const QString &utilisateur, const QString &nom) const override;
    QString dossierAgenda(const QString &utilisateur, const QString &nom) const override;
    bool viderAgenda(const QString &utilisateur, const QString &nom) override;
    bool deposer(const QString &utilisateur, const QString &nom, const QString &fichier,
                 const QByteArray &contenu) override;
    // With a rights file (droits); otherwise every user owns their own alone.
    bool droitsParCompte() const override { return !droits.isEmpty(); }
    QString erreur;
    // A rights file (Radicale's from_file), set before the first start; none:
    // every user signed in owns their own collections only.
    QString droits;
    // Where its log goes (its failed logins among it), set before the first
    // start; none: the test's own error output.
    QString journal;

private:
    QTemporaryDir m_dossier;
    QProcess m_processus;
    int m_port = 0;
    QStringList m_arguments;
};

// Xandikos on 127.0.0.1 with its storage in a folder of its own. It has no
// accounts and no rights of its own (it is meant to sit behind a proxy that
// has them): it takes any user and any password, grants everyone every
// right, and answers one principal as everyone's, the one given at start.
// A calendar is USER/calendars/NAME/ under its root, a git repository whose
// working tree holds the events; it is made and emptied through the server,
// which reads the repository, not the files.
class Xandikos : public Serveur
{
public:
    Xandikos() = default;
    ~Xandikos() override { arreter(); }
    Xandikos(const Xandikos &) = delete;
    Xandikos &operator=(const Xandikos &) = delete;

    // principal: the user everyone is taken for. False, and why in erreur,
    // when it does not answer.
    bool demarrer(const QProcessEnvironment &env, const QString &principal);
    void arreter();
    bool enMarche() const { return m_processus.state() == QProcess::Running; }

    int port() const override { return m_port; }
    QString racine() const { return m_dossier.filePath(QStringLiteral("stockage")); }
    // A calendar of that user (its display name given), made by the running
    // server. False, and why in erreur, when it refuses.
    bool creerAgenda(const QString &utilisateur, const QString &nom, const QString &affiche = {});
    QString cheminAgenda(const QString &utilisateur, const QString &nom) const override;
    QString dossierAgenda(const QString &utilisateur, const QString &nom) const override;
    bool viderAgenda(const QString &utilisateur, const QString &nom) override;
    bool deposer(const QString &utilisateur, const QString &nom, const QString &fichier,
                 const QByteArray &contenu) override;
    bool droitsParCompte() const override { return false; }
    QString erreur;

private:
    // One request to the server; its HTTP status (0: no answer).
    int demander(const QByteArray &methode, const QString &chemin, const QByteArray &corps = {},
                 const QByteArray &type = QByteArrayLiteral("application/xml; charset=utf-8"));

    QTemporaryDir m_dossier;
    QProcess m_processus;
    int m_port = 0;
    QHash<QString, QString> m_affiches;  // each calendar's display name, by its path
};

} // namespace ServeurTest
