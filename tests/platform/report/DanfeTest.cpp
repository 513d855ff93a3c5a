// The DANFE read back by poppler and zbarimg: every block of the first sheet, the items
// continued over the sheets with each item exactly once, the sheet numbers, the Code 128 of
// the key, the stub's place and the marks.
#include "platform/report/Danfe.h"
#include "FiscalTestSupport.h"
#include "PrintChecks.h"
#include "ReportFixtures.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/report/PrintFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::report;

namespace {

int occurrences(const QString& text, const QString& description)
{
    const QRegularExpression re(QRegularExpression::escape(description) + QStringLiteral("(?!\\d)"));
    int n = 0;
    for (auto it = re.globalMatch(text); it.hasNext(); it.next()) ++n;
    return n;
}

} // namespace

TEST(DanfeTest, NineHundredNinetyItemsContinueOverTheSheetsEachItemOnce)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext")) || !test::requirePrintTool(QStringLiteral("zbarimg"))) return;
    const fixture::PrintedDocument doc = fixture::authorisedNfe(990);
    const Danfe danfe(doc.xml);
    const QByteArray pdf = toPdf(danfe);
    fixture::keep(QStringLiteral("danfe-990"), doc, pdf);

    const int pages = danfe.pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(zorv::test::pdfPages(pdf), pages);
    // The sheets are full: the continuation sheets hold the same number of items, more than
    // the first (which carries the whole form), and the last holds the rest.
    int total = 0;
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(danfe.firstItemOn(p), total);
        total += danfe.itemsOn(p);
        if (p > 0 && p + 1 < pages) {
            EXPECT_EQ(danfe.itemsOn(p), danfe.itemsOn(1));
        }
    }
    EXPECT_EQ(total, 990);
    EXPECT_GT(danfe.itemsOn(1), danfe.itemsOn(0));
    EXPECT_LE(danfe.itemsOn(pages - 1), danfe.itemsOn(1));

    // Layout mode: one printed line per text line, so an item's row stays together.
    const QStringList sheets = zorv::test::pdfText(pdf, true).split(QLatin1Char('\f'));
    ASSERT_GE(sheets.size(), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const QString sheet = sheets[p].simplified();
        // Repeated on every sheet: issuer, DANFE box with the sheet number, key, protocol.
        for (const QString& part :
             {QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("DANFE"), QStringLiteral("1 - SAÍDA"),
              QStringLiteral("Nº 000.001.234"), QStringLiteral("SÉRIE 001"), QStringLiteral("FOLHA %1/%2").arg(p + 1).arg(pages),
              fmt::accessKeyGroups(doc.key), QStringLiteral("135260000067890"), QStringLiteral("DADOS DOS PRODUTOS/SERVIÇOS")})
            EXPECT_TRUE(sheet.contains(part)) << part.toStdString();
        // Exactly the items the layout put on this sheet, each once, in order.
        int at = 0;
        for (int i = 0; i < 990; ++i) {
            const bool here = i >= danfe.firstItemOn(p) && i < danfe.firstItemOn(p) + danfe.itemsOn(p);
            const int n = occurrences(sheet, doc.descriptions[i]);
            if (!here) {
                EXPECT_EQ(n, 0) << doc.descriptions[i].toStdString();
                continue;
            }
            EXPECT_EQ(n, 1) << doc.descriptions[i].toStdString();
            const int found = sheet.indexOf(doc.descriptions[i], at);
            EXPECT_GE(found, at) << doc.descriptions[i].toStdString();
            if (found >= 0) at = found;
        }
    }
    // The first sheet's blocks, top to bottom (labels above their values; the stub at the foot).
    zorv::test::expectInOrder(
        sheets[0].simplified(),
        {QStringLiteral("NATUREZA DA OPERAÇÃO"),
         QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
         QStringLiteral("VENDA DE MERCADORIA"),
         QStringLiteral("135260000067890 - 05/12/2026 10:15:03"),
         QStringLiteral("INSCRIÇÃO ESTADUAL"),
         QStringLiteral("CNPJ"),
         QStringLiteral("11.222.333/0001-81"),
         QStringLiteral("DESTINATÁRIO/REMETENTE"),
         QStringLiteral("99.888.777/0001-66"),
         QStringLiteral("05/12/2026"),
         QStringLiteral("FATURA/DUPLICATAS"),
         QStringLiteral("Num.: 001"),
         QStringLiteral("Venc.: 05/01/2027"),
         QStringLiteral("Valor: 8.246,70"),
         QStringLiteral("CÁLCULO DO IMPOSTO"),
         QStringLiteral("VALOR TOTAL DA NOTA"),
         QStringLiteral("8.246,70"),
         QStringLiteral("TRANSPORTADOR/VOLUMES TRANSPORTADOS"),
         QStringLiteral("TRANSPORTES TESTE LTDA"),
         QStringLiteral("0-Remetente (CIF)"),
         QStringLiteral("12.345.678/0001-95"),
         QStringLiteral("CAIXA"),
         QStringLiteral("11,250"),
         QStringLiteral("10,500"),
         QStringLiteral("DADOS DOS PRODUTOS/SERVIÇOS"),
         QStringLiteral("DADOS ADICIONAIS"),
         QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
         QStringLiteral("Pedido 55 Entregar pela manhã"),
         QStringLiteral("VENDEDOR: JOSÉ"),
         QStringLiteral(
             "RECEBEMOS DE EMPRESA TESTE LTDA, OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO"),
         QStringLiteral("DATA DE RECEBIMENTO"),
         QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR")});
    EXPECT_FALSE(sheets[1].contains(QStringLiteral("RECEBEMOS DE")));
    EXPECT_FALSE(sheets[1].contains(QStringLiteral("DADOS ADICIONAIS")));

    for (const int page : {1, pages}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(zorv::test::pdfSymbols(pdf, page, 300).contains(QStringLiteral("CODE-128:") + doc.key));
    }
    for (const QString& font : zorv::test::pdfFonts(pdf))
        EXPECT_TRUE(font.contains(QStringLiteral("Liberation"))) << font.toStdString();
}

TEST(DanfeTest, StubOnTopCancelledMarkAndARealAuthorisedDocument)
{
    if (!test::requirePrintTool(QStringLiteral("pdftotext"))) return;
    const fixture::PrintedDocument doc = fixture::authorisedNfe(3);
    DanfeSettings s;
    s.stubAtFoot = false;
    s.cancelled = true;
    const QByteArray pdf = toPdf(Danfe(doc.xml, s));
    fixture::keep(QStringLiteral("danfe-cancelada"), doc, pdf);
    const QString text = zorv::test::pdfText(pdf, true).simplified();
    zorv::test::expectInOrder(text, {QStringLiteral("RECEBEMOS DE EMPRESA TESTE LTDA"), QStringLiteral("NF-e"),
                                     QStringLiteral("Nº 000.001.234"), QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"),
                                     QStringLiteral("FOLHA 1/1"), doc.descriptions[2], QStringLiteral("DADOS ADICIONAIS"),
                                     QStringLiteral("NF-e CANCELADA")});
    EXPECT_TRUE(text.contains(QStringLiteral("CANCELADA")));

    // A document as an authority returned it (not made by our writer).
    const QByteArray real = fiscal::test::readFile(fiscal::test::samplePath(QStringLiteral("nfe_layout4_com_prot.xml")));
    const Danfe sample(real);
    const QString sampleText = zorv::test::pdfText(toPdf(sample)).simplified();
    EXPECT_TRUE(sampleText.contains(fmt::accessKeyGroups(sample.document().accessKey())));
    EXPECT_TRUE(sampleText.contains(QStringLiteral("FOLHA 1/%1").arg(sample.pageCount())));
    for (const fiscal::Det& d : sample.document().infNFe.det)
        EXPECT_TRUE(sampleText.contains(d.prod.xProd.simplified())) << d.prod.xProd.toStdString();

    EXPECT_THROW(Danfe(fixture::authorisedNfce(1).xml), ArgumentError);
}
