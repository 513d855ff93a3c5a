/*
 * Decides a login against CAD_USUARIO and records its outcome. Verificar stops at the first check
 * that fails and, on a wrong password, counts it through RegistrarTentativaFalha in the same call;
 * after a valid result the caller passes that result to ConcluirLogin. The checks run inside
 * verificando, which puts context on errors, and the updates inside comRepeticao, which may run
 * its body several times. Login names match without regard to case and may cover several rows,
 * which are counted and unblocked together.
 */
#include "TLoginUsuario.h"

#include "TAdministradores.h"
#include "TInfFile.h"
#include "TSenhaUsuario.h"
#include "TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QThread>

#include <algorithm>

using zorv::db::Query;

namespace {

const QString kUsuario = QStringLiteral("USERNAME");

// Runs a check; a failure to read becomes a message with its context.
template <class F>
auto verificando(const char* contexto, F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        // Any standard exception leaves as DatabaseError, so callers need to catch just that one
        // type from a check. The prefix holds accented letters, hence fromUtf8.
        throw zorv::DatabaseError(QString::fromUtf8(contexto) + zorv::messageOf(e));
    }
}

// A posting retried when another terminal changed the same row first.
template <class F>
void comRepeticao(zorv::db::Connection& c, F&& f)
{
    // Every kind of lock conflict, a lock time-out and a deadlock too: the whole posting runs again.
    zorv::db::retryWhile([](const zorv::db::Error& e) { return e.isLockConflict(); },
                         [&] {
                             // Each attempt opens its own transaction, and the commit is reached
                             // only when f returns normally. Since f can run more than once, it
                             // must start its working data afresh and assign results rather than
                             // add to them.
                             zorv::db::TransactionGuard t(c);
                             f();
                             t.commit();
                         });
}

} // namespace

// The connection is held by reference and must outlive this object. The default wait blocks the
// calling thread.
TLoginUsuario::TLoginUsuario(zorv::db::Connection& AConexao)
    : FConexao(AConexao), FEsperar([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{}

int TLoginUsuario::EsperaMs(int ATentativas)
{
    if (ATentativas < kTentativasBloqueio) return 0;
    // Counts 3, 4 and 7 give 1000, 2000 and 16000 ms; count 8 gives 32000, cut to 30000. Limiting
    // the doublings to 5 keeps the shift from overflowing however high the count grows.
    const int dobras = std::min(ATentativas - kTentativasBloqueio, 5);
    return std::min(1000 << dobras, 30000);
}

TLoginUsuario::TResultado TLoginUsuario::Verificar(const QString& AUsuario, const QString& ASenha)
{
    TResultado r;
    const zorv::db::Params usuario{{kUsuario, AUsuario}};
    const bool existe = verificando("Erro ao verificar usuário: ", [&] {
        return FConexao
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE UPPER(USERNAME) = UPPER(:USERNAME)"), usuario)
                   .toInt()
               > 0;
    });
    // The result starts as NaoEncontrado, so it goes back unchanged.
    if (!existe) return r;
    const bool ativo = verificando("Erro ao verificar status do usuário: ", [&] {
        Query q(FConexao, QStringLiteral("SELECT ATIVO FROM CAD_USUARIO WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(kUsuario, AUsuario).exec();
        // Anything but SIM is inactive, including NULL or a row deleted since the previous query.
        return q.hasRow() && q.value(0).toString() == u"SIM";
    });
    if (!ativo) {
        r.Situacao = TSituacao::Inativo;
        return r;
    }
    int tentativas = 0;
    const bool bloqueado = verificando("Erro ao verificar bloqueio: ", [&] {
        Query q(FConexao, QStringLiteral("SELECT BLOQUEADO, COALESCE(TENTATIVAS_LOGIN, 0) FROM CAD_USUARIO "
                                         "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(kUsuario, AUsuario).exec();
        if (q.hasRow()) tentativas = q.value(1).toInt();
        // A row that vanished between the queries counts as blocked, so the password check is not
        // reached. The count read just above is the one before this attempt and sets the wait.
        return !q.hasRow() || q.value(0).toString() == u"SIM";
    });
    if (bloqueado) {
        r.Situacao = TSituacao::Bloqueado;
        return r;
    }
    // Not blocked at a count that blocks: the last active administrator. The wait comes before
    // the check, so no answer, right or wrong, comes sooner.
    r.EsperaMs = EsperaMs(tentativas);
    // With an empty wait function nothing pauses, but EsperaMs still reports the computed time.
    if (r.EsperaMs > 0 && FEsperar) FEsperar(r.EsperaMs);
    const bool confere = verificando("Erro ao validar senha: ", [&] {
        // Every row of that login name is tried (names made before they had to be unique).
        Query q(FConexao, QStringLiteral("SELECT CODIGO, NOME, SENHA FROM CAD_USUARIO WHERE UPPER(USERNAME) = UPPER(:USERNAME) "
                                         "ORDER BY CODIGO"));
        q.bind(kUsuario, AUsuario).open();
        while (q.next()) {
            const QString armazenada = q.value(QStringLiteral("SENHA")).toString();
            if (TSenhaUsuario::Confere(ASenha, armazenada)) {
                // The first row whose password matches fixes the user; ConcluirLogin later updates
                // that row alone, even when others share the name.
                r.UsuarioID = q.value(QStringLiteral("CODIGO")).toInt();
                r.Nome = q.value(QStringLiteral("NOME")).toString();
                r.SenhaArmazenada = armazenada;
                return true;
            }
        }
        return false;
    });
    if (confere) {
        r.Situacao = TSituacao::Valida;
        return r;
    }
    r.Situacao = TSituacao::SenhaIncorreta;
    r.Tentativas = verificando("Erro ao registrar tentativa: ", [&] { return RegistrarTentativaFalha(AUsuario, &r.Bloqueou); });
    return r;
}

int TLoginUsuario::RegistrarTentativaFalha(const QString& AUsuario, bool* ABloqueou)
{
    int tentativas = 0;
    bool bloqueado = false;
    comRepeticao(FConexao, [&] {
        // Both are declared inside the retried body, so a second run does not see codes gathered
        // by the first.
        std::vector<int> codigos;
        bool administrador = false;
        {
            Query q(FConexao, QStringLiteral("SELECT CODIGO, NIVEL, ATIVO, BLOQUEADO FROM CAD_USUARIO "
                                             "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
            q.bind(kUsuario, AUsuario).open();
            while (q.next()) {
                codigos.push_back(q.value(0).toInt());
                // A blocked or inactive administrator does not count here: he cannot be the last
                // active one, so his failure needs no hold on the others' rows.
                if (q.value(2).toString() == u"SIM" && q.value(3).toString() != u"SIM"
                    && TAdministradores::EhAdministrador(q.value(0).toInt(), q.value(1).toString()))
                    administrador = true;
            }
        }
        // The user's row, and for an active administrator those of all of them: whether another
        // one stays active is counted on rows nobody else changes before this posting ends.
        const TAdministradores administradores(FConexao, codigos, administrador);
        bool outroAtivo = false;
        std::vector<int> ativos;
        // Splits the active administrators into those with this login name and the rest. If the
        // name is code 4 and the list holds 4 and 9, another stays active and 4 may be blocked; if
        // it holds only 4, he is spared.
        for (const auto& a : administradores.Ativos()) {
            if (std::find(codigos.begin(), codigos.end(), a.Codigo) == codigos.end())
                outroAtivo = true;
            else
                ativos.push_back(a.Codigo);
        }
        for (int codigo : codigos) {
            // When two active administrators share the login name and no other exists, both are
            // spared.
            const bool ultimo = !outroAtivo && std::find(ativos.begin(), ativos.end(), codigo) != ativos.end();
            // With the limit at 3, an old count of 2 becomes 3, sets SIM and dates the block
            // today; a NULL count becomes 1 and leaves the block as it was. A user already blocked
            // keeps the original date.
            const zorv::db::Params p{{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("LIMITE"), kTentativasBloqueio}};
            if (ultimo) {
                FConexao.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = COALESCE(TENTATIVAS_LOGIN, 0) + 1 "
                                                "WHERE CODIGO = :CODIGO"),
                                 {p[0]});
                continue;
            }
            // The SET expressions all read the row as it was: the new count and the block come
            // from the same old count, in one statement.
            FConexao.execute(
                QStringLiteral(
                    "UPDATE CAD_USUARIO SET "
                    "  TENTATIVAS_LOGIN = COALESCE(TENTATIVAS_LOGIN, 0) + 1, "
                    "  BLOQUEADO = IIF(COALESCE(TENTATIVAS_LOGIN, 0) + 1 >= :LIMITE, 'SIM', BLOQUEADO), "
                    "  DATA_BLOQUEIO = IIF(COALESCE(TENTATIVAS_LOGIN, 0) + 1 >= :LIMITE AND BLOQUEADO IS DISTINCT FROM 'SIM', "
                    "                      CURRENT_DATE, DATA_BLOQUEIO) "
                    "WHERE CODIGO = :CODIGO"),
                p);
        }
        // Read in the same transaction, so it includes the updates above. SIM sorts after NAO, so
        // one blocked row is enough to report a block; with no matching row the aggregates are
        // NULL, giving 0 and false.
        Query q(FConexao, QStringLiteral("SELECT MAX(COALESCE(TENTATIVAS_LOGIN, 0)), MAX(BLOQUEADO) FROM CAD_USUARIO "
                                         "WHERE UPPER(USERNAME) = UPPER(:USERNAME)"));
        q.bind(kUsuario, AUsuario).exec();
        tentativas = q.value(0).toInt();
        bloqueado = q.value(1).toString() == u"SIM";
    });
    if (ABloqueou) *ABloqueou = bloqueado;
    return tentativas;
}

void TLoginUsuario::ConcluirLogin(const TResultado& AResultado, const QString& ASenha)
{
    // AResultado must be a valid one from Verificar, and ASenha the password that it accepted,
    // since that text is what gets hashed and stored. The hash is made before the transaction, so
    // retries reuse it and no row is held meanwhile.
    const bool atualizarSenha = TSenhaUsuario::PrecisaAtualizar(AResultado.SenhaArmazenada);
    const QString novaSenha = atualizarSenha ? TSenhaUsuario::Gerar(ASenha) : QString();
    comRepeticao(FConexao, [&] {
        FConexao.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 0, DATA_ULTIMO_ACESSO = CURRENT_DATE, "
                                        "ONLINE = 'SIM' WHERE CODIGO = :CODIGO"),
                         {{QStringLiteral("CODIGO"), AResultado.UsuarioID}});
        if (atualizarSenha)
            FConexao.execute(QStringLiteral("UPDATE CAD_USUARIO SET SENHA = :SENHA WHERE CODIGO = :CODIGO"),
                             {{QStringLiteral("SENHA"), novaSenha}, {QStringLiteral("CODIGO"), AResultado.UsuarioID}});
    });
}

int TLoginUsuario::Desbloquear(const QString& AUsuario)
{
    int alterados = 0;
    comRepeticao(FConexao, [&] {
        // Assigned, not added, so a retry does not count rows twice. Users who were not blocked
        // are counted too, which makes 0 mean that the name does not exist.
        alterados = int(FConexao.execute(QStringLiteral("UPDATE CAD_USUARIO SET BLOQUEADO = 'NAO', TENTATIVAS_LOGIN = 0, "
                                                        "DATA_BLOQUEIO = NULL WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                                         {{kUsuario, AUsuario}}));
    });
    return alterados;
}

QString TLoginUsuario::DesbloquearPelaConfiguracao(const QString& AUsuario)
{
    const QString nome = AUsuario.trimmed();
    if (nome.isEmpty()) throw zorv::ArgumentError(QStringLiteral("Informe o nome do usuário a desbloquear."));
    // Uses a connection of its own, because this path runs without the program's login.
    zorv::db::Connection c;
    c.open(TdmConexao::ParametrosConexao(TInfFile(zorv::DataRoot::configFile())));
    const int alterados = TLoginUsuario(c).Desbloquear(nome);
    c.close();
    // No row changed is raised as an error, so a mistyped name is not reported as unblocked.
    if (alterados == 0) throw zorv::ArgumentError(QStringLiteral("Usuário não encontrado: %1").arg(nome));
    return QStringLiteral("Usuário %1 desbloqueado.").arg(nome.toUpper());
}
