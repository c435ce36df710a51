#include "widgets/apparence.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QWidget>

namespace {

// Qt's own month arrows, in the sizes Qt gives them.
const QString ImagesFleches = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png");
constexpr int TaillesFleches[] = {16, 32, 128};

class StyleProgramme : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap icone, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icone != SP_ArrowLeft && icone != SP_ArrowRight)
            return QProxyStyle::standardIcon(icone, option, widget);
        QIcon &fleche = icone == SP_ArrowLeft ? m_gauche : m_droite;
        if (fleche.isNull()) {
            QStringList images;
            for (int taille : TaillesFleches)
                images << ImagesFleches.arg(icone == SP_ArrowLeft ? QStringLiteral("left") : QStringLiteral("right"))
                              .arg(taille);
            fleche = Apparence::iconePng(images);
        }
        // A Qt without these images: the desktop's arrows, as before.
        return fleche.isNull() ? QProxyStyle::standardIcon(icone, option, widget) : fleche;
    }

private:
    mutable QIcon m_gauche;
    mutable QIcon m_droite;
};

} // namespace

namespace Apparence {

void installerStyle()
{
    QApplication::setStyle(new StyleProgramme);
}

QIcon iconePng(const QStringList &images)
{
    QIcon icone;
    for (const QString &image : images) {
        QFile fichier(image);
        if (!fichier.open(QIODevice::ReadOnly))
            return QIcon();
        QImageReader lecteur(&fichier, "png");
        lecteur.setAutoDetectImageFormat(false);
        const QImage lue = lecteur.read();
        if (lue.isNull())
            return QIcon();
        icone.addPixmap(QPixmap::fromImage(lue));
    }
    return icone;
}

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
