// A sale of 100 scanned items through the real sale window against the same 100 items
// entered without it, on a fresh database brought to the program's schema version with N
// products (each with a barcode in the barcode table):
//   - scan100_ms: F3, then 100 barcodes typed into the entry, each followed by Enter, as a
//     scanner sends them (the window looks the code up, moves the stock, inserts the item with
//     its taxes, recomputes the sale's totals and shows the item list and the boxes);
//   - item100_ms: the same 100 items of another sale by the item path alone, taken in turn
//     with the window's (item 1 here, item 1 there...): the exact
//     barcode look-up, the product row, the stock exit with the item row in one posting, the
//     item's taxes and the sale's totals.
//
//   QT_QPA_PLATFORM=offscreen bench_pdv_window [products = 20000]
//
// Prints "products <n>", "scan100_ms", "item100_ms" and, last, "ratio_window <scan/item>".
#include "BenchDatabase.h"
#include "foundation/TFrmAtualizaBanco.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TUtilitarios.h"
#include "foundation/TdmConexao.h"
#include "foundation/TfrmUniversal.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "pos/TFrmPDV.h"
#include "pos/TModuloPDV.h"
#include "pos/TVendaPDV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using zorv::Money;

namespace {

using zorv::bench::createDatabase;

QString barras(int i) { return QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')); }

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(200, atoi(argv[1])) : 20000;
    constexpr int itens = 100;
    try {
        QTemporaryDir dir;
        qputenv("ZORV_HOME", dir.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) qputenv("FIREBIRD_LOCK", dir.filePath(QStringLiteral("lock")).toUtf8());
        zorv::db::ConnectionParams p;
        p.tipoConexao = QStringLiteral("LOCAL");
        p.database = dir.filePath(QStringLiteral("bench.fdb"));
        createDatabase(p.database);
        TdmConexao dm;
        zorv::db::Connection& c = dm.DBConexao;
        c.open(p);
        dmConexao = &dm;
        TOpcoesAtualizacao opcoes;
        opcoes.MostrarMensagens = false;
        if (const auto r = TFrmAtualizaBanco::Executar(c, {}, opcoes); !r.Sucesso)
            throw std::runtime_error("schema update failed: " + r.Mensagem.toStdString());

        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CONF_ESTOQUENEGATIVO, NFCE_SERIE, "
                                 "NFCE_CFOP_DENTRO_ET, REGIME_TRIB, GERA_REFORMA_TRIBUTARIA, END_UF) "
                                 "VALUES (1, 'MERCADO', 'MERCADO', 'SIM', '1', 5102, 3, 'NAO', 'SP')"));
        c.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, PDVTIPOFISCAL) VALUES ('CAIXA01', 1, '10.0.0.5', 'PDV')"));
        c.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('22030000', 'CERVEJAS')"));
        c.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                 "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
        c.startTransaction();
        zorv::db::Query prod(c, QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, ESTOQUESALDO, "
                                               "PRC_VENDA, PRC_CUSTO, ID_NCM, ATIVO, ID_CST_ICMS, ALIQ_ICMS, ID_CST_PIS, ID_CST_COFINS) "
                                               "VALUES (:C, 1, :R, :D, 100000, 3.99, 2.5, '22030000', 'SIM', 0, 18, 1, 1)"));
        zorv::db::Query cb(c, QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:C, :B)"));
        for (int i = 1; i <= n; ++i) {
            prod.bind(QStringLiteral("C"), i)
                .bind(QStringLiteral("R"), QString::number(i))
                .bind(QStringLiteral("D"), QStringLiteral("PRODUTO %1").arg(i, 6, 10, QLatin1Char('0')))
                .exec();
            cb.bind(QStringLiteral("C"), i).bind(QStringLiteral("B"), barras(i)).exec();
        }
        c.commit();

        CriarSessaoUsuario();
        SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN"));
        CriarSessaoEmpresa();
        SessaoEmpresa->DefinirEmpresaAtiva(1);
        SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
        zorv::ui::ModalScript script;  // a box shown would be answered, not waited on

        // The window: F3 and 100 scans.
        auto* janela = TfrmUniversal::Criar<TFrmPDV>();
        janela->show();
        janela->activateWindow();
        if (!QTest::qWaitForWindowActive(janela)) throw std::runtime_error("the window did not become active");
        QTest::keyClick(janela, Qt::Key_F3);
        if (!janela->FVendaIniciada) throw std::runtime_error("the sale did not start");
        const int vendaJanela = janela->VendaAtual();

        // The item path alone, on another open sale of the same terminal (another operator).
        TModuloPDV modulo(nullptr, &c);
        TVendaPDV venda(c);
        const TContextoVenda ctx{1, QStringLiteral("CAIXA01"), 2};
        const int v = venda.CriarVenda(ctx, 0, true, QStringLiteral("NFCE"));
        zorv::db::Dataset row(&c);
        row.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :CODIGO AND EMPRESA = :EMP"));

        // Item by item, the window and the path in turn: a machine whose load changes
        // meanwhile weighs on both alike.
        double scanMs = 0, itemMs = 0;
        for (int i = 0; i < itens; ++i) {
            const QString codigo = barras(1 + (i * 37) % n);
            QElapsedTimer t;
            t.start();
            QTest::keyClicks(janela->EdtProdutoP, codigo);
            QTest::keyClick(janela->EdtProdutoP, Qt::Key_Return);
            scanMs += ms(t);

            t.restart();
            const TProdutoEntrada e = venda.ProdutoExato(codigo, 1, modulo.MascaraBalanca);
            row.close();
            row.bind(QStringLiteral("CODIGO"), e.Codigo).bind(QStringLiteral("EMP"), 1).open();
            if (!TUtilitarios::RegistrarItemVenda(1, v, i + 1, Money(1), row, false, Money(), Money(), 2, QStringLiteral("PDV")))
                throw std::runtime_error("item path failed");
            modulo.CalcularImpostoItem(v, i + 1);
            venda.CalcularTotais(v);
            itemMs += ms(t);
        }
        const int feitos = c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"),
                                    {{QStringLiteral("V"), vendaJanela}})
                               .toInt();
        if (feitos != itens || !script.shown().empty())
            throw std::runtime_error("the window added " + std::to_string(feitos) + " items"
                                     + (script.shown().empty() ? std::string() : ", showing " + script.last().texts.join(u' ').toStdString()));
        delete janela;

        std::printf("products %d\n", n);
        std::printf("scan100_ms %.1f\n", scanMs);
        std::printf("item100_ms %.1f\n", itemMs);
        std::printf("ratio_window %.2f\n", scanMs / itemMs);
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        dmConexao = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdv_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
