// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/choixrepetition.h"

#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui {
class FrmRepetition;
}

// The "Répétition" dialog: how an appointment repeats (never, every day,
// every working day, every week on the days ticked, every two weeks, every
// month on the same day or the same weekday, every year) and until when
// (never, a date, a number of times). It only chooses; the window that opens
// it writes the series.
class SourceDonnees;

class FrmRepetition : public QDialog
{
    Q_OBJECT

public:
    // premier: the appointment's day, which the choices start from.
    explicit FrmRepetition(const QDate &premier, QWidget *parent = nullptr);
    ~FrmRepetition() override;

    ChoixRepetition choix() const;

    // The dialog on the current row of a data source (what was typed in it
    // written first); OK makes that appointment a series in the source's
    // book. Throws Erreur.
    static void repeterCourante(SourceDonnees &donnees, QWidget *parent);

private:
    void configurerChoix();
    void suivreChoix();

    std::unique_ptr<Ui::FrmRepetition> ui;
    QDate m_premier;
};
