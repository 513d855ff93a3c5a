// What a kill between the NFC-e and the rest of the conclusion leaves, finished: an open sale
// whose document the authority authorised is completed (never deleted), one the authority does
// not know keeps its number for voiding, one it cannot tell about stays; numbers drawn and
// never authorised are listed; payments never posted are posted at the start and before the
// register closes, which refuses while one cannot be.
#include "VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "domain/TConsultas.h"
#include "domain/TItensVenda.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/Signer.h"
#include "pos/TCaixaSessao.h"
#include "pos/TNFCeVenda.h"
#include "pos/TRecuperacaoPDV.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/TVendaPDV.h"

using namespace zorv;
using namespace zorv::test;

class RecuperacaoPDVTest : public VendaNFCeTest {
protected:
    void SetUp() override
    {
        VendaNFCeTest::SetUp();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        produtoEstoque = produto(QStringLiteral("ESTOQUE"));
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 10 WHERE CODIGO = :P"),
                     {{QStringLiteral("P"), produtoEstoque}});
    }

    // An open NFC-e sale of the register paid in cash, its number drawn as the conclusion draws
    // it; with aEnviada its document signed, its key stored and sent to the authority, and
    // the program killed before the answer was stored (so the sale is still "ABERTO").
    int vendaInterrompida(bool aEnviada, bool aComChave = true)
    {
        const int v = vendaCom(2, Money(7));
        const int numero = TConsultas::GetNumeroNFCe(conn, 1);
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', MODELO = '65', SERIE = '1', ID_CAIXA = :C, "
                                    "NUMERO_NOTAFISCAL = :N WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("N"), numero}, {QStringLiteral("V"), v}});
        if (!aComChave) return v;
        const TConfigNFCe c = configuracao();
        fiscal::NFe doc =
            TNFCeVenda(conn, v).GerarNFCe(numero, false, QDateTime::currentDateTime(), int(c.WebServices.environment));
        const fiscal::Signer assinante(
            fiscal::Certificate::fromPfx(c.WebServices.certificate.pfx, c.WebServices.certificate.password));
        const fiscal::SignedDocument s = fiscal::DocumentSigner::sign(doc, assinante, c.NFCe);
        conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO = :K WHERE CODIGO = :V"),
                     {{QStringLiteral("K"), s.accessKey}, {QStringLiteral("V"), v}});
        if (aEnviada) {
            fiscal::ws::SefazClient cliente(c.WebServices);
            EXPECT_TRUE(cliente.authorise(s.xml, TConsultas::GerarLoteNFe()).authorised());
            EXPECT_TRUE(sefaz.isAuthorised(s.accessKey));
        }
        return v;
    }

    // One item taken from the stock as the counter takes it (its exit movement for the sale).
    void comEstoque(int v)
    {
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET ID_PRODUTO = :P, QUANTIDADE = 2 WHERE CODIGO = :V AND ITEM = 1"),
                     {{QStringLiteral("P"), produtoEstoque}, {QStringLiteral("V"), v}});
        TItensVenda(conn, ContextoDaSessao())
            .MovimentarEstoqueVenda(produtoEstoque, Money(2), Money(7), QString::number(v), QStringLiteral("PDV"));
    }

    Money estoque()
    {
        return conn
            .scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"),
                    {{QStringLiteral("P"), produtoEstoque}})
            .toMoney();
    }
    Money dinheiro(int v, const char* c)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(c)), {{QStringLiteral("V"), v}})
            .toMoney();
    }
    int linhasCaixa(int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}});
    }

    const TContextoVenda ctx{1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};
    int caixa = 0;
    int produtoEstoque = 0;
};

// "Não" to "Deseja restaurar?" after a kill during the sending: the authority had authorised
// it, so the sale is completed and posted instead of deleted; the plain discard refuses it.
TEST_F(RecuperacaoPDVTest, DiscardOfASaleTheAuthorityAuthorisedCompletesIt)
{
    const int v = vendaInterrompida(true);
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    EXPECT_THROW(TVendaPDV(conn).DescartarVenda(ctx, v), TVendaComChave);
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));

    const TResultadoDescarte r = TRecuperacaoPDV(conn, configuracao()).Descartar(ctx, v);
    EXPECT_EQ(r.Acao, TAcaoDescarte::Concluida) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("cancele a NFC-e"))) << r.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(coluna(v, "NFE_PROTOCOLOUSO"), sefaz.protocolOf(chave));
    EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
    EXPECT_TRUE(ler(coluna(v, "NFE_ARQUIVO")).contains("<nfeProc"));
    EXPECT_TRUE(TRegistraPgtPDV::Registrado(conn, v));
    EXPECT_EQ(linhasCaixa(v), 1);
    // Only the NFC-e cancellation undoes it now.
    EXPECT_THROW(TVendaPDV(conn).DescartarVenda(ctx, v), TErroValorInvalido);
}

// The start finds the same sale before the operator is asked anything.
TEST_F(RecuperacaoPDVTest, StartCompletesAnAuthorisedOpenSaleAndPostsIt)
{
    const int v = vendaInterrompida(true);
    const TResultadoRecuperacao r = TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx);
    EXPECT_EQ(r.Autorizadas, 1);
    EXPECT_EQ(r.Registradas, 1);
    EXPECT_TRUE(r.Falhas.isEmpty()) << r.Falhas.join(u'\n').toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(linhasCaixa(v), 1);
    EXPECT_EQ(TVendaPDV(conn).BuscarVendaPendente(ctx), 0);
    // Nothing more the next time.
    const TResultadoRecuperacao outra = TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx);
    EXPECT_EQ(outra.Autorizadas + outra.Registradas, 0);
    EXPECT_EQ(linhasCaixa(v), 1);
}

// A key the authority never received, and a number drawn without a key: the stock returns,
// the payments go, the row stays "CANCELADO" with its number, listed for voiding with the
// number the sequence gave to no sale.
TEST_F(RecuperacaoPDVTest, UnauthorisedNumbersAreKeptAndListedForVoiding)
{
    const int semResposta = vendaInterrompida(false);
    comEstoque(semResposta);
    const int semChave = vendaInterrompida(false, false);
    const int perdido = TConsultas::GetNumeroNFCe(conn, 1);
    const int semNumero = venda();
    EXPECT_EQ(estoque(), Money(8));

    // Still open at the start: the operator may restore it and send it again.
    EXPECT_EQ(TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx).Autorizadas, 0);
    EXPECT_EQ(coluna(semResposta, "STATUS"), QStringLiteral("ABERTO"));

    TRecuperacaoPDV recuperacao(conn, configuracao());
    const TResultadoDescarte retida = recuperacao.Descartar(ctx, semResposta);
    EXPECT_EQ(retida.Acao, TAcaoDescarte::RetidaParaInutilizar);
    // The message names the document the row holds, by its own model, number and series.
    EXPECT_EQ(retida.Mensagem, QStringLiteral("Venda cancelada. A NFC-e nº %1, série 1 não foi autorizada pela SEFAZ: o "
                                              "número fica reservado e deve ser inutilizado.")
                                   .arg(coluna(semResposta, "NUMERO_NOTAFISCAL")));
    EXPECT_EQ(recuperacao.Descartar(ctx, semChave).Acao, TAcaoDescarte::RetidaParaInutilizar);
    EXPECT_EQ(recuperacao.Descartar(ctx, semNumero).Acao, TAcaoDescarte::Excluida);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), semNumero}}), 0);
    for (const int v : {semResposta, semChave}) {
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(dinheiro(v, "VALORRECEBIDO"), Money());
        EXPECT_EQ(linhasCaixa(v), 0);
    }
    EXPECT_FALSE(coluna(semResposta, "NFE_CHAVEACESSO").isEmpty());
    EXPECT_EQ(estoque(), Money(10));

    const QList<TNumeroAInutilizar> lista = TVendaPDV::NumerosAInutilizar(conn, 1);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].Venda, semResposta);
    EXPECT_EQ(lista[1].Venda, semChave);
    EXPECT_EQ(lista[2].Numero, perdido);
    EXPECT_EQ(lista[2].Venda, 0);
    EXPECT_EQ(TVendaPDV::TextoNumeros(lista),
              QStringLiteral("Série 1: %1, %2, %3")
                  .arg(coluna(semResposta, "NUMERO_NOTAFISCAL"), coluna(semChave, "NUMERO_NOTAFISCAL"))
                  .arg(perdido));
    EXPECT_TRUE(recuperacao.Recuperar(ctx).Mensagem().contains(QStringLiteral("a inutilizar")));
}

// The authority does not answer: nothing is discarded, nothing is changed.
TEST_F(RecuperacaoPDVTest, NoAnswerFromTheAuthorityRefusesTheDiscard)
{
    const int v = vendaInterrompida(true);
    sefaz.setMode(SefazStandIn::Service::ProtocolQuery, SefazStandIn::Mode::Unavailable);
    const TResultadoDescarte r = TRecuperacaoPDV(conn, configuracao()).Descartar(ctx, v);
    EXPECT_EQ(r.Acao, TAcaoDescarte::Recusada);
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("não foi descartada"))) << r.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(dinheiro(v, "VALORRECEBIDO"), Money(14));
    EXPECT_EQ(TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx).Falhas.size(), 1);
}

// Concluded, killed before the posting: posted at the next start; the register's closing
// posts what it can and refuses, naming the sale, while one cannot be posted.
TEST_F(RecuperacaoPDVTest, UnpostedSalesArePostedAtTheStartAndBeforeTheClosing)
{
    const auto concluidaSemPagamentos = [&](const char* pagamento) {
        const int v = vendaCom(1, Money(9));
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', STATUS = 'TRANSMITIDO', ID_CAIXA = :C, ")
                         + QLatin1String(pagamento) + QStringLiteral(" WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
        return v;
    };
    const int aStart = concluidaSemPagamentos("VALORDINHEIRO = 9");
    EXPECT_EQ(TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx).Registradas, 1);
    EXPECT_EQ(linhasCaixa(aStart), 1);

    const int noFechamento = concluidaSemPagamentos("VALORDINHEIRO = 9");
    const int pix = concluidaSemPagamentos("VALORDINHEIRO = 0, VLR_PIX = 9"); // no PIX account: refused
    TCaixaSessao sessao(conn, TContextoCaixa{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01"), {}});
    TDadosFechamento f;
    f.IDCaixa = caixa;
    f.SaldoInformado = Money(18);
    try {
        sessao.FecharCaixa(f);
        FAIL() << "closed with an unposted sale";
    } catch (const TCaixaComVendaNaoRegistrada& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("venda %1").arg(pix))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("conta corrente"))) << e.message().toStdString();
    }
    EXPECT_EQ(linhasCaixa(noFechamento), 1);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE ID = :C AND STATUS = 'ABERTO'"), {{QStringLiteral("C"), caixa}}),
        1);

    const int banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                                 "VALUES (1, '0001', '9', 0) RETURNING CODIGO"))
                          .toInt();
    empresa(QStringLiteral("PIX_IDBANCO = :B"), {{QStringLiteral("B"), banco}});
    EXPECT_NO_THROW(sessao.FecharCaixa(f));
    EXPECT_TRUE(TRegistraPgtPDV::Registrado(conn, pix));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :B"), {{QStringLiteral("B"), banco}})
                  .toMoney(),
              Money(9));
}

// Another document of the terminal and user (an NF-e the entry left open, sent without an
// answer, its key stored) is never the counter's: not pending at F3, not asked about as an
// NFC-e at the start, not discarded.
TEST_F(RecuperacaoPDVTest, AnNFeOfTheTerminalIsNeverTheCountersSale)
{
    const int nfe = vendaCom(1, Money(164));
    conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFE', MODELO = '55', SERIE = '1', NUMERO_NOTAFISCAL = 1, "
                                "NFE_SITUACAOCODIGO = '1', NFE_CHAVEACESSO = '35261211222333000181550010000000011000000014' "
                                "WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), nfe}});
    EXPECT_EQ(TVendaPDV(conn).BuscarVendaPendente(ctx), 0);
    EXPECT_TRUE(TRecuperacaoPDV(conn, configuracao()).Recuperar(ctx).Falhas.isEmpty());
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::ProtocolQuery), 0);

    const TResultadoDescarte r = TRecuperacaoPDV(conn, configuracao()).Descartar(ctx, nfe);
    EXPECT_EQ(r.Acao, TAcaoDescarte::Recusada);
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("NF-e nº 1, série 1"))) << r.Mensagem.toStdString();
    EXPECT_THROW(TVendaPDV(conn).DescartarVenda(ctx, nfe, true), TErroValorInvalido);
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::ProtocolQuery), 0);
    EXPECT_EQ(coluna(nfe, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(coluna(nfe, "NUMERO_NOTAFISCAL"), QStringLiteral("1"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), nfe}}), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), 0);
    EXPECT_TRUE(TVendaPDV::NumerosAInutilizar(conn, 1).isEmpty());
}

// A discard gives back only what the sale's items took out: an item that moved no stock gets
// no entry.
TEST_F(RecuperacaoPDVTest, ADiscardReturnsOnlyTheStockTheItemsTookOut)
{
    const int v = vendaCom(2, Money(7)); // two items written without taking stock
    comEstoque(v); // the first one took 2
    EXPECT_EQ(estoque(), Money(8));
    EXPECT_EQ(TRecuperacaoPDV(conn, configuracao()).Descartar(ctx, v).Acao, TAcaoDescarte::Excluida);
    EXPECT_EQ(estoque(), Money(10));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO <> :P"),
                     {{QStringLiteral("P"), produtoEstoque}}),
              0);
    // A sale none of whose items took stock out gets nothing back.
    const int w = vendaCom(1, Money(3));
    const int movimentos = contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE"));
    EXPECT_EQ(TRecuperacaoPDV(conn, configuracao()).Descartar(ctx, w).Acao, TAcaoDescarte::Excluida);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")), movimentos);
}

// A number whose document was issued in contingency (the key of its emission type 9) may be in
// the customer's hands: it is sent, never voided, so the sale is not discarded.
TEST_F(RecuperacaoPDVTest, ASaleWithAContingencyDocumentIsNeverKeptForVoiding)
{
    const int v = vendaInterrompida(false);
    fiscal::AccessKeyParts p = fiscal::AccessKey::parse(coluna(v, "NFE_CHAVEACESSO"));
    p.emissionType = 9;
    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO = :K WHERE CODIGO = :V"),
                 {{QStringLiteral("K"), fiscal::AccessKey::compose(p)}, {QStringLiteral("V"), v}});
    try {
        TVendaPDV(conn).DescartarVenda(ctx, v, true);
        ADD_FAILURE() << "discarded";
    } catch (const TErroValorInvalido& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("emitida em contingência"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("deve ser inutilizad"))) << e.message().toStdString();
    }
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_TRUE(TVendaPDV::NumerosAInutilizar(conn, 1).isEmpty());
}
