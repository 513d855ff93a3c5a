// The rules of the NF-e entry: the instalments (adding up to the note's total, none settled,
// a due day past the month's end on its last day, all or none written), an item deleted with
// the rest renumbered and the totals following, and the product search with the user's text
// as a parameter.
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TErrosDominio.h"
#include "invoices/TEntradaNFe.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

#include <functional>

using namespace zorv;
using namespace zorv::test;

// Drives the NF-e entry over a database connection inherited from NFeTest and reads the written
// rows back with SQL, so a test judges both the returned result and what was stored. The base
// fixture supplies the helpers that insert customers, products, notes and company settings; this
// one adds a customer, payment forms with day rows and the operation context. A derived fixture
// further down adds the fiscal tables for header, item and order import tests. Company settings
// have to be changed before the context is built, since the context loads them. The closing test
// works on TNotaNFe directly to compare running totals with a full computation.
class EntradaNFeTest : public NFeTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because cliente() writes to the database it prepares.
        NFeTest::SetUp();
        cli = cliente();
    }
    // Terminal CAIXA01 and user 1 are the same values that tests put in their CAIXA rows; changing
    // one side alone would leave the open cash register belonging to another terminal or user.
    TContextoOperacao contexto()
    {
        TContextoOperacao c;
        // Read from the database on each call, so a test sets its empresa(...) values first and
        // only then builds the TEntradaNFe that receives this context.
        c.Empresa = CarregarDadosEmpresa(conn, 1);
        c.Terminal = QStringLiteral("CAIXA01");
        c.Usuario = 1;
        return c;
    }
    // A store-credit form with these day rows.
    int forma(std::initializer_list<int> dias, const db::Params& extras = {})
    {
        // The code comes from the counter: the first form of a test is 41, named PRAZO 1, the next
        // 42. The braced list is evaluated left to right, so the name already sees the incremented
        // counter. The extras carry columns of one case, even TIPO_PAGAMENTO, which the cash form
        // of the derived fixture sets to FPDINHEIRO.
        const int f =
            inserir(QStringLiteral("CAD_FORMAPAGTO"), com({{QStringLiteral("CODIGO"), 40 + ++formas},
                                                           {QStringLiteral("NOME"), QStringLiteral("PRAZO %1").arg(formas)},
                                                           {QStringLiteral("TIPO_PAGAMENTO"), QStringLiteral("FPCREDITOLOJA")},
                                                           {QStringLiteral("ATIVO"), QStringLiteral("SIM")}},
                                                          extras));
        // One row for each term, which sets the number of instalments: {0, 30, 60} makes three.
        // The form's row is inserted first, as these rows carry the code it returned.
        for (int d : dias)
            conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                         {{QStringLiteral("C"), f}, {QStringLiteral("D"), d}});
        return f;
    }
    // formas counts the forms made by this fixture object; GoogleTest builds a new object for each
    // test, so the codes start again at 41.
    int cli = 0, formas = 0;
};

TEST_F(EntradaNFeTest, InstalmentsAddUpToTheNoteAndAreNotSettled)
{
    // One row of the table: the form's terms and extra columns, the note's total and issue date,
    // then either the expected instalments or the refusal text. valores and vencimentos run in
    // parallel and need the same length, as one index reads both.
    struct Caso {
        const char* nome;
        // An initializer_list does not own its numbers; they live as long as the casos array it is
        // initialised in. A Caso copied out to something that outlives the array would point at
        // dead storage.
        std::initializer_list<int> dias;
        db::Params extras;
        const char* total;
        QDate emissao;
        std::vector<const char*> valores;
        std::vector<QDate> vencimentos;
        const char* mensagem; // a refusal: no row
    };
    // Worked dates and cents: 100 in three gives 33.33 twice and the last takes the odd cent,
    // 33.34; 10 January plus 30 and 60 days gives 9 February and 11 March. With due day 31, 5
    // January plus 30 days falls on 4 February, and the day moves to the 28th, the last of that
    // month in 2025. The minimum case is refused because 33.33 is below 50.
    const Caso casos[] = {
        {"three terms",
         {0, 30, 60},
         {},
         "100",
         QDate(2025, 1, 10),
         {"33.33", "33.33", "33.34"},
         {QDate(2025, 1, 10), QDate(2025, 2, 9), QDate(2025, 3, 11)},
         nullptr},
        // the form's surcharge does not change what the note is worth: vPag = vNF
        {"surcharge",
         {30, 60},
         {{QStringLiteral("ACRESCIMO"), Money(10)}},
         "100",
         QDate(2025, 1, 10),
         {"50.00", "50.00"},
         {QDate(2025, 2, 9), QDate(2025, 3, 11)},
         nullptr},
        {"due day past the month's end",
         {30},
         {{QStringLiteral("VENCIMENTO_DIA"), 31}},
         "80",
         QDate(2025, 1, 5),
         {"80.00"},
         {QDate(2025, 2, 28)},
         nullptr},
        {"minimum instalment",
         {0, 30, 60},
         {{QStringLiteral("PARCELAMINIMA"), Money(50)}},
         "100",
         QDate(2025, 1, 10),
         {},
         {},
         "Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: R$ 50,00\r\n"
         "Parcela do cliente.......: R$ 33,33"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int f = forma(c.dias, c.extras);
        // The note has no items; its total and issue date are written straight to the header, so
        // the instalments depend on these two values and the form alone.
        const int v = nota(cli, f, 0, {{QStringLiteral("TOTAL_NF"), m(c.total)}, {QStringLiteral("EMISSAO"), c.emissao}});
        TEntradaNFe e(conn, contexto());
        const TResultadoParcelas r = e.GerarParcelas(v);
        // A refused case has to leave nothing behind: besides the message, the sum of the note's
        // instalments stays zero. The rest of the loop body expects rows, hence the continue.
        if (c.mensagem) {
            EXPECT_FALSE(r.Gerou);
            EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(r.Titulo, QStringLiteral("Contas a Receber"));
            EXPECT_EQ(e.SomarParcelas(v), Money());
            continue;
        }
        ASSERT_TRUE(r.Gerou) << r.Mensagem.toStdString();
        db::Query q(conn, QStringLiteral("SELECT VALOR, VENCIMENTO, QUITADO, DOCUMENTO, HISTORICO, ESPECIE, TIPO, VALOR_SALDO "
                                         "FROM FIN_CTARECEBER WHERE IDVENDA = :V ORDER BY PARCELA"));
        q.bind(QStringLiteral("V"), v).open();
        // The query orders by PARCELA, so row i is instalment i + 1. DOCUMENTO is the note's code
        // and that number padded to three digits: the first instalment of note 12 is 12/001. While
        // nothing is received, VALOR_SALDO equals VALOR.
        for (size_t i = 0; i < c.valores.size(); ++i) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toMoney(), m(c.valores[i]));
            EXPECT_EQ(q.value(1).toDate(), c.vencimentos[i]);
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("NAO"));
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("%1/%2").arg(v).arg(i + 1, 3, 10, QLatin1Char('0')));
            EXPECT_EQ(q.value(4).toString(), QStringLiteral("ORIGEM: NF-e | CÓDIGO DA VENDA: %1").arg(v));
            EXPECT_EQ(q.value(5).toString(), QStringLiteral("CREDITOLOJA"));
            EXPECT_EQ(q.value(6).toString(), QStringLiteral("RECEBER"));
            EXPECT_EQ(q.value(7).toMoney(), m(c.valores[i]));
        }
        // One more row than expected would pass the loop unseen; this catches it.
        EXPECT_FALSE(q.next());
        EXPECT_EQ(e.SomarParcelas(v), m(c.total));
        // Generating again is refused while instalments exist, so a second call cannot double the
        // debt. Only after this check are they deleted, which brings the sum back to zero.
        EXPECT_EQ(e.GerarParcelas(v).Mensagem, QStringLiteral("Fatura já existe"));
        e.ExcluirParcelas(v);
        EXPECT_EQ(e.SomarParcelas(v), Money());
    }
}

// The note's instalments are owed by its customer: the company's default consumer (the
// "CONSUMIDOR FINAL" the customer register creates, or the company's FK_CLIENTEPADRAO) owes
// nothing, and "Gerar" is refused, saying that the default consumer cannot buy on credit; before,
// it wrote them.
TEST_F(EntradaNFeTest, InstalmentsNeedACustomerOtherThanTheDefaultConsumer)
{
    // This customer is a default consumer by its name and missing CPF/CNPJ; the next one is an
    // ordinary customer that becomes the default only through the company's setting. Both routes
    // have to lead to the same refusal.
    const int consumidor = cliente({{QStringLiteral("NOME"), QStringLiteral("CONSUMIDOR FINAL")},
                                    {QStringLiteral("TIPO"), QStringLiteral("FISICA")},
                                    {QStringLiteral("CPF_CNPJ"), Value()}});
    const int padrao = cliente({{QStringLiteral("NOME"), QStringLiteral("CLIENTE BALCAO")}});
    // Done before contexto() is called below, so that the company data loaded there already holds
    // the default customer.
    empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), padrao}});
    const int f = forma({30, 60});
    TEntradaNFe e(conn, contexto());
    // The form and total are the same for both and would otherwise give two instalments of 50.00,
    // so the customer is the only ground for refusal.
    for (const auto& [semCliente, nome] : {std::pair{consumidor, "CONSUMIDOR FINAL"}, std::pair{padrao, "CLIENTE BALCAO"}}) {
        SCOPED_TRACE(semCliente);
        const int v = nota(semCliente, f, 0, {{QStringLiteral("TOTAL_NF"), m("100")}});
        const TResultadoParcelas r = e.GerarParcelas(v);
        EXPECT_FALSE(r.Gerou);
        EXPECT_EQ(r.Mensagem, QStringLiteral("\"%1\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou "
                                             "parcelas).\r\nInforme o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")
                                  .arg(QString::fromLatin1(nome)));
        EXPECT_EQ(r.Titulo, QStringLiteral("Contas a Receber"));
        EXPECT_EQ(e.SomarParcelas(v), Money());
    }
}

// An instalment received in the finance window is never deleted by "Excluir": none is, and the
// reason is said (before, the others went and the received one stayed alone, the note short of
// instalments).
TEST_F(EntradaNFeTest, AReceivedInstalmentIsNeverDeleted)
{
    const int f = forma({30, 60});
    TEntradaNFe e(conn, contexto());
    const int v = nota(cli, f, 0, {{QStringLiteral("TOTAL_NF"), m("100")}});
    ASSERT_TRUE(e.GerarParcelas(v).Gerou);
    // The receipt below goes into a cash register, so an open one is inserted and its generated ID
    // kept.
    const int caixa =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, "
                                   "DATA_ABRE_CAIXA) VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    // The first of two instalments of 50.00 is received in full. The amount has to match the
    // instalment exactly for the receipt to report Quitado; a partial one would fail the ASSERT
    // before the deletion is tried.
    TDadosBaixa d;
    d.Lado = TLadoTitulo::Receber;
    d.Codigo = conn.scalar(QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE IDVENDA = :V AND PARCELA = 1"),
                           {{QStringLiteral("V"), v}})
                   .toInt();
    d.DataPagamento = QDate::currentDate();
    d.Valores.ValorPago = m("50");
    d.Destino = TDestinoBaixa::Caixa;
    d.Caixa = caixa;
    ASSERT_TRUE(TBaixaTitulos::Baixar(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}, d).Quitado);
    // Written as try and catch because the message is checked too; ADD_FAILURE covers the case
    // where nothing is thrown, which would otherwise pass silently.
    try {
        e.ExcluirParcelas(v);
        ADD_FAILURE() << "the instalments were deleted";
    } catch (const TErroValorInvalido& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("A parcela %1/001 já foi recebida (R$ 50,00) e não pode ser excluída.\r\n"
                                                 "Estorne antes o recebimento em Contas a Receber.")
                                      .arg(v));
    }
    // The full 100 is still there: the received 50 and also the open 50, which could have been
    // deleted on its own.
    EXPECT_EQ(e.SomarParcelas(v), m("100"));
}

// Products P1 to P4 sell at 10, 20, 30 and 40. Deleting item 2 takes away the 20, so the products
// add up to 80, and P3 and P4 move up to numbers 2 and 3 with no gap.
TEST_F(EntradaNFeTest, DeletingAnItemRenumbersTheRestAndTheTotalsFollow)
{
    produto(QStringLiteral("P1"));
    produto(QStringLiteral("P2"), {{QStringLiteral("PRC_VENDA"), Money(20)}});
    produto(QStringLiteral("P3"), {{QStringLiteral("PRC_VENDA"), Money(30)}});
    produto(QStringLiteral("P4"), {{QStringLiteral("PRC_VENDA"), Money(40)}});
    const int v = nota(cli, 1, 0);
    itens(v, {TNovoItemNFe(QStringLiteral("P1"), Money(1)), TNovoItemNFe(QStringLiteral("P2"), Money(1)),
              TNovoItemNFe(QStringLiteral("P3"), Money(1)), TNovoItemNFe(QStringLiteral("P4"), Money(1))});
    TEntradaNFe(conn, contexto()).ExcluirItem(v, 2);
    db::Query q(conn, QStringLiteral("SELECT ITEM, REFERENCIA_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V ORDER BY ITEM"));
    q.bind(QStringLiteral("V"), v).open();
    // From here on this local list hides the fixture's itens(...) helper, so items have to be
    // posted above this line.
    QStringList itens;
    while (q.next()) itens << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString().trimmed());
    EXPECT_EQ(itens, (QStringList{QStringLiteral("1:P1"), QStringLiteral("2:P3"), QStringLiteral("3:P4")}));
    // Compared with the sum of the stored items, not with a fixed number, so the header and its
    // items are shown to agree; the fixed 80 is checked separately below.
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(),
              conn.scalar(QStringLiteral("SELECT SUM(VLR_TOTAL) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                  .toMoney());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "VALOR_PRODUTOS").toMoney(), Money(80));
}

// The products differ in what can match: a reference, a description, an extra bar code or a quote
// inside the name. One has no stock and one is inactive, to test what the search leaves out.
TEST_F(EntradaNFeTest, ProductSearchTakesTheTextAsAParameter)
{
    const int cafe = produto(QStringLiteral("78910"), {{QStringLiteral("DESCRICAO"), QStringLiteral("CAFE TORRADO")},
                                                       {QStringLiteral("ESTOQUESALDO"), Money(5)}});
    const int camisa = produto(QStringLiteral("CAM01"), {{QStringLiteral("DESCRICAO"), QStringLiteral("CAMISA POLO")},
                                                         {QStringLiteral("ESTOQUESALDO"), Money(0)}});
    const int agua = produto(QStringLiteral("555"), {{QStringLiteral("DESCRICAO"), QStringLiteral("D'AGUA MINERAL")},
                                                     {QStringLiteral("ESTOQUESALDO"), Money(3)}});
    produto(QStringLiteral("CAM02"),
            {{QStringLiteral("DESCRICAO"), QStringLiteral("CAMA INATIVA")}, {QStringLiteral("ATIVO"), QStringLiteral("NAO")}});
    // Two bar codes of the same product share the prefix 7891, so a search for it meets this
    // product twice and has to return it once.
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891234567895')"),
                 {{QStringLiteral("P"), agua}});
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891234567000')"),
                 {{QStringLiteral("P"), agua}});
    // A new TEntradaNFe with a new context is built for each search, which is why the stock
    // setting changed near the end of the test takes effect in the last search.
    auto codigos = [&](const QString& texto) {
        std::vector<int> r;
        for (const TProdutoPesquisa& p : TEntradaNFe(conn, contexto()).PesquisarProdutos(texto)) r.push_back(p.Codigo);
        return r;
    };
    // What stands before the asterisk is not part of the text searched: 3*7891 finds the same as
    // 7891 would, one product by its reference 78910 and the other by its bar codes.
    EXPECT_EQ(codigos(QStringLiteral("3*7891")), (std::vector<int>{cafe, agua})); // by description, one row per product
    // CAMISA POLO is found with a stock of zero, while CAMA INATIVA matches the text too but is
    // left out as inactive.
    EXPECT_EQ(codigos(QStringLiteral("cam")), (std::vector<int>{camisa}));
    EXPECT_EQ(codigos(QStringLiteral("d'agua")), (std::vector<int>{agua}));
    // The quotes and the OR are looked for as ordinary characters, and no product has them. Joined
    // into the statement they would change its condition.
    EXPECT_TRUE(codigos(QStringLiteral("x' OR '1'='1")).empty());
    // Accents and case ignored, as in every search.
    const int pao = produto(QStringLiteral("PAO1"), {{QStringLiteral("DESCRICAO"), QStringLiteral("PÃO DE AÇÚCAR")},
                                                     {QStringLiteral("ESTOQUESALDO"), Money(1)}});
    EXPECT_EQ(codigos(QStringLiteral("pao de acu")), (std::vector<int>{pao}));
    // With negative stock switched off, a product without stock is no longer offered: the same
    // search that found CAMISA POLO above now finds nothing.
    empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
    EXPECT_TRUE(codigos(QStringLiteral("cam")).empty());
}

// The fiscal tables the entry checks against: the products' NCM and two CFOPs.
class CabecalhoNFeTest : public EntradaNFeTest {
protected:
    void SetUp() override
    {
        // Runs first because it prepares the connection and the customer; the rows below and
        // forma() need them.
        EntradaNFeTest::SetUp();
        // RDB$DATABASE is Firebird's one-row table, so the SELECT yields a single row, or none
        // when the code is already registered. The insert can therefore meet an existing NCM
        // without failing.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) SELECT '22021000', 'AGUAS MINERAIS' FROM RDB$DATABASE "
                           "WHERE NOT EXISTS (SELECT 1 FROM CAD_NCM WHERE CODIGO = '22021000')"));
        // UPDATE OR INSERT with MATCHING overwrites a CFOP that is already there, so the test
        // starts from a known row either way.
        conn.execute(QStringLiteral(
            "UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (5102, 'VENDA DE MERCADORIA', 'S') MATCHING (CODIGO)"));
        conn.execute(QStringLiteral(
            "UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (6102, 'VENDA FORA DO ESTADO', 'S') MATCHING (CODIGO)"));
        // The company's CFOPs for customers inside and outside the state. A note that gives no
        // CFOP takes its own from here; the tests' customer gets 5102.
        empresa(QStringLiteral("NFE_CFOP_DENTRO_ET = 5102, NFE_CFOP_FORA_ET = 6102"));
        // Cash with a single term of 0 days. It is the first form of each test here, so forms made
        // later continue from the next code.
        dinheiro = forma({0}, {{QStringLiteral("TIPO_PAGAMENTO"), QStringLiteral("FPDINHEIRO")}});
    }
    int lerInt(int v, const char* c) { return coluna(QStringLiteral("VENDAS"), v, c).toInt(); }
    // Trimmed because Firebird pads fixed-length CHAR columns with spaces, which would make
    // comparisons with plain text fail.
    QString lerTexto(int v, const char* c) { return coluna(QStringLiteral("VENDAS"), v, c).toString().trimmed(); }
    // Writes an open order directly, bypassing the order screen. Each line has quantity 2 and its
    // own unit price, so 7.50 gives a line total of 15.00. Lines are numbered from 1 in the order
    // given, and the cash form is the one the imported note is expected to carry.
    int pedido(int cliente, const std::vector<std::pair<QString, const char*>>& itens)
    {
        const int p = conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, CLIENTE, VENDEDOR, FORMAPAGTO, DATA, STATUS) "
                                                 "VALUES (1, :C, NULL, :F, CURRENT_DATE, 'ABERTO') RETURNING CODIGO"),
                                  {{QStringLiteral("C"), cliente}, {QStringLiteral("F"), dinheiro}})
                          .toInt();
        int n = 0;
        for (const auto& [ref, preco] : itens)
            conn.execute(
                QStringLiteral("INSERT INTO PEDIDOS_ITENS (EMPRESA, CODIGO, ITEM, REFERENCIA, QTDE, VLR_UNIT, VLR_TOTAL) "
                               "VALUES (1, :P, :I, :R, 2, :U, :U * 2)"),
                {{QStringLiteral("P"), p},
                 {QStringLiteral("I"), ++n},
                 {QStringLiteral("R"), ref},
                 {QStringLiteral("U"), m(preco)}});
        return p;
    }
    // Counts the NF-e notes of the whole table, so an unchanged count shows that a refused import
    // left no header behind.
    int notas() { return contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE'")); }
    int dinheiro = 0;
};

TEST_F(CabecalhoNFeTest, ANewNoteTakesTheCompanyDefaultsAndTheChecksLookInTheTables)
{
    empresa(QStringLiteral("NFE_FRETEPADRAO = 9, FK_VENDPADRAO = 0, NFE_MODELO = 55, NFE_SERIE = 2"));
    // The open register of the context's terminal and user; the saved note is expected to carry
    // its ID although the header never names it.
    const int caixa =
        conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                   "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
            .toInt();
    TEntradaNFe e(conn, contexto());
    TCabecalhoNFe c = e.NovoCabecalho();
    EXPECT_EQ(c.Frete, 9);
    EXPECT_EQ(c.Vendedor, 0);
    c.Cliente = cli;
    c.FormaPagto = dinheiro;
    c.Cfop = 5102;

    // Each look-up by its table: an unknown code stops the page whatever its name box says.
    struct Caso {
        const char* nome;
        std::function<void(TCabecalhoNFe&)> mudar;
        TCampoNFe campo;
        const char* mensagem;
    } casos[] = {
        {"unknown customer", [](TCabecalhoNFe& h) { h.Cliente = 9999; }, TCampoNFe::Cliente, "Cliente não localizado!"},
        {"no customer", [](TCabecalhoNFe& h) { h.Cliente = 0; }, TCampoNFe::Cliente, "Cliente não localizado!"},
        {"unknown payment form", [](TCabecalhoNFe& h) { h.FormaPagto = 9999; }, TCampoNFe::FormaPagto,
         "Forma de Pagamento não localizado!"},
        {"unknown CFOP", [](TCabecalhoNFe& h) { h.Cfop = 1; }, TCampoNFe::Cfop, "CFOP não localizado!"},
        {"valid", [](TCabecalhoNFe&) {}, TCampoNFe::Nenhum, nullptr},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // A fresh copy for each case, so one case's wrong code does not reach the next, and c
        // itself stays valid for saving afterwards.
        TCabecalhoNFe h = c;
        k.mudar(h);
        const TValidacaoNFe v = e.ValidarCabecalho(h);
        EXPECT_EQ(v.Ok, k.mensagem == nullptr);
        EXPECT_EQ(v.Campo, k.campo);
        EXPECT_EQ(v.Mensagem, k.mensagem ? QString::fromUtf8(k.mensagem) : QString());
    }

    // The stored 5102 is therefore worked out by the save, not copied from the header, where it
    // had been set above.
    c.Cfop = 0; // stored as the customer's
    // A first argument of 0 creates a note and returns its code; an existing code updates that
    // note and returns the same code.
    const int v = e.GravarCabecalho(0, c);
    ASSERT_GT(v, 0);
    EXPECT_EQ(lerTexto(v, "TIPO_NF"), QStringLiteral("NFE"));
    EXPECT_EQ(lerTexto(v, "MODELO"), QStringLiteral("55"));
    EXPECT_EQ(lerTexto(v, "SERIE"), QStringLiteral("2"));
    EXPECT_EQ(lerInt(v, "NUMERO_NOTAFISCAL"), 0);
    EXPECT_EQ(lerTexto(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(lerTexto(v, "NFE_SITUACAOCODIGO"), QStringLiteral("1"));
    EXPECT_EQ(lerTexto(v, "OPERACAO"), QStringLiteral("SAIDA"));
    EXPECT_EQ(lerTexto(v, "FINALIDADE"), QStringLiteral("0"));
    EXPECT_EQ(lerInt(v, "FRETE"), 9);
    EXPECT_EQ(lerTexto(v, "FRETE_ESPECIE"), QStringLiteral("CAIXA"));
    // The default seller is 0, which means none: it is stored as NULL and not as a seller with
    // code 0.
    EXPECT_TRUE(coluna(QStringLiteral("VENDAS"), v, "ID_VENDEDOR").isNull());
    EXPECT_EQ(lerInt(v, "ID_CAIXA"), caixa);
    EXPECT_EQ(lerInt(v, "CFOP"), 5102);
    EXPECT_EQ(lerTexto(v, "CLIENTE_CPFCNPJ"), QStringLiteral("12.345.678/0001-95"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(lerTexto(v, "HDDSERIE")).hasMatch())
        << lerTexto(v, "HDDSERIE").toStdString();
    for (const char* n : {"CUPOM", "QUITADO", "NFE_ASSINADO", "NFE_VALIDADO", "NFE_TRANSMITIDO"})
        EXPECT_EQ(lerTexto(v, n), QStringLiteral("NAO")) << n;

    // Changed later: the header moves, a closed note does not.
    c.Finalidade = QStringLiteral("3");
    c.ChaveReferenciada = QStringLiteral("35-25/01-11.222.333/0001-81-55-001-000.000.001-100.000.001-0");
    EXPECT_EQ(e.GravarCabecalho(v, c), v);
    EXPECT_EQ(lerTexto(v, "FINALIDADE"), QStringLiteral("3"));
    EXPECT_EQ(lerTexto(v, "CHAVE_NFE_REFERENCIADA"), c.ChaveReferenciada);
    // Closed directly in the database. The next save tries to put the purpose back to 0; it has to
    // throw, and the 3 stored earlier has to survive.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'FECHADO' WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    c.Finalidade = QStringLiteral("0");
    EXPECT_THROW(e.GravarCabecalho(v, c), zorv::Exception);
    EXPECT_EQ(lerTexto(v, "FINALIDADE"), QStringLiteral("3"));
}

TEST_F(CabecalhoNFeTest, AProductIsCheckedBeforeItBecomesAnItemAndTypedValuesMoveTheTotals)
{
    produto(QStringLiteral("A1"));
    // This NCM is not among those the fixture registers, so the product exists but cannot enter
    // the note.
    produto(QStringLiteral("B2"),
            {{QStringLiteral("ID_NCM"), QStringLiteral("99999999")}, {QStringLiteral("DESCRICAO"), QStringLiteral("SEM NCM")}});
    TEntradaNFe e(conn, contexto());
    TCabecalhoNFe c = e.NovoCabecalho();
    c.Cliente = cli;
    c.Cfop = 5102;
    c.FormaPagto = dinheiro;
    const int v = e.GravarCabecalho(0, c);

    // A failed check comes back in the result with a title and message, and no item is added. When
    // the check passes, the same call adds the item and gives its number.
    TEntradaNFe::TResultadoItem r = e.ValidarProduto(v, QStringLiteral("B2"));
    EXPECT_FALSE(r.Adicionado);
    EXPECT_EQ(r.Titulo, QStringLiteral("Código NCM do produto Inválido!"));
    EXPECT_EQ(r.Mensagem, QStringLiteral("Produto: \"SEM NCM\"\rCorrija no cadastro do produto."));
    r = e.ValidarProduto(v, QStringLiteral("A1"));
    ASSERT_TRUE(r.Adicionado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Item, 1);
    r = e.ValidarProduto(v, QStringLiteral("A1"));
    EXPECT_FALSE(r.Adicionado);
    // The spelling belongs to the expected text, and the import test looks for the same words; a
    // change to the message has to be made in both tests.
    EXPECT_EQ(r.Mensagem, QStringLiteral("protudo ja lancado"));
    EXPECT_TRUE(r.Titulo.isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}), 1);
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), Money(10));

    // 3 x 10,00 less 10 %: the item and the note follow; the CFOP typed is kept.
    EXPECT_EQ(e.AlterarItem(v, 1, {6102, Money(3), Money(10)}), QString());
    // Only the note's code is passed here, not an item number, so these reads are clear only while
    // the note has a single item.
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "VLR_TOTAL").toMoney(), m("27.00"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "VLR_DESCONTO").toMoney(), m("3.00"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "CFOP").toInt(), 6102);
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(), m("27.00"));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "VLR_DESCONTO").toMoney(), m("3.00"));
    // An item number that is not in the note throws, unlike a refusal reported through the
    // returned text.
    EXPECT_THROW(e.AlterarItem(v, 7, {0, Money(1), Money()}), zorv::Exception);

    // The card: VISA is brand 0, kept as a brand.
    e.GravarCartao(v, 0, QStringLiteral(" AUT77 "), QStringLiteral("01.027.058/0001-91"));
    const TDadosNotaNFe n = e.Ler(v);
    EXPECT_EQ(n.Bandeira, 0);
    EXPECT_EQ(n.Autorizacao, QStringLiteral("AUT77"));
    EXPECT_EQ(n.CartaoCnpj, QStringLiteral("01027058000191"));
}

// An entry note the shop issues (a purchase from a producer, 1102, on terms) states what the shop
// pays: each item starts at the product's cost (6,00), not its sale price (10,00), and the price
// typed is kept by every later computation (a quantity typed, the header saved again); the item's
// taxes, the note's totals and the instalments, the payables of the note's person, follow it. A
// sale note's items go at the product's price: a price typed there is refused, as is a price not
// above zero, with nothing changed.
TEST_F(CabecalhoNFeTest, AnEntryNoteStatesThePricePaid)
{
    // Set before contexto() runs. The ICMS amounts expected below, 81 on a base of 450 or 18 %,
    // are computed under this regime.
    empresa(QStringLiteral("REGIME_TRIB = 3"));
    produto(QStringLiteral("A1"));
    TEntradaNFe e(conn, contexto());
    // A column name cannot be a bound parameter, so it is put into the statement text; the note's
    // code is bound. Reads item 1, the only one these notes have.
    const auto item = [&](int v, const char* c) {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = 1").arg(QLatin1String(c)),
                    {{QStringLiteral("V"), v}})
            .toMoney();
    };
    const auto total = [&](int v) { return coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(); };

    TCabecalhoNFe venda = e.NovoCabecalho();
    venda.Cliente = cli;
    venda.Cfop = 5102;
    venda.FormaPagto = dinheiro;
    const int v = e.GravarCabecalho(0, venda);
    ASSERT_TRUE(e.ValidarProduto(v, QStringLiteral("A1")).Adicionado);
    EXPECT_EQ(item(v, "VLR_UNIT"), Money(10));
    EXPECT_FALSE(e.Ler(v).PrecoDigitavel());
    // Refused by exception, and the unit price and total are read again afterwards to show that
    // the attempt left both at 10.
    try {
        e.AlterarPreco(v, 1, Money(7));
        ADD_FAILURE() << "a price typed on a sale note";
    } catch (const zorv::InvalidOperation& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("O valor unitário só é digitado numa NF-e de entrada (o que a loja paga pela "
                                                 "mercadoria): numa nota de saída o item vai pelo preço do cadastro do produto. "
                                                 "Nada foi alterado."));
    }
    EXPECT_EQ(item(v, "VLR_UNIT"), Money(10));
    EXPECT_EQ(total(v), Money(10));

    // Starts as a copy of the sale header, so the customer stays the same and becomes the person
    // the shop owes.
    TCabecalhoNFe compra = venda;
    compra.Operacao = QStringLiteral("ENTRADA");
    compra.Cfop = 1102;
    compra.FormaPagto = forma({30, 60});
    const int c = e.GravarCabecalho(0, compra);
    ASSERT_TRUE(e.ValidarProduto(c, QStringLiteral("A1")).Adicionado);
    EXPECT_TRUE(e.Ler(c).PrecoDigitavel());
    EXPECT_EQ(item(c, "VLR_UNIT"), Money(6));
    EXPECT_EQ(item(c, "VLR_CUSTO_PRODUTO"), Money(6));
    EXPECT_EQ(total(c), Money(6));
    // 100 units at the cost of 6.00 make 600, which shows that a new quantity is multiplied by the
    // cost and not by the sale price.
    EXPECT_EQ(e.AlterarItem(c, 1, {1102, Money(100), Money()}), QString());
    EXPECT_EQ(total(c), Money(600));

    // What the producer is paid: 4,50 a unit.
    EXPECT_EQ(e.AlterarPreco(c, 1, m("4.5")), QString());
    EXPECT_EQ(item(c, "VLR_UNIT"), m("4.5"));
    EXPECT_EQ(item(c, "VLR_TOTAL"), Money(450));
    EXPECT_EQ(item(c, "BASE_ICMS"), Money(450));
    EXPECT_EQ(item(c, "VLR_ICMS"), Money(81));
    EXPECT_EQ(total(c), Money(450));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), c, "VALOR_PRODUTOS").toMoney(), Money(450));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), c, "ICMS_VALOR").toMoney(), Money(81));

    // Kept by a quantity typed and by the header saved again (every item computed again).
    EXPECT_EQ(e.AlterarItem(c, 1, {1102, Money(50), Money()}), QString());
    EXPECT_EQ(e.GravarCabecalho(c, compra), c);
    EXPECT_EQ(item(c, "VLR_UNIT"), m("4.5"));
    EXPECT_EQ(total(c), m("225"));

    // Zero and a negative price are both refused, and the stored price is read after each attempt
    // to show that it did not move.
    for (const Money preco : {Money(), m("-1")}) {
        EXPECT_THROW(e.AlterarPreco(c, 1, preco), zorv::InvalidOperation);
        EXPECT_EQ(item(c, "VLR_UNIT"), m("4.5"));
    }
    EXPECT_THROW(e.AlterarPreco(c, 7, Money(1)), zorv::InvalidOperation);

    // The instalments are the shop's debt to the person at the price paid.
    const TResultadoParcelas p = e.GerarParcelas(c);
    ASSERT_TRUE(p.Gerou) << p.Mensagem.toStdString();
    ASSERT_EQ(p.Parcelas.size(), 2u);
    EXPECT_EQ(p.Parcelas[0].Valor, m("112.5"));
    EXPECT_EQ(p.Parcelas[1].Valor, m("112.5"));
    // The debts are in the payables table, whose link to the note is ID_VENDA, while the
    // receivables table calls it IDVENDA.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V"), {{QStringLiteral("V"), c}})
                  .toMoney(),
              m("225"));
}

TEST_F(CabecalhoNFeTest, AnOrderIsImportedWholeIntoOneNoteOnly)
{
    produto(QStringLiteral("A1"));
    produto(QStringLiteral("B2"), {{QStringLiteral("PRC_VENDA"), Money(50)}});
    produto(QStringLiteral("C3"), {{QStringLiteral("ID_NCM"), QStringLiteral("99999999")}});
    TEntradaNFe e(conn, contexto());

    // Refused whole, nothing written: an item fails the typed item's checks.
    struct Caso {
        const char* nome;
        std::vector<std::pair<QString, const char*>> itens;
        const char* parte;
    } casos[] = {
        {"invalid NCM", {{QStringLiteral("A1"), "7.50"}, {QStringLiteral("C3"), "1"}}, "Corrija no cadastro do produto."},
        {"same product twice", {{QStringLiteral("A1"), "7.50"}, {QStringLiteral("A1"), "7.50"}}, "protudo ja lancado"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const int p = pedido(cli, k.itens);
        const TEntradaNFe::TResultadoImportacao r = e.ImportarPedido(p);
        EXPECT_EQ(r.Venda, 0);
        EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(k.parte))) << r.Mensagem.toStdString();
        EXPECT_EQ(notas(), 0);
        EXPECT_EQ(coluna(QStringLiteral("PEDIDOS"), p, "IMPORTADO").toString().trimmed(), QStringLiteral("NAO"));
    }

    // A blocked customer: the error and no note.
    const int bloqueado = cliente({{QStringLiteral("BLOQUEADO"), QStringLiteral("SIM")},
                                   {QStringLiteral("CPF_CNPJ"), QStringLiteral("11.444.777/0001-61")}});
    // The block is on the customer, so it applies although the order's only item is valid.
    TEntradaNFe::TResultadoImportacao r = e.ImportarPedido(pedido(bloqueado, {{QStringLiteral("A1"), "1"}}));
    EXPECT_TRUE(r.Erro);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Venda não autorizada!\r\nO cliente que você selecionou está com crédito bloqueado"));
    EXPECT_EQ(notas(), 0);

    // An open order: a note with the order's prices, the order marked; a second import refused.
    const int p = pedido(cli, {{QStringLiteral("A1"), "7.50"}, {QStringLiteral("B2"), "45.00"}});
    // The order inserted last is expected at the front of the list, although the two orders
    // refused in the loop are still marked as not imported.
    EXPECT_EQ(e.PedidosAbertos().front().Codigo, p);
    r = e.ImportarPedido(p);
    ASSERT_GT(r.Venda, 0) << r.Mensagem.toStdString();
    EXPECT_EQ(lerInt(r.Venda, "ID_PEDIDO"), p);
    EXPECT_EQ(lerInt(r.Venda, "CONFERENCIA"), 0);
    EXPECT_EQ(lerInt(r.Venda, "ID_CLIENTE"), cli);
    EXPECT_EQ(lerInt(r.Venda, "ID_FORMAPAGTO"), dinheiro);
    EXPECT_EQ(lerInt(r.Venda, "CFOP"), 5102);
    EXPECT_EQ(lerTexto(r.Venda, "OBS1"), QString());
    db::Query q(conn, QStringLiteral(
                          "SELECT REFERENCIA_PRODUTO, VLR_UNIT, QUANTIDADE FROM VENDAS_ITENS WHERE CODIGO = :V ORDER BY ITEM"));
    q.bind(QStringLiteral("V"), r.Venda).open();
    QStringList itens;
    while (q.next())
        itens << QStringLiteral("%1 %2 x %3")
                     .arg(q.value(0).toString().trimmed(), q.value(2).toMoney().format(0), q.value(1).toMoney().format(2));
    EXPECT_EQ(itens, (QStringList{QStringLiteral("A1 2 x 7,50"), QStringLiteral("B2 2 x 45,00")}));
    // 2 x 7.50 is 15.00 and 2 x 45.00 is 90.00, together 105.00.
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), r.Venda, "TOTAL_NF").toMoney(), m("105.00"));
    EXPECT_EQ(coluna(QStringLiteral("PEDIDOS"), p, "IMPORTADO").toString().trimmed(), QStringLiteral("SIM"));
    for (const TPedidoNFe& o : e.PedidosAbertos()) EXPECT_NE(o.Codigo, p);
    // Counted just before the second import, so that the comparison shows whether that call
    // created another note.
    const int antes = notas();
    r = e.ImportarPedido(p);
    EXPECT_EQ(r.Venda, 0);
    EXPECT_FALSE(r.Mensagem.isEmpty());
    EXPECT_EQ(notas(), antes);
}

TEST_F(CabecalhoNFeTest, AnOrderStillBeingEnteredIsNotOfferedAndTheImportSaysWhy)
{
    produto(QStringLiteral("A1"));
    TEntradaNFe e(conn, contexto());
    // With no order at all the notice is empty; it is checked before the first order is inserted.
    EXPECT_TRUE(e.AvisoPedidosNaoOferecidos().isEmpty());
    const int emDigitacao = pedido(cli, {{QStringLiteral("A1"), "7.50"}});
    // The order stays open and differs only in this flag, so the flag alone explains why it is not
    // offered.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET FINALIZADO = 'NAO' WHERE CODIGO = :P"), {{QStringLiteral("P"), emDigitacao}});
    for (const TPedidoNFe& o : e.PedidosAbertos()) EXPECT_NE(o.Codigo, emDigitacao);
    // Called with the code directly, without going through the list: the import makes its own
    // check and does not rely on the list having left the order out.
    const TEntradaNFe::TResultadoImportacao r = e.ImportarPedido(emDigitacao);
    EXPECT_EQ(r.Venda, 0);
    EXPECT_EQ(r.Mensagem, QStringLiteral("O pedido %1 ainda não foi finalizado no cadastro de pedidos (F3 | Finalizar): não pode "
                                         "ser importado.")
                              .arg(emDigitacao));
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(e.AvisoPedidosNaoOferecidos(),
              QStringLiteral("Pedidos em aberto que não são oferecidos para importação por ainda não terem sido finalizados no "
                             "cadastro de pedidos (F3 | Finalizar): %1.")
                  .arg(emDigitacao));
    // Finalised, it is offered and imported.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET FINALIZADO = 'SIM' WHERE CODIGO = :P"), {{QStringLiteral("P"), emDigitacao}});
    EXPECT_EQ(e.PedidosAbertos().front().Codigo, emDigitacao);
    EXPECT_GT(e.ImportarPedido(emDigitacao).Venda, 0);
}

// The totals move with each item posted, changed or deleted, and always equal what the whole
// note's items make (with ST, IPI, discounts and the header's freight spread over the items).
TEST_F(EntradaNFeTest, TheTotalsFollowEachItemAsTheWholeNoteMakesThem)
{
    // Prices and quantities that do not come out in whole cents: 1.5 x 13.37 is 20.055. Rounding
    // once per item or once for the note could then differ by a cent, and the comparison would
    // show it.
    produto(QStringLiteral("T1"), {{QStringLiteral("PRC_VENDA"), m("9.99")}});
    produto(QStringLiteral("T2"), {{QStringLiteral("PRC_VENDA"), m("13.37")},
                                   {QStringLiteral("ID_CST_ICMS"), 10},
                                   {QStringLiteral("ALIQ_ICMS1"), Money(40)}});
    produto(
        QStringLiteral("T3"),
        {{QStringLiteral("PRC_VENDA"), m("0.33")}, {QStringLiteral("ID_CST_IPI"), 50}, {QStringLiteral("ALIQ_IPI"), Money(5)}});
    const int v = nota(cli, 1, 0, {{QStringLiteral("VLR_FRETE"), m("7.01")}, {QStringLiteral("VLR_SEGURO"), m("1.10")}});
    // The note's own class is used without the entry's checks, which lets product T1 be posted
    // twice below; ValidarProduto refuses a product already in the note.
    TNotaNFe nota(conn, v);
    const char* const colunas[] = {"TOTAL_NF",
                                   "VALOR_PRODUTOS",
                                   "VLR_DESCONTO",
                                   "ICMS_BASECALCULO",
                                   "ICMS_VALOR",
                                   "VLR_ICMS",
                                   "ICMS_BASECALCULO_SUBSTITUICAO_V",
                                   "IPI_VALOR",
                                   "VLR_PIS",
                                   "VLR_COFINS",
                                   "QTDE_PRODUTOS",
                                   "VLR_CUSTO_PRODUTO"};
    // Takes each total from the stored header as name=value, so a failed comparison shows which
    // column differs. Four decimals keep differences smaller than a cent visible.
    auto guardados = [&] {
        QStringList s;
        for (const char* c : colunas)
            s << QStringLiteral("%1=%2").arg(QLatin1String(c), coluna(QStringLiteral("VENDAS"), v, c).toMoney().format(4));
        return s;
    };
    auto conferir = [&](const char* passo) {
        SCOPED_TRACE(passo);
        // The stored totals have to be read before the full computation, which overwrites them;
        // read afterwards, the full result would be compared with itself. Each step then continues
        // from the fully computed totals, so a difference is reported at the step that caused it.
        const QStringList seguidos = guardados();
        nota.AtualizarTotaisNota(); // the whole note's items
        EXPECT_EQ(seguidos, guardados());
    };
    nota.InserirItens({TNovoItemNFe(QStringLiteral("T1"), Money(3), Money(10))});
    conferir("first item");
    nota.InserirItens({TNovoItemNFe(QStringLiteral("T2"), m("1.5"))});
    conferir("second item");
    // Two items in one call, so the totals have to take in both before they are compared.
    nota.InserirItens({TNovoItemNFe(QStringLiteral("T3"), Money(7), Money(5)), TNovoItemNFe(QStringLiteral("T1"), Money(1))});
    conferir("two more");
    // Item 2 is the T2 line with ST: quantity 2.25 replaces 1.5 and a 15 % discount is added, so
    // its old amounts must leave the totals as the new ones enter.
    nota.AlterarItem(2, 0, m("2.25"), Money(15));
    conferir("item 2 typed");
    nota.ExcluirItem(1);
    conferir("item 1 deleted");
    // Four items were posted and one deleted, so the highest number is 3; a 4 would mean that the
    // rest was not renumbered.
    EXPECT_EQ(contar(QStringLiteral("SELECT MAX(ITEM) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}), 3);
}
