#pragma once
// The product labels the label tests and the print benchmark share: three products on a
// 60 x 40 mm label, two across the roll, each with its description, its price, its EAN-13 and
// its reference as a Code 128.
#include "platform/devices/LabelPrinter.h"

#include <QString>

#include <vector>

namespace zorv::test {

struct ProdutoEtiqueta {
    const char* descricao;
    const char* preco;
    const char* ean;
    const char* referencia;
};

inline const std::vector<ProdutoEtiqueta>& produtosEtiqueta()
{
    static const std::vector<ProdutoEtiqueta> p = {
        {"CAFÉ TORRADO 500G", "R$ 18,90", "7891000100011", "CAF-500"},
        {"AÇÚCAR CRISTAL 1KG", "R$ 4,79", "7891000100028", "ACU-1KG"},
        {"FEIJÃO CARIOCA 1KG", "R$ 1.234,50", "7891000100035", "FEI-1KG"},
    };
    return p;
}

inline devices::LabelFormat formatoEtiqueta()
{
    return {60, 40, 2};
}

inline devices::LabelContent etiquetaProduto(const ProdutoEtiqueta& p)
{
    using devices::LabelBarcodeType;
    using devices::LabelElement;
    return {
        LabelElement::text(3, 2, QString::fromUtf8(p.descricao), QStringLiteral("3")),
        LabelElement::text(3, 6.5, QString::fromUtf8(p.preco), QStringLiteral("5")),
        LabelElement::barcodeOf(LabelBarcodeType::Ean13, 3, 13, QString::fromLatin1(p.ean), 10, 2, 4),
        LabelElement::barcodeOf(LabelBarcodeType::Code128, 3, 28, QString::fromLatin1(p.referencia), 6, 2, 4),
    };
}

inline std::vector<devices::LabelContent> etiquetasProdutos(int vezes = 1)
{
    std::vector<devices::LabelContent> out;
    for (int i = 0; i < vezes; ++i)
        for (const ProdutoEtiqueta& p : produtosEtiqueta()) out.push_back(etiquetaProduto(p));
    return out;
}

// A 203-dpi printer of the language, top origin, PC850, darkness 10, 1 mm left margin.
inline devices::LabelPrinterSettings impressoraEtiqueta(devices::LabelLanguage linguagem)
{
    devices::LabelPrinterSettings s;
    s.language = linguagem;
    s.dpi = devices::LabelDpi::Dpi203;
    s.origin = devices::LabelOrigin::Top;
    s.codePage = devices::LabelCodePage::Pc850;
    s.backFeed = devices::LabelBackFeed::On;
    s.darkness = 10;
    s.leftMarginMm = 1;
    return s;
}

} // namespace zorv::test
