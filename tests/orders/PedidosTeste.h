/*
 * Gives the order tests a seeded database and short helpers that create products, orders and
 * customers through the connection inherited from ProdutosTest. SetUp runs the base set-up first,
 * then inserts the companies, and only at the end opens the company session, because company 1
 * must exist before it is made active. The helpers build on one another: pedidoFinalizado stores a
 * header through pedido, makes each product with produto, adds it line by line and finalises with
 * the header that cabecalho reads back. Rows are known by the codes the database returned, kept in
 * clienteSP, clienteRJ and forma.
 */
#pragma once
// The order tests: a database at the program's schema version with the program's connection
// and the administrator's session (ProdutosTest), company 1 in SP with its session, company 2,
// one known NCM, customers in and out of the state, a payment form; products and orders made
// per test.
#include "../registers/BancoProdutos.h"
#include "foundation/TSessaoEmpresa.h"
#include "orders/TPedidoVendaDados.h"
#include <gtest/gtest.h>

namespace zorv::test {

class PedidosTest : public ProdutosTest {
protected:
    void SetUp() override
    {
        ProdutosTest::SetUp();
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_UF, CONF_ESTOQUENEGATIVO, TELEFONE, SITE, "
                           "EMAIL) VALUES (1, 'LOJA DO TESTE LTDA', 'SP', 'SIM', '(11) 3333-4444', 'www.loja.com.br', "
                           "'Vendas@Loja.com.br')"));
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_UF) VALUES (2, 'FILIAL LTDA', 'RJ')"));
        // MATCHING makes this an update when the code is already in the table, so the NCM can be
        // present or not beforehand.
        conn.execute(QStringLiteral(
            "UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('09012100', 'CAFE TORRADO') MATCHING (CODIGO)"));
        clienteSP = cliente(QStringLiteral("JOAO DA SILVA"), QStringLiteral("SP"));
        clienteRJ = cliente(QStringLiteral("MARIA SOUZA"), QStringLiteral("RJ"));
        forma = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO) VALUES ('DINHEIRO PEDIDO', "
                                           "'FPDINHEIRO') RETURNING CODIGO"))
                    .toInt();
        CriarSessaoEmpresa();
        // A failed ASSERT here keeps the test body from running without an active company.
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        // The session goes before the base tears down what it was built on, the reverse of SetUp.
        LiberarSessaoEmpresa();
        ProdutosTest::TearDown();
    }

    int cliente(const QString& nome, const QString& uf)
    {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF, CPF_CNPJ) VALUES (:N, :U, '123.456.789-09') "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("N"), nome}, {QStringLiteral("U"), uf}})
            .toInt();
    }
    // A product of a company with its NCM, CFOPs 5102 / 6102 and a price.
    int produto(const QString& referencia, Money preco, int empresa = 1, const QString& ncm = QStringLiteral("09012100"))
    {
        return conn
            .scalar(
                QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ID_NCM, ATIVO, "
                               "CFOP_DENTRO_ESTADO, CFOP_FORA_ESTADO, UNIDADE) VALUES (:E, :R, :D, :P, :N, 'SIM', 5102, 6102, "
                               "'UN') RETURNING CODIGO"),
                {{QStringLiteral("E"), empresa},
                 {QStringLiteral("R"), referencia},
                 {QStringLiteral("D"), QStringLiteral("PRODUTO ") + referencia},
                 {QStringLiteral("P"), preco},
                 {QStringLiteral("N"), ncm}})
            .toInt();
    }
    // Reads a decimal point: "12.50" is twelve and a half.
    static Money m(const char* texto) { return Money::parse(QString::fromLatin1(texto), true); }

    TContextoPedido ctx(int empresa = 1) const { return {empresa, QStringLiteral("ADMINISTRADOR")}; }

    // A new order's header of company 1 for the customer, stored.
    int pedido(int cliente = 0, int tabela = 0)
    {
        TPedidoVendaDados::TCabecalho h;
        // Zero, the default, stands for the customer in SP.
        h.Cliente = cliente > 0 ? cliente : clienteSP;
        h.FormaPagto = forma;
        h.Tabela = tabela;
        return TPedidoVendaDados::GravarCabecalho(conn, ctx(), h);
    }
    TPedidoVendaDados::TCabecalho cabecalho(int codigo) { return TPedidoVendaDados::LerPedido(conn, 1, codigo).Cabecalho; }
    // An order with lines (reference, price, quantity), finalised.
    int pedidoFinalizado(const std::vector<std::tuple<QString, Money, int>>& linhas, int cliente = 0)
    {
        const int p = pedido(cliente);
        for (const auto& [ref, preco, qtde] : linhas) {
            const int prod = produto(ref, preco);
            // Quantity comes from adding the same product again: 2 means two calls, which end up
            // in one line of quantity 2.
            for (int i = 0; i < qtde; ++i) TPedidoVendaDados::AdicionarProduto(conn, ctx(), p, prod);
        }
        TPedidoVendaDados::Finalizar(conn, ctx(), cabecalho(p));
        return p;
    }
    QString texto(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toString().trimmed(); }

    int clienteSP = 0;
    int clienteRJ = 0;
    int forma = 0;
};

} // namespace zorv::test
