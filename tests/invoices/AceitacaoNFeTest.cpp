// The NF-e the law's cases produce, issued end to end against the tax authority's stand-in and
// each authorised document (its nfeProc) checked by tools apart from the program: the official
// schema (xmllint), the signature (xmlsec1) and every item's arithmetic and the totals
// recomputed from the XML alone (tests/invoices/conferir_nfe.py, Python's decimal module).
// Under ZORV_FISCAL_OUT each is kept there by the name of its case:
//   nfe-interestadual-importado.xml   SP to a BA contributor, imported goods: 4 %
//   nfe-interestadual-sp-ba.xml       SP to a BA contributor, national goods: 7 %
//   nfe-interestadual-ba-sp.xml       BA to an SP contributor: 12 %
//   nfe-st-ipi-frete-desconto.xml     ST by margin on goods with IPI, freight, insurance and a
//                                     discount
//   nfe-st-interestadual.xml          ST from SP to BA: own ICMS at 7 %, the adjusted margin
//   nfe-acrescimo.xml                 a payment form's surcharge and discount in instalments
//   nfe-reforma.xml                   IBS/CBS with the classification's reductions, and IS
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "EmissaoNFeTeste.h"
#include "invoices/TEntradaNFe.h"

#include <QTemporaryDir>

using namespace zorv;
using namespace zorv::test;

namespace {

class AceitacaoNFeTest : public EmissaoNFeTest {
protected:
    void SetUp() override
    {
        EmissaoNFeTest::SetUp();
        baiano = cliente({{QStringLiteral("NOME"), QStringLiteral("COMERCIO BAIANO LTDA")},
                          {QStringLiteral("CPF_CNPJ"), QStringLiteral("13.937.073/0001-56")},
                          {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("12345678")},
                          {QStringLiteral("END_UF"), QStringLiteral("BA")},
                          {QStringLiteral("END_IDCIDADE"), 2927408},
                          {QStringLiteral("END_CIDADE"), QStringLiteral("SALVADOR")},
                          {QStringLiteral("END_CEP"), QStringLiteral("40020-000")}});
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES "
                                    "(6102, 'VENDA DE MERCADORIA FORA DO ESTADO', 'S') MATCHING (CODIGO)"));
    }

    static QString recalcular(const QString& arquivo, const QStringList& extras = {}) { return recalcularNFe(arquivo, extras); }

    // The authorised note's document kept under its case's name and passed through the three
    // independent checks.
    void conferirAutorizada(const TResultadoNFe& r, const QString& nome, const QStringList& extras = {})
    {
        ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << nome.toStdString() << ": " << r.Mensagem.toStdString();
        const QByteArray proc = lerArquivo(r.Arquivo);
        ASSERT_TRUE(proc.contains("<nfeProc")) << nome.toStdString();
        fiscal::test::keepDocument(nome, proc);
        if (fiscal::test::requireTool(QStringLiteral("xmllint"))) {
            const fiscal::test::ToolResult x = fiscal::test::xmllintSchema(proc, QStringLiteral("procNFe_v4.00.xsd"));
            EXPECT_TRUE(x.ok()) << nome.toStdString() << ": " << x.output.toStdString();
        }
        if (fiscal::test::requireTool(QStringLiteral("xmlsec1"))) {
            EXPECT_EQ(xmlsecVerifyErrors(r.Arquivo, QStringLiteral("infNFe")), QString()) << nome.toStdString();
        }
        EXPECT_EQ(recalcular(r.Arquivo, extras), QStringLiteral("OK")) << nome.toStdString();
    }

    int baiano = 0;
};

} // namespace

TEST_F(AceitacaoNFeTest, InterstateSalesTakeTheSenatesRate)
{
    // SP to a BA contributor: imported goods (origin 1) at 4 %, national ones at 7 %.
    produto(QStringLiteral("IMP"), {{QStringLiteral("ID_CST_ORIGEM"), 1}, {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    produto(QStringLiteral("NAC"), {{QStringLiteral("PRC_VENDA"), m("37.45")}, {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    const int importado = nota(baiano, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("CFOP"), 6102}});
    itens(importado, {TNovoItemNFe(QStringLiteral("IMP"), Money(3))});
    const TResultadoNFe ri = emitir(importado);
    conferirAutorizada(ri, QStringLiteral("nfe-interestadual-importado.xml"));
    EXPECT_TRUE(lerArquivo(ri.Arquivo).contains("<pICMS>4.00</pICMS>"));

    const int nacional = nota(baiano, 6, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("CFOP"), 6102}});
    itens(nacional, {TNovoItemNFe(QStringLiteral("NAC"), m("2.5")), TNovoItemNFe(QStringLiteral("IMP"), Money(1))});
    const TResultadoNFe rn = emitir(nacional);
    conferirAutorizada(rn, QStringLiteral("nfe-interestadual-sp-ba.xml"));
    // 2,5 x 37,45 = 93,625 -> 93,62 at 7 % = 6,5534 -> 6,55; the imported item at 4 %: 0,40
    EXPECT_TRUE(lerArquivo(rn.Arquivo).contains("<vBC>93.62</vBC><pICMS>7.00</pICMS><vICMS>6.55</vICMS>"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), nacional, "ICMS_VALOR").toMoney(), m("6.95"));

    // A Bahia company to an SP contributor: 12 %.
    empresa(QStringLiteral("END_UF = 'BA', END_IDCIDADE = 2927408, END_CIDADE = 'SALVADOR', END_CEP = '40020-000'"));
    TConfigEmissaoNFe c = configuracao();
    c.WebServices.uf = QStringLiteral("BA");
    const int baSp = nota(cli, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("CFOP"), 6102}});
    itens(baSp, {TNovoItemNFe(QStringLiteral("NAC"), Money(2))});
    const TResultadoNFe rb = emitir(baSp, c);
    conferirAutorizada(rb, QStringLiteral("nfe-interestadual-ba-sp.xml"));
    EXPECT_TRUE(rb.Chave.startsWith(QStringLiteral("29"))) << rb.Chave.toStdString();
    EXPECT_TRUE(lerArquivo(rb.Arquivo).contains("<vBC>74.90</vBC><pICMS>12.00</pICMS><vICMS>8.99</vICMS>"));
}

TEST_F(AceitacaoNFeTest, StBaseOfTheLaw)
{
    // An internal sale: ST by margin 40 % on goods with IPI 10 %, a 10 % discount, and the
    // note's freight and insurance spread over its two items.
    produto(QStringLiteral("ST"), {{QStringLiteral("ID_CST_ICMS"), 10},
                                   {QStringLiteral("ALIQ_ICMS1"), Money(40)},
                                   {QStringLiteral("ALIQ_IPI"), Money(10)},
                                   {QStringLiteral("ID_CST_IPI"), 50},
                                   {QStringLiteral("PRC_VENDA"), m("48.90")},
                                   {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    produto(QStringLiteral("N0"), {{QStringLiteral("PRC_VENDA"), m("12.30")}, {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    const int v = nota(cli, 1, 0,
                       {{QStringLiteral("ID_CAIXA"), caixa},
                        {QStringLiteral("VLR_FRETE"), m("12.50")},
                        {QStringLiteral("VLR_SEGURO"), m("3.00")}});
    itens(v, {TNovoItemNFe(QStringLiteral("ST"), Money(2), Money(10)), TNovoItemNFe(QStringLiteral("N0"), Money(3))});
    const TResultadoNFe r = emitir(v);
    conferirAutorizada(r, QStringLiteral("nfe-st-ipi-frete-desconto.xml"));
    // ST: 97,80 less 9,78 = 88,02 of 124,92; freight 12,50 x 88,02 / 124,92 = 8,81, insurance
    // 2,11: operation 98,94; IPI 10 % = 9,89 (9,894); own 18 % = 17,81 (17,8092); ST base
    // (98,94 + 9,89) x 1,40 = 152,362 -> 152,36, 18 % = 27,4248 -> 27,42 - 17,81 = 9,61
    const QByteArray xml = lerArquivo(r.Arquivo);
    EXPECT_TRUE(xml.contains("<vBCST>152.36</vBCST><pICMSST>18.00</pICMSST><vICMSST>9.61</vICMSST>")) << xml.constData();

    // From SP to a BA contributor: the own ICMS at 7 %, the margin adjusted to it (58,7805 %).
    const int w = nota(baiano, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("CFOP"), 6102}});
    itens(w, {TNovoItemNFe(QStringLiteral("ST"), Money(1))});
    const TResultadoNFe ri = emitir(w);
    conferirAutorizada(ri, QStringLiteral("nfe-st-interestadual.xml"), {QStringLiteral("--mva"), QStringLiteral("1:40:18")});
    EXPECT_TRUE(lerArquivo(ri.Arquivo).contains("<pMVAST>58.7805</pMVAST>"));
}

TEST_F(AceitacaoNFeTest, PaymentFormSurchargeInTheNote)
{
    // Store credit in three instalments at 8 % up and 2 % down: the note carries both, the
    // instalments add up to vNF.
    const int f = inserir(QStringLiteral("CAD_FORMAPAGTO"), {{QStringLiteral("NOME"), QStringLiteral("CREDIARIO 3X")},
                                                             {QStringLiteral("TIPO_PAGAMENTO"), QStringLiteral("FPCREDITOLOJA")},
                                                             {QStringLiteral("ACRESCIMO"), Money(8)},
                                                             {QStringLiteral("DESCONTO"), Money(2)},
                                                             {QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
    for (int d : {30, 60, 90})
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:F, :D)"),
                     {{QStringLiteral("F"), f}, {QStringLiteral("D"), d}});
    produto(QStringLiteral("IPI"), {{QStringLiteral("ALIQ_IPI"), Money(5)},
                                    {QStringLiteral("ID_CST_IPI"), 50},
                                    {QStringLiteral("PRC_VENDA"), m("19.99")},
                                    {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    const int v = nota(cli, f, 0, {{QStringLiteral("ID_CAIXA"), caixa}});
    itens(v, {TNovoItemNFe(QStringLiteral("A1"), Money(2)), TNovoItemNFe(QStringLiteral("IPI"), Money(4), Money(5))});
    TEntradaNFe entrada(conn, configuracao().Contexto);
    const TResultadoParcelas p = entrada.GerarParcelas(v);
    ASSERT_TRUE(p.Gerou) << p.Mensagem.toStdString();
    const TResultadoNFe r = emitir(v);
    conferirAutorizada(r, QStringLiteral("nfe-acrescimo.xml"));
    const fiscal::NFe doc = fiscal::NFeXml::readNFe(lerArquivo(r.Arquivo));
    Money acrescimo;
    for (const fiscal::Det& d : doc.infNFe.det) acrescimo += d.prod.vOutro.toMoney();
    // A1: 20,00 + 1,60; IPI: 4 x 19,99 = 79,96 less 5 % = 75,96, + 6,08 (6,0768)
    EXPECT_EQ(acrescimo, m("7.68"));
    EXPECT_EQ(doc.infNFe.cobr->dup.size(), 3u);
    EXPECT_EQ(doc.infNFe.total.ICMSTot.vNF.toMoney(), coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney());
}

TEST_F(AceitacaoNFeTest, ReformGroupsAndSelectiveTax)
{
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const int alimentos =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'")).toInt();
    const int integral =
        conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '000001' AND ATIVO = 'SIM'")).toInt();
    const db::Params taxas = {{QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0.1")},
                              {QStringLiteral("CUSTOM_ALIQ_IBS_MUN"), m("0.05")},
                              {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0.9")},
                              {QStringLiteral("ESTOQUESALDO"), Money(50)}};
    produto(QStringLiteral("ARROZ"),
            com(taxas, {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), alimentos}, {QStringLiteral("PRC_VENDA"), m("27.90")}}));
    produto(QStringLiteral("REFRI"), com(taxas, {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), integral},
                                                 {QStringLiteral("CUSTOM_ALIQ_IS"), Money(10)},
                                                 {QStringLiteral("PRC_VENDA"), m("8.49")}}));
    const int v = nota(cli, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}});
    itens(v, {TNovoItemNFe(QStringLiteral("ARROZ"), Money(5)), TNovoItemNFe(QStringLiteral("REFRI"), Money(6))});
    // ARROZ 139,50: IBS UF 0,04 % = 0,0558 -> 0,06; CBS 0,36 % = 0,5022 -> 0,50; REFRI 50,94:
    // IS 10 % = 5,094 -> 5,09, in the note's value
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), m("195.53"));
    const TResultadoNFe r = emitir(v);
    conferirAutorizada(r, QStringLiteral("nfe-reforma.xml"));
    const fiscal::NFe doc = fiscal::NFeXml::readNFe(lerArquivo(r.Arquivo));
    EXPECT_EQ(doc.infNFe.total.ICMSTot.vNF.toMoney(), m("195.53"));
    EXPECT_EQ(doc.infNFe.total.ISTot->vIS.toMoney(), m("5.09"));
    // what each item stored is what its document states
    db::Query q(conn, QStringLiteral("SELECT VLR_BASE_IBS_CBS, VLR_IBS_UF, VLR_IBS_MUN, VLR_CBS FROM VENDAS_ITENS "
                                     "WHERE CODIGO = :V ORDER BY ITEM"));
    q.bind(QStringLiteral("V"), v).open();
    for (const fiscal::Det& d : doc.infNFe.det) {
        ASSERT_TRUE(q.next());
        const fiscal::GIbsCbs& g = *d.imposto.IBSCBS->gIBSCBS;
        EXPECT_EQ(q.value(0).toMoney(), g.vBC.toMoney()) << d.nItem.toStdString();
        EXPECT_EQ(q.value(1).toMoney(), g.gIBSUF.vIBSUF.toMoney()) << d.nItem.toStdString();
        EXPECT_EQ(q.value(2).toMoney(), g.gIBSMun.vIBSMun.toMoney()) << d.nItem.toStdString();
        EXPECT_EQ(q.value(3).toMoney(), g.gCBS.vCBS.toMoney()) << d.nItem.toStdString();
    }
}

// The recomputation is no rubber stamp: a document whose ST, value or instalment was altered
// is refused with the figure the law gives.
TEST_F(AceitacaoNFeTest, TheRecomputationCatchesAlteredFigures)
{
    produto(QStringLiteral("ST"), {{QStringLiteral("ID_CST_ICMS"), 10},
                                   {QStringLiteral("ALIQ_ICMS1"), Money(40)},
                                   {QStringLiteral("ALIQ_IPI"), Money(10)},
                                   {QStringLiteral("ID_CST_IPI"), 50},
                                   {QStringLiteral("ESTOQUESALDO"), Money(50)}});
    const int v = nota(cli, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("VLR_FRETE"), m("5.00")}});
    itens(v, {TNovoItemNFe(QStringLiteral("ST"), Money(1))});
    const TResultadoNFe r = emitir(v);
    ASSERT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
    const QByteArray proc = lerArquivo(r.Arquivo);
    ASSERT_EQ(recalcular(r.Arquivo), QStringLiteral("OK"));
    // 10,00 + 5,00 freight = 15,00; IPI 1,50; ST base (15,00 + 1,50) x 1,40 = 23,10
    ASSERT_TRUE(proc.contains("<vBCST>23.10</vBCST>")) << proc.constData();
    QTemporaryDir dir;
    struct Estrago {
        const char* de;
        const char* para;
        const char* achado;
    };
    const Estrago estragos[] = {
        // the goods alone, without freight and IPI: 14,00
        {"<vBCST>23.10</vBCST>", "<vBCST>14.00</vBCST>", "item 1 vBCST: 14.00, expected 23.10"},
        {"<vPag>", "<vPag>1", "payments less change"},
    };
    for (const Estrago& e : estragos) {
        QByteArray alterado = proc;
        alterado.replace(e.de, e.para);
        const QString arquivo = dir.filePath(QStringLiteral("alterado.xml"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(alterado);
        f.close();
        const QString saida = recalcular(arquivo);
        EXPECT_TRUE(saida.startsWith(QStringLiteral("exit 1:"))) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QString::fromLatin1(e.achado))) << saida.toStdString();
    }
}
