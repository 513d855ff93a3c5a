#pragma once
// What the back office's document lists (the NF-e list, the NFC-e maintenance) show alike: a
// read-only cell, the items grid of the current document, and the period as typed in a masked
// date edit.
#include "domain/TListaDocumentos.h"

#include <QDate>
#include <QList>
#include <QString>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// A cell that can be selected but not edited; numbers aligned right.
QTableWidgetItem* CelulaDocumento(const QString& aTexto, bool aDireita = false);
// The items in the seven columns of the items grid: item, barcode, description, quantity,
// unit, price, total.
void MostrarItensDocumento(QTableWidget* aGrade, const QList<TItemDocumento>& aItens);
// The "dd/mm/yyyy" of a date edit; an invalid date while it is only partly typed.
QDate DataDigitada(const QLineEdit* aEdit);

// The group "Informe o Período" of a list's button row: the first and last dates
// (maskInicio, maskFim, "99/99/9999") and "Filtrar" (btnFiltrar), added to aLinha.
QGroupBox* CriarPeriodoDocumentos(QWidget* aPai, QBoxLayout* aLinha, QLineEdit*& aInicio, QLineEdit*& aFim,
                                  QPushButton*& aFiltrar);
// The foot of a list, added to aColuna: "CHAVE NF-e:" with the current document's key
// (lblChave, selectable) and "TOTAL DE NF-E  |" with the total (lblTotal).
void CriarRodapeDocumentos(QWidget* aPai, QBoxLayout* aColuna, QLabel*& aChave, QLabel*& aTotal);
