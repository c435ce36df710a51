// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instanceunique.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>
#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

// How long a launch waits for the running process to take its request.
constexpr int AttenteMs = 25000;

// The values of an "av" as the bus hands them: each one unwrapped.
QVariantList sansEnveloppe(const QVariantList &valeurs)
{
    QVariantList liste;
    for (const QVariant &valeur : valeurs)
        liste << (valeur.canConvert<QDBusVariant>() ? valeur.value<QDBusVariant>().variant() : valeur);
    return liste;
}

} // namespace

InstanceUnique::InstanceUnique()
    : m_bus(QDBusConnection::sessionBus())
{
}

InstanceUnique::~InstanceUnique()
{
    if (m_nom.isEmpty())
        return;
    m_bus.unregisterService(m_nom);
    m_bus.unregisterObject(RequeteLancement::Chemin);
}

InstanceUnique::Issue InstanceUnique::prendre(const QString &nom)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return SansBus;
    // The object first: a launch that sees the name finds it there.
    if (!m_bus.registerObject(RequeteLancement::Chemin, this, QDBusConnection::ExportAllSlots))
        return SansBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reponse = m_bus.interface()->registerService(
        nom, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reponse.isValid()) {
        m_bus.unregisterObject(RequeteLancement::Chemin);
        return SansBus;
    }
    if (reponse.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(RequeteLancement::Chemin);
        return Prise;
    }
    m_nom = nom;
    return Premiere;
}

bool InstanceUnique::transmettre(const QString &nom, const RequeteLancement::Demande &demande)
{
    const RequeteLancement::Appel appel = RequeteLancement::appel(demande);
    QDBusMessage message =
        QDBusMessage::createMethodCall(nom, RequeteLancement::Chemin, RequeteLancement::Interface, appel.methode);
    message.setArguments(appel.arguments);
    // Never started by the bus: the name's owner is the one asked.
    message.setAutoStartService(false);
    const QDBusMessage reponse = m_bus.call(message, QDBus::Block, AttenteMs);
    if (reponse.type() == QDBusMessage::ReplyMessage)
        return true;
    std::fprintf(stderr, "xol : le Xol déjà ouvert sur ce carnet n'a pas répondu (%s) ; un autre s'ouvre.\n",
                 qPrintable(reponse.errorMessage()));
    return false;
}

void InstanceUnique::ouvrir()
{
    m_ouverte = true;
    const QList<RequeteLancement::Demande> attente = std::exchange(m_enAttente, {});
    for (const RequeteLancement::Demande &demande : attente)
        emit demandee(demande);
}

void InstanceUnique::Activate(const QVariantMap &platform_data)
{
    recevoir(QStringLiteral("Activate"), {platform_data});
}

void InstanceUnique::Open(const QStringList &uris, const QVariantMap &platform_data)
{
    recevoir(QStringLiteral("Open"), {uris, platform_data});
}

void InstanceUnique::ActivateAction(const QString &action_name, const QVariantList &parameter,
                                    const QVariantMap &platform_data)
{
    recevoir(QStringLiteral("ActivateAction"), {action_name, sansEnveloppe(parameter), platform_data});
}

void InstanceUnique::recevoir(const QString &methode, const QVariantList &arguments)
{
    // The session bus is the user's own; a peer of another user (a bus
    // opened to others) is refused all the same.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid() || uid.value() != ::getuid()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Xol ne prend que les demandes de son utilisateur"));
        return;
    }
    const RequeteLancement::Demande demande = RequeteLancement::lire(methode, arguments);
    if (demande.genre == RequeteLancement::Refusee) {
        sendErrorReply(QDBusError::InvalidArgs, demande.raison);
        return;
    }
    // Answered now, done after: the invitation's question would hold the caller.
    QTimer::singleShot(0, this, [this, demande] { remettre(demande); });
}

void InstanceUnique::remettre(const RequeteLancement::Demande &demande)
{
    // The focus token the launch was given lets the desktop raise the window
    // it asks for (Qt hands them on when the window is activated).
    if (!demande.jetonActivation.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", demande.jetonActivation.toUtf8());
    if (!demande.idDemarrage.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", demande.idDemarrage.toUtf8());
    if (m_ouverte)
        emit demandee(demande);
    else
        m_enAttente << demande;
}
