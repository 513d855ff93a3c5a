// The NFC-e of a sale: every ICMS CST and CSOSN a product may carry becomes a document the
// schema accepts (signed, with its QR code), or the sale is refused before it is numbered;
// the access key survives a rebuild of the same number; the totals, payments and recipient.
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "TestPki.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/Signer.h"
#include "pos/TNFCeVenda.h"

#include <QTimeZone>

using namespace zorv;
using namespace zorv::test;
using namespace zorv::fiscal;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text), true);
}

const QDateTime Agora(QDate(2026, 12, 12), QTime(10, 30), QTimeZone(-3 * 3600));

} // namespace

class NFCeVendaTest : public ModuloPDVTest {
protected:
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        empresa(QStringLiteral("CNPJ = '11.222.333/0001-81', INSC_ESTADUAL = '123456789012', "
                               "RAZAO_SOCIAL = 'MERCADO CENTRAL LTDA', NOME_FANTASIA = 'MERCADO CENTRAL', "
                               "END_ENDERECO = 'RUA DAS FLORES', END_NUMERO = '100', END_BAIRRO = 'CENTRO', "
                               "END_CIDADE = 'SAO PAULO', END_IDCIDADE = 3550308, END_CEP = '01001-000', "
                               "TELEFONE = '(11) 3333-4444'"));
    }

    struct Linha {
        Money quantidade, unitario, desconto;
        db::Value cst = 0, csosn = 102;
        QString barras{};
        int cstPis = 1;
    };

    // A sale of these items, their taxes computed by the counter's engine from the rates it
    // stores (ICMS 18 % with the product's 10 % base reduction, ST at 20 % on a 30 % margin,
    // PIS 1.65 %, COFINS 7.6 %), paid as given.
    int vendaCom(const std::vector<Linha>& linhas, Money dinheiro, Money troco = {}, Money pix = {},
                 const QString& documento = {})
    {
        const int v = venda();
        int n = 0;
        for (const Linha& l : linhas) {
            ++n;
            db::Params extras{{QStringLiteral("ID_CST_ICMS"), l.cst},
                              {QStringLiteral("ID_CSOSN_ICMS"), l.csosn},
                              {QStringLiteral("REDBC_ICMS"), Money(10)}};
            if (!l.barras.isEmpty()) extras.push_back({QStringLiteral("CODIGO_BARRA"), l.barras});
            const int p = produto(QStringLiteral("R%1-%2").arg(v).arg(n), extras);
            const Money bruto = (l.quantidade * l.unitario).rounded(2);
            conn.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, DESCRICAO, NCM, UND, CFOP, "
                                        "QUANTIDADE, VLR_UNIT, VLR_BRUTO, VLR_DESCONTO, VLR_TOTAL, ICMS, ICMS_ST, MVA_ST, PPIS, "
                                        "PCOFINS, IDCSTPIS, IDCSTCOFINS, IDCSTCSOSN, IN_VL_FEDERAL, IN_VL_ESTADUAL) "
                                        "VALUES (:V, :N, 1, :P, :D, '09012100', 'UN', 5102, :Q, :U, :B, :DESC, :T, 18, 20, 30, "
                                        "1.65, 7.6, :CP, :CP, :CS, 1.11, 2.22)"),
                         {{QStringLiteral("V"), v},
                          {QStringLiteral("N"), n},
                          {QStringLiteral("P"), p},
                          {QStringLiteral("D"), QStringLiteral("CAFE TORRADO %1").arg(n)},
                          {QStringLiteral("Q"), l.quantidade},
                          {QStringLiteral("U"), l.unitario},
                          {QStringLiteral("B"), bruto},
                          {QStringLiteral("DESC"), l.desconto},
                          {QStringLiteral("T"), bruto - l.desconto},
                          {QStringLiteral("CP"), l.cstPis},
                          {QStringLiteral("CS"), l.csosn}});
            modulo->CalcularImpostoItem(v, n);
        }
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALORDINHEIRO = :D, TROCO = :T, VLR_PIX = :X, "
                                    "CLIENTE_CPFCNPJ = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("D"), dinheiro},
                      {QStringLiteral("T"), troco},
                      {QStringLiteral("X"), pix},
                      {QStringLiteral("C"), documento.isEmpty() ? db::Value() : db::Value(documento)},
                      {QStringLiteral("V"), v}});
        return v;
    }

    // Signed with the company's certificate, its QR code added and validated by the schema.
    SignedDocument assinar(NFe& doc)
    {
        static const Certificate certificado =
            Certificate::fromPfxFile(TestPki::instance().clientPfxFile, TestPki::instance().pfxPassword);
        Signer signer(certificado);
        NfceSettings nfce;
        nfce.cscId = QStringLiteral("000001");
        nfce.csc = QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000");
        return DocumentSigner::sign(doc, signer, nfce, true);
    }

    QString coluna(int v, const char* c)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(c)), {{QStringLiteral("V"), v}})
            .toString();
    }
};

// Each CST (normal regime) and CSOSN (Simples Nacional) gives its own ICMS group, with the
// values the group requires, in a document the schema accepts.
TEST_F(NFCeVendaTest, EveryIcmsCodeGivesAValidDocument)
{
    struct Caso {
        int regime;
        int codigo;
        const char* grupo;
        const char* vICMS; // the note's ICMS
        const char* vST;
    };
    // 10,00 at 18 %; CST 20 and 70 on the base reduced 10 % (9,00); ST 20 % of 13,00 less the
    // own ICMS (under the Simples Nacional, less what the operation would bear); CST 70's ST
    // base reduced as its own: 11,70, 20 % = 2,34 less 1,62.
    const Caso casos[] = {
        {3, 0, "ICMS00", "1.80", "0.00"},      {3, 10, "ICMS10", "1.80", "0.80"},     {3, 20, "ICMS20", "1.62", "0.00"},
        {3, 30, "ICMS30", "0.00", "2.60"},     {3, 40, "ICMS40", "0.00", "0.00"},     {3, 41, "ICMS40", "0.00", "0.00"},
        {3, 50, "ICMS40", "0.00", "0.00"},     {3, 51, "ICMS51", "1.80", "0.00"},     {3, 60, "ICMS60", "0.00", "0.00"},
        {3, 70, "ICMS70", "1.62", "0.72"},     {3, 90, "ICMS90", "1.80", "0.00"},     {1, 101, "ICMSSN101", "0.00", "0.00"},
        {1, 102, "ICMSSN102", "0.00", "0.00"}, {1, 103, "ICMSSN102", "0.00", "0.00"}, {1, 201, "ICMSSN201", "0.00", "0.80"},
        {1, 202, "ICMSSN202", "0.00", "0.80"}, {1, 203, "ICMSSN202", "0.00", "0.80"}, {1, 300, "ICMSSN102", "0.00", "0.00"},
        {1, 400, "ICMSSN102", "0.00", "0.00"}, {1, 500, "ICMSSN500", "0.00", "0.00"}, {1, 900, "ICMSSN900", "0.00", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.regime}});
        Linha l{Money(1), Money(10), {}};
        if (c.regime == 1)
            l.csosn = c.codigo;
        else
            l.cst = c.codigo;
        // The ST an item charges is part of the note: what the customer pays.
        const Money nota = Money(10) + m(c.vST);
        const int v = vendaCom({l}, nota);
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(100 + c.codigo, false, Agora);
        try {
            const SignedDocument s = assinar(doc);
            EXPECT_TRUE(s.xml.contains("<" + QByteArray(c.grupo) + "><orig>0</orig>")) << s.xml.constData();
            if (c.regime == 3 && c.codigo == 70) {
                EXPECT_TRUE(s.xml.contains("<pRedBCST>10.00</pRedBCST><vBCST>11.70</vBCST>")) << s.xml.constData();
            }
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        }
        const Icms& icms = *doc.infNFe.det[0].imposto.ICMS;
        EXPECT_EQ(c.regime == 1 ? icms.CSOSN : icms.CST,
                  c.regime == 1 ? QString::number(c.codigo) : QStringLiteral("%1").arg(c.codigo, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vICMS.toMoney(), m(c.vICMS));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vST.toMoney(), m(c.vST));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vNF.toMoney(), nota);
        EXPECT_TRUE(totalsFindings(doc).isEmpty()) << totalsFindings(doc).join(u'\n').toStdString();
    }
}

// The counter's document goes by the invoice's rule of the regime (CRT): the Simples Nacional
// (1) and its MEI (4) write the CSOSN's group without ICMS of their own, over the sub-limit (2)
// and the normal regime (3) the CST's with it; the CRT written is the company's.
TEST_F(NFCeVendaTest, TheRegimeDecidesTheIcmsGroupAndTheCrt)
{
    const struct {
        int crt;
        const char* grupo;
        const char* vICMS;
    } casos[] = {{1, "ICMSSN102", "0.00"}, {2, "ICMS00", "1.80"}, {3, "ICMS00", "1.80"}, {4, "ICMSSN102", "0.00"}};
    for (const auto& c : casos) {
        SCOPED_TRACE("CRT " + std::to_string(c.crt));
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.crt}});
        const int v = vendaCom({Linha{Money(1), Money(10), {}}}, Money(10));
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(200 + c.crt, false, Agora);
        try {
            assinar(doc);
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        }
        EXPECT_EQ(doc.infNFe.emitente.CRT, QString::number(c.crt));
        EXPECT_EQ(doc.infNFe.det[0].imposto.ICMS->group, QString::fromLatin1(c.grupo));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vICMS.toMoney(), m(c.vICMS));
        EXPECT_TRUE(totalsFindings(doc).isEmpty()) << totalsFindings(doc).join(u'\n').toStdString();
    }
}

// A sale the document cannot carry is refused with the item named, before any number is
// taken: the sale keeps its number 0 and draws no code.
TEST_F(NFCeVendaTest, RefusesBeforeNumbering)
{
    struct Caso {
        int regime;
        Linha linha;
        Money dinheiro;
        const char* mensagem;
    };
    const Caso casos[] = {
        {3,
         {Money(1), Money(10), {}, db::Value()},
         Money(10),
         "Item 1 - Produto: CAFE TORRADO 1\r\n\r\nCST do ICMS não configurado!"},
        {3, {Money(1), Money(10), {}, 99}, Money(10), "CST do ICMS inválido: \"99\""},
        {1, {Money(1), Money(10), {}, 0, db::Value()}, Money(10), "CSOSN do ICMS não configurado!"},
        {1, {Money(1), Money(10), {}, 0, 104}, Money(10), "CSOSN do ICMS inválido: \"104\""},
        {3, {Money(1), Money(10), {}, 0, 102, {}, 0}, Money(10), "CST do PIS não configurado ou inválido!"},
        {3, {Money(1), Money(10), {}, 0, 102, {}, 10}, Money(10), "CST do PIS não configurado ou inválido!"},
        // weighed: 0.333 x 12.99 = 4.32567 -> 4.33; paying the unrounded 4.32 is short
        {3, {m("0.333"), m("12.99"), {}}, m("4.32"), "O valor pago (R$ 4,32) difere do total da NFC-e (R$ 4,33)."},
        {3, {Money(1), Money(10), Money(10)}, Money(0), "O desconto não pode alcançar o valor do item."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.regime}});
        const int v = vendaCom({c.linha}, c.dinheiro);
        TNFCeVenda nfce(conn, v);
        EXPECT_TRUE(nfce.Verificar().contains(QString::fromUtf8(c.mensagem))) << nfce.Verificar().toStdString();
        EXPECT_THROW(nfce.GerarNFCe(7, false, Agora), std::runtime_error);
        EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
        EXPECT_EQ(coluna(v, "NFCE_CNF"), QString());
    }
}

// Built again for the same number (a retry, another process) the document has the same key;
// a new number draws a new code; contingency keeps the code and changes the key.
TEST_F(NFCeVendaTest, KeyStaysWithItsNumber)
{
    const int v = vendaCom({{Money(2), m("3.50"), {}}}, Money(7));
    const QString primeira = TNFCeVenda(conn, v).GerarNFCe(15, false, Agora).accessKey();
    const QString outraVez = TNFCeVenda(conn, v).GerarNFCe(15, false, Agora.addSecs(40)).accessKey();
    EXPECT_EQ(outraVez, primeira);
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("15"));
    EXPECT_EQ(coluna(v, "NFCE_CNF"), primeira.mid(35, 8));

    NFe contingencia = TNFCeVenda(conn, v).GerarNFCe(15, true, Agora);
    EXPECT_EQ(contingencia.infNFe.ide.tpEmis, QStringLiteral("9"));
    EXPECT_EQ(contingencia.infNFe.ide.xJust, QStringLiteral("ERRO ACESSO WEBSERVICE"));
    EXPECT_FALSE(contingencia.infNFe.ide.dhCont.isEmpty());
    EXPECT_EQ(contingencia.infNFe.ide.cNF, primeira.mid(35, 8));
    EXPECT_NE(contingencia.accessKey(), primeira);
    EXPECT_NO_THROW(assinar(contingencia));

    const QString seguinte = TNFCeVenda(conn, v).GerarNFCe(16, false, Agora).accessKey();
    EXPECT_NE(seguinte.mid(35, 8), primeira.mid(35, 8));
    EXPECT_EQ(coluna(v, "NFCE_CNF"), seguinte.mid(35, 8));
}

// A fuel sold at the counter (the item's CFOP 5656, or the sale's) carries its ANP group: the
// code, the ANP table's description (the item's when the table has none) and the shop's state;
// an item with a CEST carries it, and after it the scale: a product not made at relevant scale
// its maker's CNPJ, one made at relevant scale "S" alone (without a CEST the layout takes no
// scale). Each document passes the schema; a fuel without its ANP code is refused before the
// number.
TEST_F(NFCeVendaTest, FuelGroupAndScale)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_ANP (CODIGO, DESCRICAO) VALUES ('320102001', 'GASOLINA C COMUM')"));
    const int fabricante = conn.scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, TIPO, CPF_CNPJ) VALUES "
                                                      "('INDUSTRIA DE OLEOS LTDA', 'J', '11.444.777/0001-61') RETURNING CODIGO"))
                               .toInt();
    struct Caso {
        const char* nome;
        int cfopItem, cfopVenda;
        const char* anp; // the product's ID_ANP
        const char* escala; // its INDESCALA
        const char* cest; // the item's CEST
        const char* trecho; // part of the signed XML; "" when none is expected
        const char* ausente; // what the document must not carry
        const char* recusa; // the refusal before the number; "" when issued
    };
    const Caso casos[] = {
        {"gasolina", 5656, 5102, "320102001", "", "",
         "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><UFCons>SP</UFCons></comb>", "<indEscala>", ""},
        {"venda de combustivel, ANP sem descricao, escala nao relevante", 5102, 5656, "620501001", "N", "0600700",
         "<CEST>0600700</CEST><indEscala>N</indEscala><CNPJFab>11444777000161</CNPJFab>", "", ""},
        {"escala relevante", 5102, 5102, "", "S", "0600500",
         "<NCM>09012100</NCM><CEST>0600500</CEST><indEscala>S</indEscala><CFOP>", "<comb>", ""},
        {"escala sem CEST", 5102, 5102, "", "S", "", "", "<indEscala>", ""},
        {"sem combustivel", 5102, 5102, "", "", "", "", "<comb>", ""},
        {"combustivel sem ANP", 5656, 5102, "", "", "", "", "", "Código ANP do combustível não configurado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = vendaCom({{Money(2), Money(5), {}}}, Money(10));
        const auto texto = [](const char* t) { return *t ? db::Value(QString::fromLatin1(t)) : db::Value(); };
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = :I, CEST = :CEST WHERE CODIGO = :V"),
                     {{QStringLiteral("I"), c.cfopItem}, {QStringLiteral("CEST"), texto(c.cest)}, {QStringLiteral("V"), v}});
        conn.execute(QStringLiteral("UPDATE VENDAS SET CFOP = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), c.cfopVenda}, {QStringLiteral("V"), v}});
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ID_ANP = :A, INDESCALA = :E, FORNECEDOR = :F WHERE CODIGO = "
                                    "(SELECT ID_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V)"),
                     {{QStringLiteral("A"), texto(c.anp)},
                      {QStringLiteral("E"), texto(c.escala)},
                      {QStringLiteral("F"), fabricante},
                      {QStringLiteral("V"), v}});
        TNFCeVenda nfce(conn, v);
        if (*c.recusa) {
            EXPECT_TRUE(nfce.Verificar().contains(QString::fromUtf8(c.recusa))) << nfce.Verificar().toStdString();
            EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
            continue;
        }
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(v, false, Agora);
        try {
            const QByteArray xml = assinar(doc).xml;
            if (*c.trecho) {
                EXPECT_TRUE(xml.contains(c.trecho)) << xml.constData();
            }
            if (*c.ausente) {
                EXPECT_FALSE(xml.contains(c.ausente)) << xml.constData();
            }
            if (QByteArray(c.nome).contains("sem descricao")) {
                EXPECT_TRUE(xml.contains("<comb><cProdANP>620501001</cProdANP><descANP>CAFE TORRADO 1</descANP>"
                                         "<UFCons>SP</UFCons></comb>"))
                    << xml.constData();
            }
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        }
    }
}

// Totals, payments and recipient of a mixed sale: a weighed item, a discount, an invalid
// GTIN; cash with change and PIX. The note's value is the items' sum and what was paid less
// the change; no exit date; the recipient only with a document.
TEST_F(NFCeVendaTest, TotalsPaymentsAndRecipient)
{
    // 0.333 x 12.99 = 4.33; 2 x 19.90 - 1.00 = 38.80; 1 x 5.00 (valid GTIN)   total 48.13
    const std::vector<Linha> itens = {{m("0.333"), m("12.99"), {}, 0, 102, QStringLiteral("7891234567890")},
                                      {Money(2), m("19.90"), Money(1), 60},
                                      {Money(1), Money(5), {}, 40, 102, QStringLiteral("7891000315507")}};
    struct Caso {
        Money dinheiro, troco, pix; // VALORDINHEIRO is the cash kept, the change already taken off
        QString documento;
        const char* dest;
    };
    const Caso casos[] = {
        {m("38.13"), m("1.87"), m("10.00"), {}, ""},
        {m("48.13"), {}, {}, QStringLiteral("123.456.789-09"), "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>"},
        {{},
         {},
         m("48.13"),
         QStringLiteral("11.222.333/0001-81"),
         "<dest><CNPJ>11222333000181</CNPJ><indIEDest>9</indIEDest></dest>"},
        {m("48.13"),
         {},
         {},
         QStringLiteral("12.ABC.345/01DE-35"),
         "<dest><CNPJ>12ABC34501DE35</CNPJ><indIEDest>9</indIEDest></dest>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dest);
        const int v = vendaCom(itens, c.dinheiro, c.troco, c.pix, c.documento);
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(v, false, Agora);
        const SignedDocument s = assinar(doc);
        EXPECT_FALSE(s.xml.contains("dhSaiEnt"));
        if (*c.dest)
            EXPECT_TRUE(s.xml.contains(c.dest)) << s.xml.constData();
        else
            EXPECT_FALSE(s.xml.contains("<dest>"));
        const InfNFe& inf = doc.infNFe;
        EXPECT_EQ(inf.det[0].prod.cEAN, QStringLiteral("SEM GTIN"));
        EXPECT_EQ(inf.det[2].prod.cEAN, QStringLiteral("7891000315507"));
        EXPECT_EQ(inf.det[0].prod.vProd.toMoney(), m("4.33"));
        EXPECT_EQ(inf.det[1].prod.vDesc.toMoney(), Money(1));
        const IcmsTot& t = inf.total.ICMSTot;
        EXPECT_EQ(t.vProd.toMoney(), m("49.13"));
        EXPECT_EQ(t.vDesc.toMoney(), Money(1));
        EXPECT_EQ(t.vNF.toMoney(), m("48.13"));
        EXPECT_EQ(t.vTotTrib.toMoney(), m("9.99"));
        Money pago;
        for (const DetPag& p : inf.pag.detPag) pago += p.vPag.toMoney();
        const Money troco = inf.pag.vTroco.isNull() ? Money() : inf.pag.vTroco.toMoney();
        EXPECT_EQ(pago - troco, t.vNF.toMoney());
        if (c.troco > Money(0)) {
            ASSERT_EQ(inf.pag.detPag.size(), 2u);
            EXPECT_EQ(inf.pag.detPag[0].tPag, QStringLiteral("01"));
            EXPECT_EQ(inf.pag.detPag[0].vPag.toMoney(), m("40.00")); // handed over: 38.13 + 1.87 change
            EXPECT_EQ(inf.pag.detPag[1].tPag, QStringLiteral("20"));
            EXPECT_EQ(troco, m("1.87"));
        }
    }
}

// Cards, store credit and cheques come from the rows the payment window wrote: one card entry
// per authorisation with its brand, however many instalments; store credit and cheque as the
// sums of their instalments; a settled card row of an earlier attempt is not paid again.
TEST_F(NFCeVendaTest, CardsStoreCreditAndCheque)
{
    const int v = vendaCom({{Money(1), Money(150), {}}}, Money(0));
    for (const char* parcela : {"33.33", "33.33", "33.34"})
        conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR, CARTAO_NSU, CARTAO_BANDEIRA, "
                                    "CARTAO_CNPJ) VALUES (1, :V, 'CARTAO CREDITO', :P, '123', 1, '01.027.058/0001-91')"),
                     {{QStringLiteral("V"), v}, {QStringLiteral("P"), m(parcela)}});
    conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR, CARTAO_NSU, QUITADO) "
                                "VALUES (1, :V, 'CARTAO DEBITO', 99, '999', 'SIM')"),
                 {{QStringLiteral("V"), v}});
    for (const auto& [especie, valor] : {std::pair{"CREDITOLOJA", "15.00"}, {"CREDITOLOJA", "15.00"}, {"CHEQUE", "20.00"}})
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR) VALUES (1, :V, :E, :X)"),
                     {{QStringLiteral("V"), v}, {QStringLiteral("E"), especie}, {QStringLiteral("X"), m(valor)}});

    TNFCeVenda nfce(conn, v);
    ASSERT_EQ(nfce.Verificar(), QString());
    NFe doc = nfce.GerarNFCe(v, false, Agora);
    EXPECT_NO_THROW(assinar(doc));
    struct Esperado {
        const char* tPag;
        const char* indPag;
        const char* valor;
    };
    // The card in three instalments is a payment in terms.
    const Esperado esperados[] = {{"05", "1", "30.00"}, {"02", "1", "20.00"}, {"03", "1", "100.00"}};
    const auto& pags = doc.infNFe.pag.detPag;
    ASSERT_EQ(pags.size(), std::size(esperados));
    for (size_t i = 0; i < pags.size(); ++i) {
        EXPECT_EQ(pags[i].tPag, QString::fromLatin1(esperados[i].tPag));
        EXPECT_EQ(pags[i].indPag, QString::fromLatin1(esperados[i].indPag));
        EXPECT_EQ(pags[i].vPag.toMoney(), m(esperados[i].valor));
    }
    ASSERT_TRUE(pags[2].card);
    EXPECT_EQ(pags[2].card->tpIntegra, QStringLiteral("2"));
    EXPECT_EQ(pags[2].card->CNPJ, QStringLiteral("01027058000191"));
    EXPECT_EQ(pags[2].card->tBand, QStringLiteral("02")); // MasterCard
    EXPECT_EQ(pags[2].card->cAut, QStringLiteral("123"));
    EXPECT_TRUE(doc.infNFe.pag.vTroco.isNull());
}

namespace {

// One item of a sale with the tax reform's codes and rates; the counter's engine computes its
// values.
struct Reforma {
    const char* cst = "000";
    const char* classe = "000001";
    const char* aliqUf = "0.10";
    const char* aliqMun = "0";
    const char* aliqCbs = "0.90";
    const char* aliqIs = "0";
    const char* cstIs = "";
    const char* classeIs = "";
    int idCst = 0; // CAD_CST_IBS_CBS row with its reductions
};

} // namespace

class NFCeReformaTest : public NFCeVendaTest {
protected:
    // A sale of one item of 100,00 with these codes and rates, computed by the engine.
    int vendaReforma(const Reforma& r, Money pago = Money(100))
    {
        const int v = vendaCom({{Money(1), Money(100), {}}}, pago);
        auto texto = [](const char* t) { return *t ? db::Value(QString::fromLatin1(t)) : db::Value(); };
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CST_IBS_CBS = :CST, CCLASS_TRIB = :CL, ALIQ_IBS_UF = :AU, "
                                    "ALIQ_IBS_MUN = :AM, ALIQ_CBS = :AC, ALIQ_IS = :AI, CST_IS = :CI, CCLASS_TRIB_IS = :CLI, "
                                    "ID_CST_IBS_CBS = :ID WHERE CODIGO = :V"),
                     {{QStringLiteral("CST"), texto(r.cst)},
                      {QStringLiteral("CL"), texto(r.classe)},
                      {QStringLiteral("AU"), m(r.aliqUf)},
                      {QStringLiteral("AM"), m(r.aliqMun)},
                      {QStringLiteral("AC"), m(r.aliqCbs)},
                      {QStringLiteral("AI"), m(r.aliqIs)},
                      {QStringLiteral("CI"), texto(r.cstIs)},
                      {QStringLiteral("CLI"), texto(r.classeIs)},
                      {QStringLiteral("ID"), r.idCst > 0 ? db::Value(r.idCst) : db::Value()},
                      {QStringLiteral("V"), v}});
        modulo->CalcularImpostoItem(v, 1);
        return v;
    }
    // A CST row of the table with its reductions of the IBS and CBS rates.
    int cstComReducao(const char* cst, const char* predIbs, const char* predCbs)
    {
        const int id = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM CAD_CST_IBS_CBS")).toInt();
        conn.execute(QStringLiteral("INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, CCLASSTRIB, PRED_IBS, PRED_CBS) "
                                    "VALUES (:ID, :C, 'REDUCAO', '999999', :PI, :PC)"),
                     {{QStringLiteral("ID"), id},
                      {QStringLiteral("C"), QString::fromLatin1(cst)},
                      {QStringLiteral("PI"), m(predIbs)},
                      {QStringLiteral("PC"), m(predCbs)}});
        return id;
    }
    Money item(int v, const char* col)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V").arg(QLatin1String(col)),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    }
};

// With the tax reform on, each item carries its IBS/CBS group on its whole base, the
// reductions of its CST row lowering the rates (gRed), each value the base at its effective
// rate to the centavo, and the note the totals: its IS and IBSCBSTot the items' sums, vNFTot
// the note plus IBS, CBS and IS. The stored columns are the document's figures (the whole base,
// each tax at its effective rate). With the reform off nothing of it is written. Every
// document passes the schema.
TEST_F(NFCeReformaTest, GroupsAndTotals)
{
    const int reducao = cstComReducao("200", "60", "40");
    struct Caso {
        const char* nome;
        bool ligada;
        Reforma r;
        const char* trecho; // part of the signed XML
        const char* vIBS;
        const char* vCBS;
        const char* vIS;
        const char* vNFTot; // "" when not written
        const char* base; // VLR_BASE_IBS_CBS stored
        const char* vUf; // VLR_IBS_UF stored
    };
    const Caso casos[] = {
        {"integral",
         true,
         {},
         "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>100.00</vBC>",
         "0.10",
         "0.90",
         "",
         "101.00",
         "100",
         "0.10"},
        // 100.00 whole at 0.10 % IBS (60 % off: 0.04 %) and 0.90 % CBS (40 % off: 0.54 %); the
        // engine stores the same: the whole base and 0.04 on it
        {"reduzida",
         true,
         {"200", "200003", "0.10", "0", "0.90", "0", "", "", reducao},
         "<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.10</pIBSUF><gRed><pRedAliq>60.00</pRedAliq>"
         "<pAliqEfet>0.04</pAliqEfet></gRed><vIBSUF>0.04</vIBSUF>",
         "0.04",
         "0.54",
         "",
         "100.58",
         "100",
         "0.04"},
        // IS of 10 % on 100.00
        {"seletivo",
         true,
         {"000", "000001", "0.10", "0.05", "0.90", "10", "000", "000001"},
         "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>100.00</vBCIS>",
         "0.15",
         "0.90",
         "10.00",
         "111.05",
         "100",
         "0.10"},
        {"desligada", false, {}, "", "", "", "", "", "0", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = :G"),
                {{QStringLiteral("G"), c.ligada ? QStringLiteral("SIM") : QStringLiteral("NAO")}});
        const int v = vendaReforma(c.r);
        EXPECT_EQ(item(v, "VLR_BASE_IBS_CBS"), m(c.base));
        EXPECT_EQ(item(v, "VLR_IBS_UF"), m(c.vUf));
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(v, false, Agora);
        SignedDocument s;
        try {
            s = assinar(doc);
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
            continue;
        }
        EXPECT_TRUE(totalsFindings(doc).isEmpty()) << totalsFindings(doc).join(u'\n').toStdString();
        const Total& t = doc.infNFe.total;
        EXPECT_EQ(t.ICMSTot.vNF.toMoney(), Money(100));
        if (!c.ligada) {
            EXPECT_FALSE(s.xml.contains("IBSCBS")) << s.xml.constData();
            EXPECT_FALSE(t.IBSCBSTot);
            EXPECT_TRUE(t.vNFTot.isNull());
            continue;
        }
        EXPECT_TRUE(s.xml.contains(c.trecho)) << s.xml.constData();
        // each value is the base at its rate (effective, when reduced), to the centavo
        const GIbsCbs& g = *doc.infNFe.det[0].imposto.IBSCBS->gIBSCBS;
        const Money efetiva = g.gIBSUF.gRed ? g.gIBSUF.gRed->pAliqEfet.toMoney() : g.gIBSUF.pIBSUF.toMoney();
        EXPECT_EQ(g.gIBSUF.vIBSUF.toMoney(), g.vBC.toMoney().percent(efetiva, 2));
        ASSERT_TRUE(t.IBSCBSTot && t.IBSCBSTot->gIBS && t.IBSCBSTot->gCBS);
        EXPECT_EQ(t.IBSCBSTot->vBCIBSCBS.toMoney(), Money(100));
        EXPECT_EQ(t.IBSCBSTot->gIBS->vIBS.toMoney(), m(c.vIBS));
        EXPECT_EQ(t.IBSCBSTot->gIBS->gIBSUF.vIBSUF.toMoney() + t.IBSCBSTot->gIBS->gIBSMun.vIBSMun.toMoney(), m(c.vIBS));
        EXPECT_EQ(t.IBSCBSTot->gCBS->vCBS.toMoney(), m(c.vCBS));
        if (*c.vIS) {
            ASSERT_TRUE(t.ISTot);
            EXPECT_EQ(t.ISTot->vIS.toMoney(), m(c.vIS));
        } else {
            EXPECT_FALSE(t.ISTot);
        }
        EXPECT_EQ(t.vNFTot.toMoney(), m(c.vNFTot));
    }
}

// The document carries the IBS/CBS values the sale's item was valued with, whatever the table's
// reductions say when it is issued (a sale left pending, restored the next day): each with the
// reduction that gives it, and the totals the sale's.
TEST_F(NFCeReformaTest, TheDocumentKeepsTheValuesTheItemWasValuedWith)
{
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const int reducao = cstComReducao("200", "60", "40");
    const int v = vendaReforma({"200", "200003", "0.10", "0", "0.90", "0", "", "", reducao});
    ASSERT_EQ(item(v, "VLR_IBS_UF"), m("0.04"));
    ASSERT_EQ(item(v, "VLR_CBS"), m("0.54"));
    conn.execute(QStringLiteral("UPDATE CAD_CST_IBS_CBS SET PRED_IBS = 0, PRED_CBS = 10 WHERE ID = :ID"),
                 {{QStringLiteral("ID"), reducao}});
    TNFCeVenda nfce(conn, v);
    ASSERT_EQ(nfce.Verificar(), QString());
    NFe doc = nfce.GerarNFCe(v, false, Agora);
    SignedDocument s;
    try {
        s = assinar(doc);
    } catch (const SchemaValidationError& e) {
        FAIL() << e.alerts().join(u'\n').toStdString();
    }
    EXPECT_TRUE(s.xml.contains("<gIBSUF><pIBSUF>0.10</pIBSUF><gRed><pRedAliq>60.00</pRedAliq><pAliqEfet>0.04</pAliqEfet>"
                               "</gRed><vIBSUF>0.04</vIBSUF></gIBSUF>"))
        << s.xml.constData();
    EXPECT_TRUE(s.xml.contains("<gCBS><pCBS>0.90</pCBS><gRed><pRedAliq>40.00</pRedAliq><pAliqEfet>0.54</pAliqEfet></gRed>"
                               "<vCBS>0.54</vCBS></gCBS>"))
        << s.xml.constData();
    EXPECT_TRUE(totalsFindings(doc).isEmpty()) << totalsFindings(doc).join(u'\n').toStdString();
    ASSERT_TRUE(doc.infNFe.total.IBSCBSTot);
    EXPECT_EQ(doc.infNFe.total.IBSCBSTot->gCBS->vCBS.toMoney(), m("0.54"));
}

// The reform's configuration faults stop the sale before it is numbered, naming the item.
TEST_F(NFCeReformaTest, RefusesMisconfiguredItemsBeforeNumbering)
{
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const QString item = QStringLiteral("Item 1 - Produto: CAFE TORRADO 1\r\n\r\n");
    struct Caso {
        Reforma r;
        const char* mensagem;
    };
    Reforma semCst, semClasse, cstInvalido, cstDesconhecido, isSemCst, isSemClasse, isInvalido;
    semCst.cst = "";
    semClasse.classe = "";
    cstInvalido.cst = "1";
    cstDesconhecido.cst = "999";
    for (Reforma* r : {&isSemCst, &isSemClasse, &isInvalido}) {
        r->aliqIs = "10";
        r->cstIs = "000";
        r->classeIs = "000001";
    }
    isSemCst.cstIs = "";
    isSemClasse.classeIs = "";
    isInvalido.cstIs = "AB";
    const Caso casos[] = {
        {semCst, "CST IBS/CBS não configurado!\r\nConfigure o CST IBS/CBS no cadastro do produto antes de emitir a NFe."},
        {semClasse, "Classificação Tributária (cClassTrib) não configurada!\r\n"
                    "Configure no cadastro do produto antes de emitir a NFe."},
        {cstInvalido, "CST IBS/CBS inválido: \"1\"\r\nCorrija no cadastro do produto antes de emitir a NFe.\r\n\r\nErro: "},
        {cstDesconhecido, "CST IBS/CBS inválido: \"999\"\r\n"},
        {isSemCst, "CST IS (Imposto Seletivo) não configurado!\r\nConfigure no cadastro do produto antes de emitir a NFe."},
        {isSemClasse, "Classificação Tributária IS não configurada!\r\n"
                      "Configure no cadastro do produto antes de emitir a NFe."},
        {isInvalido, "CST IS inválido: \"AB\"\r\nCorrija no cadastro do produto antes de emitir a NFe.\r\n\r\nErro: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        const int v = vendaReforma(c.r);
        TNFCeVenda nfce(conn, v);
        const QString erro = nfce.Verificar();
        EXPECT_TRUE(erro.startsWith(item + QString::fromUtf8(c.mensagem))) << erro.toStdString();
        EXPECT_THROW(nfce.GerarNFCe(7, false, Agora), std::runtime_error);
        EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
    }
    // An item without any IBS/CBS rate needs none of it.
    Reforma nenhuma;
    nenhuma.cst = "";
    nenhuma.classe = "";
    nenhuma.aliqUf = nenhuma.aliqCbs = "0";
    EXPECT_EQ(TNFCeVenda(conn, vendaReforma(nenhuma)).Verificar(), QString());
}

// Retained ST of a CST 60 item outside the Simples Nacional comes from the product's latest
// purchase, per unit times the quantity sold; without a purchase, or under the Simples
// Nacional, no retained values are written. The accountant may download the XML.
TEST_F(NFCeVendaTest, RetainedStAndAccountant)
{
    const int contador = conn.scalar(QStringLiteral("INSERT INTO CONTADOR (NOME, CNPJ) VALUES ('CONTABIL', "
                                                    "'12.345.678/0001-95') RETURNING CODIGO"))
                             .toInt();
    empresa(QStringLiteral("FK_CONTADOR = :C"), {{QStringLiteral("C"), contador}});
    struct Caso {
        int regime;
        bool comCompra;
        const char* trecho; // "" when no retained values
    };
    // Latest purchase: 10 units with the ST retained before (base 130.00, value 23.40, the
    // substitute's own ICMS 18.00); 2 sold.
    const Caso casos[] = {
        {3, true,
         "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>26.00</vBCSTRet><pST>18.00</pST>"
         "<vICMSSubstituto>3.60</vICMSSubstituto><vICMSSTRet>4.68</vICMSSTRet></ICMS60>"},
        {3, false, "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
        {1, true, "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>"},
    };
    // A purchase of `quantidade` units of the product with maker code `fabricante`.
    const auto comprar = [&](int produto, const QString& fabricante, const char* data, const char* base, int quantidade) {
        const QDate dia = QDate::fromString(QString::fromLatin1(data), Qt::ISODate);
        const int compra =
            conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, DATAENTRADA) VALUES (1, :D) RETURNING CODIGO"),
                        {{QStringLiteral("D"), dia}})
                .toInt();
        conn.execute(
            QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, DATAENTRADA, IDPRODUTO, PRODUTO, QUANTIDADE, "
                           "VBCSTRET, VICMSSTRET, VICMSSUBSTITUTO, PST) VALUES (:C, :D, :P, :F, :Q, :B, 23.40, 18.00, 18)"),
            {{QStringLiteral("C"), compra},
             {QStringLiteral("D"), dia},
             {QStringLiteral("P"), produto},
             {QStringLiteral("F"), fabricante},
             {QStringLiteral("Q"), quantidade},
             {QStringLiteral("B"), m(base)}});
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.trecho);
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.regime}});
        const int v = vendaCom({{Money(2), Money(10), {}, 60, 500}}, Money(20));
        const QString fabricante = QStringLiteral("FAB-%1").arg(++n);
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET CODIGO_FABRICANTE = :F WHERE CODIGO = "
                                    "(SELECT ID_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V)"),
                     {{QStringLiteral("F"), fabricante}, {QStringLiteral("V"), v}});
        if (c.comCompra) {
            const int produto =
                conn.scalar(QStringLiteral("SELECT ID_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                    .toInt();
            // an older purchase with other values, then the latest one
            comprar(produto, fabricante, "2026-01-10", "999.00", 10);
            comprar(produto, fabricante, "2026-06-10", "130.00", 10);
        }
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(v, false, Agora);
        try {
            const SignedDocument s = assinar(doc);
            EXPECT_TRUE(s.xml.contains(c.trecho)) << s.xml.constData();
            EXPECT_TRUE(s.xml.contains("<autXML><CNPJ>12345678000195</CNPJ></autXML>"));
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        }
    }

    // Two CST 60 items of two maker codes, each with its own latest purchase (10 and 5 units).
    empresa(QStringLiteral("REGIME_TRIB = 3"));
    const int v = vendaCom({{Money(2), Money(10), {}, 60, 500}, {Money(2), Money(10), {}, 60, 500}}, Money(40));
    for (const auto& [item, quantidade] : {std::pair{1, 10}, {2, 5}}) {
        const QString fabricante = QStringLiteral("FAB-ITEM-%1").arg(item);
        const int produto = conn.scalar(QStringLiteral("SELECT ID_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I"),
                                        {{QStringLiteral("V"), v}, {QStringLiteral("I"), item}})
                                .toInt();
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET CODIGO_FABRICANTE = :F WHERE CODIGO = :P"),
                     {{QStringLiteral("F"), fabricante}, {QStringLiteral("P"), produto}});
        comprar(produto, fabricante, "2026-06-10", "130.00", quantidade);
    }
    TNFCeVenda nfce(conn, v);
    ASSERT_EQ(nfce.Verificar(), QString());
    NFe doc = nfce.GerarNFCe(v, false, Agora);
    const QByteArray xml = assinar(doc).xml;
    EXPECT_TRUE(xml.contains("<vBCSTRet>26.00</vBCSTRet><pST>18.00</pST><vICMSSubstituto>3.60</vICMSSubstituto>"
                             "<vICMSSTRet>4.68</vICMSSTRet>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("<vBCSTRet>52.00</vBCSTRet><pST>18.00</pST><vICMSSubstituto>7.20</vICMSSubstituto>"
                             "<vICMSSTRet>9.36</vICMSSTRet>"))
        << xml.constData();
}

// A purchase whose note its issuer cancelled (COMPRAS.NFE_CANCELADA) is no purchase: a later
// sale of a CST 60 item states the retained ST of the purchase before it, or none when the
// product has no other.
TEST_F(NFCeVendaTest, ACancelledPurchaseGivesNoRetainedSt)
{
    empresa(QStringLiteral("REGIME_TRIB = 3"));
    // A purchase of 10 units with the ST retained before (base, value, the substitute's own
    // ICMS, for the whole line), cancelled by its issuer or not.
    const auto comprar = [&](int produto, const char* data, const char* base, const char* st, const char* proprio,
                             bool cancelada) {
        const QDate dia = QDate::fromString(QString::fromLatin1(data), Qt::ISODate);
        const int compra = conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, DATAENTRADA, NFE_CANCELADA) "
                                                      "VALUES (1, :D, :C) RETURNING CODIGO"),
                                       {{QStringLiteral("D"), dia},
                                        {QStringLiteral("C"), cancelada ? QStringLiteral("SIM") : QStringLiteral("NAO")}})
                               .toInt();
        conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, DATAENTRADA, IDPRODUTO, QUANTIDADE, VBCSTRET, "
                                    "VICMSSTRET, VICMSSUBSTITUTO, PST) VALUES (:C, :D, :P, 10, :B, :S, :I, 18)"),
                     {{QStringLiteral("C"), compra},
                      {QStringLiteral("D"), dia},
                      {QStringLiteral("P"), produto},
                      {QStringLiteral("B"), m(base)},
                      {QStringLiteral("S"), m(st)},
                      {QStringLiteral("I"), m(proprio)}});
    };
    const struct {
        const char* nome;
        bool anterior; // an earlier purchase that stands
        const char* trecho;
    } casos[] = {
        {"the latest purchase cancelled, an earlier one standing", true,
         "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>26.00</vBCSTRet><pST>18.00</pST>"
         "<vICMSSubstituto>3.60</vICMSSubstituto><vICMSSTRet>4.68</vICMSSTRet></ICMS60>"},
        {"the only purchase cancelled", false, "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = vendaCom({{Money(2), Money(10), {}, 60, 500}}, Money(20));
        const int produto =
            conn.scalar(QStringLiteral("SELECT ID_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                .toInt();
        if (c.anterior) comprar(produto, "2026-06-10", "130.00", "23.40", "18.00", false);
        // The latest, of a note the supplier cancelled afterwards: 2 of 10 units would state
        // 200.00 of base and 90.00 of ST.
        comprar(produto, "2026-11-10", "1000.00", "450.00", "100.00", true);
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(v, false, Agora);
        const QByteArray xml = assinar(doc).xml;
        EXPECT_TRUE(xml.contains(c.trecho)) << xml.constData();
        EXPECT_FALSE(xml.contains("<vBCSTRet>200.00</vBCSTRet>")) << xml.constData();
        EXPECT_FALSE(xml.contains("<vICMSSTRet>90.00</vICMSSTRet>")) << xml.constData();
    }
}
