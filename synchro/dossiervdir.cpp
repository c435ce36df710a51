// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/dossiervdir.h"

#include "store/descripteur.h"
#include "store/erreur.h"
#include "store/raisonsysteme.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString PrefixeTemporaire = QStringLiteral(".xol-");
const QString SuffixeTemporaire = QStringLiteral(".tmp");
// A file name made from a UID stays well under any file system's limit.
constexpr int LongueurNomMaximum = 120;

QByteArray signatureDe(const struct stat &info)
{
    return QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec))
           + ';' + QByteArray::number(qint64(info.st_size)) + ';' + QByteArray::number(quint64(info.st_ino));
}

} // namespace

const QString DossierVdir::Extension = QStringLiteral(".ics");

DossierVdir::DossierVdir(QString chemin)
    : m_chemin(std::move(chemin))
{
}

void DossierVdir::recommencer()
{
    m_pris.clear();
    m_ecrit = false;
}

void DossierVdir::parcourir(const std::function<void(const Entree &)> &entree) const
{
    std::unique_ptr<DIR, int (*)(DIR *)> dossier(::opendir(QFile::encodeName(m_chemin).constData()), &::closedir);
    if (!dossier)
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de lire le dossier « %1 » : %2")
                                                     .arg(m_chemin, raisonSysteme(errno)));
    Entree e;
    while (const dirent *lue = ::readdir(dossier.get())) {
        e.brut = QByteArray(lue->d_name);
        if (e.brut.startsWith('.'))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dossier.get()), lue->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since the listing
        e.nom = QFile::decodeName(e.brut);
        e.genre = S_ISLNK(info.st_mode) ? Entree::Lien : S_ISREG(info.st_mode) ? Entree::Fichier : Entree::Autre;
        e.signature = signatureDe(info);
        entree(e);
    }
}

bool DossierVdir::lire(const Entree &entree, QByteArray &contenu, QString &raison) const
{
    // A whole small file with the system's calls: a sync reads every file of the folder.
    const QByteArray chemin = QFile::encodeName(m_chemin) + '/' + entree.brut;
    const Descripteur fd(::open(chemin.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valide()) {
        raison = raisonSysteme(errno);
        return false;
    }
    contenu.resize(0);
    char tampon[16384];
    ssize_t n = 0;
    while ((n = ::read(fd.get(), tampon, sizeof tampon)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            contenu.append(tampon, qsizetype(n));
    const int erreur = errno;
    if (n != 0)
        raison = raisonSysteme(erreur);
    return n == 0;
}

QByteArray DossierVdir::signature(const QString &nom) const
{
    struct stat info {};
    if (::lstat(QFile::encodeName(QDir(m_chemin).filePath(nom)).constData(), &info) != 0)
        return {};
    return signatureDe(info);
}

QByteArray DossierVdir::empreinte(const QByteArray &contenu)
{
    return QCryptographicHash::hash(contenu, QCryptographicHash::Sha1);
}

QString DossierVdir::nouveauNom(const QString &uid)
{
    // Only plain characters from the UID: no separator, no dot first, nothing
    // that leads out of the folder.
    QString base;
    for (const QChar c : uid) {
        if (base.size() >= LongueurNomMaximum)
            break;
        const bool simple = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                            || c == QLatin1Char('_') || c == QLatin1Char('@') || (c == QLatin1Char('.') && !base.isEmpty());
        base += simple ? c : QLatin1Char('_');
    }
    if (base.isEmpty())
        base = QStringLiteral("rendez-vous");
    QString nom = base + Extension;
    const auto pris = [this](const QString &candidat) {
        return m_pris.contains(candidat) || !signature(candidat).isNull();
    };
    for (int n = 2; pris(nom); ++n)
        nom = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(Extension);
    m_pris.insert(nom);
    return nom;
}

QByteArray DossierVdir::ecrire(const QString &nom, const QByteArray &contenu)
{
    // Written under a hidden name that neither this sync nor vdirsyncer takes,
    // then renamed over: a reader sees the old file or the new one, whole.
    const QString temporaire = QDir(m_chemin).filePath(
        PrefixeTemporaire + QString::number(QRandomGenerator::global()->generate64(), 16) + SuffixeTemporaire);
    const QByteArray destination = QFile::encodeName(QDir(m_chemin).filePath(nom));
    const auto echec = [&nom](const QString &raison) {
        return Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible d'écrire « %1 » : %2").arg(nom, raison));
    };
    // A pipe, a device or a link put there since the listing is not replaced.
    struct stat present {};
    if (::lstat(destination.constData(), &present) == 0 && !S_ISREG(present.st_mode))
        throw echec(QStringLiteral("ce n'est pas un fichier ordinaire : il n'est pas remplacé"));
    const QByteArray provisoire = QFile::encodeName(temporaire);
    Descripteur fd(::open(provisoire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valide())
        throw echec(raisonSysteme(errno));
    int erreur = ecrireEntier(fd.get(), contenu.constData(), contenu.size());
    if (const int fermeture = fd.fermer(); erreur == 0)
        erreur = fermeture;
    if (erreur == 0 && std::rename(provisoire.constData(), destination.constData()) != 0)
        erreur = errno;
    if (erreur != 0) {
        ::unlink(provisoire.constData());
        throw echec(raisonSysteme(erreur));
    }
    fichierChange();
    return empreinte(contenu);
}

void DossierVdir::supprimer(const QString &nom)
{
    QFile fichier(QDir(m_chemin).filePath(nom));
    if (!fichier.remove() && fichier.exists())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Impossible de supprimer « %1 » : %2").arg(nom, raisonSysteme(errno)));
    fichierChange();
}

void DossierVdir::fichierChange()
{
    m_ecrit = true;
    if (m_temoin)
        m_temoin();
}

void DossierVdir::mettreSurDisque()
{
    // One flush of the folder's file system for every file of the run (one a
    // file would make a first sync of a big book take minutes), before the
    // book commits the state that names them.
    const Descripteur dossier(::open(QFile::encodeName(m_chemin).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool ok = dossier.valide() && ::syncfs(dossier.get()) == 0 && ::fsync(dossier.get()) == 0;
    const int erreur = errno;
    if (!ok)
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de mettre « %1 » sur le disque : %2")
                                                     .arg(m_chemin, raisonSysteme(erreur)));
}

void DossierVdir::effacerTemporaires()
{
    // Never a file of the folder's own: only the hidden names this class writes under.
    const QStringList restes = QDir(m_chemin).entryList({PrefixeTemporaire + QStringLiteral("*") + SuffixeTemporaire},
                                                        QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &nom : restes)
        QFile::remove(QDir(m_chemin).filePath(nom));
}
