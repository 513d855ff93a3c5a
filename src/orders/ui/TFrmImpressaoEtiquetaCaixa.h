#pragma once
// The box label "report": the labels of a note's recipients with the sender, drawn by the
// page path (platform/report/LabelSheet.h) at the box label's size, `copies` times each, for
// the print preview (from which the user prints) or a PDF.
#include "orders/TEtiquetaCaixaDados.h"
#include "platform/report/LabelSheet.h"

#include <memory>

class QWidget;

class TFrmImpressaoEtiquetaCaixa {
public:
    TFrmImpressaoEtiquetaCaixa(const std::vector<TDestinatarioCaixa>& ADestinatarios, const TRemetenteCaixa& ARemetente,
                               int ACopias, const zorv::devices::LabelFormat& AFormato = TEtiquetaCaixaDados::FormatoPadrao());

    const zorv::report::LabelSheet& Documento() const { return *FDocumento; }
    // The print preview, modal.
    void Visualizar(QWidget* AParent) const;

private:
    std::unique_ptr<zorv::report::LabelSheet> FDocumento;
};
