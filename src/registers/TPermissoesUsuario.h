#pragma once
// The rights of one user in one company (PERMISSAO_USUARIO over FORMULARIO), as the user
// register shows and changes them: a tree of categories, windows and the four rights
// Visualizar, Incluir, Editar and Excluir (numbers 1 to 4).
//
// Every change runs in its own posting on the connection (joining the caller's when one is
// started), so nothing else pending on the connection is committed with it. The company is
// the one the rights are granted in; the login loads the rights of the company chosen there.
//
// Each change is made by an operator, the logged-in user. An administrator (user 1, or NIVEL
// "ADMIN") changes anything. Anyone else changes no administrator (the rights here; the row,
// its password, level and "Usuário Ativo" through VerificarGravacaoUsuario and
// VerificarExclusaoUsuario) and grants no right he does not hold himself in that company, as
// he held it before the change (editing himself, he gives himself nothing he lacks): a change
// that would is refused whole with EUsuarioRecusado, which says why.
#include "platform/core/Exceptions.h"

#include <QString>

#include <array>
#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

// A change of a user or of rights refused by the rules; the message is what the user is shown.
class EUsuarioRecusado : public zorv::Exception {
public:
    using zorv::Exception::Exception;
    QString className() const override { return QStringLiteral("EUsuarioRecusado"); }
};

class TPermissoesUsuario {
public:
    struct TFormulario {
        int IDFORMULARIO = 0;
        QString TITULO_FORMULARIO;
        std::array<bool, 4> Direitos{}; // Visualizar, Incluir, Editar, Excluir
    };
    struct TCategoria {
        QString CATEGORIA;
        std::vector<TFormulario> Formularios;
    };

    // AUsuario <= 0: nobody (the tree shows nothing granted; every change is refused).
    // AOperador: who makes the changes (0: nobody, who may grant nothing).
    TPermissoesUsuario(zorv::db::Connection& AConexao, int AUsuario, int AEmpresa, int AOperador);

    int Usuario() const { return FUsuario; }
    int Empresa() const { return FEmpresa; }
    int Operador() const { return FOperador; }

    // User 1, or a user whose NIVEL (trimmed, in upper case) is "ADMIN": holds every right.
    static bool EhAdministrador(zorv::db::Connection& AConexao, int AUsuario);

    // Before a user's row is written (AUsuario 0: a new user) with the level ANivel: an
    // operator who is not an administrator writes no administrator's row (password, level,
    // "Usuário Ativo"...), makes nobody an administrator and changes no level. Throws
    // EUsuarioRecusado.
    static void VerificarGravacaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario, const QString& ANivel);
    // Before a user is deleted: an operator who is not an administrator deletes no
    // administrator. Throws EUsuarioRecusado.
    static void VerificarExclusaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario);

    // "Visualizar", "Incluir", "Editar", "Excluir" for 1 to 4; "" otherwise.
    static QString NomeDireito(int ADireito);

    // The categories by name, their windows by title, each right "SIM" in the user's row.
    std::vector<TCategoria> Arvore() const;

    // The user has a row in force (ATIVA, not ended) for the window in this company.
    bool TemLinha(int AIdFormulario) const;
    // Toggles one right (1 to 4), creating the row with the four rights "NAO" first when there
    // is none. True when the right is now granted.
    bool AlternarDireito(int AIdFormulario, int ADireito);
    // The window's four rights: a new row of four "SIM" / the user's rows of the window deleted.
    void ConcederFormulario(int AIdFormulario);
    void RemoverFormulario(int AIdFormulario);

    // The user has a row for some window of the category in this company.
    bool TemPermissoesCategoria(const QString& ACategoria) const;
    // Rows of four "SIM" for the category's windows that have none / the user's rows of the
    // category's windows deleted (this company only).
    void ConcederCategoria(const QString& ACategoria);
    void RemoverCategoria(const QString& ACategoria);

    // A row of four "SIM" for every active window (STATUS_FORMULARIO "ATIVO") without one.
    void CadastrarPermissoes();
    // The four rights of every row of the user, in every company: "SIM" or "NAO"
    // ("Liberar Tudo", "Bloquear Tudo"). A failure throws the text of TratarErroSQL.
    void DefinirTodas(bool AConceder);

private:
    // A right granted: company, window, right (1 to 4).
    struct TDireito {
        int Empresa, Formulario, Direito;
        auto operator<=>(const TDireito&) const = default;
    };
    void ExigirUsuario() const;
    int IdLinha(int AIdFormulario) const;
    // The rights "SIM" in the rows of AUsuario in force (ATIVA, not ended); with
    // AJanelasAtivas only those of active windows, as the login loads them.
    std::vector<TDireito> Direitos(int AUsuario, bool AJanelasAtivas) const;
    // Runs a change in one posting: refused before it when the edited user is an administrator
    // and the operator is not; refused whole after it when it granted a right in force the
    // operator did not hold, before the change, in that company.
    template <class F>
    void Alterar(F&& AAlteracao);

    zorv::db::Connection& FConexao;
    int FUsuario;
    int FEmpresa;
    int FOperador;
};
