// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/rangeechiffres.h"

#include "entry/chiffres.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Each change of a box's text, typed or set by code, comes back through textChanged to changement,
// which refuses the digit or passes the focus on, and announces the row at its last box. The
// filter on the boxes turns focus and clicks into a fresh entry from the first one. m_vidage links
// the two: vider and afficher raise it while they set texts, so the last box stays silent, whereas
// eclater and effacer leave it down.
const QColor gris(0xC0, 0xC0, 0xC0);

QString caractere(const QString &texte, int n)
{
    if (n > 0)
        return CaractereNo(texte, n);
    return n == -1 ? DernierCaractere(texte) : AvantDernierCaractere(texte);
}

} // namespace

RangeeChiffres::RangeeChiffres(const QList<Case> &cases, Epeler epeler, QObject *parent)
    : QObject(parent)
    , m_cases(cases)
    , m_epeler(epeler)
{
    connecter();
}

void RangeeChiffres::connecter()
{
    for (int place = 0; place < m_cases.size(); ++place) {
        connect(m_cases[place].boite, &QLineEdit::textChanged, this, [this, place] { changement(place); });
        // The first box: its focus rule; the other boxes: their click rule.
        m_cases[place].boite->installEventFilter(this);
    }
}

// --- the boxes' rules ---------------------------------------------------------

void RangeeChiffres::changement(int place)
{
    const Case &c = m_cases[place];
    if (ChiffreRefuse(c.regle, c.boite->text(), c.dizaine ? c.dizaine->text() : QString())) {
        rejeter(c.boite);
        return;
    }
    // While m_vidage is up the last box returns here, before the focus step too; otherwise
    // emptying the date row could send the focus on to the control after the year.
    if (place == m_cases.size() - 1) {
        // The row is being emptied: no text to rebuild from it.
        if (m_vidage)
            return;
        emit rangeeRemplie(texte());
    }
    if (c.suivant)
        aller(c.suivant);
}

void RangeeChiffres::rejeter(QLineEdit *boite)
{
    // Setting the text runs changement again for this box, which may pass the focus on, so the
    // focus is brought back only afterwards. A box already empty emits nothing, which ends the
    // recursion.
    boite->setText(QString());
    aller(boite);
}

void RangeeChiffres::aller(QWidget *controle)
{
    // This reason is not one of those the filter ignores, so bringing the focus to the first box
    // empties a row that takes typing.
    controle->setFocus(Qt::OtherFocusReason);
}

void RangeeChiffres::vider()
{
    m_vidage = true;
    for (const Case &c : m_cases)
        c.boite->setText(QString());
    m_vidage = false;
    // If clearing moved the focus away, this brings vider in once more; the boxes, already empty,
    // then emit nothing and it stops.
    aller(m_cases.first().boite);
}

bool RangeeChiffres::eventFilter(QObject *objet, QEvent *evenement)
{
    QLineEdit *premiere = m_cases.first().boite;
    if (evenement->type() == QEvent::FocusIn) {
        // Coming back from another window or a menu is no new entry; nor is
        // anything typed into a row that takes no typing (a book read only).
        const auto raison = static_cast<QFocusEvent *>(evenement)->reason();
        if (objet == premiere && raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason
            && !premiere->isReadOnly())
            vider();
    } else if (evenement->type() == QEvent::MouseButtonRelease && objet != premiere) {
        // A click in any other box of the row starts the entry at its first box.
        const auto *clic = static_cast<QMouseEvent *>(evenement);
        const auto *boite = static_cast<QWidget *>(objet);
        // Qt sends the release to the box that took the press even when the pointer has left it,
        // hence the test on the rectangle.
        if (clic->button() == Qt::LeftButton && boite->rect().contains(clic->position().toPoint()))
            aller(premiere);
    }
    return QObject::eventFilter(objet, evenement);
}

// --- the row's text -----------------------------------------------------------

QString RangeeChiffres::texte() const
{
    QStringList chiffres;
    for (const Case &c : m_cases)
        chiffres << c.boite->text();
    return m_epeler(chiffres);
}

void RangeeChiffres::eclater(const QString &texte)
{
    // Row order matters: a tens box is filled before the units box whose rule reads it. "12:30"
    // gives 1, 2, 3, 0 from characters 1, 2, 4 and 5.
    for (const Case &c : m_cases)
        c.boite->setText(caractere(texte, c.caractere));
}

void RangeeChiffres::effacer()
{
    for (const Case &c : m_cases)
        c.boite->setText(QString());
}

void RangeeChiffres::afficher(const QStringList &chiffres)
{
    m_vidage = true;
    for (int place = 0; place < m_cases.size(); ++place)
        m_cases[place].boite->setText(chiffres.value(place));
    m_vidage = false;
}

bool RangeeChiffres::vide() const
{
    return std::all_of(m_cases.cbegin(), m_cases.cend(), [](const Case &c) { return c.boite->text().isEmpty(); });
}

bool RangeeChiffres::chiffresSeuls() const
{
    return std::all_of(m_cases.cbegin(), m_cases.cend(), [](const Case &c) { return ChiffreSeul(c.boite->text()); });
}

// --- the picture under the boxes ----------------------------------------------

void RangeeChiffres::dessinerCases(QLabel *image, QChar separateur) const
{
    QPixmap dessin(image->size());
    dessin.fill(gris);
    QPainter peintre(&dessin);
    // The boxes and the picture must share a parent for this subtraction: a box at x 110 over a
    // picture at 100 is drawn at 10.
    const QPoint origine = image->pos();
    QRect precedente;
    for (const Case &c : m_cases) {
        const QRect cellule = c.boite->geometry().translated(-origine);
        peintre.fillRect(cellule.adjusted(-1, -1, 1, 1), Qt::black);
        peintre.fillRect(cellule, Qt::white);
        if (precedente.isValid() && cellule.left() - precedente.right() > 4) {
            // right() is the last pixel inside a cell, hence the added half: a cell ending at 19
            // and one starting at 24 leave pixels 20 to 23, whose middle is (19 + 24) / 2 + 0.5 =
            // 22.
            const double milieu = (precedente.right() + cellule.left()) / 2.0 + 0.5;
            peintre.setPen(QPen(Qt::black, 1.5));
            peintre.setRenderHint(QPainter::Antialiasing);
            if (separateur == QLatin1Char(':')) {
                peintre.setBrush(Qt::black);
                peintre.drawEllipse(QPointF(milieu, cellule.top() + 3.5), 1.2, 1.2);
                peintre.drawEllipse(QPointF(milieu, cellule.bottom() - 2.5), 1.2, 1.2);
            } else {
                peintre.drawLine(QPointF(milieu + 2, cellule.top()), QPointF(milieu - 2, cellule.bottom() + 1));
            }
            peintre.setRenderHint(QPainter::Antialiasing, false);
        }
        precedente = cellule;
    }
    peintre.end();
    image->setPixmap(dessin);
}
