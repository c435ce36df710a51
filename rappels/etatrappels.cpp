// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/etatrappels.h"

#include "store/dossieretat.h"
#include "store/fichierentier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Keeps two collections in memory, the keys already reminded and the snoozes by key, and mirrors
// both in one text file per book. charger must run before any change, because enregistrer rewrites
// the file from memory alone and would lose what was not loaded. Changes reach memory first and
// stay there when the write fails, so the next successful write carries them.
EtatRappels::EtatRappels(const QString &dossier, const QString &cheminCarnet)
    : m_fichier(fichierPour(dossier, cheminCarnet))
{
}

QString EtatRappels::dossierEtat()
{
    return dossierEtatXol();
}

QString EtatRappels::empreinte(const QString &cheminCarnet)
{
    const QFileInfo info(cheminCarnet);
    // The canonical path is empty when the file does not exist, hence the absolute one. Links to
    // an existing book share its state.
    const QString canonique = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(canonique.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString EtatRappels::fichierPour(const QString &dossier, const QString &cheminCarnet)
{
    return dossier + QStringLiteral("/rappels-") + empreinte(cheminCarnet) + QStringLiteral(".etat");
}

void EtatRappels::charger()
{
    // Cleared before opening, so a failed read leaves both collections empty.
    m_rappeles.clear();
    m_reportes.clear();
    QFile fichier(m_fichier);
    if (!fichier.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!fichier.atEnd()) {
        const QString ligne = QString::fromUtf8(fichier.readLine()).trimmed();
        const qsizetype tabulations = ligne.count(QLatin1Char('\t'));
        // The count of tabs tells the kinds of line apart: two for a bare key, three for a key
        // with its return moment. Other lines are ignored.
        if (tabulations == 2) {
            m_rappeles.insert(ligne);
        } else if (tabulations == 3) {
            bool ok = false;
            const qint64 secondes = ligne.section(QLatin1Char('\t'), 3).toLongLong(&ok);
            if (ok)
                m_reportes.insert(ligne.section(QLatin1Char('\t'), 0, 2), QDateTime::fromSecsSinceEpoch(secondes));
        }
    }
}

bool EtatRappels::reporter(const QString &cle, const QDateTime &quand, QString *raison)
{
    m_reportes.insert(cle, quand);
    return enregistrer(raison);
}

bool EtatRappels::oublierReport(const QString &cle, QString *raison)
{
    // An unknown key counts as success and writes nothing.
    return !m_reportes.remove(cle) || enregistrer(raison);
}

bool EtatRappels::ajouter(const QStringList &cles, QString *raison)
{
    const qsizetype avant = m_rappeles.size();
    for (const QString &cle : cles)
        m_rappeles.insert(cle);
    return m_rappeles.size() == avant || enregistrer(raison);
}

bool EtatRappels::retirer(const QStringList &cles, QString *raison)
{
    bool retiree = false;
    // remove stands first: after it, the || would skip the remaining keys once one was found.
    for (const QString &cle : cles)
        retiree = m_rappeles.remove(cle) || retiree;
    return !retiree || enregistrer(raison);
}

void EtatRappels::oublierAvant(const QDate &jour)
{
    const QString limite = jour.toString(Qt::ISODate);
    const qsizetype avant = m_rappeles.size();
    // ISO dates sort as text in calendar order. With a limit of 2024-05-02, 2024-05-01 goes and
    // 2024-05-02 stays. Snoozes are judged by the appointment's day too, not by their return.
    const auto ancienne = [&limite](const QString &cle) { return cle.section(QLatin1Char('\t'), 1, 1) < limite; };
    m_rappeles.removeIf(ancienne);
    const qsizetype reportesAvant = m_reportes.size();
    m_reportes.removeIf([&ancienne](const QHash<QString, QDateTime>::iterator &it) { return ancienne(it.key()); });
    if (m_rappeles.size() != avant || m_reportes.size() != reportesAvant)
        enregistrer(nullptr);
}

bool EtatRappels::enregistrer(QString *raison)
{
    QDir().mkpath(QFileInfo(m_fichier).absolutePath());
    FichierEntier fichier(m_fichier);
    if (!fichier.ouvrir()) {
        if (raison)
            *raison = fichier.raison();
        return false;
    }
    QStringList lignes(m_rappeles.cbegin(), m_rappeles.cend());
    // Fractions of a second are lost, so a reloaded snooze can return slightly earlier.
    for (auto it = m_reportes.cbegin(); it != m_reportes.cend(); ++it)
        lignes << it.key() + QLatin1Char('\t') + QString::number(it.value().toSecsSinceEpoch());
    // Sorted so that the same state gives the same file, whatever the hash order.
    lignes.sort();
    QByteArray contenu;
    for (const QString &ligne : lignes)
        contenu += ligne.toUtf8() + '\n';
    fichier.write(contenu);
    if (!fichier.valider()) {
        if (raison)
            *raison = fichier.raison();
        return false;
    }
    return true;
}
