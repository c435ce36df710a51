// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// The line break of every multi-line message (carriage return, line feed).
inline const QString SautLigne = QStringLiteral("\r\n");

// Every message box of the program goes through here: production shows a
// QMessageBox, tests install a recorder that keeps what was asked and answers.
class Messages
{
public:
    // Portee: how far a change to a repeating appointment reaches, "Celui-ci
    // seulement" (Enter), "Celui-ci et les suivants", "Tous", "Annuler" (Escape).
    enum Boutons { Ok, OuiNon, Portee };
    enum Icone { SansIcone, Critique, Exclamation, Question };
    enum Reponse { ReponseOk, Oui, Non, CeluiCi, EtSuivants, Tous, Annuler };

    struct Demande {
        QString texte;
        QString titre;
        Boutons boutons;
        Icone icone;
        // A line above the text, saying what the question is about (empty: none).
        QString objet = QString();
    };

    static Reponse afficher(const QString &texte, const QString &titre,
                            Boutons boutons = Ok, Icone icone = SansIcone);
    // Any box, whole.
    static Reponse demander(const Demande &demande);

    // A failure report: code text, number, a blank, description; OK, no icon.
    static void rapport(const QString &code, int numero, const QString &description,
                        const QString &titre);

    // An edit that was not written over a newer value: the user is told once
    // the step that tried to write it is over (a move of the week, a click).
    static void conflitDEcriture(const QString &texte);
    // The book was replaced at its path under the program; said in the same way.
    static void carnetRemplace(const QString &texte);

    using Enregistreur = std::function<Reponse(const Demande &)>;
    // Tests: every box goes to this function instead of the screen (empty: the screen).
    static void installerEnregistreur(Enregistreur enregistreur);
};
