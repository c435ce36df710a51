// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/connexion.h"
#include "store/instruction.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

// New rows written a group at a time, in one statement: SQLite 3.40's FTS5
// writes its pending words to disk at the start of every statement that
// writes the table (its savepoint), so one row a statement made an index
// segment a row and tripled the time of an import. A group of 1,000 rows of
// 9 columns is 9,000 parameters, well within SQLite's 32,766. Bound on
// SQLite's own handle: Qt's driver looks each of them up by its name, one
// search of the statement's list a parameter (a daily series' two years took
// 150 ms).
//
//     AjoutsGroupes ajouts(connexion, "INSERT INTO RendezVous (a, b) VALUES ", 2);
//     ajouts.ajouter({a, b});   // written when the group is full
//     ajouts.vider();           // the rest, before the transaction commits
class AjoutsGroupes
{
public:
    static constexpr int Groupe = 1000;

    // debut: the statement up to its VALUES; colonnes: the values of a row.
    AjoutsGroupes(const Connexion &connexion, QString debut, int colonnes);

    // Whether a row of that key waits to be written (a key the caller gives).
    bool attend(const QString &cle) const { return m_cles.contains(cle); }
    // Throws Erreur when a full group cannot be written.
    void ajouter(const QList<QVariant> &ligne, const QString &cle = QString());
    // Writes the rows that wait; throws Erreur.
    void vider();
    // The rows the statements wrote so far (an INSERT OR IGNORE skips some).
    int ecrites() const { return m_ecrites; }

private:
    QByteArray texte(qsizetype lignes) const;

    const Connexion &m_connexion;
    QString m_debut;
    QString m_uneLigne;
    std::optional<Instruction> m_groupe;
    QList<QList<QVariant>> m_lignes;
    QSet<QString> m_cles;
    int m_ecrites = 0;
};
