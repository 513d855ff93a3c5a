#pragma once
// The user register (CAD_USUARIO) with each user's rights per window, as a tree of categories,
// the windows in use and the four rights, ticked as a session of the user in the session's
// company would hold them; a click on a right's caption removes a ticked right and grants an
// unticked one. Passwords are typed twice and stored as a hash (TSenhaUsuario): editing a user
// shows empty password boxes, and leaving them empty keeps the password. Only an administrator
// sets the level ("Administrador" is the level ADMIN, which holds every right) and grants a
// right he does not hold himself; nobody else changes the row, password, "Usuário Ativo" or
// rights of a user who holds a right he lacks, an administrator included (TPermissoesUsuario
// decides, in the posting that writes; the window shows its refusal). Login names are unique
// without regard to case.
#include "foundation/ui/TfrmBaseCadastro.h"

#include "registers/TPermissoesUsuario.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace registros {
class GrupoRadio;
} // namespace registros

class TFrmCadUsuario : public TfrmBaseCadastro {
    Q_OBJECT
public:
    explicit TFrmCadUsuario(QWidget* parent = nullptr);
    ~TFrmCadUsuario() override;

    QLineEdit* edtNome;
    QLineEdit* edtUsuario;
    QLineEdit* edtSenha;
    QLineEdit* edtConfirmaSenha;
    QPushButton* btnExibir;
    registros::GrupoRadio* rgAtivo;
    registros::GrupoRadio* rgNivel;
    QPushButton* btnBloquearTudo;
    QPushButton* btnCadastrarPermissoes;
    QPushButton* btnLiberarTudo;
    QGroupBox* gbPermissoes;
    QTreeWidget* tvPermissoes;

    // The user whose rights the tree shows: the current row's CODIGO while editing, 0 for a
    // new user not saved yet.
    int UsuarioAtual() const;
    // The company the rights are granted in: the session's.
    int EmpresaAtual() const;
    // Who changes users and rights: the logged-in user.
    int Operador() const;

    // Rebuilds the tree from the database: categories expanded, windows collapsed.
    void MontarArvore();
    // Shows the database again after a change without moving the tree under the pointer: the
    // same nodes in the same order, expanded and scrolled as they were, the same current row;
    // only the ticks change.
    void AtualizarArvore();
    // A click on a node's caption: category, window or right action.
    void tvPermissoesClick(QTreeWidgetItem* AItem);
    void btnCadastrarPermissoesClick();
    void btnBloquearTudoClick() { DefinirTodas(false); }
    void btnLiberarTudoClick() { DefinirTodas(true); }
    void btnExibirClick();

protected:
    void ConfigurarCamposTabela() override;
    bool ValidarCampos() override;
    void AntesSalvar() override;
    void GravarRegistro() override;
    void ExcluirRegistro() override;

private:
    TPermissoesUsuario Permissoes() const;
    bool ExigirUsuario();
    void DefinirTodas(bool AConceder);
    void AcaoDireito(QTreeWidgetItem* AItem);
    void AcaoFormulario(QTreeWidgetItem* AItem);
    void AcaoCategoria(QTreeWidgetItem* AItem);
    void EstadoMudou();
    void MostrarBanco();

    bool FSenhaVisivel = false;
};
