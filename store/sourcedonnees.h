// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"
#include "store/champs.h"
#include "store/recordset.h"
#include "store/suividirect.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Connexion;
class ModeleGrille;

// A data source (Data1...Data7): the book it is handed, the view it reads, its
// record set and the grid model over it. Boxes and grids are kept in step with it by
// the binding layer (LiaisonSource), which listens to its signals.
class SourceDonnees : public QObject
{
    Q_OBJECT

public:
    explicit SourceDonnees(QObject *parent = nullptr);
    ~SourceDonnees() override;

    // The book, opened at the first Refresh (where a failed open is thrown).
    void setCarnet(const Carnet &carnet);
    const Carnet &carnet() const { return m_carnet; }
    // The book's path; empty when none was handed.
    const QString &DatabaseName() const { return m_carnet.chemin(); }
    void setRecordSource(const QString &vue) { m_vue = vue; }
    const QString &RecordSource() const { return m_vue; }

    // Writes the current row's changes, opens the book if needed, reads the view
    // afresh, refills the grid and makes the first row current.
    // Throws Erreur; the grid is then left empty.
    void Refresh();
    // The same, with the day views read as they stand on that day (the planner's
    // first day); the program's date is put back afterwards, also on failure.
    void Refresh(const QDate &jour);

    // The record set; throws Erreur when the data source has never been read.
    ::Recordset &Recordset();
    bool estOuverte() const { return m_recordset != nullptr; }

    ModeleGrille *modele() const { return m_modele; }

    // Asked when an edit or a delete reaches an occurrence of a repeating
    // appointment, and the series' write of the answer; kept by the window
    // that gives them, for as long as it lives.
    void setSerie(DemandeSerie *question, EcritureSerie *ecriture)
    {
        m_question = question;
        m_ecritureSerie = ecriture;
        if (m_recordset)
            m_recordset->setSerie(question, ecriture);
    }

    // Writes what is pending and lets the book go (the window is closing).
    void fermer();

    // Writes the current row's changes now (the window hides or hands over to
    // another); throws Erreur. A new row not yet saved stays as it is.
    void ecrireModifications();

    // Takes in what another program wrote since the book was last looked at
    // (the window was activated). Nothing to report: a failing book is
    // reported by the window's next command.
    void suivreAutresProgrammes();

    // While true (the window is shown), what other programs commit to the book
    // is taken in as it happens, without any action of the user.
    void suivreEnDirect(bool suivre);

signals:
    // Raised before the current row is left (move, update, delete, refresh).
    void Validate(::Recordset::Action action, bool enregistrer);
    // Another row is current, or the current one holds other values (also
    // when the source has no row any more).
    void ligneCouranteChangee();
    // A row leaves the grid: the grid moves its current row off it, which is
    // no move of the record set.
    void suppressionCommencee();
    void suppressionTerminee();
    // Rows came, went or changed in the file without a move of this source.
    void contenuChange();
    // An edit was not written over a newer value; the text is for the user.
    void conflit(const QString &texte);
    // The book was replaced while a row was being typed: it is kept as a new
    // row, not written; the text names it, for the user.
    void saisieGardee(const QString &texte);

private:
    Carnet m_carnet;
    QString m_vue;
    std::shared_ptr<Connexion> m_connexion;
    // Owned here alone, with no QObject parent: closed, failed or replaced,
    // it goes through detacher().
    std::unique_ptr<::Recordset> m_recordset;
    ModeleGrille *m_modele;
    bool m_suiviDemande = false;
    DemandeSerie *m_question = nullptr;
    EcritureSerie *m_ecritureSerie = nullptr;
    std::optional<SuiviDirect::Retenue> m_retenue;  // on m_connexion's live follow, while asked
    void ajusterSuivi();
    void lacherConnexion();
    // The record set taken from the grid's model and from this source.
    std::unique_ptr<::Recordset> detacher();
};
