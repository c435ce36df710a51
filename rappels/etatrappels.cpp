// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/etatrappels.h"

#include "store/dossieretat.h"
#include "store/fichierentier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    m_rappeles.clear();
    QFile fichier(m_fichier);
    if (!fichier.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!fichier.atEnd()) {
        const QString ligne = QString::fromUtf8(fichier.readLine()).trimmed();
        if (ligne.count(QLatin1Char('\t')) == 2)
            m_rappeles.insert(ligne);
    }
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
    for (const QString &cle : cles)
        retiree = m_rappeles.remove(cle) || retiree;
    return !retiree || enregistrer(raison);
}

void EtatRappels::oublierAvant(const QDate &jour)
{
    const QString limite = jour.toString(Qt::ISODate);
    const qsizetype avant = m_rappeles.size();
    m_rappeles.removeIf([&limite](const QString &cle) { return cle.section(QLatin1Char('\t'), 1, 1) < limite; });
    if (m_rappeles.size() != avant)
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
