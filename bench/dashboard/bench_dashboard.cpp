// The main window's dashboard on a large database, in one run:
//   - a fresh database brought to the program's schema version (its indexes with it), then
//     (not timed) 1,000,000 sales over the last two years in two companies, in every state,
//     with their items and stored payments, 2,000 products, purchases, 60,000 receivable and
//     30,000 payable titles and an open cash register with its movements;
//   - dashboard_ms: the dashboard gathered for company 1 (TDadosDashboard::Carregar) and drawn
//     (TFrmDashboard::Desenhar: cards, boxes and the four charts);
//   - direct_ms: the same statements with the same values run straight through zorv::db,
//     every row fetched;
//   - each figure the median of the timed runs, after one warm-up run.
//
//   bench_dashboard [sales = 1000000] [runs = 5]
//
// Prints the time of each query run directly, "slowest_query <name> <ms>", "dashboard_ms <n>",
// "direct_ms <n>" and, last, "ratio <dashboard/direct>" (goal: at most 1.3). Ends with status 1
// when the dashboard reports an error or its sales total differs from the one counted directly.
#include "BenchDatabase.h"
#include "domain/TDadosDashboard.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "finance/ui/TFrmDashboard.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

using zorv::bench::createDatabase;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString literal(const QDate& d)
{
    return QStringLiteral("DATE '%1'").arg(d.toString(Qt::ISODate));
}

// Sales I in [from, to): company 2 every tenth, one in twenty open and one cancelled, the rest
// concluded in the four states; one item, a second one every third sale; the payment in one kind.
void fillSales(zorv::db::Connection& c, int from, int to, const QDate& today, int firstProduct)
{
    c.execute(QStringLiteral(
                  "EXECUTE BLOCK AS "
                  "DECLARE I INTEGER = %1; DECLARE V INTEGER; DECLARE E INTEGER; DECLARE K INTEGER; "
                  "DECLARE S VARCHAR(20); DECLARE T NUMERIC(18, 4); DECLARE D DATE; "
                  "BEGIN "
                  "  WHILE (I < %2) DO BEGIN "
                  "    E = IIF(MOD(I, 10) = 0, 2, 1); K = MOD(I, 20); "
                  "    S = DECODE(K, 0, 'ABERTO', 1, 'CANCELADO', 2, 'FECHADO', 3, 'TRANSMITIDO', 4, 'CONTIGENCIA', 'FATURADO'); "
                  "    T = MOD(I, 9000) / 100.0 + 5; D = DATEADD(-MOD(I, 730) DAY TO %3); "
                  "    INSERT INTO VENDAS (EMPRESA, EMISSAO, STATUS, OPERACAO, TOTAL_NF, VLR_CUSTO_PRODUTO, ID_CLIENTE, "
                  "      VALORDINHEIRO, VALORCARTAOCREDITO, VALORCARTAODEBITO, VLR_PIX, VALORPRAZO) "
                  "    VALUES (:E, :D, :S, 'SAIDA', :T, :T * 0.6, IIF(MOD(:I, 3) = 0, MOD(:I, 5000) + 1, NULL), "
                  "      IIF(MOD(:I, 5) = 0, :T, 0), IIF(MOD(:I, 5) = 1, :T, 0), IIF(MOD(:I, 5) = 2, :T, 0), "
                  "      IIF(MOD(:I, 5) = 3, :T, 0), IIF(MOD(:I, 5) = 4 AND :K <> 2, :T, 0)) RETURNING CODIGO INTO :V; "
                  "    INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, QUANTIDADE, VLR_TOTAL) "
                  "    VALUES (:V, 1, :E, %4 + MOD(:I * 31, 2000), MOD(:I, 3) + 1, :T); "
                  "    IF (MOD(I, 3) = 0) THEN "
                  "      INSERT INTO VENDAS_ITENS (CODIGO, ITEM, EMPRESA, ID_PRODUTO, QUANTIDADE, VLR_TOTAL) "
                  "      VALUES (:V, 2, :E, %4 + MOD(:I * 17, 2000), 1, 0); "
                  "    I = I + 1; "
                  "  END "
                  "END")
                  .arg(from)
                  .arg(to)
                  .arg(literal(today))
                  .arg(firstProduct));
}

void fillRest(zorv::db::Connection& c, const QDate& today)
{
    c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
                             "INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ATIVO, ESTOQUESALDO) VALUES "
                             "(1, 'B' || :I, 'PRODUTO ' || :I, IIF(MOD(:I, 20) = 0, 'NAO', 'SIM'), MOD(:I, 50) - 3); "
                             "I = I + 1; END END"));
    c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 24000) DO BEGIN "
                             "INSERT INTO COMPRAS (EMPRESA, DATA, TOTAL_NF, ATUALIZADO) VALUES (IIF(MOD(:I, 4) = 0, 2, 1), "
                             "DATEADD(-MOD(:I, 730) DAY TO CAST(%1 AS TIMESTAMP)) + MOD(:I, 86400) / 86400.0, "
                             "MOD(:I, 5000) + 100, IIF(MOD(:I, 10) = 0, 'NAO', 'SIM')); I = I + 1; END END")
                  .arg(literal(today)));
    for (const char* tabela : {"FIN_CTARECEBER", "FIN_CTAPAGAR"}) {
        const int n = QByteArray(tabela) == "FIN_CTARECEBER" ? 60000 : 30000;
        c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                 "INSERT INTO %2 (EMPRESA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES "
                                 "(IIF(MOD(:I, 5) = 0, 2, 1), DATEADD(MOD(:I, 730) - 365 DAY TO %3), MOD(:I, 900) + 10, "
                                 "IIF(MOD(:I, 2) = 0, 0, MOD(:I, 900) + 10), IIF(MOD(:I, 2) = 0, 'SIM', 'NAO')); "
                                 "I = I + 1; END END")
                      .arg(n)
                      .arg(QLatin1String(tabela))
                      .arg(literal(today)));
    }
    const int caixa =
        c.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, STATUS) VALUES (1, 1, 'ABERTO') RETURNING ID")).toInt();
    c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                             "INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, VLR_CREDITO, VLR_DEBITO) VALUES "
                             "(%1, 1, %2, IIF(MOD(:I, 7) = 0, 0, MOD(:I, 90) + 1), IIF(MOD(:I, 7) = 0, 20, 0)); "
                             "I = I + 1; END END")
                  .arg(caixa)
                  .arg(literal(today)));
}

// Every statement of the dashboard with its values, all rows fetched; the time of each.
QMap<QString, double> runDirect(zorv::db::Connection& c, const QList<TConsultaDashboard>& consultas, double& total)
{
    QMap<QString, double> each;
    QElapsedTimer all;
    all.start();
    for (const TConsultaDashboard& q : consultas) {
        QElapsedTimer t;
        t.start();
        zorv::db::Query query(c, q.Sql);
        query.bind(q.Parametros).open();
        while (query.next()) {}
        each[q.Nome] = double(t.nsecsElapsed()) / 1e6;
    }
    total = double(all.nsecsElapsed()) / 1e6;
    return each;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int sales = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    try {
        QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("dashboard-XXXXXX"));
        const QString dbPath = dir.path() + QStringLiteral("/dashboard.fdb");
        createDatabase(dbPath);
        zorv::db::ConnectionParams params;
        params.database = dbPath;
        zorv::db::Connection conn;
        conn.open(params);
        const auto update = TAtualizacaoBanco::Executar(conn);
        if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'BENCH')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));

        const QDate today = QDate::currentDate();
        QElapsedTimer fill;
        fill.start();
        fillRest(conn, today);
        const int firstProduct = conn.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_PRODUTOS")).toInt();
        for (int from = 0; from < sales; from += 50000) fillSales(conn, from, std::min(sales, from + 50000), today, firstProduct);
        std::printf("sales %d (filled in %lld ms)\n", sales, fill.elapsed());
        std::fflush(stdout);

        const QList<TConsultaDashboard> consultas = TDadosDashboard::Consultas(1, today);
        TFrmDashboard window; // no program connection: it draws only what it is given
        window.resize(1400, 900);
        window.show();
        std::vector<double> dashboard, direct;
        QMap<QString, std::vector<double>> each;
        TDashboard d;
        for (int r = 0; r <= runs; ++r) {
            QElapsedTimer t;
            t.start();
            d = TDadosDashboard::Carregar(conn, 1, today);
            window.Desenhar(d);
            QCoreApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            double total = 0;
            const QMap<QString, double> times = runDirect(conn, consultas, total);
            if (r == 0) continue;
            dashboard.push_back(ms);
            direct.push_back(total);
            for (auto it = times.begin(); it != times.end(); ++it) each[it.key()].push_back(it.value());
        }
        if (!d.Erros.isEmpty()) throw std::runtime_error(("the dashboard failed: " + d.Erros.first().Mensagem).toStdString());
        const zorv::Money expected =
            conn.scalar(QStringLiteral("SELECT COALESCE(SUM(TOTAL_NF), 0) FROM VENDAS WHERE EMPRESA = 1 AND OPERACAO = 'SAIDA' "
                                       "AND STATUS NOT IN ('ABERTO', 'CANCELADO') AND EMISSAO BETWEEN :I AND :F"),
                        {{QStringLiteral("I"), d.Periodos.InicioAtual}, {QStringLiteral("F"), d.Periodos.FimAtual}})
                .toMoney();
        if (expected != d.VendasMesAtual)
            throw std::runtime_error(
                ("sales of the month " + d.VendasMesAtual.format(2) + " != " + expected.format(2)).toStdString());

        QString slowest;
        double slowestMs = -1;
        for (auto it = each.begin(); it != each.end(); ++it) {
            const double ms = median(it.value());
            std::printf("query %s %.2f ms\n", qPrintable(it.key()), ms);
            if (ms > slowestMs) {
                slowestMs = ms;
                slowest = it.key();
            }
        }
        std::printf("sales_this_month %s\n", qPrintable(d.VendasMesAtual.format(2)));
        std::printf("slowest_query %s %.2f\n", qPrintable(slowest), slowestMs);
        const double dms = median(dashboard), rms = median(direct);
        std::printf("dashboard_ms %.2f\n", dms);
        std::printf("direct_ms %.2f\n", rms);
        std::printf("ratio %.3f\n", rms > 0 ? dms / rms : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dashboard: %s\n", e.what());
        return 1;
    }
}
