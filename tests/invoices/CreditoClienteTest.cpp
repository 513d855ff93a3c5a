// Credit only for a customer who may have it: every writer of a title a customer owes the shop
// (the counter's store credit and cheques, F9 moving a sale's titles, an NF-e's instalments, the
// header of an NF-e with receivables changed to another customer, the issue of an NF-e on terms
// or paid by cheque) judges the customer alike. A default consumer (of any company, or the
// "CONSUMIDOR FINAL" of the register), an inactive register and a blocked credit ("S" or "SIM")
// get none, with a text that says why, and nothing is written; a sale paid at once goes to
// anyone.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TErrosDominio.h"
#include "domain/TItensVenda.h"
#include "invoices/TEntradaNFe.h"
#include "pos/TParcelasPDV.h"
#include "pos/TVendaPDV.h"

#include <functional>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;

namespace {

enum class Tipo { Liberado, Nenhum, Padrao, Bloqueado, Inativo };

struct Cliente {
    Cliente(const char* n, Tipo t, int c) : nome(n), tipo(t), codigo(c) {}
    const char* nome;
    Tipo tipo;
    int codigo = 0;
    QString nomeCadastro; // CAD_CLIENTES.NOME
};

// What the rule says of each kind of customer (the writers that move titles add their context).
QString mensagem(const Cliente& c)
{
    switch (c.tipo) {
    case Tipo::Liberado: return {};
    case Tipo::Nenhum: return QStringLiteral("É necessário informar um cliente");
    case Tipo::Padrao:
        return QStringLiteral("\"%1\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou parcelas).\r\n"
                              "Informe o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")
            .arg(c.nomeCadastro);
    case Tipo::Bloqueado:
        return QStringLiteral("Venda não autorizada!\r\nO cliente que você selecionou está com crédito bloqueado: \"%1\" não "
                              "pode comprar a prazo (crediário, cheque ou parcelas) enquanto o crédito estiver bloqueado no "
                              "cadastro de clientes. À vista, a venda continua permitida.")
            .arg(c.nomeCadastro);
    case Tipo::Inativo:
        return QStringLiteral("Venda não autorizada!\r\nO cliente \"%1\" está inativo no cadastro de clientes: não pode "
                              "comprar a prazo (crediário, cheque ou parcelas). À vista, a venda continua permitida.")
            .arg(c.nomeCadastro);
    }
    return {};
}

// The refusal of a writer that moves a sale's titles to another customer.
QString mensagemTroca(const Cliente& c)
{
    if (c.tipo == Tipo::Nenhum || c.tipo == Tipo::Padrao)
        return QStringLiteral("Esta venda tem parcelas a receber (crediário ou cheques), devidas pelo cliente: troque-o por "
                              "outro cliente identificado, nunca por nenhum nem pelo consumidor padrão.\r\n"
                              "Para vender sem cliente, exclua antes as parcelas na tela de pagamento (F5).");
    return mensagem(c)
           + QStringLiteral("\r\nEsta venda tem parcelas a receber (crediário ou cheques): elas não passam a "
                            "este cliente, e nada foi alterado.");
}

} // namespace

class CreditoClienteTest : public EmissaoNFeTest {
protected:
    void SetUp() override
    {
        EmissaoNFeTest::SetUp();
        const auto novo = [&](const char* nome, db::Params extras = {}) {
            extras.push_back({QStringLiteral("NOME"), QString::fromUtf8(nome)});
            return cliente(extras);
        };
        clientes = {
            {"a named customer", Tipo::Liberado,
             novo("JOSE DA SILVA", {{QStringLiteral("TIPO"), QStringLiteral("FISICA")},
                                    {QStringLiteral("CPF_CNPJ"), QStringLiteral("111.444.777-35")},
                                    {QStringLiteral("INSC_ESTADUAL"), Value()},
                                    {QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9")},
                                    {QStringLiteral("ATIVO"), QStringLiteral("SIM")},
                                    {QStringLiteral("BLOQUEADO"), QStringLiteral("NAO")}})},
            {"no customer", Tipo::Nenhum, 0},
            {"the default consumer of the sale's company", Tipo::Padrao, novo("CLIENTE BALCAO")},
            {"the default consumer of another company", Tipo::Padrao, novo("BALCAO DA FILIAL")},
            {"\"CONSUMIDOR FINAL\" by name", Tipo::Padrao,
             novo("CONSUMIDOR FINAL",
                  {{QStringLiteral("TIPO"), QStringLiteral("FISICA")}, {QStringLiteral("CPF_CNPJ"), Value()}})},
            {"credit blocked \"S\"", Tipo::Bloqueado,
             novo("MARIA BLOQUEADA", {{QStringLiteral("BLOQUEADO"), QStringLiteral("S")}})},
            {"credit blocked \"SIM\"", Tipo::Bloqueado,
             novo("PEDRO BLOQUEADO", {{QStringLiteral("BLOQUEADO"), QStringLiteral("SIM")}})},
            {"an inactive customer", Tipo::Inativo, novo("ANA INATIVA", {{QStringLiteral("ATIVO"), QStringLiteral("NAO")}})},
        };
        for (Cliente& c : clientes)
            if (c.codigo > 0) c.nomeCadastro = coluna(QStringLiteral("CAD_CLIENTES"), c.codigo, "NOME").toString().trimmed();
        empresa(QStringLiteral("FK_CLIENTEPADRAO = :C"), {{QStringLiteral("C"), clientes[2].codigo}});
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, FK_CLIENTEPADRAO, END_UF) "
                                    "VALUES (2, 'MERCADO CENTRAL FILIAL', :C, 'SP')"),
                     {{QStringLiteral("C"), clientes[3].codigo}});
    }

    // An open counter sale of company 1 to that customer, on store credit (form 4).
    int vendaBalcao(int idCliente)
    {
        return inserir(QStringLiteral("VENDAS"), {{QStringLiteral("EMPRESA"), 1},
                                                  {QStringLiteral("TIPO_NF"), QStringLiteral("NFCE")},
                                                  {QStringLiteral("MODELO"), QStringLiteral("65")},
                                                  {QStringLiteral("NUMERO_NOTAFISCAL"), 0},
                                                  {QStringLiteral("EMISSAO"), QDate::currentDate()},
                                                  {QStringLiteral("STATUS"), QStringLiteral("ABERTO")},
                                                  {QStringLiteral("ID_CLIENTE"), idCliente > 0 ? Value(idCliente) : Value()},
                                                  {QStringLiteral("ID_FORMAPAGTO"), 4},
                                                  {QStringLiteral("ID_CAIXA"), caixa},
                                                  {QStringLiteral("ID_USUARIO"), 1},
                                                  {QStringLiteral("NOME_TERMINAL"), QStringLiteral("CAIXA01")},
                                                  {QStringLiteral("TOTAL_NF"), Money(20)}});
    }
    // An open NF-e of 2 x A1 to that customer, paid by that form.
    int nfe(int idCliente, int forma)
    {
        const int v = nota(idCliente, forma, 0,
                           {{QStringLiteral("ID_CAIXA"), caixa},
                            {QStringLiteral("NFE_SITUACAOCODIGO"), QStringLiteral("1")},
                            {QStringLiteral("ID_CLIENTE"), idCliente > 0 ? Value(idCliente) : Value()}});
        EXPECT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("A1"), Money(2))}), QString());
        return v;
    }
    // The NF-e's instalment as "Gerar" made it before the customer's register changed.
    void parcelaDe(int v, int idCliente)
    {
        conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, DATA, VALOR, VALOR_SALDO, PARCELA, "
                                    "DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO) VALUES (1, :V, :C, CURRENT_DATE, :VALOR, "
                                    ":VALOR, 1, :D, CURRENT_DATE + 30, 'NAO', 'CREDITOLOJA', 'RECEBER')"),
                     {{QStringLiteral("V"), v},
                      {QStringLiteral("C"), idCliente > 0 ? Value(idCliente) : Value()},
                      {QStringLiteral("VALOR"), coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney().rounded(2)},
                      {QStringLiteral("D"), QStringLiteral("%1/001").arg(v)}});
    }
    int titulos(int v, int idCliente = -1)
    {
        if (idCliente < 0) return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), v);
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND CLIENTE = :C"),
                    {{QStringLiteral("V"), v}, {QStringLiteral("C"), idCliente}})
            .toInt();
    }
    int clienteDaVenda(int v) { return coluna(QStringLiteral("VENDAS"), v, "ID_CLIENTE").toInt(); }

    TContextoVenda balcao{1, QStringLiteral("CAIXA01"), 1, {}};
    std::vector<Cliente> clientes;
};

// The table: each customer against each writer. "" from a writer is its acceptance; otherwise
// its refusal's text, and the test checks that it wrote nothing.
TEST_F(CreditoClienteTest, EveryWriterGivesCreditOnlyToACustomerWhoMayHaveIt)
{
    TRecebiveisPDV recebiveis(conn, balcao);
    TEntradaNFe entrada(conn, configuracao().Contexto);
    const auto texto = [](const std::function<void()>& f) {
        try {
            f();
            return QString();
        } catch (const std::exception& e) {
            return messageOf(e);
        }
    };
    struct Escritor {
        const char* nome;
        bool troca; // moves a sale's titles to the customer: the refusal says so
        std::function<QString(const Cliente&)> escrever;
    };
    const Escritor escritores[] = {
        {"store credit at the counter", false,
         [&](const Cliente& c) {
             const int v = vendaBalcao(c.codigo);
             const QString r = texto([&] { recebiveis.GerarCrediario(v, Money(20)); });
             EXPECT_EQ(titulos(v), r.isEmpty() ? 1 : 0);
             if (r.isEmpty()) {
                 EXPECT_EQ(titulos(v, c.codigo), 1);
             }
             return r;
         }},
        {"a cheque at the counter", false,
         [&](const Cliente& c) {
             const int v = vendaBalcao(c.codigo);
             const TCheque cheque{0, QStringLiteral("000301"), QDate::currentDate().addDays(15), Money(20), QString()};
             const QString r = texto([&] { recebiveis.GravarCheque(v, cheque, Money(20)); });
             EXPECT_EQ(titulos(v), r.isEmpty() ? 1 : 0);
             if (r.isEmpty()) {
                 EXPECT_EQ(titulos(v, c.codigo), 1);
             }
             return r;
         }},
        {"F9 on a sale with store credit and a cheque", true,
         [&](const Cliente& c) {
             const int v = vendaBalcao(cli);
             recebiveis.GerarCrediario(v, Money(15));
             recebiveis.GravarCheque(v, {0, QStringLiteral("000302"), QDate::currentDate().addDays(15), Money(5), QString()},
                                     Money(5));
             const QString r = texto([&] { TItensVenda::SQLUpdateVendaIDCliente(conn, v, c.codigo, QString()); });
             const int dono = r.isEmpty() ? c.codigo : cli;
             EXPECT_EQ(clienteDaVenda(v), dono);
             EXPECT_EQ(titulos(v, dono), 2);
             return r;
         }},
        {"the NF-e's instalments (Gerar)", false,
         [&](const Cliente& c) {
             const int v = nfe(c.codigo, 4);
             const TResultadoParcelas p = entrada.GerarParcelas(v);
             EXPECT_EQ(p.Gerou, p.Mensagem.isEmpty());
             EXPECT_EQ(titulos(v), p.Gerou ? 1 : 0);
             if (!p.Gerou) {
                 EXPECT_EQ(p.Titulo, QStringLiteral("Contas a Receber"));
             }
             return p.Mensagem;
         }},
        {"the header of an NF-e with instalments changed to the customer", true,
         [&](const Cliente& c) {
             const int v = nfe(cli, 4);
             EXPECT_TRUE(entrada.GerarParcelas(v).Gerou);
             TCabecalhoNFe cabecalho = entrada.Ler(v).Cabecalho;
             cabecalho.Cliente = c.codigo;
             const QString r = texto([&] { entrada.GravarCabecalho(v, cabecalho); });
             const int dono = r.isEmpty() ? c.codigo : cli;
             EXPECT_EQ(clienteDaVenda(v), dono);
             EXPECT_EQ(titulos(v, dono), 1);
             return r;
         }},
    };
    for (const Escritor& e : escritores)
        for (const Cliente& c : clientes) {
            SCOPED_TRACE(std::string(e.nome) + " / " + c.nome);
            const QString esperada = c.tipo == Tipo::Liberado ? QString() : e.troca ? mensagemTroca(c) : mensagem(c);
            EXPECT_EQ(e.escrever(c).toStdString(), esperada.toStdString());
        }
}

// The issue: a note on terms whose instalments were made before the customer's register changed,
// or paid by cheque, is refused before its number with the rule's text; a cash note goes to
// anyone, blocked or not.
TEST_F(CreditoClienteTest, TheIssueOfANoteOnCreditAsksTheSame)
{
    for (const int forma : {4, 5})
        for (const Cliente& c : clientes) {
            SCOPED_TRACE(std::string(forma == 4 ? "store credit / " : "cheque / ") + c.nome);
            const int v = nfe(c.codigo, forma);
            if (forma == 4) parcelaDe(v, c.codigo);
            const TResultadoNFe r = emitir(v);
            if (c.tipo == Tipo::Liberado) {
                EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
                continue;
            }
            EXPECT_EQ(r.Desfecho, TDesfechoNFe::Recusada);
            EXPECT_EQ(r.Pendencia, TPendenciaNFe::Dados);
            EXPECT_EQ(r.Mensagem.toStdString(), mensagem(c).toStdString());
            EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
            EXPECT_EQ(caixaRows(v), 0);
        }
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 2);
    for (const Tipo tipo : {Tipo::Bloqueado, Tipo::Inativo}) {
        const auto c = std::find_if(clientes.begin(), clientes.end(), [tipo](const Cliente& x) { return x.tipo == tipo; });
        SCOPED_TRACE(c->nome);
        const int v = nfe(c->codigo, 1);
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        EXPECT_EQ(caixaRows(v), 1);
    }
}

// A sale paid at once is anyone's: F9 on a sale without titles takes every customer (blocked,
// inactive, a default consumer, none); only credit is refused.
TEST_F(CreditoClienteTest, ASaleWithoutTitlesTakesAnyCustomer)
{
    for (const Cliente& c : clientes) {
        SCOPED_TRACE(c.nome);
        const int v = vendaBalcao(cli);
        TItensVenda::SQLUpdateVendaIDCliente(conn, v, c.codigo, QString());
        EXPECT_EQ(clienteDaVenda(v), c.codigo);
    }
}
