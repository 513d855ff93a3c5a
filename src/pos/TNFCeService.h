#pragma once
// The NFC-e of a concluded sale: built (TNFCeVenda), signed, validated, sent to the tax
// authority and printed, or issued in offline contingency and sent later; its result stored
// in the sale's row.
//
// Synchronous, and meant to run off the screen's thread: it works on the connection it is
// given (a worker's own attachment), touches no widget and shows no message. What it is doing
// arrives through OnStatusChange, each failure through OnNFCeError, and what it came to is left
// in Desfecho with the message for the window in MensagemFinal.
//
// How a number and its document are kept:
//  - the sale's NUMERO_NOTAFISCAL is reused on every try; the document of a number keeps its
//    access key (TNFCeVenda::CodigoNumerico), and the key is stored in the sale before the
//    document leaves;
//  - every signed document and every answer is saved by the web-service client before the
//    next step; a contingency document is saved here before it is printed;
//  - an answer that did not come is settled by asking the authority by the key (the client
//    does it at once); a duplicate (204) takes the authorised document found by the key, the
//    one we saved with the protocol's digest; a duplicate of the number under another key
//    (539) takes that document when it is ours (our contingency or normal twin); only when the
//    number belongs to a document we never made is a new number drawn;
//  - no answer at all (no internet, the service unreachable, a time-out the look-up could not
//    settle): the document is rebuilt in contingency (tpEmis 9, dhCont, xJust, its own key and
//    signature), saved, stored as "CONTIGENCIA" and printed with its notices. EnviarContingencias
//    sends those documents later under the same rules. When the service cannot be reached at
//    all (its name does not resolve, no connection opens: nothing is sent) that is no failure
//    but the offline case: besides the internet probe, the authority's own address is probed
//    the same short way before the document leaves, and either failing, or the send failing
//    to connect, goes to contingency at once, told as "Modo contingência detectado...",
//    without OnNFCeError. So does a send that timed out once the look-up by the key settled
//    nothing; a send that broke after going out, or failed in its TLS, is still reported.
//  - the result is stored before the DANFCe is printed: a printer that fails never leaves an
//    authorised document unrecorded.
#include "platform/core/Money.h"
#include "platform/devices/ReceiptPrinter.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/report/Danfce.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zorv::db {
class Connection;
} // namespace zorv::db
namespace zorv::fiscal {
class Signer;
} // namespace zorv::fiscal
class TModuloPDV;
struct TDadosTerminal;
enum class TSituacaoVenda;

// The authority's cancellation of an NFC-e (event 110111), as CancelarNFCe found it.
struct TCancelamentoNFCe {
    bool Registrado = false; // the authority holds the cancellation (135, 136 or 155)
    bool SemResposta = false; // the authority could not be asked or did not answer
    int Codigo = 0; // the event's status (or the refusal's)
    QString Motivo;
    QString Protocolo; // the event's protocol
    QDateTime Data; // when the authority registered it
    QString Arquivo; // the procEventoNFe saved
};

// A voiding of a range of NFC-e numbers (InutilizarNFCe).
struct TInutilizacaoNFCe {
    bool Aceita = false; // 102, or 563: the range was voided before
    bool SemResposta = false;
    int Codigo = 0;
    QString Motivo;
    QString Protocolo;
    QString Arquivo; // the procInutNFe saved (102)
};

// What the authority says of a key (ConsultarSituacao), for the status box.
struct TConsultaNFCe {
    bool Respondeu = false;
    QString Chave, Protocolo, Motivo;
    int Codigo = 0;
};

// What NFCeEnviar came to.
enum class TDesfechoNFCe {
    Emitida, // authorised (or its use denied: the number is spent), stored
    Contingencia, // issued offline in contingency, stored, to be sent later
    DadosInvalidos, // refused before a number was spent: the sale lacks what the document needs
    SemNumeracao, // no NFC-e number could be drawn
    SemCertificado, // refused before a number was spent: no certificate the document can be signed with
    NaoEmitida, // not issued (not fiscal, the authority refused, no answer after the tries...)
};
// What the authority says of the key stored in a sale (ConsultarVenda).
enum class TSituacaoChave {
    Autorizada, // it holds the document with its protocol: the sale was stored as authorised
    Desconhecida, // it does not know the key (217): the document never became one there
    Indefinida, // no answer, or an answer that settles nothing (see MensagemFinal)
};

// The sale given to NFCeEnviar.
struct TVendaFiscalInfo {
    int IDVenda = 0;
    int NumeroNotaFiscal = 0; // 0: a number is drawn here (after the sale was checked)
    bool TipoVendaFiscal = false; // the terminal is fiscal
    QString NaturezaFiscal; // "NFCE"
    int IDCliente = 0;
    QString CPFCNPJCliente;
    zorv::Money ValorTotalNF, ValorTotalProdutos, ValorTotalDesconto;
};

// What the service works with, copied on the screen's thread from the sale module and the
// terminal, then used on any thread.
struct TConfigNFCe {
    int Empresa = 1;
    zorv::fiscal::ws::Settings WebServices; // saveDir: the folder of documents and answers
    zorv::fiscal::NfceSettings NFCe; // QR-code version, CSC id and CSC
    QString TipoDANFE = QStringLiteral("PDV"); // NFCE_DANFE: "PDV" the receipt printer, else the page form
    zorv::devices::ReceiptPrinterSettings Impressora;
    zorv::report::DanfceSettings DanfceEscPos, DanfceRelatorio;
    QString PastaPDF; // the DANFCe's PDF of every document printed
    bool AbrirGaveta = false; // the drawer pulse after the receipt
    QString Terminal; // the terminal's name (CONFIG_TERMINAIS.NOME), for the messages
    std::function<bool()> VerificarInternet; // empty: TServicos::CheckInternet

    // The module as SetCertificado and ConfigurarImpressora left it, and the terminal's row.
    static TConfigNFCe DoModulo(const TModuloPDV& aModulo, const TDadosTerminal& aTerminal, int aEmpresa);
};

class TNFCeService {
public:
    TNFCeService(zorv::db::Connection& aConexao, TConfigNFCe aConfig);
    ~TNFCeService();
    TNFCeService(const TNFCeService&) = delete;
    TNFCeService& operator=(const TNFCeService&) = delete;

    // Where a shop without a certificate sets it, and how terminal aTerminal sells with
    // non-fiscal receipts meanwhile: the steps in the company settings, to follow the message
    // that says the NFC-e cannot be issued.
    static QString OrientacaoSemCertificado(const QString& aTerminal);

    // Status texts ("Gerando documento fiscal nº 12...") and failures, as they happen.
    std::function<void(const QString&)> OnStatusChange;
    std::function<void(const QString&)> OnNFCeError;

    // Issues the sale's NFC-e. True when it was authorised (or its use denied: the number is
    // then spent) or issued in contingency, and its result stored (Desfecho Emitida or
    // Contingencia). False leaves the sale open with its number and payments, Desfecho saying
    // what kind of failure it was and MensagemFinal why.
    bool NFCeEnviar(const TVendaFiscalInfo& aVendaInfo);

    // Asks the authority by the key stored in the sale (NFE_CHAVEACESSO) what became of its
    // document, and stores the answer: authorised (or its use denied) -> the sale becomes
    // "TRANSMITIDO" with the protocol and the nfeProc of the document we saved before sending
    // it. Nothing is printed. A sale without a key is Desconhecida without asking.
    TSituacaoChave ConsultarVenda(int aVenda);

    // Sends the company's documents issued in contingency, oldest first; each one authorised (or
    // settled as its authorised twin) becomes "TRANSMITIDO". One the authority refuses stays in
    // contingency with the refusal in NFE_SITUACAOSEFAZ ("225 - Rejeição: ..."), listed and
    // counted as still to be sent; the next ones are sent all the same. The first one that gets
    // no answer (no internet, the service down) stops the run: the rest waits for the next.
    // Returns how many were settled; Pendentes gets how many were left.
    int EnviarContingencias();
    // The contingency document of sale aVenda alone, sent by the same rules. True when it was
    // settled (authorised, or its use denied); false when the authority refused it (kept as
    // above), did not answer, or the sale holds no contingency document to send (nothing sent),
    // MensagemFinal saying which.
    bool EnviarContingencia(int aVenda);
    int Pendentes = 0;
    QList<int> VendasResolvidas; // the sales EnviarContingencias settled as authorised

    // The cancellation (event 110111) of the sale's authorised NFC-e, with the reason given
    // (15 to 255 characters). Asked in this order, so the authority is never asked twice for
    // what it already did: the answer we saved for the key (a cancellation registered before
    // whose posting failed), then the authority by the key (already cancelled: its registered
    // event is taken), and only then the event is sent. 135, 136 and 155 (out of time, still
    // registered) are a cancellation. Writes nothing in the database.
    TCancelamentoNFCe CancelarNFCe(int aVenda, const QString& aJustificativa);

    // Voids the company's NFC-e numbers aInicial..aFinal of the series (year of today).
    TInutilizacaoNFCe InutilizarNFCe(int aSerie, int aInicial, int aFinal, const QString& aJustificativa);

    // The authority's word on a key, as it is: nothing is stored.
    TConsultaNFCe ConsultarSituacao(const QString& aChave);

    // The company's CNPJ, digits only (events and voiding).
    QString CNPJEmpresa() const;

    // The DANFCe of a document (nfeProc or NFe XML): its PDF in PastaPDF, then the receipt
    // printer ("PDV") or the page printer. Returns the error text, empty when it printed. With
    // no printer to print on (no receipt printer port on the terminal, or no page printer on
    // the computer) nothing is printed and DanfceVisualizar keeps the document, for the window
    // to show its DANFCe in a preview that prints on a page printer or saves a PDF.
    QString ImprimirDANFCe(const QByteArray& aXml, bool aViaConsumidor, bool aCancelada = false);
    QByteArray DanfceVisualizar;

    // A receipt printer is set up (its port is given).
    static bool ImpressoraConfigurada(const zorv::devices::ReceiptPrinterSettings& aImpressora);

    // The outcome of the last NFCeEnviar.
    bool FContigencia = false;
    int Codigo = 0; // the authority's status; 999 contingency
    QString Motivo;
    int Numero = 0; // the number the document carries
    QString Chave;
    QString Arquivo; // NFE_ARQUIVO: the nfeProc, or the signed document in contingency
    QString ArquivoPDF; // the DANFCe's PDF
    QString ErroImpressao;
    TDesfechoNFCe Desfecho = TDesfechoNFCe::NaoEmitida;
    QString MensagemFinal;
    // Set when the document was stopped here, not by the authority or the network: a file or
    // the database that could not be written (a full disk, a folder that cannot be created).
    // MensagemFinal then says what failed.
    bool FalhaLocal = false;
    qint64 TempoWebServiceMs = 0; // spent in the web-service exchanges (network and authority)

private:
    enum class TEnvioContingencia { Resolvida, Recusada, SemResposta, Falha };
    TEnvioContingencia enviarContingencia(int aVenda);
    bool emitir(const TVendaFiscalInfo& v);
    bool autoridadeAlcancavel() const;
    bool contingencia(int aVenda, int aNumero);
    bool autorizada(int aVenda, const QByteArray& aNfeProc, const zorv::fiscal::ws::Protocol& aProt);
    bool autorizada(int aVenda, const zorv::fiscal::ws::AuthorisationResult& aResposta);
    bool adotar(int aVenda, const QString& aChave, const zorv::fiscal::ws::Protocol& aProt);
    std::optional<std::pair<QString, zorv::fiscal::ws::Protocol>>
    nossaSobOutraChave(const QString& aChave, const QString& aMotivo, QString& aSemResposta);
    void GravarRetornoNFCe(int aVenda, TSituacaoVenda aEstado);
    void status(const QString& t);
    void erro(const QString& t);
    QByteArray documentoSalvo(const QString& aChave, const QString& aDigest) const;
    QString salvar(const QString& aNome, const QByteArray& aXml) const;
    const zorv::fiscal::Signer& assinante();

    zorv::db::Connection& m_conexao;
    TConfigNFCe m_config;
    std::unique_ptr<zorv::fiscal::ws::SefazClient> m_cliente;
    std::unique_ptr<zorv::fiscal::Signer> m_assinante;
    QByteArray m_impresso; // the XML of the document to print after storing
    QString m_protocolo;
};
