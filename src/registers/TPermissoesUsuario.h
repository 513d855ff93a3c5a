#pragma once
// The rights of one user in one company (PERMISSAO_USUARIO over FORMULARIO), as the user
// register shows and changes them: a tree of categories, the windows in use and the four rights
// Visualizar, Incluir, Editar and Excluir (numbers 1 to 4). A right is ticked exactly when a
// session of the user in that company would hold it: a row in force ("ATIVA", not ended) says
// "SIM" (several rows add up), or the user is an administrator, who holds every right by his level.
//
// Every change runs in its own posting on the connection (joining the caller's when one is
// started), so nothing else pending on the connection is committed with it. The company is
// the one the rights are granted in; the login loads the rights of the company chosen there.
//
// Who changes whose account. Each change is made by an operator, the logged-in user. An
// administrator (user 1, or NIVEL "ADMIN") changes every account. Anyone else changes his own,
// and another user's row (password, "Usuário Ativo", name...) or rights only when that user
// holds no right he lacks, in any company, and none for longer than he holds it: every right of
// a row in force (ATIVA, not ended) counts, all nine of them, on windows in use or taken out of
// use alike (a window may come back in use, and its rights with it); so he changes no
// administrator either. He makes nobody an administrator, changes no level, and grants nobody,
// himself included, a right he did not hold in that company before the change, nor for longer
// than he held it: a row he writes ends when his right does (DATA_FIM: the latest end among his
// rows in force holding that right there; no end when one of them has none), and a change that
// would still make a right last longer is refused. An administrator's rights are his level's:
// no change of rows gives or takes them, so every change of them is refused. A refused change
// raises EUsuarioRecusado, which says why, and writes nothing.
//
// The system keeps an active administrator: no save or deletion of a user takes away the last
// one (TAdministradores).
//
// The check and the write are one posting, which first takes the CAD_USUARIO rows of the
// operator and of the edited user (WITH LOCK, in the order of their codes; a save or deletion
// also those of the active administrators) and holds them to its end. Every writer of a user's
// row and rights in the program passes here (GravarUsuario, ExcluirUsuario, the changes of
// rights below), so what another terminal gives the edited user, or takes from the operator,
// is either committed before the check reads it or waits for this posting's end.
#include "foundation/TAdministradores.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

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

    // Writes a user's row (AUsuario 0: a new user) with the level ANivel: AGravacao (the
    // register's post) runs in one posting after the rows of both users and of the active
    // administrators are locked and VerificarGravacaoUsuario passed; refused after it when it
    // took away the last active administrator (made him inactive, blocked him or took his
    // level). Throws EUsuarioRecusado, and then nothing is written.
    static void GravarUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario, const QString& ANivel,
                              const std::function<void()>& AGravacao);
    // The checks of GravarUsuario, without its lock: an operator who is not an administrator
    // writes the row of no user who holds a right he lacks (an administrator included), makes
    // nobody an administrator and changes no level. Throws EUsuarioRecusado.
    static void VerificarGravacaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario, const QString& ANivel);
    // Before a user is deleted (his rights go with him): an operator who is not an
    // administrator deletes no user who holds a right he lacks. Throws EUsuarioRecusado.
    static void VerificarExclusaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario);
    // Deletes a user: AExclusao (the register's delete) runs in one posting after the rows of
    // both users and of the active administrators are locked and VerificarExclusaoUsuario
    // passed, so no right granted meanwhile escapes the check; refused when the user is the last
    // active administrator. Throws EUsuarioRecusado, and then nothing is deleted.
    static void ExcluirUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario,
                               const std::function<void()>& AExclusao);

    // "Visualizar", "Incluir", "Editar", "Excluir" for 1 to 4, then "Imprimir", "Exportar",
    // "Aprovar", "Cancelar", "Especial" for the rights 5 to 9 the tree does not show; "" otherwise.
    static QString NomeDireito(int ADireito);

    // The categories by name, their windows in use by title, each right ticked as a session of
    // the user in this company would hold it.
    std::vector<TCategoria> Arvore() const;

    // The session of the user in this company would hold the right (1 to 4) on the window.
    bool Concedido(int AIdFormulario, int ADireito) const;
    // The user has a row in force (ATIVA, not ended) for the window in this company.
    bool TemLinha(int AIdFormulario) const;
    // Grants one right (1 to 4): a row in force of the window says "SIM" (the first one that
    // ends no later than the operator's right, or a new row with the other three rights "NAO"
    // when there is none); or removes it: no row in force of the window says "SIM" for it any
    // more. True when the right is now held.
    bool DefinirDireito(int AIdFormulario, int ADireito, bool AConceder);
    // Removes the right when the user holds it, else grants it. True when it is now held.
    bool AlternarDireito(int AIdFormulario, int ADireito);
    // The window's four rights: new rows saying "SIM" for the four (one per end of the
    // operator's rights) / the user's rows of the window deleted.
    void ConcederFormulario(int AIdFormulario);
    void RemoverFormulario(int AIdFormulario);

    // The user has a row in force for some window in use of the category in this company.
    bool TemPermissoesCategoria(const QString& ACategoria) const;
    // The four rights (rows as ConcederFormulario writes them) on the category's windows in use
    // that have no row in force / the user's rows of the category's windows deleted (this
    // company only).
    void ConcederCategoria(const QString& ACategoria);
    void RemoverCategoria(const QString& ACategoria);

    // The four rights (rows as ConcederFormulario writes them) on every window in use
    // (STATUS_FORMULARIO "ATIVO") without a row in force.
    void CadastrarPermissoes();
    // The four rights of every row of the user, in every company: "SIM" or "NAO"
    // ("Liberar Tudo", "Bloquear Tudo"). A failure throws the text of TratarErroSQL.
    void DefinirTodas(bool AConceder);

private:
    // A right: company, window (its name trimmed and in upper case, as the session keys it),
    // right (1 to 9), and how long it is held: the end of the longest row in force holding it
    // (none: no end); the window's title only names it in messages.
    struct TDireito {
        int Empresa = 0;
        QString Formulario;
        int Direito = 0;
        QString Titulo;
        std::optional<QDate> Fim;
        bool operator<(const TDireito& o) const;
        bool operator==(const TDireito& o) const;
    };
    // Until when the operator of a change may grant: with no end for an administrator, else as
    // long as he holds each right (Possui, read before the change).
    struct TLimites {
        bool Administrador = false;
        std::vector<TDireito> Possui;
    };
    void ExigirUsuario() const;
    // The window is in use (STATUS_FORMULARIO "ATIVO"): its rights count. Throws EUsuarioRecusado.
    void ExigirEmUso(int AIdFormulario) const;
    // The window's name as a right names it (trimmed, in upper case).
    QString NomeFormulario(int AIdFormulario) const;
    // The end a row written by the operator gives the right ADireito on the window in this
    // company: none for an administrator, or when the operator holds it with no end or not at
    // all (the change is then refused).
    std::optional<QDate> Fim(const TLimites& ALimites, const QString& AFormulario, int ADireito) const;
    // New rows of the window saying "SIM" for ADireitos (1 to 4) and "NAO" for the others, one
    // per end: each right ends when the operator's does.
    void InserirLinhas(const TLimites& ALimites, int AIdFormulario, const std::vector<int>& ADireitos);
    // The windows in use (of ACategoria, when given) where the user has no row in force in this
    // company, by their number.
    std::vector<int> FormulariosSemLinha(const std::optional<QString>& ACategoria) const;
    // The rights "SIM" in the rows of AUsuario in force (ATIVA, not ended), on every window,
    // each with the end of the longest row holding it.
    static std::vector<TDireito> Direitos(zorv::db::Connection& AConexao, int AUsuario);
    // Refused when AUsuario is not AOperador and holds, in some company, a right AOperador
    // lacks or holds for a shorter time.
    static void VerificarSuperior(zorv::db::Connection& AConexao, int AOperador, int AUsuario);
    // Takes the CAD_USUARIO rows of both users WITH LOCK, in the order of their codes, for the
    // rest of the transaction (retried when another terminal changed one meanwhile).
    static void TravarUsuarios(zorv::db::Connection& AConexao, int AOperador, int AUsuario);
    // Runs a change of rights in one posting, under the lock of both users: refused before it
    // when the edited user is an administrator, or holds a right the operator lacks; refused
    // whole after it when it made a right in force held, or held longer, beyond what the
    // operator held, before the change, in that company. AAlteracao(const TLimites&) writes.
    template <class F>
    void Alterar(F&& AAlteracao);

    zorv::db::Connection& FConexao;
    int FUsuario;
    int FEmpresa;
    int FOperador;
};
