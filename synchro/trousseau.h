// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop's keyring through QtKeychain, in this process: the Secret
// Service (GNOME Keyring, KeePassXC) or KWallet. A password never goes on a
// command line another user could read, nor into a file. Each is kept under
// the service "xol" and its account's ID; one an earlier Xol kept through
// secret-tool (attributes service "xol", compte ID) is taken over at its
// first read.
namespace Trousseau {

// Empty when a Secret Service answers; otherwise why not, in French, naming
// what to install.
QString indisponible();

// Stores (or replaces) the password of that account. Empty when done,
// otherwise why not.
QString ranger(const QString &compte, const QString &libelle, const QByteArray &motDePasse);
// Forgets it; nothing when there was none.
void oublier(const QString &compte);
// Whether a password is kept for that account.
bool present(const QString &compte);
// The password kept for that account (empty: none), for this process alone.
QByteArray lire(const QString &compte);

// The command that gives the password on its output, as vdirsyncer's
// password.fetch runs it: xol-ical (programme) mot-de-passe ID.
QStringList commandeLecture(const QString &programme, const QString &compte);

} // namespace Trousseau
