// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/frmlog.h"
#include "ui_frmlog.h"

#include "widgets/apparence.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
FrmLog::Ouvreur ouvreurCourant = &QDesktopServices::openUrl;


// The icon pointer: a small square inside a square.
QCursor curseurIcone()
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setPen(QPen(Qt::white, 3));
    peintre.drawRect(6, 6, 19, 19);
    peintre.drawRect(12, 12, 7, 7);
    peintre.setPen(QPen(Qt::black, 1));
    peintre.drawRect(6, 6, 19, 19);
    peintre.drawRect(12, 12, 7, 7);
    peintre.end();
    return QCursor(image, 16, 16);
}
} // namespace

const QUrl &FrmLog::adressePage()
{
    // The project's page; a fixed https address, never built from input.
    static const QUrl adresse(QStringLiteral("https://xol.example.org/"));
    return adresse;
}

void FrmLog::setOuvreur(Ouvreur ouvreur)
{
    ouvreurCourant = ouvreur ? ouvreur : &QDesktopServices::openUrl;
}

FrmLog::FrmLog(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::FrmLog>())
{
    ui->setupUi(this);
    configurerFenetre();
}

FrmLog::~FrmLog() = default;

void FrmLog::configurerFenetre()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/app/xol32.png")));
    ui->Image1->setAlignment(Qt::AlignCenter);
    ui->Label8->setText(adressePage().toString());
    for (QWidget *w : {static_cast<QWidget *>(ui->Label7), static_cast<QWidget *>(ui->Label8),
                       static_cast<QWidget *>(ui->Frame1)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    connect(ui->cmdFermer, &QPushButton::clicked, this, &FrmLog::decharger);
}

void FrmLog::charger()
{
    // Centred across, its top at one third of the free height.
    Apparence::placer(this, 3);
    ui->cmdFocus->setFocus();
}

void FrmLog::decharger()
{
    close();
}

bool FrmLog::eventFilter(QObject *objet, QEvent *evenement)
{
    if (evenement->type() == QEvent::MouseMove) {
        // The up arrow over the two addresses, the icon pointer elsewhere.
        if (objet == ui->Label7 || objet == ui->Label8)
            setCursor(Qt::UpArrowCursor);
        // A move over a control without a pointer of its own (the icon, the
        // command) reaches the frame too: it keeps the last shape.
        else if (objet == ui->Frame1
                 && !ui->Frame1->childAt(static_cast<QMouseEvent *>(evenement)->position().toPoint()))
            setCursor(curseurIcone());
    } else if (evenement->type() == QEvent::MouseButtonRelease && objet == ui->Label8) {
        if (static_cast<QMouseEvent *>(evenement)->button() == Qt::LeftButton)
            ouvreurCourant(adressePage());
        return true;
    }
    return QWidget::eventFilter(objet, evenement);
}
