// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

class ArchivageSuppressions;
class Connexion;

// The book handed to the windows: its path and its one connection. Copies
// share one state: the book is opened at the first need of any window or
// data source that holds it, and every other then gets that connection.
// A failed open is thrown to whoever asked, when it asked; the next ask
// tries again, so that a book that appears later is found. A file put in
// the book's place once it is open is the connection's own affair (it
// opens that file in place, or refuses it, and says so once).
class Carnet
{
public:
    // No book: every ask fails as for a book that is not there.
    Carnet();
    // The book at that path, not opened yet.
    explicit Carnet(const QString &chemin);

    const QString &chemin() const { return m_etat->chemin; }

    // The connection, the book opened first if it is not. Throws Erreur:
    // the open's failure (a missing file, one that is no Xol book...), the
    // file then left untouched.
    std::shared_ptr<Connexion> connexion() const;

    // How the deletions of the windows that hold it are archived (shared by
    // every copy; none: they keep nothing). Set by the program that makes it.
    const std::shared_ptr<ArchivageSuppressions> &archivage() const { return m_etat->archivage; }
    void setArchivage(std::shared_ptr<ArchivageSuppressions> archivage) { m_etat->archivage = std::move(archivage); }

    // The same book handed to both (copies of one value).
    bool operator==(const Carnet &autre) const { return m_etat == autre.m_etat; }

private:
    struct Etat {
        QString chemin;
        std::shared_ptr<Connexion> connexion;
        std::shared_ptr<ArchivageSuppressions> archivage;
    };
    std::shared_ptr<Etat> m_etat;
};
