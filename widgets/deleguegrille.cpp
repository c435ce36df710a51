// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/deleguegrille.h"

#include "serie/choixrepetition.h"
#include "widgets/messages.h"
#include "store/champs.h"
#include "store/datetexte.h"
#include "store/modelegrille.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMetaProperty>
#include <QToolTip>
#include <QTimer>
#include <QWidget>

// Guards what the grids' editors store and adds a tooltip to repeating rows. A text typed in the
// date column is parsed before it reaches the model; a date whose year two digits cannot hold ends
// the commit there, and its message is queued. Every other edit takes Qt's usual way. Hovering
// over a row for which the model gives a rule shows that rule in words.
QString DelegueGrille::texteAnneeRefusee(const QString &date)
{
    // The two arg calls bind to the last literal alone, so a % in the typed text is never taken
    // for a placeholder.
    return QStringLiteral("La date ") + date
           + QStringLiteral(" ne peut pas être enregistrée : les dates du carnet s'écrivent avec deux "
                            "chiffres pour l'année, de %1 à %2. Le rendez-vous garde sa date.")
                 .arg(PremiereAnneeDeuxChiffres)
                 .arg(DerniereAnneeDeuxChiffres);
}

QString DelegueGrille::texteRepetition(const QString &regle)
{
    return QStringLiteral("Se répète : %1.").arg(ChoixRepetition::enMots(regle.toUtf8()));
}

bool DelegueGrille::helpEvent(QHelpEvent *evenement, QAbstractItemView *vue, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    if (evenement && evenement->type() == QEvent::ToolTip && index.isValid()) {
        const QVariant regle = index.data(ModeleGrille::RoleRegle);
        if (regle.isValid()) {
            // The rectangle is in the viewport's coordinates, hence that widget; Qt hides the tip
            // once the mouse leaves the cell.
            QToolTip::showText(evenement->globalPos(), texteRepetition(regle.toString()), vue->viewport(),
                               vue->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(evenement, vue, option, index);
}

void DelegueGrille::setModelData(QWidget *editeur, QAbstractItemModel *modele, const QModelIndex &index) const
{
    if (index.column() == ColDate) {
        // The user property gives the value of whatever editor is open, without knowing its class.
        const QString texte = editeur->metaObject()->userProperty().read(editeur).toString().trimmed();
        const auto date = LireDate(texte);
        // Text that does not parse as a date is not refused here: it goes on to the model with the
        // other edits.
        if (date && !AnneeEnDeuxChiffres(date->year())) {
            // Told once the editor has closed: a box shown while the cell
            // commits would take the focus from the editor and commit again.
            QTimer::singleShot(0, modele, [texte] {
                Messages::afficher(texteAnneeRefusee(texte), QStringLiteral("ATTENTION"));
            });
            return;
        }
    }
    QStyledItemDelegate::setModelData(editeur, modele, index);
}
