#pragma once
// The login's rules without its window: who may log in, the check of the password, the count of
// wrong passwords with the block at the third, what a good login writes, and the lifting of a
// block by a technician. Works on any connection: the program's, a test's, the command line's.
//
// The last active administrator is never blocked (TAdministradores): with him the system would
// have nobody left to administer it until a technician came. His wrong passwords still count,
// and from the count that blocks others on, every password typed for him waits before it is
// checked, longer after each wrong one (EsperaMs), so guessing it stays as slow as the block
// made it, and the wait is taken whether the guess is right or wrong.
//
// The checks raise zorv::DatabaseError (their message ready to show) when the database cannot be
// read: a database that is down never looks like an unknown, inactive or blocked user.
#include <QString>

#include <functional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TLoginUsuario {
public:
    // The wrong password that reaches this count blocks the user.
    static constexpr int kTentativasBloqueio = 3;

    enum class TSituacao { Valida, NaoEncontrado, Inativo, Bloqueado, SenhaIncorreta };

    struct TResultado {
        TSituacao Situacao = TSituacao::NaoEncontrado;
        int UsuarioID = 0; // a valid login: the user's row
        QString Nome;
        QString SenhaArmazenada; // the stored text the password matched
        int Tentativas = 0; // a wrong password: the count after it
        bool Bloqueou = false; // a wrong password: the user is blocked now
        int EsperaMs = 0; // the wait taken before the password was checked
    };

    explicit TLoginUsuario(zorv::db::Connection& AConexao);

    // The wait before checking a password of a user who is not blocked although his count of
    // wrong passwords reached kTentativasBloqueio (the last active administrator): 1 s at that
    // count, doubled by each wrong password after it, at most 30 s; 0 below it.
    static int EsperaMs(int ATentativas);
    // How the wait is taken (by default the thread sleeps): the window keeps itself painted, a
    // test counts it.
    void DefinirEspera(std::function<void(int AMs)> AEsperar) { FEsperar = std::move(AEsperar); }

    // The user's checks in order (exists, active, not blocked), the wait (EsperaMs) and the
    // password. A wrong password is counted at once (RegistrarTentativaFalha).
    TResultado Verificar(const QString& AUsuario, const QString& ASenha);

    // Raises the count and blocks the user at kTentativasBloqueio, in one posting on the user's
    // locked row, so terminals that count at the same time each count (a clash with another
    // terminal's count is retried). The last active administrator is counted and not blocked:
    // the rows of the active administrators are held while they are counted, so two of them
    // failing at once leave one unblocked. Returns the count after it; ABloqueou says whether the
    // user is blocked now.
    int RegistrarTentativaFalha(const QString& AUsuario, bool* ABloqueou = nullptr);

    // What a good login writes, in one transaction: the count back to zero, the last access and
    // the on-line mark, and a password stored by an earlier version replaced by its hash.
    void ConcluirLogin(const TResultado& AResultado, const QString& ASenha);

    // Lifts the block of every user of that login name: not blocked, count zero. Returns the
    // number of users changed (0: no such user).
    int Desbloquear(const QString& AUsuario);

    // "zorv --desbloquear-usuario NOME", run by a technician on the machine that holds the
    // database: lifts the block through the database config.ini names, without the login.
    // Returns the text to print; raises when the database cannot be opened or no user has
    // that name.
    static QString DesbloquearPelaConfiguracao(const QString& AUsuario);

private:
    zorv::db::Connection& FConexao;
    std::function<void(int)> FEsperar;
};
