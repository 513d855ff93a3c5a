#pragma once
// What the dashboard's and the demonstratives' charts share: the chart views and their
// replacement, and the value a chart draws for an amount.
#include "platform/core/Money.h"

#include <QChart>
#include <QChartView>

namespace zorv::finance {

// A chart takes a value for its drawing only; the figures stay exact where they come from.
inline qreal valorGrafico(const Money& v)
{
    return qreal(v.scaled()) / qreal(Money::Scale);
}

// An empty chart view of that name.
inline QChartView* visaoGrafico(QWidget* pai, const char* nome, int alturaMinima)
{
    auto* v = new QChartView(new QChart(), pai);
    v->setObjectName(QString::fromLatin1(nome));
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumHeight(alturaMinima);
    return v;
}

// The view takes the new chart; the one it showed is freed after it let go of it.
inline void trocarGrafico(QChartView* v, QChart* c)
{
    QChart* antigo = v->chart();
    v->setChart(c);
    delete antigo;
}

} // namespace zorv::finance
