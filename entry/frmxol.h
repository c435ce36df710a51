#pragma once

#include "ui_frmxol.h"

#include <QWidget>

// The appointment entry window (being built).
class FrmXOL : public QWidget
{
    Q_OBJECT

public:
    explicit FrmXOL(QWidget *parent = nullptr);
    ~FrmXOL() override;
    void charger();

private:
    Ui::FrmXOL ui;
};
