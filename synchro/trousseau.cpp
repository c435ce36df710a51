// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/trousseau.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace Trousseau {

namespace {

// The limit is counted once for the start and again for the run, so a call can block its caller
// for about twice this.
constexpr int AttenteMs = 30000;

// A code of -1 means there is no exit status to read: tool not found, not started, stopped at the
// limit or crashed. Callers test for 0, so these cases count as failures.
struct Resultat {
    int code = -1;
    QByteArray sortie;
    QByteArray erreurs;
};

Resultat secretTool(const QStringList &arguments, const QByteArray &entree = {})
{
    Resultat r;
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (programme.isEmpty())
        return r;
    QProcess processus;
    processus.start(programme, arguments);
    if (!processus.waitForStarted(AttenteMs))
        return r;
    processus.write(entree);
    // Ends the tool's input: a store reading the password to its end would otherwise wait until
    // the limit.
    processus.closeWriteChannel();
    if (!processus.waitForFinished(AttenteMs)) {
        processus.kill();
        processus.waitForFinished();
        return r;
    }
    r.code = processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1;
    // The output is kept byte for byte, since for a lookup it is the password; only the error text
    // is trimmed, so that isEmpty() means nothing was said.
    r.sortie = processus.readAllStandardOutput();
    r.erreurs = processus.readAllStandardError().trimmed();
    return r;
}

// Store, lookup and clear must all pass these same pairs: change one and the passwords already
// kept are no longer found.
QStringList attributs(const QString &compte)
{
    return {QStringLiteral("service"), QStringLiteral("xol"), QStringLiteral("compte"), compte};
}

} // namespace

QString indisponible()
{
    if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
        return QStringLiteral("secret-tool est introuvable : installez le paquet libsecret-tools, et un trousseau "
                              "(gnome-keyring ou keepassxc).");
    // A lookup that finds nothing says nothing; without a service it says why.
    const Resultat r = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("xol-sonde")});
    if (r.code == 0 || (r.code == 1 && r.erreurs.isEmpty()))
        return {};
    // With code 1 and the error "xyz", %1 becomes " (xyz)"; with code -1 and no error text it
    // vanishes.
    return QStringLiteral("aucun trousseau (Secret Service) ne répond%1 : installez et ouvrez gnome-keyring ou "
                          "keepassxc, le mot de passe n'est gardé que là.")
        .arg(r.erreurs.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromUtf8(r.erreurs)));
}

QString ranger(const QString &compte, const QString &libelle, const QByteArray &motDePasse)
{
    const Resultat r = secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + libelle}
                                      + attributs(compte),
                                  motDePasse);
    if (r.code == 0)
        return {};
    return QStringLiteral("le trousseau refuse le mot de passe%1.")
        .arg(r.erreurs.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromUtf8(r.erreurs)));
}

void oublier(const QString &compte)
{
    secretTool(QStringList{QStringLiteral("clear")} + attributs(compte));
}

bool present(const QString &compte)
{
    // False also covers a tool that is missing or out of time, so it does not prove that no
    // password is kept.
    return secretTool(QStringList{QStringLiteral("lookup")} + attributs(compte)).code == 0;
}

QByteArray lire(const QString &compte)
{
    const Resultat r = secretTool(QStringList{QStringLiteral("lookup")} + attributs(compte));
    return r.code == 0 ? r.sortie : QByteArray();
}

QStringList commandeLecture(const QString &compte)
{
    // Uses the attributes ranger() stores under, and leaves the program's bare name for the caller
    // to resolve.
    return QStringList{QStringLiteral("secret-tool"), QStringLiteral("lookup")} + attributs(compte);
}

} // namespace Trousseau
