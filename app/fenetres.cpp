#include "app/fenetres.h"

#include "about/frmlog.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "search/frmrecherche.h"
#include "store/horloge.h"
#include "widgets/messages.h"
#include "widgets/codesrapport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {
QPointer<FrmSem> planificateur;
QPointer<FrmXOL> entree;
QPointer<FrmZoom> fenetreZoom;
QPointer<FrmLog> apropos;
QPointer<FrmRecherche> fenetreRecherche;
// The window that last asked for the search: a result chosen goes to it.
QPointer<QWidget> demandeurRecherche;
bool fin = false;
QString carnetChoisi;

enum class ZoomAttendu { Non, SansListes, AvecListes };
ZoomAttendu zoomAttendu = ZoomAttendu::Non;

// The zoom's load put off by the planner's, done now.
void terminerZoomAttendu()
{
    if (zoomAttendu == ZoomAttendu::Non)
        return;
    const bool listes = zoomAttendu == ZoomAttendu::AvecListes;
    zoomAttendu = ZoomAttendu::Non;
    if (fenetreZoom)
        return;
    Fenetres::chargerZoom();
    if (!listes)
        return;
    try {
        fenetreZoom->lireListes(Horloge::aujourdhui());
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E35, e.numero(), e.description(),
                          QStringLiteral("Erreur chargement."));
    }
}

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

// The hidden zoom, with its seven lists if asked, loaded once the planner is
// on screen, or at its first use if that comes sooner.
void chargerZoomApres(QWidget *planificateur, bool avecListes)
{
    zoomAttendu = avecListes ? ZoomAttendu::AvecListes : ZoomAttendu::SansListes;
    new ApresPremiereImage(planificateur, [] { terminerZoomAttendu(); });
}

// The zoom shows day k of the planner's week, and the planner hides.
void montrerZoom(int k, const QDate &jour, const QString &titre)
{
    FrmZoom *zoom = Fenetres::chargerZoom();
    zoom->montrerJour(k, jour, titre);
    zoom->show();
}

// The zoom's lists follow the planner's week.
void suivreSemaine(const QDate &premierJour)
{
    try {
        Fenetres::chargerZoom()->lireListes(premierJour);
    } catch (const Erreur &e) {
        Messages::rapport(CodesRapport::E35, e.numero(), e.description(),
                          QStringLiteral("Erreur chargement."));
    }
}

// What the windows ask of each other, connected in this one place.
void relier(FrmSem *fenetre)
{
    QObject::connect(fenetre, &FrmSem::zoomDemande, fenetre, &montrerZoom);
    QObject::connect(fenetre, &FrmSem::semaineChangee, fenetre, &suivreSemaine);
    QObject::connect(fenetre, &FrmSem::saisieDemandee, fenetre, &Fenetres::afficherSaisie);
    QObject::connect(fenetre, &FrmSem::aProposDemande, fenetre, &Fenetres::afficherAPropos);
    QObject::connect(fenetre, &FrmSem::rechercheDemandee, fenetre, [fenetre] { Fenetres::afficherRecherche(fenetre); });
    QObject::connect(fenetre, &FrmSem::finDemandee, fenetre, &Fenetres::quitter);
}

void relier(FrmXOL *fenetre)
{
    QObject::connect(fenetre, &FrmXOL::semainierDemande, fenetre, [] { Fenetres::afficherSemainier(); });
    QObject::connect(fenetre, &FrmXOL::aProposDemande, fenetre, &Fenetres::afficherAPropos);
    QObject::connect(fenetre, &FrmXOL::rechercheDemandee, fenetre, [fenetre] { Fenetres::afficherRecherche(fenetre); });
    QObject::connect(fenetre, &FrmXOL::finDemandee, fenetre, &Fenetres::quitter);
    QObject::connect(fenetre, &FrmXOL::dechargee, fenetre, [fenetre] { Fenetres::oublier(fenetre); });
}

// A result chosen: the planner shows the week from its day, the entry window
// makes it the current row; the window that asked comes forward.
void montrerTrouvaille(qint64 cle, const QDate &jour)
{
    // The window that asked may have handed over to the other one meanwhile.
    QWidget *cible = demandeurRecherche;
    if (!cible)
        cible = Fenetres::semainier();
    if (!cible)
        cible = Fenetres::saisie();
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

void relier(FrmRecherche *fenetre)
{
    QObject::connect(fenetre, &FrmRecherche::rendezVousChoisi, fenetre, &montrerTrouvaille);
    QObject::connect(fenetre, &FrmRecherche::dechargee, fenetre, [fenetre] { Fenetres::oublier(fenetre); });
}

void relier(FrmZoom *fenetre)
{
    // "Fermer" or the close box: the planner shows again.
    QObject::connect(fenetre, &FrmZoom::fermee, fenetre, [] {
        if (planificateur)
            planificateur->show();
    });
    QObject::connect(fenetre, &FrmZoom::dechargee, fenetre, [fenetre] { Fenetres::oublier(fenetre); });
}

} // namespace

FrmSem *Fenetres::afficherSemainier(const QDate &premierJour)
{
    auto *fenetre = new FrmSem(cheminCarnet());
    planificateur = fenetre;
    relier(fenetre);
    const bool sansZoom = zoom() == nullptr;
    const bool lu = fenetre->charger();
    if (premierJour.isValid())
        fenetre->montrerSemaineDu(premierJour);
    // The hidden zoom comes once the planner is on screen: the first frame
    // does not wait for it.
    if (sansZoom)
        chargerZoomApres(fenetre, lu);
    return fenetre;
}

FrmXOL *Fenetres::afficherSaisie()
{
    auto *fenetre = new FrmXOL(cheminCarnet());
    entree = fenetre;
    relier(fenetre);
    fenetre->charger();
    return fenetre;
}

FrmLog *Fenetres::afficherAPropos()
{
    if (!apropos) {
        apropos = new FrmLog;
        apropos->charger();
    }
    apropos->show();
    apropos->raise();
    apropos->activateWindow();
    return apropos;
}

FrmRecherche *Fenetres::afficherRecherche(QWidget *demandeur)
{
    demandeurRecherche = demandeur;
    if (!fenetreRecherche) {
        fenetreRecherche = new FrmRecherche(cheminCarnet());
        relier(fenetreRecherche.data());
    }
    fenetreRecherche->montrer();
    return fenetreRecherche;
}

FrmRecherche *Fenetres::recherche() { return fenetreRecherche; }
FrmSem *Fenetres::semainier() { return planificateur; }
FrmXOL *Fenetres::saisie() { return entree; }
FrmLog *Fenetres::aPropos() { return apropos; }
FrmZoom *Fenetres::zoom()
{
    terminerZoomAttendu();
    return fenetreZoom;
}

FrmZoom *Fenetres::chargerZoom()
{
    terminerZoomAttendu();
    if (!fenetreZoom) {
        fenetreZoom = new FrmZoom(cheminCarnet());
        relier(fenetreZoom.data());
        fenetreZoom->charger();
    }
    return fenetreZoom;
}

void Fenetres::oublier(QWidget *fenetre)
{
    if (fenetre == planificateur)
        planificateur = nullptr;
    if (fenetre == entree)
        entree = nullptr;
    if (fenetre == fenetreZoom)
        fenetreZoom = nullptr;
    if (fenetre == apropos)
        apropos = nullptr;
    if (fenetre == fenetreRecherche)
        fenetreRecherche = nullptr;
}

void Fenetres::quitter()
{
    fin = true;
    QCoreApplication::exit(0);
}

bool Fenetres::finDemandee()
{
    return fin;
}

void Fenetres::definirCarnet(const QString &chemin)
{
    carnetChoisi = chemin;
}

QString Fenetres::cheminCarnet()
{
    if (!carnetChoisi.isEmpty())
        return carnetChoisi;
    return QDir::toNativeSeparators(QDir::current().filePath(QStringLiteral("buro.mdb")));
}

void Fenetres::toutFermer()
{
    delete apropos.data();
    delete fenetreRecherche.data();
    delete entree.data();
    delete planificateur.data();
    delete fenetreZoom.data();
    zoomAttendu = ZoomAttendu::Non;
    fin = false;
    carnetChoisi.clear();
}
