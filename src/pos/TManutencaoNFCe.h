#pragma once
// The documents the point of sale issued, kept after the sale: the list of the back office's
// NFC-e window and of the sale window's issued sales, the cancellation of an NFC-e or of a
// non-fiscal sale, and the voiding of NFC-e numbers. Both windows go through here, so a
// cancellation comes to the same in either.
//
// Rules kept here:
// - A cancellation is one posting: the sale's row, the stock returned, the sale's receivables
//   and card receivables removed, its cash movements reversed (a debit "ESTORNO" per credit of
//   the sale, in the canceller's open register: the sale's may be closed and conferred) and its
//   PIX bank credit reversed (a debit on the same account, its balance moved back). All or
//   nothing; a sale already cancelled is not posted twice. A sale with register rows is not
//   cancelled (nor sent to the authority) while the canceller has no open register here, or
//   his drawer lacks the cash it pays back (RecusaCancelamento says so).
// - An NFC-e is cancelled at the authority first (TNFCeService::CancelarNFCe): only a
//   registered cancellation (135, 136, 155) is posted. When the posting fails after that, the
//   authority's answer is kept on disk and the next cancellation of the sale posts it without a
//   new event, so the authority and the database end up agreeing.
// - Voided numbers are recorded only on NFC-e rows (model 65, the series given) of the company;
//   a number without such a row gets a row of its own, listed under "Inutilizados". All the
//   range in one posting.
// - Every filter reaches the database as a parameter.
#include "domain/TContextoOperacao.h"
#include "domain/TListaDocumentos.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TNFCeService;
struct TCancelamentoNFCe;

// The tabs of the list and the document code each shows (NFE_SITUACAOCODIGO); the last tab
// shows the non-fiscal sales, whatever their code.
enum class TAbaNFCe { Transmitidos, Duplicidade, Inutilizados, Gravados, OffLine, Cancelados, Denegado, NaoFiscais };

// The search and sort column of the list.
using TColunaNFCe = TColunaDocumento;

// The filters every document list has (a text in Total that is not a number lists nothing),
// and the tab.
struct TFiltroNFCe : TFiltroDocumento {
    TAbaNFCe Aba = TAbaNFCe::Transmitidos;
};

struct TLinhaNFCe {
    int Codigo = 0;
    int Numero = 0;
    QString Serie;
    QDate Emissao;
    QString Cliente;
    QString Chave;
    QString Protocolo;
    zorv::Money Total;
    QString TipoNF; // "NFCE", "PDV"
    QString Status;
    QString Operacao;
    QString SituacaoCodigo;
    QString SituacaoSefaz; // the authority's last word (a resend's refusal too)
    QString Transmitido;
    QString Arquivo;
    int QtdeProdutos = 0;
    QString Modelo;
    int IdCaixa = 0; // the register the sale was made in
};

// The list a cancellation comes from: the back office's NFC-e window or the sale window's
// issued sales. Their messages differ in a few characters.
enum class TOrigemCancelamento { Retaguarda, PDV };

// What an action came to, as the window shows it.
struct TResultadoNFCe {
    bool Ok = false;
    QString Titulo;
    QString Mensagem;
};

class TManutencaoNFCe {
public:
    TManutencaoNFCe(zorv::db::Connection& aConexao, TContextoOperacao aContexto);

    static QString CodigoDaAba(TAbaNFCe aAba); // "100", "D", ... ("" for NaoFiscais)

    // The statement of the list and its parameters (benchmarks run it directly).
    QString SqlLista(const TFiltroNFCe& aFiltro, zorv::db::Params& aParametros) const;
    QList<TLinhaNFCe> Listar(const TFiltroNFCe& aFiltro) const;
    // The sale window's issued sales: the concluded sales of the register aCaixa by the user
    // aUsuario, fiscal (NFC-e) or not (aFiscal false: "PDV"), newest first; a sale discarded
    // with its NFC-e number kept for voiding is not among them.
    QList<TLinhaNFCe> ListarEmitidas(int aCaixa, int aUsuario, bool aFiscal) const;
    // The items of a sale (for the items tab): item, barcode, description, quantity, unit,
    // price, total.
    using TItem = TItemDocumento;
    QList<TItem> Itens(int aVenda) const;

    // The customer filter's entries: the active customers as "NAME | CPF/CNPJ" (or "SEM
    // CPF/CNPJ"), by code.
    QList<std::pair<int, QString>> Clientes() const;

    // The company's NFC-e issued in contingency in the last 30 days and not yet authorised
    // (a refused resend included).
    int ContarContingencias() const;

    // Why the sale cannot be cancelled ("" when it can); aTitulo gets the message's title.
    QString RecusaCancelamento(int aVenda, QString* aTitulo = nullptr,
                               TOrigemCancelamento aOrigem = TOrigemCancelamento::Retaguarda) const;
    // What may be done with a listed document, decided from its row (titled "Documento Fiscal").
    // Why it may not be sent to the authority again ("" when it may): it was sent already, or
    // it was cancelled.
    static QString RecusaReenvio(const TLinhaNFCe& aLinha);
    // Its situation may be asked of the authority: an NFC-e with its access key.
    static bool PodeRecuperar(const TLinhaNFCe& aLinha);
    // Why it may not be mailed ("" when it may): only an NFC-e the authority took (authorised,
    // or cancelled after that) is mailed.
    static QString RecusaEmail(const TLinhaNFCe& aLinha);
    // Cancels an NFC-e at the authority through aServico, then posts it. aServico may be null
    // for a non-fiscal sale.
    TResultadoNFCe Cancelar(int aVenda, const QString& aJustificativa, TNFCeService* aServico,
                            TOrigemCancelamento aOrigem = TOrigemCancelamento::Retaguarda);
    // The posting of a cancellation (see the header). aEvento null for a non-fiscal sale.
    // False when the sale had been cancelled before (nothing written).
    bool RegistrarCancelamento(int aVenda, const TCancelamentoNFCe* aEvento);

    // Voids the numbers at the authority and records them (102, or 563: voided before).
    TResultadoNFCe Inutilizar(TNFCeService& aServico, int aSerie, int aInicial, int aFinal, const QString& aJustificativa);
    void RegistrarNumerosInutilizados(int aSerie, int aInicial, int aFinal);

    // Runs inside the cancellation's posting after its writes, before the commit.
    std::function<void()> AntesDeConfirmar;

private:
    zorv::db::Connection& m_conexao;
    TContextoOperacao m_contexto;
};
