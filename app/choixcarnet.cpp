// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/choixcarnet.h"

#include "app/fenetres.h"
#include "widgets/messages.h"
#include "app/optionslancement.h"
#include "store/creation.h"
#include "store/horloge.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Turns the command line's choice of book into a path for the windows. appliquer deals first with
// a missing personal book, through proposerCreation, then passes on what cheminNomme works out.
// The answer to that offer does not change the path: after "Non" or a failed creation the windows
// still get it.
QString ChoixCarnet::cheminPersonnel()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("buro.mdb"));
}

QString ChoixCarnet::cheminNomme(const OptionsLancement &options)
{
    switch (options.carnet) {
    case OptionsLancement::Chemin:
        // A relative path is fixed against the working directory now: "a.mdb" given in /tmp
        // becomes /tmp/a.mdb.
        return QDir::toNativeSeparators(QFileInfo(options.chemin).absoluteFilePath());
    case OptionsLancement::Personnel:
        return QDir::toNativeSeparators(cheminPersonnel());
    case OptionsLancement::DossierCourant:
        break;
    }
    return Fenetres::carnetDuDossierCourant();
}

void ChoixCarnet::appliquer(const OptionsLancement &options, Fenetres &fenetres)
{
    // The windows keep their own path; while it is empty, Fenetres::cheminCarnet works out the
    // working directory's at each call.
    if (options.carnet == OptionsLancement::DossierCourant)
        return;
    if (options.carnet == OptionsLancement::Personnel && !QFileInfo::exists(cheminPersonnel()))
        proposerCreation(cheminPersonnel());
    fenetres.definirCarnet(cheminNomme(options));
}

void ChoixCarnet::proposerCreation(const QString &chemin)
{
    const QString SautLigne = QStringLiteral("\r\n");
    const auto reponse = Messages::afficher(
        QStringLiteral("Votre carnet de rendez-vous « ") + QDir::toNativeSeparators(chemin)
            + QStringLiteral(" » n'existe pas encore.") + SautLigne
            + QStringLiteral("Créer un carnet vide à cet endroit ?"),
        QStringLiteral("QUESTION"), Messages::OuiNon);
    if (reponse != Messages::Oui)
        return;
    QString message;
    // The folder comes first, as the file needs it; if mkpath fails, creerCarnet is not tried.
    if (!QDir().mkpath(QFileInfo(chemin).absolutePath())
        || !creerCarnet(chemin, 0, Horloge::aujourdhui(), &message))
        // The planner's load then reports the missing book as usual.
        Messages::afficher(QStringLiteral("Le carnet n'a pas pu être créé : ") + message,
                           QStringLiteral("Erreur de création."));
}
