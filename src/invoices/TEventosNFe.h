#pragma once
// What is done to an NF-e after its authorisation: the cancellation (event 110111), the
// correction letter (CC-e, event 110110) and the voiding of a range of numbers.
//
// Synchronous and widget-free: the list's dialogs run it off the screen's thread on a worker's
// own connection and show the message it returns. What it is doing arrives through
// OnStatusChange.
//
// Rules kept here:
// - Cancellation: the authority first, asked so it is never asked twice for the same thing
//   (the answer saved for the key, then the authority by the key, then the event:
//   fiscal::ws::cancelDocument). A registered cancellation (135, and 155 out of time) is then
//   one posting: the note's row (the reason stored with it), its unpaid instalments cancelled,
//   the stock its issue took out returned through the stock controller, the cash register and
//   PIX bank rows its issue booked reversed (in the canceller's open register, never a closed
//   one; balances through TSaldosFinanceiros), the order and the note through SPNFE_PROCESSAR
//   "CANCELAR". A refused event leaves the note exactly as it was. A note with register rows to
//   reverse is not sent while the canceller has no open register here (or its drawer lacks the
//   cash it pays back): RecusaCancelamento says so. A note another terminal cancelled at the
//   same moment is told as already cancelled. A posting that failed (or was killed) after the authority registered
//   the event is finished from the saved answer at the next try or at the next start
//   (ConcluirPendentes), without a new event. While the authority has it, the note is marked
//   as being cancelled (committed before asking it, under the note's lock, its payables looked
//   at again): no payable of the note is paid meanwhile (TCancelamentoEmCurso). The answer
//   clears the mark; the next start clears those its terminal left.
// - Correction letter: its sequence is the note's last accepted one (VENDAS.NFE_CCE_SEQUENCIA)
//   plus 1; an accepted letter moves it in the same posting as the note's SEFAZ text. A
//   letter the authority accepted but the database missed (its answer is saved) is recorded
//   before the next one is sent; when the authority answers that the sequence exists (573)
//   its registered letters are fetched by the key and recorded, so the next try goes on.
// - Voiding: refused while the range holds a note the authority has (authorised, denied,
//   cancelled, or in contingency); 102 and 563 (voided before) are recorded on the range, so
//   the list's "Inutilizada" tab shows every number.
// - Each signed request and the authority's answer are kept as procEventoNFe / procInutNFe in
//   the documents folder, beside the note's XML.
#include "domain/TContextoOperacao.h"
#include "platform/fiscal/ws/Cancellation.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QString>

#include <functional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TConfigEventosNFe {
    TContextoOperacao Contexto; // company, terminal and operator
    zorv::fiscal::ws::Settings WebServices; // saveDir: where the notes' documents are kept
};

// What an action came to, as the window shows it.
struct TResultadoEventoNFe {
    bool Ok = false; // accepted by the authority and recorded
    bool SemResposta = false; // the authority could not be asked or did not answer: nothing changed
    bool Pendente = false; // the authority registered it, the database did not take it yet
    int Codigo = 0; // the authority's status
    QString Motivo;
    QString Protocolo;
    int Sequencia = 0; // correction letter: the sequence sent
    QString Arquivo; // the procEventoNFe / procInutNFe kept
    QString Titulo;
    QString Mensagem;
};

// The voiding check's answer.
struct TValidacaoNumeracao {
    bool Disponivel = false;
    QString Mensagem;
};

class TEventosNFe {
public:
    TEventosNFe(zorv::db::Connection& aConexao, TConfigEventosNFe aConfig);

    std::function<void(const QString&)> OnStatusChange;

    // The number as the messages show it: zero-padded to 6.
    static QString Numero6(int aNumero);
    // A correction letter's text as it is counted and sent: line breaks to a blank, trimmed,
    // double blanks to one.
    static QString TextoNormalizado(const QString& aTexto);

    // Why the note cannot be cancelled / get a correction letter ("" when it can); aTitulo
    // gets the message's title, aAviso whether it is a warning (already cancelled) rather than
    // information.
    QString RecusaCancelamento(int aVenda, QString* aTitulo = nullptr, bool* aAviso = nullptr) const;
    QString RecusaCartaCorrecao(int aVenda, QString* aTitulo = nullptr) const;
    int NumeroNota(int aVenda) const;

    // The cancellation, as described above. aJustificativa: 16 to 255 characters (upper-cased).
    TResultadoEventoNFe Cancelar(int aVenda, const QString& aJustificativa);
    // The posting of a registered cancellation; false when the note had been cancelled before
    // (nothing written).
    bool RegistrarCancelamento(int aVenda, const zorv::fiscal::ws::Cancellation& aEvento);

    // The correction letter, as described above: aTexto of 15 to 1000 characters once line
    // breaks and double blanks are folded.
    TResultadoEventoNFe EnviarCartaCorrecao(int aVenda, const QString& aTexto);

    // Whether the company's NF-e numbers aInicial..aFinal of the series can be voided.
    TValidacaoNumeracao ValidarNumeracaoDisponivel(int aSerie, int aInicial, int aFinal) const;
    // The voiding, as described above (model 55, aAno of 4 digits).
    TResultadoEventoNFe Inutilizar(int aAno, int aSerie, int aInicial, int aFinal, const QString& aJustificativa);
    void RegistrarNumerosInutilizados(int aSerie, int aInicial, int aFinal);

    // Finishes what the authority registered and the database missed (a failed or killed
    // posting): cancellations and correction letters found in the documents folder. Returns
    // how many notes were settled. Asks the authority nothing.
    int ConcluirPendentes();

    // Runs inside the cancellation's posting after its writes, before the commit.
    std::function<void()> AntesDeConfirmar;

private:
    struct Nota;
    Nota ler(int aVenda) const;
    QString pastaDa(const Nota& n) const;
    int registrarCartasSalvas(const Nota& n, const QString& aPasta);
    bool registrarCarta(int aVenda, int aSequencia);
    int sincronizarCartas(zorv::fiscal::ws::SefazClient& aCliente, const Nota& n, const QString& aPasta);
    void status(const QString& t);
    void logarPendente(const QString& aChave, const QString& aErro);

    zorv::db::Connection& m_conexao;
    TConfigEventosNFe m_config;
};
