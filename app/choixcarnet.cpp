#include "app/choixcarnet.h"

#include "app/fenetres.h"
#include "widgets/messages.h"
#include "app/optionslancement.h"
#include "store/creation.h"
#include "store/horloge.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ChoixCarnet::cheminPersonnel()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("buro.mdb"));
}

void ChoixCarnet::appliquer(const OptionsLancement &options, Fenetres &fenetres)
{
    switch (options.carnet) {
    case OptionsLancement::DossierCourant:
        break;
    case OptionsLancement::Chemin:
        fenetres.definirCarnet(QDir::toNativeSeparators(QFileInfo(options.chemin).absoluteFilePath()));
        break;
    case OptionsLancement::Personnel: {
        const QString chemin = cheminPersonnel();
        if (!QFileInfo::exists(chemin))
            proposerCreation(chemin);
        fenetres.definirCarnet(QDir::toNativeSeparators(chemin));
        break;
    }
    }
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
    if (!QDir().mkpath(QFileInfo(chemin).absolutePath())
        || !creerCarnet(chemin, 0, Horloge::aujourdhui(), &message))
        // The planner's load then reports the missing book as usual.
        Messages::afficher(QStringLiteral("Le carnet n'a pas pu être créé : ") + message,
                           QStringLiteral("Erreur de création."));
}
