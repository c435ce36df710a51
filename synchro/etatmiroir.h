// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class Connexion;

// The state of the last sync, kept in the book (table Miroir): per UID, what
// each side looked like then. Read once at the start of a sync; what the sync
// notes goes to the table, inside the sync's transaction, and is read by the
// next one. Every failure throws Erreur.
class EtatMiroir
{
public:
    struct Etat {
        QByteArray empreinteRendezVous;  // empty: deleted by the book, its file removed
        QString nom;
        QByteArray empreinteFichier;
        QByteArray signature;  // the file's time, size and inode when noted
    };

    explicit EtatMiroir(Connexion &connexion);

    // Makes the table on the first sync, then reads it, for the folder at
    // dossier (its absolute path). The state of another folder, or one none
    // of whose files is in the folder any more, says nothing of this folder:
    // it is dropped and the sync starts afresh (both sides merged, nothing
    // deleted), and true is answered. With suppressionsSures, the folder's
    // files gone since were all deleted on purpose (vdirsyncer's, for the
    // server): none of them left is the server's calendar emptied, and the
    // state stands.
    bool lire(const QString &dossier, bool suppressionsSures = false);
    // As read at the start of the sync, by UID.
    const QHash<QString, Etat> &parUid() const { return m_parUid; }
    // The UID whose file had this name, empty when none.
    QString uidDuFichier(const QString &nom) const { return m_parNom.value(nom); }
    bool fichierConnu(const QString &nom) const { return m_parNom.contains(nom); }

    // A null signature: the file is read and compared next time.
    void noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
               const QByteArray &empreinteFichier, const QByteArray &signature);
    // The file was rewritten with the same content: only its signature is new.
    void noterSignature(const QString &uid, const QByteArray &signature);
    void oublier(const QString &uid);

private:
    void lireLignes();

    Connexion &m_connexion;
    QHash<QString, Etat> m_parUid;
    QHash<QString, QString> m_parNom;
};
