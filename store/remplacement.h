// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/erreur.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

// What lies at a book's path, against the file its connection opened: another
// file put there (a restored backup, a sync tool, a copy) is a replacement,
// which the connection opens in place; a replacement that is no book is
// refused, kept refused until it changes, and said once. The connection
// closes and opens; this says when and in what words.
class Remplacement
{
public:
    explicit Remplacement(QString chemin) : m_chemin(std::move(chemin)) {}

    // The file at the path is the one opened now (noted before it is
    // checked: a file refused stays refused until another takes its place).
    void noterOuvert();

    // Another file than the one opened is at the path. A file gone is not
    // replaced yet: its absence is reported as such.
    bool remplace() const;
    // The refused file changed since (a book being made in place), or was
    // refused too young to be said: it is looked at again.
    bool aRevoir() const;

    // Throws the refusal of the file at the path, if it was refused.
    void verifierRefus() const
    {
        if (m_refus)
            throw *m_refus;
    }
    bool refuse() const { return m_refus.has_value(); }

    // Before the file at the path is looked at again: the refusal forgotten;
    // whether it had been said.
    bool oublierRefus();

    // A file refused in the book's place that changed less than this ago may
    // be a book being made: it is looked at again before anything is said.
    static constexpr int DelaiRefusMs = 1000;

    // What becomes of a refusal of the file at the path.
    enum class Suite {
        Attendre,  // changed less than DelaiRefusMs ago: looked at again then
        Dire,      // said now (once a replacement)
        Taire,     // said already
    };
    Suite refuser(const Erreur &erreur, bool dejaDit);

    // The words of each outcome, with the book's path.
    QString texteOuvert() const;
    QString texteRefuse(const Erreur &erreur) const;
    // The refusal of a write begun on the old file.
    Erreur rienEcrit() const;

    // What the program says of a replacement: once a process and a
    // replacement, whatever the windows and sources that hold it.
    using Avis = std::function<void(const QString &texte)>;
    static void definirAvis(Avis avis);
    static void dire(const QString &texte);

private:
    struct Identite {
        quint64 appareil = 0;
        quint64 noeud = 0;
        bool operator==(const Identite &) const = default;
    };
    static std::optional<Identite> identiteDe(const QString &chemin);
    static std::pair<qint64, qint64> tailleEtDate(const QString &chemin);
    static Avis &avis();

    QString m_chemin;
    // The file opened (or refused) at the path; another there is a replacement.
    std::optional<Identite> m_identite;
    std::optional<Erreur> m_refus;         // the file put in its place is no book
    std::pair<qint64, qint64> m_refusTel;  // its size and time when refused
    bool m_refusTu = false;                // refused while still being written, not said yet
};
