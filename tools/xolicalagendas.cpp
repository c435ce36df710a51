// SPDX-License-Identifier: GPL-3.0-or-later
// The verb of xol-ical for the agendas of a book: listed, added, changed,
// removed towards another or into an archive.
#include "tools/xolical.h"

#include "archives/archivepurge.h"
#include "archives/retraitagenda.h"
#include "store/agendas.h"
#include "store/connexion.h"

#include <QCommandLineParser>
#include <cstdio>

namespace XolIcal {

namespace {

// These are separate from the options in xolical.cpp: --retirer takes a name here and is a plain
// switch for compte. The unnamed namespaces let both files use the same identifiers, and main
// leaves everything after agendas unread, so the two sets never meet in one parser.
const QCommandLineOption OptionAjouter(QStringLiteral("ajouter"), QString(), QStringLiteral("NOM"));
const QCommandLineOption OptionModifier(QStringLiteral("modifier"), QString(), QStringLiteral("NOM"));
const QCommandLineOption OptionRetirer(QStringLiteral("retirer"), QString(), QStringLiteral("NOM"));
const QCommandLineOption OptionRenommer(QStringLiteral("renommer"), QString(), QStringLiteral("NOUVEAU"));
const QCommandLineOption OptionCouleur(QStringLiteral("couleur"), QString(), QStringLiteral("#RRGGBB"));
const QCommandLineOption OptionDuree(QStringLiteral("duree"), QString(), QStringLiteral("MINUTES"));
const QCommandLineOption OptionHeures(QStringLiteral("heures"), QString(), QStringLiteral("HEURES"));
const QCommandLineOption OptionVisible(QStringLiteral("visible"), QString(), QStringLiteral("oui|non"));
const QCommandLineOption OptionVers(QStringLiteral("vers"), QString(), QStringLiteral("AUTRE"));
const QCommandLineOption OptionArchiver(QStringLiteral("archiver"));

void ecrireLigne(const QString &ligne)
{
    std::printf("%s\n", ligne.toUtf8().constData());
}

// One line an agenda, its fields apart by tabulations.
int lister(Agendas &agendas)
{
    // Missing hours or account are replaced by words, and the hidden mark is appended to the last
    // field, so each line keeps six fields whatever the agenda holds.
    for (const Agenda &a : agendas.liste())
        ecrireLigne(QStringList{a.nom, a.couleur, QStringLiteral("%1 min").arg(a.duree),
                                a.heures.isEmpty() ? QStringLiteral("sans heures") : a.heures,
                                a.collection.isEmpty() ? QStringLiteral("aucun compte") : a.collection,
                                QStringLiteral("%1 rendez-vous").arg(a.rendezVous)
                                    + (a.visible ? QString() : QStringLiteral(", masqué"))}
                        .join(QLatin1Char('\t')));
    return 0;
}

// The length given, or why it is not one (empty: read).
QString lireDuree(const QCommandLineParser &lecteur, std::optional<int> &duree)
{
    // Without the option duree stays empty, which is not the same as 0: agendas puts 60 in its
    // place when adding, and passes it on as absent when modifying.
    if (!lecteur.isSet(OptionDuree))
        return {};
    bool ok = false;
    const int minutes = lecteur.value(OptionDuree).toInt(&ok);
    // toInt also returns 0 when it fails, so only the flag separates "0" from "abc".
    if (!ok)
        return QStringLiteral("--duree demande un nombre de minutes : %1").arg(lecteur.value(OptionDuree));
    duree = minutes;
    return {};
}

QString lireVisible(const QCommandLineParser &lecteur, std::optional<bool> &visible)
{
    if (!lecteur.isSet(OptionVisible))
        return {};
    const QString texte = lecteur.value(OptionVisible);
    // The two words are compared exactly: "Oui" is refused. Past this test one comparison is
    // enough to decide.
    if (texte != QLatin1String("oui") && texte != QLatin1String("non"))
        return QStringLiteral("--visible demande oui ou non : %1").arg(texte);
    visible = texte == QLatin1String("oui");
    return {};
}

std::optional<QString> valeur(const QCommandLineParser &lecteur, const QCommandLineOption &option)
{
    // Tells an option left out from one given an empty value: without --couleur the result is
    // nullopt, with --couleur "" it is an empty string, which is a change to make.
    return lecteur.isSet(option) ? std::optional<QString>(lecteur.value(option)) : std::nullopt;
}

// Expects options already accepted by verifierOptions, so exactly one of --vers and --archiver is
// present, and the absence of the first means the second.
int retirer(Connexion &connexion, Agendas &agendas, const QCommandLineParser &lecteur)
{
    // A copy taken before the removal: its name and its count are still needed for the message
    // once the agenda is gone.
    const Agenda agenda = agendas.nomme(lecteur.value(OptionRetirer));
    if (lecteur.isSet(OptionVers)) {
        // The destination is looked up before anything changes, so an error on its name leaves the
        // agenda in place.
        const Agenda autre = agendas.nomme(lecteur.value(OptionVers));
        agendas.retirerVers(agenda.cle, autre.cle);
        ecrireLigne(QStringLiteral("Agenda « %1 » retiré : ses %2 rendez-vous sont dans « %3 ».")
                        .arg(agenda.nom)
                        .arg(agenda.rendezVous)
                        .arg(autre.nom));
        return 0;
    }
    // The file name part uses the key of the agenda, while the description shown in the list of
    // archives carries its name.
    ArchivePurge archive(connexion.chemin(), QStringLiteral("agenda_%1").arg(agenda.cle),
                         QStringLiteral("agenda « %1 » retiré").arg(agenda.nom));
    const int nombre = retirerAgendaArchive(connexion, agenda.cle, archive);
    // An empty path after the removal means that there was nothing to archive, so the message must
    // not point to a file.
    ecrireLigne(archive.chemin().isEmpty()
                    ? QStringLiteral("Agenda « %1 » retiré : il n'avait aucun rendez-vous.").arg(agenda.nom)
                    : QStringLiteral("Agenda « %1 » retiré : %2 rendez-vous supprimés, gardés dans %3 "
                                     "(xol-ical restaurer les remet).")
                          .arg(agenda.nom)
                          .arg(nombre)
                          .arg(archive.chemin()));
    return 0;
}

// What the options ask, or why they cannot be told apart (empty: clear).
QString verifierOptions(const QCommandLineParser &lecteur)
{
    // Each test counts as 0 or 1, so the sum is the number of actions asked: 0 lists, 1 acts, more
    // is refused.
    const int actions = int(lecteur.isSet(OptionAjouter)) + int(lecteur.isSet(OptionModifier))
                        + int(lecteur.isSet(OptionRetirer));
    if (!lecteur.positionalArguments().isEmpty())
        return QStringLiteral("agendas ne prend pas d'argument hors de ses options : %1")
            .arg(lecteur.positionalArguments().first());
    if (actions > 1)
        return QStringLiteral("--ajouter, --modifier et --retirer ne vont pas ensemble.");
    // The settings that --ajouter and --modifier share. --renommer and --visible stay out because
    // only --modifier accepts them.
    const bool reglages = lecteur.isSet(OptionCouleur) || lecteur.isSet(OptionDuree) || lecteur.isSet(OptionHeures);
    if (actions == 0 && (reglages || lecteur.isSet(OptionRenommer) || lecteur.isSet(OptionVers)
                         || lecteur.isSet(OptionArchiver) || lecteur.isSet(OptionVisible)))
        return QStringLiteral("ces options demandent --ajouter, --modifier ou --retirer.");
    if (lecteur.isSet(OptionRetirer)) {
        // Equal values mean both or neither, and both cases are wrong: the user has to say what
        // becomes of the appointments, and in one way only.
        if (lecteur.isSet(OptionVers) == lecteur.isSet(OptionArchiver))
            return QStringLiteral("--retirer demande --vers AUTRE (ses rendez-vous y vont) ou --archiver "
                                  "(ils sont supprimés et gardés dans une archive).");
        if (reglages || lecteur.isSet(OptionRenommer) || lecteur.isSet(OptionVisible))
            return QStringLiteral("--retirer ne prend que --vers ou --archiver.");
    } else if (lecteur.isSet(OptionVers) || lecteur.isSet(OptionArchiver)) {
        return QStringLiteral("--vers et --archiver ne servent qu'à --retirer.");
    }
    if (lecteur.isSet(OptionAjouter) && (lecteur.isSet(OptionRenommer) || lecteur.isSet(OptionVisible)))
        return QStringLiteral("--renommer et --visible ne servent qu'à --modifier.");
    return {};
}

} // namespace

// Reads its own options from the arguments main left alone, checks them all, and only then opens
// the book. A misuse thus returns 2 without any access to it.
int agendas(const Contexte &c)
{
    QCommandLineParser lecteur;
    for (const auto &option : {OptionAjouter, OptionModifier, OptionRetirer, OptionRenommer, OptionCouleur,
                               OptionDuree, OptionHeures, OptionVisible, OptionVers, OptionArchiver})
        lecteur.addOption(option);
    // The parser skips the first element as the name of the program; without this one the first
    // option would be lost.
    const QStringList arguments = QStringList{QStringLiteral("xol-ical")} + c.arguments;
    if (!lecteur.parse(arguments)) {
        const QStringList inconnues = lecteur.unknownOptionNames();
        // The only other failure: an option given last, without its value.
        return usage(inconnues.isEmpty() ? QStringLiteral("%1 demande une valeur.").arg(arguments.last())
                                         : QStringLiteral("option inconnue : --%1").arg(inconnues.first()));
    }
    QString erreur = verifierOptions(lecteur);
    Agendas::Modification modification;
    // The first error found is the one told: each reading runs only if the previous checks passed.
    if (erreur.isEmpty())
        erreur = lireDuree(lecteur, modification.duree);
    if (erreur.isEmpty())
        erreur = lireVisible(lecteur, modification.visible);
    if (!erreur.isEmpty())
        return usage(erreur);
    // Declared before agendas, which works on a reference to it, so the connection is destroyed
    // after its user.
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(c.carnet);
    Agendas agendas(*connexion);
    if (lecteur.isSet(OptionRetirer))
        return retirer(*connexion, agendas, lecteur);
    if (lecteur.isSet(OptionAjouter)) {
        // An agenda added without --duree gets 60 minutes. A colour or hours left out are passed
        // as empty strings, whereas --modifier below passes them as absent.
        agendas.ajouter(lecteur.value(OptionAjouter), lecteur.value(OptionCouleur), modification.duree.value_or(60),
                        lecteur.value(OptionHeures));
        // Looked up again after the addition, so the message shows the name as the book holds it,
        // not as it was typed.
        ecrireLigne(QStringLiteral("Agenda « %1 » ajouté.").arg(agendas.nomme(lecteur.value(OptionAjouter)).nom));
        return 0;
    }
    if (lecteur.isSet(OptionModifier)) {
        const Agenda agenda = agendas.nomme(lecteur.value(OptionModifier));
        modification.nom = valeur(lecteur, OptionRenommer);
        modification.couleur = valeur(lecteur, OptionCouleur);
        modification.heures = valeur(lecteur, OptionHeures);
        // The agenda is designated by its key, so a new name in the same change does not affect
        // which one is modified.
        agendas.modifier(agenda.cle, modification);
        // Shows the new name if there is one, otherwise the old. simplified trims the ends and
        // reduces inner runs of blanks: "  Salle   2 " is shown as "Salle 2".
        ecrireLigne(QStringLiteral("Agenda « %1 » modifié.").arg(modification.nom.value_or(agenda.nom).simplified()));
        return 0;
    }
    // Reached only without any option, since verifierOptions refuses a setting given without an
    // action.
    return lister(agendas);
}

} // namespace XolIcal
