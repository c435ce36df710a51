// SPDX-License-Identifier: GPL-3.0-or-later
#include "archives/archivepurge.h"

#include "ical/ecritureical.h"
#include "store/descripteur.h"
#include "store/erreur.h"
#include "store/raisonsysteme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written in blocks: half a million appointments are not half a million writes.
constexpr qsizetype TailleBloc = 1 << 16;
// Texts handed to the writer a megabyte at a time, at most eight waiting:
// the purge's memory does not grow with the archive.
constexpr qsizetype TailleRecus = 1 << 20;
constexpr std::size_t EnAttenteMax = 8;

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
    const Descripteur fd(::open(QFile::encodeName(chemin).constData(), drapeaux | O_CLOEXEC));
    return fd.valide() && ::fsync(fd.get()) == 0;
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
    if (!m_fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw echec(m_fichier.fileName(), m_fichier.errorString());

    m_estampille = EcritureIcal::estampilleMaintenant();
    m_recus.reserve(TailleRecus + 4096);
    m_ecrivain = std::thread([this] { ecrireTout(); });
}

void ArchivePurge::recevoir(const TextesRendezVous &textes)
{
    if (!m_fichier.isOpen())
        ouvrir();
    // Copied as they are: the row's texts are gone at the reader's next step.
    for (const char *champ : {textes.date, textes.heure, textes.libelle, textes.lieu, textes.telephone,
                              textes.remarque, textes.uid, textes.duree}) {
        const qint32 longueur = champ ? qint32(std::strlen(champ)) : -1;
        m_recus.append(reinterpret_cast<const char *>(&longueur), sizeof longueur);
        if (champ)
            m_recus.append(champ, longueur + 1);  // with its end, as the writer reads it
    }
    ++m_nombre;
    if (m_recus.size() >= TailleRecus)
        remettre();
}

void ArchivePurge::ajouterSerie(const QByteArray &evenements)
{
    if (!m_fichier.isOpen())
        ouvrir();
    m_textesSeries += evenements;
    ++m_series;
}

void ArchivePurge::remettre()
{
    std::unique_lock verrou(m_verrou);
    m_signal.wait(verrou, [this] { return m_aEcrire.size() < EnAttenteMax || !m_raison.isEmpty(); });
    if (!m_raison.isEmpty())
        throw echec(m_fichier.fileName(), m_raison);
    if (m_recus.isEmpty())
        return;
    m_aEcrire.push_back(std::move(m_recus));
    m_recus = QByteArray();
    m_recus.reserve(TailleRecus + 4096);
    m_signal.notify_all();
}

// The writer's thread: the texts handed over made iCalendar text and written,
// then, once nothing more comes, the end and the flush to the disk.
void ArchivePurge::ecrireTout()
{
    const auto echouer = [this](const QString &raison) {
        std::lock_guard verrou(m_verrou);
        m_raison = raison;
        m_signal.notify_all();
    };
    QByteArray tampon = EcritureIcal::Entete;
    tampon.reserve(TailleBloc + 4096);
    EcritureIcal::ajouterPropriete(tampon, ProprieteCarnet, m_carnet.toUtf8().constData());
    EcritureIcal::ajouterPropriete(tampon, ProprietePurge, m_description.toUtf8().constData());
    for (;;) {
        QByteArray recus;
        {
            std::unique_lock verrou(m_verrou);
            m_signal.wait(verrou, [this] { return m_abandon || m_fin || !m_aEcrire.empty(); });
            if (m_abandon)
                return;
            if (m_aEcrire.empty())
                break;  // m_fin: everything received is written
            recus = std::move(m_aEcrire.front());
            m_aEcrire.pop_front();
            m_signal.notify_all();
        }
        const char *p = recus.constData();
        const char *const fin = p + recus.size();
        while (p < fin) {
            const char *champs[8];
            for (const char *&champ : champs) {
                qint32 longueur;
                std::memcpy(&longueur, p, sizeof longueur);
                p += sizeof longueur;
                champ = longueur < 0 ? nullptr : p;
                if (longueur >= 0)
                    p += longueur + 1;
            }
            // Exact: xol-ical restaurer gives the rows back byte for byte.
            EcritureIcal::ajouterEvenement(
                tampon,
                {champs[0], champs[1], champs[2], champs[3], champs[4], champs[5], champs[6], champs[7], nullptr},
                m_estampille,
                EcritureIcal::Retours::Exacts);
            if (tampon.size() >= TailleBloc) {
                if (const int erreur = ecrireEntier(m_fichier.handle(), tampon.constData(), tampon.size()))
                    return echouer(raisonSysteme(erreur));
                tampon.resize(0);  // keeps its room for the next block
            }
        }
    }
    // Set before m_fin, which the lock made seen.
    tampon.append(m_textesSeries);
    tampon.append(EcritureIcal::Pied);
    if (const int erreur = ecrireEntier(m_fichier.handle(), tampon.constData(), tampon.size()))
        return echouer(raisonSysteme(erreur));
    if (::fsync(m_fichier.handle()) != 0)
        return echouer(QStringLiteral("écriture sur le disque impossible"));
}

void ArchivePurge::mettreSurDisque()
{
    if (!m_fichier.isOpen())
        return;
    remettre();
    {
        std::lock_guard verrou(m_verrou);
        m_fin = true;
        m_signal.notify_all();
    }
    m_ecrivain.join();
    // Joined: its failure, if any, is read without the lock.
    if (!m_raison.isEmpty())
        throw echec(m_fichier.fileName(), m_raison);
    m_fichier.close();
    if (!QFile::rename(m_fichier.fileName(), m_chemin))
        throw echec(m_chemin, QStringLiteral("renommage impossible"));
    // The new name on disk too, before the deletions commit.
    if (!synchroniser(dossier(), O_RDONLY | O_DIRECTORY))
        throw echec(dossier(), QStringLiteral("écriture sur le disque impossible"));
}

void ArchivePurge::arreter()
{
    if (!m_ecrivain.joinable())
        return;
    {
        std::lock_guard verrou(m_verrou);
        m_abandon = true;
        m_signal.notify_all();
    }
    m_ecrivain.join();
}

void ArchivePurge::abandonner()
{
    arreter();
    // Only the hidden file: once renamed, the archive is whole and stays.
    if (m_fichier.isOpen())
        m_fichier.close();
    if (!m_fichier.fileName().isEmpty() && m_fichier.exists())
        m_fichier.remove();
    m_recus.clear();
    m_aEcrire.clear();
}
