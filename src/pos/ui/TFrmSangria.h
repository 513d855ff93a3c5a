#pragma once
// The cash bleed ("Retirada do Caixa") and supply ("Suprimento de Caixa") dialogs of the sale
// window and of the back-office cash window. Both check the operator's password, post through
// TSangriaSuprimento (the register's row and the counter-entry in the safe or the bank, one
// posting) and then preview the voucher. Executar is true only after the posting committed.
//
// Keys: F2 concludes, Esc leaves. "Valor" takes digits, "," and Backspace; "Senha" is typed in
// upper case.
#include "foundation/ui/TfrmUniversal.h"
#include "pos/TSangriaSuprimento.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace zorv::ui {
class RadioGroup;
} // namespace zorv::ui

class TFrmOperacaoCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    TFrmOperacaoCaixa(bool ASangria, QWidget* parent = nullptr);

    QLabel* lblTitulo;
    QLabel* lblSubtitulo;
    QLineEdit* edtIdOperador;
    QLineEdit* edtNomeOperador;
    QLineEdit* edtValor;
    QLineEdit* edtSenha;
    zorv::ui::RadioGroup* RadioGroup1; // "Banco" (0) / "Cofre" (1)
    QComboBox* cbxConta;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    bool Concluido() const { return FConcluido; }
    int IDCaixa() const { return FIDCaixa; }

public Q_SLOTS:
    void btnOkClick();
    void btnCancelarClick();
    void RadioGroup1Click();

protected:
    // Shows the dialog modally when the user has an open register here; true only after a
    // committed posting.
    static bool ExecutarOperacao(bool ASangria, QWidget* parent);

    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The operator's row; false (after its message) when the dialog cannot go on.
    bool CarregarOperador();
    bool Registrar(zorv::Money AValor);

    bool FSangria;
    QString FSenha;
    int FIDCaixa = 0;
    bool FConcluido = false;
    QList<TContaContrapartida> FContas;
};

class TFrmSangria : public TFrmOperacaoCaixa {
    Q_OBJECT
public:
    explicit TFrmSangria(QWidget* parent = nullptr) : TFrmOperacaoCaixa(true, parent) {}
    static bool Executar(QWidget* parent = nullptr) { return ExecutarOperacao(true, parent); }
};

class TFrmSuprimento : public TFrmOperacaoCaixa {
    Q_OBJECT
public:
    explicit TFrmSuprimento(QWidget* parent = nullptr) : TFrmOperacaoCaixa(false, parent) {}
    static bool Executar(QWidget* parent = nullptr) { return ExecutarOperacao(false, parent); }
};
