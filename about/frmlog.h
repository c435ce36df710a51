// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>

namespace Ui {
class FrmLog;
}

// The About window: the program's name, its makers and a link to its page.
// No title bar; its own "Fermer" closes it.
class FrmLog : public QWidget
{
    Q_OBJECT

public:
    explicit FrmLog(QWidget *parent = nullptr);
    ~FrmLog() override;

    void charger();

    // The page that Label8 shows and opens.
    static const QUrl &adressePage();

    // Opens an address in the user's browser; tests replace it.
    using Ouvreur = bool (*)(const QUrl &);
    static void setOuvreur(Ouvreur ouvreur);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void configurerFenetre();
    void decharger();

    const std::unique_ptr<Ui::FrmLog> ui;
};
