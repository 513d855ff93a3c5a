// The company session and the terminal registration against a fresh database.
#include "foundation/TSessaoEmpresa.h"
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TTratamentoErros.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

namespace {

// Drives a company session over a seeded database, checks the text helpers of the company and
// terminal records, and registers the running computer as a terminal. The base fixture seeds two
// companies and three terminals through conn, and the sessions read them back into memory. The
// derived fixture opens a second connection in dm, publishes it and the session through globals,
// and empties the terminal table so that registration starts from nothing. A company has to be
// selected before a terminal is registered. Results are checked both in the session's copy and in
// the rows.
class SessaoEmpresaTest : public zorv::test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        DatabaseAtualTest::SetUp();
        TGerenciadorLog::DefinirConexao(&conn);
        // A session's load error in the error box, as the program installs it.
        TTratamentoErros::InstalarNasRegras();
        // The logo is given its length of 6 because it holds a zero byte; a plain C string would
        // end after four bytes. NFE_SEQUENCIA is written as NULL on purpose, since leaving the
        // column out would let a default apply.
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, DATA_ABERTURA, "
                           "EMAIL_SSLTSL, GERA_REFORMA_TRIBUTARIA, NFE_SERIE, END_ENDERECO, END_CIDADE, IMG_LOGO, NFE_SEQUENCIA) "
                           "VALUES (1, :R, 'LOJA', '12345678000195', :D, 'SIM', 'SIM', 1, 'RUA A', 'CURITIBA', :LOGO, NULL)"),
            {{"R", "MERCADO SÃO JOÃO LTDA"},
             {"D", QDateTime(QDate(2020, 5, 4), QTime(0, 0))},
             {"LOGO", QByteArray("\x89PNG\0\x01", 6)}});
        // Lower-case 'sim' checks that the flag is compared exactly. The trade name and CNPJ are
        // left out so that the company list has empty fields to show.
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, EMAIL_SSLTSL) VALUES (2, 'FILIAL', 'sim')"));
        // Inserted out of alphabetical order and in mixed case, so the tests can tell a sorted
        // list and a lookup that ignores case from plain insertion order and exact matching.
        terminal(QStringLiteral("caixa01"), 1, QStringLiteral("10.0.0.5"));
        terminal(QStringLiteral("BALCAO"), 1, QStringLiteral("10.0.0.6"));
        terminal(QStringLiteral("OUTRA"), 2, QStringLiteral("10.0.0.7"));
        conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET PDVTIPOFISCAL = NULL, EH_CAIXA = 'SIM' WHERE NOME = 'caixa01'"));
    }
    void TearDown() override
    {
        // Pending log entries are written while the connection is still there; the logger then
        // lets go of conn before the base class tears the database down.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        DatabaseAtualTest::TearDown();
    }
    // Names just three columns, so the others take the table's defaults, which the expected values
    // in the tests rely on.
    void terminal(const QString& nome, int empresa, const QString& ip)
    {
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES (:N, :E, :IP)"),
                     {{"N", nome}, {"E", empresa}, {"IP", ip}});
    }
    // Nothing is flushed here, so an expected row must already be in the table when the failing
    // call returns.
    int linhasLog(const QString& acao)
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_SISTEMA WHERE ACAO = :A"), {{"A", acao}}).toInt();
    }

    // Keeps the dialogs raised during a test, so that a test can read an error's text or assert
    // that none appeared.
    zorv::ui::ModalScript telas;
};

TEST_F(SessaoEmpresaTest, CarregaEmpresaETerminais)
{
    TSessaoEmpresa s(&conn);
    EXPECT_FALSE(s.EmpresaSelecionada());
    EXPECT_EQ(s.ObterResumoEmpresa(), QStringLiteral("Nenhuma empresa selecionada"));
    ASSERT_TRUE(s.DefinirEmpresaAtiva(1));
    const TDadosEmpresa& e = s.DadosEmpresa();
    EXPECT_TRUE(s.EmpresaSelecionada());
    EXPECT_EQ(e.EMPRESA, 1);
    EXPECT_EQ(e.RAZAO_SOCIAL, QStringLiteral("MERCADO SÃO JOÃO LTDA"));
    EXPECT_EQ(e.DATA_ABERTURA, QDateTime(QDate(2020, 5, 4), QTime(0, 0)));
    EXPECT_TRUE(e.EMAIL_SSLTSL);
    EXPECT_EQ(e.GERA_REFORMA_TRIBUTARIA, QStringLiteral("SIM"));
    // SetUp never sets this one, so the value comes from a default.
    EXPECT_EQ(e.GeradorDANFE, QStringLiteral("FORTESREPORT"));
    EXPECT_EQ(e.IMG_LOGO, QByteArray("\x89PNG\0\x01", 6));
    EXPECT_EQ(e.NFE_SEQUENCIA, 0); // NULL gives 0
    EXPECT_EQ(e.END_NOMEPAIS, QStringLiteral("BRASIL")); // the column's default
    EXPECT_EQ(e.EMAIL_SMTPHOST, QString());
    EXPECT_EQ(s.ObterResumoEmpresa(), QStringLiteral("Empresa: MERCADO SÃO JOÃO LTDA - CNPJ: 12.345.678/0001-95"));

    // OUTRA belongs to company 2 and must stay out. The size is asserted because the next lines
    // index the list.
    ASSERT_EQ(s.TerminaisDisponiveis().size(), 2u);
    EXPECT_EQ(s.TerminaisDisponiveis()[0].NOME, QStringLiteral("BALCAO"));
    // A reference into the session's own list: use it only before the company is selected again
    // below, which loads the terminals anew.
    const TDadosTerminal& caixa = s.TerminaisDisponiveis()[1];
    EXPECT_EQ(caixa.NOME, QStringLiteral("caixa01"));
    EXPECT_EQ(caixa.PDVTIPOFISCAL, QString()); // NULL loads empty, not "FISCAL"
    EXPECT_EQ(caixa.NFCE_DANFE, QStringLiteral("PDV"));
    EXPECT_EQ(s.ObterTerminaisCaixa().size(), 1u);
    EXPECT_EQ(s.ObterTerminalPorIP(QStringLiteral("10.0.0.6")).NOME, QStringLiteral("BALCAO"));
    // A name that is not found gives a blank record instead of an error, so callers have to test
    // EstaPreenchido.
    EXPECT_FALSE(s.ObterTerminalPorNome(QStringLiteral("NADA")).EstaPreenchido());

    // The lookup ignores case, but the session keeps the spelling stored in the row.
    ASSERT_TRUE(s.DefinirTerminalAtivo(QStringLiteral("CAIXA01")));
    EXPECT_EQ(s.TerminalAtual().NOME, QStringLiteral("caixa01"));
    EXPECT_EQ(s.ObterResumoTerminal(), QStringLiteral("Terminal: caixa01 - IP: 10.0.0.5 - Tipo: NORMAL"));

    // Reloading the company keeps the terminal, refreshed from its row.
    conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET IP = '10.0.0.9' WHERE NOME = 'caixa01'"));
    ASSERT_TRUE(s.DefinirEmpresaAtiva(1));
    EXPECT_EQ(s.TerminalAtual().IP, QStringLiteral("10.0.0.9"));

    ASSERT_TRUE(s.DefinirEmpresaAtiva(2));
    EXPECT_FALSE(s.DadosEmpresa().EMAIL_SSLTSL); // "sim" is not "SIM"
    EXPECT_EQ(s.TerminaisDisponiveis().size(), 1u);
    EXPECT_EQ(telas.shown().size(), 0u);

    s.LimparSessao();
    EXPECT_FALSE(s.EmpresaSelecionada());
    EXPECT_FALSE(s.TerminalSelecionado());
    EXPECT_TRUE(s.TerminaisDisponiveis().empty());
    EXPECT_EQ(s.TerminalAtual().PDVTIPOFISCAL, QStringLiteral("FISCAL")); // a cleared record
}

// Nothing is selected beforehand, so these checks show that a failed load leaves no partial data;
// they don't tell what happens to a company chosen earlier.
TEST_F(SessaoEmpresaTest, SelecaoQueFalhaNaoDeixaEmpresaPelaMetade)
{
    TSessaoEmpresa s(&conn);
    // DefinirEmpresaAtiva turns a failure into false, an error box and a log row, while
    // CarregarDadosEmpresa, called directly further down, lets the exception through.
    EXPECT_FALSE(s.DefinirEmpresaAtiva(99));
    EXPECT_FALSE(s.EmpresaSelecionada());
    ASSERT_EQ(telas.shown().size(), 1u);
    EXPECT_TRUE(telas.last().texts.join(u' ').contains(QStringLiteral("Empresa não encontrada!")))
        << telas.last().texts.join(u'|').toStdString();
    EXPECT_EQ(linhasLog(QStringLiteral("ERRO_DEFINIR_EMPRESA")), 1);

    // A database short of a column the record names fails as a whole and says which.
    conn.execute(QStringLiteral("ALTER TABLE CONFIG_EMPRESAS DROP GERA_REFORMA_TRIBUTARIA"));
    EXPECT_FALSE(s.DefinirEmpresaAtiva(1));
    EXPECT_FALSE(s.EmpresaSelecionada());
    // RAZAO_SOCIAL still exists in the table, so an empty value here proves that the readable
    // columns were not kept either.
    EXPECT_EQ(s.DadosEmpresa().RAZAO_SOCIAL, QString());
    EXPECT_TRUE(s.TerminaisDisponiveis().empty());
    EXPECT_TRUE(telas.last().texts.join(u' ').contains(QStringLiteral("GERA_REFORMA_TRIBUTARIA")));
    // Caught by hand instead of with EXPECT_THROW because the message has to name the missing
    // column.
    try {
        s.CarregarDadosEmpresa(1);
        ADD_FAILURE() << "no error";
    } catch (const zorv::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("GERA_REFORMA_TRIBUTARIA"))) << e.message().toStdString();
    }

    EXPECT_FALSE(s.DefinirTerminalAtivo(QStringLiteral("NADA")));
    EXPECT_FALSE(s.TerminalSelecionado());
    EXPECT_EQ(linhasLog(QStringLiteral("ERRO_DEFINIR_TERMINAL")), 1);
    // With no company selected there is nothing to reload for, and this call throws instead of
    // returning an empty list.
    EXPECT_THROW(s.RecarregarTerminais(), zorv::Exception);
}

TEST_F(SessaoEmpresaTest, ListaDeEmpresasSelecionaAUnica)
{
    TSessaoEmpresa s(&conn);
    ASSERT_TRUE(s.CarregarEmpresasDisponiveis());
    // Each entry is number, legal name, trade name and CNPJ joined by bars, with empty fields
    // kept. The order follows the legal name, so FILIAL (2) comes before MERCADO (1).
    EXPECT_EQ(s.EmpresasDisponiveis(),
              (QStringList{QStringLiteral("2|FILIAL||"), QStringLiteral("1|MERCADO SÃO JOÃO LTDA|LOJA|12345678000195")}));
    // With two companies the choice is left to the user; once one is deleted, loading the list
    // selects the remaining one by itself.
    EXPECT_FALSE(s.EmpresaSelecionada());
    conn.execute(QStringLiteral("DELETE FROM CONFIG_EMPRESAS WHERE EMPRESA = 2"));
    ASSERT_TRUE(s.CarregarEmpresasDisponiveis());
    EXPECT_EQ(s.DadosEmpresa().EMPRESA, 1);
}

TEST(DadosEmpresa, FormatosEPadroes)
{
    // Punctuation and spaces are ignored when counting: 14 characters, letters included, are laid
    // out as 2.3.3/4-2, so 12ABC34501DE35 gives 12.ABC.345/01DE-35. Other lengths, such as 13
    // digits or the 11 of 123.456.789-09, come back exactly as typed.
    const struct {
        const char* cnpj;
        const char* formatado;
    } cnpjs[] = {
        {"12345678000195", "12.345.678/0001-95"},
        {"12.345.678/0001-95", "12.345.678/0001-95"},
        {"12 345 678 0001 95", "12.345.678/0001-95"},
        {"12ABC34501DE35", "12.ABC.345/01DE-35"},
        {"1234567800019", "1234567800019"},
        {"123.456.789-09", "123.456.789-09"},
        {"", ""},
    };
    TDadosEmpresa e;
    for (const auto& c : cnpjs) {
        e.CNPJ = QString::fromUtf8(c.cnpj);
        EXPECT_EQ(e.CNPJFormatado(), QString::fromUtf8(c.formatado)) << c.cnpj;
    }

    e.END_ENDERECO = QStringLiteral("RUA A");
    e.END_CIDADE = QStringLiteral("CURITIBA");
    // Empty parts take their separators with them: no comma without a number, no slash without a
    // state.
    EXPECT_EQ(e.EnderecoCompleto(), QStringLiteral("RUA A - CURITIBA"));
    e.END_NUMERO = QStringLiteral("10");
    e.END_COMPLEMENTO = QStringLiteral("SALA 2");
    e.END_BAIRRO = QStringLiteral("CENTRO");
    e.END_UF = QStringLiteral("PR");
    e.END_CEP = QStringLiteral("80000-000");
    EXPECT_EQ(e.EnderecoCompleto(), QStringLiteral("RUA A, 10 - SALA 2 - CENTRO - CURITIBA/PR - CEP: 80000-000"));

    e.Limpar();
    // Limpar restores working defaults, not zeros everywhere; code that tests for an empty record
    // should look at EMPRESA.
    EXPECT_EQ(e.EMPRESA, 0);
    EXPECT_EQ(e.REGIME_TRIB, 1);
    EXPECT_EQ(e.END_IDPAIS, 1058);
    EXPECT_EQ(e.NFE_TSL_TIPO, QStringLiteral("LT_TLSv1_2"));
    EXPECT_EQ(e.NFE_VERSAONFE, 400);
    EXPECT_EQ(e.GERA_REFORMA_TRIBUTARIA, QStringLiteral("NAO"));
    EXPECT_FALSE(e.EmailConfigurado());
    EXPECT_FALSE(e.NFeConfigurada());

    TDadosTerminal t;
    t.NOME = QStringLiteral("CAIXA01");
    t.IP = QStringLiteral("10.0.0.5");
    t.EH_CAIXA = QStringLiteral("SIM");
    // NORMAL, USB and 80mm were not assigned above: a newly built record already carries them.
    EXPECT_EQ(t.DescricaoCompleta(), QStringLiteral("CAIXA01 (10.0.0.5) - NORMAL [CAIXA]"));
    EXPECT_EQ(t.ConfiguracaoImpressao(), QStringLiteral("Impressora:   - Porta: USB - Bobina: 80mm"));
    EXPECT_FALSE(t.UsaBalanca());
    t.Limpar();
    EXPECT_FALSE(t.EstaPreenchido());
    EXPECT_EQ(t.DATA_SISTEMA.date(), QDate::currentDate());
    EXPECT_EQ(t.NFCE_QRCODE, 1);
}

// ---- terminal registration ----------------------------------------------------------------

class RegistroTerminalTest : public SessaoEmpresaTest {
protected:
    void SetUp() override
    {
        SessaoEmpresaTest::SetUp();
        // dm has its own connection to the same database, so conn sees only what dm has committed.
        dm.DBConexao.open(params);
        dmConexao = &dm;
        CriarSessaoEmpresa();
        nome = TdmConexao::Getcomputer();
        // Runs last, removing the seeded terminals so that the row counts concern this computer
        // alone.
        conn.execute(QStringLiteral("DELETE FROM CONFIG_TERMINAIS"));
    }
    void TearDown() override
    {
        // Undone in reverse: the session goes first, then the global pointer, then the connection,
        // and the base fixture last.
        LiberarSessaoEmpresa();
        dmConexao = nullptr;
        dm.DBConexao.close();
        SessaoEmpresaTest::TearDown();
    }
    int linhas(int empresa)
    {
        // Compares names without case, so a duplicate differing only in case would count as 2 and
        // fail the test.
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_TERMINAIS WHERE UPPER(NOME) = UPPER(:N) AND EMPRESA = :E"),
                    {{"N", nome}, {"E", empresa}})
            .toInt();
    }
    zorv::db::Value campo(const QString& col, int empresa)
    {
        // A column name can't be a bound parameter, so it is put into the SQL text; pass only
        // literals from the tests.
        return conn.scalar(
            QStringLiteral("SELECT %1 FROM CONFIG_TERMINAIS WHERE UPPER(NOME) = UPPER(:N) AND EMPRESA = :E").arg(col),
            {{"N", nome}, {"E", empresa}});
    }

    TdmConexao dm;
    QString nome;
};

TEST_F(RegistroTerminalTest, SemEmpresaSelecionadaRecusa)
{
    try {
        dm.InicializarTerminal();
        ADD_FAILURE() << "no error";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Empresa não selecionada. Selecione uma empresa antes de inicializar o terminal."));
    }
    // The refusal comes before the terminal name is set and before any row is written.
    EXPECT_TRUE(dm.NomeTerminal.isEmpty());
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_TERMINAIS")).toInt(), 0);
}

TEST_F(RegistroTerminalTest, RegistraUmaVezEAtualizaDepois)
{
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    ASSERT_NO_THROW(dm.InicializarTerminal());
    EXPECT_EQ(dm.NomeTerminal, nome);
    ASSERT_EQ(linhas(1), 1);
    const struct {
        const char* coluna;
        const char* valor;
    } novos[] = {{"IMPRIME", "NAO"}, {"USAGAVETA", "NAO"},     {"TIPOIMPRESSORA", "1"},    {"SERIE", "1"},
                 {"NVIAS", "1"},     {"VERSAO", "001"},        {"NUMERACAO_INICIAL", "1"}, {"MODELO", "BEMATECH"},
                 {"PORTA", "COM2"},  {"VELOCIDADE", "115200"}, {"EH_CAIXA", "SIM"}};
    // Reading every column as text lets one table cover both words and numbers.
    for (const auto& n : novos)
        EXPECT_EQ(campo(QString::fromLatin1(n.coluna), 1).toString(), QString::fromLatin1(n.valor)) << n.coluna;
    EXPECT_EQ(campo(QStringLiteral("IP"), 1).toString(), TdmConexao::EnderecoIPLocal());
    // DATA_SISTEMA holds the day alone, with the time at midnight.
    EXPECT_EQ(campo(QStringLiteral("DATA_SISTEMA"), 1).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().NOME, nome);
    EXPECT_TRUE(SessaoEmpresa->TerminalAtual().EhCaixa());

    // Again: the same row, with the address and time refreshed. A row whose name differs
    // only in case (typed in the terminal register) is the same terminal.
    const QDateTime antiga(QDate(2001, 1, 1), QTime(8, 0));
    // Plants an old address and date, so that the checks below can pass only if registration
    // rewrites them.
    conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET NOME = :L, IP = '0.0.0.0', DT_ULTIMA_ATUALIZACAO = :D"),
                 {{"L", nome.toLower()}, {"D", antiga}});
    ASSERT_NO_THROW(dm.InicializarTerminal());
    EXPECT_EQ(linhas(1), 1);
    EXPECT_EQ(campo(QStringLiteral("IP"), 1).toString(), TdmConexao::EnderecoIPLocal());
    EXPECT_GT(campo(QStringLiteral("DT_ULTIMA_ATUALIZACAO"), 1).toDateTime(), antiga);
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().IP, TdmConexao::EnderecoIPLocal());
    // Only the session's name is upper-cased, so this also relies on Getcomputer returning upper
    // case.
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().NOME.toUpper(), nome);

    // The same computer in another company gets a row of its own.
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(2));
    ASSERT_NO_THROW(dm.InicializarTerminal());
    EXPECT_EQ(linhas(1), 1);
    EXPECT_EQ(linhas(2), 1);
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().EMPRESA, 2);
    EXPECT_EQ(telas.shown().size(), 0u);
}

TEST_F(RegistroTerminalTest, NaoConfirmaATransacaoDeQuemChamou)
{
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    // The caller's transaction is open on the very connection that registration uses. Had
    // InicializarTerminal committed, the rollback would come too late and conn would read
    // ALTERADA.
    dm.DBConexao.startTransaction();
    dm.DBConexao.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NOME_FANTASIA = 'ALTERADA' WHERE EMPRESA = 1"));
    ASSERT_NO_THROW(dm.InicializarTerminal());
    dm.DBConexao.rollback();
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NOME_FANTASIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toString(),
              QStringLiteral("LOJA"));
}

TEST_F(RegistroTerminalTest, FalhaVemComContextoENoLog)
{
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(2));
    conn.execute(QStringLiteral("DELETE FROM CONFIG_EMPRESAS WHERE EMPRESA = 2")); // the insert now breaks the key
    try {
        dm.InicializarTerminal();
        ADD_FAILURE() << "no error";
    } catch (const zorv::Exception& e) {
        // Only the prefix is fixed; what follows is the underlying error's own text.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao inicializar terminal: "))) << e.message().toStdString();
    }
    // Unlike the refusal without a company, the name is already set when the insert fails, and it
    // stays set.
    EXPECT_EQ(dm.NomeTerminal, nome);
    EXPECT_EQ(linhasLog(QStringLiteral("ERRO_INICIALIZAR_TERMINAL")), 1);
}

TEST_F(RegistroTerminalTest, CaixaDoUsuarioUsaEmpresaUsuarioETerminal)
{
    // Calls the hook directly, which fills the parameters without running the query. Without a
    // user or company they become 0.
    dm.QryCaixaUsuario->beforeOpen(*dm.QryCaixaUsuario);
    EXPECT_EQ(dm.QryCaixaUsuario->param(QStringLiteral("ID_USUARIO")).toInt(), 0); // before any login
    EXPECT_EQ(dm.QryCaixaUsuario->param(QStringLiteral("EMPRESA")).toInt(), 0);

    CriarSessaoUsuario();
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(2));
    ASSERT_NO_THROW(dm.InicializarTerminal());
    // The parameters are filled when the hook runs and don't follow the sessions, so it has to be
    // called again after login and registration.
    dm.QryCaixaUsuario->beforeOpen(*dm.QryCaixaUsuario);
    EXPECT_EQ(dm.QryCaixaUsuario->param(QStringLiteral("ID_USUARIO")).toInt(), 1);
    EXPECT_EQ(dm.QryCaixaUsuario->param(QStringLiteral("EMPRESA")).toInt(), 2);
    EXPECT_EQ(dm.QryCaixaUsuario->param(QStringLiteral("NOME_TERMINAL")).toString(), nome);
    // The user session is created by this test and not by the fixture, so TearDown does not
    // release it.
    LiberarSessaoUsuario();
}

} // namespace
