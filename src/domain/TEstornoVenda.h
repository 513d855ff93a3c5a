#pragma once
// What a sale's cancellation undoes, and the record of voided document numbers: the routines
// the counter's NFC-e (and non-fiscal receipt) and the back office's NF-e share.
//
// - EstornarVenda: the one list of what a cancelled sale reverses, whatever its document (the
//   caller has marked the sale's row cancelled, under its lock, in the same posting):
//     1. the stock: an NF-e's, the rows its authorisation wrote (kDocumentoSaidaNFe,
//        kDocumentoEntradaNFe: out, in or nothing by its purpose and operations), each undone
//        by its opposite, document "CANCEL-NFE-<sale>"; a counter sale's, the goods of its
//        items back in (TItensVenda::CancelarEstoqueVenda, "CANCEL-NFCE-<sale>"); rows undone
//        before are not undone again;
//     2. the receivables still owed cancelled, the balance instalments of partial receipts
//        among them (they carry the sale); one the customer paid stays paid; the payables
//        of an entry NF-e the shop issued (TContasPagarNFe) likewise;
//     3. the card receivables the card company has not paid deleted; a paid one stays, marked
//        (TMovimentosFinanceiros::MarcaCartaoVendaCancelada);
//     4. each cash register row of the sale reversed (EstornarCaixa);
//     5. each bank row of the sale (PIX) reversed (EstornarBanco), by the keys its issuers
//        write: the counter's DOCUMENTO "<NFCE|PDV|NFE>: <sale>", the NF-e's HISTORICO
//        (HistoricoPixNFe, HistoricoPagamentoPixNFe).
// - EstornarCaixa: each row the sale booked in a cash register (CAIXA_MOVIMENTO rows of the
//   sale, active, not reversed, other than reversals) gets its opposite "ESTORNO" of its kind:
//   a credit (money received) a debit, a debit (money an entry note paid out) a credit. The
//   reversal goes into the canceller's open register (his user and terminal), never into a
//   closed one: the sale's own register may have been closed and its cash conferred into the
//   safe since, and the money paid back leaves the drawer that pays it. With rows to reverse
//   and no such register, or a drawer with less cash than it pays back (as a bleed), the
//   cancellation is refused (TErroCaixa) and nothing of it is written: RecusaEstornoCaixa says
//   so before the authority is asked.
// - EstornarBanco: each credit the sale booked on a bank account, found by the keys its issuer
//   wrote (DOCUMENTO or HISTORICO), gets a debit on the same account, and each debit (an entry
//   note paid by PIX, found by its HISTORICO) a credit, with the account's balance moved back
//   (TSaldosFinanceiros).
// Each reversal belongs to the posting of the row it undoes (its ORIGEM and ID_ORIGEM): rows
// written before rows named their posting ("ANTERIOR") are reversed as such.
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

    // The DOCUMENTO of the MOV_ESTOQUE rows an authorised NF-e writes (REFERENCIA_ID the sale):
    // the goods it took out and the goods it brought in.
    static constexpr const char* kDocumentoSaidaNFe = "VENDA-NFE";
    static constexpr const char* kDocumentoEntradaNFe = "ENTRADA-NFE";
    // The HISTORICO of the bank credit of an NF-e paid by PIX.
    static QString HistoricoPixNFe(int aVenda);
    // The HISTORICO of the bank debit of an entry NF-e the shop paid by PIX.
    static QString HistoricoPagamentoPixNFe(int aVenda);
    // The HISTORICO of the bank row that reverses one of those of a cancelled sale.
    static QString HistoricoEstornoPix(int aVenda);
    // The DOCUMENTO a bank credit of the sale's issuer carries ("NFCE: <sale>", "PDV: <sale>"
    // and, for another kind of document, "<TIPO_NF>: <sale>"), as EstornarVenda finds them.
    static QStringList DocumentosBanco(const QString& aTipoNF, int aVenda);

    // Everything the cancellation of the sale reverses (the list above), in the caller's
    // posting. The sale's TIPO_NF says how its stock moved.
    static void EstornarVenda(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda);

    // Why the cancellation of the sale cannot reverse its register rows now ("" when it can, or
    // when it has none): the canceller (aContexto's user and terminal) has no open register, or
    // his drawer holds less cash than the sale's rows pay back. Read without locks, before the
    // authority is asked; EstornarCaixa decides again under the register's lock.
    static QString RecusaEstornoCaixa(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa,
                                      int aVenda);
    // aNumero: the document's number written on the reversals.
    static void EstornarCaixa(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                              int aNumero);
    // The credits whose DOCUMENTO is one of aDocumentos or whose HISTORICO is one of aHistoricos,
    // and the debits whose HISTORICO is one of aHistoricos.
    static void EstornarBanco(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                              const QStringList& aDocumentos, const QStringList& aHistoricos);

    static void RegistrarNumerosInutilizados(zorv::db::Connection& aConexao, int aEmpresa, const TDocumentoInutilizado& aTipo,
                                             int aSerie, int aInicial, int aFinal);
};
