// The IBPT table file, its import into CAD_IBPT and the NCM fill, through the logic and
// through the two windows offscreen, on a fresh database each. The file's lines are cut from
// a published IBPT table (Windows-1252, CRLF) plus two lines it would refuse.
#include "registers/ui/TFrmAtualizarIBPT.h"
#include "DbSupport.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/db/Query.h"
#include "platform/fiscal/IbptTable.h"
#include "platform/ui/Modal.h"
#include "registers/TImportacaoIBPT.h"
#include "registers/ui/TFrmCadTabelaNCM.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Follows a tax table from its text file to the database and then to the NCM register. The first
// test checks what the parser accepts and reports, the next ones call the import and the fill
// directly on the fixture's connection, and the last two press the same actions in the windows.
// The tests share one small file found through ZORV_SOURCE_DIR, so that variable must be set.
// Window tests must queue an answer before an action opens a message, then read the messages
// shown.
QString arquivoLinhas()
{
    return qEnvironmentVariable("ZORV_SOURCE_DIR") + QStringLiteral("/tests/registers/ibpt-linhas.csv");
}

// The error handler is set before the file is opened, since errors are reported during reading. It
// keeps the first 8 characters of the refused line, enough to show its code, and holds only a
// pointer to the caller's list, so that list must live as long as reading can report. Without a
// list the errors are dropped.
fiscal::IbptTable lerLinhas(QStringList* erros = nullptr)
{
    fiscal::IbptTable t;
    t.setErrorHandler([erros](const QString& linha, const QString& erro) {
        if (erros) *erros << linha.left(8) + QStringLiteral(": ") + erro;
    });
    // An ASSERT cannot be used here: it returns without a value, which a function returning a
    // table does not allow.
    EXPECT_TRUE(t.open(arquivoLinhas()));
    return t;
}

TEST(IbptTableTest, ReadsTheFileAndRefusesBadLines)
{
    QStringList erros;
    const fiscal::IbptTable t = lerLinhas(&erros);
    // Stops the test when the count is wrong, because the checks below index the items directly.
    // The five include a second line for one code with exception 01 and one service code; both are
    // read here and left out later by the import.
    ASSERT_EQ(t.items().size(), 5u);
    EXPECT_EQ(t.versao(), "26.1.E");
    EXPECT_EQ(t.chave(), "3CA397");
    EXPECT_EQ(t.fonte(), "IBPT/empresometro.com.br");
    EXPECT_EQ(t.vigenciaInicio(), QDate(2026, 2, 20));
    EXPECT_EQ(t.vigenciaFim(), QDate(2026, 3, 31));
    const auto& i = t.items();
    EXPECT_EQ(i[0].ncm, "01012100");
    EXPECT_EQ(i[0].federalNacional, Money::parse("13,45"));
    EXPECT_EQ(i[0].estadual, Money::parse("4,14"));
    // 0x85 is "…" in Windows-1252 (a control character in Latin-1).
    EXPECT_EQ(i[1].descricao, QString::fromUtf8("Atuns azuis (thunnus thinnus (…)"));
    EXPECT_EQ(i[3].excecao, "01");
    EXPECT_EQ(i[4].ncm, "101011000");
    EXPECT_EQ(i[4].tabela, fiscal::IbptKind::Nbs);
    ASSERT_EQ(erros.size(), 2);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("04011010: Quantidade de campos inválida: 12"))) << erros[0].toStdString();
    EXPECT_EQ(erros[1], QStringLiteral("04012010: Tipo não informado"));

    // A heading with no lines after it counts as a failed read, not as an empty table.
    fiscal::IbptTable vazia;
    EXPECT_FALSE(vazia.parse("codigo;ex;tipo\r\n"));
}

class ImportacaoIBPTTest : public test::DatabaseTest {
protected:
    // The NCM register empty, as in a database made before new databases came with it filled.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("DELETE FROM CAD_NCM"));
    }
    QStringList ids()
    {
        QStringList out;
        db::Query q(conn, QStringLiteral("SELECT ID FROM CAD_IBPT ORDER BY ID"));
        q.open();
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

TEST_F(ImportacaoIBPTTest, ReplacesTheTableKeepingTheFirstLineOfEachCode)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_IBPT (ID, DESCRICAO) VALUES ('99999999', 'ANTIGO')"));
    // Of the five items read, the exception line repeats 22021000 and the NBS line is a service,
    // so 3 are imported. The table ends with four rows because the import adds 00000000 itself,
    // and neither the returned number nor ContarLinhas counts that one. The old row 99999999 must
    // be gone.
    const qint64 n = TImportacaoIBPT::Importar(conn, lerLinhas());
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ids(), (QStringList{"00000000", "01012100", "03023500", "22021000"}));
    EXPECT_EQ(TImportacaoIBPT::ContarLinhas(conn), 3);
    db::Query q(conn, QStringLiteral("SELECT * FROM CAD_IBPT WHERE ID = :ID"));
    q.bind(QStringLiteral("ID"), QStringLiteral("22021000")).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("EXTIPI").toString(), ""); // the first line, not the EX 01 one
    EXPECT_EQ(q.value("ALIQ_NACIONAL").toMoney(), Money::parse("14,76"));
    EXPECT_EQ(q.value("VIGENCIAINICIO").toDate(), QDate(2026, 2, 20));
    EXPECT_EQ(q.value("VERSAO").toString(), "26.1.E");
    q.close();
    q.bind(QStringLiteral("ID"), QStringLiteral("00000000")).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("DESCRICAO").toString(), "DIVERSOS");
    // The added row has a zero rate but carries the key of the imported file, like the rows that
    // came from it.
    EXPECT_EQ(q.value("ALIQ_NACIONAL").toMoney(), Money());
    EXPECT_EQ(q.value("CHAVE").toString(), "3CA397");
}

TEST_F(ImportacaoIBPTTest, FailedImportsKeepTheOldRows)
{
    TImportacaoIBPT::Importar(conn, lerLinhas());
    // The rows of a good import are the reference: both failures below must leave exactly this
    // list.
    const QStringList antes = ids();

    // Only service codes: nothing to import, the table stays.
    fiscal::IbptTable servicos;
    ASSERT_TRUE(servicos.parse("codigo;ex;tipo;descricao;a;b;c;d;e;f;g;h;i\r\n"
                               "101011000;;1;\"Servicos\";1.00;2.00;0.00;4.33;20/02/2026;31/03/2026;K;V;F\r\n"));
    EXPECT_THROW(TImportacaoIBPT::Importar(conn, servicos), zorv::InvalidOperation);
    EXPECT_EQ(ids(), antes);

    // A database refusal half-way (a description longer than the column) rolls back.
    fiscal::IbptTable longa;
    // The first line is valid and only the second breaks the column size. If the work were not
    // undone as a whole, 11111111 would show up in the list or the old codes would be missing.
    ASSERT_TRUE(longa.parse("codigo;ex;tipo;descricao;a;b;c;d;e;f;g;h;i\r\n"
                            "11111111;;0;\"A\";1.00;2.00;0.00;4.33;20/02/2026;31/03/2026;K;V;F\r\n"
                            "22222222;;0;\""
                            + QByteArray(1200, 'x') + "\";1.00;2.00;0.00;4.33;20/02/2026;31/03/2026;K;V;F\r\n"));
    EXPECT_THROW(TImportacaoIBPT::Importar(conn, longa), std::exception);
    // The list is read on the same connection, which would also see its own uncommitted changes,
    // so the end of the transaction is checked separately.
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(ids(), antes);
}

TEST_F(ImportacaoIBPTTest, NcmFillAddsOnlyMissingCodes)
{
    TImportacaoIBPT::Importar(conn, lerLinhas());
    conn.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO, ATIVO) VALUES ('01012100', 'MEU CAVALO', 'NAO')"));
    // The result counts the codes processed, not the rows added: it is 3 with one code already
    // registered and 3 again when nothing is left to add. The general row 00000000 is not taken,
    // so the register also ends with 3 rows.
    EXPECT_EQ(TImportacaoIBPT::CadastrarNCMs(conn), 3);
    EXPECT_EQ(TImportacaoIBPT::CadastrarNCMs(conn), 3);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM")).toInt(), 3);
    // The existing row keeps both its own description and its inactive state; the fill must not
    // overwrite what the user typed.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DESCRICAO || ATIVO FROM CAD_NCM WHERE CODIGO = '01012100'")).toString(),
              "MEU CAVALONAO");
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT ATIVO || INDESCALA FROM CAD_NCM WHERE CODIGO = '22021000'")).toString(),
              "SIMNAO");
}

// ---- the windows -------------------------------------------------------------------------------

class JanelasIBPTTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("DELETE FROM CAD_NCM")); // the fill starts from an empty register
        // The windows reach the database through the global dmConexao, so a second connection is
        // opened with the same parameters and published there before the user session is started.
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
    }
    void TearDown() override
    {
        // Windows go first, while the session and the connection they use still exist. A window
        // that was already destroyed has a null pointer here, and deleting null does nothing. The
        // global is cleared before its object is released so that it never dangles.
        delete ibpt.data();
        delete ncm.data();
        LiberarSessaoUsuario();
        dmConexao = nullptr;
        dm.reset();
        DatabaseTest::TearDown();
    }
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        // Reading also empties the script, so each call returns just the messages shown since the
        // previous one.
        script.clear();
        return out;
    }
    // Runs "Atualizar" and waits for the worker to end.
    void atualizar(TFrmAtualizarIBPT* w)
    {
        // The spy has to exist before the click, or an early end signal would be missed and the
        // wait would run into its limit.
        QSignalSpy fim(w, &TFrmAtualizarIBPT::ImportacaoConcluida);
        script.then(answer::accept());
        w->btnAtualizar->click();
        // Checked straight after the click, before the event loop runs again in the wait below;
        // the window must already be busy and refuse a second start.
        ASSERT_TRUE(w->Ocupado());
        EXPECT_FALSE(w->btnAtualizar->isEnabled());
        ASSERT_TRUE(fim.wait(60000));
    }

    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    QPointer<TFrmAtualizarIBPT> ibpt;
    QPointer<TFrmCadTabelaNCM> ncm;
};

TEST_F(JanelasIBPTTest, ImportWindowChecksThePathThenImports)
{
    ibpt = TfrmUniversal::Criar<TFrmAtualizarIBPT>();
    QTemporaryDir dir;
    // The file really exists, so the third case passes the existence check and fails only on its
    // extension. The first case, three blanks, must count as no file chosen.
    QFile txt(dir.filePath(QStringLiteral("tabela.txt")));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    const std::pair<QString, const char*> casos[] = {
        {QStringLiteral("   "), "Selecione um arquivo!"},
        {dir.filePath(QStringLiteral("falta.csv")), "Arquivo não encontrado!"},
        {txt.fileName(), "Arquivo deve ser .CSV!"},
    };
    for (const auto& [caminho, mensagem] : casos) {
        ibpt->edArquivo->setText(caminho);
        script.then(answer::accept());
        ibpt->btnAtualizarClick();
        EXPECT_FALSE(ibpt->Ocupado());
        EXPECT_TRUE(mostradas().join(u' ').contains(QString::fromUtf8(mensagem))) << mensagem;
    }
    EXPECT_EQ(TImportacaoIBPT::ContarLinhas(conn), 0);

    ibpt->edArquivo->setText(arquivoLinhas());
    atualizar(ibpt);
    EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Importação realizada com sucesso!")));
    EXPECT_EQ(ibpt->lbVersao->text(), "Versão: 26.1.E");
    EXPECT_EQ(ibpt->lbVigencia->text(), QString::fromUtf8("Vigência: 20/02/2026 a 31/03/2026"));
    EXPECT_EQ(ibpt->lbChave->text(), "Chave: 3CA397");
    EXPECT_EQ(ibpt->lbQuantidade->text(), "Quantidade de itens: 3");
    EXPECT_TRUE(ibpt->btnAtualizar->isEnabled());
    EXPECT_TRUE(ibpt->mmErros->toPlainText().contains(QStringLiteral("04012010;;;\"Leite\"")));
    EXPECT_TRUE(ibpt->mmErros->toPlainText().contains(QStringLiteral("Tipo não informado")));
    // The grid has one row more than the quantity label, which says 3, because it also lists
    // 00000000. Typing 2202 then leaves just 22021000, with no search button pressed.
    EXPECT_EQ(ibpt->QryIBPT->recordCount(), 4);
    ibpt->edPesquisa->setText(QStringLiteral("2202"));
    EXPECT_EQ(ibpt->QryIBPT->recordCount(), 1);
}

TEST_F(JanelasIBPTTest, NcmWindowFillsFromTheIbptTableAndRequiresADescription)
{
    ncm = TfrmUniversal::Criar<TFrmCadTabelaNCM>();
    ncm->show();
    EXPECT_EQ(ncm->btnHistorico->text(), "F7 | Atualizar NCM");

    script.then(answer::accept());
    // CAD_IBPT is still empty at this point, so the fill can only ask for the import.
    ncm->btnHistorico->click();
    EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Primeiro importe a tabela IBPT")));

    TImportacaoIBPT::Importar(conn, lerLinhas());
    // The second round has nothing new to add, yet it must report the same total and leave the
    // register at 3 rows.
    for (int vez = 0; vez < 2; ++vez) {
        script.then(answer::accept());
        QTest::keyClick(ncm, Qt::Key_F7);
        EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Total de registros processados: 3")));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM")).toInt(), 3);
    }

    ncm->ExecutarNovo();
    ncm->edtCodigo->setText(QStringLiteral("04011010"));
    script.then(answer::accept());
    ncm->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u' ').contains(QString::fromUtf8("Erro ao salvar registro: Campo Descrição Obrigatorio.")));
    // After the refusal the form is still inserting, so the user can complete the record.
    EXPECT_EQ(ncm->EstadoAtual(), TEstadoFormulario::efInclusao);
}

} // namespace
