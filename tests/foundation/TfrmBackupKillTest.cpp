// "Substituir banco existente" killed while it works: whatever the moment, the next start opens
// a whole database, the old one or the restored one, and nothing of the restore is left beside
// it. The child is the restore benchmark's program (bench/restore-kill): the restore window with
// the program's own signal wiring, on the database of its config.ini.
//   - SIGKILL at moments spread over a restore (timed by one that was not killed), embedded and
//     on the server;
//   - SIGKILL as the child is about to make each change to the files of the database (strace
//     stops it at the n-th such call of each kind);
//   - SIGTERM as the child renames the restored database into place: the signal waits for the
//     swap, and the child ends with status 0; SIGTERM before the swap stops the restore and
//     leaves the old database.
#include "DbSupport.h"
#include "RestoreKill.h"
#include "foundation/TGerenciadorLog.h"
#include "platform/db/Query.h"
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <map>
#include <optional>

using namespace zorv;
using namespace zorv::bench::restorekill;

namespace {

const QString kContagem = QStringLiteral("select count(*) from T_MORTO");
constexpr int kLinhas = 20000;

class SubstituirBancoMortoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef ZORV_BENCH_RESTORE_KILL
        GTEST_SKIP() << "the benchmarks are not built (ZORV_BUILD_BENCH)";
#else
        programa = QStringLiteral(ZORV_BENCH_RESTORE_KILL);
        pasta = test::makeTempDir(QStringLiteral("morto"));
        modelo = test::freshDatabase().database;
        db::ConnectionParams p;
        p.database = modelo;
        db::Connection c;
        c.open(p);
        c.execute(QStringLiteral("create table T_MORTO (ID integer not null primary key, TEXTO varchar(80))"));
        const auto inserir = [&](int de, int ate) {
            c.startTransaction();
            db::Query q(c, QStringLiteral("insert into T_MORTO values (:ID, :TEXTO)"));
            for (int i = de; i <= ate; ++i) {
                q.bind(QStringLiteral("ID"), i);
                q.bind(QStringLiteral("TEXTO"), QStringLiteral("Venda %1 do caixa 1").arg(i));
                q.exec();
            }
            c.commit();
        };
        inserir(1, kLinhas);
        backup = pasta + QStringLiteral("/copia.fbk");
        db::Services(p).backup(backup, {}, db::Services::FileSide::Client);
        inserir(kLinhas + 1, kLinhas + 100);
        c.close();
#endif
    }

    // The starts log what they finished: written while the data root is there.
    void TearDown() override
    {
        TGerenciadorLog::FlushLogs();
    }

    // A copy of the model named by the config.ini of a folder of its own (the child's data
    // root); with `servidor`, the copy is a database of the Firebird server.
    QString rodada(const QString& nome, const std::optional<db::ConnectionParams>& servidor = {})
    {
        const QString dir = pasta + QLatin1Char('/') + nome;
        QDir().mkpath(dir);
        db::ConnectionParams p;
        if (servidor) {
            p = *servidor;
        } else {
            p.database = dir + QStringLiteral("/Zorv.FDB");
        }
        QFile::remove(p.database);
        EXPECT_TRUE(QFile::copy(modelo, p.database));
        QFile::setPermissions(p.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        writeConfig(dir, p);
        bancos[dir] = p.database;
        return dir;
    }

    // The start after the run: empty when the database opens whole (the old rows or the
    // backup's, as `esperado` allows: 0 either, else that count) with nothing left beside it;
    // else what went wrong.
    QString conferir(const QString& dir, const ChildRun& r, qint64 esperado = 0)
    {
        QString motivo;
        const qint64 n = startAndCount(dir, kContagem, motivo);
        const QStringList sobras = leftoversOf(bancos[dir]);
        const bool inteiro = esperado ? n == esperado : (n == kLinhas || n == kLinhas + 100);
        if (inteiro && sobras.isEmpty()) return {};
        return QStringLiteral("%1 linhas %2 sobras [%3]; saída do filho: %4")
            .arg(n)
            .arg(motivo, sobras.join(u' '), r.output.right(1500).replace(u'\n', QLatin1String(" | ")));
    }

    // Kills (SIGKILL) at moments spread over the restore, as fractions of an uninterrupted one:
    // while the backup's rows go in, while the new database is checked, around the swap.
    void matarAoLongo(bool servidor)
    {
        const auto nova = [&](const QString& nome) {
            return servidor ? rodada(nome, test::freshServerDatabase()) : rodada(nome);
        };
        const QString dirInteira = nova(QStringLiteral("inteira"));
        const ChildRun inteira = runChild(programa, dirInteira, backup);
        ASSERT_TRUE(inteira.output.contains(QStringLiteral("FIM Restore concluído com sucesso!")))
            << inteira.output.toStdString();
        ASSERT_EQ(conferir(dirInteira, inteira, kLinhas), QString());
        QStringList falhas;
        int i = 0;
        for (const double fracao : {0.15, 0.35, 0.5, 0.6, 0.7, 0.8, 0.9, 0.97, 1.03}) {
            const int apos = int(fracao * double(inteira.restoreMs));
            const QString dir = nova(QStringLiteral("fracao%1").arg(++i));
            const ChildRun r = runChild(programa, dir, backup, {SIGKILL, apos, {}});
            const QString erro = conferir(dir, r);
            if (!erro.isEmpty())
                falhas << QStringLiteral("morto após %1 ms de %2: %3").arg(apos).arg(inteira.restoreMs).arg(erro);
        }
        EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    }

    QString programa, pasta, modelo, backup;
    std::map<QString, QString> bancos; // folder -> its database
};

} // namespace

TEST_F(SubstituirBancoMortoTest, KilledAtAnyMomentOfTheRestoreTheDatabaseStaysWhole)
{
    matarAoLongo(false);
}

TEST_F(SubstituirBancoMortoTest, KilledAtAnyMomentOfTheRestoreOnTheServerTheDatabaseStaysWhole)
{
    if (!test::freshServerDatabase()) {
        if (test::inCI()) FAIL() << test::serverUnavailableReason().toStdString();
        GTEST_SKIP() << test::serverUnavailableReason().toStdString();
    }
    matarAoLongo(true);
}

TEST_F(SubstituirBancoMortoTest, KilledAtEachChangeOfTheFilesTheDatabaseStaysWhole)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "strace is missing (package strace)";
    if (QProcess::execute(strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "strace cannot trace a process on this machine";
    const QString chamadas = QStringLiteral("link,linkat,rename,renameat,renameat2,unlink,unlinkat");
    // strace's arguments that watch the database's files only.
    const auto sob = [&](const QString& dir, QStringList extras) {
        const QString banco = bancos[dir];
        const auto f = db::Services::replaceFiles(banco);
        QStringList a{strace, QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=") + chamadas};
        a += extras;
        for (const QString& arquivo : {banco, f.incoming, f.previous, f.marker}) a << QStringLiteral("-P") << arquivo;
        return a;
    };

    // The calls of an uninterrupted restore, counted per kind.
    const QString dirContagem = rodada(QStringLiteral("contagem"));
    const QString registro = pasta + QStringLiteral("/chamadas.txt");
    const ChildRun contada = runChild(programa, dirContagem, backup, {}, sob(dirContagem, {QStringLiteral("-o"), registro}));
    ASSERT_TRUE(contada.output.contains(QStringLiteral("FIM Restore concluído com sucesso!"))) << contada.output.toStdString();
    ASSERT_EQ(conferir(dirContagem, contada, kLinhas), QString());
    std::map<QString, int> porChamada;
    {
        QFile f(registro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QRegularExpression inicio(QStringLiteral("^\\d+\\s+(\\w+)\\("));
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const auto m = inicio.match(linha);
            if (m.hasMatch()) ++porChamada[m.captured(1)];
        }
    }
    ASSERT_GE(porChamada.size(), 2u) << "no link or rename seen";

    QStringList falhas;
    int mortes = 0;
    for (const auto& [chamada, vezes] : porChamada) {
        for (int n = 1; n <= vezes; ++n) {
            const QString dir = rodada(QStringLiteral("%1-%2").arg(chamada).arg(n));
            const ChildRun r = runChild(programa, dir, backup, {},
                                        sob(dir, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                                  QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(chamada).arg(n)}));
            if (!r.output.contains(QLatin1String("\nFIM "))) ++mortes;
            const QString erro = conferir(dir, r);
            if (!erro.isEmpty()) falhas << QStringLiteral("morto antes da chamada %1 n.º %2: %3").arg(chamada).arg(n).arg(erro);
        }
    }
    EXPECT_GT(mortes, 2);

    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
}

TEST_F(SubstituirBancoMortoTest, SigtermWaitsForTheSwapOrStopsTheRestoreBeforeIt)
{
    QStringList falhas;
    // While the restored database is renamed into place (strace holds the rename back two
    // seconds, the signal comes meanwhile): the program ends once the swap is done, with the
    // restored database, nothing beside it, and exit status 0.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (!strace.isEmpty()
        && QProcess::execute(strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) == 0) {
        const QString dir = rodada(QStringLiteral("sigterm-troca"));
        const ChildRun r =
            runChild(programa, dir, backup, {SIGTERM, -1, QStringLiteral("Substituindo o banco atual")},
                     {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                      QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                      QStringLiteral("inject=rename,renameat,renameat2:delay_enter=2000000"), QStringLiteral("-P"), bancos[dir]});
        EXPECT_TRUE(r.signalled) << r.output.right(2000).toStdString();
        EXPECT_TRUE(r.ended && r.exitStatus == QProcess::NormalExit && r.exitCode == 0) << r.output.right(2000).toStdString();
        EXPECT_FALSE(r.output.contains(QLatin1String("\nFIM "))) << "the signal did not end the program";
        EXPECT_TRUE(leftoversOf(bancos[dir]).isEmpty()) << leftoversOf(bancos[dir]).join(u' ').toStdString();
        const QString erro = conferir(dir, r, kLinhas);
        if (!erro.isEmpty()) falhas << QStringLiteral("SIGTERM durante a troca: %1").arg(erro);
    }
    // While the backup is restored into the new file (gbak's lines come): the restore stops,
    // the program ends with status 0, and the next start opens the old database.
    {
        const QString dir = rodada(QStringLiteral("sigterm-antes"));
        const ChildRun r = runChild(programa, dir, backup, {SIGTERM, -1, QStringLiteral("gbak:")});
        EXPECT_TRUE(r.signalled) << r.output.right(2000).toStdString();
        EXPECT_TRUE(r.ended && r.exitStatus == QProcess::NormalExit && r.exitCode == 0) << r.output.right(2000).toStdString();
        EXPECT_FALSE(r.output.contains(QLatin1String("\nFIM "))) << "the signal did not end the program";
        const QString erro = conferir(dir, r, kLinhas + 100);
        if (!erro.isEmpty()) falhas << QStringLiteral("SIGTERM antes da troca: %1").arg(erro);
    }
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
}
