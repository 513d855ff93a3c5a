#pragma once
// The order report ("PEDIDO DE VENDAS", A4 portrait): on every page the header band (the
// company, the order and its customer), the column titles and the notes at the foot; the
// lines of the order; on the last page the summary (gross value as quantity times price,
// discount, quantity, the order's total and its payment form). Drawn through the printing
// layer, so the same pages go to the preview (which offers the PDF), a printer or a PDF file.
#include "orders/TPedidoVendaDados.h"

#include "platform/report/PagedDocument.h"

#include <QDate>

class QWidget;

class TFrmRelatorioPedido : public zorv::report::PagedDocument {
public:
    explicit TFrmRelatorioPedido(TPedidoVendaDados::TRelatorio ADados, QDate AEmissao = QDate::currentDate());

    QPageSize pageSize() const override { return QPageSize(QPageSize::A4); }
    int pageCount() const override { return FPaginas; }
    void paintPage(zorv::report::Canvas& ACanvas, int AIndice) const override;
    QString title() const override;

    // The preview, with the report's PDF export ("Documento PDF").
    void Visualizar(QWidget* AParent) const;

    const TPedidoVendaDados::TRelatorio& Dados() const { return FDados; }

private:
    // The lines on page AIndice: first and one past the last.
    std::pair<int, int> LinhasDaPagina(int AIndice) const;

    TPedidoVendaDados::TRelatorio FDados;
    QDate FEmissao;
    int FLinhasPorPagina = 1;
    int FPaginas = 1;
    bool FResumoEmPaginaPropria = false;
};
