// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a Qt Widgets program's start-up: one label shown, nothing else.
// xol-demarrage starts it beside xol to tell Qt's own cost from Xol's.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel etiquette(QStringLiteral("Xol"));
    etiquette.show();
    return application.exec();
}
