#pragma once
// An NF-e whose cancellation is with the tax authority: the mark the cancellation leaves on the
// note's row while it waits for the answer (VENDAS.CANCELAMENTO_PEDIDO, when it was sent by the
// database's clock; CANCELAMENTO_TERMINAL, from where).
//
// An entry note's payables are paid only while the note stands, and the note is cancelled only
// while none of them is paid (TContasPagarNFe). The authority takes seconds to answer, so what
// the cancellation looked at before asking it may change meanwhile. Hence:
// - the cancellation marks the note (Marcar) in a posting of its own, committed before the
//   authority is asked: the note's row locked, then the note looked at again (cancelled by
//   another terminal, a payable paid);
// - a payment of a payable of the note takes the same row lock first (TBaixaTitulos) and is
//   refused while the note is marked or cancelled (RecusaPagamento), nothing written.
// Whichever comes second sees the other: a payment under way keeps the mark waiting, which then
// finds it paid; a mark committed keeps every payment out until the authority answered.
//
// The mark goes with the answer: a cancellation recorded clears it with the note's other
// columns (TEventosNFe::RegistrarCancelamento), one refused or unanswered clears it (Desmarcar).
// A cancellation killed in between leaves it, and the note is not stuck for it: the next
// cancellation of the note marks it again and asks the authority (which says whether it holds
// the cancellation already), the program's next start releases the marks of its own terminal
// (Liberar), and a mark older than MinutosPedido, far longer than the authority's client waits
// for its answers, is a cancellation that ended without one: it keeps no payment out. Should the
// authority have registered such a cancellation after all, recording it later finds the payment,
// whose reversal then gives the money back (TBaixaTitulos::Estornar).
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct TPedidoCancelamento {
    QDateTime Desde; // when it was sent, as stored: the mark's own value
    QString Terminal;
    bool Interrompido = false; // older than MinutosPedido
};

class TCancelamentoEmCurso {
public:
    TCancelamentoEmCurso() = delete;

    static constexpr int MinutosPedido = 10;

    // The note's mark, as it is now (none: nullopt).
    static std::optional<TPedidoCancelamento> Pedido(zorv::db::Connection& aConexao, int aVenda);

    // Marks the company's note aVenda as being cancelled from aTerminal, in a posting of its own
    // (see above). Returns why it cannot be cancelled now ("" when it was marked; aMarca then
    // holds the mark): already cancelled (aJaCancelada true) or one of its payables paid.
    static QString Marcar(zorv::db::Connection& aConexao, int aEmpresa, int aVenda, const QString& aTerminal,
                          TPedidoCancelamento* aMarca, bool* aJaCancelada = nullptr);
    // Clears the mark aMarca left; nothing when another cancellation of the note marked it since.
    static void Desmarcar(zorv::db::Connection& aConexao, int aVenda, const TPedidoCancelamento& aMarca);

    // The company's notes marked by aTerminal or interrupted (see above).
    static int Pendentes(zorv::db::Connection& aConexao, int aEmpresa, const QString& aTerminal);
    // Clears those marks, each in its own posting, but for the notes aManter keeps (by their
    // access key: a cancellation the authority is known to hold, not recorded yet). Returns how
    // many were cleared.
    static int Liberar(zorv::db::Connection& aConexao, int aEmpresa, const QString& aTerminal,
                       const std::function<bool(const QString& aChave)>& aManter = {});

    // Why the payable aDocumento of the note aVenda cannot be paid now: the note cancelled, or
    // marked and not interrupted ("" otherwise). Reads the note as it is: the caller holds its
    // row lock.
    static QString RecusaPagamento(zorv::db::Connection& aConexao, int aVenda, const QString& aDocumento);
};
