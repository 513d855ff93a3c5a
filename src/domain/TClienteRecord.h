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

    // Whether a sale of company aEmpresa (the sale's own) with customer aCliente has no one who
    // could owe a receivable: no code (0 or less), a code of no customer, that company's default
    // consumer (its CONFIG_EMPRESAS.FK_CLIENTEPADRAO: another company's default consumer is a
    // customer like any other here), or the "CONSUMIDOR FINAL" the customer register creates on an
    // empty table, which the counter sells to by default and which owes nothing anywhere. Store
    // credit, cheques and an invoice's instalments are refused for such a sale, and their sale's
    // customer never becomes such a one (MensagemSemCliente).
    static bool SemCliente(zorv::db::Connection& aConexao, int aEmpresa, int aCliente);
    // "É necessário informar um cliente".
    static QString MensagemSemCliente();
};
