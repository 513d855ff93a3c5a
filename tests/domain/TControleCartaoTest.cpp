// Card receivables settled into the bank on fresh databases: the single settlement with its fee
// and refusals, a second settlement of one document, the batch with its net and difference, a
// batch meeting rows another terminal settled meanwhile, the batch reversal by key (even below
// zero), the single reversal with its balance check, unique batch numbers, and two terminals
// racing one batch on the Firebird server. Every stored balance is checked against its rows.
#include "BancoDominio.h"
#include <gtest/gtest.h>

#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"

#include <QRegularExpression>

#include <future>

using zorv::Money;
using zorv::db::Connection;
using zorv::test::DominioTest;

namespace {

int contaCorrente(Connection& c, int empresa, const char* saldo)
{
    return c
        .scalar(
            QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, SALDOINICIAL, SALDO) "
                           "VALUES (:E, 'LOJA', '0001', '7788', :S, :S) RETURNING CODIGO"),
            {{QStringLiteral("E"), empresa}, {QStringLiteral("S"), Money::parse(QString::fromLatin1(saldo))}})
        .toInt();
}

// An open card row of the company as the counter writes it: value, fee and net.
int cartao(Connection& c, const QString& doc, const char* valor, const char* tarifa = "0", int empresa = 1)
{
    const Money v = Money::parse(QString::fromLatin1(valor));
    const Money t = Money::parse(QString::fromLatin1(tarifa));
    return c
        .scalar(QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, DOCUMENTO, ESPECIE, TIPO_CARTAO, DATA, VENCIMENTO, "
                               "VALOR, DESPESAS_CARTAO_VALOR, VALOR_LIQUIDO, VALOR_PAGO, QUITADO, TIPO) VALUES (:E, 1234, :D, "
                               "'CARTAO CREDITO', 'CREDITO', CURRENT_DATE - 5, CURRENT_DATE + 25, :V, :T, :L, :L, 'NAO', "
                               "'RECEBER') RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa},
                 {QStringLiteral("D"), doc},
                 {QStringLiteral("V"), v},
                 {QStringLiteral("T"), t},
                 {QStringLiteral("L"), v - t}})
        .toInt();
}

class ControleCartaoTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        ctx = {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
        conta = contaCorrente(conn, 1, "0");
    }
    QString texto(const QString& sql, const zorv::db::Params& p = {}) { return conn.scalar(sql, p).toString(); }
    // "QUITADO STATUS VALOR_PAGO DATA_PAGTO? CONTACAIXA LOTE" of a card row.
    QString estado(int codigo)
    {
        return texto(QStringLiteral("SELECT TRIM(QUITADO) || ' ' || COALESCE(STATUS_TRANSACAO, '-') || ' ' || "
                                    "CAST(VALOR_PAGO AS NUMERIC(18,2)) || ' ' || IIF(DATA_PAGTO = CURRENT_DATE, 'hoje', "
                                    "COALESCE(CAST(DATA_PAGTO AS VARCHAR(10)), '-')) || ' ' || COALESCE(CONTACAIXA, 0) || ' ' || "
                                    "COALESCE(LOTE_DOCUMENTO, '-') FROM FIN_CARTAO WHERE CODIGO = :C"),
                     {{QStringLiteral("C"), codigo}});
    }
    Money saldo(int c = 0)
    {
        return conn
            .scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), c ? c : conta}})
            .toMoney();
    }
    // The bank rows as "DOCUMENTO HISTORICO credit" in order.
    QStringList banco()
    {
        zorv::db::Query q(conn,
                          QStringLiteral("SELECT DOCUMENTO, HISTORICO, VLR_CREDITO, VLR_DEBITO FROM CONTA_CORRENTE_MOVIMENTO "
                                         "ORDER BY CODIGO"));
        q.open();
        QStringList r;
        while (q.next())
            r << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toMoney().format(2) + u'|'
                     + q.value(3).toMoney().format(2);
        return r;
    }
    TDadosBaixaCartao baixa(int codigo, const char* tarifa)
    {
        TDadosBaixaCartao d;
        d.Codigo = codigo;
        d.DataPagamento = QDate::currentDate();
        d.Tarifa = m(tarifa);
        d.Conta = conta;
        return d;
    }
    TDadosLoteCartao lote(QList<int> codigos, const char* valorBanco)
    {
        TDadosLoteCartao d;
        d.Codigos = std::move(codigos);
        d.DataPagamento = QDate::currentDate();
        d.Conta = conta;
        d.ValorBanco = m(valorBanco);
        return d;
    }
    void semDesvio()
    {
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
    }
    TContextoFinanceiro ctx;
    int conta = 0;
};

// A row of 100,00 with a fee of 3,50 credits 96,50 under its own document; a second row with the
// same document is refused and leaves nothing.
TEST_F(ControleCartaoTest, SingleSettlementCreditsTheNetOnceAndADuplicateDocumentRollsBack)
{
    const int a = cartao(conn, QStringLiteral("1234/001"), "100");
    const int b = cartao(conn, QStringLiteral("1234/001"), "100");
    EXPECT_EQ(TControleCartao::CalcularValorLiquido(m("100"), m("3,50")), m("96,50"));

    const TResultadoBaixaCartao r = TControleCartao::Baixar(conn, ctx, baixa(a, "3,50"));
    EXPECT_EQ(TControleCartao::MensagemBaixa(r),
              QStringLiteral("Documento 1234/001 baixado com sucesso!\r\nValor Líquido: 96,50"));
    EXPECT_EQ(estado(a), QStringLiteral("SIM APROVADA 96.50 hoje %1 -").arg(conta));
    EXPECT_EQ(texto(QStringLiteral("SELECT CAST(VALOR_LIQUIDO AS NUMERIC(18,2)) || ' ' || CAST(DESPESAS_CARTAO_VALOR AS "
                                   "NUMERIC(18,2)) || ' ' || ID_MOVIMENTO_BANCO FROM FIN_CARTAO WHERE CODIGO = :C"),
                    {{QStringLiteral("C"), a}}),
              QStringLiteral("96.50 3.50 %1").arg(r.Movimento));
    EXPECT_EQ(banco(), QStringList{QStringLiteral("1234/001|RECEBIMENTO CARTÃO - DOC: 1234/001|96,50|0,00")});
    // The amount again in VALOR_MOVIMENTO: the net the bank received.
    EXPECT_EQ(texto(QStringLiteral("SELECT CAST(VALOR_MOVIMENTO AS NUMERIC(18,2)) FROM CONTA_CORRENTE_MOVIMENTO")),
              QStringLiteral("96.50"));
    EXPECT_EQ(
        texto(
            QStringLiteral("SELECT DC || ' ' || EFETIVADO || ' ' || MES || ' ' || ANO || ' ' || NOME_TERMINAL || ' ' || "
                           "ID_USUARIO || ' ' || TRIM(IIF(DATA = CURRENT_DATE, 'hoje', 'outro')) FROM CONTA_CORRENTE_MOVIMENTO")),
        QStringLiteral("CREDITO SIM %1 %2 CAIXA01 1 hoje").arg(QDate::currentDate().month()).arg(QDate::currentDate().year()));
    EXPECT_EQ(saldo(), m("96,50"));

    try {
        TControleCartao::Baixar(conn, ctx, baixa(b, "0"));
        ADD_FAILURE() << "the same document credited twice";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe lançamento bancário para este documento!"));
    }
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(estado(b), QStringLiteral("NAO - 100.00 - 0 -"));
    EXPECT_EQ(banco().size(), 1);
    EXPECT_EQ(saldo(), m("96,50"));
    semDesvio();
}

TEST_F(ControleCartaoTest, SingleSettlementRefusalsNameTheirField)
{
    TCartaoBaixa l;
    l.Documento = QStringLiteral("9/001");
    l.Quitado = QStringLiteral("NAO");
    l.Data = QDate(2026, 3, 10);
    l.Valor = m("100");
    TDadosBaixaCartao d;
    d.DataPagamento = QDate(2026, 3, 12);
    d.Conta = 4;
    struct Caso {
        const char* nome;
        std::function<void(TCartaoBaixa&, TDadosBaixaCartao&)> mudar;
        const char* mensagem;
        TCampoCartao campo;
    } casos[] = {
        {"no document", [](auto& l, auto&) { l.Documento.clear(); }, "Não há documento para baixar", TCampoCartao::Nenhum},
        {"settled", [](auto& l, auto&) { l.Quitado = QStringLiteral("SIM"); }, "Documento já foi baixado", TCampoCartao::Nenhum},
        {"no date", [](auto&, auto& d) { d.DataPagamento = QDate(); }, "Informe a data de pagamento do Documento",
         TCampoCartao::DataPagamento},
        {"paid before the sale", [](auto&, auto& d) { d.DataPagamento = QDate(2026, 3, 9); },
         "Data de pagamento não pode ser menor que a data do documento", TCampoCartao::DataPagamento},
        {"a fee taking the whole value", [](auto&, auto& d) { d.Tarifa = Money(100); }, "Informe o valor pago",
         TCampoCartao::ValorPago},
        {"a negative fee", [](auto&, auto& d) { d.Tarifa = -Money(1); }, "Informe o valor pago", TCampoCartao::ValorPago},
        {"no account", [](auto&, auto& d) { d.Conta = 0; }, "Selecione uma conta banco para baixa", TCampoCartao::Conta},
    };
    EXPECT_FALSE(TControleCartao::Conferir(l, d).has_value());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCartaoBaixa ll = l;
        TDadosBaixaCartao dd = d;
        c.mudar(ll, dd);
        const auto r = TControleCartao::Conferir(ll, dd);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->Mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(r->Campo, c.campo);
    }
    // The posting checks the row as stored: a settled one is refused there too.
    const int codigo = cartao(conn, QStringLiteral("9/001"), "50");
    conn.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM' WHERE CODIGO = :C"), {{QStringLiteral("C"), codigo}});
    EXPECT_THROW(TControleCartao::Baixar(conn, ctx, baixa(codigo, "0")), TErroValorInvalido);
    EXPECT_TRUE(banco().isEmpty());
}

// Three rows (fees 0, 2 and 3) settle as one batch: the net is the value less the fees, the
// typed bank value differs and is what the bank receives; each row keeps its net as received.
// Its reversal from any row reopens all three, deletes only its own bank row (a manual entry
// with the batch's number and the same number in another company stay) and takes the
// balance below zero when it must.
TEST_F(ControleCartaoTest, BatchSettlesWithItsNetAndItsReversalRemovesItsOwnCredit)
{
    const QList<int> codigos{cartao(conn, QStringLiteral("10/001"), "100"), cartao(conn, QStringLiteral("11/001"), "100", "2"),
                             cartao(conn, QStringLiteral("12/001"), "100", "3")};
    QList<TCartaoReceber> marcados = TControleCartao::Listar(conn, 1, false);
    ASSERT_EQ(marcados.size(), 3);
    const TSomaCartoes soma = TControleCartao::Somar(marcados);
    EXPECT_EQ(soma.Quantidade, 3);
    EXPECT_EQ(soma.Bruto, m("300"));
    EXPECT_EQ(soma.Taxas, m("5"));
    EXPECT_EQ(soma.Liquido, m("295"));
    EXPECT_FALSE(TControleCartao::TemDiferenca(m("295,01"), soma.Liquido));
    EXPECT_TRUE(TControleCartao::TemDiferenca(m("300"), soma.Liquido));
    EXPECT_EQ(
        TControleCartao::PerguntaDiferenca(m("300"), soma.Liquido),
        QStringLiteral("ATENÇÃO: Existe diferença de 5,00\r\nValor Líquido Selecionado: 295,00\r\nValor Informado do Banco: "
                       "300,00\r\n\r\nDeseja continuar mesmo assim?"));

    TDadosLoteCartao d = lote(codigos, "300");
    d.LiquidoSelecionado = soma.Liquido;
    const TResultadoLoteCartao r = TControleCartao::BaixarLote(conn, ctx, d);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LOTE-\\d{14}-\\d+$")).match(r.Lote).hasMatch()) << r.Lote.toStdString();
    EXPECT_EQ(TControleCartao::MensagemLote(r),
              QStringLiteral("Baixa em lote realizada com sucesso!\r\nRegistros baixados: 3\r\nValor Bruto: 300,00\r\nTotal "
                             "Taxas: 5,00\r\nValor Líquido: 295,00\r\nValor Banco: 300,00"));
    EXPECT_EQ(estado(codigos[0]), QStringLiteral("SIM APROVADA 100.00 hoje %1 %2").arg(conta).arg(r.Lote));
    EXPECT_EQ(estado(codigos[1]), QStringLiteral("SIM APROVADA 98.00 hoje %1 %2").arg(conta).arg(r.Lote));
    EXPECT_EQ(estado(codigos[2]), QStringLiteral("SIM APROVADA 97.00 hoje %1 %2").arg(conta).arg(r.Lote));
    EXPECT_EQ(banco(), QStringList{r.Lote + QStringLiteral("|RECEBIMENTO LOTE CARTÃO - 3 Registros|300,00|0,00")});
    // The amount again in VALOR_MOVIMENTO: the value the bank paid for the batch.
    EXPECT_EQ(texto(QStringLiteral("SELECT CAST(VALOR_MOVIMENTO AS NUMERIC(18,2)) FROM CONTA_CORRENTE_MOVIMENTO")),
              QStringLiteral("300.00"));
    EXPECT_EQ(saldo(), m("300"));
    EXPECT_TRUE(TControleCartao::Listar(conn, 1, false).isEmpty());
    EXPECT_EQ(TControleCartao::Listar(conn, 1, true).size(), 3);

    // Another batch in the same second still has a number of its own.
    const int outro = cartao(conn, QStringLiteral("13/001"), "10");
    EXPECT_NE(TControleCartao::BaixarLote(conn, ctx, lote({outro}, "10")).Lote, r.Lote);

    // Rows that are not the batch's: a manual credit with its number here and in company 2.
    TLancamentoBanco manual;
    manual.Empresa = 1;
    manual.Conta = conta;
    manual.Valor = m("1");
    manual.Documento = r.Lote;
    manual.Historico = QStringLiteral("DEPOSITO");
    TSaldosFinanceiros::LancarBanco(conn, manual);
    manual.Empresa = 2;
    manual.Conta = contaCorrente(conn, 2, "0");
    TSaldosFinanceiros::LancarBanco(conn, manual);
    // The money leaves the account meanwhile: 300 + 10 + 1 - 250.
    TLancamentoBanco saque = manual;
    saque.Empresa = 1;
    saque.Conta = conta;
    saque.Sentido = TSentido::Debito;
    saque.Valor = m("250");
    saque.Documento.clear();
    TSaldosFinanceiros::LancarBanco(conn, saque);
    EXPECT_EQ(saldo(), m("61"));
    // Only the card settlements write VALOR_MOVIMENTO.
    EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE VALOR_MOVIMENTO IS NOT NULL")),
              QStringLiteral("2"));

    const TLoteCartao info = TControleCartao::InfoLote(conn, 1, r.Lote + QStringLiteral("  "));
    EXPECT_EQ(info.Quantidade, 3);
    EXPECT_EQ(info.Valor, m("300"));
    EXPECT_EQ(TControleCartao::PerguntaEstornoLote(info),
              QStringLiteral("Este registro faz parte de uma BAIXA EM LOTE com 3 registros.\r\n\r\nPara estornar, TODOS os 3 "
                             "registros serão estornados.\r\nValor total que será removido do banco: 300,00\r\n\r\nDeseja "
                             "continuar?"));
    const TResultadoEstornoLote e = TControleCartao::EstornarLote(conn, ctx, r.Lote);
    EXPECT_EQ(
        TControleCartao::MensagemEstornoLote(e),
        QStringLiteral("Estorno em lote realizado com sucesso!\r\nRegistros estornados: 3\r\nValor removido do banco: 300,00"));
    for (int c : codigos) EXPECT_EQ(estado(c), QStringLiteral("NAO PENDENTE 0.00 - 0 -"));
    EXPECT_EQ(saldo(), m("-239"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE DOCUMENTO = :D"),
                     {{QStringLiteral("D"), r.Lote}}),
              2);
    try {
        TControleCartao::InfoLote(conn, 1, r.Lote);
        ADD_FAILURE() << "a reversed batch still found";
    } catch (const TErroNaoEncontrado& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Movimento bancário não encontrado!"));
    }
    // Reopened rows settle again with their net.
    EXPECT_EQ(TControleCartao::Somar(TControleCartao::Listar(conn, 1, false)).Liquido, m("295"));
    semDesvio();
}

// A row of the marked ones was settled meanwhile (by another terminal): the batch settles and
// credits only the others, the bank value less what the skipped row would have brought; with
// every row gone the batch is refused and writes nothing.
TEST_F(ControleCartaoTest, BatchSettlesAndCreditsOnlyTheRowsStillOpen)
{
    const int a = cartao(conn, QStringLiteral("20/001"), "100", "2");
    const int b = cartao(conn, QStringLiteral("21/001"), "50", "1");
    const int c = cartao(conn, QStringLiteral("22/001"), "80");
    TControleCartao::Baixar(conn, ctx, baixa(b, "1"));
    const TResultadoLoteCartao r = TControleCartao::BaixarLote(conn, ctx, lote({c, b, a}, "227"));
    EXPECT_EQ(r.Quantidade, 2);
    EXPECT_EQ(r.Ignorados, 1);
    EXPECT_EQ(r.Liquido, m("178"));
    EXPECT_EQ(r.ValorBanco, m("178"));
    EXPECT_EQ(estado(b), QStringLiteral("SIM APROVADA 49.00 hoje %1 -").arg(conta));
    EXPECT_EQ(banco().last(), r.Lote + QStringLiteral("|RECEBIMENTO LOTE CARTÃO - 2 Registros|178,00|0,00"));
    EXPECT_EQ(saldo(), m("227"));

    try {
        TControleCartao::BaixarLote(conn, ctx, lote({a, b}, "147"));
        ADD_FAILURE() << "a batch of settled rows";
    } catch (const TErroValorInvalido&) {}
    EXPECT_EQ(banco().size(), 2);
    EXPECT_EQ(saldo(), m("227"));
    semDesvio();
}

// Reversing a single settlement checks the balance as it is: below the net it is refused and
// nothing changes; with enough it deletes its own credit (a manual credit with the same
// document stays) and reopens the row.
TEST_F(ControleCartaoTest, SingleReversalChecksTheBalanceAndRemovesItsOwnCredit)
{
    const int a = cartao(conn, QStringLiteral("1234/001"), "100");
    TControleCartao::Baixar(conn, ctx, baixa(a, "3,50"));
    TLancamentoBanco saque;
    saque.Empresa = 1;
    saque.Conta = conta;
    saque.Sentido = TSentido::Debito;
    saque.Valor = m("46,50");
    saque.Historico = QStringLiteral("SAQUE");
    TSaldosFinanceiros::LancarBanco(conn, saque);
    ASSERT_EQ(saldo(), m("50"));
    try {
        TControleCartao::Estornar(conn, ctx, a);
        ADD_FAILURE() << "reversed below zero";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Saldo insuficiente na conta corrente!"));
    }
    EXPECT_EQ(estado(a), QStringLiteral("SIM APROVADA 96.50 hoje %1 -").arg(conta));
    EXPECT_EQ(banco().size(), 2);

    TLancamentoBanco deposito = saque;
    deposito.Sentido = TSentido::Credito;
    deposito.Valor = m("60");
    deposito.Documento = QStringLiteral("1234/001");
    TSaldosFinanceiros::LancarBanco(conn, deposito);
    const TResultadoEstornoCartao r = TControleCartao::Estornar(conn, ctx, a);
    EXPECT_EQ(TControleCartao::MensagemEstorno(r.Documento), QStringLiteral("Documento 1234/001 foi estornado."));
    EXPECT_EQ(r.Removido, m("96,50"));
    EXPECT_EQ(estado(a), QStringLiteral("NAO PENDENTE 0.00 - 0 -"));
    EXPECT_EQ(saldo(), m("13,50"));
    EXPECT_EQ(banco(), (QStringList{QStringLiteral("|SAQUE|0,00|46,50"), QStringLiteral("1234/001|SAQUE|60,00|0,00")}));
    // Not settled any more: refused.
    EXPECT_THROW(TControleCartao::Estornar(conn, ctx, a), TErroValorInvalido);
    semDesvio();
}

// Two terminals settle overlapping batches at once on the server: every row is settled once,
// the bank receives each row's net once, and the balance equals its rows.
TEST(ControleCartaoServidor, TwoTerminalsRacingABatchCreditEachRowOnce)
{
    auto opt = zorv::test::bancoAtualizadoServidor();
    if (!opt) {
        if (zorv::test::inCI()) FAIL() << zorv::test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << zorv::test::serverUnavailableReason().toStdString();
    }
    const zorv::db::ConnectionParams params = *opt;
    constexpr int kLinhas = 40;
    QList<int> codigos;
    int conta = 0;
    {
        Connection c;
        c.open(params);
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'LOJA')"));
        conta = contaCorrente(c, 1, "0");
        for (int i = 0; i < kLinhas; ++i) codigos << cartao(c, QStringLiteral("%1/001").arg(500 + i), "10", "1");
    }
    // Terminal 1 takes rows 0..29, terminal 2 rows 10..39 in the opposite order, each typing the
    // net of its selection as the bank value.
    auto terminal = [&](QList<int> meus, const QString& nome) {
        Connection c;
        c.open(params);
        TDadosLoteCartao d;
        d.Codigos = std::move(meus);
        d.DataPagamento = QDate::currentDate();
        d.Conta = conta;
        d.ValorBanco = Money(9) * std::int64_t(d.Codigos.size());
        try {
            return TControleCartao::BaixarLote(c, {1, 1, QStringLiteral("ADMINISTRADOR"), nome}, d).Quantidade;
        } catch (const TErroValorInvalido&) {
            return 0;
        }
    };
    QList<int> um = codigos.mid(0, 30);
    QList<int> dois = codigos.mid(10, 30);
    std::reverse(dois.begin(), dois.end());
    auto f1 = std::async(std::launch::async, terminal, um, QStringLiteral("CAIXA01"));
    auto f2 = std::async(std::launch::async, terminal, dois, QStringLiteral("CAIXA02"));
    const int n1 = f1.get();
    const int n2 = f2.get();
    EXPECT_EQ(n1 + n2, kLinhas);

    Connection c;
    c.open(params);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE QUITADO = 'SIM'")).toInt(), kLinhas);
    // Each batch's credit is the net of the rows it settled.
    zorv::db::Query q(c, QStringLiteral("SELECT M.VLR_CREDITO, (SELECT SUM(F.VALOR - F.DESPESAS_CARTAO_VALOR) FROM FIN_CARTAO F "
                                        "WHERE F.ID_MOVIMENTO_BANCO = M.CODIGO) FROM CONTA_CORRENTE_MOVIMENTO M"));
    q.open();
    Money total;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toMoney(), q.value(1).toMoney());
        total += q.value(0).toMoney();
    }
    q.close();
    EXPECT_EQ(total, Money(9) * std::int64_t(kLinhas));
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}}).toMoney(),
        total);
    const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(c);
    EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
}

} // namespace
