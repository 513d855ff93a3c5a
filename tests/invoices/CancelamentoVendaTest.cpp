// A sale's cancellation reverses the same things whatever its document: an NF-e cancelled in
// the back office and an NFC-e cancelled at the counter, each paid in cash, by card or on store
// credit. After each: the stock back, what was owed cancelled, the card receivables the card
// company has not paid gone and the paid one kept and marked, the cash and bank rows reversed;
// every stored balance equals its rows and no money was created or destroyed.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TEventosNFe.h"
#include "platform/db/Dataset.h"
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"
#include "pos/TRegistraPgtPDV.h"

using namespace zorv;
using namespace zorv::test;

namespace {

enum class Documento { NFe, NFCe };
enum class Pagamento { Dinheiro, Cartao, CreditoLoja };

} // namespace

class CancelamentoVendaTest : public EmissaoNFeTest {
protected:
    TContextoOperacao contexto() { return configuracao().Contexto; }

    // The sale's total on two store-credit instalments of the customer.
    void parcelas(int v)
    {
        const Money total = coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2);
        for (int i = 1; i <= 2; ++i)
            conn.execute(
                QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, NOTAFISCAL, DATA, VALOR, VALOR_SALDO, "
                               "PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, :V, CURRENT_DATE, "
                               ":VALOR, :VALOR, :I, :D, :VENC, 'NAO', 'CREDITOLOJA', 'RECEBER')"),
                {{QStringLiteral("V"), v},
                 {QStringLiteral("C"), cli},
                 {QStringLiteral("VALOR"), i == 1 ? total - Money(5) : Money(5)},
                 {QStringLiteral("I"), i},
                 {QStringLiteral("VENC"), QDate::currentDate().addDays(30 * i)},
                 {QStringLiteral("D"), QStringLiteral("%1/%2").arg(v).arg(i, 3, 10, QLatin1Char('0'))}});
    }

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
        ++numeroNFCe;
        const int v = inserir(QStringLiteral("VENDAS"), {{QStringLiteral("EMPRESA"), 1},
                                                         {QStringLiteral("TIPO_NF"), QStringLiteral("NFCE")},
                                                         {QStringLiteral("MODELO"), QStringLiteral("65")},
                                                         {QStringLiteral("SERIE"), QStringLiteral("1")},
                                                         {QStringLiteral("NUMERO_NOTAFISCAL"), numeroNFCe},
                                                         {QStringLiteral("EMISSAO"), QDate::currentDate()},
                                                         {QStringLiteral("STATUS"), QStringLiteral("ABERTO")},
                                                         {QStringLiteral("ID_CLIENTE"), cli},
                                                         {QStringLiteral("ID_CAIXA"), caixa},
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
        const char* coluna = pagamento == Pagamento::Dinheiro ? "VALORDINHEIRO"
                             : pagamento == Pagamento::Cartao ? "VALORCARTAODEBITO"
                                                              : "VALORPRAZO";
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALOR_PRODUTOS = 20, TOTAL_NF = 20, VALORRECEBIDO = 20, %1 = 20, "
                                    "STATUS = 'TRANSMITIDO', NFE_TRANSMITIDO = 'SIM' WHERE CODIGO = :V")
                         .arg(QString::fromLatin1(coluna)),
                     {{QStringLiteral("V"), v}});
        if (pagamento == Pagamento::CreditoLoja) parcelas(v);
        TRegistraPgtPDV r(conn);
        r.NaturezaFiscal = QStringLiteral("NFCE");
        r.TipoVendaFiscal = true;
        r.IDBancoPIX = contaPix;
        EXPECT_TRUE(r.Registrar(v));
        if (pagamento == Pagamento::Cartao) cartoes(v);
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
    }
}
