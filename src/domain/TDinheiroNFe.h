#pragma once
// The money an NF-e this shop issues moves, by the note's purpose (finNFe), its direction
// (tpNF) and its items' operations (CFOP): the one answer the issue (what it books and the
// document's pag group), its cancellation and the money check (TConservacaoDinheiro) share.
//
// - An adjustment or a return of goods (finNFe 3, 4) carries no payment: the document writes
//   tPag 90 and nothing is booked, whatever payment form the note names.
// - Otherwise the items' operations decide, by the same table of CFOP classes that decides the stock
//   (TTabelaCFOP::PagamentoEmissao): a sale, its billing for a future delivery (x922), a
//   service charged, a fixed asset sold carry the customer's payment; the delivery of a sale
//   billed before (x116, x117), a remittance and its return (repair, demonstration, deposit,
//   consignment...), a transfer, a return of goods, a gift or a sample, a write-off, an
//   annulment of value and a note of a sale already on a receipt (x929) carry none. A note
//   carries a payment when one of its items' operations does.
// - The side: an exit note (tpNF 1) receives the payment; an entry note the shop issues itself
//   (tpNF 0: goods bought from a producer or a person who issues no note, 1102...) pays it:
//   the money goes out.
// A code the table does not name carries a payment, as "another exit" and "another entry"
// (x949) do: the payment form the user gave is then what the note moves.
#include "platform/db/Connection.h"

#include <vector>

enum class TSentidoDinheiroNFe {
    Nenhum, // the operation carries no payment: tPag 90, nothing booked, nothing owed
    Recebe, // the shop receives the note's value (an exit: a sale)
    Paga, // the shop pays the note's value (its own entry note of a purchase)
};

class TDinheiroNFe {
public:
    TDinheiroNFe() = delete;

    // finNFe as the layout has it (1 normal, 2 complementary, 3 adjustment, 4 return of goods);
    // tpNF 0 entry, 1 exit.
    static TSentidoDinheiroNFe Sentido(int aFinNFe, int aTpNF, int aCFOP);
    // The note's: Recebe or Paga when any item's operation carries a payment.
    static TSentidoDinheiroNFe DosItens(int aFinNFe, int aTpNF, const std::vector<int>& aCFOPs);
    // The finNFe of a note's FINALIDADE as stored (0 normal, 1 complementary, 2 adjustment,
    // 3 return; anything else normal), as a number or as the text the column holds.
    static int FinNFe(int aFinalidade);
    static int FinNFe(const QString& aFinalidade);
    // The note aVenda as stored: its FINALIDADE, its OPERACAO ("ENTRADA" is an entry; anything
    // else an exit, as the issue reads it) and its items' CFOPs (the note's own where an item has
    // none). Nenhum for a note that is not there.
    static TSentidoDinheiroNFe DaNota(zorv::db::Connection& aConexao, int aVenda);
};
