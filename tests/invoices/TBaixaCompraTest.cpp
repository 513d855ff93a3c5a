// A purchase posted to stock, reversed and deleted on fresh databases: the stock rows and
// flags of each step as a table of items, one posting all or nothing (a movement refused half
// way, a program killed half way then retried, two terminals posting at once), refusals, and
// what a deletion takes with it.
#include "ComprasTeste.h"
#include <gtest/gtest.h>

#include "domain/TEstoqueController.h"
#include "invoices/TBaixaCompra.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <future>
#include <thread>

using namespace zorv;
using namespace zorv::test;
using Motivo = ECompraRecusada::Motivo;

namespace {

struct ItemFixture {
    const char* quantidade;
    const char* fracao;
    const char* unitario;
    const char* esperado; // QTD_SALDO and the quantity moved
    bool vinculado = true;
};

class BaixaCompraTest : public ComprasTest {
protected:
    // A purchase of company AEmpresa with one product (balance 10) per item; its order when
    // APedido.
    int compraCom(const std::vector<ItemFixture>& AItens, bool APedido = false, int AEmpresa = 1)
    {
        const Value pedido = APedido ? Value(conn.scalar(QStringLiteral("INSERT INTO COMPRA_PEDIDOS (EMPRESA, EFETIVADO) "
                                                                        "VALUES (1, 'NAO') RETURNING CODIGO"))
                                                 .toInt())
                                     : Value();
        const int c = conn.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, MODELO, ORIGEM, ATUALIZADO, "
                                                 "PEDIDOINTERNO, TOTAL_NF) VALUES (:E, '4321', '1', '55', 'XML', 'NAO', :P, 0) "
                                                 "RETURNING CODIGO"),
                                  {{QStringLiteral("E"), AEmpresa}, {QStringLiteral("P"), pedido}})
                          .toInt();
        produtos.clear();
        int n = 0;
        for (const ItemFixture& i : AItens) {
            const QString ref = QStringLiteral("R%1-%2").arg(c).arg(++n);
            const int p = produto(ref, 0, {}, AEmpresa);
            conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 10 WHERE CODIGO = :P"),
                         {{QStringLiteral("P"), p}});
            produtos.push_back(p);
            conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, DESCRICAO, "
                                        "QUANTIDADE, QTDE_FRACIONADO, VL_UNITARIO, VL_TOTAL, LOTE, VALIDADE) VALUES (:C, :P, "
                                        ":A, :R, :D, :Q, :F, :U, :Q * :U, :L, '2027-06-30')"),
                         {{QStringLiteral("C"), c},
                          {QStringLiteral("P"), i.vinculado ? Value(p) : Value()},
                          {QStringLiteral("A"), i.vinculado ? compra::Sim : compra::Nao},
                          {QStringLiteral("R"), ref},
                          {QStringLiteral("D"), QStringLiteral("ITEM %1").arg(n)},
                          {QStringLiteral("Q"), m(i.quantidade)},
                          {QStringLiteral("F"), m(i.fracao)},
                          {QStringLiteral("U"), m(i.unitario)},
                          {QStringLiteral("L"), QStringLiteral("L%1").arg(n)}});
        }
        return c;
    }
    using Value = db::Value;

    Money saldo(int p)
    {
        return valor(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    }
    int movimentos(int c)
    {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C AND ORIGEM_MOVIMENTO = 'COMPRA'"),
                    {{QStringLiteral("C"), c}})
            .toInt();
    }
    QString atualizado(int c)
    {
        return texto(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    }

    template <typename F>
    static ECompraRecusada recusa(F&& f)
    {
        try {
            f();
        } catch (const ECompraRecusada& e) {
            return e;
        }
        ADD_FAILURE() << "not refused";
        return ECompraRecusada(Motivo::Falha, {});
    }

    std::vector<int> produtos;
};

TEST_F(BaixaCompraTest, PostingEntersEachItemOnceAndReversalTakesItOutOnce)
{
    const std::vector<ItemFixture> itens = {
        {"2", "12", "30", "24"}, // two boxes of 12 units
        {"3", "0", "10", "3"}, // no fraction: the quantity itself
        {"1.5", "0", "7.25", "1.5"}, // a fractional quantity
        {"0", "6", "5", "0"}, // nothing to stock: no movement
    };
    const int c = compraCom(itens, true);
    const int pedido =
        conn.scalar(QStringLiteral("SELECT PEDIDOINTERNO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}).toInt();
    std::vector<std::pair<int, int>> progresso;
    const auto r = TBaixaCompra::ConfirmarCompra(conn, ctx(), c, [&](int a, int b) { progresso.push_back({a, b}); });
    EXPECT_EQ(r.Itens, 3);
    EXPECT_EQ(r.Documento, QStringLiteral("ENTRADA-FECHA-%1").arg(c));
    EXPECT_EQ(progresso, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(atualizado(c), compra::Sim);
    EXPECT_EQ(texto(QStringLiteral("SELECT EFETIVADO FROM COMPRA_PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}),
              compra::Sim);

    for (std::size_t i = 0; i < itens.size(); ++i) {
        SCOPED_TRACE(i);
        const Money q = m(itens[i].esperado);
        EXPECT_EQ(valor(QStringLiteral("SELECT QTD_SALDO FROM COMPRAS_ITENS WHERE IDPRODUTO = :P"),
                        {{QStringLiteral("P"), produtos[i]}}),
                  q);
        EXPECT_EQ(saldo(produtos[i]), Money(10) + q);
        db::Query mov(conn,
                      QStringLiteral("SELECT TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, VALOR_UNITARIO, DOCUMENTO, "
                                     "NUMERO_DOCUMENTO, ORIGEM_MOVIMENTO, LOTE, DATA_VALIDADE, SALDO_ANTERIOR, SALDO_ATUAL, "
                                     "OBSERVACAO, CANCELADO FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P AND REFERENCIA_ID = :C"));
        mov.bind(QStringLiteral("P"), produtos[i]).bind(QStringLiteral("C"), c).open();
        if (q.isZero()) {
            EXPECT_FALSE(mov.next());
            continue;
        }
        ASSERT_TRUE(mov.next());
        EXPECT_EQ(mov.value(0).toString(), QStringLiteral("E"));
        EXPECT_EQ(mov.value(1).toString(), QStringLiteral("COMPRA"));
        EXPECT_EQ(mov.value(2).toMoney(), q);
        EXPECT_EQ(mov.value(3).toMoney(), m(itens[i].unitario));
        EXPECT_EQ(mov.value(4).toString(), QStringLiteral("ENTRADA-FECHA-%1").arg(c));
        EXPECT_EQ(mov.value(5).toString(), QString::number(c));
        EXPECT_EQ(mov.value(6).toString(), QStringLiteral("COMPRA"));
        EXPECT_EQ(mov.value(7).toString(), QStringLiteral("L%1").arg(i + 1));
        EXPECT_EQ(mov.value(8).toDate(), QDate(2027, 6, 30));
        EXPECT_EQ(mov.value(9).toMoney(), Money(10));
        EXPECT_EQ(mov.value(10).toMoney(), Money(10) + q);
        EXPECT_EQ(mov.value(11).toString(),
                  QStringLiteral("Entrada NFe - Entrada de mercadoria - Produto: PRODUTO R%1-%2 (R%1-%2) - Qtd: %3 - Valor: %4 - "
                                 "Usuario: ADMINISTRADOR")
                      .arg(c)
                      .arg(i + 1)
                      .arg(q.format(4, false), m(itens[i].unitario).format(4, false)));
        EXPECT_EQ(mov.value(12).toString(), compra::Nao);
        EXPECT_FALSE(mov.next());
    }

    // A second "Confirmar Comprar" is refused and enters nothing.
    const auto segunda = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), c); });
    EXPECT_EQ(segunda.motivo(), Motivo::CompraBaixada);
    EXPECT_EQ(segunda.message(), QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada."));
    EXPECT_EQ(movimentos(c), 3);
    EXPECT_TRUE(TBaixaCompra::NotaJaBaixada(conn, 1, 0, QStringLiteral("4321"), QStringLiteral("1")));
    EXPECT_FALSE(TBaixaCompra::NotaJaBaixada(conn, 2, 0, QStringLiteral("4321"), QStringLiteral("1")));

    // Reversal: each item out once, the flags back.
    const auto e = TBaixaCompra::Estornar(conn, ctx(), c);
    EXPECT_EQ(e.Itens, 3);
    EXPECT_EQ(atualizado(c), compra::Nao);
    EXPECT_EQ(texto(QStringLiteral("SELECT EFETIVADO FROM COMPRA_PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}}),
              compra::Nao);
    for (int p : produtos) EXPECT_EQ(saldo(p), Money(10));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C AND TIPO_MOVIMENTO = 'S' AND "
                                         "SUBTIPO_MOVIMENTO = 'DEVOLUCAO' AND DOCUMENTO = :D"),
                          {{QStringLiteral("C"), c}, {QStringLiteral("D"), QStringLiteral("ENTRADA-ESTORNO-%1").arg(c)}})
                  .toInt(),
              3);
    const auto outra = recusa([&] { TBaixaCompra::Estornar(conn, ctx(), c); });
    EXPECT_EQ(outra.motivo(), Motivo::CompraNaoBaixada);
    EXPECT_EQ(outra.message(), QStringLiteral("Nota Fiscal 4321 não foi baixada.\r\nNão é possivel fazer estorno."));
    EXPECT_EQ(movimentos(c), 6);

    // Posted again after the reversal: once more.
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    EXPECT_EQ(saldo(produtos[0]), m("34"));
    EXPECT_EQ(movimentos(c), 9);
    TEstoqueController estoque(conn, 1);
    EXPECT_TRUE(estoque.ValidarIntegridadeEstoque());
}

TEST_F(BaixaCompraTest, RefusalsLeaveTheStockAsItWas)
{
    struct Caso {
        const char* nome;
        std::vector<ItemFixture> itens;
        int empresa;
        Motivo motivo;
        QString mensagem; // "%1": the purchase
    };
    const Caso casos[] = {
        {"an item not linked",
         {{"1", "0", "2", "1"}, {"2", "0", "3", "2", false}},
         1,
         Motivo::ItemNaoVinculado,
         QStringLiteral("Este Produto não esta Vinculado ao seu cadastro!\rCodigo: R%1-2\rProduto: ITEM 2")},
        {"nothing to stock", {{"0", "0", "2", "0"}}, 1, Motivo::SemItens, QStringLiteral("Nenhum item encontrado na entrada!")},
        {"another company's purchase",
         {{"1", "0", "2", "1"}},
         2,
         Motivo::CompraInexistente,
         QStringLiteral("Compra %1 não encontrada.")},
    };
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const int c = compraCom(k.itens, false, k.empresa);
        const auto r = recusa([&] { TBaixaCompra::ConfirmarCompra(conn, ctx(), c); });
        EXPECT_EQ(r.motivo(), k.motivo);
        EXPECT_EQ(r.message(), k.mensagem.contains(QLatin1String("%1")) ? k.mensagem.arg(c) : k.mensagem);
        EXPECT_EQ(movimentos(c), 0);
        EXPECT_EQ(atualizado(c), compra::Nao);
        for (int p : produtos) EXPECT_EQ(saldo(p), Money(10));
        if (k.motivo == Motivo::ItemNaoVinculado) {
            const auto g = recusa([&] { TBaixaCompra::Gravar(conn, ctx(), c); });
            EXPECT_EQ(g.message(), r.message());
        }
    }
}

TEST_F(BaixaCompraTest, AFailureHalfWayLeavesNothingAndTheRetryPostsOnce)
{
    const int c = compraCom({{"1", "0", "2", "1"}, {"2", "0", "3", "2"}, {"3", "0", "4", "3"}});
    // A failure after the second movement (the user's progress handler raising, as any
    // failure in the middle would).
    const auto r = recusa([&] {
        TBaixaCompra::ConfirmarCompra(conn, ctx(), c, [](int feitos, int) {
            if (feitos == 2) throw zorv::Exception(QStringLiteral("falha simulada"));
        });
    });
    EXPECT_EQ(r.motivo(), Motivo::Falha);
    EXPECT_EQ(r.message(), QStringLiteral("Erro ao atualizar estoque de entrada: falha simulada"));
    EXPECT_EQ(movimentos(c), 0);
    EXPECT_EQ(atualizado(c), compra::Nao);
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    EXPECT_EQ(movimentos(c), 3);
    EXPECT_EQ(saldo(produtos[2]), Money(13));

    // A reversal the stock no longer covers (the company does not allow negatives) is refused
    // whole: the first item is not taken out alone.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET CONF_ESTOQUENEGATIVO = 'NAO' WHERE EMPRESA = 1"));
    TEstoqueController(conn, 1).AjustarEstoque(produtos[1], Money(1), QStringLiteral("vendido"), 1);
    const auto e = recusa([&] { TBaixaCompra::Estornar(conn, ctx(), c); });
    EXPECT_EQ(e.motivo(), Motivo::Falha);
    EXPECT_TRUE(e.message().startsWith(QLatin1String("Erro ao atualizar estoque de entrada: Estoque insuficiente.")))
        << e.message().toStdString();
    EXPECT_EQ(saldo(produtos[0]), Money(11));
    EXPECT_EQ(atualizado(c), compra::Sim);
}

TEST_F(BaixaCompraTest, TwoTerminalsPostingAtOnceEnterTheStockOnce)
{
    const int c = compraCom({{"5", "0", "2", "5"}, {"1", "0", "3", "1"}});
    const auto postar = [this, c] {
        db::Connection outra;
        outra.open(params);
        try {
            TBaixaCompra::ConfirmarCompra(outra, ctx(), c);
            return QStringLiteral("ok");
        } catch (const ECompraRecusada& e) {
            return e.message();
        }
    };
    auto a = std::async(std::launch::async, postar);
    auto b = std::async(std::launch::async, postar);
    const QStringList respostas = {a.get(), b.get()};
    EXPECT_EQ(respostas.count(QStringLiteral("ok")), 1) << respostas.join(u'|').toStdString();
    EXPECT_EQ(respostas.count(QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada.")), 1);
    EXPECT_EQ(movimentos(c), 2);
    EXPECT_EQ(saldo(produtos[0]), Money(15));
}

TEST_F(BaixaCompraTest, GravarComputesTheStockQuantitiesAndTheTotalOfAManualPurchase)
{
    const int c = compraCom({{"2", "12", "30", "24"}, {"3", "0", "10", "3"}});
    conn.execute(QStringLiteral("UPDATE COMPRAS SET ORIGEM = 'MANUAL' WHERE CODIGO = :C"), {{QStringLiteral("C"), c}});
    TBaixaCompra::Gravar(conn, ctx(), c);
    EXPECT_EQ(valor(QStringLiteral("SELECT TOTAL_NF FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}), Money(90));
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(QTD_SALDO) FROM COMPRAS_ITENS WHERE CODIGO = :C"), {{QStringLiteral("C"), c}}),
              Money(27));
    EXPECT_EQ(movimentos(c), 0);
    TBaixaCompra::ConfirmarCompra(conn, ctx(), c);
    EXPECT_EQ(recusa([&] { TBaixaCompra::Gravar(conn, ctx(), c); }).motivo(), Motivo::CompraBaixada);
}

TEST_F(BaixaCompraTest, DeletingTakesTheItemsAndPayablesButNeverAPostedOrPaidPurchase)
{
    const auto pagar = [this](int c, const char* origem, const char* pago) {
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, VALOR, VALOR_SALDO, VALOR_PAGO) "
                           "VALUES (1, :C, :O, 10, 10, :P)"),
            {{QStringLiteral("C"), c}, {QStringLiteral("O"), QString::fromLatin1(origem)}, {QStringLiteral("P"), m(pago)}});
    };
    const auto contas = [this](int c) {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE IDCOMPRA = :C"), {{QStringLiteral("C"), c}})
            .toInt();
    };
    const int livre = compraCom({{"1", "0", "2", "1"}});
    pagar(livre, "COMPRA", "0");
    pagar(livre, "FRETE", "0");
    TBaixaCompra::Excluir(conn, ctx(), livre);
    EXPECT_EQ(contas(livre), 0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS_ITENS WHERE CODIGO = :C"), {{QStringLiteral("C"), livre}})
                  .toInt(),
              0);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), livre}}).toInt(), 0);

    const int paga = compraCom({{"1", "0", "2", "1"}});
    pagar(paga, "COMPRA", "0");
    pagar(paga, "COMPRA", "4.5");
    const auto r = recusa([&] { TBaixaCompra::Excluir(conn, ctx(), paga); });
    EXPECT_EQ(r.motivo(), Motivo::ContaPaga);
    EXPECT_EQ(contas(paga), 2);

    const int postada = compraCom({{"1", "0", "2", "1"}});
    pagar(postada, "COMPRA", "0");
    TBaixaCompra::ConfirmarCompra(conn, ctx(), postada);
    const auto p = recusa([&] { TBaixaCompra::Excluir(conn, ctx(), postada); });
    EXPECT_EQ(p.motivo(), Motivo::CompraBaixada);
    EXPECT_EQ(p.message(),
              QStringLiteral("Nota Fiscal de Nº: 4321 já foi importada e baixada.\rNão e possível Excluir este Registro."));
    EXPECT_EQ(contas(postada), 1);
    EXPECT_EQ(movimentos(postada), 1);
}

// ---- a posting killed (SIGKILL) half way ------------------------------------------------------

TEST(BaixaCompraMortaFilho, Posta)
{
    const QString banco = qEnvironmentVariable("ZORV_BAIXA_FILHO_DB");
    if (banco.isEmpty()) GTEST_SKIP() << "run by BaixaCompraMorta only";
    db::ConnectionParams p;
    p.database = banco;
    db::Connection c;
    c.open(p);
    TContextoCompra ctx;
    ctx.Empresa = 1;
    ctx.UsuarioID = 1;
    TBaixaCompra::ConfirmarCompra(c, ctx, qEnvironmentVariableIntValue("ZORV_BAIXA_FILHO_COMPRA"), [](int feitos, int) {
        if (feitos == 2) {
            std::printf("METADE\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(120));
        }
    });
    std::printf("POSTOU\n");
}

TEST(BaixaCompraMorta, APostingKilledHalfWayIsRetriedAndMovesTheStockOnce)
{
    // Its own database, with no attachment of this process open while the child posts.
    const db::ConnectionParams p = bancoAtualizado();
    int compraCodigo = 0;
    std::vector<int> produtos;
    {
        db::Connection c;
        c.open(p);
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'LOJA')"));
        compraCodigo = c.scalar(QStringLiteral("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, SERIE, ORIGEM, ATUALIZADO) VALUES "
                                               "(1, '9', '1', 'XML', 'NAO') RETURNING CODIGO"))
                           .toInt();
        for (int i = 1; i <= 3; ++i) {
            const int produto = c.scalar(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ATIVO, "
                                                        "ESTOQUESALDO) VALUES (1, :R, :R, 'SIM', 10) RETURNING CODIGO"),
                                         {{QStringLiteral("R"), QStringLiteral("K%1").arg(i)}})
                                    .toInt();
            produtos.push_back(produto);
            c.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, QUANTIDADE, "
                                     "VL_UNITARIO) VALUES (:C, :P, 'SIM', 'K', :Q, 1)"),
                      {{QStringLiteral("C"), compraCodigo}, {QStringLiteral("P"), produto}, {QStringLiteral("Q"), i}});
        }
        c.close();
    }
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZORV_BAIXA_FILHO_DB"), p.database);
    env.insert(QStringLiteral("ZORV_BAIXA_FILHO_COMPRA"), QString::number(compraCodigo));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BaixaCompraMortaFilho.Posta")});
    ASSERT_TRUE(filho.waitForStarted(30000));
    QString saida;
    QElapsedTimer relogio;
    relogio.start();
    while (!saida.contains(QLatin1String("METADE")) && filho.state() == QProcess::Running && relogio.elapsed() < 60000) {
        filho.waitForReadyRead(50);
        saida += QString::fromUtf8(filho.readAll());
    }
    ASSERT_TRUE(saida.contains(QLatin1String("METADE"))) << saida.toStdString();
    ::kill(pid_t(filho.processId()), SIGKILL);
    ASSERT_TRUE(filho.waitForFinished(30000));
    EXPECT_FALSE(QString::fromUtf8(filho.readAll()).contains(QLatin1String("POSTOU")));

    db::Connection c;
    c.open(p);
    const auto movimentos = [&] {
        return c
            .scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :C"),
                    {{QStringLiteral("C"), compraCodigo}})
            .toInt();
    };
    const auto saldo = [&](int produto) {
        return c
            .scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney();
    };
    EXPECT_EQ(movimentos(), 0);
    for (int produto : produtos) EXPECT_EQ(saldo(produto), Money(10));
    TContextoCompra ctx;
    ctx.Empresa = 1;
    TBaixaCompra::ConfirmarCompra(c, ctx, compraCodigo);
    EXPECT_EQ(movimentos(), 3);
    EXPECT_EQ(saldo(produtos[0]), Money(11));
    EXPECT_EQ(saldo(produtos[1]), Money(12));
    EXPECT_EQ(saldo(produtos[2]), Money(13));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ATUALIZADO FROM COMPRAS WHERE CODIGO = :C"), {{QStringLiteral("C"), compraCodigo}})
                  .toString()
                  .trimmed(),
              compra::Sim);
}

} // namespace
