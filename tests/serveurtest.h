// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the tests that need a server share: a free port of 127.0.0.1, the
// tools run with a time limit and tied to the test, and a Radicale of the
// test's own on throw-away storage.
namespace ServeurTest {

// No run of a tool may outlast this: the test then stops it.
constexpr int AttenteMs = 60000;

// A port of 127.0.0.1 free now: the kernel's pick for a socket bound to 0.
int portLibre();
bool repond(int port);

// No proxy: whatever the tools reach stays on 127.0.0.1.
QProcessEnvironment sansMandataire(QProcessEnvironment env);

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

// Radicale on 127.0.0.1 with its storage in a folder of its own. With
// utilisateurs ("nom:mot de passe" lines), an htpasswd file of plain
// passwords; without, no authentication. With certificat and cle (PEM
// files), over TLS.
class Radicale
{
public:
    Radicale() = default;
    ~Radicale() { arreter(); }
    Radicale(const Radicale &) = delete;
    Radicale &operator=(const Radicale &) = delete;

    // False, and why in erreur, when it does not answer.
    bool demarrer(const QProcessEnvironment &env, const QString &utilisateurs = {}, const QString &certificat = {},
                  const QString &cle = {});
    void arreter();
    bool enMarche() const { return m_processus.state() == QProcess::Running; }

    int port() const { return m_port; }
    QString racine() const;  // the collections' root folder on disk
    // A calendar collection of that user (its display name given), made on disk.
    void creerAgenda(const QString &utilisateur, const QString &nom, const QString &affiche = {});
    QString erreur;
    // A rights file (Radicale's from_file), set before the first start; none:
    // every user signed in owns their own collections only.
    QString droits;

private:
    QTemporaryDir m_dossier;
    QProcess m_processus;
    int m_port = 0;
    QStringList m_arguments;
};

} // namespace ServeurTest
