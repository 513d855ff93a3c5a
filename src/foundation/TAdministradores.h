#pragma once
// The administrators of the system and the rule that always keeps one. An administrator is user
// 1, or a user whose NIVEL (trimmed, ASCII letters in upper case) is "ADMIN": he holds every
// right by his level, and only he makes administrators, changes levels and grants every right.
// An active administrator can log in: ATIVO "SIM" and BLOQUEADO not "SIM".
//
// The last active administrator is never taken away: no posting deletes him, makes him inactive,
// blocks him or takes his level while no other active administrator is left, or nobody could
// ever give a right again. A posting that may take one away first builds a TAdministradores,
// which holds the CAD_USUARIO rows of the users it changes and of every active administrator
// (WITH LOCK, in the order of their codes, the order every locker of these rows follows) to the
// posting's end; it then counts only the rows it holds, so what another terminal does to any
// of them meanwhile is either committed before the count or waits for this posting's end. Two
// administrators who take away each other's level, or their own, at the same moment leave one.
#include "platform/core/Exceptions.h"

#include <QString>

#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

// A change of a user or of rights refused by the rules; the message is what the user is shown,
// and nothing of the change was written.
class EUsuarioRecusado : public zorv::Exception {
public:
    using zorv::Exception::Exception;
    QString className() const override { return QStringLiteral("EUsuarioRecusado"); }
};

class TAdministradores {
public:
    // The level as the session compares it: trimmed of blanks and control characters, ASCII
    // letters in upper case.
    static QString NivelNormal(const QString& ANivel);
    // User 1, or the level "ADMIN" (as NivelNormal gives it).
    static bool EhAdministrador(int ACodigo, const QString& ANivel);

    struct TAdministrador {
        int Codigo = 0;
        QString Nome;
    };

    // Takes, in the order of their codes, the CAD_USUARIO rows of AUsuarios (codes <= 0 are
    // nobody) and, with AComAdministradores, those of every active administrator, for the rest
    // of the transaction on AConexao (retried when another terminal changed one meanwhile).
    TAdministradores(zorv::db::Connection& AConexao, const std::vector<int>& AUsuarios, bool AComAdministradores = true);

    // The active administrators among the rows held, as this transaction reads them now.
    std::vector<TAdministrador> Ativos() const;

    // After a change, in its posting: when it took away one of AAntes (the active
    // administrators before it: deleted, inactive, blocked or without the level) and no row held
    // is an active administrator any more, throws EUsuarioRecusado saying so; the caller's
    // posting then writes nothing.
    void ExigirUmAtivo(const std::vector<TAdministrador>& AAntes) const;

private:
    zorv::db::Connection& FConexao;
    std::vector<int> FTravados;
};
