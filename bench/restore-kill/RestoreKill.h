#pragma once
// The restore over a database killed in a child process: what the benchmark and its test share.
// The child is this benchmark's program run with "--child <backup>", its data root (ZORV_HOME)
// a folder whose config.ini names the database; it opens the database as the program does and
// replaces it with the backup through the restore window ("Substituir banco existente"),
// printing "INICIO <its process id>" as the restore is asked for, "ETAPA <text>" for each text
// of the window's progress label, and "FIM <the window's result>" at its end.
#include "foundation/TInfFile.h"
#include "foundation/TdmConexao.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Services.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>

namespace zorv::bench::restorekill {

// The database's settings in <folder>/config.ini, as the program keeps them.
inline void writeConfig(const QString& folder, const zorv::db::ConnectionParams& p)
{
    TDadosBancoDados d;
    d.BancoDados = p.database;
    d.TipoConexao = p.tipoConexao;
    d.Endereco = p.host;
    d.Porta = p.port;
    const TInfFile ini(folder + QStringLiteral("/config.ini"));
    ini.GravarConfigBancoDados(d);
    if (p.password != TdmConexao::SenhaBanco()) ini.GravarSenhaBanco(p.password);
}

struct ChildRun {
    QString output;
    bool signalled = false; // still running when the signal was sent
    bool ended = false; // ended within the time allowed (on its own or by the signal)
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    qint64 restoreMs = 0; // from "INICIO" to the end
};

// When the child gets a signal: `afterMs` after it asked for the restore, or as soon as it
// shows a step whose text holds `atStep` ("ETAPA <text>" lines: the window's progress label).
struct Signal {
    int sig = 0; // 0: none
    int afterMs = -1;
    QString atStep;
};

// Runs the child `program` in `folder`, sending it `signal` (to the child's process, even under
// `wrapper`: a program and its arguments that run the child, as strace does).
inline ChildRun runChild(const QString& program, const QString& folder, const QString& backup, const Signal& signal = {},
                         QStringList wrapper = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZORV_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    wrapper << program << QStringLiteral("--child") << backup;
    const QString first = wrapper.takeFirst();
    p.start(first, wrapper);
    ChildRun r;
    if (!p.waitForStarted(30000)) return r;
    const auto read = [&](int ms) {
        p.waitForReadyRead(ms);
        r.output += QString::fromUtf8(p.readAll());
    };
    const auto running = [&] { return p.state() == QProcess::Running && !r.output.contains(QLatin1String("\nFIM ")); };
    QElapsedTimer clock;
    clock.start();
    const QRegularExpression inicio(QStringLiteral("INICIO (\\d+)\n"));
    QRegularExpressionMatch started;
    while (!(started = inicio.match(r.output)).hasMatch() && p.state() == QProcess::Running && clock.elapsed() < 120000) read(20);
    QElapsedTimer restore;
    restore.start();
    if (signal.sig && started.hasMatch()) {
        if (signal.afterMs >= 0) {
            while (restore.elapsed() < signal.afterMs && p.state() == QProcess::Running)
                read(int(std::clamp<qint64>(qint64(signal.afterMs) - restore.elapsed(), 1, 10)));
        } else {
            const QRegularExpression step(QStringLiteral("\nETAPA [^\n]*") + QRegularExpression::escape(signal.atStep));
            while (running() && !step.match(r.output).hasMatch() && restore.elapsed() < 600000) read(5);
        }
        if (running()) {
            ::kill(pid_t(started.captured(1).toLongLong()), signal.sig);
            r.signalled = true;
        }
    }
    while (running() && restore.elapsed() < 600000) read(20);
    r.restoreMs = restore.elapsed();
    // (waitForFinished says false for a process that has already ended.)
    r.ended = p.state() == QProcess::NotRunning || p.waitForFinished(30000);
    if (!r.ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    r.output += QString::fromUtf8(p.readAll());
    r.exitCode = p.exitCode();
    r.exitStatus = p.exitStatus();
    return r;
}

// The program's start on the database of <folder>/config.ini: `sql`'s count (the rows the
// database holds), or -1 when it does not open or cannot be read (the reason in `why`).
inline qint64 startAndCount(const QString& folder, const QString& sql, QString& why)
{
    try {
        TdmConexao dm;
        dm.Conectar(TInfFile(folder + QStringLiteral("/config.ini")));
        const qint64 n = dm.DBConexao.scalar(sql).toInt64();
        dm.Desconectar();
        return n;
    } catch (const std::exception& e) {
        why = zorv::messageOf(e);
        return -1;
    }
}

// Files of a restore still beside the database.
inline QStringList leftoversOf(const QString& database)
{
    const auto f = zorv::db::Services::replaceFiles(database);
    QStringList out;
    for (const QString& file : {f.incoming, f.previous, f.marker})
        if (QFileInfo::exists(file)) out << file;
    return out;
}

} // namespace zorv::bench::restorekill
