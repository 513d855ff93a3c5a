#pragma once
// The cheque dialog of the payment window ("Recebiemnto de Cheque"): the cashier types each
// cheque (number, due date, value, bank and issuer) and "Incluir" (Insert) writes it at once
// for the sale's customer (TRecebiveisPDV::GravarCheque); Ctrl+Delete deletes the current one
// after a question. The cheques never exceed what the sale still had to receive when the
// dialog opened. "Gravar" (F5) stores the customer in the sale and closes; Esc leaves with the
// cheques typed. The payment window reads the sale's cheque total back from the rows.
#include "platform/core/Money.h"
#include "pos/TVendaPDV.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TIDBEditDialog;

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TFrmReceberChequePDV : public QDialog {
    Q_OBJECT
public:
    // aLimite: what the cheques of the sale may add up to (the remainder plus the cheques
    // already there).
    TFrmReceberChequePDV(int aIDVenda, zorv::Money aLimite, zorv::db::Connection& aConexao, TContextoVenda aContexto,
                         QWidget* parent = nullptr);

    void IncluirCheque(); // Insert, or Enter on the value
    void ExcluirCheque(); // Ctrl+Delete
    void Gravar(); // F5
    zorv::Money ValorCheques() const { return FValorCheques; }

    TIDBEditDialog* edtCliente;
    QLineEdit *edtClienteNome, *edtDocumento, *edtValor, *edtObservacao;
    QDateEdit* edtVencimento;
    QTableWidget* grdCheques;
    QLabel* lblCalculo;
    QPushButton *btnIncluir, *btnGravar, *btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Reabrir();
    int FIDVenda;
    zorv::Money FLimite, FValorCheques;
    zorv::db::Connection& m_conexao;
    TContextoVenda m_contexto;
};
