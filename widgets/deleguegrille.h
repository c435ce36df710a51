// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// The cell editor of every data grid. A date cell typed with a year that the
// book's two-digit date texts cannot hold is refused with a message, and the
// cell keeps its date.
class DelegueGrille : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *editeur, QAbstractItemModel *modele, const QModelIndex &index) const override;
    // A repeating appointment's row says its rule in words ("Se répète : chaque mardi.").
    bool helpEvent(QHelpEvent *evenement, QAbstractItemView *vue, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // What the tooltip of a row of that rule says.
    static QString texteRepetition(const QString &regle);

    // The message for a year outside 1930-2029.
    static QString texteAnneeRefusee(const QString &date);
};
