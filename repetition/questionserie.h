// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"
#include "store/ecritureserie.h"

#include <QString>

class QWidget;

// The question a window asks before an edit or a delete reaches an
// occurrence of a repeating appointment ("Ce rendez-vous se répète.": this
// one only, this one and the following, all, or cancel), and the series'
// writes that follow the answer.
class QuestionSerie : public EcritureSerie
{
public:
    // titre: the title of the window's other messages; carnet: the window's book.
    QuestionSerie(QWidget *fenetre, QString titre, Carnet carnet);

    void setCarnet(const Carnet &carnet) { m_carnet = carnet; }

    PorteeSerie demander(bool suppression) override;
    void ecrire(qint64 cle, PorteeSerie portee, const QMap<int, QString> &modifications) override;

private:
    QWidget *m_fenetre;
    QString m_titre;
    Carnet m_carnet;
};
