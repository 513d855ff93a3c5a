// Every database reaches the same schema by the update alone. The databases: one made from the
// base files of an early build of the program (data/base-inicial, as db/ stood before the cash
// session, the NFC-e code, the payment mark and the sale mails came into it), one made from
// them with those later base additions (data/base-anterior: a database of the build before they
// moved into the update), and one made from today's base files alone (db/). Each, brought up
// by the update, holds the schema of a new database at the program's version (the template the
// build updates), compared object by object in the system tables; on each a counter sale posts
// its payments and an inventory count closes and is reversed.
//
// Then the rows of databases the update meets: a database whose tables came without the
// program's columns keeps its sales posted, its NFC-e keys, its counts and its users as they
// were; a database that had the columns is never filled again; and a rule the rows already
// break is left out rather than the rows changed.
#include "BancoAtualizado.h"
#include "MetadadosBanco.h"
#include "domain/TEstoqueController.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/db/Query.h"
#include "pos/TRegistraPgtPDV.h"
#include "registers/TBalancoEstoqueDados.h"
#include <gtest/gtest.h>

#include <QFileInfo>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::ConnectionParams;
using zorv::db::Query;

namespace {

Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

// A database file the build made next to the template (tests/CMakeLists.txt).
QString modelo(const char* nome)
{
    return QFileInfo(qEnvironmentVariable("ZORV_TEMPLATE_DB")).dir().filePath(QString::fromLatin1(nome));
}

// A fresh copy of a database file, to be opened embedded.
ConnectionParams copia(const QString& arquivo)
{
    ConnectionParams p = zorv::test::freshDatabase();
    QFile::remove(p.database);
    if (!QFile::copy(arquivo, p.database)) throw std::runtime_error("cannot copy " + arquivo.toStdString());
    QFile::setPermissions(p.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return p;
}

// The schema of a new database at the program's version.
const zorv::test::Metadados& novo()
{
    static const zorv::test::Metadados m = [] {
        Connection c;
        c.open(zorv::test::bancoAtualizado());
        return zorv::test::lerMetadados(c);
    }();
    return m;
}

void atualizar(Connection& c, int limite = 0)
{
    TAtualizacaoBanco::TOpcoes opcoes;
    opcoes.VersaoLimite = limite;
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(c, {}, opcoes);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    ASSERT_EQ(r.VersaoFinal, limite ? limite : TAtualizacaoBanco::VersaoPrograma);
}

// Inserts a row and returns its key (CODIGO, or the column named).
int inserir(Connection& c, const QString& sql, const zorv::db::Params& p = {}, const char* chave = "CODIGO")
{
    return c.scalar(sql + QStringLiteral(" RETURNING ") + QLatin1String(chave), p).toInt();
}

int contar(Connection& c, const QString& sql, const zorv::db::Params& p = {})
{
    return c.scalar(sql, p).toInt();
}

Money saldo(Connection& c, int produto)
{
    return c.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
        .toMoney();
}

TResultadoBalanco executarBalanco(Connection& c, int balanco, const char* operacao)
{
    TEstoqueController estoque(c, false, true);
    return TBalancoEstoqueDados::AtualizarEstoqueBalanco(c, estoque, balanco, QString::fromLatin1(operacao),
                                                         QStringLiteral("Teste"),
                                                         TUsuarioBalanco{1, QStringLiteral("ADMINISTRADOR")});
}

QString status(Connection& c, int balanco)
{
    return c.scalar(QStringLiteral("SELECT STATUS FROM BALANCO_ESTOQUE WHERE CODIGO = :B"), {{QStringLiteral("B"), balanco}})
        .toString()
        .trimmed();
}

TRegistraPgtPDV registro(Connection& c)
{
    TRegistraPgtPDV r(c);
    r.NaturezaFiscal = QStringLiteral("NFCE");
    r.TipoVendaFiscal = true;
    r.UsuarioID = 1;
    return r;
}

void empresa(Connection& c)
{
    c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_UF) "
                             "VALUES (1, 'LOJA MODELO', '11.222.333/0001-81', 'RN')"));
}

int caixaAberto(Connection& c)
{
    return inserir(c,
                   QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                  "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"),
                   {}, "ID");
}

// A counter sale in the given state, paid in cash.
int venda(Connection& c, int caixa, const char* situacao, const QString& chave = {})
{
    return inserir(c,
                   QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, STATUS, ID_CAIXA, ID_USUARIO, NOME_TERMINAL, "
                                  "NUMERO_NOTAFISCAL, VALORRECEBIDO, VALORDINHEIRO, TOTAL_NF, NFE_CHAVEACESSO) "
                                  "VALUES (1, 'NFCE', :S, :C, 1, 'CAIXA01', 731, 50, 42.30, 42.30, :K)"),
                   {{QStringLiteral("S"), QString::fromLatin1(situacao)},
                    {QStringLiteral("C"), caixa},
                    {QStringLiteral("K"), chave.isEmpty() ? zorv::db::Value() : zorv::db::Value(chave)}});
}

int produto(Connection& c, const char* referencia, const char* estoque)
{
    return inserir(
        c,
        QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, ESTOQUESALDO, PRC_CUSTO, PRC_VENDA, ATIVO) "
                       "VALUES (1, :R, :D, :S, 2.5, 4, 'SIM')"),
        {{QStringLiteral("R"), QString::fromLatin1(referencia)},
         {QStringLiteral("D"), QStringLiteral("PRODUTO ") + QString::fromLatin1(referencia)},
         {QStringLiteral("S"), m(estoque)}});
}

// The schema's checks by origin: the database file the build made, and the name differences
// are printed under.
struct Origem {
    const char* nome;
    const char* arquivo;
};

class EsquemaBancoTest : public ::testing::TestWithParam<Origem> {};

TEST_P(EsquemaBancoTest, UpdateReachesTheSchemaOfANewDatabaseWhereASalePostsItsPaymentsAndACountCloses)
{
    const QString arquivo = modelo(GetParam().arquivo);
    ASSERT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString() << " missing (build targets zorv_template_bases)";
    Connection c;
    c.open(copia(arquivo));
    atualizar(c);

    const QStringList diferencas = zorv::test::diferencasMetadados(
        zorv::test::lerMetadados(c), novo(), QString::fromLatin1(GetParam().nome), QStringLiteral("banco novo"));
    EXPECT_TRUE(diferencas.isEmpty()) << diferencas.size() << " diferenças:\n" << diferencas.join(u'\n').toStdString();

    empresa(c);
    const int caixa = caixaAberto(c);
    const int v = venda(c, caixa, "TRANSMITIDO");
    TRegistraPgtPDV r = registro(c);
    EXPECT_TRUE(r.Registrar(v));
    EXPECT_FALSE(r.Registrar(v)) << "posted twice";
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
            .toMoney(),
        m("42,30"));
    EXPECT_FALSE(
        c.scalar(QStringLiteral("SELECT PGTO_REGISTRADO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).isNull());

    const int a = produto(c, "A", "10");
    const int b = produto(c, "B", "4");
    const int balanco = TBalancoEstoqueDados::NovoBalanco(c, 1, 1, QStringLiteral("BASICO"));
    TBalancoEstoqueDados::LancarItem(c, balanco, a, m("7"), 1);
    TBalancoEstoqueDados::LancarItem(c, balanco, b, m("4"), 1);
    const TResultadoBalanco fechamento = executarBalanco(c, balanco, "FECHAMENTO");
    ASSERT_TRUE(fechamento.Sucesso) << fechamento.Erro.toStdString();
    EXPECT_EQ(fechamento.Movimentos, 1);
    EXPECT_EQ(status(c, balanco), QStringLiteral("FECHADO"));
    EXPECT_EQ(saldo(c, a), m("7"));
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT SALDO_FINAL FROM VIEW_BALANCO_ESTOQUE WHERE FK_PRODUTO = :P"), {{QStringLiteral("P"), a}})
            .toMoney(),
        m("7"));
    const TResultadoBalanco estorno = executarBalanco(c, balanco, "ESTORNO");
    ASSERT_TRUE(estorno.Sucesso) << estorno.Erro.toStdString();
    EXPECT_EQ(status(c, balanco), QStringLiteral("ABERTO"));
    EXPECT_EQ(saldo(c, a), m("10"));
}

INSTANTIATE_TEST_SUITE_P(Origens, EsquemaBancoTest,
                         ::testing::Values(Origem{"base de um build antigo", "template-base-inicial.fdb"},
                                           Origem{"base do build anterior", "template-base-anterior.fdb"},
                                           Origem{"só os arquivos base de hoje", "template.fdb"}),
                         [](const auto& info) {
                             return std::string(info.index == 0   ? "EarlyBuild"
                                                : info.index == 1 ? "PreviousBuild"
                                                                  : "BaseFilesAlone");
                         });

// An NFC-e access key of model 65: cUF 24, 2501, CNPJ, model 65, series 001, number 000000731,
// emission 1, numeric code 48213597, check digit 3.
const QString kChave = QStringLiteral("24250111222333000181650010000007311482135973");

// A database whose tables came without the program's columns (today's base files, at the last
// version before they came), with the rows an earlier program left: the update keeps them
// behaving as they did.
TEST(EsquemaBancoDadosTest, RowsOfTablesThatCameWithoutTheProgramsColumnsBehaveAsBefore)
{
    Connection c;
    c.open(zorv::test::freshDatabase());
    atualizar(c, 73);
    empresa(c);
    const int caixa = caixaAberto(c);
    // A sale concluded and posted by the program that wrote it, one still open, one concluded
    // in contingency before its key was kept.
    const int concluida = venda(c, caixa, "TRANSMITIDO", kChave);
    c.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, ID_VENDA, VLR_CREDITO, ESPECIE) "
                             "VALUES (:C, 1, :V, 42.30, 'DINHEIRO')"),
              {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), concluida}});
    const int aberta = venda(c, caixa, "ABERTO");
    const int semChave = venda(c, caixa, "CONTIGENCIA");
    // A count closed by it (10 counted as 8, the balance set to 8) and its items, without a key.
    const int a = produto(c, "A", "8");
    const int b = produto(c, "B", "5");
    const int balanco = inserir(c, QStringLiteral("INSERT INTO BALANCO_ESTOQUE (FK_USUARIO, FK_EMPRESA, STATUS, TIPO, DATA, "
                                                  "DATA_FECHA) VALUES (1, 1, 'FECHADO', 'BASICO', CURRENT_DATE, CURRENT_DATE)"));
    for (const auto& [p, atual, contado] : {std::tuple{a, "10", "8"}, std::tuple{b, "5", "5"}})
        c.execute(QStringLiteral("INSERT INTO BALANCO_ESTOQUE_ITENS (FK_BALANCO, FK_PRODUTO, FK_USUARIO, QTD_ATUAL, QTD_NOVO) "
                                 "VALUES (:B, :P, 1, :A, :N)"),
                  {{QStringLiteral("B"), balanco},
                   {QStringLiteral("P"), p},
                   {QStringLiteral("A"), m(atual)},
                   {QStringLiteral("N"), m(contado)}});
    // Two logins that differ only by case: the login cannot tell them apart.
    c.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME) VALUES (2, 'ANA', 'ANA')"));
    c.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME) VALUES (3, 'ANA MARIA', 'ana ')"));

    atualizar(c);

    // Posted once, by the program that concluded it: never again.
    const auto registrado = [&](int v) {
        return !c.scalar(QStringLiteral("SELECT PGTO_REGISTRADO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                    .isNull();
    };
    EXPECT_TRUE(registrado(concluida));
    EXPECT_TRUE(registrado(semChave));
    EXPECT_FALSE(registrado(aberta));
    int registradas = -1;
    EXPECT_TRUE(TRegistraPgtPDV::RegistrarPendentes(c, 1, QString(), 0, &registradas).isEmpty());
    EXPECT_EQ(registradas, 0);
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO")), 1);
    // The NFC-e keeps the code of its key: built again for its number, its key stays.
    Query q(c, QStringLiteral("SELECT CODIGO, NFCE_CNF, NFCE_CNF_NUMERO FROM VENDAS ORDER BY CODIGO"));
    q.open();
    QStringList codigos;
    while (q.next())
        codigos << QStringLiteral("%1:%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("%1:48213597:731").arg(concluida), QStringLiteral("%1::").arg(aberta),
                                    QStringLiteral("%1::").arg(semChave)}));

    // The count's items got keys of their own, and new items are numbered after them.
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(DISTINCT ID) FROM BALANCO_ESTOQUE_ITENS WHERE ID IS NOT NULL "
                                       "AND AUTOMATICO = 'NAO' AND SALDO_FINAL IS NULL")),
              2);
    // Its reversal takes back what it applied (from 10 to 8: 2 enter), and it closes again.
    const TResultadoBalanco estorno = executarBalanco(c, balanco, "ESTORNO");
    ASSERT_TRUE(estorno.Sucesso) << estorno.Erro.toStdString();
    EXPECT_EQ(saldo(c, a), m("10"));
    EXPECT_EQ(saldo(c, b), m("5"));
    const int novoProduto = produto(c, "C", "3");
    TBalancoEstoqueDados::LancarItem(c, balanco, novoProduto, m("2"), 1);
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(DISTINCT ID) FROM BALANCO_ESTOQUE_ITENS")), 3);
    const TResultadoBalanco fechamento = executarBalanco(c, balanco, "FECHAMENTO");
    ASSERT_TRUE(fechamento.Sucesso) << fechamento.Erro.toStdString();
    EXPECT_EQ(saldo(c, a), m("8"));
    EXPECT_EQ(saldo(c, novoProduto), m("2"));

    // The rules the rows allow are made; the users stay as they were, without the login rule.
    const auto indice = [&](const char* nome) {
        return contar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"),
                      {{QStringLiteral("N"), QString::fromLatin1(nome)}});
    };
    EXPECT_EQ(indice("UNQ_CAIXA_ABERTO"), 1);
    EXPECT_EQ(indice("UNQ_BALANCO_ESTOQUE_ABERTO"), 1);
    EXPECT_EQ(indice("UNQ_CAD_USUARIO_USERNAME"), 0);
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE CODIGO IN (2, 3)")), 2);
    EXPECT_EQ(contar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME STARTING WITH 'TMP_'")), 0);
}

// A database made by a build that had the columns in its base files: a sale concluded but not
// yet posted when that program stopped keeps no mark, and its payments are posted afterwards.
TEST(EsquemaBancoDadosTest, DatabaseThatHadTheColumnsIsNotFilledAgain)
{
    const QString arquivo = modelo("template-base-anterior.fdb");
    ASSERT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString() << " missing (build targets zorv_template_bases)";
    Connection c;
    c.open(copia(arquivo));
    atualizar(c, 73);
    empresa(c);
    const int v = venda(c, caixaAberto(c), "TRANSMITIDO", kChave);

    atualizar(c);

    EXPECT_TRUE(
        c.scalar(QStringLiteral("SELECT PGTO_REGISTRADO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).isNull());
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT NFCE_CNF FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).isNull());
    int registradas = 0;
    EXPECT_TRUE(TRegistraPgtPDV::RegistrarPendentes(c, 1, QString(), 0, &registradas).isEmpty());
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
            .toMoney(),
        m("42,30"));
}

} // namespace
