// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader reads of a purge list. Qt's own interface for a list
// answers its current text as its name on Linux ("01", "Janvier"), so that the
// nine lists sound alike; this one answers the list's accessible name as its
// name and its text as its value.
class InterfaceListe : public QAccessibleWidget
{
public:
    explicit InterfaceListe(QComboBox *liste);

    QString text(QAccessible::Text quoi) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

    // Installs the interface for every list that carries an accessible name.
    static void installer();

private:
    QComboBox *liste() const;
};
