// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/nomsaccessibles.h"

#include <QAbstractButton>
#include <QTableView>

void NomsAccessibles::nommerJour(QTableView *grille, QAbstractButton *zoom, const QString &titre)
{
    // The title begins with a capital; inside a sentence the day's name does not.
    QString jour = titre;
    if (!jour.isEmpty())
        jour[0] = jour[0].toLower();
    grille->setAccessibleName(QStringLiteral("Rendez-vous du ") + jour);
    grille->setAccessibleDescription(
        QStringLiteral("Un rendez-vous par ligne : date, heure, libellé, lieu, téléphone, remarque"));
    if (zoom) {
        zoom->setAccessibleName(QStringLiteral("Agrandir le ") + jour);
        zoom->setAccessibleDescription(QStringLiteral("Montre les rendez-vous de ce jour en grand"));
    }
}
