/*
 * Declares a QDialog whose result is two ids, user and company, readable from outside through
 * const getters. The edits, combo and buttons are public pointers, while the checks on the user
 * and the password, the attempt bookkeeping and the resets stay private.
 */
#pragma once
// The login dialog: user, password and company; blocks a user at the third wrong password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    int UsuarioID() const { return FUsuarioID; }
    int EmpresaID() const { return FEmpresaID; }

    QLineEdit* edtUsuario;
    QLineEdit* edtSenha;
    QComboBox* cbxEmpresa;
    QLabel* lblMostrarSenha;
    QLabel* lblEsqueceuSenha;
    QPushButton* btnEntrar;
    QPushButton* btnCancelar;
    QPushButton* btnFechar;

    void btnEntrarClick();
    void btnCancelarClick();
    void lblMostrarSenhaClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Qt calls this for objects on which the dialog was installed as event filter; returning true
    // stops the event there.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Separates an error from a wrong password, which a bool result could not do.
    enum class ResultadoSenha { Valida, Incorreta, Erro };

    void ConfigurarComponentes();
    void CarregarEmpresas();
    void LimparCampos();
    bool ValidarCampos();
    bool ValidarLogin(const QString& AUsuario, const QString& ASenha);
    bool UsuarioExiste(const QString& AUsuario);
    bool UsuarioAtivo(const QString& AUsuario);
    bool UsuarioBloqueado(const QString& AUsuario);
    ResultadoSenha ValidarSenha(const QString& AUsuario, const QString& ASenha);
    void AtualizarSenhaAntiga(int AUsuarioID, const QString& ASenha);
    void RegistrarTentativaFalha(const QString& AUsuario);
    void ZerarTentativas(const QString& AUsuario);
    void RegistrarUltimoAcesso(int AUsuarioID);
    void ConfirmarSaida();
    int EmpresaSelecionadaNoCombo() const;

    // Both ids read as 0 until a value is assigned.
    int FUsuarioID = 0;
    int FEmpresaID = 0;
    bool FSenhaVisivel = false;
};

extern TfrmLogin* frmLogin;
