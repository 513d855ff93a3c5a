// The program under a real X server, typed at with the X server's own keyboard as a person
// would (xdotool through XTEST): a new database, the first company registered with the keys
// alone, then the login with the main keyboard's Return, which moves from the user to the
// password and logs in. Offscreen tests send their keys to the widgets directly and cannot
// see what the window system does with a key on its way.
#include "DbSupport.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "platform/db/Connection.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>

using namespace zorv;

namespace {

// The program's windows by their titles (regular expressions for xdotool).
const QString kConfirmacao = QStringLiteral("^Confirmação");
const QString kEmpresaNova = QStringLiteral("^Cadastro Empresa Nova");
const QString kLogin = QStringLiteral("^Zorv - Sistema para controle");

struct Caso {
    const char* nome;
    const char* tela;
    bool gerenciadorJanelas;
    // The key that moves from the user to the password: Return, or Tab as most people press.
    const char* paraSenha;
};

class TecladoXTest : public ::testing::TestWithParam<Caso> {};

TEST_P(TecladoXTest, FirstCompanyAndLoginWithTheMainReturnKey)
{
    for (const char* programa : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty()) {
            if (test::inCI()) FAIL() << programa << " is missing (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << programa << " is missing";
        }
    }
    const Caso caso = GetParam();
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (caso.gerenciadorJanelas && openbox.isEmpty()) {
        if (test::inCI()) FAIL() << "openbox is missing (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << "openbox is missing";
    }

    // A new database at the program's version, without a company: the start asks for one.
    const db::ConnectionParams modelo = test::freshDatabase();
    {
        db::Connection c;
        c.open(modelo);
        TOpcoesAtualizacao o;
        ASSERT_TRUE(TAtualizacaoBanco::Executar(c, {}, o).Sucesso);
    }
    const QString raiz = test::makeTempDir(QStringLiteral("teclado"));
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/DB")));
    const QString banco = raiz + QStringLiteral("/DB/Zorv.FDB");
    ASSERT_TRUE(QFile::copy(modelo.database, banco));

    test::XvfbServer x(QString::fromLatin1(caso.tela));
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcess gerenciador;
    if (caso.gerenciadorJanelas) {
        gerenciador.setProcessEnvironment(x.ambiente());
        gerenciador.start(openbox, {});
        ASSERT_TRUE(gerenciador.waitForStarted(10000));
    }

    QProcess programa;
    programa.setProcessEnvironment(test::programEnvironment(raiz, x.ambiente()));
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(ZORV_PROGRAM), {});
    ASSERT_TRUE(programa.waitForStarted(10000));
    // Ends the program and the window manager whatever way the test leaves.
    const auto encerrar = qScopeGuard([&] {
        for (QProcess* p : {&programa, &gerenciador}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished();
        }
    });
    const auto saida = [&] {
        return (QStringLiteral("windows shown: ") + x.janelas().join(QStringLiteral(" | ")) + u'\n'
                + QString::fromUtf8(programa.readAll()))
            .toStdString();
    };
    const auto tecla = [&](const QStringList& teclas) {
        x.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + teclas);
    };
    const auto digitar = [&](const QString& texto) {
        x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), texto});
    };

    // "Nenhuma empresa cadastrada. Deseja cadastrar agora?": Return answers its default, yes.
    ASSERT_TRUE(x.esperarJanela(kConfirmacao, 90000)) << saida();
    tecla({QStringLiteral("Return")});
    ASSERT_TRUE(x.esperarJanela(kEmpresaNova, 30000)) << saida();

    // The first company with the keys alone: the legal name has the focus; Tab goes through the
    // trade name to the CNPJ, then twelve boxes to the city's IBGE code, the logo's button and
    // the first tax regime, which Space chooses; Alt+G is "Gravar e Sair".
    digitar(QStringLiteral("LOJA DO TECLADO"));
    tecla({QStringLiteral("Tab"), QStringLiteral("Tab")});
    digitar(QStringLiteral("11222333000181"));
    QStringList tabs;
    for (int i = 0; i < 12; ++i) tabs << QStringLiteral("Tab");
    tecla(tabs);
    tecla({QStringLiteral("ctrl+a")});
    digitar(QStringLiteral("3550308"));
    tecla({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("alt+g")});
    ASSERT_TRUE(x.esperarSumir(kEmpresaNova, 30000)) << saida();

    // The login: the user, Return or Tab to the password, the password, the main keyboard's
    // Return to log in.
    ASSERT_TRUE(x.esperarJanela(kLogin, 60000)) << saida();
    digitar(QStringLiteral("ADMIN"));
    tecla({QString::fromLatin1(caso.paraSenha)});
    digitar(QStringLiteral("ADMIN"));
    tecla({QStringLiteral("Return")});
    const bool entrou = x.esperarSumir(kLogin, 40000);
    const bool rodando = programa.state() == QProcess::Running;

    if (rodando) ::kill(pid_t(programa.processId()), SIGTERM);
    if (!programa.waitForFinished(10000)) {
        programa.kill();
        programa.waitForFinished();
    }
    const std::string texto = saida();
    ASSERT_TRUE(entrou) << "the login was still shown 40 s after Return\n" << texto;
    ASSERT_TRUE(rodando) << "the program ended instead of reaching the main window\n" << texto;
    EXPECT_EQ(programa.exitCode(), 0) << texto;

    // The company as typed, and the super user's session opened on it and closed at the end.
    db::ConnectionParams p;
    p.database = banco;
    db::Connection c;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from CONFIG_EMPRESAS where RAZAO_SOCIAL = 'LOJA DO TECLADO' "
                                      "and CNPJ = '11.222.333/0001-81' and END_IDCIDADE = 3550308"))
                  .toInt(),
              1);
    EXPECT_EQ(c.scalar(QStringLiteral("select ONLINE from CAD_USUARIO where CODIGO = 1")).toString(), QStringLiteral("NAO"));
    c.close();
    const QString logs = test::readLogs(raiz + QStringLiteral("/Logs"));
    EXPECT_TRUE(logs.contains(QStringLiteral("SUPER_ADMIN_LOGIN"))) << logs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Telas, TecladoXTest,
                         ::testing::Values(Caso{"SemGerenciador1024", "1024x768x24", false, "Return"},
                                           Caso{"Openbox1366", "1366x768x24", true, "Tab"}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
