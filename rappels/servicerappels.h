// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rappels/carnetrappels.h"
#include "rappels/echeancier.h"
#include "rappels/etatrappels.h"
#include "store/suividirect.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <optional>

class Avertisseur;

// The reminders of one book: reads the appointments around now, sends what is
// due through the notification service it is handed (Notificateur, over the
// session bus, in xol --rappels), keeps what was sent in its state file in the
// state folder it is handed, and looks
// again at the next reminder's moment or at the next minute of the wall
// clock, whichever comes first. A reminder snoozed from its notification
// comes back once at its moment, kept in the same state file. A timer sleeps with the machine; the look at
// each minute catches up after a resume or a clock change. Every commit to the
// book by any program (followed with SuiviDirect) brings a look at once.
//
// A book that cannot be read is said once on standard error and tried again
// at each minute until it can be.
class ServiceRappels : public QObject
{
    Q_OBJECT

public:
    ServiceRappels(QString cheminCarnet, const QString &dossierEtat, int avanceMinutes, Avertisseur *avertisseur,
                   QObject *parent = nullptr);

    // Reads what was reminded, opens the book and looks a first time.
    void demarrer();
    // Looks now: sends what is due, updates or closes what is shown, arms the
    // next look.
    void regarder();

    // The next reminder's moment as last seen; invalid when none is in sight.
    QDateTime prochain() const { return m_prochain; }
    bool carnetOuvert() const { return m_carnet.has_value(); }

signals:
    // A click on a reminder: the week that starts on its appointment's day.
    void semaineDemandee(const QDate &jour);

private:
    // What a shown notification stands for: one appointment, or a group of
    // late ones (the first of them in rendezVous, for a click).
    struct Affichee
    {
        RendezVous rendezVous;
        bool enRetard = false;
        std::vector<RappelDu> groupe;
    };

    bool ouvrirCarnet();
    void signalerCarnet(const QString &description);
    void envoyer(const std::vector<RappelDu> &dus);
    void noterAvantEnvoi(const std::vector<RappelDu> &rappels);
    void signalerEtat(const QString &raison);
    void envoyerUn(const RappelDu &rappel);
    void envoyerGroupe(const std::vector<RappelDu> &rappels);
    void noterEnvoi(quint32 id, const std::vector<RappelDu> &rappels, bool groupe);
    void suivreAffichees();
    void suivreGroupe(quint32 id);
    void remplacer(quint32 id, const QString &resume, const QString &corps);
    // A body as the service reads it.
    QString corpsLu(const QString &corps) const;
    quint32 afficheePour(const QString &uid) const;
    void armer(const QDateTime &maintenant);
    void surAction(quint32 id, const QString &action);
    void reporter(quint32 id, int minutes);
    void envoyerReports(const QStringList &dus);

    QString m_chemin;
    int m_avance;
    Avertisseur *m_avertisseur;
    EtatRappels m_etat;
    std::optional<CarnetRappels> m_carnet;
    std::optional<SuiviDirect::Retenue> m_retenue;  // on m_carnet's live follow
    QString m_erreurDite;
    QHash<quint32, Affichee> m_affichees;
    QSet<QString> m_enVol;       // sent, not yet answered: never sent twice
    QDateTime m_prochain;
    QTimer m_minuterie;
};
