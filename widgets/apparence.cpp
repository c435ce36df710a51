// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/apparence.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QSet>
#include <QWidget>
#include <algorithm>

namespace {

// A PNG image read as PNG straight away, null if it cannot be.
QImage lirePng(const QString &image)
{
    QFile fichier(image);
    if (!fichier.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader lecteur(&fichier, "png");
    // With detection off only the PNG handler named above is used; otherwise Qt could go on to try
    // other image formats.
    lecteur.setAutoDetectImageFormat(false);
    return lecteur.read();
}

// Qt's own month arrows, in the sizes Qt gives them.
const QString ImagesFleches = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png");
constexpr int TaillesFleches[] = {16, 32, 128};

// Reads each image the first time a pixmap of the size it serves is asked
// for, and hands the drawing to an icon of the images read so far: Qt picks,
// among those, the one it would pick among all (the smallest at least as
// large as asked, else the largest), so the pixmaps are Qt's own.
class MoteurADemande : public QIconEngine
{
public:
    // The list must not be empty, because choix() returns 0 at the least and m_images[0] is then
    // read. iconePngADemande() sees to it.
    explicit MoteurADemande(QList<QPair<QSize, QString>> images) : m_images(std::move(images)) {}

    QPixmap pixmap(const QSize &taille, QIcon::Mode mode, QIcon::State etat) override
    {
        const int i = choix(taille);
        if (!m_lues.contains(i)) {
            // Marked before the reading is tried, so an unreadable image is not opened again at
            // every paint.
            m_lues.insert(i);
            const QImage image = lirePng(m_images[i].second);
            if (!image.isNull())
                m_icone.addPixmap(QPixmap::fromImage(image));
        }
        // taille is already in device pixels; the explicit ratio of 1.0 keeps QIcon from scaling
        // it again.
        return m_icone.pixmap(taille, 1.0, mode, etat);
    }

    void paint(QPainter *peintre, const QRect &rect, QIcon::Mode mode, QIcon::State etat) override
    {
        // On a screen of ratio 2, a 16x16 rectangle asks for 32x32 pixels; marking the pixmap with
        // that ratio draws it at 16x16 again, sharp.
        const qreal echelle = peintre->device()->devicePixelRatio();
        QPixmap image = pixmap(rect.size() * echelle, mode, etat);
        image.setDevicePixelRatio(echelle);
        peintre->drawPixmap(rect, image);
    }

    QSize actualSize(const QSize &taille, QIcon::Mode, QIcon::State) override
    {
        // Answers from the declared sizes without reading a file, and only ever shrinks: with 16,
        // 32 and 128, asking for 20x10 picks 16x16 and gives 10x10.
        QSize reelle = m_images[choix(taille)].first;
        if (reelle.width() > taille.width() || reelle.height() > taille.height())
            reelle.scale(taille, Qt::KeepAspectRatio);
        return reelle;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State etat) override
    {
        QList<QSize> tailles;
        if (mode == QIcon::Normal && etat == QIcon::Off)
            for (const auto &image : std::as_const(m_images))
                tailles << image.first;
        return tailles;
    }

    // The copy gets the list alone and reads the images again when it needs them.
    QIconEngine *clone() const override { return new MoteurADemande(m_images); }

private:
    int choix(const QSize &taille) const
    {
        // Areas are computed in 64 bits so that large sizes cannot overflow an int.
        const qint64 voulue = qint64(taille.width()) * taille.height();
        int meilleure = 0;
        for (int i = 1; i < m_images.size(); ++i) {
            const QSize a = m_images[meilleure].first;
            const QSize b = m_images[i].first;
            const qint64 aireA = qint64(a.width()) * a.height();
            const qint64 aireB = qint64(b.width()) * b.height();
            // With 16, 32 and 128 and 24x24 asked (576): 256 is too small, so 1024 wins; then 1024
            // against 16384 are both enough and the smaller stays, giving 32. Equal areas keep the
            // earlier image.
            const qint64 retenue = std::min(aireA, aireB) >= voulue ? std::min(aireA, aireB) : std::max(aireA, aireB);
            if (retenue != aireA)
                meilleure = i;
        }
        return meilleure;
    }

    QList<QPair<QSize, QString>> m_images;
    QSet<int> m_lues;
    QIcon m_icone;
};

// The style's standard palette, each colour of each group set one by one:
// every role is then marked as given, and reaches the children of the widget
// that takes it instead of their taking the desktop's.
QPalette paletteEntiere(const QStyle &style)
{
    const QPalette standard = style.standardPalette();
    QPalette entiere;
    for (int groupe = 0; groupe < QPalette::NColorGroups; ++groupe)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(groupe);
            const auto r = QPalette::ColorRole(role);
            entiere.setBrush(g, r, standard.brush(g, r));
        }
    return entiere;
}

class StyleProgramme : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap icone, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icone != SP_ArrowLeft && icone != SP_ArrowRight)
            return QProxyStyle::standardIcon(icone, option, widget);
        QIcon &fleche = icone == SP_ArrowLeft ? m_gauche : m_droite;
        // Each arrow is built once and kept, which is why the members are mutable in a const
        // method. The fallback is not kept, so the files are looked for again at the next call.
        if (fleche.isNull()) {
            QList<QPair<QSize, QString>> images;
            for (int taille : TaillesFleches) {
                const QString image =
                    ImagesFleches.arg(icone == SP_ArrowLeft ? QStringLiteral("left") : QStringLiteral("right"))
                        .arg(taille);
                // A Qt without these images: the desktop's arrows, as before.
                if (!QFile::exists(image))
                    return QProxyStyle::standardIcon(icone, option, widget);
                // The size comes from the file's name, not its content; the engine's choices rest
                // on it.
                images.append({QSize(taille, taille), image});
            }
            fleche = Apparence::iconePngADemande(images);
        }
        return fleche;
    }

private:
    mutable QIcon m_gauche;
    mutable QIcon m_droite;
};

} // namespace

namespace Apparence {

void installerStyle()
{
    // QApplication takes ownership of the style. Without a base style, QProxyStyle passes the rest
    // on to the platform's default.
    QApplication::setStyle(new StyleProgramme);
}

// All or nothing: one unreadable image gives a null icon, which the caller can test.
QIcon iconePng(const QStringList &images)
{
    QIcon icone;
    for (const QString &image : images) {
        const QImage lue = lirePng(image);
        if (lue.isNull())
            return QIcon();
        icone.addPixmap(QPixmap::fromImage(lue));
    }
    return icone;
}

QIcon iconePngADemande(const QList<QPair<QSize, QString>> &images)
{
    // QIcon takes ownership of the engine.
    return images.isEmpty() ? QIcon() : QIcon(new MoteurADemande(images));
}

void fenetreFixe(QWidget *fenetre)
{
    fenetre->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowCloseButtonHint);
    fenetre->setFixedSize(fenetre->size());
    fenetre->setAutoFillBackground(true);
    // Every colour is the window's own: a role left to the desktop's palette
    // would follow a dark theme and write white captions on the light grey
    // buttons.
    const QPalette complete = paletteEntiere(*fenetre->style());
    QPalette fond = complete;
    const QColor gris(0xC0, 0xC0, 0xC0);
    fond.setColor(QPalette::Window, gris);
    fond.setColor(QPalette::WindowText, Qt::black);
    fond.setColor(QPalette::Button, gris);
    fenetre->setPalette(fond);
    // A widget with a style sheet inherits no palette from its window: it
    // drew with the application's, the style's standard one on a desktop
    // without a theme. It is given that one whole, on which its sheet lays
    // its own colours at each polish (the sheet keeps the palette it found).
    for (QWidget *enfant : fenetre->findChildren<QWidget *>()) {
        if (!enfant->testAttribute(Qt::WA_StyleSheet))
            continue;
        const bool poli = enfant->testAttribute(Qt::WA_WState_Polished);
        if (poli)
            enfant->style()->unpolish(enfant);
        enfant->setPalette(complete);
        if (poli)
            enfant->style()->polish(enfant);
    }
}

void placer(QWidget *fenetre, int diviseur)
{
    QScreen *ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    const QRect entier = ecran->geometry();
    const QSize taille = fenetre->frameGeometry().size();
    QPoint coin(entier.x() + (entier.width() - taille.width()) / 2,
                entier.y() + (entier.height() - taille.height()) / diviseur);
    // Inside what panels leave free, as much of it as fits; larger than that
    // (a small screen, a large scale), its left and top edges stay on screen,
    // with the controls a window begins with.
    const QRect libre = ecran->availableGeometry();
    coin.setX(std::max(libre.left(), std::min(coin.x(), libre.x() + libre.width() - taille.width())));
    coin.setY(std::max(libre.top(), std::min(coin.y(), libre.y() + libre.height() - taille.height())));
    fenetre->move(coin);
}

} // namespace Apparence
