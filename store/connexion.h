#pragma once

#include "store/erreur.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

// One open appointment book, shared by every data source of the process that
// names the same file. It is opened shared and writable and never created.
class Connexion
{
public:
    ~Connexion();
    Connexion(const Connexion &) = delete;
    Connexion &operator=(const Connexion &) = delete;

    // The connection of the book at this path, opened if no data source holds it.
    // Throws Erreur for a missing file or one that is no Xol appointment book;
    // the file is then left untouched.
    static std::shared_ptr<Connexion> ouvrir(const QString &chemin);

    // The application id that marks a Xol book (set by store/schema.sql).
    static constexpr int IdentifiantCarnet = 1481591884;
    // The book format this program writes; version 1 books are upgraded on open.
    static constexpr int VersionCarnet = 2;
    // How long a write waits for another program's lock before it fails.
    static constexpr int AttenteVerrouMs = 5000;

    QSqlDatabase base() const { return m_base; }
    const QString &chemin() const { return m_chemin; }

    // A prepared statement; throws Erreur when the text cannot be prepared.
    QSqlQuery preparer(const QString &sql) const;
    // Runs a prepared statement; throws Erreur on failure.
    static void executer(QSqlQuery &requete);

    // Write transactions, nested by count: only the outermost one reaches SQLite.
    // BEGIN IMMEDIATE takes the write lock at once, so a busy book waits here
    // (busy timeout) rather than failing at the first write.
    void commencer();
    void valider();
    void annuler();
    bool enTransaction() const { return m_profondeur > 0; }

    // Throws Erreur when the file has gone from its folder since it was opened:
    // writes would go to a file nobody can open again.
    void verifierPresence() const;

    static Erreur erreurDe(const QSqlError &erreur);

    // Rows changed since the book was opened, those changed by the views'
    // triggers included (a view's own change count leaves them out).
    qint64 changementsTotaux() const;

    // The SQLite handle under Qt's connection, for the reads Qt makes slow.
    struct sqlite3 *brut() const;

private:
    Connexion(QString chemin, QString nomConnexion);
    void verifierCarnet();
    int lireEntier(const QString &pragma);
    void mettreAJourVersion1();

    QString m_chemin;
    QString m_nom;
    QSqlDatabase m_base;
    int m_profondeur = 0;
};
