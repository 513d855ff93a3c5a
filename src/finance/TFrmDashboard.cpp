/*
 * Shows a centred title; the constructor ends by calling AtualizarGrafico, so VezesDesenhado() is
 * already 1 on a new widget.
 */
#include "TFrmDashboard.h"

#include <QLabel>
#include <QVBoxLayout>

TFrmDashboard::TFrmDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDashboard"));
    setWindowTitle(QStringLiteral("Dashboard"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Dashboard"), this), 0, Qt::AlignCenter);
    AtualizarGrafico();
}

void TFrmDashboard::AtualizarGrafico()
{
    ++FVezesDesenhado;
}
