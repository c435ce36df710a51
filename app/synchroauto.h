// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/avissynchro.h"
#include "store/carnet.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class Connexion;
class Notificateur;

// The sync of the shown book by itself while Xol's windows are open, once
// the book is connected to an account (xol-ical compte): a round about a
// minute after the last change made in the windows (ten saves in a minute
// make one round), one when the planner comes on screen after a round was
// missed (the computer was asleep or offline), and one at once on F5. A
// round is xol-ical synchroniser, run beside the windows: what it brings
// reaches them through their live follow. A book with no account costs
// nothing: its changes are not even listened to.
//
// A failed round is said on the desktop (the session bus's notification
// service) as AvisSynchro decides: at once for F5, after an hour of failures
// for the others.
class SynchroAuto : public QObject
{
    Q_OBJECT

public:
    // From the last change to the round.
    static constexpr int DelaiMs = 60000;
    // A round older than this when a window opens was missed.
    static constexpr int RetardMaximumS = 20 * 60;
    // What the windows say of a book its server lets this user read only.
    static const QString LectureSeule;

    explicit SynchroAuto(QObject *parent = nullptr);
    ~SynchroAuto() override;

    // The book the windows show; its changes are listened to when it has an account.
    void suivre(const Carnet &carnet);
    bool actif() const { return m_actif; }

    // F5: a round now (after the one running, if any).
    void maintenant();
    // A window came on screen: a round now if the last one was missed.
    void rattraper();

    // Where the book stands, in French, for the planner: the last round, or
    // why it failed; empty for a book with no account.
    QString etat() const;

signals:
    void etatChange(const QString &texte);

private:
    void lancer(bool demande = false);
    void fini();
    void appliquerDroits();
    // The round's failure, in French; empty when it succeeded.
    QString echecDuTour() const;
    void avertir(const AvisSynchro::Avis &avis);
    void envoyerAvis();

    Carnet m_livre;
    QString m_carnet;  // its path, as xol-ical and the account name it
    bool m_actif = false;
    std::shared_ptr<Connexion> m_connexion;
    QTimer m_attente;
    QPointer<QProcess> m_processus;
    bool m_encore = false;
    bool m_demande = false;        // the round running was asked for by the user
    bool m_encoreDemande = false;  // so was the one to come after it
    AvisSynchro m_avis;
    Notificateur *m_notificateur = nullptr;  // made at the first failure to say
    std::optional<AvisSynchro::Avis> m_avisEnAttente;  // until the service answers
};
