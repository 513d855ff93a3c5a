// Stock movements from several terminals at once, on the Firebird server: N processes (1, 2,
// 4, 8), each taking S single-unit exits through TEstoqueController, first all from the same
// product, then spread over P products. Per N and case it prints the movements per second
// (all processes, from the common start to the last one's end), `lost` (the expected balance
// minus the actual one, over every product) and `broken_chain` (movement rows whose
// SALDO_ANTERIOR is not the SALDO_ATUAL of the product's previous row); both must be 0.
//
// Then the time of one movement of one process against the engine's commit floor (one
// insert of a row plus its commit, on the same connection), embedded and on the server, with
// the pages each writes (`movement_pages`, `floor_pages`: with forced writes on, each page is
// one synchronous write), and `ratio` (movement / floor, the larger of the two) last.
//
//   bench_stock [exits per process = 500] [products = 100]
//
// The server is the one of the network-mode tests: ZORV_TEST_FB_HOST, ZORV_TEST_FB_PORT,
// ZORV_TEST_FB_DIR (a folder the server can write) and ZORV_TEST_FB_PASSWORD. Without it only
// the embedded figures are printed.
#include "BenchDatabase.h"
#include "domain/TEstoqueController.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using zorv::Money;
using zorv::bench::copyModel;
using zorv::bench::createDatabase;
using zorv::bench::serverParams;

namespace {

constexpr int kSaldoInicial = 1000000;

void fillProducts(zorv::db::Connection& c, int products)
{
    c.startTransaction();
    zorv::db::Query q(c, QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, ESTOQUESALDO, "
                                        "PERMITE_ESTOQUE_NEGATIVO) VALUES (:C, 1, :R, :R, :S, 'NAO')"));
    for (int i = 1; i <= products; ++i) {
        q.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("R"), QStringLiteral("B%1").arg(i))
            .bind(QStringLiteral("S"), kSaldoInicial);
        q.exec();
    }
    c.commit();
}

TMovimentacaoEstoque saida(int produto)
{
    TMovimentacaoEstoque m;
    m.ProdutoID = produto;
    m.Quantidade = Money(1);
    m.TipoMovimento = TTipoMovimento::tmSaida;
    m.SubtipoMovimento = TSubtipoMovimento::stVenda;
    m.Documento = QStringLiteral("VENDA-BENCH");
    m.UsuarioID = 1;
    m.LocalEstoque = QStringLiteral("LOJA");
    m.OrigemMovimento = TOrigemMovimento::omVenda;
    return m;
}

// One terminal: connects, says "ready", waits for a line on stdin, takes its exits (product
// first + (i + offset) mod count), prints "done".
int terminal(const QStringList& a)
{
    const zorv::db::ConnectionParams p = serverParams(a.value(0));
    const int exits = a.value(1).toInt();
    const int first = a.value(2).toInt();
    const int count = a.value(3).toInt();
    const int offset = a.value(4).toInt();
    zorv::db::Connection c;
    c.open(p);
    TEstoqueController controller(c, false, true);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    for (int i = 0; i < exits; ++i) controller.MovimentarEstoque(saida(first + (i + offset) % count));
    std::cout << "done" << std::endl;
    return 0;
}

struct Result {
    double perSecond = 0;
    qint64 lost = 0;
    qint64 brokenChain = 0;
    qint64 rows = 0;
};

Result runTerminals(const QString& model, int processes, int exits, int products, bool sameProduct)
{
    const QString file = zorv::bench::copyModelToServer(model, QStringLiteral("bench-stock"));
    const zorv::db::ConnectionParams p = serverParams(file);
    {
        zorv::db::Connection c;
        c.open(p);
        fillProducts(c, products);
    }
    std::vector<QStringList> terminals;
    for (int i = 0; i < processes; ++i)
        terminals.push_back({file, QString::number(exits), QStringLiteral("1"), QString::number(sameProduct ? 1 : products),
                             QString::number(i * 37)});
    const double seconds = zorv::bench::runTerminalProcesses(terminals, 60000, 600000);
    Result r;
    r.perSecond = double(processes) * exits / seconds;

    zorv::db::Connection c;
    c.open(p);
    const Money actual = c.scalar(QStringLiteral("SELECT SUM(ESTOQUESALDO) FROM CAD_PRODUTOS")).toMoney();
    const Money expected = Money(kSaldoInicial) * qint64(products) - Money(processes * exits);
    r.lost = (expected - actual).scaled() / Money::Scale;
    r.brokenChain =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT M.SALDO_ANTERIOR, LAG(M.SALDO_ATUAL) OVER (PARTITION BY "
                                "M.PRODUTO_CODIGO ORDER BY M.ID) AS ANTERIOR FROM MOV_ESTOQUE M) X "
                                "WHERE X.ANTERIOR IS NOT NULL AND X.SALDO_ANTERIOR <> X.ANTERIOR"))
            .toInt64();
    r.rows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE")).toInt64();
    c.close();
    QFile::remove(file);
    return r;
}

// The pages the attachment `id` has written so far (MON$IO_STATS), read on another connection in
// a transaction of its own, so that the reading writes nothing on the measured attachment.
qint64 pagesWritten(zorv::db::Connection& monitor, qint64 id)
{
    monitor.startTransaction();
    const qint64 n = monitor
                         .scalar(QStringLiteral("SELECT S.MON$PAGE_WRITES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S "
                                                "ON S.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = :ID"),
                                 {{QStringLiteral("ID"), id}})
                         .toInt64();
    monitor.commit();
    return n;
}

struct AgainstFloor {
    double movementMs = 0, floorMs = 0;
    double movementPages = 0, floorPages = 0; // pages written per movement / per floor commit
};

// Milliseconds per movement of one process, and per insert + commit of one row on the same
// connection, as the medians of several rounds; and the pages each writes (forced writes make
// each one a synchronous write), over all rounds.
AgainstFloor movementAgainstFloor(const zorv::db::ConnectionParams& p, int exits)
{
    zorv::db::Connection c;
    c.open(p);
    fillProducts(c, 1);
    c.execute(QStringLiteral("CREATE TABLE BENCH_PISO (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(18,4))"));
    c.execute(QStringLiteral("INSERT INTO BENCH_PISO (ID, VALOR) VALUES (0, 0)"));
    zorv::db::Connection monitor;
    monitor.open(p);
    const qint64 attachment = c.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt64();
    TEstoqueController controller(c, false, true);
    zorv::db::Query floorInsert(c, QStringLiteral("INSERT INTO BENCH_PISO (ID, VALOR) VALUES (:ID, 1)"));
    std::vector<double> movement, floor;
    qint64 movementPages = 0, floorPages = 0;
    int id = 0;
    const int perRound = std::max(10, exits / 5);
    for (int round = 0; round < 7; ++round) {
        qint64 before = pagesWritten(monitor, attachment);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < perRound; ++i) controller.MovimentarEstoque(saida(1));
        movement.push_back(double(t.nsecsElapsed()) / 1e6 / perRound);
        qint64 after = pagesWritten(monitor, attachment);
        movementPages += after - before;
        before = after;
        t.restart();
        for (int i = 0; i < perRound; ++i) {
            c.startTransaction();
            floorInsert.bind(QStringLiteral("ID"), ++id);
            floorInsert.exec();
            c.commit();
        }
        floor.push_back(double(t.nsecsElapsed()) / 1e6 / perRound);
        floorPages += pagesWritten(monitor, attachment) - before;
    }
    std::sort(movement.begin(), movement.end());
    std::sort(floor.begin(), floor.end());
    const double rows = 7.0 * perRound;
    return {movement[movement.size() / 2], floor[floor.size() / 2], double(movementPages) / rows, double(floorPages) / rows};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--terminal") return terminal(args.mid(1));
        const int exits = args.size() > 0 ? std::max(10, args[0].toInt()) : 500;
        const int products = args.size() > 1 ? std::max(2, args[1].toInt()) : 100;

        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_stock"));
        const QString model = dir.path() + QStringLiteral("/model.fdb");
        createDatabase(model);
        {
            zorv::db::ConnectionParams p;
            p.database = model;
            zorv::db::Connection c;
            c.open(p);
            const auto update = TAtualizacaoBanco::Executar(c);
            if (!update.Sucesso) throw std::runtime_error(update.Mensagem.toStdString());
            c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CONF_ESTOQUENEGATIVO) "
                                     "VALUES (1, 'BENCH', 'NAO')"));
        }
        std::printf("exits_per_process %d products %d\n", exits, products);

        const bool server =
            !qEnvironmentVariable("ZORV_TEST_FB_HOST").isEmpty() && !qEnvironmentVariable("ZORV_TEST_FB_DIR").isEmpty();
        bool clean = true;
        if (server) {
            for (int n : {1, 2, 4, 8}) {
                for (bool same : {true, false}) {
                    const Result r = runTerminals(model, n, exits, same ? 1 : products, same);
                    std::printf("N %d %-12s movements_per_s %.0f lost %lld broken_chain %lld rows %lld\n", n,
                                same ? "same_product" : "products", r.perSecond, static_cast<long long>(r.lost),
                                static_cast<long long>(r.brokenChain), static_cast<long long>(r.rows));
                    std::fflush(stdout);
                    clean = clean && r.lost == 0 && r.brokenChain == 0 && r.rows == qint64(n) * exits;
                }
            }
        } else if (const int s = zorv::bench::serverMissing("terminals skipped"); s != zorv::bench::kSkipped) {
            return s;
        }

        double ratio = 0;
        {
            const QString file = dir.path() + QStringLiteral("/floor.fdb");
            copyModel(model, file);
            zorv::db::ConnectionParams p;
            p.database = file;
            const AgainstFloor f = movementAgainstFloor(p, exits);
            std::printf("embedded movement_ms %.3f floor_ms %.3f movement_pages %.1f floor_pages %.1f ratio %.2f\n", f.movementMs,
                        f.floorMs, f.movementPages, f.floorPages, f.movementMs / f.floorMs);
            ratio = std::max(ratio, f.movementMs / f.floorMs);
        }
        if (server) {
            const QString file = zorv::bench::copyModelToServer(model, QStringLiteral("bench-stock-floor"));
            const AgainstFloor f = movementAgainstFloor(serverParams(file), exits);
            QFile::remove(file);
            std::printf("server movement_ms %.3f floor_ms %.3f movement_pages %.1f floor_pages %.1f ratio %.2f\n", f.movementMs,
                        f.floorMs, f.movementPages, f.floorPages, f.movementMs / f.floorMs);
            ratio = std::max(ratio, f.movementMs / f.floorMs);
        }
        std::printf("ratio %.2f\n", ratio);
        return clean ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_stock: %s\n", e.what());
        return 1;
    }
}
