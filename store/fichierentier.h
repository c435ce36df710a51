// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>
#include <QString>

// A file written whole: a reader of the path finds the old file or the new
// one, never half of one, and a failed write leaves the old one as it was.
//
// A regular file (or a path where nothing is yet) is written under a hidden
// name beside it, put on disk and renamed over it; a symbolic link is
// followed, its target replaced and the link kept. A path that names a stream
// (a named pipe, a character device such as /dev/null) is never replaced by a
// file: it is written to directly where the caller takes streams
// (Flux::Permis: an export or a printed week sent to another program), and
// refused otherwise. A folder, a socket or a block device is always refused.
//
//     FichierEntier f(chemin, FichierEntier::Flux::Permis);
//     if (!f.ouvrir() || ...writes to &f... || !f.valider())
//         report f.raison();
//
// The writes are checked: one failed write (a full disk) makes valider()
// fail, whatever the writer did with the answer. Closed without valider(),
// nothing of it reaches the path.
class FichierEntier : public QIODevice
{
public:
    enum class Flux { Refuse, Permis };

    explicit FichierEntier(QString chemin, Flux flux = Flux::Refuse);
    ~FichierEntier() override;
    FichierEntier(const FichierEntier &) = delete;
    FichierEntier &operator=(const FichierEntier &) = delete;

    // Ready to be written; false, with raison(), when the path cannot take it.
    bool ouvrir();
    // The file in its place (renamed over, or the stream flushed and closed);
    // false, with raison(), when any write failed: the path is then as it was.
    bool valider();
    // Drops what was written.
    void abandonner();

    // The path written to a stream, not replaced.
    bool estFlux() const { return m_flux; }
    // Why the last step failed, in French.
    const QString &raison() const { return m_raison; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *donnees, qint64 taille) override;

private:
    bool echouer(const QString &raison);
    bool preparerCible();
    void fermerDescripteur();

    QString m_chemin;
    Flux m_fluxPermis;
    QString m_cible;        // the path once its links are followed
    QString m_provisoire;   // the hidden file beside it, while written
    int m_fd = -1;
    bool m_flux = false;
    int m_erreurEcriture = 0;
    QString m_raison;
};
