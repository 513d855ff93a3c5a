#pragma once
// The login's rules without its window: who may log in, the check of the password, the count of
// wrong passwords with the block at the third, what a good login writes, and the lifting of a
// block by a technician. Works on any connection: the program's, a test's, the command line's.
//
// The checks raise zorv::DatabaseError (their message ready to show) when the database cannot be
// read: a database that is down never looks like an unknown, inactive or blocked user.
#include <QString>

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
    };

    explicit TLoginUsuario(zorv::db::Connection& AConexao) : FConexao(AConexao) {}

    // The user's checks in order (exists, active, not blocked) and the password. A wrong password
    // is counted at once (RegistrarTentativaFalha).
    TResultado Verificar(const QString& AUsuario, const QString& ASenha);

    // One statement raises the count and blocks the user at kTentativasBloqueio, so terminals
    // that count at the same time each count (a clash with another terminal's count is
    // retried). Returns the count after it; ABloqueou says whether the user is blocked now.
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
};
