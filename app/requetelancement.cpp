// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/requetelancement.h"

#include "app/invitation.h"
#include "app/optionslancement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// Carries a launch's request from one process to another: depuis makes a Demande from the options
// and the environment, appel turns it into a method name with arguments, and lire rebuilds a
// Demande from such a call. appel and lire mirror each other, so a change to a method name, an
// argument's position or a platform key has to be made on both sides. nomBus decides which
// launches meet, by giving each book its own bus name. Nothing is kept between calls.
const QString RequeteLancement::Identifiant = QStringLiteral("org.example.xol");
const QString RequeteLancement::Chemin = QStringLiteral("/org/example/xol");
const QString RequeteLancement::Interface = QStringLiteral("org.freedesktop.Application");
const QString RequeteLancement::ActionSemaine = QStringLiteral("semaine");

namespace {

const QString CleJeton = QStringLiteral("activation-token");
const QString CleDemarrage = QStringLiteral("desktop-startup-id");

// A book's path as every launch on it names it: links and "..", resolved;
// a book not there yet keeps its cleaned absolute path.
QString canonique(const QString &chemin)
{
    // canonicalFilePath() returns an empty string for a file that does not exist, hence the
    // fallback.
    const QFileInfo fichier(chemin);
    const QString resolu = fichier.canonicalFilePath();
    return resolu.isEmpty() ? QDir::cleanPath(fichier.absoluteFilePath()) : resolu;
}

// A refusal travels as an ordinary return value, so whoever receives a Demande has to look at
// genre before using its other fields.
RequeteLancement::Demande refus(const QString &raison)
{
    RequeteLancement::Demande demande;
    demande.genre = RequeteLancement::Refusee;
    demande.raison = raison;
    return demande;
}

} // namespace

QString RequeteLancement::nomBus(const QString &carnet, const QString &carnetPersonnel)
{
    const QString chemin = canonique(carnet);
    // Both sides are resolved first, so the personal book named with --carnet, or through a link,
    // gets the same plain name as --carnet-personnel.
    if (chemin == canonique(carnetPersonnel))
        return Identifiant;
    // A path holds characters a bus name does not allow; its hash in hexadecimal has only digits
    // and a to f. The "carnet_" prefix keeps this element from starting with a digit, also
    // forbidden. The whole is 15 + 8 + 64 = 87 characters, under the bus's limit of 255.
    return Identifiant + QStringLiteral(".carnet_")
           + QString::fromLatin1(QCryptographicHash::hash(chemin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

RequeteLancement::Demande RequeteLancement::depuis(const OptionsLancement &options,
                                                   const QProcessEnvironment &environnement)
{
    Demande demande;
    demande.jetonActivation = environnement.value(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    demande.idDemarrage = environnement.value(QStringLiteral("DESKTOP_STARTUP_ID"));
    // As the program opens them itself: the first argument, when it is a calendar file.
    if (!options.autres.isEmpty() && Invitation::estCalendrier(options.autres.first())) {
        // The calendar file wins over --jour: with both given, the day is not passed on. The path
        // is made absolute because the process that receives it may have another working
        // directory.
        demande.genre = Invitation;
        demande.fichier = QDir::cleanPath(QFileInfo(options.autres.first()).absoluteFilePath());
    } else if (options.jour.isValid()) {
        demande.genre = Semaine;
        demande.jour = options.jour;
    }
    return demande;
}

QVariantMap RequeteLancement::donneesPlateforme(const Demande &demande)
{
    QVariantMap donnees;
    // An empty token is left out; lireDonneesPlateforme reads a missing key back as an empty
    // string, so the round trip loses nothing.
    if (!demande.jetonActivation.isEmpty())
        donnees.insert(CleJeton, demande.jetonActivation);
    if (!demande.idDemarrage.isEmpty())
        donnees.insert(CleDemarrage, demande.idDemarrage);
    return donnees;
}

RequeteLancement::Appel RequeteLancement::appel(const Demande &demande)
{
    const QVariant donnees = donneesPlateforme(demande);
    switch (demande.genre) {
    case Invitation:
        return {QStringLiteral("Open"), {QStringList{QUrl::fromLocalFile(demande.fichier).toString()}, donnees}};
    case Semaine:
        // ISO: a four-digit year, never read back by the two-digit pivot.
        return {QStringLiteral("ActivateAction"),
                {ActionSemaine, QVariantList{demande.jour.toString(Qt::ISODate)}, donnees}};
    // Both end as a plain Activate with the platform data alone. Naming them instead of writing a
    // default lets a compiler that checks enum switches point out a new genre.
    case Montrer:
    case Refusee:
        break;
    }
    return {QStringLiteral("Activate"), {donnees}};
}

void RequeteLancement::lireDonneesPlateforme(const QVariant &valeur, Demande *demande)
{
    const QVariantMap donnees = valeur.toMap();
    demande->jetonActivation = donnees.value(CleJeton).toString();
    demande->idDemarrage = donnees.value(CleDemarrage).toString();
}

RequeteLancement::Demande RequeteLancement::lire(const QString &methode, const QVariantList &arguments)
{
    Demande demande;
    // Each branch tests the number of arguments before indexing them; a known method with the
    // wrong number ends in the last branch, as an unknown call.
    if (methode == QLatin1String("Activate") && arguments.size() == 1) {
        lireDonneesPlateforme(arguments[0], &demande);
    } else if (methode == QLatin1String("ActivateAction") && arguments.size() == 3) {
        const QVariantList parametre = arguments[1].toList();
        if (arguments[0].toString() != ActionSemaine)
            return refus(QStringLiteral("action inconnue : ") + arguments[0].toString());
        // No parameter, or more than one, becomes an empty text, which fails as a date and so gets
        // the same refusal as "28/03/2027".
        const QString texte = parametre.size() == 1 ? parametre[0].toString() : QString();
        const QDate jour = QDate::fromString(texte, QStringLiteral("yyyy-MM-dd"));
        if (!jour.isValid())
            return refus(QStringLiteral("l'action semaine demande un jour AAAA-MM-JJ"));
        demande.genre = Semaine;
        demande.jour = jour;
        lireDonneesPlateforme(arguments[2], &demande);
    } else if (methode == QLatin1String("Open") && arguments.size() == 2) {
        const QStringList adresses = arguments[0].toStringList();
        if (adresses.size() != 1)
            return refus(QStringLiteral("un seul fichier à la fois"));
        // A local file only: another scheme, or a host, would have the book read what it names.
        const QUrl adresse(adresses[0], QUrl::StrictMode);
        const bool locale = adresse.isLocalFile() && !adresse.hasQuery() && !adresse.hasFragment()
                            && (adresse.host().isEmpty() || adresse.host() == QLatin1String("localhost"));
        const QString chemin = locale ? adresse.path(QUrl::FullyDecoded) : QString();
        if (chemin.isEmpty() || !QDir::isAbsolutePath(chemin))
            return refus(QStringLiteral("pas un fichier local : ") + adresses[0]);
        // The same test as for a command-line argument, so both ways in accept the same endings.
        if (!Invitation::estCalendrier(chemin))
            return refus(QStringLiteral("pas un fichier de calendrier : ") + chemin);
        demande.genre = Invitation;
        demande.fichier = QDir::cleanPath(chemin);
        lireDonneesPlateforme(arguments[1], &demande);
    } else {
        return refus(QStringLiteral("appel inconnu : ") + methode);
    }
    return demande;
}
