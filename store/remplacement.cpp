// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/remplacement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

// Keeps the identity that remplace() compares against, so it must be taken again each time another
// file is opened at the path.
void Remplacement::noterOuvert()
{
    m_identite = identiteDe(m_chemin);
}

// Device and inode identify the file itself, not its content: a rename over the path changes them,
// a rewrite in place does not.
std::optional<Remplacement::Identite> Remplacement::identiteDe(const QString &chemin)
{
    struct stat etat;
    if (::stat(QFile::encodeName(chemin).constData(), &etat) != 0)
        return std::nullopt;
    return Identite{quint64(etat.st_dev), quint64(etat.st_ino)};
}

bool Remplacement::remplace() const
{
    const std::optional<Identite> ici = identiteDe(m_chemin);
    // While nothing can be found at the path this stays false: a missing file is not a
    // replacement.
    return ici && ici != m_identite;
}

std::pair<qint64, qint64> Remplacement::tailleEtDate(const QString &chemin)
{
    struct stat etat;
    if (::stat(QFile::encodeName(chemin).constData(), &etat) != 0)
        return {-1, -1};
    // The date is in nanoseconds: 2 s and 5 ns give 2000000005.
    return {qint64(etat.st_size), qint64(etat.st_mtim.tv_sec) * 1000000000 + etat.st_mtim.tv_nsec};
}

bool Remplacement::aRevoir() const
{
    // A refusal kept silent is due again even if the file is unchanged, since time alone can end
    // the wait.
    return m_refus && (m_refusTu || tailleEtDate(m_chemin) != m_refusTel);
}

bool Remplacement::oublierRefus()
{
    // Worked out first, as the reset below clears what it reads.
    const bool dit = m_refus && !m_refusTu;
    m_refus.reset();
    m_refusTu = false;
    return dit;
}

Remplacement::Suite Remplacement::refuser(const Erreur &erreur, bool dejaDit)
{
    m_refus = erreur;
    m_refusTel = tailleEtDate(m_chemin);
    // A book being made in place (a copy, xol-base) is refused until it
    // is whole: said only once it has not changed for a second.
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - m_refusTel.second / 1000000;
    // A missing file has date -1, which divides to 0 ms: its age is then huge and there is no
    // wait. A date in the future gives a negative age and waits.
    if (age < DelaiRefusMs) {
        m_refusTu = true;
        return Suite::Attendre;
    }
    return dejaDit ? Suite::Taire : Suite::Dire;
}

QString Remplacement::texteOuvert() const
{
    return QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier, "
                          "qui est ouvert à sa place.")
        .arg(QDir::toNativeSeparators(m_chemin));
}

QString Remplacement::texteRefuse(const Erreur &erreur) const
{
    return QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier, "
                          "qui n'est pas ouvert :\r\n%2")
        .arg(QDir::toNativeSeparators(m_chemin), erreur.description());
}

Erreur Remplacement::rienEcrit() const
{
    return Erreur(Erreur::FichierIntrouvable,
                  QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier : "
                                 "rien n'y a été écrit.")
                      .arg(QDir::toNativeSeparators(m_chemin)));
}

// One handler for the whole process, built at first use; the reference lets definirAvis replace
// it.
Remplacement::Avis &Remplacement::avis()
{
    static Avis avis;
    return avis;
}

void Remplacement::definirAvis(Avis avis)
{
    Remplacement::avis() = std::move(avis);
}

void Remplacement::dire(const QString &texte)
{
    // With no handler set, the text is dropped.
    if (const Avis &dire = avis())
        dire(texte);
}
