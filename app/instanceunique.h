// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/requetelancement.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// One Xol a book, on the session bus: the process that has a book open owns
// its bus name (RequeteLancement::nomBus) and answers org.freedesktop.Application
// on RequeteLancement::Chemin; a launch that finds the name taken hands its
// request over and ends. The calls are answered at once and done afterwards
// (an invitation asks a question), from the same user only.
class InstanceUnique : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum Issue { SansBus, Premiere, Prise };

    InstanceUnique();
    ~InstanceUnique() override;

    // Exports the object and asks for the name: Premiere when this process
    // has it now, Prise when another one has it, SansBus without a session bus.
    Issue prendre(const QString &nom);
    // Hands the request to the owner of the name; false when it did not take it.
    bool transmettre(const QString &nom, const RequeteLancement::Demande &demande);
    // From now on each call is handed to demandee; those that came before
    // (a question of the start was open) are handed over now, in order.
    void ouvrir();

signals:
    void demandee(const RequeteLancement::Demande &demande);

public slots:
    // org.freedesktop.Application, as the Desktop Entry Specification names it.
    void Activate(const QVariantMap &platform_data);
    void Open(const QStringList &uris, const QVariantMap &platform_data);
    void ActivateAction(const QString &action_name, const QVariantList &parameter, const QVariantMap &platform_data);

private:
    void recevoir(const QString &methode, const QVariantList &arguments);
    void remettre(const RequeteLancement::Demande &demande);

    QDBusConnection m_bus;
    QString m_nom;
    bool m_ouverte = false;
    QList<RequeteLancement::Demande> m_enAttente;
};
