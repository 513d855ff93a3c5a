// A first-start update killed (SIGKILL) at random moments, each kill followed by a normal
// start: every database must reach the program's version with the same objects and rows as
// an update that ran without interruption. Embedded engine, each run in its own process.
//
// Each kill aims at a random version: the child is killed a random part of that version's
// duration (as timed in an uninterrupted run) after it announced the version. The
// loop runs until ZORV_KILL_LOOP_MIN (default 40) kills have landed inside a version (the
// version in progress was not recorded), at most three times that many runs.
//
// The kills are drawn from a seed the test prints first (and repeats with any failure);
// ZORV_KILL_SEED=<seed> replays that run's targets: the same versions, each at the same part of
// its duration.
#include "domain/schema/TAtualizacaoBanco.h"
#include <gtest/gtest.h>

#include "platform/db/Query.h"

#include "DbSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

using zorv::db::Connection;
using zorv::db::ConnectionParams;
using zorv::db::Query;

namespace {

// The database as the objects and rows it holds, one line each, in a fixed order. Names the
// engine makes up (INTEG_n, RDB$n) depend on how often DDL ran, so they are left out.
QStringList Retrato(Connection& c)
{
    QStringList linhas;
    const auto coletar = [&](const QString& prefixo, const QString& sql) {
        Query q(c, sql);
        q.open();
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.fieldCount(); ++i) campos << q.value(i).toString().trimmed();
            linhas << prefixo + campos.join(u'|');
        }
    };
    const QString semNomeDoMotor = QStringLiteral("IIF(%1 STARTING WITH 'INTEG_' OR %1 STARTING WITH 'RDB$', '*', %1)");
    coletar("rel ", "SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL, 'T', 'V') FROM RDB$RELATIONS "
                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    coletar("col ", "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, "
                    "F.RDB$FIELD_SCALE, COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS RF "
                    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                    "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
    coletar("idx ", QStringLiteral("SELECT I.RDB$RELATION_NAME, %1, COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                                   "COALESCE(I.RDB$INDEX_INACTIVE, 0), CAST(I.RDB$EXPRESSION_SOURCE AS VARCHAR(500)), "
                                   "(SELECT LIST(F, ',') FROM (SELECT TRIM(S.RDB$FIELD_NAME) F FROM RDB$INDEX_SEGMENTS S "
                                   "WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION)) FROM RDB$INDICES I "
                                   "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2, 6")
                        .arg(semNomeDoMotor.arg(QStringLiteral("I.RDB$INDEX_NAME"))));
    coletar("res ", QStringLiteral("SELECT RDB$RELATION_NAME, %1, RDB$CONSTRAINT_TYPE FROM RDB$RELATION_CONSTRAINTS "
                                   "ORDER BY 1, 2, 3")
                        .arg(semNomeDoMotor.arg(QStringLiteral("RDB$CONSTRAINT_NAME"))));
    coletar("gat ", "SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    coletar("prc ", "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    coletar("ger ", "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    coletar("ver ", "SELECT VERSAO_BANCO, ATIVO FROM CONFIG_VERSAO ORDER BY CODIGO");
    QStringList tabelas;
    {
        Query q(c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                   "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
        q.open();
        while (q.next()) tabelas << q.value(0).toString();
    }
    for (const QString& t : tabelas)
        linhas << QStringLiteral("n %1|%2").arg(t).arg(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)).toInt64());
    return linhas;
}

struct Execucao {
    QString saida;
    int ultimaIniciada = 0; // the last version the run announced
    bool morta = false; // killed before it ended
    int codigo = -1;
};

// Starts the child below on `banco`, with the environment variables `extras` and under
// `antes` (a program and its arguments that run the child, as strace does), its output and
// errors merged.
void IniciarFilho(QProcess& p, const QString& banco, const std::vector<std::pair<const char*, QString>>& extras,
                  QStringList antes = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZORV_KILL_FILHO_DB", banco);
    for (const auto& [nome, valor] : extras) env.insert(QString::fromLatin1(nome), valor);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    antes << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=AtualizaBancoMortoFilho.Executa");
    const QString programa = antes.takeFirst();
    p.start(programa, antes);
}

// Runs the child below on `banco`. With `matarNaVersao` > 0, kills it `matarAposMs` after it
// announced that version: aiming at the version itself, not at a moment of a timed run, keeps
// the kills inside versions however loaded the machine is.
Execucao Executar(const QString& banco, int matarNaVersao, int matarAposMs, const QString& retrato = {})
{
    QProcess p;
    if (retrato.isEmpty())
        IniciarFilho(p, banco, {});
    else
        IniciarFilho(p, banco, {{"ZORV_KILL_FILHO_RETRATO", retrato}});
    Execucao e;
    if (!p.waitForStarted(30000)) return e;
    if (matarNaVersao > 0) {
        const QString anuncio = QStringLiteral("VERSAO %1 ").arg(matarNaVersao);
        QElapsedTimer relogio;
        relogio.start();
        while (!e.saida.contains(anuncio) && relogio.elapsed() < 120000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(20);
            e.saida += QString::fromUtf8(p.readAll());
        }
        if (matarAposMs > 0) p.waitForFinished(matarAposMs);
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGKILL);
            e.morta = true;
        }
    }
    p.waitForFinished(300000);
    e.saida += QString::fromUtf8(p.readAll());
    e.codigo = p.exitCode();
    for (const QString& linha : e.saida.split(u'\n'))
        if (linha.startsWith(QLatin1String("VERSAO "))) e.ultimaIniciada = linha.section(u' ', 1, 1).toInt();
    if (e.saida.contains(QLatin1String("\nFIM "))) e.morta = false;
    return e;
}

// The normal start after a kill, in this process: the update as the start-up runs it.
struct Partida {
    ResultadoAtualizacao resultado;
    QStringList retrato;
    bool paginasOrfas = false; // the kill left pages of a table that does not exist
};
Partida PartidaNormal(const QString& banco)
{
    ConnectionParams p;
    p.database = banco;
    Connection c;
    c.open(p);
    TOpcoesAtualizacao o;
    Partida partida;
    partida.paginasOrfas = c.scalar("SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS "
                                    "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)")
                               .toInt()
                           > 0;
    partida.resultado = TAtualizacaoBanco::Executar(c, {}, o);
    if (partida.resultado.Sucesso) partida.retrato = Retrato(c);
    c.close();
    return partida;
}

// Runs the child on `banco` up to version `limite` under `antes` (a program and its arguments
// that run the child, as strace does) and returns its output.
QString RodarFilho(const QString& banco, int limite, const QStringList& antes = {})
{
    QProcess p;
    IniciarFilho(p, banco, {{"ZORV_KILL_FILHO_LIMITE", QString::number(limite)}}, antes);
    p.waitForFinished(300000);
    return QString::fromUtf8(p.readAll());
}

// The seed of the random kills: ZORV_KILL_SEED when set (a run replayed), else a new one.
quint64 SementeDasMortes()
{
    bool ok = false;
    const quint64 dada = qEnvironmentVariable("ZORV_KILL_SEED").trimmed().toULongLong(&ok);
    return ok ? dada : QRandomGenerator::system()->generate64();
}

// Where one kill aims: the version of index `versao` among the timed ones, `permil` thousandths
// of its duration after it was announced. Drawn as parts of a duration, not as milliseconds, so a
// seed aims at the same point of the work on a machine that runs faster or slower.
struct Alvo {
    int versao = 0;
    int permil = 0;
    bool operator==(const Alvo&) const = default;
};
Alvo SortearAlvo(QRandomGenerator& sorteio, int versoes)
{
    Alvo a;
    a.versao = int(sorteio.bounded(versoes));
    a.permil = int(sorteio.bounded(1000));
    return a;
}

QStringList Ler(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

} // namespace

// Child side: the update as the start-up runs it, announcing each version as it starts, then
// "FIM <initial> <final> <success>", and the database's picture when asked.
TEST(AtualizaBancoMortoFilho, Executa)
{
    const QString banco = qEnvironmentVariable("ZORV_KILL_FILHO_DB");
    if (banco.isEmpty()) GTEST_SKIP() << "run by AtualizaBancoMortoTest only";
    ConnectionParams p;
    p.database = banco;
    Connection c;
    c.open(p);
    std::printf("INICIO\n");
    std::fflush(stdout);
    QElapsedTimer relogio;
    relogio.start();
    TOpcoesAtualizacao o;
    o.VersaoLimite = qEnvironmentVariableIntValue("ZORV_KILL_FILHO_LIMITE");
    const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(
        c,
        [&relogio](int v, const QString&) {
            if (v > 0) std::printf("VERSAO %d %lld\n", v, relogio.elapsed());
            std::fflush(stdout);
        },
        o);
    std::printf("FIM %d %d %d %lld\n%s\n", r.VersaoInicial, r.VersaoFinal, r.Sucesso ? 1 : 0, relogio.elapsed(),
                qPrintable(r.Mensagem));
    std::fflush(stdout);
    const QString retrato = qEnvironmentVariable("ZORV_KILL_FILHO_RETRATO");
    if (!retrato.isEmpty()) {
        QFile f(retrato);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Retrato(c).join(u'\n').toUtf8());
    }
    c.close();
}

TEST(AtualizaBancoMortoTest, KilledFirstStartsAlwaysReachTheCurrentVersion)
{
    const int minimo = qEnvironmentVariableIsSet("ZORV_KILL_LOOP_MIN") ? qEnvironmentVariableIntValue("ZORV_KILL_LOOP_MIN") : 40;
    const quint64 semente = SementeDasMortes();
    const std::string replay = QStringLiteral("seed %1 (replay with ZORV_KILL_SEED=%1)").arg(semente).toStdString();
    std::printf("%s\n", replay.c_str());
    std::fflush(stdout);
    QRandomGenerator sorteio(semente);
    const QString pasta = zorv::test::makeTempDir(QStringLiteral("morto"));
    // Writes through the system's cache instead of waiting for the disk at each commit: ten
    // times faster, and the same for a killed process, whose writes the system still holds.
    const QString modelo = pasta + QStringLiteral("/modelo.fdb");
    ASSERT_TRUE(QFile::copy(zorv::test::freshDatabase().database, modelo));
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    ASSERT_FALSE(gfix.isEmpty()) << "gfix is missing (package firebird3.0-utils)";
    ASSERT_EQ(QProcess::execute(gfix, {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                       QStringLiteral("SYSDBA"), modelo}),
              0);

    // The reference: one uninterrupted first start, and how long it takes.
    const QString referencia = pasta + QStringLiteral("/referencia.fdb");
    ASSERT_TRUE(QFile::copy(modelo, referencia));
    const Execucao inteira = Executar(referencia, 0, 0, pasta + QStringLiteral("/referencia.txt"));
    ASSERT_EQ(inteira.codigo, 0) << inteira.saida.toStdString();
    ASSERT_TRUE(inteira.saida.contains(QStringLiteral("FIM 1 %1 1").arg(TAtualizacaoBanco::VersaoPrograma)))
        << inteira.saida.toStdString();
    // Each version and how long it ran: the kills aim inside them.
    struct Janela {
        int versao;
        qint64 de, ate;
    };
    std::vector<Janela> janelas;
    for (const QString& linha : inteira.saida.split(u'\n')) {
        const bool versao = linha.startsWith(QLatin1String("VERSAO ")), fim = linha.startsWith(QLatin1String("FIM "));
        if (!versao && !fim) continue;
        const qint64 momento = linha.section(u' ', versao ? 2 : 4, versao ? 2 : 4).toLongLong();
        if (!janelas.empty()) janelas.back().ate = momento;
        if (versao) janelas.push_back({linha.section(u' ', 1, 1).toInt(), momento, momento});
    }
    ASSERT_GE(int(janelas.size()), 30) << inteira.saida.toStdString();
    const qint64 duracao = janelas.back().ate;
    const QStringList esperado = Ler(pasta + QStringLiteral("/referencia.txt"));
    ASSERT_GT(esperado.size(), 100);

    int mortes = 0, dentroDeVersao = 0, chegaram = 0, comPaginasOrfas = 0;
    QStringList falhas;
    for (int i = 0; dentroDeVersao < minimo && i < 3 * minimo; ++i) {
        const QString banco = pasta + QStringLiteral("/b%1.fdb").arg(i);
        ASSERT_TRUE(QFile::copy(modelo, banco));
        QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
        // A random moment of a random version.
        const Alvo sorteado = SortearAlvo(sorteio, int(janelas.size()));
        const Janela& alvo = janelas[std::size_t(sorteado.versao)];
        const int aposMs = int((alvo.ate - alvo.de) * sorteado.permil / 1000);
        const Execucao morta = Executar(banco, alvo.versao, aposMs);
        if (!morta.morta) continue;
        ++mortes;
        const Partida normal = PartidaNormal(banco);
        // Inside a version: the version the killed run had started was not recorded.
        if (morta.ultimaIniciada > normal.resultado.VersaoInicial) ++dentroDeVersao;
        if (normal.paginasOrfas) ++comPaginasOrfas;
        const bool chegou = normal.resultado.Sucesso && normal.resultado.VersaoFinal == TAtualizacaoBanco::VersaoPrograma;
        const QStringList& obtido = normal.retrato;
        if (chegou && obtido == esperado) {
            ++chegaram;
            QFile::remove(banco);
        } else {
            QString diferenca;
            for (const QString& l : esperado)
                if (!obtido.contains(l)) diferenca += QStringLiteral("\n  falta: ") + l;
            for (const QString& l : obtido)
                if (!esperado.contains(l)) diferenca += QStringLiteral("\n  sobra: ") + l;
            falhas << QStringLiteral("morto após %1 ms na versão %2: %3%4")
                          .arg(aposMs)
                          .arg(morta.ultimaIniciada)
                          .arg(normal.resultado.Mensagem.left(300), diferenca.left(600));
        }
    }
    std::printf("kills: %d, inside a version: %d, left pages of a table that does not exist: %d, reached the "
                "current version with the same objects: %d (uninterrupted update: %lld ms); %s\n",
                mortes, dentroDeVersao, comPaginasOrfas, chegaram, duracao, replay.c_str());
    EXPECT_GE(dentroDeVersao, minimo) << replay;
    EXPECT_EQ(chegaram, mortes) << replay << "\n" << falhas.join(u'\n').toStdString();
}

// The kills' seed: ZORV_KILL_SEED is taken as given, and one seed always draws the same targets.
TEST(AtualizaBancoMortoTest, KillsReplayTheirSeed)
{
    const QByteArray antes = qgetenv("ZORV_KILL_SEED");
    const bool tinha = qEnvironmentVariableIsSet("ZORV_KILL_SEED");
    qputenv("ZORV_KILL_SEED", "18446744073709551557");
    EXPECT_EQ(SementeDasMortes(), 18446744073709551557ULL);
    qunsetenv("ZORV_KILL_SEED");
    EXPECT_NE(SementeDasMortes(), SementeDasMortes()); // a new seed per run
    if (tinha) qputenv("ZORV_KILL_SEED", antes);

    const auto plano = [](quint64 semente) {
        QRandomGenerator sorteio(semente);
        std::vector<Alvo> alvos;
        for (int i = 0; i < 200; ++i) alvos.push_back(SortearAlvo(sorteio, 46));
        return alvos;
    };
    const std::vector<Alvo> a = plano(7);
    EXPECT_EQ(a, plano(7));
    EXPECT_NE(a, plano(8));
    for (const Alvo& x : a) {
        EXPECT_TRUE(x.versao >= 0 && x.versao < 46);
        EXPECT_TRUE(x.permil >= 0 && x.permil < 1000);
    }
}

// Version 27 drops CAD_CST_IBS_CBS. Its commit erases the table's rows of RDB$PAGES and
// releases its pages outside the transaction, and writes them before the commit is done: a
// kill between the two once left the table and its indexes without an index root page, and
// no later start could drop them. Here the update from version 26 is killed before each of
// the writes of version 27 in turn (strace stops the child as it is about to make the n-th
// write to the file), and a normal start must then reach the program's version with the same
// objects as an update that was not killed.
TEST(AtualizaBancoMortoTest, KilledBeforeEachWriteOfTheTableDropStillReachesTheCurrentVersion)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "strace is missing (package strace)";
    // A machine that forbids tracing (a container without ptrace) cannot run this test.
    if (QProcess::execute(strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "strace cannot trace a process on this machine";
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    ASSERT_FALSE(gfix.isEmpty()) << "gfix is missing (package firebird3.0-utils)";
    const QString pasta = zorv::test::makeTempDir(QStringLiteral("morto27"));
    const QString modelo = pasta + QStringLiteral("/v26.fdb");
    ASSERT_TRUE(QFile::copy(zorv::test::freshDatabase().database, modelo));
    QFile::setPermissions(modelo, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(QProcess::execute(gfix, {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                       QStringLiteral("SYSDBA"), modelo}),
              0);
    const QString ate26 = RodarFilho(modelo, 26);
    ASSERT_TRUE(ate26.contains(QLatin1String("FIM 1 26 1"))) << ate26.toStdString();

    const QString referencia = pasta + QStringLiteral("/referencia.fdb");
    ASSERT_TRUE(QFile::copy(modelo, referencia));
    const Partida inteira = PartidaNormal(referencia);
    ASSERT_TRUE(inteira.resultado.Sucesso) << inteira.resultado.Mensagem.toStdString();
    ASSERT_GT(inteira.retrato.size(), 100);

    // The writes to the file, counted in a run that is not killed (the last ones come after the
    // version's commit: those kills find the version done).
    const QString contagem = pasta + QStringLiteral("/contagem.fdb"), registro = pasta + QStringLiteral("/escritas.txt");
    ASSERT_TRUE(QFile::copy(modelo, contagem));
    const QString contada = RodarFilho(contagem, 27,
                                       {strace, QStringLiteral("-f"), QStringLiteral("-o"), registro, QStringLiteral("-e"),
                                        QStringLiteral("trace=pwrite64"), QStringLiteral("-P"), contagem});
    ASSERT_TRUE(contada.contains(QLatin1String("FIM 26 27 1"))) << contada.toStdString();
    const int escritas = int(Ler(registro).filter(QStringLiteral("pwrite64(")).size());
    ASSERT_GT(escritas, 0);

    QStringList falhas;
    int mortas = 0;
    for (int n = 1; n <= escritas; ++n) {
        const QString banco = pasta + QStringLiteral("/n%1.fdb").arg(n);
        ASSERT_TRUE(QFile::copy(modelo, banco));
        const QString saida =
            RodarFilho(banco, 27,
                       {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                        QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
                        QStringLiteral("inject=pwrite64:signal=SIGKILL:when=%1").arg(n), QStringLiteral("-P"), banco});
        if (!saida.contains(QLatin1String("\nFIM "))) ++mortas;
        const Partida normal = PartidaNormal(banco);
        if (normal.resultado.Sucesso && normal.resultado.VersaoFinal == TAtualizacaoBanco::VersaoPrograma
            && normal.retrato == inteira.retrato)
            QFile::remove(banco);
        else
            falhas << QStringLiteral("morto antes da escrita %1: %2").arg(n).arg(normal.resultado.Mensagem.left(300));
    }
    std::printf("writes of version 27: %d, kills: %d, reached the current version with the same objects: %d\n", escritas, mortas,
                escritas - int(falhas.size()));
    EXPECT_GT(mortas, 0);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
}
