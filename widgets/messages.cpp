// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/messages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
// The one recorder shared by installerEnregistreur and demander, built at first use. It starts
// empty, which sends the boxes to the screen.
Messages::Enregistreur &enregistreurCourant()
{
    static Messages::Enregistreur enregistreur;
    return enregistreur;
}
} // namespace

// Replaces the recorder for every later box; an empty function brings the screen back.
void Messages::installerEnregistreur(Enregistreur enregistreur)
{
    enregistreurCourant() = std::move(enregistreur);
}

namespace {

// The four answers of Portee: the narrowest is Enter's, Escape changes nothing.
Messages::Reponse choisirPortee(QMessageBox &boite)
{
    struct Choix {
        const char *texte;
        const char *nom;
        Messages::Reponse reponse;
    };
    // The order counts: the first entry becomes the default button, the last the escape button,
    // and a button's index in boutons finds its answer here.
    static constexpr Choix choix[] = {
        {"Celui-ci seulement", "celuiCiSeulement", Messages::CeluiCi},
        {"Celui-ci et les suivants", "celuiCiEtLesSuivants", Messages::EtSuivants},
        {"Tous", "tous", Messages::Tous},
        {"Annuler", "annuler", Messages::Annuler},
    };
    boite.setObjectName(QStringLiteral("questionSerie"));
    QList<QPushButton *> boutons;
    for (const Choix &c : choix) {
        const bool annuler = c.reponse == Messages::Annuler;
        // The role lets the platform decide where a button stands, so the answer is found by the
        // order of adding and not by the place on screen.
        boutons << boite.addButton(QString::fromUtf8(c.texte),
                                   annuler ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        boutons.constLast()->setObjectName(QLatin1String(c.nom));
    }
    boite.setDefaultButton(boutons.constFirst());
    boite.setEscapeButton(boutons.constLast());
    boite.exec();
    // With no button clicked the search is for a null pointer, which gives -1 and so Annuler: the
    // series is changed only by an explicit choice.
    const qsizetype choisi = boutons.indexOf(qobject_cast<QPushButton *>(boite.clickedButton()));
    return choisi < 0 ? Messages::Annuler : choix[choisi].reponse;
}

QMessageBox::Icon icone(Messages::Icone icone)
{
    switch (icone) {
    case Messages::Critique:
        return QMessageBox::Critical;
    case Messages::Exclamation:
        return QMessageBox::Warning;
    case Messages::Question:
        return QMessageBox::Question;
    case Messages::SansIcone:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Messages::Reponse Messages::afficher(const QString &texte, const QString &titre,
                                     Boutons boutons, Icone icone)
{
    return demander({texte, titre, boutons, icone});
}

// Every box ends up here, whether from afficher, rapport or the delayed messages. The recorder is
// asked first, so with one installed no widget is created and its answer is returned as it stands.
Messages::Reponse Messages::demander(const Demande &demande)
{
    if (enregistreurCourant())
        return enregistreurCourant()(demande);

    // A window disabled for a long step would disable its own boxes too.
    QWidget *parent = QApplication::activeWindow();
    // Without a parent the box is a window of its own and stays enabled.
    if (parent && !parent->isEnabled())
        parent = nullptr;
    QMessageBox boite(parent);
    boite.setWindowTitle(demande.titre);
    // The subject is joined before the line breaks are converted, so the CR LF added here becomes
    // LF with the others.
    const QString texte = demande.objet.isEmpty() ? demande.texte : demande.objet + SautLigne + demande.texte;
    // The texts join their lines with CR LF; a label wants LF alone.
    boite.setText(QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Descriptions and typed text may hold < or &; as plain text they show as written instead of
    // being read as markup.
    boite.setTextFormat(Qt::PlainText);
    // The texts break their own lines; a wrapped line would cut a sentence twice.
    if (auto *etiquette = boite.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        etiquette->setWordWrap(false);
    boite.setIcon(::icone(demande.icone));
    // This question adds its own worded buttons, so it leaves before any standard ones are set.
    if (demande.boutons == Portee)
        return choisirPortee(boite);
    if (demande.boutons == OuiNon) {
        boite.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        boite.setDefaultButton(QMessageBox::Yes);
        // Anything but Yes counts as Non, including a box closed with Escape.
        return boite.exec() == QMessageBox::Yes ? Oui : Non;
    }
    boite.setStandardButtons(QMessageBox::Ok);
    boite.exec();
    return ReponseOk;
}

// The code brings its own trailing blanks: "E35  ", 62 and "Lecture" give "E35  62 Lecture".
void Messages::rapport(const QString &code, int numero, const QString &description,
                       const QString &titre)
{
    afficher(code + QString::number(numero) + QLatin1Char(' ') + description, titre);
}

// A zero delay runs the box from the event loop, after the current step has returned. The text is
// captured by value because the caller's string may be gone by then.
void Messages::conflitDEcriture(const QString &texte)
{
    QTimer::singleShot(0, qApp, [texte] { afficher(texte, QStringLiteral("ATTENTION")); });
}

void Messages::carnetRemplace(const QString &texte)
{
    conflitDEcriture(texte);
}
