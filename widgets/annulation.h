// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/carnet.h"
#include "store/changements.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class Historique;
class QMenu;
class QWidget;

// The book's undo and redo in one window: Ctrl+Z (raccourciAnnuler),
// Ctrl+Maj+Z and Ctrl+Y (raccourciRetablir), and the two entries of its
// context menus, over the one history of the book (Historique::de of its
// connection), so that what one window did another undoes.
//
// A text box with the focus keeps Qt's own undo of what was typed in it for
// as long as it has some (the keys then reach the box, whatever the
// platform's own keys); only a box with nothing of its own to undo, or
// any other control, plays the book's history. Before it plays, what the
// window holds typed is written as a focus leaving writes it (an open cell's
// editor first closes into its row): that typing is then the newest step, and
// the one undone. Typing left unwritten (a series' question answered
// "Annuler", a conflict told) was itself the undo: nothing more is played.
class Annulation : public QObject
{
    Q_OBJECT

public:
    // Writes what the window holds typed and not yet in the book; true when
    // it held some. May throw Erreur.
    using EcrireSaisie = std::function<bool()>;

    Annulation(QWidget *fenetre, EcrireSaisie ecrireSaisie);

    // The book whose history plays; none until then.
    void setCarnet(const Carnet &carnet) { m_carnet = carnet; }

    // "Annuler : …" and "Rétablir : …" at the end of a context menu, naming
    // the change ("Annuler : suppression de « Dentiste » du 12/01/27"),
    // greyed as "Annuler" and "Rétablir" when there is nothing.
    void ajouterAuMenu(QMenu &menu);

    // Each reports through Messages: a row changed since is said in the
    // store's own words, any other failure as E41.
    void annuler();
    void retablir();

    static const QKeySequence ToucheAnnuler;
    static const QList<QKeySequence> TouchesRetablir;

signals:
    // An undo or redo played: the appointments it wrote, as the book announced them.
    void rejoue(const Changements &changements);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    // The history of the book, null when the book cannot be opened.
    Historique *historique() const;
    void jouer(bool versAvant);
    // False when the window's typing, left unwritten, was the whole undo.
    bool ecrireSaisie(Historique &historique);
    void suivreFocus(QWidget *apres);

    QWidget *m_fenetre;
    EcrireSaisie m_ecrireSaisie;
    Carnet m_carnet;
};
