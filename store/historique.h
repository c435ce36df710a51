// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Connexion;

// The changes made through this process to one book, newest first, each
// undone or redone as a whole. While a change (an Etape) is made, the
// connection's own temporary triggers note every row it touches, before and
// after, in the appointments, the series, the occurrences' exceptions and the
// kept events; the triggers of the book itself do the rest (the search index,
// a deleted series' occurrences). Nothing of it is in the file: a second Xol,
// the sync or the sqlite3 program write without it, and an undo that finds
// one of its rows changed since writes nothing.
//
//     {
//         Historique::Etape etape(connexion);   // the outermost one names the step
//         ...writes, in their transactions...
//     }
//     Historique::de(connexion).annuler();
class Historique : public QObject
{
    Q_OBJECT

public:
    ~Historique() override;

    // The history of the changes made through this connection (one for all
    // the windows of the book): made at the first ask, a child of it,
    // forgotten when the file is replaced by another.
    static Historique &de(Connexion &connexion);

    // Steps kept; the oldest go beyond it.
    static constexpr int EtapesMaximum = 200;

    // One change as the user made it, noted while it lives. Nested, the
    // outermost one is the step; one that wrote nothing leaves none.
    class Etape
    {
    public:
        explicit Etape(Connexion &connexion, QString nom = {});
        ~Etape();
        Etape(const Etape &) = delete;
        Etape &operator=(const Etape &) = delete;

    private:
        Historique &m_historique;
        bool m_exterieure;
    };

    bool peutAnnuler() const { return !m_faites.isEmpty(); }
    bool peutRetablir() const { return !m_defaites.isEmpty(); }
    // What the next undo or redo takes back, as a menu says it:
    // "suppression de « Dentiste » du 12/01/27".
    QString aAnnuler() const;
    QString aRetablir() const;

    // The newest step undone (or the last undone one done again), in one
    // transaction announced as any write. Throws Erreur (ChangeDepuis) when
    // one of its rows is not as the step left it (another window, program or
    // the sync changed it): nothing is written, the step stays.
    void annuler();
    void retablir();

    // Every step forgotten (the file was replaced by another).
    void oublier();

    // A change the history cannot note row by row (a purge, which keeps what
    // it deletes in an archive): its undo is handed in, run when the step is
    // undone (it throws Erreur to refuse); it is not redone.
    void ajouterExterne(const QString &nom, std::function<void()> annuler);

signals:
    // A step added, undone, redone or forgotten: the menus say it again.
    void change();

private:
    explicit Historique(Connexion &connexion);
    struct Pas {
        qint64 numero = 0;
        QString nom;
        std::function<void()> externe;  // a change of its own undo, noted by no row
    };
    struct Tables;
    void installer();
    void commencer(const QString &nom);
    void finir();
    void rejouer(const Pas &pas, bool versAvant);
    QString nommer(qint64 numero) const;
    void effacer(qint64 numero);

    Connexion &m_connexion;
    std::unique_ptr<Tables> m_tables;
    int m_profondeur = 0;
    QString m_nom;
    qint64 m_numero = 0;
    QList<Pas> m_faites;    // oldest first
    QList<Pas> m_defaites;  // the last undone last
};
