// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/messages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
Messages::Enregistreur &enregistreurCourant()
{
    static Messages::Enregistreur enregistreur;
    return enregistreur;
}
} // namespace

void Messages::installerEnregistreur(Enregistreur enregistreur)
{
    enregistreurCourant() = std::move(enregistreur);
}

Messages::Reponse Messages::afficher(const QString &texte, const QString &titre,
                                     Boutons boutons, Icone icone)
{
    if (enregistreurCourant())
        return enregistreurCourant()({texte, titre, boutons, icone});

    // A window disabled for a long step would disable its own boxes too.
    QWidget *parent = QApplication::activeWindow();
    if (parent && !parent->isEnabled())
        parent = nullptr;
    QMessageBox boite(parent);
    boite.setWindowTitle(titre);
    // The texts join their lines with CR LF; a label wants LF alone.
    boite.setText(QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    boite.setTextFormat(Qt::PlainText);
    // The texts break their own lines; a wrapped line would cut a sentence twice.
    if (auto *etiquette = boite.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        etiquette->setWordWrap(false);
    boite.setIcon(icone == Critique ? QMessageBox::Critical
                  : icone == Exclamation ? QMessageBox::Warning
                                         : QMessageBox::NoIcon);
    if (boutons == OuiNon) {
        boite.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        boite.setDefaultButton(QMessageBox::Yes);
        return boite.exec() == QMessageBox::Yes ? Oui : Non;
    }
    boite.setStandardButtons(QMessageBox::Ok);
    boite.exec();
    return ReponseOk;
}

void Messages::rapport(const QString &code, int numero, const QString &description,
                       const QString &titre)
{
    afficher(code + QString::number(numero) + QLatin1Char(' ') + description, titre);
}

void Messages::conflitDEcriture(const QString &texte)
{
    QTimer::singleShot(0, qApp, [texte] { afficher(texte, QStringLiteral("ATTENTION")); });
}

void Messages::carnetRemplace(const QString &texte)
{
    conflitDEcriture(texte);
}
