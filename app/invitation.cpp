// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/invitation.h"

#include "app/fenetres.h"
#include "widgets/messages.h"
#include "ical/importical.h"
#include "planner/frmsem.h"
#include "store/datetexte.h"
#include "store/horloge.h"

#include <QFileInfo>

namespace {

// Adds a calendar file's appointments to the book once the user has agreed. The file is read a
// first time to word the question, and only "Oui" leads to the second reading, which imports. The
// day of the first imported appointment then decides which week the planner shows; an empty file,
// a refusal or an Erreur gives an invalid date instead.
const QString TitreInvitation = QStringLiteral("Invitation");

QString question(const BilanImport &bilan, const QString &fichier)
{
    const RendezVousIcal &r = bilan.premier;
    const QString titre = r.libelle.isEmpty() ? QStringLiteral("sans titre") : QStringLiteral("« %1 »").arg(r.libelle);
    const QString nombre = bilan.rendezVous == 1
                               ? QStringLiteral("1 rendez-vous")
                               : QStringLiteral("%1 rendez-vous ; le premier").arg(bilan.rendezVous);
    // The five texts go in through one arg() call, so a "%1" inside a file name or a title is
    // shown as written and not filled in by a later substitution.
    return QStringLiteral("« %1 » contient %2 : %3 à %4, %5.\r\nLes ajouter au carnet ?")
        .arg(QFileInfo(fichier).fileName(), nombre, DateLongue(r.jour),
             r.heure.toString(QStringLiteral("HH:mm")), titre);
}

} // namespace

bool Invitation::estCalendrier(const QString &argument)
{
    // Only the ending counts, in any case: "Fete.ICS" passes, whether or not the file exists.
    return argument.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)
           || argument.endsWith(QLatin1String(".ical"), Qt::CaseInsensitive)
           || argument.endsWith(QLatin1String(".ifb"), Qt::CaseInsensitive);
}

QDate Invitation::proposer(const QString &fichier, const Carnet &carnet, const QDate &aujourdhui)
{
    try {
        // Read once without the book, so that the question names what would be added.
        const BilanImport apercu = ImportIcal::examiner(fichier, aujourdhui);
        // Must come before question(), which describes the first appointment.
        if (apercu.rendezVous == 0) {
            Messages::afficher(QStringLiteral("« %1 » ne contient aucun rendez-vous.").arg(QFileInfo(fichier).fileName()),
                               TitreInvitation, Messages::Ok, Messages::Exclamation);
            return {};
        }
        if (Messages::afficher(question(apercu, fichier), TitreInvitation, Messages::OuiNon) != Messages::Oui)
            return {};
        ImportIcal importation(carnet.connexion(), aujourdhui);
        // The report and the returned day come from this second reading, not from the preview.
        const BilanImport bilan = importation.importer(fichier);
        // Only what the user could not guess is shown: cut texts, expanded repetitions, far years.
        if (!bilan.coupures.isEmpty() || bilan.occurrences > 0 || bilan.horsSiecle > 0 || !bilan.remarques.isEmpty())
            Messages::afficher(ImportIcal::rapport(bilan).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                               TitreInvitation);
        return bilan.premier.jour;
    } catch (const Erreur &e) {
        Messages::afficher(QStringLiteral("Rien n'est ajouté au carnet.\r\n") + e.description(), TitreInvitation,
                           Messages::Ok, Messages::Exclamation);
        return {};
    }
}

QWidget *Invitation::ouvrir(const QString &fichier, Fenetres &fenetres)
{
    // The date may be invalid here: the planner is asked for even when nothing was added.
    const QDate premier = proposer(fichier, fenetres.carnet(), Horloge::dateReelle());
    return fenetres.montrerSemaine(premier);
}
