#pragma once
// A real X server for tests that need what a person's keyboard and window system do: Xvfb on a
// display it picks itself (-displayfd), ended with the test. xdotool types on it through the
// server's own keyboard (XTEST), as a person would.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

namespace zorv::test {

class XvfbServer {
public:
    // Starts Xvfb with one screen of `tela` ("1366x768x24"); display() is empty when it could not.
    explicit XvfbServer(const QString& tela = QStringLiteral("1024x768x24"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // The display number alone comes on standard output (-displayfd 1); what Xvfb says on
        // standard error (a socket another server took while both looked for a free number) is
        // not part of it.
        m_servidor.setProcessChannelMode(QProcess::SeparateChannels);
        m_servidor.setStandardErrorFile(QProcess::nullDevice());
        m_servidor.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                tela, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_servidor.waitForStarted(10000)) return;
        QString saida;
        QElapsedTimer espera;
        espera.start();
        while (!saida.contains(u'\n') && espera.elapsed() < 20000 && m_servidor.state() == QProcess::Running) {
            m_servidor.waitForReadyRead(100);
            saida += QString::fromUtf8(m_servidor.readAllStandardOutput());
        }
        const QString numero = saida.section(u'\n', 0, 0).trimmed();
        bool ok = false;
        numero.toUInt(&ok);
        if (ok) m_display = QLatin1Char(':') + numero;
    }

    ~XvfbServer()
    {
        if (m_servidor.state() == QProcess::NotRunning) return;
        m_servidor.terminate();
        if (!m_servidor.waitForFinished(5000)) {
            m_servidor.kill();
            m_servidor.waitForFinished();
        }
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    QString display() const { return m_display; }

    // The environment of a program shown on this server.
    QProcessEnvironment ambiente() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Runs xdotool with `args` on this server; its standard output, trimmed. `ok` says whether it
    // ended with status 0.
    QString xdotool(const QStringList& args, bool* ok = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(ambiente());
        p.start(QStringLiteral("xdotool"), args);
        const bool terminou = p.waitForFinished(20000);
        if (ok) *ok = terminou && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // True once a visible window whose title matches `titulo` (a regular expression) is shown, or
    // false after `ms`.
    bool esperarJanela(const QString& titulo, int ms) const
    {
        return esperar([&] { return janelaVisivel(titulo); }, ms);
    }

    // True once no visible window matches `titulo`, or false after `ms`.
    bool esperarSumir(const QString& titulo, int ms) const
    {
        return esperar([&] { return !janelaVisivel(titulo); }, ms);
    }

    // The titles of the visible windows (as a window manager shows them: _NET_WM_NAME, which
    // xdotool's own search by name does not read).
    QStringList janelas() const
    {
        QStringList titulos;
        const QStringList ids =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QString()})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString titulo = xdotool({QStringLiteral("getwindowname"), id});
            if (!titulo.isEmpty()) titulos << titulo;
        }
        return titulos;
    }

    bool janelaVisivel(const QString& titulo) const
    {
        const QRegularExpression re(titulo);
        for (const QString& t : janelas())
            if (re.match(t).hasMatch()) return true;
        return false;
    }

private:
    // Polls a condition the program's windows show; never a fixed wait.
    static bool esperar(const std::function<bool()>& condicao, int ms)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < ms) {
            if (condicao()) return true;
            QThread::msleep(100);
        }
        return condicao();
    }

    QProcess m_servidor;
    QString m_display;
};

} // namespace zorv::test
