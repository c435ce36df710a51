// SPDX-License-Identifier: GPL-3.0-or-later
#include "purge/interfaceliste.h"

#include <QComboBox>

// Gives named combo boxes their own accessibility interface, through a factory that installer
// registers with Qt. The current text is answered as the value; other texts come from
// QAccessibleWidget.
InterfaceListe::InterfaceListe(QComboBox *liste)
    : QAccessibleWidget(liste, QAccessible::ComboBox)
{
}

QComboBox *InterfaceListe::liste() const
{
    return static_cast<QComboBox *>(widget());
}

QString InterfaceListe::text(QAccessible::Text quoi) const
{
    if (quoi == QAccessible::Value)
        return liste()->currentText();
    return QAccessibleWidget::text(quoi);
}

QStringList InterfaceListe::actionNames() const
{
    // Announces the popup action that doAction carries out.
    return QAccessibleWidget::actionNames() << showMenuAction();
}

void InterfaceListe::doAction(const QString &action)
{
    if (action == showMenuAction())
        liste()->showPopup();
    else
        QAccessibleWidget::doAction(action);
}

void InterfaceListe::installer()
{
    static bool installee = false;
    // A second call would register another factory.
    if (installee)
        return;
    installee = true;
    QAccessible::installFactory([](const QString &classe, QObject *objet) -> QAccessibleInterface * {
        auto *liste = classe == QLatin1String("QComboBox") ? qobject_cast<QComboBox *>(objet) : nullptr;
        // Null leaves the object to Qt's other factories, so a list needs its accessible name
        // before its interface is first requested.
        if (!liste || liste->accessibleName().isEmpty())
            return nullptr;
        return new InterfaceListe(liste);
    });
}
