#pragma once
// What a supplier's CFOP becomes in a purchase, and whether the item's goods enter this shop's
// stock.
//
// A supplier's note carries the CFOP of its own operation (an exit, 5xxx within the state,
// 6xxx between states, 7xxx abroad). The conversion gives, for each item:
//   - CFOP and CSOSN: the operation of this shop's own later sale of the goods (5405 with
//     CSOSN 500 for goods under tax substitution, else 5102 with CSOSN 102);
//   - CFOPEntrada: the purchase's entry operation (1xxx within the state, 2xxx between states,
//     3xxx from abroad), as a shop that buys to resell books it;
//   - MovimentaEstoque: whether the operation brings goods into this shop's stock.
//
// Only the operations that deliver goods that become this shop's own enter stock: sales to the
// shop (the delivery of a sale for future delivery included), transfers, consignment received,
// gifts and bonuses. A "simples faturamento" (x922) bills goods that come later with their
// delivery note (x116/x117), which is the one that enters them, so they never enter twice;
// likewise a sale to order ("venda à ordem") enters with the seller's note (x120) and not with
// the remittance on the seller's behalf (x923), and goods sent earlier in consignment (x917)
// are not entered again when the consignor bills them (x111 to x114). Remittances of goods that
// stay the sender's (demonstration, repair, deposit, industrialisation, loan, exhibition),
// returns of goods that are this shop's (returns of its sales, goods coming back from repair,
// demonstration, consignment or deposit), services, energy, fixed assets and use or
// consumption materials, and purely fiscal entries move no stock: the purchase and its
// payables are written, the stock is not. A note of the emitter's own entries (1xxx to 3xxx)
// is no sale to this shop and moves no stock either.
//
// The same table decides what an NF-e this shop issues does to its stock (MovimentoEmissao):
// an exit note takes its goods out when its operation makes them another's (a sale, its
// delivery, a transfer, a consignment billed, a return of what the shop bought), an entry
// note the shop issues itself (a customer's return, goods bought from a producer who issues no
// note) brings them in, and a remittance and its return move alike on both sides: neither,
// as the purchase import never enters such goods. The same rows say whether the operation of
// the shop's own note carries a payment (PagamentoEmissao), which TDinheiroNFe turns into the
// money the note books.
//
// The operations are read from the official CFOP table shipped under share/fiscal/reference:
// a code it does not hold is treated as a purchase (as "any other" code always was), and an
// entry operation that the table does not hold becomes x949 ("outra entrada").
#include <QString>

#include <vector>

struct TConversaoCFOP {
    int CFOPNota = 0; // the supplier's CFOP; 0 when not a number
    int CFOP = 5102;
    int CSOSN = 102;
    int CFOPEntrada = 1102;
    bool MovimentaEstoque = true;
    QString Natureza; // the operation in words, for the user
    QString Descricao; // the supplier's CFOP in the official table ("" when not there)
};

// What an NF-e this shop issues does to the stock of an item.
enum class TMovimentoEstoqueNFe { Nenhum, Saida, Entrada };

class TTabelaCFOP {
public:
    TTabelaCFOP() = delete;

    static TConversaoCFOP Converter(const QString& ACFOPNota);
    static TConversaoCFOP Converter(int ACFOPNota);
    // The conversion of every exit CFOP (5xxx, 6xxx, 7xxx) of the official table, in order.
    static std::vector<TConversaoCFOP> Tabela();
    // The official description of a CFOP ("" when the table does not hold it or cannot be read).
    static QString Descricao(int ACFOP);
    // The stock movement of an item of an NF-e this shop issues, by the note's purpose (finNFe
    // as the layout has it: 1 normal, 2 complementary, 3 adjustment, 4 return of goods), its
    // direction (tpNF: 0 entry, 1 exit) and the item's CFOP. A complementary or adjustment note
    // moves nothing; otherwise the item's operation decides, as in the table above.
    static TMovimentoEstoqueNFe MovimentoEmissao(int AFinNFe, int ATpNF, int ACFOP);
    // Whether the operation of an item of an NF-e this shop issues carries a payment (tpNF 1: the
    // customer's, received; tpNF 0: the shop's, paid), by the same table; a code of the other
    // direction carries none, a code the table does not hold carries one (TDinheiroNFe adds the
    // note's purpose).
    static bool PagamentoEmissao(int ATpNF, int ACFOP);
    // Whether that payment is the user's to say: "another exit" and "another entry" (x949), and
    // a code of the note's direction the table does not hold, may or may not be paid. The note's
    // payment form then decides (TDinheiroNFe): none means none.
    static bool PagamentoOpcional(int ATpNF, int ACFOP);
    // Whether the CFOP is a return of goods: a code whose official description says so
    // ("Devolução de venda...", "Devolução de compra...", "Entrada decorrente de devolução...",
    // "Lançamento efetuado a título de devolução..."). A code the table does not hold is not.
    static bool Devolucao(int ACFOP);
    // The authority's refusal of a note whose purpose (finNFe as the layout has it) and items'
    // operations disagree, naming the rejection and the codes; "" when they agree. A note of
    // return of goods (4) carries only returns (else rejection 327); a return goes only on a note
    // of return or on a complementary one (2) (else rejection 328).
    static QString RecusaFinalidade(int AFinNFe, const std::vector<int>& ACFOPs);
};
