// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "entry/rangeechiffres.h"

#include <QObject>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QWidget;

// The time and the date of the entry window, typed digit by digit: the time
// row (Text7-Text10) and the date row (Text13-Text18) with their rules, the
// cells drawn under them, and "I N I T I A L I S E R" (Label13), a label that
// acts on a click. What a full date row or that click does, the window says.
class HeureEtDate : public QObject
{
    Q_OBJECT

public:
    struct Controles {
        std::array<QLineEdit *, 4> heure;  // Text7-Text10
        std::array<QLineEdit *, 6> date;   // Text13-Text18
        QWidget *apresDate;                // where the focus goes after the year (Text3)
        QLabel *casesHeure;                // the pictures under the rows
        QLabel *casesDate;
        QLabel *initialiser;               // Label13
    };

    HeureEtDate(const Controles &controles, QObject *parent);

    RangeeChiffres &heure() { return *m_heure; }
    RangeeChiffres &date() { return *m_date; }
    // The split: the bound time and date spread over the digit boxes, unless
    // a row is being emptied.
    void eclater(const QString &heure, const QString &date);
    // Both rows emptied, each box's rule running.
    void effacer();
    // 00:00 01/01/00 shown in the boxes, as no typing: written nowhere.
    void afficherZeros();

signals:
    // The six date digits spell that text.
    void dateRemplie(const QString &date);
    // A click on "I N I T I A L I S E R".
    void initialisationDemandee();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    QLabel *m_initialiser;
    RangeeChiffres *m_heure;
    RangeeChiffres *m_date;
};
