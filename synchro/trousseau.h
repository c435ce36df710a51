// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop's Secret Service (GNOME Keyring, KeePassXC), reached through
// secret-tool: a password goes to it on secret-tool's standard input, never
// on a command line another user could read, and never into a file of ours.
// Each password is found by two attributes: service "xol" and compte ID.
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
// password.fetch runs it.
QStringList commandeLecture(const QString &compte);

} // namespace Trousseau
