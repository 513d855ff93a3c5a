#pragma once
// A supplier's note cancelled by its issuer (event 110111), as the tax authority's distribution
// service (DF-e) tells it: the summary of the event (resEvento) or the whole event
// (procEventoNFe, registered), without widgets.
//
// Each cancellation is kept for the company by the note's key (NFE_DFE_CANCELAMENTOS), whether
// the note was imported before it or comes later (in the same batch or a later one): a note
// imported after its cancellation is imported cancelled, without payables
// (TImportacaoNFeEntrada). The purchase of a cancelled note is marked (COMPRAS.NFE_CANCELADA
// "SIM", NFE_CANCELAMENTO the reason: the event's xJust, or "cancelada pelo emitente" when the
// summary carries none) and no longer counts as authorised (NFE_AUTORIZADA "NAO"); its payables
// still open (nothing paid on them), the balances partial payments left among them (they carry
// the purchase), are cancelled (QUITADO "CENCELADO", VALOR_SALDO 0), never deleted; one paid in
// part or whole is kept and named. The purchase is not posted to stock
// afterwards (TBaixaCompra refuses it); one posted before stays posted, shown cancelled with its
// reason, and the user decides its reversal (TBaixaCompra::Estornar, then Excluir). All of it is
// one posting that locks the purchase first, as the payment of one of its payables does, so a
// payment running at another terminal is waited for and then seen paid.
#include "TCompraNFe.h"

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct TCancelamentoNFe {
    QString Chave;
    QString Protocolo; // nProt of the event
    QDateTime Data; // dhEvento
    QString Motivo; // xJust, or TCancelamentoCompra::MotivoPadrao
    QString NSU; // of the document that told it
};

struct TResultadoCancelamento {
    int Compra = 0; // the purchase of the note (0: the company has not imported it yet)
    QString Nota; // "1234 (série 1) de EMPRESA TESTE LTDA"
    bool Baixada = false; // the purchase was posted to stock
    bool JaCancelada = false; // told before: nothing changed
    int ContasCanceladas = 0; // open payables cancelled now
    int ContasPagas = 0; // payables paid in part or whole, kept
    QString Mensagem; // for the user, naming the note ("" when there is no purchase or nothing changed)
};

class TCancelamentoCompra {
public:
    TCancelamentoCompra() = delete;

    // The reason of a cancellation whose summary carries none.
    static QString MotivoPadrao() { return QStringLiteral("cancelada pelo emitente"); }

    // The cancellation a distributed document tells (its root element AKind): a summary of an
    // event (resEvento) or a whole event registered by the authority (procEventoNFe with
    // retEvento 135, 136 or 155), of type 110111 and of a key of 44 digits; nothing for any
    // other document.
    static std::optional<TCancelamentoNFe> LerEvento(const QString& AKind, const QByteArray& AXml);

    // Keeps the cancellation for the company and marks the note's purchase, when there is one,
    // as said above. A cancellation told again (the summary, then the whole event) keeps the
    // reason the event gives.
    static TResultadoCancelamento Registrar(zorv::db::Connection& AConexao, int AEmpresa, const TCancelamentoNFe& ACancelamento);

    // The cancellation the company received for the key, if any.
    static std::optional<TCancelamentoNFe> Cancelamento(zorv::db::Connection& AConexao, int AEmpresa, const QString& AChave);
    // Marks, in the caller's transaction, the purchase ACompra of a note imported after its
    // cancellation (the cancellation's row keeps the purchase).
    static void VincularCompra(zorv::db::Connection& AConexao, int AEmpresa, const QString& AChave, int ACompra);

    // What the purchase records of its note's authorisation once cancelled (NFE_AUTORIZACAO).
    static QString Descricao(const TCancelamentoNFe& ACancelamento);
};
