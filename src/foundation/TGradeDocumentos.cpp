/*
 * Turns document items already in memory into grid cells and reads a typed date back, without
 * touching the database.
 */
#include "TGradeDocumentos.h"

#include <QLineEdit>
#include <QTableWidget>

QTableWidgetItem* CelulaDocumento(const QString& aTexto, bool aDireita)
{
    auto* i = new QTableWidgetItem(aTexto);
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (aDireita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

void MostrarItensDocumento(QTableWidget* aGrade, const QList<TItemDocumento>& aItens)
{
    // The row count goes first because setItem ignores positions outside the table; a shorter list
    // also drops the previous document's extra rows. The table owns its cells and deletes each one
    // that setItem replaces. The columns must already exist.
    aGrade->setRowCount(int(aItens.size()));
    for (int i = 0; i < aItens.size(); ++i) {
        const TItemDocumento& it = aItens[i];
        aGrade->setItem(i, 0, CelulaDocumento(QString::number(it.Item)));
        aGrade->setItem(i, 1, CelulaDocumento(it.CodigoBarra));
        aGrade->setItem(i, 2, CelulaDocumento(it.Descricao));
        aGrade->setItem(i, 3, CelulaDocumento(it.Quantidade.format(3), true));
        aGrade->setItem(i, 4, CelulaDocumento(it.Und));
        aGrade->setItem(i, 5, CelulaDocumento(it.Preco.format(2), true));
        aGrade->setItem(i, 6, CelulaDocumento(it.Total.format(2), true));
    }
}

QDate DataDigitada(const QLineEdit* aEdit) { return QDate::fromString(aEdit->text(), QStringLiteral("dd/MM/yyyy")); }
