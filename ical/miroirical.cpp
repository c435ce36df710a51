#include "ical/miroirical.h"
#include "ical/instruction.h"

#include "ical/exportical.h"
#include "ical/importical.h"
#include "store/erreur.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QVariant>
#include <algorithm>
#include <array>
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The state of the last sync. Made on the first sync: a book never synced
// carries nothing new, and a program that does not know the table leaves it be.
const QString SqlCreerEtat = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Miroir (Uid TEXT PRIMARY KEY, EmpreinteRendezVous BLOB NOT NULL, "
    "Fichier TEXT NOT NULL, EmpreinteFichier BLOB NOT NULL, Signature BLOB)");
const char *const SqlLireEtat =
    "SELECT Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature FROM Miroir";
const QString SqlNoter = QStringLiteral(
    "INSERT OR REPLACE INTO Miroir (Uid, EmpreinteRendezVous, Fichier, EmpreinteFichier, Signature) "
    "VALUES (?, ?, ?, ?, ?)");
const QString SqlSignature = QStringLiteral("UPDATE Miroir SET Signature = ? WHERE Uid = ?");
const QString SqlOublier = QStringLiteral("DELETE FROM Miroir WHERE Uid = ?");

const char *const SqlLireCarnet =
    "SELECT Uid, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque FROM RendezVous";
const char *const SqlLireUn =
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque FROM RendezVous WHERE Uid = ?";
const QString SqlAjouter = QStringLiteral(
    "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString SqlModifier = QStringLiteral(
    "UPDATE RendezVous SET Date = ?, Heure = ?, \"Libellé\" = ?, \"Lieu du rendez-vous\" = ?, "
    "Telephone = ?, Remarque = ? WHERE Uid = ?");
const QString SqlSupprimer = QStringLiteral("DELETE FROM RendezVous WHERE Uid = ?");

const QString Extension = QStringLiteral(".ics");
const QString PrefixeTemporaire = QStringLiteral(".xol-");
const QString SuffixeTemporaire = QStringLiteral(".tmp");
// A file name made from a UID stays well under any file system's limit.
constexpr int LongueurNomMaximum = 120;

QVariant texteOuNul(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

// The appointment as both sides can hold it, from the book's own texts (a
// null text: none): a day-long event comes back at midnight, and libical drops
// the blanks that end a text (the entry window's one-space telephone comes
// back empty), so neither tells two versions apart.
QByteArray empreinteBrute(const char *date, const char *heure, const std::array<const char *, 4> &textes)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto ajouter = [&h](const char *texte) {
        if (!texte) {
            h.addData(QByteArrayView("\x01", 1));
        } else {
            std::size_t n = std::strlen(texte);
            while (n > 0 && (texte[n - 1] == ' ' || texte[n - 1] == '\t'))
                --n;
            h.addData(QByteArrayView(texte, qsizetype(n)));
        }
        h.addData(QByteArrayView("\x1f", 1));
    };
    ajouter(date);
    ajouter(heure ? heure : "00:00:00");
    for (const char *texte : textes)
        ajouter(texte);
    return h.result();
}

QByteArray empreinteDe(const RendezVousIcal &r)
{
    const QByteArray date = r.date.toString(Qt::ISODate).toUtf8();
    const QByteArray heure = r.heure.isValid() ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray();
    const QByteArray textes[] = {r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8()};
    const auto texte = [](const QString &t, const QByteArray &octets) { return t.isNull() ? nullptr : octets.constData(); };
    return empreinteBrute(date.constData(), r.heure.isValid() ? heure.constData() : nullptr,
                          {texte(r.libelle, textes[0]), texte(r.lieu, textes[1]), texte(r.telephone, textes[2]),
                           texte(r.remarque, textes[3])});
}

const char *colonne(sqlite3_stmt *s, int i)
{
    return reinterpret_cast<const char *>(sqlite3_column_text(s, i));
}

QString texteColonne(sqlite3_stmt *s, int i)
{
    const char *t = colonne(s, i);
    return t ? QString::fromUtf8(t) : QString();
}

// What changes whenever a file is written or replaced (vdirsyncer writes by
// renaming a new file over): a file whose signature is the one noted is not read.
QByteArray signatureDe(const struct stat &info)
{
    return QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec))
           + ';' + QByteArray::number(qint64(info.st_size)) + ';' + QByteArray::number(quint64(info.st_ino));
}

// A whole small file with the system's calls: a sync reads every file of the folder.
bool lireEntier(const QByteArray &chemin, QByteArray &contenu)
{
    const int fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    contenu.resize(0);
    char tampon[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, tampon, sizeof tampon)) > 0)
        contenu.append(tampon, qsizetype(n));
    ::close(fd);
    return n == 0;
}

QByteArray empreinteFichier(const QByteArray &contenu)
{
    return QCryptographicHash::hash(contenu, QCryptographicHash::Sha1);
}

QString quand(const RendezVousIcal &r)
{
    return r.date.toString(QStringLiteral("dd/MM/yyyy"))
           + (r.heure.isValid() ? r.heure.toString(QStringLiteral(" HH:mm")) : QString());
}

QString titre(const RendezVousIcal &r)
{
    return QStringLiteral("« %1 » du %2").arg(r.libelle, quand(r));
}

} // namespace

// The leading space belongs to the mark. marquer recognises a marked title by this exact ending,
// so another text here would make titles marked earlier receive a second mark.
const QString MiroirIcal::SuffixeConflit = QStringLiteral(" (conflit)");
// Hidden, and a folder: vdirsyncer takes only the .ics files of the folder itself.
const QString MiroirIcal::DossierDeCote = QStringLiteral(".xol-conflits");

int BilanMiroir::changements() const
{
    // Conflicts are added because the branches that report one leave the six counters alone. Files
    // ignored and texts cut are not counted as changes.
    return versDossierAjoutes + versDossierModifies + versDossierSupprimes + versCarnetAjoutes
           + versCarnetModifies + versCarnetSupprimes + int(conflits.size());
}

MiroirIcal::MiroirIcal(std::shared_ptr<Connexion> connexion, QString dossier)
    : m_connexion(std::move(connexion)), m_dossier(std::move(dossier))
{
}

BilanMiroir MiroirIcal::synchroniser()
{
    const QFileInfo dossier(m_dossier);
    if (!dossier.isDir())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Le dossier « %1 » est introuvable.").arg(m_dossier));
    m_bilan = BilanMiroir();
    m_etat.clear();
    m_parNom.clear();
    m_carnet.clear();
    m_sansDate.clear();
    m_fichiers.clear();
    m_bloques.clear();
    m_nouveauxNoms.clear();
    m_deCote.clear();
    m_fichiersEcrits = false;

    // The write lock first: nothing changes the book between its reading and its writing.
    m_connexion->commencer();
    try {
        effacerTemporaires();
        preparerEtat();
        lireEtat();
        lireCarnet();
        lireDossier();
        // Only the UIDs where a side moved are looked at, in a fixed order so that
        // two runs over the same sides do the same.
        QStringList aFaire;
        for (auto it = m_carnet.cbegin(); it != m_carnet.cend(); ++it)
            if (!inchange(it.key(), it.value()))
                aFaire << it.key();
        for (auto it = m_fichiers.cbegin(); it != m_fichiers.cend(); ++it)
            if (!m_carnet.contains(it.key()))
                aFaire << it.key();
        for (auto it = m_etat.cbegin(); it != m_etat.cend(); ++it)
            if (!m_carnet.contains(it.key()) && !m_fichiers.contains(it.key()))
                aFaire << it.key();
        std::sort(aFaire.begin(), aFaire.end());
        for (const QString &uid : std::as_const(aFaire))
            if (!m_bloques.contains(uid))
                accorder(uid);
        lireDeCote();
        if (m_fichiersEcrits)
            mettreSurDisque();
        m_connexion->valider();
    } catch (...) {
        m_connexion->annuler();
        throw;
    }
    // Only once the book holds their copies: a run cut before finds them again.
    viderDeCote();
    m_bilan.sansDate = int(m_sansDate.size());
    return m_bilan;
}

void MiroirIcal::preparerEtat()
{
    QSqlQuery creer = m_connexion->preparer(SqlCreerEtat);
    Connexion::executer(creer);
}

void MiroirIcal::lireEtat()
{
    sqlite3 *base = m_connexion->brut();
    Instruction lire;
    if (sqlite3_prepare_v2(base, SqlLireEtat, -1, &lire.s, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    int etat = SQLITE_ROW;
    while ((etat = sqlite3_step(lire.s)) == SQLITE_ROW) {
        const QString uid = texteColonne(lire.s, 0);
        const QString nom = texteColonne(lire.s, 2);
        const auto blob = [&lire](int i) {
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(lire.s, i)), sqlite3_column_bytes(lire.s, i));
        };
        m_etat.insert(uid, {blob(1), nom, blob(3), blob(4)});
        m_parNom.insert(nom, uid);
    }
    if (etat != SQLITE_DONE)
        throw erreurSqlite(base);
}

void MiroirIcal::lireCarnet()
{
    // Only fingerprints: an appointment is read whole when it goes to a file.
    sqlite3 *base = m_connexion->brut();
    Instruction lire;
    if (sqlite3_prepare_v2(base, SqlLireCarnet, -1, &lire.s, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    int etat = SQLITE_ROW;
    while ((etat = sqlite3_step(lire.s)) == SQLITE_ROW) {
        const QString uid = texteColonne(lire.s, 0);
        const char *date = colonne(lire.s, 1);
        if (!date) {
            m_sansDate.insert(uid);
            continue;
        }
        m_carnet.insert(uid, empreinteBrute(date, colonne(lire.s, 2),
                                            {colonne(lire.s, 3), colonne(lire.s, 4), colonne(lire.s, 5),
                                             colonne(lire.s, 6)}));
    }
    if (etat != SQLITE_DONE)
        throw erreurSqlite(base);
}

RendezVousIcal MiroirIcal::duCarnet(const QString &uid) const
{
    sqlite3 *base = m_connexion->brut();
    Instruction lire;
    if (sqlite3_prepare_v2(base, SqlLireUn, -1, &lire.s, nullptr) != SQLITE_OK)
        throw erreurSqlite(base);
    const QByteArray cle = uid.toUtf8();
    sqlite3_bind_text(lire.s, 1, cle.constData(), int(cle.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(lire.s) != SQLITE_ROW)
        throw erreurSqlite(base);
    RendezVousIcal r;
    r.uid = uid;
    r.date = QDate::fromString(texteColonne(lire.s, 0), Qt::ISODate);
    if (colonne(lire.s, 1))
        r.heure = QTime::fromString(texteColonne(lire.s, 1), QStringLiteral("HH:mm:ss"));
    r.libelle = texteColonne(lire.s, 2);
    r.lieu = texteColonne(lire.s, 3);
    r.telephone = texteColonne(lire.s, 4);
    r.remarque = texteColonne(lire.s, 5);
    return r;
}

void MiroirIcal::lireDossier()
{
    const QByteArray chemin = QFile::encodeName(m_dossier);
    std::unique_ptr<DIR, int (*)(DIR *)> dossier(::opendir(chemin.constData()), &::closedir);
    if (!dossier)
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de lire le dossier « %1 » : %2")
                                                     .arg(m_dossier, QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray contenu;
    while (const dirent *entree = ::readdir(dossier.get())) {
        const QByteArray brut(entree->d_name);
        // Hidden files are the tools' own (a file being written, the conflicts set aside).
        if (brut.startsWith('.'))
            continue;
        const QString nom = QFile::decodeName(brut);
        struct stat info {};
        if (::fstatat(::dirfd(dossier.get()), entree->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since the listing
        if (S_ISLNK(info.st_mode)) {
            m_bilan.ignores << QStringLiteral("« %1 » : lien symbolique, laissé tel quel.").arg(nom);
            continue;
        }
        if (!S_ISREG(info.st_mode))
            continue;
        if (!nom.endsWith(Extension, Qt::CaseInsensitive)) {
            m_bilan.ignores << QStringLiteral("« %1 » : pas un fichier .ics, laissé tel quel.").arg(nom);
            continue;
        }
        const QByteArray signature = signatureDe(info);
        const auto ancien = m_etat.constFind(m_parNom.value(nom));
        if (ancien != m_etat.cend() && ancien->signature == signature) {
            // Untouched since the last sync: not read.
            m_fichiers.insert(ancien.key(), {nom, ancien->empreinteFichier, {}});
            continue;
        }
        if (!lireEntier(chemin + '/' + brut, contenu)) {
            m_bilan.ignores << QStringLiteral("« %1 » : illisible (%2), laissé tel quel.")
                                   .arg(nom, QString::fromLocal8Bit(std::strerror(errno)));
            if (m_parNom.contains(nom))
                m_bloques.insert(m_parNom.value(nom));
            continue;
        }
        lireFichier(nom, contenu, signature);
    }
    // An appointment whose day was taken away since the last sync cannot be an
    // event, and its file must not come back over it: both wait as they are.
    for (auto it = m_etat.cbegin(); it != m_etat.cend(); ++it)
        if (m_sansDate.contains(it.key()))
            m_bloques.insert(it.key());
}

void MiroirIcal::lireFichier(const QString &nom, const QByteArray &contenu, const QByteArray &signature)
{
    Fichier f;
    f.nom = nom;
    f.empreinte = empreinteFichier(contenu);
    const QString ancien = m_parNom.value(nom);
    if (!ancien.isEmpty() && m_etat.value(ancien).empreinteFichier == f.empreinte) {
        // Rewritten with the same content: the new signature is noted, nothing else changes.
        QSqlQuery noter = m_connexion->preparer(SqlSignature);
        noter.addBindValue(signature);
        noter.addBindValue(ancien);
        Connexion::executer(noter);
        m_fichiers.insert(ancien, f);
        return;
    }

    QList<RendezVousIcal> lus;
    LectureIcal lecture(QDate::currentDate().addYears(ImportIcal::AnneesRepetees));
    QString refus;
    try {
        QBuffer tampon;
        tampon.setData(contenu);
        tampon.open(QIODevice::ReadOnly);
        lecture.lire(tampon, nom, [&lus](const RendezVousIcal &r) { lus.append(r); });
        if (lecture.evenements() != 1 || lus.size() != 1 || lecture.occurrences() > 0
            || lus.first().uid.contains(QLatin1Char('#')))
            refus = lus.isEmpty() && lecture.evenements() == 0
                        ? QStringLiteral("aucun événement")
                        : QStringLiteral("événement répété ou plusieurs événements, que le carnet ne peut tenir");
    } catch (const Erreur &e) {
        refus = e.description();
    }
    if (!refus.isEmpty()) {
        m_bilan.ignores << QStringLiteral("« %1 » : %2 ; laissé tel quel.").arg(nom, refus);
        if (!ancien.isEmpty())
            m_bloques.insert(ancien);
        return;
    }
    auto lu = std::make_shared<Lu>();
    lu->brut = lus.first();
    const QString uid = lu->brut.uid;
    if (m_fichiers.contains(uid)) {
        m_bilan.ignores << QStringLiteral("« %1 » : même UID que « %2 » ; les deux sont laissés tels quels.")
                               .arg(nom, m_fichiers.value(uid).nom);
        m_bloques.insert(uid);
        return;
    }
    if (m_sansDate.contains(uid)) {
        m_bilan.ignores << QStringLiteral("« %1 » : son UID est celui d'un rendez-vous sans date du carnet ; "
                                          "laissé tel quel.").arg(nom);
        m_bloques.insert(uid);
        return;
    }
    RendezVousIcal r = lu->brut;
    lu->coupure = ImportIcal::ajuster(r);
    lu->version = versionDe(r);
    f.lu = std::move(lu);
    m_fichiers.insert(uid, f);
}

MiroirIcal::Version MiroirIcal::versionDe(const RendezVousIcal &r) const
{
    return {r, empreinteDe(r)};
}

bool MiroirIcal::inchange(const QString &uid, const QByteArray &empreinteCarnet) const
{
    const auto s = m_etat.constFind(uid);
    const auto f = m_fichiers.constFind(uid);
    return s != m_etat.cend() && f != m_fichiers.cend() && s->empreinteRendezVous == empreinteCarnet
           && s->empreinteFichier == f->empreinte && s->nom == f->nom;
}

void MiroirIcal::accorder(const QString &uid)
{
    const auto b = m_carnet.constFind(uid);
    const auto f = m_fichiers.constFind(uid);
    const auto s = m_etat.constFind(uid);
    const bool dansCarnet = b != m_carnet.cend();
    const bool dansDossier = f != m_fichiers.cend();
    bool connu = s != m_etat.cend();
    // Deleted from the book at the last sync and its file removed: kept until
    // the next sync, for vdirsyncer may bring back a version the server changed.
    if (connu && s->empreinteRendezVous.isEmpty()) {
        if (dansCarnet) {
            connu = false;  // in the book again under the same UID: as new
        } else if (!dansDossier) {
            oublier(uid);
            return;
        } else if (!f->lu) {
            supprimerFichier(f->nom);  // the same version back: the deletion stands
            return;
        } else {
            revenirMarque(uid, *f, QStringLiteral("supprimé du carnet et modifié sur le serveur"));
            return;
        }
    }
    const bool carnetChange = connu ? (!dansCarnet || *b != s->empreinteRendezVous) : dansCarnet;
    const bool dossierChange = connu ? (!dansDossier || f->empreinte != s->empreinteFichier) : dansDossier;

    if (!carnetChange && !dossierChange) {
        // Renamed by another tool, content unchanged: only the name is noted.
        if (connu && dansDossier && f->nom != s->nom)
            noter(uid, s->empreinteRendezVous, f->nom, f->empreinte);
        return;
    }
    if (!dansCarnet && !dansDossier) {
        oublier(uid);
        return;
    }
    if (!dossierChange) {
        if (!dansCarnet) {
            supprimerFichier(f->nom);
            noter(uid, QByteArray("", 0), f->nom, f->empreinte);  // empty: deleted by the book
            ++m_bilan.versDossierSupprimes;
        } else {
            const QString nom = dansDossier ? f->nom : nouveauNom(uid);
            noter(uid, *b, nom, ecrireFichier(nom, duCarnet(uid)));
            ++(dansDossier ? m_bilan.versDossierModifies : m_bilan.versDossierAjoutes);
        }
        return;
    }
    if (!carnetChange) {
        if (!dansDossier) {
            supprimerRendezVous(uid);
            oublier(uid);
            ++m_bilan.versCarnetSupprimes;
        } else {
            ecrireRendezVous(f->lu->version, dansCarnet);
            noter(uid, f->lu->version.empreinte, f->nom, f->empreinte);
            if (!f->lu->coupure.isEmpty())
                m_bilan.coupures << f->lu->coupure;
            ++(dansCarnet ? m_bilan.versCarnetModifies : m_bilan.versCarnetAjoutes);
        }
        return;
    }
    // Both sides changed. The same change on both (a run cut after its file
    // writes, or the same edit made twice) is no conflict.
    if (dansCarnet && dansDossier && *b == f->lu->version.empreinte) {
        noter(uid, *b, f->nom, f->empreinte);
        return;
    }
    if (dansCarnet && dansDossier) {
        conflit(uid, *b, *f);
    } else if (dansCarnet) {
        // Changed in the book, deleted in the folder: the book's version goes back.
        const QString nom = nouveauNom(uid);
        noter(uid, *b, nom, ecrireFichier(nom, duCarnet(uid)));
        m_bilan.conflits << QStringLiteral("%1 : modifié dans le carnet et supprimé du dossier ; "
                                           "le carnet le garde et le remet dans le dossier (« %2 »).")
                                .arg(titre(duCarnet(uid)), nom);
    } else {
        revenirMarque(uid, *f, QStringLiteral("supprimé du carnet et modifié dans le dossier (« %1 »)").arg(f->nom));
    }
}

void MiroirIcal::revenirMarque(const QString &uid, const Fichier &fichier, const QString &quoi)
{
    // Deleted in the book, changed in the folder: the folder's version comes back, marked.
    RendezVousIcal r = fichier.lu->brut;
    marquer(r);
    const Version v = versionDe(r);
    const QByteArray ecrit = ecrireFichier(fichier.nom, r);
    ecrireRendezVous(v, false);
    noter(uid, v.empreinte, fichier.nom, ecrit);
    m_bilan.conflits << QStringLiteral("%1 : %2 ; la version du dossier revient dans le carnet sous le titre « %3 ».")
                            .arg(titre(fichier.lu->version.rendezVous), quoi, r.libelle);
}

void MiroirIcal::conflit(const QString &uid, const QByteArray &empreinteCarnet, const Fichier &fichier)
{
    // Copied: the book's table takes the conflict copy, which may move it.
    const QByteArray carnet = empreinteCarnet;
    ajouterCopie(uid, fichier.empreinte, fichier.lu->brut,
                 QStringLiteral("modifié dans le carnet et dans le dossier (« %1 »)").arg(fichier.nom));
    noter(uid, carnet, fichier.nom, ecrireFichier(fichier.nom, duCarnet(uid)));
}

void MiroirIcal::ajouterCopie(const QString &uid, const QByteArray &empreinte, const RendezVousIcal &brut,
                              const QString &quoi)
{
    // The copy's UID comes from the other version: a run cut half-way and
    // run again finds the same copy instead of making a second one.
    const QString copie = QStringLiteral("conflit-%1@xol")
                              .arg(QString::fromLatin1(
                                  QCryptographicHash::hash(uid.toUtf8() + empreinte, QCryptographicHash::Sha1)
                                      .toHex()
                                      .left(32)));
    RendezVousIcal r = brut;
    r.uid = copie;
    marquer(r);
    QString nomCopie;
    if (!m_carnet.contains(copie) && !m_fichiers.contains(copie) && !m_etat.contains(copie)) {
        const Version v = versionDe(r);
        nomCopie = nouveauNom(copie);
        // The other version is safe in its own file before its file is overwritten.
        const QByteArray ecrit = ecrireFichier(nomCopie, r);
        ecrireRendezVous(v, false);
        noter(copie, v.empreinte, nomCopie, ecrit);
        m_carnet.insert(copie, v.empreinte);
    } else if (m_fichiers.contains(copie)) {
        nomCopie = m_fichiers.value(copie).nom;
    }
    const auto carnet = m_carnet.constFind(uid);
    m_bilan.conflits << QStringLiteral("%1 : %2 ; le carnet garde sa version, l'autre y est ajoutée sous le "
                                       "titre « %3 »%4.")
                            .arg(titre(carnet != m_carnet.cend() ? duCarnet(uid) : brut), quoi, r.libelle,
                                 nomCopie.isEmpty() ? QString() : QStringLiteral(" (« %1 »)").arg(nomCopie));
}

void MiroirIcal::lireDeCote()
{
    const QDir dossier(QDir(m_dossier).filePath(DossierDeCote));
    if (!dossier.exists())
        return;
    const QStringList noms = dossier.entryList({QStringLiteral("*.ics")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &nom : noms) {
        QFile fichier(dossier.filePath(nom));
        if (!fichier.open(QIODevice::ReadOnly))
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible de lire « %1 » : %2").arg(fichier.fileName(), fichier.errorString()));
        const QByteArray contenu = fichier.readAll();
        QList<RendezVousIcal> lus;
        QString refus;
        try {
            QBuffer tampon;
            tampon.setData(contenu);
            tampon.open(QIODevice::ReadOnly);
            LectureIcal(QDate::currentDate()).lire(tampon, nom, [&lus](const RendezVousIcal &r) { lus.append(r); });
            if (lus.size() != 1)
                refus = QStringLiteral("pas un seul événement");
        } catch (const Erreur &e) {
            refus = e.description();
        }
        if (!refus.isEmpty()) {
            // Kept where it is: the user still has it.
            m_bilan.ignores << QStringLiteral("« %1/%2 » : %3 ; laissé tel quel.").arg(DossierDeCote, nom, refus);
            continue;
        }
        RendezVousIcal r = lus.first();
        ImportIcal::ajuster(r);
        const auto carnet = m_carnet.constFind(r.uid);
        // The same as the book's version: nothing to keep beside it.
        if (carnet == m_carnet.cend() || *carnet != empreinteDe(r))
            ajouterCopie(lus.first().uid, empreinteFichier(contenu), lus.first(),
                         QStringLiteral("modifié dans le carnet et sur le serveur"));
        m_deCote << dossier.filePath(nom);
    }
}

void MiroirIcal::viderDeCote()
{
    // A failure is reported rather than thrown, as the book has already committed. A file that
    // stays is read again next time and leads to the same copy UID, so no second copy is made. One
    // that has vanished meanwhile is no failure.
    for (const QString &chemin : std::as_const(m_deCote))
        if (!QFile::remove(chemin) && QFile::exists(chemin))
            m_bilan.ignores << QStringLiteral("« %1 » : déjà dans le carnet, mais impossible à supprimer.").arg(chemin);
}

void MiroirIcal::mettreDeCote(const QString &dossier, const QString &notre, const QString &leur)
{
    const auto lire = [](const QString &chemin) {
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly))
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible de lire « %1 » : %2").arg(chemin, f.errorString()));
        return f.readAll();
    };
    const auto ecrire = [](const QString &chemin, const QByteArray &contenu) {
        QSaveFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size() || !f.commit())
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible d'écrire « %1 » : %2").arg(chemin, f.errorString()));
    };
    if (!QFileInfo(dossier).isDir())
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Le dossier « %1 » est introuvable.").arg(dossier));
    const QByteArray nous = lire(notre);
    const QByteArray eux = lire(leur);
    const QDir deCote(QDir(dossier).filePath(DossierDeCote));
    if (!deCote.exists() && !QDir().mkpath(deCote.path()))
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de créer « %1 ».").arg(deCote.path()));
    // Named by its content: the same conflict given twice is set aside once.
    ecrire(deCote.filePath(QString::fromLatin1(empreinteFichier(eux).toHex()) + Extension), eux);
    ecrire(leur, nous);
}

void MiroirIcal::marquer(RendezVousIcal &r) const
{
    // A version already marked in an earlier conflict keeps its single mark and is just cut to the
    // normal limits.
    if (r.libelle.endsWith(SuffixeConflit)) {
        ImportIcal::ajuster(r);
        return;
    }
    // Room for the mark; a longer title goes whole into the remark where it fits, as an import does.
    ImportIcal::ajuster(r, ImportIcal::LongueurLibelle - int(SuffixeConflit.size()));
    // The mark is 10 characters long and the title was held to LongueurLibelle less 10, so the
    // marked title fits the limit exactly at most.
    r.libelle += SuffixeConflit;
}

QString MiroirIcal::nouveauNom(const QString &uid)
{
    // Only plain characters from the UID: no separator, no dot first, nothing
    // that leads out of the folder.
    QString base;
    for (const QChar c : uid) {
        if (base.size() >= LongueurNomMaximum)
            break;
        const bool simple = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                            || c == QLatin1Char('_') || c == QLatin1Char('@') || (c == QLatin1Char('.') && !base.isEmpty());
        base += simple ? c : QLatin1Char('_');
    }
    if (base.isEmpty())
        base = QStringLiteral("rendez-vous");
    QString nom = base + Extension;
    const auto pris = [this](const QString &candidat) {
        struct stat info {};
        return m_nouveauxNoms.contains(candidat) || m_parNom.contains(candidat)
               || ::lstat(QFile::encodeName(QDir(m_dossier).filePath(candidat)).constData(), &info) == 0;
    };
    for (int n = 2; pris(nom); ++n)
        nom = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(Extension);
    m_nouveauxNoms.insert(nom);
    return nom;
}

QByteArray MiroirIcal::ecrireFichier(const QString &nom, const RendezVousIcal &r)
{
    const QByteArray contenu = ExportIcal::fichier(r);
    // Written under a hidden name that neither this sync nor vdirsyncer takes,
    // then renamed over: a reader sees the old file or the new one, whole.
    const QString temporaire = QDir(m_dossier).filePath(
        PrefixeTemporaire + QString::number(QRandomGenerator::global()->generate64(), 16) + SuffixeTemporaire);
    QFile fichier(temporaire);
    const bool ecrit = fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                       && fichier.write(contenu) == contenu.size() && fichier.flush();
    const QString raison = fichier.errorString();
    fichier.close();
    if (!ecrit || std::rename(QFile::encodeName(temporaire).constData(),
                              QFile::encodeName(QDir(m_dossier).filePath(nom)).constData()) != 0) {
        const QString detail = ecrit ? QString::fromLocal8Bit(std::strerror(errno)) : raison;
        QFile::remove(temporaire);
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible d'écrire « %1 » : %2").arg(nom, detail));
    }
    m_fichiersEcrits = true;
    if (m_temoin)
        m_temoin();
    return empreinteFichier(contenu);
}

void MiroirIcal::mettreSurDisque()
{
    // One flush of the folder's file system for every file of the run (one a
    // file would make a first sync of a big book take minutes), before the
    // book commits the state that names them.
    const int dossier = ::open(QFile::encodeName(m_dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = dossier >= 0 && ::syncfs(dossier) == 0 && ::fsync(dossier) == 0;
    const int erreur = errno;
    if (dossier >= 0)
        ::close(dossier);
    if (!ok)
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Impossible de mettre « %1 » sur le disque : %2")
                                                     .arg(m_dossier, QString::fromLocal8Bit(std::strerror(erreur))));
}

void MiroirIcal::effacerTemporaires()
{
    // What a run killed while writing left behind: never a file of the folder's own.
    const QStringList restes = QDir(m_dossier).entryList({PrefixeTemporaire + QStringLiteral("*") + SuffixeTemporaire},
                                                         QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &nom : restes)
        QFile::remove(QDir(m_dossier).filePath(nom));
}

void MiroirIcal::supprimerFichier(const QString &nom)
{
    QFile fichier(QDir(m_dossier).filePath(nom));
    if (!fichier.remove() && fichier.exists())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Impossible de supprimer « %1 » : %2").arg(nom, fichier.errorString()));
    m_fichiersEcrits = true;
    if (m_temoin)
        m_temoin();
}

void MiroirIcal::ecrireRendezVous(const Version &v, bool existe)
{
    const RendezVousIcal &r = v.rendezVous;
    QSqlQuery ecrire = m_connexion->preparer(existe ? SqlModifier : SqlAjouter);
    ecrire.addBindValue(r.date.toString(Qt::ISODate));
    ecrire.addBindValue(r.heure.toString(QStringLiteral("HH:mm:ss")));
    ecrire.addBindValue(texteOuNul(r.libelle));
    ecrire.addBindValue(texteOuNul(r.lieu));
    ecrire.addBindValue(texteOuNul(r.telephone));
    ecrire.addBindValue(texteOuNul(r.remarque));
    ecrire.addBindValue(r.uid);
    Connexion::executer(ecrire);
}

void MiroirIcal::supprimerRendezVous(const QString &uid)
{
    QSqlQuery supprimer = m_connexion->preparer(SqlSupprimer);
    supprimer.addBindValue(uid);
    Connexion::executer(supprimer);
}

void MiroirIcal::noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
                       const QByteArray &empreinteFichier)
{
    struct stat info {};
    const bool vu = ::lstat(QFile::encodeName(QDir(m_dossier).filePath(nom)).constData(), &info) == 0;
    QSqlQuery noter = m_connexion->preparer(SqlNoter);
    noter.addBindValue(uid);
    noter.addBindValue(empreinteRendezVous);
    noter.addBindValue(nom);
    noter.addBindValue(empreinteFichier);
    // No signature: the file is read and compared next time.
    noter.addBindValue(vu ? QVariant(signatureDe(info)) : QVariant(QMetaType::fromType<QByteArray>()));
    Connexion::executer(noter);
}

void MiroirIcal::oublier(const QString &uid)
{
    QSqlQuery oublier = m_connexion->preparer(SqlOublier);
    oublier.addBindValue(uid);
    Connexion::executer(oublier);
}

QString MiroirIcal::rapport(const BilanMiroir &bilan)
{
    QStringList lignes;
    lignes << QStringLiteral("Vers le dossier : %1 fichier(s) ajouté(s), %2 modifié(s), %3 supprimé(s).")
                  .arg(bilan.versDossierAjoutes)
                  .arg(bilan.versDossierModifies)
                  .arg(bilan.versDossierSupprimes);
    lignes << QStringLiteral("Vers le carnet : %1 rendez-vous ajouté(s), %2 modifié(s), %3 supprimé(s).")
                  .arg(bilan.versCarnetAjoutes)
                  .arg(bilan.versCarnetModifies)
                  .arg(bilan.versCarnetSupprimes);
    if (bilan.sansDate > 0)
        lignes << QStringLiteral("%1 rendez-vous sans date restent hors du dossier : un événement a besoin d'un jour.")
                      .arg(bilan.sansDate);
    if (!bilan.conflits.isEmpty()) {
        lignes << QStringLiteral("%1 conflit(s), rien n'est perdu :").arg(bilan.conflits.size());
        for (const QString &c : bilan.conflits)
            lignes << QStringLiteral("  ") + c;
    }
    if (!bilan.coupures.isEmpty()) {
        lignes << QStringLiteral("%1 rendez-vous ont un texte plus long que la fenêtre de saisie ne le permet :")
                      .arg(bilan.coupures.size());
        for (const QString &c : bilan.coupures)
            lignes << QStringLiteral("  ") + c;
    }
    if (!bilan.ignores.isEmpty()) {
        lignes << QStringLiteral("%1 fichier(s) laissé(s) de côté :").arg(bilan.ignores.size());
        for (const QString &i : bilan.ignores)
            lignes << QStringLiteral("  ") + i;
    }
    return lignes.join(QLatin1Char('\n'));
}
