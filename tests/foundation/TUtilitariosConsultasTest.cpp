// Query routines, numbering and look-ups of TUtilitarios against a fresh database with two
// companies; the NFC-e numbering also against the Firebird server with four processes.
#include "BancoAtualizado.h"
#include "MessageFileSupport.h"
#include "domain/TConsultas.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <set>

using zorv::Money;

namespace {

// Parses amounts written with a decimal comma, such as m("25,9"). The amounts inside SQL text use
// a point instead.
Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

// Register tables other modules own, in the columns these look-ups read, for a schema that does
// not have them yet.
void criarTabelasAusentes(zorv::db::Connection& c)
{
    // Each name is paired with its own DDL. The names are in upper case because Firebird stores
    // unquoted identifiers that way, and the check below compares them with the system table.
    const std::pair<const char*, const char*> tabelas[] = {
        {"CAD_FORNECEDOR", "CREATE TABLE CAD_FORNECEDOR (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100), "
                           "TIPO VARCHAR(1), CPF_CNPJ VARCHAR(18))"},
        {"CAD_CFOP", "CREATE TABLE CAD_CFOP (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(500), "
                     "DETALHE VARCHAR(4000), OPERACAO VARCHAR(1))"},
        {"CONTADOR", "CREATE TABLE CONTADOR (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100), CNPJ VARCHAR(18), "
                     "ATIVO VARCHAR(3))"},
        {"CAD_CST_IBS_CBS", "CREATE TABLE CAD_CST_IBS_CBS (ID INTEGER NOT NULL PRIMARY KEY, CST_CODIGO VARCHAR(50), "
                            "NOME VARCHAR(200), CCLASSTRIB VARCHAR(50), PRED_IBS NUMERIC(18,4), ATIVO VARCHAR(3))"},
        {"REFORMA_TRIBUTARIA_NCM", "CREATE TABLE REFORMA_TRIBUTARIA_NCM (ID INTEGER NOT NULL PRIMARY KEY, "
                                   "ID_NCM INTEGER NOT NULL, ID_CST_IBS_CBS INTEGER, ALIQUOTA_IBS_UF NUMERIC(18,4), "
                                   "ALIQUOTA_CBS NUMERIC(18,4), ATIVO VARCHAR(3))"},
    };
    for (const auto& [nome, ddl] : tabelas) {
        const int existe = c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                                    {{QStringLiteral("N"), QString::fromLatin1(nome)}})
                               .toInt();
        // A table that exists is left as it is, so the schema's own definition wins over the
        // reduced one here.
        if (!existe) c.execute(QString::fromLatin1(ddl));
    }
}

// The program's connection module and company session over a database.
class ProgramaNoBanco {
public:
    // The order matters: the connection is open and the global dmConexao points to it before the
    // session is created.
    void abrir(const zorv::db::ConnectionParams& p)
    {
        dm.DBConexao.open(p);
        dmConexao = &dm;
        CriarSessaoEmpresa();
    }
    // Undoes abrir backwards. The global is cleared before dm goes away, so it is not left
    // pointing at a destroyed object; the isOpen check covers an abrir that failed while opening.
    ~ProgramaNoBanco()
    {
        LiberarSessaoEmpresa();
        dmConexao = nullptr;
        if (dm.DBConexao.isOpen()) dm.DBConexao.close();
    }
    // Owned here and only borrowed by the global dmConexao. Tests that set the global to null put
    // it back to this address.
    TdmConexao dm;
};

// Two connections work on one database: conn fills it and checks the results, while programa holds
// the connection TUtilitarios uses. What a test reads through conn is therefore what the program
// made visible to others.
class ConsultasTest : public zorv::test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        // Goes first because the steps below need the conn and params of the base class.
        DatabaseAtualTest::SetUp();
        TGerenciadorLog::DefinirConexao(&conn);
        criarTabelasAusentes(conn);
        // NFCE_SEQUENCIA holds the last number drawn, not the next one, so 41 makes 42 the first
        // result. The two CFOPs are the company's defaults for customers inside and outside its
        // state.
        exec("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, END_UF, NFE_CFOP_DENTRO_ET, NFE_CFOP_FORA_ET, "
             "NFCE_SEQUENCIA) VALUES (1, 'MERCADO CENTRAL LTDA', 'MERCADO CENTRAL', 'SP', 5102, 6102, 41)");
        exec("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_UF, NFCE_SEQUENCIA) VALUES (2, 'FILIAL RIO', 'RJ', 900)");
        exec("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA01', 1, '10.0.0.5')");

        // Products: 123 'ABC' of company 1; 200 'ABC' and 300 'SOFILIAL' of company 2; 125/130 and
        // 50/7 pair a reference with another product's code.
        produto(123, 1, "ABC", "ARROZ 5KG", "25,9", 3, "FAB-1", 5, "10063021", 5101, 6101);
        // Its NCM is not registered by this fixture and it has no supplier, which gives the NCM
        // check and the supplier look-up their negative cases.
        produto(125, 1, "FEIJAO", "FEIJAO", "8,5", 4, "FAB-0", 0, "99999999", 0, 0);
        // Description, price and maker code are empty or zero, so an answer of "FEIJAO" or 8,5 for
        // "125" would show that a look-up had slipped to the other product.
        produto(130, 1, "125", "", "0", 0, "", 0, "10063021", 0, 0);
        produto(50, 1, "7", "SAL", "2", 0, "", 0, "10063021", 0, 0);
        produto(7, 1, "SEVEN", "ACUCAR", "4", 9, "", 0, "10063021", 0, 0);
        produto(200, 2, "ABC", "PRODUTO DA FILIAL", "99", 8, "FAB-1", 6, "10063021", 5405, 6405);
        produto(300, 2, "SOFILIAL", "SO NA FILIAL", "77", 8, "", 0, "55555555", 0, 0);
        // Matches on the code, as the row may already be in the database; a plain insert could
        // then collide or leave two.
        exec("UPDATE OR INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('10063021', 'ARROZ') MATCHING (CODIGO)");

        // Shares code 5 with the supplier below but has another document, so reading the wrong
        // table would be noticed.
        exec("INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF, CFOP, BLOQUEADO, CPF_CNPJ, EMAIL) "
             "VALUES (5, 'CLIENTE CINCO', 'SP', NULL, 'NAO', '111.111.111-11', 'cinco@exemplo.com')");
        // The blanks around the name test trimming, and 'S' is one of the two spellings of
        // blocked; customer 11 has the other, 'SIM'.
        exec(
            "INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF, CFOP, BLOQUEADO) VALUES (10, '  JOSE DA SILVA  ', 'RJ', 5405, 'S')");
        exec("INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF, CFOP, BLOQUEADO) VALUES (11, 'MARIA', 'SP', NULL, 'SIM')");
        // A CFOP of 0 counts as none, like NULL, and the state in lower case does not equal the
        // company's 'SP'.
        exec("INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF, CFOP, BLOQUEADO) VALUES (12, 'PEDRO', 'sp', 0, 'NAO')");
        exec("INSERT INTO CAD_CLIENTES (CODIGO, NOME, END_UF, CFOP, BLOQUEADO) VALUES (13, 'ANA', 'MG', NULL, '')");
        exec("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ) VALUES (5, 'DISTRIBUIDORA', '12.345.678/0001-95')");
        exec("INSERT INTO CAD_TRANSPORTADORA (CODIGO, NOME) VALUES (1, ' TRANSPORTES RAPIDO ')");
        exec("DELETE FROM CAD_FORMAPAGTO"); // the forms a new database holds
        exec("INSERT INTO CAD_FORMAPAGTO (CODIGO, NOME, TIPO_PAGAMENTO) VALUES (1, 'DINHEIRO', 'fpDinheiro')");
        exec("INSERT INTO CONTADOR (CODIGO, NOME, CNPJ) VALUES (1, 'CONTABIL', '98.765.432/0001-10')");
        exec("INSERT INTO TPRECO (CODIGO, NOME) VALUES (3, 'ATACADO')");
        // Differs from the product's own price of 25,9, so the tests can tell which of the two a
        // look-up returned.
        exec("INSERT INTO TPRECO_REFERENCIAS (CODIGO, REFERENCIA, PRC_VENDA) VALUES (3, 'ABC', 19.99)");
        // The description is 76 characters in lower case, longer than the 60 that GetCFOPDescricao
        // returns, so both the cut and the change to upper case can be seen.
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, DETALHE, OPERACAO) "
                                    "VALUES (5102, :D, 'venda de mercadoria', 'S') MATCHING (CODIGO)"),
                     {{QStringLiteral("D"), QString(75, QLatin1Char('v')) + QStringLiteral("x")}});
        exec("DELETE FROM CAD_CST_IBS_CBS"); // the official rows a database at this version holds
        exec(
            "INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, PRED_IBS, ATIVO) VALUES (1, '000', 'Tributação integral', 12.5, 'SIM')");
        exec(
            "INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, PRED_IBS, ATIVO) VALUES (2, '200', 'Alíquota zero', 100, 'NAO')");
        // The tax row below refers to the NCM by its numeric ID and not by its code. The ID is not
        // set by this fixture, so it is read back.
        const int idNcm = conn.scalar(QStringLiteral("SELECT ID FROM CAD_NCM WHERE CODIGO = '10063021'")).toInt();
        conn.execute(QStringLiteral(
                         "INSERT INTO REFORMA_TRIBUTARIA_NCM (ID, ID_NCM, ID_CST_IBS_CBS, ALIQUOTA_IBS_UF, ALIQUOTA_CBS, ATIVO) "
                         "VALUES (1, :N, 1, 0.1, 0.9, 'SIM')"),
                     {{QStringLiteral("N"), idNcm}});

        // Opened after the rows are in place, since choosing the company and the terminal below
        // depends on them.
        programa = std::make_unique<ProgramaNoBanco>();
        programa->abrir(params);
        // A fatal failure in SetUp keeps the test body from running, so no test runs without an
        // active company and terminal.
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        ASSERT_TRUE(SessaoEmpresa->DefinirTerminalAtivo(QStringLiteral("CAIXA01")));
        // Comes last, so that lines written while the fixture was being built are not taken for
        // results of the test.
        zorv::test::removeMessageFile();
    }
    void TearDown() override
    {
        // Pending log lines are flushed and the log let go of conn while that connection still
        // exists. The program's connection is closed next, before the base class cleans up.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        programa.reset();
        DatabaseAtualTest::TearDown();
    }
    void exec(const char* sql) { conn.execute(QString::fromUtf8(sql)); }
    // Zero and the empty string mean "not filled in". The price uses the comma form of m(). The
    // ncm argument is the code itself, stored in ID_NCM, whereas the column of that name in
    // REFORMA_TRIBUTARIA_NCM holds the ID of the CAD_NCM row.
    void produto(int codigo, int empresa, const char* ref, const char* descricao, const char* preco, int grupo,
                 const char* fabricante, int fornecedor, const char* ncm, int cfopDentro, int cfopFora)
    {
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, GRUPO, "
                                    "CODIGO_FABRICANTE, FORNECEDOR, ID_NCM, CFOP_DENTRO_ESTADO, CFOP_FORA_ESTADO) "
                                    "VALUES (:C, :E, :R, :D, :P, :G, :F, :FO, :N, :CD, :CF)"),
                     {{QStringLiteral("C"), codigo},
                      {QStringLiteral("E"), empresa},
                      {QStringLiteral("R"), ref},
                      {QStringLiteral("D"), QString::fromUtf8(descricao)},
                      {QStringLiteral("P"), m(preco)},
                      {QStringLiteral("G"), grupo},
                      {QStringLiteral("F"), fabricante},
                      {QStringLiteral("FO"), fornecedor},
                      {QStringLiteral("N"), ncm},
                      {QStringLiteral("CD"), cfopDentro},
                      {QStringLiteral("CF"), cfopFora}});
    }
    // Reads through conn, so a number drawn in a transaction that was rolled back does not appear.
    int sequencia(int empresa)
    {
        return conn
            .scalar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                    {{QStringLiteral("E"), empresa}})
            .toInt();
    }
    // Compares the start of the line, because the rest is the database's own text. The colon after
    // the routine matters: without it, a line of GetProdutoCampoInteiro would also count for
    // GetProdutoCampo.
    bool registrouErroSQL(const QString& rotina)
    {
        const QString prefixo = QStringLiteral("[ERRO] SQL_ERRO: Erro em %1: ").arg(rotina);
        for (const QString& e : zorv::test::messageFileEntries())
            if (e.startsWith(prefixo)) return true;
        return false;
    }

    // Held by pointer so that TearDown can destroy it before the base class runs its own TearDown.
    std::unique_ptr<ProgramaNoBanco> programa;
    zorv::ui::ModalScript telas;
};

} // namespace

// ---- query routines ------------------------------------------------------------------------

TEST_F(ConsultasTest, QueryRoutinesAndTheSqlErrorText)
{
    auto q = TUtilitarios::QueryCriar();
    q->setSql(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES"));
    q->open();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(0).toInt(), 5);
    // Frees the query and sets the caller's variable to null, which is why a second call with the
    // same variable does nothing.
    TUtilitarios::QueryLiberar(q);
    EXPECT_EQ(q, nullptr);
    TUtilitarios::QueryLiberar(q); // nothing to free

    zorv::db::Dataset clientes(&programa->dm.DBConexao);
    clientes.setSql(QStringLiteral("SELECT * FROM CAD_CLIENTES"));
    zorv::db::Dataset quebrada(&programa->dm.DBConexao);
    quebrada.setSql(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
    // Neither the failing query nor the null entry raises an error or undoes the one that opened.
    TUtilitarios::AbrirQueries({&clientes, &quebrada, nullptr});
    EXPECT_TRUE(clientes.isActive());
    EXPECT_FALSE(quebrada.isActive());
    EXPECT_EQ(clientes.recordCount(), 5);
    // Inserted through the other connection; the open dataset gets to six rows by the refresh
    // below.
    exec("INSERT INTO CAD_CLIENTES (CODIGO, NOME) VALUES (20, 'NOVO')");
    // The broken query now stands first, which shows that a failure does not keep the ones after
    // it from being refreshed.
    TUtilitarios::AtualizarQueries({&quebrada, &clientes});
    EXPECT_EQ(clientes.recordCount(), 6);
    EXPECT_FALSE(quebrada.isActive());
    // Closing accepts a dataset that is not open.
    TUtilitarios::FecharQueries({&clientes, &quebrada});
    EXPECT_FALSE(clientes.isActive());

    // The returned text is "Erro em ", the routine, a colon and the message; the same text also
    // goes to the message file under SQL_ERRO.
    const zorv::DatabaseError erro(QStringLiteral("tabela trancada"));
    EXPECT_EQ(TUtilitarios::TratarErroSQL(QStringLiteral("SQLInserirVenda"), erro),
              QStringLiteral("Erro em SQLInserirVenda: tabela trancada"));
    EXPECT_TRUE(
        zorv::test::messageFileEntries().contains(QStringLiteral("[ERRO] SQL_ERRO: Erro em SQLInserirVenda: tabela trancada")));

    // Without a connection module QueryCriar throws rather than returning null. The pointer is
    // restored for whatever still runs in this test and its TearDown.
    dmConexao = nullptr;
    EXPECT_THROW(TUtilitarios::QueryCriar(), zorv::InvalidOperation);
    dmConexao = &programa->dm;
}

// ---- numbering -----------------------------------------------------------------------------

TEST_F(ConsultasTest, NfceNumberIsDrawnByOneStatement)
{
    // The stored 41 is raised by one, and the new value is both returned and left in the row.
    EXPECT_EQ(TUtilitarios::GetNumeroNFCe(1), 42);
    EXPECT_EQ(sequencia(1), 42);
    EXPECT_EQ(TUtilitarios::GetNumeroNFCe(1), 43);
    // A draw for company 1 leaves the counter of company 2 alone.
    EXPECT_EQ(sequencia(2), 900);

    // Inside the caller's transaction the number goes with it: a rollback gives it back.
    programa->dm.DBConexao.startTransaction();
    // The draw must not commit on its own: 44 would then stay in the row after the rollback and
    // the last draw below would give 45.
    EXPECT_EQ(TUtilitarios::GetNumeroNFCe(1), 44);
    programa->dm.DBConexao.rollback();
    EXPECT_EQ(sequencia(1), 43);
    EXPECT_EQ(TUtilitarios::GetNumeroNFCe(1), 44);
}

TEST_F(ConsultasTest, NfceNumberFailures)
{
    QElapsedTimer t;
    t.start();
    try {
        // There is no company 7, so the five attempts fail alike and the final message wraps the
        // cause. The try block is used because the exact message is checked, not just the type.
        TUtilitarios::GetNumeroNFCe(7);
        ADD_FAILURE() << "no error";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao obter número NFCe após 5 tentativas: "
                                              "Empresa ID 7 não encontrada na tabela CONFIG_EMPRESAS"));
    }
    EXPECT_GE(t.elapsed(), 4 * 200); // four pauses of 200 to 699 ms
    // The longest pauses come to 2800 ms; the other 2000 ms leave room for the attempts
    // themselves.
    EXPECT_LT(t.elapsed(), 4 * 700 + 2000);

    // The draw gives -1 + 1 = 0, which is refused as a number. Unlike the missing company, this
    // error is raised at once.
    exec("UPDATE CONFIG_EMPRESAS SET NFCE_SEQUENCIA = -1 WHERE EMPRESA = 1");
    t.restart();
    try {
        TUtilitarios::GetNumeroNFCe(1);
        ADD_FAILURE() << "no error";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Número NFCe inválido gerado"));
    }
    // No further attempt: a second draw would have given the valid number 1, and the pauses
    // between attempts add up to 800 ms at least (the bound leaves room for a loaded machine).
    EXPECT_LT(t.elapsed(), 4 * 200);
    EXPECT_EQ(sequencia(1), 0); // the number drawn is used up
}

TEST_F(ConsultasTest, LastNsuIsStoredAndTheSessionKeepsItsTerminal)
{
    // The result is empty on success too, so the stored row has to be read to know that it worked.
    EXPECT_EQ(TUtilitarios::GetNumeroultNSU(QStringLiteral("000000000012345")), QString());
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NFE_ULTNSU FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toString(),
              QStringLiteral("000000000012345"));
    // COALESCE makes NULL and an empty string equal here; what counts is that the other company
    // did not receive the number.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COALESCE(NFE_ULTNSU, '') FROM CONFIG_EMPRESAS WHERE EMPRESA = 2")).toString(),
              QString());
    // The session's copy of the company follows the stored value, and refreshing it must not drop
    // the chosen terminal.
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().NFE_ULTNSU, QStringLiteral("000000000012345"));
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().NOME, QStringLiteral("CAIXA01"));

    // A failure is logged and swallowed.
    dmConexao = nullptr;
    // Same return value as the success above; the line in the message file is what tells them
    // apart.
    EXPECT_EQ(TUtilitarios::GetNumeroultNSU(QStringLiteral("1")), QString());
    dmConexao = &programa->dm;
    EXPECT_TRUE(registrouErroSQL(QStringLiteral("GetNumeroultNSU")));
}

// Needs no database, so it stands outside the fixture. The batch is the local time as digits: 5
// March 2024, 14:07 gives 2403051407. With a two-digit year of 22 or more that exceeds 2147483647,
// so the result has to be 64 bits wide.
TEST(TUtilitariosLotes, BatchNumbersFromTheClock)
{
    // The clock is read before and after the call because the minute may change in between; either
    // reading is accepted.
    const QString antes = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmm"));
    const qint64 lote = TUtilitarios::GetLoteInteger();
    const QString depois = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmm"));
    EXPECT_GT(lote, qint64(2147483647)); // past the 32-bit range, which the old routine turned into 1
    EXPECT_TRUE(lote == antes.toLongLong() || lote == depois.toLongLong()) << lote;

    // Here the year has four digits. The remaining ten are checked for their form, not their
    // value.
    const QString nfe = TUtilitarios::GerarLoteNFe();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(nfe).hasMatch()) << nfe.toStdString();
    EXPECT_TRUE(nfe.startsWith(QString::number(QDate::currentDate().year())));
}

// ---- look-ups ------------------------------------------------------------------------------

// The sale price of a reference is found in any company (a price table may list a reference of
// another company), the running company's product first, then the lowest company's.
TEST_F(ConsultasTest, ReferencePriceIsFoundInAnyCompanyTheRunningOnesFirst)
{
    // Company 2 gets its own 99 for "ABC", while company 1 gets 77 for "SOFILIAL", which only
    // company 2 has. Company 3 has no products, so "ABC" falls to the lowest company, at 25,9. An
    // unknown reference gives 0.
    const struct {
        int empresa;
        const char* referencia;
        const char* preco;
    } casos[] = {{1, "ABC", "25,9"},      {2, "ABC", "99"},   {1, "SOFILIAL", "77"},
                 {1, " sofilial ", "77"}, {3, "ABC", "25,9"}, {1, "XYZ", "0"}};
    for (const auto& c : casos) {
        // Only the company number is filled in, and TConsultas is built directly on conn, so the
        // company varies without touching the session.
        TDadosEmpresa e;
        e.EMPRESA = c.empresa;
        EXPECT_EQ(TConsultas(conn, e).RetornaReferenciaPrecoVenda(QString::fromLatin1(c.referencia)), m(c.preco))
            << c.empresa << " " << c.referencia;
    }
}

// A product of another company, or another product that shares a number with the argument,
// never answers for the one asked.
TEST_F(ConsultasTest, ProductLookUpsStayInTheCompanyAndOnTheRightRow)
{
    struct Case {
        const char* name;
        QString got;
        const char* expected;
    };
    // The look-ups run while this table is being built, all for active company 1; the loop below
    // just compares. A number is tried as a reference first and as a code after that.
    const Case cases[] = {
        {"by reference, trimmed and upper case", TUtilitarios::fncReferenciaNome(QStringLiteral(" abc ")), "ARROZ 5KG"},
        {"reference of another company", TUtilitarios::fncReferenciaNome(QStringLiteral("SOFILIAL")), ""},
        {"field by reference", TUtilitarios::GetProdutoCampo(QStringLiteral("abc"), QStringLiteral("DESCRICAO")), "ARROZ 5KG"},
        {"field by code when no reference", TUtilitarios::GetProdutoCampo(QStringLiteral("123"), QStringLiteral("DESCRICAO")),
         "ARROZ 5KG"},
        {"code of another company", TUtilitarios::GetProdutoCampo(QStringLiteral("300"), QStringLiteral("DESCRICAO")), ""},
        // "125" is the reference of product 130 (no description) and the code of FEIJAO.
        {"empty field falls back to the same product",
         TUtilitarios::GetProdutoCampo(QStringLiteral("125"), QStringLiteral("DESCRICAO")), ""},
        {"unknown product", TUtilitarios::GetProdutoCampo(QStringLiteral("XYZ"), QStringLiteral("DESCRICAO")), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected)) << c.name;

    EXPECT_TRUE(TUtilitarios::ValidaReferencia(QStringLiteral("abc")));
    EXPECT_FALSE(TUtilitarios::ValidaReferencia(QStringLiteral("SOFILIAL")));
    // Unlike ValidaReferencia, which refuses "SOFILIAL" above, the sale price look-up crosses
    // companies.
    EXPECT_EQ(TUtilitarios::RetornaReferenciaPrecoVenda(QStringLiteral("ABC")), m("25,9"));
    EXPECT_EQ(TUtilitarios::RetornaReferenciaPrecoVenda(QStringLiteral("SOFILIAL")), m("77")); // any company's
    EXPECT_EQ(TUtilitarios::GetIDProduto(QStringLiteral("ABC")), 123);
    EXPECT_EQ(TUtilitarios::GetIDProduto(QStringLiteral(" ABC")), 0); // as typed, untrimmed
    EXPECT_EQ(TUtilitarios::GetIDProduto(QStringLiteral("SOFILIAL")), 0);
    // "7" is the reference of SAL (group 0) and the code of ACUCAR (group 9): the fallback reads
    // SAL again, never ACUCAR.
    EXPECT_EQ(TUtilitarios::GetProdutoCampoInteiro(QStringLiteral("7"), QStringLiteral("GRUPO")), 0);
    // No product has the reference "123", so the code is used and gives the group of ARROZ.
    EXPECT_EQ(TUtilitarios::GetProdutoCampoInteiro(QStringLiteral("123"), QStringLiteral("GRUPO")), 3);
    // The money variant falls back only when no row was found.
    EXPECT_EQ(TUtilitarios::GetProdutoCampoValor(QStringLiteral("125"), QStringLiteral("PRC_VENDA")), Money());
    // Found by code, as no reference matches. For "125" above a row was found, product 130, so its
    // price of 0 stands and FEIJAO's 8,5 is not used.
    EXPECT_EQ(TUtilitarios::GetProdutoCampoValor(QStringLiteral("123"), QStringLiteral("PRC_VENDA")), m("25,9"));
    EXPECT_EQ(TUtilitarios::GetProdutoCampoValor(QStringLiteral("300"), QStringLiteral("PRC_VENDA")), Money());

    // True means the product's NCM is missing from CAD_NCM. False also comes back for a product
    // the company does not have, as with "SOFILIAL", so it does not prove that the NCM is
    // registered.
    EXPECT_FALSE(TUtilitarios::ChecarNCMProduto(QStringLiteral("ABC")));
    EXPECT_TRUE(TUtilitarios::ChecarNCMProduto(QStringLiteral("FEIJAO")));
    EXPECT_FALSE(TUtilitarios::ChecarNCMProduto(QStringLiteral("SOFILIAL")));

    // The reference is trimmed and raised to upper case here as well. Table 4 does not exist.
    EXPECT_TRUE(TUtilitarios::ValidaReferenciaTabela(3, QStringLiteral(" abc")));
    EXPECT_FALSE(TUtilitarios::ValidaReferenciaTabela(4, QStringLiteral("ABC")));
    EXPECT_EQ(TUtilitarios::RetornaReferenciaPrecoTabela(3, QStringLiteral("abc")), m("19,99"));

    // The same calls follow the session: after the switch "ABC" is product 200, and product 123 of
    // company 1 is no longer found.
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(2));
    EXPECT_EQ(TUtilitarios::fncReferenciaNome(QStringLiteral("ABC")), QStringLiteral("PRODUTO DA FILIAL"));
    EXPECT_EQ(TUtilitarios::GetProdutoCampo(QStringLiteral("123"), QStringLiteral("DESCRICAO")), QString());
}

TEST_F(ConsultasTest, LookUpErrorsAreLoggedAndGiveTheNeutralValue)
{
    // The column does not exist, so the statement fails; the caller sees just an empty text, and
    // the cause is in the message file.
    EXPECT_EQ(TUtilitarios::GetProdutoCampo(QStringLiteral("ABC"), QStringLiteral("COLUNA_QUE_NAO_EXISTE")), QString());
    EXPECT_TRUE(registrouErroSQL(QStringLiteral("GetProdutoCampo")));
    EXPECT_EQ(TUtilitarios::GetProdutoCampoInteiro(QStringLiteral("ABC"), QStringLiteral("DESCRICAO")), 0); // text, not a number
    EXPECT_TRUE(registrouErroSQL(QStringLiteral("GetProdutoCampoInteiro")));
    // A column "name" that is SQL reaches no statement text.
    EXPECT_EQ(TUtilitarios::GetClienteCampo(10, QStringLiteral("NOME FROM CAD_CLIENTES; DELETE FROM CAD_CLIENTES --")),
              QString());
    EXPECT_TRUE(registrouErroSQL(QStringLiteral("GetClienteCampo")));
    // The five customers are still there, so the DELETE inside the column name was not run.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES")).toInt(), 5);

    // With no connection each routine gives its own neutral value. For GetChecarMesmaUF that is
    // true, although customer 12 gives false when the database answers, so here true can also mean
    // "could not be checked". GetCFOP gives 0 where customer 10 would have 5405.
    dmConexao = nullptr;
    EXPECT_FALSE(TUtilitarios::ChecarCreditoCliente(13));
    EXPECT_TRUE(TUtilitarios::GetChecarMesmaUF(12));
    EXPECT_EQ(TUtilitarios::GetCFOP(10), 0);
    EXPECT_EQ(TUtilitarios::GetTipoPagamento(1), QString());
    dmConexao = &programa->dm;
}

TEST_F(ConsultasTest, TaxTableLookUpsRaiseTheirErrors)
{
    EXPECT_EQ(TUtilitarios::GetCSTIBSCBSCampo(1, QStringLiteral("CST_CODIGO")), QStringLiteral("000"));
    EXPECT_EQ(TUtilitarios::GetCSTIBSCBSCampo(2, QStringLiteral("CST_CODIGO")), QString()); // inactive
    EXPECT_EQ(TUtilitarios::GetCSTIBSCBSCampoValor(1, QStringLiteral("PRED_IBS")), m("12,5"));
    // The caller passes the NCM code, although the rate row is linked by the ID that SetUp read
    // back.
    EXPECT_EQ(TUtilitarios::GetAliquotaNCM(QStringLiteral("10063021"), QStringLiteral("ALIQUOTA_CBS")), m("0,9"));
    EXPECT_EQ(TUtilitarios::GetAliquotaNCM(QStringLiteral("99999999"), QStringLiteral("ALIQUOTA_CBS")), Money());
    // These look-ups let the error through, unlike the product and customer ones, so a caller has
    // to be ready to catch it.
    EXPECT_THROW(TUtilitarios::GetCSTIBSCBSCampo(1, QStringLiteral("NAO_EXISTE")), zorv::Exception);
    EXPECT_THROW(TUtilitarios::GetAliquotaNCM(QStringLiteral("10063021"), QStringLiteral("NAO_EXISTE")), zorv::Exception);

    // Without an id or an NCM no query runs: no connection is needed.
    dmConexao = nullptr;
    EXPECT_EQ(TUtilitarios::GetCSTIBSCBSCampo(0, QStringLiteral("CST_CODIGO")), QString());
    EXPECT_EQ(TUtilitarios::GetCSTIBSCBSCampoValor(-1, QStringLiteral("PRED_IBS")), Money());
    EXPECT_EQ(TUtilitarios::GetAliquotaNCM(QStringLiteral("   "), QStringLiteral("ALIQUOTA_CBS")), Money());
    // The counterpart of the three calls above: with a usable id the connection is needed, and its
    // absence is raised.
    EXPECT_THROW(TUtilitarios::GetCSTIBSCBSCampo(1, QStringLiteral("CST_CODIGO")), zorv::InvalidOperation);
    dmConexao = &programa->dm;
}

TEST_F(ConsultasTest, CustomersCfopAndRegisters)
{
    // The column name is accepted in lower case, and the blanks around the stored name are
    // removed.
    EXPECT_EQ(TUtilitarios::GetClienteCampo(10, QStringLiteral("nome")), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(TUtilitarios::GetClienteCampo(999, QStringLiteral("NOME")), QString());
    EXPECT_EQ(TUtilitarios::GetTransportadoraCampo(1, QStringLiteral("NOME")), QStringLiteral("TRANSPORTES RAPIDO"));

    struct Credito {
        int cliente;
        bool bloqueado;
    };
    // 'S' and 'SIM' block a customer; 'NAO', an empty value and an unknown customer do not.
    for (const Credito c : {Credito{10, true}, {11, true}, {12, false}, {13, false}, {999, false}})
        EXPECT_EQ(TUtilitarios::ChecarCreditoCliente(c.cliente), c.bloqueado) << c.cliente;

    struct Cfop {
        const char* name;
        int got;
        int expected;
    };
    // The customer's own CFOP comes first. Without one the states are compared: customer 11 in SP
    // gets the company's 5102, and customer 12 with 'sp' gets 6102. GetCFOPProduto chooses in the
    // same way between the product's 5101 and 6101. With no customer, or a product of another
    // company, the result is 0.
    const Cfop cfops[] = {
        {"customer's own CFOP, whatever its state", TUtilitarios::GetCFOP(10), 5405},
        {"same state", TUtilitarios::GetCFOP(11), 5102},
        {"'sp' is another state than 'SP'", TUtilitarios::GetCFOP(12), 6102},
        {"no customer", TUtilitarios::GetCFOP(999), 0},
        {"customer's CFOP", TUtilitarios::GetCFOPCliente(10), 5405},
        {"product within the state", TUtilitarios::GetCFOPProduto(11, 123), 5101},
        {"product outside the state", TUtilitarios::GetCFOPProduto(13, 123), 6101},
        {"product, no customer", TUtilitarios::GetCFOPProduto(999, 123), 0},
        {"product of another company", TUtilitarios::GetCFOPProduto(11, 200), 0},
    };
    for (const Cfop& c : cfops) EXPECT_EQ(c.got, c.expected) << c.name;

    // No customer and an unknown customer count as being in the same state. For a known one the
    // comparison is case sensitive, as in GetCFOP.
    EXPECT_TRUE(TUtilitarios::GetChecarMesmaUF(0));
    EXPECT_TRUE(TUtilitarios::GetChecarMesmaUF(999));
    EXPECT_TRUE(TUtilitarios::GetChecarMesmaUF(11));
    EXPECT_FALSE(TUtilitarios::GetChecarMesmaUF(12));

    EXPECT_EQ(TUtilitarios::GetCFOPDescricao(5102), QString(60, QLatin1Char('V')));
    EXPECT_EQ(TUtilitarios::GetCFOPDetalhe(5102), QStringLiteral("VENDA DE MERCADORIA"));
    EXPECT_EQ(TUtilitarios::GetCFOPDescricao(1), QString());
    EXPECT_EQ(TUtilitarios::GetCNPJContador(1), QStringLiteral("98.765.432/0001-10"));
    // Stored as 'fpDinheiro' but returned in upper case, so callers must compare with the upper
    // case form.
    EXPECT_EQ(TUtilitarios::GetTipoPagamento(1), QStringLiteral("FPDINHEIRO"));
    EXPECT_EQ(TUtilitarios::GetTipoPagamento(2), QString());

    // The supplier's document, not the customer's with the same code.
    EXPECT_EQ(TUtilitarios::GetCNPJFabricante(QStringLiteral("123")), QStringLiteral("12345678000195"));
    // This product has supplier 0, hence no document. For product 123 the punctuation was stripped
    // from the supplier's number, whereas GetCNPJContador returns it as stored.
    EXPECT_EQ(TUtilitarios::GetCNPJFabricante(QStringLiteral("125")), QString());
    EXPECT_EQ(TUtilitarios::GetCNPJFabricante(QStringLiteral("200")), QString()); // another company's product
    EXPECT_EQ(TUtilitarios::GetCNPJFabricante(QStringLiteral(" ")), QString());
}

TEST_F(ConsultasTest, FiscalValuesOfTheLatestPurchase)
{
    exec("INSERT INTO COMPRAS (CODIGO, EMPRESA) VALUES (1, 1)");
    exec("INSERT INTO COMPRAS (CODIGO, EMPRESA) VALUES (2, 1)");
    exec("INSERT INTO COMPRAS (CODIGO, EMPRESA) VALUES (9, 2)");
    // Adds one purchase line. Percentages and the remaining amounts are fixed in the SQL: VICMSST
    // is 6, VBCSTRET 8, VICMSSTRET 2, VICMSSUBSTITUTO 1, VBCEFET 20 and VICMSEFET 3. The expected
    // values below are derived from these and the quantity.
    auto item = [&](int compra, int produto, const char* codigo, const char* data, const char* qtde, const char* icmsValor,
                    const char* vbcst) {
        conn.execute(QStringLiteral("INSERT INTO COMPRAS_ITENS (CODIGO, IDPRODUTO, PRODUTO, DESCRICAO, DATAENTRADA, QUANTIDADE, "
                                    "ICMS, ICMS_VALOR, PREDBCST, VBCST, PICMSST, VICMSST, PST, VBCSTRET, VICMSSTRET, "
                                    "VICMSSUBSTITUTO, PREDBCEFET, VBCEFET, PICMSEFET, VICMSEFET) "
                                    "VALUES (:C, :P, :F, 'ITEM', :D, :Q, 18, :IV, 10, :B, 12, 6, 4, 8, 2, 1, 5, 20, 17, 3)"),
                     {{QStringLiteral("C"), compra},
                      {QStringLiteral("P"), produto},
                      {QStringLiteral("F"), codigo},
                      {QStringLiteral("D"), QDate::fromString(QString::fromLatin1(data), Qt::ISODate)},
                      {QStringLiteral("Q"), m(qtde)},
                      {QStringLiteral("IV"), m(icmsValor)},
                      {QStringLiteral("B"), m(vbcst)}});
    };
    // Two purchases of one product with different dates and amounts; the later one, purchase 2,
    // must be chosen.
    item(1, 123, "FAB-1", "2024-01-10", "2", "3", "10");
    item(2, 123, "FAB-1", "2024-03-05", "4", "7,2", "40");
    item(9, 200, "FAB-1", "2024-06-01", "1", "99", "999"); // the other company's, later
    // A quantity of zero, for the case where there is nothing to divide by.
    item(1, 125, "FAB-0", "2024-02-01", "0", "5", "50");

    const auto f = TUtilitarios::GetCompraItemFiscal(QStringLiteral("123"));
    ASSERT_NE(f, nullptr);
    // ID is the number of the purchase, not of the product.
    EXPECT_EQ(f->ID, 2);
    EXPECT_EQ(f->CodFabricante, QStringLiteral("FAB-1"));
    EXPECT_EQ(f->Descricao, QStringLiteral("ITEM"));
    EXPECT_EQ(f->QTDE, Money(4));
    struct Valor {
        const char* name;
        Money got;
        const char* expected;
    };
    // Amounts are those of the line divided by its quantity of 4: VICMS is 7,2 / 4 = 1,8, VBCST 40
    // / 4 = 10 and VICMSSubstituto 1 / 4 = 0,25. Percentages, such as PICMS and PREDBCST, stay as
    // they are.
    const Valor valores[] = {
        {"PICMS", f->PICMS, "18"},
        {"VICMS", f->VICMS, "1,8"},
        {"PREDBCST", f->PREDBCST, "10"},
        {"VBCST", f->VBCST, "10"},
        {"PICMSST", f->PICMSST, "12"},
        {"VICMSST", f->VICMSST, "1,5"},
        {"PST", f->PST, "4"},
        {"VBCSTRet", f->VBCSTRet, "2"},
        {"VICMSSTRet", f->VICMSSTRet, "0,5"},
        {"VICMSSubstituto", f->VICMSSubstituto, "0,25"},
        {"PREDBCEfet", f->PREDBCEfet, "5"},
        {"VBCEfet", f->VBCEfet, "5"},
        {"PICMSEfet", f->PICMSEfet, "17"},
        {"VICMSEfet", f->VICMSEfet, "0,75"},
    };
    for (const Valor& v : valores) EXPECT_EQ(v.got, m(v.expected)) << v.name;

    // With quantity 0 the percentage is kept and the amounts become 0, although the line holds 5
    // and 50.
    const auto zero = TUtilitarios::GetItemFiscal(QStringLiteral("125"));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->PICMS, Money(18));
    EXPECT_EQ(zero->VBCST, Money());
    EXPECT_EQ(zero->VICMS, Money());

    // A line linked to the product by its id, bought in boxes of 12 units: the values per unit
    // sold (the line's totals over 2 x 12), whatever the maker code.
    conn.execute(QStringLiteral("UPDATE COMPRAS_ITENS SET QTDE_FRACIONADO = 12, IDPRODUTO = 130, PRODUTO = 'OUTRO' "
                                "WHERE IDPRODUTO = 123 AND QUANTIDADE = 2"));
    // The line moved here is purchase 1 with quantity 2. Product 130 has no maker code and the
    // line says 'OUTRO', so the id alone can link them.
    const auto fracao = TUtilitarios::GetCompraItemFiscal(QStringLiteral("130"));
    ASSERT_NE(fracao, nullptr);
    // Stays at the two boxes bought; the 24 units serve only as the divisor. The 0,4167 below
    // shows the result rounded to four decimals.
    EXPECT_EQ(fracao->QTDE, Money(2));
    EXPECT_EQ(fracao->VICMS, m("0,125")); // 3,00 / 24
    EXPECT_EQ(fracao->VBCST, m("0,4167")); // 10,00 / 24
    EXPECT_EQ(fracao->PICMS, Money(18));
    // Without its linked line, product 130 has neither an id nor a maker code to be found by, as
    // the next check needs.
    conn.execute(QStringLiteral("DELETE FROM COMPRAS_ITENS WHERE IDPRODUTO = 130"));

    EXPECT_EQ(TUtilitarios::GetCompraItemFiscal(QStringLiteral("130")), nullptr); // no maker code
    EXPECT_EQ(TUtilitarios::GetCompraItemFiscal(QStringLiteral("200")), nullptr); // another company's product
    EXPECT_EQ(TUtilitarios::GetCompraItemFiscal(QStringLiteral("7")), nullptr); // no purchase
    EXPECT_EQ(TUtilitarios::GetCompraItemFiscal(QStringLiteral("  ")), nullptr);
    // "ABC" is a reference, and this look-up takes the product's code: the purchase of product 123
    // is not found through it.
    EXPECT_EQ(TUtilitarios::GetCompraItemFiscal(QStringLiteral("ABC")), nullptr);
}

// ---- the numbering across processes, on the Firebird server ----------------------------------

TEST(NumeracaoNFCeServidor, QuatroProcessosNaoRepetemNumero)
{
    ZORV_REQUIRE_SERVER(params);
    {
        // The row is written and this connection closed before a child process starts. The
        // sequence begins at 1000, so the first number drawn is 1001.
        zorv::db::Connection c;
        c.open(params);
        c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NFCE_SEQUENCIA) VALUES (1, 'LOJA', 1000)"));
        c.close();
    }
    constexpr int kProcessos = 4;
    constexpr int kNumeros = 500;
    const QString pasta = zorv::test::makeTempDir(QStringLiteral("nfce"));
    // Keeps the children alive until they are waited for: destroying a QProcess kills a process
    // that is still running.
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < kProcessos; ++i) {
        auto p = std::make_unique<QProcess>();
        // Begins with the parent's environment so that the child finds its libraries, then adds
        // the settings that DISABLED_ProcessoFilho reads.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORV_NFCE_HOST"), params.host);
        env.insert(QStringLiteral("ZORV_NFCE_PORTA"), QString::number(params.port));
        env.insert(QStringLiteral("ZORV_NFCE_BANCO"), params.database);
        env.insert(QStringLiteral("ZORV_NFCE_SENHA"), params.password);
        env.insert(QStringLiteral("ZORV_NFCE_QTD"), QString::number(kNumeros));
        // One file per child, 0.txt to 3.txt, so their output cannot mix.
        env.insert(QStringLiteral("ZORV_NFCE_SAIDA"), pasta + QStringLiteral("/%1.txt").arg(i));
        p->setProcessEnvironment(env);
        // Lets readAll below return the child's error output together with its normal output.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again, limited to the child's test. That test carries the
        // DISABLED_ prefix to stay out of normal runs, so the second option is needed to run it.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=NumeracaoNFCeServidor.DISABLED_ProcessoFilho"),
                  QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(p->waitForStarted(10000));
        filhos.push_back(std::move(p));
    }
    // Waiting begins after all four have been started, so that they draw at the same time. A
    // failed check in a child gives a nonzero exit code and is noticed here.
    for (auto& p : filhos) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << p->readAll().toStdString();
    }

    // The set drops repeated numbers while total counts every line: one number drawn twice would
    // give 2000 lines but 1999 entries.
    std::set<int> numeros;
    int total = 0;
    for (int i = 0; i < kProcessos; ++i) {
        QFile f(pasta + QStringLiteral("/%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        const QList<QByteArray> linhas = f.readAll().split('\n');
        for (const QByteArray& l : linhas) {
            // Each number ends with a line break, so the split leaves an empty last piece.
            if (l.isEmpty()) continue;
            numeros.insert(l.toInt());
            ++total;
        }
    }
    EXPECT_EQ(total, kProcessos * kNumeros);
    EXPECT_EQ(numeros.size(), size_t(kProcessos * kNumeros));
    EXPECT_EQ(*numeros.begin(), 1001);
    // Together with the count, the two ends prove that there are no gaps: 2000 different numbers
    // from 1001 to 3000 must be all of them.
    EXPECT_EQ(*numeros.rbegin(), 1000 + kProcessos * kNumeros);

    zorv::db::Connection c;
    c.open(params);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toInt(),
              1000 + kProcessos * kNumeros);
}

// One terminal of the test above: draws ZORV_NFCE_QTD numbers and writes them, one a line.
TEST(NumeracaoNFCeServidor, DISABLED_ProcessoFilho)
{
    zorv::db::ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = qEnvironmentVariable("ZORV_NFCE_HOST");
    p.port = qEnvironmentVariableIntValue("ZORV_NFCE_PORTA");
    p.database = qEnvironmentVariable("ZORV_NFCE_BANCO");
    p.password = qEnvironmentVariable("ZORV_NFCE_SENHA");
    // Stops a run by hand, without the parent's environment, and names the test that starts this
    // one.
    ASSERT_FALSE(p.database.isEmpty()) << "run by NumeracaoNFCeServidor.QuatroProcessosNaoRepetemNumero";
    const int quantidade = qEnvironmentVariableIntValue("ZORV_NFCE_QTD");
    QFile saida(qEnvironmentVariable("ZORV_NFCE_SAIDA"));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));

    // No company session is created: the draw receives the company as an argument and reaches the
    // database through dmConexao.
    TdmConexao dm;
    dm.DBConexao.open(p);
    dmConexao = &dm;
    // The numbers are gathered in memory and written after the loop, so the draws follow each
    // other without file access in between.
    QByteArray texto;
    try {
        for (int i = 0; i < quantidade; ++i) texto += QByteArray::number(TUtilitarios::GetNumeroNFCe(1)) + '\n';
    } catch (const zorv::Exception& e) {
        // A failed draw ends the loop. The numbers drawn so far are still written, and the parent
        // sees both the exit code and the short total.
        ADD_FAILURE() << e.message().toStdString();
    }
    saida.write(texto);
    // Cleared before dm is closed and destroyed at the end of the scope.
    dmConexao = nullptr;
    dm.DBConexao.close();
}
