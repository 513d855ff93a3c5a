#pragma once
// The issue of an invoice's NF-e: checked, numbered once, built, signed, validated, sent to the
// tax authority, and, only when authorised, closed and booked in one posting.
//
// Synchronous and widget-free: the entry window runs it off the screen's thread on a worker's
// own connection and shows what it returns. What it is doing arrives through OnStatusChange.
//
// How a number and its document are kept (the same routines as the counter's NFC-e):
//  - the checks that need no authority run first: a refusal spends no number. The first: the
//    note's purpose fits its items' operations as the authority checks it (a return of goods
//    carries only returns, a return goes only on a return or a complementary note:
//    TTabelaCFOP::RecusaFinalidade, rejections 327 and 328). Among them what
//    the note's money is (TDinheiroNFe): a note mixing operations that are paid with operations
//    that are not is refused, whatever its payment form; an entry note the shop pays goes in
//    cash, by PIX or on terms (its instalments the payables of TContasPagarNFe, owed to the
//    note's person and to nobody else), never by the shop's card or cheque, which no finance
//    row pays;
//  - the number is drawn from CONFIG_EMPRESAS.NFE_SEQUENCIA and stored in the invoice in one
//    posting on the invoice's locked row, only while it has none, and every later attempt
//    reuses it: two terminals pressing F3 on one note spend one number, and the second is
//    told the first is transmitting it;
//  - the document is built from the rows and its access key stored in the invoice, on its
//    locked row, before the document leaves; the signed document and every answer are saved
//    in the documents folder before the next step. From then until the authority is asked by
//    the key the invoice is read-only (TNotaNFe::SomenteLeitura): "not found" (217) or a
//    rejection opens it again;
//  - an invoice that has a key is first asked about by that key: a document the authority
//    already holds (an answer lost, a kill before the result was stored) is taken with its
//    protocol, never sent under another number; a duplicate (204) or a number held under
//    another key of ours (539) is settled the same way;
//  - authorised (100, 150): the result, the customer's last sale, the stock exits (through
//    TEstoqueController), the payment as the note's operation moves it (TDinheiroNFe: a sale's
//    into the register or the PIX account, an entry note's out of them, nothing for an
//    operation that carries no payment, whose document says tPag 90) and SPNFE_PROCESSAR
//    "FECHAR" (the order invoiced) are one posting; an invoice already closed is never booked
//    twice; the register is the note's own while open, else the issuer's open one (a closed
//    register is never written);
//    when that posting fails the result says the note was authorised and will be finished by
//    the next attempt or the NF-e list's opening (ConcluirAutorizadas), and the cause is logged;
//  - use denied (110, 301, 302): stored as denied ("DENEGADO"), the number spent, no money,
//    and in the same posting the titles still owed cancelled as the cancellation cancels them
//    (a sale's receivables, an entry note's payables; a paid one stays as it is);
//  - any other answer: its code and message stored, the invoice open with number and key;
//  - no answer (the authority unreachable, a time-out the look-up by key could not settle):
//    the invoice stays open and pending with its number, key and signed document, and is sent
//    again later (EnviarPendentes, or a new attempt) after asking by the key;
//  - before a new document leaves, the state's service is asked for its status. When it does
//    not answer, nothing is sent and the invoice stays pending. When it reports itself
//    stopped (108, 109) nothing is sent either: the invoice stays pending and, when
//    no earlier document of it can be at the authority (none was sent, or the authority
//    said it holds none), the result offers the state's virtual authoriser (SVC-AN or
//    SVC-RS). Emitir with ContingenciaSVC then issues it there: tpEmis 6 or 7, dhCont and
//    xJust, a new key, signed again. A document whose fate is unknown is never re-keyed.
#include "domain/TContextoOperacao.h"
#include "domain/TEstornoVenda.h"
#include "invoices/TDocumentosNFe.h"
#include "invoices/TGeradorNFe.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db
namespace zorv::fiscal {
class Signer;
} // namespace zorv::fiscal

enum class TDesfechoNFe {
    Autorizada, // authorised and booked (or found closed already)
    Denegada, // use denied: stored, number spent, nothing booked
    Rejeitada, // the authority refused it: code and message stored, still open
    Pendente, // no answer: open with number and key, to be sent again
    Recusada, // refused here before a number was spent (or before sending)
    Falha, // a local failure (database, folder, certificate): nothing booked
};

// Where the document goes.
enum class TFormaEmissaoNFe {
    Normal, // the state's authoriser
    ContingenciaSVC, // the state's virtual authoriser, while the state's service is stopped
};

// Where a refusal sends the user in the entry window.
enum class TPendenciaNFe { Nenhuma, ChaveReferenciada, Parcelas, Cartao, Dados };

struct TResultadoNFe {
    TDesfechoNFe Desfecho = TDesfechoNFe::Falha;
    TPendenciaNFe Pendencia = TPendenciaNFe::Nenhuma;
    bool JaFechada = false; // the invoice was closed before this call: nothing was done
    int Venda = 0; // the invoice (VENDAS.CODIGO)
    int Numero = 0;
    QString Chave;
    int Codigo = 0; // the authority's status
    QString Motivo;
    QString Protocolo;
    QString Arquivo; // NFE_ARQUIVO: the nfeProc of an authorised or denied document
    QString Mensagem; // what the window shows
    // Pending because the state's service is stopped: the virtual authoriser that may issue
    // the note now (its tpEmis, 6 or 7, and its name); 0 and "" when there is no such offer.
    int TipoEmissaoSVC = 0;
    QString AutorizadorSVC;
    bool Fechada() const { return Desfecho == TDesfechoNFe::Autorizada; }
};

// One send of the entry window: the note's emission result and, when that attempt closed the note,
// what printing its DANFE and mailing it came to.
struct TEnvioNFe {
    TResultadoNFe Resultado;
    std::optional<TResultadoDocumentosNFe> Documentos;
};

struct TConfigEmissaoNFe {
    TContextoOperacao Contexto; // company, terminal and operator
    zorv::fiscal::ws::Settings WebServices; // saveDir: where documents and answers are kept
};

class TEmissaoNFe {
public:
    TEmissaoNFe(zorv::db::Connection& aConexao, TConfigEmissaoNFe aConfig);
    ~TEmissaoNFe();
    TEmissaoNFe(const TEmissaoNFe&) = delete;
    TEmissaoNFe& operator=(const TEmissaoNFe&) = delete;

    std::function<void(const QString&)> OnStatusChange;
    // Tests: run just before the numbering's and the authorisation's postings commit.
    std::function<void()> AntesDeConfirmarNumeracao;
    std::function<void()> AntesDeConfirmarConclusao;

    // True when the invoice has no number yet: the window asks "TEM CERTEZA QUE DESEJA\r
    // Finalizar Nota Fiscal e baixar estoque?" before the first attempt.
    bool PrimeiraTransmissao(int aVenda) const;

    // Issues the invoice's NF-e, as described above.
    TResultadoNFe Emitir(int aVenda, TFormaEmissaoNFe aForma = TFormaEmissaoNFe::Normal);

    // Emitir, then the note's DANFE printed and its mails sent (TDocumentosNFe::Concluir with
    // aDocumentos) only on the attempt that authorised it: a note found closed already is
    // neither printed nor mailed again.
    TEnvioNFe EmitirEConcluir(int aVenda, TFormaEmissaoNFe aForma, const TConfigDocumentosNFe& aDocumentos);
    // A normal attempt left pending because the state's service is stopped, with a virtual
    // authoriser named: the user may send the note there (EmitirEConcluir in ContingenciaSVC).
    static bool OfereceContingencia(const TResultadoNFe& aResultado, TFormaEmissaoNFe aForma);

    // The company's invoices numbered but neither settled nor closed (lowest number first).
    std::vector<int> Pendentes() const;
    // Sends each pending invoice again (Emitir: the key asked first). The first one that gets
    // no answer stops the run. Returns the results in order.
    std::vector<TResultadoNFe> EnviarPendentes();
    // The pending invoices whose authorised document (the nfeProc of their key, saved in the
    // documents folder) is there while the database missed the authorisation: each is closed
    // and booked from it, nothing asked of the authority. Returns the results of those closed.
    std::vector<TResultadoNFe> ConcluirAutorizadas();

    // The HISTORICO of the bank credit of an invoice paid by PIX: the key its cancellation
    // reverses it by.
    static QString HistoricoPix(int aVenda);

    // The payment kind of a payment form (its TIPO_PAGAMENTO in upper case).
    static QString TipoPagamento(zorv::db::Connection& aConexao, int aFormaPagamento);

    // The DOCUMENTO of the MOV_ESTOQUE rows an authorised invoice writes (REFERENCIA_ID the
    // invoice): the goods it took out and the goods it brought in. Its cancellation undoes
    // exactly these rows.
    static constexpr const char* kDocumentoSaida = TEstornoVenda::kDocumentoSaidaNFe;
    static constexpr const char* kDocumentoEntrada = TEstornoVenda::kDocumentoEntradaNFe;

private:
    struct Venda;
    Venda ler(int aVenda) const;
    TResultadoNFe verificar(const Venda& v);
    TResultadoNFe emitir(int aVenda, TFormaEmissaoNFe aForma);
    bool perguntar(const Venda& v, TResultadoNFe& r, bool& aChaveLivre);
    bool numerar(const Venda& v, int& aNumero);
    TResultadoNFe enviar(const Venda& v, TFormaEmissaoNFe aForma, bool aChaveLivre, int aTpEmisChave);
    bool escolherEmissao(const Venda& v, TFormaEmissaoNFe aForma, bool aChaveLivre, int aTpEmisChave,
                         TContingenciaNFe& aContingencia, TResultadoNFe& r);
    TResultadoNFe concluir(const Venda& v, const QString& aChave, const zorv::fiscal::ws::Protocol& aProt,
                           const QString& aArquivo);
    bool adotar(const Venda& v, const QString& aChave, const zorv::fiscal::ws::Protocol& aProt, TResultadoNFe& r);
    void lancarPagamento(const Venda& v);
    int caixaDoPagamento(const Venda& v) const;
    struct TMovimentosEstoque {
        int saidas = 0, entradas = 0;
    };
    TMovimentosEstoque baixarEstoque(const Venda& v);
    void status(const QString& t);
    const zorv::fiscal::Signer& assinante();

    zorv::db::Connection& m_conexao;
    TConfigEmissaoNFe m_config;
    std::unique_ptr<zorv::fiscal::ws::SefazClient> m_cliente;
    std::unique_ptr<zorv::fiscal::Signer> m_assinante;
};
