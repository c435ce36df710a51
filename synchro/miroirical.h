// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "synchro/bilanmiroir.h"
#include "synchro/carnetmiroir.h"
#include "synchro/decisionmiroir.h"
#include "synchro/dossiervdir.h"
#include "synchro/etatmiroir.h"
#include "ical/lectureical.h"
#include "store/connexion.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Keeps the book and a vdir folder (one .ics file an event, as vdirsyncer
// keeps it; a repeating event's file holds its rule and its occurrences
// changed alone, under one UID) in step both ways. The book remembers, per UID, what each side
// looked like at the last sync (the appointment's fingerprint, the file's name
// and its content's fingerprint): what changed since is told apart on each side.
// A side changed alone is carried to the other; when both changed, the book's
// version stays and the folder's is kept beside it as an appointment marked
// " (conflit)". Files it cannot read are never touched.
// What is done with each UID is DecisionMiroir::decider's answer alone; this
// class reads both sides for it, then does what it answers.
//
// Each file is written whole (a temporary file renamed) before the book's one
// transaction commits; a run cut anywhere leaves what a new run finishes
// without losing or doubling anything.
class MiroirIcal
{
public:
    MiroirIcal(std::shared_ptr<Connexion> connexion, QString dossier);

    // Throws Erreur (the book untouched; files already written are found
    // again by the next run).
    BilanMiroir synchroniser();

    // The server lets the user read the calendar and not write in it: the
    // book's own changes never reach the folder, and none is lost. A new
    // appointment stays in the book alone; a changed one takes the server's
    // version back and keeps the book's beside it, marked " (conflit)", in
    // the book alone; a deleted one comes back. Each is told once. Once the
    // server takes writes again, what the book kept alone goes to the folder.
    void lectureSeule(bool oui) { m_lectureSeule = oui; }

    // The folder was changed, since this book's last sync with it, by
    // vdirsyncer alone (the round's own, run between its two miroirs), which
    // removes a file when the server no longer has its event: a file gone is
    // then a deletion on the server even when none of the files noted is
    // left (the server's calendar emptied and given new events), and goes
    // from the book as any deletion does. Otherwise such a folder is taken
    // as emptied under the sync, and nothing is deleted.
    void apresVdirsyncer(bool oui) { m_apresVdirsyncer = oui; }

    // Called after each file written or removed, before the book commits: lets
    // a test cut the run there.
    void surFichier(std::function<void()> temoin) { m_coteDossier.surFichier(std::move(temoin)); }

    // vdirsyncer's conflict command: it gives the folder's version of an event
    // (notre) and the server's (leur), both changed since its last sync, and
    // takes back one. The server's is set aside in the folder's hidden
    // Dossier de côté, for the next sync to add to the book as a conflict
    // copy; then both files hold the folder's (the book's) version. Throws
    // Erreur (nothing changed) when a file cannot be read or written.
    static void mettreDeCote(const QString &dossier, const QString &notre, const QString &leur);
    static const QString DossierDeCote;

    // The report of a sync, in French, one line a fact.
    static QString rapport(const BilanMiroir &bilan);

    // What ends the title of the folder's version of a conflict.
    static const QString SuffixeConflit;

private:
    struct Version {
        EvenementMiroir evenement;  // as the book holds it (texts cut to the window's limits)
        QByteArray empreinte;
    };
    // A file changed since the last sync, read.
    struct Lu {
        Version version;
        EvenementMiroir brut;  // as the file gives it
        QStringList coupures;
    };
    struct Fichier {
        QString nom;
        QByteArray empreinte;   // of the file's bytes
        std::shared_ptr<const Lu> lu;  // none: unchanged since the last sync, not read
    };

    void lireDossier();
    void lireFichier(const QString &nom, const QByteArray &contenu, const QByteArray &signature);
    bool inchange(const QString &uid, const QByteArray &empreinteCarnet) const;
    // What the book, the folder and the last sync say of the UID, for DecisionMiroir.
    DecisionMiroir::Cotes cotes(const QString &uid) const;
    // Decides, then does it.
    void accorder(const QString &uid);
    void versDossier(const QString &uid, DecisionMiroir::Geste geste, const Fichier &fichier);
    void versCarnet(const QString &uid, DecisionMiroir::Geste geste, const Fichier &fichier);
    void remettreDansDossier(const QString &uid);
    void lireDeCote();
    void ajouterCopie(const QString &uid, const QByteArray &empreinte, const EvenementMiroir &brut,
                      const QString &quoi);
    void viderDeCote();
    void conflit(const QString &uid, const QByteArray &empreinteCarnet, const Fichier &fichier);
    void revenirMarque(const QString &uid, const Fichier &fichier, const QString &quoi);
    // The server takes no writes from the book: the book's change is kept in it alone.
    void garderIci(const QString &uid);
    void rendreServeur(const QString &uid, const Fichier &fichier, bool garderCopie);
    // The folder's version of a file, read now when it was not.
    std::shared_ptr<const Lu> lire(const Fichier &fichier);
    // A conflict copy's UID, from the other version: a run cut half-way and
    // run again finds the same copy instead of making a second one.
    static QString uidCopie(const QString &uid, const QByteArray &empreinte);

    QByteArray ecrireFichier(const QString &nom, const EvenementMiroir &e);
    void ecrireCarnet(const EvenementMiroir &e, bool existe);
    // The state of the pair, the file's signature as it is now.
    void noter(const QString &uid, const QByteArray &empreinteRendezVous, const QString &nom,
               const QByteArray &empreinteFichier);
    void marquer(EvenementMiroir &e) const;
    void marquer(RendezVousIcal &r) const;
    Version versionDe(const EvenementMiroir &e) const;

    std::shared_ptr<Connexion> m_connexion;
    CarnetMiroir m_coteCarnet;
    DossierVdir m_coteDossier;
    EtatMiroir m_etat;
    BilanMiroir m_bilan;
    QHash<QString, QByteArray> m_carnet;  // each dated appointment's fingerprint, by UID
    QSet<QString> m_sansDate;             // UIDs of appointments without a day
    QHash<QString, Fichier> m_fichiers;   // by UID
    QSet<QString> m_bloques;              // UIDs left as they are this time
    QStringList m_deCote;                 // server versions set aside, taken in by this run
    bool m_lectureSeule = false;
    bool m_apresVdirsyncer = false;
};
