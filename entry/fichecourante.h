// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/changements.h"
#include "store/recordset.h"

#include <QString>

class SourceDonnees;

// What the entry window's record commands do to its record set, without any
// widget: a new appointment and the state it leaves, the save, what a delete
// does, the caption's count. Errors of the book come out as Erreur for the
// window to report, except where a step says it lets them go.
class FicheCourante
{
public:
    explicit FicheCourante(SourceDonnees &donnees);

    // A new appointment is being typed and is not written yet.
    bool enAjout() const;
    // That move of the record set drops the new appointment (anything but Update).
    bool quitteAjout(Recordset::Action action) const;
    // "Nouvelle fiche" was used in this window (NouvelleFiche): a change of the
    // bound date no longer spreads it over the digit boxes.
    bool nouvelleFicheDemandee() const { return NouvelleFiche == 1; }

    // "Nouvelle fiche": a row that exists only in memory until the save.
    void nouvelle();
    // "Enregistrer": the time rebuilt from the digit boxes given to the row,
    // the row written, the list read again.
    void enregistrer(const QString &heure);

    // What "Supprimer fiche" does to the current appointment.
    enum class Suppression {
        AbandonAjout,  // a new one not yet saved: dropping it is the whole delete
        Refusee,       // the last appointment stays
        Effacement,    // the current one goes, then the first one is current
        Aucune,        // past the last row: nothing to delete
    };
    Suppression suppression() const;
    void abandonnerAjout();
    void effacer();

    // A stored appointment does not take that text as its date: it names no day.
    bool dateRefusee(const QString &date) const;
    // A value set in a bound box of a new appointment while the data source
    // fills the boxes (it takes no change then) reaches the row all the same.
    void reporterDansAjout(int colonne, const QString &texte);

    // The status caption: the current appointment's position and the count.
    QString legende() const;

    // These let errors go: the grid, the planner or the next command shows them.
    // The new appointment left for the grid's row clicked.
    void quitterAjoutPour(int ligne);
    // After a purge: the first appointment.
    void premiere();
    // What was typed into the current appointment written.
    void ecrireSaisie();

    // Before an undo or redo: what was typed into the current appointment
    // written (throws Erreur); true when there was some. A new one being
    // typed stays as it is.
    bool ecrireAvantRejeu();
    // After it: the key of the appointment it wrote that comes first in the
    // grid, to be made current; -1 when the current one is among those it
    // wrote, or a new one is being typed.
    qint64 cleRejouee(const Changements &changements) const;

private:
    SourceDonnees &Data1;
    int NouvelleFiche = 0;
};
