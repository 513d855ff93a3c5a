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
//   posted, to nothing once cancelled (an NF-e's, to nothing or its total);
// - a settled title's rows add up to what was paid (a payable's, to minus it), an open one's
//   to nothing;
// - a card company's credit has the settled card rows that carry its key, and a single
//   settlement's credit is their net; no settled card row lacks its credit;
// - the carry-over into a new safe is the closed safe's balance; a register conferred has
//   its cash counted into the safe (VALOR_CAIXA its cash, the counted amount with its
//   difference), one not conferred has nothing there; no conference waits in a closed safe;
// - entries typed in the bank ledger and the cash a safe opens with are money brought in or
//   taken out by hand: reported, with nothing to compare.
// Beside them: no row lacks its posting, no amount holds a fraction of a centavo, and no open
// store-credit receivable lacks the customer who owes it. Every sum is exact over any rows the
// tables can hold (MoneySum; the engine's own sums stop at 64 bits).
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};
