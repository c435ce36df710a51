// SPDX-License-Identifier: GPL-3.0-or-later
// What a conflict leaves: the mark on the other version, the UID of its copy,
// and the server's version vdirsyncer's conflict command sets aside.
#include "synchro/miroirical.h"

#include "ical/importical.h"
#include "store/erreur.h"
#include "store/fichierentier.h"
#include "store/raisonsysteme.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

const QString MiroirIcal::SuffixeConflit = QStringLiteral(" (conflit)");
// Hidden, and a folder: vdirsyncer takes only the .ics files of the folder itself.
const QString MiroirIcal::DossierDeCote = QStringLiteral(".xol-conflits");

QString MiroirIcal::uidCopie(const QString &uid, const QByteArray &empreinte)
{
    return QStringLiteral("conflit-%1@xol")
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(uid.toUtf8() + empreinte, QCryptographicHash::Sha1).toHex().left(32)));
}

void MiroirIcal::marquer(EvenementMiroir &e) const
{
    e.changerChacun([this](RendezVousIcal &r) { marquer(r); });
}

void MiroirIcal::marquer(RendezVousIcal &r) const
{
    if (r.libelle.endsWith(SuffixeConflit)) {
        ImportIcal::ajuster(r);
        return;
    }
    // Room for the mark; a longer title goes whole into the remark where it fits, as an import does.
    ImportIcal::ajuster(r, ImportIcal::LongueurLibelle - int(SuffixeConflit.size()));
    r.libelle += SuffixeConflit;
}

void MiroirIcal::mettreDeCote(const QString &dossier, const QString &notre, const QString &leur)
{
    const auto lire = [](const QString &chemin) {
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly))
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible de lire « %1 » : %2").arg(chemin, raisonFichier(chemin, errno)));
        return f.readAll();
    };
    const auto ecrire = [](const QString &chemin, const QByteArray &contenu) {
        FichierEntier f(chemin);
        if (!f.ouvrir() || f.write(contenu) != contenu.size() || !f.valider())
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible d'écrire « %1 » : %2").arg(chemin, f.raison()));
    };
    if (!QFileInfo(dossier).isDir())
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Le dossier « %1 » est introuvable.").arg(dossier));
    const QByteArray nous = lire(notre);
    const QByteArray eux = lire(leur);
    const QDir deCote(QDir(dossier).filePath(DossierDeCote));
    if (!deCote.exists() && !QDir().mkpath(deCote.path()))
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de créer « %1 ».").arg(deCote.path()));
    // Named by its content: the same conflict given twice is set aside once.
    ecrire(deCote.filePath(QString::fromLatin1(DossierVdir::empreinte(eux).toHex()) + DossierVdir::Extension), eux);
    ecrire(leur, nous);
}
