#include "ical/exportical.h"

#include "ical/ecritureical.h"
#include "store/erreur.h"
#include "store/instruction.h"

#include <QIODevice>
#include <sqlite3.h>

namespace {

const char *const SqlLire =
    "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque, Uid "
    "FROM RendezVous WHERE Date >= ?1 AND Date <= ?2 ORDER BY Date, Heure, Id";
const char *const SqlSansDate = "SELECT count(*) FROM RendezVous WHERE Date IS NULL";

// Written in blocks, so that a million appointments are not a million writes.
constexpr qsizetype TailleBloc = 1 << 16;

void ecrire(QIODevice &sortie, QByteArray &tampon, bool tout)
{
    if (tampon.size() < TailleBloc && !tout)
        return;
    if (sortie.write(tampon) != tampon.size())
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("Écriture impossible : %1").arg(sortie.errorString()));
    tampon.clear();
}

} // namespace

ExportIcal::ExportIcal(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

int ExportIcal::exporter(QIODevice &sortie, const QDate &du, const QDate &au)
{
    sqlite3 *base = m_connexion->brut();
    // The whole book is read by one statement: one consistent state of it.
    Instruction lire(base, SqlLire);
    const QByteArray premier = du.isValid() ? du.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("0000-00-00");
    const QByteArray dernier = au.isValid() ? au.toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("9999-12-31");
    sqlite3_bind_text(lire.get(), 1, premier.constData(), int(premier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(lire.get(), 2, dernier.constData(), int(dernier.size()), SQLITE_TRANSIENT);

    const QByteArray estampille = EcritureIcal::estampilleMaintenant();
    QByteArray tampon = EcritureIcal::Entete;
    tampon.reserve(TailleBloc + 4096);
    int ecrits = 0;
    while (lire.etape()) {
        EcritureIcal::ajouterEvenement(tampon,
                                       {lire.texte(0), lire.texte(1), lire.texte(2), lire.texte(3), lire.texte(4),
                                        lire.texte(5), lire.texte(6)},
                                       estampille);
        ++ecrits;
        ecrire(sortie, tampon, false);
    }
    tampon.append(EcritureIcal::Pied);
    ecrire(sortie, tampon, true);

    m_sansDate = 0;
    if (!du.isValid() && !au.isValid()) {
        Instruction compter(base, SqlSansDate);
        if (!compter.etape())
            throw erreurSqlite(base);
        m_sansDate = int(compter.entier(0));
    }
    return ecrits;
}

QByteArray ExportIcal::fichier(const RendezVousIcal &r)
{
    // QByteArray gives "" for a null text: the null is kept apart.
    const QByteArray date = r.date.toString(Qt::ISODate).toUtf8();
    const QByteArray heure = r.heure.isValid() ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray();
    const QByteArray textes[] = {r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8(),
                                 r.uid.toUtf8()};
    const auto texte = [](const QString &t, const QByteArray &octets) { return t.isNull() ? nullptr : octets.constData(); };
    QByteArray resultat = EcritureIcal::Entete;
    EcritureIcal::ajouterEvenement(resultat,
                                   {date.constData(), r.heure.isValid() ? heure.constData() : nullptr,
                                    texte(r.libelle, textes[0]), texte(r.lieu, textes[1]),
                                    texte(r.telephone, textes[2]), texte(r.remarque, textes[3]),
                                    texte(r.uid, textes[4])},
                                   EcritureIcal::estampilleMaintenant());
    resultat.append(EcritureIcal::Pied);
    return resultat;
}
