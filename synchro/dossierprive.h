// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folders where Xol keeps what it writes about a book (its account, the
// copies of its appointments, vdirsyncer's state): readable by the user
// alone, like the book itself, whatever the umask, and also when an earlier
// Xol made them open to everyone.
namespace DossierPrive {

// Makes the folder (and its parents) if needed and leaves it 0700; false
// when it cannot be made so.
bool creer(const QString &chemin);

} // namespace DossierPrive
