// The receipt and the cash summary as texts, against texts worked out by hand, column by
// column; the receipt's bytes on the receipt printer in its character table; a printer that
// fails keeps the sale, which reprints.
#include "ModuloPDVTeste.h"
#include "PrintChecks.h"
#include <gtest/gtest.h>

#include "foundation/ui/TFrmPDVPrint.h"
#include "pos/TCaixaSessao.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/TSangriaSuprimento.h"
#include "pos/TTextosPDV.h"
#include "pos/ui/TSessaoPDV.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <map>

using namespace zorv::test;
using zorv::Money;
namespace answer = zorv::ui::answer;

namespace {

// Expected receipt at 64 columns for a sale paid at once. The figures tie up: 77,70 + 22,90 =
// 100,60, less 0,60 of discount, gives 100,00 to pay, and 30,00 + 40,00 + 30,00 of payments reach
// the same 100,00. The cash line is therefore what the sale keeps, with the change of 20,00 shown
// apart. Descriptions are cut at 16 characters, and the weighed item shows its quantity with three
// decimals while the counted one shows a plain 3.
const QStringList kCupomVista{
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("MERCADO CENTRAL LTDA"),
    QStringLiteral("CNPJ: 12.345.678/0001-95 - IE: 123456789"),
    QStringLiteral("RUA DAS FLORES, 10 - CENTRO - CURITIBA - PR"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("COMPROVANTE DE VENDA: 000042"),
    QStringLiteral(" Data: 12/12/2026 - Hora: 21:30:05"),
    QStringLiteral("                    CNPJ/CPF: 123.456.789-09                    "),
    QStringLiteral("================================================================"),
    QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("0001 7891234567895 ARROZ TIPO 1 PAC UN     3     25,90     77,70"),
    QStringLiteral("0002 2001234000500 QUEIJO MUSSARELA KG 0,500     45,80     22,90"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" QTDE. TOTAL DE ITENS:                                       2"),
    QStringLiteral(" VALOR TOTAL R$:                                        100,60"),
    QStringLiteral(" DESCONTOS:                                               0,60"),
    QStringLiteral(" VALOR A PAGAR R$:                                      100,00"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" FORMA PAGAMENTO:                                   VALOR PAGO:"),
    QStringLiteral(" Dinheiro                                                30,00"),
    QStringLiteral(" PIX                                                     40,00"),
    QStringLiteral(" Cartão Débito                                           30,00"),
    QStringLiteral(" Troco R$:                                               20,00"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" LOJA: 001 - CAIXA: 007 - OPERADOR(A): MARIA CAIXA"),
    QStringLiteral("================================================================"),
    QStringLiteral("Zorv"),
    QStringLiteral("Zorv Tech Soluções"),
    QStringLiteral("================================================================"),
    QStringLiteral(" "),
    QStringLiteral(" "),
    QStringLiteral(" "),
};
// Expected receipt of a sale on store credit: 1.177,70 of products plus 22,30 of surcharge gives
// 1.200,00, split into three instalments of 400,00. The instalment block and the signature line
// stand where the forms of payment would be. The customer line is cut at exactly 64 characters,
// which is why the name ends in the middle of a word.
const QStringList kCupomCrediario{
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("MERCADO CENTRAL LTDA"),
    QStringLiteral("CNPJ: 12.345.678/0001-95 - IE: 123456789"),
    QStringLiteral("RUA DAS FLORES, 10 - CENTRO - CURITIBA - PR"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("COMPROVANTE DE VENDA: 000042"),
    QStringLiteral(" Data: 12/12/2026 - Hora: 21:30:05"),
    QStringLiteral("CNPJ/CPF: 98.765.432/0001-10 - Nome: CONSTRUTORA ALVORADA DE CUR"),
    QStringLiteral("================================================================"),
    QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral("0001 7891234567895 ARROZ TIPO 1 PAC UN     3     25,90     77,70"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" QTDE. TOTAL DE ITENS:                                       3"),
    QStringLiteral(" VALOR TOTAL R$:                                      1.177,70"),
    QStringLiteral(" ACRÉSCIMOS (JUROS DO CREDIARIO):                        22,30"),
    QStringLiteral(" VALOR A PAGAR R$:                                    1.200,00"),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" PARCELAMENTO:                                   VALOR A PAGAR:"),
    QStringLiteral("CREDIARIO 30/60/90                                   1.200,00  "),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" PARCELA:        VENCIMENTO:          VALOR:                    "),
    QStringLiteral(" 42-1            11/01/2027          400,00"),
    QStringLiteral(" 42-2            10/02/2027          400,00"),
    QStringLiteral(" 42-3            12/03/2027          400,00"),
    QStringLiteral(" "),
    QStringLiteral(" "),
    QStringLiteral(" "),
    QStringLiteral("--------------------------------------------------"),
    QStringLiteral(" ASSINATURA DO CLIENTE:                           "),
    QStringLiteral(" "),
    QStringLiteral("----------------------------------------------------------------"),
    QStringLiteral(" LOJA: 001 - CAIXA: 007 - OPERADOR(A): MARIA CAIXA"),
    QStringLiteral("================================================================"),
    QStringLiteral("Zorv"),
    QStringLiteral("Zorv Tech Soluções"),
    QStringLiteral("================================================================"),
    QStringLiteral(" "),
    QStringLiteral(" "),
    QStringLiteral(" "),
};
// Expected cash summary for the rows that CashSummaryOfTheRegister inserts. Gross is net plus
// discounts plus cancellations: 150,00 + 5,00 + 30,00 = 185,00. The drawer is opening balance plus
// cash plus supplies less bleeds: 100,00 + 70,00 + 20,00 - 35,00 = 155,00. The four digits beside
// REFORCO and SANGRIA count the movements. The amounts end at column 61, a width that valorDe
// relies on further down.
const QStringList kResumo{
    QStringLiteral("RESUMO FINANCEIRO"),
    QStringLiteral("MOVIMENTO DO DIA: 12/12/2026 21:30:05"),
    QStringLiteral(""),
    QStringLiteral("------------------------ TOTALIZADORES -------------------------"),
    QStringLiteral("=Venda Bruta                                           185,00"),
    QStringLiteral("-Descontos                                               5,00"),
    QStringLiteral("-Cancelamentos                                          30,00"),
    QStringLiteral("=Venda Liquida                                         150,00"),
    QStringLiteral(" "),
    QStringLiteral("---------------------------- I C M S ---------------------------"),
    QStringLiteral("TOTALIZADOR                      Imposto          Base Calculo"),
    QStringLiteral("12,00                               6,00                50,00"),
    QStringLiteral("18,00                              18,00               100,00"),
    QStringLiteral("                              ----------         ------------"),
    QStringLiteral("TOTAL                              24,00               150,00"),
    QStringLiteral(" "),
    QStringLiteral("------------------ REGISTRADORES NAO FISCAIS -------------------"),
    QStringLiteral("REFORCO                         0001                    20,00"),
    QStringLiteral("SANGRIA                         0002                    35,00"),
    QStringLiteral("                                                 ------------"),
    QStringLiteral("TOTAL                                                  -15,00"),
    QStringLiteral(" "),
    QStringLiteral("------------------ REGISTRADORES DE PAGAMENTO ------------------"),
    QStringLiteral("Dinheiro                                                70,00"),
    QStringLiteral("TEFPos-Credito                                          50,00"),
    QStringLiteral("TEFPos-Debito                                           30,00"),
    QStringLiteral("PIX                                                      0,00"),
    QStringLiteral("Crediario                                                0,00"),
    QStringLiteral("Cheque                                                   0,00"),
    QStringLiteral("Outros                                                   0,00"),
    QStringLiteral("                                                 ------------"),
    QStringLiteral("TOTAL                                                  150,00"),
    QStringLiteral(" "),
    QStringLiteral("Saldo Inicial                                          100,00"),
    QStringLiteral("TOTAL DA GAVETA                                        155,00"),
    QStringLiteral(" "),
    QStringLiteral(" "),
    QStringLiteral("_________________________________________"),
    QStringLiteral("Assinatura"),
    QStringLiteral(" "),
};

// Takes numbers as the counter writes them, with a decimal comma. The tests use it for quantities
// and tax rates as well as amounts, so "0,5" is half a kilo and "18" a rate.
Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

// Fixture for the tests that compare whole texts. It fixes everything the receipt takes from its
// surroundings (company data, clock, width, register, operator), so that a difference in the text
// can come only from the sale's rows or from the code that lays them out.
class TextosPDVTest : public ModuloPDVTest {
protected:
    // The base class runs first because the company data is written to the database it prepares.
    // Changing any value here means changing the expected texts above, which spell them out.
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        empresa(QStringLiteral("CNPJ = '12.345.678/0001-95', INSC_ESTADUAL = '123456789', END_ENDERECO = 'RUA DAS FLORES, 10', "
                               "END_BAIRRO = 'CENTRO', END_CIDADE = 'CURITIBA', END_UF = 'PR'"));
        // Fixed clock, printed on receipts whose sale is given no date and time of its own.
        // Without it the expected texts would change at each run.
        ctx.Agora = QDateTime(QDate(2026, 12, 12), QTime(21, 30, 5));
        // The wide layout is the default here; the narrow test overrides it with 40 on its own
        // copy of the context.
        ctx.Colunas = 64;
        // Printed with three digits, as "CAIXA: 007".
        ctx.IdCaixa = 7;
        ctx.Operador = QStringLiteral("MARIA CAIXA");
    }
    // Sale 42 with its columns.
    void venda42(const QString& colunas, const zorv::db::Params& p)
    {
        // The code is given explicitly because the expected texts contain it as "000042". The sale
        // starts as ABERTO, which lets the printing tests see whether showing the receipt
        // concluded it.
        conn.execute(QStringLiteral("INSERT INTO VENDAS (CODIGO, EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, OPERACAO, TIPO_NF) "
                                    "VALUES (42, 1, 'CAIXA01', 1, 'ABERTO', 'SAIDA', 'PDV')"));
        // The caller's text goes into the SET clause as it stands, so it must hold at least one
        // assignment. Values known only at run time, such as generated ids, go through the bound
        // parameters instead.
        conn.execute(QStringLiteral("UPDATE VENDAS SET ") + colunas + QStringLiteral(" WHERE CODIGO = 42"), p);
    }
    // Inserts one item row together with a product of its own. The defaults describe a live,
    // untaxed item; the summary test passes "C" as status for a cancelled item, and a rate and tax
    // value for a taxed one. A balanca of "S" marks an item sold by weight.
    void item(int venda, int n, const char* barras, const char* descricao, const char* und, const char* qtde, const char* balanca,
              const char* unit, const char* total, const char* status = "", const char* icms = "0", const char* vlrIcms = "0")
    {
        // The reference is built from sale and item number, for example "P42-2". The narrow
        // receipt depends on this pattern twice: to find the first product by its reference, and
        // to print the second one's reference in place of a barcode.
        const int p = produto(QStringLiteral("P%1-%2").arg(venda).arg(n));
        // :T fills both the gross and the final value, so these items carry no discount of their
        // own; the discount in these tests belongs to the sale.
        conn.execute(QStringLiteral(
                         "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, CODIGOBARRA, DESCRICAO, UND, QUANTIDADE, "
                         "BALANCA, VLR_UNIT, VLR_BRUTO, VLR_TOTAL, STATUS, ICMS, VLR_ICMS) "
                         "VALUES (:V, :N, 1, :P, :B, :D, :U, :Q, :BAL, :UNIT, :T, :T, :S, :ICMS, :VICMS)"),
                     {{QStringLiteral("V"), venda},
                      {QStringLiteral("N"), n},
                      {QStringLiteral("P"), p},
                      {QStringLiteral("B"), QString::fromUtf8(barras)},
                      {QStringLiteral("D"), QString::fromUtf8(descricao)},
                      {QStringLiteral("U"), QString::fromUtf8(und)},
                      {QStringLiteral("Q"), m(qtde)},
                      {QStringLiteral("BAL"), QString::fromUtf8(balanca)},
                      {QStringLiteral("UNIT"), m(unit)},
                      {QStringLiteral("T"), m(total)},
                      {QStringLiteral("S"), QString::fromUtf8(status)},
                      {QStringLiteral("ICMS"), m(icms)},
                      {QStringLiteral("VICMS"), m(vlrIcms)}});
    }
    // The amounts agree with the totals set on the sale: 3 x 25,90 = 77,70 and, when both items
    // are asked for, 0,5 x 45,80 = 22,90, together 100,60.
    void itensDe42(bool ambos)
    {
        item(42, 1, "7891234567895", "ARROZ TIPO 1 PACOTE 5KG", "UN", "3", "N", "25,90", "77,70");
        // The barcode has 14 digits and its column 13, so the receipt is expected to show
        // 2001234000500, without the last digit.
        if (ambos) item(42, 2, "20012340005004", "QUEIJO MUSSARELA", "KG", "0,5", "S", "45,80", "22,90");
    }
    TTextosPDV::TContexto ctx;
};

TEST_F(TextosPDVTest, ReceiptPaidAtOnce)
{
    // VALORDINHEIRO holds the cash after change. The customer handed over 50,00 and got 20,00
    // back, so 30,00 is stored, and 120,00 received less 20,00 of change is the 100,00 due.
    venda42(QStringLiteral(
                "CLIENTE_CPFCNPJ = '123.456.789-09', QTDE_PRODUTOS = 2, VALOR_PRODUTOS = 100.6, VLR_DESCONTO = 0.6, "
                "TOTAL_NF = 100, VALORDINHEIRO = 30, TROCO = 20, VLR_PIX = 40, VALORCARTAODEBITO = 30, VALORRECEBIDO = 120"),
            {});
    itensDe42(true);
    // The full list is compared, so a missing, extra or moved line fails as much as a wrong
    // character.
    EXPECT_EQ(TTextosPDV::CupomNaoFiscal(conn, 42, ctx), kCupomVista);
    // Measures the expected text itself, to catch a hand-made line that is wider than the paper.
    for (const QString& l : kCupomVista) EXPECT_LE(l.size(), 64) << l.toStdString();
}

// The roll of 40 columns ("Bobina (40 Colunas)"): every line fits, each item on two lines,
// the amounts in the last 12 columns, long texts wrapped. The sale's own date and time (a
// reprint days later shows when the sale was made), and an item without a barcode of its own
// shows the product's barcode, or else its reference.
TEST_F(TextosPDVTest, NarrowReceiptWithTheSalesOwnTimeAndTheItemsCodes)
{
    // Same sale as in the 64-column test but with EMISSAO and HORA two days before the context's
    // clock, so a receipt that used the clock would show 12/12/2026 21:30:05 and fail.
    venda42(QStringLiteral("CLIENTE_CPFCNPJ = '123.456.789-09', QTDE_PRODUTOS = 2, VALOR_PRODUTOS = 100.6, VLR_DESCONTO = 0.6, "
                           "TOTAL_NF = 100, VALORDINHEIRO = 30, TROCO = 20, VLR_PIX = 40, VALORCARTAODEBITO = 30, "
                           "VALORRECEBIDO = 120, EMISSAO = DATE '2026-12-10', HORA = TIME '09:15:00'"),
            {});
    // Both items go in without a barcode. The next insert gives one to the first product alone, so
    // the two rows take different paths: the product's barcode for item 1, the reference P42-2 for
    // item 2.
    item(42, 1, "", "ARROZ TIPO 1 PACOTE 5KG", "UN", "3", "N", "25,90", "77,70");
    item(42, 2, "", "QUEIJO MUSSARELA", "KG", "0,5", "S", "45,80", "22,90");
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) "
                                "SELECT CODIGO, '7890000000017' FROM CAD_PRODUTOS WHERE REFERENCIA = 'P42-1'"));
    ctx.Colunas = 40;
    // The rules span the full width, so they are built from the column count instead of being
    // typed out.
    const QString tracos(40, u'-'), iguais(40, u'=');
    // The address has 43 characters and breaks after the 40th, leaving "PR" on a line of its own.
    // The store line breaks before the operator's name, and loses its leading blank once wrapped.
    // Item descriptions are cut instead of wrapped: code and number take 19 columns, which leaves
    // 21, enough for "ARROZ TIPO 1 PACOTE 5".
    const QStringList esperado{
        tracos,
        QStringLiteral("MERCADO CENTRAL LTDA"),
        QStringLiteral("CNPJ: 12.345.678/0001-95 - IE: 123456789"),
        QStringLiteral("RUA DAS FLORES, 10 - CENTRO - CURITIBA -"),
        QStringLiteral("PR"),
        tracos,
        QStringLiteral("COMPROVANTE DE VENDA: 000042"),
        QStringLiteral(" Data: 10/12/2026 - Hora: 09:15:00"),
        QStringLiteral("        CNPJ/CPF: 123.456.789-09        "),
        iguais,
        QStringLiteral("ITEM CODIGO        DESCRICAO            "),
        QStringLiteral("           QTDE UN x VL UNIT    VL TOTAL"),
        tracos,
        QStringLiteral("0001 7890000000017 ARROZ TIPO 1 PACOTE 5"),
        QStringLiteral("                3 UN x 25,90       77,70"),
        QStringLiteral("0002 P42-2         QUEIJO MUSSARELA"),
        QStringLiteral("            0,500 KG x 45,80       22,90"),
        tracos,
        QStringLiteral(" QTDE. TOTAL DE ITENS:                 2"),
        QStringLiteral(" VALOR TOTAL R$:                  100,60"),
        QStringLiteral(" DESCONTOS:                         0,60"),
        QStringLiteral(" VALOR A PAGAR R$:                100,00"),
        tracos,
        QStringLiteral(" FORMA PAGAMENTO:            VALOR PAGO:"),
        QStringLiteral(" Dinheiro                          30,00"),
        QStringLiteral(" PIX                               40,00"),
        QStringLiteral(" Cartão Débito                     30,00"),
        QStringLiteral(" Troco R$:                         20,00"),
        tracos,
        QStringLiteral("LOJA: 001 - CAIXA: 007 - OPERADOR(A):"),
        QStringLiteral("MARIA CAIXA"),
        iguais,
        QStringLiteral("Zorv"),
        QStringLiteral("Zorv Tech Soluções"),
        iguais,
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    const QStringList cupom = TTextosPDV::CupomNaoFiscal(conn, 42, ctx);
    // Joined into one standard string so that a failure shows readable lines, and the differences
    // between them, instead of two string lists.
    EXPECT_EQ(cupom.join(u'\n').toStdString(), esperado.join(u'\n').toStdString());
    for (const QString& l : cupom) EXPECT_LE(l.size(), 40) << l.toStdString();

    // The terminal's print format decides the width; the page keeps the 64 columns.
    EXPECT_EQ(TTextosPDV::ColunasCupom(QStringLiteral("PDV")), 40);
    // Any change to these widths moves the layout from one set of expected texts to the other.
    EXPECT_EQ(TTextosPDV::ColunasCupom(QStringLiteral("TELA")), 64);
    ctx.Colunas = 64;
    // The same rows at 64 columns: the sale's own time and the fallback for the code must not
    // depend on the width.
    const QStringList largo = TTextosPDV::CupomNaoFiscal(conn, 42, ctx);
    EXPECT_TRUE(largo.contains(QStringLiteral(" Data: 10/12/2026 - Hora: 09:15:00")));
    EXPECT_TRUE(largo.contains(QStringLiteral("0002 P42-2         QUEIJO MUSSARELA KG 0,500     45,80     22,90")))
        << largo.join(u'\n').toStdString();
}

// Covers the branch for store credit, where the receipt lists the instalments from the accounts
// receivable and leaves room for the customer's signature.
TEST_F(TextosPDVTest, ReceiptWithStoreCreditInstalments)
{
    // The name is longer than the line can hold on purpose: after document and label 27 characters
    // remain, so it must come out as "CONSTRUTORA ALVORADA DE CUR".
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ) VALUES "
                                   "('CONSTRUTORA ALVORADA DE CURITIBA LTDA', '98.765.432/0001-10') RETURNING CODIGO"))
            .toInt();
    // The name of this payment form is printed on the instalment line, so the text here and the
    // one in kCupomCrediario must stay the same.
    const int forma =
        conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO) VALUES ('CREDIARIO 30/60/90', "
                                   "'FPCREDIARIO') RETURNING CODIGO"))
            .toInt();
    // The surcharge's nature is what appears in brackets after ACRÉSCIMOS. QTDE_PRODUTOS is 3
    // although a single item row follows, and the receipt is expected to show 3: the count and the
    // product total come from the sale's columns, not from adding up its items.
    venda42(
        QStringLiteral("ID_CLIENTE = :C, ID_FORMAPAGTO = :F, QTDE_PRODUTOS = 3, VALOR_PRODUTOS = 1177.7, VALORACRESCIMO = 22.3, "
                       "NATUREZAACRESCIMO = 'JUROS DO CREDIARIO', TOTAL_NF = 1200, VALORPRAZO = 1200, VALORRECEBIDO = 1200"),
        {{QStringLiteral("C"), cliente}, {QStringLiteral("F"), forma}});
    itensDe42(false);
    // Inserted out of order, the third before the second. The receipt must list them as 42-1,
    // 42-2, 42-3, so it cannot rely on the order of insertion. The dates fall 30, 60 and 90 days
    // after 12/12/2026.
    const char* parcelas[][3] = {{"42-1", "2027-01-11", "400"}, {"42-3", "2027-03-12", "400"}, {"42-2", "2027-02-10", "400"}};
    // The rows are tied to the sale through IDVENDA; the document number is printed as it is
    // stored.
    for (const auto& p : parcelas)
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, DOCUMENTO, VENCIMENTO, VALOR) "
                                    "VALUES (1, 42, 'CREDITOLOJA', :D, :VENC, :V)"),
                     {{QStringLiteral("D"), QString::fromUtf8(p[0])},
                      {QStringLiteral("VENC"), QDate::fromString(QString::fromUtf8(p[1]), Qt::ISODate)},
                      {QStringLiteral("V"), m(p[2])}});
    EXPECT_EQ(TTextosPDV::CupomNaoFiscal(conn, 42, ctx), kCupomCrediario);
}

// Each group of rows mixes some that must count with some that must not, and the ones left out
// carry amounts that would show up in the totals if a filter were dropped.
TEST_F(TextosPDVTest, CashSummaryOfTheRegister)
{
    // The id must be 7, as the sales and movements below refer to it by number. The opening 100,00
    // is the summary's "Saldo Inicial".
    conn.execute(
        QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, STATUS, VLR_ABRE_CAIXA) VALUES (7, 1, 1, 'ABERTO', 100)"));
    // Another user's register, whose rows count nowhere here.
    conn.execute(
        QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, STATUS, VLR_ABRE_CAIXA) VALUES (8, 1, 2, 'ABERTO', 0)"));
    // Amounts stay as text so that the table below reads like the summary; m() converts them when
    // the row is inserted. The trailing underscore avoids the C++ keyword.
    struct Sale {
        int code, register_;
        const char *status, *operation, *kind, *total, *discount, *cash, *credit, *debit;
    };
    // Sales 101 and 102 make the net 150,00, their forms giving 70,00 of cash, 50,00 of credit and
    // 30,00 of debit. Sale 103 adds 30,00 to the cancellations and to the gross, but its cash
    // stays out of the drawer. Sale 105 is left out when register 7 is asked for and comes back in
    // the query for the whole day.
    const Sale sales[] = {
        {101, 7, "FATURADO", "SAIDA", "PDV", "100", "5", "70", "0", "30"},
        {102, 7, "TRANSMITIDO", "SAIDA", "NFCE", "50", "0", "0", "50", "0"},
        {103, 7, "CANCELADO", "CANCELADO", "NFCE", "30", "0", "30", "0", "0"},
        {104, 7, "ABERTO", "SAIDA", "NFCE", "999", "0", "999", "0", "0"}, // not concluded
        {105, 8, "FATURADO", "SAIDA", "PDV", "500", "0", "500", "0", "0"}, // another register
    };
    // Each sale gets a change of 5, yet the summary expects 70,00 of cash for sale 101:
    // VALORDINHEIRO is already net of change, and subtracting TROCO again would give 65,00.
    // EMISSAO is today's date because the last query of this test selects by day.
    for (const Sale& s : sales)
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS (CODIGO, EMPRESA, ID_USUARIO, ID_CAIXA, STATUS, OPERACAO, TIPO_NF, TOTAL_NF, "
                           "VLR_DESCONTO, VALORDINHEIRO, TROCO, VALORCARTAOCREDITO, VALORCARTAODEBITO, VALORRECEBIDO, EMISSAO) "
                           "VALUES (:C, 1, 1, :CX, :S, :O, :K, :T, :D, :DIN, 5, :CRED, :DEB, :T, CURRENT_DATE)"),
            {{QStringLiteral("C"), s.code},
             {QStringLiteral("CX"), s.register_},
             {QStringLiteral("S"), QString::fromUtf8(s.status)},
             {QStringLiteral("O"), QString::fromUtf8(s.operation)},
             {QStringLiteral("K"), QString::fromUtf8(s.kind)},
             {QStringLiteral("T"), m(s.total)},
             {QStringLiteral("D"), m(s.discount)},
             {QStringLiteral("DIN"), m(s.cash)},
             {QStringLiteral("CRED"), m(s.credit)},
             {QStringLiteral("DEB"), m(s.debit)}});
    item(101, 1, "1", "A", "UN", "1", "N", "100", "100", "", "18", "18");
    item(102, 1, "2", "B", "UN", "1", "N", "50", "50", "", "12", "6");
    // If it counted, the 18% line would read 19,80 on 110,00.
    item(102, 2, "3", "C", "UN", "1", "N", "10", "10", "C", "18", "1,8"); // a cancelled item
    // Belongs to the sale still open, so its tax must stay out along with the sale.
    item(104, 1, "4", "D", "UN", "1", "N", "999", "999", "", "18", "179,82");
    // A supply fills the credit and a bleed the debit; the other side stays at zero.
    struct Movement {
        int register_;
        const char *kind, *credit, *debit, *reversed;
    };
    // For register 7 this leaves one supply of 20,00 and two bleeds of 15,00 + 20,00 = 35,00,
    // hence the counts 0001 and 0002 and the total of -15,00. The bleed of 100 is reversed and
    // changes neither count nor amount.
    const Movement movements[] = {
        {7, "SUPRIMENTO", "20", "0", "NAO"}, {7, "SANGRIA", "0", "15", "NAO"},     {7, "SANGRIA", "0", "20", "NAO"},
        {7, "SANGRIA", "0", "100", "SIM"},   {8, "SUPRIMENTO", "999", "0", "NAO"},
    };
    for (const Movement& mv : movements)
        conn.execute(
            QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, ID_USUARIO, TIPO_MOVIMENTO, VLR_CREDITO, VLR_DEBITO, "
                           "ESTORNADO, DATA) VALUES (:CX, 1, 1, :K, :C, :D, :E, CURRENT_DATE)"),
            {{QStringLiteral("CX"), mv.register_},
             {QStringLiteral("K"), QString::fromUtf8(mv.kind)},
             {QStringLiteral("C"), m(mv.credit)},
             {QStringLiteral("D"), m(mv.debit)},
             {QStringLiteral("E"), QString::fromUtf8(mv.reversed)}});
    // With a register given, the date is left null: the register alone chooses the rows. The clock
    // is passed in because the heading prints it to the second.
    EXPECT_EQ(TTextosPDV::ResumoCaixa(conn, 1, 1, 7, QDate(), ctx.Agora), kResumo);

    // Without items taxed, the ICMS block is left out rather than shown empty.
    conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET VLR_ICMS = 0"));
    const QStringList semIcms = TTextosPDV::ResumoCaixa(conn, 1, 1, 7, QDate(), ctx.Agora);
    EXPECT_FALSE(semIcms.join(u'\n').contains(QStringLiteral("I C M S")));
    // The block takes seven lines: its band, the column titles, two rates, the rule, the total and
    // the blank line after it. Counting them makes sure that no stray blank or rule stays behind.
    EXPECT_EQ(semIcms.size(), kResumo.size() - 7);

    // Without a register, the day's completed sales of every register of the user, and no
    // opening balance.
    const QStringList doDia = TTextosPDV::ResumoCaixa(conn, 1, 1, 0, QDate::currentDate(), ctx.Agora);
    // Register 8 now joins in: net 150,00 + 500,00 = 650,00, supplies 20,00 + 999,00 = 1.019,00
    // and cash 70,00 + 500,00 = 570,00. The drawer is 570,00 + 1.019,00 - 35,00 = 1.554,00, with
    // no opening balance. That register was opened by user 2, but its sale and its supply carry
    // user 1, and it is the user on the rows that counts.
    for (const QString& linha : {QStringLiteral("=Venda Liquida                                         650,00"),
                                 QStringLiteral("REFORCO                         0002                 1.019,00"),
                                 QStringLiteral("Saldo Inicial                                            0,00"),
                                 QStringLiteral("Dinheiro                                               570,00"),
                                 QStringLiteral("TOTAL DA GAVETA                                      1.554,00")})
        EXPECT_TRUE(doDia.contains(linha)) << linha.toStdString() << "\n" << doDia.join(u'\n').toStdString();
}

// Runs the preview against two ports that fail and then one that works, with the same sale
// throughout, to show that a printing error neither undoes the sale nor prevents a later reprint.
TEST_F(TextosPDVTest, ReceiptOnThePrinterAndAPrinterThatFails)
{
    // Paid entirely by debit card, so that the printed text holds "Cartão Débito", whose accents
    // are checked in the printer's bytes at the end.
    venda42(QStringLiteral(
                "QTDE_PRODUTOS = 1, VALOR_PRODUTOS = 77.7, TOTAL_NF = 77.7, VALORCARTAODEBITO = 77.7, VALORRECEBIDO = 77.7"),
            {});
    itensDe42(false);
    QTemporaryDir pasta;
    // A path in a temporary folder takes the place of the printer's device. What is printed lands
    // in an ordinary file that can be read back.
    const QString porta = pasta.path() + QStringLiteral("/impressora");
    // A null error means that the receipt is expected to print; otherwise it is a piece of the
    // message that must be shown.
    struct Case {
        const char* name;
        QString port;
        const char* error; // nullptr: printed
    };
    // The order matters. The first case is the one that concludes the sale, and the working
    // printer comes last, so the file read at the end holds the output of a reprint.
    const Case cases[] = {
        {"printer off (nothing listening)", QStringLiteral("127.0.0.1:1"), "Não foi possível conectar à impressora"},
        {"device missing", QStringLiteral("/pasta/que/nao/existe/lp0"), "Não foi possível abrir a porta da impressora"},
        {"reprinted on a working printer", porta, nullptr},
    };
    // The case's name goes into the trace because the checks inside are the same for all of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port belongs to the terminal's configuration, so it is changed in the table and the
        // configuration is then loaded again. Without the reload the new port could go unnoticed.
        conn.execute(
            QStringLiteral("UPDATE CONFIG_TERMINAIS SET MODELOESCPOS = 'ppEscBematech', PORTAESCPOS = :P WHERE NOME = 'CAIXA01'"),
            {{QStringLiteral("P"), c.port}});
        recarregar();
        QString mostrado;
        // The answers are queued before the call because the preview is a modal window:
        // MostrarCupom does not return until it is closed. The text is read first and the print
        // button pressed afterwards, while the window still exists.
        script.then(answer::inspect([&](QDialog& d) { mostrado = qobject_cast<TFrmPDVPrint*>(&d)->Texto(); },
                                    answer::click(QStringLiteral("btnImprimir"))));
        // Queued just for the failing cases, since an answer with no window to take it would be
        // left over for the next pass.
        if (c.error) script.then(answer::accept()); // the error box; the preview then closes
        // The first pass concludes the sale in progress; the reprints change no row.
        MostrarCupom(conn, 42, ctx, c.port == QStringLiteral("127.0.0.1:1"));
        // What the operator sees in the preview has to be the same text that the receipt function
        // gives, line for line.
        EXPECT_EQ(mostrado, TTextosPDV::CupomNaoFiscal(conn, 42, ctx).join(u'\n'));
        const QStringList boxes = mostradas();
        if (c.error) {
            // The message is searched for in all the boxes shown and by part of its text, so what
            // surrounds it in the box does not matter.
            bool achou = false;
            for (const QString& b : boxes) achou = achou || b.contains(QString::fromUtf8(c.error));
            EXPECT_TRUE(achou) << boxes.join(u'|').toStdString();
        }
        // Checked after each pass: the sale is concluded by the first one even though its printer
        // fails, and the later passes leave it that way.
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = 42")).toString(),
                  QStringLiteral("FATURADO"));
    }
    // The receipt in the Bematech's table (PC850): accents intact, condensed, cut.
    QFile f(porta);
    // An assertion that stops the test, as nothing below makes sense without the printed file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splits the printer's bytes into text, cuts and a possible error, decoding the text as code
    // page 850. A receipt sent in another table would come out with its accents wrong and fail the
    // comparison.
    const EscPosStream impresso = parseEscPos(f.readAll(), QStringLiteral("CP850"));
    EXPECT_TRUE(impresso.error.isEmpty()) << impresso.error.toStdString();
    // The text must match the receipt exactly, with one line break after the last line. This also
    // shows that the file holds a single receipt and nothing from the failed attempts.
    EXPECT_EQ(impresso.text, TTextosPDV::CupomNaoFiscal(conn, 42, ctx).join(u'\n') + u'\n');
    EXPECT_TRUE(impresso.text.contains(QStringLiteral(" Cartão Débito")));
    EXPECT_TRUE(impresso.text.contains(QStringLiteral("Zorv Tech Soluções")));
    EXPECT_EQ(impresso.fullCuts, 1);
}

// Two uses of the preview that must not reach the printer: saving the receipt as a text file, and
// pressing print with nothing to print.
TEST_F(TextosPDVTest, PreviewSavesTheTextAndPrintsNothingWhenEmpty)
{
    venda42(
        QStringLiteral("QTDE_PRODUTOS = 1, VALOR_PRODUTOS = 77.7, TOTAL_NF = 77.7, VALORDINHEIRO = 77.7, VALORRECEBIDO = 77.7"),
        {});
    itensDe42(false);
    QTemporaryDir pasta;
    // Given without an extension, so that the ".txt" found later must have been added by the save
    // dialog.
    const QString arquivo = pasta.path() + QStringLiteral("/cupom");
    // Answers the preview. The click on save opens a second modal window inside this step, which
    // is handled by the answer queued next; when that one closes, control comes back here and the
    // preview is dismissed.
    script.then([](QDialog& d) {
        qobject_cast<TFrmPDVPrint*>(&d)->btnSalvar->click(); // the save dialog takes the next answer
        d.reject();
    });
    // Runs while the click above is still in progress. The captured path stays valid because the
    // test function waits in MostrarCupom the whole time.
    script.then([&](QDialog& d) {
        auto* salvar = qobject_cast<QFileDialog*>(&d);
        // A different window at this point would mean that the queue is out of step, and going on
        // would use a null pointer.
        ASSERT_NE(salvar, nullptr);
        EXPECT_EQ(salvar->windowTitle(), QStringLiteral("Salvar relátorio"));
        salvar->selectFile(arquivo);
        // The accept of QFileDialog is protected, while the one of QDialog is public. The call
        // through the base class still reaches the file dialog's own version, because the method
        // is virtual.
        static_cast<QDialog*>(salvar)->accept(); // as the "Save" button does
    });
    // The last argument is false, so showing the receipt must not conclude the sale; the status is
    // checked below and must still be ABERTO.
    MostrarCupom(conn, 42, ctx, false);
    QFile f(arquivo + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "saved with the default extension";
    // The file is UTF-8 and ends with a line break, like the printed text.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), TTextosPDV::CupomNaoFiscal(conn, 42, ctx).join(u'\n') + u'\n');
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = 42")).toString(), QStringLiteral("ABERTO"));

    // An empty preview prints nothing and says nothing.
    mostradas();
    // The list of windows shown is read once just before this and the result dropped, so the check
    // at the end sees what this preview shows and nothing from the steps above.
    TFrmPDVPrint vazio;
    // Points to a file that does not exist yet. If printing so much as created it, the check after
    // the click would find it.
    vazio.FPorta = pasta.path() + QStringLiteral("/impressora");
    // Blanks alone count as empty, so a line of three spaces must not be enough to print.
    vazio.Adicionar(QStringLiteral("   "));
    vazio.btnImprimir->click();
    EXPECT_FALSE(QFile::exists(vazio.FPorta));
    EXPECT_TRUE(mostradas().isEmpty());
}

// The register's sales in every form, paid through the payment window's rules (cash above the
// sale gives change), concluded and posted to the register and the bank as the counter posts
// them, one cancelled afterwards: the payment registers name every form and add up to the net
// sales, and the drawer is the one the closing counts.
class ResumoFormasTest : public ModuloPDVTest {
protected:
    // Opens a register with 100,00 in the drawer and a bank account at zero. Both ids come from
    // the database and are kept for the helpers, so these tests do not depend on fixed numbers as
    // the texts above do.
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, "
                                           "VLR_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE, 100) RETURNING ID"))
                    .toInt();
        banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                           "VALUES (1, '0001', '12345', 0) RETURNING CODIGO"))
                    .toInt();
    }
    // One payment as handed over at the counter. For cash the value may exceed what is due, and
    // the difference becomes change.
    struct Pagamento {
        TEspeciePagamento especie;
        Money valor;
    };
    // A sale of aTotal (after aDesconto) on the register, paid, concluded and posted.
    int vender(bool fiscal, Money aTotal, Money aDesconto, const std::vector<Pagamento>& pagamentos)
    {
        // The steps follow the counter and cannot be swapped: the total must be on the sale before
        // the payment loads it, the payments must be written to the sale before they are posted,
        // and the status is set before Registrar reads the sale.
        const int v = venda();
        // aTotal is what the customer pays, after the discount, so the products are worth the sum
        // of both: 80,00 with 5,00 of discount means 85,00 of products.
        conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C, TIPO_NF = :T, OPERACAO = 'SAIDA', TOTAL_NF = :TOTAL, "
                                    "VLR_DESCONTO = :D, VALOR_PRODUTOS = :P WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("T"), fiscal ? QStringLiteral("NFCE") : QStringLiteral("PDV")},
                      {QStringLiteral("TOTAL"), aTotal},
                      {QStringLiteral("D"), aDesconto},
                      {QStringLiteral("P"), aTotal + aDesconto},
                      {QStringLiteral("V"), v}});
        TPagamentoPDV p;
        p.CarregarVenda(conn, v);
        for (const Pagamento& pg : pagamentos) {
            // Each payment is first put to the rules of the payment window and then received. A
            // non-fatal check is used because this function returns a value, and the fatal ones
            // need a void function.
            EXPECT_FALSE(p.PodeReceberValor(pg.especie, pg.valor).Recusado()) << pg.valor.format(2).toStdString();
            p.Receber(pg.especie, pg.valor);
        }
        // The payments given must cover the sale in full; a caller whose amounts fall short is
        // caught here and not in the summary.
        EXPECT_TRUE(p.Quitado());
        p.GravarNaVenda(conn);
        // Both states count as concluded in the summary: TRANSMITIDO for a fiscal sale, FATURADO
        // for the others.
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = :S WHERE CODIGO = :V"),
                     {{QStringLiteral("S"), fiscal ? QStringLiteral("TRANSMITIDO") : QStringLiteral("FATURADO")},
                      {QStringLiteral("V"), v}});
        TRegistraPgtPDV r(conn);
        r.NaturezaFiscal = QStringLiteral("NFCE");
        r.TipoVendaFiscal = fiscal;
        r.UsuarioID = 1;
        // Names the bank account for PIX payments, the one opened in SetUp.
        r.IDBancoPIX = banco;
        EXPECT_TRUE(r.Registrar(v));
        return v;
    }
    // The cancellation as the NFC-e maintenance records it (with the authority's event for an NFC-e).
    void cancelar(int v, bool fiscal)
    {
        // The event is filled in either way, but it is handed over for a fiscal sale alone; for
        // the others a null pointer says that there is no event to record.
        TCancelamentoNFCe evento;
        evento.Registrado = true;
        evento.Codigo = 135;
        evento.Motivo = QStringLiteral("Evento registrado e vinculado a NFC-e");
        evento.Protocolo = QStringLiteral("135260000000001");
        evento.Data = QDateTime::currentDateTime();
        EXPECT_TRUE(TManutencaoNFCe(conn, ContextoDaSessao()).RegistrarCancelamento(v, fiscal ? &evento : nullptr));
    }
    // The summary's lines from its payment registers' band to the drawer.
    QStringList registradores(const QStringList& resumo)
    {
        // Without the band the index is -1, the loop does not run and an empty list is returned.
        // The same happens when the band is there but no drawer line follows, so a broken summary
        // fails the comparison instead of reading past the end.
        const auto inicio = resumo.indexOf(QStringLiteral("------------------ REGISTRADORES DE PAGAMENTO ------------------"));
        qsizetype fim = inicio;
        while (fim >= 0 && fim < resumo.size() && !resumo.at(fim).startsWith(QStringLiteral("TOTAL DA GAVETA"))) ++fim;
        return inicio < 0 || fim >= resumo.size() ? QStringList() : resumo.mid(inicio, fim - inicio + 1);
    }
    // The amount of the line that starts with aRotulo (then blanks); none when there is no such line.
    static std::optional<Money> valorDe(const QStringList& resumo, const QString& aRotulo)
    {
        // Between the label and column 50 there must be blanks alone. This keeps "TOTAL" from
        // matching "TOTAL DA GAVETA", and skips lines such as SANGRIA that hold a count in
        // between. The amount is read from the last 10 characters, and the first matching line
        // wins, so a label used in several blocks needs a shorter list.
        for (const QString& l : resumo)
            if (l.size() == 61 && l.startsWith(aRotulo) && l.mid(aRotulo.size(), 50 - aRotulo.size()).trimmed().isEmpty())
                return Money::parse(l.right(10).trimmed());
        return std::nullopt;
    }

    int caixa = 0, banco = 0;
};

TEST_F(ResumoFormasTest, RegistersOfEveryFormAddUpToTheNetSales)
{
    using E = TEspeciePagamento;
    // The sales that stay give cash 50,00 + 16,00 = 66,00, credit 80,00, debit 45,80 + 10,00 =
    // 55,80, PIX 34,50, store credit 29,40, cheque 40,00 and 15,00 without a named form, in all
    // 320,70. Change is not counted: of the 100,00 handed over in the first sale, 50,00 stays.
    vender(true, m("50"), Money(), {{E::Dinheiro, m("100")}}); // 50,00 of change
    vender(false, m("80"), m("5"), {{E::Credito, m("80")}});
    vender(true, m("45,80"), Money(), {{E::Debito, m("45,80")}});
    vender(true, m("34,50"), Money(), {{E::PIX, m("34,50")}});
    vender(false, m("29,40"), Money(), {{E::Parcelado, m("29,40")}});
    vender(false, m("40"), Money(), {{E::Cheque, m("40")}});
    vender(true, m("26"), Money(), {{E::Debito, m("10")}, {E::Dinheiro, m("20")}}); // 4,00 of change
    // A sale an earlier version stored as received in a form the counter does not name (a voucher).
    conn.execute(QStringLiteral("INSERT INTO VENDAS (EMPRESA, ID_USUARIO, ID_CAIXA, STATUS, OPERACAO, TIPO_NF, TOTAL_NF, "
                                "VALORRECEBIDO, EMISSAO) VALUES (1, 1, :C, 'FATURADO', 'SAIDA', 'PDV', 15, 15, CURRENT_DATE)"),
                 {{QStringLiteral("C"), caixa}});
    // Both kinds of cancellation, one without the event and one with it. Their 60,00 of cash and
    // 12,30 of PIX must leave the registers, although they had been posted before.
    cancelar(vender(false, m("60"), Money(), {{E::Dinheiro, m("60")}}), false);
    cancelar(vender(true, m("12,30"), Money(), {{E::PIX, m("12,30")}}), true);
    // Still open: counts nowhere.
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C, OPERACAO = 'SAIDA', TIPO_NF = 'PDV', TOTAL_NF = 999, "
                                "VALORDINHEIRO = 999 WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), venda()}});

    // No clock is passed here, as none of the checks below looks at the heading.
    const QStringList resumo = TTextosPDV::ResumoCaixa(conn, 1, 1, caixa, QDate());
    EXPECT_TRUE(resumo.contains(QStringLiteral("=Venda Liquida                                         320,70")))
        << resumo.join(u'\n').toStdString();
    // The 15,00 under "Outros" is what keeps the total equal to the net sales when a stored sale
    // names no form. The drawer is 100,00 + 66,00 = 166,00.
    EXPECT_EQ(registradores(resumo).join(u'\n').toStdString(),
              QStringList({
                              QStringLiteral("------------------ REGISTRADORES DE PAGAMENTO ------------------"),
                              QStringLiteral("Dinheiro                                                66,00"),
                              QStringLiteral("TEFPos-Credito                                          80,00"),
                              QStringLiteral("TEFPos-Debito                                           55,80"),
                              QStringLiteral("PIX                                                     34,50"),
                              QStringLiteral("Crediario                                               29,40"),
                              QStringLiteral("Cheque                                                  40,00"),
                              QStringLiteral("Outros                                                  15,00"),
                              QStringLiteral("                                                 ------------"),
                              QStringLiteral("TOTAL                                                  320,70"),
                              QStringLiteral(" "),
                              QStringLiteral("Saldo Inicial                                          100,00"),
                              QStringLiteral("TOTAL DA GAVETA                                        166,00"),
                          })
                  .join(u'\n')
                  .toStdString());
    // The drawer is the cash the closing counts; the other registers are the closing's own totals.
    const TTotaisCaixa t =
        TCaixaSessao(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01"), {}}).CalcularTotais(caixa);
    // valorDe gives an empty optional when the line is missing, and that never equals an amount,
    // so a lost line fails here too. "Crediario" is compared with the closing's Prazo.
    EXPECT_EQ(valorDe(resumo, QStringLiteral("TOTAL DA GAVETA")), t.SaldoCalculado);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("TEFPos-Credito")), t.Credito);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("TEFPos-Debito")), t.Debito);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("PIX")), t.PIX);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("Crediario")), t.Prazo);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("Cheque")), t.Cheques);
}

// Many registers of random sales: random totals and discounts, paid in one to three random forms
// (cash above what is left gives change), fiscal or not, some cancelled, some left open, with
// random supplies and bleeds. Each time the payment registers add up to the net sales and to
// their "TOTAL", each is the sum of the concluded sales in its form, the totalizers agree, and
// the drawer is the closing's count.
TEST_F(ResumoFormasTest, GeneratedRegistersAddUpToTheNetSales)
{
    // A seed given in the environment repeats a run; otherwise a new one is drawn each time.
    const quint32 semente = qEnvironmentVariableIsSet("ZORV_SEED") ? quint32(qEnvironmentVariableIntValue("ZORV_SEED"))
                                                                   : QRandomGenerator::global()->generate();
    std::printf("GeneratedRegistersAddUpToTheNetSales seed %u (ZORV_SEED=%u replays it)\n", semente, semente);
    // Flushed at once so that the seed is not lost if the test ends abruptly.
    std::fflush(stdout);
    SCOPED_TRACE(semente);
    QRandomGenerator rng(semente);
    // Gives from one cent up to ate cents, both included, since bounded leaves out its upper limit
    // and 1 is added. centavos(2000) is thus between 0,01 and 20,00, and zero cannot come out.
    const auto centavos = [&](int ate) { return Money::fromCents(1 + qint64(rng.bounded(ate))); };
    // Supplies and bleeds need an account on the other side. This open safe takes that part, and
    // its code also forms the description used below.
    const int cofre = conn.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE) VALUES (1, 'ABERTO', "
                                                 "CURRENT_DATE) RETURNING CODIGO"))
                          .toInt();
    const TContaContrapartida doCofre{TOrigemSaldo::Cofre, cofre, QStringLiteral("%1 - COFRE").arg(cofre)};
    const TContextoCaixa contextoCaixa{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01"), {}};
    // This list and the one of labels go together by position: the same random index picks the
    // form to pay with and the line of the summary where it must appear. A change in one needs the
    // same change in the other.
    const TEspeciePagamento especies[] = {TEspeciePagamento::Dinheiro,  TEspeciePagamento::Debito, TEspeciePagamento::Credito,
                                          TEspeciePagamento::Parcelado, TEspeciePagamento::Cheque, TEspeciePagamento::PIX};
    const QString rotulos[] = {QStringLiteral("Dinheiro"),  QStringLiteral("TEFPos-Debito"), QStringLiteral("TEFPos-Credito"),
                               QStringLiteral("Crediario"), QStringLiteral("Cheque"),        QStringLiteral("PIX")};
    // A form that was not drawn has no entry yet; reading it with the index operator creates a
    // zero amount, which is what the summary should show.
    std::map<QString, Money> esperado; // label -> what the concluded sales took in that form
    Money liquida, cancelado, descontos, reforcos, sangrias;
    // Between 3 and 12 sales.
    const int vendas = 3 + int(rng.bounded(10));
    for (int k = 0; k < vendas; ++k) {
        // Totals go from 0,01 to 500,00, and about one sale in three has a discount.
        const Money total = centavos(50000), desconto = rng.bounded(3) == 0 ? centavos(2000) : Money();
        const bool fiscal = rng.bounded(2) == 0;
        // Up to three forms; the last takes what is left (cash may take more: the change).
        std::vector<Pagamento> pagamentos;
        // Kept per sale and added to the expected amounts later, because it is not yet known
        // whether the sale will be cancelled.
        std::map<QString, Money> daVenda;
        Money falta = total;
        const int formas = 1 + int(rng.bounded(3));
        // Stops early when a random part happens to cover all that was left, so that no payment of
        // zero is made.
        for (int f = 0; f < formas && falta > Money(); ++f) {
            const int e = int(rng.bounded(6));
            // The last form takes the exact remainder, which guarantees that the sale ends up
            // paid. The earlier ones take from one cent up to the remainder: dividing the scaled
            // value by 100 gives cents, so with 12,34 left the draw is between 1 and 1234.
            Money valor = f + 1 == formas ? falta : Money::fromCents(1 + qint64(rng.bounded(quint32(falta.scaled() / 100))));
            // What stays in the sale, kept apart from what is handed over. With 30,00 left and
            // 50,00 given in cash, valor becomes 50,00 while this stays at 30,00.
            Money fica = valor;
            if (especies[e] == TEspeciePagamento::Dinheiro && f + 1 == formas && rng.bounded(2) == 0)
                valor = valor + centavos(10000); // handed over above the sale: the rest is change
            pagamentos.push_back({especies[e], valor});
            // Added, not assigned, as the same form can be drawn twice in one sale.
            daVenda[rotulos[e]] = daVenda[rotulos[e]] + fica;
            falta = falta - fica;
        }
        const int v = vender(fiscal, total, desconto, pagamentos);
        // About one sale in five is cancelled, after having been paid and posted. It adds its
        // total to the cancellations, while its discount and its forms are left out of what is
        // expected.
        if (rng.bounded(5) == 0) {
            cancelar(v, fiscal);
            cancelado = cancelado + total;
        } else {
            liquida = liquida + total;
            descontos = descontos + desconto;
            for (const auto& [rotulo, valor] : daVenda) esperado[rotulo] = esperado[rotulo] + valor;
        }
        // Now and then a supply or a bleed of what the drawer holds.
        TSangriaSuprimento s(conn, contextoCaixa);
        // A supply in about one turn in four; otherwise, with the same chance, a bleed. These come
        // between the sales, so that the drawer is changed while sales are still being added.
        if (rng.bounded(4) == 0) {
            const Money r = centavos(20000);
            s.RegistrarSuprimento(caixa, doCofre, r);
            reforcos = reforcos + r;
        } else if (const Money gaveta = s.SaldoDinheiro(caixa); rng.bounded(4) == 0 && gaveta > Money()) {
            // From one cent up to all the drawer holds, so the bleed is never larger than the
            // cash. The condition above that the drawer is not empty also keeps the upper limit of
            // the draw above zero.
            const Money b = Money::fromCents(1 + qint64(rng.bounded(quint32(gaveta.scaled() / 100))));
            s.RegistrarSangria(caixa, doCofre, b);
            sangrias = sangrias + b;
        }
    }
    // In half of the runs there is an open sale with cash and PIX on it. If it counted, both
    // registers and the net would be off.
    if (rng.bounded(2) == 0) // an open sale counts nowhere
        conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C, OPERACAO = 'SAIDA', TIPO_NF = 'PDV', TOTAL_NF = 777, "
                                    "VALORDINHEIRO = 777, VLR_PIX = 1 WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), venda()}});

    const QStringList resumo = TTextosPDV::ResumoCaixa(conn, 1, 1, caixa, QDate());
    // Puts the whole summary in the message of any failure that follows, next to the seed.
    SCOPED_TRACE(resumo.join(u'\n').toStdString());
    Money soma;
    for (const QString& rotulo : {QStringLiteral("Dinheiro"), QStringLiteral("TEFPos-Credito"), QStringLiteral("TEFPos-Debito"),
                                  QStringLiteral("PIX"), QStringLiteral("Crediario"), QStringLiteral("Cheque")}) {
        const auto v = valorDe(resumo, rotulo);
        // Stops the test when the line is missing, because the next line reads the value inside
        // the optional.
        ASSERT_TRUE(v) << rotulo.toStdString();
        EXPECT_EQ(*v, esperado[rotulo]) << rotulo.toStdString();
        soma = soma + *v;
    }
    // All the payments use one of the six named forms, so nothing may be left for this line.
    EXPECT_EQ(valorDe(resumo, QStringLiteral("Outros")), Money());
    // Adds up the lines as printed, so it is independent of the summary's own total, which is
    // checked next.
    EXPECT_EQ(soma, liquida);
    // Limited to the payment block because the supplies and bleeds have a "TOTAL" line too, and it
    // comes earlier in the summary.
    EXPECT_EQ(valorDe(registradores(resumo), QStringLiteral("TOTAL")), liquida);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("=Venda Liquida")), liquida);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("-Descontos")), descontos);
    EXPECT_EQ(valorDe(resumo, QStringLiteral("-Cancelamentos")), cancelado);
    // The same relation as in kResumo, where 150,00 + 5,00 + 30,00 gives 185,00.
    EXPECT_EQ(valorDe(resumo, QStringLiteral("=Venda Bruta")), liquida + descontos + cancelado);
    // The drawer: the opening balance, the cash kept, supplies less bleeds, as the closing counts it.
    const Money gaveta = m("100") + esperado[QStringLiteral("Dinheiro")] + reforcos - sangrias;
    EXPECT_EQ(valorDe(resumo, QStringLiteral("TOTAL DA GAVETA")), gaveta);
    // The closing works the drawer out by its own route, so both are held against the amount
    // tracked by this test and not just against each other.
    EXPECT_EQ(TCaixaSessao(conn, contextoCaixa).CalcularTotais(caixa).SaldoCalculado, gaveta);
}
