// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fenetres.h"
#include "compte/frmcompte.h"

#include "about/frmlog.h"
#include "archives/archivagefenetres.h"
#include "serie/seriescarnet.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "planner/septjours.h"
#include "search/frmrecherche.h"
#include "widgets/messages.h"
#include "store/connexion.h"
#include "store/erreur.h"
#include "store/horloge.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

// Runs a step once a window's first frame is on screen: called from its first
// paint event, a posted call comes after the whole frame has been drawn and
// handed to the window system. A zero timer alone would run before it: the
// window system's expose, which starts the paint, is read after posted calls.
class ApresPremiereImage : public QObject
{
public:
    ApresPremiereImage(QWidget *fenetre, std::function<void()> etape)
        : QObject(fenetre), m_etape(std::move(etape))
    {
        fenetre->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint) {
            objet->removeEventFilter(this);
            // Tied to the window: gone with it, the step is not run.
            QTimer::singleShot(0, objet, m_etape);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_etape;
};

} // namespace

Fenetres::Fenetres()
{
    // A book replaced under the program is said once, by whichever window
    // is up: not once a window or a day of the week.
    Connexion::definirAvisRemplacement(&Messages::carnetRemplace);
    connect(&m_synchro, &SynchroAuto::etatChange, this, &Fenetres::montrerEtatSynchro);
}

void Fenetres::montrerEtatSynchro(const QString &texte)
{
    if (m_semainier)
        m_semainier->setToolTip(texte);
}

Fenetres::~Fenetres()
{
    Connexion::definirAvisRemplacement({});
}

// The zoom's load put off by the planner's, done now.
void Fenetres::terminerZoomAttendu()
{
    if (m_zoomAttendu == ZoomAttendu::Non)
        return;
    const bool listes = m_zoomAttendu == ZoomAttendu::AvecListes;
    m_zoomAttendu = ZoomAttendu::Non;
    if (m_zoom)
        return;
    chargerZoom();
    if (!listes)
        return;
    try {
        m_zoom->lireListes(Horloge::aujourdhui());
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
    }
}

// The hidden zoom, with its seven lists if asked, loaded once the planner is
// on screen, or at its first use if that comes sooner.
void Fenetres::chargerZoomApres(QWidget *planificateur, bool avecListes)
{
    m_zoomAttendu = avecListes ? ZoomAttendu::AvecListes : ZoomAttendu::SansListes;
    new ApresPremiereImage(planificateur, [this] { terminerZoomAttendu(); });
}

// The zoom shows day k of the planner's week, and the planner hides.
void Fenetres::montrerZoom(int k, const QDate &jour, const QString &titre)
{
    FrmZoom *zoom = chargerZoom();
    zoom->montrerJour(k, jour, titre);
    zoom->show();
}

// The zoom's lists follow the planner's week.
void Fenetres::suivreSemaine(const QDate &premierJour)
{
    try {
        chargerZoom()->lireListes(premierJour);
    } catch (const Erreur &e) {
        SeptJours::rapportChargement(e);
    }
    // A week past the repeating appointments' horizon: their occurrences are
    // made that far, and the panes take them in as they come.
    const QDate dernier = premierJour.addDays(6);
    if (dernier > Horloge::dateReelle().addYears(SeriesCarnet::HorizonAnnees))
        prolongerSeries(dernier.addYears(-SeriesCarnet::HorizonAnnees));
}

void Fenetres::prolongerSeries(const QDate &aujourdhui)
{
    try {
        SeriesCarnet(carnet().connexion()).prolonger(aujourdhui);
    } catch (const Erreur &) {
        // A book that cannot be written now: its occurrences are made at the next start.
    }
}

// What the windows ask of each other, connected in this one place.
void Fenetres::relier(FrmSem *fenetre)
{
    connect(fenetre, &FrmSem::zoomDemande, this, &Fenetres::montrerZoom);
    connect(fenetre, &FrmSem::semaineChangee, this, &Fenetres::suivreSemaine);
    connect(fenetre, &FrmSem::saisieDemandee, this, &Fenetres::afficherSaisie);
    connect(fenetre, &FrmSem::aProposDemande, this, &Fenetres::afficherAPropos);
    connect(fenetre, &FrmSem::rechercheDemandee, this, [this, fenetre] { afficherRecherche(fenetre); });
    connect(fenetre, &FrmSem::synchronisationDemandee, &m_synchro, &SynchroAuto::maintenant);
    connect(fenetre, &FrmSem::compteDemande, this, [this, fenetre] { afficherCompte(fenetre); });
    connect(fenetre, &FrmSem::finDemandee, this, &Fenetres::quitter);
}

void Fenetres::relier(FrmXOL *fenetre)
{
    connect(fenetre, &FrmXOL::semainierDemande, this, [this] { afficherSemainier(); });
    connect(fenetre, &FrmXOL::aProposDemande, this, &Fenetres::afficherAPropos);
    connect(fenetre, &FrmXOL::rechercheDemandee, this, [this, fenetre] { afficherRecherche(fenetre); });
    connect(fenetre, &FrmXOL::finDemandee, this, &Fenetres::quitter);
    connect(fenetre, &FrmXOL::dechargee, this, [this, fenetre] { oublier(fenetre); });
}

// A result chosen: the planner shows the week from its day, the entry window
// makes it the current row; the window that asked comes forward.
void Fenetres::montrerTrouvaille(qint64 cle, const QDate &jour)
{
    // The window that asked may have handed over to the other one meanwhile.
    QWidget *cible = m_demandeurRecherche;
    if (!cible)
        cible = m_semainier;
    if (!cible)
        cible = m_saisie;
    if (auto *planner = qobject_cast<FrmSem *>(cible)) {
        if (jour.isValid())
            planner->montrerSemaineDu(jour);
    } else if (auto *saisie = qobject_cast<FrmXOL *>(cible)) {
        saisie->montrerRendezVous(cle);
    } else {
        return;
    }
    cible->show();
    cible->raise();
    cible->activateWindow();
}

void Fenetres::relier(FrmRecherche *fenetre)
{
    connect(fenetre, &FrmRecherche::rendezVousChoisi, this, &Fenetres::montrerTrouvaille);
    connect(fenetre, &FrmRecherche::dechargee, this, [this, fenetre] { oublier(fenetre); });
}

void Fenetres::relier(FrmZoom *fenetre)
{
    // "Fermer" or the close box: the planner shows again.
    connect(fenetre, &FrmZoom::fermee, this, [this] {
        if (m_semainier)
            m_semainier->show();
    });
    connect(fenetre, &FrmZoom::dechargee, this, [this, fenetre] { oublier(fenetre); });
    connect(fenetre, &FrmZoom::compteDemande, this, [this, fenetre] { afficherCompte(fenetre); });
}

FrmCompte *Fenetres::afficherCompte(QWidget *demandeur)
{
    auto *dialogue = new FrmCompte(carnet(), demandeur);
    // Connected or removed: the windows' own rounds follow, the planner says so.
    connect(dialogue, &FrmCompte::compteChange, this, [this] {
        m_synchro.suivre(carnet());
        montrerEtatSynchro(m_synchro.etat());
    });
    dialogue->show();
    return dialogue;
}

FrmSem *Fenetres::afficherSemainier(const QDate &premierJour)
{
    auto *fenetre = new FrmSem(carnet());
    m_semainier = fenetre;
    relier(fenetre);
    const bool sansZoom = zoom() == nullptr;
    const bool lu = fenetre->charger();
    if (premierJour.isValid())
        fenetre->montrerSemaineDu(premierJour);
    // The hidden zoom comes once the planner is on screen: the first frame
    // does not wait for it.
    if (sansZoom)
        chargerZoomApres(fenetre, lu);
    // The days have passed since the last start: the repeating appointments'
    // next occurrences are made once the planner is on screen.
    if (lu)
        new ApresPremiereImage(fenetre, [this] { prolongerSeries(Horloge::dateReelle()); });
    // The book's account looked at once the planner is on screen: a round
    // missed while Xol was closed runs then, never before the first frame.
    new ApresPremiereImage(fenetre, [this, fenetre] {
        m_synchro.suivre(carnet());
        fenetre->setToolTip(m_synchro.etat());
        m_synchro.rattraper();
    });
    return fenetre;
}

QWidget *Fenetres::montrerSemaine(const QDate &premierJour)
{
    if (!m_semainier && !m_saisie)
        return afficherSemainier(premierJour);
    // The entry window keeps its current appointment: it only comes forward.
    QWidget *fenetre = m_semainier ? static_cast<QWidget *>(m_semainier) : m_saisie;
    if (m_semainier && premierJour.isValid()) {
        // As the zoom's close box: what was typed there is written, the planner shows again.
        if (m_zoom && m_zoom->isVisible())
            m_zoom->close();
        m_semainier->montrerSemaineDu(premierJour);
    } else if (m_semainier && !m_semainier->isVisible() && m_zoom && m_zoom->isVisible()) {
        fenetre = m_zoom;
    }
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
    return fenetre;
}

FrmXOL *Fenetres::afficherSaisie()
{
    auto *fenetre = new FrmXOL(carnet());
    m_saisie = fenetre;
    relier(fenetre);
    fenetre->charger();
    // Its saves count as the planner's do.
    m_synchro.suivre(carnet());
    return fenetre;
}

FrmLog *Fenetres::afficherAPropos()
{
    if (!m_aPropos) {
        m_aPropos = new FrmLog;
        m_aPropos->charger();
    }
    m_aPropos->show();
    m_aPropos->raise();
    m_aPropos->activateWindow();
    return m_aPropos;
}

FrmRecherche *Fenetres::afficherRecherche(QWidget *demandeur)
{
    m_demandeurRecherche = demandeur;
    if (!m_recherche) {
        m_recherche = new FrmRecherche(carnet());
        relier(m_recherche.data());
    }
    m_recherche->montrer();
    return m_recherche;
}

FrmRecherche *Fenetres::recherche() const { return m_recherche; }
FrmSem *Fenetres::semainier() const { return m_semainier; }
FrmXOL *Fenetres::saisie() const { return m_saisie; }
FrmLog *Fenetres::aPropos() const { return m_aPropos; }

FrmZoom *Fenetres::zoom()
{
    terminerZoomAttendu();
    return m_zoom;
}

FrmZoom *Fenetres::chargerZoom()
{
    terminerZoomAttendu();
    if (!m_zoom) {
        m_zoom = new FrmZoom(carnet());
        relier(m_zoom.data());
        m_zoom->charger();
    }
    return m_zoom;
}

void Fenetres::oublier(QWidget *fenetre)
{
    if (fenetre == m_semainier)
        m_semainier = nullptr;
    if (fenetre == m_saisie)
        m_saisie = nullptr;
    if (fenetre == m_zoom)
        m_zoom = nullptr;
    if (fenetre == m_aPropos)
        m_aPropos = nullptr;
    if (fenetre == m_recherche)
        m_recherche = nullptr;
}

void Fenetres::quitter()
{
    m_fin = true;
    QCoreApplication::exit(0);
}

void Fenetres::definirCarnet(const QString &chemin)
{
    m_carnet = chemin;
}

QString Fenetres::cheminCarnet() const
{
    return m_carnet.isEmpty() ? carnetDuDossierCourant() : m_carnet;
}

Carnet Fenetres::carnet()
{
    // Another book named, or another working directory: the windows made
    // from now on are handed that one; those up keep theirs.
    const QString chemin = cheminCarnet();
    if (m_carnetOuvert.chemin() != chemin) {
        m_carnetOuvert = Carnet(chemin);
        // Every deletion of its windows kept, as the purges' are.
        m_carnetOuvert.setArchivage(std::make_shared<ArchivageFenetres>());
    }
    return m_carnetOuvert;
}

QString Fenetres::carnetDuDossierCourant()
{
    return QDir::toNativeSeparators(QDir::current().filePath(QStringLiteral("buro.mdb")));
}
