// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/connexion.h"
#include "store/rendezvous.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One appointment found, as a list of results shows it: its key, day, time,
// length, title, place and series (0 for a plain appointment), and beside it, for a
// repeating one, its rule (RRULE; a null text for a plain one).
struct Trouvaille {
    RendezVous rendezVous;
    QString regle;
};

// The appointments whose every word typed starts a word of their title, place,
// telephone (also read as its digits alone) or remark, case and accents
// ignored, through the book's search index (RendezVousRecherche).
//
// What is typed is text, never the index's query language: it is cut into
// words here, each handed to the index as a quoted string, bound as a value.
class Recherche
{
public:
    explicit Recherche(std::shared_ptr<Connexion> connexion);

    // The words of a text as the index cuts and folds them (its own
    // tokenizer: case, and the accents of Latin letters only); a word that
    // starts another of the list is left out (the other finds only what it
    // finds). Empty when nothing in the text is a word. Throws Erreur.
    static QStringList mots(const QString &texte);
    // The index's query for those words (each one the start of a word, all
    // of them); empty when there is no word. Throws Erreur.
    static QString expression(const QString &texte);

    struct Resultat {
        QList<Trouvaille> trouvailles;
        qint64 nombre = 0;  // all that match, also beyond the first ones
        // false: the first ones were found without counting all (a word of one
        // or two letters matches much of the book); nombre is then only how
        // many were found, and compter() gives the whole count.
        bool compte = true;
    };
    // The first `limite` appointments that match, those of `aujourdhui` and
    // after first, in date order, then those before, the newest first; an
    // appointment without a day comes last. A repeating appointment is
    // listed once, at its first occurrence in that order (its next one), and
    // counted once. Throws Erreur.
    Resultat premieres(const QString &texte, const QDate &aujourdhui, int limite);
    // How many appointments match, a repeating one counted once. Throws Erreur.
    qint64 compter(const QString &texte);

    // Every appointment that matches, in date order (those without a day
    // first, as the sorted view gives them). Throws Erreur.
    void parcourir(const QString &texte, const std::function<void(const Trouvaille &)> &rendre);

    // What premieres() looks for, handed to the way it chooses (store/recherche.cpp).
    struct Demande;

private:
    // Throws Erreur when the book's index was found damaged and not rebuilt.
    void verifierIndex() const;

    std::shared_ptr<Connexion> m_connexion;
};
