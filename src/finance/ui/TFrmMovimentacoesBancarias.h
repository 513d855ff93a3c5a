#pragma once
// "Movimentações Bancárias": the bank ledger of the session's company in a tab of the main
// window, with its filters, grid and totals, and its dialogs: the manual entry, the transfer
// between accounts and a movement's details. "Efetivar [F8]" makes a pending entry effective.
// What is posted and how balances move is TMovimentacaoBancaria's business (one posting each,
// nothing written on failure); the window shows what it returns.
#include "domain/TMovimentacaoBancaria.h"
#include "foundation/ui/TfrmUniversal.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TFrmMovimentacoesBancarias : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmMovimentacoesBancarias(QWidget* parent = nullptr);

    void LimparFiltros();
    // Checks the filters, loads the rows and the totals; false when a check stopped it. A refresh
    // the user asked for shows a stopped check in a box; the one of each showing writes it in
    // the window's notice line (opening a tab never pops a box).
    bool AtualizarDados(bool aAvisarEmCaixa = true);
    void actNovoLancamento();
    void actTransferencia();
    void actConciliar();
    void actEstornar();
    void actEfetivar();
    void actVerDetalhes();
    void actAtualizar();

    int FIdEmpresa = 0;
    int FIdUsuario = 0;
    zorv::Money FTotalEntradas;
    zorv::Money FTotalSaidas;
    zorv::Money FSaldoPeriodo;
    QList<TContaBancaria> FContas;
    QList<TLinhaMovimentacao> FLinhas;

    QDateEdit* edtDataInicial;
    QDateEdit* edtDataFinal;
    QComboBox* cbConta;
    QComboBox* cbTipoMovimentacao;
    QComboBox* cbTipoOperacao;
    QCheckBox* chkConciliados;
    QCheckBox* chkEstornados;
    QTableWidget* Grid;
    QLabel* lblTotalEntradas;
    QLabel* lblTotalSaidas;
    QLabel* lblSaldoPeriodo;
    QLabel* lblAviso;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    void CarregarContas();
    TContextoFinanceiro Contexto() const;
    const TLinhaMovimentacao* LinhaAtual() const;
};

// "Lançamento Bancário": one credit or debit on an account, effective or pending.
class TFormLancamentoBancario : public QDialog {
    Q_OBJECT
public:
    TFormLancamentoBancario(TContextoFinanceiro aContexto, QWidget* parent = nullptr);
    void NovoLancamento();
    void SalvarLancamento();

    QDateEdit* edtData;
    QComboBox* cbConta;
    QRadioButton* rbCredito;
    QRadioButton* rbDebito;
    QLineEdit* edtValor;
    QLineEdit* edtDocumento;
    QLineEdit* edtHistorico;
    QPlainTextEdit* mmObservacoes;
    QCheckBox* chkEfetivar;
    QLabel* lblSaldo;

protected:
    void reject() override;

private:
    TContextoFinanceiro FContexto;
    QList<TContaBancaria> FContas;
};

// "Transferência entre Contas": a debit on the origin and a credit on the destination.
class TFormTransferenciaBancaria : public QDialog {
    Q_OBJECT
public:
    TFormTransferenciaBancaria(TContextoFinanceiro aContexto, QWidget* parent = nullptr);
    void ExecutarTransferencia();

    QDateEdit* edtData;
    QComboBox* cbOrigem;
    QComboBox* cbDestino;
    QLineEdit* edtValor;
    QLineEdit* edtHistorico;
    QPlainTextEdit* mmObservacoes;
    QLabel* lblSaldoOrigem;
    QLabel* lblSaldoDestino;

protected:
    void reject() override;

private:
    TContextoFinanceiro FContexto;
    QList<TContaBancaria> FContas;
};

// "Detalhes da Movimentação".
class TFormDetalheMovimentacao : public QDialog {
    Q_OBJECT
public:
    explicit TFormDetalheMovimentacao(QWidget* parent = nullptr);
    // Loads the movement of the company; false (after its message) when there is none.
    bool ExibirDetalhes(int aEmpresa, int AIdMovimento);

    int FIdMovimento = 0;
    QLabel* lblTipo;
    QLabel* lblValor;
    QLabel* lblEfetivado;
    QLabel* lblTexto;
};
