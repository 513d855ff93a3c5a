#pragma once
// The program's user session logged in as the administrator (user 1), for the tests of windows
// that have no login of their own: every window checks the operator's rights before it shows.
// The session reads its user from a fresh copy of the template database of its own, so the
// test's database (restored, replaced, or without users) does not matter.
#include "DbSupport.h"
#include "foundation/TSessaoUsuario.h"
#include "platform/db/Connection.h"

#include <stdexcept>

namespace zorv::test {

class SessaoAdministrador {
public:
    SessaoAdministrador()
    {
        FConexao.open(freshDatabase());
        CriarSessaoUsuario();
        delete SessaoUsuario;
        SessaoUsuario = new TSessaoUsuario(&FConexao);
        if (!SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")))
            throw std::runtime_error("the administrator's login failed");
    }
    ~SessaoAdministrador() { LiberarSessaoUsuario(); }
    SessaoAdministrador(const SessaoAdministrador&) = delete;
    SessaoAdministrador& operator=(const SessaoAdministrador&) = delete;

private:
    db::Connection FConexao;
};

} // namespace zorv::test
