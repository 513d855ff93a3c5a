#pragma once
// The money of a concluded counter sale posted once: one cash movement (CAIXA_MOVIMENTO) per
// kind of payment the sale received, the PIX credited to the company's PIX bank account with
// the account's balance moved, the customer the fiscal document named stored in the sale, and
// the imported order marked "FATURADO".
//
// Rules kept here:
// - One posting, all or nothing: every row of the sale is written in one transaction (the
//   caller's, behind a savepoint, when it started one), and the sale row is marked posted
//   (VENDAS.PGTO_REGISTRADO) in that same transaction. A posting that fails leaves nothing;
//   calling again posts it; a sale already posted is never posted twice, also when two
//   programs call at once (the second waits on the sale's row and finds the mark).
// - Only a concluded sale ("TRANSMITIDO", "CONTIGENCIA", "FATURADO") is posted: an open one
//   may still fail its document or be discarded, and is refused.
// - The movements go to the sale's register (VENDAS.ID_CAIXA) only while it is open: a closed
//   register refuses the posting with a message that says so, and nothing is written.
// - Each row carries the card brand and payment form of the payment it stands for: card rows
//   one per brand and form of the sale's card receivables (FIN_CARTAO), store-credit and cheque
//   rows with the form of their instalments (FIN_CTARECEBER), cash with the sale's form only
//   when that form is a cash one. Store-credit and cheque rows never carry a card brand.
// - PIX is never a movement of the register: it is one credit on the PIX bank account
//   (IDBancoPIX) with CONTA_CORRENTE.SALDO moved by it.
// - The amounts are the sale's payment columns: cash kept (VALORDINHEIRO, change already out),
//   debit, credit, store credit (VALORPRAZO), cheque and PIX.
#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"

#include <QList>
#include <QString>
#include <functional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

// A posting refused before anything was written (no such sale, a sale not concluded, register
// closed, no PIX account); its message is the text the sale window shows.
class TPagamentoRecusado : public zorv::InvalidOperation {
public:
    using zorv::InvalidOperation::InvalidOperation;
    QString className() const override { return QStringLiteral("EPagamentoRecusado"); }
};

// A concluded sale whose payments are still not posted, and why the last try failed.
struct TPagamentoPendente {
    int Venda = 0;
    QString Erro;
};

class TRegistraPgtPDV {
public:
    explicit TRegistraPgtPDV(zorv::db::Connection& aConexao);

    // The origin word of the rows is NaturezaFiscal on a fiscal terminal, "PDV" otherwise.
    QString NaturezaFiscal;
    bool TipoVendaFiscal = false;
    int UsuarioID = 0; // 0: the sale's user
    int PlanoContaVistaDinheiro = 0;
    int PlanoContaCartaoDebito = 0;
    int PlanoContaPIX = 0; // PLN_CONTA of the PIX bank credit
    int IDBancoPIX = 0; // CONTA_CORRENTE.CODIGO credited with the PIX
    QString Terminal; // NOME_TERMINAL of the rows; empty: the sale's terminal
    // The recipient of the sale's fiscal document: stored in the sale (ID_CLIENTE and
    // CLIENTE_CPFCNPJ) when it has an id above 0 and a document.
    int IDCliente = 0;
    QString CPFCNPJCliente;

    // Posts the sale aCodigoVenda as the header says. True when it was posted now; false when
    // it had been posted before (nothing is written again). Raises TPagamentoRecusado for a
    // refusal and zorv::Exception for a failure of the database; nothing stays written then.
    bool Registrar(int aCodigoVenda);

    // The concluded counter sales (NFC-e or receipt) whose payments were never posted (a kill
    // or a failure between the document and the posting), of the terminal aTerminal when it is
    // not empty and of the register aCaixa when it is above 0, each posted now as its
    // conclusion would have posted it (the origin from the sale's kind, the accounts and the
    // PIX account from the company's row), each in its own posting. aRegistradas gets how many
    // were posted; the result lists those that still failed, with why.
    static QList<TPagamentoPendente> RegistrarPendentes(zorv::db::Connection& aConexao, int aEmpresa, const QString& aTerminal,
                                                        int aCaixa, int* aRegistradas = nullptr);
    // The first concluded sale of the register aCaixa whose payments are not posted; 0 when none.
    static int VendaNaoRegistrada(zorv::db::Connection& aConexao, int aCaixa);

    // True when the sale's payments were posted.
    static bool Registrado(zorv::db::Connection& aConexao, int aCodigoVenda);

    // The origin word the rows carry with the properties as set.
    QString Origem() const;

    // Runs inside the posting after its writes, before the commit (tests fail a posting there).
    std::function<void()> AntesDeConfirmar;

private:
    struct Venda;
    // The cash movements of the five kinds, in the order cash, debit, credit, store credit,
    // cheque; true unless an exception escapes.
    bool RegistrarCaixa(const Venda& v);
    // The PIX credit on the bank account; true unless an exception escapes.
    bool RegistrarPIX(const Venda& v);

    zorv::db::Connection& FConexao;
};
