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
// on buro.mdb in the working folder, or the book given with --carnet CHEMIN.
// It never creates a book and never changes the file it imports.
#include "ical/archivepurge.h"
#include "ical/archivespurges.h"
#include "ical/exportical.h"
#include "ical/importical.h"
#include "synchro/miroirical.h"
#include "store/datetexte.h"
#include "store/fichierentier.h"
#include "store/recherche.h"
#include "synchro/comptesynchro.h"
#include "synchro/synchronisation.h"
#include "synchro/trousseau.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// What the command line holds once read: the book and the verb's own arguments.
struct Contexte {
    QString carnet;
    bool carnetNomme = false;
    QDate du, au;
    QStringList arguments;  // after the verb
    // The account's options.
    QString collection;
    QString certificat;
    bool motDePasseEntree = false;
    bool retirer = false;
    bool tous = false;
};

// One verb of the command line: its usage line, its description for --help,
// how many arguments it takes, and what runs it.
struct Verbe {
    const char *nom;
    const char *usage;  // after "xol-ical "
    const char *aide;   // lines of the description, '\n' between them
    int minimum;
    int maximum;        // -1: any number
    bool dates;         // takes --du and --au
    int (*executer)(const Contexte &);
};

// The options, with their description for --help.
struct DescriptionOption {
    QCommandLineOption option;
    const char *aide;
};

const QString Retrait = QStringLiteral("             ");

QString aideDe(const QString &nom, const char *texte)
{
    // A name as long as the margin goes on a line of its own.
    const QString tete = nom.size() < Retrait.size() - 2 ? nom.leftJustified(Retrait.size() - 2)
                                                         : nom + QLatin1Char('\n');
    QString aide = QStringLiteral("  ") + tete + QString::fromUtf8(texte);
    return aide.replace(QLatin1Char('\n'), QLatin1Char('\n') + Retrait) + QLatin1Char('\n');
}

QString texteAide();

int usage(const QString &message)
{
    std::fprintf(stderr, "xol-ical : %s\n\n%s", qPrintable(message), qPrintable(texteAide()));
    return 2;
}

void ecrireErreur(const QString &message)
{
    std::fprintf(stderr, "xol-ical : %s\n", message.toUtf8().constData());
}

bool memeFichier(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

int exporter(const Contexte &c)
{
    const QString &carnet = c.carnet, &fichier = c.arguments[0];
    const QDate &du = c.du, &au = c.au;
    // The book itself named as the output would be overwritten by the calendar.
    if (fichier != QLatin1String("-") && memeFichier(fichier, carnet)) {
        ecrireErreur(QStringLiteral("« %1 » est le carnet lui-même : rien n'est écrit.").arg(fichier));
        return 1;
    }
    ExportIcal exportation(Connexion::ouvrir(carnet));
    int ecrits = 0;
    if (fichier == QLatin1String("-")) {
        QFile sortie;
        if (!sortie.open(stdout, QIODevice::WriteOnly)) {
            ecrireErreur(QStringLiteral("sortie standard : %1").arg(sortie.errorString()));
            return 1;
        }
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
        if (!sortie.valider()) {
            ecrireErreur(QStringLiteral("impossible d'écrire « %1 » : %2").arg(fichier, sortie.raison()));
            return 1;
        }
    }
    QString bilan = QStringLiteral("%1 rendez-vous exporté(s).").arg(ecrits);
    if (exportation.sansDate() > 0)
        bilan += QStringLiteral(" %1 rendez-vous sans date ne le sont pas : un événement a besoin d'un jour.")
                     .arg(exportation.sansDate());
    std::fprintf(stderr, "%s\n", bilan.toUtf8().constData());
    return 0;
}

int importer(const Contexte &c)
{
    ImportIcal importation(Connexion::ouvrir(c.carnet), QDate::currentDate());
    const BilanImport bilan = importation.importer(c.arguments[0]);
    std::printf("%s\n", ImportIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

int miroir(const Contexte &c)
{
    MiroirIcal synchro(Connexion::ouvrir(c.carnet), c.arguments[0]);
    const BilanMiroir bilan = synchro.synchroniser();
    std::printf("%s\n", MiroirIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

int archives(const Contexte &)
{
    const QString dossier = ArchivePurge::dossier();
    const QList<ArchivesPurges::Archive> liste = ArchivesPurges::lister(dossier);
    if (liste.isEmpty()) {
        std::fprintf(stderr, "Aucune archive dans %s.\n", dossier.toUtf8().constData());
        return 0;
    }
    for (const ArchivesPurges::Archive &a : liste)
        std::printf("%s\t%s\t%s\t%d rendez-vous\t%s\n",
                    a.moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toUtf8().constData(),
                    a.purge.toUtf8().constData(), a.carnet.toUtf8().constData(), a.nombre,
                    QFileInfo(a.chemin).fileName().toUtf8().constData());
    return 0;
}

int restaurer(const Contexte &c)
{
    const QString nom = c.arguments.value(0);
    auto connexion = Connexion::ouvrir(c.carnet);
    QString archive;
    if (nom.isEmpty()) {
        // The newest archive taken from this book.
        for (const ArchivesPurges::Archive &a : ArchivesPurges::lister(ArchivePurge::dossier())) {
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
        archive = !nom.contains(QLatin1Char('/')) && QFileInfo::exists(dansLeDossier) ? dansLeDossier : nom;
    }
    // Another book's appointments go into this one only when it is named.
    const QString origine = ArchivesPurges::lire(archive).carnet;
    const bool autreCarnet = !origine.isEmpty() && !memeFichier(origine, connexion->chemin())
                             && QFileInfo(origine).absoluteFilePath() != connexion->chemin();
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
    QString t = texte;
    for (QChar &c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return t.toUtf8();
}

int chercher(const Contexte &c)
{
    const QString texte = c.arguments.join(QLatin1Char(' '));
    Recherche recherche(Connexion::ouvrir(c.carnet));
    qint64 nombre = 0;
    recherche.parcourir(texte, [&nombre](const Trouvaille &t) {
        ++nombre;
        const RendezVous &r = t.rendezVous;
        const QByteArray jour = r.jour.isValid() ? r.jour.toString(QStringLiteral("dd/MM/yy")).toUtf8() : QByteArray();
        std::printf("%s\t%s\t%s\t%s\n", jour.constData(), champ(r.texte(ColHeure)).constData(),
                    champ(r.libelle).constData(), champ(r.lieu).constData());
    });
    std::fflush(stdout);
    return nombre > 0 ? 0 : 1;
}

int conflit(const Contexte &c)
{
    MiroirIcal::mettreDeCote(c.arguments[0], c.arguments[1], c.arguments[2]);
    return 0;
}

// One line of the standard input, without its end; echo off on a terminal.
QByteArray lireLigne(bool cache)
{
    termios avant{};
    const bool terminal = cache && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &avant) == 0;
    if (terminal) {
        termios sansEcho = avant;
        sansEcho.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sansEcho);
    }
    QByteArray ligne;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        ligne += char(c);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &avant);
        std::fputs("\n", stderr);
    }
    if (ligne.endsWith('\r'))
        ligne.chop(1);
    return ligne;
}

int compte(const Contexte &c)
{
    CompteSynchro compte(c.carnet);
    if (c.retirer) {
        if (!c.arguments.isEmpty())
            return usage(QStringLiteral("compte --retirer ne prend pas d'argument."));
        compte.retirer();
        std::printf("%s\n", qPrintable(QStringLiteral("Compte retiré : la configuration et le mot de passe sont "
                                                       "effacés, les rendez-vous du carnet restent.")));
        // The timer goes with the last account.
        if (CompteSynchro::carnetsRelies().isEmpty())
            CompteSynchro::activerMinuterie(false);
        return 0;
    }
    if (c.arguments.isEmpty()) {
        std::printf("%s\n", compte.description().toUtf8().constData());
        if (compte.connecte()) {
            const Synchronisation::Etat etat = Synchronisation::etat(c.carnet);
            if (etat.derniere.isValid())
                std::printf("%s\n", qPrintable(QStringLiteral("Dernière synchronisation : %1.")
                                                    .arg(etat.derniere.toLocalTime().toString(
                                                        QStringLiteral("dd/MM/yyyy HH:mm")))));
            if (!etat.erreur.isEmpty())
                std::printf("%s\n", qPrintable(QStringLiteral("Synchronisation impossible : %1").arg(etat.erreur)));
        }
        return 0;
    }
    if (c.arguments.size() != 2)
        return usage(QStringLiteral("compte demande l'adresse du serveur et le nom d'utilisateur."));
    // Checked before the password is asked for.
    CompteSynchro::verifierAdresse(c.arguments[0]);
    Connexion::ouvrir(c.carnet);
    if (!c.motDePasseEntree)
        std::fprintf(stderr, "Mot de passe de %s : ", c.arguments[1].toUtf8().constData());
    const QByteArray motDePasse = lireLigne(!c.motDePasseEntree);
    if (motDePasse.isEmpty()) {
        ecrireErreur(QStringLiteral("aucun mot de passe : rien n'est écrit."));
        return 1;
    }
    compte.connecter({c.arguments[0], c.arguments[1], c.collection, c.certificat}, motDePasse,
                     [](const QList<Vdirsyncer::Collection> &collections) {
                         std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Agendas de ce compte :")));
                         for (int i = 0; i < collections.size(); ++i)
                             std::fprintf(stderr, "  %d. %s%s\n", i + 1, collections[i].nom.toUtf8().constData(),
                                          collections[i].affiche.isEmpty()
                                              ? ""
                                              : qPrintable(QStringLiteral(" (%1)").arg(collections[i].affiche)));
                         std::fprintf(stderr, "Numéro de l'agenda à synchroniser : ");
                         bool ok = false;
                         const int choix = QString::fromUtf8(lireLigne(false)).trimmed().toInt(&ok);
                         return ok && choix >= 1 && choix <= collections.size() ? collections[choix - 1].nom : QString();
                     });
    std::printf("%s\n", compte.description().toUtf8().constData());
    const Synchronisation::Bilan bilan = Synchronisation(c.carnet).executer();
    std::printf("%s\n", Synchronisation::rapport(bilan).toUtf8().constData());
    const QString minuterie = CompteSynchro::activerMinuterie(true);
    std::printf("%s\n", qPrintable(minuterie.isEmpty()
                                        ? QStringLiteral("La synchronisation se fera d'elle-même toutes les 15 minutes "
                                                         "(xol-synchro.timer).")
                                        : QStringLiteral("La synchronisation régulière n'est pas activée (%1) : "
                                                         "xol-ical synchroniser la fait à la demande.")
                                              .arg(minuterie)));
    return int(bilan.issue);
}

int motDePasse(const Contexte &c)
{
    const QByteArray lu = Trousseau::lire(c.arguments[0]);
    if (lu.isEmpty()) {
        ecrireErreur(QStringLiteral("le trousseau ne donne pas le mot de passe du compte %1.").arg(c.arguments[0]));
        return 1;
    }
    std::fwrite(lu.constData(), 1, size_t(lu.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int synchroniser(const Contexte &c)
{
    if (c.tous) {
        // Every connected book in turn; the worst ending is the run's.
        int code = 0;
        for (const QString &carnet : CompteSynchro::carnetsRelies()) {
            const Synchronisation::Bilan bilan = Synchronisation(carnet).executer();
            std::printf("%s\n%s\n", qPrintable(carnet), Synchronisation::rapport(bilan).toUtf8().constData());
            if (bilan.issue == Synchronisation::Bilan::Echec)
                code = 1;
            else if (bilan.issue == Synchronisation::Bilan::Injoignable && code == 0)
                code = 3;
        }
        return code;
    }
    const Synchronisation::Bilan bilan = Synchronisation(c.carnet).executer();
    if (bilan.commence)
        std::printf("%s\n", Synchronisation::rapport(bilan).toUtf8().constData());
    if (bilan.issue != Synchronisation::Bilan::Faite)
        ecrireErreur(QStringLiteral("synchronisation impossible : %1").arg(bilan.raison));
    return int(bilan.issue);
}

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
     "liste les archives des suppressions (chaque suppression de la fenêtre de\n"
     "saisie garde ce qu'elle supprime) : moment, suppression, carnet, nombre de\n"
     "rendez-vous et nom, de la plus récente à la plus ancienne.",
     0, 0, false, archives},
    {"restaurer", "[--carnet CHEMIN] restaurer [ARCHIVE]",
     "remet dans le carnet les rendez-vous d'ARCHIVE (un nom de la liste ou un\n"
     "chemin ; par défaut la plus récente archive de ce carnet). Un rendez-vous\n"
     "déjà dans le carnet, ou modifié depuis, y reste tel quel : restaurer deux\n"
     "fois n'ajoute rien. L'archive d'un autre carnet ne va que dans un carnet\n"
     "nommé par --carnet.",
     0, 1, false, restaurer},
    {"chercher", "[--carnet CHEMIN] chercher TEXTE...",
     "les rendez-vous dont chaque mot de TEXTE commence un mot du libellé, du\n"
     "lieu, du téléphone (aussi lu sans ses espaces) ou de la remarque, sans\n"
     "égard aux accents ni aux majuscules : un par ligne, date, heure, libellé\n"
     "et lieu séparés par des tabulations, dans l'ordre des dates. Code 1\n"
     "quand rien ne correspond.",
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
};

// What a verb given too few or too many arguments is told.
QString mauvaisNombre(const Verbe &verbe)
{
    const QString nom = QString::fromLatin1(verbe.nom);
    if (verbe.maximum == 0)
        return QStringLiteral("%1 ne prend pas d'argument.").arg(nom);
    if (nom == QLatin1String("conflit"))
        return QStringLiteral("conflit demande le dossier et les deux fichiers en conflit.");
    if (nom == QLatin1String("restaurer"))
        return QStringLiteral("restaurer prend au plus une archive.");
    if (nom == QLatin1String("chercher"))
        return QStringLiteral("chercher demande un texte.");
    return QStringLiteral("il faut une commande (exporter, importer ou miroir) et un fichier ou un dossier.");
}

const QCommandLineOption OptionCarnet(QStringLiteral("carnet"), QString(), QStringLiteral("CHEMIN"));
const QCommandLineOption OptionDu(QStringLiteral("du"), QString(), QStringLiteral("JJ/MM/AA"));
const QCommandLineOption OptionAu(QStringLiteral("au"), QString(), QStringLiteral("JJ/MM/AA"));
const QCommandLineOption OptionAide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
const QCommandLineOption OptionCollection(QStringLiteral("collection"), QString(), QStringLiteral("NOM"));
const QCommandLineOption OptionCertificat(QStringLiteral("certificat"), QString(), QStringLiteral("FICHIER.pem"));
const QCommandLineOption OptionEntree(QStringLiteral("mot-de-passe-entree"));
const QCommandLineOption OptionRetirer(QStringLiteral("retirer"));
const QCommandLineOption OptionTous(QStringLiteral("tous"));

const DescriptionOption Options[] = {
    {OptionCarnet, "le carnet de rendez-vous (par défaut buro.mdb dans le dossier courant) ;\n"
                   "il doit exister."},
    {OptionCollection, "compte : l'agenda du serveur à synchroniser, quand le compte en a plusieurs."},
    {OptionCertificat, "compte : l'autorité (CA) du certificat d'un serveur privé."},
    {OptionEntree, "compte : lit le mot de passe sur l'entrée standard (pour un script)."},
    {OptionRetirer, "compte : défait le compte du carnet (configuration, mot de passe, minuterie)."},
    {OptionTous, "synchroniser : chaque carnet relié à un compte, l'un après l'autre."},
    {OptionAide, "cette aide."},
};

QString texteAide()
{
    QString aide;
    for (const Verbe &verbe : Verbes)
        if (verbe.usage)
            aide += (aide.isEmpty() ? QStringLiteral("usage : xol-ical ") : QStringLiteral("        xol-ical "))
                    + QString::fromUtf8(verbe.usage) + QLatin1Char('\n');
    aide += QLatin1Char('\n');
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
    static QElapsedTimer depuis;
    static bool montre = false;
    Connexion::definirSuiviMiseAJour([](qint64 faits, qint64 total) {
        if (!depuis.isValid())
            depuis.start();
        if (depuis.elapsed() < 1000 && !montre)
            return;
        montre = true;
        std::fprintf(stderr, "\rxol-ical : mise à jour du carnet, %lld %%", total > 0 ? faits * 100 / total : 100);
        if (faits >= total)
            std::fputs("\n", stderr);
        std::fflush(stderr);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    suivreMiseAJour();
    QCommandLineParser lecteur;
    lecteur.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto &option : {OptionCarnet, OptionDu, OptionAu, OptionAide, OptionCollection, OptionCertificat,
                               OptionEntree, OptionRetirer, OptionTous})
        lecteur.addOption(option);
    if (!lecteur.parse(application.arguments())) {
        const QStringList inconnues = lecteur.unknownOptionNames();
        if (!inconnues.isEmpty())
            return usage(QStringLiteral("option inconnue : --%1").arg(inconnues.first()));
        // The only other failure: an option given last, without its value.
        return usage(QStringLiteral("%1 demande une valeur.").arg(application.arguments().last()));
    }
    if (lecteur.isSet(OptionAide)) {
        std::fputs(qPrintable(texteAide()), stdout);
        return 0;
    }
    Contexte contexte;
    contexte.carnetNomme = lecteur.isSet(OptionCarnet);
    contexte.carnet = contexte.carnetNomme ? lecteur.value(OptionCarnet)
                                           : QDir::current().filePath(QStringLiteral("buro.mdb"));
    const QStringList positions = lecteur.positionalArguments();
    const QString nom = positions.value(0);
    const Verbe *verbe = nullptr;
    for (const Verbe &v : Verbes)
        if (nom == QLatin1String(v.nom))
            verbe = &v;
    if (!verbe && positions.size() != 2)
        return usage(mauvaisNombre(Verbes[0]));
    if (!verbe)
        return usage(QStringLiteral("commande inconnue : %1").arg(nom));
    contexte.arguments = positions.mid(1);
    if (contexte.arguments.size() < verbe->minimum
        || (verbe->maximum >= 0 && contexte.arguments.size() > verbe->maximum))
        return usage(mauvaisNombre(*verbe));
    // The days of an export, read and checked before the book is opened.
    const QString texteDu = lecteur.value(OptionDu), texteAu = lecteur.value(OptionAu);
    for (auto [texte, date] : {std::pair{&texteDu, &contexte.du}, std::pair{&texteAu, &contexte.au}}) {
        if (texte->isEmpty())
            continue;
        const auto lue = LireJourCommande(*texte);
        if (!lue)
            return usage(QStringLiteral("date invalide : %1 (JJ/MM/AA, JJ/MM/AAAA ou AAAA-MM-JJ attendu).").arg(*texte));
        *date = *lue;
    }
    if ((lecteur.isSet(OptionDu) || lecteur.isSet(OptionAu)) && !verbe->dates)
        return usage(QStringLiteral("--du et --au ne servent qu'à exporter."));
    const bool optionsCompte = lecteur.isSet(OptionCollection) || lecteur.isSet(OptionCertificat)
                               || lecteur.isSet(OptionEntree) || lecteur.isSet(OptionRetirer);
    if (optionsCompte && QLatin1String(verbe->nom) != QLatin1String("compte"))
        return usage(QStringLiteral("--collection, --certificat, --mot-de-passe-entree et --retirer ne servent "
                                    "qu'à compte."));
    contexte.collection = lecteur.value(OptionCollection);
    contexte.certificat = lecteur.value(OptionCertificat);
    contexte.motDePasseEntree = lecteur.isSet(OptionEntree);
    contexte.retirer = lecteur.isSet(OptionRetirer);
    contexte.tous = lecteur.isSet(OptionTous);
    if (contexte.tous && QLatin1String(verbe->nom) != QLatin1String("synchroniser"))
        return usage(QStringLiteral("--tous ne sert qu'à synchroniser."));
    if (contexte.du.isValid() && contexte.au.isValid() && contexte.du > contexte.au)
        return usage(QStringLiteral("--du %1 est après --au %2.").arg(texteDu, texteAu));
    try {
        return verbe->executer(contexte);
    } catch (const Erreur &e) {
        ecrireErreur(e.description());
        return 1;
    }
}
