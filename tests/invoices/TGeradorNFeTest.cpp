// The NF-e of an invoice built from its rows: a table of invoices (both regimes, every ICMS
// CST and CSOSN, contributor, exempt, consumer and interstate customers, each kind of
// payment, freight, discounts, a fractional quantity, the tax reform, a return, contingency)
// each signed and passing the schema, the signature, the key and the totals checks, with
// the VENDAS totals equal to the document's; and the invoices refused before a document.
#include "invoices/TGeradorNFe.h"
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "platform/fiscal/FiscalError.h"

#include <functional>

using namespace zorv;
using namespace zorv::test;
using namespace zorv::fiscal;

namespace {

// The position is zero-based, so item 1 of the invoice is 0. A position past the last item raises
// an exception instead of reading stray memory, but the ICMS group is dereferenced unchecked, so
// ask only for items that carry one. The reference points into the document passed in and lives no
// longer than it does.
const Icms& icmsDo(const NFe& n, size_t item)
{
    return *n.infNFe.det.at(item).imposto.ICMS;
}

} // namespace

// Adds to the fixture the rows that only some invoices need, and one comparison between a finished
// document and its stored row. The helpers work straight on the database, so their place among the
// other steps matters: instalments go in after the items, and a purchase before the invoice that
// sells its product is issued.
class GeradorNFeTest : public NFeTest {
protected:
    // Store-credit instalments of a sale that add up to its total.
    void parcelas(int venda, int n)
    {
        // The total is read back from the stored invoice, so the items must already be in it.
        const Money total = coluna(QStringLiteral("VENDAS"), venda, "TOTAL_NF").toMoney();
        const Money parcela = (total / n).rounded(2);
        for (int k = 1; k <= n; ++k) {
            // The last instalment takes what the rounding leaves, so the sum is exact: 100.00 in 3
            // gives 33.33, 33.33 and 33.34. Three equal rounded parts would add up to 99.99, and a
            // sum that differs from the invoice total is refused, as RefusedInvoices shows.
            const Money valor = k < n ? parcela : total - parcela * (n - 1);
            // Instalments fall due 30 days apart and start wholly unpaid, the balance being bound
            // to the same value. The document number pads the instalment to three digits: sale 12,
            // instalment 1 gives 12/001.
            conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, PARCELA, DOCUMENTO, DATA, "
                                        "VENCIMENTO, VALOR, VALOR_SALDO) VALUES (1, :V, 'CREDITOLOJA', :P, :D, CURRENT_DATE, "
                                        ":VENC, :X, :X)"),
                         {{QStringLiteral("V"), venda},
                          {QStringLiteral("P"), k},
                          {QStringLiteral("D"), QStringLiteral("%1/%2").arg(venda).arg(k, 3, 10, QLatin1Char('0'))},
                          {QStringLiteral("VENC"), QDate::currentDate().addDays(30 * k)},
                          {QStringLiteral("X"), valor}});
        }
    }
    // A purchase of `caixas` boxes of `unidades` units of the product, with the ST retained
    // before (base, value, the substitute's own ICMS) for the whole line.
    int compra(int idProduto, int caixas, int unidades, const char* base, const char* st, const char* proprio)
    {
        // The header goes in first because its code ties the item to it.
        const int c = inserir(QStringLiteral("COMPRAS"),
                              {{QStringLiteral("EMPRESA"), 1}, {QStringLiteral("DATAENTRADA"), QDate::currentDate()}});
        // Quantity counts boxes and the fractional quantity counts units in a box, while the three
        // amounts cover the whole line. A reader must divide by both: 2 boxes of 12 with a base of
        // 24.00 make 24 units at 1.00 each. The rate is fixed at 18.
        conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, DATAENTRADA, IDPRODUTO, PRODUTO, QUANTIDADE, "
                                    "QTDE_FRACIONADO, VBCSTRET, VICMSSTRET, VICMSSUBSTITUTO, PST) "
                                    "VALUES (:C, CURRENT_DATE, :P, 'FAB', :Q, :F, :B, :S, :I, 18)"),
                     {{QStringLiteral("C"), c},
                      {QStringLiteral("P"), idProduto},
                      {QStringLiteral("Q"), caixas},
                      {QStringLiteral("F"), unidades},
                      {QStringLiteral("B"), m(base)},
                      {QStringLiteral("S"), m(st)},
                      {QStringLiteral("I"), m(proprio)}});
        // The code lets a caller change the purchase later, as the cancellation test does.
        return c;
    }
    // The VENDAS totals of the invoice are the figures of its document.
    void totaisIguais(int venda, const NFe& n)
    {
        // The table below keeps pointers into this total, so it is valid only while the document
        // is.
        const IcmsTot& t = n.infNFe.total.ICMSTot;
        // Each stored column is paired with the document field it must equal. The substitution
        // column reads like a tax base, but its partner is vST, the amount of the ST.
        const std::pair<const char*, const Decimal*> pares[] = {
            {"TOTAL_NF", &t.vNF},       {"VALOR_PRODUTOS", &t.vProd},
            {"VLR_DESCONTO", &t.vDesc}, {"ICMS_BASECALCULO", &t.vBC},
            {"ICMS_VALOR", &t.vICMS},   {"ICMS_BASECALCULO_SUBSTITUICAO_V", &t.vST},
            {"IPI_VALOR", &t.vIPI},     {"VLR_PIS", &t.vPIS},
            {"VLR_COFINS", &t.vCOFINS}, {"VLR_DESPESAS_ASSESSORIAS", &t.vOutro},
        };
        // Both sides are compared as Money, so a different number of decimals in the document's
        // text is no mismatch. Printing the column tells which pair differs.
        for (const auto& [col, valor] : pares)
            EXPECT_EQ(coluna(QStringLiteral("VENDAS"), venda, col).toMoney(), valor->toMoney()) << col;
    }
};

// The table is data and the loop at the end does the work: it resets the company, lets the case
// build its invoice, issues it, runs the checks common to all cases, then the case's own. Rows
// pile up in one database during the test, so product references and invoice numbers must not
// repeat between cases.
TEST_F(GeradorNFeTest, EveryInvoiceOfTheTablePassesEveryCheck)
{
    // The two functions run at different times: the first writes rows before the issue, the second
    // only reads the finished document and its XML.
    struct Caso {
        const char* nome;
        std::function<int()> montar; // the invoice (its VENDAS code)
        std::function<void(const NFe&, const QByteArray&)> conferir; // what it must state
    };
    // The builders capture this counter by reference and raise it when they run, not when the
    // table is built, so numbers follow the order of execution, beginning at 101.
    int numero = 100;
    const std::vector<Caso> casos = {
        {"normal regime, every CST, contributor, cash",
         [&] {
             // The order here fixes the item positions and has to match the list of groups in the
             // check below. A CST added to one list must be added to the other at the same place.
             const int cst[] = {0, 10, 20, 30, 40, 41, 51, 60, 70, 90};
             std::vector<TNovoItemNFe> novos;
             for (int c : cst) {
                 const QString ref = QStringLiteral("CST%1").arg(c);
                 // Every product gets the same reduction, margin and IPI, whether its CST uses
                 // them or not, so the groups differ by CST alone.
                 const int id = produto(ref, {{QStringLiteral("ID_CST_ICMS"), c},
                                              {QStringLiteral("REDBC_ICMS"), Money(40)},
                                              {QStringLiteral("ALIQ_ICMS1"), Money(40)},
                                              {QStringLiteral("ALIQ_IPI"), Money(5)},
                                              {QStringLiteral("ID_CST_IPI"), 50}});
                 // The retained ST of a CST 60 item comes from a purchase of the product, so one
                 // has to exist before the issue. The other CSTs need none.
                 if (c == 60) compra(id, 2, 12, "24.00", "4.32", "2.40");
                 novos.push_back({ref, Money(3)});
             }
             // The second argument is the payment form as the store numbers it, which is not the
             // document's tPag. Over this table, form 1 gives 01, 2 gives 04, 3 gives 03, 4 gives
             // 05, 5 gives 02 and 6 gives 20.
             const int v = nota(cliente(), 1, ++numero);
             itens(v, novos);
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             // ICMS40 stands twice because CST 40 and CST 41 share one group in the NF-e layout.
             const char* grupos[] = {"ICMS00", "ICMS10", "ICMS20", "ICMS30", "ICMS40",
                                     "ICMS40", "ICMS51", "ICMS60", "ICMS70", "ICMS90"};
             for (size_t k = 0; k < std::size(grupos); ++k) EXPECT_EQ(icmsDo(n, k).group, QString::fromLatin1(grupos[k])) << k;
             // The group name cannot tell 41 from 40, so the CST inside it is checked as well.
             EXPECT_EQ(icmsDo(n, 5).CST, QStringLiteral("41"));
             // ST by margin and rate on the goods with their IPI (LC 87/96, art. 8, II): (30,00 +
             // 1,50) x 1,4 = 44,10 at 18 % = 7,938 -> 7,94 less the own 5,40
             EXPECT_TRUE(xml.contains("<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>44.10</vBCST><pICMSST>18.00</pICMSST>"
                                      "<vICMSST>2.54</vICMSST>"))
                 << xml.constData();
             // ST retained on the purchase of 2 boxes of 12: per unit 1,00 / 0,18 / 0,10, 3 sold
             EXPECT_TRUE(xml.contains("<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>3.00</vBCSTRet><pST>18.00</pST>"
                                      "<vICMSSubstituto>0.30</vICMSSubstituto><vICMSSTRet>0.54</vICMSSTRet></ICMS60>"))
                 << xml.constData();
             // The reduction works on the base, not on the rate: 3 at 10.00 are 30.00, less 40 %
             // leaves 18.00, and 18 % of that is 3.24.
             EXPECT_TRUE(xml.contains("<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>40.00</pRedBC>"
                                      "<vBC>18.00</vBC><pICMS>18.00</pICMS><vICMS>3.24</vICMS></ICMS20>"));
             const Dest& d = *n.infNFe.dest;
             // A contributor has indicator 1 together with a registration number, and is not a
             // final consumer. The later customers vary this: exempt gives 2, non-contributor
             // gives 9.
             EXPECT_EQ(d.indIEDest, QStringLiteral("1"));
             EXPECT_EQ(d.IE, QStringLiteral("110042490114"));
             EXPECT_EQ(n.infNFe.ide.indFinal, QStringLiteral("0"));
             EXPECT_EQ(n.infNFe.ide.idDest, QStringLiteral("1"));
             EXPECT_EQ(n.infNFe.pag.detPag.at(0).tPag, QStringLiteral("01"));
             // IPI on every item's value: 10 x 1,50
             EXPECT_EQ(n.infNFe.total.ICMSTot.vIPI.toMoney(), Money(15));
             // Only the presence of ST is asked for here. Its exact sum is compared with the
             // stored invoice by totaisIguais in the loop.
             EXPECT_GT(n.infNFe.total.ICMSTot.vST.toMoney(), Money());
         }},
        {"Simples Nacional, every CSOSN, exempt (ISENTO) customer, store credit in 3 instalments",
         [&] {
             // The change of regime lasts for this case only, since the loop sets the company back
             // to regime 3 before the next one.
             empresa(QStringLiteral("REGIME_TRIB = 1"));
             // As with the CSTs above, the position of each code has to match the list of groups
             // in the check.
             const int csosn[] = {101, 102, 201, 202, 500, 900};
             std::vector<TNovoItemNFe> novos;
             for (int c : csosn) {
                 const QString ref = QStringLiteral("SN%1").arg(c);
                 produto(ref, {{QStringLiteral("ID_CSOSN_ICMS"), c}, {QStringLiteral("ALIQ_ICMS1"), Money(40)}});
                 novos.push_back({ref, Money(1)});
             }
             const int v = nota(cliente({{QStringLiteral("INSC_ESTADUAL"), QStringLiteral("ISENTO")}}), 4, ++numero);
             itens(v, novos);
             // This has to follow the items, because the instalments divide the total they
             // produce, ST included.
             parcelas(v, 3);
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             const char* grupos[] = {"ICMSSN101", "ICMSSN102", "ICMSSN201", "ICMSSN202", "ICMSSN500", "ICMSSN900"};
             for (size_t k = 0; k < std::size(grupos); ++k) EXPECT_EQ(icmsDo(n, k).group, QString::fromLatin1(grupos[k])) << k;
             EXPECT_EQ(n.infNFe.emitente.CRT, QStringLiteral("1"));
             // CSOSN 201: 14,00 at 18 % = 2,52 less the 1,80 the operation would bear
             EXPECT_EQ(icmsDo(n, 2).vICMSST.toMoney(), m("0.72"));
             EXPECT_EQ(n.infNFe.det[0].imposto.PIS->CST, QStringLiteral("49"));
             const Dest& d = *n.infNFe.dest;
             EXPECT_EQ(d.indIEDest, QStringLiteral("2"));
             // For the customer, exemption is stated by indicator 2 alone, with the IE left out.
             // The carrier in the interstate case is treated differently: there the word ISENTO is
             // written as its IE.
             EXPECT_TRUE(d.IE.isEmpty());
             EXPECT_FALSE(xml.contains("<IE>ISENTO</IE>"));
             // The size is asserted first because the next line indexes the third instalment. The
             // assertion leaves only this function, so the loop still goes on to the following
             // cases.
             ASSERT_EQ(n.infNFe.cobr->dup.size(), 3u);
             EXPECT_EQ(n.infNFe.cobr->dup[2].nDup, QStringLiteral("003"));
             // Three instalments still make a single payment entry, marked as deferred by indPag 1
             // and worth the whole note. The split appears only in the billing group.
             const DetPag& p = n.infNFe.pag.detPag.at(0);
             EXPECT_EQ(p.tPag, QStringLiteral("05"));
             EXPECT_EQ(p.indPag, QStringLiteral("1"));
             EXPECT_EQ(p.vPag.toMoney(), n.infNFe.total.ICMSTot.vNF.toMoney());
         }},
        {"consumer with CPF, PIX, a fractional quantity and a discount",
         [&] {
             produto(QStringLiteral("KG"),
                     {{QStringLiteral("PRC_VENDA"), m("39.90")}, {QStringLiteral("UNIDADE"), QStringLiteral("KG")}});
             produto(QStringLiteral("ST"), {{QStringLiteral("ID_CST_ICMS"), 10}, {QStringLiteral("ALIQ_ICMS1"), m("35.5")}});
             // The CPF is stored with its punctuation and must come out as digits only. The null
             // registration together with indicator 9 makes this customer a non-contributor.
             const int c = cliente({{QStringLiteral("NOME"), QStringLiteral("MARIA DA SILVA")},
                                    {QStringLiteral("TIPO"), QStringLiteral("FISICA")},
                                    {QStringLiteral("CPF_CNPJ"), QStringLiteral("123.456.789-09")},
                                    {QStringLiteral("INSC_ESTADUAL"), Value()},
                                    {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")}});
             const int v = nota(c, 6, ++numero);
             // The third value of an item is a discount in percent: 5 % of 3 at 10.00 is the 1.50
             // checked below.
             itens(v, {{QStringLiteral("KG"), m("0.125")}, {QStringLiteral("ST"), Money(3), Money(5)}});
             return v;
         },
         [](const NFe& n, const QByteArray&) {
             const Dest& d = *n.infNFe.dest;
             EXPECT_EQ(d.CPF, QStringLiteral("12345678909"));
             EXPECT_EQ(d.indIEDest, QStringLiteral("9"));
             EXPECT_EQ(n.infNFe.ide.indFinal, QStringLiteral("1"));
             // a CST 10 item sold to a non-contributor keeps its CST
             EXPECT_EQ(icmsDo(n, 1).CST, QStringLiteral("10"));
             EXPECT_EQ(n.infNFe.det[0].prod.qCom.toMoney(), m("0.125"));
             // 0.125 at 39.90 is 4.9875, which is rounded to cents only in the product value. The
             // quantity keeps its three decimals.
             EXPECT_EQ(n.infNFe.det[0].prod.vProd.toMoney(), m("4.99"));
             EXPECT_EQ(n.infNFe.det[1].prod.vDesc.toMoney(), m("1.50"));
             EXPECT_EQ(n.infNFe.pag.detPag.at(0).tPag, QStringLiteral("20"));
         }},
        {"interstate contributor, debit card, freight, insurance and carrier",
         [&] {
             // The prices are uneven so that sharing the freight leaves cents to round: 2 at 12.34
             // are 24.68, beside 56.78.
             produto(QStringLiteral("A"), {{QStringLiteral("PRC_VENDA"), m("12.34")}});
             produto(QStringLiteral("B"), {{QStringLiteral("PRC_VENDA"), m("56.78")}});
             const int t = inserir(QStringLiteral("CAD_TRANSPORTADORA"),
                                   {{QStringLiteral("NOME"), QStringLiteral("TRANSPORTES RAPIDOS LTDA")},
                                    {QStringLiteral("CPF_CNPJ"), QStringLiteral("11.444.777/0001-61")},
                                    {QStringLiteral("RG_IE"), QStringLiteral("ISENTO")},
                                    {QStringLiteral("END_ENDERECO"), QStringLiteral("RODOVIA BR 116 KM 10")},
                                    {QStringLiteral("END_CIDADE"), QStringLiteral("RIO DE JANEIRO")},
                                    {QStringLiteral("END_UF"), QStringLiteral("RJ")}});
             // State and city code change together, because the first two digits of an IBGE city
             // code are its state, 33 being Rio de Janeiro. The registration has to be one of that
             // state too.
             const int c = cliente({{QStringLiteral("END_UF"), QStringLiteral("RJ")},
                                    {QStringLiteral("END_IDCIDADE"), 3304557},
                                    {QStringLiteral("END_CIDADE"), QStringLiteral("RIO DE JANEIRO")},
                                    {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("86.123.456")}});
             // The carrier, volumes and card details all live on the invoice row, and each is
             // checked in its own group of the document below.
             const int v = nota(c, 2, ++numero,
                                {{QStringLiteral("CFOP"), 6102},
                                 {QStringLiteral("FRETE"), 0},
                                 {QStringLiteral("ID_TRANSPORTADORA"), t},
                                 {QStringLiteral("VLR_FRETE"), m("15.00")},
                                 {QStringLiteral("VLR_SEGURO"), m("5.00")},
                                 {QStringLiteral("FRETE_QUANTIDADE"), Money(2)},
                                 {QStringLiteral("FRETE_ESPECIE"), QStringLiteral("CAIXA")},
                                 {QStringLiteral("FRETE_PBRUTO"), m("12.5")},
                                 {QStringLiteral("FRETE_PLIQUIDO"), m("11.75")},
                                 {QStringLiteral("CARTAO_CNPJ"), QStringLiteral("01.027.058/0001-91")},
                                 {QStringLiteral("CARTAO_TPBANDEIRA"), 1},
                                 {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("A1B2C3")}});
             itens(v, {{QStringLiteral("A"), Money(2)}, {QStringLiteral("B"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             EXPECT_EQ(n.infNFe.ide.idDest, QStringLiteral("2"));
             EXPECT_EQ(n.infNFe.det[0].prod.CFOP, QStringLiteral("6102"));
             const IcmsTot& t = n.infNFe.total.ICMSTot;
             EXPECT_EQ(t.vFrete.toMoney(), m("15.00"));
             EXPECT_EQ(t.vSeg.toMoney(), m("5.00"));
             // 24,68 and 56,78 share the freight: 4,54 and 10,46
             EXPECT_EQ(n.infNFe.det[0].prod.vFrete.toMoney(), m("4.54"));
             // The goods are 81.46, and freight 15.00 and insurance 5.00 are added to the value of
             // the note. The item's freight share is 15.00 x 24.68 / 81.46 = 4.544, hence 4.54,
             // and the other item has the remaining 10.46.
             EXPECT_EQ(t.vNF.toMoney(), m("101.46"));
             const DetPag& p = n.infNFe.pag.detPag.at(0);
             EXPECT_EQ(p.tPag, QStringLiteral("04"));
             EXPECT_EQ(p.vPag.toMoney(), m("101.46"));
             // The card group is optional, so its presence is asserted before its fields are read.
             ASSERT_TRUE(p.card);
             // The brand is translated, not copied: the row holds 1 and the document states 02.
             EXPECT_EQ(p.card->tBand, QStringLiteral("02"));
             EXPECT_EQ(p.card->cAut, QStringLiteral("A1B2C3"));
             EXPECT_EQ(p.card->CNPJ, QStringLiteral("01027058000191"));
             EXPECT_EQ(n.infNFe.transp.modFrete, QStringLiteral("0"));
             EXPECT_TRUE(xml.contains("<transporta><CNPJ>11444777000161</CNPJ><xNome>TRANSPORTES RAPIDOS LTDA</xNome>"
                                      "<IE>ISENTO</IE>"))
                 << xml.constData();
             // Weights are written with three decimals whatever the row holds, so 11.75 becomes
             // 11.750.
             EXPECT_TRUE(xml.contains("<vol><qVol>2</qVol><esp>CAIXA</esp><pesoL>11.750</pesoL><pesoB>12.500</pesoB></vol>"));
         }},
        {"tax reform: IBS/CBS reduced by the official classification, IS, credit card",
         [&] {
             empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
             // Classifications are looked up by their official code among the active rows, so the
             // test does not depend on the ids the table happens to have.
             const int alimentos =
                 conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'"))
                     .toInt();
             const int integral =
                 conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '000001' AND ATIVO = 'SIM'"))
                     .toInt();
             // Both products share these rates. What differs is the classification, one with a
             // reduction and one without, and the IS that only the second bears.
             const db::Params taxas = {{QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0.1")},
                                       {QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), m("0.05")},
                                       {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")}};
             produto(QStringLiteral("ARROZ"), com(taxas, {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), alimentos},
                                                          {QStringLiteral("PRC_VENDA"), Money(100)}}));
             produto(QStringLiteral("REFRI"), com(taxas, {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), integral},
                                                          {QStringLiteral("CUSTOM_ALIQ_IS"), Money(2)}}));
             const int v = nota(cliente(), 3, ++numero);
             itens(v, {{QStringLiteral("ARROZ"), Money(1)}, {QStringLiteral("REFRI"), Money(3)}});
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             // 100,00 whole; IBS 0,10 % less 60 % = 0,04 %: 0,04; CBS 0,90 % less 60 % = 0,36 %: 0,36
             EXPECT_TRUE(xml.contains("<IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib><gIBSCBS><vBC>100.00</vBC>"
                                      "<gIBSUF><pIBSUF>0.10</pIBSUF><gRed><pRedAliq>60.00</pRedAliq><pAliqEfet>0.04</pAliqEfet>"
                                      "</gRed><vIBSUF>0.04</vIBSUF></gIBSUF>"))
                 << xml.constData();
             const Total& t = n.infNFe.total;
             // Both totals are optional and are dereferenced below, so the check stops here when
             // either is absent.
             ASSERT_TRUE(t.IBSCBSTot && t.ISTot);
             // REFRI: 30,00 at 0,10 + 0,05 = 0,03 + 0,02 (0,015 to even), CBS 0,27; IS 2 % = 0,60
             EXPECT_EQ(t.IBSCBSTot->vBCIBSCBS.toMoney(), m("130.00"));
             // 0.36 from the reduced item plus 0.27 from the other.
             EXPECT_EQ(t.IBSCBSTot->gCBS->vCBS.toMoney(), m("0.63"));
             EXPECT_EQ(t.ISTot->vIS.toMoney(), m("0.60"));
             // The IS is charged on top of the price: in the note's value, as the IPI is.
             const Money vNF = t.ICMSTot.vNF.toMoney();
             // 100.00 + 30.00 of goods + 0.60 of IS. IBS and CBS are not in this figure.
             EXPECT_EQ(vNF, m("130.60"));
             // The second total does add them: IBS is 0.06 + 0.05 = 0.11 and CBS 0.63, so 130.60
             // becomes 131.34.
             EXPECT_EQ(t.vNFTot.toMoney(), vNF + t.IBSCBSTot->gIBS->vIBS.toMoney() + m("0.63"));
             EXPECT_EQ(n.infNFe.pag.detPag.at(0).tPag, QStringLiteral("03"));
         }},
        {"fuel with its ANP group, and the scale of its products",
         [&] {
             // Only this code is given a description here. The oil's code has none, which makes
             // its item fall back on the product's own description.
             conn.execute(QStringLiteral("INSERT INTO CAD_ANP (CODIGO, DESCRICAO) VALUES ('320102001', 'GASOLINA C COMUM')"));
             const int fabricante =
                 inserir(QStringLiteral("CAD_FORNECEDOR"), {{QStringLiteral("NOME"), QStringLiteral("INDUSTRIA DE OLEOS LTDA")},
                                                            {QStringLiteral("TIPO"), QStringLiteral("J")},
                                                            {QStringLiteral("CPF_CNPJ"), QStringLiteral("11.444.777/0001-61")}});
             // a scale without a CEST is not written
             produto(QStringLiteral("GASOLINA"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5656},
                                                  {QStringLiteral("UNIDADE"), QStringLiteral("L")},
                                                  {QStringLiteral("ID_NCM"), QStringLiteral("27101259")},
                                                  {QStringLiteral("ID_ANP"), QStringLiteral("320102001")},
                                                  {QStringLiteral("INDESCALA"), QStringLiteral("S")}});
             // With a CEST, scale N and a manufacturer, this is the one product of the three that
             // can state CNPJFab. It is taken from the linked supplier and stripped of its
             // punctuation.
             produto(QStringLiteral("OLEO"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5656},
                                              {QStringLiteral("ID_NCM"), QStringLiteral("27101932")},
                                              {QStringLiteral("ID_CEST"), QStringLiteral("0600700")},
                                              {QStringLiteral("ID_ANP"), QStringLiteral("620501001")},
                                              {QStringLiteral("INDESCALA"), QStringLiteral("N")},
                                              {QStringLiteral("FORNECEDOR"), fabricante}});
             // The flag is stored here as the word SIM and on the first product as S. This one has
             // to be normalised to S in the document.
             produto(QStringLiteral("ESCALA"), {{QStringLiteral("INDESCALA"), QStringLiteral("SIM")},
                                                {QStringLiteral("ID_CEST"), QStringLiteral("0600500")},
                                                {QStringLiteral("CFOP_DENTRO_ESTADO"), 5656},
                                                {QStringLiteral("ID_ANP"), QStringLiteral("210101001")}});
             const int v = nota(cliente(), 1, ++numero, {{QStringLiteral("CFOP"), 5656}});
             // The checks index the items by this order: petrol 0, oil 1, scale 2.
             itens(v, {{QStringLiteral("GASOLINA"), m("40.5")},
                       {QStringLiteral("OLEO"), Money(2)},
                       {QStringLiteral("ESCALA"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             EXPECT_TRUE(xml.contains("<CFOP>5656</CFOP>"));
             EXPECT_TRUE(xml.contains("<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>"
                                      "<UFCons>SP</UFCons></comb>"))
                 << xml.constData();
             // no description in CAD_ANP: the item's own
             EXPECT_TRUE(xml.contains("<comb><cProdANP>620501001</cProdANP><descANP>PRODUTO OLEO</descANP>"
                                      "<UFCons>SP</UFCons></comb>"));
             // The product is flagged S in its row, yet nothing is stated because it has no CEST.
             EXPECT_EQ(n.infNFe.det[0].prod.indEscala, QString());
             EXPECT_TRUE(xml.contains("<CEST>0600700</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>"));
             EXPECT_EQ(n.infNFe.det[1].prod.indEscala, QStringLiteral("N"));
             EXPECT_EQ(n.infNFe.det[1].prod.CNPJFab, QStringLiteral("11444777000161"));
             EXPECT_EQ(n.infNFe.det[2].prod.indEscala, QStringLiteral("S"));
             EXPECT_TRUE(n.infNFe.det[2].prod.CNPJFab.isEmpty());
         }},
        {"cheque and other expenses of an item",
         [&] {
             produto(QStringLiteral("X"));
             const int v = nota(cliente(), 5, ++numero);
             // The fifth value of an item is its other expenses, an amount and not a percentage.
             // They raise the note to 4 x 10.00 + 2.50 = 42.50.
             itens(v, {{QStringLiteral("X"), Money(4), {}, {}, m("2.50")}});
             return v;
         },
         [](const NFe& n, const QByteArray&) {
             EXPECT_EQ(n.infNFe.det[0].prod.vOutro.toMoney(), m("2.50"));
             EXPECT_EQ(n.infNFe.total.ICMSTot.vNF.toMoney(), m("42.50"));
             EXPECT_EQ(n.infNFe.pag.detPag.at(0).tPag, QStringLiteral("02"));
         }},
        {"return of goods: the referenced key, no payment",
         [&] {
             produto(QStringLiteral("DEV"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5202}});
             // The stored purpose 3 is written as finNFe 4, so the two codes must not be mixed up.
             // The referenced key is stored with punctuation and has to come out as its 44 digits.
             const int v = nota(cliente(), 1, ++numero,
                                {{QStringLiteral("FINALIDADE"), QStringLiteral("3")},
                                 {QStringLiteral("CFOP"), 5202},
                                 {QStringLiteral("CHAVE_NFE_REFERENCIADA"),
                                  QStringLiteral("35-24/01-12.345.678/0001-95-55-001-000.000.123-100.000.123-9")}});
             itens(v, {{QStringLiteral("DEV"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray&) {
             EXPECT_EQ(n.infNFe.ide.finNFe, QStringLiteral("4"));
             ASSERT_EQ(n.infNFe.ide.NFref.size(), 1u);
             EXPECT_EQ(n.infNFe.ide.NFref[0].refNFe, QStringLiteral("35240112345678000195550010000001231000001239"));
             // The row has payment form 1, cash, but a return carries no payment whatever its
             // form. The document still needs one payment entry, so it gets type 90 with a value
             // of zero.
             ASSERT_EQ(n.infNFe.pag.detPag.size(), 1u);
             EXPECT_EQ(n.infNFe.pag.detPag[0].tPag, QStringLiteral("90"));
             EXPECT_EQ(n.infNFe.pag.detPag[0].vPag.toMoney(), Money());
         }},
        {"another exit without a payment form: no payment, nothing billed",
         [&] {
             produto(QStringLiteral("OUTRA"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5949}});
             // Here the missing form decides, not the CFOP: the next case uses the same 5949 with
             // form 1 and is paid and billed.
             const int v = nota(cliente(), 0, ++numero, {{QStringLiteral("CFOP"), 5949}});
             itens(v, {{QStringLiteral("OUTRA"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray& xml) {
             ASSERT_EQ(n.infNFe.pag.detPag.size(), 1u);
             EXPECT_EQ(n.infNFe.pag.detPag[0].tPag, QStringLiteral("90"));
             EXPECT_EQ(n.infNFe.pag.detPag[0].vPag.toMoney(), Money());
             EXPECT_FALSE(n.infNFe.cobr.has_value());
             EXPECT_FALSE(xml.contains("<cobr>"));
         }},
        {"another exit in cash: the form's payment, billed",
         [&] {
             // A new reference is needed because the product of the previous case is still in the
             // database.
             produto(QStringLiteral("OUTRA2"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5949}});
             const int v = nota(cliente(), 1, ++numero, {{QStringLiteral("CFOP"), 5949}});
             itens(v, {{QStringLiteral("OUTRA2"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray&) {
             ASSERT_EQ(n.infNFe.pag.detPag.size(), 1u);
             EXPECT_EQ(n.infNFe.pag.detPag[0].tPag, QStringLiteral("01"));
             EXPECT_EQ(n.infNFe.pag.detPag[0].vPag.toMoney(), n.infNFe.total.ICMSTot.vNF.toMoney());
             ASSERT_TRUE(n.infNFe.cobr.has_value());
         }},
        {"contingency",
         [&] {
             produto(QStringLiteral("C"));
             // The status on the row is all that makes this a contingency note. The rest is an
             // ordinary cash sale.
             const int v = nota(cliente(), 1, ++numero, {{QStringLiteral("STATUS"), QStringLiteral("Contigencia")}});
             itens(v, {{QStringLiteral("C"), Money(1)}});
             return v;
         },
         [](const NFe& n, const QByteArray&) {
             // An emission type other than normal obliges the document to state when and why
             // contingency began, hence the reason and the date checked with it.
             EXPECT_EQ(n.infNFe.ide.tpEmis, QStringLiteral("2"));
             EXPECT_EQ(n.infNFe.ide.xJust, QStringLiteral("Problema técnico com a internet."));
             EXPECT_FALSE(n.infNFe.ide.dhCont.isEmpty());
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The reset must come before the builder, since some cases change the regime or turn the
        // tax reform on, and that would otherwise carry over into the next invoice.
        empresa(QStringLiteral("REGIME_TRIB = 3, GERA_REFORMA_TRIBUTARIA = 'NAO'"));
        const int v = c.montar();
        // The variable hides the method of the same name from its own initialiser on, so the call
        // needs this-> to compile.
        const std::optional<SignedDocument> emitido = this->emitido(v);
        // Without a document there is nothing to compare, and the remaining cases are still worth
        // running.
        if (!emitido) continue;
        const SignedDocument& doc = *emitido;
        // This is the fixture's check, common to every document. The case's own function of the
        // same name runs last.
        conferir(doc);
        // The generator holds the note of its latest issue only, so it is read before the next
        // case replaces it.
        const NFe& n = *nfe->Nota();
        EXPECT_EQ(n.infNFe.ide.verProc, QStringLiteral("Zorv 6.0.0.1"));
        EXPECT_EQ(n.infNFe.ide.tpAmb, QStringLiteral("2"));
        // In the test environment the customer's name is replaced by this fixed text, whoever the
        // customer is. IdentificationIssuerAndAccountant covers the real name in production.
        EXPECT_EQ(n.infNFe.dest->xNome, QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
        // A note that carries a payment is billed for its value; one that carries none (tPag 90)
        // bills nothing.
        const bool semPagamento = !n.infNFe.pag.detPag.empty() && n.infNFe.pag.detPag[0].tPag == u"90";
        // Checked in both directions: a paid note without billing fails, and so does an unpaid one
        // with it.
        EXPECT_EQ(n.infNFe.cobr.has_value(), !semPagamento);
        if (n.infNFe.cobr) {
            EXPECT_EQ(n.infNFe.cobr->fat->vLiq.toMoney(), n.infNFe.total.ICMSTot.vNF.toMoney());
        }
        totaisIguais(v, n);
        c.conferir(n, doc.xml);
    }
}

// A purchase whose note its issuer cancelled (COMPRAS.NFE_CANCELADA) is no purchase: an invoice
// selling a CST 60 item states the retained ST of the purchase before it, or none when the
// product has no other.
TEST_F(GeradorNFeTest, ACancelledPurchaseGivesNoRetainedSt)
{
    // Set once for the whole test, as neither case alters the company.
    empresa(QStringLiteral("REGIME_TRIB = 3, GERA_REFORMA_TRIBUTARIA = 'NAO'"));
    const struct {
        const char* nome;
        bool anterior; // an earlier purchase that stands
        const char* trecho;
    } casos[] = {
        // 2 boxes of 12 with 24,00 / 4,32 / 2,40: per unit 1,00 / 0,18 / 0,10, 3 sold
        {"the latest purchase cancelled, an earlier one standing", true,
         "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>3.00</vBCSTRet><pST>18.00</pST>"
         "<vICMSSubstituto>0.30</vICMSSubstituto><vICMSSTRet>0.54</vICMSSTRet></ICMS60>"},
        {"the only purchase cancelled", false, "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
    };
    int numero = 700;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The reference is worked out before the number is raised, so it matches the invoice:
        // ST701 on note 701. A product of its own for each case keeps the first case's standing
        // purchase from supplying the second.
        const QString ref = QStringLiteral("ST%1").arg(numero + 1);
        const int id = produto(ref, {{QStringLiteral("ID_CST_ICMS"), 60}});
        // Both purchases bear today's date, so the order of insertion is what makes the cancelled
        // one the later. Swapping them would no longer test that it is passed over.
        if (c.anterior) compra(id, 2, 12, "24.00", "4.32", "2.40");
        // The latest, of a note the supplier cancelled afterwards: 1 unit with 500,00 / 90,00 /
        // 50,00 would state 1500.00 of base and 270.00 of ST for the 3 sold.
        const int cancelada = compra(id, 1, 1, "500.00", "90.00", "50.00");
        // Only the header is flagged and the item rows stay, so a search that looks at the items
        // without the header would still find these amounts.
        conn.execute(QStringLiteral("UPDATE COMPRAS SET NFE_CANCELADA = 'SIM' WHERE CODIGO = :C"),
                     {{QStringLiteral("C"), cancelada}});
        const int v = nota(cliente(), 1, ++numero);
        itens(v, {{ref, Money(3)}});
        // An empty answer means the check found nothing to object to. It also shows that a missing
        // retained ST does not stop the invoice.
        ASSERT_EQ(TGeradorNFe(conn, 1).Verificar(v, QStringLiteral("SAIDA")), QString());
        const std::optional<SignedDocument> emitido = this->emitido(v);
        ASSERT_TRUE(emitido.has_value());
        conferir(*emitido);
        const QByteArray& xml = emitido->xml;
        EXPECT_TRUE(xml.contains(c.trecho)) << xml.constData();
        EXPECT_FALSE(xml.contains("<vBCSTRet>1500.00</vBCSTRet>")) << xml.constData();
        EXPECT_FALSE(xml.contains("<vICMSSTRet>270.00</vICMSSTRet>")) << xml.constData();
    }
}

// One rule decides, by the issuer's regime (CRT), how its items' ICMS is written and what they
// state: the Simples Nacional (1) and its MEI (4) by CSOSN, without ICMS, IPI, PIS or COFINS of
// their own (paid in the single payment); over the sub-limit (2) and the normal regime (3) by
// CST, with their taxes. The check before the document, the engine's values, the groups written
// and the VENDAS totals agree, and each document passes the schema and every check.
TEST_F(GeradorNFeTest, TheRegimeDecidesTheIcmsGroupsAndTheTaxesOfTheItems)
{
    // Regimes 1 and 4 must give the same figures, and so must 2 and 3. One item at 10.00 bears 18
    // % of ICMS, 1.80, and 5 % of IPI, 0.50, or nothing at all.
    const struct {
        int crt;
        const char* grupo;
        const char* vICMS;
        const char* vIPI;
        const char* cstPis;
        const char* vPIS;
    } casos[] = {{1, "ICMSSN102", "0.00", "0.00", "49", "0.00"},
                 {2, "ICMS00", "1.80", "0.50", "01", "0.14"},
                 {3, "ICMS00", "1.80", "0.50", "01", "0.14"},
                 {4, "ICMSSN102", "0.00", "0.00", "49", "0.00"}};
    int numero = 300;
    for (const auto& c : casos) {
        SCOPED_TRACE("CRT " + std::to_string(c.crt));
        empresa(QStringLiteral("REGIME_TRIB = %1, GERA_REFORMA_TRIBUTARIA = 'NAO'").arg(c.crt));
        const QString ref = QStringLiteral("CRT%1").arg(c.crt);
        // The IPI is configured for all four regimes, so the zeros expected under 1 and 4 come
        // from the regime and not from a product without tax.
        produto(ref, {{QStringLiteral("ALIQ_IPI"), Money(5)}, {QStringLiteral("ID_CST_IPI"), 50}});
        const int v = nota(cliente(), 1, ++numero);
        itens(v, {{ref, Money(1)}});
        // The check that runs ahead of the issue has to accept each regime too, or it would
        // disagree with the document that follows.
        ASSERT_EQ(TGeradorNFe(conn, 1).Verificar(v, QStringLiteral("SAIDA")), QString());
        const std::optional<SignedDocument> emitido = this->emitido(v);
        if (!emitido) continue;
        const SignedDocument& doc = *emitido;
        conferir(doc);
        const NFe& n = *nfe->Nota();
        // The MEI is written as 4, its own code, although its items are treated like those of
        // regime 1.
        EXPECT_EQ(n.infNFe.emitente.CRT, QString::number(c.crt));
        EXPECT_EQ(icmsDo(n, 0).group, QString::fromLatin1(c.grupo));
        const IcmsTot& t = n.infNFe.total.ICMSTot;
        EXPECT_EQ(t.vICMS.toMoney(), m(c.vICMS));
        EXPECT_EQ(t.vIPI.toMoney(), m(c.vIPI));
        EXPECT_EQ(n.infNFe.det[0].imposto.PIS->CST, QString::fromLatin1(c.cstPis));
        EXPECT_EQ(t.vPIS.toMoney(), m(c.vPIS));
        totaisIguais(v, n);
    }
}

// The IBS/CBS an invoice states are the values its items were valued with when they were
// entered (VENDAS_ITENS), not values computed again at the issue from the classification's
// reductions of that moment: the official table changed in between (no reduction, another
// one), the document keeps the stored values, each with the reduction that gives it, and its
// totals stay the invoice's.
TEST_F(GeradorNFeTest, IbsCbsAreTheValuesTheItemsWereValuedWith)
{
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const int alimentos =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'")).toInt();
    // With no such classification the updates below would change no row, and the test would pass
    // without proving anything.
    ASSERT_GT(alimentos, 0);
    produto(QStringLiteral("ARROZ"), {{QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0.1")},
                                      {QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), m("0.05")},
                                      {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")},
                                      {QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), alimentos},
                                      {QStringLiteral("PRC_VENDA"), Money(100)}});
    const int v = nota(cliente(), 1, 400);
    itens(v, {{QStringLiteral("ARROZ"), Money(1)}});
    // Valued at entry under the 60 % reduction: IBS 0,04 % and 0,02 %, CBS 0,36 % of 100,00.
    const auto item = [&](const char* col) {
        // The column name is put into the text because SQL cannot bind one as a parameter. The
        // filter by invoice alone is enough since the invoice has a single item.
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V").arg(QLatin1String(col)),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    };
    // The stored values are asserted before the table is touched. They are the reference for the
    // whole loop.
    ASSERT_EQ(item("VLR_IBS_UF"), m("0.04"));
    ASSERT_EQ(item("VLR_IBS_MUN"), m("0.02"));
    ASSERT_EQ(item("VLR_CBS"), m("0.36"));

    // The same invoice is issued three times. Values computed again at the issue would show a CBS
    // of 0.90 without reduction and 0.63 at 30 %, so those two rounds tell the cases apart. 60 is
    // the reduction at entry and serves as the control.
    for (const char* reducao : {"0", "30", "60"}) {
        SCOPED_TRACE(std::string("reduction at the issue ") + reducao);
        conn.execute(QStringLiteral("UPDATE CAD_CST_IBS_CBS SET PRED_IBS = :R, PRED_CBS = :R WHERE ID = :ID"),
                     {{QStringLiteral("R"), m(reducao)}, {QStringLiteral("ID"), alimentos}});
        const std::optional<SignedDocument> emitido = this->emitido(v);
        if (!emitido) continue;
        const SignedDocument& doc = *emitido;
        conferir(doc);
        // The text is the same in every round, with 60.00 stated even when the table says 0 or 30.
        // It must explain the stored values: 0.10, 0.05 and 0.90 less 60 % are 0.04, 0.02 and
        // 0.36, and the two IBS parts add up to 0.06.
        EXPECT_TRUE(doc.xml.contains("<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.10</pIBSUF><gRed><pRedAliq>60.00</pRedAliq>"
                                     "<pAliqEfet>0.04</pAliqEfet></gRed><vIBSUF>0.04</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.05"
                                     "</pIBSMun><gRed><pRedAliq>60.00</pRedAliq><pAliqEfet>0.02</pAliqEfet></gRed><vIBSMun>0.02"
                                     "</vIBSMun></gIBSMun><vIBS>0.06</vIBS><gCBS><pCBS>0.90</pCBS><gRed><pRedAliq>60.00"
                                     "</pRedAliq><pAliqEfet>0.36</pAliqEfet></gRed><vCBS>0.36</vCBS></gCBS></gIBSCBS>"))
            << doc.xml.constData();
        const Total& t = nfe->Nota()->infNFe.total;
        ASSERT_TRUE(t.IBSCBSTot);
        // The document's totals are compared with the invoice row as well, so neither side can
        // drift from the other.
        EXPECT_EQ(t.IBSCBSTot->gIBS->gIBSUF.vIBSUF.toMoney(), coluna(QStringLiteral("VENDAS"), v, "VLR_IBS_UF").toMoney());
        EXPECT_EQ(t.IBSCBSTot->gIBS->gIBSMun.vIBSMun.toMoney(), coluna(QStringLiteral("VENDAS"), v, "VLR_IBS_MUN").toMoney());
        EXPECT_EQ(t.IBSCBSTot->gCBS->vCBS.toMoney(), coluna(QStringLiteral("VENDAS"), v, "VLR_CBS").toMoney());
        EXPECT_EQ(t.IBSCBSTot->gCBS->vCBS.toMoney(), m("0.36"));
    }
}

// The header as the document states it: number, code, dates, accountant, company.
TEST_F(GeradorNFeTest, IdentificationIssuerAndAccountant)
{
    // Registration numbers, the tax codes and the CNAE are stored punctuated here and expected as
    // bare digits below.
    const int contador = inserir(QStringLiteral("CONTADOR"), {{QStringLiteral("NOME"), QStringLiteral("CONTABIL")},
                                                              {QStringLiteral("CNPJ"), QStringLiteral("98.765.432/0001-98")}});
    empresa(QStringLiteral("FK_CONTADOR = :C, INSC_MUNICIPAL = '1234567', ATIVIDADE_CNAE = '4711-3/02'"),
            {{QStringLiteral("C"), contador}});
    produto(QStringLiteral("P"));
    // The exit date is tomorrow so that it cannot be confused with the issue date. The two remarks
    // go to different fields: the first to the taxpayer's information, the second to the tax
    // authority's.
    const int v = nota(cliente(), 1, 11,
                       {{QStringLiteral("DATA_ENTRADASAIDA"), QDate::currentDate().addDays(1)},
                        {QStringLiteral("OBS1"), QStringLiteral("Pedido 55")},
                        {QStringLiteral("OBS2"), QStringLiteral("Fisco")}});
    itens(v, {{QStringLiteral("P"), Money(1)}});
    const SignedDocument doc = emitir(v);
    conferir(doc);
    const InfNFe& inf = nfe->Nota()->infNFe;
    EXPECT_EQ(inf.ide.nNF, QStringLiteral("11"));
    EXPECT_EQ(inf.ide.cNF, QStringLiteral("00000021"));
    // The trim comes after the cut to 60 characters, so a cut that falls just after a space leaves
    // none at the end.
    EXPECT_EQ(inf.ide.natOp, coluna(QStringLiteral("CAD_CFOP"), 5102, "DESCRICAO").toString().toUpper().left(60).trimmed());
    EXPECT_EQ(inf.ide.tpNF, QStringLiteral("1"));
    // The field holds date, time and offset. Only the date part can be foretold, so the first ten
    // characters are compared.
    EXPECT_EQ(inf.ide.dhSaiEnt.left(10), QDate::currentDate().addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(inf.emitente.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(inf.emitente.IE, QStringLiteral("111111111111"));
    EXPECT_EQ(inf.emitente.CNAE, QStringLiteral("4711302"));
    EXPECT_EQ(inf.emitente.CRT, QStringLiteral("3"));
    ASSERT_EQ(inf.autXML.size(), 1u);
    EXPECT_EQ(inf.autXML[0].CNPJ, QStringLiteral("98765432000198"));
    EXPECT_EQ(inf.infAdic->infCpl, QStringLiteral("Pedido 55"));
    EXPECT_EQ(inf.infAdic->infAdFisco, QStringLiteral("Fisco"));
    // The generator keeps these beside the note, as state that callers can read after the issue.
    EXPECT_EQ(nfe->CodCFOPVenda, 5102);
    EXPECT_FALSE(nfe->UsarContingencia);

    // Production writes the customer's own name.
    empresa(QStringLiteral("NFE_AMBIENTE = '0'"));
    // Generating is enough here, as only the fields of the note are read. The operation is passed
    // in lower case and must be accepted all the same.
    nfe->GerarNFe(dm->DBConexao, ContextoDaSessao(), v, QStringLiteral("saida"));
    // Stored environment 0 is production, which the document writes as 1.
    EXPECT_EQ(nfe->Nota()->infNFe.ide.tpAmb, QStringLiteral("1"));
    EXPECT_EQ(nfe->Nota()->infNFe.dest->xNome, QStringLiteral("CLIENTE CONTRIBUINTE LTDA"));
}

// An invoice the document cannot carry is refused with the reason, and no note is held.
TEST_F(GeradorNFeTest, RefusedInvoices)
{
    // The expected message is a fragment, searched for inside the full one, so a case can quote
    // just the part that identifies its reason.
    struct Caso {
        const char* nome;
        std::function<int()> montar;
        const char* operacao;
        const char* mensagem;
    };
    int numero = 200;
    // Builds a valid cash sale of one item at 10.00, which each case then spoils in a single
    // respect. The product is named with the number to come and the item with the number just
    // taken, so both give R201 for note 201; moving the increment would separate them.
    auto simples = [&](const db::Params& notaExtra = {}, int forma = 1, const db::Params& clienteExtra = {}) {
        produto(QStringLiteral("R%1").arg(numero + 1));
        const int v = nota(cliente(clienteExtra), forma, ++numero, notaExtra);
        itens(v, {{QStringLiteral("R%1").arg(numero), Money(1)}});
        return v;
    };
    const std::vector<Caso> casos = {
        {"no operation", [&] { return simples(); }, "", "Tipo de operação não informado! Use \"ENTRADA\" ou \"SAIDA\"."},
        {"unknown operation", [&] { return simples(); }, "VENDA",
         "Tipo de operação inválido: \"VENDA\". Use \"ENTRADA\" ou \"SAIDA\"."},
        {"empty environment",
         [&] {
             empresa(QStringLiteral("NFE_AMBIENTE = NULL"));
             return simples();
         },
         "SAIDA", "Ambiente da NF-e não configurado ou inválido: \"\"."},
        {"mistyped environment",
         [&] {
             empresa(QStringLiteral("NFE_AMBIENTE = 'P'"));
             return simples();
         },
         "SAIDA", "Ambiente da NF-e não configurado ou inválido: \"P\"."},
        {"unknown regime",
         [&] {
             empresa(QStringLiteral("REGIME_TRIB = 7"));
             return simples();
         },
         "SAIDA", "Código do regime tributário \"7\" desconhecido."},
        {"no payment form",
         [&] {
             // The null on the row overrides the form passed by default.
             return simples({{QStringLiteral("ID_FORMAPAGTO"), Value()}});
         },
         "SAIDA", "Forma de pagamento não informada."},
        {"a sale and a remittance for repair on one note",
         [&] {
             // The first item is the ordinary sale with CFOP 5102. The second is forced to 5915 on
             // its row, so one note holds an operation that is paid and one that is not.
             const int v = simples();
             produto(QStringLiteral("CONSERTO"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5915}});
             itens(v, {{QStringLiteral("CONSERTO"), Money(1)}});
             conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 5915 WHERE CODIGO = :V AND ITEM = 2"),
                          {{QStringLiteral("V"), v}});
             return v;
         },
         "SAIDA", "A nota mistura operações com pagamento (5102) e sem pagamento (5915): emita-as em notas separadas."},
        {"store credit without instalments", [&] { return simples({}, 4); }, "SAIDA",
         "A venda não tem parcelas: gere as parcelas"},
        {"instalments off the total",
         [&] {
             // The instalment is written by hand because parcelas always matches the total. Here
             // 11.00 stands against a note of 10.00.
             const int v = simples({}, 4);
             conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, PARCELA, VENCIMENTO, VALOR) "
                                         "VALUES (1, :V, 'CREDITOLOJA', 1, CURRENT_DATE + 30, 11.00)"),
                          {{QStringLiteral("V"), v}});
             return v;
         },
         "SAIDA", "O valor das parcelas (R$ 11,00) difere do total da NF-e (R$ 10,00)."},
        {"contributor without registration",
         [&] {
             return simples({}, 1, {{QStringLiteral("INSC_ESTADUAL"), Value()}});
         },
         "SAIDA", "Cliente contribuinte do ICMS sem Inscrição Estadual."},
        {"interstate final consumer",
         [&] {
             return simples({{QStringLiteral("CFOP"), 6102}}, 1,
                            {{QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")},
                             {QStringLiteral("END_UF"), QStringLiteral("RJ")},
                             {QStringLiteral("END_IDCIDADE"), 3304557}});
         },
         "SAIDA", "Venda interestadual a consumidor final não contribuinte exige a partilha do ICMS (DIFAL)"},
        {"item CFOP of an internal sale to another state",
         [&] {
             // Customer and header agree on an interstate sale. Only the item's CFOP is put back
             // to the internal one, after the items are in, so the fault lies in the item alone.
             const int v = simples({{QStringLiteral("CFOP"), 6102}}, 1,
                                   {{QStringLiteral("END_UF"), QStringLiteral("RJ")}, {QStringLiteral("END_IDCIDADE"), 3304557}});
             conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 5102 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
             return v;
         },
         "SAIDA", "CFOP 5102 não corresponde a uma operação interestadual de saída."},
        {"fuel without its ANP code",
         [&] {
             // The fuel CFOP is what requires the ANP code, and this product has none.
             produto(QStringLiteral("DIESEL"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5656}});
             const int v = nota(cliente(), 1, ++numero, {{QStringLiteral("CFOP"), 5656}});
             itens(v, {{QStringLiteral("DIESEL"), Money(1)}});
             return v;
         },
         "SAIDA", "Código ANP do combustível não configurado!\r\nO CFOP 5656 é de combustível"},
        {"product without ICMS CST",
         [&] {
             produto(QStringLiteral("SEMCST"), {{QStringLiteral("ID_CST_ICMS"), Value()}});
             const int v = nota(cliente(), 1, ++numero);
             itens(v, {{QStringLiteral("SEMCST"), Money(1)}});
             return v;
         },
         "SAIDA", "Item 1 - Produto: PRODUTO SEMCST\r\n\r\nCST do ICMS não configurado!"},
        {"reform item without its CST",
         [&] {
             empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
             // The product has a CBS rate but no classification, so a rate alone does not make a
             // reform item complete.
             produto(QStringLiteral("SEMIBS"), {{QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")}});
             const int v = nota(cliente(), 1, ++numero);
             itens(v, {{QStringLiteral("SEMIBS"), Money(1)}});
             return v;
         },
         "SAIDA", "CST IBS/CBS não configurado!"},
        {"return without the referenced key",
         [&] {
             produto(QStringLiteral("DEVSEMCHAVE"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5202}});
             const int v = nota(cliente(), 1, ++numero,
                                {{QStringLiteral("FINALIDADE"), QStringLiteral("3")}, {QStringLiteral("CFOP"), 5202}});
             itens(v, {{QStringLiteral("DEVSEMCHAVE"), Money(1)}});
             return v;
         },
         "SAIDA", "Chave da NF-e referenciada inválida"},
        {"a return of goods that returns a sale",
         [&] {
             // The referenced key is a good one, which leaves the item's sale CFOP as the only
             // thing wrong with this return.
             return simples({{QStringLiteral("FINALIDADE"), QStringLiteral("3")},
                             {QStringLiteral("CHAVE_NFE_REFERENCIADA"),
                              QStringLiteral("35-24/01-12.345.678/0001-95-55-001-000.000.123-100.000.123-9")}});
         },
         "SAIDA", "(rejeição 327): uma nota de devolução só leva CFOP de devolução de mercadoria, e o CFOP 5102 não é"},
        {"a return on a normal note",
         [&] {
             // The reverse of the case before: a return CFOP on a note whose purpose is not a
             // return.
             produto(QStringLiteral("DEVNORMAL"), {{QStringLiteral("CFOP_DENTRO_ESTADO"), 5202}});
             const int v = nota(cliente(), 1, ++numero, {{QStringLiteral("CFOP"), 5202}});
             itens(v, {{QStringLiteral("DEVNORMAL"), Money(1)}});
             return v;
         },
         "SAIDA", "(rejeição 328): o CFOP 5202 é de devolução de mercadoria"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The environment is reset here too, unlike in the table of accepted invoices, because two
        // of these cases spoil it.
        empresa(QStringLiteral("REGIME_TRIB = 3, GERA_REFORMA_TRIBUTARIA = 'NAO', NFE_AMBIENTE = '1'"));
        // The rows are built outside the try, so an error while preparing a case is not mistaken
        // for the refusal under test.
        const int v = c.montar();
        try {
            nfe->GerarNFe(dm->DBConexao, ContextoDaSessao(), v, QString::fromUtf8(c.operacao));
            // Reached only when no exception came. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "generated";
        } catch (const zorv::Exception& e) {
            // The prefix shows that the error passed through the generator, and the fragment shows
            // that it is the reason this case was built for. An exception of another type is not
            // caught and fails the test.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao gerar NFe: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
        // A refusal must leave no half-built note behind, or a caller that ignored the error could
        // go on to use it.
        EXPECT_FALSE(nfe->Nota());
    }
}
