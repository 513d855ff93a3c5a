#pragma once
// What a sale's cancellation undoes of its money, and the record of voided document numbers:
// the routines the counter's NFC-e and the back office's NF-e share.
//
// - EstornarCaixa: each credit the sale booked in a cash register (CAIXA_MOVIMENTO rows of the
//   sale, active, not reversed) gets a debit "ESTORNO" of its kind in the same register.
// - EstornarBanco: each credit the sale booked on a bank account, found by the keys its issuer
//   wrote (DOCUMENTO or HISTORICO), gets a debit on the same account with the account's
//   balance moved back (TSaldosFinanceiros).
// - RegistrarNumerosInutilizados: the numbers of a range the authority voided, recorded on the
//   company's documents of that model and series that never reached the authority; a number
//   without a document gets a row of its own, so the list's voided tab shows every one.
//
// Each joins the caller's posting (the cancellation is one); nothing is shown here.
#include "domain/TContextoOperacao.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// The kind of document whose numbers are voided.
struct TDocumentoInutilizado {
    QString Modelo; // "65" NFC-e, "55" NF-e
    QString TipoNF; // "NFCE", "NFE"
    QString Codigo; // NFE_SITUACAOCODIGO of a voided number ("I", "5")
    QString Situacao; // STATUS written on a voided document; empty: kept
};

class TEstornoVenda {
public:
    TEstornoVenda() = delete;

    // aNumero: the document's number written on the debits.
    static void EstornarCaixa(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                              int aNumero);
    // The credits whose DOCUMENTO is one of aDocumentos or whose HISTORICO is one of aHistoricos.
    static void EstornarBanco(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                              const QStringList& aDocumentos, const QStringList& aHistoricos);

    static void RegistrarNumerosInutilizados(zorv::db::Connection& aConexao, int aEmpresa, const TDocumentoInutilizado& aTipo,
                                             int aSerie, int aInicial, int aFinal);
};
