// A sale's cancellation reverses the same things whatever its document: an NF-e cancelled in
// the back office and an NFC-e cancelled at the counter, each paid in cash, by card or on store
// credit. After each: the stock back, what was owed cancelled, the card receivables the card
// company has not paid gone and the paid one kept and marked, the cash and bank rows reversed;
// every stored balance equals its rows and no money was created or destroyed.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TCofre.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TEventosNFe.h"
#include "platform/db/Dataset.h"
#include "pos/TCaixaSessao.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"
#include "pos/TRegistraPgtPDV.h"

#include <future>

using namespace zorv;
using namespace zorv::test;

namespace {

enum class Documento { NFe, NFCe };
enum class Pagamento { Dinheiro, Cartao, CreditoLoja };

} // namespace

class CancelamentoVendaTest : public EmissaoNFeTest {
protected:
    TContextoOperacao contexto() { return configuracao().Contexto; }

    // The sale's card receivables: one the card company has not paid yet and one it has paid
    // into the bank (settled with its credit), together the sale's total.
    void cartoes(int v)
    {
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        int pago = 0;
        for (int i = 1; i <= 2; ++i)
            pago = conn.scalar(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, DOCUMENTO, DATA, VENCIMENTO, "
                                              "VALOR, QUITADO) VALUES (1, :V, 'CARTAO DEBITO', :D, CURRENT_DATE, CURRENT_DATE, "
                                              ":VALOR, 'NAO') RETURNING CODIGO"),
                               {{QStringLiteral("V"), v},
                                {QStringLiteral("D"), QStringLiteral("CARTAO-%1-%2").arg(v).arg(i)},
                                {QStringLiteral("VALOR"), i == 1 ? total - Money(8) : Money(8)}})
                       .toInt();
        TDadosBaixaCartao baixa;
        baixa.Codigo = pago;
        baixa.DataPagamento = QDate::currentDate();
        baixa.Tarifa = Money::parse(QStringLiteral("0.20"), true);
        baixa.Conta = contaPix;
        TControleCartao::Baixar(conn, TContextoFinanceiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")},
                                baixa);
    }

    // An NF-e of 2 x A1 paid by that form, authorised, its payment posted by its issue.
    int nfe(Pagamento pagamento)
    {
        const int forma = pagamento == Pagamento::Dinheiro ? 1 : pagamento == Pagamento::Cartao ? 2 : 4;
        db::Params cartao;
        if (pagamento == Pagamento::Cartao)
            cartao = {{QStringLiteral("CARTAO_TPBANDEIRA"), 0},
                      {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("123456")},
                      {QStringLiteral("CARTAO_CNPJ"), QStringLiteral("11.222.333/0001-81")}};
        const int v = notaAberta(forma, cartao);
        if (pagamento == Pagamento::CreditoLoja) parcelas(v);
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        if (pagamento == Pagamento::Cartao) cartoes(v);
        return v;
    }

    // A counter sale of 2 x A1 at 10,00 (the stock out as the item enters), concluded as an
    // NFC-e and its payments posted.
    int nfce(Pagamento pagamento)
    {
        const char* coluna = pagamento == Pagamento::Dinheiro ? "VALORDINHEIRO"
                             : pagamento == Pagamento::Cartao ? "VALORCARTAODEBITO"
                                                              : "VALORPRAZO";
        const int v = nfce(coluna);
        if (pagamento == Pagamento::Cartao) cartoes(v);
        return v;
    }
    // The same, paid in full by the amount of that VENDAS column (VALORDINHEIRO, VLR_PIX...), on
    // the register `noCaixa` (the fixture's when 0), as an NFC-e or a non-fiscal receipt ("PDV").
    int nfce(const char* colunaPagamento, int noCaixa = 0, const QString& tipo = QStringLiteral("NFCE"))
    {
        ++numeroNFCe;
        const int v = inserir(QStringLiteral("VENDAS"), {{QStringLiteral("EMPRESA"), 1},
                                                         {QStringLiteral("TIPO_NF"), tipo},
                                                         {QStringLiteral("MODELO"), QStringLiteral("65")},
                                                         {QStringLiteral("SERIE"), QStringLiteral("1")},
                                                         {QStringLiteral("NUMERO_NOTAFISCAL"), numeroNFCe},
                                                         {QStringLiteral("EMISSAO"), QDate::currentDate()},
                                                         {QStringLiteral("STATUS"), QStringLiteral("ABERTO")},
                                                         {QStringLiteral("ID_CLIENTE"), cli},
                                                         {QStringLiteral("ID_CAIXA"), noCaixa > 0 ? noCaixa : caixa},
                                                         {QStringLiteral("ID_USUARIO"), 1},
                                                         {QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01")}});
        db::Dataset p(&conn);
        p.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :P"));
        p.bind(QStringLiteral("P"), prod).open();
        TItemVendaNovo item;
        item.Venda = v;
        item.Item = 1;
        item.Quantidade = Money(2);
        item.Produto = &p;
        item.ValorUnitario = Money(10);
        TItensVenda(conn, contexto()).RegistrarItemVenda(item);
        const bool fiscal = tipo == u"NFCE";
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALOR_PRODUTOS = 20, TOTAL_NF = 20, VALORRECEBIDO = 20, %1 = 20, "
                                    "STATUS = :S, NFE_TRANSMITIDO = :T WHERE CODIGO = :V")
                         .arg(QString::fromLatin1(colunaPagamento)),
                     {{QStringLiteral("S"), fiscal ? QStringLiteral("TRANSMITIDO") : QStringLiteral("FATURADO")},
                      {QStringLiteral("T"), fiscal ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                      {QStringLiteral("V"), v}});
        if (QByteArray(colunaPagamento) == "VALORPRAZO") parcelas(v);
        TRegistraPgtPDV r(conn);
        r.NaturezaFiscal = fiscal ? QStringLiteral("NFCE") : QStringLiteral("PDV");
        r.TipoVendaFiscal = fiscal;
        r.IDBancoPIX = contaPix;
        EXPECT_TRUE(r.Registrar(v));
        return v;
    }

    void cancelar(Documento documento, int v)
    {
        if (documento == Documento::NFe) {
            fiscal::ws::Cancellation c;
            c.registered = true;
            c.cStat = 135;
            c.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
            c.nProt = QStringLiteral("135240000000001");
            c.justification = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
            c.when = QDateTime::currentDateTime();
            TConfigEventosNFe e;
            e.Contexto = contexto();
            EXPECT_TRUE(TEventosNFe(conn, e).RegistrarCancelamento(v, c));
        } else {
            TCancelamentoNFCe c;
            c.Registrado = true;
            c.Codigo = 135;
            c.Motivo = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
            c.Protocolo = QStringLiteral("135240000000002");
            c.Data = QDateTime::currentDateTime();
            EXPECT_TRUE(TManutencaoNFCe(conn, contexto()).RegistrarCancelamento(v, &c));
        }
    }

    Money linhasEstoque()
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN QUANTIDADE ELSE -QUANTIDADE END), 0) "
                                   "FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P"),
                    {{QStringLiteral("P"), prod}})
            .toMoney();
    }
    Money caixaDaVenda(int v)
    {
        return conn
            .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0)), 0) "
                                   "FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND STATUS_MOVIMENTO = 'ATIVO'"),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    }
    // The sale's money rows as a database brings them from before the postings: "ANTERIOR",
    // with no posting's key.
    void marcarAnterior(int v)
    {
        conn.execute(QStringLiteral("UPDATE CAIXA_MOVIMENTO SET ORIGEM = 'ANTERIOR', ID_ORIGEM = NULL WHERE ID_VENDA = :V"),
                     {{QStringLiteral("V"), v}});
        conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE_MOVIMENTO SET ORIGEM = 'ANTERIOR', ID_ORIGEM = NULL WHERE "
                                    "ORIGEM = 'VENDA' AND ID_ORIGEM = :V"),
                     {{QStringLiteral("V"), v}});
    }

    int numeroNFCe = 700;
};

TEST_F(CancelamentoVendaTest, EveryDocumentAndPaymentReversesTheSameThings)
{
    struct Caso {
        const char* nome;
        Documento documento;
        Pagamento pagamento;
    };
    const Caso casos[] = {
        {"NF-e em dinheiro", Documento::NFe, Pagamento::Dinheiro},
        {"NF-e no cartão", Documento::NFe, Pagamento::Cartao},
        {"NF-e no crediário", Documento::NFe, Pagamento::CreditoLoja},
        {"NFC-e em dinheiro", Documento::NFCe, Pagamento::Dinheiro},
        {"NFC-e no cartão", Documento::NFCe, Pagamento::Cartao},
        {"NFC-e no crediário", Documento::NFCe, Pagamento::CreditoLoja},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Money saldoEstoque = estoque();
        const int v = c.documento == Documento::NFe ? nfe(c.pagamento) : nfce(c.pagamento);
        ASSERT_EQ(estoque(), saldoEstoque - Money(2));
        if (c.pagamento != Pagamento::CreditoLoja) {
            EXPECT_GT(caixaDaVenda(v), Money());
        }
        const Money bancoAntes = coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney();

        cancelar(c.documento, v);

        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        // The stock back, by rows of its own.
        EXPECT_EQ(estoque(), saldoEstoque);
        EXPECT_EQ(estoque(), Money(50) + linhasEstoque());
        // The register's rows of the sale add up to nothing.
        EXPECT_EQ(caixaDaVenda(v), Money());
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND DC = 'CREDITO' "
                                        "AND STATUS_MOVIMENTO = 'ATIVO'"),
                         v),
                  contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND DC = 'DEBITO' "
                                        "AND TIPO_MOVIMENTO = 'ESTORNO'"),
                         v));
        // Nothing is owed on a cancelled sale.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'NAO'"), v), 0);
        if (c.pagamento == Pagamento::CreditoLoja) {
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'CENCELADO' "
                                            "AND VALOR_SALDO = 0"),
                             v),
                      2);
        }
        // The card company pays nothing more for it: the unpaid card row is gone, the paid one
        // stays, marked, with the bank credit it brought.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND COALESCE(QUITADO, 'NAO') <> "
                                        "'SIM'"),
                         v),
                  0);
        if (c.pagamento == Pagamento::Cartao) {
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND QUITADO = 'SIM'"), v), 1);
            EXPECT_TRUE(
                conn.scalar(QStringLiteral("SELECT HISTORICO FROM FIN_CARTAO WHERE IDVENDA = :V"), {{QStringLiteral("V"), v}})
                    .toString()
                    .endsWith(TMovimentosFinanceiros::MarcaCartaoVendaCancelada()));
        }
        EXPECT_EQ(coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney(), bancoAntes);

        // Every balance equals its rows, and no money was made or lost.
        const TVerificacaoSaldos saldos = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(saldos.Conferem()) << saldos.Relatorio().toStdString();
        const TConservacao conservacao = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(conservacao.Conserva()) << conservacao.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}

// A sale on store credit (the first instalment 15,00 for the counter's sale, 5,00 the second)
// whose first instalment was received all but 5,00 at the register, the rest left as a balance
// instalment "<doc>-(P)", then cancelled (an NF-e through its event, an NFC-e's posting): nothing
// is owed for it afterwards. What was received stays received; the balance is cancelled as the
// sale's other instalment still owed is. The reversal of what was received is refused: it would
// make the instalment owed again for a cancelled sale. Before, the balance was written without
// its sale, the cancellation did not find it, and the customer still owed 5,00.
TEST_F(CancelamentoVendaTest, ABalanceInstalmentIsCancelledWithItsSale)
{
    const TContextoFinanceiro financeiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    for (const Documento documento : {Documento::NFe, Documento::NFCe}) {
        SCOPED_TRACE(documento == Documento::NFe ? "NF-e" : "NFC-e");
        const int v = documento == Documento::NFe ? nfe(Pagamento::CreditoLoja) : nfce(Pagamento::CreditoLoja);
        const int primeira = contar(QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND PARCELA = 1"), v);
        const Money valor = coluna(QStringLiteral("FIN_CTARECEBER"), primeira, "VALOR").toMoney();
        if (documento == Documento::NFCe) {
            EXPECT_EQ(valor, Money(15));
        }
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Receber;
        d.Codigo = primeira;
        d.DataPagamento = QDate::currentDate();
        d.Valores.Valor = valor;
        d.Valores.ValorPago = valor - Money(5);
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixa;
        d.NomePessoa = QStringLiteral("CLIENTE");
        d.GerarParcela = true;
        const TResultadoBaixa baixa = TBaixaTitulos::Baixar(conn, financeiro, d);
        ASSERT_GT(baixa.Parcela, 0);
        EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), baixa.Parcela, "VALOR").toMoney(), Money(5));
        // The note lists its own instalments, the balance apart.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VIEW_FATURAS WHERE ID_VENDA = :V"), v), 2);

        cancelar(documento, v);

        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        const auto devido = [&] {
            return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE (IDVENDA = :V OR CODIGO = :P) AND "
                                         "COALESCE(QUITADO, 'NAO') = 'NAO'")
                              .replace(QLatin1String(":P"), QString::number(baixa.Parcela)),
                          v);
        };
        EXPECT_EQ(devido(), 0) << "something is still owed for the cancelled sale";
        EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), baixa.Parcela, "QUITADO").toString().trimmed(),
                  QStringLiteral("CENCELADO"));
        EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), baixa.Parcela, "VALOR_SALDO").toMoney(), Money());
        EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), primeira, "QUITADO").toString().trimmed(), QStringLiteral("SIM"));
        EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), primeira, "VALOR_PAGO").toMoney(), valor - Money(5));

        TDadosEstorno e;
        e.Lado = TLadoTitulo::Receber;
        e.Codigo = primeira;
        e.Caixa = caixa;
        e.NomePessoa = QStringLiteral("CLIENTE");
        try {
            TBaixaTitulos::Estornar(conn, financeiro, e);
            ADD_FAILURE() << "the receipt of a cancelled sale's instalment was reversed";
        } catch (const TErroValorInvalido& x) {
            EXPECT_EQ(x.message(),
                      QStringLiteral("O documento %1 é da venda %2, que foi cancelada: o seu recebimento não pode ser "
                                     "estornado, pois o documento voltaria a ser devido.")
                          .arg(coluna(QStringLiteral("FIN_CTARECEBER"), primeira, "DOCUMENTO").toString().trimmed())
                          .arg(v));
        }
        EXPECT_EQ(devido(), 0);

        const TVerificacaoSaldos saldos = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(saldos.Conferem()) << saldos.Relatorio().toStdString();
        const TConservacao conservacao = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(conservacao.Conserva()) << conservacao.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
}

// The reversal of an instalment's receipt and the cancellation of its sale meet: the
// cancellation (an NFC-e's posting) is held before its commit while the reversal runs at
// another terminal; the reversal waits for it (the engine shows it waiting on the sale) and is
// then refused, the instalment left received. Before, the reversal did not wait: it reopened the
// instalment the cancellation had just seen received, owed for a cancelled sale.
TEST_F(CancelamentoVendaTest, AReversalWaitsForTheCancellationOfItsSale)
{
    const TContextoFinanceiro financeiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    const int v = nfce(Pagamento::CreditoLoja);
    const int primeira = contar(QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND PARCELA = 1"), v);
    TDadosBaixa d;
    d.Lado = TLadoTitulo::Receber;
    d.Codigo = primeira;
    d.DataPagamento = QDate::currentDate();
    d.Valores.Valor = Money(15);
    d.Valores.ValorPago = Money(15);
    d.Destino = TDestinoBaixa::Banco;
    d.ContaCredito = contaPix;
    d.NomePessoa = QStringLiteral("CLIENTE");
    TBaixaTitulos::Baixar(conn, financeiro, d);

    db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    const qint64 anexo = anexoDe(outro);
    TManutencaoNFCe m(conn, contexto());
    std::future<QString> estorno;
    bool esperou = false;
    m.AntesDeConfirmar = [&] {
        estorno = std::async(std::launch::async, [&]() -> QString {
            try {
                TDadosEstorno e;
                e.Lado = TLadoTitulo::Receber;
                e.Codigo = primeira;
                e.NomePessoa = QStringLiteral("CLIENTE");
                TBaixaTitulos::Estornar(outro, financeiro, e);
                return QStringLiteral("estornado");
            } catch (const std::exception& e) {
                return zorv::messageOf(e);
            }
        });
        esperou = esperarBloqueio(monitor, anexo,
                                  [&] { return estorno.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    };
    TCancelamentoNFCe c;
    c.Registrado = true;
    c.Codigo = 135;
    c.Motivo = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
    c.Protocolo = QStringLiteral("135240000000003");
    c.Data = QDateTime::currentDateTime();
    EXPECT_TRUE(m.RegistrarCancelamento(v, &c));
    ASSERT_TRUE(estorno.valid());
    EXPECT_TRUE(esperou) << "the reversal did not wait for the cancellation";
    EXPECT_TRUE(estorno.get().startsWith(QStringLiteral("O documento %1/001 é da venda %1, que foi cancelada").arg(v)));
    EXPECT_EQ(coluna(QStringLiteral("FIN_CTARECEBER"), primeira, "QUITADO").toString().trimmed(), QStringLiteral("SIM"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'NAO'"), v), 0);
    const TConservacao conservacao = TConservacaoDinheiro::Verificar(conn);
    EXPECT_TRUE(conservacao.Conserva()) << conservacao.Relatorio().toStdString();
    const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
    EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
}

namespace {

QString semCaixaAberto(int venda)
{
    return QStringLiteral("A venda %1 tem pagamentos lançados em caixa, e o estorno deles é lançado no caixa aberto de quem "
                          "cancela: não há caixa aberto para ADMINISTRADOR neste terminal (CAIXA01).\r\n"
                          "Abra o caixa e cancele novamente.")
        .arg(venda);
}

QString semDinheiro(int caixa, const char* tem, const char* devolve)
{
    return QStringLiteral("O caixa %1 tem R$ %2 em dinheiro: não pode devolver R$ %3 ao cliente.\r\n"
                          "Faça um suprimento no caixa e cancele novamente.")
        .arg(caixa)
        .arg(QString::fromLatin1(tem), QString::fromLatin1(devolve));
}

} // namespace

class RegistroCaixaTest : public CancelamentoVendaTest {
protected:
    void SetUp() override
    {
        CancelamentoVendaTest::SetUp();
        // A safe the registers open from and are conferred into; the fixture's register closed.
        cofre = TCofre(conn, financeiro()).Abrir(1, QStringLiteral("500"));
        sessao().FecharCaixa({caixa, Money(), {}, {}});
    }
    TContextoFinanceiro financeiro() { return {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}; }
    TCaixaSessao sessao(db::Connection* c = nullptr) { return TCaixaSessao(c ? *c : conn, ContextoCaixa(contexto())); }
    // The user's register at this terminal, opened with that cash from the safe.
    int abrir(int reais)
    {
        return sessao().GravarAbertura(
            {QDate::currentDate(), Money(reais), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}});
    }
    // Closed with the cash its drawer holds, and that cash conferred into the safe.
    void fecharEConferir(int id)
    {
        sessao().FecharCaixa({id, gaveta(id), {}, {}});
        TCofre c(conn, financeiro());
        if (c.Conferir(id) > 0) {
            for (const TLinhaConferencia& l : c.LinhasConferencia(id)) c.InformarConferido(l.Codigo, l.ValorCaixa);
            c.Confirmar(id);
        }
    }
    Money guardado(int id) { return coluna(QStringLiteral("CAIXA"), id, "VLR_CAIXA_DINHEIRO", QStringLiteral("ID")).toMoney(); }
    void conservado()
    {
        const TVerificacaoSaldos saldos = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(saldos.Conferem()) << saldos.Relatorio().toStdString();
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
    TConfigEventosNFe eventos()
    {
        TConfigEventosNFe e;
        e.Contexto = contexto();
        e.WebServices = configuracao().WebServices;
        return e;
    }

    int cofre = 0;
};

// A sale of 20,00 in cash whose register was closed and conferred into the safe, cancelled
// afterwards (an NF-e through its event, an NFC-e's posting, a non-fiscal receipt): nothing is
// written into the closed register. Without an open register of the canceller the cancellation
// is refused before the authority is asked, said why; with one whose drawer holds 5,00 it is
// refused as a bleed would be; with 50,00 the 20,00 leave that drawer, the closed register and
// the safe keep what was counted, and every check agrees.
TEST_F(RegistroCaixaTest, ARefundNeverGoesIntoAClosedRegister)
{
    enum class Como { NFe, NFCe, Recibo };
    for (const Como como : {Como::NFe, Como::NFCe, Como::Recibo}) {
        SCOPED_TRACE(como == Como::NFe ? "NF-e" : como == Como::NFCe ? "NFC-e" : "recibo");
        const int daVenda = abrir(0);
        int v = 0;
        if (como == Como::NFe) {
            v = notaAberta(1, {{QStringLiteral("ID_CAIXA"), daVenda}});
            ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
        } else {
            v = nfce("VALORDINHEIRO", daVenda, como == Como::NFCe ? QStringLiteral("NFCE") : QStringLiteral("PDV"));
        }
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        fecharEConferir(daVenda);
        ASSERT_EQ(guardado(daVenda), total);
        const int eventosAntes = sefaz.count(SefazStandIn::Service::Event);

        // One attempt: the text of a refusal ("" when it went through).
        const auto cancelarVenda = [&]() -> QString {
            if (como == Como::NFe) {
                const TResultadoEventoNFe r =
                    TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("cliente desistiu da compra"));
                return r.Ok ? QString() : r.Mensagem;
            }
            if (como == Como::Recibo) {
                const TResultadoNFCe r = TManutencaoNFCe(conn, contexto()).Cancelar(v, {}, nullptr);
                return r.Ok ? QString() : r.Mensagem;
            }
            TCancelamentoNFCe c;
            c.Registrado = true;
            c.Codigo = 135;
            c.Motivo = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
            c.Protocolo = QStringLiteral("135240000000003");
            c.Data = QDateTime::currentDateTime();
            try {
                return TManutencaoNFCe(conn, contexto()).RegistrarCancelamento(v, &c) ? QString() : QStringLiteral("já");
            } catch (const TErroDominio& e) {
                return e.message();
            }
        };
        const auto nadaMudou = [&] {
            EXPECT_EQ(col(v, "STATUS") == QStringLiteral("CANCELADO"), false);
            EXPECT_EQ(caixaDaVenda(v), total);
            EXPECT_EQ(sefaz.count(SefazStandIn::Service::Event), eventosAntes);
            EXPECT_EQ(gaveta(daVenda), guardado(daVenda));
            conservado();
        };

        EXPECT_EQ(cancelarVenda(), semCaixaAberto(v));
        nadaMudou();
        const int pouco = abrir(5);
        EXPECT_EQ(cancelarVenda(), semDinheiro(pouco, "5,00", "20,00"));
        nadaMudou();
        fecharEConferir(pouco);

        const int quemPaga = abrir(50);
        EXPECT_EQ(cancelarVenda(), QString());
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        // The closed register holds what it was closed and conferred with; the refund left the
        // canceller's drawer.
        EXPECT_EQ(gaveta(daVenda), total);
        EXPECT_EQ(guardado(daVenda), total);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :V AND TIPO_MOVIMENTO = "
                                        "'ESTORNO'"),
                         daVenda),
                  0);
        EXPECT_EQ(gaveta(quemPaga), Money(50) - total);
        EXPECT_EQ(caixaDaVenda(v), Money());
        conservado();
        fecharEConferir(quemPaga);
    }
}

// The authority registered the cancellation and the posting found the canceller's register
// closed meanwhile: nothing of it is written and he is told to open one; a second try without a
// register is refused before anything; once he opens one the saved answer is posted, no new
// event sent.
TEST_F(RegistroCaixaTest, ARegisteredCancellationWaitsForTheCancellersRegister)
{
    const int aberto = abrir(0);
    const int v = notaAberta(1, {{QStringLiteral("ID_CAIXA"), aberto}});
    ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
    TEventosNFe ev(conn, eventos());
    ev.OnStatusChange = [&](const QString& t) {
        if (t == QStringLiteral("Cancelamento registrado. Gravando...")) sessao().FecharCaixa({aberto, gaveta(aberto), {}, {}});
    };
    const TResultadoEventoNFe r = ev.Cancelar(v, QStringLiteral("cliente desistiu da compra"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Pendente);
    EXPECT_TRUE(r.Mensagem.contains(semCaixaAberto(v))) << r.Mensagem.toStdString();
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Event), 1);

    const TResultadoEventoNFe semCaixa = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("cliente desistiu da compra"));
    EXPECT_FALSE(semCaixa.Ok);
    EXPECT_FALSE(semCaixa.Pendente);
    EXPECT_EQ(semCaixa.Mensagem, semCaixaAberto(v));

    const int novo = abrir(30);
    const TResultadoEventoNFe feito = TEventosNFe(conn, eventos()).Cancelar(v, QStringLiteral("cliente desistiu da compra"));
    EXPECT_TRUE(feito.Ok) << feito.Mensagem.toStdString();
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Event), 1);
    EXPECT_EQ(gaveta(novo), Money(30) - coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2));
    EXPECT_EQ(gaveta(aberto), guardado(aberto));
    conservado();
}

// A refund and the closing of the register it leaves meet: the refund holds the register until
// it commits, the closing (another terminal) is seen waiting for it, and then either counts the
// refund or finds the register changed; never a closed register with a row after its closing.
TEST_F(RegistroCaixaTest, ARefundAndTheClosingOfItsRegisterWaitForEachOther)
{
    const int aberto = abrir(50);
    const int v = nfce("VALORDINHEIRO", aberto, QStringLiteral("PDV"));
    db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    const qint64 anexo = anexoDe(outro);
    TManutencaoNFCe m(conn, contexto());
    const TContextoCaixa noOutroTerminal = ContextoCaixa(contexto());
    std::future<QString> fechamento;
    bool esperou = false;
    m.AntesDeConfirmar = [&] {
        fechamento = std::async(std::launch::async, [&]() -> QString {
            try {
                TCaixaSessao s(outro, noOutroTerminal);
                s.FecharCaixa({aberto, Money(50), {}, QStringLiteral("conferido na hora")});
                return QStringLiteral("fechado");
            } catch (const std::exception& e) {
                return zorv::messageOf(e);
            }
        });
        esperou = esperarBloqueio(monitor, anexo,
                                  [&] { return fechamento.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    };
    EXPECT_TRUE(m.RegistrarCancelamento(v, nullptr));
    ASSERT_TRUE(fechamento.valid());
    EXPECT_TRUE(esperou) << "the closing did not wait for the refund";
    const QString resposta = fechamento.get();
    if (resposta == u"fechado") {
        EXPECT_EQ(guardado(aberto), Money(50));
    } else {
        EXPECT_EQ(coluna(QStringLiteral("CAIXA"), aberto, "STATUS", QStringLiteral("ID")).toString().trimmed(),
                  QStringLiteral("ABERTO"))
            << resposta.toStdString();
    }
    EXPECT_EQ(gaveta(aberto), Money(50));
    conservado();
}

// Sales whose money rows predate the postings ("ANTERIOR", as the update marked them), of every
// way of paying, NF-e and NFC-e, are cancelled: each reversal belongs to the posting of the row
// it undoes, so the commit's check has nothing to refuse; through the saved-answer retry too
// (the first posting failed after the authority registered the event).
TEST_F(CancelamentoVendaTest, SalesWhoseRowsPredateThePostingsAreCancelled)
{
    struct Caso {
        const char* nome;
        int forma; // the NF-e's payment form
        const char* coluna; // the NFC-e's paid column
    } casos[] = {
        {"dinheiro", 1, "VALORDINHEIRO"},
        {"cartão de débito", 2, "VALORCARTAODEBITO"},
        {"cartão de crédito", 3, "VALORCARTAOCREDITO"},
        {"cheque", 5, "VALORCHEQUE"},
        {"crediário", 4, "VALORPRAZO"},
        {"PIX", 6, "VLR_PIX"},
    };
    const auto conferir = [&](int v, const Money& bancoAntes) {
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(caixaDaVenda(v), Money());
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V AND TIPO_MOVIMENTO = "
                                        "'ESTORNO' AND ORIGEM <> 'ANTERIOR'"),
                         v),
                  0);
        EXPECT_EQ(coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney(), bancoAntes);
        const TVerificacaoSaldos saldos = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(saldos.Conferem()) << saldos.Relatorio().toStdString();
        const TConservacao conservacao = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(conservacao.Conserva()) << conservacao.Relatorio().toStdString();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            SCOPED_TRACE("NF-e");
            const Money bancoAntes = coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney();
            db::Params cartao;
            if (c.forma == 2 || c.forma == 3)
                cartao = {{QStringLiteral("CARTAO_TPBANDEIRA"), 0},
                          {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("123456")},
                          {QStringLiteral("CARTAO_CNPJ"), QStringLiteral("11.222.333/0001-81")}};
            const int v = notaAberta(c.forma, cartao);
            if (c.forma == 4) parcelas(v);
            ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
            marcarAnterior(v);
            TConfigEventosNFe e;
            e.Contexto = contexto();
            e.WebServices = configuracao().WebServices;
            TEventosNFe primeira(conn, e);
            primeira.AntesDeConfirmar = [] { throw zorv::Exception(QStringLiteral("queda do banco")); };
            const TResultadoEventoNFe r = primeira.Cancelar(v, QStringLiteral("cliente desistiu da compra"));
            EXPECT_TRUE(r.Pendente) << r.Mensagem.toStdString();
            const int eventos = sefaz.count(SefazStandIn::Service::Event);
            const TResultadoEventoNFe retomada = TEventosNFe(conn, e).Cancelar(v, QStringLiteral("cliente desistiu da compra"));
            EXPECT_TRUE(retomada.Ok) << retomada.Mensagem.toStdString();
            EXPECT_EQ(sefaz.count(SefazStandIn::Service::Event), eventos);
            conferir(v, bancoAntes);
        }
        {
            SCOPED_TRACE("NFC-e");
            const Money bancoAntes = coluna(QStringLiteral("CONTA_CORRENTE"), contaPix, "SALDO").toMoney();
            const int v = nfce(c.coluna);
            marcarAnterior(v);
            TCancelamentoNFCe evento;
            evento.Registrado = true;
            evento.Codigo = 135;
            evento.Motivo = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
            evento.Protocolo = QStringLiteral("135240000000004");
            evento.Data = QDateTime::currentDateTime();
            TManutencaoNFCe primeira(conn, contexto());
            primeira.AntesDeConfirmar = [] { throw zorv::Exception(QStringLiteral("queda do banco")); };
            EXPECT_THROW(primeira.RegistrarCancelamento(v, &evento), zorv::Exception);
            EXPECT_EQ(col(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
            try {
                EXPECT_TRUE(TManutencaoNFCe(conn, contexto()).RegistrarCancelamento(v, &evento));
            } catch (const std::exception& e) {
                ADD_FAILURE() << zorv::messageOf(e).toStdString();
            }
            conferir(v, bancoAntes);
        }
    }
}

// Sales whose money rows predate the postings and stand (the update marked the rows of every
// sale concluded before it "ANTERIOR"): each sale's rows, its posting's and the older ones
// together, still add up to what the sale says, so the money check finds nothing to report, of
// any document and way of paying. An older row that differs from its sale is still reported.
TEST_F(CancelamentoVendaTest, SalesWhoseRowsPredateThePostingsStandAsTheySaid)
{
    struct Caso {
        const char* nome;
        int forma; // the NF-e's payment form
        const char* coluna; // the NFC-e's paid column
    } casos[] = {
        {"dinheiro", 1, "VALORDINHEIRO"},
        {"cartão de débito", 2, "VALORCARTAODEBITO"},
        {"cheque", 5, "VALORCHEQUE"},
        {"crediário", 4, "VALORPRAZO"},
        {"PIX", 6, "VLR_PIX"},
    };
    const auto conservado = [&](int v) {
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        EXPECT_TRUE(TConservacaoDinheiro::VerificarLancamento(conn, TOrigemLancamento::Venda, v).isEmpty());
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            SCOPED_TRACE("NF-e");
            db::Params cartao;
            if (c.forma == 2)
                cartao = {{QStringLiteral("CARTAO_TPBANDEIRA"), 0},
                          {QStringLiteral("CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("123456")},
                          {QStringLiteral("CARTAO_CNPJ"), QStringLiteral("11.222.333/0001-81")}};
            const int v = notaAberta(c.forma, cartao);
            if (c.forma == 4) parcelas(v);
            ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
            marcarAnterior(v);
            conservado(v);
        }
        {
            SCOPED_TRACE("NFC-e");
            const int v = nfce(c.coluna);
            marcarAnterior(v);
            conservado(v);
        }
    }
    // An older row of 19,00 for a sale that says it kept 20,00 in cash.
    const int v = nfce("VALORDINHEIRO");
    marcarAnterior(v);
    conn.execute(QStringLiteral("UPDATE CAIXA_MOVIMENTO SET VLR_CREDITO = 19 WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}});
    const TConservacao t = TConservacaoDinheiro::Verificar(conn);
    EXPECT_FALSE(t.Conserva());
    EXPECT_TRUE(t.Relatorio().contains(QStringLiteral("venda %1 (TRANSMITIDO)").arg(v))) << t.Relatorio().toStdString();
}
