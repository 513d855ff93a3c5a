#pragma once
// What the back office's document lists (the NF-e list, the NFC-e maintenance) show alike: a
// read-only cell, the items grid of the current document, and the period as typed in a masked
// date edit.
#include "domain/TListaDocumentos.h"

#include <QDate>
#include <QList>
#include <QString>

class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

// A cell that can be selected but not edited; numbers aligned right.
QTableWidgetItem* CelulaDocumento(const QString& aTexto, bool aDireita = false);
// The items in the seven columns of the items grid: item, barcode, description, quantity,
// unit, price, total.
void MostrarItensDocumento(QTableWidget* aGrade, const QList<TItemDocumento>& aItens);
// The "dd/mm/yyyy" of a date edit; an invalid date while it is only partly typed.
QDate DataDigitada(const QLineEdit* aEdit);
