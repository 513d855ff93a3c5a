// The closing of an inventory count against the stock movements it writes, on a fresh
// database brought to the program's schema version, with two equal sets of N products (a
// balance of 10 each):
//   - close_ms: a count of the first set, one item per product (counted 1 to 19, so all but
//     one in 19 change), closed as the window closes it: one posting that locks the count,
//     reads its items, writes one movement per changed item through the stock controller,
//     records each item's balances and closes the count;
//   - floor_ms: the same adjustments of the second set through the stock controller in one
//     transaction (the movements alone, nothing read or recorded around them).
//
//   bench_inventory [items = 20000]
//
// Prints "items <n>", "movements <n>", "close_ms", "floor_ms" and, last, "ratio <close/floor>".
#include "BenchDatabase.h"
#include "domain/TEstoqueController.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/db/Query.h"
#include "registers/TBalancoEstoqueDados.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using zorv::Money;

namespace {

using zorv::bench::createDatabase;

Money contado(int i)
{
    return Money(1 + i % 19);
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    try {
        QTemporaryDir dir;
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) qputenv("FIREBIRD_LOCK", dir.filePath(QStringLiteral("lock")).toUtf8());
        zorv::db::ConnectionParams p;
        p.tipoConexao = QStringLiteral("LOCAL");
        p.database = dir.filePath(QStringLiteral("bench.fdb"));
        createDatabase(p.database);
        zorv::db::Connection c;
        c.open(p);
        TOpcoesAtualizacao opcoes;
        if (const auto r = TAtualizacaoBanco::Executar(c, {}, opcoes); !r.Sucesso)
            throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());

        c.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ) VALUES (1, 'LOJA', '11.222.333/0001-81')"));
        c.startTransaction();
        zorv::db::Query prod(c, QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, ESTOQUESALDO, "
                                               "PRC_CUSTO) VALUES (:C, 1, :R, :D, 10, 2.5)"));
        for (int i = 1; i <= 2 * n; ++i)
            prod.bind(QStringLiteral("C"), i)
                .bind(QStringLiteral("R"), QString::number(i))
                .bind(QStringLiteral("D"), QStringLiteral("PRODUTO %1").arg(i, 6, 10, QLatin1Char('0')))
                .exec();
        const int balanco =
            c.scalar(QStringLiteral("INSERT INTO BALANCO_ESTOQUE (FK_USUARIO, FK_EMPRESA, STATUS, TIPO, DATA, HORA) "
                                    "VALUES (1, 1, 'ABERTO', 'BASICO', CURRENT_DATE, CURRENT_TIME) RETURNING CODIGO"))
                .toInt();
        zorv::db::Query item(c,
                             QStringLiteral("INSERT INTO BALANCO_ESTOQUE_ITENS (FK_BALANCO, FK_PRODUTO, FK_USUARIO, QTD_ATUAL, "
                                            "QTD_NOVO, VLR_CUSTO) VALUES (:B, :P, 1, 10, :Q, 2.5)"));
        for (int i = 1; i <= n; ++i)
            item.bind(QStringLiteral("B"), balanco).bind(QStringLiteral("P"), i).bind(QStringLiteral("Q"), contado(i)).exec();
        c.commit();

        TEstoqueController estoque(c, false, true);
        QElapsedTimer t;
        t.start();
        const TResultadoBalanco r = TBalancoEstoqueDados::AtualizarEstoqueBalanco(
            c, estoque, balanco, QStringLiteral("FECHAMENTO"), QStringLiteral("Fechamento de Balanço Básico"),
            {1, QStringLiteral("BENCH")});
        const double closeMs = ms(t);
        if (!r.Sucesso) throw std::runtime_error("closing failed: " + r.Erro.toStdString());

        t.restart();
        c.startTransaction();
        for (int i = 1; i <= n; ++i) {
            if (contado(i) == Money(10)) continue;
            TMovimentacaoEstoque m;
            m.ProdutoID = n + i;
            m.Quantidade = contado(i);
            m.TipoMovimento = TTipoMovimento::tmAjuste;
            m.SubtipoMovimento = TSubtipoMovimento::stInventario;
            m.ValorUnitario = Money::parse(QStringLiteral("2,5"));
            m.Documento = QStringLiteral("BALANCO-FECHA-%1").arg(balanco);
            m.NumeroDocumento = QString::number(balanco);
            m.Observacao = QStringLiteral("Fechamento de Balanço Básico - Produto: PRODUTO %1").arg(n + i);
            m.UsuarioID = 1;
            m.OrigemMovimento = TOrigemMovimento::omInventario;
            m.ReferenciaID = balanco;
            estoque.MovimentarEstoque(m);
        }
        c.commit();
        const double floorMs = ms(t);

        std::printf("items %d\n", n);
        std::printf("movements %d\n", r.Movimentos);
        std::printf("close_ms %.1f\n", closeMs);
        std::printf("floor_ms %.1f\n", floorMs);
        std::printf("ratio %.2f\n", closeMs / floorMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_inventory: %s\n", e.what());
        return 1;
    }
    return 0;
}
