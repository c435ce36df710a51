// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/synchroauto.h"

#include "store/connexion.h"
#include "store/erreur.h"
#include "synchro/comptesynchro.h"
#include "synchro/synchronisation.h"

#include <QFileInfo>


const QString SynchroAuto::LectureSeule = QStringLiteral("Carnet en lecture seule sur le serveur");

SynchroAuto::SynchroAuto(QObject *parent) : QObject(parent)
{
    m_attente.setSingleShot(true);
    m_attente.setInterval(DelaiMs);
    connect(&m_attente, &QTimer::timeout, this, &SynchroAuto::lancer);
}

SynchroAuto::~SynchroAuto()
{
    // A round cut anywhere loses nothing: the next one finishes it.
    if (m_processus) {
        m_processus->disconnect(this);
        m_processus->kill();
        m_processus->waitForFinished(5000);
    }
}

void SynchroAuto::suivre(const QString &carnet)
{
    const QString chemin = QFileInfo(carnet).absoluteFilePath();
    const bool actif = CompteSynchro(chemin).connecte();
    if (chemin == m_carnet && actif == m_actif)
        return;
    m_carnet = chemin;
    m_actif = actif;
    if (m_connexion) {
        m_connexion->disconnect(this);
        m_connexion->refuserModifications({});
    }
    m_connexion.reset();
    m_attente.stop();
    if (m_actif) {
        try {
            m_connexion = Connexion::ouvrir(m_carnet);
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
    suivre(m_carnet);
    if (!m_actif)
        return;
    m_attente.stop();
    lancer();
}

void SynchroAuto::rattraper()
{
    if (!m_actif || m_processus)
        return;
    const Synchronisation::Etat e = Synchronisation::etat(m_carnet);
    if (!e.derniere.isValid() || !e.erreur.isEmpty()
        || e.derniere.secsTo(QDateTime::currentDateTimeUtc()) > RetardMaximumS)
        lancer();
}

void SynchroAuto::lancer()
{
    if (m_processus) {
        m_encore = true;
        return;
    }
    const QString programme = Synchronisation::programme();
    if (programme.isEmpty())
        return;
    m_processus = new QProcess(this);
    m_processus->setProcessChannelMode(QProcess::MergedChannels);
    m_processus->setStandardInputFile(QProcess::nullDevice());
    connect(m_processus, &QProcess::finished, this, &SynchroAuto::fini);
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
    if (m_processus)
        m_processus->deleteLater();
    m_processus = nullptr;
    appliquerDroits();
    emit etatChange(etat());
    if (m_encore) {
        m_encore = false;
        lancer();
    }
}

QString SynchroAuto::etat() const
{
    if (!m_actif)
        return {};
    const QString droits = CompteSynchro(m_carnet).reglages().lectureSeule ? LectureSeule + QLatin1Char('\n') : QString();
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
