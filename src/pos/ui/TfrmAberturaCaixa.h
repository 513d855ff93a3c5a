#pragma once
// "Abertura de Caixa": opens the operator's cash register on this terminal with an opening
// balance taken from a bank account or from the safe. The posting itself is TCaixaSessao's;
// the window collects the data, asks the questions and shows the outcome.
//
// Keys: Esc cancels; F2 opens when "F2 - Abrir Caixa" is enabled (it is not while the
// operator already has a register open here). The balance edit takes digits, "," and "."
// and Backspace only.
#include "foundation/ui/TfrmUniversal.h"
#include "pos/TCaixaSessao.h"

#include <optional>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace zorv::ui {
class RadioGroup;
} // namespace zorv::ui

class TfrmAberturaCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TfrmAberturaCaixa(QWidget* parent = nullptr);

    // Shows the dialog modally; true only when a register was opened and committed.
    static bool Executar(QWidget* parent = nullptr);

    QLineEdit* edtCodOperador;
    QLineEdit* edtNomeOperador;
    QDateTimeEdit* dtpDataAbertura;
    QPlainTextEdit* memObservacoes;
    QLineEdit* edtSaldoInicial;
    zorv::ui::RadioGroup* rbOrigem;
    QGroupBox* gbOrigem;
    QComboBox* cmbOrigem;
    QPushButton* btnAbrir;
    QPushButton* btnCancelar;

    bool Aberto() const { return FAberto; }

public Q_SLOTS:
    void rbOrigemClick();
    void btnAbrirClick();
    void btnCancelarClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOrigemSaldo Origem() const;
    void CarregarOrigens();
    bool VerificarCaixaAberto();
    bool ValidarSaldoOrigem(zorv::Money aValor);

    std::optional<TCaixaAberto> FCaixaAberto;
    bool FAberto = false;
};
