#include "widgets/apparence.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace Apparence {

void fenetreFixe(QWidget *fenetre)
{
    fenetre->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowCloseButtonHint);
    fenetre->setFixedSize(fenetre->size());
    fenetre->setAutoFillBackground(true);
    const QColor gris(0xC0, 0xC0, 0xC0);
    QPalette fond = fenetre->palette();
    fond.setColor(QPalette::Window, gris);
    fond.setColor(QPalette::WindowText, Qt::black);
    fond.setColor(QPalette::Button, gris);
    fenetre->setPalette(fond);
}

void placer(QWidget *fenetre, int diviseur)
{
    QScreen *ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    const QRect libre = ecran->geometry();
    const QSize taille = fenetre->frameGeometry().size();
    fenetre->move(libre.x() + (libre.width() - taille.width()) / 2,
                  libre.y() + (libre.height() - taille.height()) / diviseur);
}

} // namespace Apparence
