// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordset.h"

#include "store/historique.h"
#include "store/horloge.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace {

// Past this many keys to look up one by one, reading the view's keys again is cheaper.
constexpr int VerificationsMaximum = 8 * AccesLignes::TailleBloc;
// Past this many rows leaving at once, the grid is reset rather than told row by row.
constexpr int RetraitsUnParUn = 64;

Erreur aucunEnregistrement()
{
    return Erreur(Erreur::AucunEnregistrement, QStringLiteral("Aucun enregistrement en cours."));
}

} // namespace

Recordset::Recordset(std::shared_ptr<Connexion> connexion, QString vue, QObject *parent)
    : QObject(parent), m_connexion(std::move(connexion)), m_vue(std::move(vue)), m_acces(*m_connexion, m_vue),
      m_lignes(m_cles, m_acces)
{
    connect(m_connexion.get(), &Connexion::modifications, this, &Recordset::appliquer);
    connect(m_connexion.get(), &Connexion::changementExterne, this, &Recordset::resynchroniser);
    connect(m_connexion.get(), &Connexion::avantReouverture, this, [this] { m_acces.oublierInstructions(); });
    connect(m_connexion.get(), &Connexion::carnetRemplace, this, &Recordset::reprendreCarnet);
}

Recordset::~Recordset() = default;

void Recordset::lire()
{
    const QDate jour = Horloge::aujourdhui();
    std::vector<qint64> cles = m_acces.lireCles();

    if (!m_lot)
        emit avantRelecture();
    m_jourLu = jour;
    m_cles.remplacer(std::move(cles));
    m_lignes.vider();
    m_modifications.clear();
    m_ajout = false;
    m_pos = 0;
    if (!m_lot) {
        emit apresRelecture();
        emit ligneCouranteChangee();
    }
}

// --- position ---------------------------------------------------------------

int Recordset::AbsolutePosition() const
{
    if (m_ajout || Eof() || m_cles.estMorte(m_pos))
        return -1;
    return m_cles.rang(m_pos);
}

int Recordset::ligneCourante() const
{
    return AbsolutePosition();
}

qint64 Recordset::cleCourante() const
{
    if (m_ajout || Eof() || m_cles.estMorte(m_pos))
        return -1;
    return m_cles.cle(m_pos);
}

template<typename Ecriture>
void Recordset::ecrireSoiMeme(qint64 cle, EcriturePropre::Reprise reprise, Ecriture &&ecriture)
{
    m_propre = EcriturePropre{cle, reprise};
    const auto fin = qScopeGuard([this] { m_propre.reset(); });
    ecriture();
}

void Recordset::quitterLigne(Action action)
{
    emit Validate(action, !m_modifications.isEmpty());
    // The write's announcement may take the row out of the view: the move
    // that follows, not the removal, chooses the next current row.
    const qint64 quittee = Eof() ? -1 : m_cles.cle(m_pos);
    ecrireSoiMeme(quittee, EcriturePropre::Reprise::Mouvement, [this] { ecrire(); });
    m_ajout = false;
}

void Recordset::changerCourante(int index)
{
    m_pos = index;
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::MoveFirst()
{
    if (RecordCount() == 0)
        throw aucunEnregistrement();
    quitterLigne(Recordset::ActionMoveFirst);
    changerCourante(m_cles.estMorte(0) ? m_cles.suivanteVivante(0) : 0);
}

void Recordset::MoveNext()
{
    if (Eof())
        throw aucunEnregistrement();
    quitterLigne(Recordset::ActionMoveNext);
    changerCourante(m_cles.suivanteVivante(m_pos));
}

int Recordset::ligneDe(qint64 cle) const
{
    const int index = m_cles.indexDe(cle);
    return index < 0 || m_cles.estMorte(index) ? -1 : m_cles.rang(index);
}

void Recordset::allerA(int ligne)
{
    const int index = m_cles.indexDeRang(ligne);
    if (index < 0)
        throw aucunEnregistrement();
    if (index == m_pos && !m_ajout)
        return;
    quitterLigne(Recordset::ActionBookmark);
    changerCourante(index);
}

// --- fields -----------------------------------------------------------------

QString Recordset::valeur(int colonne)
{
    if (m_ajout)
        return m_nouvelle[colonne];
    if (Eof())
        return QString();
    const auto modifiee = m_modifications.constFind(colonne);
    if (modifiee != m_modifications.constEnd())
        return *modifiee;
    return m_lignes.champ(m_pos, colonne);
}

QString Recordset::valeurLigne(int ligne, int colonne)
{
    const int index = m_cles.indexDeRang(ligne);
    if (index < 0)
        return QString();
    if (index == m_pos && !m_ajout) {
        const auto modifiee = m_modifications.constFind(colonne);
        if (modifiee != m_modifications.constEnd())
            return *modifiee;
    }
    return m_lignes.champ(index, colonne);
}

QString Recordset::regleLigne(int ligne)
{
    const int index = m_cles.indexDeRang(ligne);
    if (index < 0 || m_cles.estMorte(index))
        return QString();
    return m_acces.regleDe(m_cles.cle(index));
}

void Recordset::modifier(int colonne, const QString &texte)
{
    if (m_ajout) {
        m_nouvelle[colonne] = texte;
        return;
    }
    if (Eof() || m_cles.estMorte(m_pos))
        return;
    if (valeur(colonne) == texte && valeur(colonne).isNull() == texte.isNull())
        return;
    if (m_modifications.isEmpty()) {
        m_origine = m_lignes.ligne(m_pos);
        m_origineUid = m_acces.uidDe(m_cles.cle(m_pos));
    }
    m_modifications.insert(colonne, texte);
    if (!m_lot)
        emit valeurChangee(m_cles.rang(m_pos), colonne);
}

PorteeSerie Recordset::porteeDemandee(qint64 cle, bool suppression)
{
    // A walk (a purge) deletes occurrences as rows, without asking.
    if (m_lot || !m_question || !m_ecritureSerie || !m_acces.estOccurrence(cle))
        return PorteeSerie::CeluiCi;
    // Asked about the row as it was read, with what was typed over it.
    if (suppression)
        return m_question->demander({m_lignes.ligne(m_pos), {}});
    return m_question->demander({m_origine, m_modifications});
}

PorteeSerie Recordset::porteeEdition(qint64 cle)
{
    const PorteeSerie portee = porteeDemandee(cle, false);
    if (portee == PorteeSerie::Annuler) {
        // The row shows the book's values again.
        const QList<int> colonnes = m_modifications.keys();
        m_modifications.clear();
        for (int colonne : colonnes)
            emit valeurChangee(m_cles.rang(m_pos), colonne);
    }
    return portee;
}

void Recordset::ecrire()
{
    if (m_modifications.isEmpty() || Eof() || m_cles.estMorte(m_pos))
        return;
    const qint64 cle = m_cles.cle(m_pos);
    const PorteeSerie portee = porteeEdition(cle);
    if (portee == PorteeSerie::Annuler)
        return;
    const QMap<int, QString> modifications = m_modifications;
    if (portee != PorteeSerie::CeluiCi) {
        // Written by the series: its commit's announcement brings every row it
        // changed, this one included, to every record set.
        m_modifications.clear();
        m_lignes.oublier(cle);
        m_cles.fixerJour(m_pos, ListeCles::DateInconnue);
        try {
            m_ecritureSerie->ecrire(m_connexion, cle, portee, modifications);
        } catch (...) {
            m_modifications = modifications;
            throw;
        }
        return;
    }
    bool ecrite = false;
    try {
        ecrite = m_acces.modifierSiInchangee(cle, modifications, m_origine, m_origineUid, [this, cle] {
            // Once written, the row holds no edit: the commit's announcement may
            // take it out of a day view it no longer belongs to.
            m_modifications.clear();
            m_lignes.oublier(cle);
            m_cles.fixerJour(m_pos, ListeCles::DateInconnue);  // read back as the view shows it
        });
    } catch (...) {
        m_modifications = modifications;
        throw;
    }
    if (!ecrite)
        signalerConflit(cle, m_origine);
}

void Recordset::signalerConflit(qint64 cle, const Ligne &origine)
{
    // One line a sentence, as every message of the program breaks its own lines.
    const QString rendezVous = QStringLiteral("Le rendez-vous « %1 » du %2 à %3\r\n")
                                   .arg(origine[ColLibelle], origine[ColDate], origine[ColHeure]);
    // The key may name another appointment now: that one is not this one.
    const bool existe = m_acces.existe(cle) && (m_origineUid.isNull() || m_acces.uidDe(cle) == m_origineUid);
    const QString ce = existe
        ? QStringLiteral("a été modifié par une autre fenêtre ou un autre programme pendant que vous le changiez.\r\n"
                         "Votre modification n'a pas été enregistrée : le rendez-vous est affiché tel qu'il est maintenant.")
        : QStringLiteral("a été supprimé par une autre fenêtre ou un autre programme pendant que vous le changiez.\r\n"
                         "Votre modification n'a pas été enregistrée.");
    if (!m_lot) {
        const int ligne = m_cles.rang(m_pos);
        emit lignesModifiees(ligne, ligne);
    }
    emit conflit(rendezVous + ce);
    // The row is shown as the file has it, or leaves the view, once the step
    // that wrote (a move, a grid's click) is over.
    QMetaObject::invokeMethod(
        this, [this, cle] { appliquer(Changements{{}, {cle}, {}}); }, Qt::QueuedConnection);
}

// --- what others wrote --------------------------------------------------------

void Recordset::retirer(const std::vector<int> &index, Bilan &bilan)
{
    std::vector<int> partants;
    for (int i : index)
        if (!m_cles.estMorte(i) && !(i == m_pos && !m_ajout && !m_modifications.isEmpty()))
            partants.push_back(i);
    if (partants.empty())
        return;
    const bool unParUn = !m_lot && partants.size() <= size_t(RetraitsUnParUn);
    if (!m_lot && !unParUn)
        emit avantRelecture();
    bool courantePartie = false;
    for (int i : partants) {
        if (unParUn)
            emit avantSuppression(m_cles.rang(i));
        m_cles.marquerMorte(i);
        m_lignes.oublier(m_cles.cle(i));
        if (unParUn)
            emit apresSuppression();
        courantePartie = courantePartie || i == m_pos;
    }
    if (!m_lot && !unParUn)
        emit apresRelecture();
    if (courantePartie && !estPropre(m_cles.cle(m_pos), EcriturePropre::Reprise::Mouvement)) {
        // The row that followed becomes current, else the one before, as a
        // user who sees the row vanish expects.
        int suivante = m_cles.suivanteVivante(m_pos);
        if (suivante >= m_cles.taille()) {
            const int precedente = m_cles.precedenteVivante(m_pos);
            if (precedente >= 0)
                suivante = precedente;
        }
        m_pos = suivante;
        bilan.courante = bilan.courante || !m_ajout;
    }
    bilan.contenu = true;
}

void Recordset::ajouterALaFin(const QList<qint64> &cles, Bilan &bilan)
{
    if (cles.isEmpty())
        return;
    const bool surFin = Eof();
    const int premiere = RecordCount();
    if (!m_lot)
        emit avantAjout(premiere, premiere + int(cles.size()) - 1);
    for (qint64 cle : cles) {
        // A key given again after its deletion: the row cached under it is the old one.
        m_lignes.oublier(cle);
        m_cles.ajouter(cle);
    }
    if (surFin)
        m_pos = m_cles.taille();  // rows coming at the end make none current
    if (!m_lot)
        emit apresAjout();
    bilan.contenu = true;
}

void Recordset::annoncerBilan(const Bilan &bilan)
{
    if (m_lot)
        return;
    if (bilan.contenu)
        emit contenuChange();
    if (bilan.courante)
        emit ligneCouranteChangee();
}

void Recordset::toutRelireALAffichage()
{
    // What cannot be read now is read again when shown.
    m_lignes.vider();
    if (!m_lot && RecordCount() > 0)
        emit lignesModifiees(0, RecordCount() - 1);
}

void Recordset::appliquer(const Changements &changements)
{
    // A slot: what cannot be read now is read again when shown.
    try {
        const auto supprimeeIci = [this](qint64 cle) {
            return estPropre(cle, EcriturePropre::Reprise::Place);
        };
        QSet<qint64> touchees = changements.toutes();
        if (m_propre && supprimeeIci(m_propre->cle))
            touchees.remove(m_propre->cle);
        const std::vector<int> tenus = m_cles.indexDes(touchees);
        QSet<qint64> clesTenues;
        QList<qint64> aVerifier;
        for (int i : tenus) {
            clesTenues.insert(m_cles.cle(i));
            aVerifier.push_back(m_cles.cle(i));
        }
        QList<qint64> venues;
        for (const QSet<qint64> *ensemble : {&changements.ajoutes, &changements.modifies})
            for (qint64 cle : *ensemble)
                if (!clesTenues.contains(cle) && !supprimeeIci(cle))
                    venues.push_back(cle);
        aVerifier += venues;
        if (aVerifier.size() > VerificationsMaximum) {
            Horloge::Decalage jour(m_jourLu);
            integrerCles(m_acces.lireCles());
            return;
        }
        const QSet<qint64> membres = m_acces.membres(aVerifier, m_jourLu);

        Bilan bilan;
        std::vector<int> partis;
        for (int i : tenus) {
            m_lignes.oublier(m_cles.cle(i));
            m_cles.fixerJour(i, ListeCles::DateInconnue);
            if (!membres.contains(m_cles.cle(i)))
                partis.push_back(i);
        }
        if (!m_lot)
            for (int i : tenus)
                if (membres.contains(m_cles.cle(i))) {
                    const int ligne = m_cles.rang(i);
                    emit lignesModifiees(ligne, ligne);
                    bilan.contenu = true;
                    bilan.courante = bilan.courante || (i == m_pos && !m_ajout);
                }
        retirer(partis, bilan);
        QList<qint64> nouvelles;
        for (qint64 cle : std::as_const(venues))
            if (membres.contains(cle))
                nouvelles.push_back(cle);
        std::sort(nouvelles.begin(), nouvelles.end());
        ajouterALaFin(nouvelles, bilan);
        annoncerBilan(bilan);
    } catch (const Erreur &) {
        toutRelireALAffichage();
    }
}

void Recordset::resynchroniser()
{
    if (m_lot)
        return;
    try {
        Horloge::Decalage jour(m_jourLu);
        integrerCles(m_acces.lireCles());
    } catch (const Erreur &) {
        toutRelireALAffichage();
    }
}

void Recordset::reprendreCarnet()
{
    // The row being typed, as typed: its key names another row, or none, in the new file.
    QString gardee;
    if (!m_ajout && !m_modifications.isEmpty() && !Eof() && !m_cles.estMorte(m_pos)) {
        Ligne ligne = m_origine;
        for (auto it = m_modifications.cbegin(); it != m_modifications.cend(); ++it)
            ligne[it.key()] = it.value();
        m_nouvelle = ligne;
        m_ajout = true;
        gardee = QStringLiteral("Le rendez-vous « %1 » du %2 à %3 était en cours de modification")
                     .arg(m_origine[ColLibelle], m_origine[ColDate], m_origine[ColHeure]);
    } else if (m_ajout && std::any_of(m_nouvelle.cbegin(), m_nouvelle.cend(),
                                      [](const QString &champ) { return !champ.isEmpty(); })) {
        gardee = QStringLiteral("Le nouveau rendez-vous « %1 » était en cours de saisie").arg(m_nouvelle[ColLibelle]);
    }
    m_modifications.clear();
    std::vector<qint64> cles;
    try {
        Horloge::Decalage jour(m_jourLu);
        cles = m_acces.lireCles();
    } catch (const Erreur &) {
        // A file refused in the book's place shows nothing; each command reports it.
    }
    if (!m_lot)
        emit avantRelecture();
    m_cles.remplacer(std::move(cles));
    m_lignes.vider();
    m_pos = 0;
    if (!m_lot) {
        emit apresRelecture();
        emit contenuChange();
        emit ligneCouranteChangee();
    }
    if (!gardee.isEmpty())
        emit saisieGardee(gardee
                          + QStringLiteral(" quand le carnet de rendez-vous a été remplacé par un autre fichier.\r\n"
                                           "Il n'a été écrit dans aucun des deux carnets."));
}

void Recordset::integrerCles(const std::vector<qint64> &cles)
{
    // The keys held and those the view gives now, compared; new rows come in
    // the view's order.
    std::vector<int> parties;
    QList<qint64> nouvelles;
    m_cles.comparer(cles, parties, nouvelles);

    Bilan bilan;
    m_lignes.vider();
    m_cles.oublierJours();
    retirer(parties, bilan);
    ajouterALaFin(nouvelles, bilan);
    if (!m_lot && RecordCount() > 0) {
        emit lignesModifiees(0, RecordCount() - 1);
        bilan.contenu = true;
        bilan.courante = bilan.courante || !m_ajout;
    }
    annoncerBilan(bilan);
}

// --- new, update, delete ----------------------------------------------------

void Recordset::AddNew()
{
    quitterLigne(Recordset::ActionAddNew);
    m_ajout = true;
    m_nouvelle = Ligne{};
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::annulerAjout()
{
    if (!m_ajout)
        return;
    m_ajout = false;
    m_nouvelle = Ligne{};
    if (!m_lot)
        emit ligneCouranteChangee();
}

void Recordset::Update()
{
    if (!m_ajout) {
        emit Validate(Recordset::ActionUpdate, !m_modifications.isEmpty());
        ecrire();
        return;
    }
    emit Validate(Recordset::ActionUpdate, true);
    const bool surFin = Eof();
    qint64 nouvelleCle = 0;
    try {
        // The commit's announcement brings the new row to the end of every
        // record set whose view holds it, this one included.
        nouvelleCle = m_acces.ajouter(m_cles.cleMax() + 1, m_nouvelle, [this] { m_ajout = false; });
    } catch (...) {
        m_ajout = true;
        throw;
    }
    m_cles.noterCle(nouvelleCle);
    int index = m_cles.indexDe(nouvelleCle);
    if (index < 0 || m_cles.estMorte(index)) {
        Bilan bilan;
        ajouterALaFin({nouvelleCle}, bilan);
        index = m_cles.taille() - 1;
    }
    // The row current before AddNew is current again, or the new row when
    // there was none.
    if (surFin)
        m_pos = index;
    if (!m_lot)
        emit ligneCouranteChangee();
}

bool Recordset::Delete()
{
    if (m_ajout || Eof() || m_cles.estMorte(m_pos))
        throw aucunEnregistrement();
    const qint64 cle = m_cles.cle(m_pos);
    const PorteeSerie portee = porteeDemandee(cle, true);
    if (portee == PorteeSerie::Annuler)
        return false;
    emit Validate(Recordset::ActionDelete, false);
    m_modifications.clear();
    if (portee != PorteeSerie::CeluiCi) {
        // The announcement takes every row that went out of every record set;
        // the row that followed this one becomes current.
        supprimerJusqua(cle, portee);
        return true;
    }
    // Its own deletion is taken below, where the position stays on the row.
    ecrireSoiMeme(cle, EcriturePropre::Reprise::Place, [this, cle] { supprimerJusqua(cle, PorteeSerie::CeluiCi); });
    // The grid's row number costs a count over the tombstones: a walk (lot)
    // resets the grid once at its end instead.
    if (!m_lot)
        emit avantSuppression(m_cles.rang(m_pos));
    m_cles.marquerMorte(m_pos);
    m_lignes.oublier(cle);
    if (!m_lot)
        emit apresSuppression();
    return true;
}

void Recordset::supprimerJusqua(qint64 cle, PorteeSerie portee)
{
    const auto ecrire = [&] {
        if (portee == PorteeSerie::CeluiCi)
            m_acces.supprimer(cle);
        else
            m_ecritureSerie->ecrire(m_connexion, cle, portee, {});
    };
    if (!m_archivage || m_lot)
        return ecrire();
    // One step of the history and one transaction: what goes is handed to
    // the archive, which is on disk before the deletion commits.
    m_connexion->verifierModifiable();
    Historique::Etape etape(*m_connexion);
    Connexion::Transaction transaction(*m_connexion);
    const std::unique_ptr<ArchiveSuppression> archive =
        m_archivage->archive(*m_connexion, cle, m_lignes.ligne(m_pos), portee);
    m_acces.remettreSupprimees(cle, portee, *archive);
    ecrire();
    archive->mettreSurDisque();
    transaction.valider();
}

void Recordset::lireDates()
{
    // One pass over the view in its order, beside the keys: rows deleted since
    // the read are skipped; at the first row out of step (one added since) the
    // pass stops and the rest are read with their rows.
    int index = 0;
    m_acces.parcourirJours([this, &index](qint64 cle, qint32 jour) {
        while (index < m_cles.taille() && m_cles.estMorte(index))
            ++index;
        if (index >= m_cles.taille() || m_cles.cle(index) != cle)
            return false;
        if (m_cles.jour(index) == ListeCles::DateInconnue)
            m_cles.fixerJour(index, jour);
        ++index;
        return true;
    });
}

Recordset::Lot::Lot(Recordset &rs, DestinationSuppressions *destination) : m_rs(&rs)
{
    rs.m_lot = true;
    rs.m_acces.commencerGroupe(destination);
}

Recordset::Lot::~Lot()
{
    try {
        finir();
    } catch (...) {
        // A slot that fails while the walk's own failure unwinds: that one is told.
    }
}

void Recordset::Lot::ecrire(const SuiviSuppressions &suivi)
{
    m_rs->m_acces.ecrireGroupe(suivi);
}

void Recordset::Lot::finir()
{
    if (!m_rs)
        return;
    Recordset &rs = *std::exchange(m_rs, nullptr);
    rs.m_acces.finirGroupe();
    rs.m_lot = false;
    emit rs.avantRelecture();
    emit rs.apresRelecture();
    emit rs.ligneCouranteChangee();
}
