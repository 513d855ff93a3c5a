#pragma once
// The receivables statement ("Extrato de Contas a Receber"): every title of the period, settled
// ("PAGO") and open ("RECEBER", in red), with the sums "A Receber", "Valor Pago:" and "Saldo a
// Receber:". Drawn through the printing layer: the preview (with its PDF), a printer or a file.
#include "domain/TRelatoriosReceber.h"

#include "platform/report/ListReport.h"

class QWidget;

class TFrmRelReceb_Extrato : public zorv::report::ListReport {
public:
    explicit TFrmRelReceb_Extrato(const TRelatorioReceber& ADados, QDateTime AEmissao = QDateTime::currentDateTime());
    // The preview, modal, with the PDF export ("Documento PDF").
    void Visualizar(QWidget* AParent) const;
};

// The open-titles list ("Contas a Receber"): the open titles of the period with the sum
// "Totais =>" and the company's name at the foot of every page.
class TFrmRelReceb_Receber : public zorv::report::ListReport {
public:
    explicit TFrmRelReceb_Receber(const TRelatorioReceber& ADados, QDateTime AEmissao = QDateTime::currentDateTime());
    void Visualizar(QWidget* AParent) const;
};
