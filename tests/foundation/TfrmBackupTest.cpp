// The backup window driven offscreen: backups and restores of the database the shared
// connection uses (embedded file or server database), in worker threads, with the connection
// closed during the job and open again after it, and the refusals and failures the operator sees.
#include "foundation/ui/TfrmBackup.h"
#include "DbSupport.h"
#include "SessaoAdministrador.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"
#include "platform/db/Services.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Reads the table through a connection of its own, so the result does not depend on the shared
// one. The list has four entries whatever is in the table, with "-" where the value comes back
// null, so a changed, lost or added row among ids 1 to 4 shows up when two snapshots are compared.
// The connection lives only as long as the call, which matters to a later restore over the
// database: another open connection makes that fail.
QStringList rowsOf(const db::ConnectionParams& p)
{
    db::Connection c;
    c.open(p);
    QStringList out;
    for (int id = 1; id <= 4; ++id) {
        // The engine joins the two columns into one text, so VALOR never passes through a
        // floating-point number on its way here. Row 2, for example, reads "Ação|0.0001".
        const db::Value v =
            c.scalar(QStringLiteral("select NOME || '|' || VALOR from T_BKP where ID = :I"), {{QStringLiteral("I"), id}});
        out << (v.isNull() ? QStringLiteral("-") : v.toString());
    }
    return out;
}

// The texts of every dialog shown, one string per dialog.
QStringList shownTexts(const ui::ModalScript& s)
{
    QStringList out;
    for (const auto& m : s.shown()) out << m.texts.join(u' ');
    return out;
}

// Matches a part of a text, not the whole of it; an empty list gives false.
bool anyContains(const QStringList& list, const QString& text)
{
    for (const QString& s : list)
        if (s.contains(text)) return true;
    return false;
}

// Fixture for tests that press the window's buttons by calling their click methods directly. A
// test calls open() once to get the table, the shared connection and the window, in that order;
// the job helpers then start a worker and wait for it, and TearDown takes things apart in reverse.
class BackupWindowTest : public ::testing::Test {
protected:
    // Every window checks its rights: the administrator is logged in.
    test::SessaoAdministrador sessao;
    // Prepares the database and then the window. The three rows go in through a connection
    // confined to the inner block, so that it is gone before the shared connection opens and no
    // second attachment is around when a job starts.
    void open(const db::ConnectionParams& p)
    {
        params = p;
        {
            db::Connection c;
            c.open(params);
            c.execute(
                QStringLiteral("create table T_BKP (ID integer not null primary key, NOME varchar(40), VALOR numeric(18,4))"));
            // Eighteen digits, four of them decimals: more than a double holds exactly, so a round
            // trip that lost precision would show in rowsOf. The accents in the names do the same
            // for the character set.
            c.execute(QStringLiteral("insert into T_BKP values (1, 'Pão', 12345678901234.5678)"));
            c.execute(QStringLiteral("insert into T_BKP values (2, 'Ação', 0.0001)"));
            c.execute(QStringLiteral("insert into T_BKP values (3, 'Feijão', -19.99)"));
        }
        // Old backups and saved options go before the window is created; otherwise it would start
        // with another test's history and check boxes, and the tests that expect an empty list or
        // the default options would fail.
        QDir(TfrmBackup::PastaBackupPadrao()).removeRecursively();
        QFile::remove(TfrmBackup::ArquivoConfiguracoes());
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        // The global pointer must be set before the window is created, since the window works on
        // the shared connection.
        dmConexao = dm.get();
        w = TfrmUniversal::Criar<TfrmBackup>();
        w->show();
    }
    // Sizes are shown with the locale's decimal sign, and the tests expect the comma, as in "1,50
    // KB". TearDown puts the C locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // The order matters: the job ends first, then the window goes, then the global pointer is
    // cleared, and only then is the connection it pointed to destroyed. The files in cleanup are
    // removed last, when nothing here has them open.
    void TearDown() override
    {
        // Null when SetUp ended before open() created the window, or when a test deleted it and
        // made no other.
        if (w) {
            waitIdle();
            delete w.data();
        }
        dmConexao = nullptr;
        dm.reset();
        for (const QString& f : cleanup) QFile::remove(f);
        QLocale::setDefault(QLocale::c());
    }
    // Runs the event loop until neither job is marked as running, for up to 60 seconds. The loop
    // has to turn here because the window learns of the worker's end in this thread. A timeout is
    // recorded as a failure but does not stop the test, so the checks after it still run.
    void waitIdle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->BackupEmAndamento() && !w->RestoreEmAndamento(); }, 60000));
    }
    // Starts a backup and returns when it is over, whether it worked or not; callers look at the
    // labels and dialogs. No answer is queued, so the path should not exist yet: the question
    // about overwriting would be answered with no.
    void backup(const QString& path)
    {
        w->edtCaminhoBackup->setText(path);
        w->btnExecutarBackupClick();
        waitIdle();
    }
    // Starts a restore and returns when it is over. The answer must be queued before the click,
    // because the question comes up during it. Without `replace` no question is expected, and a
    // queued key would be left for some later dialog.
    void restore(const QString& file, bool replace)
    {
        w->edtArquivoBackup->setText(file);
        w->chkSubstituir->setChecked(replace);
        if (replace) script.then(answer::key(Qt::Key_Return)); // the capital-letter question: yes
        w->btnExecutarRestoreClick();
        waitIdle();
    }

    // Answers the dialogs and keeps a record of those shown. Tests that count dialogs clear it
    // first.
    ui::ModalScript script;
    db::ConnectionParams params;
    std::unique_ptr<TdmConexao> dm;
    // Becomes null by itself when a test deletes the window, which is what lets TearDown test it
    // before deleting.
    QPointer<TfrmBackup> w;
    // Files a test creates outside the backup folder, such as a database restored beside the live
    // one.
    QStringList cleanup;
};

// Runs the same test on both kinds of database: false takes a fresh embedded file, true a database
// of the server. The macro supplies the name `server` used on the line after it.
class BackupRoundTrip : public BackupWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        BackupWindowTest::SetUp();
        if (GetParam()) {
            ZORV_REQUIRE_SERVER(server);
            open(server);
        } else {
            open(test::freshDatabase());
        }
    }
};

} // namespace

// One backup is used twice. The live rows are changed after it, so that three states can be told
// apart: the backup's rows in the new database, the changed rows in the live one, and the backup's
// rows again once the live one is replaced.
TEST_P(BackupRoundTrip, BackupThenRestoreBesideAndOver)
{
    const QStringList original = rowsOf(params);
    EXPECT_EQ(w->CaminhoBanco(), params.database);
    EXPECT_EQ(w->lblValorBanco->text(), params.displayName());
    EXPECT_NE(w->lblValorTamanho->text(), QStringLiteral("0 bytes"));
    EXPECT_EQ(w->lblValorUltimoBackup->text(), QStringLiteral("Nenhum backup encontrado"));
    EXPECT_EQ(w->lstHistorico->count(), 0);

    // The proposed name, with the default options.
    const QString proposed = w->edtCaminhoBackup->text();
    EXPECT_TRUE(QFileInfo(proposed).fileName().contains(QRegularExpression(QStringLiteral("^Backup_\\d{8}_\\d{6}\\.fbk$"))))
        << proposed.toStdString();
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QDir(TfrmBackup::PastaBackupPadrao()).absolutePath());
    // The checks up to waitIdle describe the running job, so they have to come straight after the
    // click, before events are processed.
    w->btnExecutarBackupClick();
    EXPECT_TRUE(w->BackupEmAndamento());
    EXPECT_FALSE(w->btnExecutarBackup->isEnabled());
    EXPECT_FALSE(dm->EstaConectado()); // closed while the worker runs
    waitIdle();

    EXPECT_TRUE(dm->EstaConectado());
    EXPECT_TRUE(w->btnExecutarBackup->isEnabled());
    EXPECT_TRUE(QFileInfo(proposed).size() > 0);
    EXPECT_EQ(w->lblProgressoBackup->text(), QStringLiteral("Backup concluído com sucesso!"));
    // Each fragment is looked for on its own, so the order of the lines in the log is not checked.
    // Those that begin with "] " start at the end of the line's prefix, which keeps the changing
    // part of it out of the comparison.
    const QString log = w->memoLogBackup->toPlainText();
    for (const char* line :
         {"=== INICIANDO PROCESSO DE BACKUP ===", "] Opção: Compactação ativada", "] Desconectando banco de dados...",
          "] Backup executado com sucesso", "=== BACKUP CONCLUÍDO COM SUCESSO ===", "] Reconectando banco de dados..."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] Banco: ") + params.displayName()));
    // Stops the test here if no dialog came, since last() below needs one.
    ASSERT_FALSE(script.shown().empty());
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Backup realizado com sucesso!")));
    EXPECT_TRUE(script.last().texts.join(u' ').contains(proposed));
    ASSERT_EQ(w->lstHistorico->count(), 1);
    EXPECT_TRUE(w->lstHistorico->item(0)->text().contains(QFileInfo(proposed).fileName()));
    EXPECT_NE(w->lblValorUltimoBackup->text(), QStringLiteral("Nenhum backup encontrado"));

    // Work goes on after the backup.
    dm->DBConexao.execute(QStringLiteral("update T_BKP set NOME = 'mudado' where ID = 1"));
    dm->DBConexao.execute(QStringLiteral("insert into T_BKP values (4, 'novo', 1)"));
    // Differs from `original` in two entries: row 1 has a new name, and row 4 is no longer "-".
    const QStringList changed = rowsOf(params);

    // Beside: a new database with the backup's rows; the live one as it was.
    w->lstHistoricoClick(w->lstHistorico->item(0));
    EXPECT_EQ(w->edtArquivoBackup->text(), QDir(TfrmBackup::PastaBackupPadrao()).filePath(QFileInfo(proposed).fileName()));
    const QString beside = TfrmBackup::DestinoRestore(params.database, false);
    // Registered before the restore runs, so the file is removed even if a later check ends the
    // test.
    cleanup << beside;
    restore(w->edtArquivoBackup->text(), false);
    EXPECT_EQ(w->UltimoBancoRestore(), beside);
    EXPECT_EQ(w->lblProgressoRestore->text(), QStringLiteral("Restore concluído com sucesso!"));
    // Keeps the server and login of the live database and changes only the path, so the same lines
    // serve both engines.
    db::ConnectionParams besideParams = params;
    besideParams.database = beside;
    EXPECT_EQ(rowsOf(besideParams), original);
    EXPECT_TRUE(dm->EstaConectado());
    EXPECT_EQ(rowsOf(params), changed);

    // Over: the live database back to the backup, and the program connected to it.
    restore(proposed, true);
    EXPECT_EQ(w->lblProgressoRestore->text(), QStringLiteral("Restore concluído com sucesso!"))
        << w->memoLogRestore->toPlainText().toStdString();
    EXPECT_TRUE(w->memoLogRestore->toPlainText().contains(QStringLiteral("] Opção: Substituir banco existente")));
    ASSERT_TRUE(dm->EstaConectado());
    // Asked through the shared connection itself: three rows mean that it was opened again on the
    // restored database, not on the one with row 4.
    EXPECT_EQ(dm->DBConexao.scalar(QStringLiteral("select count(*) from T_BKP")).toInt(), 3);
    EXPECT_EQ(rowsOf(params), original);
}

// Names the two runs Embedded and Server in the test output instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Engines, BackupRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Server" : "Embedded"); });

class BackupWindowEmbedded : public BackupWindowTest {
protected:
    void SetUp() override
    {
        BackupWindowTest::SetUp();
        open(test::freshDatabase());
    }
    // Makes a backup holding the three initial rows and forgets its dialogs, so that tests can
    // count from zero.
    QString goodBackup()
    {
        const QString f = QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("bom.fbk"));
        backup(f);
        script.clear();
        return f;
    }
};

// Starts a backup and, without letting events run, tries a second backup, a restore and closing
// the window. The three refusals are expected in that order.
TEST_F(BackupWindowEmbedded, SecondJobWhileOneRunsIsRefused)
{
    const QString first = QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("um.fbk"));
    w->edtCaminhoBackup->setText(first);
    w->btnExecutarBackupClick();
    ASSERT_TRUE(w->BackupEmAndamento());
    w->edtCaminhoBackup->setText(QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("dois.fbk")));
    w->btnExecutarBackupClick();
    // The first backup may not be complete at this point, or even exist. The message expected is
    // still the one about the running job, so that check has to come before the ones on the file.
    w->edtArquivoBackup->setText(first);
    w->btnExecutarRestoreClick();
    // Closing the window waits for the job too.
    EXPECT_FALSE(w->close());
    const QStringList shown = shownTexts(script);
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Já existe um backup em andamento!")));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Já existe um backup em andamento!")));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("Aguarde o término do backup em andamento!")));
    waitIdle();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("dois.fbk"))));
    // The refused attempt had already put dois.fbk in the edit; the last backup must still be the
    // one that ran.
    EXPECT_EQ(w->UltimoArquivoBackup(), first);
    EXPECT_TRUE(dm->EstaConectado());
}

TEST_F(BackupWindowEmbedded, DamagedBackupOrDatabaseInUseLeavesTheDatabaseOpenAndWhole)
{
    const QString good = goodBackup();
    // Added after the backup, which makes the outcome visible: four rows if the live database was
    // kept, three if the backup took its place.
    dm->DBConexao.execute(QStringLiteral("insert into T_BKP values (4, 'depois', 1)"));
    const QStringList before = rowsOf(params);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    // The first two cases fail because of the file. The third uses the complete, good bytes, so
    // that the other connection is the only thing that can make it fail.
    const struct {
        const char* what;
        QByteArray content;
        bool otherTerminal;
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2), false},
        {"not a backup", QByteArray(5000, 'z'), false},
        {"database in use by another connection", bytes, true},
    };
    // The cases share one database, each starting from what the one before left, so this also
    // shows that a failed restore does not hinder the next attempt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        const QString file = QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("ruim.fbk"));
        QFile out(file);
        // WriteOnly truncates the file, so no tail of a longer earlier case remains behind the new
        // content.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        // The second attachment of a database the embedded engine of this process serves.
        db::Connection other;
        if (c.otherTerminal) other.open(params);
        restore(file, true);
        EXPECT_EQ(w->lblProgressoRestore->text(), QStringLiteral("Restore falhou!"));
        EXPECT_TRUE(anyContains(shownTexts(script), QStringLiteral("Erro ao executar restore:")))
            << shownTexts(script).join(u'\n').toStdString();
        EXPECT_TRUE(w->memoLogRestore->toPlainText().contains(QStringLiteral("[ERRO] Restore falhou: ")));
        ASSERT_TRUE(dm->EstaConectado());
        // Read through the shared connection, which must have been opened again after the failure.
        EXPECT_EQ(dm->DBConexao.scalar(QStringLiteral("select count(*) from T_BKP")).toInt(), 4);
        EXPECT_TRUE(w->btnExecutarRestore->isEnabled());
        if (c.otherTerminal) {
            EXPECT_TRUE(anyContains(shownTexts(script), QStringLiteral("o banco está em uso por outras conexões")));
            other.close();
        }
        EXPECT_EQ(rowsOf(params), before);
    }
}

TEST_F(BackupWindowEmbedded, BackupIntoAFolderThatCannotBeWrittenSaysSoAndReconnects)
{
    // Below a plain file nothing can be created, whoever runs the program.
    const QString blocker = QDir(TfrmBackup::PastaBackupPadrao()).filePath(QStringLiteral("arquivo-comum"));
    QFile f(blocker);
    // open() removed the backup folder, so this succeeds only because the folder is there again
    // once the window is up.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString target = blocker + QStringLiteral("/sub/x.fbk");
    backup(target);
    EXPECT_EQ(w->lblProgressoBackup->text(), QStringLiteral("Backup falhou!"));
    const QStringList shown = shownTexts(script);
    // Exactly one dialog: the error, with no success message and no complaint about reconnecting
    // after it.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Erro ao executar backup:"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(target)) << shown[0].toStdString();
    EXPECT_TRUE(dm->EstaConectado());
    // The plain file lies in the backup folder itself, so zero also shows that it is not taken for
    // a backup.
    EXPECT_EQ(w->lstHistorico->count(), 0);
    EXPECT_TRUE(w->btnExecutarBackup->isEnabled());
}

// Each case sets up one refusal and expects exactly one dialog, no job started and the connection
// still open. No answers are queued, so the two questions end in no.
TEST_F(BackupWindowEmbedded, RefusalsBeforeAnythingStarts)
{
    const QString existing = goodBackup();
    // Compared after all the cases: a backup that overwrote the file in spite of the "no" would
    // change its time.
    const QDateTime stamp = QFileInfo(existing).lastModified();
    const struct {
        const char* what;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"empty backup path",
         [&] {
             // Blanks alone must count as an empty path.
             w->edtCaminhoBackup->setText(QStringLiteral("   "));
             w->btnExecutarBackupClick();
         },
         "Informe o caminho para salvar o backup!"},
        {"existing file, answer no",
         [&] {
             w->edtCaminhoBackup->setText(existing);
             w->btnExecutarBackupClick();
         },
         "O arquivo já existe. Deseja substituí-lo?"},
        {"empty restore file",
         [&] {
             w->edtArquivoBackup->clear();
             w->btnExecutarRestoreClick();
         },
         "Selecione um arquivo de backup!"},
        {"missing restore file",
         [&] {
             w->edtArquivoBackup->setText(existing + QStringLiteral(".nao"));
             w->btnExecutarRestoreClick();
         },
         "Arquivo de backup não encontrado!"},
        {"replace, answer no",
         [&] {
             w->edtArquivoBackup->setText(existing);
             w->chkSubstituir->setChecked(true);
             w->btnExecutarRestoreClick();
         },
         "O banco de dados atual será SUBSTITUÍDO!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        c.act();
        const QStringList shown = shownTexts(script);
        // One dialog and no more: after a question answered with no, nothing else may be shown.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        EXPECT_FALSE(w->BackupEmAndamento() || w->RestoreEmAndamento());
        EXPECT_TRUE(dm->EstaConectado());
    }
    EXPECT_EQ(QFileInfo(existing).lastModified(), stamp);

    script.clear();
    // Comes after the loop because each case there requires an open connection. The path with "2"
    // at its end is a new one, so the question about an existing file cannot come up instead of
    // the expected message.
    dm->Desconectar();
    w->edtCaminhoBackup->setText(existing + QStringLiteral("2"));
    w->btnExecutarBackupClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Banco de dados não está conectado!")));
    EXPECT_FALSE(w->BackupEmAndamento());
}

// Follows the history list from sorting to deletion, then closes the window and opens another to
// see that the options survive.
TEST_F(BackupWindowEmbedded, HistoryNewestFirstDeleteAndOptionsRemembered)
{
    const QString pasta = TfrmBackup::PastaBackupPadrao();
    // A name with " - " and "(" stays whole when taken from the list.
    const QString odd = QStringLiteral("Loja - matriz (fechamento).fbk");
    // Ages are in seconds. The odd name is 60 seconds old and velho.fbk 3600, so the odd one must
    // be row 0. The sizes fall on both sides of 1024: 1023 stays in bytes, and 1536 / 1024 gives
    // 1,50 KB.
    for (const auto& [name, size, age] : {std::tuple{QStringLiteral("velho.fbk"), 1536, 3600}, std::tuple{odd, 1023, 60}}) {
        QFile f(QDir(pasta).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();
        // Opened again once the content is written and closed, so that no later write replaces the
        // time set here. ReadWrite keeps the content, where WriteOnly alone would empty the file.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
        f.close();
    }
    // Not a .fbk file, so the list must still have two entries.
    QFile(QDir(pasta).filePath(QStringLiteral("outro.txt"))).open(QIODevice::WriteOnly);
    w->btnAtualizarClick();
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Informações atualizadas com sucesso!")));
    ASSERT_EQ(w->lstHistorico->count(), 2);
    EXPECT_TRUE(w->lstHistorico->item(0)->text().endsWith(QStringLiteral(" - ") + odd + QStringLiteral(" (1023 bytes)")))
        << w->lstHistorico->item(0)->text().toStdString();
    EXPECT_TRUE(w->lstHistorico->item(1)->text().endsWith(QStringLiteral(" - velho.fbk (1,50 KB)")));
    w->lstHistoricoClick(w->lstHistorico->item(0));
    EXPECT_EQ(w->edtArquivoBackup->text(), QDir(pasta).filePath(odd));

    script.clear();
    // Clears the selection and the current item, which a list widget keeps separately, so that
    // nothing is left to delete.
    w->lstHistorico->clearSelection();
    w->lstHistorico->setCurrentItem(nullptr);
    w->btnExcluirBackupClick();
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Selecione um backup para excluir!")));

    w->lstHistorico->setCurrentRow(0);
    // Accepts the confirmation; it is queued before the click that asks.
    script.then(answer::key(Qt::Key_Return));
    w->btnExcluirBackupClick();
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta).filePath(odd)));
    EXPECT_TRUE(anyContains(shownTexts(script), QStringLiteral("Backup excluído com sucesso!")));
    ASSERT_EQ(w->lstHistorico->count(), 1);

    // Options kept in backup.ini when the window goes, and read by the next one.
    w->chkMetadata->setChecked(true);
    w->chkCompactar->setChecked(false);
    // Deleting the window is what writes the options, so the file is read only after this line.
    // The pointer is null until the next window is assigned to it, and TearDown then deletes that
    // one.
    delete w.data();
    IniFile ini(TfrmBackup::ArquivoConfiguracoes());
    EXPECT_EQ(ini.readString(QStringLiteral("Backup"), QStringLiteral("Metadata")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Backup"), QStringLiteral("Compactar")), QStringLiteral("0"));
    EXPECT_FALSE(ini.readString(QStringLiteral("Backup"), QStringLiteral("UltimoCaminho")).isEmpty());
    w = TfrmUniversal::Criar<TfrmBackup>();
    EXPECT_TRUE(w->chkMetadata->isChecked());
    EXPECT_FALSE(w->chkCompactar->isChecked());
    // The state of a control that depends on the options must also be set when they are read from
    // the file, not just when the operator clicks.
    EXPECT_FALSE(w->chkIgnoreChecksums->isEnabled());
}

// Checks the static rules without a window or a database. There is no fixture here, so the test
// sets the locale and puts it back itself.
TEST(BackupRules, SizesNamesAndTargets)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The unit is chosen by the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023,999 is rounded to "1024,00 KB", with no thousands
    // separator. 5 * 1048576 + 524288 is five and a half megabytes. The last row needs LL because
    // 3 * 1073741824 does not fit an int.
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {{0, "0 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1,00 KB"},
                 {1536, "1,50 KB"},
                 {1048575, "1024,00 KB"},
                 {1048576, "1,00 MB"},
                 {5 * 1048576 + 524288, "5,50 MB"},
                 {1073741824, "1,00 GB"},
                 {3LL * 1073741824, "3,00 GB"}};
    for (const auto& s : sizes) EXPECT_EQ(TfrmBackup::FormatarTamanho(s.bytes), QString::fromUtf8(s.text)) << s.bytes;
    QLocale::setDefault(QLocale::c());

    // Single-digit parts are padded with zeros, so that names have one length and sort by date: 5
    // March 2025, 14:07:09 becomes 20250305_140709.
    EXPECT_EQ(TfrmBackup::NomeArquivoBackup(QStringLiteral("/r/DB/Backups"), QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("/r/DB/Backups/Backup_20250305_140709.fbk"));
    // The suffix goes before the extension. When replacing, the target is the live path itself.
    EXPECT_EQ(TfrmBackup::DestinoRestore(QStringLiteral("/r/DB/Zorv.FDB"), false), QStringLiteral("/r/DB/Zorv_restore.FDB"));
    EXPECT_EQ(TfrmBackup::DestinoRestore(QStringLiteral("/r/DB/Zorv.FDB"), true), QStringLiteral("/r/DB/Zorv.FDB"));
    EXPECT_EQ(TfrmBackup::PastaBackupPadrao(), DataRoot::path(QStringLiteral("DB/Backups")));
    EXPECT_EQ(TfrmBackup::ArquivoConfiguracoes(), DataRoot::path(QStringLiteral("backup.ini")));
}

// The start after a restore over the database was killed, when what it left cannot be cleaned
// up (here a folder where the new database file was): the database still opens when it can,
// and the failure is logged; when the database stays shut down, the start's error says both.
TEST(InicioAposRestoreInterrompido, AFinishThatFailsIsLoggedAndNamedWithTheOpenError)
{
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty()) GTEST_SKIP() << "gfix is missing (package firebird3.0-utils)";
    const db::ConnectionParams p = test::freshDatabase();
    const QString pasta = test::makeTempDir(QStringLiteral("inicio"));
    TDadosBancoDados d;
    d.BancoDados = p.database;
    d.TipoConexao = QStringLiteral("LOCAL");
    const TInfFile ini(pasta + QStringLiteral("/config.ini"));
    ini.GravarConfigBancoDados(d);
    const db::Services::ReplaceFiles f = db::Services::replaceFiles(p.database);
    // The folder inside makes `incoming` a folder that is not empty, which an ordinary file
    // removal or rmdir refuses.
    ASSERT_TRUE(QDir().mkpath(f.incoming + QStringLiteral("/preso")));
    // Flushes first, so that lines still waiting reach the file. The quoted parts of the format
    // are literal: on 5 March 2025 it gives /2025/03/sistema_2025-03-05.log. A log that cannot be
    // opened gives an empty text, and the checks on it then fail.
    const auto logDoSistema = [] {
        TGerenciadorLog::FlushLogs();
        const QDateTime agora = QDateTime::currentDateTime();
        QFile log(DataRoot::logsDir() + agora.toString(QStringLiteral("/yyyy/MM/'sistema_'yyyy-MM-dd'.log'")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };

    TdmConexao dm;
    EXPECT_NO_THROW(dm.Conectar(ini));
    EXPECT_TRUE(dm.EstaConectado());
    // Lets go of the database before gfix shuts it down from another process.
    dm.Desconectar();
    const QString log = logDoSistema();
    EXPECT_TRUE(log.contains(QStringLiteral("Acao:RESTORE_INTERROMPIDO")) && log.contains(f.incoming))
        << log.right(2000).toStdString();

    // The killed restore had shut the database down.
    {
        QFile marcador(f.marker);
        ASSERT_TRUE(marcador.open(QIODevice::WriteOnly));
        marcador.write("Substituição do banco pelo backup \"x.fbk\" iniciada\n");
    }
    // A full shutdown refuses every connection until the database is brought online again; "-force
    // 0" does not wait for existing ones. The status must be 0, or the error expected below would
    // have nothing to cause it.
    ASSERT_EQ(QProcess::execute(gfix, {QStringLiteral("-user"), p.user, QStringLiteral("-password"), p.password,
                                       QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                                       QStringLiteral("0"), p.database}),
              0);
    // Written as a try block because the text of the error is examined. FAIL() returns from the
    // test and throws nothing, so the handler cannot mistake it for the expected error.
    try {
        dm.Conectar(ini);
        FAIL() << "a database left shut down opened";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Um restore do banco foi interrompido e não pôde ser concluído")))
            << e.message().toStdString();
        // The path of what blocks the cleanup has to be in the message, so that the operator can
        // find it.
        EXPECT_TRUE(e.message().contains(f.incoming)) << e.message().toStdString();
    }

    // Once the folder is gone, the next start finishes the restore.
    ASSERT_TRUE(QDir(f.incoming).removeRecursively());
    // The database was still shut down, so opening it shows that this start also brought it
    // online.
    EXPECT_NO_THROW(dm.Conectar(ini));
    EXPECT_TRUE(dm.EstaConectado());
    dm.Desconectar();
    // With the marker gone, later starts have no interrupted restore to finish.
    EXPECT_FALSE(QFileInfo::exists(f.marker));
    TGerenciadorLog::FlushLogs();
}
