// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"
#include "store/ecritureserie.h"
#include "store/suppressions.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Connexion;
class Instruction;
class SuppressionsGroupees;

// One appointment as its view gives it: the six fields as texts ("dd/mm/yy",
// "hh:mm:ss"...). A null text is a field with no value.
using Ligne = std::array<QString, NbColonnes>;

// The statements a record set runs on the book for one view: its keys, its
// rows a block at a time, and the writes of one row. Every call is checked and
// throws Erreur. The writes open their own write transaction (BEGIN IMMEDIATE)
// and commit it, which announces them to every record set of the process.
class AccesLignes
{
public:
    // Rows are read this many keys at a time.
    static constexpr int TailleBloc = 128;

    AccesLignes(Connexion &connexion, QString vue);
    ~AccesLignes();
    AccesLignes(const AccesLignes &) = delete;
    AccesLignes &operator=(const AccesLignes &) = delete;

    // The keys of the view's rows, in the view's order, at the program's date.
    std::vector<qint64> lireCles();
    // The rows of these keys (at most TailleBloc); a key gone from the book is
    // not in the answer.
    QHash<qint64, Ligne> lireBloc(const std::vector<qint64> &cles);
    // Which of these keys the view holds on the given day.
    QSet<qint64> membres(const QList<qint64> &cles, const QDate &jour);
    bool existe(qint64 cle);
    // The identity (Uid) of the row of that key; null when there is none (no
    // row, or a row without one). A
    // key deleted then given to a new row by another program names another
    // appointment: its Uid tells them apart.
    QString uidDe(qint64 cle);
    // The row of that key is an occurrence of a repeating appointment.
    bool estOccurrence(qint64 cle);
    // The rule (RRULE) of the series the row of that key belongs to; a null
    // text for a plain appointment.
    QString regleDe(qint64 cle);

    // Writes the changed fields of a row only where it still holds every value
    // of origine and is still the appointment uid (when given): a newer
    // value, written meanwhile by another window or program, or another
    // appointment under the same key, is never overwritten. True when
    // written. apresEcriture runs once the statement ran, before the commit
    // announces the write.
    bool modifierSiInchangee(qint64 cle, const QMap<int, QString> &modifications, const Ligne &origine,
                             const QString &uid, const std::function<void()> &apresEcriture);
    // Adds the row under the first free key from aPartirDe and answers that
    // key; apresEcriture as above.
    qint64 ajouter(qint64 aPartirDe, const Ligne &ligne, const std::function<void()> &apresEcriture);
    // Deletes one row, in its own transaction unless one is open; inside a
    // group, the row only joins the group.
    void supprimer(qint64 cle);
    // Hands the destination every row a deletion reaching that far takes
    // from the row of that key, inside the caller's transaction and before
    // the deletion: the row alone (CeluiCi), its series from its occurrence
    // on (EtSuivants), or every row of its series (Tous), as serie/ deletes
    // them.
    void remettreSupprimees(qint64 cle, PorteeSerie portee, DestinationSuppressions &destination);
    // From here on, deletions wait in a group, written together by
    // ecrireGroupe inside the caller's transaction (each row handed to the
    // destination first), or dropped by finirGroupe.
    void commencerGroupe(DestinationSuppressions *destination);
    void ecrireGroupe(const SuiviSuppressions &suivi);
    void finirGroupe();
    // The statements kept from one use to the next go: the file they were
    // prepared on is about to be closed.
    void oublierInstructions();

    // One pass over the view in its order, giving each key with its Date
    // packed as ListeCles packs it, until suite answers false.
    void parcourirJours(const std::function<bool(qint64 cle, qint32 jour)> &suite);

private:
    Connexion &m_connexion;
    QString m_vue;
    // Statements a walk runs once a row, prepared once.
    std::optional<QSqlQuery> m_requeteBloc;
    std::optional<QSqlQuery> m_requeteMembres;
    std::unique_ptr<Instruction> m_suppression;
    std::unique_ptr<SuppressionsGroupees> m_groupe;
};
