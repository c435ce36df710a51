// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/dossierprive.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace DossierPrive {

bool creer(const QString &chemin)
{
    if (!QDir().mkpath(chemin))
        return false;
    // Closed at the top: the files inside, whatever their own modes
    // (vdirsyncer writes its copies 0644), are out of everyone else's reach.
    return ::chmod(QFile::encodeName(chemin).constData(), S_IRWXU) == 0;
}

} // namespace DossierPrive
