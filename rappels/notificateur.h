// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rappels/avertisseur.h"

#include <QDBusConnection>
#include <QStringList>

class QDBusServiceWatcher;
class QTimer;

// The freedesktop notification service (org.freedesktop.Notifications) on
// the session bus, asked without ever blocking: every call is answered later.
//
// States: Inconnu (nothing asked yet) -> EnQuestion (its capabilities asked)
// -> Pret, or Absent when no service answers. Absent is said once on standard
// error (the reminders' text unless told another); a service that appears on
// the bus (or every few minutes, one that the bus would start on demand) is
// asked again. Only Pret sends.
class Notificateur : public Avertisseur
{
    Q_OBJECT

public:
    static constexpr const char *Service = "org.freedesktop.Notifications";
    static constexpr const char *Chemin = "/org/freedesktop/Notifications";
    static constexpr int RelanceMs = 15 * 60 * 1000;

    // The freedesktop urgency of a reminder: normal, so that the server's
    // own rules for critical notices (sound, over full screen) stay its own.
    static constexpr int UrgenceNormale = 1;

    explicit Notificateur(QDBusConnection bus, QObject *parent = nullptr);

    // What standard error is told, once, when no service answers (%1: why);
    // empty: nothing.
    void definirAvisAbsence(const QString &texte) { m_avisAbsence = texte; }

    bool pret() const override { return m_etat == Pret; }
    bool balisage() const override;
    // Asks the service's capabilities (once at a time).
    void demarrer() override;
    void envoyer(const Notification &notification, std::function<void(quint32)> reponse) override;
    void fermer(quint32 id) override;
    // The activation token the service sent with the last click (just
    // before the click itself), taken once; empty when it sent none.
    QString prendreJeton();

private slots:
    void surAction(uint id, const QString &action);
    void surJeton(uint id, const QString &jeton);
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
    QString m_avisAbsence;
    QString m_jeton;
};
