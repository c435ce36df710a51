// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/connexion.h"

#include "store/creation.h"
#include "store/horloge.h"
#include "store/indexrecherche.h"
#include "store/instruction.h"
#include "store/suividirect.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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
#include <sys/stat.h>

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

QString descriptionSqlite(int code, const QString &detail)
{
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Le carnet de rendez-vous est verrouillé par un autre programme.");
    case SQLITE_READONLY:
        return QStringLiteral("Le carnet de rendez-vous est en lecture seule.");
    case SQLITE_IOERR:
        return QStringLiteral("Erreur d'entrée-sortie sur le carnet de rendez-vous.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Le carnet de rendez-vous est endommagé.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Impossible d'ouvrir le carnet de rendez-vous.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Date ou heure invalide.");
    case SQLITE_NOTADB:
        return QStringLiteral("Ce fichier n'est pas un carnet de rendez-vous.");
    case SQLITE_FULL:
        return QStringLiteral("Le disque est plein.");
    default:
        return QStringLiteral("Erreur de la base de données : %1").arg(detail);
    }
}

// A path as a file: URI, so that '?', '#' and '%' in folder names stay part of it.
QString uriDe(const QString &chemin)
{
    // Through the program's file layer, whose clock is the program's date.
    return QStringLiteral("file:")
           + QString::fromLatin1(QUrl::toPercentEncoding(QDir::fromNativeSeparators(chemin), "/"))
           + QStringLiteral("?mode=rw&vfs=") + QLatin1String(Horloge::NomVfs);
}

// Version 1 to 2: the appointment's iCalendar identity, as store/schema.sql
// makes it for a new book.
const char *const MiseAJourVersion2[] = {
    "ALTER TABLE RendezVous ADD COLUMN Uid TEXT",
    "UPDATE RendezVous SET Uid = lower(hex(randomblob(16))) || '@xol'",
    "CREATE UNIQUE INDEX RendezVousParUid ON RendezVous (Uid)",
    "CREATE TRIGGER \"RendezVous identité\" AFTER INSERT ON RendezVous WHEN NEW.Uid IS NULL\n"
    "BEGIN\n"
    "    UPDATE RendezVous SET Uid = lower(hex(randomblob(16))) || '@xol' WHERE Id = NEW.Id;\n"
    "END",
};

} // namespace

Erreur erreurSqlite(sqlite3 *base)
{
    return Erreur(sqlite3_errcode(base) & 0xff,
                  descriptionSqlite(sqlite3_errcode(base) & 0xff, QString::fromUtf8(sqlite3_errmsg(base))));
}

Erreur Connexion::erreurDe(const QSqlError &erreur)
{
    bool ok = false;
    const int code = erreur.nativeErrorCode().toInt(&ok);
    const int primaire = ok ? (code & 0xff) : SQLITE_ERROR;
    return Erreur(primaire, descriptionSqlite(primaire, erreur.databaseText()));
}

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
    : m_chemin(std::move(chemin)), m_nom(std::move(nomConnexion))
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

Erreur Connexion::bibliothequesDifferentes(const QString &deQt, const QString &duProgramme)
{
    return Erreur(Erreur::FormatInconnu,
                  QStringLiteral("Le pilote SQLite de Qt utilise une autre bibliothèque SQLite (%1) que Xol (%2) : "
                                 "le carnet n'est pas ouvert. Installez le pilote de Qt de la distribution, qui "
                                 "utilise la bibliothèque SQLite du système.")
                      .arg(deQt, duProgramme));
}

void Connexion::verifierCarnet()
{
    const QString duProgramme = QString::fromLatin1(sqlite3_sourceid());
    // Noted first: a file refused stays refused until another takes its place.
    m_identite = identiteDe(m_chemin);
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
    if (version < VersionCarnet)
        mettreAJour();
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
    if (sqlite3_exec(m_base, "SAVEPOINT lecture", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw erreurSqlite(m_base);
}

Connexion::Lecture::~Lecture()
{
    sqlite3_exec(m_base, "RELEASE lecture", nullptr, nullptr, nullptr);
}

bool Connexion::verifierAutresProgrammes()
{
    if (m_profondeur > 0)
        return false;  // inside our own write, the file cannot have moved
    if (remplace() || refusARevoir()) {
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

void Connexion::mettreAJour()
{
    // One transaction: another copy of the program sees the old book or the
    // new one, and a failure leaves the old one as it was.
    Transaction transaction(*this);
    // Another copy may have upgraded it while this one waited for the lock.
    const int version = lireEntier(QStringLiteral("PRAGMA user_version"));
    if (version >= VersionCarnet) {
        transaction.valider();
        return;
    }
    QStringList etapes;
    if (version < 2)
        for (const char *etape : MiseAJourVersion2)
            etapes << QString::fromUtf8(etape);
    // Version 3: the triggers that read "dd/mm/yy" texts take this program's
    // two-digit years; every stored day stays as it is.
    const QStringList declencheurs = declencheursDateLue();
    if (declencheurs.isEmpty())
        throw Erreur(Erreur::FormatInconnu, QStringLiteral("Le schéma du carnet est illisible."));
    etapes << declencheurs;
    for (const QString &etape : std::as_const(etapes)) {
        QSqlQuery requete(m_base);
        if (!requete.exec(etape))
            throw erreurDe(requete.lastError());
    }
    // Version 4: the search index, filled from every appointment.
    if (version < 4)
        IndexRecherche(brut()).creer(LotMiseAJour, suiviMiseAJour());
    // Version 5: repeating appointments; every row is a plain appointment.
    if (version < 5)
        creerRepetitions();
    QSqlQuery marque(m_base);
    if (!marque.exec(QStringLiteral("PRAGMA user_version = %1").arg(VersionCarnet)))
        throw erreurDe(marque.lastError());
    transaction.valider();
}

void Connexion::creerRepetitions()
{
    const QByteArray schema = schemaRepetitions().toUtf8();
    if (schema.isEmpty())
        throw Erreur(Erreur::FormatInconnu, QStringLiteral("Le schéma du carnet est illisible."));
    // A book marked older but holding some of it (a format number set back
    // by hand) keeps its series: only what it lacks is made.
    for (const char *colonne : {"Serie INTEGER", "Occurrence TEXT"}) {
        const QByteArray nom = QByteArray(colonne).split(' ').first();
        Instruction existe(brut(), "SELECT count(*) FROM pragma_table_info('RendezVous') WHERE name = ?");
        existe.lier(1, nom);
        if (existe.etape() && existe.entier(0) > 0)
            continue;
        if (sqlite3_exec(brut(), (QByteArray("ALTER TABLE RendezVous ADD COLUMN ") + colonne).constData(), nullptr,
                         nullptr, nullptr)
            != SQLITE_OK)
            throw erreurSqlite(brut());
    }
    const char *const declencheurs =
        "DROP TRIGGER IF EXISTS \"RendezVous occurrence supprimée\";"
        "DROP TRIGGER IF EXISTS \"RendezVous occurrence modifiée\";"
        "DROP TRIGGER IF EXISTS \"Series suppression\";";
    if (sqlite3_exec(brut(), declencheurs, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(brut(), schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw erreurSqlite(brut());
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
    if (m_refus)
        throw *m_refus;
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
        if (remplace()) {
            // What is about to be written was read from the old file: it goes
            // to neither. The book at the path is taken up once this step is over.
            QMetaObject::invokeMethod(
                this, [this] { try { verifierAutresProgrammes(); } catch (const Erreur &) {} },
                Qt::QueuedConnection);
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier : "
                                        "rien n'y a été écrit.")
                             .arg(QDir::toNativeSeparators(m_chemin)));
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
    if (m_refus)
        throw *m_refus;
}

std::optional<Connexion::Identite> Connexion::identiteDe(const QString &chemin)
{
    struct stat etat;
    if (::stat(QFile::encodeName(chemin).constData(), &etat) != 0)
        return std::nullopt;
    return Identite{quint64(etat.st_dev), quint64(etat.st_ino)};
}

bool Connexion::remplace() const
{
    // A file gone is not replaced yet: its absence is reported as such.
    const std::optional<Identite> ici = identiteDe(m_chemin);
    return ici && ici != m_identite;
}

std::pair<qint64, qint64> Connexion::tailleEtDate(const QString &chemin)
{
    struct stat etat;
    if (::stat(QFile::encodeName(chemin).constData(), &etat) != 0)
        return {-1, -1};
    return {qint64(etat.st_size), qint64(etat.st_mtim.tv_sec) * 1000000000 + etat.st_mtim.tv_nsec};
}

bool Connexion::refusARevoir() const
{
    return m_refus && (m_refusTu || tailleEtDate(m_chemin) != m_refusTel);
}

void Connexion::reouvrir()
{
    // Nothing read or written stands for the new file: the old one is let go
    // whole, the new one checked (and upgraded) as any book at opening.
    emit avantReouverture();
    if (m_base.isOpen()) {
        sqlite3_update_hook(brut(), nullptr, nullptr);
        m_base.close();
    }
    m_ecritures.clear();
    const bool dejaRefuse = m_refus && !m_refusTu;
    m_refus.reset();
    m_refusTu = false;
    QString avis;
    try {
        verifierCarnet();
        avis = QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier, "
                              "qui est ouvert à sa place.")
                   .arg(QDir::toNativeSeparators(m_chemin));
    } catch (const Erreur &erreur) {
        if (m_base.isOpen()) {
            sqlite3_update_hook(brut(), nullptr, nullptr);
            m_base.close();
        }
        m_refus = erreur;
        m_refusTel = tailleEtDate(m_chemin);
        // A book being made in place (a copy, xol-base) is refused until it
        // is whole: said only once it has not changed for a second.
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - m_refusTel.second / 1000000;
        if (age < DelaiRefusMs) {
            m_refusTu = true;
            QTimer::singleShot(DelaiRefusMs, this, [this] {
                try {
                    verifierAutresProgrammes();
                } catch (const Erreur &) {
                    // Refused: said by the look, and by the next command that needs the book.
                }
            });
        } else if (!dejaRefuse) {
            avis = QStringLiteral("Le carnet de rendez-vous « %1 » a été remplacé par un autre fichier, "
                                  "qui n'est pas ouvert :\r\n%2")
                       .arg(QDir::toNativeSeparators(m_chemin), erreur.description());
        }
    }
    // Said before what each window says of its own edit.
    if (!avis.isEmpty())
        if (const AvisRemplacement &dire = avisRemplacement())
            dire(avis);
    emit carnetRemplace();
}

Connexion::AvisRemplacement &Connexion::avisRemplacement()
{
    static AvisRemplacement avis;
    return avis;
}

void Connexion::definirAvisRemplacement(AvisRemplacement avis)
{
    avisRemplacement() = std::move(avis);
}

sqlite3 *Connexion::brut() const
{
    // A file refused in place of the book leaves no handle: whoever asks is told why.
    if (m_refus)
        throw *m_refus;
    const QVariant handle = m_base.driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.data());
}

qint64 Connexion::changementsTotaux() const
{
    if (sqlite3 *base = brut())
        return sqlite3_total_changes64(base);
    return 0;
}
