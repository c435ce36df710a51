// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/carnetmiroir.h"
#include "store/champs.h"

#include "store/instruction.h"
#include "store/connexion.h"

#include <QCryptographicHash>
#include <QVariant>
#include <array>
#include <cstring>

namespace {

// Reads and writes the book's rows for a sync, finding single rows by their UID. Rows read in bulk
// and appointments held in memory both pass through empreinteBrute, so equal contents give equal
// hashes whichever side they come from. Reads go through the raw SQLite handle, changes through
// prepared Qt queries. lire takes the columns by number, so this column order must match its
// indexes and the order of the texts in empreinte.
const char *const SqlLireTout =
    "SELECT Uid, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque FROM RendezVous";
// One appointment's six fields and identity, by its UID.
const LectureRendezVous &lectureUn()
{
    static const LectureRendezVous lecture{ChampUid, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    return lecture;
}
// The placeholders stand in the same order here and in SqlModifier, the UID last, so that ecrire
// can bind either with one sequence.
const QString SqlAjouter = QStringLiteral(
    "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString SqlModifier = QStringLiteral(
    "UPDATE RendezVous SET Date = ?, Heure = ?, \"Libellé\" = ?, \"Lieu du rendez-vous\" = ?, "
    "Telephone = ?, Remarque = ? WHERE Uid = ?");
const QString SqlSupprimer = QStringLiteral("DELETE FROM RendezVous WHERE Uid = ?");

// From the book's own texts (a null text: none): a day-long event comes back
// at midnight, and libical drops the blanks that end a text (the entry
// window's one-space telephone comes back empty), so neither tells two
// versions apart.
QByteArray empreinteBrute(const char *date, const char *heure, const std::array<const char *, 4> &textes)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto ajouter = [&h](const char *texte) {
        // A missing text hashes as one byte 0x01 and an empty or blank one as no byte at all, so
        // the two stay distinct.
        if (!texte) {
            h.addData(QByteArrayView("\x01", 1));
        } else {
            std::size_t n = std::strlen(texte);
            while (n > 0 && (texte[n - 1] == ' ' || texte[n - 1] == '\t'))
                --n;
            h.addData(QByteArrayView(texte, qsizetype(n)));
        }
        // The end mark keeps neighbouring texts apart: without it "ab", "c" and "a", "bc" would
        // hash alike.
        h.addData(QByteArrayView("\x1f", 1));
    };
    ajouter(date);
    ajouter(heure ? heure : "00:00:00");
    for (const char *texte : textes)
        ajouter(texte);
    return h.result();
}

} // namespace

CarnetMiroir::CarnetMiroir(Connexion &connexion)
    : m_connexion(connexion)
{
}

QByteArray CarnetMiroir::empreinte(const RendezVousIcal &r)
{
    // The octets stay in local arrays because empreinteBrute takes bare pointers into them; they
    // must live until it returns.
    const QByteArray date = r.jour.toString(Qt::ISODate).toUtf8();
    const QByteArray heure = r.heure.isValid() ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray();
    const QByteArray textes[] = {r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8()};
    const auto texte = [](const QString &t, const QByteArray &octets) { return t.isNull() ? nullptr : octets.constData(); };
    return empreinteBrute(date.constData(), r.heure.isValid() ? heure.constData() : nullptr,
                          {texte(r.libelle, textes[0]), texte(r.lieu, textes[1]), texte(r.telephone, textes[2]),
                           texte(r.remarque, textes[3])});
}

void CarnetMiroir::lire(QHash<QString, QByteArray> &empreintes, QSet<QString> &sansDate) const
{
    sqlite3 *base = m_connexion.brut();
    Instruction lire(base, SqlLireTout);
    while (lire.etape()) {
        const QString uid = lire.chaine(0);
        const char *date = lire.texte(1);
        if (!date) {
            // A row without a day gets no fingerprint, but its UID is still reported, so the
            // caller can tell it from one the book does not hold.
            sansDate.insert(uid);
            continue;
        }
        empreintes.insert(uid, empreinteBrute(date, lire.texte(2),
                                              {lire.texte(3), lire.texte(4), lire.texte(5), lire.texte(6)}));
    }
}

RendezVousIcal CarnetMiroir::rendezVous(const QString &uid) const
{
    sqlite3 *base = m_connexion.brut();
    Instruction lire(base, lectureUn().selection("RendezVous", "WHERE Uid = ?"));
    lire.lier(1, uid.toUtf8());
    // The row may have gone since lire listed it; throwing keeps an empty appointment from being
    // taken for it.
    if (!lire.etape())
        throw Erreur(Erreur::EnregistrementDisparu,
                     QStringLiteral("Le rendez-vous %1 n'est plus dans le carnet.").arg(uid));
    RendezVousIcal r;
    lectureUn().lire(lire, r);
    lire.reinitialiser();
    return r;
}

void CarnetMiroir::ecrire(const RendezVousIcal &r, bool existe)
{
    // existe must match the book: an UPDATE whose UID is not there changes no row and is no SQL
    // error.
    QSqlQuery ecrire = m_connexion.preparer(existe ? SqlModifier : SqlAjouter);
    ecrire.addBindValue(r.jour.toString(Qt::ISODate));
    ecrire.addBindValue(r.heure.toString(QStringLiteral("HH:mm:ss")));
    ecrire.addBindValue(texteOuNul(r.libelle));
    ecrire.addBindValue(texteOuNul(r.lieu));
    ecrire.addBindValue(texteOuNul(r.telephone));
    ecrire.addBindValue(texteOuNul(r.remarque));
    ecrire.addBindValue(r.uid);
    Connexion::executer(ecrire);
}

void CarnetMiroir::supprimer(const QString &uid)
{
    QSqlQuery supprimer = m_connexion.preparer(SqlSupprimer);
    supprimer.addBindValue(uid);
    Connexion::executer(supprimer);
}
