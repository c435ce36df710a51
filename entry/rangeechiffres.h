// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QWidget;

// A row of digit boxes of the entry window, the time (Text7-Text10) or the date
// (Text13-Text18). Each box takes one digit under its rule and passes the focus
// on; the row empties itself when the user comes into it, shows the digits of
// the bound text and spells the text its digits make. What the window does with
// a full row, it is told through rangeeRemplie.
class RangeeChiffres : public QObject
{
    Q_OBJECT

public:
    // One box of the row and its rules.
    struct Case {
        QLineEdit *boite;
        // The box's number as ChiffreRefuse knows its rule.
        int regle;
        // The tens box whose digit the rule also reads, or none.
        QLineEdit *dizaine;
        // Where the focus goes once the box's digit stands; none: it stays.
        QWidget *suivant;
        // The character of the bound text that the split puts in the box: the
        // n-th from the start, or with -2 and -1 the last two.
        int caractere;
    };
    // The text the digits spell, one digit a box in the row's order.
    using Epeler = QString (*)(const QStringList &chiffres);

    RangeeChiffres(const QList<Case> &cases, Epeler epeler, QObject *parent);

    // The time or date text the boxes spell (TexteHeureSaisie, TexteDateSaisie).
    QString texte() const;
    // The split: the bound text's digits spread over the boxes.
    void eclater(const QString &texte);
    // Every box emptied, each box's rule running as it empties.
    void effacer();
    // These digits shown, one a box, as no typing: the full row announces nothing.
    void afficher(const QStringList &chiffres);
    // The row is being emptied or shown without typing (RazEnCours).
    bool enCoursDeVidage() const { return m_vidage; }
    // Every box is empty.
    bool vide() const;
    // Every box holds exactly one digit, as a save requires.
    bool chiffresSeuls() const;
    // White cells on a black base in that picture under the boxes, the
    // separator drawn between cells that stand apart.
    void dessinerCases(QLabel *image, QChar separateur) const;

signals:
    // The last box changed while the row was not being emptied (typed, split
    // or cleared): the digits now spell that text.
    void rangeeRemplie(const QString &texte);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void connecter();
    // The change rule of the box at that place in the row.
    void changement(int place);
    // The user comes into the first box: the row starts again empty.
    void vider();
    void rejeter(QLineEdit *boite);
    static void aller(QWidget *controle);

    const QList<Case> m_cases;
    const Epeler m_epeler;
    bool m_vidage = false;
};
