#include "app/fenetres.h"

#include "about/frmlog.h"
#include "widgets/messages.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
QPointer<FrmSem> planificateur;
QPointer<FrmXOL> entree;
QPointer<FrmZoom> fenetreZoom;
QPointer<FrmLog> apropos;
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
        fenetreZoom->lireListes();
    } catch (const Erreur &e) {
        Messages::rapport(QStringLiteral("E35  "), e.numero(), e.description(),
                          QStringLiteral("Erreur chargement."));
    }
}
} // namespace

FrmSem *Fenetres::afficherSemainier()
{
    auto *fenetre = new FrmSem;
    planificateur = fenetre;
    fenetre->charger();
    return fenetre;
}

FrmXOL *Fenetres::afficherSaisie()
{
    auto *fenetre = new FrmXOL;
    entree = fenetre;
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

FrmSem *Fenetres::semainier() { return planificateur; }
FrmXOL *Fenetres::saisie() { return entree; }
FrmLog *Fenetres::aPropos() { return apropos; }
FrmZoom *Fenetres::zoom()
{
    terminerZoomAttendu();
    return fenetreZoom;
}

void Fenetres::chargerZoomPlusTard(bool avecListes)
{
    zoomAttendu = avecListes ? ZoomAttendu::AvecListes : ZoomAttendu::SansListes;
    QTimer::singleShot(0, qApp, [] { terminerZoomAttendu(); });
}

FrmZoom *Fenetres::chargerZoom()
{
    terminerZoomAttendu();
    if (!fenetreZoom) {
        fenetreZoom = new FrmZoom;
        // "Fermer" or the close box: the planner shows again.
        QObject::connect(fenetreZoom, &FrmZoom::fermee, fenetreZoom, [] {
            if (planificateur)
                planificateur->show();
        });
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

QString Fenetres::dossierTravail()
{
    return QDir::currentPath();
}

void Fenetres::definirCarnet(const QString &chemin)
{
    carnetChoisi = chemin;
}

QString Fenetres::cheminCarnet()
{
    if (!carnetChoisi.isEmpty())
        return carnetChoisi;
    return QDir::toNativeSeparators(QDir(dossierTravail()).filePath(QStringLiteral("buro.mdb")));
}

void Fenetres::toutFermer()
{
    delete apropos.data();
    delete entree.data();
    delete planificateur.data();
    delete fenetreZoom.data();
    zoomAttendu = ZoomAttendu::Non;
    fin = false;
}
