// The dashboard's and the demonstratives' figures.
#include "domain/TDadosDashboard.h"

#include "domain/TErrosDominio.h"
#include "domain/TSituacaoVenda.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// The stage name travels with each query in TConsultaDashboard::Etapa and reappears in
// TErroDashboard::Etapa when that query fails, so it is data a reader of Erros receives, not just
// a label.
const QString kCards = QStringLiteral("GeraDados");
const QString kGraficos = QStringLiteral("CarregarDadosGraficos");

// The company's sales (alias V) between :INICIO and :FIM, both days included.
QString filtroVendas()
{
    // The fragment works only in a statement that names VENDAS as V and binds EMPRESA, INICIO and
    // FIM. The states are put into the IN list as SQL text, not as a parameter.
    return QStringLiteral("V.EMPRESA = :EMPRESA AND V.EMISSAO BETWEEN :INICIO AND :FIM AND V.OPERACAO = 'SAIDA' "
                          "AND V.STATUS IN (%1)")
        .arg(SituacoesVendaSql());
}

// These names must stay those of filtroVendas. A statement with a further placeholder binds it
// separately, as UltimosDozeMeses does with ATE.
Params periodo(int empresa, const QDate& inicio, const QDate& fim)
{
    return {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("INICIO"), inicio}, {QStringLiteral("FIM"), fim}};
}

// Purchases are stamped with a time: the period ends before the day after its last day.
Params periodoCompras(int empresa, const QDate& inicio, const QDate& fim)
{
    // For a period from 1 to 31 January, ATE is 1 February, so a purchase stamped 31 January 18:00
    // passes DATA < :ATE. Compared with 31 January itself it would be lost, because a date alone
    // stands for midnight.
    return {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("INICIO"), inicio}, {QStringLiteral("ATE"), fim.addDays(1)}};
}

const QString kCompras = QStringLiteral("SELECT COALESCE(SUM(TOTAL_NF), 0) FROM COMPRAS WHERE EMPRESA = :EMPRESA "
                                        "AND DATA >= :INICIO AND DATA < :ATE AND ATUALIZADO = 'SIM'");

// Open titles of one side: due today, due this month (today's included), overdue.
QString titulosEmAberto(const char* tabela)
{
    // The three sums overlap and must not be added together. With today 15 May, a title due 15 May
    // counts in the first and second, one due 10 May in the second and third, and one due 20 April
    // in the third alone. The inner WHERE already cuts at the month's end, so the second sum needs
    // only a lower bound. The table name is spliced into the SQL, so pass literals of the program,
    // never input.
    return QStringLiteral("SELECT COALESCE(SUM(CASE WHEN VENCIMENTO = :HOJE THEN SALDO END), 0), "
                          "COALESCE(SUM(CASE WHEN VENCIMENTO >= :INICIO_MES THEN SALDO END), 0), "
                          "COALESCE(SUM(CASE WHEN VENCIMENTO < :HOJE THEN SALDO END), 0) FROM "
                          "(SELECT VENCIMENTO, COALESCE(VALOR_SALDO, VALOR, 0) AS SALDO FROM %1 "
                          "WHERE EMPRESA = :EMPRESA AND QUITADO = 'NAO' AND VENCIMENTO <= :FIM_MES) T")
        .arg(QLatin1String(tabela));
}

using Linhas = std::vector<std::vector<Value>>;

// The rows are gathered in memory so that the query object ends here, before the next statement
// runs. A database failure leaves as an exception, which Carregar turns into an entry of Erros.
Linhas executar(Connection& c, const TConsultaDashboard& consulta)
{
    Query q(c, consulta.Sql);
    q.bind(consulta.Parametros).open();
    Linhas r;
    while (q.next()) r.push_back(q.row());
    return r;
}

// Meant for aggregate statements, which give one row: later rows are ignored and no row gives
// zero. The column counts from 0 and must exist in the row.
Money soma(const Linhas& l, int coluna = 0)
{
    return l.empty() ? Money() : l.front().at(std::size_t(coluna)).toMoney();
}

// Column 0 is the label and column 1 the value. Further columns are ignored, which lets the
// product query select P.CODIGO merely to order products of equal quantity.
QList<TPontoGrafico> pontos(const Linhas& l)
{
    QList<TPontoGrafico> r;
    for (const auto& linha : l) r << TPontoGrafico{linha.at(0).toString().trimmed(), linha.at(1).toMoney()};
    return r;
}

// The payment kinds of the sales, the largest first; "Outros" is what the stored payments do
// not explain (a document issued without them).
QList<TPontoGrafico> formasPagamento(const Linhas& l)
{
    if (l.empty()) return {};
    const auto& v = l.front();
    // The order must match the first six columns of the FormasPagamento statement, whose seventh
    // column is the sales total. A new kind therefore changes the SELECT, this list, the loop
    // bound and the index of the total together.
    static const char* const kRotulos[] = {"Dinheiro", "Cartão de Credito", "Cartão de Debito", "Prazo", "Cheque", "PIX"};
    QList<TPontoGrafico> r;
    Money pagos;
    for (int i = 0; i < 6; ++i) {
        const Money valor = v.at(std::size_t(i)).toMoney();
        // Added before the test, so an amount that gets no slice still counts when the remainder
        // is worked out.
        pagos += valor;
        if (valor > Money()) r << TPontoGrafico{QString::fromUtf8(kRotulos[i]), valor};
    }
    // With a total of 100, cash 60 and PIX 30, the remainder is 10 and becomes a slice. Payments
    // that reach or exceed the total give none.
    const Money resto = v.at(6).toMoney() - pagos;
    if (resto > Money()) r << TPontoGrafico{QStringLiteral("Outros"), resto};
    // A stable sort keeps the order of kRotulos among equal amounts, with "Outros" after them
    // because it was appended last.
    std::stable_sort(r.begin(), r.end(), [](const TPontoGrafico& a, const TPontoGrafico& b) { return a.Valor > b.Valor; });
    return r;
}

} // namespace

// Every date is worked out from the first day of the month, which avoids the shortening addMonths
// applies to days such as the 31st. For 15 February 2024 the current month runs from 1 to 29
// February and the previous one from 1 to 31 January.
TPeriodosDashboard TPeriodosDashboard::DoDia(const QDate& aHoje)
{
    TPeriodosDashboard p;
    p.Hoje = aHoje;
    p.InicioAtual = QDate(aHoje.year(), aHoje.month(), 1);
    p.FimAtual = p.InicioAtual.addMonths(1).addDays(-1);
    p.InicioAnterior = p.InicioAtual.addMonths(-1);
    p.FimAnterior = p.InicioAtual.addDays(-1);
    return p;
}

// Only builds the statements; nothing runs here. The names are the keys by which Carregar files
// the results, so a new query needs an entry here and a branch there. Without the branch it would
// run and its rows would be dropped.
QList<TConsultaDashboard> TDadosDashboard::Consultas(int aEmpresa, const QDate& aHoje)
{
    const TPeriodosDashboard p = TPeriodosDashboard::DoDia(aHoje);
    const Params empresa = {{QStringLiteral("EMPRESA"), aEmpresa}};
    const QString vendas = QStringLiteral("SELECT COALESCE(SUM(V.TOTAL_NF), 0) FROM VENDAS V WHERE ") + filtroVendas();
    // The day number is enough as a label because each period passed with this statement lies
    // within one month. A day without sales has no row and so gives no point.
    const QString diarias = QStringLiteral("SELECT EXTRACT(DAY FROM V.EMISSAO), COALESCE(SUM(V.TOTAL_NF), 0) FROM VENDAS V "
                                           "WHERE %1 GROUP BY V.EMISSAO ORDER BY V.EMISSAO")
                                .arg(filtroVendas());
    const Params financeiro = {{QStringLiteral("EMPRESA"), aEmpresa},
                               {QStringLiteral("HOJE"), p.Hoje},
                               {QStringLiteral("INICIO_MES"), p.InicioAtual},
                               {QStringLiteral("FIM_MES"), p.FimAtual}};
    // This is the order of execution, and therefore also the order in which failures appear in
    // Erros.
    return {
        {QStringLiteral("ComprasMesAtual"), kCards, kCompras, periodoCompras(aEmpresa, p.InicioAtual, p.FimAtual)},
        {QStringLiteral("ComprasMesAnterior"), kCards, kCompras, periodoCompras(aEmpresa, p.InicioAnterior, p.FimAnterior)},
        {QStringLiteral("VendasMesAtual"), kCards, vendas, periodo(aEmpresa, p.InicioAtual, p.FimAtual)},
        {QStringLiteral("VendasMesAnterior"), kCards, vendas, periodo(aEmpresa, p.InicioAnterior, p.FimAnterior)},
        {QStringLiteral("ProdutosAtivos"), kCards,
         QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE EMPRESA = :EMPRESA AND ATIVO = 'SIM'"), empresa},
        {QStringLiteral("ProdutosEstoqueNegativo"), kCards,
         QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE EMPRESA = :EMPRESA AND ESTOQUESALDO < 0"), empresa},
        {QStringLiteral("VendasDiariasAtual"), kGraficos, diarias, periodo(aEmpresa, p.InicioAtual, p.FimAtual)},
        {QStringLiteral("VendasDiariasAnterior"), kGraficos, diarias, periodo(aEmpresa, p.InicioAnterior, p.FimAnterior)},
        {QStringLiteral("ProdutosMaisVendidos"), kGraficos,
         // The month's sales lead (their index by company and day) and their items follow:
         // "+ 0" keeps the engine from reading every item to look up its sale.
         QStringLiteral("SELECT FIRST 10 TRIM(P.DESCRICAO), X.QTD, P.CODIGO FROM "
                        "(SELECT I.ID_PRODUTO, SUM(I.QUANTIDADE) AS QTD FROM VENDAS V "
                        "JOIN VENDAS_ITENS I ON I.CODIGO = V.CODIGO + 0 "
                        "WHERE %1 AND COALESCE(I.STATUS, '') <> 'C' GROUP BY I.ID_PRODUTO) X "
                        "JOIN CAD_PRODUTOS P ON P.CODIGO = X.ID_PRODUTO ORDER BY 2 DESC, 3")
             .arg(filtroVendas()),
         periodo(aEmpresa, p.InicioAtual, p.FimAtual)},
        {QStringLiteral("FormasPagamento"), kGraficos,
         QStringLiteral("SELECT COALESCE(SUM(V.VALORDINHEIRO), 0), COALESCE(SUM(V.VALORCARTAOCREDITO), 0), "
                        "COALESCE(SUM(V.VALORCARTAODEBITO), 0), COALESCE(SUM(V.VALORPRAZO), 0), "
                        "COALESCE(SUM(V.VALORCHEQUE), 0), COALESCE(SUM(V.VLR_PIX), 0), COALESCE(SUM(V.TOTAL_NF), 0) "
                        "FROM VENDAS V WHERE ")
             + filtroVendas(),
         periodo(aEmpresa, p.InicioAtual, p.FimAtual)},
        // The company's open registers lead, then their movements (never every movement).
        {QStringLiteral("CaixaAberto"), kGraficos,
         QStringLiteral("SELECT COALESCE(SUM(M.VLR_CREDITO), 0), COALESCE(SUM(M.VLR_DEBITO), 0) FROM CAIXA C "
                        "JOIN CAIXA_MOVIMENTO M ON M.ID_CAIXA = C.ID + 0 WHERE C.EMPRESA = :EMPRESA AND C.STATUS = 'ABERTO'"),
         empresa},
        {QStringLiteral("FinanceiroReceber"), kCards, titulosEmAberto("FIN_CTARECEBER"), financeiro},
        {QStringLiteral("FinanceiroPagar"), kCards, titulosEmAberto("FIN_CTAPAGAR"), financeiro},
    };
}

TDashboard TDadosDashboard::Carregar(Connection& aConexao, int aEmpresa, const QDate& aHoje,
                                     const std::function<void(const QString&, double)>& aTempo)
{
    // Figures start at zero or empty, so a query that fails leaves its own at that value. Erros is
    // what tells such a zero from a real one.
    TDashboard d;
    d.Periodos = TPeriodosDashboard::DoDia(aHoje);
    for (const TConsultaDashboard& c : Consultas(aEmpresa, aHoje)) {
        Linhas l;
        try {
            QElapsedTimer t;
            t.start();
            l = executar(aConexao, c);
            // Nanoseconds become milliseconds: 2500000 gives 2.5. The time covers running and
            // fetching, not the conversion below. The call sits inside the try, so a standard
            // exception thrown by the callback is recorded as a failure of this query and its rows
            // are not used.
            if (aTempo) aTempo(c.Nome, double(t.nsecsElapsed()) / 1e6);
        } catch (const std::exception& e) {
            // The stage is recorded rather than the query's name, so several entries may carry the
            // same Etapa.
            d.Erros << TErroDashboard{c.Etapa, zorv::messageOf(e)};
            continue;
        }
        const QString& n = c.Nome;
        if (n == u"ComprasMesAtual")
            d.ComprasMesAtual = soma(l);
        else if (n == u"ComprasMesAnterior")
            d.ComprasMesAnterior = soma(l);
        else if (n == u"VendasMesAtual")
            d.VendasMesAtual = soma(l);
        else if (n == u"VendasMesAnterior")
            d.VendasMesAnterior = soma(l);
        else if (n == u"ProdutosAtivos")
            d.ProdutosAtivos = l.empty() ? 0 : l.front().at(0).toInt();
        else if (n == u"ProdutosEstoqueNegativo")
            d.ProdutosEstoqueNegativo = l.empty() ? 0 : l.front().at(0).toInt();
        else if (n == u"VendasDiariasAtual")
            d.VendasDiariasAtual = pontos(l);
        else if (n == u"VendasDiariasAnterior")
            d.VendasDiariasAnterior = pontos(l);
        else if (n == u"ProdutosMaisVendidos")
            d.ProdutosMaisVendidos = pontos(l);
        else if (n == u"FormasPagamento")
            d.FormasPagamento = formasPagamento(l);
        else if (n == u"CaixaAberto") {
            d.CaixaEntrada = soma(l, 0);
            d.CaixaSaida = soma(l, 1);
        } else if (n == u"FinanceiroReceber") {
            // The column numbers follow the order of titulosEmAberto: today, this month, overdue.
            d.Financeiro.ReceberHoje = soma(l, 0);
            d.Financeiro.RestanteReceber = soma(l, 1);
            d.Financeiro.RecebimentosAtraso = soma(l, 2);
        } else if (n == u"FinanceiroPagar") {
            d.Financeiro.PagarHoje = soma(l, 0);
            d.Financeiro.RestantePagar = soma(l, 1);
            d.Financeiro.PagamentosAtraso = soma(l, 2);
        }
    }
    return d;
}

// ---------------------------------------------------------------------------------------------
// demonstratives

bool TDemonstrativos::PeriodoValido(const QDate& aInicio, const QDate& aFim)
{
    // A null date is not valid, so unset dates are refused too. Equal dates pass and make a period
    // of one day.
    return aInicio.isValid() && aFim.isValid() && aFim >= aInicio;
}

QString TDemonstrativos::NomeMesAno(int aAno, int aMes)
{
    static const char* const kMeses[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                         "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    // Guards the index below: month 3 of 2026 gives "MARÇO/2026", while month 0 or 13 gives an
    // empty text.
    if (aMes < 1 || aMes > 12) return {};
    return QString::fromUtf8(kMeses[aMes - 1]) + QLatin1Char('/') + QString::number(aAno);
}

TResumoVendas TDemonstrativos::Resumo(Connection& aConexao, int aEmpresa, const QDate& aInicio, const QDate& aFim)
{
    // Besides refusing bad dates, this check guarantees that Dias is at least 1 when it divides
    // the total below.
    if (!PeriodoValido(aInicio, aFim))
        throw TErroValorInvalido(QStringLiteral("Período inválido. Verifique as datas informadas."));
    // Customers come in two parts, added after the fetch: distinct positive ids, and sales whose
    // id is NULL, zero or negative. Sales with the ids 7, 7, 9, NULL and 0 give 2 and 2, so 4
    // customers.
    Query q(aConexao, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(V.TOTAL_NF), 0), COALESCE(SUM(V.VLR_CUSTO_PRODUTO), 0), "
                                     "COUNT(DISTINCT CASE WHEN V.ID_CLIENTE > 0 THEN V.ID_CLIENTE END), "
                                     "COALESCE(SUM(CASE WHEN COALESCE(V.ID_CLIENTE, 0) <= 0 THEN 1 ELSE 0 END), 0) "
                                     "FROM VENDAS V WHERE ")
                          + filtroVendas());
    q.bind(periodo(aEmpresa, aInicio, aFim)).open();
    TResumoVendas r;
    // daysTo leaves out one end: from 1 to 10 March it gives 9, and the added 1 makes 10 days.
    r.Dias = int(aInicio.daysTo(aFim)) + 1;
    if (!q.next()) return r;
    r.QtdVendas = q.value(0).toInt();
    r.Total = q.value(1).toMoney();
    r.LucroBruto = r.Total - q.value(2).toMoney();
    r.QtdClientes = q.value(3).toInt() + q.value(4).toInt();
    q.close();
    // Without sales the average ticket stays zero instead of dividing by zero. A total of 100 over
    // 3 sales gives 33.33.
    if (r.QtdVendas > 0) r.TicketMedio = (r.Total / r.QtdVendas).rounded(2);
    // Divides by calendar days, including those without a sale.
    r.MediaDiaria = (r.Total / r.Dias).rounded(2);
    return r;
}

QList<TMesDemonstrativo> TDemonstrativos::UltimosDozeMeses(Connection& aConexao, int aEmpresa, const QDate& aHoje)
{
    const QDate fim = QDate(aHoje.year(), aHoje.month(), 1).addMonths(1).addDays(-1);
    // Eleven months back plus the current one make twelve: for 10 March 2026 the range runs from 1
    // April 2025 to 31 March 2026.
    const QDate inicio = QDate(aHoje.year(), aHoje.month(), 1).addMonths(-11);
    QList<TMesDemonstrativo> meses;
    // The months are laid out before the query because the grouped result has no row for a month
    // without movement. Such a month keeps its zero values.
    for (QDate m = inicio; m <= fim; m = m.addMonths(1))
        meses << TMesDemonstrativo{m.year(), m.month(), NomeMesAno(m.year(), m.month()), {}, {}};

    // UNION would merge two sales of equal date and amount into one row and lower the sum, hence
    // UNION ALL. The zero casts give each half both amount columns, so one grouping yields sales
    // and purchases side by side.
    Query q(aConexao, QStringLiteral("SELECT EXTRACT(YEAR FROM DIA), EXTRACT(MONTH FROM DIA), COALESCE(SUM(VENDA), 0), "
                                     "COALESCE(SUM(COMPRA), 0) FROM ("
                                     "SELECT V.EMISSAO AS DIA, V.TOTAL_NF AS VENDA, CAST(0 AS NUMERIC(18, 4)) AS COMPRA "
                                     "FROM VENDAS V WHERE %1 "
                                     "UNION ALL "
                                     "SELECT CAST(C.DATA AS DATE), CAST(0 AS NUMERIC(18, 4)), C.TOTAL_NF FROM COMPRAS C "
                                     "WHERE C.EMPRESA = :EMPRESA AND C.DATA >= :INICIO AND C.DATA < :ATE AND C.ATUALIZADO = 'SIM'"
                                     ") U GROUP BY 1, 2 ORDER BY 1, 2")
                          .arg(filtroVendas()));
    // The sales half ends at FIM inclusive and the purchases half before ATE, so both bounds must
    // come from the same last day.
    q.bind(periodo(aEmpresa, inicio, fim)).bind(QStringLiteral("ATE"), fim.addDays(1)).open();
    while (q.next()) {
        const int ano = q.value(0).toInt(), mes = q.value(1).toInt();
        // Rows are matched by year and month, not by position, since months without movement are
        // absent from the result.
        for (TMesDemonstrativo& m : meses)
            if (m.Ano == ano && m.Mes == mes) {
                m.Vendas = q.value(2).toMoney();
                m.Compras = q.value(3).toMoney();
            }
    }
    return meses;
}
