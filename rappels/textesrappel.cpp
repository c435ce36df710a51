// SPDX-License-Identifier: GPL-3.0-or-later
#include "rappels/textesrappel.h"

#include "store/champs.h"
#include "store/plagehoraire.h"

#include <QLocale>
#include <QStringList>

// Builds the French text of reminder notifications from an appointment or a list of due reminders.
// A single reminder uses resume and corps; a group uses resumeGroupe and corpsGroupe, which calls
// resume for each entry so both forms show hours alike. Nothing is stored between calls.
QString TextesRappel::resume(const RendezVous &rendezVous)
{
    const QString libelle = rendezVous.libelle.trimmed();
    // Midnight is a day-long appointment here, as its reminder's moment reads it.
    const QTime heure = rendezVous.heure == QTime(0, 0) ? QTime() : rendezVous.heure;
    const QString plage = PlageHoraire(rendezVous.jour, heure, rendezVous.duree);
    return plage.isEmpty() ? libelle : plage + QLatin1Char(' ') + libelle;
}

// Fields blank after trimming add no line, so an appointment that is on time and has none of them
// gives an empty body. A late one on 5 January 2027 opens with "En retard : rendez-vous du mardi 5
// janvier".
QString TextesRappel::corps(const RendezVous &rendezVous, bool enRetard)
{
    QStringList lignes;
    if (enRetard)
        lignes << QStringLiteral("En retard : rendez-vous du %1")
                      .arg(QLocale(QLocale::French).toString(rendezVous.jour, QStringLiteral("dddd d MMMM")));
    for (const QString &texte : {rendezVous.lieu.trimmed(), rendezVous.telephone.trimmed(),
                                 premiereLigne(rendezVous.remarque)})
        if (!texte.isEmpty())
            lignes << texte;
    return lignes.join(QLatin1Char('\n'));
}

QString TextesRappel::resumeGroupe(const std::vector<RappelDu> &rappels)
{
    return QStringLiteral("%1 rappels en retard").arg(rappels.size());
}

// One line per reminder, in the order received, such as "05/01 09:30–10:30 Réunion budget".
QString TextesRappel::corpsGroupe(const std::vector<RappelDu> &rappels)
{
    const QLocale francais(QLocale::French);
    QStringList lignes;
    for (const RappelDu &rappel : rappels)
        lignes << francais.toString(rappel.rendezVous.jour, QStringLiteral("dd/MM")) + QLatin1Char(' ')
                      + resume(rappel.rendezVous);
    return lignes.join(QLatin1Char('\n'));
}
