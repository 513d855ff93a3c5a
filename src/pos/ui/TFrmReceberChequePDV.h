#pragma once
// The cheque dialog of the payment window ("Recebiemnto de Cheque"): the cashier types the
// cheques in the grid "Dados dos cheques", one row each (number, due date, value, bank and
// issuer), the last row being the next cheque. Each cell takes only what it can hold (the value
// digits with a decimal comma, the date from a date editor), and a row is written for the
// customer chosen in "Cliente" (stored in the sale first; a cheque needs a customer) when the
// cashier leaves it or presses Enter on its last cell (TRecebiveisPDV::GravarCheque: a refusal is
// told and the row stays to be corrected); a cheque
// typed again changes its own row. Ctrl+Delete deletes the current one after a question. The
// cheques never exceed what the sale still had to receive when the dialog opened. "Gravar" (F5)
// stores the customer in the sale and closes; "Sair" (Esc) leaves with the cheques typed. The
// payment window reads the sale's cheque total back from the rows.
#include "platform/core/Money.h"
#include "pos/TVendaPDV.h"

#include <QDialog>
#include <QSet>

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

    // The grid's columns.
    enum Coluna { ColDocumento, ColVencimento, ColValor, ColObservacao };

    // Writes the grid row aLinha when it was typed in; true when it was written or had nothing
    // to write, false when refused (told, the row kept as typed).
    bool GravarLinha(int aLinha);
    void ExcluirCheque(); // Ctrl+Delete
    void Gravar(); // F5
    void Sair(); // Esc
    void reject() override { Sair(); }
    zorv::Money ValorCheques() const { return FValorCheques; }

    TIDBEditDialog* edtCliente;
    QLineEdit* edtClienteNome;
    QTableWidget* grdCheques;
    QLabel* lblCalculo;
    QPushButton *btnGravar, *btnSair;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Reabrir(int aLinhaAtual = -1);
    // The row that was typed in and not yet written, when the cursor leaves it.
    void SaiuDaLinha(int aAnterior, int aAtual);
    void FecharEditor();
    int FIDVenda;
    zorv::Money FLimite, FValorCheques;
    zorv::db::Connection& m_conexao;
    TContextoVenda m_contexto;
    QSet<int> FAlteradas; // rows typed in since they were read
    bool FPreenchendo = false;
};
