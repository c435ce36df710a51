// SPDX-License-Identifier: GPL-3.0-or-later
// xol-ical: the appointments of a book in and out as iCalendar (RFC 5545).
//   xol-ical exporter FICHIER.ics [--du JJ/MM/AA] [--au JJ/MM/AA]
//   xol-ical importer FICHIER.ics
//   xol-ical miroir DOSSIER
//   xol-ical conflit DOSSIER NOTRE LEUR   (vdirsyncer's conflict command)
//   xol-ical archives
//   xol-ical restaurer [ARCHIVE]
//   xol-ical chercher TEXTE...
//   xol-ical compte [URL UTILISATEUR] [--collection NOM] [--certificat FICHIER.pem]
//                   [--mot-de-passe-entree] [--retirer]
//   xol-ical synchroniser
//   xol-ical mot-de-passe ID              (vdirsyncer's password command)
//   xol-ical agendas [--ajouter|--modifier|--retirer NOM ...]
// on buro.mdb in the working folder, or the book given with --carnet CHEMIN.
// It never creates a book and never changes the file it imports.
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "ical/exportical.h"
#include "ical/importical.h"
#include "synchro/miroirical.h"
#include "store/datetexte.h"
#include "store/fichierentier.h"
#include "store/horloge.h"
#include "store/plagehoraire.h"
#include "store/recherche.h"
#include "tools/xolical.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace XolIcal {

namespace {

// One verb of the command line: its usage line, its description for --help,
// how many arguments it takes, and what runs it.
struct Verbe {
    const char *nom;
    // Null for a verb that vdirsyncer runs, not a person: texteAide then leaves it out of the
    // usage lines but still prints its description.
    const char *usage;  // after "xol-ical "
    const char *aide;   // lines of the description, '\n' between them
    // Both bounds are inclusive and lireCommande checks them before executer runs, so a verb may
    // index c.arguments up to its minimum without testing the size.
    int minimum;
    int maximum;        // -1: any number
    bool dates;         // takes --du and --au
    // The value returned becomes the exit code of the process. A verb may also throw Erreur, which
    // main turns into a message and code 1.
    int (*executer)(const Contexte &);
};

// The options, with their description for --help.
struct DescriptionOption {
    QCommandLineOption option;
    const char *aide;
};

// The left margin of the help, 13 spaces. aideDe derives the width of the name column from it, so
// changing the string moves both together.
const QString Retrait = QStringLiteral("             ");

// Lays out one entry of the help. The name is padded to 11 and follows two spaces, so the text
// starts at column 13, like its continuation lines. "importer" (8 letters) shares its line with
// the text; "synchroniser" (12) does not fit, and its text starts on the next line.
QString aideDe(const QString &nom, const char *texte)
{
    // A name as long as the margin goes on a line of its own.
    const QString tete = nom.size() < Retrait.size() - 2 ? nom.leftJustified(Retrait.size() - 2)
                                                         : nom + QLatin1Char('\n');
    QString aide = QStringLiteral("  ") + tete + QString::fromUtf8(texte);
    // The replacement comes after the name and the text are joined, so the line break added after
    // a long name is indented like those of the text. The final line break is added afterwards and
    // gets no margin.
    return aide.replace(QLatin1Char('\n'), QLatin1Char('\n') + Retrait) + QLatin1Char('\n');
}

// Compares canonical paths, so a relative path, an absolute one and a symbolic link to the same
// file are equal. Both files must exist: Qt gives an empty canonical path for a missing file, and
// two missing files would otherwise pass for the same one.
bool memeFichier(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Checks the destination, opens the book, then streams the calendar to standard output or to a
// file. Code 1 means that nothing usable was written; errors raised by the book or the export go
// up to main as Erreur.
int exporter(const Contexte &c)
{
    const QString &carnet = c.carnet, &fichier = c.arguments[0];
    const QDate &du = c.du, &au = c.au;
    // The book itself named as the output would be overwritten by the calendar.
    if (fichier != QLatin1String("-") && memeFichier(fichier, carnet)) {
        ecrireErreur(QStringLiteral("« %1 » est le carnet lui-même : rien n'est écrit.").arg(fichier));
        return 1;
    }
    // The book is opened before the output: if this throws, the destination has not been touched
    // yet.
    ExportIcal exportation(Connexion::ouvrir(carnet));
    int ecrits = 0;
    if (fichier == QLatin1String("-")) {
        QFile sortie;
        if (!sortie.open(stdout, QIODevice::WriteOnly)) {
            ecrireErreur(QStringLiteral("sortie standard : %1").arg(sortie.errorString()));
            return 1;
        }
        // A limit that was not given on the command line arrives here as a null QDate, in both
        // branches.
        ecrits = exportation.exporter(sortie, du, au);
    } else {
        // Written beside and renamed at the end: a failed export leaves no
        // half file. A named pipe is another program reading: written as a stream.
        FichierEntier sortie(fichier, FichierEntier::Flux::Permis);
        if (!sortie.ouvrir()) {
            ecrireErreur(QStringLiteral("impossible d'écrire « %1 » : %2").arg(fichier, sortie.raison()));
            return 1;
        }
        ecrits = exportation.exporter(sortie, du, au);
        // The file takes its final name only here. If the export throws, this line is not reached
        // and the destination keeps its former content. The count is announced only after this has
        // succeeded.
        if (!sortie.valider()) {
            ecrireErreur(QStringLiteral("impossible d'écrire « %1 » : %2").arg(fichier, sortie.raison()));
            return 1;
        }
    }
    QString bilan = QStringLiteral("%1 rendez-vous exporté(s).").arg(ecrits);
    if (exportation.sansDate() > 0)
        bilan += QStringLiteral(" %1 rendez-vous sans date ne le sont pas : un événement a besoin d'un jour.")
                     .arg(exportation.sansDate());
    // The summary goes to standard error even for a file, because with "-" standard output carries
    // the calendar itself and one more line would corrupt it.
    std::fprintf(stderr, "%s\n", bilan.toUtf8().constData());
    return 0;
}

int importer(const Contexte &c)
{
    // Today's date is taken once from Horloge and handed over, so the whole import works with a
    // single day even if it runs past midnight.
    ImportIcal importation(Connexion::ouvrir(c.carnet), Horloge::aujourdhui());
    const BilanImport bilan = importation.importer(c.arguments[0]);
    std::printf("%s\n", ImportIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

int miroir(const Contexte &c)
{
    // The folder argument exists for certain: the table asks for exactly one.
    MiroirIcal synchro(Connexion::ouvrir(c.carnet), c.arguments[0]);
    const BilanMiroir bilan = synchro.synchroniser();
    std::printf("%s\n", MiroirIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

// One archive a line: moment, what it deleted, its book, how many, its name;
// those of every book, or (restaurer --liste) of the book named alone.
int listerArchives(const QString &carnet)
{
    const QString dossier = ArchivePurge::dossier();
    // An empty path stands for every book. restaurer --liste passes an absolute path, whatever
    // form --carnet had.
    const auto liste = carnet.isEmpty() ? ArchivesPurges::lister(dossier) : ArchivesPurges::duCarnet(dossier, carnet);
    // An empty list is not a failure: the notice goes to standard error, standard output stays
    // empty for a script, and the code is still 0.
    if (liste.isEmpty())
        std::fprintf(stderr, "Aucune archive%s dans %s.\n",
                     carnet.isEmpty() ? "" : qPrintable(QStringLiteral(" de ") + carnet), qPrintable(dossier));
    for (const ArchivesPurges::Archive &a : liste)
        std::printf("%s\t%s\t%s\t%d rendez-vous\t%s\n",
                    a.moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toUtf8().constData(),
                    a.purge.toUtf8().constData(), a.carnet.toUtf8().constData(), a.nombre,
                    QFileInfo(a.chemin).fileName().toUtf8().constData());
    return 0;
}

// The context is ignored, so --carnet does not narrow this list; restaurer --liste does that.
int archives(const Contexte &)
{
    return listerArchives({});
}

// Picks the archive, compares the book it came from with the one opened, and only then writes.
// Each refusal comes before ArchivesPurges::restaurer, so the appointments are untouched when it
// returns 1 or 2.
int restaurer(const Contexte &c)
{
    // The table allows one argument for restaurer, so --liste followed by an archive passes
    // lireCommande and has to be refused here. The list is made without opening the book.
    if (c.liste)
        return c.arguments.isEmpty() ? listerArchives(QFileInfo(c.carnet).absoluteFilePath())
                                     : usage(QStringLiteral("restaurer --liste ne prend pas d'archive."));
    // value(0) gives an empty string when there is no argument, and that selects the newest
    // archive below.
    const QString nom = c.arguments.value(0);
    auto connexion = Connexion::ouvrir(c.carnet);
    QString archive;
    if (nom.isEmpty()) {
        // The newest archive taken from this book.
        for (const ArchivesPurges::Archive &a : ArchivesPurges::lister(ArchivePurge::dossier())) {
            // The first match wins, so this relies on lister giving the newest first. memeFichier
            // needs both files to exist: an archive whose book has since been moved is not picked
            // by default and has to be named.
            if (memeFichier(a.carnet, connexion->chemin())) {
                archive = a.chemin;
                break;
            }
        }
        if (archive.isEmpty()) {
            ecrireErreur(QStringLiteral("aucune archive de ce carnet dans %1.").arg(ArchivePurge::dossier()));
            return 1;
        }
    } else {
        // A name of the list, or a path.
        const QString dansLeDossier = QDir(ArchivePurge::dossier()).filePath(nom);
        // A bare name found in the archive folder wins over a file of that name in the working
        // folder. With a slash, or when the folder has no such name, the argument is taken as a
        // path: "./x" always means the working folder.
        archive = !nom.contains(QLatin1Char('/')) && QFileInfo::exists(dansLeDossier) ? dansLeDossier : nom;
    }
    // Another book's appointments go into this one only when it is named.
    const QString origine = ArchivesPurges::lire(archive).carnet;
    // An archive that records no book counts as belonging to this one. The second comparison is
    // for a recorded path that memeFichier cannot resolve because the file is gone: equal absolute
    // paths still mean the same book.
    const bool autreCarnet = !origine.isEmpty() && !memeFichier(origine, connexion->chemin())
                             && QFileInfo(origine).absoluteFilePath() != connexion->chemin();
    // What counts is that --carnet was written, not its value: naming even the default buro.mdb is
    // the consent to mix two books.
    if (autreCarnet && !c.carnetNomme) {
        ecrireErreur(QStringLiteral("l'archive « %1 » vient du carnet « %2 », pas de « %3 » : rien n'est restauré. "
                                    "Pour la restaurer dans ce carnet-ci, nommez-le : xol-ical --carnet %3 restaurer %1")
                         .arg(QFileInfo(archive).fileName(), origine, connexion->chemin()));
        return 1;
    }
    const ArchivesPurges::Bilan bilan = ArchivesPurges::restaurer(*connexion, archive);
    if (autreCarnet)
        std::printf("Archive du carnet « %s », restaurée dans « %s ».\n", origine.toUtf8().constData(),
                    connexion->chemin().toUtf8().constData());
    std::printf("%s : %s\n", QFileInfo(archive).fileName().toUtf8().constData(),
                ArchivesPurges::rapport(bilan).toUtf8().constData());
    return 0;
}

// One field of a line of results: its tabs and line breaks would cut the line.
QByteArray champ(const QString &texte)
{
    // Works on a copy, one character for one, so the length does not change: a tab becomes one
    // space and "\r\n" becomes two.
    QString t = texte;
    for (QChar &c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return t.toUtf8();
}

int chercher(const Contexte &c)
{
    // The words are joined by spaces, so chercher jean dupont and chercher "jean dupont" are the
    // same search.
    const QString texte = c.arguments.join(QLatin1Char(' '));
    Recherche recherche(Connexion::ouvrir(c.carnet));
    qint64 nombre = 0;
    // Each result is printed as it is found and none are kept, so a large book does not have to
    // fit in memory; only the count survives the loop.
    recherche.parcourir(texte, [&nombre](const Trouvaille &t) {
        ++nombre;
        const RendezVous &r = t.rendezVous;
        // An appointment without a valid day prints an empty first field, so the line still has
        // its four columns.
        const QByteArray jour = r.jour.isValid() ? r.jour.toString(QStringLiteral("dd/MM/yy")).toUtf8() : QByteArray();
        const QByteArray plage = PlageHoraire(r.jour, r.heure, r.duree).toUtf8();
        std::printf("%s\t%s\t%s\t%s\n", jour.constData(), plage.constData(), champ(r.libelle).constData(),
                    champ(r.lieu).constData());
    });
    std::fflush(stdout);
    // Code 1 without any message means that nothing matched. A failure also ends in code 1, but
    // main writes its reason on standard error.
    return nombre > 0 ? 0 : 1;
}

// Opens no book: contexte.carnet is not used. The order of the arguments is the folder, our
// version, then theirs, and the table guarantees all three.
int conflit(const Contexte &c)
{
    MiroirIcal::mettreDeCote(c.arguments[0], c.arguments[1], c.arguments[2]);
    return 0;
}

// The order of the table is the order of the help. The first entry also matters: lireCommande
// passes Verbes[0] to mauvaisNombre to get the general message when no command was recognised, so
// a verb with a message of its own, or one that takes no argument, must not come first. agendas
// has no upper bound because its options reach it as plain arguments.
const Verbe Verbes[] = {
    {"exporter", "[--carnet CHEMIN] exporter FICHIER.ics [--du JJ/MM/AA] [--au JJ/MM/AA]",
     "écrit les rendez-vous du carnet (tous, ou ceux des jours du --du au --au,\n"
     "tous deux compris) dans FICHIER.ics ; « - » écrit sur la sortie standard.\n"
     "Les jours s'écrivent JJ/MM/AA, JJ/MM/AAAA ou AAAA-MM-JJ (2027-03-28).",
     1, 1, true, exporter},
    {"importer", "[--carnet CHEMIN] importer FICHIER.ics",
     "ajoute au carnet les événements de FICHIER.ics ; un événement dont l'UID\n"
     "est déjà dans le carnet met à jour ce rendez-vous. Tout ou rien : un fichier\n"
     "illisible n'écrit rien.",
     1, 1, false, importer},
    {"miroir", "[--carnet CHEMIN] miroir DOSSIER",
     "synchronise le carnet et DOSSIER (un fichier .ics par événement, comme\n"
     "vdirsyncer le tient), dans les deux sens, depuis la dernière synchronisation.\n"
     "Modifié des deux côtés : le carnet garde sa version et celle du dossier\n"
     "y est ajoutée sous un titre terminé par « (conflit) ». Rien n'est perdu.",
     1, 1, false, miroir},
    {"conflit", nullptr,
     "pour vdirsyncer (conflict_resolution = [\"command\", \"xol-ical\", \"conflit\",\n"
     "\"DOSSIER\"]) : met de côté la version du serveur, que le miroir suivant\n"
     "ajoute au carnet, et garde celle du dossier.",
     3, 3, false, conflit},
    {"archives", "archives",
     "liste les archives des suppressions (chaque purge de la fenêtre de saisie,\n"
     "chaque fiche ou série supprimée dans une fenêtre garde ce qu'elle supprime) :\n"
     "moment, suppression, carnet, nombre de rendez-vous et nom, de la plus\n"
     "récente à la plus ancienne.",
     0, 0, false, archives},
    {"restaurer", "[--carnet CHEMIN] restaurer [ARCHIVE | --liste]",
     "remet dans le carnet les rendez-vous d'ARCHIVE (un nom de la liste ou un\n"
     "chemin ; par défaut la plus récente archive de ce carnet). Un rendez-vous\n"
     "déjà dans le carnet, ou modifié depuis, y reste tel quel : restaurer deux\n"
     "fois n'ajoute rien. L'archive d'un autre carnet ne va que dans un carnet\n"
     "nommé par --carnet. --liste : les archives de ce carnet seul, comme\n"
     "archives les liste.",
     0, 1, false, restaurer},
    {"chercher", "[--carnet CHEMIN] chercher TEXTE...",
     "les rendez-vous dont chaque mot de TEXTE commence un mot du libellé, du\n"
     "lieu, du téléphone (aussi lu sans ses espaces) ou de la remarque, sans\n"
     "égard aux accents ni aux majuscules : un par ligne, date, début et fin\n"
     "(10:00–10:30), libellé et lieu séparés par des tabulations, dans l'ordre\n"
     "des dates. Code 1 quand rien ne correspond.",
     1, -1, false, chercher},
    {"compte", "[--carnet CHEMIN] compte [URL UTILISATEUR] [--collection NOM] [--certificat FICHIER.pem]\n"
               "                 [--mot-de-passe-entree] [--retirer]",
     "relie le carnet à un compte CalDAV (https://, ou http:// vers cette machine\n"
     "seulement) : le mot de passe est demandé (ou lu sur l'entrée standard avec\n"
     "--mot-de-passe-entree) et gardé dans le trousseau du bureau, jamais dans un\n"
     "fichier ; puis une première synchronisation. --collection : le nom d'un\n"
     "agenda du compte, ou le chemin (/secretaire/bureau/) ou l'adresse d'un\n"
     "agenda qu'un autre compte du serveur partage. Seul, dit le compte relié ;\n"
     "--retirer défait tout, sans toucher aux rendez-vous.",
     0, 2, false, compte},
    {"mot-de-passe", nullptr,
     "pour vdirsyncer (password.fetch = [\"command\", \"xol-ical\", \"mot-de-passe\",\n"
     "\"ID\"]) : écrit le mot de passe du compte ID, gardé dans le trousseau.",
     1, 1, false, motDePasse},
    {"synchroniser", "[--carnet CHEMIN] synchroniser [--tous]",
     "un tour de synchronisation avec le compte du carnet (miroir, vdirsyncer,\n"
     "miroir), un seul à la fois par carnet. Code 0 : fait ; 3 : serveur\n"
     "injoignable, rien n'est perdu, le tour suivant reprend ; 1 : autre échec.",
     0, 0, false, synchroniser},
    {"agendas", "[--carnet CHEMIN] agendas [--ajouter NOM | --modifier NOM | --retirer NOM] [...]",
     "sans option, liste les agendas du carnet : nom, couleur, durée, heures,\n"
     "compte, nombre de rendez-vous. --ajouter NOM [--couleur #RRGGBB] [--duree\n"
     "MINUTES] [--heures \"lu-ve 09:00-12:30 14:00-18:00; sa 09:00-12:00\"] ;\n"
     "--modifier NOM [--renommer NOUVEAU] [--couleur ...] [--duree ...] [--heures\n"
     "...] [--visible oui|non] ; --retirer NOM --vers AUTRE (ses rendez-vous y vont)\n"
     "ou --archiver (supprimés, gardés dans une archive que restaurer remet).\n"
     "Le dernier agenda du carnet reste.",
     0, -1, false, agendas},
};

// What a verb given too few or too many arguments is told.
QString mauvaisNombre(const Verbe &verbe)
{
    const QString nom = QString::fromLatin1(verbe.nom);
    // Tested before the names, so a verb without arguments needs no case of its own. For those
    // verbs the only possible mistake is one argument too many.
    if (verbe.maximum == 0)
        return QStringLiteral("%1 ne prend pas d'argument.").arg(nom);
    if (nom == QLatin1String("conflit"))
        return QStringLiteral("conflit demande le dossier et les deux fichiers en conflit.");
    // Its minimum is 0, so only too many arguments can lead here. For chercher below it is the
    // reverse: it has no maximum, so only a missing text can.
    if (nom == QLatin1String("restaurer"))
        return QStringLiteral("restaurer prend au plus une archive.");
    if (nom == QLatin1String("chercher"))
        return QStringLiteral("chercher demande un texte.");
    // Also the answer to a command line without a recognised verb, hence a text that names no verb
    // in particular.
    return QStringLiteral("il faut une commande (exporter, importer ou miroir) et un fichier ou un dossier.");
}

// These constants are used to register the options in main and to query them in the functions
// below. With a third argument the option takes a value; without it, it is a plain switch.
const QCommandLineOption OptionCarnet(QStringLiteral("carnet"), QString(), QStringLiteral("CHEMIN"));
const QCommandLineOption OptionDu(QStringLiteral("du"), QString(), QStringLiteral("JJ/MM/AA"));
const QCommandLineOption OptionAu(QStringLiteral("au"), QString(), QStringLiteral("JJ/MM/AA"));
// The last of the names is the one the help shows, so "help" has to stay after "h".
const QCommandLineOption OptionAide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
const QCommandLineOption OptionCollection(QStringLiteral("collection"), QString(), QStringLiteral("NOM"));
const QCommandLineOption OptionCertificat(QStringLiteral("certificat"), QString(), QStringLiteral("FICHIER.pem"));
const QCommandLineOption OptionEntree(QStringLiteral("mot-de-passe-entree"));
const QCommandLineOption OptionRetirer(QStringLiteral("retirer"));
const QCommandLineOption OptionTous(QStringLiteral("tous"));
const QCommandLineOption OptionListe(QStringLiteral("liste"));

// Holds copies of the options above, made when the program starts. Constants of one source file
// are initialised in the order they are written, so this table must stay below them. --du and --au
// are not here: the text of exporter describes them.
const DescriptionOption Options[] = {
    {OptionCarnet, "le carnet de rendez-vous (par défaut buro.mdb dans le dossier courant) ;\n"
                   "il doit exister."},
    {OptionCollection, "compte : l'agenda du serveur à synchroniser, quand le compte en a plusieurs."},
    {OptionCertificat, "compte : l'autorité (CA) du certificat d'un serveur privé."},
    {OptionEntree, "compte : lit le mot de passe sur l'entrée standard (pour un script)."},
    {OptionRetirer, "compte : défait le compte du carnet (configuration, mot de passe, minuterie)."},
    {OptionTous, "synchroniser : chaque carnet relié à un compte, l'un après l'autre."},
    {OptionListe, "restaurer : liste les archives de ce carnet au lieu d'en restaurer une."},
    {OptionAide, "cette aide."},
};

// Builds the usage lines, then the descriptions of the verbs and of the options. The two prefixes
// of the usage are both 17 characters long, so the commands line up under the first one.
QString texteAide()
{
    QString aide;
    for (const Verbe &verbe : Verbes)
        if (verbe.usage)
            aide += (aide.isEmpty() ? QStringLiteral("usage : xol-ical ") : QStringLiteral("        xol-ical "))
                    + QString::fromUtf8(verbe.usage) + QLatin1Char('\n');
    aide += QLatin1Char('\n');
    // No test on usage here: the verbs meant for vdirsyncer are described too.
    for (const Verbe &verbe : Verbes)
        aide += aideDe(QString::fromLatin1(verbe.nom), verbe.aide);
    for (const DescriptionOption &o : Options)
        aide += aideDe(QStringLiteral("--") + o.option.names().last(), o.aide);
    return aide + QStringLiteral("\nLogiciel libre sous licence GNU GPL, version 3 ou ultérieure (GPL-3.0-or-later).\n");
}

// A book upgraded on its first opening by this version may take a while (its
// search index is filled): past a second, a line says how far it is.
void suivreMiseAJour()
{
    // Static because the function registered below is called long after this one has returned; it
    // needs no capture to reach them.
    static QElapsedTimer depuis;
    static bool montre = false;
    Connexion::definirSuiviMiseAJour([](qint64 faits, qint64 total) {
        // The clock starts at the first progress report, not at the start of the program, so time
        // spent elsewhere does not count towards the second.
        if (!depuis.isValid())
            depuis.start();
        if (depuis.elapsed() < 1000 && !montre)
            return;
        montre = true;
        // The carriage return rewrites the same line each time. 250 out of 1000 gives 25 %; the
        // multiplication comes first because 250 / 1000 is 0 in integers. A total of 0 shows 100
        // and avoids dividing by zero.
        std::fprintf(stderr, "\rxol-ical : mise à jour du carnet, %lld %%", total > 0 ? faits * 100 / total : 100);
        // Ends the rewritten line once the work is complete, so that what follows starts on a line
        // of its own.
        if (faits >= total)
            std::fputs("\n", stderr);
        std::fflush(stderr);
    });
}

// What a failed reading of the options is told.
QString erreurLecture(const QCommandLineParser &lecteur, const QStringList &arguments)
{
    const QStringList inconnues = lecteur.unknownOptionNames();
    // Only the first unknown option is reported, even when there are several.
    if (!inconnues.isEmpty())
        return QStringLiteral("option inconnue : --%1").arg(inconnues.first());
    // The only other failure: an option given last, without its value.
    return QStringLiteral("%1 demande une valeur.").arg(arguments.last());
}

// The comparison is exact, capitals included. The pointer leads into the static table, so it stays
// valid and nobody frees it; null means that no verb has this name, which includes an empty one.
const Verbe *verbeNomme(const QString &nom)
{
    for (const Verbe &v : Verbes)
        if (nom == QLatin1String(v.nom))
            return &v;
    return nullptr;
}

// The days of an export, read and checked before the book is opened.
QString lireDates(const QCommandLineParser &lecteur, const Verbe &verbe, Contexte &contexte)
{
    const QString texteDu = lecteur.value(OptionDu), texteAu = lecteur.value(OptionAu);
    // The pairs hold pointers, so one loop reads both texts and writes straight into the context.
    // --du is checked first and is the one reported if both are wrong.
    for (auto [texte, date] : {std::pair{&texteDu, &contexte.du}, std::pair{&texteAu, &contexte.au}}) {
        // An option left out, or given an empty value, leaves its date null: no limit on that
        // side.
        if (texte->isEmpty())
            continue;
        const auto lue = LireJourCommande(*texte);
        if (!lue)
            return QStringLiteral("date invalide : %1 (JJ/MM/AA, JJ/MM/AAAA ou AAAA-MM-JJ attendu).").arg(*texte);
        *date = *lue;
    }
    // Comes after the reading, so a malformed date is reported as such even when the verb takes no
    // dates.
    if ((lecteur.isSet(OptionDu) || lecteur.isSet(OptionAu)) && !verbe.dates)
        return QStringLiteral("--du et --au ne servent qu'à exporter.");
    return {};
}

// The options of the account and of the sync, for their verbs only.
QString lireOptionsCompte(const QCommandLineParser &lecteur, const Verbe &verbe, Contexte &contexte)
{
    const bool optionsCompte = lecteur.isSet(OptionCollection) || lecteur.isSet(OptionCertificat)
                               || lecteur.isSet(OptionEntree) || lecteur.isSet(OptionRetirer);
    // QLatin1String compares the letters; comparing the two char pointers would compare addresses.
    if (optionsCompte && QLatin1String(verbe.nom) != QLatin1String("compte"))
        return QStringLiteral("--collection, --certificat, --mot-de-passe-entree et --retirer ne servent "
                              "qu'à compte.");
    // An option that was not given yields an empty string here and false below, so a verb reads
    // the context without asking the parser again.
    contexte.collection = lecteur.value(OptionCollection);
    contexte.certificat = lecteur.value(OptionCertificat);
    contexte.motDePasseEntree = lecteur.isSet(OptionEntree);
    contexte.retirer = lecteur.isSet(OptionRetirer);
    contexte.tous = lecteur.isSet(OptionTous);
    if (contexte.tous && QLatin1String(verbe.nom) != QLatin1String("synchroniser"))
        return QStringLiteral("--tous ne sert qu'à synchroniser.");
    contexte.liste = lecteur.isSet(OptionListe);
    if (contexte.liste && QLatin1String(verbe.nom) != QLatin1String("restaurer"))
        return QStringLiteral("--liste ne sert qu'à restaurer.");
    return {};
}

// The book, the verb and its arguments and options; what a misuse is told
// (empty: none), before anything is opened.
QString lireCommande(const QCommandLineParser &lecteur, Contexte &contexte, const Verbe *&verbe)
{
    // Kept apart from the path because the path cannot tell it: the default and the same file
    // named by hand may be the same string, and restaurer treats them differently.
    contexte.carnetNomme = lecteur.isSet(OptionCarnet);
    contexte.carnet = contexte.carnetNomme ? lecteur.value(OptionCarnet)
                                           : QDir::current().filePath(QStringLiteral("buro.mdb"));
    const QStringList positions = lecteur.positionalArguments();
    verbe = verbeNomme(positions.value(0));
    // With exactly two words the first is taken for a mistyped command and named by the next test:
    // "foo a.ics" gives "commande inconnue : foo". Any other count, none included, gets the
    // general message.
    if (!verbe && positions.size() != 2)
        return mauvaisNombre(Verbes[0]);
    if (!verbe)
        return QStringLiteral("commande inconnue : %1").arg(positions.value(0));
    contexte.arguments = positions.mid(1);
    // The arguments are counted before the options are read, so a wrong count is reported first. A
    // maximum of -1 switches the upper test off.
    if (contexte.arguments.size() < verbe->minimum
        || (verbe->maximum >= 0 && contexte.arguments.size() > verbe->maximum))
        return mauvaisNombre(*verbe);
    QString erreur = lireDates(lecteur, *verbe, contexte);
    if (erreur.isEmpty())
        erreur = lireOptionsCompte(lecteur, *verbe, contexte);
    // The same day on both sides is accepted, as both are included: it exports that single day.
    // The order is tested only when both were given.
    if (erreur.isEmpty() && contexte.du.isValid() && contexte.au.isValid() && contexte.du > contexte.au)
        erreur = QStringLiteral("--du %1 est après --au %2.").arg(lecteur.value(OptionDu), lecteur.value(OptionAu));
    // When this is not empty the context may be half filled and must not be used; main stops
    // there.
    return erreur;
}

} // namespace

// Callers return this value directly as their exit code. The 2 keeps a misuse apart from a failed
// operation, which gives 1.
int usage(const QString &message)
{
    std::fprintf(stderr, "xol-ical : %s\n\n%s", qPrintable(message), qPrintable(texteAide()));
    return 2;
}

void ecrireErreur(const QString &message)
{
    std::fprintf(stderr, "xol-ical : %s\n", message.toUtf8().constData());
}

} // namespace XolIcal

int main(int argc, char *argv[])
{
    using namespace XolIcal;
    QCoreApplication application(argc, argv);
    // Has to come before any book is opened, since an upgrade happens during the opening.
    suivreMiseAJour();
    QCommandLineParser lecteur;
    // Makes "-carnet" mean the option carnet; by default Qt would read it as a run of one-letter
    // options.
    lecteur.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto &option : {OptionCarnet, OptionDu, OptionAu, OptionAide, OptionCollection, OptionCertificat,
                               OptionEntree, OptionRetirer, OptionTous, OptionListe})
        lecteur.addOption(option);
    // The agendas' options are that verb's own: all after it is its to read.
    lecteur.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // A first reading that stops at the first plain word tells whether the verb is agendas. If so,
    // the mode stays and "agendas --ajouter Bureau" keeps both words as arguments for the verb.
    // Otherwise options are accepted anywhere again, as in "exporter a.ics --du 01/03/27". For
    // agendas, --carnet therefore has to come before the verb.
    if (!lecteur.parse(application.arguments()) || lecteur.positionalArguments().value(0) != QLatin1String("agendas"))
        lecteur.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Reads again in the mode just chosen and replaces the first result. Errors are reported only
    // from this reading, because the first one may fail merely by its mode.
    if (!lecteur.parse(application.arguments()))
        return usage(erreurLecture(lecteur, application.arguments()));
    // Handled before the command is checked, so --help works without any verb.
    if (lecteur.isSet(OptionAide)) {
        std::fputs(qPrintable(texteAide()), stdout);
        return 0;
    }
    Contexte contexte;
    const Verbe *verbe = nullptr;
    const QString erreur = lireCommande(lecteur, contexte, verbe);
    if (!erreur.isEmpty())
        return usage(erreur);
    try {
        // An empty erreur guarantees that verbe is not null: lireCommande returns a message in
        // each case where it finds none.
        return verbe->executer(contexte);
    } catch (const Erreur &e) {
        ecrireErreur(e.description());
        return 1;
    }
}
