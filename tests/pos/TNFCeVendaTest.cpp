// The NFC-e of a sale: every ICMS CST and CSOSN a product may carry becomes a document the
// schema accepts (signed, with its QR code), or the sale is refused before it is numbered;
// the access key survives a rebuild of the same number; the totals, payments and recipient.
#include "ModuloPDVTeste.h"

#include "TestPki.h"
#include "platform/fiscal/Certificate.h"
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

Money m(const char* text) { return Money::parse(QString::fromLatin1(text), true); }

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

    // A sale of these items, with their taxes as the counter stores them (ICMS 18 % on the
    // whole value, ST 20 % on a base 30 % higher, PIS 1.65 %, COFINS 7.6 %), paid as given.
    int vendaCom(const std::vector<Linha>& linhas, Money dinheiro, Money troco = {}, Money pix = {},
                 const QString& documento = {})
    {
        const int v = venda();
        int n = 0;
        for (const Linha& l : linhas) {
            ++n;
            db::Params extras{{QStringLiteral("ID_CST_ICMS"), l.cst}, {QStringLiteral("ID_CSOSN_ICMS"), l.csosn},
                              {QStringLiteral("REDBC_ICMS"), Money(10)}};
            if (!l.barras.isEmpty()) extras.push_back({QStringLiteral("CODIGO_BARRA"), l.barras});
            const int p = produto(QStringLiteral("R%1-%2").arg(v).arg(n), extras);
            const Money bruto = (l.quantidade * l.unitario).rounded(2);
            const Money base = bruto - l.desconto;
            conn.execute(
                QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, DESCRICAO, NCM, UND, CFOP, "
                               "QUANTIDADE, VLR_UNIT, VLR_BRUTO, VLR_DESCONTO, VLR_TOTAL, ICMS, BASE_ICMS, VLR_ICMS, "
                               "ICMS_ST, BICMS_ST, VLR_ICMS_ST, PPIS, BASE_PIS_ICMS, VPIS, PCOFINS, BASE_COFINS_ICMS, "
                               "VCOFINS, IDCSTPIS, IDCSTCOFINS, IN_VL_FEDERAL, IN_VL_ESTADUAL) "
                               "VALUES (:V, :N, 1, :P, :D, '09012100', 'UN', 5102, :Q, :U, :B, :DESC, :T, 18, :T, :ICMS, "
                               "20, :BST, :VST, 1.65, :T, :PIS, 7.6, :T, :COF, :CP, :CP, 1.11, 2.22)"),
                {{QStringLiteral("V"), v}, {QStringLiteral("N"), n}, {QStringLiteral("P"), p},
                 {QStringLiteral("D"), QStringLiteral("CAFE TORRADO %1").arg(n)}, {QStringLiteral("Q"), l.quantidade},
                 {QStringLiteral("U"), l.unitario}, {QStringLiteral("B"), bruto}, {QStringLiteral("DESC"), l.desconto},
                 {QStringLiteral("T"), base}, {QStringLiteral("ICMS"), base.percent(Money(18), 2)},
                 {QStringLiteral("BST"), base.percent(Money(130), 2)},
                 {QStringLiteral("VST"), base.percent(Money(130), 2).percent(Money(20), 2)},
                 {QStringLiteral("PIS"), base.percent(m("1.65"), 2)}, {QStringLiteral("COF"), base.percent(m("7.6"), 2)},
                 {QStringLiteral("CP"), l.cstPis}});
        }
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALORDINHEIRO = :D, TROCO = :T, VLR_PIX = :X, "
                                    "CLIENTE_CPFCNPJ = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("D"), dinheiro}, {QStringLiteral("T"), troco}, {QStringLiteral("X"), pix},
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
        return conn.scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(c)),
                           {{QStringLiteral("V"), v}})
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
    const Caso casos[] = {
        {3, 0, "ICMS00", "1.80", "0.00"},    {3, 10, "ICMS10", "1.80", "2.60"}, {3, 20, "ICMS20", "1.80", "0.00"},
        {3, 30, "ICMS30", "0.00", "2.60"},   {3, 40, "ICMS40", "0.00", "0.00"}, {3, 41, "ICMS40", "0.00", "0.00"},
        {3, 50, "ICMS40", "0.00", "0.00"},   {3, 51, "ICMS51", "1.80", "0.00"}, {3, 60, "ICMS60", "0.00", "0.00"},
        {3, 70, "ICMS70", "1.80", "2.60"},   {3, 90, "ICMS90", "1.80", "0.00"}, {1, 101, "ICMSSN101", "0.00", "0.00"},
        {1, 102, "ICMSSN102", "0.00", "0.00"}, {1, 103, "ICMSSN102", "0.00", "0.00"},
        {1, 201, "ICMSSN201", "0.00", "2.60"}, {1, 202, "ICMSSN202", "0.00", "2.60"},
        {1, 203, "ICMSSN202", "0.00", "2.60"}, {1, 300, "ICMSSN102", "0.00", "0.00"},
        {1, 400, "ICMSSN102", "0.00", "0.00"}, {1, 500, "ICMSSN500", "0.00", "0.00"},
        {1, 900, "ICMSSN900", "0.00", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        empresa(QStringLiteral("REGIME_TRIB = :R"), {{QStringLiteral("R"), c.regime}});
        Linha l{Money(1), Money(10), {}};
        if (c.regime == 1)
            l.csosn = c.codigo;
        else
            l.cst = c.codigo;
        const int v = vendaCom({l}, Money(10));
        TNFCeVenda nfce(conn, v);
        ASSERT_EQ(nfce.Verificar(), QString());
        NFe doc = nfce.GerarNFCe(100 + c.codigo, false, Agora);
        try {
            const SignedDocument s = assinar(doc);
            EXPECT_TRUE(s.xml.contains("<" + QByteArray(c.grupo) + "><orig>0</orig>")) << s.xml.constData();
        } catch (const SchemaValidationError& e) {
            ADD_FAILURE() << e.alerts().join(u'\n').toStdString();
        }
        const Icms& icms = *doc.infNFe.det[0].imposto.ICMS;
        EXPECT_EQ(c.regime == 1 ? icms.CSOSN : icms.CST,
                  c.regime == 1 ? QString::number(c.codigo) : QStringLiteral("%1").arg(c.codigo, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vICMS.toMoney(), m(c.vICMS));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vST.toMoney(), m(c.vST));
        EXPECT_EQ(doc.infNFe.total.ICMSTot.vNF.toMoney(), Money(10));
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
        {3, {Money(1), Money(10), {}, db::Value()}, Money(10), "Item 1 - Produto: CAFE TORRADO 1\r\n\r\nCST do ICMS não configurado!"},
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
        {{}, {}, m("48.13"), QStringLiteral("11.222.333/0001-81"),
         "<dest><CNPJ>11222333000181</CNPJ><indIEDest>9</indIEDest></dest>"},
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
    const Esperado esperados[] = {{"05", "1", "30.00"}, {"02", "1", "20.00"}, {"03", "0", "100.00"}};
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
