#pragma once
// The money an NF-e this shop issues moves, by the note's purpose (finNFe), its direction
// (tpNF), its items' operations (CFOP) and its payment form: the one answer the issue (what it
// books and the document's pag group), its cancellation and the money check
// (TConservacaoDinheiro) share.
//
// - An adjustment or a return of goods (finNFe 3, 4) carries no payment: the document writes
//   tPag 90 and nothing is booked, whatever payment form the note names.
// - Otherwise the items' operations decide, by the same table of CFOP classes that decides the stock
//   (TTabelaCFOP::PagamentoEmissao): a sale, its billing for a future delivery (x922), a
//   service charged, a fixed asset sold carry the customer's payment; the delivery of a sale
//   billed before (x116, x117), a remittance and its return (repair, demonstration, deposit,
//   consignment...), a transfer, a return of goods, a gift or a sample, a write-off, an
//   annulment of value and a note of a sale already on a receipt (x929) carry none.
// - "Another exit" and "another entry" (x949), and a code the table does not name, may or may
//   not be paid (TTabelaCFOP::PagamentoOpcional): the user says so with the payment form. With
//   one, the note moves what the form says; without one, nothing (tPag 90).
// - The side: an exit note (tpNF 1) receives the payment; an entry note the shop issues itself
//   (tpNF 0: goods bought from a producer or a person who issues no note, 1102...) pays it:
//   the money goes out.
// - A note whose items mix operations that carry a payment with operations that carry none is
//   not issued (Mistura: refused before its number, whatever its payment form): its value
//   cannot be both the payment (vPag = vNF) and nothing, and each part is issued on its own
//   note. An x949 item counts as paying on a note with a payment form and as not paying on one
//   without. A mixed note issued before this rule booked its whole value: DosItens still gives
//   the paying side for it, so the money check expects what it booked.
#include "platform/db/Connection.h"

#include <QString>

#include <vector>

enum class TSentidoDinheiroNFe {
    Nenhum, // the operation carries no payment: tPag 90, nothing booked, nothing owed
    Recebe, // the shop receives the note's value (an exit: a sale)
    Paga, // the shop pays the note's value (its own entry note of a purchase)
};

// What a note's rows say of its money, read once.
struct TDinheiroNota {
    TSentidoDinheiroNFe Sentido = TSentidoDinheiroNFe::Nenhum;
    QString Mistura; // the refusal of a note that mixes paying and non-paying operations; "" otherwise
    // What it was read from: finNFe, tpNF and the items' CFOPs (the note's where an item has none).
    int FinNFe = 1, TpNF = 1;
    std::vector<int> CFOPs;
};

class TDinheiroNFe {
public:
    TDinheiroNFe() = delete;

    // finNFe as the layout has it (1 normal, 2 complementary, 3 adjustment, 4 return of goods);
    // tpNF 0 entry, 1 exit; aComForma: the note names a payment form (what an operation that
    // may or may not be paid goes by).
    static TSentidoDinheiroNFe Sentido(int aFinNFe, int aTpNF, int aCFOP, bool aComForma = true);
    // The note's: Recebe or Paga when any item's operation carries a payment.
    static TSentidoDinheiroNFe DosItens(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs, bool aComForma = true);
    // The refusal of a note whose items' operations both carry a payment and carry none, naming
    // the codes of each ("A nota mistura operações com pagamento (5102) e sem pagamento (5915):
    // emita-as em notas separadas."); "" for a note that does not mix them.
    static QString Mistura(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs, bool aComForma);
    // The finNFe of a note's FINALIDADE as stored (0 normal, 1 complementary, 2 adjustment,
    // 3 return; anything else normal), as a number or as the text the column holds.
    static int FinNFe(int aFinalidade);
    static int FinNFe(const QString& aFinalidade);
    // The note aVenda as stored: its FINALIDADE, its OPERACAO ("ENTRADA" is an entry; anything
    // else an exit, as the issue reads it), its payment form (ID_FORMAPAGTO above 0) and its
    // items' CFOPs (the note's own where an item has none). Nenhum for a note that is not there.
    static TDinheiroNota Nota(zorv::db::Connection& aConexao, int aVenda);
    static TSentidoDinheiroNFe DaNota(zorv::db::Connection& aConexao, int aVenda);
};
