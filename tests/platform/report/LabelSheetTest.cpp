// The page path of the labels: the product-label fixture (three products, two across) as a
// PDF of label-sized pages whose text pdftotext reads and whose barcodes zbarimg decodes to
// each product's codes; the row images the previews show; copies as pages.
#include "platform/report/LabelSheet.h"
#include "LabelFixture.h"
#include "PrintChecks.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::report;

TEST(LabelSheetTest, PdfShowsEveryLabelAndItsBarcodesDecode)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext")) || !test::requirePrintTool(QStringLiteral("zbarimg"))) return;
    const LabelSheet folha(test::impressoraEtiqueta(devices::LabelLanguage::ZplII), test::formatoEtiqueta(),
                           test::etiquetasProdutos());
    const QSizeF tamanho = folha.pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(tamanho.width(), 120, 0.01) << "two labels of 60 mm";
    EXPECT_NEAR(tamanho.height(), 40, 0.01);

    const QByteArray pdf = toPdf(folha);
    ASSERT_EQ(test::pdfPages(pdf), 2) << "one page per row of labels";
    const QString texto = test::pdfText(pdf);
    for (const test::ProdutoEtiqueta& p : test::produtosEtiqueta()) {
        EXPECT_TRUE(texto.contains(QString::fromUtf8(p.descricao))) << p.descricao;
        EXPECT_TRUE(texto.contains(QString::fromUtf8(p.preco))) << p.preco;
    }
    const auto& p = test::produtosEtiqueta();
    const auto simbolos = [](const std::vector<const test::ProdutoEtiqueta*>& ps) {
        QStringList s;
        for (const auto* x : ps)
            s << QStringLiteral("EAN-13:") + QString::fromLatin1(x->ean)
              << QStringLiteral("CODE-128:") + QString::fromLatin1(x->referencia);
        s.sort();
        return s;
    };
    for (int pagina = 1; pagina <= 2; ++pagina) {
        SCOPED_TRACE(pagina);
        QStringList lidos = test::pdfSymbols(pdf, pagina, 600);
        lidos.sort();
        EXPECT_EQ(lidos, pagina == 1 ? simbolos({&p[0], &p[1]}) : simbolos({&p[2]}));
    }

    // The preview's image of a row holds the same labels.
    QStringList imagem = test::imageSymbols(folha.rowImage(1, 24));
    imagem.sort();
    EXPECT_EQ(imagem, simbolos({&p[2]}));
}

TEST(LabelSheetTest, CopiesRepeatThePagesAndBadLabelsAreRefusedFirst)
{
    const LabelSheet folha(test::impressoraEtiqueta(devices::LabelLanguage::Tspl), test::formatoEtiqueta(),
                           test::etiquetasProdutos(), 3);
    EXPECT_EQ(folha.rows(), 2);
    EXPECT_EQ(folha.pageCount(), 6);

    // A printer with no language is drawn as ZPL II sizes its fonts; a font no language has
    // is refused before anything is drawn.
    devices::LabelPrinterSettings semLinguagem;
    semLinguagem.language = devices::LabelLanguage::None;
    EXPECT_NO_THROW(LabelSheet(semLinguagem, test::formatoEtiqueta(), test::etiquetasProdutos()));
    std::vector<devices::LabelContent> ruim = {{devices::LabelElement::text(1, 1, QStringLiteral("X"), QStringLiteral("Arial"))}};
    EXPECT_THROW(LabelSheet(semLinguagem, test::formatoEtiqueta(), ruim), ArgumentError);
}
