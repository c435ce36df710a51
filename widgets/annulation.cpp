// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/annulation.h"

#include "store/connexion.h"
#include "store/erreur.h"
#include "store/historique.h"
#include "widgets/codesrapport.h"
#include "widgets/messages.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTextEdit>
#include <optional>

const QKeySequence Annulation::ToucheAnnuler(Qt::CTRL | Qt::Key_Z);
const QList<QKeySequence> Annulation::TouchesRetablir{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                      QKeySequence(Qt::CTRL | Qt::Key_Y)};

namespace {

// The text box a control edits in (an editable list's, a spin box's), or null.
QWidget *boiteDe(QObject *objet)
{
    if (auto *liste = qobject_cast<QComboBox *>(objet))
        return liste->lineEdit();
    if (auto *compteur = qobject_cast<QAbstractSpinBox *>(objet))
        return compteur->findChild<QLineEdit *>();
    if (qobject_cast<QLineEdit *>(objet) || qobject_cast<QPlainTextEdit *>(objet) || qobject_cast<QTextEdit *>(objet))
        return static_cast<QWidget *>(objet);
    return nullptr;
}

// The box has typing of its own to take back (versAvant: to do again).
bool aSaPropreAnnulation(QWidget *boite, bool versAvant)
{
    if (auto *ligne = qobject_cast<QLineEdit *>(boite))
        return !ligne->isReadOnly() && (versAvant ? ligne->isRedoAvailable() : ligne->isUndoAvailable());
    const QTextDocument *document = nullptr;
    if (auto *zone = qobject_cast<QPlainTextEdit *>(boite))
        document = zone->isReadOnly() ? nullptr : zone->document();
    else if (auto *texte = qobject_cast<QTextEdit *>(boite))
        document = texte->isReadOnly() ? nullptr : texte->document();
    return document && (versAvant ? document->isRedoAvailable() : document->isUndoAvailable());
}

// Undo (false) or redo (true) by its keys; none for any other key.
std::optional<bool> sensDe(const QKeyEvent &touche)
{
    const QKeySequence sequence(QKeyCombination(touche.modifiers() & ~Qt::KeypadModifier, Qt::Key(touche.key())));
    if (sequence == Annulation::ToucheAnnuler)
        return false;
    if (Annulation::TouchesRetablir.contains(sequence))
        return true;
    return std::nullopt;
}

} // namespace

Annulation::Annulation(QWidget *fenetre, EcrireSaisie ecrireSaisie)
    : m_fenetre(fenetre), m_ecrireSaisie(std::move(ecrireSaisie))
{
    auto *annuler = new QShortcut(ToucheAnnuler, fenetre);
    annuler->setObjectName(QStringLiteral("raccourciAnnuler"));
    connect(annuler, &QShortcut::activated, this, &Annulation::annuler);
    auto *retablir = new QShortcut(fenetre);
    retablir->setKeys(TouchesRetablir);
    retablir->setObjectName(QStringLiteral("raccourciRetablir"));
    connect(retablir, &QShortcut::activated, this, &Annulation::retablir);
    // The text boxes are watched as they take the focus: a cell's editor is
    // made when the cell opens.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *apres) { suivreFocus(apres); });
    suivreFocus(QApplication::focusWidget());
}

void Annulation::suivreFocus(QWidget *apres)
{
    if (apres && m_fenetre->isAncestorOf(apres) && boiteDe(apres))
        apres->installEventFilter(this);  // once, however often it is installed
}

bool Annulation::eventFilter(QObject *objet, QEvent *evenement)
{
    const QEvent::Type type = evenement->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(objet, evenement);
    const std::optional<bool> versAvant = sensDe(*static_cast<QKeyEvent *>(evenement));
    QWidget *boite = boiteDe(objet);
    if (!versAvant || !boite)
        return QObject::eventFilter(objet, evenement);
    if (!aSaPropreAnnulation(boite, *versAvant)) {
        // Not the box's: the window's shortcut plays the book's history.
        if (type == QEvent::ShortcutOverride) {
            evenement->ignore();
            return true;
        }
        return QObject::eventFilter(objet, evenement);
    }
    // The box's own: the key reaches it, and the box plays it, Ctrl+Y included.
    if (type == QEvent::ShortcutOverride) {
        evenement->accept();
        return true;
    }
    QMetaObject::invokeMethod(boite, *versAvant ? "redo" : "undo");
    return true;
}

Historique *Annulation::historique() const
{
    try {
        return &Historique::de(*m_carnet.connexion());
    } catch (const Erreur &) {
        return nullptr;  // no book: nothing to undo, the window says why elsewhere
    }
}

void Annulation::ajouterAuMenu(QMenu &menu)
{
    const Historique *h = historique();
    const auto entree = [this, &menu](const QString &verbe, bool possible, const QString &quoi, const char *nom,
                                      void (Annulation::*jeu)()) {
        QAction *action = menu.addAction(possible ? verbe + QStringLiteral(" : ") + quoi : verbe);
        action->setObjectName(QLatin1String(nom));
        action->setEnabled(possible);
        connect(action, &QAction::triggered, this, jeu);
    };
    menu.addSeparator();
    entree(QStringLiteral("Annuler"), h && h->peutAnnuler(), h ? h->aAnnuler() : QString(), "actionAnnuler",
           &Annulation::annuler);
    entree(QStringLiteral("Rétablir"), h && h->peutRetablir(), h ? h->aRetablir() : QString(), "actionRetablir",
           &Annulation::retablir);
}

void Annulation::annuler()
{
    jouer(false);
}

void Annulation::retablir()
{
    jouer(true);
}

bool Annulation::ecrireSaisie(Historique &historique)
{
    // An open cell's editor closes into its row as when the focus leaves it.
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w = focus; w && w != m_fenetre; w = w->parentWidget()) {
        if (auto *vue = qobject_cast<QAbstractItemView *>(w)) {
            if (w != focus)
                vue->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    bool pasAjoute = false;
    const QMetaObject::Connection suivi =
        connect(&historique, &Historique::change, this, [&pasAjoute] { pasAjoute = true; });
    const auto fin = qScopeGuard([&suivi] { disconnect(suivi); });
    const bool enAttente = m_ecrireSaisie && m_ecrireSaisie();
    return !enAttente || pasAjoute;
}

void Annulation::jouer(bool versAvant)
{
    // A slot: nothing leaves it.
    try {
        const std::shared_ptr<Connexion> connexion = m_carnet.connexion();
        Historique &h = Historique::de(*connexion);
        if (!ecrireSaisie(h) || !(versAvant ? h.peutRetablir() : h.peutAnnuler()))
            return;
        Changements ecrits;
        {
            const QMetaObject::Connection suivi =
                connect(connexion.get(), &Connexion::modifications, this, [&ecrits](const Changements &c) {
                    ecrits.ajoutes += c.ajoutes;
                    ecrits.modifies += c.modifies;
                    ecrits.supprimes += c.supprimes;
                });
            const auto fin = qScopeGuard([&suivi] { disconnect(suivi); });
            versAvant ? h.retablir() : h.annuler();
        }
        emit rejoue(ecrits);
    } catch (const Erreur &e) {
        // A row changed since is the user's affair, said as the other write conflicts are.
        if (e.numero() == CodeErreur::ChangeDepuis)
            Messages::afficher(e.description(), QStringLiteral("ATTENTION"));
        else
            Messages::rapport(CodesRapport::E41, e.numero(), e.description(), QStringLiteral("Erreur d'enregistrement."));
    }
}
