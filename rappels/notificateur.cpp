// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/notificateur.h"


#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <utility>

namespace {

// Talks to the desktop's notification service through asynchronous D-Bus calls, with m_etat
// deciding what may be sent. demarrer asks for the capabilities, and the answer leads to Pret or,
// through devenirAbsent, to Absent; a failed send leads to Absent too. The bus watcher and a slow
// timer both come back to demarrer. Clicks and closings arrive as bus signals and are passed on as
// Qt signals.
const char *const Interface = "org.freedesktop.Notifications";

QDBusMessage appelDe(const QString &methode)
{
    return QDBusMessage::createMethodCall(QLatin1String(Notificateur::Service), QLatin1String(Notificateur::Chemin),
                                          QLatin1String(Interface), methode);
}

} // namespace

Notificateur::Notificateur(QDBusConnection bus, QObject *parent)
    : Avertisseur(parent), m_bus(std::move(bus)),
      m_veilleur(new QDBusServiceWatcher(QLatin1String(Service), m_bus,
                                         QDBusServiceWatcher::WatchForOwnerChange, this)),
      m_relance(new QTimer(this)),
      m_avisAbsence(QStringLiteral("xol --rappels : aucun service de notification sur le bus de session (%1) ; "
                                   "les rappels attendent qu'il apparaisse."))
{
    connect(m_veilleur, &QDBusServiceWatcher::serviceRegistered, this, &Notificateur::demarrer);
    connect(m_veilleur, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (m_etat == Pret) {
            m_etat = Absent;
            emit pretChange(false);
        }
    });
    // Signals are taken only from the service's current owner.
    m_bus.connect(QLatin1String(Service), QLatin1String(Chemin), QLatin1String(Interface),
                  QStringLiteral("ActionInvoked"), this, SLOT(surAction(uint, QString)));
    m_bus.connect(QLatin1String(Service), QLatin1String(Chemin), QLatin1String(Interface),
                  QStringLiteral("NotificationClosed"), this, SLOT(surFermeture(uint, uint)));
    // Sent just before the click it goes with: the desktop's leave to raise a window.
    m_bus.connect(QLatin1String(Service), QLatin1String(Chemin), QLatin1String(Interface),
                  QStringLiteral("ActivationToken"), this, SLOT(surJeton(uint, QString)));
    // A service started only on demand registers nothing until asked: while
    // none answers, it is asked again now and then (never while one answers,
    // so that an idle process wakes only for the clock).
    m_relance->setInterval(RelanceMs);
    connect(m_relance, &QTimer::timeout, this, &Notificateur::demarrer);
}

void Notificateur::demarrer()
{
    // The watcher, the timer and the owner can all call this; one pending question serves them
    // all. Asked again from Pret, the service counts as not ready until it answers.
    if (m_etat == EnQuestion)
        return;
    m_etat = EnQuestion;
    const QDBusMessage question = appelDe(QStringLiteral("GetCapabilities"));
    // A child of this object: destroyed with it, so the answer cannot reach a dead Notificateur.
    // Once finished it goes by deleteLater, being still inside its own signal.
    auto *attente = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *appel) {
        appel->deleteLater();
        const QDBusPendingReply<QStringList> reponse = *appel;
        if (reponse.isError()) {
            devenirAbsent(reponse.error().message());
            return;
        }
        // Capabilities and state are set before pretChange: ServiceRappels sends from within that
        // signal, and reads pret() and balisage() there.
        m_capacites = reponse.value();
        m_etat = Pret;
        m_relance->stop();
        m_absenceDite = false;
        emit pretChange(true);
    });
}

void Notificateur::devenirAbsent(const QString &raison)
{
    m_etat = Absent;
    if (!m_relance->isActive())
        m_relance->start();
    if (!m_absenceDite) {
        m_absenceDite = true;
        if (!m_avisAbsence.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(m_avisAbsence.arg(raison)));
            std::fflush(stderr);
        }
    }
    emit pretChange(false);
}

bool Notificateur::balisage() const
{
    // False until a first answer has filled the list, which then outlives an absence.
    return m_capacites.contains(QLatin1String("body-markup"));
}

void Notificateur::envoyer(const Notification &notification, std::function<void(quint32)> reponse)
{
    if (m_etat != Pret) {
        reponse(0);
        return;
    }
    QStringList actions;
    QVariantMap indications;
    indications.insert(QStringLiteral("desktop-entry"), QStringLiteral("xol"));
    // The server's own delay for a notice; a reminder stays until it is closed
    // (a server's default delay, a few seconds, would let it pass unseen).
    qint32 delai = -1;
    if (notification.rappel) {
        delai = 0;
        indications.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(UrgenceNormale)));
        // A click opens the planner on the appointment's week; the snoozes
        // bring the reminder back later. Only where the server has actions.
        if (m_capacites.contains(QLatin1String("actions"))) {
            actions << QStringLiteral("default") << QStringLiteral("Ouvrir le semainier");
            for (int minutes : Reports)
                actions << actionReport(minutes) << texteReport(minutes);
        }
    }
    QDBusMessage appel = appelDe(QStringLiteral("Notify"));
    appel << QStringLiteral("Xol") << notification.remplace << QStringLiteral("xol") << notification.resume
          << notification.corps << actions << indications << delai;
    auto *attente = new QDBusPendingCallWatcher(m_bus.asyncCall(appel), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this,
            [this, reponse = std::move(reponse)](QDBusPendingCallWatcher *appel) {
                appel->deleteLater();
                const QDBusPendingReply<uint> resultat = *appel;
                if (resultat.isError()) {
                    devenirAbsent(resultat.error().message());
                    reponse(0);
                    return;
                }
                reponse(resultat.value());
            });
}

void Notificateur::fermer(quint32 id)
{
    // 0 is the answer for a notification that was not shown: there is none to close.
    if (m_etat != Pret || id == 0)
        return;
    QDBusMessage appel = appelDe(QStringLiteral("CloseNotification"));
    appel << id;
    m_bus.asyncCall(appel);
}

void Notificateur::surJeton(uint, const QString &jeton)
{
    m_jeton = jeton;
}

QString Notificateur::prendreJeton()
{
    return std::exchange(m_jeton, QString());
}

void Notificateur::surAction(uint id, const QString &action)
{
    emit actionDemandee(id, action);
}

// The reason is dropped: closed by the user, expired or closed on request all end the same way.
void Notificateur::surFermeture(uint id, uint)
{
    emit fermee(id);
}
