#pragma once
// The entry dialogs of a receivable ("Lançar Contas a Receber") or payable (caption "Contas a
// Pagar", its title bar "Lançar Contas a Pagar") title typed in by hand: a new one with its
// defaults, or an open one changed.
// "Salvar | F5" checks (the person, the document of a payable, a value above zero, the due
// date) and stores through TTitulosFinanceiros; a refusal names the field and leaves the
// dialog open. "Cancelar | F4" leaves nothing written.
#include "domain/TTitulosFinanceiros.h"

#include <QDialog>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFrmIncluirTitulo : public QDialog {
    Q_OBJECT
public:
    // aCodigo 0: a new title for aPessoa (0: the user types a supplier; a receivable needs one).
    TFrmIncluirTitulo(TLadoTitulo aLado, int aEmpresa, int aCodigo, int aPessoa, QWidget* parent = nullptr);

    bool Salvar();
    int Codigo() const { return FTitulo.Codigo; }

    QLabel* lblTitulo; // the title bar at the top of the dialog
    QLineEdit* edtPessoa;
    QLabel* lblNomePessoa;
    QLineEdit* edtVendedor;
    QLabel* lblData;
    QDateEdit* edtVencimento;
    QLineEdit* edtNotaFiscal;
    QLineEdit* edtDocumento;
    QLineEdit* edtNossoNumero;
    QLineEdit* edtValor;
    QLineEdit* edtPlanoConta;
    QLineEdit* edtHistorico;
    QPlainTextEdit* mmObservacao;
    QButtonGroup* grpProtesto;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TTituloDigitado Digitado() const;
    TLadoTitulo FLado;
    int FEmpresa;
    TTituloDigitado FTitulo;
};

class TFrmIncluirCtaReceber : public TFrmIncluirTitulo {
    Q_OBJECT
public:
    TFrmIncluirCtaReceber(int aEmpresa, int aCodigo, int aCliente, QWidget* parent = nullptr)
        : TFrmIncluirTitulo(TLadoTitulo::Receber, aEmpresa, aCodigo, aCliente, parent)
    {}
};

class TFrmIncluirCtaPagar : public TFrmIncluirTitulo {
    Q_OBJECT
public:
    // IdFornecedor: the supplier preset by the browse window, 0 for none.
    TFrmIncluirCtaPagar(int aEmpresa, int aCodigo, int IdFornecedor, QWidget* parent = nullptr)
        : TFrmIncluirTitulo(TLadoTitulo::Pagar, aEmpresa, aCodigo, IdFornecedor, parent)
    {}
};
