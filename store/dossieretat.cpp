// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/dossieretat.h"

#include <QDir>

QString dossierEtatXol()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rule: only an absolute path counts.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/xol");
}
