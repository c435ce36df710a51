// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/archivepurge.h"

#include "ical/ecritureical.h"
#include "store/erreur.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written in blocks: half a million appointments are not half a million writes.
constexpr qsizetype TailleBloc = 1 << 16;

// A hidden name while the archive is being written: the listing never sees a
// half-written one, and one left by a purge cut short goes at a later purge.
QString nomProvisoire(const QString &nom)
{
    return QLatin1Char('.') + nom + QStringLiteral(".part");
}

Erreur echec(const QString &chemin, const QString &raison)
{
    return Erreur(ArchivePurge::ArchiveImpossible,
                  QStringLiteral("L'archive des rendez-vous supprimés ne peut pas être écrite (%1 : %2) ; "
                                 "aucun rendez-vous n'est supprimé.")
                      .arg(chemin, raison));
}

bool synchroniser(const QString &chemin, int drapeaux)
{
    const int fd = ::open(QFile::encodeName(chemin).constData(), drapeaux | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString ArchivePurge::dossier()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("xol/archives"));
}

ArchivePurge::ArchivePurge(const QString &carnet, const QString &nature, const QString &description,
                           const QDateTime &moment)
    : m_carnet(QFileInfo(carnet).absoluteFilePath()), m_nature(nature), m_description(description),
      m_moment(moment)
{
}

ArchivePurge::~ArchivePurge()
{
    abandonner();
}

void ArchivePurge::ouvrir()
{
    const QString racine = dossier();
    QDir archives(racine);
    if (!archives.mkpath(QStringLiteral(".")))
        throw echec(racine, QStringLiteral("dossier impossible à créer"));
    // Leftovers of purges cut short more than a day ago.
    const auto restes = archives.entryInfoList({QStringLiteral(".*.ics.part")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &reste : restes)
        if (reste.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
            QFile::remove(reste.absoluteFilePath());

    const QString base = m_moment.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss_")) + m_nature;
    QString nom = base + QStringLiteral(".ics");
    for (int n = 2; archives.exists(nom) || archives.exists(nomProvisoire(nom)); ++n)
        nom = base + QStringLiteral("_%1.ics").arg(n);
    m_chemin = archives.filePath(nom);
    m_fichier.setFileName(archives.filePath(nomProvisoire(nom)));
    if (!m_fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw echec(m_fichier.fileName(), m_fichier.errorString());

    m_estampille = EcritureIcal::estampilleMaintenant();
    m_tampon = EcritureIcal::Entete;
    m_tampon.reserve(TailleBloc + 4096);
    EcritureIcal::ajouterPropriete(m_tampon, ProprieteCarnet, m_carnet.toUtf8().constData());
    EcritureIcal::ajouterPropriete(m_tampon, ProprietePurge, m_description.toUtf8().constData());
}

void ArchivePurge::vider()
{
    if (m_fichier.write(m_tampon) != m_tampon.size())
        throw echec(m_fichier.fileName(), m_fichier.errorString());
    m_tampon.resize(0);  // keeps its room for the next block
}

void ArchivePurge::recevoir(const TextesRendezVous &textes)
{
    if (!m_fichier.isOpen())
        ouvrir();
    // Exact: xol-ical restaurer gives the rows back byte for byte.
    EcritureIcal::ajouterEvenement(m_tampon, textes, m_estampille, EcritureIcal::Retours::Exacts);
    ++m_nombre;
    if (m_tampon.size() >= TailleBloc)
        vider();
}

void ArchivePurge::mettreSurDisque()
{
    if (!m_fichier.isOpen())
        return;
    m_tampon.append(EcritureIcal::Pied);
    vider();
    if (!m_fichier.flush() || ::fsync(m_fichier.handle()) != 0)
        throw echec(m_fichier.fileName(), QStringLiteral("écriture sur le disque impossible"));
    m_fichier.close();
    if (!QFile::rename(m_fichier.fileName(), m_chemin))
        throw echec(m_chemin, QStringLiteral("renommage impossible"));
    // The new name on disk too, before the deletions commit.
    if (!synchroniser(dossier(), O_RDONLY | O_DIRECTORY))
        throw echec(dossier(), QStringLiteral("écriture sur le disque impossible"));
}

void ArchivePurge::abandonner()
{
    // Only the hidden file: once renamed, the archive is whole and stays.
    if (m_fichier.isOpen())
        m_fichier.close();
    if (!m_fichier.fileName().isEmpty() && m_fichier.exists())
        m_fichier.remove();
    m_tampon.clear();
}
