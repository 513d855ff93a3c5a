// The schema update runner, its splitters and the objects of the script catalogue, on real
// databases built from db/ (embedded) and, for the multi-terminal case, on the Firebird server.
#include "domain/schema/TAtualizacaoBanco.h"
#include <gtest/gtest.h>

#include "domain/TTabelaClassificacaoTributaria.h"
#include "platform/core/Version.h"
#include "platform/db/Query.h"

#include "DbSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

using zorv::db::Connection;
using zorv::db::ConnectionParams;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// ---- helpers ---------------------------------------------------------------------------------

zorv::Money M(const char* texto)
{
    // The amount arrives as text and goes through the money parser, so an expected value such as
    // "12.5" is never a binary floating-point number before the comparison.
    return zorv::Money::parse(QString::fromUtf8(texto), true);
}

// With the limit left at 0 the run goes on to the program's version; a positive limit makes it
// stop once that version is applied, which is how the tests park a database at 11, 34 or 79 before
// adding the rows a later version must deal with.
TOpcoesAtualizacao Opcoes(int limite = 0)
{
    TOpcoesAtualizacao o;
    o.VersaoLimite = limite;
    return o;
}

// Runs the update without a progress callback. A version that fails is reported in the result
// rather than thrown, so a caller has to look at Sucesso; a test that ignored it would go on with
// a half-migrated database.
ResultadoAtualizacao Atualizar(Connection& c, int limite = 0)
{
    return TAtualizacaoBanco::Executar(c, {}, Opcoes(limite));
}

// Reads the first column of the first row as an integer. Most callers pass a COUNT, which yields
// one row even over an empty table; a few use it for a plain key such as IDVENDA.
qint64 Contar(Connection& c, const QString& sql, const zorv::db::Params& p = {})
{
    return c.scalar(sql, p).toInt64();
}

// The same single-value read as Contar, as text. Tests often concatenate several columns in the
// SQL so that one comparison covers a whole row, and the numbers then carry the scale of their
// column: 20 in a NUMERIC(18,4) reads "20.0000".
QString Texto(Connection& c, const QString& sql, const zorv::db::Params& p = {})
{
    return c.scalar(sql, p).toString();
}

// Looks at the active row with the lowest CODIGO. The ordering makes the answer the same on each
// call should there be more than one active row; tests that care about the number of rows count
// them apart.
QString VersaoBanco(Connection& c)
{
    return Texto(c, "SELECT FIRST 1 VERSAO_BANCO FROM CONFIG_VERSAO WHERE ATIVO = 'SIM' ORDER BY CODIGO");
}

// A table or column name cannot be a bound parameter in SQL, so those two are spliced into the
// text and come from literals in this file, while the object's name is bound. The system tables
// keep unquoted names in upper case, so the name has to be passed that way.
bool Existe(Connection& c, const QString& tabelaSistema, const QString& coluna, const QString& nome)
{
    return Contar(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(tabelaSistema, coluna), {{"N", nome}}) > 0;
}
// Asks the system table by relation and column together, since a column name alone may occur in
// many tables. Both names must be in upper case, as the engine stores unquoted identifiers.
bool ExisteColuna(Connection& c, const QString& tabela, const QString& coluna)
{
    return Contar(c, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C",
                  {{"T", tabela}, {"C", coluna}})
           > 0;
}

// Copies a database file (its connection closed) to a new file of the test's data root.
ConnectionParams Copiar(const ConnectionParams& origem)
{
    // Everything but the path is taken from the source, so the copy opens with the same
    // credentials and options. The new temporary folder matters as well: QFile::copy refuses to
    // overwrite an existing file.
    ConnectionParams p = origem;
    p.database = zorv::test::makeTempDir(QStringLiteral("copia")) + QStringLiteral("/Zorv.FDB");
    // QFile::copy reports failure by returning false. Throwing here ends the test at the cause
    // instead of at a later, less clear error when the missing file is opened.
    if (!QFile::copy(origem.database, p.database)) throw std::runtime_error("copy failed");
    return p;
}

// The versions of the catalogue, in order.
std::vector<int> VersoesDoCatalogo()
{
    // This connection is never opened: loading the catalogue needs the runner object but no
    // database, so the list of versions can be had before any test database exists.
    Connection nenhuma;
    TAtualizacaoBanco r(nenhuma);
    r.CarregarAtualizacoes();
    // The catalogue is an array of fixed size in which a slot with Versao 0 holds nothing, either
    // a gap or the unused tail. Those are skipped, and slot order gives ascending versions.
    std::vector<int> v;
    for (const auto& a : r.Atualizacoes())
        if (a.Versao) v.push_back(a.Versao);
    return v;
}

// The bound is exclusive, so this is the list a run should report when it starts from version n.
// With n = 4 it begins at 6, since 5 is a gap; 0 and 1 give the same list, because the first
// version is 2.
std::vector<int> VersoesAcimaDe(int n)
{
    std::vector<int> v;
    for (int x : VersoesDoCatalogo())
        if (x > n) v.push_back(x);
    return v;
}

// The program's version as the version row writes it ("050"), and the one after it.
const QByteArray kUltima = QByteArray::number(TAtualizacaoBanco::VersaoPrograma).rightJustified(3, '0');
// Padding to three digits keeps the form the version row uses: 50 becomes "050" and its successor
// "051". Both arrays live as long as the process, so the test tables below may keep their
// constData() pointers.
const QByteArray kSeguinte = QByteArray::number(TAtualizacaoBanco::VersaoPrograma + 1).rightJustified(3, '0');

// A database of the base schema migrated to the program version once per test process; each test copies it.
const ConnectionParams& BancoAtualizado()
{
    // Filled on the first call and kept for the process, because a full migration is far slower
    // than copying a file. If the migration throws, the optional is still empty and the next
    // caller tries again instead of copying a half-made model.
    static std::optional<ConnectionParams> modelo;
    if (!modelo) {
        ConnectionParams p = zorv::test::freshDatabase();
        Connection c;
        c.open(p);
        const ResultadoAtualizacao r = Atualizar(c);
        if (!r.Sucesso) throw std::runtime_error(r.Mensagem.toStdString());
        // Closed before the parameters are stored, since from then on callers copy this file and
        // Copiar needs it to have no open connection.
        c.close();
        modelo = p;
    }
    return *modelo;
}

// Gives each test a private copy of the migrated model, open in `conn`, so a test may insert, drop
// or change the version row without touching what the next one sees. The model itself is not
// opened again here, only copied.
class BancoAtualizadoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params = Copiar(BancoAtualizado());
        conn.open(params);
    }
    // The connection is closed before the file is removed, as a database still attached may refuse
    // to be deleted and would otherwise stay behind in the temporary folder.
    void TearDown() override
    {
        conn.close();
        QFile::remove(params.database);
    }
    // Kept beside the connection so that a test can close `conn`, work on the file or on a second
    // database, and open the same copy again.
    ConnectionParams params;
    Connection conn;
};

// ---- splitters -------------------------------------------------------------------------------

// Records what a splitter sends; a statement containing "FALHA<message>" fails with <message>.
struct Gravador {
    // Filled in the order of execution, the failing statement included, so a test can tell "sent
    // and failed" from "not reached".
    QStringList enviados;
    TAtualizacaoBanco::ExecutorSQL executor()
    {
        // The returned function holds a pointer to this recorder, so the recorder must outlive the
        // splitter call that uses it; the tests keep it as a local variable around the call.
        return [this](const QString& sql) {
            enviados << sql;
            const int i = sql.indexOf(QLatin1String("FALHA<"));
            if (i >= 0) {
                // The message lies between the marker's six characters and the next ">". In "X
                // FALHA<boom>;" i is 2 and f is 12, so four characters are taken from position 8:
                // "boom".
                const int f = sql.indexOf(u'>', i);
                throw zorv::DatabaseError(sql.mid(i + 6, f - i - 6));
            }
        };
    }
};

// Empty parts are kept, so a blank line in the script reaches the splitter as an empty line and a
// final line break adds one more. The splitters have to cope with both.
QStringList Linhas(const char* texto)
{
    return QString::fromUtf8(texto).split(u'\n');
}

// Checks two outcomes per script: the statements handed to the executor, in order, and the text
// returned as left over. The expected texts show that lines lose their outer blanks and are joined
// again with a line break, so "   Y INTEGER);" arrives as "Y INTEGER);".
TEST(SeparadoresTest, LinhaALinhaCutsStatementsBlocksAndCommits)
{
    // Some of these cases pin behaviour a script author must know. Text gathered before a block is
    // lost, so a statement must be closed before a block starts; a CREATE EXCEPTION closed by
    // COMMIT; is not sent; and a comment after the semicolon keeps the statement open, which glues
    // the next one to it.
    struct Caso {
        const char* nome;
        const char* script;
        QStringList esperado;
        // What was gathered but not closed by a semicolon. The splitter hands it back without
        // running it, and the runner later turns such a remainder into a failure of the version.
        QString restante;
    } casos[] = {
        {"statements end on a line ending in ;, comments and blank lines skipped",
         "  -- comentario\n\nCREATE TABLE A (X INTEGER,\n   Y INTEGER);\nDROP TABLE B;\n",
         {"CREATE TABLE A (X INTEGER,\nY INTEGER);", "DROP TABLE B;"},
         ""},
        {"COMMIT; is never sent",
         "UPDATE A SET X = 1;\ncommit;\nUPDATE A SET X = 2;",
         {"UPDATE A SET X = 1;", "UPDATE A SET X = 2;"},
         ""},
        {"a trigger is sent whole up to its END; line",
         "CREATE TRIGGER T FOR A\nAS\nBEGIN\n  NEW.X = 1;\n  IF (1 = 1) THEN\n  BEGIN\n    NEW.Y = 2;\n  END\nEND;\nDROP TABLE B;",
         {"CREATE TRIGGER T FOR A\nAS\nBEGIN\nNEW.X = 1;\nIF (1 = 1) THEN\nBEGIN\nNEW.Y = 2;\nEND\nEND;", "DROP TABLE B;"},
         ""},
        {"lines gathered before a block are dropped",
         "UPDATE A SET X = 1\nEXECUTE BLOCK AS BEGIN\n  X = 1;\nEND;",
         {"EXECUTE BLOCK AS BEGIN\nX = 1;\nEND;"},
         ""},
        {"a block ended by COMMIT; is not sent", "CREATE EXCEPTION E 'x';\nCOMMIT;\nDROP TABLE B;", {"DROP TABLE B;"}, ""},
        {"a comment after text stays in the statement",
         "DROP TABLE B; -- fim\nDROP TABLE C;",
         {"DROP TABLE B; -- fim\nDROP TABLE C;"},
         ""},
        {"text without a final ; is left over, not sent",
         "DROP TABLE B;\nUPDATE A\nSET X = 1",
         {"DROP TABLE B;"},
         "UPDATE A\nSET X = 1"},
    };
    for (const Caso& c : casos) {
        // Names the case in a failure message, since the expectations in the loop share the same
        // source lines.
        SCOPED_TRACE(c.nome);
        Gravador g;
        const QString restante = TAtualizacaoBanco::ExecutarLinhaALinha(Linhas(c.script), g.executor());
        EXPECT_EQ(g.enviados, c.esperado);
        EXPECT_EQ(restante, c.restante);
    }
}

// A tolerated failure must also let the script go on, so the passing cases end with a second
// statement whose arrival is checked. The others must let the exception out, which is what makes
// the runner stop at that version.
TEST(SeparadoresTest, LinhaALinhaToleratesOnlyTheFailuresTheCatalogueReliesOn)
{
    // Which rule applies depends on the kind of statement. Outside a block the engine's message
    // decides, compared with its case; inside a block the message is ignored and the presence of
    // DROP TRIGGER in the text decides, which is why a block failing with "already exists" is
    // still an error.
    struct Caso {
        const char* nome;
        const char* script;
        bool passa;
    } casos[] = {
        {"\"already exists\" in the message", "CREATE TABLE A (X INTEGER) FALHA<Table A already exists>;\nDROP TABLE B;", true},
        {"the message is compared as written", "CREATE TABLE A (X INTEGER) FALHA<Table A ALREADY EXISTS>;", false},
        {"a block with DROP TRIGGER", "EXECUTE BLOCK AS BEGIN\n  DROP TRIGGER T FALHA<boom>;\nEND;\nDROP TABLE B;", true},
        {"a block failing otherwise", "EXECUTE BLOCK AS BEGIN\n  X = 1 FALHA<Table A already exists>;\nEND;", false},
        {"any other failure", "DROP TABLE A FALHA<boom>;\nDROP TABLE B;", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Gravador g;
        if (c.passa) {
            EXPECT_NO_THROW(TAtualizacaoBanco::ExecutarLinhaALinha(Linhas(c.script), g.executor()));
            // Both tolerated scripts end with this statement, so seeing it last shows that the run
            // continued after the failure. QStringList::value returns an empty string for an index
            // out of range, so an empty record fails the comparison instead of crashing.
            EXPECT_EQ(g.enviados.value(g.enviados.size() - 1), "DROP TABLE B;");
        } else {
            // EXPECT_THROW catches by type, so naming the base class accepts the database error
            // the recorder throws as well as one the splitter might wrap it in.
            EXPECT_THROW(TAtualizacaoBanco::ExecutarLinhaALinha(Linhas(c.script), g.executor()), zorv::Exception);
        }
    }
}

// Semicolons inside a procedure body must not cut it: here "EXIT;" and the inner "END" pass by and
// the line "END;" closes the whole. Outside a procedure the semicolon at the end of a line ends
// the statement, as for the GRANT and the two-line ALTER TABLE.
TEST(SeparadoresTest, FDScriptEndsAProcedureOnlyOnItsEndLine)
{
    Gravador g;
    const QString restante = TAtualizacaoBanco::ExecutarFDScript(
        Linhas("CREATE OR ALTER PROCEDURE P (A INTEGER)\nAS\nBEGIN\n  IF (A = 1) THEN\n  BEGIN\n    EXIT;\n  END\nEND;\n"
               "GRANT EXECUTE ON PROCEDURE P TO SYSDBA;\n-- x\nALTER TABLE A\n  ADD B INTEGER;\nUPDATE A SET B = 1"),
        g.executor());
    EXPECT_EQ(g.enviados,
              QStringList({"CREATE OR ALTER PROCEDURE P (A INTEGER)\nAS\nBEGIN\nIF (A = 1) THEN\nBEGIN\nEXIT;\nEND\nEND;",
                           "GRANT EXECUTE ON PROCEDURE P TO SYSDBA;", "ALTER TABLE A\nADD B INTEGER;"}));
    // The last UPDATE has no semicolon, so it is returned and does not appear among the statements
    // sent.
    EXPECT_EQ(restante, "UPDATE A SET B = 1");

    // Only DROP PROCEDURE of a procedure that does not exist is tolerated.
    Gravador g2;
    EXPECT_NO_THROW(TAtualizacaoBanco::ExecutarFDScript(
        Linhas("DROP PROCEDURE P FALHA<Procedure P does not exist>;\nDROP TABLE B;"), g2.executor()));
    // Two entries mean that the failing DROP PROCEDURE was tried and the statement after it was
    // still reached.
    EXPECT_EQ(g2.enviados.size(), 2);
    Gravador g3;
    // The same "already exists" that ExecutarLinhaALinha lets pass is an error here. Moving a
    // script from one splitter to the other therefore changes which failures it survives.
    EXPECT_THROW(TAtualizacaoBanco::ExecutarFDScript(Linhas("ALTER TABLE A ADD B INTEGER FALHA<already exists>;"), g3.executor()),
                 zorv::Exception);
    Gravador g4;
    // A failure while creating a procedure comes out too, so a version cannot be recorded with its
    // procedure absent.
    EXPECT_THROW(
        TAtualizacaoBanco::ExecutarFDScript(Linhas("CREATE PROCEDURE P AS\nBEGIN\n  X FALHA<boom>;\nEND;"), g4.executor()),
        zorv::Exception);
}

// This splitter joins lines with a single blank even inside a quoted text: the literal broken
// after "um texto" is stored as "um texto que continua". It also differs from the other two in how
// it ends: unfinished text raises an exception instead of being returned.
TEST(SeparadoresTest, ScriptMemoJoinsLinesWithOneBlankAndReportsFailuresInItsFormat)
{
    Gravador g;
    TAtualizacaoBanco::ExecutarScriptMemo(Linhas("INSERT INTO A VALUES ('um texto\n   que continua',\n 2);\nDELETE FROM A;"),
                                          g.executor());
    EXPECT_EQ(g.enviados, QStringList({"INSERT INTO A VALUES ('um texto que continua', 2);", "DELETE FROM A;"}));

    Gravador falha;
    // A try block instead of EXPECT_THROW, because the wording itself is checked; FAIL covers the
    // path on which nothing is thrown.
    try {
        TAtualizacaoBanco::ExecutarScriptMemo(Linhas("DELETE FROM A FALHA<tabela travada>;"), falha.executor());
        FAIL() << "no exception";
    } catch (const zorv::Exception& e) {
        // The message is compared whole, with its CRLF line ends and the closing "...", which is
        // added even though this statement is far shorter than 500 characters.
        EXPECT_EQ(e.message(), "Erro ao executar comando SQL:\r\ntabela travada\r\n\r\nSQL (primeiros 500 caracteres):\r\n"
                               "DELETE FROM A FALHA<tabela travada>;...");
    }

    Gravador incompleto;
    try {
        TAtualizacaoBanco::ExecutarScriptMemo(Linhas("DELETE FROM A;\nINSERT INTO A\nVALUES (1)"), incompleto.executor());
        FAIL() << "no exception";
    } catch (const zorv::Exception& e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8("Comando SQL incompleto (falta ponto-e-vírgula no final): INSERT INTO A VALUES (1)"));
    }
    // The complete statement before the unfinished one had already been sent when the exception
    // came. Undoing it is the work of the transaction around the version, not of the splitter.
    EXPECT_EQ(incompleto.enviados, QStringList({"DELETE FROM A;"}));
}

// ---- the catalogue ---------------------------------------------------------------------------

// README.md says to which schema version the update brings a database: the program's own (the
// catalogue's last version, above), so the text never drifts from the code again.
TEST(CatalogoTest, TheReadmeStatesTheProgramsSchemaVersion)
{
    // The source folder comes from an environment variable. If it is not set, the path becomes
    // "/README.md" and the assertion below reports the file it could not open.
    QFile leiame(qEnvironmentVariable("ZORV_SOURCE_DIR") + QStringLiteral("/README.md"));
    ASSERT_TRUE(leiame.open(QIODevice::ReadOnly)) << leiame.fileName().toStdString();
    const QString texto = QString::fromUtf8(leiame.readAll());
    // Matches exactly three digits after "version" or "below", so a program version such as "6.0"
    // is not taken for a schema version. The blank part may be a line break, hence a sentence
    // wrapped in the README still matches.
    static const QRegularExpression versao(QStringLiteral("\\b(?:version|below)\\s+(\\d{3})\\b"));
    int citadas = 0;
    for (auto it = versao.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++citadas;
        EXPECT_EQ(m.captured(1), QString::fromLatin1(kUltima))
            << "README.md says \"" << m.captured(0).simplified().toStdString() << '"';
    }
    // Without a minimum the test would pass on a README whose wording no longer matches the
    // pattern, as the loop would then compare nothing.
    EXPECT_GE(citadas, 2) << "README.md names the schema version it reaches";
}

// The catalogue's shape, whatever versions it holds: the versions ascend with their slots (slot
// n holds version n + 2) up to the program's version, the only versions missing are the gaps
// declared here, and the versions that commit a preparation first are the ones declared here,
// each with its script "<version>-preparo" and none without it.
TEST(CatalogoTest, HoldsTheVersionsDescriptionsAndSplittersInSlotOrder)
{
    // No database is needed: the shape of the catalogue is checked on the loaded array alone.
    Connection nenhuma;
    TAtualizacaoBanco r(nenhuma);
    r.CarregarAtualizacoes();
    const auto& a = r.Atualizacoes();
    // Versions that never existed.
    const std::set<int> lacunas = {5, 53, 54, 55, 59};
    // Versions whose preparation is committed apart before the version's own statements, and why.
    const std::map<int, const char*> preparos = {
        {27, "the table it drops loses its indexes in a commit of their own"},
        {48, "the order lines' table is committed before the view reads it"},
        {51, "the purchases' columns are committed before the view reads them"},
        {62, "the instalments' key is committed before the procedures read it"},
        {68, "the figures' indexes are committed apart, before the rights row"},
        {69, "the money rows' new columns are committed before the old rows are marked"},
        {74, "the program's columns are committed, then filled, before their keys and views"},
    };
    // Starts at 1, the state of a new database before any update, so the first filled slot must be
    // version 2.
    int anterior = 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TAtualizacaoInfo& info = a[i];
        // Empty slots are passed over here; that the gaps are the declared ones follows from the
        // walk between neighbours below.
        if (!info.Versao) continue;
        SCOPED_TRACE(info.Versao);
        // The slot is the version minus 2, so version 41 sits in slot 39. Other tests index the
        // array by that rule, so a version put in the wrong slot would make them look at another
        // script.
        EXPECT_EQ(info.Versao, int(i) + 2) << "slot " << i;
        EXPECT_GT(info.Versao, anterior) << "versions ascend with their slots";
        // Walks the numbers skipped since the previous version. Going from 52 to 56 it visits 53,
        // 54 and 55 and finds all three among the gaps; an undeclared hole is reported by its
        // number.
        for (int v = anterior + 1; v < info.Versao; ++v) EXPECT_TRUE(lacunas.count(v)) << "version " << v << " is missing";
        anterior = info.Versao;
        EXPECT_FALSE(info.Descricao.trimmed().isEmpty());
        // A loaded version that could not be made would carry its reason in this text, so the text
        // is printed when it is not empty.
        EXPECT_TRUE(info.Indisponivel.isEmpty()) << info.Indisponivel.toStdString();
        const bool declarado = preparos.count(info.Versao) > 0;
        // The number is padded to three digits, so version 27 looks for
        // ":/schema/027-preparo.sql", a path inside the program's Qt resources rather than on
        // disk.
        const QString nomePreparo = QStringLiteral(":/schema/%1-preparo.sql").arg(info.Versao, 3, 10, QLatin1Char('0'));
        // Joined and trimmed first, so a preparation made of blank lines counts as none. The check
        // runs both ways: a declared version must have one, and an undeclared one must not.
        EXPECT_EQ(!info.Preparo.join(QString()).trimmed().isEmpty(), declarado) << (declarado ? preparos.at(info.Versao) : "");
        EXPECT_EQ(QFile::exists(nomePreparo), declarado) << nomePreparo.toStdString();
        // Looks for the words anywhere in the script, in either case. A new version that drops a
        // table therefore has to be added to the list of preparations above, or this fails.
        if (info.Memo.join(u'\n').contains(QLatin1String("DROP TABLE"), Qt::CaseInsensitive)) {
            EXPECT_TRUE(declarado) << "a version that drops a table drops its indexes first, in a commit of their own";
        }
    }
    EXPECT_EQ(anterior, TAtualizacaoBanco::VersaoPrograma) << "the last version of the catalogue is the program's";
    // Checks the gaps from the other side: slot 57 must be empty for version 59. The walk above
    // accepts a gap but would not notice one that had been filled.
    for (int v : lacunas) EXPECT_EQ(a[std::size_t(v - 2)].Versao, 0) << "gap " << v << " holds a version";
    // The loop over the slots visits existing versions only, so an entry here for a version beyond
    // the last one would go unseen without this check.
    for (const auto& [v, porque] : preparos) EXPECT_LE(v, TAtualizacaoBanco::VersaoPrograma) << porque;
    // A sample of slots compared in full. The descriptions are matched letter for letter,
    // including their spelling and a blank at the end of the one for version 8, so an edit to such
    // a text shows up here.
    struct Caso {
        std::size_t slot;
        int versao;
        const char* descricao;
        TTipoExecucao tipo;
    } casos[] = {
        {0, 2, "Correção FK IDCOMPRA na tabela FIN_CTAPAGAR", teLinhaALinha},
        {6, 8, "CRIAÇÃO DA TABELA DE LOTES ", teLinhaALinha},
        {10, 12, "ATUALIZAÇÃO DA PROCEDURE SPNFE_PROCESSAR", teFDScript},
        {17, 19, "UPDADE CAMPO REFORMA TRIBUTARIA", teFDScript},
        {22, 24, "Adicionando campos para totalizadores dos novos impostos na tabela VENDAS", teLinhaALinha},
        {28, 30, "Pupolar tabela CAD_CST_IBS_CBS", teScriptMemo3},
        {32, 34, "Pupolar tabela CAD_CST_IBS_CBS", teScriptMemo3},
        {38, 40, "CORRIGIR VIEW_FIN_CARTAO", teFDScript},
        {39, 41, "Atualizar tabela CAD_CST_IBS_CBS pela tabela oficial", teScriptMemo3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        EXPECT_EQ(a[c.slot].Versao, c.versao);
        EXPECT_EQ(a[c.slot].Descricao, QString::fromUtf8(c.descricao));
        EXPECT_EQ(a[c.slot].TipoExecucao, c.tipo);
    }
    // Every script is cut into statements with nothing left over.
    for (const auto& info : a) {
        if (!info.Versao) continue;
        SCOPED_TRACE(info.Versao);
        // A version that yields no statement would be recorded without having done anything.
        EXPECT_FALSE(TAtualizacaoBanco::Comandos(info).isEmpty());
        Gravador g;
        // The two splitters that return their remainder are run against a recorder, which executes
        // nothing; an empty result means that the last statement of the script is closed. The
        // other kind gets no check of this sort here.
        if (info.TipoExecucao == teLinhaALinha) {
            EXPECT_EQ(TAtualizacaoBanco::ExecutarLinhaALinha(info.Memo, g.executor()), "");
        } else if (info.TipoExecucao == teFDScript) {
            EXPECT_EQ(TAtualizacaoBanco::ExecutarFDScript(info.Memo, g.executor()), "");
        }
    }
    // The five parts of the official classification table hold 30, 40, 25, 21 and the other 48 rows.
    const int partes[] = {30, 40, 25, 21, 48};
    // Slots 28 to 32 hold versions 30 to 34. Their sizes add up to 30 + 40 + 25 + 21 + 48 = 164,
    // the number of rows the tests below expect in CAD_CST_IBS_CBS.
    for (int i = 0; i < 5; ++i) {
        const auto& parte = a[std::size_t(28 + i)];
        EXPECT_EQ(TAtualizacaoBanco::Comandos(parte).size(), partes[i]);
        // The check of each part counts every row the part inserts.
        ASSERT_EQ(parte.Resultado.size(), 1u);
        // The number of statements and the row count the version expects afterwards are tied
        // together, so a row added to a script without changing its check fails here rather than
        // on a database.
        EXPECT_EQ(parte.Resultado[0].esperado, partes[i]);
        EXPECT_TRUE(parte.PularSeJaAplicada);
    }
}

// ---- from the base schema to the last version --------------------------------------------------------

class AtualizaBancoTest : public zorv::test::DatabaseTest {};

// Starts from the base schema, which has no version row yet. The run has to create it, count as
// starting from version 1 and then update that same row, so one row remains at the end.
TEST_F(AtualizaBancoTest, NewDatabaseGetsTheVersionRowAndReachesTheProgramVersion)
{
    std::vector<std::pair<int, QString>> progresso;
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(
        conn, [&](int v, const QString& d) { progresso.emplace_back(v, d); }, Opcoes());
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_EQ(r.VersaoInicial, 1);
    EXPECT_EQ(r.VersaoFinal, TAtualizacaoBanco::VersaoPrograma);
    EXPECT_EQ(r.VersaoComFalha, 0);
    EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(1));
    // One progress call per applied version when nothing has to be waited for. ASSERT is used
    // because the next line reads the first element.
    ASSERT_EQ(progresso.size(), r.Aplicadas.size());
    EXPECT_EQ(progresso.front(), std::make_pair(2, QString::fromUtf8("Correção FK IDCOMPRA na tabela FIN_CTAPAGAR")));

    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CONFIG_VERSAO"), 1);
    Query q(conn, "SELECT VERSAO_BANCO, VERSAO_SISTEMA, DATA_VERSAO_SISTEMA, DATA_VERSAO_BANCO, OBSERVACOES, ATIVO "
                  "FROM CONFIG_VERSAO");
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("VERSAO_BANCO").toString(), QString::fromLatin1(kUltima));
    EXPECT_EQ(q.value("VERSAO_SISTEMA").toString(), QString::fromLatin1(zorv::VersaoPrograma));
    EXPECT_EQ(q.value("DATA_VERSAO_SISTEMA").toDate(), QDate::currentDate());
    // The time stamp and the clock read here are taken at different moments, so two minutes of
    // difference in either direction are accepted.
    EXPECT_LE(qAbs(q.value("DATA_VERSAO_BANCO").toDateTime().secsTo(QDateTime::currentDateTime())), 120);
    // The expected observation is written out in full, so a later last version that leaves another
    // text in the row also changes this line.
    EXPECT_EQ(q.value("OBSERVACOES").toString(),
              QString::fromUtf8("VENDAS: cancelamento da NF-e em curso na SEFAZ; SPCTAPAGAR_MOVTO: estorno de título de "
                                "nota cancelada"));
    EXPECT_EQ(q.value("ATIVO").toString(), "SIM");
}

// Covers starts from version 2 up to 39. One database advances a single version per round, and
// from each stage a copy is taken to the end, so the cost is one step plus one long run per
// starting point.
TEST_F(AtualizaBancoTest, FromEveryIntermediateVersionToTheProgramVersion)
{
    // Bring one database up a version at a time; at each step a copy goes on to the last version.
    conn.close();
    // Same file as the fixture's database; it keeps its progress between rounds, while the copies
    // are thrown away.
    ConnectionParams passo = params;
    for (int inicio : VersoesDoCatalogo()) {
        // The break comes before any work of that round, so 39 is the last version tried as a
        // starting point.
        if (inicio == 40) break;
        SCOPED_TRACE(inicio);
        {
            Connection c;
            c.open(passo);
            // The limit equals the next version of the catalogue, so this run applies just that
            // one.
            const ResultadoAtualizacao r = Atualizar(c, inicio);
            ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
            ASSERT_EQ(VersaoBanco(c), QStringLiteral("%1").arg(inicio, 3, 10, QLatin1Char('0')));
        }
        // The connection of the step went out of scope with the block above, so the file is copied
        // while nobody has it open.
        const ConnectionParams copia = Copiar(passo);
        Connection c;
        c.open(copia);
        if (inicio == 4) {
            // "005" is treated as "004": versions 6 and up are applied.
            c.execute("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = '005'");
        }
        const ResultadoAtualizacao r = Atualizar(c);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        // For version 4 the row was changed to "005", yet the expected list is still the one above
        // 4: it starts at 6, since no version 5 exists to be applied.
        EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(inicio));
        EXPECT_EQ(VersaoBanco(c), QString::fromLatin1(kUltima));
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), 164);
        EXPECT_TRUE(Existe(c, "RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW_FIN_CARTAO"));
        c.close();
        QFile::remove(copia.database);
    }
}

// What the text in the version row means to the runner: the program's version or a higher one
// leaves the database and the row as they are, while a text that is not a number, or an empty one,
// makes it start from the beginning.
TEST_F(AtualizaBancoTest, VersionRowStatesThatApplyNothingOrEverything)
{
    struct Caso {
        const char* versao;
        bool aplicaTudo;
    } casos[] = {{kUltima.constData(), false}, {kSeguinte.constData(), false}, {"ABC", true}, {"", true}};
    conn.close();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        const ConnectionParams p = Copiar(params);
        Connection db;
        db.open(p);
        // The base schema has no version row, so this one becomes the row the runner finds. The
        // count at the end shows that it was updated and no second one added.
        db.execute(
            "INSERT INTO CONFIG_VERSAO (VERSAO_BANCO, VERSAO_SISTEMA, ATIVO, OBSERVACOES) VALUES (:V, '6.0.0.1', 'SIM', 'x')",
            {{"V", QString::fromUtf8(c.versao)}});
        const ResultadoAtualizacao r = Atualizar(db);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        // VersoesAcimaDe(0) is the whole catalogue. For the two numeric cases an empty list is
        // expected, and the next line checks that a higher number such as the program's version
        // plus one is not lowered.
        EXPECT_EQ(r.Aplicadas, c.aplicaTudo ? VersoesAcimaDe(0) : std::vector<int>{});
        EXPECT_EQ(VersaoBanco(db), c.aplicaTudo ? QString::fromLatin1(kUltima) : QString::fromUtf8(c.versao));
        EXPECT_EQ(Contar(db, "SELECT COUNT(*) FROM CONFIG_VERSAO"), 1);
    }
}

// A closed connection is an ordinary failed result with its own message, not an exception, so the
// caller can show it like any other failure.
TEST_F(AtualizaBancoTest, ClosedConnectionIsReported)
{
    conn.close();
    const ResultadoAtualizacao r = Atualizar(conn);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, QString::fromUtf8("Conexão com banco de dados não está ativa"));
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(AtualizaBancoTest, FailingVersionStopsTheRunKeepsTheLastVersionAndIsRetriedNextStart)
{
    ASSERT_TRUE(Atualizar(conn, 11).Sucesso);
    conn.execute("DROP TABLE PEDIDOS"); // SPNFE_PROCESSAR of version 12 cannot be created
    // The second round stands for the next start of the program. It must meet the same state as
    // the first: version 12 is tried again and fails alike, because the row still says "011".
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        const ResultadoAtualizacao r = Atualizar(conn);
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(r.VersaoComFalha, 12);
        EXPECT_EQ(r.VersaoFinal, 11);
        // Version 12 was tried but not completed, so it is absent from the applied versions and
        // appears in VersaoComFalha alone.
        EXPECT_TRUE(r.Aplicadas.empty());
        EXPECT_TRUE(r.Mensagem.startsWith(QString::fromUtf8("Erro na atualização para versão 12: "))) << r.Mensagem.toStdString();
        EXPECT_EQ(VersaoBanco(conn), "011");
        EXPECT_FALSE(Existe(conn, "RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "SPNFE_PROCESSAR"));
        // A transaction left open would go on holding the version row and keep other terminals
        // waiting on it.
        EXPECT_FALSE(conn.inTransaction());
    }
}

TEST_F(AtualizaBancoTest, FailureTellsItsTwoMessages)
{
    ASSERT_TRUE(Atualizar(conn, 11).Sucesso);
    conn.execute("DROP TABLE PEDIDOS");
    QStringList ditas;
    TOpcoesAtualizacao o;
    // Stores title and text as two entries, so two messages give a list of four: titles at 0 and
    // 2, texts at 1 and 3.
    o.Mensagem = [&](const QString& titulo, const QString& texto) { ditas << titulo << texto; };
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(conn, {}, o);
    ASSERT_FALSE(r.Sucesso);
    // Asserted rather than expected, because the lines below index the list.
    ASSERT_EQ(ditas.size(), 4) << ditas.join('|').toStdString();
    EXPECT_EQ(ditas[0], QString::fromUtf8("Erro na atualização"));
    EXPECT_EQ(ditas[1], r.Mensagem);
    EXPECT_EQ(ditas[2], QStringLiteral("ERRO"));
    EXPECT_EQ(ditas[3], QStringLiteral("ERRO: ") + r.Mensagem);
    EXPECT_FALSE(conn.inTransaction());
}

// The block of version 35 catches the engine's error itself, so the script seems to succeed. The
// runner must therefore compare the outcome with what the version promises, and name the column
// that is still there.
TEST_F(AtualizaBancoTest, SwallowedStepOfVersion35IsNotRecorded)
{
    ASSERT_TRUE(Atualizar(conn, 34).Sucesso);
    // A view that uses the column makes its drop fail inside version 35's guarded block.
    conn.execute("CREATE VIEW V_BASE_UF AS SELECT CODIGO, VLR_BASE_IBS_UF FROM VENDAS");
    const ResultadoAtualizacao r = Atualizar(conn);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.VersaoComFalha, 35);
    EXPECT_EQ(VersaoBanco(conn), "034");
    EXPECT_TRUE(r.Mensagem.contains("VENDAS.VLR_BASE_IBS_UF")) << r.Mensagem.toStdString();
    // Rolled back whole: the step that did succeed is undone too.
    EXPECT_FALSE(ExisteColuna(conn, "VENDAS", "VLR_BASE_IBS_CBS"));

    // With the view gone the drop can work. Since the database stayed at "034", the next run
    // repeats version 35 from its beginning and then goes on to the end.
    conn.execute("DROP VIEW V_BASE_UF");
    const ResultadoAtualizacao depois = Atualizar(conn);
    ASSERT_TRUE(depois.Sucesso) << depois.Mensagem.toStdString();
    EXPECT_EQ(VersaoBanco(conn), QString::fromLatin1(kUltima));
}

TEST_F(AtualizaBancoTest, ScriptCutShortIsNotRecorded)
{
    TOpcoesAtualizacao o = Opcoes();
    // The hook receives the loaded catalogue before it is applied, which lets a test spoil one
    // script without touching the files. Slot 0 is version 2.
    o.AjustarCatalogo = [](std::array<TAtualizacaoInfo, 99>& a) {
        a[0].Memo << QStringLiteral("UPDATE FIN_CTAPAGAR SET VALOR = 0"); // no ";"
    };
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(conn, {}, o);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.VersaoComFalha, 2);
    // The line splitter only returns the unfinished text; the runner turns it into this failure,
    // with the same wording ExecutarScriptMemo uses.
    EXPECT_EQ(r.Mensagem, QString::fromUtf8("Erro na atualização para versão 2: Comando SQL incompleto (falta ponto-e-vírgula "
                                            "no final): UPDATE FIN_CTAPAGAR SET VALOR = 0"));
    // The row for a new database was written before version 2 was tried, so it exists and holds
    // "001" after the failure.
    EXPECT_EQ(VersaoBanco(conn), "001");
    EXPECT_TRUE(ExisteColuna(conn, "FIN_CTAPAGAR", "IDVENDA")) << "version 2 rolled back whole";
}

TEST_F(AtualizaBancoTest, VersionCommittedButNeverRecordedDoesNotBlockLaterStarts)
{
    // An older program committed the script and failed to write the version row.
    struct Caso {
        // The version the database is left at. The statement beside it is part of what the
        // following version does, so after it the column exists while the row still gives the
        // older number.
        int antes;
        const char* ddl;
    } casos[] = {
        {17, "ALTER TABLE CONFIG_EMPRESAS ADD GERA_REFORMA_TRIBUTARIA FBOOLEAN DEFAULT 'NAO'"},
        {37, "ALTER TABLE FIN_CARTAO ADD LOTE_DOCUMENTO VARCHAR(50)"},
    };
    conn.close();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.antes);
        const ConnectionParams p = Copiar(params);
        Connection db;
        db.open(p);
        ASSERT_TRUE(Atualizar(db, c.antes).Sucesso);
        // Run directly and not through the runner, which leaves the version row behind the real
        // structure. The next update then meets a column that is already there and has to get past
        // it.
        db.execute(QString::fromUtf8(c.ddl));
        const ResultadoAtualizacao r = Atualizar(db);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        EXPECT_EQ(VersaoBanco(db), QString::fromLatin1(kUltima));
    }
}

// The stored time stamp is compared for equality: a run that merely rewrote the version row with
// the same number would move it and fail here.
TEST_F(AtualizaBancoTest, SecondRunDoesNothing)
{
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    const QDateTime antes = conn.scalar("SELECT DATA_VERSAO_BANCO FROM CONFIG_VERSAO").toDateTime();
    const ResultadoAtualizacao r = Atualizar(conn);
    ASSERT_TRUE(r.Sucesso);
    EXPECT_EQ(r.VersaoInicial, TAtualizacaoBanco::VersaoPrograma);
    EXPECT_TRUE(r.Aplicadas.empty());
    EXPECT_EQ(conn.scalar("SELECT DATA_VERSAO_BANCO FROM CONFIG_VERSAO").toDateTime(), antes);
}

// The versions made from the official files the program ships (the classification table, the
// states and countries, the NCM table's ten thousand statements) are made only for a database
// below them: a start at the program's version reads none of those files. A file that cannot be
// read stops the update at the first version that needs it, with the file named.
TEST_F(AtualizaBancoTest, VersionsMadeFromTheShippedFilesAreMadeOnlyForADatabaseBelowThem)
{
    {
        // Puts the default folder back in its destructor. A failed ASSERT returns from the test at
        // once, and the setting is shared by the process, so a plain call at the end could be
        // skipped and leave later tests reading an empty folder.
        struct Restaurar {
            ~Restaurar() { TTabelaClassificacaoTributaria::DefinirPasta({}); }
        } restaurar;
        const QString pasta = zorv::test::makeTempDir(QStringLiteral("reforma"));
        TTabelaClassificacaoTributaria::DefinirPasta(pasta);
        // The folder is empty, so the first version built from the table fails. Versions 2 to 22
        // were applied before it and stay, which is why the row says "022" although the limit was
        // 30.
        const ResultadoAtualizacao r = Atualizar(conn, 30);
        EXPECT_FALSE(r.Sucesso);
        EXPECT_EQ(r.VersaoComFalha, 23);
        EXPECT_TRUE(r.Mensagem.startsWith(QString::fromUtf8("Erro na atualização para versão 23: Tabela de classificação "
                                                            "tributária (cclasstrib-*.csv) não encontrada em: ")))
            << r.Mensagem.toStdString();
        EXPECT_EQ(VersaoBanco(conn), "022");
    }
    // The folder is back to its default here, so the same database carries on from 22 and reaches
    // 80, just below the version made from the NCM table.
    ASSERT_TRUE(Atualizar(conn, 80).Sucesso);

    // What the run's catalogue holds of the versions made from the files.
    struct Feitas {
        // Starts at -1 so that a hook that was never called cannot be mistaken for a catalogue
        // with zero statements.
        qsizetype v23 = -1, v41 = -1, v81 = -1, verificacoes81 = -1;
        bool estados74 = false;
    };
    const auto rodar = [&](Feitas& f) {
        TOpcoesAtualizacao o;
        // The slots are the versions minus 2: 21 is version 23, 39 is 41, 72 is 74 and 79 is 81.
        // The hook changes nothing and only notes how much was built.
        o.AjustarCatalogo = [&](std::array<TAtualizacaoInfo, 99>& a) {
            f.v23 = TAtualizacaoBanco::Comandos(a[21]).size();
            f.v41 = TAtualizacaoBanco::Comandos(a[39]).size();
            f.v81 = TAtualizacaoBanco::Comandos(a[79]).size();
            f.verificacoes81 = qsizetype(a[79].Resultado.size());
            f.estados74 = a[72].Preparo.join(u'\n').contains(QLatin1String("INSERT INTO ESTADOS"));
        };
        return TAtualizacaoBanco::Executar(conn, {}, o);
    };
    Feitas abaixo;
    ResultadoAtualizacao r = rodar(abaixo);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(80));
    // The database is already at 80, so versions 23 and 41 have no statements in this catalogue
    // although their slots exist. Any code that reads the catalogue during a run has to expect
    // such empty scripts.
    EXPECT_EQ(abaixo.v23, 0);
    EXPECT_EQ(abaixo.v41, 0);
    EXPECT_FALSE(abaixo.estados74);
    // About ten thousand codes in blocks of up to 40 make some 250 statements, hence a floor of
    // 200 that leaves room for the table to change.
    EXPECT_GT(abaixo.v81, 200) << "blocks of at most 40 codes of the NCM table";
    EXPECT_GT(abaixo.verificacoes81, 10) << "a check for each thousand codes";

    Feitas atual;
    r = rodar(atual);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    // At the program's version nothing is applied, and the two zeros below show that the large NCM
    // script was not even put together.
    EXPECT_TRUE(r.Aplicadas.empty());
    EXPECT_EQ(atual.v81, 0);
    EXPECT_EQ(atual.verificacoes81, 0);

    // The classification table's rows are read only when the shipped table is newer than the
    // database's: a start at the same date reads its dates alone, so a value out of its form
    // there stops nothing; a newer table is read whole, and the value is named.
    const QString oficial = TTabelaClassificacaoTributaria::Oficial().ArquivoClassificacao();
    // The same guard again, this time for the rest of the test, since the loop below changes the
    // folder in both rounds.
    struct Restaurar {
        ~Restaurar() { TTabelaClassificacaoTributaria::DefinirPasta({}); }
    } restaurar;
    for (const char* data : {"2026-06-22", "2026-07-01"}) {
        SCOPED_TRACE(data);
        const QString pasta = zorv::test::makeTempDir(QStringLiteral("reforma-data"));
        // The companion file is copied unchanged, so the altered classification file is the sole
        // difference from the shipped folder.
        QFile::copy(QFileInfo(oficial).absolutePath() + QStringLiteral("/cst-ibs-cbs-2026.csv"),
                    pasta + QStringLiteral("/cst-ibs-cbs-2026.csv"));
        QFile f(oficial);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString texto = QString::fromUtf8(f.readAll());
        // In the first round the date is replaced by itself and in the second by a later one. The
        // broken code 00000X is present both times, so the date alone decides whether the rows are
        // read.
        texto.replace(QStringLiteral("2026-06-22"), QString::fromLatin1(data));
        texto.replace(QStringLiteral("000,Tributação integral,000001,"), QStringLiteral("000,Tributação integral,00000X,"));
        // The file name has the same date in both rounds, so the different outcomes come from the
        // dates inside the text, not from the name.
        QFile copia(pasta + QStringLiteral("/cclasstrib-2099-01-01.csv"));
        ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
        copia.write(texto.toUtf8());
        // Closed so that the text is written out before the update opens the file.
        copia.close();
        TTabelaClassificacaoTributaria::DefinirPasta(pasta);
        const ResultadoAtualizacao s = Atualizar(conn);
        if (QByteArray(data) == "2026-06-22") {
            EXPECT_TRUE(s.Sucesso) << s.Mensagem.toStdString();
        } else {
            EXPECT_FALSE(s.Sucesso);
            EXPECT_TRUE(s.Mensagem.contains(QStringLiteral("00000X"))) << s.Mensagem.toStdString();
        }
    }
}

// The marker exists while versions are applied and is gone when the run ends, well or badly;
// one left by a run that never ended (a kill) is reported by the next start.
TEST_F(AtualizaBancoTest, MarkerTellsTheNextStartThatAnUpdateWasInterrupted)
{
    // The folder "sub" is not created by the test, so the runner has to make it along with the
    // marker.
    const QString marcador = zorv::test::makeTempDir(QStringLiteral("marca")) + QStringLiteral("/sub/atualizando");
    TOpcoesAtualizacao o = Opcoes(11);
    o.Marcador = marcador;
    // Set from within the progress callback, because the file can be seen only while a version is
    // being applied; after the run it is gone again.
    bool existiaDurante = false;
    ResultadoAtualizacao r = TAtualizacaoBanco::Executar(
        conn, [&](int, const QString&) { existiaDurante = QFile::exists(marcador); }, o);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_TRUE(existiaDurante);
    EXPECT_FALSE(r.Interrompida);
    EXPECT_FALSE(QFile::exists(marcador));

    // A failing version ends the run: not an interruption.
    conn.execute("DROP TABLE PEDIDOS"); // SPNFE_PROCESSAR of version 12 cannot be created
    // Raising the limit to 12 makes the run reach the version that cannot work without PEDIDOS.
    o.VersaoLimite = 12;
    r = TAtualizacaoBanco::Executar(conn, {}, o);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_FALSE(r.Interrompida);
    EXPECT_FALSE(QFile::exists(marcador));

    // What a killed run leaves: reported once, by the run that follows, even with nothing to apply.
    o.VersaoLimite = 11;
    // An empty file is enough: its existence is what the next run reports.
    QFile f(marcador);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    r = TAtualizacaoBanco::Executar(conn, {}, o);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Aplicadas.empty());
    EXPECT_TRUE(r.Interrompida);
    EXPECT_FALSE(QFile::exists(marcador));
    // The run before this one removed the marker, so the interruption is not announced a second
    // time.
    EXPECT_FALSE(TAtualizacaoBanco::Executar(conn, {}, o).Interrompida);
}

// Indexes built on empty tables carry no selectivity, which the optimizer takes for perfect
// ones; the start measures them once their table holds rows.
TEST_F(AtualizaBancoTest, IndexesAreMeasuredOnceTheirTableHasRows)
{
    // An index that was never measured may have no figure at all, so NULL is read as 0 and both
    // cases look the same to the comparisons.
    const auto seletividade = [&](const char* indice) {
        return conn
            .scalar("SELECT COALESCE(RDB$STATISTICS, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :I",
                    {{"I", QString::fromLatin1(indice)}})
            .toDouble();
    };
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    EXPECT_EQ(seletividade("IDX_CAD_PRODUTOS_REFERENCIA"), 0.0);
    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA')");
    // Four products with different references but one company. An index's selectivity is one
    // divided by its number of distinct keys, hence 1/4 = 0.25 for the reference and 1/1 = 1.0 for
    // the company.
    for (int i = 1; i <= 4; ++i)
        conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA) VALUES (:C, 1, :R)",
                     {{"C", i}, {"R", QStringLiteral("P%1").arg(i)}});
    // This run applies no version, so the new figures come from the check made at each start and
    // not from a script.
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    EXPECT_DOUBLE_EQ(seletividade("IDX_CAD_PRODUTOS_REFERENCIA"), 0.25);
    EXPECT_DOUBLE_EQ(seletividade("IDX_CAD_PRODUTOS_EMPRESA"), 1.0);
    EXPECT_EQ(seletividade("PK_MOV_ESTOQUE"), 0.0) << "an empty table's index waits for rows";
}

// Indexes the engine refuses to measure (here a trigger refuses every ALTER INDEX) leave the old
// figures and the start goes on; the log says so.
TEST_F(BancoAtualizadoTest, IndexesThatCannotBeMeasuredAreLoggedAndTheStartGoesOn)
{
    // The indexes are considered once their table has rows, so both tables get one; otherwise the
    // trigger would have nothing to refuse.
    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA')");
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA) VALUES (1, 1, 'P1')");
    conn.execute("CREATE EXCEPTION E_SEM_ESTATISTICA 'sem estatística'");
    conn.execute("CREATE TRIGGER T_SEM_ESTATISTICA BEFORE ALTER INDEX AS BEGIN EXCEPTION E_SEM_ESTATISTICA; END");
    std::vector<TEventoLog> linhas;
    TOpcoesAtualizacao o;
    o.Log = [&](const TEventoLog& l) { linhas.push_back(l); };
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(conn, {}, o);
    EXPECT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    // One log line for the run, although more than one index is refused, so a start does not flood
    // the log.
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].Acao, QStringLiteral("ATUALIZACAO_ESTATISTICAS"));
    EXPECT_EQ(linhas[0].Nivel, TNivelLog::nlWarn);
    // The engine's own text, accents included, is passed on in the details, which tells the reader
    // of the log why the figures stayed old.
    EXPECT_TRUE(linhas[0].Detalhes.contains(QStringLiteral("sem estatística"))) << linhas[0].Detalhes.toStdString();
}

// Version 48 makes the order lines' table where the database lacks it and keeps one that a
// database already has (with its rows); orders entered before it count as finalised.
TEST_F(AtualizaBancoTest, Version48KeepsTheOrderLinesADatabaseAlreadyHas)
{
    // Stops one version short of the one under test and closes, so that both rounds start from
    // equal copies of the same file.
    ASSERT_TRUE(Atualizar(conn, 47).Sucesso);
    conn.close();
    for (const bool existente : {true, false}) {
        SCOPED_TRACE(existente);
        const ConnectionParams copia = Copiar(params);
        Connection c;
        c.open(copia);
        c.execute("INSERT INTO PEDIDOS (CODIGO, EMPRESA, STATUS) VALUES (7, 1, 'ABERTO')");
        // The table is made by hand with a line of 2 units at 10 and a discount of 10 per cent.
        // Version 48 then has to leave both the table and its row alone.
        if (existente) {
            c.execute(
                "CREATE TABLE PEDIDOS_ITENS (EMPRESA INTEGER, CODIGO INTEGER NOT NULL, ITEM INTEGER NOT NULL, "
                "ID_PRODUTO INTEGER, REFERENCIA VARCHAR(20), DESCRICAO VARCHAR(120), NCM VARCHAR(10), CFOP INTEGER, "
                "QTDE NUMERIC(18,4), VLR_UNIT NUMERIC(18,4), DESCONTO NUMERIC(18,4), VLR_DESCONTO NUMERIC(18,4), "
                "VLR_TOTAL NUMERIC(18,4), DATA_CRIACAO TIMESTAMP, DATA_ATUALIZACAO TIMESTAMP, USUARIO_CRIACAO VARCHAR(100), "
                "CONSTRAINT PK_PEDIDOS_ITENS PRIMARY KEY (CODIGO, ITEM))");
            c.execute("INSERT INTO PEDIDOS_ITENS (EMPRESA, CODIGO, ITEM, REFERENCIA, QTDE, VLR_UNIT, DESCONTO) "
                      "VALUES (1, 7, 1, 'A', 2, 10, 10)");
        }
        const ResultadoAtualizacao r = Atualizar(c);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(47));
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM PEDIDOS_ITENS"), existente ? 1 : 0);
        // The order was stored before the column existed, so it holds no value there; NULL is thus
        // the mark of an older order.
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM PEDIDOS WHERE FINALIZADO IS NULL"), 1);
        c.execute("EXECUTE PROCEDURE SPPEDIDOS_CALCULA(1, 7)");
        // Worked out from the kept line: 2 x 10 = 20, 10 per cent of it is 2, and 18 remains.
        // Without lines the procedure must write zeros, not NULL, because a NULL would turn the
        // whole concatenated text into NULL.
        EXPECT_EQ(Texto(c, "SELECT VLR_PRODUTOS || '/' || VLR_DESCONTO || '/' || VLR_TOTAL FROM PEDIDOS WHERE CODIGO = 7"),
                  existente ? QStringLiteral("20.0000/2.0000/18.0000") : QStringLiteral("0.0000/0.0000/0.0000"));
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmPedidoVendas'"), 1);
        c.close();
        QFile::remove(copia.database);
    }
    conn.open(params);
}

// Version 46 drops the two sale-item indexes no query reads, whether the database was made
// from an older base schema (with the product index) or from the current one (without); the
// key and the foreign keys keep theirs.
TEST_F(AtualizaBancoTest, Version46DropsTheSaleItemIndexesNoQueryReads)
{
    const auto indice = [&](Connection& c, const char* nome) {
        return Existe(c, "RDB$INDICES", "RDB$INDEX_NAME", QString::fromLatin1(nome));
    };
    // At 44 neither of the versions that follow has run, so the CST index is still present and its
    // later absence is the work of the update.
    ASSERT_TRUE(Atualizar(conn, 44).Sucesso);
    EXPECT_FALSE(indice(conn, "IDX_VENDAS_ITENS_ID_PRODUTO")) << "the base schema no longer makes it";
    EXPECT_TRUE(indice(conn, "IDX_VENDAS_ITENS_CST_CODIGO"));
    conn.close();
    for (const bool antigo : {true, false}) {
        SCOPED_TRACE(antigo);
        const ConnectionParams copia = Copiar(params);
        Connection c;
        c.open(copia);
        // Recreates by hand what an older base schema had, so the drop is tried both with the
        // index present and without it.
        if (antigo) c.execute("CREATE INDEX IDX_VENDAS_ITENS_ID_PRODUTO ON VENDAS_ITENS (ID_PRODUTO)");
        const ResultadoAtualizacao r = Atualizar(c);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(44));
        EXPECT_FALSE(indice(c, "IDX_VENDAS_ITENS_ID_PRODUTO"));
        EXPECT_FALSE(indice(c, "IDX_VENDAS_ITENS_CST_CODIGO"));
        // These three indexes belong to constraints and carry the constraint's name. Dropping one
        // would mean losing the key, so their presence is checked by name.
        for (const char* i : {"PK_VENDAS_ITENS", "FK_VENDAS_ITENS_VENDA", "FK_VENDAS_ITENS_CST_IBS_CBS"})
            EXPECT_TRUE(indice(c, i)) << i;
        c.close();
        QFile::remove(copia.database);
    }
    conn.open(params);
}

// A terminal whose attachment still uses what a version changes (a statement it keeps
// prepared over the index version 43 drops) makes that version's commit wait past the lock
// time-out: the version is tried again until the other lets go, and the update ends whole.
TEST_F(AtualizaBancoTest, VersionWaitsForAnotherAttachmentStillUsingWhatItChanges)
{
    ASSERT_TRUE(Atualizar(conn, 42).Sucesso);
    conn.close();
    Connection outra;
    outra.open(params);
    // Held by pointer so that the callback below can destroy the statement at a chosen moment.
    // While it is prepared, the engine counts the index it uses as in use.
    auto consulta = std::make_unique<Query>(outra, "SELECT COUNT(*) FROM MOV_ESTOQUE WHERE PRODUTO_CODIGO = :P");
    consulta->bind("P", 1).open();
    ASSERT_TRUE(consulta->next());
    ConnectionParams curta = params;
    // One second instead of the usual time-out, so that the commit gives up quickly and the retry
    // is reached without a long wait.
    curta.lockTimeoutSeconds = 1;
    Connection c;
    c.open(curta);
    // The other terminal lets go only once the update has said it waits for it (its commit
    // timed out and the version is to be tried again).
    int esperouNaVersao = 0;
    // The progress callback also carries waiting messages, told apart by their opening words. The
    // first one is remembered with its version; later ones are ignored, since by then the other
    // terminal has already let go.
    const auto progresso = [&](int versao, const QString& descricao) {
        if (esperouNaVersao == 0 && descricao.startsWith(QStringLiteral("Aguardando outro terminal"))) {
            esperouNaVersao = versao;
            // The statement goes first and its connection after it, because the statement belongs
            // to that connection.
            consulta.reset();
            outra.close();
        }
    };
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(c, progresso, Opcoes());
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    // Zero here would mean that the version went through without meeting the other attachment, and
    // the test would have proved nothing about waiting.
    EXPECT_EQ(esperouNaVersao, 43) << "the update never waited for the other attachment";
    EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(42));
    EXPECT_FALSE(Existe(c, "RDB$INDICES", "RDB$INDEX_NAME", "MOV_ESTOQUE_IDX_PRODUTO"));
}

// Version 50 gives a sale item's ICMS-ST margin a column of its own, and runs again over a
// database that has it already (a version committed but never recorded).
TEST_F(AtualizaBancoTest, Version50AddsTheStMarginOfASaleItemOnce)
{
    ASSERT_TRUE(Atualizar(conn, 49).Sucesso);
    EXPECT_FALSE(ExisteColuna(conn, "VENDAS_ITENS", "MVA_ST"));
    // The first round adds the column. The second sets the row back to "049" with everything in
    // place, so versions 50 and up all run again over their own results; a new version has to
    // withstand that too.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        if (vez) conn.execute("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = '049'");
        const ResultadoAtualizacao r = Atualizar(conn);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Aplicadas, VersoesAcimaDe(49));
        EXPECT_TRUE(ExisteColuna(conn, "VENDAS_ITENS", "MVA_ST"));
        EXPECT_EQ(VersaoBanco(conn), QString::fromLatin1(kUltima));
    }
}

// Version 47 adds the label tables, the wholesale price, the two views of the box labels and
// the three label windows' rights, each right once even where a row of that name was there
// already; a queued label goes with its product.
TEST_F(AtualizaBancoTest, Version47AddsTheLabelTablesAndTheirRightsOnce)
{
    ASSERT_TRUE(Atualizar(conn, 46).Sucesso);
    // A row with one of the three names exists beforehand, in capitals. The count below compares
    // in upper case, so a second row differing only in case would be caught.
    conn.execute("INSERT INTO FORMULARIO (NOME_FORMULARIO, TITULO_FORMULARIO) VALUES ('FRMETIQUETAS', 'Etiquetas')");
    // The limit keeps later versions out, so what follows is checked as version 47 leaves it.
    const ResultadoAtualizacao r = Atualizar(conn, 47);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Aplicadas, std::vector<int>{47});
    for (const char* nome : {"FRMETIQUETAS", "FRMCONFIGETIQUETA", "FRMETIQUETACAIXA"})
        EXPECT_EQ(Contar(conn, QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(NOME_FORMULARIO) = '%1'")
                                   .arg(QString::fromLatin1(nome))),
                  1)
            << nome;

    // The key is assigned by the database and read back through RETURNING, and the rows below
    // refer to it.
    const int produto =
        conn.scalar("INSERT INTO CAD_PRODUTOS (DESCRICAO, PRECO_ATACADO) VALUES ('CAFE', 15.5) RETURNING CODIGO").toInt();
    const int etiqueta = conn.scalar("INSERT INTO ETIQUETAS (DESCRICAO, LARGURA, ALTURA, COLUNAS) VALUES ('P', 50, 30, 1) "
                                     "RETURNING CODIGO")
                             .toInt();
    conn.execute(QStringLiteral("INSERT INTO ETIQUETA_CAMPOS (FK_ETIQUETAS, DESCRICAO, CAMPO) VALUES (%1, 'PREÇO', 'PRC_VENDA')")
                     .arg(etiqueta));
    conn.execute(
        QStringLiteral("INSERT INTO ETIQUETA_IMPRESSAO (FK_PRODUTO, FK_EMPRESA, QTD, NOME_TERMINAL) VALUES (%1, 1, 2, 'CAIXA1')")
            .arg(produto));
    // The insert named three columns only, so font, character count and bold show the table's
    // defaults.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM ETIQUETA_CAMPOS WHERE FONTES = '2' AND CARACTERES = 0 AND NEGRITO = 'NAO'"), 1);
    // No label row is deleted by the test itself; the queue entry has to go through the foreign
    // key, and likewise the label's fields two lines below.
    conn.execute(QStringLiteral("DELETE FROM CAD_PRODUTOS WHERE CODIGO = %1").arg(produto));
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM ETIQUETA_IMPRESSAO"), 0);
    conn.execute(QStringLiteral("DELETE FROM ETIQUETAS WHERE CODIGO = %1").arg(etiqueta));
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM ETIQUETA_CAMPOS"), 0);
    // The tables behind the views are empty; running the query shows that the view exists and that
    // its columns resolve.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM VIEW_ROMANEIO"), 0);
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM VIEW_NOTAFISCAL"), 0);
}

// Version 58 adds the part of the sale's total each card and receivable row pays, and
// registers the NFC-e layout's card brands only where a shop has none.
TEST_F(AtualizaBancoTest, Version58AddsThePartOfTheSaleAndTheBrandsWhereNoneExist)
{
    ASSERT_TRUE(Atualizar(conn, 57).Sucesso);
    // A single brand registered by the shop is enough for the version to add none of its own, even
    // those with other codes. The list read afterwards therefore has just this entry.
    conn.execute("INSERT INTO CAD_BANDEIRACARTAO (IDACBR, BANDEIRA) VALUES (7, 'BANDEIRA DA LOJA')");
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    EXPECT_EQ(Texto(conn, "SELECT LIST(IDACBR || ' ' || TRIM(BANDEIRA)) FROM CAD_BANDEIRACARTAO"), "7 BANDEIRA DA LOJA");
    // The value charged and the part of the sale differ, 110 against 100, so a column filled from
    // the wrong one would show in the sum.
    conn.execute("INSERT INTO FIN_CARTAO (EMPRESA, VALOR, VALOR_VENDA) VALUES (1, 110, 100)");
    conn.execute("INSERT INTO FIN_CTARECEBER (EMPRESA, VALOR, VALOR_VENDA) VALUES (1, 55, 50)");
    EXPECT_EQ(Texto(conn, "SELECT SUM(VALOR_VENDA) FROM FIN_CARTAO"), "100.0000");
    EXPECT_EQ(Texto(conn, "SELECT SUM(VALOR_VENDA) FROM FIN_CTARECEBER"), "50.0000");
}

// Version 62 gives the titles already stored their open amount (the whole value while open,
// none once settled or cancelled) and a receivable without a kind the store-credit kind, so the
// open-title lists show it.
TEST_F(AtualizaBancoTest, Version62GivesStoredTitlesTheirOpenAmountAndKind)
{
    ASSERT_TRUE(Atualizar(conn, 61).Sucesso);
    // Three starting points: A is open with no balance and no kind, B is settled but still shows a
    // balance of 40, and C is an open payable. A must end with 30.00 and the store-credit kind, B
    // with 0.00 and its own kind, C with 50.00.
    conn.execute("INSERT INTO FIN_CTARECEBER (EMPRESA, DOCUMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES (1, 'A', 30, 0, 'NAO')");
    conn.execute("INSERT INTO FIN_CTARECEBER (EMPRESA, DOCUMENTO, VALOR, VALOR_SALDO, QUITADO, ESPECIE) "
                 "VALUES (1, 'B', 40, 40, 'SIM', 'CHEQUE')");
    conn.execute("INSERT INTO FIN_CTAPAGAR (EMPRESA, DOCUMENTO, VALOR, VALOR_SALDO, QUITADO) VALUES (1, 'C', 50, 0, 'NAO')");
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    // The rows are ordered in an inner query, since LIST itself gives no order and the text is
    // compared as a whole.
    EXPECT_EQ(Texto(conn,
                    "SELECT LIST(TRIM(DOCUMENTO) || ' ' || CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || TRIM(ESPECIE), '; ') "
                    "FROM (SELECT * FROM FIN_CTARECEBER ORDER BY DOCUMENTO)"),
              "A 30.00 CREDITOLOJA; B 0.00 CHEQUE");
    EXPECT_EQ(Texto(conn, "SELECT CAST(VALOR_SALDO AS NUMERIC(18,2)) FROM FIN_CTAPAGAR"), "50.00");
}

// Version 80 links the balance instalments already stored (the rest of a partial settlement) to
// the sale of the title they carry the rest of, and the payables' ones to its purchase and kind:
// by the title's key, and, for balances written before they carried it, by the title of the
// same company, date, person and document (a balance of a balance through its first title).
// A balance two titles answer to, one of a title of no sale, and every other column stay as
// they were; the sale's document no longer lists its balances.
TEST_F(AtualizaBancoTest, Version80LinksStoredBalancesToTheSaleOrPurchaseOfTheirTitle)
{
    ASSERT_TRUE(Atualizar(conn, 79).Sucesso);
    const int venda = conn.scalar("INSERT INTO VENDAS (EMPRESA, STATUS) VALUES (1, 'FECHADO') RETURNING CODIGO").toInt();
    const int outra = conn.scalar("INSERT INTO VENDAS (EMPRESA, STATUS) VALUES (1, 'FECHADO') RETURNING CODIGO").toInt();
    const int compra = conn.scalar("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL) VALUES (1, '4321') RETURNING CODIGO").toInt();
    // A title as the settlements left it: document, sale, key of its title, settled or open.
    const auto receber = [&](const char* doc, int idVenda, int origem, const char* quitado, int cliente = 7,
                             const char* complementar = "SIM") {
        return conn
            .scalar("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, VENDEDOR, DOCUMENTO, DATA, VALOR, VALOR_SALDO, "
                    "QUITADO, COMPLEMENTAR, ID_TITULO_ORIGEM, DATA_ATUALIZACAO) VALUES (1, :V, :C, 3, :D, '2025-03-10', 15, "
                    "15, :Q, :S, :O, '2025-03-11 10:00:00') RETURNING CODIGO",
                    {{"V", idVenda > 0 ? Value(idVenda) : Value()},
                     {"C", cliente > 0 ? Value(cliente) : Value()},
                     {"D", QString::fromLatin1(doc)},
                     {"Q", QString::fromLatin1(quitado)},
                     {"S", QString::fromLatin1(complementar)},
                     {"O", origem > 0 ? Value(origem) : Value()}})
            .toInt();
    };
    // An instalment, its balance linked by key, and the balance of that balance. The last one
    // reaches the sale only through two steps, so a version that looked one title back would leave
    // it without a sale.
    const int parcela = receber("77/001", venda, 0, "SIM", 7, "NAO");
    const int porChave = receber("77/001-(P)", 0, parcela, "SIM");
    const int saldoDoSaldo = receber("77/001-(P)-(P)", 0, porChave, "NAO");
    // Stored before the title it belongs to, so matching by document cannot lean on the order of
    // the keys.
    const int semChave = receber("77/002-(P)", 0, 0, "NAO");
    receber("77/002", venda, 0, "SIM", 7, "NAO");
    // Same company, date and document as the title below but customer 8 instead of 7, so it must
    // stay without a sale.
    const int deOutroCliente = receber("77/003-(P)", 0, 0, "NAO", 8);
    receber("77/003", venda, 0, "SIM", 7, "NAO");
    // Two titles with this document follow, one for each sale, with the same date and customer.
    // Nothing in the balance tells which of them it came from.
    const int ambiguo = receber("88/001-(P)", 0, 0, "NAO");
    receber("88/001", venda, 0, "SIM", 7, "NAO");
    receber("88/001", outra, 0, "SIM", 7, "NAO");
    // The inner call makes a title that belongs to no sale, and its key goes to the balance. The
    // link is found but has no sale to give.
    const int avulso = receber("AVULSO-(P)", 0, receber("AVULSO", 0, 0, "SIM", 7, "NAO"), "NAO");

    // A payable is either a title of the purchase, with its kind, or a balance with neither,
    // marked complementary. The key to the title is optional, as for the receivables.
    const auto pagar = [&](const char* doc, bool daCompra, const char* origem, int chave) {
        return conn
            .scalar("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, ORIGEM, FORNECEDOR, DOCUMENTO, DATA, VALOR, VALOR_SALDO, "
                    "QUITADO, COMPLEMENTAR, ID_TITULO_ORIGEM) VALUES (1, :C, :O, 5, :D, '2025-03-10', 15, 15, 'NAO', :S, :T) "
                    "RETURNING CODIGO",
                    {{"C", daCompra ? Value(compra) : Value()},
                     {"O", origem ? Value(QString::fromLatin1(origem)) : Value()},
                     {"D", QString::fromLatin1(doc)},
                     {"S", QString::fromLatin1(daCompra ? "NAO" : "SIM")},
                     {"T", chave > 0 ? Value(chave) : Value()}})
            .toInt();
    };
    const int fatura = pagar("4321/1", true, "COMPRA", 0);
    const int pagarPorChave = pagar("4321/1-[P]", false, nullptr, fatura);
    // Two payables of one purchase with different kinds, so the balance without a key must take
    // the kind of the title with its own document, FRETE, and not merely the first kind of the
    // purchase.
    pagar("FRETE-4321", true, "FRETE", 0);
    const int freteSemChave = pagar("FRETE-4321-[P]", false, nullptr, 0);
    // Collects document, state, balance, person and title key in one text, leaving out sale,
    // purchase and kind, which the version is allowed to change.
    const auto linha = [&](const char* tabela, const char* pessoa, int codigo) {
        return Texto(conn,
                     QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || TRIM(QUITADO) || ' ' || CAST(VALOR_SALDO AS NUMERIC(18,2)) "
                                    "|| ' ' || COALESCE(%2, 0) || ' ' || COALESCE(ID_TITULO_ORIGEM, 0) FROM %1 WHERE CODIGO = :C")
                         .arg(QLatin1String(tabela), QLatin1String(pessoa)),
                     {{"C", codigo}});
    };
    // Taken before the update and compared after it. The two rows are balances that do receive a
    // link, so the comparison shows that the link was the sole change in these columns.
    const QString antes = linha("FIN_CTARECEBER", "CLIENTE", saldoDoSaldo) + linha("FIN_CTAPAGAR", "FORNECEDOR", freteSemChave);

    const ResultadoAtualizacao r = Atualizar(conn);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    const auto vendaDe = [&](int codigo) {
        return Contar(conn, "SELECT COALESCE(IDVENDA, 0) FROM FIN_CTARECEBER WHERE CODIGO = :C", {{"C", codigo}});
    };
    EXPECT_EQ(vendaDe(porChave), venda);
    // Reached through the balance it came from, which had no sale of its own before this run
    // either.
    EXPECT_EQ(vendaDe(saldoDoSaldo), venda);
    EXPECT_EQ(vendaDe(semChave), venda);
    EXPECT_EQ(vendaDe(deOutroCliente), 0) << "a title of another customer is not its title";
    EXPECT_EQ(vendaDe(ambiguo), 0) << "two titles answer: none is chosen";
    EXPECT_EQ(vendaDe(avulso), 0);
    EXPECT_EQ(Texto(conn,
                    "SELECT COALESCE(IDCOMPRA, 0) || ' ' || COALESCE(TRIM(ORIGEM), '-') FROM FIN_CTAPAGAR WHERE CODIGO = :C",
                    {{"C", pagarPorChave}}),
              QStringLiteral("%1 COMPRA").arg(compra));
    // Linked by document alone: "FRETE-4321-[P]" without its ending is the document of the freight
    // title.
    EXPECT_EQ(Texto(conn,
                    "SELECT COALESCE(IDCOMPRA, 0) || ' ' || COALESCE(TRIM(ORIGEM), '-') FROM FIN_CTAPAGAR WHERE CODIGO = :C",
                    {{"C", freteSemChave}}),
              QStringLiteral("%1 FRETE").arg(compra));
    // Nothing else changed: the balance still open and owed, its key and dates as they were.
    EXPECT_EQ(linha("FIN_CTARECEBER", "CLIENTE", saldoDoSaldo) + linha("FIN_CTAPAGAR", "FORNECEDOR", freteSemChave), antes);
    // The receivables were all stored with this stamp, so a row whose update also moved it would
    // be counted.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM FIN_CTARECEBER WHERE DATA_ATUALIZACAO <> '2025-03-11 10:00:00'"), 0);
    // The sale's document lists its own instalments.
    EXPECT_EQ(Texto(conn,
                    "SELECT LIST(TRIM(DOCUMENTO), ' ') FROM (SELECT DOCUMENTO FROM VIEW_FATURAS WHERE ID_VENDA = :V "
                    "ORDER BY DOCUMENTO)",
                    {{"V", venda}}),
              "77/001 77/002 77/003 88/001");
}

// Version 83 cancels the titles still owed of documents that died before: the instalments of a
// cancelled sale (the balances version 80 linked to it, a non-fiscal sale cancelled by its
// operation) and of an NF-e whose use was denied, the payables of a supplier's note its issuer
// cancelled and of an entry NF-e cancelled or denied, with the columns the program's
// cancellations write. A title paid in whole or in part, and every title of a living document,
// stay as they were; the supplier register gets the column of a person without a document.
TEST_F(AtualizaBancoTest, Version83CancelsTheTitlesStillOwedOfDocumentsThatDied)
{
    ASSERT_TRUE(Atualizar(conn, 82).Sucesso);
    // STATUS and OPERACAO are set apart because either of them can mark a sale as cancelled.
    const auto venda = [&](const char* status, const char* operacao) {
        return conn
            .scalar("INSERT INTO VENDAS (EMPRESA, STATUS, OPERACAO) VALUES (1, :S, :O) RETURNING CODIGO",
                    {{"S", QString::fromLatin1(status)}, {"O", QString::fromLatin1(operacao)}})
            .toInt();
    };
    // A receivable of 15,00 of the sale, in that state, with that much paid of it; a balance
    // instalment when `complementar`.
    const auto receber = [&](int idVenda, const char* quitado, const char* pago, bool complementar) {
        return conn
            .scalar("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, CLIENTE, DOCUMENTO, DATA, VALOR, VALOR_SALDO, VALOR_PAGO, "
                    "QUITADO, COMPLEMENTAR, ESPECIE, OBSERVACAO) VALUES (1, :V, 7, 'D', '2025-03-10', 15, 15, :P, :Q, :S, "
                    "'CREDITOLOJA', 'OBS') RETURNING CODIGO",
                    {{"V", idVenda},
                     {"P", M(pago)},
                     {"Q", QString::fromLatin1(quitado)},
                     {"S", complementar ? QStringLiteral("SIM") : QStringLiteral("NAO")}})
            .toInt();
    };
    // The link column is spliced into the SQL: IDCOMPRA ties the payable to a supplier's note and
    // ID_VENDA to an entry document kept among the sales.
    const auto pagar = [&](const char* coluna, int documento, const char* quitado, const char* pago) {
        return conn
            .scalar(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, %1, FORNECEDOR, DOCUMENTO, DATA, VALOR, VALOR_SALDO, "
                                   "VALOR_PAGO, QUITADO, COMPLEMENTAR, DATA_ATUALIZACAO) VALUES (1, :D, 5, 'D', '2025-03-10', "
                                   "15, 15, :P, :Q, 'SIM', '2025-03-11 10:00:00') RETURNING CODIGO")
                        .arg(QLatin1String(coluna)),
                    {{"D", documento}, {"P", M(pago)}, {"Q", QString::fromLatin1(quitado)}})
            .toInt();
    };
    const auto compra = [&](const char* cancelada) {
        return conn
            .scalar("INSERT INTO COMPRAS (EMPRESA, NOTAFISCAL, NFE_CANCELADA) VALUES (1, '4321', :C) RETURNING CODIGO",
                    {{"C", QString::fromLatin1(cancelada)}})
            .toInt();
    };
    const int cancelada = venda("CANCELADO", "CANCELADO");
    // Invoiced by its status and cancelled by its operation alone, so a version that looked just
    // at STATUS would miss it.
    const int naoFiscal = venda("FATURADO", "CANCELADO");
    const int denegada = venda("DENEGADO", "SAIDA");
    const int viva = venda("FECHADO", "SAIDA");
    const int entradaNegada = venda("DENEGADO", "ENTRADA");
    // Its row looks the same as the cancelled sale above. What makes it an entry here is the
    // payable that points at it through ID_VENDA.
    const int entradaCancelada = venda("CANCELADO", "CANCELADO");
    const int entradaViva = venda("FECHADO", "ENTRADA");
    const int notaCancelada = compra("SIM");
    const int notaViva = compra("NAO");

    // The three receivables that must be cancelled: a balance of a cancelled sale, a balance of a
    // sale cancelled by its operation, and an instalment of a denied one. Nothing has been paid on
    // them.
    const std::vector<int> mortos = {receber(cancelada, "NAO", "0", true), receber(naoFiscal, "NAO", "0", true),
                                     receber(denegada, "NAO", "0", false)};
    const std::vector<int> mortosPagar = {pagar("IDCOMPRA", notaCancelada, "NAO", "0")};
    const std::vector<int> mortosEntrada = {pagar("ID_VENDA", entradaNegada, "NAO", "0"),
                                            pagar("ID_VENDA", entradaCancelada, "NAO", "0")};
    // The four ways a receivable escapes: fully paid, partly paid with 5 of 15, of a living sale,
    // or already carrying the cancelled state. The last would otherwise get a second note and a
    // new date.
    const std::vector<int> intactos = {receber(cancelada, "SIM", "15", false), receber(cancelada, "NAO", "5", true),
                                       receber(viva, "NAO", "0", true), receber(denegada, "CENCELADO", "0", false)};
    // The same for payables: paid, partly paid, of a note that stands, of an entry that stands,
    // and partly paid on a denied entry.
    const std::vector<int> intactosPagar = {pagar("IDCOMPRA", notaCancelada, "SIM", "15"),
                                            pagar("IDCOMPRA", notaCancelada, "NAO", "5"), pagar("IDCOMPRA", notaViva, "NAO", "0"),
                                            pagar("ID_VENDA", entradaViva, "NAO", "0"),
                                            pagar("ID_VENDA", entradaNegada, "NAO", "5")};
    // A title's settlement columns as text (the receivables' MOTIVO_BAIXA, the payables' DATA_ATUALIZACAO).
    const auto linha = [&](const char* tabela, int codigo) {
        // Hides the lambda of the same name inside this function. Payables put a fixed 0 where
        // receivables show MOTIVO_BAIXA, so both lines have the same parts.
        const bool receber = QByteArray(tabela) == "FIN_CTARECEBER";
        return Texto(conn,
                     QStringLiteral("SELECT TRIM(QUITADO) || ' ' || CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || "
                                    "CAST(VALOR_PAGO AS NUMERIC(18,2)) || ' ' || %2 || ' ' || "
                                    "COALESCE(CAST(DATA_PAGTO AS VARCHAR(10)), '-') || ' ' || COALESCE(OBSERVACAO, '-') || ' ' "
                                    "|| COALESCE(CAST(DATA_ATUALIZACAO AS VARCHAR(30)), '-') FROM %1 WHERE CODIGO = :C")
                         .arg(QLatin1String(tabela), receber ? QStringLiteral("COALESCE(MOTIVO_BAIXA, 0)") : QStringLiteral("0")),
                     {{"C", codigo}});
    };
    std::map<int, QString> antes, antesPagar;
    // Recorded before the update, under the title's key, to be compared with the same line after
    // it.
    for (int c : intactos) antes[c] = linha("FIN_CTARECEBER", c);
    for (int c : intactosPagar) antesPagar[c] = linha("FIN_CTAPAGAR", c);

    const ResultadoAtualizacao r = Atualizar(conn);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_TRUE(ExisteColuna(conn, "CAD_FORNECEDOR", "ID_CLIENTE"));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Anchored at the end of the text: after the date of the day there must be a time and nothing
    // more.
    const QRegularExpression momento(QStringLiteral(" EM %1 \\d\\d:\\d\\d:\\d\\d$").arg(hoje));
    for (int c : mortos) {
        SCOPED_TRACE(c);
        Query q(conn, "SELECT TRIM(QUITADO), VALOR_SALDO, MOTIVO_BAIXA, DATA_PAGTO, OBSERVACAO, IDVENDA FROM FIN_CTARECEBER "
                      "WHERE CODIGO = :C");
        q.bind("C", c).open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "CENCELADO");
        EXPECT_EQ(q.value(1).toMoney(), zorv::Money());
        EXPECT_EQ(q.value(2).toInt(), 999);
        EXPECT_EQ(q.value(3).toDate(), QDate::currentDate());
        const QString obs = q.value(4).toString();
        // The note is added after the existing observation, so "OBS" still stands in front, and it
        // names the sale the title belongs to.
        EXPECT_TRUE(obs.startsWith(QStringLiteral("OBS - CANCELADO VENDA ID:%1 EM ").arg(q.value(5).toInt())))
            << obs.toStdString();
        EXPECT_TRUE(momento.match(obs).hasMatch()) << obs.toStdString();
    }
    for (int c : mortosPagar) {
        // How the line comes about: state, balance and paid amount, the fixed 0, "-" for no
        // payment date, then an observation that was empty before and so begins with " - ". That
        // gives the two blanks after the dash.
        EXPECT_TRUE(linha("FIN_CTAPAGAR", c).startsWith("CENCELADO 0.00 0.00 0 -  - NF-E CANCELADA PELO EMITENTE EM " + hoje))
            << linha("FIN_CTAPAGAR", c).toStdString();
        // For the supplier's notes the stored update stamp stays as it was, while the entry
        // documents further down must get a new one. The two groups follow different
        // cancellations, and the test keeps them apart.
        EXPECT_TRUE(linha("FIN_CTAPAGAR", c).endsWith("2025-03-11 10:00:00.0000")) << linha("FIN_CTAPAGAR", c).toStdString();
    }
    for (int c : mortosEntrada) {
        const QString l = linha("FIN_CTAPAGAR", c);
        // The note carries the key of the entry document, which is read back from the title
        // itself.
        const int nota = Contar(conn, "SELECT ID_VENDA FROM FIN_CTAPAGAR WHERE CODIGO = :C", {{"C", c}});
        EXPECT_TRUE(l.startsWith(QStringLiteral("CENCELADO 0.00 0.00 0 -  - NF-E %1 CANCELADA EM %2").arg(nota).arg(hoje)))
            << l.toStdString();
        EXPECT_FALSE(l.endsWith("2025-03-11 10:00:00.0000")) << l.toStdString();
    }
    // Equality of the whole line, so neither state, balance, paid amount, payment date,
    // observation nor update stamp may have moved.
    for (int c : intactos) EXPECT_EQ(linha("FIN_CTARECEBER", c), antes[c]);
    for (int c : intactosPagar) EXPECT_EQ(linha("FIN_CTAPAGAR", c), antesPagar[c]);
}

// Version 81 adds the codes of the official NCM table a database lacks, each with the text of
// its subheadings; a code the database holds keeps what the shop made of it, and a code the shop
// added itself stays.
TEST_F(AtualizaBancoTest, Version81AddsTheMissingNcmCodesAndKeepsTheShopsOwn)
{
    // At 80 the NCM table already has its rows, so the state of a database filled from elsewhere
    // has to be made by deleting and changing some of them.
    ASSERT_TRUE(Atualizar(conn, 80).Sucesso);
    // A database filled from an IBPT table: no LED lamps, the IBPT's own wording.
    conn.execute("DELETE FROM CAD_NCM WHERE CODIGO IN ('85395100', '85395200', '01012900', '12129910')");
    // The description, the CEST and the active flag are all changed, so that overwriting any one
    // of them would be noticed.
    conn.execute("UPDATE CAD_NCM SET DESCRICAO = 'Cavalos reprodutores,de raca pura', CEST = '0100100', ATIVO = 'NAO' "
                 "WHERE CODIGO = '01012100'");
    conn.execute("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES ('99999998', 'CODIGO DA LOJA')");
    const qint64 antes = conn.scalar("SELECT COUNT(*) FROM CAD_NCM").toInt64();

    const ResultadoAtualizacao r = Atualizar(conn);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    // Four codes were deleted and four come back; the shop's own code was counted before the run,
    // so a higher or lower total means something was added twice or lost.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM CAD_NCM").toInt64(), antes + 4);
    EXPECT_EQ(Texto(conn, "SELECT LIST(CODIGO || ' ' || ATIVO || ' ' || INDESCALA || ' ' || DESCRICAO, '; ') FROM "
                          "(SELECT * FROM CAD_NCM WHERE CODIGO IN ('85395200', '01012900', '01012100', '99999998') "
                          "ORDER BY CODIGO)"),
              QStringLiteral("01012100 NAO NAO Cavalos reprodutores,de raca pura; 01012900 SIM NAO Cavalos - Outros; "
                             "85395200 SIM NAO Fontes de luz de diodos emissores de luz (LED) - Lâmpadas e tubos de "
                             "diodos emissores de luz (LED); 99999998 SIM NAO CODIGO DA LOJA"));
    EXPECT_EQ(Texto(conn, "SELECT CEST FROM CAD_NCM WHERE CODIGO = '01012100'"), QStringLiteral("0100100"));
    // Checked on its own, as this code is not in the list compared above.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = '85395100'").toInt(), 1);
    // A letter the database's texts cannot hold comes without its accent.
    EXPECT_EQ(Texto(conn, "SELECT DESCRICAO FROM CAD_NCM WHERE CODIGO = '12129910'"),
              QStringLiteral("Outros - Outros - Estévia (Ka'a He'e) (Stevia rebaudiana)"));
}

// Version 76 gives each product that has barcodes its first one as the main GTIN the documents
// and the labels read; a product without barcode rows keeps the one it has.
TEST_F(AtualizaBancoTest, Version76TakesTheFirstBarcodeAsTheProductsMainGtin)
{
    ASSERT_TRUE(Atualizar(conn, 75).Sucesso);
    // The reference serves as the description too: the named parameter appears twice in the
    // statement and is bound once. The key is then looked up by that reference, so references must
    // differ within this test.
    const auto produto = [&](const char* referencia, const char* principal) {
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, CODIGO_BARRA) "
                                    "VALUES (1, :R, :R, :B)"),
                     {{QStringLiteral("R"), QString::fromLatin1(referencia)},
                      {QStringLiteral("B"), principal ? Value(QString::fromLatin1(principal)) : Value()}});
        return conn
            .scalar(QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS WHERE REFERENCIA = :R"),
                    {{QStringLiteral("R"), QString::fromLatin1(referencia)}})
            .toInt();
    };
    const auto barras = [&](int p, const char* codigo) {
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, :C)"),
                     {{QStringLiteral("P"), p}, {QStringLiteral("C"), QString::fromLatin1(codigo)}});
    };
    // No main code but one barcode row: the barcode becomes the main one.
    barras(produto("DIGITADO", nullptr), "7891000100103");
    // The main code is also among the barcodes, but was stored second. The expected 7891000053515
    // shows that the first row stored wins over the value the product had.
    const int dois = produto("DOIS", "7891000053508");
    barras(dois, "7891000053515");
    barras(dois, "7891000053508");
    // Has a main code and no barcode rows, so there is nothing to take and the value stays; the
    // product after it has neither and ends with NULL.
    produto("DA NOTA", "7891000100011");
    produto("SEM", nullptr);
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    EXPECT_EQ(Texto(conn, "SELECT LIST(TRIM(REFERENCIA) || ' ' || COALESCE(CODIGO_BARRA, '-'), '; ') "
                          "FROM (SELECT * FROM CAD_PRODUTOS ORDER BY CODIGO)"),
              "DIGITADO 7891000100103; DOIS 7891000053515; DA NOTA 7891000100011; SEM -");
}

// A new database gets the NFC-e layout's card brands.
TEST_F(BancoAtualizadoTest, CardBrandsOfTheNFCeLayout)
{
    // Three figures in one text: ten brands, with codes running from 0 to 99.
    EXPECT_EQ(Texto(conn, "SELECT COUNT(*) || ' ' || MIN(IDACBR) || ' ' || MAX(IDACBR) FROM CAD_BANDEIRACARTAO"), "10 0 99");
    EXPECT_EQ(Texto(conn, "SELECT TRIM(BANDEIRA) FROM CAD_BANDEIRACARTAO WHERE IDACBR = 5"), "ELO");
}

// Version 52 adds the delivery routes, their neighbourhoods and the deliveries with their
// defaults and rules; the foreign keys to the sale, the delivery person and the route use the
// indexes named for them (no second index on the same column); a route takes its
// neighbourhoods with it and a deleted sale leaves its delivery without one.
TEST_F(AtualizaBancoTest, Version52AddsTheDeliveryTablesWithTheirRules)
{
    ASSERT_TRUE(Atualizar(conn).Sucesso);
    const int rota = conn.scalar("INSERT INTO ROTAS_ENTREGA (NOME) VALUES ('CENTRO') RETURNING CODIGO").toInt();
    // The insert gave nothing but the name, so the values read are the defaults. Concatenating
    // them also shows that none is NULL, since a single NULL would make the text NULL.
    EXPECT_EQ(Texto(conn, "SELECT ATIVA || '/' || PRIORIDADE || '/' || VALOR_BASE_ENTREGA || '/' || DISTANCIA_KM || '/' || "
                          "TEMPO_ESTIMADO_MIN FROM ROTAS_ENTREGA"),
              "SIM/1/0.0000/0.0000/0");
    EXPECT_EQ(conn.scalar("SELECT DATA_CADASTRO FROM ROTAS_ENTREGA").toDate(), QDate::currentDate());
    conn.execute(QStringLiteral("INSERT INTO ROTA_BAIRROS (ID_ROTA, BAIRRO) VALUES (%1, 'SE')").arg(rota));
    EXPECT_EQ(Texto(conn, "SELECT ORDEM_ENTREGA || '/' || TEMPO_ADICIONAL_MIN FROM ROTA_BAIRROS"), "1/0");
    const int venda = conn.scalar("INSERT INTO VENDAS (EMPRESA, STATUS) VALUES (1, 'ABERTO') RETURNING CODIGO").toInt();
    const int entrega =
        conn.scalar(
                QStringLiteral("INSERT INTO ENTREGAS (ID_ROTA, ID_VENDA) VALUES (%1, %2) RETURNING CODIGO").arg(rota).arg(venda))
            .toInt();
    EXPECT_EQ(Texto(conn, "SELECT STATUS || '/' || PRIORIDADE || '/' || TENTATIVA_ENTREGA || '/' || VALOR_ENTREGA || '/' || "
                          "VALOR_PRODUTOS || '/' || COMISSAO_ENTREGADOR || '/' || TAXA_ADICIONAL FROM ENTREGAS"),
              "PENDENTE/2/1/0.0000/0.0000/0.0000/0.0000");
    EXPECT_LE(qAbs(conn.scalar("SELECT DATA_CADASTRO FROM ENTREGAS").toDateTime().secsTo(QDateTime::currentDateTime())), 120);

    // Each statement breaks one rule: a value outside a list, a number beyond its range, or a key
    // 9999 that no row has. The rows they touch were inserted above; an UPDATE over an empty table
    // would break nothing.
    const char* recusados[] = {
        "UPDATE ROTAS_ENTREGA SET ATIVA = 'TALVEZ'",
        "UPDATE ROTAS_ENTREGA SET PRIORIDADE = 4",
        "INSERT INTO ROTA_BAIRROS (ID_ROTA, BAIRRO) VALUES (9999, 'X')",
        "UPDATE ENTREGAS SET STATUS = 'PERDIDA'",
        "UPDATE ENTREGAS SET PRIORIDADE = 0",
        "UPDATE ENTREGAS SET AVALIACAO_CLIENTE = 6",
        "UPDATE ENTREGAS SET ID_PEDIDO = 9999",
        "UPDATE ENTREGAS SET ID_CLIENTE = 9999",
        "UPDATE ENTREGAS SET ID_ENTREGADOR = 9999",
    };
    for (const char* sql : recusados) EXPECT_THROW(conn.execute(QString::fromLatin1(sql)), zorv::DatabaseError) << sql;
    // The accepted side of the same rules, at the edge: a rating of 5 passes where 6 was refused,
    // so the limits are neither missing nor too narrow.
    conn.execute("UPDATE ENTREGAS SET AVALIACAO_CLIENTE = 5, STATUS = 'REAGENDADA', PRIORIDADE = 3");

    // Each named index backs its foreign key; no other index covers the same column.
    const struct {
        const char* restricao;
        const char* indice;
        const char* coluna;
    } chaves[] = {{"FK_ENTREGAS_VENDA", "IDX_ENTREGAS_VENDA", "ID_VENDA"},
                  {"FK_ENTREGAS_ENTREGADOR", "IDX_ENTREGAS_ENTREGADOR", "ID_ENTREGADOR"},
                  {"FK_ENTREGAS_ROTA", "IDX_ENTREGAS_ROTA", "ID_ROTA"}};
    // Two facts per key: which index the constraint uses, and that the column occurs in one index
    // of the table. Without a named index the engine would create one of its own beside it, and
    // each write would maintain both.
    for (const auto& c : chaves) {
        SCOPED_TRACE(c.restricao);
        EXPECT_EQ(Texto(conn, "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :C",
                        {{"C", QString::fromLatin1(c.restricao)}}),
                  QString::fromLatin1(c.indice));
        EXPECT_EQ(Contar(conn,
                         "SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
                         "WHERE I.RDB$RELATION_NAME = 'ENTREGAS' AND S.RDB$FIELD_NAME = :F",
                         {{"F", QString::fromLatin1(c.coluna)}}),
                  1);
    }
    for (const char* i : {"IDX_ENTREGAS_STATUS", "IDX_ENTREGAS_DATA_AGENDADA"})
        EXPECT_TRUE(Existe(conn, "RDB$INDICES", "RDB$INDEX_NAME", QString::fromLatin1(i))) << i;

    // The delivery must survive with its sale set to NULL, so the next query looks for it by its
    // own key.
    conn.execute(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO = %1").arg(venda));
    EXPECT_EQ(Contar(conn, QStringLiteral("SELECT COUNT(*) FROM ENTREGAS WHERE CODIGO = %1 AND ID_VENDA IS NULL").arg(entrega)),
              1);
    // The deliveries go first because they still point at the route deleted next; the
    // neighbourhoods are left in place, to be removed by the route's own foreign key.
    conn.execute("DELETE FROM ENTREGAS");
    conn.execute(QStringLiteral("DELETE FROM ROTAS_ENTREGA WHERE CODIGO = %1").arg(rota));
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM ROTA_BAIRROS"), 0);
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM VIEW_ROMANEIO"), 0);
}

// ---- version 11: opening stock -----------------------------------------------------------------

TEST_F(AtualizaBancoTest, Version11CreatesOneOpeningMovementPerProductWithStock)
{
    ASSERT_TRUE(Atualizar(conn, 10).Sucesso);
    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA')");
    // Product 10 is the one that qualifies, with stock and active, though CONTROLA_ESTOQUE is
    // NULL. Product 11 has no stock and product 12 is inactive, so neither gets a movement.
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, ESTOQUESALDO, PRC_CUSTO, ATIVO, CONTROLA_ESTOQUE) "
                 "VALUES (10, 1, 'P10', 5, 2.5, 'SIM', NULL)");
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, ESTOQUESALDO, PRC_CUSTO, ATIVO) "
                 "VALUES (11, 1, 'P11', 0, 3, 'SIM')");
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, EMPRESA, REFERENCIA, ESTOQUESALDO, ATIVO) VALUES (12, 1, 'P12', 4, 'NAO')");
    ASSERT_TRUE(Atualizar(conn, 11).Sucesso);

    ASSERT_EQ(Contar(conn, "SELECT COUNT(*) FROM MOV_ESTOQUE"), 1);
    Query m(conn, "SELECT * FROM MOV_ESTOQUE");
    m.open();
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value("EMPRESA").toInt(), 1);
    EXPECT_EQ(m.value("PRODUTO_CODIGO").toInt(), 10);
    EXPECT_EQ(m.value("TIPO_MOVIMENTO").toString(), "A");
    EXPECT_EQ(m.value("SUBTIPO_MOVIMENTO").toString(), "AJUSTE");
    EXPECT_EQ(m.value("QUANTIDADE").toMoney(), M("5"));
    EXPECT_EQ(m.value("SALDO_ANTERIOR").toMoney(), M("0"));
    EXPECT_EQ(m.value("SALDO_ATUAL").toMoney(), M("5"));
    EXPECT_EQ(m.value("VALOR_UNITARIO").toMoney(), M("2.5"));
    // The stock of 5 at a cost of 2.5 gives 12.5, and the balance goes from 0 to 5, as if the
    // whole stock had come in with this movement.
    EXPECT_EQ(m.value("VALOR_TOTAL").toMoney(), M("12.5"));
    EXPECT_EQ(m.value("DOCUMENTO").toString(), "MIGRACAO-10");
    EXPECT_EQ(m.value("OBSERVACAO").toString(), "Migracao de saldo inicial do sistema legado para controle de estoque");
    EXPECT_EQ(m.value("USUARIO_ID").toInt(), 1);
    EXPECT_EQ(m.value("ORIGEM_MOVIMENTO").toString(), "MIGRACAO");
    EXPECT_EQ(m.value("DATA_MOVIMENTO").toDate(), QDate::currentDate());
    m.close();

    Query p(conn, "SELECT ESTOQUESALDO, DT_ULT_MOVIMENTACAO, USUARIO_ULT_ALTERACAO, CONTROLA_ESTOQUE FROM CAD_PRODUTOS "
                  "WHERE CODIGO = 10");
    p.open();
    ASSERT_TRUE(p.next());
    // The balance is still 5. The opening movement records stock the product already had, so it
    // must not be added a second time.
    EXPECT_EQ(p.value(0).toMoney(), M("5"));
    EXPECT_EQ(p.value(1).toDate(), QDate::currentDate());
    EXPECT_EQ(p.value(2).toInt(), 1);
    // Was NULL before the update; a product that received an opening movement is under stock
    // control from then on.
    EXPECT_EQ(p.value(3).toString(), "SIM");
    p.close();

    // Running the version's statements again adds nothing.
    Connection nenhuma;
    TAtualizacaoBanco r(nenhuma);
    r.CarregarAtualizacoes();
    // Slot 9 is version 11. The statements are sent straight to the database, past the version
    // row, so what prevents a second movement has to be in the statements themselves.
    for (const QString& sql : TAtualizacaoBanco::Comandos(r.Atualizacoes()[9])) conn.execute(sql);
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM MOV_ESTOQUE"), 1);

    const ResultadoAtualizacao resto = Atualizar(conn);
    ASSERT_TRUE(resto.Sucesso) << resto.Mensagem.toStdString();
}

// ---- two terminals at once ---------------------------------------------------------------------

// Prepares a database at the base schema with a company and products holding stock.
void PrepararProdutos(const ConnectionParams& p, int quantos)
{
    Connection c;
    c.open(p);
    c.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA')");
    // One transaction for all the rows; thousands of separate commits would make the preparation
    // much slower.
    c.startTransaction();
    // Prepared once and bound again for each row. Every product is active with a stock of 3, so
    // version 11 owes each of them one opening movement.
    Query ins(c, "INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, ESTOQUESALDO, PRC_CUSTO, ATIVO) VALUES (1, :R, 3, 1, 'SIM')");
    for (int i = 0; i < quantos; ++i) ins.bind("R", QStringLiteral("R%1").arg(i)).exec();
    c.commit();
}

void ConferirMigracaoUnica(const ConnectionParams& p, int quantos)
{
    Connection c;
    c.open(p);
    EXPECT_EQ(VersaoBanco(c), QString::fromLatin1(kUltima));
    EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CONFIG_VERSAO"), 1);
    // One movement per product. The query after it looks for products with more than one, as a
    // double on one product and a miss on another would leave this total right.
    EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM MOV_ESTOQUE WHERE ORIGEM_MOVIMENTO = 'MIGRACAO'"), quantos);
    EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM (SELECT PRODUTO_CODIGO FROM MOV_ESTOQUE GROUP BY PRODUTO_CODIGO "
                        "HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), 164);
}

// Runs the update; counts the versions this terminal found applied by another one while it
// waited on the version row (proof that the terminals met).
ResultadoAtualizacao AtualizarContandoEsperas(Connection& c, int& feitasPorOutro)
{
    // The result of the run is passed on whole, so callers can still check success and the
    // versions applied.
    const ResultadoAtualizacao r = Atualizar(c);
    feitasPorOutro = int(r.FeitasPorOutro.size());
    return r;
}

// The database's version row, held by `bloqueio` in an open transaction as the runner holds
// it while it applies a version: the terminals started meanwhile meet there.
void TravarLinhaDeVersao(Connection& bloqueio)
{
    // The lock lasts until the transaction ends, so the caller has to roll back to let the
    // terminals go on. Nothing is changed in between, hence a rollback and not a commit.
    bloqueio.startTransaction();
    // WITH LOCK takes the row for this transaction at once. A NULL would mean there was no active
    // row, and then nothing would be held.
    ASSERT_FALSE(bloqueio.scalar("SELECT VERSAO_BANCO FROM CONFIG_VERSAO WHERE ATIVO = 'SIM' WITH LOCK").isNull());
}

// Two terminals start the update while the version row is held: once the engine shows both
// waiting on it, the row is let go and they race through every version.
TEST(AtualizaBancoConcorrenciaTest, TwoConnectionsOfOneProcessMigrateTheSameDatabaseOnce)
{
    const ConnectionParams p = zorv::test::freshDatabase();
    const int quantos = 3000;
    PrepararProdutos(p, quantos);
    Connection bloqueio, monitor;
    bloqueio.open(p);
    monitor.open(p);
    // With a limit of 1 no version is applied, but the version row is created. It has to exist
    // before it can be locked.
    ASSERT_TRUE(Atualizar(bloqueio, 1).Sucesso) << "the version row of a new database";
    TravarLinhaDeVersao(bloqueio);
    std::atomic<int> sucessos{0};
    std::atomic<int> esperasTotal{0};
    std::vector<QString> mensagens(2);
    // Each thread hands its attachment number to the main thread through a promise, so the monitor
    // can look for that attachment among the waiting ones without sharing an unguarded variable.
    std::vector<std::promise<qint64>> anexos(2);
    std::vector<std::future<qint64>> anexosDados;
    for (auto& a : anexos) anexosDados.push_back(a.get_future());
    // Created at its final size, since atomics cannot be moved and the vector could not grow.
    std::vector<std::atomic<bool>> terminaram(2);
    std::vector<std::thread> terminais;
    for (int t = 0; t < 2; ++t)
        terminais.emplace_back([&, t] {
            // Each thread opens a connection of its own, so the two meet in the database as two
            // terminals would.
            Connection c;
            c.open(p);
            anexos[std::size_t(t)].set_value(zorv::test::anexoDe(c));
            int esperas = 0;
            const ResultadoAtualizacao r = AtualizarContandoEsperas(c, esperas);
            esperasTotal += esperas;
            if (r.Sucesso) ++sucessos;
            // Each thread writes its own element and the main thread reads them after the join, so
            // no lock is needed.
            mensagens[std::size_t(t)] = r.Mensagem;
            terminaram[std::size_t(t)] = true;
        });
    int esperaram = 0;
    for (std::size_t t = 0; t < 2; ++t) {
        const qint64 anexo = anexosDados[t].get();
        // Returns once the engine shows this attachment waiting. The function passed in ends the
        // watch early if the thread has already finished, so a terminal that did not wait is
        // counted as such instead of hanging the test.
        if (zorv::test::esperarBloqueio(monitor, anexo, [&] { return terminaram[t].load(); })) ++esperaram;
    }
    // Comes after both checks; letting go earlier would start the race before the second terminal
    // had arrived.
    bloqueio.rollback();
    for (auto& t : terminais) t.join();
    EXPECT_EQ(esperaram, 2) << "terminals that never waited on the version row";
    EXPECT_EQ(sucessos.load(), 2) << mensagens[0].toStdString() << " / " << mensagens[1].toStdString();
    // At least one version must have been found done by the other thread; otherwise the two merely
    // ran one after the other.
    EXPECT_GT(esperasTotal.load(), 0) << "neither terminal found a version done by the other";
    bloqueio.close();
    monitor.close();
    ConferirMigracaoUnica(p, quantos);
}

// Child side of the next test: runs the update on the database the parent names, after saying
// its attachment.
TEST(AtualizaBancoFilho, Executa)
{
    const QString banco = qEnvironmentVariable("ZORV_ATUALIZA_FILHO_DB");
    // In a normal run of the test program the variable is not set and this test is skipped, so it
    // does work only when a parent process has chosen a database for it.
    if (banco.isEmpty()) GTEST_SKIP() << "run by AtualizaBancoServidorTest only";
    ConnectionParams p;
    p.tipoConexao = QStringLiteral("REDE");
    p.host = qEnvironmentVariable("ZORV_TEST_FB_HOST");
    p.port = qEnvironmentVariableIntValue("ZORV_TEST_FB_PORT");
    // The conversion gives 0 for a variable that is absent or not a number; 3050 is Firebird's
    // standard port.
    if (p.port == 0) p.port = 3050;
    p.password = qEnvironmentVariable("ZORV_TEST_FB_PASSWORD");
    p.database = banco;
    Connection c;
    c.open(p);
    printf("ANEXO %lld\n", static_cast<long long>(zorv::test::anexoDe(c)));
    // Output into a pipe is buffered, and the parent waits for this line before it lets the
    // version row go. Without the flush the child would wait on the row and the parent on the
    // text.
    fflush(stdout);
    int esperas = 0;
    const ResultadoAtualizacao r = AtualizarContandoEsperas(c, esperas);
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    // The parent splits this line at its blanks and reads the second and fourth words, so its form
    // is shared between the two tests.
    printf("APLICADAS %d ESPERAS %d\n", int(r.Aplicadas.size()), esperas);
}

// Three programs start the update on the server while the version row is held: once the engine
// shows the three waiting on it, the row is let go.
TEST(AtualizaBancoServidorTest, ProcessesStartingTogetherApplyEachVersionOnce)
{
    ZORV_REQUIRE_SERVER(p);
    const int quantos = 3000;
    PrepararProdutos(p, quantos);
    Connection bloqueio, monitor;
    bloqueio.open(p);
    monitor.open(p);
    ASSERT_TRUE(Atualizar(bloqueio, 1).Sucesso) << "the version row of a new database";
    TravarLinhaDeVersao(bloqueio);
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < 3; ++i) {
        auto proc = std::make_unique<QProcess>();
        // Starts from the parent's own environment, so the child finds the same libraries and
        // settings, and adds where the database is.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORV_ATUALIZA_FILHO_DB", p.database);
        env.insert("ZORV_TEST_FB_HOST", p.host);
        env.insert("ZORV_TEST_FB_PORT", QString::number(p.port));
        env.insert("ZORV_TEST_FB_PASSWORD", p.password);
        proc->setProcessEnvironment(env);
        // Error output is merged into the text that is read, so a child that fails explains itself
        // in the messages below.
        proc->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this very program, limited by the filter to the one test that does the
        // update.
        proc->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AtualizaBancoFilho.Executa"});
        filhos.push_back(std::move(proc));
    }
    std::vector<QString> saidas(filhos.size());
    int esperaram = 0;
    for (std::size_t i = 0; i < filhos.size(); ++i) {
        QProcess& f = *filhos[i];
        // The line break is part of the pattern: output can arrive in pieces, and "ANEXO 12" might
        // be the beginning of "ANEXO 123".
        static const QRegularExpression re(QStringLiteral("ANEXO (\\d+)\n"));
        QRegularExpressionMatch m;
        // Text is gathered until the number is complete or the child has ended. What was read
        // stays in `saidas`, because the last line of the output is looked for in the same text
        // later.
        while (!(m = re.match(saidas[i])).hasMatch() && f.state() != QProcess::NotRunning)
            if (f.waitForReadyRead(1000)) saidas[i] += QString::fromUtf8(f.readAll());
        ASSERT_TRUE(m.hasMatch()) << saidas[i].toStdString();
        if (zorv::test::esperarBloqueio(monitor, m.captured(1).toLongLong(), [&] { return f.state() == QProcess::NotRunning; }))
            ++esperaram;
    }
    bloqueio.rollback();
    int aplicadas = 0;
    int esperas = 0;
    for (std::size_t i = 0; i < filhos.size(); ++i) {
        QProcess& f = *filhos[i];
        // Up to five minutes per child, as each may have to wait for the others between versions.
        ASSERT_TRUE(f.waitForFinished(300000));
        saidas[i] += QString::fromUtf8(f.readAll());
        const QString& saida = saidas[i];
        EXPECT_EQ(f.exitCode(), 0) << saida.toStdString();
        const int at = saida.indexOf("APLICADAS ");
        ASSERT_GE(at, 0) << saida.toStdString();
        // Takes the rest of that line and splits it: "APLICADAS 12 ESPERAS 3" gives 12 at position
        // 1 and 3 at position 3.
        const QStringList partes = saida.mid(at).section(u'\n', 0, 0).split(u' ');
        aplicadas += partes.value(1).toInt();
        esperas += partes.value(3).toInt();
    }
    EXPECT_EQ(esperaram, 3) << "programs that never waited on the version row";
    // The versions applied are added up over the three children. A version applied twice would
    // make the sum too high and one left out too low.
    EXPECT_EQ(aplicadas, int(VersoesAcimaDe(1).size())) << "each version applied by exactly one process";
    EXPECT_GT(esperas, 0) << "no program found a version done by another";
    bloqueio.close();
    monitor.close();
    ConferirMigracaoUnica(p, quantos);
}

// ---- the objects of the catalogue at the last version ----------------------------------------------------

TEST_F(BancoAtualizadoTest, ColumnsAddedByTheScriptsHaveTheirDefaultsAndComments)
{
    // Only the key and the reference are given, so the values read next are the defaults the
    // scripts set.
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA) VALUES (1, 'X')");
    Query p(conn, "SELECT CONTROLA_ESTOQUE, PERMITE_ESTOQUE_NEGATIVO, REFORMA_PERSONALIZADA, CUSTOM_ALIQ_IBS_UF, "
                  "CUSTOM_ALIQ_IS, CUSTOM_ID_CST_IBS_CBS FROM CAD_PRODUTOS WHERE CODIGO = 1");
    p.open();
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toString(), "SIM");
    EXPECT_EQ(p.value(1).toString(), "SIM");
    EXPECT_EQ(p.value(2).toString(), "NAO");
    EXPECT_EQ(p.value(3).toMoney(), zorv::Money());
    EXPECT_EQ(p.value(4).toMoney(), zorv::Money());
    EXPECT_TRUE(p.value(5).isNull());
    p.close();

    conn.execute("INSERT INTO VENDAS (CODIGO) VALUES (1)");
    conn.execute("INSERT INTO VENDAS_ITENS (CODIGO, ITEM) VALUES (1, 1)");
    EXPECT_EQ(
        conn.scalar("SELECT VLR_BASE_IBS_CBS + VLR_IBS_UF + VLR_IBS_MUN + VLR_CBS + VLR_IS + VLR_BASE_IS FROM VENDAS").toMoney(),
        zorv::Money());
    EXPECT_TRUE(conn.scalar("SELECT CST_IBS_CBS FROM VENDAS_ITENS").isNull());
    // The three separate tax bases gave way to the single VLR_BASE_IBS_CBS, so they must be gone
    // from the sale and from its items.
    for (const char* tabela : {"VENDAS", "VENDAS_ITENS"})
        for (const char* velha : {"VLR_BASE_IBS_UF", "VLR_BASE_IBS_MUN", "VLR_BASE_CBS"})
            EXPECT_FALSE(ExisteColuna(conn, tabela, velha)) << tabela << "." << velha;

    // The comments are stored in the database by the scripts and read back with their accents,
    // which also shows that the script's characters survived on the way in.
    struct Comentario {
        const char* tabela;
        const char* coluna;
        const char* texto;
    } comentarios[] = {
        {"FIN_CTAPAGAR", "IDCOMPRA", "Referência para a tabela COMPRAS"},
        {"CAD_PRODUTOS", "PERMITE_ESTOQUE_NEGATIVO", "Permite que o estoque fique negativo"},
        {"CAD_PRODUTOS", "REFORMA_PERSONALIZADA", "SIM = usa config personalizada, NAO = usa config padrão do NCM"},
        {"VENDAS", "VLR_BASE_IBS_CBS", "Base de cálculo única compartilhada entre IBS-UF, IBS-Municipal e CBS"},
        {"VENDAS_ITENS", "CST_IBS_CBS", "Código de Situação Tributária IBS/CBS (ex: 000, 010, 020, etc.)"},
        {"CAD_CST_IBS_CBS", "ATIVO", "Status do registro: SIM=Ativo, NAO=Inativo"},
    };
    for (const Comentario& c : comentarios)
        EXPECT_EQ(Texto(conn,
                        "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C",
                        {{"T", c.tabela}, {"C", c.coluna}}),
                  QString::fromUtf8(c.texto));
    EXPECT_EQ(Texto(conn, "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CAD_CST_IBS_CBS'"),
              QString::fromUtf8("Cadastro de CST IBS/CBS - Código de Situação Tributária da Reforma Tributária (LC 214/2025)"));
    EXPECT_TRUE(conn.scalar("SELECT LOTE_DOCUMENTO FROM FIN_CARTAO").isNull());
    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA) VALUES (1)");
    EXPECT_EQ(Texto(conn, "SELECT GERA_REFORMA_TRIBUTARIA FROM CONFIG_EMPRESAS"), "NAO");
}

TEST_F(BancoAtualizadoTest, ProductChecksOfVersion3)
{
    struct Caso {
        const char* nome;
        // Spliced into the INSERT as it stands, so the text has to be a valid SQL list in the
        // order of the four columns.
        const char* valores; // ESTOQUESALDO, ESTOQUEMINIMO, ESTOQUEMAXIMO, PERMITE_ESTOQUE_NEGATIVO
        bool aceita;
    } casos[] = {
        {"negative stock refused when not allowed", "-1, 0, 0, 'NAO'", false},
        {"negative stock accepted by default 'SIM'", "-1, 0, 0, 'SIM'", true},
        {"minimum below zero refused", "0, -1, 0, 'SIM'", false},
        {"maximum 0 accepted whatever the minimum", "0, 10, 0, 'SIM'", true},
        {"maximum below the minimum refused", "0, 10, 5, 'SIM'", false},
    };
    int codigo = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The code goes up for refused rows as well, so a refusal cannot come from a repeated key.
        // A maximum of 0 means no maximum: 0 with a minimum of 10 passes, while 5 with the same
        // minimum does not.
        const QString sql = QStringLiteral("INSERT INTO CAD_PRODUTOS (CODIGO, ESTOQUESALDO, ESTOQUEMINIMO, ESTOQUEMAXIMO, "
                                           "PERMITE_ESTOQUE_NEGATIVO) VALUES (%1, %2)")
                                .arg(codigo++)
                                .arg(QString::fromUtf8(c.valores));
        if (c.aceita)
            EXPECT_NO_THROW(conn.execute(sql));
        else
            EXPECT_THROW(conn.execute(sql), zorv::db::Error);
    }
}

TEST_F(BancoAtualizadoTest, BarcodesOfVersions15And16)
{
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA) VALUES (1, 'A')");
    conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA) VALUES (2, 'B')");
    // Two rules meet in one column: "SEM GTIN" may be stored for any number of products, while a
    // real code belongs to a single one.
    const QString ins = QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, :C)");
    EXPECT_NO_THROW(conn.execute(ins, {{"P", 1}, {"C", "SEM GTIN"}}));
    EXPECT_NO_THROW(conn.execute(ins, {{"P", 2}, {"C", "SEM GTIN"}}));
    EXPECT_NO_THROW(conn.execute(ins, {{"P", 1}, {"C", "7891234567890"}}));
    // Caught by hand to look at the kind of error: the refusal must be a uniqueness violation, not
    // some other failure of the insert.
    try {
        conn.execute(ins, {{"P", 2}, {"C", "7891234567890"}});
        ADD_FAILURE() << "a real barcode was accepted twice";
    } catch (const zorv::db::Error& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
    }
    EXPECT_THROW(conn.execute(ins, {{"P", 2}, {"C", ""}}), zorv::db::Error);
    EXPECT_THROW(conn.execute(ins, {{"P", 2}, {"C", Value()}}), zorv::db::Error);

    conn.execute("DELETE FROM CAD_PRODUTOS WHERE CODIGO = 1");
    // Three rows were accepted, two of product 1 and one of product 2. Deleting product 1 takes
    // its two rows along and leaves the last.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS"), 1);
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = 2"), 1);
}

TEST_F(BancoAtualizadoTest, ClassificationTableRowsAndFirstForm)
{
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), 164);
    EXPECT_EQ(Contar(conn, "SELECT COUNT(DISTINCT CCLASSTRIB) FROM CAD_CST_IBS_CBS"), 164);
    // Of the 164 rows 161 meet all these conditions together; the other three differ in at least
    // one of them.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE DATA_INICIO_VIG = DATE '2026-01-01' "
                           "AND DATA_FIM_VIG IS NULL AND ATIVO = 'SIM' AND DATA_ATUALIZACAO IS NOT NULL"),
              161);
    EXPECT_EQ(Texto(conn, "SELECT CST_CODIGO || '/' || CCLASSTRIB FROM CAD_CST_IBS_CBS WHERE ID = 1"), "000/000001");
    // The unique pair refuses a second copy of a row.
    EXPECT_THROW(conn.execute("INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB) VALUES ('000', 'X', '000001')"),
                 zorv::db::Error);
    // The reduction is a percentage, so 101 is refused, and the indicator in the next line does
    // not accept 2.
    EXPECT_THROW(conn.execute("UPDATE CAD_CST_IBS_CBS SET PRED_IBS = 101 WHERE ID = 1"), zorv::db::Error);
    EXPECT_THROW(conn.execute("UPDATE CAD_CST_IBS_CBS SET IND_MONO_RET = 2 WHERE ID = 1"), zorv::db::Error);

    // The first form (versions 20 and 23): the 18 CSTs of the official list with ids 1 to 18.
    conn.close();
    // A separate database stopped at version 23, since the model is already past the version that
    // replaced this first form of the table.
    const ConnectionParams p = zorv::test::freshDatabase();
    Connection c;
    c.open(p);
    ASSERT_TRUE(Atualizar(c, 23).Sucesso);
    EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS"), 18);
    EXPECT_EQ(Contar(c, "SELECT COUNT(DISTINCT CST_CODIGO) FROM CAD_CST_IBS_CBS WHERE ID BETWEEN 1 AND 18"), 18);
    // In this form the indicators are the texts SIM and NAO; in the final table they are numbers,
    // as the check with IND_MONO_RET above shows.
    EXPECT_EQ(Texto(c, "SELECT IND_REDUTOR_BC || IND_MONO FROM CAD_CST_IBS_CBS WHERE CST_CODIGO = '222'"), "SIMNAO");
    conn.open(params);
}

// The rows are the official table's: the basic-food code and the legal wording with its
// line breaks as published.
TEST_F(BancoAtualizadoTest, ClassificationRowsAreTheOfficialTable)
{
    // Read by code pair and not by ID, as the pair is what identifies a row of the official table.
    Query q(conn, "SELECT NOME, PRED_IBS, PRED_CBS, IND_NFCE, IND_NFE, DATA_ATUALIZACAO FROM CAD_CST_IBS_CBS "
                  "WHERE CST_CODIGO = '200' AND CCLASSTRIB = '200034'");
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("NOME").toString(), QString::fromUtf8("Alíquota reduzida em 60%"));
    EXPECT_EQ(q.value("PRED_IBS").toMoney(), zorv::Money(60));
    EXPECT_EQ(q.value("PRED_CBS").toMoney(), zorv::Money(60));
    EXPECT_EQ(q.value("IND_NFCE").toInt(), 1);
    EXPECT_EQ(q.value("IND_NFE").toInt(), 1);
    EXPECT_EQ(q.value("DATA_ATUALIZACAO").toDateTime().date(), QDate(2026, 6, 22));
    q.close();
    // 200025 is education under Prouni, where neither NF-e nor NFC-e may be issued.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200025' "
                           "AND IND_NFE = 0 AND IND_NFCE = 0 AND UPPER(NOME_CCLASSTRIB) LIKE '%PROUNI%'"),
              1);
    EXPECT_EQ(Texto(conn, "SELECT LC_REDACAO FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '000002'"),
              QString::fromUtf8("Art. 11. Considera-se local da operação com:\nVIII - serviço de exploração de via, mediante "
                                "cobrança de valor a qualquer título, incluindo tarifas, pedágios e quaisquer outras formas "
                                "de cobrança, o território de cada Município e Estado, ou do Distrito Federal, "
                                "proporcionalmente à correspondente extensão da via explorada"));
}

// A database that ran versions 30 to 34 with rows written from memory (or that holds an
// older official table) ends with the official rows; the ids that products and links point
// at stay, and a code the table does not have is kept inactive.
TEST_F(BancoAtualizadoTest, OldClassificationRowsAreReplacedByTheOfficialOnes)
{
    // Two ways to the same end. At "040" version 41 and its successors run again; at the program's
    // version no version is applied, and the older date of the rows alone makes the start replace
    // them.
    struct Caso {
        const char* nome;
        const char* versao;
        std::vector<int> aplicadas;
    } casos[] = {{"database at version 40", "040", VersoesAcimaDe(40)},
                 {"older table at the program's version", kUltima.constData(), {}}};
    conn.close();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const ConnectionParams p = Copiar(BancoAtualizado());
        Connection c;
        c.open(p);
        // Remembered so that the replacement can be shown to keep the row: deleting and inserting
        // again would give the code a new ID and break the links to it.
        const int id = c.scalar("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034'").toInt();
        // Applies to all rows, so the whole table looks older than the shipped one and not just
        // the code examined below.
        c.execute("UPDATE CAD_CST_IBS_CBS SET NOME_CCLASSTRIB = 'Educação', PRED_IBS = 0, IND_NFCE = 0, "
                  "DATA_ATUALIZACAO = TIMESTAMP '2025-10-01 00:00:00'");
        // A code that is not in the official table. It has to stay, inactive and with a note,
        // because products might point at it.
        c.execute("INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, DATA_ATUALIZACAO) "
                  "VALUES ('200', 'Inventado', '200099', TIMESTAMP '2025-10-01 00:00:00')");
        c.execute("UPDATE CONFIG_VERSAO SET VERSAO_BANCO = :V", {{"V", QString::fromUtf8(caso.versao)}});

        const ResultadoAtualizacao r = Atualizar(c);
        ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
        EXPECT_EQ(r.Aplicadas, caso.aplicadas);
        EXPECT_EQ(VersaoBanco(c), QString::fromLatin1(kUltima));
        EXPECT_EQ(c.scalar("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034'").toInt(), id);
        EXPECT_EQ(Texto(c, "SELECT PRED_IBS || '/' || IND_NFCE || '/' || NOME_CCLASSTRIB FROM CAD_CST_IBS_CBS "
                           "WHERE CCLASSTRIB = '200034'"),
                  QString::fromUtf8("60.0000/1/Fornecimento dos alimentos destinados ao consumo humano (Anexo VII)"));
        // Back to the 164 official rows; the invented one is there too but no longer active.
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE ATIVO = 'SIM'"), 164);
        EXPECT_EQ(Texto(c, "SELECT ATIVO || ' ' || OBSERVACOES FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200099'"),
                  "NAO Fora da tabela oficial de 22/06/2026");
        // Once in step with the shipped table, a start changes nothing.
        const QDate alterado = c.scalar("SELECT DATA_ALTERACAO FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034'").toDate();
        c.execute("UPDATE CAD_CST_IBS_CBS SET DATA_ALTERACAO = NULL");
        ASSERT_TRUE(Atualizar(c).Sucesso);
        EXPECT_TRUE(alterado.isValid());
        EXPECT_EQ(Contar(c, "SELECT COUNT(*) FROM CAD_CST_IBS_CBS WHERE DATA_ALTERACAO IS NOT NULL"), 0);
        c.close();
        QFile::remove(p.database);
    }
    conn.open(params);
}

// An NCM keeps one active link and any number of old, inactive ones.
TEST_F(BancoAtualizadoTest, OneActiveLinkPerNcmAndManyInactiveOnes)
{
    // The migrated database may already have an NCM with ID 1, so the row is written whether or
    // not it exists.
    conn.execute("UPDATE OR INSERT INTO CAD_NCM (ID, CODIGO, DESCRICAO) VALUES (1, '22021000', 'Água') MATCHING (ID)");
    const QString ins = "INSERT INTO REFORMA_TRIBUTARIA_NCM (ID_NCM, ATIVO) VALUES (1, :A)";
    conn.execute(ins, {{"A", "SIM"}});
    conn.execute(ins, {{"A", "NAO"}});
    conn.execute(ins, {{"A", "NAO"}});
    // The second active link for the same NCM is refused, although two inactive ones were accepted
    // just before.
    EXPECT_THROW(conn.execute(ins, {{"A", "SIM"}}), zorv::db::Error);
    // Deactivating the active one beside two inactive ones.
    EXPECT_EQ(conn.execute("UPDATE REFORMA_TRIBUTARIA_NCM SET ATIVO = 'NAO' WHERE ATIVO = 'SIM'"), 1);
    // With the first link inactive the place is free again. The four rows are the former active
    // one, the two inactive ones and this.
    conn.execute(ins, {{"A", "SIM"}});
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM REFORMA_TRIBUTARIA_NCM WHERE ID_NCM = 1"), 4);
}

TEST_F(BancoAtualizadoTest, StockTriggersAndStockView)
{
    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA) VALUES (1)");
    conn.execute(
        "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, ESTOQUESALDO, ESTOQUEMINIMO, PRC_CUSTO) VALUES (1, 'A', 3, 10, 2)");
    // An adjustment of 7 on a balance of 3: the trigger sets the balance after it from the quantity.
    conn.execute("INSERT INTO MOV_ESTOQUE (PRODUTO_CODIGO, TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, SALDO_ANTERIOR, "
                 "SALDO_ATUAL, VALOR_UNITARIO, USUARIO_ID) VALUES (1, 'A', 'AJUSTE', 7, 3, 0, 2, 5)");
    // The insert gave 0 as the balance after the movement and the trigger replaced it with 7. For
    // an adjustment the quantity is the new balance, not a difference to be added to the 3.
    EXPECT_EQ(conn.scalar("SELECT SALDO_ATUAL FROM MOV_ESTOQUE").toMoney(), M("7"));
    // No total was given, so it is worked out as 7 x 2.
    EXPECT_EQ(conn.scalar("SELECT VALOR_TOTAL FROM MOV_ESTOQUE").toMoney(), M("14"));
    EXPECT_EQ(conn.scalar("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = 1").toMoney(), M("7"));
    EXPECT_EQ(conn.scalar("SELECT USUARIO_ULT_ALTERACAO FROM CAD_PRODUTOS WHERE CODIGO = 1").toInt(), 5);
    // A sale of 2 moves the balance to 5 and stamps the last sale.
    conn.execute("INSERT INTO MOV_ESTOQUE (PRODUTO_CODIGO, TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, SALDO_ANTERIOR, "
                 "SALDO_ATUAL, USUARIO_ID) VALUES (1, 'S', 'VENDA', 2, 7, 99, 5)");
    // The insert claims a balance of 99; the trigger works out 7 - 2 = 5 and carries that to the
    // product.
    EXPECT_EQ(conn.scalar("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = 1").toMoney(), M("5"));
    EXPECT_EQ(conn.scalar("SELECT DT_ULTIMA_VENDA FROM CAD_PRODUTOS WHERE CODIGO = 1").toDate(), QDate::currentDate());
    EXPECT_THROW(conn.execute("INSERT INTO MOV_ESTOQUE (PRODUTO_CODIGO, TIPO_MOVIMENTO, QUANTIDADE, SALDO_ANTERIOR, SALDO_ATUAL, "
                              "USUARIO_ID) VALUES (1, 'E', 0, 5, 5, 1)"),
                 zorv::db::Error);
    // A total the writer gives is kept: a purchase item of 10,00 entered as 3 units of 3,3333.
    conn.execute(
        "INSERT INTO MOV_ESTOQUE (PRODUTO_CODIGO, TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, SALDO_ANTERIOR, "
        "SALDO_ATUAL, VALOR_UNITARIO, VALOR_TOTAL, USUARIO_ID, DOCUMENTO) VALUES (1, 'E', 'COMPRA', 3, 5, 8, 3.3333, 10, 5, "
        "'TOTAL-DADO')");
    // 3 x 3.3333 would be 9.9999. Keeping the given 10 avoids losing the fraction that the rounded
    // unit price cannot express.
    EXPECT_EQ(conn.scalar("SELECT VALOR_TOTAL FROM MOV_ESTOQUE WHERE DOCUMENTO = 'TOTAL-DADO'").toMoney(), M("10"));
    EXPECT_EQ(conn.scalar("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = 1").toMoney(), M("8"));

    // Stock states, first rule wins.
    struct Caso {
        const char* saldo;
        const char* minimo;
        const char* maximo;
        const char* status;
    } casos[] = {{"11", "10", "0", "BAIXO"},
                 {"12.5", "10", "0", "NORMAL"},
                 {"0", "10", "0", "ZERADO"},
                 {"10", "10", "0", "CRITICO"},
                 {"20", "0", "20", "EXCESSO"}};
    // With a minimum of 10, a stock of 10 is critical, 11 is low and 12.5 is normal. Zero is below
    // the minimum as well but has its own state, which is tested first; 20 with a maximum of 20
    // already counts as excess.
    for (const Caso& c : casos) {
        conn.execute("UPDATE CAD_PRODUTOS SET ESTOQUEMAXIMO = 0 WHERE CODIGO = 1");
        conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUEMINIMO = %1, ESTOQUESALDO = %2, ESTOQUEMAXIMO = %3 "
                                    "WHERE CODIGO = 1")
                         .arg(c.minimo, c.saldo, c.maximo));
        EXPECT_EQ(Texto(conn, "SELECT STATUS_ESTOQUE FROM VW_ESTOQUE_ATUAL WHERE CODIGO = 1"), c.status) << c.saldo;
    }
    // Active blocks reduce the available stock; released ones do not.
    conn.execute("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = 10 WHERE CODIGO = 1");
    for (const char* b : {"2, 'ATIVO'", "3, 'ATIVO'", "5, 'LIBERADO'"})
        conn.execute(QStringLiteral("INSERT INTO ESTOQUE_BLOQUEIOS (EMPRESA, PRODUTO_CODIGO, QUANTIDADE_BLOQUEADA, STATUS, "
                                    "TIPO_BLOQUEIO, USUARIO_BLOQUEIO) VALUES (1, 1, %1, 'RESERVA', 1)")
                         .arg(QString::fromUtf8(b)));
    // 2 + 3 are active and the released 5 are left out, so 5 are blocked and 10 - 5 = 5 remain
    // available.
    EXPECT_EQ(conn.scalar("SELECT ESTOQUE_BLOQUEADO FROM VW_ESTOQUE_ATUAL WHERE CODIGO = 1").toMoney(), M("5"));
    EXPECT_EQ(conn.scalar("SELECT ESTOQUE_DISPONIVEL FROM VW_ESTOQUE_ATUAL WHERE CODIGO = 1").toMoney(), M("5"));
    conn.execute("UPDATE CAD_PRODUTOS SET CONTROLA_ESTOQUE = 'NAO' WHERE CODIGO = 1");
    // A product without stock control is absent from the view rather than shown with a zero.
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM VW_ESTOQUE_ATUAL"), 0);
}

// A movement is committed page by page with forced writes: the table keeps only the indexes a
// query or a foreign key needs, and the trigger sets the product row in one UPDATE, the date of
// the last sale or purchase stamped by its own subtype only.
TEST_F(BancoAtualizadoTest, MovementWritesTheProductRowOnceAndOnlyTheIndexesInUse)
{
    Query indices(conn, "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'MOV_ESTOQUE' ORDER BY 1");
    indices.open();
    QStringList nomes;
    while (indices.next()) nomes << indices.value(0).toString();
    // The list is compared whole, so an index added to this table later has to be justified here.
    EXPECT_EQ(nomes,
              (QStringList{"FK_MOV_ESTOQUE_EMPRESA", "FK_MOV_ESTOQUE_PRODUTO", "MOV_ESTOQUE_IDX_DOCUMENTO", "PK_MOV_ESTOQUE"}));

    conn.execute("INSERT INTO CONFIG_EMPRESAS (EMPRESA) VALUES (1)");
    // Fixed dates in the past, so a column stamped with today can be told from one that was left
    // alone.
    const QDate compra(2020, 1, 10), venda(2020, 2, 20), hoje = QDate::currentDate();
    struct Caso {
        const char* subtipo; // null: none
        QDate compra, venda;
    } casos[] = {{"VENDA", compra, hoje},
                 {"COMPRA", hoje, venda},
                 {"PERDA", compra, venda},
                 {"DEVOLUCAO", compra, venda},
                 {nullptr, compra, venda}};
    const auto atualizacoes = [&] {
        // The monitoring tables are a snapshot taken once per transaction. Each reading therefore
        // has a transaction of its own; within a single one the second count would repeat the
        // first.
        conn.startTransaction();
        const qint64 n = Contar(conn, "SELECT R.MON$RECORD_UPDATES FROM MON$TABLE_STATS T "
                                      "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                                      "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
                                      "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = 'CAD_PRODUTOS'");
        conn.commit();
        return n;
    };
    int codigo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.subtipo ? c.subtipo : "null");
        ++codigo;
        // A new product for each case, with both dates set, so what one subtype stamped cannot be
        // taken for the effect of the next.
        conn.execute("INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, ESTOQUESALDO, DT_ULTIMA_COMPRA, DT_ULTIMA_VENDA) "
                     "VALUES (:C, :R, 10, :DC, :DV)",
                     {{"C", codigo}, {"R", QStringLiteral("P%1").arg(codigo)}, {"DC", compra}, {"DV", venda}});
        const qint64 antes = atualizacoes();
        conn.execute("INSERT INTO MOV_ESTOQUE (PRODUTO_CODIGO, TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, SALDO_ANTERIOR, "
                     "SALDO_ATUAL, USUARIO_ID) VALUES (:C, 'S', :S, 3, 10, 7, 4)",
                     {{"C", codigo}, {"S", c.subtipo ? Value(QString::fromLatin1(c.subtipo)) : Value()}});
        // The counter of this attachment is read before and after the movement, and one update
        // more means that balance, user and dates were written together.
        EXPECT_EQ(atualizacoes() - antes, 1);
        Query p(conn, "SELECT ESTOQUESALDO, DT_ULT_MOVIMENTACAO, USUARIO_ULT_ALTERACAO, DT_ULTIMA_COMPRA, DT_ULTIMA_VENDA "
                      "FROM CAD_PRODUTOS WHERE CODIGO = :C");
        p.bind("C", codigo).exec();
        EXPECT_EQ(p.value(0).toMoney(), M("7"));
        EXPECT_EQ(p.value(1).toDate(), hoje);
        EXPECT_EQ(p.value(2).toInt(), 4);
        // Two comparisons per case: only COMPRA moves the purchase date and only VENDA the sale
        // date. A loss, a return and a movement without a subtype leave both as they were.
        EXPECT_EQ(p.value(3).toDate(), c.compra);
        EXPECT_EQ(p.value(4).toDate(), c.venda);
    }
}

TEST_F(BancoAtualizadoTest, ProceduresOfTheCatalogue)
{
    // The order is linked to sale 100 through ID_PEDIDO, so the procedure has to keep the two in
    // step; sale 101 has no order and shows the other path.
    conn.execute("INSERT INTO PEDIDOS (CODIGO, EMPRESA, STATUS, APROVADO) VALUES (7, 1, 'ABERTO', 'SIM')");
    conn.execute(
        "INSERT INTO VENDAS (CODIGO, EMPRESA, ID_PEDIDO, STATUS, VLR_RECEBIDO, VLR_CAIXA) VALUES (100, 1, 7, 'ABERTO', 9, 9)");
    conn.execute("INSERT INTO VENDAS (CODIGO, EMPRESA, STATUS) VALUES (101, 1, 'ABERTO')");

    conn.execute("EXECUTE PROCEDURE SPNFE_PROCESSAR(2, 100, 'FECHAR')"); // another company's sale: nothing
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM VENDAS WHERE CODIGO = 100"), "ABERTO");
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM PEDIDOS WHERE CODIGO = 7"), "ABERTO");

    conn.execute("EXECUTE PROCEDURE SPNFE_PROCESSAR(1, 100, 'FECHAR')");
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM VENDAS WHERE CODIGO = 100"), "FECHADO");
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM PEDIDOS WHERE CODIGO = 7"), "FATURADO");
    EXPECT_EQ(conn.scalar("SELECT DATA_FATURAMENTO FROM PEDIDOS WHERE CODIGO = 7").toDate(), QDate::currentDate());

    conn.execute("EXECUTE PROCEDURE SPNFE_PROCESSAR(1, 101, 'FECHAR')"); // no order: only the sale
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM VENDAS WHERE CODIGO = 101"), "FECHADO");

    // Cancelling also clears the amounts received, which were 9 each at the start, and withdraws
    // the approval of the order.
    conn.execute("EXECUTE PROCEDURE SPNFE_PROCESSAR(1, 100, 'CANCELAR')");
    Query v(conn, "SELECT STATUS, NFE_APROVADA, VLR_RECEBIDO, VLR_CAIXA FROM VENDAS WHERE CODIGO = 100");
    v.open();
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.value(0).toString(), "CANCELADO");
    EXPECT_EQ(v.value(1).toString(), "NAO");
    EXPECT_EQ(v.value(2).toMoney(), zorv::Money());
    EXPECT_EQ(v.value(3).toMoney(), zorv::Money());
    v.close();
    EXPECT_EQ(Texto(conn, "SELECT STATUS || '/' || APROVADO || '/' || USUARIO_CANCELAMENTO FROM PEDIDOS WHERE CODIGO = 7"),
              "CANCELADO/NAO/SYSDBA");

    conn.execute("EXECUTE PROCEDURE SPNFE_PROCESSAR(1, 100, 'ABRIR')");
    EXPECT_EQ(Texto(conn, "SELECT STATUS FROM VENDAS WHERE CODIGO = 100"), "ABERTO");
    // Reopening brings the order back to ABERTO but not its approval, which was lost when it was
    // cancelled and has to be given again.
    EXPECT_EQ(Texto(conn, "SELECT STATUS || '/' || APROVADO FROM PEDIDOS WHERE CODIGO = 7"), "ABERTO/NAO");

    // Purchase stock procedure.
    conn.execute("INSERT INTO COMPRA_PEDIDOS (CODIGO, EFETIVADO) VALUES (3, 'NAO')");
    // The purchase names order 3 in PEDIDOINTERNO; the procedure marks both rows, and the reversal
    // below must undo both.
    conn.execute("INSERT INTO COMPRAS (CODIGO, EMPRESA, PEDIDOINTERNO, ATUALIZADO) VALUES (50, 1, 3, 'NAO')");
    conn.execute("EXECUTE PROCEDURE SPCOMPRA_ESTOQUE(50, 'BAIXAR')");
    EXPECT_EQ(Texto(conn, "SELECT C.ATUALIZADO || '/' || P.EFETIVADO FROM COMPRAS C JOIN COMPRA_PEDIDOS P ON P.CODIGO = 3"),
              "SIM/SIM");
    conn.execute("EXECUTE PROCEDURE SPCOMPRA_ESTOQUE(50, 'ESTORNAR')");
    EXPECT_EQ(Texto(conn, "SELECT C.ATUALIZADO || '/' || P.EFETIVADO FROM COMPRAS C JOIN COMPRA_PEDIDOS P ON P.CODIGO = 3"),
              "NAO/NAO");
    // A purchase that does not exist is passed over without an error.
    EXPECT_NO_THROW(conn.execute("EXECUTE PROCEDURE SPCOMPRA_ESTOQUE(999, 'BAIXAR')"));

    // The base procedures answer with the parameters their callers pass.
    EXPECT_NO_THROW(conn.execute("EXECUTE PROCEDURE SPFIN_CTARECEBER_BAIXAR(1, 1, 1, 'BAIXAR', 1, 0, 'T', 1, 'H')"));
    EXPECT_NO_THROW(conn.execute("EXECUTE PROCEDURE SPCTAPAGAR_MOVTO(1, 1, 'BAIXAR', 1, 1, 0, 1, 'T', 'H')"));
    EXPECT_NO_THROW(conn.execute("EXECUTE PROCEDURE SPPEDIDOS_CALCULA(1, 7)"));
    EXPECT_EQ(Contar(conn, "SELECT COUNT(*) FROM SP_DRE(CURRENT_DATE, CURRENT_DATE)"), 0);
}

TEST_F(BancoAtualizadoTest, OrderAndCardViews)
{
    conn.execute("INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ, END_ENDERECO, END_NUMERO, END_CIDADE, END_UF) "
                 "VALUES (1, 'CLIENTE UM', 'FISICA', '123.456.789-09', 'RUA A', '10', 'CIDADE', 'SP')");
    // The company is NULL on purpose: the view must show 1 in its place. The delivery is set
    // relative to today, so the expected three days hold on any date.
    conn.execute("INSERT INTO PEDIDOS (CODIGO, EMPRESA, CLIENTE, STATUS, APROVADO, DATA, DATA_ENTREGA, VLR_TOTAL, VLR_DESCONTO, "
                 "VLR_PRODUTOS) VALUES (1, NULL, 1, 'ABERTO', 'SIM', DATE '2025-05-10', CURRENT_DATE + 3, 200, 10, 180)");
    Query pv(conn, "SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO = 1");
    pv.open();
    ASSERT_TRUE(pv.next());
    // The number of columns is part of what the view's readers rely on, so one added or lost by a
    // script shows here.
    EXPECT_EQ(pv.fieldCount(), 57);
    EXPECT_EQ(pv.value("EMPRESA").toInt(), 1);
    EXPECT_EQ(pv.value("STATUS_PEDIDO").toString(), "APROVADO - AGUARDANDO FATURAMENTO");
    EXPECT_EQ(pv.value("SITUACAO_DETALHADA").toString(), "ENTREGA EM BREVE");
    EXPECT_EQ(pv.value("DIAS_PARA_ENTREGA").toInt(), 3);
    EXPECT_EQ(pv.value("PRIORIDADE_ENTREGA").toString(), QString::fromUtf8("MÉDIA"));
    EXPECT_EQ(pv.value("CLIENTE_TIPO").toString(), QString::fromUtf8("PESSOA FÍSICA"));
    EXPECT_EQ(pv.value("CLIENTE_ENDERECO_COMPLETO").toString(), "RUA A, 10 - CIDADE/SP");
    // The discount of 10 on a total of 200 is 5 per cent.
    EXPECT_EQ(pv.value("PERCENTUAL_DESCONTO").toMoney(), M("5"));
    // The margin is taken on the products: (200 - 180) / 180 = 11.11 per cent, rounded to two
    // places.
    EXPECT_EQ(pv.value("PERCENTUAL_MARGEM").toMoney(), M("11.11"));
    EXPECT_EQ(pv.value("TRIMESTRE_PEDIDO").toInt(), 2);
    EXPECT_EQ(pv.value("VENDEDOR_NOME").toString(), "");
    EXPECT_EQ(
        pv.value("PEDIDO_COMPLETO").toString(),
        QString::fromUtf8("PEDIDO: 1 | CLIENTE: CLIENTE UM | VENDEDOR: NÃO INFORMADO | VALOR: R$ 200.0000 | STATUS: APROVADO"));
    pv.close();

    conn.execute("INSERT INTO CAD_BANDEIRACARTAO (IDACBR, BANDEIRA) VALUES (1, 'VISA')");
    // The brand code 98 is not among those registered, no customer is given and the due date lies
    // 45 days back, so one row exercises the view's fallback texts and its overdue ranges.
    conn.execute(
        "INSERT INTO FIN_CARTAO (CODIGO, EMPRESA, VALOR, VALOR_PAGO, QUITADO, VENCIMENTO, CARTAO_BANDEIRA, DESCONTOVALOR, "
        "DESPESAS_CARTAO_VALOR) VALUES (1, 1, 100, 0, 'NAO', CURRENT_DATE - 45, 98, 5, 3)");
    Query fc(conn, "SELECT * FROM VIEW_FIN_CARTAO WHERE CODIGO = 1");
    fc.open();
    ASSERT_TRUE(fc.next());
    EXPECT_EQ(fc.fieldCount(), 54);
    EXPECT_EQ(fc.value("BANDEIRA_NOME").toString(), QString::fromUtf8("BANDEIRA NÃO ENCONTRADA"));
    EXPECT_EQ(fc.value("SITUACAO_DETALHADA").toString(), QString::fromUtf8("VENCIDO ATÉ 60 DIAS"));
    EXPECT_EQ(fc.value("DIAS_ATRASO").toInt(), 45);
    EXPECT_EQ(fc.value("STATUS_PAGAMENTO").toString(), "VENCIDO");
    // Worked out as 100 - 5 + 3 = 98: the discount is taken off and the card expense is added.
    EXPECT_EQ(fc.value("VALOR_LIQUIDO").toMoney(), M("98"));
    EXPECT_EQ(fc.value("NOME_CLIENTE").toString(), QString::fromUtf8("CLIENTE NÃO ENCONTRADO"));
    // The lot was not filled in, and the view gives an empty text for it.
    EXPECT_EQ(fc.value("LOTE_DOCUMENTO").toString(), "");
}

} // namespace
