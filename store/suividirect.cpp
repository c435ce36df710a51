#include "store/suividirect.h"

#include "store/erreur.h"

#include <QFileInfo>
#include <algorithm>

SuiviDirect::SuiviDirect(QString chemin, std::function<void()> verifier, QObject *parent)
    : QObject(parent), m_chemin(std::move(chemin)), m_verifier(std::move(verifier))
{
    m_minuterie.setSingleShot(true);
    connect(&m_minuterie, &QTimer::timeout, this, &SuiviDirect::verifier);
    connect(&m_surveillant, &QFileSystemWatcher::fileChanged, this, &SuiviDirect::surAvis);
}

void SuiviDirect::retenir()
{
    if (m_retenues++ == 0)
        surveiller();
}

void SuiviDirect::relacher()
{
    if (m_retenues == 0 || --m_retenues > 0)
        return;
    m_minuterie.stop();
    if (!m_surveillant.files().isEmpty())
        m_surveillant.removePaths(m_surveillant.files());
}

void SuiviDirect::surveiller()
{
    // A file replaced or removed leaves the watch: it is taken up again when
    // it is there.
    if (m_surveillant.files().isEmpty() && QFileInfo::exists(m_chemin))
        m_surveillant.addPath(m_chemin);
}

void SuiviDirect::surAvis()
{
    if (!actif() || m_minuterie.isActive())
        return;
    const qint64 depuis = m_dernierControle.isValid() ? m_dernierControle.elapsed() : IntervalleMinimumMs;
    m_minuterie.start(std::max<qint64>(DelaiMs, IntervalleMinimumMs - depuis));
}

void SuiviDirect::verifier()
{
    if (!actif())
        return;
    m_dernierControle.start();
    surveiller();
    try {
        m_verifier();
    } catch (const Erreur &) {
        // Nothing is asked of the book here: the window's next command reports it.
    }
}
