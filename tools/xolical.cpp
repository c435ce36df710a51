// xol-ical: the appointments of a book in and out as iCalendar (RFC 5545).
//   xol-ical exporter FICHIER.ics [--du JJ/MM/AA] [--au JJ/MM/AA]
//   xol-ical importer FICHIER.ics
//   xol-ical miroir DOSSIER
//   xol-ical conflit DOSSIER NOTRE LEUR   (vdirsyncer's conflict command)
//   xol-ical archives
//   xol-ical restaurer [ARCHIVE]
//   xol-ical chercher TEXTE...
// on buro.mdb in the working folder, or the book given with --carnet CHEMIN.
// It never creates a book and never changes the file it imports.
#include "ical/archivepurge.h"
#include "ical/archivespurges.h"
#include "ical/exportical.h"
#include "ical/importical.h"
#include "ical/miroirical.h"
#include "store/datetexte.h"
#include "store/fichierentier.h"
#include "store/recherche.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

const char *const Aide =
    "usage : xol-ical [--carnet CHEMIN] exporter FICHIER.ics [--du JJ/MM/AA] [--au JJ/MM/AA]\n"
    "        xol-ical [--carnet CHEMIN] importer FICHIER.ics\n"
    "        xol-ical [--carnet CHEMIN] miroir DOSSIER\n"
    "        xol-ical archives\n"
    "        xol-ical [--carnet CHEMIN] restaurer [ARCHIVE]\n"
    "        xol-ical [--carnet CHEMIN] chercher TEXTE...\n"
    "\n"
    "  exporter   écrit les rendez-vous du carnet (tous, ou ceux des jours du --du au --au,\n"
    "             tous deux compris) dans FICHIER.ics ; « - » écrit sur la sortie standard.\n"
    "  importer   ajoute au carnet les événements de FICHIER.ics ; un événement dont l'UID\n"
    "             est déjà dans le carnet met à jour ce rendez-vous. Tout ou rien : un fichier\n"
    "             illisible n'écrit rien.\n"
    "  miroir     synchronise le carnet et DOSSIER (un fichier .ics par événement, comme\n"
    "             vdirsyncer le tient), dans les deux sens, depuis la dernière synchronisation.\n"
    "             Modifié des deux côtés : le carnet garde sa version et celle du dossier\n"
    "             y est ajoutée sous un titre terminé par « (conflit) ». Rien n'est perdu.\n"
    "  conflit    pour vdirsyncer (conflict_resolution = [\"command\", \"xol-ical\", \"conflit\",\n"
    "             \"DOSSIER\"]) : met de côté la version du serveur, que le miroir suivant\n"
    "             ajoute au carnet, et garde celle du dossier.\n"
    "  archives   liste les archives des suppressions (chaque suppression de la fenêtre de\n"
    "             saisie garde ce qu'elle supprime) : moment, suppression, carnet, nombre de\n"
    "             rendez-vous et nom, de la plus récente à la plus ancienne.\n"
    "  restaurer  remet dans le carnet les rendez-vous d'ARCHIVE (un nom de la liste ou un\n"
    "             chemin ; par défaut la plus récente archive de ce carnet). Un rendez-vous\n"
    "             déjà dans le carnet, ou modifié depuis, y reste tel quel : restaurer deux\n"
    "             fois n'ajoute rien. L'archive d'un autre carnet ne va que dans un carnet\n"
    "             nommé par --carnet.\n"
    "  chercher   les rendez-vous dont chaque mot de TEXTE commence un mot du libellé, du\n"
    "             lieu, du téléphone (aussi lu sans ses espaces) ou de la remarque, sans\n"
    "             égard aux accents ni aux majuscules : un par ligne, date, heure, libellé\n"
    "             et lieu séparés par des tabulations, dans l'ordre des dates. Code 1\n"
    "             quand rien ne correspond.\n"
    "  --carnet   le carnet de rendez-vous (par défaut buro.mdb dans le dossier courant) ;\n"
    "             il doit exister.\n"
    "  --help     cette aide.\n";

int usage(const QString &message)
{
    std::fprintf(stderr, "xol-ical : %s\n\n%s", qPrintable(message), Aide);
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

int exporter(const QString &carnet, const QString &fichier, const QDate &du, const QDate &au)
{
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

int importer(const QString &carnet, const QString &fichier)
{
    ImportIcal importation(Connexion::ouvrir(carnet), QDate::currentDate());
    const BilanImport bilan = importation.importer(fichier);
    std::printf("%s\n", ImportIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

int miroir(const QString &carnet, const QString &dossier)
{
    MiroirIcal synchro(Connexion::ouvrir(carnet), dossier);
    const BilanMiroir bilan = synchro.synchroniser();
    std::printf("%s\n", MiroirIcal::rapport(bilan).toUtf8().constData());
    return 0;
}

int archives()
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

int restaurer(const QString &carnet, bool carnetNomme, const QString &nom)
{
    auto connexion = Connexion::ouvrir(carnet);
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
    if (autreCarnet && !carnetNomme) {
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

int chercher(const QString &carnet, const QString &texte)
{
    Recherche recherche(Connexion::ouvrir(carnet));
    qint64 nombre = 0;
    recherche.parcourir(texte, [&nombre](const Trouvaille &t) {
        ++nombre;
        const QByteArray jour = t.jour.isValid() ? t.jour.toString(QStringLiteral("dd/MM/yy")).toUtf8() : QByteArray();
        std::printf("%s\t%s\t%s\t%s\n", jour.constData(), champ(t.heure).constData(),
                    champ(t.libelle).constData(), champ(t.lieu).constData());
    });
    std::fflush(stdout);
    return nombre > 0 ? 0 : 1;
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
    const QStringList arguments = application.arguments().mid(1);
    QString carnet = QDir::current().filePath(QStringLiteral("buro.mdb"));
    bool carnetNomme = false;
    QString texteDu, texteAu;
    QStringList positions;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(Aide, stdout);
            return 0;
        }
        if (a == QLatin1String("--carnet") || a == QLatin1String("--du") || a == QLatin1String("--au")) {
            if (i + 1 >= arguments.size())
                return usage(QStringLiteral("%1 demande une valeur.").arg(a));
            const QString valeur = arguments[++i];
            (a == QLatin1String("--carnet") ? carnet : a == QLatin1String("--du") ? texteDu : texteAu) = valeur;
            carnetNomme = carnetNomme || a == QLatin1String("--carnet");
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("option inconnue : %1").arg(a));
        } else {
            positions << a;
        }
    }
    if (!positions.isEmpty() && positions[0] == QLatin1String("conflit")) {
        if (positions.size() != 4)
            return usage(QStringLiteral("conflit demande le dossier et les deux fichiers en conflit."));
        try {
            MiroirIcal::mettreDeCote(positions[1], positions[2], positions[3]);
            return 0;
        } catch (const Erreur &e) {
            ecrireErreur(e.description());
            return 1;
        }
    }
    try {
        if (!positions.isEmpty() && positions[0] == QLatin1String("archives")) {
            if (positions.size() != 1)
                return usage(QStringLiteral("archives ne prend pas d'argument."));
            return archives();
        }
        if (!positions.isEmpty() && positions[0] == QLatin1String("chercher")) {
            if (positions.size() < 2)
                return usage(QStringLiteral("chercher demande un texte."));
            if (!texteDu.isEmpty() || !texteAu.isEmpty())
                return usage(QStringLiteral("--du et --au ne servent qu'à exporter."));
            return chercher(carnet, positions.mid(1).join(QLatin1Char(' ')));
        }
        if (!positions.isEmpty() && positions[0] == QLatin1String("restaurer")) {
            if (positions.size() > 2)
                return usage(QStringLiteral("restaurer prend au plus une archive."));
            return restaurer(carnet, carnetNomme, positions.value(1));
        }
    } catch (const Erreur &e) {
        ecrireErreur(e.description());
        return 1;
    }
    if (positions.size() != 2)
        return usage(QStringLiteral("il faut une commande (exporter, importer ou miroir) et un fichier ou un dossier."));
    const QString commande = positions[0], fichier = positions[1];

    QDate du, au;
    for (auto [texte, date] : {std::pair{&texteDu, &du}, std::pair{&texteAu, &au}}) {
        if (texte->isEmpty())
            continue;
        const auto lue = LireDate(*texte);
        if (!lue)
            return usage(QStringLiteral("date invalide : %1 (JJ/MM/AA attendu).").arg(*texte));
        *date = *lue;
    }
    if (du.isValid() && au.isValid() && du > au)
        return usage(QStringLiteral("--du %1 est après --au %2.").arg(texteDu, texteAu));

    try {
        if (commande == QLatin1String("exporter"))
            return exporter(carnet, fichier, du, au);
        if (commande == QLatin1String("importer")) {
            if (du.isValid() || au.isValid())
                return usage(QStringLiteral("--du et --au ne servent qu'à exporter."));
            return importer(carnet, fichier);
        }
        if (commande == QLatin1String("miroir")) {
            if (du.isValid() || au.isValid())
                return usage(QStringLiteral("--du et --au ne servent qu'à exporter."));
            return miroir(carnet, fichier);
        }
        return usage(QStringLiteral("commande inconnue : %1").arg(commande));
    } catch (const Erreur &e) {
        ecrireErreur(e.description());
        return 1;
    }
}
