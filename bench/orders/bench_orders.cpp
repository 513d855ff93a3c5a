// A 300-line sales order entered through the order entry window's posting path (the product
// chosen in the search list, Enter: the posting under the order's lock, the totals procedure,
// the line shown and the totals), on a register of 100,000 products, in one run:
//   - a fresh database (scripts/create-db.sh) at the program's schema version with the products
//     (not timed);
//   - one order entered to warm up, then `rounds` orders of `lines` lines, each line a product of
//     its own; the search of each product is not timed, its posting is.
// line100_vs_1: the median time of lines 96-105 over that of lines 1-10 (all rounds); a line
// whose cost grew with the lines already in the order shows here. line300_vs_1 likewise for the
// last ten lines.
//
//   bench_orders [products] [lines] [rounds]
//
// Prints "line_ms <n>" (the median of every line), "line300_vs_1 <r>" and, last,
// "line100_vs_1 <r>".
#include "BenchDatabase.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/ui/TFrmCadPedidoVenda.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The products of company 1, each with a known NCM, made by the server.
void fillProducts(zorv::db::Connection& c, int count)
{
    c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_UF, CONF_ESTOQUENEGATIVO) "
                             "VALUES (1, 'LOJA DO BENCH LTDA', 'SP', 'SIM')"));
    c.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('09012100', 'CAFE') MATCHING (CODIGO)"));
    c.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF) VALUES (1, 'CLIENTE DO BENCH', 'SP')"));
    c.execute(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "  WHILE (I < %1) DO BEGIN "
            "    INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ID_NCM, ATIVO, CFOP_DENTRO_ESTADO, "
            "      CFOP_FORA_ESTADO, UNIDADE) "
            "    VALUES (1, 'P' || LPAD(:I, 6, '0'), 'PRODUTO ' || :I, MOD(:I, 5000) / 100.0 + 1, '09012100', 'SIM', 5102, 6102, 'UN'); "
            "    I = I + 1; "
            "  END "
            "END")
            .arg(count));
}

// One order of `lines` lines through the window; the posting time of each line, in ms.
std::vector<double> enterOrder(int lines, int firstProduct, int forma)
{
    TFrmCadPedidoVenda* entrada = TfrmUniversal::Criar<TFrmCadPedidoVenda>();
    entrada->Configurar(TModoPedido::Novo);
    entrada->show();
    entrada->edtCliente->setText(QStringLiteral("1"));
    entrada->edtFormaPagto->setText(QString::number(forma));
    if (!entrada->GravarCabecalho()) throw std::runtime_error("the header was not stored");
    std::vector<double> tempos;
    for (int i = 0; i < lines; ++i) {
        entrada->EdtProduto->setText(QStringLiteral("P%1").arg(firstProduct + i, 6, 10, QLatin1Char('0')));
        entrada->BuscarProdutos();
        QElapsedTimer t;
        t.start();
        entrada->AdicionarProduto();
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (entrada->GridItens->model()->rowCount() != lines) throw std::runtime_error("lines missing from the order");
    delete entrada;
    return tempos;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int products = args.size() > 0 ? std::max(1000, args[0].toInt()) : 100000;
    const int lines = args.size() > 1 ? std::max(110, args[1].toInt()) : 300;
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    try {
        const QTemporaryDir dir = zorv::bench::benchFolder(QStringLiteral("bench_orders"));
        zorv::db::ConnectionParams p;
        p.database = dir.filePath(QStringLiteral("orders.fdb"));
        zorv::bench::createDatabase(p.database);
        {
            zorv::db::Connection c;
            c.open(p);
            TOpcoesAtualizacao opcoes;
            if (const auto r = TAtualizacaoBanco::Executar(c, {}, opcoes); !r.Sucesso)
                throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());
            fillProducts(c, products);
            // The start after the register was filled measures the new indexes.
            if (const auto r = TAtualizacaoBanco::Executar(c, {}, opcoes); !r.Sucesso)
                throw std::runtime_error("start-up update failed: " + r.Mensagem.toStdString());
        }
        if ((rounds + 1) * lines > products) throw std::runtime_error("not enough products for the orders");
        std::printf("products %d lines %d rounds %d\n", products, lines, rounds);
        std::fflush(stdout);

        TdmConexao dm;
        dm.DBConexao.open(p);
        dmConexao = &dm;
        TGerenciadorLog::DefinirConexao(&dm.DBConexao);
        CriarSessaoUsuario();
        if (!SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")))
            throw std::runtime_error("no session");
        CriarSessaoEmpresa();
        if (!SessaoEmpresa->DefinirEmpresaAtiva(1)) throw std::runtime_error("no company");
        const int forma = dm.DBConexao.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CAD_FORMAPAGTO")).toInt();

        enterOrder(lines, 0, forma); // warm-up: statements prepared, caches filled
        std::vector<std::vector<double>> porLinha;
        porLinha.resize(std::size_t(lines));
        std::vector<double> todas;
        for (int r = 0; r < rounds; ++r) {
            const std::vector<double> t = enterOrder(lines, (r + 1) * lines, forma);
            for (int i = 0; i < lines; ++i) {
                porLinha[std::size_t(i)].push_back(t[std::size_t(i)]);
                todas.push_back(t[std::size_t(i)]);
            }
        }
        auto janela = [&](int primeira, int ultima) { // 1-based lines, inclusive
            std::vector<double> v;
            for (int i = primeira; i <= ultima; ++i)
                v.insert(v.end(), porLinha[std::size_t(i - 1)].begin(), porLinha[std::size_t(i - 1)].end());
            return median(v);
        };
        const double primeiras = janela(1, 10);
        std::printf("line_ms %.3f first_ms %.3f line100_ms %.3f last_ms %.3f\n", median(todas), primeiras, janela(96, 105),
                    janela(lines - 9, lines));
        std::printf("line%d_vs_1 %.2f\n", lines, janela(lines - 9, lines) / primeiras);
        std::printf("line100_vs_1 %.2f\n", janela(96, 105) / primeiras);

        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_orders: %s\n", e.what());
        return 1;
    }
    return 0;
}
