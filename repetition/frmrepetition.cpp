// SPDX-License-Identifier: GPL-3.0-or-later
#include "repetition/frmrepetition.h"

#include "ui_frmrepetition.h"

#include "serie/seriescarnet.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "store/recordset.h"
#include "store/sourcedonnees.h"

#include <QCheckBox>
#include <QPushButton>
#include <array>

namespace {

using Frequence = ChoixRepetition::Frequence;

} // namespace

// Runs the dialog that turns an appointment's day into a repetition rule. The constructor sets the
// starting choices from that day, then suivreChoix greys what the current choice does not use, and
// runs again as the options change. choix reads the widgets into a ChoixRepetition without
// changing them. repeterCourante drives the whole path: it writes the current row, shows the
// dialog, makes the rule and hands it to SeriesCarnet.
FrmRepetition::FrmRepetition(const QDate &premier, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::FrmRepetition>()), m_premier(premier)
{
    ui->setupUi(this);
    configurerChoix();
    suivreChoix();
}

FrmRepetition::~FrmRepetition() = default;

void FrmRepetition::repeterCourante(SourceDonnees &donnees, QWidget *parent)
{
    // This write stands even if the dialog is then cancelled. The key and the day are read after
    // it, so they describe the row as saved.
    Recordset &fiches = donnees.Recordset();
    // What was typed in the row is written first: the series starts from it.
    fiches.ecrire();
    const qint64 cle = fiches.cleCourante();
    if (cle < 0)
        return;
    // A date that cannot be read becomes an invalid QDate, which configurerChoix accepts.
    const QDate jour = LireDate(fiches.valeur(ColDate)).value_or(QDate());
    FrmRepetition dialogue(jour, parent);
    if (dialogue.exec() != QDialog::Accepted)
        return;
    // The rule is computed from the same day the dialog started from. When it comes out empty, no
    // series is made.
    const QByteArray regle = dialogue.choix().regle(jour);
    if (regle.isEmpty())
        return;
    SeriesCarnet(donnees.carnet().connexion()).repeter(cle, regle, Horloge::aujourdhui());
}

void FrmRepetition::configurerChoix()
{
    // A weekly series starts on the appointment's own weekday; the end a month on.
    ui->optSemaine->setChecked(true);
    const std::array<QCheckBox *, 7> jours = {ui->chkLundi, ui->chkMardi,    ui->chkMercredi, ui->chkJeudi,
                                              ui->chkVendredi, ui->chkSamedi, ui->chkDimanche};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday (4) ticks jours[3]. It is 0
    // for an invalid date, which would index before the array without this test.
    if (m_premier.isValid())
        jours[m_premier.dayOfWeek() - 1]->setChecked(true);
    ui->optFinJamais->setChecked(true);
    // addMonths stays within the target month: 31 January proposes the last day of February.
    // Without a valid day, today is proposed.
    ui->dtpFin->setDate(m_premier.isValid() ? m_premier.addMonths(1) : Horloge::aujourdhui());
    ui->dtpFin->setMinimumDate(m_premier.isValid() ? m_premier : QDate(1969, 1, 1));
    connect(ui->cmdBoutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->cmdBoutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // toggled fires on unchecking too, so leaving the weekly option greys the days through
    // optSemaine itself. The connections come after the initial setChecked calls, hence the
    // constructor's own call to suivreChoix.
    for (QAbstractButton *bouton : {static_cast<QAbstractButton *>(ui->optJamais), static_cast<QAbstractButton *>(ui->optSemaine),
                                    static_cast<QAbstractButton *>(ui->optFinLe), static_cast<QAbstractButton *>(ui->optFinApres)})
        connect(bouton, &QAbstractButton::toggled, this, &FrmRepetition::suivreChoix);
}

void FrmRepetition::suivreChoix()
{
    // Only what the choice uses can be changed.
    const bool semaine = ui->optSemaine->isChecked();
    for (QCheckBox *jour : {ui->chkLundi, ui->chkMardi, ui->chkMercredi, ui->chkJeudi, ui->chkVendredi, ui->chkSamedi,
                            ui->chkDimanche})
        jour->setEnabled(semaine);
    const bool jamais = ui->optJamais->isChecked();
    ui->fraFin->setEnabled(!jamais);
    // Both conditions count: an end option stays checked while the frequency is "never", and its
    // field must still be greyed.
    ui->dtpFin->setEnabled(!jamais && ui->optFinLe->isChecked());
    ui->spnFois->setEnabled(!jamais && ui->optFinApres->isChecked());
}

ChoixRepetition FrmRepetition::choix() const
{
    ChoixRepetition c;
    c.frequence = ui->optJour->isChecked()           ? Frequence::ChaqueJour
                  : ui->optOuvrables->isChecked()    ? Frequence::JoursOuvrables
                  : ui->optSemaine->isChecked()      ? Frequence::ChaqueSemaine
                  : ui->optDeuxSemaines->isChecked() ? Frequence::DeuxSemaines
                  : ui->optMoisJour->isChecked()     ? Frequence::ChaqueMoisMemeJour
                  : ui->optMoisSemaine->isChecked()  ? Frequence::ChaqueMoisJourSemaine
                  : ui->optAnnee->isChecked()        ? Frequence::ChaqueAnnee
                                                     : Frequence::Jamais;
    // Same Monday-first order as in configurerChoix; the index gives the day number, so Monday and
    // Thursday ticked yield 1 and 4.
    const std::array<QCheckBox *, 7> jours = {ui->chkLundi, ui->chkMardi,    ui->chkMercredi, ui->chkJeudi,
                                              ui->chkVendredi, ui->chkSamedi, ui->chkDimanche};
    for (int j = 0; j < 7; ++j)
        if (jours[j]->isChecked())
            c.jours << j + 1;
    c.fin = ui->optFinLe->isChecked()      ? ChoixRepetition::Fin::Le
            : ui->optFinApres->isChecked() ? ChoixRepetition::Fin::Apres
                                           : ChoixRepetition::Fin::Jamais;
    // The days, the end date and the count are filled in whatever the options, greyed or not;
    // frequence and fin tell which of them apply.
    c.finLe = ui->dtpFin->date();
    c.nombre = ui->spnFois->value();
    return c;
}
