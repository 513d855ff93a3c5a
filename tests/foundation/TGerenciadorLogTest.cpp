// The log manager against real files under the test data root and a fresh database.
#include "foundation/TGerenciadorLog.h"
#include "DbSupport.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TTratamentoErros.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <set>
#include <thread>
#include <vector>

using zorv::db::Connection;

namespace {

// Builds logsDir/yyyy/MM/<prefix>yyyy-MM-dd.log. The date is read once, so the folders and the
// file name always speak of the same day.
QString arquivoDoDia(const QString& prefixo)
{
    const QDate hoje = QDate::currentDate();
    return zorv::DataRoot::logsDir() + u'/' + hoje.toString(QStringLiteral("yyyy/MM")) + u'/' + prefixo
           + hoje.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

// The fallback file lies directly under the data root, outside the log folder, so it can still be
// written when that folder cannot.
QString arquivoFallback()
{
    return zorv::DataRoot::path(QStringLiteral("erro_critico_log.txt"));
}

// A file that is missing or cannot be opened gives an empty list, which the tests use as "nothing
// was logged".
QStringList lerLinhas(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    // Each line ends in a newline, so splitting "a\nb\n" yields "a", "b" and an empty tail;
    // dropping the tail makes the size equal the number of lines.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

// "[dd/mm/yyyy hh:nn:ss] " + rest, with a time of now; returns rest (or a failure note).
QString semHora(const QString& linha)
{
    static const QRegularExpression re(QStringLiteral(R"(^\[(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)\] (.*)$)"));
    const auto m = re.match(linha);
    // Failures come back as marked text instead of an assertion, so the caller's comparison fails
    // and prints the offending line.
    if (!m.hasMatch()) return QStringLiteral("<sem hora> ") + linha;
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The time may differ from now by up to 120 seconds either way, enough for a slow run while
    // still catching a wrong date or swapped fields.
    if (!t.isValid() || qAbs(t.secsTo(QDateTime::currentDateTime())) > 120) return QStringLiteral("<hora errada> ") + linha;
    return m.captured(2);
}

// The log manager is static, so its queue, settings and connection pointer outlive each test. This
// fixture attaches it to the fresh database and puts everything back afterwards.
class GerenciadorLogTest : public zorv::test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The base class goes first because it prepares `conn`, which the next line hands to the
        // log manager.
        DatabaseTest::SetUp();
        TGerenciadorLog::DefinirConexao(&conn);
        TGerenciadorLog::ConfigurarLogs(TConfigLog::Padrao());
        Limpar();
    }
    void TearDown() override
    {
        // The queue is written out and the pointer cleared before the base class takes the
        // database down; otherwise the static manager would keep pointing at a connection that is
        // gone.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        TGerenciadorLog::ConfigurarLogs(TConfigLog::Padrao());
        DatabaseTest::TearDown();
    }
    // Empties the queue, the log folder and the fallback file.
    void Limpar()
    {
        // The flush has to come before the removal. Lines still queued would otherwise be written
        // later, into a folder the test believes to be empty.
        TGerenciadorLog::FlushLogs();
        QDir(zorv::DataRoot::logsDir()).removeRecursively();
        QFile::remove(arquivoFallback());
    }
    int Contar(const QString& sql) { return conn.scalar(sql).toInt(); }
};

TEST_F(GerenciadorLogTest, WritesTheQueueAtTheHundredthLineAndAtFlush)
{
    const QString arquivo = arquivoDoDia(QStringLiteral("sistema_"));
    for (int i = 0; i < 99; ++i)
        TGerenciadorLog::LogarSistema(1, "MOD", "FORM", "ACAO", QStringLiteral("linha %1").arg(i), TNivelLog::nlInfo);
    EXPECT_FALSE(QFile::exists(arquivo));

    // The hundredth entry, numbered 99, makes the manager write the whole queue without any flush.
    TGerenciadorLog::LogarSistema(1, "MOD", "FORM", "ACAO", QStringLiteral("linha 99"), TNivelLog::nlInfo);
    QStringList linhas = lerLinhas(arquivo);
    ASSERT_EQ(linhas.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(semHora(linhas[i]), QStringLiteral("[INFO] User:1 Modulo:MOD Form:FORM Acao:ACAO - linha %1").arg(i));

    // The queue was emptied: a flush writes nothing again; the next line is appended.
    TGerenciadorLog::FlushLogs();
    // The repeated count of 100 shows that the automatic write emptied the queue; a leftover would
    // appear here as duplicates.
    EXPECT_EQ(lerLinhas(arquivo).size(), 100);
    TGerenciadorLog::LogarSistema(1, "MOD", "FORM", "ACAO", "linha 100", TNivelLog::nlInfo);
    // Entry 101 starts a new batch and stays in memory until the flush below, which appends it to
    // the same file.
    EXPECT_EQ(lerLinhas(arquivo).size(), 100);
    TGerenciadorLog::FlushLogs();
    linhas = lerLinhas(arquivo);
    ASSERT_EQ(linhas.size(), 101);
    EXPECT_TRUE(linhas.last().endsWith(" - linha 100"));
}

TEST_F(GerenciadorLogTest, LineFormatsOfEachCategory)
{
    // One call for each kind of event with the exact line it must leave. The texts include bars,
    // percent signs and accents, which have to reach the file unchanged.
    struct Caso {
        const char* nome;
        std::function<void()> logar;
        QString prefixo;
        QString esperado; // the line after "[time] "
    };
    const std::vector<Caso> casos = {
        {"system, details with bars",
         [] { TGerenciadorLog::LogarSistema(7, "SISTEMA", "PRINCIPAL", "TERMINAL_INICIALIZADO", "a|b | c|", TNivelLog::nlWarn); },
         "sistema_", "[WARN] User:7 Modulo:SISTEMA Form:PRINCIPAL Acao:TERMINAL_INICIALIZADO - a|b | c|"},
        {"system, format characters and accents kept",
         [] { TGerenciadorLog::LogarSistema(0, "%s", "F", "A", "100% ação %s %d %1", TNivelLog::nlInfo); }, "sistema_",
         "[INFO] User:0 Modulo:%s Form:F Acao:A - 100% ação %s %d %1"},
        {"security allowed", [] { TGerenciadorLog::LogarSeguranca(3, "ADMIN_LOGIN", "Administrador logado: joao", false); },
         "sistema_", "[SEGURANCA] User:3 Acao:ADMIN_LOGIN Negado:NAO - Administrador logado: joao"},
        {"security denied", [] { TGerenciadorLog::LogarSeguranca(3, "ABRIR_FORM", "sem permissão", true); }, "sistema_",
         "[SEGURANCA] User:3 Acao:ABRIR_FORM Negado:SIM - sem permissão"},
        {"operation on a table not audited",
         [] { TGerenciadorLog::LogarOperacao(2, "CAD_CLIENTES", "UPDATE", 15, "NOME=A", "NOME=B"); }, "operacoes_",
         "[OPERACAO] User:2 Tabela:CAD_CLIENTES Op:UPDATE ID:15 Critico:NAO"},
        {"operation on an audited table", [] { TGerenciadorLog::LogarOperacao(2, "vendas", "DELETE", 8, "TOTAL=10", ""); },
         "operacoes_", "[OPERACAO] User:2 Tabela:vendas Op:DELETE ID:8 Critico:SIM"},
        {"access", [] { TGerenciadorLog::LogarAcesso(4, "192.168.0.10", "CAIXA01", false, "Senha inválida"); }, "acessos_",
         "[ACESSO] User:4 IP:192.168.0.10 Maquina:CAIXA01 Sucesso:NAO Motivo:Senha inválida"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from an empty folder, so the single line found afterwards can only be
        // its own.
        Limpar();
        c.logar();
        TGerenciadorLog::FlushLogs();
        const QStringList linhas = lerLinhas(arquivoDoDia(c.prefixo));
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(semHora(linhas[0]), c.esperado);
        // With the database up, no event may leave a note in the fallback file, including those
        // that also insert a row.
        EXPECT_FALSE(QFile::exists(arquivoFallback()));
    }
}

TEST_F(GerenciadorLogTest, SystemLevelsDecideRowAndLine)
{
    struct Caso {
        TNivelLog nivel;
        bool modoDebug;
        bool linha;
        bool linhaBanco;
    };
    // Expected outcome by level: Error and Critico give a line and a row, Info and Warn only a
    // line. Debug gives a line in debug mode, nothing otherwise, and no row in either case.
    const Caso casos[] = {
        {TNivelLog::nlInfo, false, true, false},   {TNivelLog::nlWarn, false, true, false},
        {TNivelLog::nlError, false, true, true},   {TNivelLog::nlCritico, false, true, true},
        {TNivelLog::nlDebug, false, false, false}, {TNivelLog::nlDebug, true, true, false},
    };
    for (const Caso& c : casos) {
        const QString nivel = TGerenciadorLog::NomeNivel(c.nivel);
        SCOPED_TRACE((nivel + (c.modoDebug ? " debug mode" : "")).toStdString());
        Limpar();
        // The log table is emptied for each case because the query below reads it without a
        // filter.
        conn.execute("delete from LOG_SISTEMA");
        TConfigLog config = TConfigLog::Padrao();
        config.ModoDebug = c.modoDebug;
        TGerenciadorLog::ConfigurarLogs(config);

        TGerenciadorLog::LogarSistema(11, "ESTOQUE", "FrmProdutos", "ERRO_SALVAR", "detalhe", c.nivel);

        // The row is there at once, before any write-out.
        zorv::db::Query q(conn, "select ID_USUARIO, MODULO, FORMULARIO, ACAO, DETALHES, NIVEL, CRITICO from LOG_SISTEMA");
        q.open();
        if (c.linhaBanco) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value("ID_USUARIO").toInt(), 11);
            EXPECT_EQ(q.value("MODULO").toString(), "ESTOQUE");
            EXPECT_EQ(q.value("FORMULARIO").toString(), "FrmProdutos");
            EXPECT_EQ(q.value("ACAO").toString(), "ERRO_SALVAR");
            EXPECT_EQ(q.value("DETALHES").toString(), "detalhe");
            EXPECT_EQ(q.value("NIVEL").toString(), nivel);
            // CRITICO is SIM for nlError as well as for nlCritico; the NIVEL column is what tells
            // them apart.
            EXPECT_EQ(q.value("CRITICO").toString(), "SIM");
        }
        // For levels without a row this is the first fetch and proves the table empty; for the
        // others it is the second and proves there was just one row.
        EXPECT_FALSE(q.next());
        // One entry is far from the limit of a hundred, so the line still waits in the queue
        // although the row is already stored.
        EXPECT_FALSE(QFile::exists(arquivoDoDia("sistema_")));

        TGerenciadorLog::FlushLogs();
        const QStringList linhas = lerLinhas(arquivoDoDia("sistema_"));
        if (c.linha) {
            ASSERT_EQ(linhas.size(), 1);
            EXPECT_EQ(semHora(linhas[0]), "[" + nivel + "] User:11 Modulo:ESTOQUE Form:FrmProdutos Acao:ERRO_SALVAR - detalhe");
        } else {
            EXPECT_TRUE(linhas.isEmpty());
        }
    }
}

TEST_F(GerenciadorLogTest, OnlyAuditedTablesGetAnOperationRow)
{
    // The audited names appear in different cases on purpose: "vendas" and "Vendas" both have to
    // match.
    const struct {
        const char* tabela;
        bool linhaBanco;
    } casos[] = {{"CAD_CLIENTES", false}, {"CAD_PRODUTOS", false},   {"vendas", true},
                 {"Vendas", true},        {"USUARIOS_PERFIS", true}, {"financeiro", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabela);
        conn.execute("delete from LOG_OPERACOES");
        TGerenciadorLog::LogarOperacao(6, c.tabela, "UPDATE", 42, "VALOR=1", "VALOR=2");
        zorv::db::Query q(conn, "select ID_USUARIO, TABELA, OPERACAO, ID_REGISTRO, VALORES_ANTERIORES, VALORES_NOVOS, "
                                "CRITICO from LOG_OPERACOES");
        q.open();
        if (c.linhaBanco) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value("ID_USUARIO").toInt(), 6);
            // The row keeps the table name exactly as passed, even though the audit check ignores
            // case.
            EXPECT_EQ(q.value("TABELA").toString(), c.tabela);
            EXPECT_EQ(q.value("OPERACAO").toString(), "UPDATE");
            EXPECT_EQ(q.value("ID_REGISTRO").toInt(), 42);
            EXPECT_EQ(q.value("VALORES_ANTERIORES").toString(), "VALOR=1");
            EXPECT_EQ(q.value("VALORES_NOVOS").toString(), "VALOR=2");
            EXPECT_EQ(q.value("CRITICO").toString(), "SIM");
        }
        EXPECT_FALSE(q.next());
    }
    // The values go only into the row, never into the file.
    TGerenciadorLog::FlushLogs();
    const QStringList linhas = lerLinhas(arquivoDoDia("operacoes_"));
    // All six calls leave a line, audited or not; being audited decides only about the row.
    EXPECT_EQ(linhas.size(), 6);
    for (const QString& l : linhas) EXPECT_FALSE(l.contains("VALOR=")) << l.toStdString();
}

TEST_F(GerenciadorLogTest, SecurityAndAccessRows)
{
    TGerenciadorLog::LogarSeguranca(5, "ADMIN_LOGIN", "Administrador logado: ana", false);
    TGerenciadorLog::LogarSeguranca(5, "ABRIR_FORM", "FrmFinanceiro", true);
    // Ordering by ID_LOG returns the rows in the order they were logged, which the loop below
    // relies on.
    zorv::db::Query q(conn, "select ID_USUARIO, MODULO, FORMULARIO, ACAO, DETALHES, NIVEL, CRITICO from LOG_SISTEMA "
                            "order by ID_LOG");
    q.open();
    // Pairs of action and stored details: the allowed or denied outcome is put in front of the
    // text, since the table has no column for it in this query.
    const char* esperados[][2] = {{"ADMIN_LOGIN", "[ACESSO PERMITIDO] Administrador logado: ana"},
                                  {"ABRIR_FORM", "[ACESSO NEGADO] FrmFinanceiro"}};
    for (const auto& e : esperados) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("ID_USUARIO").toInt(), 5);
        // Security events share LOG_SISTEMA under a fixed module and form, and count as critical
        // even when access was allowed.
        EXPECT_EQ(q.value("MODULO").toString(), "SEGURANCA");
        EXPECT_EQ(q.value("FORMULARIO").toString(), "SISTEMA");
        EXPECT_EQ(q.value("ACAO").toString(), e[0]);
        EXPECT_EQ(q.value("DETALHES").toString(), e[1]);
        EXPECT_EQ(q.value("NIVEL").toString(), "CRITICO");
        EXPECT_EQ(q.value("CRITICO").toString(), "SIM");
    }
    EXPECT_FALSE(q.next());

    TGerenciadorLog::LogarAcesso(8, "10.0.0.5", "BALCAO", true, "");
    TGerenciadorLog::LogarAcesso(9, "10.0.0.6", "CAIXA", false, "Senha inválida");
    const int idBalcao = conn.scalar("select ID_LOG from LOG_ACESSOS where NOME_MAQUINA = 'BALCAO'").toInt();
    EXPECT_EQ(conn.scalar("select SUCESSO from LOG_ACESSOS where ID_LOG = :ID", {{"ID", idBalcao}}).toString(), "SIM");
    // In SQL a NULL operand makes the whole concatenation NULL, so this one comparison also shows
    // that none of the four columns was left empty.
    EXPECT_EQ(conn.scalar("select SUCESSO || '/' || MOTIVO_FALHA || '/' || IP_MAQUINA || '/' || ID_USUARIO "
                          "from LOG_ACESSOS where NOME_MAQUINA = 'CAIXA'")
                  .toString(),
              "NAO/Senha inválida/10.0.0.6/9");

    TGerenciadorLog::LogarLogout(idBalcao);
    // The two counts work together: exactly one access has a logout time, and it is the one with
    // this ID, so the CAIXA row stayed untouched.
    EXPECT_EQ(Contar("select count(*) from LOG_ACESSOS where DATA_HORA_LOGOUT is not null"), 1);
    EXPECT_EQ(
        Contar(
            QStringLiteral("select count(*) from LOG_ACESSOS where DATA_HORA_LOGOUT is not null and ID_LOG = %1").arg(idBalcao)),
        1);
}

TEST_F(GerenciadorLogTest, DatabaseDownNotesTheFailureAndKeepsTheLine)
{
    // The global connection module must be absent too, or the manager could find a database
    // through it and the failures expected below would not happen.
    ASSERT_EQ(dmConexao, nullptr); // no connection of the program: the database counts as down
    TGerenciadorLog::DefinirConexao(nullptr);
    // Each case gives the note expected in the fallback file and, where there is one, the normal
    // line that must still be written. Logout and maintenance have no line, hence their empty
    // prefix.
    struct Caso {
        const char* nome;
        std::function<void()> logar;
        QString rotulo;
        QString texto; // the note's text up to the error message
        QString prefixo; // the file that still gets the line ("" for none)
        QString linha;
    };
    const std::vector<Caso> casos = {
        {"critical system event",
         [] { TGerenciadorLog::LogarSistema(9, "PDV", "FrmPDV", "ERRO_CONEXAO", "caiu", TNivelLog::nlCritico); },
         "ERRO_LOG_SISTEMA", "User:9 Modulo:PDV Acao:ERRO_CONEXAO Erro:", "sistema_",
         "[CRITICO] User:9 Modulo:PDV Form:FrmPDV Acao:ERRO_CONEXAO - caiu"},
        {"security event", [] { TGerenciadorLog::LogarSeguranca(9, "ADMIN_LOGIN", "x", true); }, "ERRO_LOG_SEGURANCA",
         "User:9 Acao:ADMIN_LOGIN Negado:SIM Erro:", "sistema_", "[SEGURANCA] User:9 Acao:ADMIN_LOGIN Negado:SIM - x"},
        {"audited operation", [] { TGerenciadorLog::LogarOperacao(9, "VENDAS", "DELETE", 3, "", ""); }, "ERRO_LOG_OPERACAO",
         "User:9 Tabela:VENDAS Op:DELETE Erro:", "operacoes_", "[OPERACAO] User:9 Tabela:VENDAS Op:DELETE ID:3 Critico:SIM"},
        {"access", [] { TGerenciadorLog::LogarAcesso(9, "10.0.0.1", "PC", true, ""); }, "ERRO_LOG_ACESSO",
         "User:9 IP:10.0.0.1 Erro:", "acessos_", "[ACESSO] User:9 IP:10.0.0.1 Maquina:PC Sucesso:SIM Motivo:"},
        {"logout", [] { TGerenciadorLog::LogarLogout(12); }, "ERRO_LOGOUT", "LogID:12 Erro:", "", ""},
        {"maintenance", [] { TGerenciadorLog::ExecutarManutencao(); }, "ERRO_MANUTENCAO", "Falha na manutenção de logs: ", "",
         ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Limpar();
        c.logar();
        // Read before any flush: notes go to the fallback file at once and do not wait in the
        // queue.
        const QStringList notas = lerLinhas(arquivoFallback());
        ASSERT_EQ(notas.size(), 1);
        const QString nota = semHora(notas[0]);
        EXPECT_TRUE(nota.startsWith("[" + c.rotulo + "] " + c.texto)) << nota.toStdString();
        // The label's brackets and the space after them add 3 characters. For the logout case that
        // is 11 + 3 + 14 = 28, so a longer note must carry an error message after "Erro:".
        EXPECT_GT(nota.size(), c.rotulo.size() + 3 + c.texto.size()) << "the error message is missing";
        TGerenciadorLog::FlushLogs();
        if (!c.prefixo.isEmpty()) {
            const QStringList linhas = lerLinhas(arquivoDoDia(c.prefixo));
            ASSERT_EQ(linhas.size(), 1);
            EXPECT_EQ(semHora(linhas[0]), c.linha);
        }
    }

    // Events that need no row leave no note; a connection that is not open counts as down.
    Limpar();
    // An Info event and an operation on an unaudited table never touch the database, so its
    // absence must go unnoticed.
    TGerenciadorLog::LogarSistema(9, "PDV", "FrmPDV", "VENDA", "ok", TNivelLog::nlInfo);
    TGerenciadorLog::LogarOperacao(9, "CAD_CLIENTES", "INSERT", 1, "", "");
    EXPECT_FALSE(QFile::exists(arquivoFallback()));
    // A connection object that was never opened has to be treated like no connection at all.
    Connection fechada;
    TGerenciadorLog::DefinirConexao(&fechada);
    TGerenciadorLog::LogarSistema(9, "PDV", "FrmPDV", "ERRO", "x", TNivelLog::nlError);
    const QStringList notas = lerLinhas(arquivoFallback());
    ASSERT_EQ(notas.size(), 1);
    EXPECT_TRUE(semHora(notas[0]).startsWith("[ERRO_LOG_SISTEMA] User:9 Modulo:PDV Acao:ERRO Erro:"));
}

TEST_F(GerenciadorLogTest, MaintenanceDeletesOnlyOldNonCriticalRows)
{
    const QDateTime agora = QDateTime::currentDateTime();
    // The three helpers insert rows directly with a chosen age in days, since the logging calls
    // take no date.
    auto sistema = [&](const char* acao, int dias, const char* critico) {
        conn.execute("insert into LOG_SISTEMA (ACAO, CRITICO, DATA_HORA) values (:A, :C, :D)",
                     {{"A", acao}, {"C", critico}, {"D", agora.addDays(-dias)}});
    };
    auto operacao = [&](const char* tabela, int dias, const char* critico) {
        conn.execute("insert into LOG_OPERACOES (TABELA, CRITICO, DATA_HORA) values (:T, :C, :D)",
                     {{"T", tabela}, {"C", critico}, {"D", agora.addDays(-dias)}});
    };
    auto acesso = [&](const char* maquina, int dias) {
        conn.execute("insert into LOG_ACESSOS (NOME_MAQUINA, SUCESSO, DATA_HORA_LOGIN) values (:M, 'SIM', :D)",
                     {{"M", maquina}, {"D", agora.addDays(-dias)}});
    };
    // System rows are tested a day either side of 365 days: 366 goes and 364 stays. The row of 400
    // days stays because it is critical.
    sistema("VELHO_NAO", 366, "NAO");
    sistema("VELHO_SIM", 400, "SIM");
    sistema("NOVO_NAO", 364, "NAO");
    // Operations and accesses are tested a day either side of 730 days, with 731 and 729. Accesses
    // are inserted without a critical flag, so age alone decides for them.
    operacao("VELHO_NAO", 731, "NAO");
    operacao("VELHO_SIM", 800, "SIM");
    operacao("NOVO_NAO", 729, "NAO");
    acesso("VELHO", 731);
    acesso("NOVO", 729);

    TGerenciadorLog::ExecutarManutencao();

    // Joins the first column of every remaining row with commas, so one comparison covers both
    // what was deleted and what was kept.
    auto restantes = [&](const QString& sql) {
        QStringList r;
        zorv::db::Query q(conn, sql);
        q.open();
        while (q.next()) r << q.value(0).toString();
        return r.join(',');
    };
    EXPECT_EQ(restantes("select ACAO from LOG_SISTEMA order by ACAO"), "NOVO_NAO,VELHO_SIM");
    EXPECT_EQ(restantes("select TABELA from LOG_OPERACOES order by TABELA"), "NOVO_NAO,VELHO_SIM");
    EXPECT_EQ(restantes("select NOME_MAQUINA from LOG_ACESSOS"), "NOVO");
    EXPECT_FALSE(QFile::exists(arquivoFallback()));
}

TEST_F(GerenciadorLogTest, ManyThreadsLoseNoLineAndTearNone)
{
    // Eight threads with 10000 lines each make 80000 entries, so the automatic write at a hundred
    // happens again and again while other threads are still adding.
    constexpr int Threads = 8;
    constexpr int Linhas = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            // `t` is captured by value, because the loop variable changes while the thread is
            // already running.
            for (int i = 0; i < Linhas; ++i)
                TGerenciadorLog::LogarSistema(t, "THREAD", "T", "LINHA", QStringLiteral("t%1 n%2").arg(t).arg(i),
                                              TNivelLog::nlInfo);
        });
    // All threads have to finish before the flush; a line added after it would be missing from the
    // file read below.
    for (auto& th : threads) th.join();
    TGerenciadorLog::FlushLogs();

    const QStringList linhas = lerLinhas(arquivoDoDia("sistema_"));
    ASSERT_EQ(linhas.size(), Threads * Linhas);
    static const QRegularExpression re(QStringLiteral(
        R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] \[INFO\] User:(\d) Modulo:THREAD Form:T Acao:LINHA - t(\d) n(\d+)$)"));
    std::vector<int> proxima(Threads, 0); // each thread's lines arrive in its own order
    int erradas = 0;
    for (const QString& l : linhas) {
        const auto m = re.match(l);
        // The thread number is written twice, as the user and inside the text. A line whose two
        // numbers differ was put together from two entries, even if its shape looks right.
        if (!m.hasMatch() || m.captured(1) != m.captured(2)) {
            // Every bad line is counted, but only the first five are printed, so a broken run does
            // not flood the output.
            if (++erradas <= 5) ADD_FAILURE() << "torn line: " << l.toStdString();
            continue;
        }
        const int t = m.captured(2).toInt();
        const int n = m.captured(3).toInt();
        // The expected number advances on every line, matching or not. The short circuit raises
        // `erradas` only on a mismatch: if 4 arrives where 3 was due, that is one error and 4 is
        // expected next.
        if (n != proxima[t]++ && ++erradas <= 5) ADD_FAILURE() << "out of order: " << l.toStdString();
    }
    EXPECT_EQ(erradas, 0);
    // Correct order alone would not notice lines missing at a thread's end; reaching 10000 for
    // each thread does.
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(proxima[t], Linhas);
}

} // namespace

TEST_F(GerenciadorLogTest, LogFilesThatCannotBeWrittenAreToldToTheUserOnce)
{
    // A file where the log folder should be: no log file can be opened.
    Limpar();
    {
        // Limpar has just removed the folder, so its name is free for this file. The inner block
        // closes the file before logging starts.
        QFile bloqueio(zorv::DataRoot::logsDir());
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    }
    // The warning the program installs (the log itself shows nothing).
    TTratamentoErros::InstalarNasRegras();
    zorv::ui::ModalScript script;
    // Three failing rounds but only one warning expected: the user is told the first time and not
    // again.
    for (int i = 0; i < 3; ++i) {
        TGerenciadorLog::LogarSistema(9, "PDV", "FrmPDV", "VENDA", "ok", TNivelLog::nlInfo);
        TGerenciadorLog::FlushLogs();
        // Runs whatever the flush left in the event loop, so a warning posted there appears within
        // its own round.
        QCoreApplication::processEvents();
    }
    // The blocking file is removed before the first ASSERT, since a failed ASSERT would return at
    // once and leave it in the way of later tests.
    QFile::remove(zorv::DataRoot::logsDir());
    ASSERT_EQ(script.shown().size(), 1u);
    const QString shown = script.last().texts.join(u'\n');
    EXPECT_TRUE(shown.contains(
        QStringLiteral("Não foi possível gravar os arquivos de log do sistema em %1").arg(zorv::DataRoot::logsDir())))
        << shown.toStdString();
    // Still noted in the fallback file, as before.
    EXPECT_FALSE(lerLinhas(arquivoFallback()).isEmpty());
}
