// The sale data module: the taxes of a stored item, the engine, mail and device settings, and
// the open sale of a terminal and user.
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "domain/TCriptografia.h"
#include "domain/TErrosDominio.h"
#include "foundation/TInfFile.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <map>

using namespace zorv::test;
using zorv::Money;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

class ImpostoItemVendaTest : public ModuloPDVTest {
protected:
    // An item of the sale as the counter inserts it: one unit at 100,00 of a CST 20 product
    // (40 % base reduction, ICMS 18 %, IPI 5 %, PIS 1,65 % and COFINS 7,6 % on CST 01).
    void item(int v, int n, int cstPIS = 1)
    {
        const int p = produto(QStringLiteral("P%1").arg(n),
                              {{QStringLiteral("ID_CST_ICMS"), 20}, {QStringLiteral("REDBC_ICMS"), Money(40)}});
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, QUANTIDADE, VLR_UNIT, "
                           "VLR_BRUTO, VLR_TOTAL, ICMS, IPI, PPIS, PCOFINS, IDCSTPIS, IDCSTCOFINS) "
                           "VALUES (:V, :N, 1, :P, 1, 100, 100, 100, 18, 5, 1.65, 7.6, :PIS, 1)"),
            {{QStringLiteral("V"), v}, {QStringLiteral("N"), n}, {QStringLiteral("P"), p}, {QStringLiteral("PIS"), cstPIS}});
    }
    Money coluna(int v, int n, const char* c)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :N").arg(QLatin1String(c)),
                    {{QStringLiteral("V"), v}, {QStringLiteral("N"), n}})
            .toMoney();
    }
    void confereCST20(int v, int n)
    {
        EXPECT_EQ(coluna(v, n, "BASE_ICMS"), m("60"));
        EXPECT_EQ(coluna(v, n, "VLR_ICMS"), m("10,8"));
        // PIS and COFINS on the item's value less its ICMS, the IPI on the item's value: the
        // reduced ICMS base does not reduce them
        EXPECT_EQ(coluna(v, n, "BASE_PIS_ICMS"), m("89,2"));
        EXPECT_EQ(coluna(v, n, "VPIS"), m("1,47"));
        EXPECT_EQ(coluna(v, n, "BASE_COFINS_ICMS"), m("89,2"));
        EXPECT_EQ(coluna(v, n, "VCOFINS"), m("6,78"));
        EXPECT_EQ(coluna(v, n, "BASE_IPI"), m("100"));
        EXPECT_EQ(coluna(v, n, "VLR_IPI"), m("5"));
    }
};

// The stored item gets its taxes, whether or not the item list is open; an open list keeps
// the new values without being read again.
TEST_F(ImpostoItemVendaTest, StoresTheTaxesOfTheItem)
{
    const int v = venda();
    item(v, 1);
    item(v, 2);
    modulo->CalcularImpostoItem(v, 1);
    confereCST20(v, 1);
    EXPECT_EQ(coluna(v, 2, "BASE_ICMS"), Money()) << "only the item asked for";

    auto& lista = modulo->QryVendaItem;
    lista.bind(QStringLiteral("ID"), v).open();
    ASSERT_EQ(lista.recordCount(), 2);
    modulo->CalcularImpostoItem(v, 2);
    confereCST20(v, 2);
    ASSERT_TRUE(lista.locate(QStringLiteral("ITEM"), zorv::db::Value(2)));
    EXPECT_EQ(lista.value(QStringLiteral("VLR_ICMS")).toMoney(), m("10,8"));
    EXPECT_EQ(lista.state(), zorv::db::Dataset::State::Browse);
    EXPECT_TRUE(mostradas().isEmpty());

    try {
        modulo->CalcularImpostoItem(v, 9);
        FAIL() << "no such item";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Item 9 não encontrado na venda %1").arg(v));
    }
}

// An edited item posted through the list is computed once, before it is written.
TEST_F(ImpostoItemVendaTest, EditedItemIsComputedAtItsPost)
{
    const int v = venda();
    item(v, 1);
    auto& lista = modulo->QryVendaItem;
    lista.bind(QStringLiteral("ID"), v).open();
    lista.edit();
    lista.setValue(QStringLiteral("QUANTIDADE"), Money(2));
    lista.post();
    // 2 x 100,00 reduced by 40 %: 120,00; 18 % = 21,60; IPI 5 % of 200,00 = 10,00
    EXPECT_EQ(coluna(v, 1, "BASE_ICMS"), m("120"));
    EXPECT_EQ(coluna(v, 1, "VLR_ICMS"), m("21,6"));
    EXPECT_EQ(coluna(v, 1, "VLR_IPI"), m("10"));
    EXPECT_EQ(coluna(v, 1, "QUANTIDADE"), Money(2));
}

// A PIS CST charged per unit: one complaint for the window to show (the item is computed
// once), no box from the module, PIS and COFINS 0, ICMS and IPI stored.
TEST_F(ImpostoItemVendaTest, PisCofinsErrorToldOnceAndTheRestStored)
{
    const int v = venda();
    item(v, 1, 3);
    const QString aviso = modulo->CalcularImpostoItem(v, 1);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_TRUE(aviso.contains(QStringLiteral("Erro ao calcular PIS/COFINS: CST com alíquota por UNIDADE requer "
                                              "implementação específica.")))
        << aviso.toStdString();
    EXPECT_EQ(coluna(v, 1, "VPIS"), Money());
    EXPECT_EQ(coluna(v, 1, "VCOFINS"), Money());
    EXPECT_EQ(coluna(v, 1, "VLR_ICMS"), m("10,8"));
    EXPECT_EQ(coluna(v, 1, "VLR_IPI"), m("5"));
}

// Under Simples Nacional the ICMS, PIS/COFINS and IPI are 0; the IBS/CBS are still computed.
TEST_F(ImpostoItemVendaTest, SimplesNacionalKeepsOnlyIbsCbs)
{
    empresa(QStringLiteral("REGIME_TRIB = 1, GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    const int v = venda();
    item(v, 1);
    const int classe = conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034'")).toInt();
    conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET ID_CST_IBS_CBS = :C, ALIQ_CBS = 0.9, ALIQ_IBS_UF = 0.1 "
                                "WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), classe}, {QStringLiteral("V"), v}});
    modulo->CalcularImpostoItem(v, 1);
    for (const char* c :
         {"ICMS", "BASE_ICMS", "VLR_ICMS", "BASE_PIS_ICMS", "VPIS", "BASE_COFINS_ICMS", "VCOFINS", "BASE_IPI", "VLR_IPI"})
        EXPECT_EQ(coluna(v, 1, c), Money()) << c;
    // The whole base, as the document states it; the class's 60 % reduction lowers each rate.
    EXPECT_EQ(coluna(v, 1, "VLR_BASE_IBS_CBS"), m("100"));
    EXPECT_EQ(coluna(v, 1, "VLR_CBS"), m("0,36"));
    EXPECT_EQ(coluna(v, 1, "VLR_IBS_UF"), m("0,04"));
}

TEST_F(ModuloPDVTest, EngineFromTheCompanyAndTerminal)
{
    QTemporaryDir dir;
    const QString pfx = dir.filePath(QStringLiteral("empresa.pfx"));
    empresa(QStringLiteral("NFE_CERTIFICADO_LOCAL = :C, NFE_CERTIFICADO_SENHA = :S, NFCE_IDCSC = '000001', "
                           "NFCE_CSC = 'ABCDEF', NFE_AMBIENTE = '0', NFE_SSL_TIPO = 'openssl', NFE_TSL_TIPO = 'LT_TLSV1_2'"),
            {{QStringLiteral("C"), pfx}, {QStringLiteral("S"), TCriptografia::Criptografar(QStringLiteral("s3nha"))}});
    conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET NFCE_QRCODE = 3 WHERE NOME = 'CAIXA01'"));
    recarregar();

    // On a fiscal terminal a missing certificate file is told (the window shows it), and the
    // set-up goes on.
    const QString aviso = modulo->SetCertificado();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_TRUE(aviso.contains(QStringLiteral("Certificado digital não encontrado"))) << aviso.toStdString();

    const TMotorNFCe& e = modulo->MotorNFCe;
    EXPECT_EQ(e.Modelo, 65);
    EXPECT_EQ(e.WebServices.model, 65);
    EXPECT_EQ(e.WebServices.environment, zorv::fiscal::ws::Environment::Production);
    EXPECT_EQ(e.WebServices.uf, QStringLiteral("SP"));
    EXPECT_EQ(e.WebServices.timeoutMs, 18000);
    EXPECT_EQ(e.WebServices.receiptWaitMs, 5000);
    EXPECT_EQ(e.WebServices.receiptIntervalMs, 3000);
    EXPECT_EQ(e.WebServices.receiptAttempts, 10);
    EXPECT_EQ(e.NFCe.qrVersion, zorv::fiscal::QrCodeVersion::V3);
    EXPECT_EQ(e.NFCe.cscId, QStringLiteral("000001"));
    EXPECT_EQ(e.NFCe.csc, QStringLiteral("ABCDEF"));
    EXPECT_EQ(e.CertificadoArquivo, pfx);
    EXPECT_EQ(e.CertificadoSenha, QByteArray("s3nha"));
    EXPECT_EQ(e.TipoSSL, TTipoSSL::OpenSSL);
    EXPECT_EQ(e.TipoTLS, TTipoTLS::LT_TLSv1_2);
    EXPECT_TRUE(e.PastaPDF.endsWith(QStringLiteral("NFCe/PDF"))) << e.PastaPDF.toStdString();
    EXPECT_FALSE(e.ExibirErroSchema);

    // Anything but "0" is homologation; an unknown SSL preset changes nothing.
    for (const char* ambiente : {"", "1", "2"}) {
        empresa(QStringLiteral("NFE_AMBIENTE = :A, NFE_CERTIFICADO_LOCAL = NULL"),
                {{QStringLiteral("A"), QString::fromLatin1(ambiente)}});
        modulo->SetCertificado();
        EXPECT_EQ(modulo->MotorNFCe.WebServices.environment, zorv::fiscal::ws::Environment::Homologation) << ambiente;
    }
    empresa(QStringLiteral("NFE_SSL_TIPO = 'XYZ', NFE_AMBIENTE = '0'"));
    EXPECT_THROW(modulo->SetCertificado(), zorv::Exception);
    EXPECT_EQ(modulo->MotorNFCe.WebServices.environment, zorv::fiscal::ws::Environment::Homologation);
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(ModuloPDVTest, MailScaleAndPrinterSettings)
{
    empresa(QStringLiteral("EMAIL_SMTPHOST = 'smtp.loja.com.br', EMAIL_SMTPPORTA = 587, EMAIL_USUARIO = 'nfe@loja.com.br', "
                           "EMAIL_SENHA = 'x', EMAIL_SSLTSL = 'SIM', EMAIL_NOME = 'Mercado Central'"));
    modulo->ConfigurarEmail();
    EXPECT_EQ(modulo->Email.Smtp.host, QStringLiteral("smtp.loja.com.br"));
    EXPECT_EQ(modulo->Email.Smtp.port, 587);
    EXPECT_EQ(modulo->Email.Remetente, QStringLiteral("nfe@loja.com.br"));
    EXPECT_EQ(modulo->Email.NomeRemetente, QStringLiteral("Mercado Central"));
    EXPECT_EQ(modulo->EmailTentativas, 3);

    TParametrosBalanca b;
    b.FBalancaModelo = QStringLiteral("balToledo");
    b.FBalancaPorta = QStringLiteral("COM2");
    b.FBalancaVelocidade = 9600;
    b.FBalancaMascara = QStringLiteral("2CCCC0PPPPPPDV");
    modulo->ConfigurarBalanca(b);
    EXPECT_TRUE(modulo->Balanca.configured());
    EXPECT_EQ(modulo->Balanca.settings().port, QStringLiteral("COM2"));
    EXPECT_EQ(modulo->MascaraBalanca, QStringLiteral("2CCCC0PPPPPPDV"));

    b.FBalancaPorta.clear();
    try {
        modulo->ConfigurarBalanca(b);
        FAIL();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Porta de conexão a balança não foi configurada!"));
    }
    b.FBalancaPorta = QStringLiteral("COM2");
    b.FBalancaVelocidade = 0;
    try {
        modulo->ConfigurarBalanca(b);
        FAIL();
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Velocidade de conexão a balança não foi configurada!"));
    }
    EXPECT_EQ(modulo->Balanca.settings().baudRate, 9600) << "a refused setting leaves the scale as it was";
    b.FBalancaModelo = QStringLiteral("balNenhum");
    EXPECT_NO_THROW(modulo->ConfigurarBalanca(b));

    conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET MODELOESCPOS = 'ppEscPosEpson', PORTAESCPOS = 'RAW:EPSON' "
                                "WHERE NOME = 'CAIXA01'"));
    recarregar();
    modulo->ConfigurarImpressora();
    EXPECT_EQ(modulo->Impressora.model, zorv::devices::ReceiptPrinterModel::EscPosEpson);
    EXPECT_EQ(modulo->Impressora.port, QStringLiteral("RAW:EPSON"));
}

// Two users on one terminal each find their own open sale.
TEST_F(ModuloPDVTest, OpenSaleOfTerminalAndUser)
{
    const int minha = venda(1);
    const int outra = venda(2);
    auto& q = modulo->QryVenda;
    q.bind(QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01"))
        .bind(QStringLiteral("ID_USUARIO"), 1)
        .bind(QStringLiteral("EMPRESA"), 1)
        .open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(QStringLiteral("CODIGO")).toInt(), minha);
    q.close();
    q.bind(QStringLiteral("ID_USUARIO"), 2).open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(QStringLiteral("CODIGO")).toInt(), outra);
}

// The open register of user and terminal, its text whatever the length of its number: the
// thousandth register and beyond are read like the first.
TEST_F(ModuloPDVTest, OpenRegisterTextAtAnyNumber)
{
    auto& q = modulo->QryMovimento;
    for (int id : {7, 999, 1000, 2147483}) {
        conn.execute(QStringLiteral("DELETE FROM CAIXA"));
        conn.execute(QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                    "VALUES (:ID, 1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"),
                     {{QStringLiteral("ID"), id}});
        // another user's and another terminal's register are not this one
        conn.execute(QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS) "
                                    "VALUES (:ID, 1, 2, 'CAIXA01', 'ABERTO')"),
                     {{QStringLiteral("ID"), id + 1}});
        conn.execute(QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS) "
                                    "VALUES (:ID, 1, 1, 'CAIXA02', 'ABERTO')"),
                     {{QStringLiteral("ID"), id + 2}});
        q.close();
        q.bind(QStringLiteral("EMPRESA"), 1)
            .bind(QStringLiteral("ID"), 1)
            .bind(QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01"));
        ASSERT_NO_THROW(q.open()) << id;
        ASSERT_EQ(q.recordCount(), 1) << id;
        EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), id);
        EXPECT_EQ(q.value(QStringLiteral("DADOS")).toString(), QStringLiteral("CAIXA Nº %1 | Status: ABERTO").arg(id));
    }
}

// An item added to a long sale comes into the open list alone, and the list then holds what a
// full reading would: same rows, same values, in item order, on the new item.
TEST_F(ImpostoItemVendaTest, ItemComesIntoTheListAlone)
{
    const int v = venda();
    item(v, 1);
    auto& lista = modulo->QryVendaItem;
    EXPECT_TRUE(modulo->AbrirItem(v, 1)) << "a closed list is opened for the sale";
    ASSERT_EQ(lista.recordCount(), 1);

    item(v, 2);
    modulo->CalcularImpostoItem(v, 2);
    conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET DESCRICAO = 'MUDOU' WHERE CODIGO = :V AND ITEM = 1"),
                 {{QStringLiteral("V"), v}});
    ASSERT_TRUE(modulo->AbrirItem(v, 2));
    ASSERT_EQ(lista.recordCount(), 2);
    EXPECT_EQ(lista.value(QStringLiteral("ITEM")).toInt(), 2);
    EXPECT_EQ(lista.value(QStringLiteral("VLR_ICMS")).toMoney(), m("10,8"));
    EXPECT_NE(lista.valueAt(0, lista.fieldIndex(QStringLiteral("DESCRICAO"))).toString(), QStringLiteral("MUDOU"))
        << "the items before are not read again";

    conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET QUANTIDADE = 3 WHERE CODIGO = :V AND ITEM = 1"),
                 {{QStringLiteral("V"), v}});
    ASSERT_TRUE(modulo->AbrirItem(v, 1)) << "a held item is read again in its place";
    EXPECT_EQ(lista.recNo(), 0);
    zorv::db::Dataset inteira(&conn);
    inteira.setSql(lista.sql());
    inteira.bind(QStringLiteral("ID"), v).open();
    ASSERT_EQ(inteira.recordCount(), lista.recordCount());
    ASSERT_EQ(inteira.fieldCount(), lista.fieldCount());
    for (int r = 0; r < inteira.recordCount(); ++r)
        for (int c = 0; c < inteira.fieldCount(); ++c)
            EXPECT_EQ(lista.valueAt(r, c).toString(), inteira.valueAt(r, c).toString())
                << r << " " << inteira.field(c).name.toStdString();

    EXPECT_FALSE(modulo->AbrirItem(v, 9));
    EXPECT_EQ(lista.recordCount(), 2);
    const int outra = venda();
    EXPECT_FALSE(modulo->AbrirItem(outra, 1)) << "another sale's list";
    EXPECT_EQ(lista.recordCount(), 0);
}

// An item entered at the counter is one posting: its stock exit, its row already holding the
// taxes CalcularImpostoItem gives the same row, and the sale's totals. A CST 20 product, one
// whose PIS is charged per unit (its complaint once, PIS and COFINS 0), and one under the
// Simples with the tax reform on.
TEST_F(ImpostoItemVendaTest, ItemEnteredWithItsTaxesAndTheSaleTotalsInOnePosting)
{
    struct Caso {
        const char* nome;
        const char* empresa;
        int cstPIS;
        bool reforma;
        int avisos;
    } casos[] = {
        {"CST20", "REGIME_TRIB = 3, GERA_REFORMA_TRIBUTARIA = 'NAO'", 1, false, 0},
        {"PISUN", "REGIME_TRIB = 3, GERA_REFORMA_TRIBUTARIA = 'NAO'", 3, false, 1},
        {"SN", "REGIME_TRIB = 1, GERA_REFORMA_TRIBUTARIA = 'SIM'", 1, true, 0},
    };
    const char* const impostos[] = {
        "ICMS",       "BASE_ICMS",        "VLR_ICMS", "BICMS_ST",    "VLR_ICMS_ST", "BASE_PIS_ICMS",
        "VPIS",       "BASE_COFINS_ICMS", "VCOFINS",  "BASE_IPI",    "VLR_IPI",     "VLR_BASE_IBS_CBS",
        "VLR_IBS_UF", "VLR_IBS_MUN",      "VLR_CBS",  "VLR_BASE_IS", "VLR_IS"};
    const int classe = conn.scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034'")).toInt();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QString::fromLatin1(c.empresa));
        zorv::db::Params extras = {{QStringLiteral("ID_CST_ICMS"), 20},        {QStringLiteral("REDBC_ICMS"), Money(40)},
                                   {QStringLiteral("ALIQ_ICMS"), Money(18)},   {QStringLiteral("ALIQ_IPI"), Money(5)},
                                   {QStringLiteral("ALIQ_PIS"), m("1,65")},    {QStringLiteral("ALIQ_COFINS"), m("7,6")},
                                   {QStringLiteral("ID_CST_PIS"), c.cstPIS},   {QStringLiteral("ID_CST_COFINS"), 1},
                                   {QStringLiteral("ESTOQUESALDO"), Money(10)}};
        if (c.reforma)
            extras.insert(extras.end(), {{QStringLiteral("CUSTOM_ID_CST_IBS_CBS"), classe},
                                         {QStringLiteral("CUSTOM_ALIQ_CBS"), m("0,9")},
                                         {QStringLiteral("CUSTOM_ALIQ_IBS_UF"), m("0,1")}});
        const int p = produto(QString::fromLatin1(c.nome), extras);
        auto& produtoDs = modulo->QryFBProduto;
        produtoDs.close();
        produtoDs.bind(QStringLiteral("CBARRA"), QString::fromLatin1(c.nome)).bind(QStringLiteral("EMP"), 1).open();
        const int v = venda();

        // The same row the older way: inserted, then computed and written again.
        ASSERT_TRUE(
            TUtilitarios::RegistrarItemVenda(1, v, 1, Money(3), produtoDs, false, Money(), Money(), 1, QStringLiteral("PDV")));
        const QString antes = modulo->CalcularImpostoItem(v, 1);
        EXPECT_EQ(antes.isEmpty() ? 0 : 1, c.avisos);

        TResultadoItem r;
        ASSERT_NO_THROW(r = modulo->RegistrarItem(v, 2, Money(3), produtoDs, false, Money(), 1, QStringLiteral("PDV")));
        EXPECT_EQ(r.Item, 2);
        EXPECT_EQ(int(r.Avisos.size()), c.avisos) << r.Avisos.join(u'|').toStdString();
        EXPECT_TRUE(mostradas().isEmpty());
        for (const char* col : impostos) EXPECT_EQ(coluna(v, 2, col), coluna(v, 1, col)) << col;
        EXPECT_EQ(coluna(v, 2, "VLR_BRUTO"), Money(300));
        if (c.cstPIS == 1 && !c.reforma) {
            EXPECT_NE(coluna(v, 2, "VLR_ICMS"), Money());
        }
        if (c.reforma) {
            EXPECT_NE(coluna(v, 2, "VLR_CBS"), Money());
        }
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
                .toMoney(),
            Money(4));
        // The sale's totals count both items, as a separate computation would.
        const auto venda = [&](const char* col) {
            return conn
                .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(col)),
                        {{QStringLiteral("V"), v}})
                .toMoney();
        };
        EXPECT_EQ(venda("QTDE_PRODUTOS"), Money(2));
        EXPECT_EQ(venda("VALOR_PRODUTOS"), Money(600));
        EXPECT_EQ(venda("TOTAL_NF"), Money(600));
        EXPECT_EQ(venda("ICMS_VALOR"), coluna(v, 1, "VLR_ICMS") + coluna(v, 2, "VLR_ICMS"));
        EXPECT_EQ(venda("VLR_PIS"), coluna(v, 1, "VPIS") + coluna(v, 2, "VPIS"));
    }
}

// A posting that fails at its last statement (the sale's totals) leaves nothing: no item, no
// stock moved, the sale as it was.
TEST_F(ImpostoItemVendaTest, ItemPostingFailingAtTheTotalsLeavesNothing)
{
    const int p = produto(QStringLiteral("P1"), {{QStringLiteral("ESTOQUESALDO"), Money(10)}});
    auto& produtoDs = modulo->QryFBProduto;
    produtoDs.bind(QStringLiteral("CBARRA"), QStringLiteral("P1")).bind(QStringLiteral("EMP"), 1).open();
    const int v = venda();
    conn.execute(QStringLiteral("CREATE EXCEPTION E_TOTAIS 'totais recusados'"));
    conn.execute(QStringLiteral("CREATE TRIGGER T_TOTAIS FOR VENDAS BEFORE UPDATE AS BEGIN "
                                "IF (NEW.QTDE_PRODUTOS > 0) THEN EXCEPTION E_TOTAIS; END"));
    EXPECT_THROW(modulo->RegistrarItem(v, 1, Money(2), produtoDs, false, Money(), 1, QStringLiteral("PDV")), std::exception);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toInt(),
        0);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"), {{QStringLiteral("P"), p}})
            .toInt(),
        0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
                  .toMoney(),
              Money(10));
}

// Every change of the sale's items is one posting that also computes the taxes and the sale's
// totals: an item weighed again enters as the last item with the taxes CalcularImpostoItem
// gives its row, a discount recomputes them, a removal renumbers; a refused change leaves the
// sale as it was.
TEST_F(ImpostoItemVendaTest, ItemChangesComputeTheirTaxesInTheirPosting)
{
    const zorv::db::Params cst20 = {
        {QStringLiteral("ID_CST_ICMS"), 20},         {QStringLiteral("REDBC_ICMS"), Money(40)},
        {QStringLiteral("ALIQ_ICMS"), Money(18)},    {QStringLiteral("ALIQ_IPI"), Money(5)},
        {QStringLiteral("ALIQ_PIS"), m("1,65")},     {QStringLiteral("ALIQ_COFINS"), m("7,6")},
        {QStringLiteral("ID_CST_PIS"), 1},           {QStringLiteral("ID_CST_COFINS"), 1},
        {QStringLiteral("ESTOQUESALDO"), Money(10)}, {QStringLiteral("BALANCA"), QStringLiteral("SIM")}};
    const int p = produto(QStringLiteral("KG"), cst20);
    produto(QStringLiteral("UN"), cst20);
    auto& produtoDs = modulo->QryFBProduto;
    const auto abrir = [&](const char* ref) {
        produtoDs.close();
        produtoDs.bind(QStringLiteral("CBARRA"), QString::fromLatin1(ref)).bind(QStringLiteral("EMP"), 1).open();
    };
    const int v = venda();
    abrir("KG");
    ASSERT_NO_THROW(modulo->RegistrarItem(v, 1, m("0,5"), produtoDs, true, Money(), 1, QStringLiteral("PDV")));
    abrir("UN");
    ASSERT_NO_THROW(modulo->RegistrarItem(v, 2, Money(1), produtoDs, false, Money(), 1, QStringLiteral("PDV")));
    const auto total = [&](const char* col) {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(col)), {{QStringLiteral("V"), v}})
            .toMoney();
    };
    const char* const impostos[] = {"BASE_ICMS", "VLR_ICMS", "VPIS", "VCOFINS", "BASE_IPI", "VLR_IPI"};
    const auto confereImpostos = [&](int n) {
        std::map<QString, Money> gravados;
        for (const char* c : impostos) gravados[QString::fromLatin1(c)] = coluna(v, n, c);
        ASSERT_TRUE(modulo->CalcularImpostoItem(v, n).isEmpty());
        for (const char* c : impostos) EXPECT_EQ(coluna(v, n, c), gravados[QString::fromLatin1(c)]) << n << " " << c;
    };

    // Item 1 weighed again (0,5 -> 2 kg at its unit price): renumbered, it is now item 2.
    abrir("KG");
    TResultadoItem r;
    ASSERT_NO_THROW(r = modulo->PesarItem(v, 1, Money(2), produtoDs, Money(100)));
    EXPECT_EQ(r.Item, 2);
    EXPECT_EQ(coluna(v, 2, "QUANTIDADE"), Money(2));
    EXPECT_EQ(coluna(v, 2, "VLR_ICMS"), m("21,6")); // 200 reduced by 40 % at 18 %
    confereImpostos(2);
    EXPECT_EQ(total("VALOR_PRODUTOS"), Money(300));
    EXPECT_EQ(total("ICMS_VALOR"), coluna(v, 1, "VLR_ICMS") + coluna(v, 2, "VLR_ICMS"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
                  .toMoney(),
              Money(8));

    // A discount of 10 % on it: its total, its taxes and the sale's totals in one posting.
    ASSERT_TRUE(modulo->AplicarDescontoItem(v, 2, QStringLiteral("KG"), Money(10)));
    EXPECT_EQ(coluna(v, 2, "VLR_TOTAL"), Money(180));
    confereImpostos(2);
    EXPECT_EQ(total("TOTAL_NF"), Money(280));
    EXPECT_FALSE(modulo->AplicarDescontoItem(v, 2, QStringLiteral("NENHUM"), Money(10)));
    EXPECT_THROW(modulo->AplicarDescontoItem(v, 9, QStringLiteral("KG"), Money(10)), TErroNaoEncontrado);

    // The tax reform now wants the product's setting: weighing again is refused, nothing changes.
    empresa(QStringLiteral("GERA_REFORMA_TRIBUTARIA = 'SIM'"));
    EXPECT_THROW(modulo->PesarItem(v, 2, Money(3), produtoDs, Money(100)), TErroConfiguracaoObrigatoria);
    EXPECT_EQ(coluna(v, 2, "QUANTIDADE"), Money(2));
    EXPECT_EQ(total("TOTAL_NF"), Money(280));
    EXPECT_FALSE(dm->DBConexao.inTransaction());

    // A removal: the stock back, the rest renumbered, the totals.
    ASSERT_NO_THROW(modulo->CancelarItem(v, 1));
    EXPECT_EQ(coluna(v, 1, "QUANTIDADE"), Money(2));
    EXPECT_EQ(total("TOTAL_NF"), Money(180));
    EXPECT_THROW(modulo->CancelarItem(v, 5), TErroNaoEncontrado);
}

// An order entered into the counter's sale with a line at no price (its own price 0 and the
// product's 0) is refused whole, naming the product, before anything is written: no item, no
// stock moved. Before, the line entered at 0,00 and the sale was refused only at its conclusion.
TEST_F(ImpostoItemVendaTest, AnOrderWithALineWithoutAPriceIsRefusedWhole)
{
    const int arroz = produto(QStringLiteral("ARROZ"), {{QStringLiteral("ESTOQUESALDO"), Money(10)}});
    const int prego = produto(QStringLiteral("PREGO"), {{QStringLiteral("ESTOQUESALDO"), Money(10)}});
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET DESCRICAO = 'PREGO 17X21', PRC_VENDA = 0 WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), prego}});
    const int v = venda();
    const std::vector<TLinhaPedidoPDV> linhas = {{QStringLiteral("ARROZ"), Money(2), Money(), Money()},
                                                 {QStringLiteral("PREGO"), Money(5), Money(), Money()}};
    QString recusa;
    try {
        modulo->ImportarPedido(v, TDadosPedidoPDV{}, linhas, {});
    } catch (const TErroValorInvalido& e) {
        recusa = e.message();
        EXPECT_EQ(e.Titulo(), QStringLiteral("Produto sem preço"));
    }
    EXPECT_EQ(recusa, QStringLiteral("O produto \"PREGO 17X21\" está sem preço de venda (R$ 0,00): um item não entra na venda "
                                     "sem preço.\rCadastre o preço de venda do produto. Nada foi adicionado à venda."));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toInt(),
        0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")).toInt(), 0);
    for (const int p : {arroz, prego})
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}})
                .toMoney(),
            Money(10));
    // The order's own price sells the line.
    const std::vector<TLinhaPedidoPDV> comPreco = {{QStringLiteral("PREGO"), Money(5), m("0,40"), Money()}};
    EXPECT_NO_THROW(modulo->ImportarPedido(v, TDadosPedidoPDV{}, comPreco, {}));
    EXPECT_EQ(coluna(v, 1, "VLR_TOTAL"), Money(2));
}
