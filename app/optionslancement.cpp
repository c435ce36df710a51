// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/optionslancement.h"

#include "rappels/echeancier.h"
#include "store/datetexte.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

const QCommandLineOption OptionAide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
const QCommandLineOption OptionPersonnel(QStringLiteral("carnet-personnel"));
const QCommandLineOption OptionCarnet(QStringLiteral("carnet"), QString(), QStringLiteral("CHEMIN"));
const QCommandLineOption OptionJour(QStringLiteral("jour"), QString(), QStringLiteral("JJ/MM/AA"));
const QCommandLineOption OptionImprimer(QStringLiteral("imprimer"), QString(), QStringLiteral("FICHIER.pdf"));
const QCommandLineOption OptionRappels(QStringLiteral("rappels"));
const QCommandLineOption OptionService(QStringLiteral("gapplication-service"));
const QCommandLineOption OptionAvance(QStringLiteral("avance"), QString(), QStringLiteral("MINUTES"));

// The command line in one description: each way of starting xol or option,
// as --help shows it (its left column, then its lines), and the option it is
// (none for xol alone).
struct Description {
    const QCommandLineOption *option;
    const char *gauche;
    const char *aide;  // lines, '\n' between them
};

const Description Descriptions[] = {
    {nullptr, "xol", "ouvre le carnet buro.mdb du dossier courant ;\nil n'est jamais créé."},
    {&OptionPersonnel, "xol --carnet-personnel",
     "ouvre le carnet personnel, buro.mdb dans le dossier\n"
     "de données de Xol (~/.local/share/xol/) ; s'il\n"
     "n'existe pas, propose de le créer vide."},
    {&OptionCarnet, "xol --carnet CHEMIN", "ouvre le carnet CHEMIN ; il n'est jamais créé."},
    {&OptionJour, "--jour JJ/MM/AA", "le semainier s'ouvre sur la semaine qui commence\n"
                                     "ce jour-là ; aussi JJ/MM/AAAA ou AAAA-MM-JJ\n(2027-03-28)."},
    {&OptionImprimer, "--imprimer FICHIER.pdf",
     "écrit la semaine (celle qui commence aujourd'hui,\n"
     "ou le jour de --jour) en PDF, page A4 à l'italienne,\n"
     "sans ouvrir de fenêtre, puis s'arrête."},
    {&OptionRappels, "--rappels", "sans fenêtre : une notification avant chaque\nrendez-vous du carnet, tant que la session dure."},
    {&OptionAvance, "--avance MINUTES",
     "avec --rappels : combien de minutes avant le\n"
     "rendez-vous (15 par défaut, 0 : à l'heure) ; la\n"
     "dernière valeur donnée est gardée."},
    {&OptionService, "--gapplication-service",
     "lancé par le bus de session (activation D-Bus) :\n"
     "attend la demande du bureau, sans fenêtre avant elle."},
    {&OptionAide, "xol --help", "affiche cette aide."},
};

// What a misused option with a value is told, by its name.
QString erreurValeur(const QString &nom)
{
    if (nom == QLatin1String("carnet"))
        return QStringLiteral("--carnet demande le chemin d'un carnet");
    if (nom == QLatin1String("jour"))
        return QStringLiteral("--jour demande une date JJ/MM/AA, JJ/MM/AAAA ou AAAA-MM-JJ");
    if (nom == QLatin1String("imprimer"))
        return QStringLiteral("--imprimer demande le nom du fichier PDF à écrire");
    return QStringLiteral("--avance demande un nombre de minutes de 0 à %1").arg(Echeancier::AvanceMaximum);
}

// Whether an argument was written as this long option, alone or with "=".
bool ecrite(const QStringList &arguments, const QString &nom, bool avecValeurCollee = true)
{
    const QString longue = QStringLiteral("--") + nom;
    for (const QString &argument : arguments.mid(1))
        if (argument == longue || (avecValeurCollee && argument.startsWith(longue + QLatin1Char('='))))
            return true;
    return false;
}

// The day of --jour. A four-digit year is the day itself, also past the
// years the planner shows (which then says so, as for a day picked there); a
// printed week is one of those years.
bool lireJour(const QString &texte, bool imprime, QDate *jour)
{
    const std::optional<QDate> lu = LireJourCommande(texte);
    if (!lu || (imprime && !AnneeEnDeuxChiffres(lu->year())))
        return false;
    *jour = *lu;
    return true;
}

// The first error is the one told.
void signaler(OptionsLancement &options, const QString &erreur)
{
    if (options.erreur.isEmpty())
        options.erreur = erreur;
}

void lireCarnet(const QCommandLineParser &lecteur, OptionsLancement &options)
{
    const QStringList carnets = lecteur.values(OptionCarnet);
    if (lecteur.isSet(OptionPersonnel))
        options.carnet = OptionsLancement::Personnel;
    if (carnets.isEmpty())
        return;
    if (lecteur.isSet(OptionPersonnel) || carnets.size() > 1)
        signaler(options, QStringLiteral("un seul carnet peut être ouvert à la fois"));
    options.carnet = OptionsLancement::Chemin;
    options.chemin = carnets.last();
    if (options.chemin.isEmpty())
        signaler(options, erreurValeur(QStringLiteral("carnet")));
}

// --jour, and --imprimer with the file it writes.
void lireSemaine(const QCommandLineParser &lecteur, const QStringList &arguments, OptionsLancement &options)
{
    const bool imprime = lecteur.isSet(OptionImprimer) || ecrite(arguments, QStringLiteral("imprimer"));
    if (lecteur.isSet(OptionJour) && !lireJour(lecteur.value(OptionJour), imprime, &options.jour))
        signaler(options, erreurValeur(QStringLiteral("jour")));
    if (!imprime)
        return;
    options.sansFenetre = true;
    options.imprimer = lecteur.value(OptionImprimer);
    // "--imprimer --jour ...": an option where the file's name was expected.
    if (options.imprimer.isEmpty()
        || (options.imprimer.startsWith(QLatin1Char('-')) && ecrite(arguments, QStringLiteral("imprimer"), false)))
        signaler(options, erreurValeur(QStringLiteral("imprimer")));
}

void lireRappels(const QCommandLineParser &lecteur, OptionsLancement &options)
{
    options.rappels = lecteur.isSet(OptionRappels);
    if (!lecteur.isSet(OptionAvance))
        return;
    bool ok = false;
    options.avance = lecteur.value(OptionAvance).toInt(&ok);
    if (!ok || options.avance < 0 || options.avance > Echeancier::AvanceMaximum)
        signaler(options, erreurValeur(QStringLiteral("avance")));
}

// A long option that is none of these is a mistake; a one-dash word may
// be one of Qt's own (-style, -platform...), which Qt takes out before
// the second reading: the first of those is returned.
QString lireInconnues(const QCommandLineParser &lecteur, const QStringList &arguments, OptionsLancement &options)
{
    QString inconnue;
    for (const QString &nom : lecteur.unknownOptionNames()) {
        if (ecrite(arguments, nom))
            signaler(options, QStringLiteral("option inconnue : --") + nom);
        else if (inconnue.isEmpty())
            inconnue = QLatin1Char('-') + nom;
    }
    return inconnue;
}

// What no single option tells: options that go only together, and what
// is left of the command line.
void conclure(OptionsLancement &options, const QString &inconnue)
{
    if (options.erreur.isEmpty() && options.avance >= 0 && !options.rappels)
        options.erreur = QStringLiteral("--avance ne va qu'avec --rappels");
    if (!options.erreur.isEmpty())
        return;
    // What is left may belong to Qt (an option of its own and its value):
    // only its reading, once it has started, can tell.
    options.pourQt = !inconnue.isEmpty();
    if (options.pourQt)
        options.erreur = QStringLiteral("option inconnue : ") + inconnue;
    // The page goes to its file and the program ends: no calendar file to open.
    else if (!options.imprimer.isEmpty() && !options.autres.isEmpty())
        options.erreur = QStringLiteral("argument inattendu avec --imprimer : ") + options.autres.first();
}

} // namespace

OptionsLancement OptionsLancement::lire(const QStringList &arguments)
{
    OptionsLancement options;
    QCommandLineParser lecteur;
    // "-style" is one word, as Qt writes its own options.
    lecteur.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Description &d : Descriptions)
        if (d.option)
            lecteur.addOption(*d.option);
    const bool lu = lecteur.parse(arguments);
    // The only failure that is no unknown option: the last one given without its value.
    if (!lu && lecteur.unknownOptionNames().isEmpty())
        signaler(options, erreurValeur(arguments.last().section(QLatin1Char('-'), -1)));

    options.aide = lecteur.isSet(OptionAide);
    lireCarnet(lecteur, options);
    lireSemaine(lecteur, arguments, options);
    lireRappels(lecteur, options);
    options.service = lecteur.isSet(OptionService);
    options.autres = lecteur.positionalArguments();
    conclure(options, lireInconnues(lecteur, arguments, options));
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
    const QString retrait(27, QLatin1Char(' '));
    QString aide = QStringLiteral(
        "Usage : xol [--carnet-personnel | --carnet CHEMIN] [--jour JJ/MM/AA]\n"
        "        xol [--carnet-personnel | --carnet CHEMIN] --imprimer FICHIER.pdf [--jour JJ/MM/AA]\n"
        "        xol --rappels [--avance MINUTES] [--carnet-personnel | --carnet CHEMIN]\n"
        "Xol, carnet de rendez-vous : le semainier et la saisie des rendez-vous.\n"
        "\n");
    for (const Description &d : Descriptions) {
        QString ligne = QStringLiteral("  ") + QString::fromUtf8(d.gauche).leftJustified(retrait.size() - 2)
                        + QString::fromUtf8(d.aide);
        aide += ligne.replace(QLatin1Char('\n'), QLatin1Char('\n') + retrait) + QLatin1Char('\n');
    }
    return aide + QStringLiteral("\nLogiciel libre sous licence GNU GPL, version 3 ou ultérieure (GPL-3.0-or-later).\n");
}
