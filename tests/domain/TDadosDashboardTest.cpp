// The dashboard's and the demonstratives' figures on one database of two companies: sales in
// every state (an NF-e closed as "FECHADO", a contingency, an open, a cancelled and an entry),
// their items and stored payments, purchases stamped late on the last day of a month or not
// posted, receivable and payable titles around today, open and closed cash registers, over
// fourteen months. Every figure is checked as a table of expected values, for the company and
// for the other one, and the periods follow the day given.
#include "BancoDominio.h"
#include <gtest/gtest.h>

#include "domain/TDadosDashboard.h"
#include "domain/TErrosDominio.h"

using zorv::Money;
using zorv::test::DominioTest;

namespace {

// Reads a yyyy-MM-dd literal. Text that is not a date gives an invalid QDate rather than an error,
// so a typing mistake in a table shows up as a failed comparison.
QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The "today" handed to the code under test. The rows have fixed dates and the day is an argument,
// so the expected figures do not move with the machine's clock. It must stay below d(), which it
// calls.
const QDate kHoje = d("2026-03-15");

// Payment amounts of one sale, as text for m(). It stays a plain aggregate so that a call names
// only the forms it uses, as in {.dinheiro = "40", .debito = "30"}; designated initializers must
// follow the order of the fields here.
struct Pagamentos {
    const char* dinheiro = "0";
    const char* credito = "0";
    const char* debito = "0";
    const char* prazo = "0";
    const char* cheque = "0";
    const char* pix = "0";
};

// Fills the base fixture's database with one set of rows shared by the tests below. Changing or
// adding a row in SetUp moves the totals of several tests, so the expected tables have to be
// worked out again along with it.
class DashboardTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        p1 = produto(QStringLiteral("P1"), "10", {{QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
        p2 = produto(QStringLiteral("P2"), "10", {{QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
        // Active with a balance of -2: the one product of company 1 that counts as negative stock.
        p3 = produto(QStringLiteral("P3"), "-2", {{QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
        // Inactive, so company 1 has three active products out of four. It is sold only in a
        // cancelled item and in an open sale, so it must not show up among the top products.
        p4 = produto(QStringLiteral("P4"), "0", {{QStringLiteral("ATIVO"), QStringLiteral("NAO")}});
        // Company 2's only product, active and negative, so both of its product counts are 1.
        produto(QStringLiteral("Q1"), "-5", {{QStringLiteral("ATIVO"), QStringLiteral("SIM")}}, 2);

        // Company 1, this month (March 2026).
        const int a = venda(1, "2026-03-02", "100", "FATURADO", "60", 0, {.dinheiro = "100"});
        item(a, 1, p1, "3");
        item(a, 2, p2, "1");
        item(venda(1, "2026-03-02", "50", "TRANSMITIDO", "20", 7, {.pix = "50"}), 1, p2, "2");
        // Counts as a sale of 200 but has no payment amounts, so the payment chart has to show
        // those 200 under "Outros". Its 5 units put P3 first among the products.
        item(venda(1, "2026-03-10", "200", "FECHADO", "120", 7, {}), 1, p3, "5");
        const int c = venda(1, "2026-03-11", "30", "CONTIGENCIA", "10", 8, {.credito = "30"});
        item(c, 1, p1, "1");
        // Cancelled item inside a valid sale: the sale's total still counts, these 9 units do not.
        item(c, 2, p4, "9", "C");
        // An open sale with large amounts, so that letting it in by mistake would change the
        // totals, the payments and the product ranking at once.
        item(venda(1, "2026-03-12", "999", "ABERTO", "0", 0, {.dinheiro = "999"}), 1, p4, "50");
        venda(1, "2026-03-12", "80", "CANCELADO", "0", 0, {.dinheiro = "80"});
        // Closed like a sale but with the operation "ENTRADA", so its 40 must stay out of the
        // sales: March is 100 + 50 + 200 + 30 = 380.
        venda(1, "2026-03-13", "40", "FATURADO", "0", 0, {.dinheiro = "40"}, "ENTRADA");
        // Last month and further back.
        venda(1, "2026-02-28", "70", "FATURADO", "30", 0, {.dinheiro = "40", .debito = "30"});
        venda(1, "2026-02-01", "10", "TRANSMITIDO", "4", 9, {.prazo = "10"});
        // On the first day of the twelve months that end in March 2026, so it counts there; the
        // next sale, one day earlier, does not.
        venda(1, "2025-04-01", "300", "FATURADO", "100", 0, {.cheque = "300"});
        venda(1, "2025-03-31", "500", "FATURADO", "0", 0, {.dinheiro = "500"});
        venda(1, "2025-02-10", "600", "FATURADO", "0", 0, {.dinheiro = "600"});
        // Company 2.
        venda(2, "2026-03-02", "1000", "FATURADO", "0", 0, {.dinheiro = "1000"});
        venda(2, "2025-06-05", "2000", "FATURADO", "0", 0, {.dinheiro = "2000"});

        // Dated after the "today" of the tests, yet part of the current month, because the month
        // is taken whole up to its last day. The time of day matters: a limit at midnight of the
        // 31st would lose it.
        compra(1, "2026-03-31 18:30:00", "400", "SIM");
        compra(1, "2026-03-05 09:00:00", "100", "NAO");
        compra(1, "2026-02-10 10:00:00", "250", "SIM");
        // Stamped exactly at midnight on the first day of the twelve months, to check that the
        // lower limit is included.
        compra(1, "2025-04-01 00:00:00", "80", "SIM");
        compra(1, "2025-03-20 12:00:00", "90", "SIM");
        compra(2, "2026-03-05 09:00:00", "700", "SIM");

        titulo("FIN_CTARECEBER", 1, "2026-03-15", "40", "40");
        titulo("FIN_CTARECEBER", 1, "2026-03-14", "60", "60");
        titulo("FIN_CTARECEBER", 1, "2026-03-20", "25", "25");
        // No open amount stored (NULL), so the title counts with its whole value of 15.
        titulo("FIN_CTARECEBER", 1, "2026-03-31", "15", nullptr);
        // Due on the first day of the next month: outside March's figures, and the amount due
        // today once the day given is 1 April.
        titulo("FIN_CTARECEBER", 1, "2026-04-01", "500", "500");
        // Overdue from an earlier month: it counts in the overdue total (60 + 35 = 95) but not in
        // what is due this month (40 + 60 + 25 + 15 = 140).
        titulo("FIN_CTARECEBER", 1, "2026-01-10", "35", "35");
        // Settled, with nothing open. Its value of 999 would stand out in the amount due today if
        // it were counted.
        titulo("FIN_CTARECEBER", 1, "2026-03-15", "999", "0", "SIM");
        titulo("FIN_CTARECEBER", 2, "2026-03-15", "777", "777");
        titulo("FIN_CTAPAGAR", 1, "2026-03-15", "10", "10");
        titulo("FIN_CTAPAGAR", 1, "2026-03-16", "20", "20");
        // Partly paid: only the 30 still open count, not the 100, so the month's payables are 10 +
        // 20 + 30 = 60.
        titulo("FIN_CTAPAGAR", 1, "2026-03-25", "100", "30");
        titulo("FIN_CTAPAGAR", 1, "2026-02-01", "5", "5");
        titulo("FIN_CTAPAGAR", 2, "2026-02-01", "55", "55");

        // A register closed with its row (written while it was open), then the open one.
        const int fechado = caixa(1, "ABERTO");
        movimento(fechado, 1, "500", "0");
        // The 500 written to this register must not reach the dashboard's open-register figures
        // once its status changes.
        conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO' WHERE ID = :C"), {{QStringLiteral("C"), fechado}});
        const int aberto = caixa(1, "ABERTO");
        // Two equal rows on purpose: both have to be added, giving 200 of credit against 30 of
        // debit.
        movimento(aberto, 1, "100", "0");
        movimento(aberto, 1, "100", "0");
        movimento(aberto, 1, "0", "30");
        movimento(caixa(2, "ABERTO"), 2, "999", "0");
    }

    // Inserts a sale and returns the CODIGO the database gave it, which item() needs to attach
    // products. A cliente of 0 is stored as NULL and means a sale without a registered customer.
    int venda(int empresa, const char* emissao, const char* total, const char* status, const char* custo, int cliente,
              const Pagamentos& p, const char* operacao = "SAIDA")
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, TOTAL_NF, STATUS, OPERACAO, VLR_CUSTO_PRODUTO, "
                                   "ID_CLIENTE, VALORDINHEIRO, VALORCARTAOCREDITO, VALORCARTAODEBITO, VALORPRAZO, "
                                   "VALORCHEQUE, VLR_PIX) VALUES (:E, :D, :T, :S, :O, :C, :CLI, :DIN, :CRE, :DEB, :PRA, "
                                   ":CHE, :PIX) RETURNING CODIGO"),
                    {{QStringLiteral("E"), empresa},
                     {QStringLiteral("D"), d(emissao)},
                     {QStringLiteral("T"), m(total)},
                     {QStringLiteral("S"), QString::fromLatin1(status)},
                     {QStringLiteral("O"), QString::fromLatin1(operacao)},
                     {QStringLiteral("C"), m(custo)},
                     {QStringLiteral("CLI"), cliente > 0 ? zorv::db::Value(cliente) : zorv::db::Value()},
                     {QStringLiteral("DIN"), m(p.dinheiro)},
                     {QStringLiteral("CRE"), m(p.credito)},
                     {QStringLiteral("DEB"), m(p.debito)},
                     {QStringLiteral("PRA"), m(p.prazo)},
                     {QStringLiteral("CHE"), m(p.cheque)},
                     {QStringLiteral("PIX"), m(p.pix)}})
            .toInt();
    }
    // Adds a product line to a sale made by venda(). n is the line's number within that sale, and
    // status "C" marks the line as cancelled; the default, empty text, leaves it valid.
    void item(int venda, int n, int produto, const char* quantidade, const char* status = "")
    {
        conn.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE, STATUS) "
                                    "VALUES (:V, :I, :P, :Q, :S)"),
                     {{QStringLiteral("V"), venda},
                      {QStringLiteral("I"), n},
                      {QStringLiteral("P"), produto},
                      {QStringLiteral("Q"), m(quantidade)},
                      {QStringLiteral("S"), QString::fromLatin1(status)}});
    }
    // Inserts a purchase with date and time, since the limits of the periods are tested down to
    // the hour. quando must match the format below exactly or the date comes out invalid.
    void compra(int empresa, const char* quando, const char* total, const char* atualizado)
    {
        conn.execute(
            QStringLiteral("INSERT INTO COMPRAS (EMPRESA, DATA, TOTAL_NF, ATUALIZADO) VALUES (:E, :D, :T, :A)"),
            {{QStringLiteral("E"), empresa},
             {QStringLiteral("D"), QDateTime::fromString(QString::fromLatin1(quando), QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
             {QStringLiteral("T"), m(total)},
             {QStringLiteral("A"), QString::fromLatin1(atualizado)}});
    }
    // Inserts a title in either financial table. The table's name is put into the text because SQL
    // parameters can only stand for values. A null saldo is stored as NULL, which is different
    // from "0".
    void titulo(const char* tabela, int empresa, const char* vencimento, const char* valor, const char* saldo,
                const char* quitado = "NAO")
    {
        conn.execute(
            QStringLiteral("INSERT INTO %1 (EMPRESA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES (:E, :V, :VAL, :S, :Q)")
                .arg(QLatin1String(tabela)),
            {{QStringLiteral("E"), empresa},
             {QStringLiteral("V"), d(vencimento)},
             {QStringLiteral("VAL"), m(valor)},
             {QStringLiteral("S"), saldo ? zorv::db::Value(m(saldo)) : zorv::db::Value()},
             {QStringLiteral("Q"), QString::fromLatin1(quitado)}});
    }
    // Opens a register for user 1 and returns its ID, to be passed to movimento().
    int caixa(int empresa, const char* status)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, STATUS) VALUES (:E, 1, :S) RETURNING ID"),
                    {{QStringLiteral("E"), empresa}, {QStringLiteral("S"), QString::fromLatin1(status)}})
            .toInt();
    }
    void movimento(int caixa, int empresa, const char* credito, const char* debito)
    {
        conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, VLR_CREDITO, VLR_DEBITO) "
                                    "VALUES (:C, :E, :D, :CR, :DB)"),
                     {{QStringLiteral("C"), caixa},
                      {QStringLiteral("E"), empresa},
                      {QStringLiteral("D"), kHoje},
                      {QStringLiteral("CR"), m(credito)},
                      {QStringLiteral("DB"), m(debito)}});
    }

    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

// Flattens a chart into one line, such as "2=150,00; 10=200,00", so that labels, values, order and
// number of points are checked in a single comparison and a failure shows the whole chart.
QString texto(const QList<TPontoGrafico>& pontos)
{
    QStringList r;
    for (const auto& p : pontos) r << p.Rotulo + QLatin1Char('=') + p.Valor.format(2, false);
    return r.join(QLatin1String("; "));
}

TEST_F(DashboardTest, FigurasDoPainelPorEmpresa)
{
    const TDashboard a = TDadosDashboard::Carregar(conn, 1, kHoje);
    const TDashboard b = TDadosDashboard::Carregar(conn, 2, kHoje);
    // Carregar gathers failures in Erros instead of throwing, so this is checked first; otherwise
    // a failed query would look like a wrong figure. The message after << is evaluated only when
    // the check fails, so first() is not called on an empty list.
    ASSERT_TRUE(a.Erros.isEmpty()) << a.Erros.first().Mensagem.toStdString();
    ASSERT_TRUE(b.Erros.isEmpty()) << b.Erros.first().Mensagem.toStdString();

    // Pairs each figure with its name for both companies. The expected values sit in a separate
    // table matched by position, so a figure added here needs its pair at the same place there.
    struct Valor {
        const char* figura;
        Money empresa1, empresa2;
    } valores[] = {
        // The purchase stamped 18:30 on the 31st counts; the one not posted does not.
        {"Total de Compras / Mês Atual", a.ComprasMesAtual, b.ComprasMesAtual},
        {"Total de Compras / Mês Anterior", a.ComprasMesAnterior, b.ComprasMesAnterior},
        // "FECHADO" and "CONTIGENCIA" are sales; open, cancelled and entries are not.
        {"Total de Vendas / Mês Atual", a.VendasMesAtual, b.VendasMesAtual},
        {"Total de Vendas / Mês Anterior", a.VendasMesAnterior, b.VendasMesAnterior},
        {"Caixa em Aberto / Entrada", a.CaixaEntrada, b.CaixaEntrada},
        {"Caixa em Aberto / Saída", a.CaixaSaida, b.CaixaSaida},
        // Due today; due this month, today and the days already past included (an empty open
        // amount counts the whole value); overdue, whatever the month.
        {"A Receber Hoje", a.Financeiro.ReceberHoje, b.Financeiro.ReceberHoje},
        {"Restante do mês (receber)", a.Financeiro.RestanteReceber, b.Financeiro.RestanteReceber},
        {"Recebimentos em Atraso", a.Financeiro.RecebimentosAtraso, b.Financeiro.RecebimentosAtraso},
        {"A Pagar Hoje", a.Financeiro.PagarHoje, b.Financeiro.PagarHoje},
        {"Restante do mês (pagar)", a.Financeiro.RestantePagar, b.Financeiro.RestantePagar},
        {"Pagamentos em Atraso", a.Financeiro.PagamentosAtraso, b.Financeiro.PagamentosAtraso},
    };
    const std::pair<const char*, const char*> esperados[] = {
        {"400", "700"}, {"250", "0"},   {"380", "1000"}, {"80", "0"}, {"200", "999"}, {"30", "0"},
        {"40", "777"},  {"140", "777"}, {"95", "0"},     {"10", "0"}, {"60", "0"},    {"5", "55"},
    };
    // Runs over the figures and reads the expected pair of the same index, so both tables must
    // keep the same length.
    for (std::size_t i = 0; i < std::size(valores); ++i) {
        EXPECT_EQ(valores[i].empresa1, m(esperados[i].first)) << valores[i].figura << " (empresa 1)";
        EXPECT_EQ(valores[i].empresa2, m(esperados[i].second)) << valores[i].figura << " (empresa 2)";
    }
    // P1, P2 and P3 are active; of these only P3 is below zero.
    EXPECT_EQ(a.ProdutosAtivos, 3);
    EXPECT_EQ(a.ProdutosEstoqueNegativo, 1);
    EXPECT_EQ(b.ProdutosAtivos, 1);
    EXPECT_EQ(b.ProdutosEstoqueNegativo, 1);

    // Daily charts label each point with the day and skip days without sales; the two sales of 2
    // March merge into 150. Products and payment forms come largest first: P1 is 3 + 1 = 4 units,
    // P2 is 1 + 2 = 3. Forms with no amount are left out.
    struct Grafico {
        const char* nome;
        QList<TPontoGrafico> pontos;
        const char* esperado;
    } graficos[] = {
        {"Vendas - Mês Atual", a.VendasDiariasAtual, "2=150,00; 10=200,00; 11=30,00"},
        {"Vendas - Mês Anterior", a.VendasDiariasAnterior, "1=10,00; 28=70,00"},
        // The NF-e closed as "FECHADO" counts; a cancelled item and an open sale do not.
        {"10 Produto mais Vendidos", a.ProdutosMaisVendidos, "PRODUTO P3=5,00; PRODUTO P1=4,00; PRODUTO P2=3,00"},
        // From the sales' own payments: PIX shows, the NF-e without stored payments is "Outros".
        {"Vendas por Forma de Pagamento", a.FormasPagamento,
         "Outros=200,00; Dinheiro=100,00; PIX=50,00; Cartão de Credito=30,00"},
        {"Vendas - Mês Atual (empresa 2)", b.VendasDiariasAtual, "2=1000,00"},
        {"Vendas por Forma de Pagamento (empresa 2)", b.FormasPagamento, "Dinheiro=1000,00"},
        {"10 Produto mais Vendidos (empresa 2)", b.ProdutosMaisVendidos, ""},
    };
    // Company 2 sold 1000 in March but without any items, so its product chart is an empty list,
    // not an error.
    for (const auto& g : graficos) EXPECT_EQ(texto(g.pontos).toStdString(), g.esperado) << g.nome;
}

TEST_F(DashboardTest, PeriodosSeguemODia)
{
    // Days chosen where month arithmetic goes wrong: the 31st of January, whose previous month
    // lies in another year; the first day of a month, with a 28-day February; and a March after a
    // leap-year February of 29 days.
    struct Caso {
        const char* hoje;
        const char* inicio;
        const char* fim;
        const char* inicioAnterior;
        const char* fimAnterior;
    } casos[] = {
        {"2026-01-31", "2026-01-01", "2026-01-31", "2025-12-01", "2025-12-31"},
        {"2026-02-01", "2026-02-01", "2026-02-28", "2026-01-01", "2026-01-31"},
        {"2024-03-01", "2024-03-01", "2024-03-31", "2024-02-01", "2024-02-29"},
    };
    for (const auto& c : casos) {
        const TPeriodosDashboard p = TPeriodosDashboard::DoDia(d(c.hoje));
        EXPECT_EQ(p.InicioAtual, d(c.inicio)) << c.hoje;
        EXPECT_EQ(p.FimAtual, d(c.fim)) << c.hoje;
        EXPECT_EQ(p.InicioAnterior, d(c.inicioAnterior)) << c.hoje;
        EXPECT_EQ(p.FimAnterior, d(c.fimAnterior)) << c.hoje;
    }
    // One day later the month is April: March becomes last month, its purchase of the 31st
    // late in the day included.
    const TDashboard abril = TDadosDashboard::Carregar(conn, 1, d("2026-04-01"));
    // No sale is dated in April, so the month's total is zero and the daily chart has no points.
    EXPECT_EQ(abril.VendasMesAtual, Money());
    EXPECT_EQ(abril.VendasMesAnterior, m("380"));
    EXPECT_EQ(abril.ComprasMesAnterior, m("400"));
    EXPECT_TRUE(abril.VendasDiariasAtual.isEmpty());
    EXPECT_EQ(abril.Financeiro.ReceberHoje, m("500"));
    EXPECT_EQ(abril.Financeiro.RestanteReceber, m("500")) << "due today is in the rest of the month too";
    // On 1 April all of March's open titles are past due: 40 + 60 + 25 + 15 + 35 = 175. The one
    // due that same day is not overdue yet.
    EXPECT_EQ(abril.Financeiro.RecebimentosAtraso, m("175"));
}

TEST_F(DashboardTest, UmaConsultaQueFalhaNaoApagaAsOutras)
{
    // Without the items' table the top products fail; the cards and the other charts remain.
    conn.execute(QStringLiteral("ALTER TABLE VENDAS_ITENS ALTER COLUMN QUANTIDADE TO QUANTIDADE_X"));
    const TDashboard a = TDadosDashboard::Carregar(conn, 1, kHoje);
    // Exactly one error: the step's other charts and the cards must not fail along with the
    // product query. The test stops here if the count is wrong, because the next lines read the
    // first entry.
    ASSERT_EQ(a.Erros.size(), 1);
    EXPECT_EQ(a.Erros.first().Etapa, QStringLiteral("CarregarDadosGraficos"));
    EXPECT_FALSE(a.Erros.first().Mensagem.isEmpty());
    EXPECT_TRUE(a.ProdutosMaisVendidos.isEmpty());
    EXPECT_EQ(a.VendasMesAtual, m("380"));
    // The four payment forms are still there, although they belong to the charts, as the failed
    // query does.
    EXPECT_EQ(a.FormasPagamento.size(), 4);
    EXPECT_EQ(a.Financeiro.ReceberHoje, m("40"));
}

TEST_F(DashboardTest, ResumoDoPeriodo)
{
    // Expected values come from the rows in SetUp. For March up to the 15th the costs are 60 + 20
    // + 120 + 10 = 210, so the profit is 380 - 210 = 170, the average ticket 380 / 4 = 95 and the
    // daily mean 380 / 15 = 25.33. Both ends of the period count as days. With no sales the
    // averages are zero rather than a division by zero.
    struct Caso {
        int empresa;
        const char* inicio;
        const char* fim;
        int vendas, clientes, dias;
        const char *total, *lucro, *ticket, *media;
    } casos[] = {
        // One day: two sales 100 (cost 60, no customer) and 50 (cost 20, customer 7).
        {1, "2026-03-02", "2026-03-02", 2, 2, 1, "150", "70", "75", "150"},
        // The month to today: customer 7 twice counts once; the walk-in counts once; 8 once.
        {1, "2026-03-01", "2026-03-15", 4, 3, 15, "380", "170", "95", "25.33"},
        // A period without sales.
        {1, "2026-03-20", "2026-03-21", 0, 0, 2, "0", "0", "0", "0"},
        {2, "2026-03-01", "2026-03-15", 1, 1, 15, "1000", "1000", "1000", "66.67"},
    };
    for (const auto& c : casos) {
        const TResumoVendas r = TDemonstrativos::Resumo(conn, c.empresa, d(c.inicio), d(c.fim));
        const std::string caso = std::to_string(c.empresa) + " " + c.inicio + ".." + c.fim;
        EXPECT_EQ(r.QtdVendas, c.vendas) << caso;
        EXPECT_EQ(r.QtdClientes, c.clientes) << caso;
        EXPECT_EQ(r.Dias, c.dias) << caso;
        EXPECT_EQ(r.Total, m(c.total)) << caso;
        EXPECT_EQ(r.LucroBruto, m(c.lucro)) << caso;
        // The average ticket and the daily mean are written with a decimal point in the table, so
        // they are parsed here with the flag set instead of going through m().
        EXPECT_EQ(r.TicketMedio, Money::parse(QString::fromLatin1(c.ticket), true)) << caso;
        EXPECT_EQ(r.MediaDiaria, Money::parse(QString::fromLatin1(c.media), true)) << caso;
    }
    // The end may not come before the start, both dates must be valid, and a period of a single
    // day is accepted.
    EXPECT_FALSE(TDemonstrativos::PeriodoValido(d("2026-03-02"), d("2026-03-01")));
    EXPECT_FALSE(TDemonstrativos::PeriodoValido(QDate(), d("2026-03-01")));
    EXPECT_TRUE(TDemonstrativos::PeriodoValido(d("2026-03-01"), d("2026-03-01")));
    // Resumo applies the same rule itself and throws before giving any figures. An exception of
    // another type is not caught here and fails the test as well.
    try {
        TDemonstrativos::Resumo(conn, 1, d("2026-03-02"), d("2026-03-01"));
        ADD_FAILURE() << "an inverted period was accepted";
    } catch (const TErroValorInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Período inválido. Verifique as datas informadas."));
    }
}

TEST_F(DashboardTest, DozeMesesInteirosDeVendasECompras)
{
    // The window is the month of the day given plus the eleven before it, oldest first. For 15
    // March 2026 it runs from April 2025 to March 2026.
    const QList<TMesDemonstrativo> a = TDemonstrativos::UltimosDozeMeses(conn, 1, kHoje);
    const QList<TMesDemonstrativo> b = TDemonstrativos::UltimosDozeMeses(conn, 2, kHoje);
    QStringList la, lb;
    // One text per month, "month/year sales/purchases" without decimals, so a missing month, a
    // swapped order or a wrong sum shows in one comparison.
    for (const auto& x : a) la << QStringLiteral("%1 %2/%3").arg(x.MesAno, x.Vendas.format(0, false), x.Compras.format(0, false));
    for (const auto& x : b) lb << QStringLiteral("%1 %2/%3").arg(x.MesAno, x.Vendas.format(0, false), x.Compras.format(0, false));
    // April 2025 whole (its 1st included), March 2025 and before left out; every month shown.
    EXPECT_EQ(la.join(u'|'), QStringLiteral("ABRIL/2025 300/80|MAIO/2025 0/0|JUNHO/2025 0/0|JULHO/2025 0/0|AGOSTO/2025 0/0|"
                                            "SETEMBRO/2025 0/0|OUTUBRO/2025 0/0|NOVEMBRO/2025 0/0|DEZEMBRO/2025 0/0|"
                                            "JANEIRO/2026 0/0|FEVEREIRO/2026 80/250|MARÇO/2026 380/400"));
    EXPECT_EQ(lb.join(u'|'), QStringLiteral("ABRIL/2025 0/0|MAIO/2025 0/0|JUNHO/2025 2000/0|JULHO/2025 0/0|AGOSTO/2025 0/0|"
                                            "SETEMBRO/2025 0/0|OUTUBRO/2025 0/0|NOVEMBRO/2025 0/0|DEZEMBRO/2025 0/0|"
                                            "JANEIRO/2026 0/0|FEVEREIRO/2026 0/0|MARÇO/2026 1000/700"));
}

} // namespace
