#pragma once
// The read-only grids of the finance windows (safe, cash screen): whole rows selected one at a
// time, titles given, the last column stretched.
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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
