#pragma once
// "Fechamento de Caixa": closes the operator's newest open register (on any terminal, so the
// back office can close a counter's register). The window shows the register's totals by kind
// as soon as it opens ("Carregar Dados" reads them again), the operator types the cash counted
// in the drawer, and "Fechar Caixa" closes through TCaixaSessao, which computes what it stores
// itself. The expected balance is the drawer's cash only; the counted balance ("Saldo
// Informado") starts as the calculated one each time the figures are read, and the operator
// types over it what was counted (emptied, the closing asks for it).
#include "foundation/ui/TfrmUniversal.h"
#include "pos/TCaixaSessao.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmFechamentoCaixa : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmFechamentoCaixa(QWidget* parent = nullptr);

    // Shows the dialog modally; true only when a register was closed and committed.
    static bool Executar(QWidget* parent = nullptr);

    QComboBox* cmbCaixa;
    QDateEdit* dtpDataFechamento;
    QPushButton* btnCarregarDados;
    QLineEdit* edtIdCaixa;
    QLineEdit* edtOperador;
    QLineEdit* edtDinheiro;
    QLineEdit* edtCheques;
    QLineEdit* edtCartaoDebito;
    QLineEdit* edtCartaoCredito;
    QLineEdit* edtPIX;
    QLineEdit* edtOutros;
    QPlainTextEdit* memObservacoes;
    QLineEdit* edtSaldoInicial;
    QLineEdit* edtTotalEntradas;
    QLineEdit* edtTotalSaidas;
    QLineEdit* edtSaldoCalculado;
    QLineEdit* edtSaldoInformado;
    QLabel* lblDiferenca;
    QPlainTextEdit* memJustificativa;
    QPushButton* btnFecharCaixa;
    QPushButton* btnCancelar;
    QPushButton* btnFechar;

    int IdCaixa() const { return FIdCaixa; }
    bool Fechado() const { return FFechado; }

public Q_SLOTS:
    void btnCarregarDadosClick();
    void btnFecharCaixaClick();
    void btnCancelarClick();
    void btnFecharClick();
    void edtSaldoInformadoExit();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CarregarCaixaAtual();
    bool CarregarDados(bool aAvisar);
    void CalcularDiferenca();
    void Terminar(int aResultado);

    int FIdCaixa = 0;
    int FIdEmpresa = 0;
    zorv::Money FSaldoCalculado;
    bool FFechado = false;
};
