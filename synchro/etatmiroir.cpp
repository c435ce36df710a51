// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/etatmiroir.h"

#include "store/instruction.h"
#include "store/connexion.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace {

// Made on the first sync: a book never synced carries nothing new, and a
// program that does not know the table leaves it be.
const QString SqlCreer = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Miroir (Uid TEXT PRIMARY KEY, EmpreinteRendezVous BLOB NOT NULL, "
    "Fichier TEXT NOT NULL, EmpreinteFichier BLOB NOT NULL, Signature BLOB)");
// The column order matters: lireLignes takes the values by index, the UID at 0, the file name at
// 2, the fingerprints at 1 and 3, the signature at 4.
const char *const SqlLire = "SELECT Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature FROM Miroir";
// Uid is the primary key, so noting a UID a second time replaces its whole row instead of failing.
// The five places follow the order in which noter binds them.
const QString SqlNoter = QStringLiteral(
    "INSERT OR REPLACE INTO Miroir (Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature) "
    "VALUES (?, ?, ?, ?, ?)");
const QString SqlSignature = QStringLiteral("UPDATE Miroir SET Signature = ? WHERE Uid = ?");
const QString SqlOublier = QStringLiteral("DELETE FROM Miroir WHERE Uid = ?");
// The folder the state was noted against.
const QString SqlCreerDossier = QStringLiteral("CREATE TABLE IF NOT EXISTS \"Miroir dossier\" (Chemin TEXT NOT NULL)");
const char *const SqlLireDossier = "SELECT Chemin FROM \"Miroir dossier\"";
const QString SqlOublierTout = QStringLiteral("DELETE FROM Miroir");
const QString SqlOublierDossier = QStringLiteral("DELETE FROM \"Miroir dossier\"");
const QString SqlNoterDossier = QStringLiteral("INSERT INTO \"Miroir dossier\" (Chemin) VALUES (?)");

} // namespace

EtatMiroir::EtatMiroir(Connexion &connexion)
    : m_connexion(connexion)
{
}

bool EtatMiroir::lire(const QString &dossier, bool suppressionsSures)
{
    // Both tables are emptied first: a second sync with the same object must not see what the
    // first one read.
    m_parUid.clear();
    m_parNom.clear();
    // The tables must exist before the reads below, or the first sync of a book would fail on its
    // SELECT.
    for (const QString &sql : {SqlCreer, SqlCreerDossier}) {
        QSqlQuery creer = m_connexion.preparer(sql);
        Connexion::executer(creer);
    }
    sqlite3 *base = m_connexion.brut();
    QString noteContre;
    bool dossierNote = false;
    {
        Instruction lire(base, SqlLireDossier);
        if (lire.etape()) {
            dossierNote = true;
            noteContre = lire.chaine(0);
        }
        lire.reinitialiser();
    }
    // Read before the folders are compared, since an empty state has nothing to drop, whatever
    // folder it was noted against.
    lireLignes();
    // A book synced with one folder, then with another: what it noted of the
    // first would read as every file deleted from the second.
    bool repart = dossierNote && noteContre != dossier && !m_parUid.isEmpty();
    if (!repart && !suppressionsSures) {
        // None of the files noted is there: another folder, or one emptied
        // under the sync; its events are not taken as deleted.
        bool fichiers = false, present = false;
        // Rows without a file name belong to appointments kept in the book alone and prove
        // nothing. With a.ics, b.ics and one nameless row noted, the state is dropped when both
        // files are gone, and stands as soon as one of them is found.
        for (auto it = m_parUid.cbegin(); it != m_parUid.cend() && !present; ++it) {
            if (it->nom.isEmpty())
                continue;
            fichiers = true;
            present = QFileInfo::exists(QDir(dossier).filePath(it->nom));
        }
        repart = fichiers && !present;
    }
    if (repart) {
        QSqlQuery oublier = m_connexion.preparer(SqlOublierTout);
        Connexion::executer(oublier);
        m_parUid.clear();
        m_parNom.clear();
    }
    // Also taken on a first sync, or when the folder changed while no row was noted: the path is
    // written though nothing restarts. Deleting before inserting keeps a single row, which is why
    // one step is enough to read it.
    if (repart || noteContre != dossier) {
        QSqlQuery oublier = m_connexion.preparer(SqlOublierDossier);
        Connexion::executer(oublier);
        QSqlQuery noter = m_connexion.preparer(SqlNoterDossier);
        noter.addBindValue(dossier);
        Connexion::executer(noter);
    }
    return repart;
}

void EtatMiroir::lireLignes()
{
    sqlite3 *base = m_connexion.brut();
    Instruction lire(base, SqlLire);
    while (lire.etape()) {
        const QString uid = lire.chaine(0);
        const QString nom = lire.chaine(2);
        // QByteArray copies the bytes, as SQLite's pointer does not outlive the next step. A NULL
        // or zero-length blob comes back as a null pointer with length 0, hence an empty array.
        const auto blob = [&lire](int i) {
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(lire.get(), i)),
                              sqlite3_column_bytes(lire.get(), i));
        };
        m_parUid.insert(uid, {blob(1), nom, blob(3), blob(4)});
        m_parNom.insert(nom, uid);
    }
}

// Goes to the table alone: parUid and uidDuFichier go on telling the last sync's state until lire
// is called again.
void EtatMiroir::noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
                       const QByteArray &empreinteFichier, const QByteArray &signature)
{
    QSqlQuery noter = m_connexion.preparer(SqlNoter);
    noter.addBindValue(uid);
    noter.addBindValue(empreinteRendezVous);
    noter.addBindValue(nom);
    noter.addBindValue(empreinteFichier);
    // Signature is the one column that may be NULL. The fingerprints and the name may not, so
    // callers with nothing to note pass an empty value, not a null one.
    noter.addBindValue(signature.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(signature));
    Connexion::executer(noter);
}

// An UPDATE, so a UID without a row stays without one.
void EtatMiroir::noterSignature(const QString &uid, const QByteArray &signature)
{
    QSqlQuery noter = m_connexion.preparer(SqlSignature);
    noter.addBindValue(signature);
    noter.addBindValue(uid);
    Connexion::executer(noter);
}

void EtatMiroir::oublier(const QString &uid)
{
    QSqlQuery oublier = m_connexion.preparer(SqlOublier);
    oublier.addBindValue(uid);
    Connexion::executer(oublier);
}
