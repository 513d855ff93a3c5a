// The counter's receivables: the instalment generator and the due dates as tables of cases,
// then the card, store-credit and cheque postings on a fresh database (what each row holds,
// the refusals that write nothing, a generation that fails half way leaving no row).
#include "ModuloPDVTeste.h"
#include <gtest/gtest.h>

#include "DbSupport.h"
#include "domain/TBaixaTitulos.h"
#include "domain/TClienteRecord.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TControleCartao.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "platform/db/Query.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TParcelasPDV.h"
#include "pos/TVendaPDV.h"

#include <chrono>
#include <functional>
#include <future>
#include <tuple>

using namespace zorv::test;
using zorv::Money;

namespace {

Money m(const char* t)
{
    return Money::parse(QString::fromUtf8(t));
}

TFormaParcelamento forma(std::vector<int> dias, const char* acrescimo = "0", const char* desconto = "0", const char* minima = "0",
                         int dia = 0)
{
    TFormaParcelamento f;
    f.Codigo = 1;
    f.Dias = std::move(dias);
    f.Acrescimo = m(acrescimo);
    f.Desconto = m(desconto);
    f.ParcelaMinima = m(minima);
    f.VencimentoDia = dia;
    return f;
}

} // namespace

TEST(GerarParcelas, SplitsToTheCentavoWithTheRemainderOnTheLast)
{
    const QDate emissao(2026, 3, 10);
    struct Case {
        const char* name;
        const char* valor;
        TFormaParcelamento forma;
        std::vector<const char*> valores, daVenda;
    };
    const Case cases[] = {
        {"three equal terms", "100", forma({30, 60, 90}), {"33,33", "33,33", "33,34"}, {"33,33", "33,33", "33,34"}},
        {"a 10 % surcharge is owed, not paid for the sale", "100", forma({30, 60}, "10"), {"55", "55"}, {"50", "50"}},
        {"a 5 % discount", "100", forma({30, 60}, "0", "5"), {"47,50", "47,50"}, {"50", "50"}},
        {"a surcharge whose split leaves a negative remainder",
         "10,01",
         forma({30, 60, 90}, "3,33"),
         {"3,45", "3,45", "3,44"},
         {"3,34", "3,34", "3,33"}},
        {"one term takes it all", "42,30", forma({0}), {"42,30"}, {"42,30"}},
        {"the minimum reached exactly", "100", forma({30, 60}, "0", "0", "50"), {"50", "50"}, {"50", "50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TParcelamento r = GerarParcelas(m(c.valor), c.forma, emissao);
        ASSERT_TRUE(r.Gerado()) << r.Erro.toStdString();
        ASSERT_EQ(r.Parcelas.size(), c.valores.size());
        Money soma, somaVenda;
        for (std::size_t i = 0; i < c.valores.size(); ++i) {
            const TParcela& p = r.Parcelas[i];
            EXPECT_EQ(p.Numero, int(i) + 1);
            EXPECT_EQ(p.Valor, m(c.valores[i])) << i;
            EXPECT_EQ(p.ValorVenda, m(c.daVenda[i])) << i;
            EXPECT_EQ(p.Vencimento, emissao.addDays(c.forma.Dias[i]));
            soma += p.Valor;
            somaVenda += p.ValorVenda;
        }
        EXPECT_EQ(soma, r.Total);
        EXPECT_EQ(somaVenda, m(c.valor)) << "what the rows pay of the sale is the amount asked";
        EXPECT_EQ(r.TotalVenda, m(c.valor));
    }
}

TEST(GerarParcelas, RefusalsWriteNothing)
{
    const QDate emissao(2026, 3, 10);
    const TParcelamento semPrazo = GerarParcelas(Money(100), forma({}), emissao);
    EXPECT_EQ(semPrazo.Erro, QStringLiteral(" Quantidades de parcelas abaixo de 1. Não é possivel prosseguir.\r\n\r\n"
                                            "Verique o cadastro da forma de pagamento, no campo \"PRAZOS\" "));
    EXPECT_TRUE(semPrazo.Parcelas.empty());
    const TParcelamento minima = GerarParcelas(Money(90), forma({30, 60}, "0", "0", "50"), emissao);
    EXPECT_EQ(minima.Erro, QStringLiteral("Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: "
                                          "R$ 50,00\r\nParcela do cliente.......: R$ 45,00"));
    EXPECT_TRUE(minima.Parcelas.empty());
}

TEST(GerarParcelas, DueDatesMovedToTheFormsDayOfTheMonth)
{
    struct Case {
        const char* name;
        QDate emissao;
        int dias, dia;
        QDate esperado;
    };
    const Case cases[] = {
        {"no day: the sale's date plus the term", QDate(2026, 3, 25), 0, 0, QDate(2026, 3, 25)},
        {"moved back inside its month, still after the sale", QDate(2026, 3, 1), 24, 10, QDate(2026, 3, 10)},
        {"moved back before the sale: the next month", QDate(2026, 3, 25), 0, 10, QDate(2026, 4, 10)},
        {"day 31 in April: its last day", QDate(2026, 3, 31), 30, 31, QDate(2026, 4, 30)},
        {"day 31 in a leap February", QDate(2028, 1, 31), 29, 31, QDate(2028, 2, 29)},
        {"day 27 before a sale on February 28: March 27", QDate(2026, 2, 28), 0, 27, QDate(2026, 3, 27)},
        {"the next month across the year", QDate(2026, 12, 20), 0, 5, QDate(2027, 1, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VencimentoParcela(c.emissao, c.dias, c.dia), c.esperado);
    }
}

// ---- the postings ------------------------------------------------------------------------

class RecebiveisPDVTest : public ModuloPDVTest {
protected:
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        credito3x = formaPagto("VISA 3X", "FPCARTAOCREDITO", {30, 60, 90});
        debito = formaPagto("DEBITO", "FPCARTAODEBITO", {1});
        crediario = formaPagto("CREDIARIO 2X", "FPCREDITOLOJA", {30, 60}, "10");
        cliente = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF, CPF_CNPJ) VALUES ('JOAO', 'SP', "
                                             "'123.456.789-09') RETURNING CODIGO"))
                      .toInt();
    }
    int formaPagto(const char* nome, const char* tipo, std::vector<int> dias, const char* acrescimo = "0",
                   const char* minima = "0")
    {
        const int f = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, "
                                                 "PARCELAMINIMA, VENCIMENTO_DIA, ATIVO) VALUES (:N, :T, :A, 0, :M, 0, 'SIM') "
                                                 "RETURNING CODIGO"),
                                  {{QStringLiteral("N"), QString::fromLatin1(nome)},
                                   {QStringLiteral("T"), QString::fromLatin1(tipo)},
                                   {QStringLiteral("A"), m(acrescimo)},
                                   {QStringLiteral("M"), m(minima)}})
                          .toInt();
        for (int d : dias)
            conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                         {{QStringLiteral("C"), f}, {QStringLiteral("D"), d}});
        return f;
    }
    int vendaDe(const char* total)
    {
        const int v = venda();
        conn.execute(QStringLiteral("UPDATE VENDAS SET TOTAL_NF = :T, VALOR_PRODUTOS = :T, NUMERO_NOTAFISCAL = 77, "
                                    "ID_VENDEDOR = 3 WHERE CODIGO = :V"),
                     {{QStringLiteral("T"), m(total)}, {QStringLiteral("V"), v}});
        return v;
    }
    int linhas(const char* tabela, int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDVENDA = :V").arg(QLatin1String(tabela)),
                      {{QStringLiteral("V"), v}});
    }
    // "PARCELA DOCUMENTO VENCIMENTO VALOR VALOR_VENDA ..." of the sale's rows.
    QStringList cartao(int v)
    {
        zorv::db::Query q(conn,
                          QStringLiteral("SELECT PARCELA, DOCUMENTO, VENCIMENTO - DATA, VALOR, VALOR_VENDA, ESPECIE, "
                                         "TIPO_CARTAO, TIPO, QUITADO, CARTAO_NSU, CARTAO_BANDEIRA, FORMA_PAGTO, NOTAFISCAL, "
                                         "VENDEDOR, IDOPERADOR, HISTORICO FROM FIN_CARTAO WHERE IDVENDA = :V ORDER BY PARCELA"));
        q.bind(QStringLiteral("V"), v).open();
        QStringList out;
        while (q.next()) {
            QStringList l;
            for (int i = 0; i < 16; ++i)
                l << (i == 3 || i == 4 ? q.value(i).toMoney().format(2, false) : q.value(i).toString().trimmed());
            out << l.join(u'|');
        }
        return out;
    }
    // The finance window's receipt (or reversal) of a receivable in cash, in the user's register.
    TDadosBaixa recebimento(int aTitulo)
    {
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Receber;
        d.Codigo = aTitulo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.ValorPago =
            conn.scalar(QStringLiteral("SELECT VALOR FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), aTitulo}})
                .toMoney();
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixaAberto();
        d.NomePessoa = QStringLiteral("JOAO");
        return d;
    }
    TDadosEstorno estorno(int aTitulo) { return {TLadoTitulo::Receber, aTitulo, caixaAberto(), QStringLiteral("JOAO")}; }
    int caixaAberto()
    {
        if (m_caixa == 0)
            m_caixa =
                conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        return m_caixa;
    }
    // A title of the open sale v received in the finance window as an earlier version let it be
    // (the sale read concluded meanwhile): its money is in the register, the sale open again.
    void recebidoAntes(int v, int aTitulo)
    {
        const zorv::db::Params p{{QStringLiteral("V"), v}};
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'TRANSMITIDO' WHERE CODIGO = :V"), p);
        ASSERT_TRUE(TBaixaTitulos::Baixar(conn, financeiro, recebimento(aTitulo)).Quitado);
        conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'ABERTO' WHERE CODIGO = :V"), p);
    }
    // A sale of 100 paid by store credit in two instalments (55 + 55 with the form's 10 %) and
    // a cheque of 20 for its customer: the sale's code.
    int vendaComRecebiveis()
    {
        const int v = vendaDe("120");
        TRecebiveisPDV r(conn, contexto);
        r.DefinirClienteForma(v, cliente, crediario);
        r.GerarCrediario(v, Money(100));
        r.GravarCheque(v, {0, QStringLiteral("000101"), QDate::currentDate().addDays(15), m("20"), {}}, Money(20));
        return v;
    }
    int titulo(int v, const char* especie, int parcela = 1)
    {
        return conn
            .scalar(
                QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND ESPECIE = :E AND PARCELA = :P"),
                {{QStringLiteral("V"), v}, {QStringLiteral("E"), QString::fromLatin1(especie)}, {QStringLiteral("P"), parcela}})
            .toInt();
    }
    // Every money row has its source, and every holder's balance its rows.
    void dinheiroConservado()
    {
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
    }
    TContextoVenda contexto{1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};
    TContextoFinanceiro financeiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    int credito3x = 0, debito = 0, crediario = 0, cliente = 0;

private:
    int m_caixa = 0;
};

// Each way the counter deletes a sale's receivables, with the deletion run on the connection given.
struct TExclusaoBalcao {
    const char* nome;
    const char* especie; // the kind of title it deletes
    std::function<void(zorv::db::Connection&, const TContextoVenda&, int venda, int cheque)> excluir;
};
const TExclusaoBalcao kExclusoes[] = {
    {"F11 do crediário", "CREDITOLOJA",
     [](zorv::db::Connection& c, const TContextoVenda& ctx, int v, int) { TRecebiveisPDV(c, ctx).ExcluirCrediario(v); }},
    {"exclusão do cheque", "CHEQUE",
     [](zorv::db::Connection& c, const TContextoVenda& ctx, int v, int cheque) {
         TRecebiveisPDV(c, ctx).ExcluirCheque(v, cheque);
     }},
    {"limpar pagamentos", "CREDITOLOJA",
     [](zorv::db::Connection& c, const TContextoVenda&, int v, int) { TPagamentoPDV::LimparPagamentosVenda(c, v); }},
    {"descartar a venda", "CHEQUE",
     [](zorv::db::Connection& c, const TContextoVenda& ctx, int v, int) { TVendaPDV(c).DescartarVenda(ctx, v); }},
};

TEST_F(RecebiveisPDVTest, CardInstalmentsAreWrittenAsTheFinanceWindowsSettleThem)
{
    const int v = vendaDe("100");
    TRecebiveisPDV r(conn, contexto);
    const TParcelamento p = r.GerarCartao(v, Money(100), true, credito3x, 5, QStringLiteral(" 123456 "));
    ASSERT_EQ(p.Parcelas.size(), 3u);
    const QString h = QStringLiteral("ORIGEM: NFC-e | CÓDIGO DA VENDA: %1").arg(v);
    const QString f = QString::number(credito3x);
    EXPECT_EQ(
        cartao(v),
        (QStringList{
            QStringLiteral("1|%1/001|30|33,33|33,33|CARTAO CREDITO|CREDITO|RECEBER|NAO|123456|5|%2|77|3|1|%3").arg(v).arg(f, h),
            QStringLiteral("2|%1/002|60|33,33|33,33|CARTAO CREDITO|CREDITO|RECEBER|NAO|123456|5|%2|77|3|1|%3").arg(v).arg(f, h),
            QStringLiteral("3|%1/003|90|33,34|33,34|CARTAO CREDITO|CREDITO|RECEBER|NAO|123456|5|%2|77|3|1|%3")
                .arg(v)
                .arg(f, h)}));
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), (TTotaisRecebiveis{{}, Money(100), {}, {}}));

    // A debit beside it; deleting the card rows takes every unsettled one, debit and credit,
    // and leaves a settled one.
    r.GerarCartao(v, Money(20), false, debito, -1, QString());
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), (TTotaisRecebiveis{Money(20), Money(100), {}, {}}));
    conn.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM' WHERE IDVENDA = :V AND PARCELA = 3"),
                 {{QStringLiteral("V"), v}});
    EXPECT_EQ(r.ExcluirCartao(v), 3);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), TTotaisRecebiveis());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND QUITADO = 'SIM' AND PARCELA = 3"),
                     {{QStringLiteral("V"), v}}),
              1);
}

// A card form with the operator's fee: each row carries the fee and its net, what the bank will
// receive. Two cards of one sale get documents of their own, so each settles into the bank apart.
TEST_F(RecebiveisPDVTest, CardRowsCarryTheirFeeAndEachCardSettlesApart)
{
    conn.execute(QStringLiteral("UPDATE CAD_FORMAPAGTO SET TAXA_CARTAO = 2.5 WHERE CODIGO = :F"),
                 {{QStringLiteral("F"), credito3x}});
    const int v = vendaDe("200");
    TRecebiveisPDV r(conn, contexto);
    r.GerarCartao(v, Money(100), true, credito3x, 1, QStringLiteral("111"));
    r.GerarCartao(v, Money(100), true, credito3x, 2, QStringLiteral("222"));
    zorv::db::Query q(conn, QStringLiteral("SELECT DOCUMENTO, DESPESAS_CARTAO, DESPESAS_CARTAO_VALOR, VALOR_LIQUIDO, VALOR_PAGO, "
                                           "CODIGO FROM FIN_CARTAO WHERE IDVENDA = :V ORDER BY CODIGO"));
    q.bind(QStringLiteral("V"), v).open();
    QStringList linhas;
    QList<int> codigos;
    while (q.next()) {
        linhas << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(q.value(0).toString().trimmed(), q.value(1).toMoney().format(2), q.value(2).toMoney().format(2),
                           q.value(3).toMoney().format(2), q.value(4).toMoney().format(2));
        codigos << q.value(5).toInt();
    }
    q.close();
    QStringList esperado;
    for (const char* base : {"%1", "%1-2"})
        esperado << QString::fromLatin1(base).arg(v) + QStringLiteral("/001 2,50 0,83 32,50 32,50")
                 << QString::fromLatin1(base).arg(v) + QStringLiteral("/002 2,50 0,83 32,50 32,50")
                 << QString::fromLatin1(base).arg(v) + QStringLiteral("/003 2,50 0,83 32,51 32,51");
    EXPECT_EQ(linhas, esperado);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), (TTotaisRecebiveis{{}, Money(200), {}, {}})) << "the sale received its total";

    // Once the sale is concluded, the first instalment of each card settles into the bank on its own.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FATURADO' WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    const int conta = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, SALDOINICIAL, SALDO) "
                                                 "VALUES (1, 'LOJA', 0, 0) RETURNING CODIGO"))
                          .toInt();
    const TContextoFinanceiro ctx{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};
    for (int codigo : {codigos.at(0), codigos.at(3)}) {
        const auto linha = TControleCartao::Ler(conn, 1, codigo);
        ASSERT_TRUE(linha.has_value());
        TDadosBaixaCartao d;
        d.Codigo = codigo;
        d.DataPagamento = QDate::currentDate().addDays(30);
        d.Tarifa = linha->Tarifa;
        d.Conta = conta;
        EXPECT_EQ(TControleCartao::Baixar(conn, ctx, d).Liquido, m("32,50"));
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}})
                  .toMoney(),
              m("65"));
}

TEST_F(RecebiveisPDVTest, RefusalsAndAFailureHalfWayLeaveNoRow)
{
    const int v = vendaDe("90");
    TRecebiveisPDV r(conn, contexto);
    const int minima = formaPagto("CREDITO MIN 50", "FPCARTAOCREDITO", {30, 60}, "0", "50");
    const int semPrazo = formaPagto("CREDITO SEM PRAZO", "FPCARTAOCREDITO", {});
    struct Case {
        const char* name;
        std::function<void()> acao;
        const char* mensagem;
    };
    const Case cases[] = {
        {"below the minimum instalment", [&] { r.GerarCartao(v, Money(90), true, minima, 0, {}); },
         "Não atingiu parcela minima exigida pelo sistema."},
        {"a debit form offered as credit", [&] { r.GerarCartao(v, Money(90), true, debito, 0, {}); },
         "É necessário informar a forma de pagamento"},
        {"a form without terms", [&] { r.GerarCartao(v, Money(90), true, semPrazo, 0, {}); },
         "É necessário informar a forma de pagamento"},
        {"no form", [&] { r.GerarCartao(v, Money(90), true, 0, 0, {}); }, "É necessário informar a forma de pagamento"},
        {"nothing to split", [&] { r.GerarCartao(v, Money(), true, credito3x, 0, {}); },
         "Não há saldo disponivel para gerar faturas."},
        {"store credit without a customer", [&] { r.GerarCrediario(v, Money(90)); }, "É necessário informar um cliente"},
        {"a cheque without a value",
         [&] {
             r.GravarCheque(v, {0, QStringLiteral("1"), QDate::currentDate(), Money(), {}}, Money(90));
         },
         "Informe o valor do cheque."},
        {"cheques above the remainder",
         [&] {
             r.GravarCheque(v, {0, QStringLiteral("1"), QDate::currentDate(), m("90,01"), {}}, Money(90));
         },
         "Valor total dos Cheque a maio, corrija."},
    };
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_FORMAPAGTO = :F WHERE CODIGO = :V"),
                 {{QStringLiteral("F"), crediario}, {QStringLiteral("V"), v}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.acao();
            ADD_FAILURE() << "not refused";
        } catch (const TErroValorInvalido& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
        EXPECT_EQ(linhas("FIN_CARTAO", v) + linhas("FIN_CTARECEBER", v), 0);
    }

    // The third instalment refused by the database: the first two go with it.
    conn.execute(QStringLiteral("CREATE EXCEPTION E_TESTE_PARCELA 'parcela recusada'"));
    conn.execute(QStringLiteral("CREATE TRIGGER TRG_TESTE_PARCELA FOR FIN_CARTAO BEFORE INSERT AS "
                                "BEGIN IF (NEW.PARCELA = 3) THEN EXCEPTION E_TESTE_PARCELA; END"));
    EXPECT_ANY_THROW(r.GerarCartao(v, Money(90), true, credito3x, 0, {}));
    EXPECT_EQ(linhas("FIN_CARTAO", v), 0);

    // A sale no longer open takes no receivable.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'TRANSMITIDO' WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    EXPECT_THROW(r.GerarCartao(v, Money(20), false, debito, 0, {}), TErroValorInvalido);
    EXPECT_EQ(linhas("FIN_CARTAO", v), 0);
}

TEST_F(RecebiveisPDVTest, StoreCreditAndChequesForTheSalesCustomer)
{
    const int v = vendaDe("150");
    TRecebiveisPDV r(conn, contexto);
    r.DefinirClienteForma(v, cliente, crediario);
    EXPECT_EQ(TRecebiveisPDV::ClienteForma(conn, v), std::make_pair(cliente, crediario));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CLIENTE_CPFCNPJ FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                  .toString(),
              QStringLiteral("123.456.789-09"));

    // 100 in two terms with the form's 10 %: the customer owes 110, the sale received 100.
    const TParcelamento p = r.GerarCrediario(v, Money(100));
    ASSERT_EQ(p.Parcelas.size(), 2u);
    EXPECT_EQ(p.Total, Money(110));
    zorv::db::Query q(conn,
                      QStringLiteral("SELECT VALOR, VALOR_VENDA, ESPECIE, NOTAFISCAL, FORMA_PAGTO, CLIENTE, DOCUMENTO, QUITADO "
                                     "FROM FIN_CTARECEBER WHERE IDVENDA = :V ORDER BY PARCELA"));
    q.bind(QStringLiteral("V"), v).open();
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toMoney(), Money(55));
        EXPECT_EQ(q.value(1).toMoney(), Money(50));
        EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("CREDITOLOJA"));
        EXPECT_EQ(q.value(3).toString().trimmed(), QString::number(v)) << "the sale's code, not its fiscal number";
        EXPECT_EQ(q.value(4).toInt(), crediario);
        EXPECT_EQ(q.value(5).toInt(), cliente);
        EXPECT_EQ(q.value(6).toString().trimmed(), QStringLiteral("%1/00%2").arg(v).arg(i));
        EXPECT_EQ(q.value(7).toString().trimmed(), QStringLiteral("NAO"));
    }
    q.close();
    try {
        r.GerarCrediario(v, Money(100));
        ADD_FAILURE() << "a second generation was taken";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Fatura já existe"));
    }

    // Cheques up to the remainder; the store credit's deletion leaves them.
    r.GravarCheque(v, {0, QStringLiteral("000101"), QDate::currentDate().addDays(15), m("30"), QStringLiteral("BANCO 001")},
                   Money(50));
    r.GravarCheque(v, {0, QStringLiteral("000102"), QDate::currentDate().addDays(45), m("20"), {}}, Money(50));
    EXPECT_THROW(r.GravarCheque(v, {0, QStringLiteral("000103"), QDate::currentDate(), m("0,01"), {}}, Money(50)),
                 TErroValorInvalido);
    EXPECT_EQ(r.Cheques(v).size(), 2u);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), (TTotaisRecebiveis{{}, {}, Money(100), Money(50)}));
    EXPECT_EQ(r.ExcluirCrediario(v), 2);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v), (TTotaisRecebiveis{{}, {}, {}, Money(50)}));
    r.ExcluirCheque(v, r.Cheques(v).front().Codigo);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v).Cheque, Money(20));

    // The payment window's amounts are the rows' (a surcharge never counted as paid), and the
    // sale's clearing drops them all.
    r.GerarCrediario(v, Money(100));
    TPagamentoPDV pg;
    pg.CarregarVenda(conn, v);
    EXPECT_EQ(pg.FParcelas, Money(100));
    EXPECT_EQ(pg.FCheque, Money(20));
    EXPECT_EQ(pg.FRecebido, Money(120));
    EXPECT_EQ(pg.FTroco, Money());
    TPagamentoPDV::LimparPagamentosVenda(conn, v);
    pg.CarregarVenda(conn, v);
    EXPECT_EQ(pg.FRecebido, Money());
}

// Store credit is owed by the sale's customer: with instalments generated, clearing the
// customer is refused and the instalments keep theirs (before, the sale and the instalments
// lost it: an open receivable nobody owed); changing it moves them; once the instalments are
// deleted, the customer may go.
TEST_F(RecebiveisPDVTest, StoreCreditAlwaysHasItsCustomer)
{
    const int v = vendaDe("100");
    TRecebiveisPDV r(conn, contexto);
    r.DefinirClienteForma(v, cliente, crediario);
    r.GerarCrediario(v, Money(100));
    const auto devedores = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(DISTINCT COALESCE(CLIENTE, 0)) FROM FIN_CTARECEBER WHERE IDVENDA = :V"),
                    {{QStringLiteral("V"), v}})
            .toString();
    };
    try {
        r.DefinirClienteForma(v, 0, crediario);
        ADD_FAILURE() << "the customer was cleared";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("As parcelas do crediário desta venda são devidas pelo cliente: informe o cliente "
                                              "ou exclua as parcelas (F11) antes de retirá-lo."));
        EXPECT_EQ(e.Titulo(), QStringLiteral("Contas a Receber"));
    }
    EXPECT_EQ(TRecebiveisPDV::ClienteForma(conn, v).first, cliente);
    EXPECT_EQ(devedores(), QString::number(cliente));

    const int outro = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, ATIVO) VALUES ('MARIA', "
                                                 "'987.654.321-00', 'SIM') RETURNING CODIGO"))
                          .toInt();
    r.DefinirClienteForma(v, outro, crediario);
    EXPECT_EQ(devedores(), QString::number(outro));

    r.ExcluirCrediario(v);
    r.DefinirClienteForma(v, 0, crediario);
    EXPECT_EQ(TRecebiveisPDV::ClienteForma(conn, v).first, 0);
}

// What a sale's receivables and its PIX code say of it: the NFC-e on a fiscal terminal, the
// counter's sale on one that issues no fiscal document (its TIPO_NF "PDV").
TEST_F(RecebiveisPDVTest, ReceivablesAndPixTextNameTheNfceOnlyForAFiscalSale)
{
    struct Caso {
        const char* tipo;
        const char* origem;
        const char* pix; // after the company's name; %1 the sale's code
    };
    const Caso casos[] = {
        {"NFCE", "ORIGEM: NFC-e | CÓDIGO DA VENDA: %1", " - NFCe: 77"},
        {"PDV", "ORIGEM: PDV | CÓDIGO DA VENDA: %1", " - Venda: %1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const int v = vendaDe("150");
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = :T WHERE CODIGO = :V"),
                     {{QStringLiteral("T"), QString::fromLatin1(c.tipo)}, {QStringLiteral("V"), v}});
        TRecebiveisPDV r(conn, contexto);
        r.DefinirClienteForma(v, cliente, crediario);
        r.GerarCrediario(v, Money(50));
        r.GravarCheque(v, {0, QStringLiteral("000101"), QDate::currentDate().addDays(15), m("30"), {}}, Money(100));
        r.GerarCartao(v, Money(20), false, debito, -1, QString());
        const QString origem = QString::fromUtf8(c.origem).arg(v);
        const zorv::db::Params p{{QStringLiteral("V"), v}};
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), p), 3);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND HISTORICO = :H"),
                         {{QStringLiteral("V"), v}, {QStringLiteral("H"), origem}}),
                  3);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND HISTORICO = :H"),
                         {{QStringLiteral("V"), v}, {QStringLiteral("H"), origem}}),
                  1);
        TPagamentoPDV pg;
        pg.CarregarVenda(conn, v);
        EXPECT_EQ(pg.InformacaoPIX(QStringLiteral("MERCADO CENTRAL LTDA")),
                  QStringLiteral("MERCADO CENTRAL LTDA") + QString::fromUtf8(c.pix).arg(v));
    }
}

TEST_F(RecebiveisPDVTest, DueDatesAreMovedInPlaceAndValuesNever)
{
    const int v = vendaDe("100");
    const int outra = vendaDe("50");
    TRecebiveisPDV r(conn, contexto);
    r.GerarCartao(v, Money(100), true, credito3x, 5, QStringLiteral("1"));
    r.DefinirClienteForma(outra, cliente, crediario);
    r.GerarCrediario(outra, Money(50));
    const std::vector<TLinhaRecebivel> cartoes = TRecebiveisPDV::ParcelasCartao(conn, v);
    const std::vector<TLinhaRecebivel> crediario = TRecebiveisPDV::ParcelasCrediario(conn, outra);
    ASSERT_EQ(cartoes.size(), 3u);
    const QDate emissao =
        conn.scalar(QStringLiteral("SELECT EMISSAO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toDate();

    r.AlterarVencimento(v, TTabelaRecebivel::Cartao, cartoes[1].Codigo, emissao.addDays(45));
    r.AlterarVencimento(outra, TTabelaRecebivel::Crediario, crediario[0].Codigo, emissao);
    EXPECT_EQ(TRecebiveisPDV::ParcelasCartao(conn, v)[1].Vencimento, emissao.addDays(45));
    EXPECT_EQ(TRecebiveisPDV::ParcelasCrediario(conn, outra)[0].Vencimento, emissao);
    EXPECT_EQ(TRecebiveisPDV::Totais(conn, v).Credito, Money(100)) << "a date changes no value";

    conn.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM' WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), cartoes[2].Codigo}});
    struct Case {
        const char* name;
        int venda;
        TTabelaRecebivel tabela;
        int codigo;
        QDate data;
        const char* mensagem;
    };
    const Case cases[] = {
        {"before the sale", v, TTabelaRecebivel::Cartao, cartoes[0].Codigo, emissao.addDays(-1), "A data não pode ser anterior"},
        {"no date", v, TTabelaRecebivel::Cartao, cartoes[0].Codigo, QDate(), "Informe uma data válida."},
        {"another sale's row", v, TTabelaRecebivel::Crediario, crediario[1].Codigo, emissao.addDays(5), "A parcela não pertence"},
        {"another sale's card row", outra, TTabelaRecebivel::Cartao, cartoes[0].Codigo, emissao.addDays(5),
         "A parcela não pertence"},
        {"a settled row", v, TTabelaRecebivel::Cartao, cartoes[2].Codigo, emissao.addDays(5), "A parcela não pertence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            r.AlterarVencimento(c.venda, c.tabela, c.codigo, c.data);
            ADD_FAILURE() << "not refused";
        } catch (const TErroValorInvalido& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(TRecebiveisPDV::ParcelasCartao(conn, v)[0].Vencimento, cartoes[0].Vencimento);

    // A sale no longer open keeps its dates.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'TRANSMITIDO' WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    EXPECT_THROW(r.AlterarVencimento(v, TTabelaRecebivel::Cartao, cartoes[0].Codigo, emissao.addDays(3)), TErroValorInvalido);
}

// A title of an open sale received in the finance window (a database of an earlier version, which
// let it be) is never deleted at the counter: F11, the removal of the cheque, the clearing of the
// payments and the discarding of the sale are refused with the reason, and every row stays. Before,
// each deleted it: the register kept the 55,00 with no title ("TITULO_RECEBER n: 55,00 movimentados
// sem a origem") and the customer could be made to owe it again.
TEST_F(RecebiveisPDVTest, AReceivedTitleIsNeverDeletedAtTheCounter)
{
    for (const TExclusaoBalcao& e : kExclusoes) {
        SCOPED_TRACE(e.nome);
        const int v = vendaComRecebiveis();
        const int recebido = titulo(v, e.especie);
        recebidoAntes(v, recebido);
        const QString documento = conn.scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) FROM FIN_CTARECEBER WHERE CODIGO = :C"),
                                              {{QStringLiteral("C"), recebido}})
                                      .toString();
        const Money pago = recebimento(recebido).Valores.ValorPago;
        try {
            e.excluir(conn, contexto, v, titulo(v, "CHEQUE"));
            ADD_FAILURE() << "a received title was deleted";
        } catch (const TErroValorInvalido& erro) {
            EXPECT_EQ(erro.message(), QStringLiteral("A parcela %1 já foi recebida (R$ %2) e não pode ser excluída.\r\n"
                                                     "Estorne antes o recebimento em Contas a Receber.")
                                          .arg(documento, pago.format(2)));
        }
        EXPECT_FALSE(conn.inTransaction());
        EXPECT_EQ(linhas("FIN_CTARECEBER", v), 3);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = :V AND STATUS = 'ABERTO'"),
                         {{QStringLiteral("V"), v}}),
                  1);
        dinheiroConservado();
        // Reversed in the finance window, the title goes as any other.
        TBaixaTitulos::Estornar(conn, financeiro, estorno(recebido));
        e.excluir(conn, contexto, v, titulo(v, "CHEQUE"));
        EXPECT_EQ(
            contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), recebido}}),
            0);
        dinheiroConservado();
    }
}

// The counter's deletion and the finance window meet at the titles' lock, whichever comes first
// (each deletion path against another terminal):
//  - the deletion under way, a receipt of one of its titles waits, then finds the title gone and
//    is refused: no money moves;
//  - a reversal under way of a title received before, the deletion waits for its outcome (it
//    is refused only for a title still received once the other posting ends), then sees the
//    title open and deletes it.
// Each test fails when no wait happened.
TEST_F(RecebiveisPDVTest, TheCountersDeletionAndTheFinanceWindowMeetAtTheTitlesLock)
{
    zorv::db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    const qint64 idOutro = anexoDe(outro);
    for (const TExclusaoBalcao& e : kExclusoes) {
        SCOPED_TRACE(e.nome);
        {
            const int v = vendaComRecebiveis();
            const int alvo = titulo(v, e.especie);
            const int caixaAntes = contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO"));
            const TDadosBaixa d = recebimento(alvo);
            conn.startTransaction();
            e.excluir(conn, contexto, v, titulo(v, "CHEQUE"));
            auto recebe = std::async(std::launch::async, [&] {
                try {
                    TBaixaTitulos::Baixar(outro, financeiro, d);
                    return QStringLiteral("recebido");
                } catch (const std::exception& erro) {
                    return zorv::messageOf(erro);
                }
            });
            const bool esperou = esperarBloqueio(
                monitor, idOutro, [&] { return recebe.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
            conn.commit();
            EXPECT_TRUE(esperou) << "the receipt never waited on the deletion's lock";
            EXPECT_EQ(recebe.get(), QStringLiteral("Primeiro você deve localize um documento"));
            EXPECT_EQ(
                contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), alvo}}),
                0);
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")), caixaAntes);
            dinheiroConservado();
        }
        {
            const int v = vendaComRecebiveis();
            const int alvo = titulo(v, e.especie);
            recebidoAntes(v, alvo);
            const int cheque = titulo(v, "CHEQUE");
            const TDadosEstorno d = estorno(alvo);
            conn.startTransaction();
            TBaixaTitulos::Estornar(conn, financeiro, d);
            auto exclui = std::async(std::launch::async, [&] {
                try {
                    e.excluir(outro, contexto, v, cheque);
                    return QStringLiteral("excluído");
                } catch (const std::exception& erro) {
                    return zorv::messageOf(erro);
                }
            });
            const bool esperou = esperarBloqueio(
                monitor, idOutro, [&] { return exclui.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
            conn.commit();
            EXPECT_TRUE(esperou) << "the deletion never waited on the reversal's lock";
            EXPECT_EQ(exclui.get(), QStringLiteral("excluído"));
            EXPECT_EQ(
                contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE CODIGO = :C"), {{QStringLiteral("C"), alvo}}),
                0);
            dinheiroConservado();
        }
    }
}

// Store credit needs someone who owes it. The company's default consumer owes nothing, whether the
// company names it (FK_CLIENTEPADRAO) or it is the "CONSUMIDOR FINAL" the customer register
// creates, which the counter sells to by default: "Gerar Parcelas" is refused (before, the sale's
// Cliente 1 "CONSUMIDOR FINAL" took the instalments and the NFC-e said "CONSUMIDOR NÃO
// IDENTIFICADO"), saying that the default consumer cannot buy on credit and a named customer is
// needed, which a sale without customer is told apart from. Instalments of a real customer are not
// moved to it either.
TEST_F(RecebiveisPDVTest, StoreCreditNeedsACustomerOtherThanTheDefaultConsumer)
{
    const auto novoCliente = [&](const char* nome) {
        return conn
            .scalar(
                QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, NOME_FANTASIA, ATIVO) VALUES (:N, :N, 'SIM') RETURNING CODIGO"),
                {{QStringLiteral("N"), QString::fromUtf8(nome)}})
            .toInt();
    };
    const int consumidor = novoCliente("CONSUMIDOR FINAL");
    const int balcao = novoCliente("CLIENTE DO BALCAO");
    empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), balcao}});
    const auto padrao = [](const char* nome) {
        return QStringLiteral("\"%1\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou parcelas).\r\n"
                              "Informe o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")
            .arg(QString::fromUtf8(nome));
    };
    const std::tuple<const char*, int, QString> semCliente[] = {
        {"nenhum", 0, QStringLiteral("É necessário informar um cliente")},
        {"CONSUMIDOR FINAL", consumidor, padrao("CONSUMIDOR FINAL")},
        {"cliente padrão da empresa", balcao, padrao("CLIENTE DO BALCAO")}};
    TRecebiveisPDV r(conn, contexto);
    for (const auto& [nome, codigo, mensagem] : semCliente) {
        SCOPED_TRACE(nome);
        const int v = vendaDe("100");
        r.DefinirClienteForma(v, codigo, crediario);
        try {
            r.GerarCrediario(v, Money(100));
            ADD_FAILURE() << "store credit owed by nobody";
        } catch (const TErroValorInvalido& e) {
            EXPECT_EQ(e.message(), mensagem);
            EXPECT_EQ(e.Titulo(), QStringLiteral("Contas a Receber"));
        }
        EXPECT_EQ(linhas("FIN_CTARECEBER", v), 0);
    }

    const int v = vendaDe("100");
    r.DefinirClienteForma(v, cliente, crediario);
    r.GerarCrediario(v, Money(100));
    for (const int codigo : {consumidor, balcao}) {
        EXPECT_THROW(r.DefinirClienteForma(v, codigo, crediario), TErroValorInvalido) << codigo;
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND CLIENTE = :C"),
                         {{QStringLiteral("V"), v}, {QStringLiteral("C"), cliente}}),
                  2);
    }
}

// A default consumer owes nothing anywhere: the customer that company 2 names its default consumer
// (FK_CLIENTEPADRAO) is no customer for store credit at company 1 either (before, company 1's
// counter gave him store credit), nor is company 1's at company 2, nor the "CONSUMIDOR FINAL" the
// register creates.
TEST_F(RecebiveisPDVTest, TheDefaultConsumerOfAnyCompanyOwesNothing)
{
    const auto novoCliente = [&](const char* nome) {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO) VALUES (:N, 'SIM') RETURNING CODIGO"),
                    {{QStringLiteral("N"), QString::fromUtf8(nome)}})
            .toInt();
    };
    const int ze = novoCliente("MERCEARIA DO ZE");
    const int balcao = novoCliente("BALCAO DA MATRIZ");
    const int consumidor = novoCliente("CONSUMIDOR FINAL");
    const int outro = novoCliente("MERCEARIA DA ANA");
    empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), balcao}});
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, FK_CLIENTEPADRAO, END_UF) "
                                "VALUES (2, 'MERCADO CENTRAL FILIAL', :C, 'SP')"),
                 {{QStringLiteral("C"), ze}});
    const struct {
        const char* nome;
        int empresa, cliente;
        bool semCliente;
    } casos[] = {
        {"company 2's default consumer sold by company 1", 1, ze, true},
        {"company 2's default consumer sold by company 2", 2, ze, true},
        {"company 1's default consumer sold by company 1", 1, balcao, true},
        {"company 1's default consumer sold by company 2", 2, balcao, true},
        {"a customer no company names", 2, outro, false},
        {"the register's CONSUMIDOR FINAL at company 1", 1, consumidor, true},
        {"the register's CONSUMIDOR FINAL at company 2", 2, consumidor, true},
        {"none", 2, 0, true},
        {"a code of no customer", 1, 999999, true},
    };
    TRecebiveisPDV r(conn, contexto);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TClienteRecord::SemCliente(conn, c.cliente), c.semCliente);
        // The store credit of a sale of that company follows the same judgement.
        const int v = vendaDe("100");
        conn.execute(QStringLiteral("UPDATE VENDAS SET EMPRESA = :E, ID_CLIENTE = :C, ID_FORMAPAGTO = :F WHERE CODIGO = :V"),
                     {{QStringLiteral("E"), c.empresa},
                      {QStringLiteral("C"), c.cliente > 0 ? zorv::db::Value(c.cliente) : zorv::db::Value()},
                      {QStringLiteral("F"), crediario},
                      {QStringLiteral("V"), v}});
        if (c.semCliente) {
            EXPECT_THROW(r.GerarCrediario(v, Money(100)), TErroValorInvalido);
            EXPECT_EQ(linhas("FIN_CTARECEBER", v), 0);
        } else {
            r.GerarCrediario(v, Money(100));
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND CLIENTE = :C"),
                             {{QStringLiteral("V"), v}, {QStringLiteral("C"), c.cliente}}),
                      2);
        }
    }
}

// A cheque is owed by whoever wrote it: a sale without a customer ("É necessário informar um
// cliente"), or with the company's default consumer (who cannot buy on credit), takes none
// (before, the cheque was written with no CLIENTE, a receivable nobody owed). With a customer,
// the cheque is his.
TEST_F(RecebiveisPDVTest, AChequeNeedsACustomer)
{
    const int balcao = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO) VALUES ('CLIENTE DO BALCAO', 'SIM') "
                                                  "RETURNING CODIGO"))
                           .toInt();
    empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), balcao}});
    const TCheque cheque{0, QStringLiteral("000301"), QDate::currentDate().addDays(15), m("30"), QStringLiteral("BANCO 001")};
    TRecebiveisPDV r(conn, contexto);
    const std::tuple<const char*, int, QString> semCliente[] = {
        {"nenhum", 0, QStringLiteral("É necessário informar um cliente")},
        {"cliente padrão da empresa", balcao,
         QStringLiteral("\"CLIENTE DO BALCAO\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou "
                        "parcelas).\r\nInforme o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")}};
    for (const auto& [nome, codigo, mensagem] : semCliente) {
        SCOPED_TRACE(nome);
        const int v = vendaDe("100");
        r.DefinirClienteForma(v, codigo, 0);
        try {
            r.GravarCheque(v, cheque, Money(100));
            ADD_FAILURE() << "a cheque owed by nobody";
        } catch (const TErroValorInvalido& e) {
            EXPECT_EQ(e.message(), mensagem);
            EXPECT_EQ(e.Titulo(), QStringLiteral("Recebimento de Cheque"));
        }
        EXPECT_EQ(linhas("FIN_CTARECEBER", v), 0);
    }
    const int v = vendaDe("100");
    r.DefinirClienteForma(v, cliente, 0);
    r.GravarCheque(v, cheque, Money(100));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND ESPECIE = 'CHEQUE' "
                                    "AND CLIENTE = :C"),
                     {{QStringLiteral("V"), v}, {QStringLiteral("C"), cliente}}),
              1);
}

// F9 at the counter on a sale whose store credit (2 x 55,00) and cheque (20,00) are written, and
// whose card row names its customer: the titles belong to the sale's customer. To another
// identified customer they all move with it, in the same posting; to nobody, to a document of no
// registered customer, to the company's default consumer or to the register's "CONSUMIDOR FINAL"
// the change is refused and the sale and its titles keep the customer; with a title received, it
// is refused whatever the customer. Before, every change was taken and the first customer still
// owed the 110,00 and the cheque.
TEST_F(RecebiveisPDVTest, F9MovesTheSalesTitlesToTheNewCustomerOrIsRefused)
{
    const auto novoCliente = [&](const char* nome, const char* documento) {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, ATIVO) VALUES (:N, :D, 'SIM') RETURNING CODIGO"),
                    {{QStringLiteral("N"), QString::fromUtf8(nome)}, {QStringLiteral("D"), QString::fromUtf8(documento)}})
            .toInt();
    };
    const int maria = novoCliente("MARIA", "987.654.321-00");
    const int balcao = novoCliente("CLIENTE DO BALCAO", "111.444.777-35");
    const int consumidor = novoCliente("CONSUMIDOR FINAL", "");
    empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), balcao}});
    const struct {
        const char* nome;
        int cliente;
        const char* documento;
        bool recebido; // a store-credit instalment received before F9
        bool aceito;
    } casos[] = {
        {"to another identified customer", maria, "987.654.321-00", false, true},
        {"to nobody", 0, "", false, false},
        {"to a document of no registered customer", 0, "52998224725", false, false},
        {"to the company's default consumer", balcao, "111.444.777-35", false, false},
        {"to the register's CONSUMIDOR FINAL", consumidor, "", false, false},
        {"to another identified customer with a title received", maria, "987.654.321-00", true, false},
        {"to the same customer with a title received", cliente, "123.456.789-09", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = vendaComRecebiveis();
        TRecebiveisPDV(conn, contexto).GerarCartao(v, Money(10), false, debito, -1, QString());
        conn.execute(QStringLiteral("UPDATE FIN_CARTAO SET CLIENTE = :C WHERE IDVENDA = :V"),
                     {{QStringLiteral("C"), cliente}, {QStringLiteral("V"), v}});
        if (c.recebido) recebidoAntes(v, titulo(v, "CREDITOLOJA"));
        bool recusado = false;
        try {
            modulo->DefinirCliente(v, c.cliente, QString::fromUtf8(c.documento));
        } catch (const TErroValorInvalido& e) {
            recusado = true;
            EXPECT_EQ(e.Titulo(), QStringLiteral("Contas a Receber"));
            EXPECT_TRUE(
                e.message().contains(c.recebido ? QStringLiteral("já foi recebida") : QStringLiteral("devidas pelo cliente")))
                << e.message().toStdString();
        }
        EXPECT_EQ(recusado, !c.aceito);
        EXPECT_FALSE(conn.inTransaction());
        const int dono = c.aceito ? c.cliente : cliente;
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COALESCE(ID_CLIENTE, 0) FROM VENDAS WHERE CODIGO = :V"),
                              {{QStringLiteral("V"), v}})
                      .toInt(),
                  dono);
        for (const char* tabela : {"FIN_CTARECEBER", "FIN_CARTAO"})
            EXPECT_EQ(conn.scalar(QStringLiteral("SELECT LIST(DISTINCT COALESCE(CLIENTE, 0)) FROM %1 WHERE IDVENDA = :V")
                                      .arg(QLatin1String(tabela)),
                                  {{QStringLiteral("V"), v}})
                          .toString(),
                      QString::number(dono))
                << tabela;
        EXPECT_EQ(linhas("FIN_CTARECEBER", v), 3);
    }
}
