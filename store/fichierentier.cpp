// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/fichierentier.h"

#include "store/descripteur.h"
#include "store/raisonsysteme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed by hand, so that a link to a file not made yet still names it.
constexpr int LiensMaximum = 40;

} // namespace

FichierEntier::FichierEntier(QString chemin, Flux flux) : m_chemin(std::move(chemin)), m_fluxPermis(flux) {}

// Undoes an attempt that valider() did not finish; after a successful one nothing is left to close
// or remove.
FichierEntier::~FichierEntier()
{
    abandonner();
}

bool FichierEntier::echouer(const QString &raison)
{
    m_raison = raison;
    return false;
}

// Follows the links into m_cible, then sorts what stands there: a missing or regular file goes on
// to be replaced, a permitted pipe or character device sets m_flux, and the rest is refused with a
// reason.
bool FichierEntier::preparerCible()
{
    m_cible = m_chemin;
    QFileInfo info(m_cible);
    for (int n = 0; info.isSymLink(); ++n) {
        // Links that point at each other would keep this loop going for ever; after 40 followed,
        // one more is refused.
        if (n == LiensMaximum)
            return echouer(raisonSysteme(ELOOP));
        m_cible = info.symLinkTarget();
        info.setFile(m_cible);
    }
    struct stat etat {};
    if (::stat(QFile::encodeName(m_cible).constData(), &etat) != 0) {
        if (errno == ENOENT)
            return true;  // a new file
        return echouer(raisonSysteme(errno));
    }
    if (S_ISREG(etat.st_mode))
        return true;
    if (S_ISDIR(etat.st_mode))
        return echouer(raisonSysteme(EISDIR));
    if ((S_ISFIFO(etat.st_mode) || S_ISCHR(etat.st_mode)) && m_fluxPermis == Flux::Permis) {
        m_flux = true;
        return true;
    }
    return echouer(S_ISFIFO(etat.st_mode) || S_ISCHR(etat.st_mode)
                       ? QStringLiteral("c'est un tube ou un périphérique, pas un fichier ordinaire : il n'est pas remplacé")
                       : QStringLiteral("ce n'est pas un fichier ordinaire : il n'est pas remplacé"));
}

bool FichierEntier::ouvrir()
{
    // Drops an earlier attempt first, so that the same object can be opened again without leaving
    // its hidden file or descriptor behind.
    abandonner();
    m_raison.clear();
    m_erreurEcriture = 0;
    m_flux = false;
    if (!preparerCible())
        return false;
    if (m_flux) {
        // Neither made nor cut: a stream is written as it is.
        m_fd = ::open(QFile::encodeName(m_cible).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return echouer(raisonSysteme(errno));
    } else {
        const QFileInfo cible(m_cible);
        const QString dossier = cible.absolutePath();
        struct stat ancien {};
        // With no old file, the rights stay those of the 0666 below, less the process's umask.
        const bool existait = ::stat(QFile::encodeName(m_cible).constData(), &ancien) == 0;
        // O_EXCL refuses a name already in use, and only that failure draws another random one.
        // The file is made in the target's own folder so that the final rename stays within one
        // directory.
        for (int essai = 0; m_fd < 0 && essai < 100; ++essai) {
            m_provisoire = QDir(dossier).filePath(
                QStringLiteral(".%1.%2.tmp")
                    .arg(cible.fileName())
                    .arg(QRandomGenerator::global()->generate64(), 0, 36));
            m_fd = ::open(QFile::encodeName(m_provisoire).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                const int erreur = errno;
                m_provisoire.clear();
                return echouer(raisonSysteme(erreur));
            }
        }
        if (m_fd < 0) {
            // Forgotten because the file of that name belongs to someone else: abandonner() would
            // otherwise delete it.
            m_provisoire.clear();
            return echouer(raisonSysteme(EEXIST));
        }
        // The file that replaces another keeps its rights.
        if (existait)
            ::fchmod(m_fd, ancien.st_mode & 07777);
    }
    // The base class has to be open as well, or its write() refuses the data before writeData() is
    // reached.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 FichierEntier::writeData(const char *donnees, qint64 taille)
{
    // The first failure sticks: later writes are refused, so the data never resumes after a gap.
    if (m_fd < 0 || m_erreurEcriture != 0)
        return -1;
    m_erreurEcriture = ecrireEntier(m_fd, donnees, taille);
    if (m_erreurEcriture != 0) {
        m_raison = raisonSysteme(m_erreurEcriture);
        setErrorString(m_raison);  // for writers that report the device's own words
        return -1;
    }
    return taille;
}

void FichierEntier::fermerDescripteur()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (isOpen())
        QIODevice::close();
}

bool FichierEntier::valider()
{
    if (m_fd < 0)
        return echouer(raisonSysteme(EBADF));
    if (m_erreurEcriture != 0) {
        const int erreur = m_erreurEcriture;
        abandonner();
        return echouer(raisonSysteme(erreur));
    }
    if (m_flux) {
        // A stream has no hidden file to rename, so its close is the last step that can report a
        // failure.
        const int fin = ::close(m_fd);
        const int erreur = errno;
        m_fd = -1;
        QIODevice::close();
        return fin == 0 || echouer(raisonSysteme(erreur));
    }
    // On disk before it takes the name: a crash leaves the old file or the new.
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        const int erreur = errno;
        m_fd = -1;
        abandonner();
        return echouer(raisonSysteme(erreur));
    }
    m_fd = -1;
    QIODevice::close();
    // The rename swaps the names in one step. m_provisoire is still set here, so that a failure
    // lets abandonner() remove the hidden file.
    if (::rename(QFile::encodeName(m_provisoire).constData(), QFile::encodeName(m_cible).constData()) != 0) {
        // Saved first, since the calls made by abandonner() may overwrite errno.
        const int erreur = errno;
        abandonner();
        return echouer(raisonSysteme(erreur));
    }
    m_provisoire.clear();
    return true;
}

// Can be called at any time and more than once, as the descriptor and the name are reset after
// use. It leaves m_raison alone, and valider() sets the reason after calling it.
void FichierEntier::abandonner()
{
    fermerDescripteur();
    if (!m_provisoire.isEmpty())
        ::unlink(QFile::encodeName(m_provisoire).constData());
    m_provisoire.clear();
}
