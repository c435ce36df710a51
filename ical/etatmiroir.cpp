// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/etatmiroir.h"

#include "store/instruction.h"
#include "store/connexion.h"

#include <QVariant>

namespace {

// Made on the first sync: a book never synced carries nothing new, and a
// program that does not know the table leaves it be.
const QString SqlCreer = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Miroir (Uid TEXT PRIMARY KEY, EmpreinteRendezVous BLOB NOT NULL, "
    "Fichier TEXT NOT NULL, EmpreinteFichier BLOB NOT NULL, Signature BLOB)");
// The columns are read by number in lire(), so their order here is part of the contract: 0 the
// UID, 2 the file's name, 1, 3 and 4 the blobs.
const char *const SqlLire = "SELECT Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature FROM Miroir";
// Uid is the primary key: noting a UID a second time replaces its whole row, signature included.
const QString SqlNoter = QStringLiteral(
    "INSERT OR REPLACE INTO Miroir (Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature) "
    "VALUES (?, ?, ?, ?, ?)");
const QString SqlSignature = QStringLiteral("UPDATE Miroir SET Signature = ? WHERE Uid = ?");
const QString SqlOublier = QStringLiteral("DELETE FROM Miroir WHERE Uid = ?");

} // namespace

EtatMiroir::EtatMiroir(Connexion &connexion)
    : m_connexion(connexion)
{
}

void EtatMiroir::lire()
{
    m_parUid.clear();
    m_parNom.clear();
    // The table has to exist before the SELECT below is prepared, or SQLite refuses the statement.
    QSqlQuery creer = m_connexion.preparer(SqlCreer);
    Connexion::executer(creer);

    sqlite3 *base = m_connexion.brut();
    Instruction lire(base, SqlLire);
    while (lire.etape()) {
        const QString uid = lire.chaine(0);
        const QString nom = lire.chaine(2);
        // SQLite's blob pointer dies at the next step, so the bytes are copied, by length: a zero
        // byte inside does not end them. A NULL column gives a null array.
        const auto blob = [&lire](int i) {
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(lire.get(), i)),
                              sqlite3_column_bytes(lire.get(), i));
        };
        m_parUid.insert(uid, {blob(1), nom, blob(3), blob(4)});
        // File names are not unique in the table: if two rows share one, the last read wins here.
        m_parNom.insert(nom, uid);
    }
}

void EtatMiroir::noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
                       const QByteArray &empreinteFichier, const QByteArray &signature)
{
    QSqlQuery noter = m_connexion.preparer(SqlNoter);
    noter.addBindValue(uid);
    noter.addBindValue(empreinteRendezVous);
    noter.addBindValue(nom);
    noter.addBindValue(empreinteFichier);
    // A null signature is stored as SQL NULL, which this column allows, and lire() gives it back
    // as null.
    noter.addBindValue(signature.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(signature));
    Connexion::executer(noter);
}

void EtatMiroir::noterSignature(const QString &uid, const QByteArray &signature)
{
    QSqlQuery noter = m_connexion.preparer(SqlSignature);
    // Bound in the order of the statement's marks, the reverse of the parameters.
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
