#pragma once
// The money check across holders: besides TSaldosFinanceiros::Verificar (each stored balance
// against its own rows), it adds the movements of every holder - the registers' cash, the
// safes and the bank accounts - posting by posting, and compares each kind of posting with
// the money that entered or left the shop for it. A posting that creates or destroys money
// shows here even when every balance equals its rows.
//
// What a holder's row moves is what its balance counts: a register row of cash ("DINHEIRO",
// active, not reversed), a safe row of confirmed cash, an effective bank row. Each row names
// its posting (ORIGEM, ID_ORIGEM; see TOrigemLancamento) and, per kind:
// - a movement between holders (bleed, supply, transfer, a register's opening cash) adds up to
//   nothing over its sides;
// - a sale's rows add up to the cash it kept and the PIX it received once its payments were
//   posted, to nothing once cancelled; an NF-e's to nothing or what its operation moves
//   (TDinheiroNFe): its total received for a sale, its total paid out for an entry note the
//   shop pays, nothing for an operation that carries no payment (a return, a remittance...).
//   A sale's rows written before the postings ("ANTERIOR": a register's by ID_VENDA, a bank's by
//   the keys its cancellation finds them by) count with its posting's: a sale concluded before
//   the update, standing or cancelled since, holds what it says;
// - a settled title's rows add up to what was paid (a payable's, to minus it), an open one's
//   to nothing;
// - a card company's credit has the settled card rows that carry its key, and a single
//   settlement's credit is their net; no settled card row lacks its credit;
// - the carry-over into a new safe is the closed safe's balance; a register conferred has
//   its cash counted into the safe (VALOR_CAIXA its cash, the counted amount with its
//   difference), one not conferred has nothing there; no conference waits in a closed safe;
// - a closed register's rows still add up to the cash its closing stored (VLR_CAIXA_DINHEIRO):
//   nothing entered or left it after it was counted (a register whose rows all predate the
//   postings, "ANTERIOR", aside);
// - entries typed in the bank ledger and the cash a safe opens with are money brought in or
//   taken out by hand: reported, with nothing to compare.
// Beside them: no row lacks its posting, no amount holds a fraction of a centavo, and no open
// store-credit receivable lacks the customer who owes it. Every sum is exact over any rows the
// tables can hold (MoneySum; the engine's own sums stop at 64 bits).
#include "domain/TErrosDominio.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// A money posting whose rows would create or destroy money (its sides do not add up, or they
// differ from what its sale, title, card or safe says); nothing of it is written.
class TErroLancamentoDesequilibrado : public TErroDominio {
public:
    using TErroDominio::TErroDominio;
    QString className() const override { return QStringLiteral("ELancamentoDesequilibrado"); }
};

// One kind of posting: what the holders moved and what its sources say entered or left.
struct TTotalOrigem {
    QString Origem;
    zorv::MoneySum Movimentado;
    zorv::MoneySum Esperado;
    int Lancamentos = 0; // postings (distinct ID_ORIGEM, or rows when they have none)
};

struct TConservacao {
    QList<TTotalOrigem> Origens;
    QStringList Violacoes; // one line each, in Portuguese
    zorv::MoneySum Diferencas; // counted minus expected over the conferred registers (shortages negative)
    zorv::MoneySum TaxasCartao; // net of the card rows settled in batches less what their credits brought
    bool Conserva() const { return Violacoes.isEmpty(); }
    QString Relatorio() const;
};

class TConservacaoDinheiro {
public:
    TConservacaoDinheiro() = delete;

    // The check over the company's rows (0: every company).
    static TConservacao Verificar(zorv::db::Connection& aConexao, int aEmpresa = 0);

    // The same rules over the rows of one posting (ORIGEM, ID_ORIGEM; for "CARTAO", the bank
    // row's CODIGO), read inside the caller's transaction: its violations, none when the posting
    // conserves money. Money brought in or taken out by hand ("LANCAMENTO", "ABERTURA_COFRE",
    // "ANTERIOR") has nothing to compare.
    static QStringList VerificarLancamento(zorv::db::Connection& aConexao, const QString& aOrigem, int aIdOrigem);
    // Called by every writer of a money row: before the transaction that wrote it commits, the
    // posting is checked (VerificarLancamento, once per posting) and a violation stops the
    // commit with TErroLancamentoDesequilibrado; the posting is then rolled back, nothing
    // written. Outside a transaction the check runs at once.
    static void ConferirAoConfirmar(zorv::db::Connection& aConexao, const QString& aOrigem, int aIdOrigem);
};
