#pragma once
// A posting killed (SIGKILL) between its writes and its commit: this test program started again
// with one test (the child), which prints "ESCRITO" where its posting is about to commit and then
// waits; the parent kills it there.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>

namespace zorv::test {

// Runs the test aFiltro ("Suite.Test") of this program with the environment plus aVariaveis,
// kills it once it printed "ESCRITO", and returns all it printed; empty when it never got there
// (it ended, failed to start or took a minute).
inline QString matarFilhoAoEscrever(const QString& aFiltro, const QList<std::pair<QString, QString>>& aVariaveis)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [nome, valor] : aVariaveis) env.insert(nome, valor);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + aFiltro});
    if (!filho.waitForStarted(30000)) return {};
    QString saida;
    QElapsedTimer relogio;
    relogio.start();
    while (!saida.contains(QLatin1String("ESCRITO")) && filho.state() == QProcess::Running && relogio.elapsed() < 60000) {
        filho.waitForReadyRead(50);
        saida += QString::fromUtf8(filho.readAll());
    }
    if (!saida.contains(QLatin1String("ESCRITO"))) {
        filho.kill();
        filho.waitForFinished(30000);
        return {};
    }
    ::kill(pid_t(filho.processId()), SIGKILL);
    filho.waitForFinished(30000);
    return saida + QString::fromUtf8(filho.readAll());
}

} // namespace zorv::test
