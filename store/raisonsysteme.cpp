// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/raisonsysteme.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

// Turns an errno value into a short French phrase to put in a message. Codes that mean the same to
// a user share a phrase, and those not listed fall back to the C library's text. raisonFichier
// builds on raisonSysteme but looks at the path first, so a folder is named as such whatever the
// error number says.
QString raisonSysteme(int numero)
{
    switch (numero) {
    case ENOSPC: return QStringLiteral("le disque est plein");
    case EDQUOT: return QStringLiteral("le quota d'espace disque est atteint");
    case EFBIG: return QStringLiteral("le fichier dépasse la taille permise");
    case EACCES:
    case EPERM: return QStringLiteral("permission refusée");
    case ENOENT: return QStringLiteral("fichier ou dossier introuvable");
    case ENOTDIR: return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EISDIR: return QStringLiteral("c'est un dossier");
    case EROFS: return QStringLiteral("le système de fichiers est en lecture seule");
    case EIO: return QStringLiteral("erreur d'entrée-sortie");
    case ENAMETOOLONG: return QStringLiteral("nom de fichier trop long");
    case ELOOP: return QStringLiteral("trop de liens symboliques");
    case EEXIST: return QStringLiteral("le fichier existe déjà");
    case EMFILE:
    case ENFILE: return QStringLiteral("trop de fichiers ouverts");
    case EPIPE: return QStringLiteral("le lecteur a fermé le tube");
    case ENXIO: return QStringLiteral("aucun périphérique ne répond à ce fichier");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("fichier occupé");
    case EXDEV: return QStringLiteral("déplacement impossible d'un système de fichiers à l'autre");
    case ENOMEM: return QStringLiteral("mémoire insuffisante");
    case EINVAL: return QStringLiteral("opération impossible sur ce fichier");
    default:
        // Rare enough: the system's own words, with their number to look up.
        return QStringLiteral("erreur du système n° %1 (%2)").arg(numero).arg(QString::fromLocal8Bit(std::strerror(numero)));
    }
}

QString raisonFichier(const QString &chemin, int numero)
{
    // Tested before the number, since opening a folder may succeed and leave no useful errno.
    if (QFileInfo(chemin).isDir())
        return raisonSysteme(EISDIR);
    // 0 means that no error was recorded; passed on as it is, it would reach the default case and
    // be worded as a system error number 0. EIO gives a plain input-output error instead.
    return raisonSysteme(numero != 0 ? numero : EIO);
}
