#pragma once
// The read-only grids of the finance windows (safe, cash screen, card receivables): whole rows
// selected one at a time, titles given, the last column stretched; and the amount fields.
#include "domain/TMovimentacaoBancaria.h"
#include "platform/core/Money.h"
#include <QAbstractItemView>

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QTableWidget>

inline QTableWidget* gradeFinanceira(QWidget* parent, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setColumnCount(int(titulos.size()));
    g->setHorizontalHeaderLabels(titulos);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

// A read-only total with its caption, right-aligned, added to the row of totals.
inline QLineEdit* totalFinanceiro(QWidget* parent, QBoxLayout* linha, const char* rotulo, const char* nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    linha->addWidget(new QLabel(QString::fromUtf8(rotulo), parent));
    linha->addWidget(e);
    return e;
}

// An amount field: digits, "," and "." (thousands) only, right-aligned.
inline QLineEdit* campoValor(QWidget* parent, const char* nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The number typed in a field (a rate keeps its decimals); 0 when it does not convert.
inline zorv::Money valorDe(const QLineEdit* e)
{
    return zorv::Money::tryParse(e->text()).value_or(zorv::Money());
}

// The amount typed in a field, rounded to centavos as every amount written is; 0 when it does
// not convert.
inline zorv::Money centavosDe(const QLineEdit* e)
{
    return TMovimentacaoBancaria::LerValor(e->text()).value_or(zorv::Money());
}
