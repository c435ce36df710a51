// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QWidget;
class SourceDonnees;

// Keeps text boxes and a grid in step with a data source: the boxes show the
// current row's fields and what is typed in them becomes the row's new value;
// the grid shows every row and shares the current row with the data source.
// One for each data source, made on first use (de). Every slot catches what
// the book throws: nothing leaves it.
class LiaisonSource : public QObject
{
    Q_OBJECT

public:
    // The binding of this data source, made a child of it if there was none.
    static LiaisonSource *de(SourceDonnees *source);

    // Bound boxes show the current row's field; what is typed or set in them
    // becomes the row's new value.
    void lier(QLineEdit *boite, int colonne);
    void lier(QPlainTextEdit *boite, int colonne);
    // The grid shows every row and shares the current row with the data source.
    void lierGrille(QTableView *grille);

private:
    explicit LiaisonSource(SourceDonnees *source);

    struct Liaison {
        QPointer<QWidget> boite;
        int colonne;
    };
    void afficherLigneCourante();
    void boiteModifiee(QWidget *boite, int colonne);
    void suivreGrille();
    bool enLot() const;

    SourceDonnees *m_source;
    QVector<Liaison> m_liaisons;
    QPointer<QTableView> m_grille;
    // The binding itself is setting a box or the grid's current row: that is
    // no edit and no move.
    bool m_affichage = false;
};
