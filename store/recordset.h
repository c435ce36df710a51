// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/acceslignes.h"
#include "store/archivagesuppressions.h"
#include "store/cachelignes.h"
#include "store/champs.h"
#include "store/connexion.h"
#include "store/ecritureserie.h"
#include "store/listecles.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// A keyset cursor over one view of the book. A read keeps the keys of the
// view's rows in the view's order; the fields of a row are read when it is
// shown or made current, so a million appointments cost megabytes.
//
// Deleted rows stay in the key list as tombstones, so that a Delete leaves the
// position where it was and MoveNext reaches the row that followed.
// Changes to the current row are kept aside and written when the row is left,
// at Update, at the next read and when the record set is closed; they are
// written only over the values they were made on, never over a newer one.
//
// What the book announces (this process's writes) and what another program
// wrote is taken in at once: the rows held show their new values, rows that
// left the view go, rows that joined it come at the end.
//
// States of the current row, and their moves:
//
//   Parcours   no new row, no pending edit. m_pos is the current place (Eof
//              past the last). MoveFirst, MoveNext, allerA move it; Delete
//              marks it a tombstone and keeps the place.
//   Edition    m_modifications holds the edits of the current row, m_origine
//              the row as it was when the first one was typed. Leaving the row
//              (a move, Update, lire, Delete of another, close) writes them
//              only over m_origine (modifierSiInchangee): then back to
//              Parcours; a row changed meanwhile is not written over, conflit
//              is raised once and the row is shown as the file has it. An
//              announcement never takes a row in Edition out of the view:
//              its write will tell.
//   Ajout      m_ajout: a new row in m_nouvelle, in memory only. Update
//              inserts it (then Parcours on the row read again), annulerAjout
//              drops it (back to the row current before).
//
// The book replaced at its path (reprendreCarnet): everything is read again
// from the new file; Edition becomes Ajout with the row as typed, Ajout stays.
//
// Its own writes come back to it: the book announces them synchronously,
// before the write returns. The step that writes a row names it first
// (ecrireSoiMeme), and takes that row itself:
//
//   Delete         the row deleted becomes a tombstone at the place Delete
//                  keeps; its announcement is left out.
//   leaving a row  the row being left is written: if the write takes it out
//                  of the view, the move under way, not the announcement,
//                  chooses the next current row.
//
// m_lot marks a walk (purge) for the life of a Lot: no row-by-row
// signal, one reset at the end. Its deletions make tombstones at once and
// reach the book together at Lot::ecrire, every deleted row handed whole to
// the destination as it goes; those not written when the Lot ends are dropped.
class Recordset : public QObject
{
    Q_OBJECT

public:
    // What the record set is about to do when it raises Validate.
    enum Action {
        ActionMoveFirst = 1,
        ActionMoveNext = 3,
        ActionAddNew = 5,
        ActionUpdate = 6,
        ActionDelete = 7,
        ActionBookmark = 8,
        ActionRefresh = 9,
    };

    Recordset(std::shared_ptr<Connexion> connexion, QString vue, QObject *parent = nullptr);
    ~Recordset() override;

    // Reads the view's keys afresh; the first row becomes current (if any).
    void lire();

    int RecordCount() const { return m_cles.vivantes(); }
    // Position of the current row counted from 0, -1 when none is current.
    int AbsolutePosition() const;
    // True when no row is current (past the last, or nothing to be on).
    bool Eof() const { return m_pos >= m_cles.taille(); }

    void MoveFirst();
    void MoveNext();
    void AddNew();
    void Update();
    // False when nothing was deleted: the user kept a repeating appointment.
    bool Delete();

    // Asked when an edit or a delete reaches an occurrence of a repeating
    // appointment, as it is written (never in a walk), and the series' write
    // of the answers that reach further than the row. Without either, the
    // row alone is written.
    void setSerie(DemandeSerie *question, EcritureSerie *ecriture)
    {
        m_question = question;
        m_ecritureSerie = ecriture;
    }

    // Where its own deletions (never a walk's) are archived before they
    // commit: each one archive, or nothing deleted when it cannot be
    // written. Without it, a deletion keeps nothing.
    void setArchivage(std::shared_ptr<ArchivageSuppressions> archivage) { m_archivage = std::move(archivage); }

    bool enAjout() const { return m_ajout; }
    // Drops the row started by AddNew; the row current before it is current again.
    void annulerAjout();

    // The grid's row (counted among the remaining rows) becomes current.
    void allerA(int ligne);
    // Grid row of the current row, -1 when none.
    int ligneCourante() const;
    // Key of the current row; -1 when none is current or the row is new.
    qint64 cleCourante() const;
    // Grid row of the row of that key, -1 when the view does not hold it.
    int ligneDe(qint64 cle) const;

    // A field of the current row (or of the new row), pending changes included.
    QString valeur(int colonne);
    // A change to a field of the current (or new) row, written later.
    void modifier(int colonne, const QString &texte);
    bool aDesModifications() const { return !m_modifications.isEmpty(); }
    // Writes the pending changes of the current row now.
    void ecrire();

    // A field of any row, for the grid.
    QString valeurLigne(int ligne, int colonne);
    // The rule of the series of a row, read when asked (a tooltip); a null
    // text for a plain appointment.
    QString regleLigne(int ligne);

    // Reads the Date of every row in one pass, for a walk that tests them all.
    void lireDates();

    // A run of moves and deletions (a purge), for as long as a Lot lives: no
    // row-by-row notifications, one reset at its end. The rows the run
    // deletes go from the book only at ecrire, which the run's caller calls
    // inside its write transaction; with a destination, each is handed to it
    // whole just as it goes. Deletions not written when the run ends are
    // dropped.
    class Lot
    {
    public:
        Lot(Recordset &rs, DestinationSuppressions *destination = nullptr);
        ~Lot();
        Lot(const Lot &) = delete;
        Lot &operator=(const Lot &) = delete;
        // Throws Erreur; suivi says how far it is.
        void ecrire(const SuiviSuppressions &suivi = {});
        // Ends the run (the record set says it changed); at most once, also
        // when the Lot goes.
        void finir();

    private:
        Recordset *m_rs;
    };
    bool enLot() const { return m_lot; }

    Connexion &connexion() const { return *m_connexion; }
    const QString &vue() const { return m_vue; }
    // The program's date at the last read: the day the view was evaluated at.
    const QDate &jourLu() const { return m_jourLu; }

    // Takes in a committed write of this process.
    void appliquer(const Changements &changements);
    // Takes in whatever another program wrote: the view's keys read again and
    // compared with those held, every row held read again when shown.
    void resynchroniser();
    // The book at the path was replaced by another file: every key and row
    // read afresh from it. An edit of the current row, which was read from
    // the old file, is written to neither: it becomes a new row in memory
    // (Ajout), with what was typed, and saisieGardee tells it.
    void reprendreCarnet();

signals:
    // Before the current row is left (a move, an update, a delete, a read);
    // enregistrer: the row holds changes that are about to be written.
    void Validate(Recordset::Action action, bool enregistrer);
    void ligneCouranteChangee();
    void valeurChangee(int ligne, int colonne);
    void avantSuppression(int ligne);
    void apresSuppression();
    void avantAjout(int premiere, int derniere);
    void apresAjout();
    void avantRelecture();
    void apresRelecture();
    // Rows whose fields may have changed in the file (grid rows).
    void lignesModifiees(int premiere, int derniere);
    // Rows came, went or changed without a move of this record set.
    void contenuChange();
    // An edit was not written: the row had changed or gone meanwhile. The text
    // says which appointment and what happened, for the user.
    void conflit(const QString &texte);
    // The book was replaced while a row was being typed: what was typed is
    // kept as a new row (Ajout). The text names it, for the user.
    void saisieGardee(const QString &texte);

private:
    void quitterLigne(Action action);
    void changerCourante(int index);

    // Changes the content and reports it; the current row moves only off a
    // row that went, and never off one holding edits (its write will tell).
    struct Bilan {
        bool contenu = false;
        bool courante = false;
    };
    void retirer(const std::vector<int> &index, Bilan &bilan);
    void ajouterALaFin(const QList<qint64> &cles, Bilan &bilan);
    void annoncerBilan(const Bilan &bilan);
    void integrerCles(const std::vector<qint64> &cles);
    void toutRelireALAffichage();
    void signalerConflit(qint64 cle, const Ligne &origine);

    std::shared_ptr<Connexion> m_connexion;
    QString m_vue;
    AccesLignes m_acces;

    ListeCles m_cles;
    CacheLignes m_lignes;
    int m_pos = 0;  // an index of m_cles
    bool m_ajout = false;
    Ligne m_nouvelle;
    QMap<int, QString> m_modifications;
    Ligne m_origine;  // the current row as it was when its first change was typed
    QString m_origineUid;  // and which appointment it was (a key can be given again)
    QDate m_jourLu;
    // This record set's own write of one row, while it runs (see above).
    struct EcriturePropre {
        enum class Reprise {
            Place,      // Delete: a tombstone at the place kept
            Mouvement,  // the row being left: the move under way decides
        };
        qint64 cle;
        Reprise reprise;
    };
    std::optional<EcriturePropre> m_propre;
    template<typename Ecriture>
    void ecrireSoiMeme(qint64 cle, EcriturePropre::Reprise reprise, Ecriture &&ecriture);
    bool estPropre(qint64 cle, EcriturePropre::Reprise reprise) const
    {
        return m_propre && m_propre->cle == cle && m_propre->reprise == reprise;
    }
    bool m_lot = false;
    DemandeSerie *m_question = nullptr;
    EcritureSerie *m_ecritureSerie = nullptr;
    std::shared_ptr<ArchivageSuppressions> m_archivage;
    // The deletion of the row of that key as far as portee reaches, written.
    void supprimerJusqua(qint64 cle, PorteeSerie portee);
    // How far a change of the row of that key reaches: CeluiCi for a plain
    // row, in a walk, or with no one to ask.
    PorteeSerie porteeDemandee(qint64 cle, bool suppression);
    // The same for an edit; Annuler has dropped it.
    PorteeSerie porteeEdition(qint64 cle);
};
