// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/comptesynchro.h"

#include "synchro/dossierprive.h"
#include "synchro/proprietesdav.h"
#include "synchro/trousseau.h"
#include "store/dossieretat.h"
#include "store/erreur.h"
#include "store/fichierentier.h"

#include <QCoreApplication>
#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

Erreur refus(const QString &raison)
{
    // Only builds the error; the caller must write throw in front of it.
    return Erreur(CompteSynchro::Refus, raison);
}

// A string as vdirsyncer's configuration reads one (JSON).
QString chaine(const QString &texte)
{
    QString s = QStringLiteral("\"");
    for (const QChar c : texte) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            s += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            s += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            s += c;
    }
    return s + QLatin1Char('"');
}

QString liste(const QStringList &elements)
{
    // Each element is quoted on its own, so a comma inside one does not split it: a and b,c give
    // ["a", "b,c"].
    QStringList chaines;
    for (const QString &e : elements)
        chaines << chaine(e);
    return QLatin1Char('[') + chaines.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A book's path in a comment line of the configuration: a newline or a
// carriage return in it would start a section of its own.
QString commentaire(const QString &texte)
{
    // One question mark for each control character, so the path keeps its length and stays on its
    // line.
    QString s;
    for (const QChar c : texte)
        s += c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u'?') : c;
    return s;
}

QString fichierCompte(const QString &dossier)
{
    // Takes the folder as an argument because carnetsRelies() also opens the files of other books.
    return QDir(dossier).filePath(QStringLiteral("compte.ini"));
}

} // namespace

QString CompteSynchro::programmeXolIcal()
{
    // The xol-ical beside the running program goes before one found in the PATH, so both come from
    // the same place. The result is empty when neither exists.
    const QString voisin = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("xol-ical"));
    if (QFileInfo(voisin).isExecutable())
        return voisin;
    return QStandardPaths::findExecutable(QStringLiteral("xol-ical"));
}

QString CompteSynchro::commandeXolIcal()
{
    const QString programme = programmeXolIcal();
    // Never empty: the bare name is left to be found when the command is run, so the configuration
    // can be written in any case.
    return programme.isEmpty() ? QStringLiteral("xol-ical") : programme;
}

CompteSynchro::CompteSynchro(const QString &carnet)
    : m_carnet(QFileInfo(carnet).absoluteFilePath())
{
    // The first 16 of the 40 hexadecimal digits of the path's SHA-1. It names the folders and the
    // password's entry, so a book that is moved or renamed has another identity and is no longer
    // connected. The path is made absolute but links are not followed: a book opened through a
    // link counts as another one.
    m_id = QString::fromLatin1(
        QCryptographicHash::hash(m_carnet.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString CompteSynchro::dossierConfiguration() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("xol/synchro/") + m_id);
}

QString CompteSynchro::configurationVdirsyncer() const
{
    return QDir(dossierConfiguration()).filePath(QStringLiteral("vdirsyncer.conf"));
}

QString CompteSynchro::dossierDonnees() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("xol/synchro/") + m_id);
}

QString CompteSynchro::dossierEtat() const
{
    return QDir(dossierEtatXol()).filePath(QStringLiteral("synchro/") + m_id);
}

void CompteSynchro::deplacerEtat() const
{
    // Where an earlier Xol kept them, beside the copies of the appointments.
    const QDir ancien(dossierDonnees());
    const QDir nouveau(dossierEtat());
    // Each item moves only when the old place has it and the new one does not, so this can run
    // again after a partial move and never replaces newer state.
    for (const QString &nom : {QStringLiteral("etat"), QStringLiteral("derniere.ini")}) {
        if (!ancien.exists(nom) || nouveau.exists(nom))
            continue;
        if (!DossierPrive::creer(nouveau.path()))
            throw refus(QStringLiteral("impossible de créer « %1 ».").arg(nouveau.path()));
        if (!QDir().rename(ancien.filePath(nom), nouveau.filePath(nom)))
            throw refus(QStringLiteral("impossible de déplacer « %1 » vers « %2 ».")
                            .arg(ancien.filePath(nom), nouveau.filePath(nom)));
    }
    // The lock is not carried over, only removed from the old place.
    QFile::remove(ancien.filePath(QStringLiteral("verrou")));
}

QString CompteSynchro::vdir() const
{
    // Reads the saved settings, so it names the right folder only once the configuration has been
    // written.
    return vdirDe(reglages());
}

QString CompteSynchro::vdirDe(const Reglages &r) const
{
    // A shared calendar is synced alone (no discovery): its own folder.
    return QDir(dossierDonnees()).filePath(r.partage() ? QStringLiteral("partage")
                                                       : QStringLiteral("agenda/") + r.collection);
}

QString CompteSynchro::collectionsDe(const Reglages &r)
{
    // With null, vdirsyncer pairs the two storages as they are, without collections; otherwise the
    // list holds the one chosen name, as in ["perso"].
    return r.partage() ? QStringLiteral("null") : liste(QStringList{r.collection});
}

QUrl CompteSynchro::adresseGardee() const
{
    const Reglages r = reglages();
    if (r.partage())
        return QUrl(r.url).resolved(QUrl(r.collection));
    // vdirsyncer writes this file under the status_path set in texteConfiguration(), and its name
    // comes from the pair's, xol. Before the first discovery it does not exist and the address is
    // empty.
    QFile collections(QDir(dossierEtat()).filePath(QStringLiteral("etat/xol.collections")));
    if (!collections.open(QIODevice::ReadOnly))
        return {};
    // Text that is not JSON gives an empty list, and so an empty address, without an error.
    const QJsonArray liste =
        QJsonDocument::fromJson(collections.readAll()).object().value(QStringLiteral("collections")).toArray();
    QUrl adresse;
    // Of the two sides of a collection only the server's has a url, the other being a folder; if
    // several have one, the last is kept.
    for (const QJsonValue &c : liste)
        for (const QJsonValue &cote : c.toArray().at(1).toArray())
            if (cote.toObject().contains(QStringLiteral("url")))
                adresse = QUrl(cote.toObject().value(QStringLiteral("url")).toString());
    return adresse;
}

bool CompteSynchro::memeOrigine(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QUrl CompteSynchro::adresseCollection() const
{
    const QUrl adresse = adresseGardee();
    // The caller gets an address only on the account's own server, so what it sends there,
    // password included, cannot go to another host.
    if (!adresse.isValid() || !memeOrigine(adresse, QUrl(reglages().url)))
        return {};
    return adresse;
}

void CompteSynchro::verifierAdresseGardee() const
{
    const QUrl gardee = adresseGardee();
    const QString compte = reglages().url;
    // No address kept yet is not a refusal: there is nothing to compare before the first
    // discovery.
    if (!gardee.isValid() || memeOrigine(gardee, QUrl(compte)))
        return;
    throw refus(QStringLiteral("l'agenda gardé pour ce carnet est à une autre adresse (%1) que son compte (%2) : rien "
                               "n'y est envoyé, ni le mot de passe ni les rendez-vous. Reliez le carnet à nouveau "
                               "(xol-ical compte --retirer, puis xol-ical compte ADRESSE UTILISATEUR).")
                    .arg(gardee.toString(QUrl::RemoveUserInfo), compte));
}

bool CompteSynchro::connecte() const
{
    // Both are needed: during a discovery the configuration is already written but with no
    // collection, and a connection cut short there must not count as made.
    return QFileInfo::exists(configurationVdirsyncer()) && !reglages().collection.isEmpty();
}

CompteSynchro::Reglages CompteSynchro::reglages() const
{
    // A missing file is no error: every text comes back empty and lectureSeule false. The values
    // are given by position, in the order of the fields of Reglages.
    const QSettings lus(fichierCompte(dossierConfiguration()), QSettings::IniFormat);
    return {lus.value(QStringLiteral("url")).toString(), lus.value(QStringLiteral("utilisateur")).toString(),
            lus.value(QStringLiteral("collection")).toString(), lus.value(QStringLiteral("certificat")).toString(),
            lus.value(QStringLiteral("lectureSeule")).toBool()};
}

void CompteSynchro::noterLectureSeule(bool lectureSeule) const
{
    Reglages r = reglages();
    // No file is rewritten when the server's answer has not changed.
    if (r.lectureSeule == lectureSeule)
        return;
    r.lectureSeule = lectureSeule;
    ecrireConfiguration(r, collectionsDe(r));
}

void CompteSynchro::verifierAdresse(const QString &texte)
{
    // Strict parsing refuses an address with characters that are not allowed instead of mending
    // it, so what is checked is what was typed.
    const QUrl url(texte, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw refus(QStringLiteral("« %1 » n'est pas une adresse de serveur (https://serveur/…).").arg(texte));
    if (!url.password().isEmpty() || !url.userName().isEmpty())
        throw refus(QStringLiteral("l'adresse ne doit contenir ni utilisateur ni mot de passe : le mot de passe est "
                                   "demandé à part et gardé dans le trousseau."));
    // The user and password test comes before this, as an https address returns at once.
    const QString schema = url.scheme().toLower();
    if (schema == QLatin1String("https"))
        return;
    if (schema != QLatin1String("http"))
        throw refus(QStringLiteral("« %1 » : seules les adresses https:// sont acceptées.").arg(texte));
    const QString hote = url.host();
    const QHostAddress adresse(hote);
    if (hote.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!adresse.isNull() && adresse.isLoopback()))
        return;
    throw refus(QStringLiteral("« %1 » : une adresse http:// n'est acceptée que vers cette machine (127.0.0.1, "
                               "localhost) ; vers %2, le mot de passe et les rendez-vous passeraient en clair sur le "
                               "réseau. Utilisez https://.")
                    .arg(texte, hote));
}

void CompteSynchro::mettreAJour() const
{
    const Reglages r = reglages();
    QFile ecrite(configurationVdirsyncer());
    // No configuration, no account: nothing is created for a book that is not connected.
    if (!ecrite.open(QIODevice::ReadOnly))
        return;
    const QString collections = collectionsDe(r);
    // The text depends on more than the settings, such as the paths of the programs, so it is made
    // again and compared as bytes. The file is written only when they differ.
    if (ecrite.readAll() != texteConfiguration(r, collections).toUtf8())
        ecrireConfiguration(r, collections);
}

QString CompteSynchro::texteConfiguration(const Reglages &r, const QString &collections) const
{
    const QString donnees = dossierDonnees();
    QString texte;
    texte += QStringLiteral("# Written by xol-ical compte for the book %1; removed by xol-ical compte --retirer.\n"
                            "# The password is kept in the desktop's Secret Service, never here.\n")
                 .arg(commentaire(m_carnet));
    texte += QStringLiteral("[general]\nstatus_path = %1\n\n")
                 .arg(chaine(QDir(dossierEtat()).filePath(QStringLiteral("etat")) + QLatin1Char('/')));
    texte += QStringLiteral("[pair xol]\na = \"xol_carnet\"\nb = \"xol_serveur\"\ncollections = %1\n").arg(collections);
    // Left out during the discovery, when no collection is chosen yet and vdirDe() has no folder
    // to name.
    if (!r.collection.isEmpty()) {
        // The server's version set aside for the next miroir, which adds it to the book as a conflict copy.
        texte += QStringLiteral("conflict_resolution = %1\n")
                     .arg(liste({QStringLiteral("command"), QCoreApplication::applicationFilePath(), QStringLiteral("conflit"),
                                 vdirDe(r)}));
    }
    // A calendar the server lets this user read only: nothing is ever sent
    // (the book keeps its own changes apart, xol-ical miroir sees to it).
    if (r.lectureSeule)
        texte += QStringLiteral("partial_sync = \"revert\"\n");
    // A shared calendar's path is its own folder. For the others it is the parent, agenda, to
    // which vdirsyncer adds the collection's name: perso is then kept in agenda/perso, the folder
    // vdirDe() gives.
    texte += QStringLiteral("\n[storage xol_carnet]\ntype = \"filesystem\"\npath = %1\nfileext = \".ics\"\n")
                 .arg(chaine((r.partage() ? vdirDe(r) : QDir(donnees).filePath(QStringLiteral("agenda")))
                             + QLatin1Char('/')));
    // For a shared calendar the address of the calendar itself; otherwise the account's, from
    // which vdirsyncer finds the collections.
    const QString adresse = r.partage() ? QUrl(r.url).resolved(QUrl(r.collection)).toString() : r.url;
    // The password is read by running this command, so only the command is written here. Every
    // value goes through chaine() or liste(), which keeps a quote in a user's name from ending the
    // string.
    texte += QStringLiteral("\n[storage xol_serveur]\ntype = \"caldav\"\nurl = %1\nusername = %2\npassword.fetch = %3\n")
                 .arg(chaine(adresse), chaine(r.utilisateur),
                      liste(QStringList{QStringLiteral("command")}
                            + Trousseau::commandeLecture(commandeXolIcal(), m_id)));
    if (!r.certificat.isEmpty())
        texte += QStringLiteral("verify = %1\n").arg(chaine(QFileInfo(r.certificat).absoluteFilePath()));
    // Appointments only: vdirsyncer then lists the calendar with a CalDAV
    // query instead of a WebDAV listing, which Radicale answers in a time
    // that grows as the square of the calendar's events (30 s at 10,000,
    // against 0.8 s for the query). A server's tasks and journal entries are
    // left there, untouched.
    texte += QStringLiteral("item_types = [\"VEVENT\"]\n");
    if (r.lectureSeule)
        texte += QStringLiteral("read_only = true\n");
    return texte;
}

void CompteSynchro::ecrireConfiguration(const Reglages &r, const QString &collections) const
{
    // Built before anything is touched on the disk.
    const QString texte = texteConfiguration(r, collections);
    if (!DossierPrive::creer(dossierConfiguration()))
        throw refus(QStringLiteral("impossible de créer « %1 ».").arg(dossierConfiguration()));
    FichierEntier fichier(configurationVdirsyncer());
    const QByteArray octets = texte.toUtf8();
    // A short write counts as a failure too, and the settings below are then left as they were.
    if (!fichier.ouvrir() || fichier.write(octets) != octets.size() || !fichier.valider())
        throw refus(QStringLiteral("impossible d'écrire « %1 » : %2").arg(configurationVdirsyncer(), fichier.raison()));
    QSettings compte(fichierCompte(dossierConfiguration()), QSettings::IniFormat);
    // The book's path is kept as well, because the folder's name is a hash from which it cannot be
    // found again; carnetsRelies() reads it here.
    compte.setValue(QStringLiteral("carnet"), m_carnet);
    compte.setValue(QStringLiteral("url"), r.url);
    compte.setValue(QStringLiteral("utilisateur"), r.utilisateur);
    compte.setValue(QStringLiteral("collection"), r.collection);
    // Made absolute, since a later sync may start from another folder.
    compte.setValue(QStringLiteral("certificat"),
                    r.certificat.isEmpty() ? QString() : QFileInfo(r.certificat).absoluteFilePath());
    compte.setValue(QStringLiteral("lectureSeule"), r.lectureSeule);
    // Writes now, so that a failure shows in status() and is thrown instead of passing unseen when
    // the object is destroyed.
    compte.sync();
    if (compte.status() != QSettings::NoError)
        throw refus(QStringLiteral("impossible d'écrire « %1 ».").arg(compte.fileName()));
}

void CompteSynchro::connecter(const Reglages &donnes, const QByteArray &motDePasse,
                              const std::function<QString(const QList<Vdirsyncer::Collection> &)> &choisir)
{
    // Stays outside the try: a refusal because the book is already connected must not reach
    // defaire(), which would erase that working account.
    verifierDemande(donnes);
    Reglages r = donnes;
    // A calendar another account shares: its address, or its path, on the
    // account's own server.
    r.collection = cheminPartage(r);
    if (!r.partage())
        essayerAdresse(r, motDePasse);
    // Asked again and not joined to the test above, because essayerAdresse() may have found that
    // the address is a calendar and filled in the collection.
    if (r.partage()) {
        // Brought to one form, the absolute path with a final slash: /u/agenda becomes /u/agenda/.
        // The bare root is refused, as it names no calendar.
        QString chemin = QUrl(r.url).resolved(QUrl(r.collection)).path();
        if (!chemin.endsWith(QLatin1Char('/')))
            chemin += QLatin1Char('/');
        if (chemin == QLatin1String("/"))
            throw refus(QStringLiteral("« %1 » n'est pas le chemin d'un agenda.").arg(r.collection));
        r.collection = chemin;
    }
    try {
        // Stored before any run of vdirsyncer, whose configuration fetches the password from
        // there. The text returned is the reason of a failure, empty when all went well.
        const QString rangement = Trousseau::ranger(m_id, QStringLiteral("Xol : %1 sur %2").arg(r.utilisateur, r.url),
                                                    motDePasse);
        if (!rangement.isEmpty())
            throw refus(rangement);
        if (r.partage()) {
            // Asked of the server itself: there, with these rights.
            verifierPartage(r, motDePasse);
            // After the check, which sets lectureSeule: the configuration depends on it.
            ecrireConfiguration(r, collectionsDe(r));
        } else {
            // Has written a configuration for the discovery, which the next call replaces.
            r.collection = collectionChoisie(r, choisir);
            // The chosen one alone.
            ecrireConfiguration(r, liste(QStringList{r.collection}));
        }
        preparerVdir();
    } catch (...) {
        // Whatever failed, the password and the folders go, so that the next attempt starts from
        // nothing; the first error is the one the caller sees.
        defaire();
        throw;
    }
}

void CompteSynchro::verifierDemande(const Reglages &donnes) const
{
    // These checks only read: nothing is stored or sent to the server before all have passed.
    verifierAdresse(donnes.url);
    if (donnes.utilisateur.isEmpty())
        throw refus(QStringLiteral("il faut un nom d'utilisateur."));
    if (!donnes.certificat.isEmpty() && !QFileInfo(donnes.certificat).isReadable())
        throw refus(QStringLiteral("le certificat « %1 » est illisible.").arg(donnes.certificat));
    if (connecte())
        throw refus(QStringLiteral("ce carnet est déjà relié à %1 ; xol-ical compte --retirer d'abord.")
                        .arg(reglages().url));
    const QString indisponible = Trousseau::indisponible();
    if (!indisponible.isEmpty())
        throw refus(indisponible);
}

QString CompteSynchro::cheminPartage(const Reglages &r)
{
    // A name or a path is returned as it is; only a full address is compared with the account's.
    if (!r.collection.startsWith(QLatin1String("http://")) && !r.collection.startsWith(QLatin1String("https://")))
        return r.collection;
    const QUrl adresse(r.collection, QUrl::StrictMode);
    const QUrl compte(r.url);
    if (!adresse.isValid() || adresse.scheme() != compte.scheme() || adresse.host() != compte.host()
        || adresse.port() != compte.port())
        throw refus(QStringLiteral("l'agenda « %1 » n'est pas sur le serveur du compte (%2).").arg(r.collection, r.url));
    if (!adresse.userName().isEmpty() || !adresse.password().isEmpty())
        throw refus(QStringLiteral("l'adresse ne doit contenir ni utilisateur ni mot de passe : le mot de passe est "
                                   "demandé à part et gardé dans le trousseau."));
    // Only the path is kept, so that later it is always resolved against the account's own
    // address.
    return adresse.path();
}

QString CompteSynchro::collectionChoisie(const Reglages &r,
                                         const std::function<QString(const QList<Vdirsyncer::Collection> &)> &choisir) const
{
    // Every collection of the account, listed by the discovery.
    Reglages decouverte = r;
    // Emptied in a copy: r keeps the name asked for, which is compared with the list further down.
    decouverte.collection.clear();
    // Side b of the pair is the server, so this asks for whatever collections it has.
    ecrireConfiguration(decouverte, QStringLiteral("[\"from b\"]"));
    const Vdirsyncer::Sortie decouvertes =
        Vdirsyncer::lancer(configurationVdirsyncer(), {QStringLiteral("discover")}, LimiteMs);
    const QList<Vdirsyncer::Collection> collections =
        Vdirsyncer::collections(decouvertes.texte, QStringLiteral("xol_serveur"));
    // The list decides, not the outcome of the run: a discovery that ended badly but named
    // collections is still used. Its reason is looked for only when there are none.
    if (collections.isEmpty()) {
        QString raison;
        if (decouvertes.issue != Vdirsyncer::Sortie::Faite)
            Vdirsyncer::lireEchec(decouvertes.texte, raison);
        throw refus(raison.isEmpty() ? QStringLiteral("aucun agenda sur ce compte.") : raison);
    }
    QString choisie = r.collection;
    // With no name given, a single calendar is taken without asking. With several, choisir picks;
    // no choisir, or an empty answer, ends in the refusal.
    if (choisie.isEmpty()) {
        choisie = collections.size() == 1 ? collections.first().nom : (choisir ? choisir(collections) : QString());
        if (choisie.isEmpty())
            throw refus(QStringLiteral("plusieurs agendas sur ce compte : choisissez-en un avec --collection."));
    }
    // A name given by the user has not been checked until here, so it is compared with what the
    // server really has.
    const bool existe = std::any_of(collections.cbegin(), collections.cend(),
                                    [&choisie](const Vdirsyncer::Collection &c) { return c.nom == choisie; });
    if (!existe) {
        QStringList noms;
        for (const auto &c : collections)
            noms << c.nom;
        throw refus(QStringLiteral("pas d'agenda « %1 » sur ce compte (il y a : %2).")
                        .arg(choisie, noms.join(QStringLiteral(", "))));
    }
    return choisie;
}

void CompteSynchro::preparerVdir() const
{
    // Its folder made here so that nothing is asked.
    if (!DossierPrive::creer(dossierDonnees()) || !QDir().mkpath(vdir()))
        throw refus(QStringLiteral("impossible de créer « %1 ».").arg(vdir()));
    // Its cache of collections made without listing the calendar:
    // vdirsyncer's listing is a depth-1 PROPFIND of every event,
    // which Radicale answers in a time that grows as the square of
    // the calendar (40 s at 10,000 events, against 0.15 s).
    const Vdirsyncer::Sortie fin = Vdirsyncer::lancer(
        configurationVdirsyncer(), {QStringLiteral("discover"), QStringLiteral("--no-list")}, LimiteMs);
    // Here the outcome does count, unlike in collectionChoisie(): without this step the first sync
    // would have no cache of collections.
    if (fin.issue != Vdirsyncer::Sortie::Faite)
        throw refus(fin.raison);
}

void CompteSynchro::essayerAdresse(Reglages &r, const QByteArray &motDePasse) const
{
    // One request of Xol's own first: a wrong password is then one failed
    // login in the server's log (vdirsyncer's discovery makes several, and a
    // server that counts them locks the person out).
    const ProprietesDav p = ProprietesDav::demander(QUrl(r.url), r.utilisateur, motDePasse, r.certificat, LimiteMs);
    // Only a refused login stops here. Any other failure is left to the discovery, which gives its
    // own reason.
    if (p.statut == 401)
        throw refus(QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe."));
    // The address of a calendar itself, as a user copies it from a web
    // calendar: connected as a calendar by its path, its rights read.
    if (p.lue() && p.calendrier && r.collection.isEmpty())
        r.collection = QUrl(r.url).path();
}

void CompteSynchro::verifierPartage(Reglages &r, const QByteArray &motDePasse) const
{
    // The same address as the one texteConfiguration() writes, so the rights are read on the very
    // calendar that will be synced.
    const ProprietesDav p = ProprietesDav::demander(QUrl(r.url).resolved(QUrl(r.collection)), r.utilisateur, motDePasse,
                                                    r.certificat, LimiteMs);
    // 207 is the normal WebDAV answer to a request for properties. 0 means no answer was read, and
    // the reason is then told from the other fields: too long, a certificate refused, or a server
    // out of reach.
    switch (p.statut) {
    case 207:
        break;
    case 0:
        if (p.tropLong)
            throw refus(p.erreur);
        if (p.certificatRefuse)
            throw refus(QStringLiteral("le certificat du serveur n'est pas reconnu : s'il s'agit d'un serveur privé, "
                                       "donnez son autorité avec --certificat FICHIER.pem."));
        throw refus(QStringLiteral("le serveur est injoignable (%1).").arg(p.erreur));
    case 401:
        throw refus(QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe."));
    case 403:
        throw refus(QStringLiteral("le serveur refuse à %1 l'accès à l'agenda « %2 ».").arg(r.utilisateur, r.collection));
    case 404:
        throw refus(QStringLiteral("pas d'agenda « %1 » sur ce serveur.").arg(r.collection));
    default:
        throw refus(QStringLiteral("le serveur répond %1 pour l'agenda « %2 ».").arg(p.statut).arg(r.collection));
    }
    // A plain WebDAV folder also answers 207, so the answer alone does not prove that the path is
    // a calendar.
    if (!p.calendrier)
        throw refus(QStringLiteral("« %1 » n'est pas un agenda.").arg(r.collection));
    // Read-only only when the server states its rights and they leave out writing. A server that
    // says nothing of them is taken as writable.
    r.lectureSeule = p.ecriture.has_value() && !*p.ecriture;
}

void CompteSynchro::defaire() const
{
    // The password and the three folders all go by m_id, so the accounts of other books are not
    // touched.
    Trousseau::oublier(m_id);
    QDir(dossierConfiguration()).removeRecursively();
    QDir(dossierDonnees()).removeRecursively();
    QDir(dossierEtat()).removeRecursively();
}

void CompteSynchro::retirer()
{
    // A folder left without a finished connection can be removed too; only a book with neither is
    // refused.
    if (!connecte() && !QFileInfo::exists(dossierConfiguration()))
        throw refus(QStringLiteral("ce carnet n'est relié à aucun compte."));
    defaire();
}

QStringList CompteSynchro::carnetsRelies()
{
    QStringList carnets;
    const QDir racine(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("xol/synchro")));
    // The folders' names are hashes, so the book's path is read from each compte.ini. An entry
    // without one is passed over.
    for (const QString &id : racine.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString carnet =
            QSettings(fichierCompte(racine.filePath(id)), QSettings::IniFormat).value(QStringLiteral("carnet")).toString();
        // Goes back from the path to the identity, so a book is listed only if its own folder
        // holds a finished connection.
        if (!carnet.isEmpty() && CompteSynchro(carnet).connecte())
            carnets << carnet;
    }
    return carnets;
}

QString CompteSynchro::activerMinuterie(bool active)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return QStringLiteral("systemctl est introuvable");
    QProcess processus;
    // Errors come on the same channel as the rest, so the one read at the end finds what systemctl
    // complained of.
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.start(systemctl, {QStringLiteral("--user"), active ? QStringLiteral("enable") : QStringLiteral("disable"),
                                QStringLiteral("--now"), QStringLiteral("xol-synchro.timer")});
    // Also false when the program could not start. After kill() the second wait lets the process
    // end before the QProcess object is destroyed.
    if (!processus.waitForFinished(30000)) {
        processus.kill();
        processus.waitForFinished();
        return QStringLiteral("systemctl ne répond pas");
    }
    if (processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0)
        return {};
    // Only the first line is kept, as the text goes inside a one-sentence message.
    return raisonMinuterie(QString::fromUtf8(processus.readAll()).trimmed().section(QLatin1Char('\n'), 0, 0));
}

QString CompteSynchro::raisonMinuterie(const QString &dit)
{
    // systemctl speaks English; what it says, in French, with what to do.
    if (dit.contains(QLatin1String("does not exist")) || dit.contains(QLatin1String("not found"))
        || dit.contains(QLatin1String("No such file")))
        return QStringLiteral("le minuteur xol-synchro.timer n'est pas installé : il vient avec Xol installé (le "
                              "paquet xol, ou sudo cmake --install build)");
    // Known messages are found by a part of their text. One that is not known is quoted as it is
    // at the end, so nothing systemctl says is lost.
    if (dit.contains(QLatin1String("Failed to connect to bus")) || dit.contains(QLatin1String("$DBUS_SESSION_BUS"))
        || dit.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return QStringLiteral("le gestionnaire de la session (systemd --user) ne répond pas : ouvrez une session "
                              "graphique ordinaire, puis xol-ical compte à nouveau");
    return dit.isEmpty() ? QStringLiteral("systemctl --user a échoué")
                         : QStringLiteral("systemctl --user a échoué (« %1 »)").arg(dit);
}

QString CompteSynchro::description() const
{
    if (!connecte())
        return QStringLiteral("Le carnet « %1 » n'est relié à aucun compte de synchronisation.").arg(m_carnet);
    const Reglages r = reglages();
    // All the values go in one call to arg(), which replaces the markers in a single pass: a
    // book's path that contains %2 is then shown as it is, where chained calls would fill it in.
    return QStringLiteral("Le carnet « %1 » est relié à %2 (utilisateur %3, agenda « %4 »)%5.%6")
        .arg(m_carnet, r.url, r.utilisateur, r.collection,
             r.certificat.isEmpty() ? QString() : QStringLiteral(", certificat « %1 »").arg(r.certificat),
             r.lectureSeule ? QStringLiteral("\nCarnet en lecture seule sur le serveur.") : QString());
}
