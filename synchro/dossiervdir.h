// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>

// The folder's side of a sync: a vdir folder, one .ics file an event, as
// vdirsyncer keeps it. It is read with the system's calls (a sync looks at
// every file of the folder), and each file is written whole under a hidden
// name then renamed over, so that a reader sees the old file or the new one.
// Every failure throws Erreur.
class DossierVdir
{
public:
    static const QString Extension;

    explicit DossierVdir(QString chemin);
    const QString &chemin() const { return m_chemin; }

    // A new sync: no name chosen, nothing written yet.
    void recommencer();

    // What is noted of a file to tell, without reading it, that it changed:
    // its time, size and inode (vdirsyncer writes by renaming a new file over).
    struct Entree {
        QByteArray brut;  // the name as the system gives it
        QString nom;
        QByteArray signature;
        enum Genre { Fichier, Lien, Autre } genre = Autre;
    };
    // Each visible entry of the folder, as it is listed (hidden ones are the
    // tools' own: a file being written, the conflicts set aside).
    void parcourir(const std::function<void(const Entree &)> &entree) const;
    // A whole file; false with the system's reason when it cannot be read.
    bool lire(const Entree &entree, QByteArray &contenu, QString &raison) const;
    // The signature of a file of the folder now, null when there is none.
    QByteArray signature(const QString &nom) const;
    // The fingerprint of a file's content.
    static QByteArray empreinte(const QByteArray &contenu);

    // A name already given to an event: never chosen for another.
    void reserver(const QString &nom) { m_pris.insert(nom); }
    // A free file name made from the UID, reserved.
    QString nouveauNom(const QString &uid);

    // Writes the file whole and answers its content's fingerprint.
    QByteArray ecrire(const QString &nom, const QByteArray &contenu);
    void supprimer(const QString &nom);
    // Whether this sync wrote or removed a file.
    bool aEcrit() const { return m_ecrit; }
    // Called after each file written or removed.
    void surFichier(std::function<void()> temoin) { m_temoin = std::move(temoin); }
    // The folder's file system on the disk, in one flush for the whole sync.
    void mettreSurDisque();
    // Removes what a sync killed while writing left behind.
    void effacerTemporaires();

private:
    void fichierChange();

    QString m_chemin;
    QSet<QString> m_pris;
    bool m_ecrit = false;
    std::function<void()> m_temoin;
};
