// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/suividirect.h"

#include "store/erreur.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <algorithm>

SuiviDirect::SuiviDirect(QString chemin, std::function<void()> verifier, QObject *parent)
    : QObject(parent), m_chemin(std::move(chemin)), m_verifier(std::move(verifier))
{
    m_minuterie.setSingleShot(true);
    connect(&m_minuterie, &QTimer::timeout, this, &SuiviDirect::verifier);
    connect(&m_surveillant, &QFileSystemWatcher::fileChanged, this, &SuiviDirect::surAvis);
    connect(&m_surveillant, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The folder is watched only while the book is missing: it may be back.
        if (QFileInfo::exists(m_chemin))
            surAvis();
    });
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
    oublierChemins();
}

void SuiviDirect::oublierChemins()
{
    const QStringList chemins = m_surveillant.files() + m_surveillant.directories();
    if (!chemins.isEmpty())
        m_surveillant.removePaths(chemins);
}

void SuiviDirect::surveiller()
{
    // A notice names the file that was watched: a file put in its place (a
    // copy moved over it) is another, watched instead. While no file is
    // there, its folder is watched, so that a book made again is seen at once.
    struct stat etat;
    const bool present = ::stat(QFile::encodeName(m_chemin).constData(), &etat) == 0;
    const std::pair<quint64, quint64> noeud =
        present ? std::pair<quint64, quint64>(etat.st_dev, etat.st_ino) : std::pair<quint64, quint64>();
    const bool surLeFichier = !m_surveillant.files().isEmpty();
    if (present && surLeFichier && noeud == m_noeud)
        return;
    if (!present && !surLeFichier && !m_surveillant.directories().isEmpty())
        return;
    oublierChemins();
    m_noeud = noeud;
    if (present)
        m_surveillant.addPath(m_chemin);
    else
        m_surveillant.addPath(QFileInfo(m_chemin).absolutePath());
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
