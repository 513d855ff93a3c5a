// The login's rules without a screen, on fresh databases: the count of wrong passwords from two
// terminals at once, the block and the technician's way out of it.
#include "foundation/TLoginUsuario.h"
#include "DbSupport.h"
#include "foundation/TInfFile.h"
#include "foundation/TSenhaUsuario.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zorv;
using S = TLoginUsuario::TSituacao;

namespace {

class LoginRulesTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(
            QStringLiteral(
                "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, SENHA, ATIVO, BLOQUEADO, TENTATIVAS_LOGIN, FK_EMPRESA) "
                "VALUES (5, 'MARIA', 'MARIA', :S, 'SIM', 'NAO', 0, 1)"),
            {{QStringLiteral("S"), TSenhaUsuario::Gerar(QStringLiteral("SEGREDO"))}});
    }
    db::Value campo(const char* col)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_USUARIO WHERE CODIGO = 5").arg(QLatin1String(col)));
    }
};

} // namespace

// Two terminals type a wrong password at the same moment: the second waits for the first's row
// lock, and its count still lands (a lost count would let a guesser try forever).
TEST_F(LoginRulesTest, WrongPasswordsFromTwoTerminalsAtOnceBothCount)
{
    db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    const qint64 idOutro = test::anexoDe(outro);
    conn.startTransaction();
    EXPECT_EQ(TLoginUsuario(conn).RegistrarTentativaFalha(QStringLiteral("maria")), 1); // row locked, not committed
    int contagemOutro = 0;
    QString erroOutro;
    std::atomic<bool> terminou{false};
    std::thread terminal2([&] {
        try {
            contagemOutro = TLoginUsuario(outro).RegistrarTentativaFalha(QStringLiteral("MARIA"));
        } catch (const std::exception& e) {
            erroOutro = messageOf(e);
        }
        terminou = true;
    });
    const bool esperou = test::esperarBloqueio(monitor, idOutro, [&] { return terminou.load(); });
    conn.commit();
    terminal2.join();
    outro.close();
    EXPECT_TRUE(esperou) << "the second terminal never waited on the first's row";
    EXPECT_TRUE(erroOutro.isEmpty()) << erroOutro.toStdString();
    EXPECT_EQ(contagemOutro, 2);
    EXPECT_EQ(campo("TENTATIVAS_LOGIN").toInt(), 2);
}

// The third wrong password blocks; the right one is then refused without counting; the
// technician's command lifts the block and the next good login clears the count.
TEST_F(LoginRulesTest, BlockAndTheWayBack)
{
    TLoginUsuario login(conn);
    const struct {
        const char* senha;
        S situacao;
        int tentativas;
        bool bloqueou;
    } passos[] = {
        {"x1", S::SenhaIncorreta, 1, false},
        {"x2", S::SenhaIncorreta, 2, false},
        {"x3", S::SenhaIncorreta, 3, true},
        {"SEGREDO", S::Bloqueado, 0, false},
    };
    for (const auto& p : passos) {
        const auto r = login.Verificar(QStringLiteral("Maria"), QString::fromLatin1(p.senha));
        EXPECT_EQ(r.Situacao, p.situacao) << p.senha;
        EXPECT_EQ(r.Tentativas, p.tentativas) << p.senha;
        EXPECT_EQ(r.Bloqueou, p.bloqueou) << p.senha;
    }
    EXPECT_EQ(campo("TENTATIVAS_LOGIN").toInt(), 3);
    EXPECT_EQ(campo("DATA_BLOQUEIO").toDate(), QDate::currentDate());

    // The command reads config.ini as the program does, on the machine that holds the database.
    TDadosBancoDados banco;
    banco.TipoConexao = QStringLiteral("LOCAL");
    banco.BancoDados = params.database;
    TInfFile(DataRoot::configFile()).GravarConfigBancoDados(banco);
    EXPECT_THROW(TLoginUsuario::DesbloquearPelaConfiguracao(QStringLiteral("NINGUEM")), ArgumentError);
    EXPECT_EQ(TLoginUsuario::DesbloquearPelaConfiguracao(QStringLiteral(" maria ")),
              QStringLiteral("Usuário MARIA desbloqueado."));
    EXPECT_EQ(campo("BLOQUEADO").toString(), QStringLiteral("NAO"));
    EXPECT_EQ(campo("TENTATIVAS_LOGIN").toInt(), 0);

    login.Verificar(QStringLiteral("MARIA"), QStringLiteral("x4"));
    const auto ok = login.Verificar(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    ASSERT_EQ(ok.Situacao, S::Valida);
    EXPECT_EQ(ok.UsuarioID, 5);
    login.ConcluirLogin(ok, QStringLiteral("SEGREDO"));
    EXPECT_EQ(campo("TENTATIVAS_LOGIN").toInt(), 0);
    EXPECT_EQ(campo("ONLINE").toString(), QStringLiteral("SIM"));
    EXPECT_EQ(campo("DATA_ULTIMO_ACESSO").toDate(), QDate::currentDate());
}

// User 1 is the last active administrator: wrong passwords do not block him (nobody else could
// administer the system), his count goes on, and from the count that blocks others on, each
// password typed for him waits before it is checked, twice as long after each wrong one, even
// the right one; a good login clears the count. Once Maria is an active administrator too, his
// third wrong password blocks him like anybody.
TEST_F(LoginRulesTest, TheLastActiveAdministratorIsNotBlockedButEachGuessWaits)
{
    const auto admin = [&](const char* col) {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_USUARIO WHERE CODIGO = 1").arg(QLatin1String(col)));
    };
    ASSERT_EQ(admin("USERNAME").toString(), QStringLiteral("ADMIN"));
    std::vector<int> esperas;
    TLoginUsuario login(conn);
    login.DefinirEspera([&](int ms) { esperas.push_back(ms); });
    const struct {
        const char* senha;
        S situacao;
        int tentativas;
        int esperaMs;
    } passos[] = {
        {"x1", S::SenhaIncorreta, 1, 0},    {"x2", S::SenhaIncorreta, 2, 0},    {"x3", S::SenhaIncorreta, 3, 0},
        {"x4", S::SenhaIncorreta, 4, 1000}, {"x5", S::SenhaIncorreta, 5, 2000}, {"ADMIN", S::Valida, 0, 4000},
    };
    for (const auto& p : passos) {
        const auto r = login.Verificar(QStringLiteral("admin"), QString::fromLatin1(p.senha));
        EXPECT_EQ(r.Situacao, p.situacao) << p.senha;
        EXPECT_EQ(r.Tentativas, p.tentativas) << p.senha;
        EXPECT_FALSE(r.Bloqueou) << p.senha;
        EXPECT_EQ(r.EsperaMs, p.esperaMs) << p.senha;
        if (r.Situacao == S::Valida) login.ConcluirLogin(r, QString::fromLatin1(p.senha));
    }
    EXPECT_EQ(esperas, (std::vector<int>{1000, 2000, 4000}));
    EXPECT_EQ(admin("BLOQUEADO").toString(), QStringLiteral("NAO"));
    EXPECT_EQ(admin("TENTATIVAS_LOGIN").toInt(), 0);
    for (const auto& [tentativas, ms] : std::vector<std::pair<int, int>>{{2, 0}, {3, 1000}, {7, 16000}, {8, 30000}, {60, 30000}})
        EXPECT_EQ(TLoginUsuario::EsperaMs(tentativas), ms) << tentativas;

    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET NIVEL = 'ADMIN' WHERE CODIGO = 5"));
    for (int i = 1; i <= TLoginUsuario::kTentativasBloqueio; ++i) {
        const auto r = login.Verificar(QStringLiteral("ADMIN"), QStringLiteral("errada"));
        EXPECT_EQ(r.Bloqueou, i == TLoginUsuario::kTentativasBloqueio) << i;
    }
    EXPECT_EQ(admin("BLOQUEADO").toString(), QStringLiteral("SIM"));
}
