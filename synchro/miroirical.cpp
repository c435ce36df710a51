// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/miroirical.h"

#include "ical/exportical.h"
#include "ical/importical.h"
#include "store/erreur.h"
#include "store/raisonsysteme.h"
#include "store/horloge.h"

#include <cerrno>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// An appointment without a valid time shows its day alone, as « 03/02/2025 » instead of «
// 03/02/2025 09:30 ».
QString quand(const RendezVousIcal &r)
{
    return r.jour.toString(QStringLiteral("dd/MM/yyyy"))
           + (r.heure.isValid() ? r.heure.toString(QStringLiteral(" HH:mm")) : QString());
}

QString titre(const RendezVousIcal &r)
{
    return QStringLiteral("« %1 » du %2").arg(r.libelle, quand(r));
}

QString titre(const EvenementMiroir &e)
{
    return e.repete() ? QStringLiteral("« %1 », répété depuis le %2").arg(e.libelle(), quand(e.rendezVous))
                      : titre(e.rendezVous);
}

// The one event a file holds: a plain appointment, or a series with its
// occurrences changed alone under its UID. Empty when taken; otherwise why not.
QString lireEvenement(const QByteArray &contenu, const QString &nom, EvenementMiroir &lu)
{
    QList<RendezVousIcal> simples;  // plain appointments and changed occurrences
    QList<SerieIcal> series;
    // The reader hands over series through one callback and appointments through another; the two
    // lists together then tell whether the file holds a single event.
    LectureIcal lecture(Horloge::aujourdhui());
    lecture.recevoirSeries([&series](const SerieIcal &serie) { series << serie; });
    // What the reader throws becomes the reason of a refusal, so that one bad file is reported and
    // the sync goes on with the others.
    try {
        QBuffer tampon;
        tampon.setData(contenu);
        tampon.open(QIODevice::ReadOnly);
        lecture.lire(tampon, nom, [&simples](const RendezVousIcal &r) { simples << r; });
    } catch (const Erreur &e) {
        return e.description();
    }
    if (lecture.evenements() == 0)
        return QStringLiteral("aucun événement");
    const auto sansSerie = [](const RendezVousIcal &r) { return r.uidSerie.isEmpty(); };
    // One series takes with it the occurrences whose uidSerie is its own UID. A file with the
    // series alone passes too, as all_of is true on an empty list.
    if (series.size() == 1) {
        const QString &uid = series.first().modele.uid;
        if (!std::all_of(simples.cbegin(), simples.cend(), [&uid](const RendezVousIcal &r) { return r.uidSerie == uid; }))
            return QStringLiteral("plusieurs événements, que le carnet ne peut tenir");
        // The first occurrence as the file tells it; the rest is the series'.
        const RendezVousIcal &modele = series.first().modele;
        lu.rendezVous.jour = modele.jour;
        lu.rendezVous.heure = modele.heure;
        lu.rendezVous.journee = modele.journee;
        lu.rendezVous.ligne = modele.ligne;
        lu.rendezVous.duree = modele.duree;
        lu.rendezVous.origine = modele.origine;
        lu.serie = series.first();
        lu.changees = simples;
        try {
            CarnetMiroir::empreinte(lu);  // a rule the book cannot follow goes no further
        } catch (const Erreur &e) {
            return e.description();
        }
        return {};
    }
    // Without a series, exactly one appointment is taken, and it must be neither an occurrence of
    // some series nor have a # in its UID.
    if (series.isEmpty() && simples.size() == 1 && sansSerie(simples.first())
        && !simples.first().uid.contains(QLatin1Char('#'))) {
        lu.rendezVous = simples.first();
        return {};
    }
    // The test for an empty list is needed: none_of is true on it, and the reason given would be
    // the wrong one.
    if (series.isEmpty() && !simples.isEmpty() && std::none_of(simples.cbegin(), simples.cend(), sansSerie))
        return QStringLiteral("occurrence d'un événement répété sans sa règle, que le carnet ne peut tenir");
    return QStringLiteral("plusieurs événements, que le carnet ne peut tenir");
}

// Texts cut to the entry window's limits; the report's lines.
QStringList ajuster(EvenementMiroir &e)
{
    QStringList coupures;
    const auto couper = [&coupures](RendezVousIcal &r) {
        const QString dit = ImportIcal::ajuster(r);
        if (!dit.isEmpty())
            coupures << dit;
    };
    // For a series the same cut goes through each appointment of the event, so one event can give
    // several report lines. A text already within the limits gives none.
    e.changerChacun(couper);
    return coupures;
}

} // namespace

// The file name noted for an appointment kept in the book alone: none.
const QString SeulementIci = QStringLiteral("");

// The book's side and the state work on the same connection, so the one transaction of
// synchroniser covers the appointments and what is noted of them.
MiroirIcal::MiroirIcal(std::shared_ptr<Connexion> connexion, QString dossier)
    : m_connexion(std::move(connexion)), m_coteCarnet(m_connexion), m_coteDossier(std::move(dossier)),
      m_etat(*m_connexion)
{
}

// Reads the state, the book and the folder, picks the UIDs where something differs, lets accorder
// settle each, then takes in the conflicts set aside. An Erreur thrown on the way leaves before
// valider; files already written in the folder are outside the transaction and stay.
BilanMiroir MiroirIcal::synchroniser()
{
    const QString &chemin = m_coteDossier.chemin();
    // Checked before the state is read: a folder that is not there must not pass for one whose
    // files were all deleted.
    if (!QFileInfo(chemin).isDir())
        throw Erreur(Erreur::FichierIntrouvable, QStringLiteral("Le dossier « %1 » est introuvable.").arg(chemin));
    // The working tables are members shared by the steps below, so each run starts by emptying
    // them.
    m_bilan = BilanMiroir();
    m_carnet.clear();
    m_sansDate.clear();
    m_fichiers.clear();
    m_bloques.clear();
    m_deCote.clear();
    m_coteDossier.recommencer();

    // The write lock first: nothing changes the book between its reading and its writing.
    {
        Connexion::Transaction transaction(*m_connexion);
        m_coteDossier.effacerTemporaires();
        // The canonical path is noted, so the same folder reached through a symbolic link is not
        // taken for another one.
        if (m_etat.lire(QFileInfo(chemin).canonicalFilePath(), m_apresVdirsyncer))
            m_bilan.remarques << QStringLiteral("Le dossier « %1 » n'est pas celui de la dernière synchronisation de ce "
                                                "carnet, ou n'en a plus aucun fichier : le carnet et le dossier sont "
                                                "réunis, rien n'est supprimé de part ni d'autre.")
                                     .arg(chemin);
        // Names in the state stay taken even when their file is gone. If abc.ics is noted, a new
        // event whose UID gives the same base gets abc-2.ics, and no two rows share a file name.
        for (const EtatMiroir::Etat &etat : m_etat.parUid())
            m_coteDossier.reserver(etat.nom);
        // The book comes before the folder: lireDossier needs m_sansDate to hold back the files of
        // undated appointments.
        m_coteCarnet.lire(m_carnet, m_sansDate);
        lireDossier();
        // Only the UIDs where a side moved are looked at, in a fixed order so that
        // two runs over the same sides do the same.
        QStringList aFaire;
        // The three loops do not overlap: UIDs of the book, then those only a file has, then those
        // only the state knows. A UID thus enters the list once at most. The last loop is what
        // brings up an event gone from both sides.
        for (auto it = m_carnet.cbegin(); it != m_carnet.cend(); ++it)
            if (!inchange(it.key(), it.value()))
                aFaire << it.key();
        for (auto it = m_fichiers.cbegin(); it != m_fichiers.cend(); ++it)
            if (!m_carnet.contains(it.key()))
                aFaire << it.key();
        for (auto it = m_etat.parUid().cbegin(); it != m_etat.parUid().cend(); ++it)
            if (!m_carnet.contains(it.key()) && !m_fichiers.contains(it.key()))
                aFaire << it.key();
        std::sort(aFaire.begin(), aFaire.end());
        // A blocked UID is one whose file or appointment could not be judged. It is passed over
        // and its row stays as it was, so that the next sync meets the same case.
        for (const QString &uid : std::as_const(aFaire))
            if (!m_bloques.contains(uid))
                accorder(uid);
        // Comes after the UIDs are settled and before the flush, since it can write files of its
        // own.
        lireDeCote();
        m_bilan.dossierEcrit = m_coteDossier.aEcrit();
        // The flush must come before the commit. Were the state committed first and the files lost
        // in a power cut, the next sync would find their names noted and the files missing, and
        // read that as deletions in the folder.
        if (m_coteDossier.aEcrit())
            m_coteDossier.mettreSurDisque();
        transaction.valider();
    }
    // Only once the book holds their copies: a run cut before finds them again.
    viderDeCote();
    m_bilan.sansDate = int(m_sansDate.size());
    return m_bilan;
}

// Fills m_fichiers, by UID, with the files that can be compared. Those that cannot are reported,
// and their UID is blocked when it is known.
void MiroirIcal::lireDossier()
{
    const QHash<QString, EtatMiroir::Etat> &etats = m_etat.parUid();
    // One buffer for the whole walk: each read empties it and fills it again, so it must not be
    // kept past the call that uses it.
    QByteArray contenu;
    m_coteDossier.parcourir([&](const DossierVdir::Entree &entree) {
        const QString &nom = entree.nom;
        if (entree.genre == DossierVdir::Entree::Lien) {
            m_bilan.ignores << QStringLiteral("« %1 » : lien symbolique, laissé tel quel.").arg(nom);
            return;
        }
        // Subfolders, pipes and devices are passed over without a line in the report.
        if (entree.genre != DossierVdir::Entree::Fichier)
            return;
        if (!nom.endsWith(DossierVdir::Extension, Qt::CaseInsensitive)) {
            m_bilan.ignores << QStringLiteral("« %1 » : pas un fichier .ics, laissé tel quel.").arg(nom);
            return;
        }
        // A name never noted gives an empty UID, which finds no row here. A row noted with a null
        // signature never matches either, so its file is read.
        const auto ancien = etats.constFind(m_etat.uidDuFichier(nom));
        // The entry carries the noted fingerprint but no parsed content; lire(fichier) reads the
        // file later if the decision needs it.
        if (ancien != etats.cend() && ancien->signature == entree.signature) {
            // Untouched since the last sync: not read.
            m_fichiers.insert(ancien.key(), {nom, ancien->empreinteFichier, {}});
            return;
        }
        QString raison;
        if (!m_coteDossier.lire(entree, contenu, raison)) {
            m_bilan.ignores << QStringLiteral("« %1 » : illisible (%2), laissé tel quel.").arg(nom, raison);
            // Without this the UID would be missing from m_fichiers, and a file that merely cannot
            // be read would look like one deleted from the folder.
            if (m_etat.fichierConnu(nom))
                m_bloques.insert(m_etat.uidDuFichier(nom));
            return;
        }
        lireFichier(nom, contenu, entree.signature);
    });
    // An appointment whose day was taken away since the last sync cannot be an
    // event, and its file must not come back over it: both wait as they are.
    for (auto it = etats.cbegin(); it != etats.cend(); ++it)
        if (m_sansDate.contains(it.key()))
            m_bloques.insert(it.key());
}

void MiroirIcal::lireFichier(const QString &nom, const QByteArray &contenu, const QByteArray &signature)
{
    Fichier f;
    f.nom = nom;
    f.empreinte = DossierVdir::empreinte(contenu);
    const QString ancien = m_etat.uidDuFichier(nom);
    // Content decides, not time: a file rewritten byte for byte is found under its old UID without
    // being parsed. Noting the new signature spares reading it next time.
    if (!ancien.isEmpty() && m_etat.parUid().value(ancien).empreinteFichier == f.empreinte) {
        // Rewritten with the same content: the new signature is noted, nothing else changes.
        m_etat.noterSignature(ancien, signature);
        m_fichiers.insert(ancien, f);
        return;
    }

    EvenementMiroir brut;
    const QString refus = lireEvenement(contenu, nom, brut);
    if (!refus.isEmpty()) {
        m_bilan.ignores << QStringLiteral("« %1 » : %2 ; laissé tel quel.").arg(nom, refus);
        // The file was good at the last sync and no longer is. Its UID is blocked so that the
        // appointment is not taken as deleted from the folder.
        if (!ancien.isEmpty())
            m_bloques.insert(ancien);
        return;
    }
    auto lu = std::make_shared<Lu>();
    lu->brut = std::move(brut);
    // The UID comes from the content, not from the name. A known file that now bears another UID
    // is entered under the new one, and the old UID is left without a file.
    const QString uid = lu->brut.uid();
    // The first file listed keeps its entry, but blocking the UID leaves the book and both files
    // as they are, rather than letting the listing order choose between them.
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
    // Two forms are kept. The raw one serves for copies and marked returns, so that no text is
    // lost from the file; the cut one is what the book can hold, and its fingerprint is the one
    // comparable with the book's.
    EvenementMiroir e = lu->brut;
    lu->coupures = ajuster(e);
    lu->version = versionDe(e);
    f.lu = std::move(lu);
    m_fichiers.insert(uid, f);
}

MiroirIcal::Version MiroirIcal::versionDe(const EvenementMiroir &e) const
{
    return {e, CarnetMiroir::empreinte(e)};
}

// True only when the UID has a row and a file, and both fingerprints and the name are those noted.
// A file renamed with the same content is therefore looked at again, and so is an appointment kept
// in the book alone, which has no file.
bool MiroirIcal::inchange(const QString &uid, const QByteArray &empreinteCarnet) const
{
    const auto s = m_etat.parUid().constFind(uid);
    const auto f = m_fichiers.constFind(uid);
    return s != m_etat.parUid().cend() && f != m_fichiers.cend() && s->empreinteRendezVous == empreinteCarnet
           && s->empreinteFichier == f->empreinte && s->nom == f->nom;
}

// Gathers what the decision needs without acting. A side left unset means that this side does not
// have the UID.
DecisionMiroir::Cotes MiroirIcal::cotes(const QString &uid) const
{
    DecisionMiroir::Cotes c;
    if (const auto b = m_carnet.constFind(uid); b != m_carnet.cend())
        c.carnet = *b;
    if (const auto f = m_fichiers.constFind(uid); f != m_fichiers.cend()) {
        c.dossier = DecisionMiroir::Fichier{f->nom, f->empreinte, std::nullopt};
        // The version is set only when the content was parsed in this run. Left unset, it means
        // the content is still the one noted.
        if (f->lu)
            c.dossier->version = f->lu->version.empreinte;
    }
    if (const auto s = m_etat.parUid().constFind(uid); s != m_etat.parUid().cend())
        c.note = DecisionMiroir::Note{s->empreinteRendezVous, s->nom, s->empreinteFichier};
    c.lectureSeule = m_lectureSeule;
    return c;
}

// The choice is made by DecisionMiroir::decider from the facts of cotes alone; this method only
// carries it out. Each case also has to leave the state in line with what it did, or the next sync
// would see a change again.
void MiroirIcal::accorder(const QString &uid)
{
    using Geste = DecisionMiroir::Geste;
    const Geste geste = DecisionMiroir::decider(cotes(uid));
    const Fichier f = m_fichiers.value(uid);  // empty when the folder has none
    switch (geste) {
    case Geste::Rien:
        return;
    case Geste::Oublier:
        m_etat.oublier(uid);
        return;
    case Geste::NoterNom:
        // Only the file's part of the row is renewed. The book's fingerprint stays the one noted
        // before, so a change made in the book is not passed off as already synced.
        noter(uid, m_etat.parUid().value(uid).empreinteRendezVous, f.nom, f.empreinte);
        return;
    case Geste::NoterIciSeulement:
        // The file's fingerprint is empty but not null, as its column refuses NULL. There is no
        // file, hence no signature.
        m_etat.noter(uid, m_carnet.value(uid), SeulementIci, QByteArray("", 0), QByteArray());
        return;
    case Geste::NoterAccord:
        noter(uid, m_carnet.value(uid), f.nom, f.empreinte);
        return;
    case Geste::SupprimerRevenu:
        // The row is not touched: it already stands for the deletion, and the file can come back
        // again.
        m_coteDossier.supprimer(f.nom);  // the deletion stands
        return;
    // This case and the next do the same thing; only the words of the report differ.
    case Geste::RevenirDuServeur:
        revenirMarque(uid, f, QStringLiteral("supprimé du carnet et modifié sur le serveur"));
        return;
    case Geste::RevenirDuDossier:
        revenirMarque(uid, f, QStringLiteral("supprimé du carnet et modifié dans le dossier (« %1 »)").arg(f.nom));
        return;
    case Geste::Conflit:
        conflit(uid, m_carnet.value(uid), f);
        return;
    case Geste::RemettreDansDossier:
        remettreDansDossier(uid);
        return;
    case Geste::GarderIci:
        garderIci(uid);
        return;
    // Both give the server's version back. The flag tells whether the book still has its own
    // version, to be kept as a copy first.
    case Geste::RendreServeur:
    case Geste::RendreEtGarderIci:
        rendreServeur(uid, f, geste == Geste::RendreEtGarderIci);
        return;
    case Geste::AjouterAuDossier:
    case Geste::ModifierDansDossier:
    case Geste::SupprimerDuDossier:
        versDossier(uid, geste, f);
        return;
    case Geste::AjouterAuCarnet:
    case Geste::ModifierDansCarnet:
    case Geste::SupprimerDuCarnet:
        versCarnet(uid, geste, f);
        return;
    }
}

// Carries the book's change to the folder: a deletion, an addition or a new content.
void MiroirIcal::versDossier(const QString &uid, DecisionMiroir::Geste geste, const Fichier &fichier)
{
    if (geste == DecisionMiroir::Geste::SupprimerDuDossier) {
        m_coteDossier.supprimer(fichier.nom);
        // The row is kept, not forgotten, so that the file is recognised if it comes back. As the
        // file is gone by now, its signature is noted as null.
        noter(uid, QByteArray("", 0), fichier.nom, fichier.empreinte);  // empty: deleted by the book
        ++m_bilan.versDossierSupprimes;
        return;
    }
    const bool ajout = geste == DecisionMiroir::Geste::AjouterAuDossier;
    // A change is written under the name the file already has. Only an addition picks a new name.
    const QString nom = ajout ? m_coteDossier.nouveauNom(uid) : fichier.nom;
    // The file is written while the arguments are worked out, hence before noter looks up its
    // signature: the row describes the new file, not the old one.
    noter(uid, m_carnet.value(uid), nom, ecrireFichier(nom, m_coteCarnet.evenement(uid)));
    ++(ajout ? m_bilan.versDossierAjoutes : m_bilan.versDossierModifies);
}

// Carries the folder's change to the book. The file itself is not rewritten.
void MiroirIcal::versCarnet(const QString &uid, DecisionMiroir::Geste geste, const Fichier &fichier)
{
    if (geste == DecisionMiroir::Geste::SupprimerDuCarnet) {
        m_coteCarnet.supprimer(uid);
        m_etat.oublier(uid);
        ++m_bilan.versCarnetSupprimes;
        return;
    }
    // An untouched file was not parsed by lireDossier, so it may be read only here. When that
    // fails nothing is noted, and the next sync takes the UID up again.
    const std::shared_ptr<const Lu> lu = lire(fichier);
    if (!lu)
        return;  // told by lire; left as it is
    const bool existe = geste == DecisionMiroir::Geste::ModifierDansCarnet;
    ecrireCarnet(lu->version.evenement, existe);
    // The book gets the cut text while the file keeps its full one. Each side's own fingerprint is
    // noted, so that this difference does not read as a change at the next sync.
    noter(uid, lu->version.empreinte, fichier.nom, fichier.empreinte);
    m_bilan.coupures << lu->coupures;
    ++(existe ? m_bilan.versCarnetModifies : m_bilan.versCarnetAjoutes);
}

// The old name is still reserved by the state, so the file comes back under another: an event
// noted as abc.ics returns as abc-2.ics, and its row then bears the new name.
void MiroirIcal::remettreDansDossier(const QString &uid)
{
    // Changed in the book, deleted in the folder: the book's version goes back.
    const QString nom = m_coteDossier.nouveauNom(uid);
    const EvenementMiroir garde = m_coteCarnet.evenement(uid);
    noter(uid, m_carnet.value(uid), nom, ecrireFichier(nom, garde));
    m_bilan.conflits << QStringLiteral("%1 : modifié dans le carnet et supprimé du dossier ; "
                                       "le carnet le garde et le remet dans le dossier (« %2 »).")
                            .arg(titre(garde), nom);
}

// Noted without a file name, so the missing file is not taken for a deletion later on. The folder
// is not written to.
void MiroirIcal::garderIci(const QString &uid)
{
    // New in the book, or its event gone from the server: the book keeps it alone.
    m_etat.noter(uid, m_carnet.value(uid), SeulementIci, QByteArray("", 0), QByteArray());
    m_bilan.conflits << QStringLiteral("%1 : le carnet est en lecture seule sur le serveur ; ce rendez-vous reste "
                                       "dans ce carnet seulement.")
                            .arg(titre(m_coteCarnet.evenement(uid)));
}

// The server's version is read before anything is changed: if it cannot be, the book keeps its
// own.
void MiroirIcal::rendreServeur(const QString &uid, const Fichier &fichier, bool garderCopie)
{
    const std::shared_ptr<const Lu> serveur = lire(fichier);
    if (!serveur)
        return;  // told by lire; left as it is
    if (garderCopie) {
        // The book's version kept apart, marked, in the book alone; the
        // server's back in its place.
        const QByteArray empreinte = m_carnet.value(uid);
        EvenementMiroir garde = m_coteCarnet.evenement(uid);
        // The copy's UID is made from the UID and the fingerprint of the version kept, and tells
        // whether that version was already put aside.
        const QString copie = uidCopie(uid, empreinte);
        garde.renommer(copie);
        marquer(garde);
        // The state is asked too: a copy the user has since deleted from the book still has its
        // row there, and is not made again.
        if (!m_carnet.contains(copie) && !m_etat.parUid().contains(copie)) {
            const Version v = versionDe(garde);
            ecrireCarnet(v.evenement, false);
            m_etat.noter(copie, v.empreinte, SeulementIci, QByteArray("", 0), QByteArray());
            m_carnet.insert(copie, v.empreinte);
        }
        m_bilan.conflits << QStringLiteral("%1 : modifié dans le carnet, qui est en lecture seule sur le serveur ; la "
                                           "version du serveur revient, la vôtre reste dans ce carnet seulement sous "
                                           "le titre « %2 ».")
                                .arg(titre(serveur->version.evenement), garde.libelle());
        ++m_bilan.versCarnetModifies;
    } else {
        m_bilan.conflits << QStringLiteral("%1 : supprimé du carnet, qui est en lecture seule sur le serveur ; il y "
                                           "revient.")
                                .arg(titre(serveur->version.evenement));
        ++m_bilan.versCarnetAjoutes;
    }
    // When a copy was kept, the appointment is still in the book and is replaced; otherwise it had
    // been deleted and is added. The flag answers both questions. This must come after the copy,
    // as it overwrites the version copied.
    ecrireCarnet(serveur->version.evenement, garderCopie);
    noter(uid, serveur->version.empreinte, fichier.nom, fichier.empreinte);
    // Brought up to date for lireDeCote, which compares the files set aside with this table.
    m_carnet.insert(uid, serveur->version.empreinte);
}

// Gives the parsed content, from lireDossier if it was read there, otherwise from the file now. A
// null answer means the reason is already in the report and the caller must stop without noting
// anything. The result is not stored, so a second call reads the file again.
std::shared_ptr<const MiroirIcal::Lu> MiroirIcal::lire(const Fichier &fichier)
{
    if (fichier.lu)
        return fichier.lu;
    QFile f(QDir(m_coteDossier.chemin()).filePath(fichier.nom));
    if (!f.open(QIODevice::ReadOnly)) {
        m_bilan.ignores << QStringLiteral("« %1 » : illisible (%2), laissé tel quel.")
                               .arg(fichier.nom, raisonFichier(f.fileName(), errno));
        return {};
    }
    auto lu = std::make_shared<Lu>();
    const QString refus = lireEvenement(f.readAll(), fichier.nom, lu->brut);
    if (!refus.isEmpty()) {
        m_bilan.ignores << QStringLiteral("« %1 » : %2 ; laissé tel quel.").arg(fichier.nom, refus);
        return {};
    }
    EvenementMiroir e = lu->brut;
    // Same steps as in lireFichier, so that a file read late gives the same fingerprint as one
    // read during the walk.
    lu->coupures = ajuster(e);
    lu->version = versionDe(e);
    return lu;
}

void MiroirIcal::revenirMarque(const QString &uid, const Fichier &fichier, const QString &quoi)
{
    // Deleted in the book, changed in the folder: the folder's version comes back, marked.
    const std::shared_ptr<const Lu> lu = lire(fichier);
    if (!lu)
        return;  // told by lire; left as it is
    // The raw version is marked, not the cut one, since this text also goes back into the file.
    EvenementMiroir e = lu->brut;
    marquer(e);
    // Worked out before the file is written: the fingerprint can throw on a rule the book cannot
    // follow, and the file must then still be intact.
    const Version v = versionDe(e);
    const QByteArray ecrit = ecrireFichier(fichier.nom, e);
    ecrireCarnet(v.evenement, false);
    // The file was rewritten with its marked title, so the fingerprint noted is that of the new
    // content, not the one the folder had.
    noter(uid, v.empreinte, fichier.nom, ecrit);
    m_bilan.conflits << QStringLiteral("%1 : %2 ; la version du dossier revient dans le carnet sous le titre « %3 ».")
                            .arg(titre(lu->version.evenement), quoi, e.libelle());
}

// Both sides changed. The book's version keeps the UID and the file name; the folder's becomes a
// separate event with its own UID and its own file.
void MiroirIcal::conflit(const QString &uid, const QByteArray &empreinteCarnet, const Fichier &fichier)
{
    // A file not read since the last sync is read now: its version is kept too.
    const std::shared_ptr<const Lu> lu = lire(fichier);
    if (!lu)
        return;  // told by lire; left as it is
    // Copied: the book's table takes the conflict copy, which may move it.
    const QByteArray carnet = empreinteCarnet;
    // Must come before the line that overwrites the file, as until then the file is the only place
    // that holds the folder's version.
    ajouterCopie(uid, fichier.empreinte, lu->brut,
                 QStringLiteral("modifié dans le carnet et dans le dossier (« %1 »)").arg(fichier.nom));
    noter(uid, carnet, fichier.nom, ecrireFichier(fichier.nom, m_coteCarnet.evenement(uid)));
}

// Adds the other version as an event of its own, on both sides, and reports the conflict. Serves
// conflit and lireDeCote, which differ in where that version comes from.
void MiroirIcal::ajouterCopie(const QString &uid, const QByteArray &empreinte, const EvenementMiroir &brut,
                              const QString &quoi)
{
    const QString copie = uidCopie(uid, empreinte);
    EvenementMiroir r = brut;
    r.renommer(copie);
    marquer(r);
    QString nomCopie;
    // The copy is made only if neither side nor the state knows its UID, so the same conflict met
    // again adds nothing. If its file is already there, the report names it; if only the book or
    // the state has it, the report gives no file name.
    if (!m_carnet.contains(copie) && !m_fichiers.contains(copie) && !m_etat.parUid().contains(copie)) {
        const Version v = versionDe(r);
        nomCopie = m_coteDossier.nouveauNom(copie);
        // The other version is safe in its own file before its file is overwritten.
        const QByteArray ecrit = ecrireFichier(nomCopie, r);
        ecrireCarnet(v.evenement, false);
        noter(copie, v.empreinte, nomCopie, ecrit);
        // Entered at once, so that a later file with the same copy UID in this run finds it.
        m_carnet.insert(copie, v.empreinte);
    } else if (m_fichiers.contains(copie)) {
        nomCopie = m_fichiers.value(copie).nom;
    }
    // Looked up here, after the insertion above, which may move the table's entries. If the book
    // no longer has the appointment, the title comes from the other version.
    const auto carnet = m_carnet.constFind(uid);
    m_bilan.conflits << QStringLiteral("%1 : %2 ; le carnet garde sa version, l'autre y est ajoutée sous le "
                                       "titre « %3 »%4.")
                            .arg(titre(carnet != m_carnet.cend() ? m_coteCarnet.evenement(uid) : brut), quoi,
                                 r.libelle(),
                                 nomCopie.isEmpty() ? QString() : QStringLiteral(" (« %1 »)").arg(nomCopie));
}

// Takes in the versions set aside in DossierDeCote. Those taken in are only listed for removal;
// viderDeCote deletes them after the commit.
void MiroirIcal::lireDeCote()
{
    const QDir dossier(QDir(m_coteDossier.chemin()).filePath(DossierDeCote));
    if (!dossier.exists())
        return;
    // Sorted by name, so that two runs over the same files give the same copies in the same order.
    const QStringList noms = dossier.entryList({QStringLiteral("*.ics")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &nom : noms) {
        QFile fichier(dossier.filePath(nom));
        // A file that cannot be opened here stops the whole sync, where one of the folder itself
        // is merely reported.
        if (!fichier.open(QIODevice::ReadOnly))
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Impossible de lire « %1 » : %2").arg(fichier.fileName(), raisonFichier(fichier.fileName(), errno)));
        const QByteArray contenu = fichier.readAll();
        EvenementMiroir lu;
        const QString refus = lireEvenement(contenu, nom, lu);
        if (!refus.isEmpty()) {
            // Kept where it is: the user still has it.
            m_bilan.ignores << QStringLiteral("« %1/%2 » : %3 ; laissé tel quel.").arg(DossierDeCote, nom, refus);
            continue;
        }
        // Compared in its cut form, the only one the book can hold; the copy is made from the full
        // text.
        EvenementMiroir r = lu;
        ajuster(r);
        const auto carnet = m_carnet.constFind(r.uid());
        // The same as the book's version: nothing to keep beside it.
        if (carnet == m_carnet.cend() || *carnet != CarnetMiroir::empreinte(r))
            ajouterCopie(lu.uid(), DossierVdir::empreinte(contenu), lu,
                         QStringLiteral("modifié dans le carnet et sur le serveur"));
        // Reached also when the book already has the same version: there is then nothing left to
        // keep the file for. A refused file never gets here and stays in place.
        m_deCote << dossier.filePath(nom);
    }
}

// The book is already committed, so a failure is reported and not thrown. A file someone else
// removed meanwhile is no failure. One that stays is read again at the next sync.
void MiroirIcal::viderDeCote()
{
    for (const QString &chemin : std::as_const(m_deCote))
        if (!QFile::remove(chemin) && QFile::exists(chemin))
            m_bilan.ignores << QStringLiteral("« %1 » : déjà dans le carnet, mais impossible à supprimer.").arg(chemin);
}

// The fingerprint answered is that of the very bytes written, ready to be noted. The book's side
// is told only after the write went through, as ecrire throws when it fails.
QByteArray MiroirIcal::ecrireFichier(const QString &nom, const EvenementMiroir &e)
{
    const QByteArray contenu = CarnetMiroir::fichier(e);
    const QByteArray empreinte = m_coteDossier.ecrire(nom, contenu);
    m_coteCarnet.noterEcrit(e, contenu);
    return empreinte;
}

void MiroirIcal::ecrireCarnet(const EvenementMiroir &e, bool existe)
{
    m_coteCarnet.ecrire(e, existe, m_bilan.remarques);
}

// Adds the signature the file has on disk at this moment, so it must be called after the file is
// written or removed. If there is no such file the signature is null, and a file found later under
// that name is read.
void MiroirIcal::noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
                       const QByteArray &empreinteFichier)
{
    m_etat.noter(uid, empreinteRendezVous, nom, empreinteFichier, m_coteDossier.signature(nom));
}
