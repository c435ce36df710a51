// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/changements.h"
#include "store/erreur.h"
#include "store/erreurssqlite.h"
#include "store/remplacement.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One open appointment book, shared by every data source of the process that
// names the same file. It is opened shared and writable and never created.
// It tells every record set of the process what each committed write changed,
// and notices the writes of other programs.
class SuiviDirect;

class Connexion : public QObject
{
    Q_OBJECT

public:
    ~Connexion() override;
    Connexion(const Connexion &) = delete;
    Connexion &operator=(const Connexion &) = delete;

    // The connection of the book at this path, opened if no data source holds it.
    // Throws Erreur for a missing file or one that is no Xol appointment book;
    // the file is then left untouched.
    static std::shared_ptr<Connexion> ouvrir(const QString &chemin);

    // The application id that marks a Xol book (set by store/schema.sql).
    static constexpr int IdentifiantCarnet = 1481591884;
    // The book format this program writes; older books are upgraded on open.
    static constexpr int VersionCarnet = 7;
    // How long a write waits for another program's lock before it fails.
    static constexpr int AttenteVerrouMs = 5000;
    // A file refused in the book's place that changed less than this ago may
    // be a book being made: it is looked at again before anything is said.
    static constexpr int DelaiRefusMs = Remplacement::DelaiRefusMs;
    // SQLite's page cache (negative: KiB). Rows are read in date order,
    // scattered over the file: 32 MiB keeps a read of the whole book from
    // re-reading pages. A purge needs no more: it deletes in key order.
    static constexpr qint64 TailleCacheHabituelle = -32768;

    // An upgrade that fills the search index says how far it is, every
    // LotMiseAJour appointments: those done, out of the book's total. The
    // windows show a progress dialog, xol-ical a line; none by default.
    using SuiviMiseAJour = std::function<void(qint64 faits, qint64 total)>;
    static constexpr int LotMiseAJour = 20000;
    static void definirSuiviMiseAJour(SuiviMiseAJour suivi);

    // Empty when the book's search index can be trusted; otherwise why it
    // cannot: found damaged (at the opening, or after another program's
    // commit) and not rebuilt (a book that cannot be written). The search
    // then reports it instead of answering.
    const QString &indexRechercheInutilisable() const { return m_indexInutilisable; }

    QSqlDatabase base() const { return m_base; }
    const QString &chemin() const { return m_chemin; }

    // A prepared statement; throws Erreur when the text cannot be prepared.
    QSqlQuery preparer(const QString &sql) const;
    // Runs a prepared statement; throws Erreur on failure.
    static void executer(QSqlQuery &requete);

    bool enTransaction() const { return m_profondeur > 0; }

    // Throws Erreur when the file has gone from its folder since it was opened
    // (writes would go to a file nobody can open again), or when the file put
    // in its place was refused.
    void verifierPresence() const;

    // What the program says when the book at the path is replaced under it
    // (a restored backup, a sync tool, a copy): once a process and a
    // replacement, whatever the windows and sources that hold it. None by default.
    using AvisRemplacement = Remplacement::Avis;
    static void definirAvisRemplacement(AvisRemplacement avis) { Remplacement::definirAvis(std::move(avis)); }

    // SQLite's failures in the user's words (store/erreurssqlite.h).
    static Erreur erreurDe(const QSqlError &erreur) { return erreurDeQt(erreur); }
    static Erreur bibliothequesDifferentes(const QString &deQt, const QString &duProgramme)
    {
        return ::bibliothequesDifferentes(deQt, duProgramme);
    }

    // Rows changed since the book was opened, those changed by the views'
    // triggers included (a view's own change count leaves them out).
    qint64 changementsTotaux() const;

    // The SQLite handle under Qt's connection, for the reads Qt makes slow.
    struct sqlite3 *brut() const;

    // Compares the file's version with the one last seen: when another program
    // (a second copy, the sqlite3 command) has committed since, raises
    // changementExterne and answers true. When the path names another file
    // than the one open (its device and inode), the book there is opened in
    // place, checked as at opening, and carnetRemplace raised. Throws Erreur.
    bool verifierAutresProgrammes();

    // What other programs commit, followed live while a shown window holds it.
    SuiviDirect &suivi();

    // A write transaction for the length of a scope: begun at once (BEGIN
    // IMMEDIATE, nested by count), rolled back when the scope ends unless
    // valider() ran, so that an exception can neither leave the book half
    // written nor keep its write lock.
    //
    //     Connexion::Transaction transaction(connexion);
    //     ...writes...
    //     transaction.valider();
    class Transaction
    {
    public:
        // Throws Erreur when the lock cannot be had (a busy book past its wait).
        explicit Transaction(Connexion &connexion) : m_connexion(connexion) { m_connexion.commencer(); }
        ~Transaction()
        {
            if (!m_ouverte)
                return;
            try {
                m_connexion.annuler();
            } catch (const Erreur &) {
                // A destructor cannot report; the failure that ends the scope is the one told.
            }
        }
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        // Commits (the outermost one reaches SQLite and announces the writes).
        // Throws Erreur; the destructor then rolls back.
        void valider()
        {
            if (!m_ouverte)
                return;
            m_connexion.valider();
            m_ouverte = false;
        }
        // Rolls back now: nothing written since the start reaches the file.
        // Throws Erreur when SQLite cannot roll back.
        void annuler()
        {
            if (!m_ouverte)
                return;
            m_ouverte = false;
            m_connexion.annuler();
        }
        bool ouverte() const { return m_ouverte; }

    private:
        Connexion &m_connexion;
        bool m_ouverte = true;
    };

    // One read of the book for the length of several statements: they share
    // one lock, instead of locking and checking the file again for each
    // (a search reading a thousand rows by key spends two thirds less). A
    // savepoint, so that it nests inside a write of the program if there is one.
    class Lecture
    {
    public:
        // Throws Erreur when the book cannot be read.
        explicit Lecture(Connexion &connexion);
        ~Lecture();
        Lecture(const Lecture &) = delete;
        Lecture &operator=(const Lecture &) = delete;

    private:
        struct sqlite3 *m_base;
    };

    // The user's changes to the appointments refused, and why (a book whose
    // server lets this user read only); empty: allowed. Upgrades and repairs
    // of the file are not the user's changes and go on.
    void refuserModifications(const QString &raison);
    const QString &modificationsRefusees() const { return m_modificationsRefusees; }
    // Throws Erreur (LectureSeule) when they are refused.
    void verifierModifiable() const;

signals:
    // The user's changes refused, or allowed again.
    void modificationsRefuseesChangees();
    // After each COMMIT of this process: the rows it added, changed, deleted.
    void modifications(const Changements &changements);
    // Another program wrote to the file: what each record set holds may be stale.
    void changementExterne();
    // The statements prepared on the file open go now: it is about to be closed.
    void avantReouverture();
    // The file at the path was another and is now the one open (or refused:
    // verifierPresence then says why). Nothing held of the old one stands.
    void carnetRemplace();

private:
    Connexion(QString chemin, QString nomConnexion);
    // Write transactions (through Transaction only), nested by count: only
    // the outermost one reaches SQLite. BEGIN IMMEDIATE takes the write lock
    // at once, so a busy book waits here (busy timeout) rather than failing
    // at the first write.
    void commencer();
    void valider();
    void annuler();
    void verifierCarnet();
    void reouvrir();
    void fermerBase();
    int lireEntier(const QString &pragma);
    QString texteDe(const QString &requete);
    // The search index (IndexRecherche) looked at, a damaged one rebuilt, or
    // why it cannot be noted: at the opening and after each commit of
    // another program.
    void verifierIndexRecherche();
    static SuiviMiseAJour &suiviMiseAJour();
    qint64 versionFichier() const;
    qint64 pragma(const char *nom) const;
    void reglerCache(qint64 taille) const;
    void noterEcriture(int operation, qint64 cle);
    void annoncer();

    static void surEcriture(void *connexion, int operation, const char *base, const char *table,
                            long long cle);

    QString m_chemin;
    QString m_nom;
    QSqlDatabase m_base;
    int m_profondeur = 0;
    qint64 m_versionVue = 0;
    // The rows written in the open transaction, in order, as (operation, key).
    std::vector<std::pair<int, qint64>> m_ecritures;
    bool m_annonceDemandee = false;
    SuiviDirect *m_suivi = nullptr;  // a child, made when first asked for
    QString m_indexInutilisable;
    QString m_modificationsRefusees;
    // The file at the path against the one open, and a refused one in its place.
    Remplacement m_remplacement;
};
