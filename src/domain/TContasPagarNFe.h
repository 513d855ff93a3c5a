#pragma once
// The payables of an entry NF-e the shop issues itself (a purchase from a person who issues no
// note: 1102, 1949 with a payment form...) when it pays on terms: the note's instalments are
// FIN_CTAPAGAR rows carrying the note (ID_VENDA), as a supplier's note imported into the
// purchases carries its purchase (IDCOMPRA).
//
// - The creditor: a payable names its creditor in the supplier register (FORNECEDOR, as the
//   payables window and its reports show it). The note's person is a customer
//   (VENDAS.ID_CLIENTE); a supplier row is that person when it holds the same document, told by
//   its digits alone (Documento: "123.456.789-09" and "12345678909" alike; never by the name).
//   A person without a document (none typed, "ISENTO") has a supplier row of his own, written
//   for him (CAD_FORNECEDOR.ID_CLIENTE), and never another's: two producers "ISENTO" are two
//   people. When the person has no row yet one is written from the customer's register (name,
//   document, registration, address, phone, e-mail), as the purchase import does for a
//   supplier it meets for the first time.
// - The person of an open note may change (the header saved with another customer): its
//   payables follow him in the same posting (MudarCredor), or the change is refused while one
//   of them was paid. The issue refuses a note whose payables are owed to anyone else
//   (RecusaCredor), and the whole-database check lists such a payable (MesmaPessoa is the one
//   rule all three apply).
// - They are written by the entry window's "Gerar" (TEntradaNFe::GerarParcelas), add up to the
//   note's total and are the document's duplicates (cobr/dup). Until the note is authorised
//   they are not paid (RecusaPagamento): a payment of a purchase the note may never document.
// - A paid one (any amount paid, or settled) is never deleted (Excluir) and keeps the note from
//   being cancelled (RecusaCancelamento, asked before the authority); the cancellation and the
//   denial cancel the open ones (CancelarAbertas: QUITADO "CENCELADO", nothing owed).
#include "domain/TMovimentosFinanceiros.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QString>

#include <optional>

class TContasPagarNFe {
public:
    TContasPagarNFe() = delete;

    // The supplier register's row of the customer aCliente (MesmaPessoa; the first by code when
    // the register holds the document twice), written from the customer's register when there
    // is none; the customer's row is locked while it is looked up, so two terminals write one.
    // Throws TErroValorInvalido for a customer that is not there.
    static int Credor(zorv::db::Connection& aConexao, int aCliente);

    // What tells a person's CPF/CNPJ: its digits, whatever the mask ("123.456.789-09" and
    // "12345678909" alike); an alphanumeric CNPJ keeps its letters with them. "" for a text
    // without a digit ("ISENTO", none).
    static QString Documento(const QString& aCpfCnpj);
    // Whether the supplier row holding aDocumentoFornecedor, written for the customer
    // aClienteDoFornecedor (CAD_FORNECEDOR.ID_CLIENTE; 0 none), is the customer aCliente whose
    // CPF/CNPJ is aDocumentoCliente: the same Documento when he has one; the row written for
    // him when he has none.
    static bool MesmaPessoa(const QString& aDocumentoFornecedor, int aClienteDoFornecedor, const QString& aDocumentoCliente,
                            int aCliente);
    // The note's payables (those not cancelled) owed from now on to aCliente's supplier row, in
    // the caller's posting, their locks taken first. Nothing when the note has none or they are
    // his already. Refused (TErroValorInvalido, nothing changed) when one of them was paid, or
    // when aCliente is none or a default consumer.
    static void MudarCredor(zorv::db::Connection& aConexao, int aEmpresa, int aVenda, int aCliente);
    // Why the note cannot be issued: one of its payables is owed to someone other than its
    // person ("" when none is).
    static QString RecusaCredor(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);

    // The note's own instalments not cancelled (balances of partial payments left out): their
    // number and their sum.
    static int Contar(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);
    static zorv::Money Somar(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);
    // The first of the note's payables that was paid, whole or in part (locked when asked).
    static std::optional<TMovimentosFinanceiros::TParcelaPaga> ParcelaPaga(zorv::db::Connection& aConexao, int aEmpresa,
                                                                           int aVenda, bool aBloquear);
    // Deletes the note's payables in one posting, their locks taken first; returns how many.
    // None is when one was paid (TErroValorInvalido says which).
    static int Excluir(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);
    // Cancels the note's open payables (the paid ones stay as they are), under their locks, in
    // the caller's posting; returns how many.
    static int CancelarAbertas(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);
    // Why the note cannot be cancelled now: one of its payables was paid ("" when none was).
    static QString RecusaCancelamento(zorv::db::Connection& aConexao, int aEmpresa, int aVenda);
    // Why the payable aCodigo cannot be paid now: it is of an entry note not yet authorised
    // ("" for any other payable).
    static QString RecusaPagamento(zorv::db::Connection& aConexao, int aEmpresa, int aCodigo);
};
