// SPDX-License-Identifier: GPL-3.0-or-later
#include "repetition/questionserie.h"

#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "store/horloge.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// Asks how far a change to a repeating appointment reaches, then writes that change. demander
// shows a modal box and returns the chosen PorteeSerie; ecrire takes such a scope with the
// appointment's key and the modified fields, and passes them to SeriesCarnet on the book named at
// construction.
QuestionSerie::QuestionSerie(QWidget *fenetre, QString titre, QString carnet)
    : m_fenetre(fenetre), m_titre(std::move(titre)), m_carnet(std::move(carnet))
{
}

PorteeSerie QuestionSerie::demander(bool /*suppression*/)
{
    // A hidden window is not used as parent; the active window takes its place, and may itself be
    // null.
    QWidget *parent = m_fenetre && m_fenetre->isVisible() ? m_fenetre : QApplication::activeWindow();
    QMessageBox boite(parent);
    boite.setObjectName(QStringLiteral("questionSerie"));
    boite.setWindowTitle(m_titre);
    boite.setText(QStringLiteral("Ce rendez-vous se répète."));
    boite.setTextFormat(Qt::PlainText);
    boite.setIcon(QMessageBox::Question);
    // Three buttons share AcceptRole, so the role cannot tell the answers apart; the pointers kept
    // here are compared with clickedButton once exec returns. The box owns the buttons.
    QPushButton *seul = boite.addButton(QStringLiteral("Celui-ci seulement"), QMessageBox::AcceptRole);
    QPushButton *suivants = boite.addButton(QStringLiteral("Celui-ci et les suivants"), QMessageBox::AcceptRole);
    QPushButton *tous = boite.addButton(QStringLiteral("Tous"), QMessageBox::AcceptRole);
    QPushButton *annuler = boite.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    seul->setObjectName(QStringLiteral("celuiCiSeulement"));
    suivants->setObjectName(QStringLiteral("celuiCiEtLesSuivants"));
    tous->setObjectName(QStringLiteral("tous"));
    annuler->setObjectName(QStringLiteral("annuler"));
    // The narrowest change is the one taken by Enter; Escape changes nothing.
    boite.setDefaultButton(seul);
    boite.setEscapeButton(annuler);
    boite.exec();
    QAbstractButton *choisi = boite.clickedButton();
    if (choisi == seul)
        return PorteeSerie::CeluiCi;
    if (choisi == suivants)
        return PorteeSerie::EtSuivants;
    if (choisi == tous)
        return PorteeSerie::Tous;
    // Reached for the cancel button, and for Escape or closing the box, which count as a click on
    // the escape button.
    return PorteeSerie::Annuler;
}

// Opens the book by its path on each call and gives today's date along with the change.
void QuestionSerie::ecrire(qint64 cle, PorteeSerie portee, const QMap<int, QString> &modifications)
{
    SeriesCarnet(Connexion::ouvrir(m_carnet)).changer(cle, portee, modifications, Horloge::aujourdhui());
}
