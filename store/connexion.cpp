// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/connexion.h"

#include "store/horloge.h"
#include "store/indexrecherche.h"
#include "store/instruction.h"
#include "store/miseajourcarnet.h"
#include "store/suividirect.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

// SQLite counts the memory it allocates under one lock for the whole process:
// a purge's two threads, each on its own connection (the deletions and the
// search index made again), would take turns at every allocation (three
// times slower). Set before any connection is opened, so before main().
const int memoireNonComptee = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

QHash<QString, std::weak_ptr<Connexion>> &connexionsOuvertes()
{
    static QHash<QString, std::weak_ptr<Connexion>> table;
    return table;
}

// A path as a file: URI, so that '?', '#' and '%' in folder names stay part of it.
QString uriDe(const QString &chemin)
{
    // Through the program's file layer, whose clock is the program's date.
    return QStringLiteral("file:")
           + QString::fromLatin1(QUrl::toPercentEncoding(QDir::fromNativeSeparators(chemin), "/"))
           + QStringLiteral("?mode=rw&vfs=") + QLatin1String(Horloge::NomVfs);
}

} // namespace

std::shared_ptr<Connexion> Connexion::ouvrir(const QString &chemin)
{
    const QFileInfo info(chemin);
    if (!info.exists() || !info.isFile())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Le carnet de rendez-vous « %1 » est introuvable.").arg(chemin));
    const QString cle = info.absoluteFilePath();
    auto &table = connexionsOuvertes();
    if (auto existante = table.value(cle).lock())
        return existante;

    static int compteur = 0;
    std::shared_ptr<Connexion> connexion(
        new Connexion(cle, QStringLiteral("xol-%1").arg(++compteur)));
    connexion->verifierCarnet();
    table.insert(cle, connexion);
    return connexion;
}

Connexion::Connexion(QString chemin, QString nomConnexion)
    : m_chemin(std::move(chemin)), m_nom(std::move(nomConnexion)), m_remplacement(m_chemin)
{
    Horloge::installer();
    m_base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    m_base.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(AttenteVerrouMs));
    m_base.setDatabaseName(uriDe(m_chemin));
}

Connexion::~Connexion()
{
    if (m_base.isOpen()) {
        if (sqlite3 *base = brut())
            sqlite3_update_hook(base, nullptr, nullptr);
        if (m_profondeur > 0)
            m_base.exec(QStringLiteral("ROLLBACK"));
        m_base.close();
    }
    m_base = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nom);
    auto &table = connexionsOuvertes();
    auto it = table.find(m_chemin);
    if (it != table.end() && it->expired())
        table.erase(it);
}

QString Connexion::texteDe(const QString &requete)
{
    QSqlQuery lecture(m_base);
    if (!lecture.exec(requete))
        throw erreurDe(lecture.lastError());
    const QString valeur = lecture.next() ? lecture.value(0).toString() : QString();
    lecture.finish();
    return valeur;
}

int Connexion::lireEntier(const QString &pragma)
{
    return texteDe(pragma).toInt();
}

void Connexion::verifierCarnet()
{
    const QString duProgramme = QString::fromLatin1(sqlite3_sourceid());
    // Noted first: a file refused stays refused until another takes its place.
    m_remplacement.noterOuvert();
    if (!m_base.open()) {
        // A driver on another SQLite library does not know the program's file layer.
        if (m_base.lastError().driverText().contains(QLatin1String("no such vfs"))
            || m_base.lastError().databaseText().contains(QLatin1String("no such vfs")))
            throw bibliothequesDifferentes(QStringLiteral("?"), duProgramme);
        throw erreurDe(m_base.lastError());
    }
    // The store calls SQLite itself on the handle of Qt's driver and gives it
    // the program's file layer: both must be one library.
    const QString deQt = texteDe(QStringLiteral("SELECT sqlite_source_id()"));
    if (deQt != duProgramme)
        throw bibliothequesDifferentes(deQt, duProgramme);
    // A foreign file opens lazily: read its mark before anything can write to it.
    if (lireEntier(QStringLiteral("PRAGMA application_id")) != IdentifiantCarnet)
        throw Erreur(Erreur::FormatInconnu,
                     QStringLiteral("Ce fichier n'est pas un carnet de rendez-vous de Xol."));
    const int version = lireEntier(QStringLiteral("PRAGMA user_version"));
    // A later program's book may hold what this one would spoil: not a byte is written.
    if (version > VersionCarnet)
        throw Erreur(Erreur::FormatInconnu,
                     QStringLiteral("Ce carnet de rendez-vous vient d'une version plus récente de Xol "
                                    "(format %1, ce programme lit jusqu'au format %2) : il n'est pas ouvert.")
                         .arg(version)
                         .arg(VersionCarnet));
    if (version < 1)
        throw Erreur(Erreur::FormatInconnu,
                     QStringLiteral("Ce fichier n'est pas un carnet de rendez-vous de Xol."));
    if (version < VersionCarnet) {
        Transaction transaction(*this);
        mettreAJourCarnet(brut(), VersionCarnet, LotMiseAJour, suiviMiseAJour());
        transaction.valider();
    }
    verifierIndexRecherche();
    // Rows are read in date order, scattered over the file: a larger page cache
    // keeps a walk over the whole book from re-reading pages.
    reglerCache(TailleCacheHabituelle);
    // Every row this process writes, also through a view's trigger, by key.
    sqlite3_update_hook(brut(), &Connexion::surEcriture, this);
    m_versionVue = versionFichier();
}

void Connexion::surEcriture(void *connexion, int operation, const char * /*base*/,
                            const char *table, long long cle)
{
    if (std::strcmp(table, "RendezVous") == 0)
        static_cast<Connexion *>(connexion)->noterEcriture(operation, cle);
}

void Connexion::noterEcriture(int operation, qint64 cle)
{
    m_ecritures.emplace_back(operation, cle);
    // A write outside commencer/valider is committed by itself: tell it once
    // the statement is over, never from inside SQLite.
    if (m_profondeur == 0 && !m_annonceDemandee) {
        m_annonceDemandee = true;
        QMetaObject::invokeMethod(this, &Connexion::annoncer, Qt::QueuedConnection);
    }
}

void Connexion::annoncer()
{
    m_annonceDemandee = false;
    if (m_ecritures.empty() || m_profondeur > 0)
        return;
    // What happened to each key over the whole transaction.
    QHash<qint64, int> bilan;
    for (const auto &[operation, cle] : m_ecritures) {
        auto it = bilan.find(cle);
        if (it == bilan.end()) {
            bilan.insert(cle, operation);
        } else if (operation == SQLITE_DELETE) {
            if (*it == SQLITE_INSERT)
                bilan.erase(it);  // born and gone inside the transaction
            else
                *it = SQLITE_DELETE;
        } else if (operation == SQLITE_INSERT) {
            *it = *it == SQLITE_DELETE ? SQLITE_UPDATE : SQLITE_INSERT;
        } else if (*it == SQLITE_DELETE) {
            *it = SQLITE_UPDATE;
        }
    }
    m_ecritures.clear();
    Changements changements;
    for (auto it = bilan.cbegin(); it != bilan.cend(); ++it) {
        switch (it.value()) {
        case SQLITE_INSERT: changements.ajoutes.insert(it.key()); break;
        case SQLITE_DELETE: changements.supprimes.insert(it.key()); break;
        default: changements.modifies.insert(it.key()); break;
        }
    }
    if (!changements.estVide())
        emit modifications(changements);
}

qint64 Connexion::pragma(const char *nom) const
{
    Instruction requete(brut(), QByteArray("PRAGMA ") + nom);
    if (!requete.etape())
        return 0;
    return requete.entier(0);
}

qint64 Connexion::versionFichier() const
{
    return pragma("data_version");
}

void Connexion::reglerCache(qint64 taille) const
{
    // A whole number chosen here, never a text from outside.
    QSqlQuery cache(m_base);
    if (!cache.exec(QStringLiteral("PRAGMA cache_size = %1").arg(taille)))
        throw erreurDe(cache.lastError());
}

Connexion::Lecture::Lecture(Connexion &connexion) : m_base(connexion.brut())
{
    executerTexte(m_base, "SAVEPOINT lecture");
}

Connexion::Lecture::~Lecture()
{
    try {
        executerTexte(m_base, "RELEASE lecture");
    } catch (const Erreur &) {
        // A destructor cannot report; a read has nothing to undo.
    }
}

bool Connexion::verifierAutresProgrammes()
{
    if (m_profondeur > 0)
        return false;  // inside our own write, the file cannot have moved
    if (m_remplacement.remplace() || m_remplacement.aRevoir()) {
        reouvrir();
        return true;
    }
    verifierPresence();
    const qint64 version = versionFichier();
    if (version == m_versionVue)
        return false;
    m_versionVue = version;
    // Cut short or written over in place (the same file, no longer a book):
    // refused once, as a file put in its place would be, rather than every
    // window failing on its own.
    if (pragma("application_id") != IdentifiantCarnet) {
        reouvrir();
        return true;
    }
    // Mended before the windows read again what the other program changed.
    verifierIndexRecherche();
    emit changementExterne();
    return true;
}

SuiviDirect &Connexion::suivi()
{
    if (!m_suivi)
        m_suivi = new SuiviDirect(m_chemin, [this] { verifierAutresProgrammes(); }, this);
    return *m_suivi;
}

void Connexion::refuserModifications(const QString &raison)
{
    if (raison == m_modificationsRefusees)
        return;
    m_modificationsRefusees = raison;
    emit modificationsRefuseesChangees();
}

void Connexion::verifierModifiable() const
{
    if (!m_modificationsRefusees.isEmpty())
        throw Erreur(Erreur::LectureSeule, m_modificationsRefusees);
}

void Connexion::verifierIndexRecherche()
{
    // Another program may have dropped the index's triggers or emptied it: the
    // search would then miss new rows and find gone ones, or every write fail.
    IndexRecherche index(brut());
    if (index.entier())
        return;
    try {
        Transaction transaction(*this);
        // Another copy may have rebuilt it while this one waited for the lock.
        if (!index.entier())
            index.creer(LotMiseAJour, suiviMiseAJour());
        transaction.valider();
        m_indexInutilisable.clear();
    } catch (const Erreur &e) {
        // The book still opens for what needs no index.
        m_indexInutilisable = IndexRecherche::nonRefait(e);
    }
}

Connexion::SuiviMiseAJour &Connexion::suiviMiseAJour()
{
    static SuiviMiseAJour suivi;
    return suivi;
}

void Connexion::definirSuiviMiseAJour(SuiviMiseAJour suivi)
{
    suiviMiseAJour() = std::move(suivi);
}

QSqlQuery Connexion::preparer(const QString &sql) const
{
    m_remplacement.verifierRefus();
    QSqlQuery requete(m_base);
    requete.setForwardOnly(true);
    if (!requete.prepare(sql))
        throw erreurDe(requete.lastError());
    return requete;
}

void Connexion::executer(QSqlQuery &requete)
{
    if (!requete.exec())
        throw erreurDe(requete.lastError());
}

void Connexion::commencer()
{
    if (m_profondeur == 0) {
        verifierPresence();
        if (m_remplacement.remplace()) {
            // What is about to be written was read from the old file: it goes
            // to neither. The book at the path is taken up once this step is over.
            QMetaObject::invokeMethod(
                this, [this] { try { verifierAutresProgrammes(); } catch (const Erreur &) {} },
                Qt::QueuedConnection);
            throw m_remplacement.rienEcrit();
        }
        QSqlQuery debut(m_base);
        if (!debut.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw erreurDe(debut.lastError());
    }
    ++m_profondeur;
}

void Connexion::valider()
{
    if (m_profondeur == 0)
        return;
    if (m_profondeur == 1) {
        QSqlQuery fin(m_base);
        if (!fin.exec(QStringLiteral("COMMIT")))
            throw erreurDe(fin.lastError());
    }
    if (--m_profondeur == 0)
        annoncer();
}

void Connexion::annuler()
{
    if (m_profondeur == 0)
        return;
    if (--m_profondeur == 0) {
        QSqlQuery fin(m_base);
        const bool annulee = fin.exec(QStringLiteral("ROLLBACK"));
        m_ecritures.clear();  // nothing of it reached the file
        // SQLite may have rolled back by itself (a full disk): nothing is then left to undo.
        if (!annulee && !sqlite3_get_autocommit(brut()))
            throw erreurDe(fin.lastError());
    }
}

void Connexion::verifierPresence() const
{
    if (!QFileInfo::exists(m_chemin))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Le carnet de rendez-vous « %1 » est introuvable.").arg(m_chemin));
    m_remplacement.verifierRefus();
}

void Connexion::fermerBase()
{
    if (m_base.isOpen()) {
        sqlite3_update_hook(brut(), nullptr, nullptr);
        m_base.close();
    }
}

void Connexion::reouvrir()
{
    // Nothing read or written stands for the new file: the old one is let go
    // whole, the new one checked (and upgraded) as any book at opening.
    emit avantReouverture();
    fermerBase();
    m_ecritures.clear();
    const bool dejaDit = m_remplacement.oublierRefus();
    QString avis;
    try {
        verifierCarnet();
        avis = m_remplacement.texteOuvert();
    } catch (const Erreur &erreur) {
        fermerBase();
        switch (m_remplacement.refuser(erreur, dejaDit)) {
        case Remplacement::Suite::Attendre:
            QTimer::singleShot(DelaiRefusMs, this, [this] {
                try {
                    verifierAutresProgrammes();
                } catch (const Erreur &) {
                    // Refused: said by the look, and by the next command that needs the book.
                }
            });
            break;
        case Remplacement::Suite::Dire: avis = m_remplacement.texteRefuse(erreur); break;
        case Remplacement::Suite::Taire: break;
        }
    }
    // Said before what each window says of its own edit.
    if (!avis.isEmpty())
        Remplacement::dire(avis);
    emit carnetRemplace();
}

sqlite3 *Connexion::brut() const
{
    // A file refused in place of the book leaves no handle: whoever asks is told why.
    m_remplacement.verifierRefus();
    const QVariant handle = m_base.driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.data());
}

qint64 Connexion::changementsTotaux() const
{
    if (sqlite3 *base = brut())
        return sqlite3_total_changes64(base);
    return 0;
}
