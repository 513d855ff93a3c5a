#pragma once
// A customer (CAD_CLIENTES) as the point of sale and its NFC-e read it. Loaders query by
// parameters; texts are trimmed; database errors are raised.
#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TClienteRecord {
    int IDCliente = 0;
    QString Documento; // CPF_CNPJ
    QString Nome;
    QString NomeFantasia; // by document only
    QString Endereco;
    QString Numero;
    QString Complemento;
    QString Referencia;
    QString Bairro;
    int IDCidade = 0; // IBGE municipality code
    QString Cidade;
    QString Fone; // area code and number, digits only
    int IDUF = 0;
    QString UF;
    int CEP = 0; // the CEP's digits as a number: write it with 8 digits
    int IDPais = 1058;
    QString Pais = QStringLiteral("BRASIL");
    QString Email; // by document only

    // The customer by code: cleared, then filled when found (Documento = the stored CPF_CNPJ,
    // trimmed). 0 is a code like any other; a negative code runs nothing.
    void GetByID(zorv::db::Connection& aConexao, int aCliente);
    // The customer whose CPF_CNPJ is the document as typed or in its mask (bare digits find a
    // masked row). Cleared, Documento = the argument; an empty document runs nothing.
    void GetCliente(zorv::db::Connection& aConexao, const QString& aDocumento);
    void Limpar() { *this = TClienteRecord(); }

    // What a customer is to the shop's credit: whether he may owe it a new title (store credit,
    // a cheque, an invoice's instalments, a sale's receivables moved to him by a change of its
    // customer). Nobody may when there is no one (no code, a code of no customer), when he is a
    // default consumer (the FK_CLIENTEPADRAO of ANY company, or the "CONSUMIDOR FINAL" the
    // customer register creates on an empty table: the counter sells to him by default and he
    // owes nothing anywhere), when his register is inactive (ATIVO "NAO") or his credit blocked
    // (BLOQUEADO "S" or "SIM"). A sale paid at once to a blocked or inactive customer is not
    // this rule's business: only credit is refused.
    enum class TCredito {
        Liberado,
        SemCliente,
        ConsumidorPadrao,
        Inativo,
        Bloqueado,
    };
    struct TSituacaoCredito {
        TCredito Situacao = TCredito::SemCliente;
        QString Nome; // the customer's name, trimmed (empty without one)
        bool Liberado() const { return Situacao == TCredito::Liberado; }
        // Nobody who could owe anything: none, or a default consumer.
        bool SemCliente() const { return Situacao == TCredito::SemCliente || Situacao == TCredito::ConsumidorPadrao; }
        // Why he may not (empty when he may), in Portuguese for the cashier: "É necessário informar
        // um cliente" without one; for a default consumer, that he cannot buy on credit and a named
        // customer is needed; for a blocked customer the order import's "Venda não autorizada!..."
        // and the reason; for an inactive one, the same about his register.
        QString Mensagem() const;
    };
    // The rule above, for every writer of a title a customer owes: TRecebiveisPDV (store credit,
    // cheques), TItensVenda::ParcelasDoCliente (a sale's customer changed), the NF-e's
    // instalments and its issue. Database errors are raised.
    static TSituacaoCredito Credito(zorv::db::Connection& aConexao, int aCliente);
    // Whether nobody could be the other party of a title: Credito(...).SemCliente(). The shop's
    // own debt to a person (an entry note's payables) asks only this: a blocked or inactive
    // customer is still paid what the shop owes him.
    static bool SemCliente(zorv::db::Connection& aConexao, int aCliente);
    // Why a document's titles cannot have aCliente as their other party, empty when they can.
    // Titles he owes the shop (aLojaPaga false: receivables, cheques) follow Credito and its
    // text; titles the shop owes him (aLojaPaga true: an entry note's payables) need only
    // someone (SemCliente: "É necessário informar um cliente").
    static QString RecusaTitulos(zorv::db::Connection& aConexao, int aCliente, bool aLojaPaga);
    // "É necessário informar um cliente".
    static QString MensagemSemCliente();
    // Whether a BLOQUEADO value blocks the customer's credit: "S" or "SIM", in any case, blanks
    // around ignored.
    static bool CreditoBloqueado(const QString& aBloqueado);
    // The order import's refusal: "Venda não autorizada!\r\nO cliente que você selecionou está
    // com crédito bloqueado".
    static QString MensagemCreditoBloqueado();
};
