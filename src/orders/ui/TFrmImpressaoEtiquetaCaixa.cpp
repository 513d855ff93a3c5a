/*
 * Turns a list of recipients and one sender into a label sheet in the constructor, which the print
 * preview then shows.
 */
#include "TFrmImpressaoEtiquetaCaixa.h"

#include "platform/report/PagedDocument.h"
#include "platform/ui/PrintPreview.h"

using namespace zorv;

TFrmImpressaoEtiquetaCaixa::TFrmImpressaoEtiquetaCaixa(const std::vector<TDestinatarioCaixa>& ADestinatarios,
                                                       const TRemetenteCaixa& ARemetente, int ACopias,
                                                       const devices::LabelFormat& AFormato)
{
    std::vector<devices::LabelContent> etiquetas;
    for (const TDestinatarioCaixa& d : ADestinatarios)
        etiquetas.push_back(TEtiquetaCaixaDados::Conteudo(d, ARemetente, AFormato));
    devices::LabelPrinterSettings pagina;
    // No printer language is set, because these labels are drawn as pages.
    pagina.language = devices::LabelLanguage::None;
    // The sheet takes over the label list; 3 recipients with ACopias 2 give 6 labels.
    FDocumento = std::make_unique<report::LabelSheet>(pagina, AFormato, std::move(etiquetas), ACopias,
                                                      QStringLiteral("Etiqueta de Volumes"));
}

void TFrmImpressaoEtiquetaCaixa::Visualizar(QWidget* AParent) const
{
    ui::showPrintPreview(*FDocumento, AParent);
}
