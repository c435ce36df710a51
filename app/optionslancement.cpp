#include "app/optionslancement.h"

#include "rappels/echeancier.h"
#include "store/datetexte.h"

#include <cstdio>

OptionsLancement OptionsLancement::lire(const QStringList &arguments)
{
    OptionsLancement options;
    QString inconnue;
    const auto choisir = [&options](Carnet carnet, const QString &chemin = QString()) {
        if (options.carnet != DossierCourant)
            options.erreur = QStringLiteral("un seul carnet peut être ouvert à la fois");
        options.carnet = carnet;
        options.chemin = chemin;
    };
    for (int i = 1; i < arguments.size() && options.erreur.isEmpty(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.aide = true;
        } else if (argument == QLatin1String("--carnet-personnel")) {
            choisir(Personnel);
        } else if (argument == QLatin1String("--carnet")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                options.erreur = QStringLiteral("--carnet demande le chemin d'un carnet");
            else
                choisir(Chemin, arguments[++i]);
        } else if (argument.startsWith(QLatin1String("--carnet="))) {
            choisir(Chemin, argument.mid(9));
        } else if (argument == QLatin1String("--jour") || argument.startsWith(QLatin1String("--jour="))) {
            const bool colle = argument.size() > 6;
            const QString texte = colle ? argument.mid(7) : (i + 1 < arguments.size() ? arguments[++i] : QString());
            const std::optional<QDate> jour = LireDate(texte);
            if (jour && AnneeEnDeuxChiffres(jour->year()))
                options.jour = *jour;
            else
                options.erreur = QStringLiteral("--jour demande une date JJ/MM/AA");
        } else if (argument == QLatin1String("--imprimer") || argument.startsWith(QLatin1String("--imprimer="))) {
            options.sansFenetre = true;
            const bool colle = argument.size() > 10;
            options.imprimer = colle ? argument.mid(11) : (i + 1 < arguments.size() ? arguments[++i] : QString());
            // "--imprimer --jour ...": an option where the file's name was expected.
            if (options.imprimer.isEmpty() || (!colle && options.imprimer.startsWith(QLatin1Char('-'))))
                options.erreur = QStringLiteral("--imprimer demande le nom du fichier PDF à écrire");
        } else if (argument == QLatin1String("--rappels")) {
            options.rappels = true;
        } else if (argument == QLatin1String("--avance") || argument.startsWith(QLatin1String("--avance="))) {
            const QString texte = argument.size() > 8 ? argument.mid(9) : (i + 1 < arguments.size() ? arguments[++i] : QString());
            bool ok = false;
            options.avance = texte.toInt(&ok);
            if (!ok || options.avance < 0 || options.avance > Echeancier::AvanceMaximum)
                options.erreur = QStringLiteral("--avance demande un nombre de minutes de 0 à %1")
                                     .arg(Echeancier::AvanceMaximum);
        } else if (argument.startsWith(QLatin1String("--"))) {
            options.erreur = QStringLiteral("option inconnue : ") + argument;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // Perhaps one of Qt's own (-style, -platform...), which Qt takes
            // out before the second reading: the rest is read all the same.
            if (inconnue.isEmpty())
                inconnue = argument;
        } else {
            options.autres << argument;
        }
    }
    if (options.erreur.isEmpty() && options.avance >= 0 && !options.rappels)
        options.erreur = QStringLiteral("--avance ne va qu'avec --rappels");
    if (!options.erreur.isEmpty())
        return options;
    // What is left may belong to Qt (an option of its own and its value):
    // only its reading, once it has started, can tell.
    options.pourQt = !inconnue.isEmpty();
    if (options.pourQt)
        options.erreur = QStringLiteral("option inconnue : ") + inconnue;
    // The page goes to its file and the program ends: no calendar file to open.
    else if (!options.imprimer.isEmpty() && !options.autres.isEmpty())
        options.erreur = QStringLiteral("argument inattendu avec --imprimer : ") + options.autres.first();
    return options;
}

OptionsLancement OptionsLancement::lire(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return lire(arguments);
}

int OptionsLancement::refuser() const
{
    std::fprintf(stderr, "xol : %s\n\n%s", qPrintable(erreur), qPrintable(texteAide()));
    return 2;
}

QString OptionsLancement::texteAide()
{
    return QStringLiteral(
        "Usage : xol [--carnet-personnel | --carnet CHEMIN] [--jour JJ/MM/AA]\n"
        "        xol [--carnet-personnel | --carnet CHEMIN] --imprimer FICHIER.pdf [--jour JJ/MM/AA]\n"
        "        xol --rappels [--avance MINUTES] [--carnet-personnel | --carnet CHEMIN]\n"
        "Xol, carnet de rendez-vous : le semainier et la saisie des rendez-vous.\n"
        "\n"
        "  xol                      ouvre le carnet buro.mdb du dossier courant ;\n"
        "                           il n'est jamais créé.\n"
        "  xol --carnet-personnel   ouvre le carnet personnel, buro.mdb dans le dossier\n"
        "                           de données de Xol (~/.local/share/xol/) ; s'il\n"
        "                           n'existe pas, propose de le créer vide.\n"
        "  xol --carnet CHEMIN      ouvre le carnet CHEMIN ; il n'est jamais créé.\n"
        "  --jour JJ/MM/AA          le semainier s'ouvre sur la semaine qui commence\n"
        "                           ce jour-là.\n"
        "  --imprimer FICHIER.pdf   écrit la semaine (celle qui commence aujourd'hui,\n"
        "                           ou le jour de --jour) en PDF, page A4 à l'italienne,\n"
        "                           sans ouvrir de fenêtre, puis s'arrête.\n"
        "  --rappels                sans fenêtre : une notification avant chaque\n"
        "                           rendez-vous du carnet, tant que la session dure.\n"
        "  --avance MINUTES         avec --rappels : combien de minutes avant le\n"
        "                           rendez-vous (15 par défaut, 0 : à l'heure) ; la\n"
        "                           dernière valeur donnée est gardée.\n"
        "  xol --help               affiche cette aide.\n");
}
