#include "entry/frmxol.h"

FrmXOL::FrmXOL(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
}

FrmXOL::~FrmXOL() = default;

void FrmXOL::charger()
{
    show();
}
