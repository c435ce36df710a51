// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"

#include <QObject>
#include <QString>

class FicheCourante;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class SourceDonnees;

// The bound controls of the entry window's record form: the six boxes
// (Text1-Text6), each showing its field of the current appointment and keeping
// its own rule (a length limit, a telephone never empty), and the grid of
// every appointment (DBGrid1). The time and date boxes tell when the digit
// boxes are to show them again.
class FormulaireFiche : public QObject
{
    Q_OBJECT

public:
    struct Controles {
        QLineEdit *Text1;       // the title
        QLineEdit *Text2;       // the time, hidden: the digit boxes show it
        QLineEdit *Text3;       // the place
        QLineEdit *Text4;       // the telephone
        QPlainTextEdit *Text5;  // the remark
        QLineEdit *Text6;       // the date
        QTableView *DBGrid1;    // every appointment
    };

    FormulaireFiche(const Controles &controles, SourceDonnees &donnees, FicheCourante &fiche, QObject *parent);

    // The grid's columns and look, and its binding (at the load, the book named).
    void configurerGrille1();

signals:
    // The bound time or date changed: the digit boxes are to show it (the split).
    void eclatementDemande();
    // A row of the grid was clicked, in a cell or on its record selector: it is
    // now the grid's current row.
    void ligneChoisie();

private:
    void lier();
    void connecter();
    void DBGrid1_SelecteurClique(int ligne);

    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Text4_Change();
    void Text5_Change();
    void Text6_Change();
    static void limiter(QLineEdit *boite, Colonne champ);

    const Controles ui;
    SourceDonnees &Data1;
    FicheCourante &m_fiche;
    // The remark as last seen: a plain-text box signals even when set to the same text.
    QString m_remarque;
};
