// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/synchronisation.h"

#include "store/connexion.h"
#include "store/descripteur.h"
#include "store/erreur.h"
#include "synchro/comptesynchro.h"
#include "synchro/dossierprive.h"
#include "synchro/trousseau.h"
#include "synchro/vdirsyncer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace {

QString fichierEtat(const CompteSynchro &compte)
{
    return QDir(compte.dossierEtat()).filePath(QStringLiteral("derniere.ini"));
}

// What vdirsyncer carried, counted from its lines ("Copying (uploading)
// item X to xol_serveur/…", "Deleting item X from xol_carnet/…").
void compter(const QString &texte, Synchronisation::Bilan &bilan)
{
    // The .* is greedy, so an item whose name contains " to " is still cut at the last one.
    // "Copying (uploading) item A to xol_serveur/perso" captures xol_serveur/perso and counts as
    // sent; the same line ending in xol_carnet/perso counts as received. An updated item counts
    // like a new one.
    static const QRegularExpression copie(QStringLiteral("^Copying \\((?:uploading|updating)\\) item .* to (\\S+)"));
    static const QRegularExpression suppression(QStringLiteral("^Deleting item .* from (\\S+)"));
    for (const QString &ligne : texte.split(QLatin1Char('\n'))) {
        const QString l = ligne.trimmed();
        if (const auto c = copie.match(l); c.hasMatch())
            ++(c.captured(1).startsWith(QLatin1String("xol_serveur")) ? bilan.envoyes : bilan.recus);
        else if (const auto s = suppression.match(l); s.hasMatch())
            ++(s.captured(1).startsWith(QLatin1String("xol_serveur")) ? bilan.supprimesServeur : bilan.supprimesDossier);
    }
}

QString fichierVerrou(const CompteSynchro &compte)
{
    return QDir(compte.dossierEtat()).filePath(QStringLiteral("verrou"));
}

// The account's folders ready for a round; false, with why, when they cannot be.
bool preparer(const CompteSynchro &compte, QString &raison)
{
    if (!compte.connecte()) {
        raison = QStringLiteral("ce carnet n'est relié à aucun compte : xol-ical compte URL UTILISATEUR le relie.");
        return false;
    }
    // Closed to others also where an earlier Xol left them open.
    DossierPrive::creer(compte.dossierDonnees());
    DossierPrive::creer(compte.dossierConfiguration());
    DossierPrive::creer(compte.dossierEtat());
    try {
        compte.deplacerEtat();
    } catch (const Erreur &e) {
        raison = e.description();
        return false;
    }
    return true;
}

// The one running goes on; this one waits for it, at most the time limit.
bool attendre(const Descripteur &verrou, const QDeadlineTimer &fin)
{
    while (::flock(verrou.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || fin.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

// One round, once its lock is held: what it carried goes to the round's
// Bilan, and faire answers the server's tag to keep for the next round
// (none after a failure). Every failure of the book or the account throws
// Erreur.
class Tour
{
public:
    Tour(QString carnet, const CompteSynchro &compte, const QDeadlineTimer &fin, int limiteMs,
         Synchronisation::Bilan &bilan)
        : m_carnet(std::move(carnet)), m_compte(compte), m_fin(fin), m_limiteMs(limiteMs), m_bilan(bilan)
    {
    }

    QByteArray faire();

private:
    // What is left of the round's time for one PROPFIND.
    int resteServeur() const
    {
        return int(qBound(qint64(1000), m_fin.remainingTime(), qint64(ProprietesDav::LimiteMs)));
    }
    BilanMiroir miroir(bool apresVdirsyncer);
    Vdirsyncer::Sortie vdirsyncer(const QStringList &commande) const;
    Vdirsyncer::Sortie synchroniserPaire() const;
    bool fait(const Vdirsyncer::Sortie &sortie);
    QByteArray etiquetteGardee();

    QString m_carnet;
    const CompteSynchro &m_compte;
    const QDeadlineTimer &m_fin;
    int m_limiteMs;
    Synchronisation::Bilan &m_bilan;
    ProprietesDav m_serveur;
    bool m_lectureSeule = false;
    QString m_vdir;
    std::shared_ptr<Connexion> m_connexion;  // the book, open for the whole round
};

QByteArray Tour::faire()
{
    m_compte.mettreAJour();
    m_compte.verifierAdresseGardee();
    // What the server holds and allows, asked first: a calendar this user
    // may only read is never written to, and the book's own changes are
    // kept apart by the miroir.
    m_serveur = Synchronisation::proprietesServeur(m_compte, resteServeur());
    if (m_serveur.lue() && m_serveur.ecriture.has_value())
        m_compte.noterLectureSeule(!*m_serveur.ecriture);
    m_lectureSeule = m_compte.reglages().lectureSeule;
    m_vdir = m_compte.vdir();
    QDir().mkpath(m_vdir);
    m_bilan.versDossier = miroir(false);
    // Nothing new in the book, and the server's calendar as it was after
    // the last round: no need to list every event on both sides.
    const QByteArray avant = QSettings(fichierEtat(m_compte), QSettings::IniFormat)
                                 .value(QStringLiteral("etiquette")).toByteArray();
    if (m_bilan.versDossier.changements() == 0 && !avant.isEmpty() && m_serveur.etiquette == avant) {
        m_bilan.issue = Synchronisation::Bilan::Faite;
        m_bilan.rienAFaire = true;
        return avant;
    }
    if (!fait(synchroniserPaire()))
        return {};
    m_bilan.versCarnet = miroir(true);
    // What the server's changes made in the folder (a conflict's copy, a
    // version marked) goes to the server in the same round: the next
    // one, finding the server's tag unchanged, would not look.
    if (m_bilan.versCarnet.dossierEcrit && !fait(vdirsyncer({QStringLiteral("sync")})))
        return {};
    m_bilan.issue = Synchronisation::Bilan::Faite;
    return etiquetteGardee();
}

BilanMiroir Tour::miroir(bool apresVdirsyncer)
{
    if (!m_connexion)
        m_connexion = Connexion::ouvrir(m_carnet);
    MiroirIcal miroir(m_connexion, m_vdir);
    miroir.lectureSeule(m_lectureSeule);
    // The folder as vdirsyncer just left it: what it lacks, the server deleted.
    miroir.apresVdirsyncer(apresVdirsyncer);
    return miroir.synchroniser();
}

// vdirsyncer on this pair, within what is left of the round's time. The
// round's whole time is bounded, not each run alone.
Vdirsyncer::Sortie Tour::vdirsyncer(const QStringList &commande) const
{
    if (m_fin.remainingTime() < 1000) {
        Vdirsyncer::Sortie horsDelai;
        horsDelai.issue = Vdirsyncer::Sortie::Injoignable;
        horsDelai.raison = QStringLiteral("la synchronisation a dépassé sa durée permise (%1 s) ; rien n'est "
                                          "perdu, la prochaine reprendra.")
                               .arg(m_limiteMs / 1000);
        return horsDelai;
    }
    return Vdirsyncer::lancer(m_compte.configurationVdirsyncer(), commande + QStringList{QStringLiteral("xol")},
                              int(m_fin.remainingTime()));
}

Vdirsyncer::Sortie Tour::synchroniserPaire() const
{
    Vdirsyncer::Sortie sortie = vdirsyncer({QStringLiteral("sync")});
    // vdirsyncer asks for its discovery again when what it fetches
    // changed (a new password in the keyring): done, then the sync again.
    if (sortie.issue != Vdirsyncer::Sortie::Faite && sortie.texte.contains(QLatin1String("vdirsyncer discover"))) {
        const Vdirsyncer::Sortie decouverte = vdirsyncer({QStringLiteral("discover"), QStringLiteral("--no-list")});
        sortie = decouverte.issue == Vdirsyncer::Sortie::Faite ? vdirsyncer({QStringLiteral("sync")}) : decouverte;
    }
    return sortie;
}

// Counts what it carried; false, with the round's failure in its Bilan, when it failed.
bool Tour::fait(const Vdirsyncer::Sortie &sortie)
{
    compter(sortie.texte, m_bilan);
    if (sortie.issue == Vdirsyncer::Sortie::Faite)
        return true;
    m_bilan.issue = sortie.issue == Vdirsyncer::Sortie::Injoignable ? Synchronisation::Bilan::Injoignable
                                                                      : Synchronisation::Bilan::Echec;
    m_bilan.raison = sortie.raison;
    // A server that does not say this user's rights refused a write: read
    // only from now on, the book's changes kept apart, not sent again at
    // every round.
    if (sortie.interdit && !m_serveur.ecriture.has_value() && !m_lectureSeule) {
        m_compte.noterLectureSeule(true);
        m_bilan.raison += QStringLiteral(" Le carnet est désormais en lecture seule sur ce serveur : ses "
                                         "changements restent dans le carnet, ils ne sont plus envoyés.");
    }
    return false;
}

// The tag kept for the next round must be read before a listing that found
// nothing left to carry: read after this round's own writes, it may also
// hold another book's, sent meanwhile, which the next round would then never
// fetch. A round that sent nothing keeps the tag it began with; one that
// sent lists once more.
QByteArray Tour::etiquetteGardee()
{
    if (m_bilan.envoyes + m_bilan.supprimesServeur == 0)
        return m_serveur.etiquette;
    const QByteArray etiquette = Synchronisation::proprietesServeur(m_compte, resteServeur()).etiquette;
    Synchronisation::Bilan verification;
    const Vdirsyncer::Sortie sortie = vdirsyncer({QStringLiteral("sync")});
    compter(sortie.texte, verification);
    m_bilan.envoyes += verification.envoyes;
    m_bilan.supprimesServeur += verification.supprimesServeur;
    if (sortie.issue != Vdirsyncer::Sortie::Faite
        || verification.envoyes + verification.supprimesServeur + verification.recus + verification.supprimesDossier > 0)
        return {};  // what it brought reaches the book at the next round
    return etiquette;
}

} // namespace

bool Synchronisation::enCours(const QString &carnet)
{
    const Descripteur verrou(::open(QFile::encodeName(fichierVerrou(CompteSynchro(carnet))).constData(),
                                    O_RDONLY | O_CLOEXEC));
    return verrou.valide() && ::flock(verrou.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

QString Synchronisation::programme()
{
    return CompteSynchro::programmeXolIcal();
}

Synchronisation::Synchronisation(QString carnet) : m_carnet(std::move(carnet)) {}

Synchronisation::Bilan Synchronisation::executer(int limiteMs)
{
    Bilan bilan;
    const CompteSynchro compte(m_carnet);
    if (!preparer(compte, bilan.raison))
        return bilan;
    const QByteArray chemin = QFile::encodeName(fichierVerrou(compte));
    const Descripteur verrou(::open(chemin.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!verrou.valide()) {
        bilan.raison = QStringLiteral("impossible d'ouvrir « %1 ».").arg(QFile::decodeName(chemin));
        return bilan;
    }
    const QDeadlineTimer fin(limiteMs);
    if (!attendre(verrou, fin)) {
        bilan.raison = QStringLiteral("une autre synchronisation de ce carnet est en cours et ne finit pas.");
        noter(bilan);
        return bilan;
    }
    bilan.commence = true;
    bilan.interrompue = commencer();
    QByteArray etiquette;
    try {
        etiquette = Tour(m_carnet, compte, fin, limiteMs, bilan).faire();
    } catch (const Erreur &e) {
        bilan.issue = Bilan::Echec;
        bilan.raison = e.description();
    }
    noter(bilan, etiquette);
    return bilan;
}

ProprietesDav Synchronisation::proprietesServeur(const CompteSynchro &compte, int limiteMs)
{
    const QUrl adresse = compte.adresseCollection();
    if (!adresse.isValid())
        return {};
    const QByteArray motDePasse = Trousseau::lire(compte.id());
    if (motDePasse.isEmpty())
        return {};
    const CompteSynchro::Reglages r = compte.reglages();
    return ProprietesDav::demander(adresse, r.utilisateur, motDePasse, r.certificat, limiteMs);
}

QString Synchronisation::commencer() const
{
    // Noted as begun until the round itself notes how it ended: a round
    // killed (the machine switched off, the timer's time limit) leaves it.
    QSettings etat(fichierEtat(CompteSynchro(m_carnet)), QSettings::IniFormat);
    const QDateTime debut = QDateTime::fromString(etat.value(QStringLiteral("enCours")).toString(), Qt::ISODate);
    etat.setValue(QStringLiteral("enCours"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    etat.sync();
    return debut.isValid() ? interruption(debut) : QString();
}

QString Synchronisation::interruption(const QDateTime &debut)
{
    return QStringLiteral("(commencée le %1) a été interrompue avant sa fin")
        .arg(QLocale(QLocale::French).toString(debut.toLocalTime(), QStringLiteral("dd/MM/yyyy à HH:mm")));
}

void Synchronisation::noter(const Bilan &bilan, const QByteArray &etiquette) const
{
    QSettings etat(fichierEtat(CompteSynchro(m_carnet)), QSettings::IniFormat);
    if (bilan.commence)
        etat.remove(QStringLiteral("enCours"));
    // Kept only with a round done: a failed one compares with nothing.
    if (etiquette.isEmpty())
        etat.remove(QStringLiteral("etiquette"));
    else
        etat.setValue(QStringLiteral("etiquette"), etiquette);
    const QDateTime maintenant = QDateTime::currentDateTimeUtc();
    etat.setValue(QStringLiteral("essai"), maintenant.toString(Qt::ISODate));
    if (bilan.issue == Bilan::Faite) {
        etat.setValue(QStringLiteral("derniere"), maintenant.toString(Qt::ISODate));
        etat.remove(QStringLiteral("erreur"));
    } else {
        etat.setValue(QStringLiteral("erreur"), bilan.raison);
    }
}

Synchronisation::Etat Synchronisation::etat(const QString &carnet)
{
    const CompteSynchro compte(carnet);
    // Read where an earlier Xol kept it until the book's next round moves it.
    QString fichier = fichierEtat(compte);
    if (const QString ancien = QDir(compte.dossierDonnees()).filePath(QStringLiteral("derniere.ini"));
        !QFileInfo::exists(fichier) && QFileInfo::exists(ancien))
        fichier = ancien;
    const QSettings lu(fichier, QSettings::IniFormat);
    Etat e;
    e.derniere = QDateTime::fromString(lu.value(QStringLiteral("derniere")).toString(), Qt::ISODate);
    e.essai = QDateTime::fromString(lu.value(QStringLiteral("essai")).toString(), Qt::ISODate);
    e.erreur = lu.value(QStringLiteral("erreur")).toString();
    // Begun and never ended, and no round running now: it was killed.
    const QDateTime debut = QDateTime::fromString(lu.value(QStringLiteral("enCours")).toString(), Qt::ISODate);
    if (debut.isValid() && !enCours(carnet))
        e.erreur = QStringLiteral("la synchronisation %1 ; la prochaine reprendra ce qui restait.").arg(interruption(debut));
    return e;
}

QString Synchronisation::rapport(const Bilan &bilan)
{
    QStringList lignes;
    if (!bilan.commence)
        return QStringLiteral("Synchronisation impossible : %1").arg(bilan.raison);
    if (!bilan.interrompue.isEmpty())
        lignes << QStringLiteral("La synchronisation précédente %1 ; celle-ci a repris ce qui restait.")
                      .arg(bilan.interrompue);
    if (bilan.rienAFaire)
        return (lignes << QStringLiteral("Rien n'a changé, ni dans le carnet ni sur le serveur, depuis la dernière "
                                         "synchronisation."))
            .join(QLatin1Char('\n'));
    const int versServeur = bilan.versDossier.versDossierAjoutes + bilan.versDossier.versDossierModifies
                            + bilan.versDossier.versDossierSupprimes;
    lignes << QStringLiteral("Vers le serveur : %1 rendez-vous envoyé(s), %2 supprimé(s) (%3 changement(s) du carnet).")
                  .arg(bilan.envoyes)
                  .arg(bilan.supprimesServeur)
                  .arg(versServeur);
    const BilanMiroir &retour = bilan.versCarnet;
    lignes << QStringLiteral("Vers le carnet : %1 rendez-vous ajouté(s), %2 modifié(s), %3 supprimé(s).")
                  .arg(bilan.versDossier.versCarnetAjoutes + retour.versCarnetAjoutes)
                  .arg(bilan.versDossier.versCarnetModifies + retour.versCarnetModifies)
                  .arg(bilan.versDossier.versCarnetSupprimes + retour.versCarnetSupprimes);
    const QStringList conflits = bilan.versDossier.conflits + retour.conflits;
    if (!conflits.isEmpty()) {
        lignes << QStringLiteral("%1 conflit(s), rien n'est perdu :").arg(conflits.size());
        for (const QString &c : conflits)
            lignes << QStringLiteral("  ") + c;
    }
    QStringList remarques = bilan.versDossier.remarques + retour.remarques;
    remarques.removeDuplicates();
    lignes << remarques;
    QStringList ignores = bilan.versDossier.ignores + retour.ignores;
    ignores.removeDuplicates();
    for (const QString &i : ignores)
        lignes << QStringLiteral("  ") + i;
    if (bilan.issue != Bilan::Faite)
        lignes << QStringLiteral("Synchronisation impossible : %1").arg(bilan.raison);
    return lignes.join(QLatin1Char('\n'));
}
