// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/rendezvous.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <initializer_list>
#include <vector>

class Connexion;
class Instruction;

// The one write of appointments into the table RendezVous, the counterpart of
// LectureRendezVous: the fields asked for make the INSERT's column list or
// the UPDATE's SET list, in that order, each named as the read names it, and
// each is bound from its field of a RendezVous, never from a place number
// written by hand. A field with no value (a null text, an invalid day or
// time, no series, no occurrence) is written as SQL's NULL.
//
//     static const auto ajout = EcritureRendezVous::ajout({ColDate, ColHeure, ChampUid});
//     Connexion::Transaction transaction(connexion);
//     ajout.ecrire(connexion, rendezVous);
//     transaction.valider();
class EcritureRendezVous
{
public:
    // An INSERT of these fields.
    static EcritureRendezVous ajout(std::vector<int> champs);
    // The same, leaving a row that the book's unique index already holds (a
    // series' occurrence made before) as it is.
    static EcritureRendezVous ajoutSaufDoublon(std::vector<int> champs);
    // An UPDATE of these fields on the rows whose fields selon hold the
    // appointment's values (its key, its UID...).
    static EcritureRendezVous modification(std::vector<int> champs, std::vector<int> selon);

    // The whole statement.
    QByteArray texte() const;
    // An insert's statement up to its VALUES, for rows written a group to a
    // statement (AjoutsGroupes, handed valeurs() of each row).
    QByteArray debutGroupe() const;
    // How many values the statement binds.
    int nombre() const { return int(m_champs.size() + m_selon.size()); }

    // The appointment's values in the statement's order (a null QVariant: NULL).
    QList<QVariant> valeurs(const RendezVous &rendezVous) const;
    // Binds them to a statement prepared from texte(), its places from premiere on.
    void lier(Instruction &instruction, const RendezVous &rendezVous, int premiere = 1) const;
    // Binds and runs a statement prepared from texte() once; the rows it
    // wrote (0: no row of the UPDATE's fields, or a duplicate left). Throws Erreur.
    int ecrire(Instruction &instruction, const RendezVous &rendezVous) const;
    // The same, the statement prepared on the book's handle for this one write.
    int ecrire(const Connexion &connexion, const RendezVous &rendezVous) const;

private:
    enum class Sorte { Ajout, AjoutSaufDoublon, Modification };
    EcritureRendezVous(Sorte sorte, std::vector<int> champs, std::vector<int> selon);
    void lierUn(Instruction &instruction, int place, int champ, const RendezVous &rendezVous) const;

    Sorte m_sorte;
    std::vector<int> m_champs;
    std::vector<int> m_selon;
};
