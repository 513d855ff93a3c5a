// The check after an interrupted update: a whole database says nothing, a damaged one says
// what was found and what to do, and a check that cannot run says so instead of passing.
#include "domain/schema/TVerificacaoBanco.h"

#include "DbSupport.h"
#include "TestSupport.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zorv;

namespace {

// Overwrites the index root page of `tabela` while nobody is attached.
void danificarIndices(const db::ConnectionParams& p, const QString& tabela)
{
    qint64 pagina = 0, tamanho = 0;
    {
        // The block ends the connection before the file is opened for raw writing below; with the
        // database still attached, a cached page could be written back over the damage.
        db::Connection c;
        c.open(p);
        pagina = c.scalar(QStringLiteral("select p.RDB$PAGE_NUMBER from RDB$PAGES p join RDB$RELATIONS r on "
                                         "r.RDB$RELATION_ID = p.RDB$RELATION_ID where r.RDB$RELATION_NAME = :T "
                                         "and p.RDB$PAGE_TYPE = 6"),
                          {{QStringLiteral("T"), tabela}})
                     .toInt();
        tamanho = c.scalar(QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE")).toInt();
    }
    // A failed assertion here returns from this helper but not from the test that called it.
    ASSERT_GT(pagina, 0);
    QFile f(p.database);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Page numbers start at zero, so page n begins at n times the page size: page 200 of 8192
    // bytes starts at 1638400. The extra 16 bytes step over the page's common header, so the page
    // keeps its type while its contents are wrong. Both factors are qint64, which keeps the
    // product from overflowing an int in a large file.
    ASSERT_TRUE(f.seek(pagina * tamanho + 16));
    f.write(QByteArray(64, '\x7f'));
}

} // namespace

TEST(VerificacaoBancoTest, WholeDamagedAndUncheckableDatabases)
{
    const db::ConnectionParams p = test::freshDatabase();
    {
        db::Connection c;
        c.open(p);
        // The primary key is what gives the table an index for danificarIndices to hit later.
        c.execute(QStringLiteral("create table T_VERIF (ID integer not null primary key, NOME varchar(20))"));
        for (int i = 1; i <= 300; ++i)
            c.execute(QStringLiteral("insert into T_VERIF values (:I, 'linha')"), {{QStringLiteral("I"), i}});
    }
    const QString pasta = test::makeTempDir(QStringLiteral("verif"));

    const TResultadoVerificacao inteiro = TVerificacaoBanco::VerificarAposInterrupcao(p, pasta);
    EXPECT_TRUE(inteiro.Executada);
    EXPECT_FALSE(inteiro.Danificado());
    EXPECT_TRUE(inteiro.Mensagem.isEmpty()) << inteiro.Mensagem.toStdString();
    ASSERT_FALSE(inteiro.Relatorio.isEmpty());
    EXPECT_TRUE(QFile::exists(inteiro.Relatorio));

    danificarIndices(p, QStringLiteral("T_VERIF"));
    const TResultadoVerificacao danificado = TVerificacaoBanco::VerificarAposInterrupcao(p, pasta);
    EXPECT_TRUE(danificado.Danificado());
    EXPECT_GT(danificado.Erros, 0);
    EXPECT_TRUE(danificado.Mensagem.contains(QStringLiteral("o banco está danificado"))) << danificado.Mensagem.toStdString();
    EXPECT_TRUE(danificado.Mensagem.contains(danificado.Relatorio));
    QFile relatorio(danificado.Relatorio);
    ASSERT_TRUE(relatorio.open(QIODevice::ReadOnly));
    EXPECT_TRUE(relatorio.readAll().contains("T_VERIF"));

    db::ConnectionParams ausente = p;
    ausente.database = pasta + QStringLiteral("/nao-existe.fdb");
    const TResultadoVerificacao semVerificar = TVerificacaoBanco::VerificarAposInterrupcao(ausente, pasta);
    // Executada is what tells this case from a whole database, since Danificado() is false in
    // both; a caller that looked at Danificado() alone would take an unchecked database for a good
    // one.
    EXPECT_FALSE(semVerificar.Executada);
    EXPECT_FALSE(semVerificar.Danificado());
    EXPECT_TRUE(semVerificar.Mensagem.contains(QStringLiteral("não pôde ser feita"))) << semVerificar.Mensagem.toStdString();
}

TEST(VerificacaoBancoTest, OneMarkerPerDatabase)
{
    db::ConnectionParams a, b;
    a.database = QStringLiteral("/dados/loja.fdb");
    b.database = QStringLiteral("/dados/outra.fdb");
    // The two parameter sets differ in the database path alone, and neither path is created by the
    // test.
    EXPECT_NE(TVerificacaoBanco::MarcadorAtualizacao(a), TVerificacaoBanco::MarcadorAtualizacao(b));
    EXPECT_EQ(TVerificacaoBanco::MarcadorAtualizacao(a), TVerificacaoBanco::MarcadorAtualizacao(a));
}
