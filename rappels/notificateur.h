// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>

class QDBusServiceWatcher;
class QTimer;

// The freedesktop notification service (org.freedesktop.Notifications) on
// the session bus, asked without ever blocking: every call is answered later.
//
// States: Inconnu (nothing asked yet) -> EnQuestion (its capabilities asked)
// -> Pret, or Absent when no service answers. Absent is said once on standard
// error; a service that appears on the bus (or every few minutes, one that the
// bus would start on demand) is asked again. Only Pret sends.
class Notificateur : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *Service = "org.freedesktop.Notifications";
    static constexpr const char *Chemin = "/org/freedesktop/Notifications";
    static constexpr int RelanceMs = 15 * 60 * 1000;

    struct Notification
    {
        QString resume;
        QString corps;
        quint32 remplace = 0;   // the notification this one updates in place; 0 for a new one
    };

    explicit Notificateur(QDBusConnection bus, QObject *parent = nullptr);

    bool pret() const { return m_etat == Pret; }
    // Asks the service's capabilities (once at a time).
    void demarrer();
    // reponse gets the notification's id, or 0 when it was not shown.
    void envoyer(const Notification &notification, std::function<void(quint32)> reponse);
    void fermer(quint32 id);

signals:
    void pretChange(bool pret);
    void actionDemandee(quint32 id, const QString &action);
    void fermee(quint32 id);

private slots:
    void surAction(uint id, const QString &action);
    void surFermeture(uint id, uint raison);

private:
    enum Etat { Inconnu, EnQuestion, Pret, Absent };
    void devenirAbsent(const QString &raison);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_veilleur;
    QTimer *m_relance;
    Etat m_etat = Inconnu;
    bool m_absenceDite = false;
    QStringList m_capacites;
};
