// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/codeserreur.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

class Connexion;

// One agenda of the book (a row of Agendas): whose appointments they are.
struct Agenda {
    qint64 cle = 0;
    QString nom;
    QString couleur;      // #RRGGBB, in capitals
    int duree = 60;       // minutes, of an appointment added without a length
    QString heures;       // working hours, canonical (store/heuresagenda.h); "" none
    bool visible = true;  // shown in the windows
    QString collection;   // the server's calendar it is kept in step with; null: none
    qint64 rendezVous = 0;  // its appointments, occurrences of its series included
};

// The agendas of one book: listed, added, changed, removed towards another.
// Names are unique without regard to case or accents ("Dr Élise" and
// "dr elise" are one name): the table's UNIQUE folds ASCII case, the rest is
// checked here. Every refusal throws Erreur numbered Refus, in French; a
// failure of the book, its own Erreur. Each change is one transaction.
class Agendas
{
public:
    static constexpr int Refus = CodeErreur::AgendaRefuse;

    explicit Agendas(Connexion &connexion) : m_connexion(connexion) {}

    // In the order they were added, each with its count of appointments.
    QList<Agenda> liste() const;
    // The agenda of that name, case and accents aside; none when there is none.
    std::optional<Agenda> parNom(const QString &nom) const;
    // The same, refused with "Aucun agenda ne s'appelle ..." when none.
    Agenda nomme(const QString &nom) const;

    // Adds an agenda: its name, colour (empty: the first of the palette no
    // agenda has yet), length and hours (as typed: kept canonical). Its key.
    qint64 ajouter(const QString &nom, const QString &couleur = {}, int duree = 60, const QString &heures = {});

    // What a change sets; what is left empty stays.
    struct Modification {
        std::optional<QString> nom, couleur, heures;
        std::optional<int> duree;
        std::optional<bool> visible;
    };
    void modifier(qint64 cle, const Modification &modification);

    // Moves the agenda's appointments and series to the other one, then
    // removes it, all in one transaction.
    void retirerVers(qint64 cle, qint64 autre);
    // Refuses removing the book's last agenda; called inside the removal's
    // transaction (the archived removal's too). The table's trigger refuses it as well.
    void verifierRetrait(qint64 cle) const;

    // The colours an agenda is given, readable (contrast ratio 3:1 or more)
    // on each pane it is drawn on: the yellow grids of the days of the week,
    // the dark red ones of the weekend, and a white page.
    static const std::array<const char *, 10> Palette;
    // WCAG's relative luminance of 0xRRGGBB and the contrast ratio of two.
    static double luminance(unsigned rgb);
    static double contraste(unsigned a, unsigned b);

    // What is checked before a write, each throwing Erreur (Refus):
    // "#rrggbb" in capitals; hours canonical; a length of one minute to a day.
    static QString couleurLue(const QString &texte);
    static QString heuresLues(const QString &texte);
    static int dureeLue(int minutes);
    // A name with case and accents folded, as names are compared.
    static QString nomCompare(const QString &nom);

private:
    void verifierNomLibre(const QString &nom, qint64 sauf) const;
    QString couleurLibre() const;

    Connexion &m_connexion;
};
