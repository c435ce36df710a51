// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/servicerappels.h"

#include "rappels/avertisseur.h"
#include "rappels/textesrappel.h"
#include "store/connexion.h"
#include "store/suividirect.h"

#include <algorithm>
#include <cstdio>

// Watches one book and shows its reminders, with a look (regarder) as the single path: a timer, a
// change in the book or a service becoming ready all lead to it. A look opens the book if needed,
// plans with Echeancier, updates what is shown, sends what is due and arms the timer again. Keys
// pass through m_enVol while an answer is awaited, and m_affichees holds the shown notifications
// by id. m_etat remembers across restarts what was reminded.
ServiceRappels::ServiceRappels(QString cheminCarnet, const QString &dossierEtat, int avanceMinutes,
                               Avertisseur *avertisseur, QObject *parent)
    : QObject(parent), m_chemin(std::move(cheminCarnet)), m_avance(avanceMinutes), m_avertisseur(avertisseur),
      m_etat(dossierEtat, m_chemin)
{
    // Precise: a coarse timer may wake early and take a second wake-up to reach the minute.
    m_minuterie.setSingleShot(true);
    m_minuterie.setTimerType(Qt::PreciseTimer);
    connect(&m_minuterie, &QTimer::timeout, this, &ServiceRappels::regarder);
    connect(m_avertisseur, &Avertisseur::pretChange, this, [this](bool pret) {
        if (pret)
            regarder();
    });
    connect(m_avertisseur, &Avertisseur::actionDemandee, this, &ServiceRappels::surAction);
    connect(m_avertisseur, &Avertisseur::fermee, this, [this](quint32 id) { m_affichees.remove(id); });
}

void ServiceRappels::demarrer()
{
    // Loaded before the first look, which would otherwise remind again and overwrite the saved
    // keys. If the service has not answered by that look, the reminders stay due and pretChange
    // brings another.
    m_etat.charger();
    m_avertisseur->demarrer();
    regarder();
}

// Does nothing while a book is open; after an error, each look tries again. The signals are queued
// because a look may drop m_carnet, and its hold on the connection, which must not happen while
// that connection is emitting.
bool ServiceRappels::ouvrirCarnet()
{
    if (m_carnet)
        return true;
    try {
        auto connexion = Connexion::ouvrir(m_chemin);
        m_carnet.emplace(connexion);
        // Every commit of another program brings a look.
        connect(connexion.get(), &Connexion::changementExterne, this, &ServiceRappels::regarder,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        // Another file at the book's path: its appointments, not the old one's.
        connect(connexion.get(), &Connexion::carnetRemplace, this, &ServiceRappels::regarder,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        m_retenue.emplace(connexion->suivi());
        // After a good opening, the same error is news again.
        m_erreurDite.clear();
        return true;
    } catch (const Erreur &erreur) {
        signalerCarnet(erreur.description());
        return false;
    }
}

void ServiceRappels::signalerCarnet(const QString &description)
{
    // The hold taken from the connection's follow goes before the book. With m_carnet empty, the
    // next look reopens it.
    m_retenue.reset();
    m_carnet.reset();
    // Looks come at least every minute: an error that lasts is printed once, not at each of them.
    if (description == m_erreurDite)
        return;
    m_erreurDite = description;
    std::fprintf(stderr, "xol --rappels : %s Les rappels attendent que le carnet soit lisible.\n",
                 qPrintable(description));
    std::fflush(stderr);
}

void ServiceRappels::regarder()
{
    const QDateTime maintenant = QDateTime::currentDateTime();
    if (ouvrirCarnet()) {
        try {
            // A book replaced at its path is opened there (a timer's look
            // may come before the follow's notice).
            m_carnet->connexion().verifierAutresProgrammes();
            m_carnet->connexion().verifierPresence();
            const auto [debut, fin] = Echeancier::fenetre(maintenant, m_avance);
            m_etat.oublierAvant(debut.date().addDays(-1));
            const PlanRappels plan =
                Echeancier::calculer(m_carnet->autour(debut, fin), m_avance, m_etat.rappeles(), maintenant);
            const Echeancier::Reports reports = Echeancier::reportsDus(m_etat.reportes(), maintenant);
            m_prochain = plan.prochain;
            if (reports.prochain.isValid() && (!m_prochain.isValid() || reports.prochain < m_prochain))
                m_prochain = reports.prochain;
            suivreAffichees();
            envoyer(plan.dus);
            envoyerReports(reports.dus);
        } catch (const Erreur &erreur) {
            signalerCarnet(erreur.description());
        }
    }
    armer(maintenant);
}

void ServiceRappels::armer(const QDateTime &maintenant)
{
    // The next minute of the wall clock, or the next reminder if it comes first.
    const QTime heure = maintenant.time();
    // At 09:30:42.250 this leaves 17750 ms. The delay counts from the start of the look, so the
    // wake-up falls after the minute by the time the look took.
    qint64 delai = 60000 - (heure.second() * 1000 + heure.msec());
    // Without an open book, m_prochain may be left from an earlier plan and is ignored.
    if (m_prochain.isValid() && m_carnet)
        delai = std::min(delai, std::max<qint64>(0, maintenant.msecsTo(m_prochain)));
    m_minuterie.start(int(delai));
}

void ServiceRappels::envoyer(const std::vector<RappelDu> &dus)
{
    if (!m_avertisseur->pret())
        return;  // kept due: sent when a service answers, late if need be
    std::vector<RappelDu> retards;
    for (const RappelDu &rappel : dus) {
        if (m_enVol.contains(Echeancier::cle(rappel.rendezVous)))
            continue;
        // Late reminders wait until all are counted: three go out one by one, four become a single
        // notification. Those on time leave at once.
        if (rappel.enRetard)
            retards.push_back(rappel);
        else
            envoyerUn(rappel);
    }
    if (int(retards.size()) > Echeancier::RetardsSepares) {
        envoyerGroupe(retards);
    } else {
        for (const RappelDu &rappel : retards)
            envoyerUn(rappel);
    }
}

// Noted as reminded before it is sent: a process stopped while the service
// answers must not send it again at its next start.
void ServiceRappels::noterAvantEnvoi(const std::vector<RappelDu> &rappels)
{
    QStringList cles;
    for (const RappelDu &rappel : rappels) {
        cles << Echeancier::cle(rappel.rendezVous);
        m_enVol.insert(cles.last());
    }
    // A failed write is reported but does not hold back the reminder: the keys are in memory, and
    // only a restart could repeat it.
    QString raison;
    if (!m_etat.ajouter(cles, &raison))
        signalerEtat(raison);
}

void ServiceRappels::signalerEtat(const QString &raison)
{
    std::fprintf(stderr, "xol --rappels : l'état des rappels n'a pas pu être écrit (%s) : %s\n",
                 qPrintable(m_etat.fichier()), qPrintable(raison));
    std::fflush(stderr);
}

void ServiceRappels::envoyerUn(const RappelDu &rappel)
{
    // A notification already shown for this UID is replaced in place; otherwise afficheePour gives
    // 0, a new one.
    const Avertisseur::Notification notification{TextesRappel::resume(rappel.rendezVous),
                                                 corpsLu(TextesRappel::corps(rappel.rendezVous, rappel.enRetard)),
                                                 afficheePour(rappel.rendezVous.uid)};
    // Must precede envoyer, which may answer at once: noterEnvoi would then run first, and the
    // keys noted afterwards would stay in flight.
    noterAvantEnvoi({rappel});
    m_avertisseur->envoyer(notification, [this, rappels = std::vector<RappelDu>{rappel}](quint32 id) {
        noterEnvoi(id, rappels, false);
    });
}

void ServiceRappels::envoyerGroupe(const std::vector<RappelDu> &rappels)
{
    // The callback keeps its own copy of the list, since the answer can come after the caller's
    // vector is gone.
    noterAvantEnvoi(rappels);
    m_avertisseur->envoyer({TextesRappel::resumeGroupe(rappels), corpsLu(TextesRappel::corpsGroupe(rappels)), 0},
                            [this, rappels](quint32 id) { noterEnvoi(id, rappels, true); });
}

// The end of each send, shown or not. Id 0 takes the keys back out of the saved state, so a later
// look finds them due while they are under 12 hours late.
void ServiceRappels::noterEnvoi(quint32 id, const std::vector<RappelDu> &rappels, bool groupe)
{
    QStringList nonMontres;
    for (const RappelDu &rappel : rappels) {
        const QString cle = Echeancier::cle(rappel.rendezVous);
        m_enVol.remove(cle);
        if (id == 0)
            nonMontres << cle;  // not shown: still due
    }
    QString raison;
    if (!m_etat.retirer(nonMontres, &raison))
        signalerEtat(raison);
    // An empty groupe marks a single reminder, and the other methods rely on it. For a group, the
    // first appointment stands for all when the notification is clicked.
    if (id != 0 && !rappels.empty())
        m_affichees.insert(id, {rappels.front().rendezVous, rappels.front().enRetard,
                                groupe ? rappels : std::vector<RappelDu>{}});
}

// The book's texts are plain: a '<' or '&' in them is no markup.
QString ServiceRappels::corpsLu(const QString &corps) const
{
    return m_avertisseur->balisage() ? corps.toHtmlEscaped() : corps;
}

quint32 ServiceRappels::afficheePour(const QString &uid) const
{
    // Groups are passed over: replacing one would wipe out the other appointments it lists.
    for (auto it = m_affichees.cbegin(); it != m_affichees.cend(); ++it)
        if (it->groupe.empty() && it->rendezVous.uid == uid)
            return it.key();
    return 0;
}

void ServiceRappels::suivreAffichees()
{
    // Changes are not lost meanwhile: the comparison is with the record last shown, so the first
    // look with a ready service finds them.
    if (!m_avertisseur->pret())
        return;
    // A shown reminder follows its appointment: closed when it is deleted,
    // rewritten in place when it changes.
    const QList<quint32> ids = m_affichees.keys();
    // The loop runs over a copy of the ids, because entries are removed or moved to another id
    // along the way.
    for (quint32 id : ids) {
        if (!m_affichees[id].groupe.empty()) {
            suivreGroupe(id);
            continue;
        }
        Affichee &affichee = m_affichees[id];
        const std::optional<RendezVous> actuel = m_carnet->parUid(affichee.rendezVous.uid);
        if (!actuel) {
            m_avertisseur->fermer(id);
            // The service's own closing signal may follow; removing an absent id does no harm.
            m_affichees.remove(id);
        } else if (!(*actuel == affichee.rendezVous)) {
            // Stored before sending: an immediate answer may move the entry to another id, after
            // which this reference must not be used. It also keeps the next look from seeing the
            // same change again.
            affichee.rendezVous = *actuel;
            remplacer(id, TextesRappel::resume(*actuel), TextesRappel::corps(*actuel, affichee.enRetard));
        }
    }
}

void ServiceRappels::suivreGroupe(quint32 id)
{
    // A group lists what is left of its appointments, as they are now.
    Affichee &affichee = m_affichees[id];
    std::vector<RappelDu> restants;
    bool change = false;
    // Each reminder is a copy, so the stored group stays as shown until the changes are known.
    for (RappelDu rappel : affichee.groupe) {
        const std::optional<RendezVous> actuel = m_carnet->parUid(rappel.rendezVous.uid);
        if (!actuel) {
            change = true;
            continue;
        }
        if (!(*actuel == rappel.rendezVous)) {
            rappel.rendezVous = *actuel;
            change = true;
        }
        restants.push_back(rappel);
    }
    // A group reduced to one appointment remains a group; only an empty one is closed.
    if (restants.empty()) {
        m_avertisseur->fermer(id);
        m_affichees.remove(id);
    } else if (change) {
        affichee.groupe = restants;
        // Kept in step with the list, so that a click opens the week of an appointment still in
        // it.
        affichee.rendezVous = restants.front().rendezVous;
        remplacer(id, TextesRappel::resumeGroupe(restants), TextesRappel::corpsGroupe(restants));
    }
}

void ServiceRappels::remplacer(quint32 id, const QString &resume, const QString &corps)
{
    // The entry may have been closed before the answer comes, hence the contains test. An answer
    // of 0, or the same id, leaves the table as it is.
    m_avertisseur->envoyer({resume, corpsLu(corps), id}, [this, id](quint32 nouveau) {
        // A server that no longer knew it shows it anew, under another id.
        if (nouveau != 0 && nouveau != id && m_affichees.contains(id))
            m_affichees.insert(nouveau, m_affichees.take(id));
    });
}

void ServiceRappels::surAction(quint32 id, const QString &action)
{
    const auto it = m_affichees.constFind(id);
    if (it == m_affichees.cend())
        return;
    if (action == QLatin1String("default"))
        emit semaineDemandee(it->rendezVous.jour);
    else if (const int minutes = Avertisseur::minutesDuReport(action))
        reporter(id, minutes);
}

// Snoozed: each appointment the notification stands for comes back once,
// that many minutes from now, also after a restart (kept in the state file
// before the notification goes).
void ServiceRappels::reporter(quint32 id, int minutes)
{
    const Affichee affichee = m_affichees.take(id);
    const QDateTime quand = QDateTime::currentDateTime().addSecs(qint64(minutes) * 60);
    std::vector<RendezVous> rendezVous{affichee.rendezVous};
    if (!affichee.groupe.empty()) {
        rendezVous.clear();
        for (const RappelDu &rappel : affichee.groupe)
            rendezVous.push_back(rappel.rendezVous);
    }
    for (const RendezVous &r : rendezVous) {
        QString raison;
        if (!m_etat.reporter(Echeancier::cle(r), quand, &raison))
            signalerEtat(raison);
    }
    m_avertisseur->fermer(id);
    regarder();
}

// A snoozed reminder due now comes back on its own, once; one whose
// appointment was deleted or moved (the moved one has its own reminder) is
// forgotten.
void ServiceRappels::envoyerReports(const QStringList &dus)
{
    if (!m_avertisseur->pret())
        return;  // kept: sent when a service answers
    for (const QString &cle : dus) {
        if (m_enVol.contains(cle))
            continue;
        const QDateTime quand = m_etat.reportes().value(cle);
        const std::optional<RendezVous> actuel = m_carnet->parUid(cle.section(QLatin1Char('\t'), 0, 0));
        // Forgotten before it is sent: a process stopped while the service
        // answers does not send it again.
        QString raison;
        if (!m_etat.oublierReport(cle, &raison))
            signalerEtat(raison);
        if (!actuel || Echeancier::cle(*actuel) != cle)
            continue;
        m_enVol.insert(cle);
        const Avertisseur::Notification notification{TextesRappel::resume(*actuel),
                                                     corpsLu(TextesRappel::corps(*actuel, false)),
                                                     afficheePour(actuel->uid)};
        m_avertisseur->envoyer(notification, [this, cle, quand, rendezVous = *actuel](quint32 id) {
            m_enVol.remove(cle);
            QString raison;
            if (id == 0 && !m_etat.reporter(cle, quand, &raison))  // not shown: still due
                signalerEtat(raison);
            if (id != 0)
                m_affichees.insert(id, {rendezVous, false, {}});
        });
    }
}
