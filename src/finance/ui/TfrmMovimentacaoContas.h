#pragma once
// "Movimentação entre Contas": moves an amount from a register, the safe or a bank account
// (the origin, set by the caller) to one of another kind, both sides in one posting of
// TMovimentacaoContas. A bleed ("Sangria (Saída)") takes from the origin, a supply
// ("Suprimento (Entrada)") brings into it from the destination. Modal; Accepted means posted.
#include "pos/TMovimentacaoContas.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmMovimentacaoContas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMovimentacaoContas(QWidget* parent = nullptr);

    // Set by the caller before Executar.
    TTipoOrigem FTipoOrigem = TTipoOrigem::toNaoDefinido;
    int FIdOrigem = 0;
    int FIdUsuario = 0; // the session's at creation
    int FIdEmpresa = 0;
    zorv::Money FSaldoAtual;
    QList<TDestinoInfo> FListaDestinos;

    // Loads origin, kinds, destinations and history and shows the dialog; false (after its
    // message) when it cannot open, or when it was left without a movement.
    bool Executar();

    QLabel* lblTitulo;
    QLabel* lblOrigem;
    QLabel* lblSaldo;
    QRadioButton* rbSangria;
    QRadioButton* rbSuprimento;
    QComboBox* cbDestino;
    QLineEdit* edtValor;
    QComboBox* cbEspecie;
    QDateEdit* dtData;
    QLineEdit* edtDocumento;
    QLineEdit* edtHistorico;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

public Q_SLOTS:
    void GerarHistorico();
    void btnConfirmarClick();
    void btnCancelarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMovimentacaoContas Movimentacao() const;
    TDadosMovimentacao Dados() const;
};
