// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/lectureical.h"

#include "store/erreur.h"
#include "store/raisonsysteme.h"

#include <cerrno>
#include <QCryptographicHash>
#include <QFile>

LectureIcal::LectureIcal(const QDate &finRepetitions, const QDate &aujourdhui)
    : m_fin(finRepetitions), m_aujourdhui(aujourdhui)
{
}

QString LectureIcal::uidSansUid(const QByteArray &dtstart, const QString &libelle, const QString &lieu)
{
    QCryptographicHash empreinte(QCryptographicHash::Sha1);
    empreinte.addData(dtstart);
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(libelle.toUtf8());
    empreinte.addData(QByteArrayView("\x1f", 1));
    empreinte.addData(lieu.toUtf8());
    return QStringLiteral("sans-uid-%1@xol").arg(QString::fromLatin1(empreinte.result().toHex()));
}

void LectureIcal::lire(const QString &chemin, const Recepteur &recevoir)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Impossible de lire « %1 » : %2").arg(chemin, raisonFichier(chemin, errno)));
    lire(fichier, chemin, recevoir);
}
