#pragma once
// The logged-in user of the running program: identity, level, the user's own company, and the
// user's rights per window (PERMISSAO_USUARIO joined with FORMULARIO).
//
// A right is the key "<FORM NAME>|PODE_<KIND>": the form name trimmed and in upper case, the
// kind one of PODE_VISUALIZAR, PODE_INCLUIR, PODE_ALTERAR (column PERMISSAO_EDITAR),
// PODE_EXCLUIR, PODE_IMPRIMIR, PODE_EXPORTAR, PODE_APROVAR, PODE_CANCELAR, PODE_ESPECIAL. Only a
// column holding exactly "SIM" grants. User 1 and any user whose NIVEL is ADMIN hold every
// right without rows.
//
// The program's instance is SessaoUsuario (CriarSessaoUsuario at start-up); an instance built
// with a connection works on that connection instead of dmConexao->DBConexao.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <set>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TSessaoUsuario {
public:
    explicit TSessaoUsuario(zorv::db::Connection* AConexao = nullptr);
    ~TSessaoUsuario();
    TSessaoUsuario(const TSessaoUsuario&) = delete;
    TSessaoUsuario& operator=(const TSessaoUsuario&) = delete;

    // Starts the session of a user the login has already authenticated: reads NIVEL and
    // FK_EMPRESA of the active CAD_USUARIO row, loads the rights (unless super user), writes the
    // security line of an administrator and marks the user online.
    //
    // AEmpresaPermissoes: the company whose rights apply, the one chosen at login; 0 means the
    // user's own company (FK_EMPRESA). The user register writes rights for the company its
    // operator works in, so the login passes the company chosen.
    //
    // Returns true when the user is logged in with level, company and rights. When the row is
    // missing or inactive, or reading it or the rights fails (the error is logged and shown),
    // the session is back to nobody logged in and the result is false: the login must refuse.
    bool IniciarSessao(int AUsuarioID, const QString& ANome, const QString& ALogin, int AEmpresaPermissoes = 0);

    // Nobody logged in, everything cleared. The user who was logged in is marked offline.
    void EncerrarSessao();

    // (Re)loads the rights. A super user is only marked loaded. A failure is logged and shown;
    // the rights then stay empty and not loaded (the next TemPermissao tries again), and the
    // result is false.
    bool CarregarPermissoes();

    // The right ATipoPermissao ("PODE_INCLUIR"...) on the form ACodigoFormulario; both compared
    // without regard to case, the form code not trimmed. False when nobody is logged in.
    bool TemPermissao(const QString& ACodigoFormulario, const QString& ATipoPermissao);

    bool PodeVisualizarForm(const QString& ACodigoFormulario);
    bool PodeIncluirForm(const QString& ACodigoFormulario);
    bool PodeAlterarForm(const QString& ACodigoFormulario);
    bool PodeExcluirForm(const QString& ACodigoFormulario);
    bool PodeImprimirForm(const QString& ACodigoFormulario);
    bool PodeExportarForm(const QString& ACodigoFormulario);
    bool PodeAprovarForm(const QString& ACodigoFormulario);
    bool PodeCancelarForm(const QString& ACodigoFormulario);
    bool PodeAcessarFormulario(const QString& ACodigoFormulario) { return PodeVisualizarForm(ACodigoFormulario); }

    // Independent of the form.
    bool PodeVisualizar() const { return EstaLogado(); }
    bool PodeImprimir() const { return EstaLogado(); }
    bool PodeIncluir() const { return EhAdministrador(); }
    bool PodeAlterar() const { return EhAdministrador(); }
    bool PodeExcluir() const { return EhAdministrador(); }

    // DATA_ULTIMO_ACESSO today and ONLINE "SIM"; a failure is only logged.
    void AtualizarUltimoAcesso();

    bool EstaLogado() const { return FUsuarioID > 0; }
    bool SuperUsuario() const { return FUsuarioID == 1 || FNivelUsuario == u"ADMIN"; }
    bool EhAdministrador() const { return EstaLogado() && SuperUsuario(); }

    // A few lines for people: user, level, company, login time, number of rights.
    QString ObterResumoSessao() const;

    int UsuarioID() const { return FUsuarioID; }
    const QString& NomeUsuario() const { return FNomeUsuario; }
    const QString& LoginUsuario() const { return FLoginUsuario; }
    const QDateTime& DataLogin() const { return FDataLogin; }
    const QString& NivelUsuario() const { return FNivelUsuario; }
    // CAD_USUARIO.FK_EMPRESA of the user.
    int EmpresaID() const { return FEmpresaID; }
    // The company whose rights are loaded.
    int EmpresaPermissoes() const { return FEmpresaPermissoes; }
    bool PermissoesCarregadas() const { return FPermissoesCarregadas; }
    const QDateTime& DataCarregamento() const { return FDataCarregamento; }
    // The granted keys, in order.
    QStringList Permissoes() const;

private:
    zorv::db::Connection& Conexao() const;
    void LimparPermissoes();
    void MarcarCarregadas();
    void Limpar();

    zorv::db::Connection* FConexao;
    int FUsuarioID = 0;
    QString FNomeUsuario;
    QString FLoginUsuario;
    QDateTime FDataLogin;
    QString FNivelUsuario;
    int FEmpresaID = 0;
    int FEmpresaPermissoes = 0;
    std::set<QString> FPermissoes; // keys in upper case
    bool FPermissoesCarregadas = false;
    QDateTime FDataCarregamento;
};

// The program's user session; null before CriarSessaoUsuario and after LiberarSessaoUsuario.
extern TSessaoUsuario* SessaoUsuario;

// Creates the program's user session (the message service reads its user name).
void CriarSessaoUsuario();
// Frees it (at exit).
void LiberarSessaoUsuario();

// How the sessions (user and company) report a failure to load, besides logging it and
// returning false: the error and what was being done. The program installs its error box
// (TTratamentoErros::InstalarNasRegras); without one nothing is shown.
using TRelatoErroSessao = std::function<void(const std::exception& AErro, const QString& AContexto)>;
void DefinirRelatoErroSessao(TRelatoErroSessao ARelato);
void RelatarErroSessao(const std::exception& AErro, const QString& AContexto);
