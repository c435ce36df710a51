// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/avissynchro.h"

namespace {

// The round's reason, and that the book keeps every change for the next
// round (which vdirsyncer's words for an unreachable server already say).
QString corpsDe(const QString &erreur)
{
    if (erreur.contains(QStringLiteral("rien n'est perdu"), Qt::CaseInsensitive))
        return erreur;
    return QStringLiteral("%1\nRien n'est perdu : les rendez-vous restent dans le carnet et la prochaine "
                          "synchronisation enverra les changements.")
        .arg(erreur);
}

} // namespace

std::optional<AvisSynchro::Avis> AvisSynchro::finDeTour(bool demande, const QString &erreur, const QDateTime &quand)
{
    if (erreur.isEmpty()) {
        m_premierEchec = QDateTime();
        m_dit = false;
        return std::nullopt;
    }
    if (!m_premierEchec.isValid())
        m_premierEchec = quand;
    if (demande)
        return Avis{QStringLiteral("Synchronisation impossible"), corpsDe(erreur)};
    if (m_dit || m_premierEchec.secsTo(quand) < DureeEchecsS)
        return std::nullopt;
    m_dit = true;
    return Avis{QStringLiteral("Synchronisation impossible depuis une heure"), corpsDe(erreur)};
}
