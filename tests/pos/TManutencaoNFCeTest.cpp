// The documents the point of sale issued, after the sale, against the tax authority's
// stand-in: the cancellation of an NFC-e (135 and 155) and of a non-fiscal sale as one posting
// of the row, the stock, the receivables, the cash and the PIX; a cancellation the database
// failed to record taken again from the authority's stored answer; the refusals; the voiding
// of a range that touches only NFC-e rows; the resend of contingency documents; the list's
// filters and the contingency warning.
#include "VendaNFCeTeste.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentosFinanceiros.h"
#include <gtest/gtest.h>

#include "SefazTestDocs.h"
#include "domain/TContextoOperacao.h"
#include "foundation/TSessaoEmpresa.h"
#include "platform/db/Query.h"
#include "pos/TCaixaSessao.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TRegistraPgtPDV.h"

#include <QDir>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;

namespace {

class ManutencaoNFCeTest : public VendaNFCeTest {
protected:
    void SetUp() override
    {
        VendaNFCeTest::SetUp();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, "
                                           "VLR_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE, 100) RETURNING ID"))
                    .toInt();
        banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, SALDO) "
                                           "VALUES (1, '0001', '12345', 50) RETURNING CODIGO"))
                    .toInt();
        empresa(QStringLiteral("PLA_CONTAS_VENDACANCELADA = 77, PIX_IDBANCO = :B"), {{QStringLiteral("B"), banco}});
        servico = std::make_unique<TNFCeService>(conn, configuracao());
        manutencao = std::make_unique<TManutencaoNFCe>(conn, ContextoDaSessao());
    }

    // A sale of two items of 10.00 in the register, paid as given (cash, debit card, PIX),
    // issued as NFC-e (authorised, or in contingency without internet) and its payments
    // posted, with a debit card receivable and a store-credit instalment beside them.
    int vendaEmitida(Money dinheiro = Money(10), Money debito = Money(6), Money pix = Money(4))
    {
        const int v = vendaCom(2, Money(10));
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', MODELO = '65', SERIE = '1', ID_CAIXA = :C, "
                                    "VALORDINHEIRO = :D, VALORCARTAODEBITO = :CD, VLR_PIX = :P, VALORRECEBIDO = 20 "
                                    "WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("D"), dinheiro},
                      {QStringLiteral("CD"), debito},
                      {QStringLiteral("P"), pix},
                      {QStringLiteral("V"), v}});
        if (debito > Money())
            conn.execute(QStringLiteral(
                             "INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR) VALUES (1, :V, 'CARTAO DEBITO', :VALOR)"),
                         {{QStringLiteral("V"), v}, {QStringLiteral("VALOR"), debito}});
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR) VALUES (1, :V, 'CREDITOLOJA', 0)"),
            {{QStringLiteral("V"), v}});
        EXPECT_TRUE(servico->NFCeEnviar(info(v))) << servico->MensagemFinal.toStdString();
        TRegistraPgtPDV r(conn);
        r.NaturezaFiscal = QStringLiteral("NFCE");
        r.TipoVendaFiscal = true;
        r.IDBancoPIX = banco;
        EXPECT_TRUE(r.Registrar(v));
        return v;
    }

    TTotaisCaixa totais()
    {
        return TCaixaSessao(conn, TContextoCaixa{1, 1, {}, QStringLiteral("CAIXA01"), {}}).CalcularTotais(caixa);
    }
    Money saldoBanco()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :B"), {{QStringLiteral("B"), banco}})
            .toMoney();
    }
    int devolucoes(int v)
    {
        return contar(
            QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE DOCUMENTO = 'CANCEL-NFCE-%1' AND TIPO_MOVIMENTO = 'E'")
                .arg(v));
    }
    int receber(int v) { return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)); }
    int cartoes(int v) { return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1").arg(v)); }
    QList<int> lista(TAbaNFCe aba)
    {
        TFiltroNFCe f;
        f.Aba = aba;
        f.De = QDate::currentDate().addDays(-1);
        f.Ate = QDate::currentDate();
        QList<int> out;
        for (const TLinhaNFCe& l : manutencao->Listar(f)) out << l.Codigo;
        return out;
    }

    // Under ZORV_FISCAL_OUT: the document kept as <prefix><key>.xml.
    static void guardar(const QString& arquivo, const QString& nome)
    {
        const QString saida = QFile::decodeName(qgetenv("ZORV_FISCAL_OUT"));
        if (saida.isEmpty() || arquivo.isEmpty()) return;
        QDir().mkpath(saida);
        QFile::remove(saida + QLatin1Char('/') + nome);
        ASSERT_TRUE(QFile::copy(arquivo, saida + QLatin1Char('/') + nome));
    }

    std::unique_ptr<TNFCeService> servico;
    std::unique_ptr<TManutencaoNFCe> manutencao;
    int caixa = 0;
    int banco = 0;
};

// An authorised NFC-e cancelled by the authority, whether in time (135) or late (155): the row
// with every cancellation column, the stock back, the open instalments cancelled and the
// unsettled card rows gone (what was paid stays recorded), the cash
// and card movements reversed in the register and the PIX taken back from the bank, and the
// row moved from "Transmitidos" to "Cancelados". Cancelling it again is refused.
// What a listed row may go through: sent again, asked of the authority, mailed.
TEST(ManutencaoNFCeLinha, ResendRecoveryAndMailFollowTheRow)
{
    const QString chave(44, QLatin1Char('3'));
    struct Caso {
        const char* nome;
        const char* tipo;
        const char* transmitido;
        const char* operacao;
        QString chave;
        const char* reenvio; // the refusal of a resend, "" when it may be sent
        bool recupera;
        const char* email; // the refusal of the mail, "" when it may be mailed
    };
    const Caso casos[] = {
        {"authorised", "NFCE", "SIM", "VENDA", chave, "Documento já foi enviado para a SEFAZ.", true, ""},
        {"cancelled after authorised", "NFCE", "SIM", "CANCELADO", chave, "Documento já foi enviado para a SEFAZ.", true, ""},
        {"contingency", "NFCE", "NAO", "VENDA", chave, "", true, "Documento fiscal ainda não foi transmitido ."},
        {"cancelled unsent", "NFCE", "NAO", "CANCELADO", chave, "Documento fiscal já foi cancelado e não pode ser reenviado.",
         true, "Documento fiscal ainda não foi transmitido ."},
        {"without its key", "NFCE", "NAO", "VENDA", QString(), "", false, "Documento fiscal ainda não foi transmitido ."},
        {"non-fiscal sale", "PDV", "SIM", "VENDA", chave, "Documento já foi enviado para a SEFAZ.", false,
         "Documento fiscal ainda não foi transmitido ."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TLinhaNFCe l;
        l.TipoNF = QString::fromUtf8(c.tipo);
        l.Transmitido = QString::fromUtf8(c.transmitido);
        l.Operacao = QString::fromUtf8(c.operacao);
        l.Chave = c.chave;
        EXPECT_EQ(TManutencaoNFCe::RecusaReenvio(l), QString::fromUtf8(c.reenvio));
        EXPECT_EQ(TManutencaoNFCe::PodeRecuperar(l), c.recupera);
        EXPECT_EQ(TManutencaoNFCe::RecusaEmail(l), QString::fromUtf8(c.email));
    }
}

TEST_F(ManutencaoNFCeTest, AcceptedCancellationPostsEveryReversalOnce)
{
    for (const Mode modo : {Mode::Normal, Mode::LateEvent}) {
        const int codigo = modo == Mode::Normal ? 135 : 155;
        SCOPED_TRACE(codigo);
        const Money saldo = saldoBanco();
        const TTotaisCaixa antes = totais();
        const int v = vendaEmitida();
        ASSERT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
        EXPECT_EQ(saldoBanco(), saldo + Money(4));
        // An instalment the customer has paid and a card receivable the card company has paid.
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR, VALOR_PAGO, QUITADO) "
                                    "VALUES (1, :V, 'CREDITOLOJA', 5, 5, 'SIM')"),
                     {{QStringLiteral("V"), v}});
        conn.execute(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR, QUITADO) "
                                    "VALUES (1, :V, 'CARTAO CREDITO', 3, 'SIM')"),
                     {{QStringLiteral("V"), v}});
        EXPECT_TRUE(lista(TAbaNFCe::Transmitidos).contains(v));
        const QString chave = coluna(v, "NFE_CHAVEACESSO");

        sefaz.pushMode(Svc::Event, modo);
        const TResultadoNFCe r = manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get());
        ASSERT_TRUE(r.Ok) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Mensagem, QStringLiteral("Venda cancelada com sucesso."));
        EXPECT_EQ(sefaz.eventCount(chave), 1);

        EXPECT_EQ(coluna(v, "OPERACAO"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(coluna(v, "NFE_SITUACAOSEFAZ"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("3"));
        EXPECT_EQ(coluna(v, "CANCELAMENTO_CODIGORETORNO"), QString::number(codigo));
        EXPECT_EQ(coluna(v, "CANCELAMENTO_PROTOCOLO").size(), 15);
        EXPECT_FALSE(coluna(v, "CANCELAMENTO_MOTIVO").isEmpty());
        EXPECT_FALSE(coluna(v, "CANCELAMENTO_DATA").isEmpty());
        EXPECT_EQ(coluna(v, "ID_PLANO_CONTAS"), QStringLiteral("77"));
        EXPECT_EQ(devolucoes(v), 2);
        // What was owed is cancelled, what was paid stays paid; the unsettled card row goes.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1 AND QUITADO = 'CENCELADO' "
                                        "AND COALESCE(VALOR_PAGO, 0) = 0")
                             .arg(v)),
                  1);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1 AND QUITADO = 'SIM'").arg(v)), 1);
        EXPECT_EQ(receber(v), 2);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1 AND QUITADO = 'SIM'").arg(v)), 1);
        EXPECT_EQ(cartoes(v), 1);
        EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT HISTORICO FROM FIN_CARTAO WHERE IDVENDA = %1").arg(v))
                        .toString()
                        .endsWith(TMovimentosFinanceiros::MarcaCartaoVendaCancelada()));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = %1 AND DC = 'DEBITO' "
                                        "AND TIPO_MOVIMENTO = 'ESTORNO'")
                             .arg(v)),
                  2);
        const TTotaisCaixa depois = totais();
        EXPECT_EQ(depois.Dinheiro, antes.Dinheiro);
        EXPECT_EQ(depois.Debito, antes.Debito);
        EXPECT_EQ(depois.SaldoCalculado, antes.SaldoCalculado);
        EXPECT_EQ(depois.PIX, antes.PIX);
        EXPECT_EQ(saldoBanco(), saldo);
        EXPECT_FALSE(lista(TAbaNFCe::Transmitidos).contains(v));
        EXPECT_TRUE(lista(TAbaNFCe::Cancelados).contains(v));

        // The saved event and its answer, checked by the Debian tools.
        QDir pasta(configuracao().WebServices.saveDir);
        const QStringList procs = pasta.entryList({QStringLiteral("110111%1*-procEventoNFe*.xml").arg(chave)});
        ASSERT_EQ(procs.size(), 1);
        const QString proc = pasta.filePath(procs.first());
        EXPECT_EQ(xmllintErrors(proc, QStringLiteral("procEventoCancNFe_v1.00.xsd")), QString());
        EXPECT_EQ(xmlsecVerifyErrors(proc, QStringLiteral("infEvento")), QString());
        guardar(proc, QStringLiteral("nfce-evento-%1.xml").arg(chave));

        const TResultadoNFCe outra = manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get());
        EXPECT_FALSE(outra.Ok);
        EXPECT_EQ(outra.Mensagem, QStringLiteral("Documento fiscal já foi cancelado."));
        EXPECT_EQ(sefaz.eventCount(chave), 1);
        EXPECT_EQ(devolucoes(v), 2);
    }
}

// The authority cancelled the document but the database failed to record it: nothing of the
// posting stays and the window says so; cancelling again posts the authority's answer without a
// second event, from the answer saved on disk or, when that is gone, from the authority's record.
TEST_F(ManutencaoNFCeTest, DatabaseFailureAfterTheAuthorityCancelledIsPostedFromItsAnswer)
{
    for (const bool semArquivo : {false, true}) {
        SCOPED_TRACE(semArquivo);
        const int v = vendaEmitida();
        const QString chave = coluna(v, "NFE_CHAVEACESSO");
        const TTotaisCaixa antes = totais();
        manutencao->AntesDeConfirmar = [] { throw zorv::InvalidOperation(QStringLiteral("falha simulada do banco")); };
        const TResultadoNFCe falha = manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get());
        EXPECT_FALSE(falha.Ok);
        EXPECT_TRUE(falha.Mensagem.startsWith(QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados\r\n")))
            << falha.Mensagem.toStdString();
        // The sale window's list says it with its own line break.
        const TResultadoNFCe daVenda =
            manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get(), TOrigemCancelamento::PDV);
        EXPECT_TRUE(daVenda.Mensagem.startsWith(
            QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados\r\r\nfalha simulada")))
            << daVenda.Mensagem.toStdString();
        EXPECT_EQ(sefaz.eventCount(chave), 1);
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
        EXPECT_EQ(devolucoes(v), 0);
        EXPECT_EQ(cartoes(v), 1);
        EXPECT_EQ(totais().SaldoCalculado, antes.SaldoCalculado);

        if (semArquivo) {
            QDir pasta(configuracao().WebServices.saveDir);
            for (const QString& f : pasta.entryList({QStringLiteral("110111%1*-procEventoNFe*.xml").arg(chave)}))
                ASSERT_TRUE(pasta.remove(f));
        }
        manutencao->AntesDeConfirmar = nullptr;
        const int consultas = sefaz.count(Svc::ProtocolQuery);
        const TResultadoNFCe r = manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get());
        ASSERT_TRUE(r.Ok) << r.Mensagem.toStdString();
        EXPECT_EQ(sefaz.eventCount(chave), 1);
        EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), consultas + (semArquivo ? 1 : 0));
        EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("3"));
        EXPECT_EQ(coluna(v, "CANCELAMENTO_CODIGORETORNO"), QStringLiteral("135"));
        EXPECT_EQ(devolucoes(v), 2);
        EXPECT_EQ(cartoes(v), 0);
    }
}

// Refusals send nothing and write nothing.
TEST_F(ManutencaoNFCeTest, RefusedCancellationsSendAndWriteNothing)
{
    const int emitida = vendaEmitida();
    struct Caso {
        const char* nome;
        const char* ajuste; // UPDATE VENDAS SET ... for the sale
        const char* mensagem;
    };
    const Caso casos[] = {
        {"não transmitida", "NFE_TRANSMITIDO = 'NAO'", "Documento fiscal ainda não foi transmitido ."},
        {"em contingência", "NFE_TRANSMITIDO = 'OFFLINE', STATUS = 'CONTIGENCIA'",
         "Documento fiscal ainda não foi transmitido ."},
        {"aberta", "STATUS = 'ABERTO'", "Venda ainda não foi concluída."},
        {"sem XML", "NFE_ARQUIVO = '/nao/existe.xml'", "Arquivo XML não foi encontrado.\r\nArquivo: \r\n/nao/existe.xml"},
        {"outro tipo", "TIPO_NF = 'NFE'", "Tipo de documento não suportado para cancelamento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v =
            conn.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, STATUS, NFE_TRANSMITIDO, "
                                       "NFE_ARQUIVO, NFE_CHAVEACESSO, NFE_PROTOCOLOUSO, EMISSAO) SELECT EMPRESA, TIPO_NF, "
                                       "MODELO, STATUS, NFE_TRANSMITIDO, NFE_ARQUIVO, NFE_CHAVEACESSO, NFE_PROTOCOLOUSO, "
                                       "EMISSAO FROM VENDAS WHERE CODIGO = :V RETURNING CODIGO"),
                        {{QStringLiteral("V"), emitida}})
                .toInt();
        conn.execute(QStringLiteral("UPDATE VENDAS SET %1 WHERE CODIGO = :V").arg(QLatin1String(c.ajuste)),
                     {{QStringLiteral("V"), v}});
        const TResultadoNFCe r = manutencao->Cancelar(v, QStringLiteral("Cliente desistiu da compra"), servico.get());
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_NE(coluna(v, "OPERACAO"), QStringLiteral("CANCELADO"));
    }
    EXPECT_EQ(sefaz.count(Svc::Event), 0);
    EXPECT_EQ(manutencao->Cancelar(0, {}, servico.get()).Mensagem, QStringLiteral("Selecione uma venda válida"));
}

// A non-fiscal sale is listed on its own tab and cancelled in the database alone, with the same
// reversals; a second cancellation is refused.
TEST_F(ManutencaoNFCeTest, NonFiscalSaleIsListedAndCancelledWithTheSameReversals)
{
    const int v = vendaCom(1, Money(15));
    conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'PDV', MODELO = 'PDV', SERIE = 'PDV', NUMERO_NOTAFISCAL = CODIGO, "
                                "ID_CAIXA = :C, STATUS = 'FATURADO', NFE_TRANSMITIDO = 'NAO', NFE_SITUACAOCODIGO = 'A', "
                                "VALORDINHEIRO = 15, VALORRECEBIDO = 15 WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
    TRegistraPgtPDV r(conn);
    ASSERT_TRUE(r.Registrar(v));
    const TTotaisCaixa pago = totais();
    EXPECT_EQ(pago.Dinheiro, Money(15));
    EXPECT_TRUE(lista(TAbaNFCe::NaoFiscais).contains(v));

    const TResultadoNFCe c = manutencao->Cancelar(v, {}, nullptr);
    ASSERT_TRUE(c.Ok) << c.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "OPERACAO"), QStringLiteral("CANCELADO"));
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("A"));
    EXPECT_EQ(coluna(v, "ID_PLANO_CONTAS"), QStringLiteral("77"));
    EXPECT_EQ(devolucoes(v), 1);
    EXPECT_EQ(totais().Dinheiro, Money());
    EXPECT_EQ(totais().SaldoCalculado, pago.SaldoCalculado - Money(15));
    EXPECT_TRUE(lista(TAbaNFCe::NaoFiscais).contains(v));
    EXPECT_EQ(manutencao->Cancelar(v, {}, nullptr).Mensagem, QStringLiteral("Venda já foi cancelada."));
    EXPECT_EQ(sefaz.count(Svc::Event), 0);
}

// A sale paid by card, one instalment settled into the bank, then cancelled: the settled row
// stays with its bank credit (the credit always has its source), marked as of a cancelled
// sale, and is never settled again once reversed; the open one goes. While the sale was open
// no card row of it could be settled.
TEST_F(ManutencaoNFCeTest, CancelledSaleKeepsItsSettledCardRowsMarked)
{
    const int v = vendaCom(1, Money(20));
    conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'PDV', MODELO = 'PDV', SERIE = 'PDV', NUMERO_NOTAFISCAL = CODIGO, "
                                "ID_CAIXA = :C, VALORCARTAOCREDITO = 20, VALORRECEBIDO = 20 WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
    QList<int> linhas;
    for (const char* doc : {"/001", "/002"})
        linhas << conn.scalar(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, VALOR, DOCUMENTO, DATA, "
                                             "HISTORICO, QUITADO) VALUES (1, :V, 'CARTAO CREDITO', 10, :D, CURRENT_DATE, "
                                             "'VENDA', 'NAO') RETURNING CODIGO"),
                              {{QStringLiteral("V"), v}, {QStringLiteral("D"), QString::number(v) + QLatin1String(doc)}})
                      .toInt();
    const TContextoFinanceiro ctx{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    TDadosBaixaCartao d;
    d.Codigo = linhas.at(0);
    d.DataPagamento = QDate::currentDate();
    d.Tarifa = Money::parse(QStringLiteral("0,30"));
    d.Conta = banco;
    try {
        TControleCartao::Baixar(conn, ctx, d);
        ADD_FAILURE() << "settled a card of an open sale";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O cartão %1/001 é de uma venda ainda em aberto: ele é baixado depois de concluída "
                                              "a venda.")
                                   .arg(v));
    }
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FATURADO', NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), v}});
    TRegistraPgtPDV r(conn);
    ASSERT_TRUE(r.Registrar(v));
    const TResultadoBaixaCartao b = TControleCartao::Baixar(conn, ctx, d);
    const Money saldo = saldoBanco();

    ASSERT_TRUE(manutencao->Cancelar(v, {}, nullptr).Ok);
    EXPECT_EQ(cartoes(v), 1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT HISTORICO || '|' || QUITADO || '|' || ID_MOVIMENTO_BANCO FROM FIN_CARTAO "
                                         "WHERE IDVENDA = :V"),
                          {{QStringLiteral("V"), v}})
                  .toString(),
              QStringLiteral("VENDA%1|SIM|%2").arg(TMovimentosFinanceiros::MarcaCartaoVendaCancelada()).arg(b.Movimento));
    EXPECT_EQ(saldoBanco(), saldo);
    EXPECT_TRUE(TConservacaoDinheiro::Verificar(conn, 1).Relatorio().contains(QStringLiteral("CARTAO: 1 lançamentos, "
                                                                                             "movimentado 9,70, esperado 9,70")));
    // Reversed, the row of a cancelled sale is not settled again.
    TControleCartao::Estornar(conn, ctx, linhas.at(0));
    EXPECT_THROW(TControleCartao::Baixar(conn, ctx, d), TErroValorInvalido);
}

// Voiding 10 to 12 of series 1 records three NFC-e rows listed under "Inutilizados" and leaves
// an NF-e and a non-fiscal sale with those numbers alone; the same range again (563) is
// recorded without new rows; a range backwards is refused before the authority is asked.
TEST_F(ManutencaoNFCeTest, VoidingTouchesOnlyThisCompanysNFCeRows)
{
    conn.execute(QStringLiteral(
        "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, NFE_CHAVEACESSO, STATUS, "
        "NFE_SITUACAOCODIGO, EMISSAO) VALUES (1, 'NFE', '55', '1', 11, 'CHAVE-NFE', 'FECHADO', '100', CURRENT_DATE)"));
    conn.execute(
        QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, STATUS, NFE_SITUACAOCODIGO, "
                       "EMISSAO) VALUES (1, 'PDV', 'PDV', 'PDV', 12, 'FATURADO', 'A', CURRENT_DATE)"));
    const QString justificativa = QStringLiteral("QUEBRA DE SEQUÊNCIA DE NUMERAÇÃO");
    const TResultadoNFCe r = manutencao->Inutilizar(*servico, 1, 10, 12, justificativa);
    ASSERT_TRUE(r.Ok) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Mensagem, QStringLiteral("Inutilizado com sucesso!"));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFCE' AND MODELO = '65' AND NFE_SITUACAOCODIGO = 'I' "
                              "AND NUMERO_NOTAFISCAL BETWEEN 10 AND 12")),
        3);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO = 'CHAVE NÃO GERADA'")), 3);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND NFE_SITUACAOCODIGO = '100' "
                                    "AND NFE_CHAVEACESSO = 'CHAVE-NFE'")),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'PDV' AND NFE_SITUACAOCODIGO = 'A'")), 1);
    EXPECT_EQ(lista(TAbaNFCe::Inutilizados).size(), 3);

    QDir pasta(configuracao().WebServices.saveDir);
    const QStringList procs = pasta.entryList({QStringLiteral("*-procInutNFe*.xml")});
    ASSERT_EQ(procs.size(), 1);
    EXPECT_EQ(xmllintErrors(pasta.filePath(procs.first()), QStringLiteral("procInutNFe_v4.00.xsd")), QString());
    EXPECT_EQ(xmlsecVerifyErrors(pasta.filePath(procs.first()), QStringLiteral("infInut")), QString());
    guardar(pasta.filePath(procs.first()), QStringLiteral("nfce-inut-%1").arg(procs.first()));

    const TResultadoNFCe denovo = manutencao->Inutilizar(*servico, 1, 10, 12, justificativa);
    EXPECT_TRUE(denovo.Ok) << denovo.Mensagem.toStdString();
    EXPECT_EQ(lista(TAbaNFCe::Inutilizados).size(), 3);

    const int pedidos = sefaz.count(Svc::Voiding);
    EXPECT_FALSE(manutencao->Inutilizar(*servico, 1, 12, 10, justificativa).Ok);
    EXPECT_EQ(manutencao->Inutilizar(*servico, 1, 13, 13, QStringLiteral("CURTA DEMAIS")).Mensagem,
              QStringLiteral("Justificativa de Inutilização deve ter mais de 15 caracteres!"));
    EXPECT_EQ(sefaz.count(Svc::Voiding), pedidos);
}

// Contingency documents are sent oldest first: a refused one stays in contingency with the
// authority's code and reason, listed under "OFF Line" and counted by the warning, while the
// next ones are authorised; without an answer the run stops at the first document.
TEST_F(ManutencaoNFCeTest, ContingencyResendKeepsARefusalListedAndStopsWithoutAnswer)
{
    internet = false;
    servico = std::make_unique<TNFCeService>(conn, configuracao());
    const int a = vendaEmitida(), b = vendaEmitida(), c = vendaEmitida();
    for (int v : {a, b, c}) ASSERT_EQ(coluna(v, "STATUS"), QStringLiteral("CONTIGENCIA"));
    EXPECT_EQ(manutencao->ContarContingencias(), 3);
    EXPECT_EQ(lista(TAbaNFCe::OffLine), (QList<int>{a, b, c}));

    // No answer: the first is tried, the others wait.
    sefaz.setMode(Svc::Authorisation, Mode::Unavailable);
    EXPECT_EQ(servico->EnviarContingencias(), 0);
    EXPECT_EQ(servico->Pendentes, 3);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);

    sefaz.setMode(Svc::Authorisation, Mode::Normal);
    sefaz.pushMode(Svc::Authorisation, Mode::SchemaRejection);
    EXPECT_EQ(servico->EnviarContingencias(), 2);
    EXPECT_EQ(servico->Pendentes, 1);
    EXPECT_EQ(coluna(a, "STATUS"), QStringLiteral("CONTIGENCIA"));
    EXPECT_EQ(coluna(a, "NFE_SITUACAOCODIGO"), QStringLiteral("0"));
    EXPECT_TRUE(coluna(a, "NFE_SITUACAOSEFAZ").startsWith(QStringLiteral("225 - ")))
        << coluna(a, "NFE_SITUACAOSEFAZ").toStdString();
    for (int v : {b, c}) {
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
        EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
        EXPECT_TRUE(sefaz.isAuthorised(coluna(v, "NFE_CHAVEACESSO")));
        guardarSaida(v);
    }
    EXPECT_EQ(manutencao->ContarContingencias(), 1);
    EXPECT_EQ(lista(TAbaNFCe::OffLine), QList<int>{a});
    EXPECT_EQ(lista(TAbaNFCe::Transmitidos), (QList<int>{b, c}));

    // The warning counts this company's documents only.
    conn.execute(QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, STATUS, NFE_SITUACAOCODIGO, EMISSAO) "
                                "VALUES (2, 'NFCE', 'CONTIGENCIA', '0', CURRENT_DATE)"));
    EXPECT_EQ(manutencao->ContarContingencias(), 1);
}

// The list's search reaches the database as a parameter: "Total" takes a number (comma or
// point), any other text matches nothing; the other columns match from their start; the order
// follows the column and the direction.
TEST_F(ManutencaoNFCeTest, ListFiltersAreParametersAndSortByTheColumn)
{
    const int cliente =
        conn.scalar(
                QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO) VALUES ('MÁRCIA DA CONCEIÇÃO', 'SIM') RETURNING CODIGO"))
            .toInt();
    QList<int> vendas;
    for (int i = 0; i < 3; ++i) {
        const int v =
            conn.scalar(QStringLiteral(
                            "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, STATUS, "
                            "NFE_SITUACAOCODIGO, EMISSAO, DATA_ENTRADASAIDA, TOTAL_NF, NFE_CHAVEACESSO, ID_CLIENTE) "
                            "VALUES (1, 'NFCE', '65', '1', :N, 'TRANSMITIDO', '100', CURRENT_DATE, CURRENT_DATE, :T, :K, :C) "
                            "RETURNING CODIGO"),
                        {{QStringLiteral("N"), 120 + i},
                         {QStringLiteral("T"), Money::parse(QStringLiteral("%1,40").arg(5 + i * 5))},
                         {QStringLiteral("K"), QStringLiteral("3526%1").arg(i)},
                         {QStringLiteral("C"), i == 2 ? cliente : 0}})
                .toInt();
        vendas << v;
    }
    struct Caso {
        TColunaNFCe coluna;
        const char* busca;
        bool desc;
        QList<int> esperado;
    };
    const Caso casos[] = {
        {TColunaNFCe::Total, "10,5", false, {vendas[2]}}, // 5.40, 10.40, 15.40
        {TColunaNFCe::Total, "10.4", false, {vendas[1], vendas[2]}},
        {TColunaNFCe::Total, "abc", false, {}},
        {TColunaNFCe::Total, "0 OR 1=1", false, {}},
        {TColunaNFCe::Total, "", true, {vendas[2], vendas[1], vendas[0]}},
        {TColunaNFCe::Numero, "12", false, {vendas[0], vendas[1], vendas[2]}},
        {TColunaNFCe::Numero, "121", false, {vendas[1]}},
        {TColunaNFCe::Numero, "", true, {vendas[2], vendas[1], vendas[0]}},
        {TColunaNFCe::Numero, "1' OR '1'='1", false, {}},
        {TColunaNFCe::Chave, "35261", false, {vendas[1]}},
        {TColunaNFCe::Cliente, "marcia da concei", false, {vendas[2]}}, // accents and case ignored
        {TColunaNFCe::Cliente, "MÁRCIA", false, {vendas[2]}},
        {TColunaNFCe::Cliente, "maria", false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.busca);
        TFiltroNFCe f;
        f.De = QDate::currentDate();
        f.Ate = QDate::currentDate();
        f.Coluna = c.coluna;
        f.Busca = QString::fromUtf8(c.busca);
        f.Descendente = c.desc;
        QList<int> obtido;
        for (const TLinhaNFCe& l : manutencao->Listar(f)) obtido << l.Codigo;
        EXPECT_EQ(obtido, c.esperado);
    }
    TFiltroNFCe f;
    f.Cliente = cliente;
    f.De = f.Ate = QDate::currentDate();
    EXPECT_EQ(manutencao->Listar(f).size(), 1);
    f.Cliente = 0;
    f.De = f.Ate = QDate::currentDate().addDays(-2);
    EXPECT_TRUE(manutencao->Listar(f).isEmpty());
}

} // namespace
