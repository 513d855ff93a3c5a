#pragma once
// The rights of one user in one company (PERMISSAO_USUARIO over FORMULARIO), as the user
// register shows and changes them: a tree of categories, windows and the four rights
// Visualizar, Incluir, Editar and Excluir (numbers 1 to 4).
//
// Every change runs in its own posting on the connection (joining the caller's when one is
// started), so nothing else pending on the connection is committed with it. The company is
// the one the rights are granted in; the login loads the rights of the company chosen there.
#include <QString>

#include <array>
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
    TPermissoesUsuario(zorv::db::Connection& AConexao, int AUsuario, int AEmpresa);

    int Usuario() const { return FUsuario; }
    int Empresa() const { return FEmpresa; }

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
    void ExigirUsuario() const;
    int IdLinha(int AIdFormulario) const;

    zorv::db::Connection& FConexao;
    int FUsuario;
    int FEmpresa;
};
