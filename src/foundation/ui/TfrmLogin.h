/*
 * Declares a modal dialog that, once accepted, leaves the user and company sessions open for the
 * main window.
 */
#pragma once
// The login dialog: user, password and company. Its rules (checks, the count of wrong passwords,
// the block at the third) live in TLoginUsuario.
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

    // Meaningful after the dialog was accepted; 0 stands for no user.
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
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ConfigurarComponentes();
    void CarregarEmpresas();
    void LimparCampos();
    bool ValidarCampos();
    bool ValidarLogin(const QString& AUsuario, const QString& ASenha);
    void ConfirmarSaida();
    int EmpresaSelecionadaNoCombo() const;

    // Goes back to 0 whenever a session cannot be opened.
    int FUsuarioID = 0;
    // Taken from the combo before the password is checked, so it may belong to a refused attempt.
    int FEmpresaID = 0;
    // Must agree with the echo mode of edtSenha.
    bool FSenhaVisivel = false;
};

extern TfrmLogin* frmLogin;
