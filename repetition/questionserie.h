// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ecritureserie.h"

#include <QString>

// The windows' answer to the store's question when an edit or a delete
// reaches an occurrence of a repeating appointment: asked through Messages,
// "Ce rendez-vous se répète." below a line that names the appointment and
// the change ("« Équipe » du mardi 05/01 : déplacer à 10:00 ?"); this one
// only, this one and the following, all, or cancel.
class QuestionSerie : public DemandeSerie
{
public:
    // titre: the title of the window's other messages.
    explicit QuestionSerie(QString titre);

    PorteeSerie demander(const ChangementOccurrence &changement) override;

    // The line that names the appointment and the change.
    static QString objet(const ChangementOccurrence &changement);

private:
    QString m_titre;
};
