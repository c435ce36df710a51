// SPDX-License-Identifier: GPL-3.0-or-later
#include "purge/cadrespurge.h"
#include "ui_cadrespurge.h"

#include "widgets/messages.h"
#include "archives/archivepurge.h"
#include "archives/archivespurges.h"
#include "purge/interfaceliste.h"
#include "purge/purges.h"
#include "purge/selecteur.h"
#include "store/erreur.h"
#include "store/historique.h"
#include "store/horloge.h"
#include "store/sourcedonnees.h"
#include "widgets/codesrapport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <memory>

CadresPurge::CadresPurge(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CadresPurge>())
{
    // Before the form names its lists: with a screen reader running, the
    // interface made for a list when its name is set is the one kept.
    InterfaceListe::installer();
    ui->setupUi(this);
    brancherListes();
    connect(ui->cmdAnterieur, &QPushButton::clicked, this, &CadresPurge::cmdAnterieur_Click);
    connect(ui->cmdCompris, &QPushButton::clicked, this, &CadresPurge::cmdCompris_Click);
}

CadresPurge::~CadresPurge() = default;

void CadresPurge::lierSource(SourceDonnees *donnees)
{
    m_donnees = donnees;
}

QList<QWidget *> CadresPurge::ordreTabulation() const
{
    return {ui->Combo1, ui->Combo2, ui->Combo3, ui->cmdAnterieur, ui->Combo4, ui->Combo5,
            ui->Combo6, ui->Combo7, ui->Combo8, ui->Combo9, ui->cmdCompris};
}

void CadresPurge::brancherListes()
{
    // A choice is an item picked in a list; typing into its field sets nothing off.
    auto brancher = [this](QComboBox *liste, QComboBox *jour, QComboBox *mois, QComboBox *annee,
                           QPushButton *aActiver) {
        laisserTaper(liste);
        connect(liste, &QComboBox::activated, this,
                [=, this] { choix(jour, mois, annee, aActiver); });
        // The year lists are narrow: a slimmer arrow leaves room for their two digits.
        liste->setStyleSheet(QStringLiteral("QComboBox { padding-left: 2px; } "
                                            "QComboBox::drop-down { width: 11px; }"));
    };
    brancher(ui->Combo1, ui->Combo1, ui->Combo2, ui->Combo3, nullptr);
    brancher(ui->Combo2, ui->Combo1, ui->Combo2, ui->Combo3, nullptr);
    brancher(ui->Combo3, ui->Combo1, ui->Combo2, ui->Combo3, ui->cmdAnterieur);
    brancher(ui->Combo4, ui->Combo4, ui->Combo5, ui->Combo6, nullptr);
    brancher(ui->Combo5, ui->Combo4, ui->Combo5, ui->Combo6, nullptr);
    brancher(ui->Combo6, ui->Combo4, ui->Combo5, ui->Combo6, nullptr);
    brancher(ui->Combo7, ui->Combo7, ui->Combo8, ui->Combo9, nullptr);
    brancher(ui->Combo8, ui->Combo7, ui->Combo8, ui->Combo9, nullptr);
    brancher(ui->Combo9, ui->Combo7, ui->Combo8, ui->Combo9, ui->cmdCompris);
}

void CadresPurge::laisserTaper(QComboBox *liste)
{
    // Enter after a typed text would add it as an item and report it as a
    // choice; the completer would turn "0" into "01" and "f" into "fevrier".
    // What the user types stands as typed, and only an item picked is a choice.
    liste->setInsertPolicy(QComboBox::NoInsert);
    liste->setCompleter(nullptr);
    // A list also takes a typed text that matches an item as a choice of it
    // when its field loses the focus or its drop-down opens: not a choice here.
    disconnect(liste->lineEdit(), &QLineEdit::editingFinished, liste, nullptr);
    // The field reads as its list: "Jour de la première date", not "01".
    liste->lineEdit()->setAccessibleName(liste->accessibleName());
    liste->lineEdit()->setAccessibleDescription(liste->accessibleDescription());
}

void CadresPurge::SubCombos()
{
    const auto remplir = [](QComboBox *liste, const QStringList &items) {
        const QString texte = liste->currentText();
        liste->addItems(items);
        liste->setCurrentIndex(-1);
        liste->setEditText(texte);
    };
    for (QComboBox *jour : {ui->Combo1, ui->Combo4, ui->Combo7})
        remplir(jour, itemsJours());
    for (QComboBox *mois : {ui->Combo2, ui->Combo5, ui->Combo8})
        remplir(mois, itemsMois());
    // The lists offer the years up to a few after the program's date; the
    // range test accepts the same ones.
    m_derniereAnnee = derniereAnneeListes(Horloge::aujourdhui());
    for (QComboBox *annee : {ui->Combo3, ui->Combo6, ui->Combo9})
        remplir(annee, itemsAnnees(m_derniereAnnee));
}

void CadresPurge::refuserPurges(const QString &raison)
{
    // The frames, not their commands: the choice handlers enable those.
    for (QWidget *cadre : {static_cast<QWidget *>(ui->Frame1), static_cast<QWidget *>(ui->Frame2)}) {
        cadre->setEnabled(raison.isEmpty());
        cadre->setToolTip(raison);
    }
}

void CadresPurge::choix(QComboBox *jour, QComboBox *mois, QComboBox *annee, QPushButton *aActiver)
{
    if (aActiver)
        aActiver->setEnabled(true);
    JourSelection = jour->currentText();
    MoisSelection = mois->currentText();
    AnneeSelection = annee->currentText();
    SubControleDate();
}

void CadresPurge::SubControleDate()
{
    if (::SubControleDate(JourSelection, MoisSelection, AnneeSelection, m_derniereAnnee))
        return;
    Messages::afficher(QStringLiteral("Erreur de sélection de date. Merci de vérifier les critères de "
                                      "suppression de rendez-vous."),
                       QStringLiteral("ATTENTION"), Messages::Ok, Messages::Exclamation);
    ui->cmdAnterieur->setEnabled(false);
    ui->cmdCompris->setEnabled(false);
}

namespace {
Erreur pasUneDate()
{
    return Erreur(Erreur::DateInvalide, QStringLiteral("La date choisie n'existe pas."));
}

// A shown date in an archive's name: 01/01/26 as 01-01-26.
QString nomArchive(const QString &affichee)
{
    return QString(affichee).replace(QLatin1Char('/'), QLatin1Char('-'));
}

// A purge that takes more than a second says how far it is, as the upgrade
// of an older book does; it cannot be cancelled (one transaction, whole or
// nothing).
class AvancementPurge
{
public:
    AvancementPurge() { m_depuis.start(); }

    SuiviSuppressions suivi()
    {
        return [this](const AvancementSuppressions &avancement) { montrer(avancement); };
    }

private:
    void montrer(const AvancementSuppressions &avancement)
    {
        const qint64 faits = avancement.supprimes + avancement.indexes;
        const qint64 total = avancement.aSupprimer + avancement.aIndexer;
        if (!m_dialogue && m_depuis.elapsed() >= 1000 && faits < total) {
            m_dialogue = std::make_unique<QProgressDialog>(QString(), QString(), 0, 100);
            m_dialogue->setObjectName(QStringLiteral("avancementPurge"));
            m_dialogue->setWindowTitle(QStringLiteral("Suppression des rendez-vous"));
            m_dialogue->setCancelButton(nullptr);
            m_dialogue->setMinimumDuration(0);
            m_dialogue->show();
        }
        if (!m_dialogue)
            return;
        const QLocale francais(QLocale::French);
        QString texte = QStringLiteral("Rendez-vous supprimés : %1 sur %2")
                            .arg(francais.toString(avancement.supprimes), francais.toString(avancement.aSupprimer));
        if (avancement.aIndexer > 0)
            texte += QStringLiteral("\nIndex de recherche refait : %1 sur %2")
                         .arg(francais.toString(avancement.indexes), francais.toString(avancement.aIndexer));
        m_dialogue->setLabelText(texte);
        m_dialogue->setValue(int(total > 0 ? faits * 100 / total : 100));
        // Drawn now: the purge holds the event loop until it is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (faits >= total)
            m_dialogue.reset();
    }

    QElapsedTimer m_depuis;
    std::unique_ptr<QProgressDialog> m_dialogue;
};
} // namespace

void CadresPurge::cmdAnterieur_Click()
{
    // No input reaches the whole window while the walk deletes; its message boxes
    // still answer.
    window()->setCursor(Qt::WaitCursor);
    window()->setEnabled(false);
    try {
        const QStringList gardes{ui->Combo1->currentText(), ui->Combo2->currentText(), ui->Combo3->currentText()};
        const DateSelecteur limite = dateSelecteur(gardes[0], gardes[1], gardes[2], gardes);
        if (!limite.date)
            throw pasUneDate();
        const QString affichee = limite.affichee();
        const auto reponse = Messages::afficher(
            QStringLiteral("Vous êtes sur le point de supprimer tous les rendez-vous antérieurs au ") + affichee
                + QStringLiteral(".") + SautLigne + QStringLiteral("Continuer?"),
            QStringLiteral("ATTENTION"), Messages::OuiNon, Messages::Critique);
        if (reponse == Messages::Oui) {
            // What it deletes goes to an archive first, which xol-ical restaurer puts back.
            ArchivePurge archive(m_donnees->DatabaseName(), QStringLiteral("avant_") + nomArchive(affichee),
                                 QStringLiteral("Supprimer les rendez-vous antérieurs au ") + affichee);
            AvancementPurge avancement;
            const ResultatPurge r = purgerAvant(m_donnees->Recordset(), limite.numero(), &archive, avancement.suivi());
            if (r.supprimes > 0)
                noterPurge(QStringLiteral("purge des rendez-vous antérieurs au ") + affichee, r.archive);
            QString texte;
            if (r.fin == ResultatPurge::SeuleDonnee)
                texte = QStringLiteral("Pas de suppression si une seule donnée restante.");
            else if (r.fin == ResultatPurge::Arretee)
                texte = QString::number(r.supprimes) + QStringLiteral(" rendez-vous antérieurs au ") + affichee
                        + QStringLiteral(" et supprimés.") + SautLigne
                        + QStringLiteral("Une ligne est conservée pour securiser la base de donnée.");
            else if (r.supprimes == 0)
                texte = QStringLiteral("Pas de rendez-vous antérieurs au ") + affichee + QStringLiteral(".")
                        + SautLigne + QStringLiteral("Aucun rendez-vous supprimé.");
            else
                texte = QString::number(r.supprimes) + QStringLiteral(" rendez-vous antérieurs au ") + affichee
                        + QStringLiteral(" et supprimés.");
            Messages::afficher(texte, QStringLiteral("INFORMATION"));
        }
    } catch (const Erreur &e) {
        Messages::afficher(CodesRapport::PurgeAvant + QString::number(e.numero())
                               + QStringLiteral(" Erreur de lecture, écriture dans la base de données."),
                           QStringLiteral("ERREUR."));
    }
    window()->setEnabled(true);
    window()->setCursor(Qt::ArrowCursor);
    emit purgeTerminee(Purge::Anterieure);
}

void CadresPurge::cmdCompris_Click()
{
    try {
        const QStringList gardes{ui->Combo4->currentText(), ui->Combo5->currentText(), ui->Combo6->currentText(),
                                 ui->Combo7->currentText(), ui->Combo8->currentText(), ui->Combo9->currentText()};
        const DateSelecteur premier = dateSelecteur(gardes[0], gardes[1], gardes[2], gardes);
        const DateSelecteur second = dateSelecteur(gardes[3], gardes[4], gardes[5], gardes);
        // A date that names no day is reported before any question, as the
        // purge before a date does: no one can tell what it would delete.
        if (!premier.date || !second.date)
            throw pasUneDate();
        const QString d1 = premier.affichee(), d2 = second.affichee();
        const auto reponse = Messages::afficher(
            QStringLiteral("Vous êtes sur le point de supprimer tous les rendez-vous compris") + SautLigne
                + QStringLiteral("entre le ") + d1 + QStringLiteral(" et le ") + d2 + QStringLiteral(".")
                + QStringLiteral(" Continuer?"),
            QStringLiteral("ATTENTION"), Messages::OuiNon, Messages::Critique);
        if (reponse == Messages::Oui) {
            ArchivePurge archive(m_donnees->DatabaseName(),
                                 QStringLiteral("entre_%1_et_%2").arg(nomArchive(d1), nomArchive(d2)),
                                 QStringLiteral("Supprimer les rendez-vous compris entre le %1 et le %2").arg(d1, d2));
            AvancementPurge avancement;
            const ResultatPurge r = purgerEntre(m_donnees->Recordset(), premier.numero(), second.numero(), &archive,
                                                avancement.suivi());
            if (r.supprimes > 0)
                noterPurge(QStringLiteral("purge des rendez-vous compris entre le %1 et le %2").arg(d1, d2), r.archive);
            const QString entre = QStringLiteral(" rendez-vous compris entre le ") + d1 + QStringLiteral(" et le ") + d2;
            QString texte;
            if (r.fin == ResultatPurge::SeuleDonnee)
                texte = QStringLiteral("Pas de suppression si une seule donnée restante.");
            else if (r.fin == ResultatPurge::Arretee)
                texte = QString::number(r.supprimes) + entre + SautLigne
                        + QStringLiteral("Une ligne est conservée pour securiser la base de donnée.");
            else if (r.supprimes == 0)
                texte = QStringLiteral("Aucun rendez-vous compris entre le ") + d1 + QStringLiteral(" et le ") + d2
                        + QStringLiteral(".") + SautLigne + QStringLiteral("Aucun rendez-vous supprimé.");
            else
                texte = QString::number(r.supprimes) + entre + QStringLiteral(" et supprimés.");
            Messages::afficher(texte, QStringLiteral("INFORMATION"));
        }
    } catch (const Erreur &e) {
        Messages::afficher(CodesRapport::PurgeEntre + QString::number(e.numero())
                               + QStringLiteral(" Erreur de lecture, écriture dans la base de données."),
                           QStringLiteral("ERREUR."));
    }
    emit purgeTerminee(Purge::Comprise);
}

void CadresPurge::noterPurge(const QString &nom, const QString &archive)
{
    if (archive.isEmpty())
        return;
    // The history lives with the connection: a raw reference, no cycle.
    Connexion *connexion = &m_donnees->Recordset().connexion();
    Historique::de(*connexion).ajouterExterne(nom, [connexion, archive] {
        // Said while it works, as the restore says it; then what it did.
        QProgressDialog avancement(QStringLiteral("Restauration de l'archive de la purge…"), QString(), 0, 0);
        avancement.setWindowTitle(QStringLiteral("INFORMATION"));
        avancement.setMinimumDuration(0);
        QStringList dit;
        ArchivesPurges::annulerPurge(*connexion, archive, [&avancement, &dit](const QString &texte) {
            dit << texte;
            avancement.setLabelText(texte);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        avancement.close();
        Messages::afficher(dit.join(SautLigne), QStringLiteral("INFORMATION"));
    });
}
