#pragma once
// The payment window of the point of sale ("Fecharmento da Venda"): takes the payments of
// one sale in any mix of cash, debit and credit card, store credit, cheque and static PIX,
// shows what is received, what remains and the change, and closes with OK once the sale is
// paid. The sums and rules live in TPagamentoPDV; this window shows them and asks.
//
//   TFrmPgtoPDV w(idVenda);                   // loads the sale row
//   if (w.Executar() == QDialog::Accepted) use(w.Valores());
//
// Keys: F1 cash, F2 debit, F3 credit, F4 store credit, F6 cheque, F7 PIX, F5 conclude, F11
// clear (no question; the button asks), Esc cancel (asks; Yes clears the payments and closes
// with Rejected). Cards (after their amount), store credit and cheques open their dialogs,
// which write the sale's receivable rows; the window's totals of those kinds are then read
// back from the rows.
#include "pos/TPagamentoPDV.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TFrmPgtoPDV : public QDialog {
    Q_OBJECT
public:
    // Loads sale aIDVenda through aConexao (the program's connection when null). Throws when
    // the sale is not there.
    explicit TFrmPgtoPDV(int aIDVenda, QWidget* parent = nullptr, zorv::db::Connection* aConexao = nullptr);

    // Shows the window modally; QDialog::Accepted once the sale is paid.
    int Executar();
    TValoresPagamento Valores() const { return Pagamento.Valores(); }

    void ReceberDinheiro();
    void ReceberCartaoDebito() { ReceberCartao(TEspeciePagamento::Debito); }
    void ReceberCartaoCredito() { ReceberCartao(TEspeciePagamento::Credito); }
    void ReceberParcelado();
    void ReceberCheque();
    void ReceberPIX();
    void ConcluirPagamento();
    // Deletes the sale's receivable rows and zeroes its payment columns, then the window's
    // amounts; on failure the box says so and everything stays as it was. True when cleared.
    bool LimparPagamentos();
    // The cancel question; Yes clears and closes with Rejected.
    void Cancelar();

    TPagamentoPDV Pagamento;

    QPushButton *btnDinheiro, *btnDebito, *btnCredito, *btnParcelado, *btnCheque, *btnPIX, *btnConcluir;
    QPushButton *btnLimpar, *btnSair;
    QPlainTextEdit* MemRecebimento;
    QLabel *lblAPagar, *lblRecebido, *lblDesconto, *lblRestante, *lblTroco;
    QWidget *pnlDesconto, *pnlTroco;

    void reject() override { Cancelar(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ReceberCartao(TEspeciePagamento aEspecie);
    void LerRecebiveis();
    void AtualizarValores();
    bool Recusar(const TPagamentoPDV::TRecusa& r);
    zorv::db::Connection& m_conexao;
};
