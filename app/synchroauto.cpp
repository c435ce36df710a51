// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/synchroauto.h"

#include "rappels/notificateur.h"
#include "store/connexion.h"
#include "store/erreur.h"
#include "synchro/comptesynchro.h"
#include "synchro/synchronisation.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <utility>


// Runs the sync of one followed book as a child process, one round at a time. suivre comes first:
// it sets the book's path, whether it has an account, and the connection whose commits restart a
// single-shot timer. The timer's end, maintenant and rattraper all lead to lancer, which starts a
// round or, while one runs, notes that another must follow. fini then reads how the round ended,
// applies the server's rights to the connection, emits the new state, passes any failure to
// AvisSynchro and starts the round that was waiting.
const QString SynchroAuto::LectureSeule = QStringLiteral("Carnet en lecture seule sur le serveur");

SynchroAuto::SynchroAuto(QObject *parent) : QObject(parent)
{
    m_attente.setSingleShot(true);
    // Each start() begins the wait anew: changes at 0, 40 and 70 s make one round, at 130 s.
    m_attente.setInterval(DelaiMs);
    connect(&m_attente, &QTimer::timeout, this, [this] { lancer(); });
}

SynchroAuto::~SynchroAuto()
{
    // A round cut anywhere loses nothing: the next one finishes it.
    if (m_processus) {
        // Cut off before the kill, so that the end of the process does not call fini on an object
        // being destroyed.
        m_processus->disconnect(this);
        m_processus->kill();
        m_processus->waitForFinished(5000);
    }
}

void SynchroAuto::suivre(const Carnet &carnet)
{
    const QString chemin = QFileInfo(carnet.chemin()).absoluteFilePath();
    const bool actif = CompteSynchro(chemin).connecte();
    // Same book and same account state: the connection and a wait under way are kept.
    if (chemin == m_carnet && actif == m_actif)
        return;
    m_livre = carnet;
    m_carnet = chemin;
    m_actif = actif;
    // The connection is shared and may outlive this pointer: still connected, its commits would
    // start rounds for the new book.
    if (m_connexion) {
        m_connexion->disconnect(this);
        m_connexion->refuserModifications({});
    }
    m_connexion.reset();
    // A wait begun by the former book's changes would otherwise launch a round on the new one.
    m_attente.stop();
    if (m_actif) {
        try {
            m_connexion = m_livre.connexion();
            // This process's commits only: the round's own come from xol-ical.
            connect(m_connexion.get(), &Connexion::modifications, this, [this] { m_attente.start(); });
            appliquerDroits();
        } catch (const Erreur &) {
            // The windows say what is wrong with the book.
        }
    }
    emit etatChange(etat());
}

void SynchroAuto::maintenant()
{
    // Followed again because an account may have been connected or removed since the last call.
    suivre(m_livre);
    if (!m_actif)
        return;
    // This round takes the waiting changes too; the timer left running would add a second one.
    m_attente.stop();
    lancer(true);
}

void SynchroAuto::rattraper()
{
    if (!m_actif || m_processus)
        return;
    const Synchronisation::Etat e = Synchronisation::etat(m_carnet);
    // A book never synced, a failed last round, or one over 1200 s old: at 1200 s exactly nothing
    // starts.
    if (!e.derniere.isValid() || !e.erreur.isEmpty()
        || e.derniere.secsTo(QDateTime::currentDateTimeUtc()) > RetardMaximumS)
        lancer();
}

void SynchroAuto::lancer(bool demande)
{
    if (m_processus) {
        m_encore = true;
        // Requests made during a round merge into one, and a later automatic one does not erase
        // the user's.
        m_encoreDemande = m_encoreDemande || demande;
        return;
    }
    const QString programme = Synchronisation::programme();
    if (programme.isEmpty())
        return;
    m_demande = demande;
    m_processus = new QProcess(this);
    m_processus->setProcessChannelMode(QProcess::MergedChannels);
    m_processus->setStandardInputFile(QProcess::nullDevice());
    connect(m_processus, &QProcess::finished, this, &SynchroAuto::fini);
    // QProcess emits no finished when the start fails, so fini is called from here. After a crash
    // both signals come: passing on other errors would end the same round twice.
    connect(m_processus, &QProcess::errorOccurred, this, [this](QProcess::ProcessError erreur) {
        if (erreur == QProcess::FailedToStart)
            fini();
    });
    m_processus->start(programme, {QStringLiteral("--carnet"), m_carnet, QStringLiteral("synchroniser")});
    emit etatChange(etat());
}

void SynchroAuto::appliquerDroits()
{
    // What the last round learnt of the server: the windows refuse a change
    // before it is typed, rather than the sync keeping it apart after.
    if (m_connexion)
        m_connexion->refuserModifications(CompteSynchro(m_carnet).reglages().lectureSeule ? LectureSeule : QString());
}

void SynchroAuto::fini()
{
    // Read while m_processus is still set, since the verdict comes from it.
    const QString echec = echecDuTour();
    if (m_processus)
        m_processus->deleteLater();
    // Cleared before etat(), which would still say a round is running, and before lancer, which
    // would only queue again.
    m_processus = nullptr;
    appliquerDroits();
    emit etatChange(etat());
    if (const auto avis = m_avis.finDeTour(m_demande, echec, QDateTime::currentDateTimeUtc()))
        avertir(*avis);
    if (m_encore) {
        m_encore = false;
        lancer(std::exchange(m_encoreDemande, false));
    }
}

QString SynchroAuto::echecDuTour() const
{
    // A process that never started also reports a normal exit and code 0, hence the test of its
    // error first.
    if (m_processus && m_processus->error() != QProcess::FailedToStart
        && m_processus->exitStatus() == QProcess::NormalExit && m_processus->exitCode() == 0)
        return {};
    // The round's own words, as the planner's tooltip gives them.
    const QString raison = Synchronisation::etat(m_carnet).erreur;
    if (!raison.isEmpty())
        return raison;
    return m_processus && m_processus->error() == QProcess::FailedToStart
               ? QStringLiteral("xol-ical n'a pas pu être lancé.")
               : QStringLiteral("la synchronisation s'est arrêtée avant la fin.");
}

// Said through the session bus's notification service, asked once; the
// planner's tooltip says it all the same where none answers.
void SynchroAuto::avertir(const AvisSynchro::Avis &avis)
{
    if (!m_notificateur) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        m_notificateur = new Notificateur(bus, this);
        m_notificateur->definirAvisAbsence(QString());
        connect(m_notificateur, &Avertisseur::pretChange, this, [this](bool pret) {
            if (pret)
                envoyerAvis();
        });
    }
    // One place only: a newer notice replaces one still waiting for the service.
    m_avisEnAttente = avis;
    if (m_notificateur->pret())
        envoyerAvis();
    else
        m_notificateur->demarrer();
}

void SynchroAuto::envoyerAvis()
{
    if (!m_avisEnAttente)
        return;
    // Emptied before sending, so that the service becoming ready again does not repeat the notice.
    const AvisSynchro::Avis avis = *std::exchange(m_avisEnAttente, std::nullopt);
    Avertisseur::Notification notification;
    notification.resume = avis.resume;
    // Where the service reads markup, an ampersand or angle bracket in an error text must be
    // escaped to show as typed.
    notification.corps = m_notificateur->balisage() ? avis.corps.toHtmlEscaped() : avis.corps;
    notification.rappel = false;
    m_notificateur->envoyer(notification, [](quint32) {});
}

QString SynchroAuto::etat() const
{
    if (!m_actif)
        return {};
    const QString droits = CompteSynchro(m_carnet).reglages().lectureSeule ? LectureSeule + QLatin1Char('\n') : QString();
    // A running round hides the previous result, and a failure comes before the date of the last
    // sync.
    if (m_processus)
        return droits + QStringLiteral("Synchronisation en cours…");
    const Synchronisation::Etat e = Synchronisation::etat(m_carnet);
    if (!e.erreur.isEmpty())
        return droits + QStringLiteral("Synchronisation impossible : %1").arg(e.erreur);
    if (e.derniere.isValid())
        return droits + QStringLiteral("Dernière synchronisation : %1")
                            .arg(e.derniere.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return droits + QStringLiteral("Pas encore synchronisé.");
}
