// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/trousseau.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace Trousseau {

namespace {

constexpr int AttenteMs = 30000;
const QString Service = QStringLiteral("xol");

// One job of QtKeychain run to its end, or abandoned past the wait (a
// keyring that asks a question nobody answers). Its error, NoError when done.
QKeychain::Error executer(QKeychain::Job &travail, QString *raison = nullptr)
{
    travail.setAutoDelete(false);
    // Never a file: without a keyring, nothing is kept.
    travail.setInsecureFallback(false);
    QEventLoop boucle;
    QObject::connect(&travail, &QKeychain::Job::finished, &boucle, &QEventLoop::quit);
    QTimer::singleShot(AttenteMs, &boucle, &QEventLoop::quit);
    bool fini = false;
    QObject::connect(&travail, &QKeychain::Job::finished, &boucle, [&fini] { fini = true; });
    travail.start();
    if (!fini)
        boucle.exec();
    if (!fini) {
        if (raison)
            *raison = QStringLiteral("le trousseau ne répond pas");
        return QKeychain::OtherError;
    }
    if (raison)
        *raison = travail.errorString();
    return travail.error();
}

// Where an earlier Xol kept the password, through secret-tool: attributes
// service "xol" and compte ID.
QStringList attributsAnciens(const QString &compte)
{
    return {QStringLiteral("service"), Service, QStringLiteral("compte"), compte};
}

struct Resultat {
    int code = -1;
    QByteArray sortie;
};

Resultat secretTool(const QStringList &arguments)
{
    Resultat r;
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (programme.isEmpty())
        return r;
    QProcess processus;
    processus.start(programme, arguments);
    processus.closeWriteChannel();
    if (!processus.waitForStarted(AttenteMs) || !processus.waitForFinished(AttenteMs)) {
        processus.kill();
        processus.waitForFinished();
        return r;
    }
    r.code = processus.exitStatus() == QProcess::NormalExit ? processus.exitCode() : -1;
    r.sortie = processus.readAllStandardOutput();
    return r;
}

// A password an earlier Xol kept, taken into QtKeychain's keeping and
// forgotten where it was. Empty when there is none.
QByteArray reprendreAncien(const QString &compte)
{
    const Resultat r = secretTool(QStringList{QStringLiteral("lookup")} + attributsAnciens(compte));
    if (r.code != 0 || r.sortie.isEmpty())
        return {};
    if (ranger(compte, {}, r.sortie).isEmpty())
        secretTool(QStringList{QStringLiteral("clear")} + attributsAnciens(compte));
    return r.sortie;
}

} // namespace

QString indisponible()
{
    // A key never kept: "not found" says a keyring answers.
    QKeychain::ReadPasswordJob sonde(Service);
    sonde.setKey(QStringLiteral("xol-sonde"));
    QString raison;
    const QKeychain::Error erreur = executer(sonde, &raison);
    if (erreur == QKeychain::NoError || erreur == QKeychain::EntryNotFound)
        return {};
    return QStringLiteral("aucun trousseau ne répond%1 : installez et ouvrez gnome-keyring, keepassxc ou kwallet, le "
                          "mot de passe n'est gardé que là.")
        .arg(raison.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(raison));
}

QString ranger(const QString &compte, const QString &, const QByteArray &motDePasse)
{
    QKeychain::WritePasswordJob ecriture(Service);
    ecriture.setKey(compte);
    // As text: what the Secret Service and KWallet show and what secret-tool reads.
    ecriture.setTextData(QString::fromUtf8(motDePasse));
    QString raison;
    if (executer(ecriture, &raison) == QKeychain::NoError)
        return {};
    return QStringLiteral("le trousseau refuse le mot de passe%1.")
        .arg(raison.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(raison));
}

void oublier(const QString &compte)
{
    QKeychain::DeletePasswordJob suppression(Service);
    suppression.setKey(compte);
    executer(suppression);
    secretTool(QStringList{QStringLiteral("clear")} + attributsAnciens(compte));
}

bool present(const QString &compte)
{
    return !lire(compte).isEmpty();
}

QByteArray lire(const QString &compte)
{
    QKeychain::ReadPasswordJob lecture(Service);
    lecture.setKey(compte);
    const QKeychain::Error erreur = executer(lecture);
    if (erreur == QKeychain::NoError)
        return lecture.textData().toUtf8();
    return erreur == QKeychain::EntryNotFound ? reprendreAncien(compte) : QByteArray();
}

QStringList commandeLecture(const QString &programme, const QString &compte)
{
    return {programme, QStringLiteral("mot-de-passe"), compte};
}

} // namespace Trousseau
