#pragma once
// The payment booklet: one coupon per instalment, three to an A4 page. A coupon is the stub the
// shop keeps (instalment, due date, value, the empty boxes of deductions and additions, the
// number and the customer) and, beyond a dotted cut line, the part the customer pays with (the
// company as "Cedente", the document's dates and kind, due date and value, the customer with
// CPF/CNPJ and address); a dotted line below each coupon. No instalment: one empty page.
#include "domain/TRelatoriosReceber.h"

#include "platform/report/PagedDocument.h"

#include <vector>

class QWidget;

class TFrmRelatorioCarne : public zorv::report::PagedDocument {
public:
    TFrmRelatorioCarne(std::vector<TParcelaCarne> AParcelas, QString ACedente);

    QPageSize pageSize() const override { return QPageSize(QPageSize::A4); }
    int pageCount() const override;
    void paintPage(zorv::report::Canvas& ACanvas, int AIndice) const override;
    QString title() const override { return QStringLiteral("Carnês para Pagamento"); }

    void Visualizar(QWidget* AParent) const;

    static constexpr int CuponsPorPagina = 3;

private:
    void Cupom(zorv::report::Canvas& c, double ATopo, const TParcelaCarne& p) const;

    std::vector<TParcelaCarne> FParcelas;
    QString FCedente;
};
