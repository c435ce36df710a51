// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/heureetdate.h"

#include "entry/chiffres.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

HeureEtDate::HeureEtDate(const Controles &c, QObject *parent)
    : QObject(parent), m_initialiser(c.initialiser)
{
    const auto &h = c.heure;
    const auto &d = c.date;
    // box  rule  tens box  focus next   character of the bound text
    m_heure = new RangeeChiffres({
        {h[0],  7,  nullptr,  h[1],  1},
        {h[1],  8,  h[0],     h[2],  2},
        {h[2],  9,  nullptr,  h[3],  4},
        {h[3], 10,  nullptr,  nullptr, 5},  // the last time digit: the focus stays
    }, [](const QStringList &x) { return TexteHeureDesChiffres({x[0], x[1], x[2], x[3]}); }, this);
    m_date = new RangeeChiffres({
        {d[0], 13,  nullptr,  d[1],  1},
        {d[1], 14,  d[0],     d[2],  2},
        {d[2], 15,  nullptr,  d[3],  4},
        {d[3], 16,  d[2],     d[4],  5},
        {d[4], 17,  nullptr,  d[5], -2},
        {d[5], 18,  nullptr,  c.apresDate, -1},  // the year's last digit: on to the place
    }, [](const QStringList &x) { return TexteDateDesChiffres({x[0], x[1], x[2], x[3], x[4], x[5]}); }, this);
    connect(m_date, &RangeeChiffres::rangeeRemplie, this, &HeureEtDate::dateRemplie);
    // White cells on a black base under the digit boxes, a colon between the
    // hours and the minutes, slashes between the day, the month and the year.
    m_heure->dessinerCases(c.casesHeure, QLatin1Char(':'));
    m_date->dessinerCases(c.casesDate, QLatin1Char('/'));
    m_initialiser->installEventFilter(this);
}

void HeureEtDate::eclater(const QString &heure, const QString &date)
{
    if (m_heure->enCoursDeVidage() || m_date->enCoursDeVidage())
        return;
    m_heure->eclater(heure);
    m_date->eclater(date);
}

void HeureEtDate::effacer()
{
    m_heure->effacer();
    m_date->effacer();
}

void HeureEtDate::afficherZeros()
{
    m_heure->afficher({"0", "0", "0", "0"});
    m_date->afficher({"0", "1", "0", "1", "0", "0"});
}

bool HeureEtDate::eventFilter(QObject *objet, QEvent *evenement)
{
    if (evenement->type() == QEvent::MouseButtonRelease && objet == m_initialiser
        && static_cast<QMouseEvent *>(evenement)->button() == Qt::LeftButton
        && m_initialiser->rect().contains(static_cast<QMouseEvent *>(evenement)->position().toPoint())) {
        emit initialisationDemandee();
        return true;
    }
    return QObject::eventFilter(objet, evenement);
}
