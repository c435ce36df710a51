// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// What the reminders are shown through: a notification service that answers
// later, as the freedesktop one does. ServiceRappels knows only this;
// Notificateur is the one over the session bus.
class Avertisseur : public QObject
{
    Q_OBJECT

public:
    struct Notification
    {
        QString resume;         // plain text
        QString corps;          // as the service reads it: markup when balisage()
        quint32 remplace = 0;   // the notification this one updates in place; 0 for a new one
        // A reminder stays until it is closed and offers a click and its
        // snoozes; any other notice (a failed sync) goes by itself.
        bool rappel = true;
    };

    // The snoozes a reminder offers: the action's name ("reporter-5") and its minutes.
    static constexpr int Reports[] = {5, 15};
    static QString actionReport(int minutes) { return QStringLiteral("reporter-%1").arg(minutes); }
    static QString texteReport(int minutes) { return QStringLiteral("Rappeler dans %1 minutes").arg(minutes); }
    // The minutes of a snooze action; 0 for any other action.
    static int minutesDuReport(const QString &action)
    {
        for (int minutes : Reports)
            if (action == actionReport(minutes))
                return minutes;
        return 0;
    }

    using QObject::QObject;

    // Whether a notification can be sent now.
    virtual bool pret() const = 0;
    // Whether the service reads a body as markup (its '<' and '&' then escaped).
    virtual bool balisage() const = 0;
    // Asks the service whether it is there; pretChange answers.
    virtual void demarrer() = 0;
    // reponse gets the notification's id (a new one may stand for the one
    // replaced), or 0 when it was not shown.
    virtual void envoyer(const Notification &notification, std::function<void(quint32)> reponse) = 0;
    virtual void fermer(quint32 id) = 0;

signals:
    void pretChange(bool pret);
    // An action of a shown notification: "default" for a click on it.
    void actionDemandee(quint32 id, const QString &action);
    // Closed by the user, by the service, or on request.
    void fermee(quint32 id);
};
