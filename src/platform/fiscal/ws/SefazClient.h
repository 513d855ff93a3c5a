#pragma once
// The tax authority's NF-e / NFC-e web services, layout 4.00, over SOAP 1.2: service status,
// synchronous authorisation of one document, protocol query by key, events (cancellation,
// correction letter), number voiding and the DF-e distribution.
//
// Every call is synchronous and may take half a minute (receipt polling, time-outs): a window
// runs it through SefazWorker, off the screen's thread. Before a request leaves, the signed document and the request
// message are saved in Settings::saveDir; an answer is saved there, byte for byte, before it
// is read. Answers are checked against the official response schemas (ServiceCall::
// schemaErrors): an answer off its schema is still read, since the authority's word counts.
// The documents a DF-e distribution delivers (summaries, whole notes, events, from third
// parties) are each checked against their own schema, and one off it is not used.
//
// Errors of our own side (a document without a key, a request that fails its schema, a
// certificate that cannot sign, a file that cannot be saved before sending) raise exceptions
// and send nothing. Everything after the request left is reported in the result's outcome.
//
// A client is used by one thread at a time; make one per thread (they are cheap).
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/ws/WebServiceTable.h"
#include "platform/fiscal/ws/WsResults.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace zorv::fiscal {
class Signer;
} // namespace zorv::fiscal

namespace zorv::fiscal::ws {

// Signs the element whose Id attribute is id, in the document xml (an enveloped XML-DSig
// signature as the NF-e schemas require, placed after that element), and returns the signed
// bytes, which are then used exactly as returned.
using SignFunction = std::function<QByteArray(const QByteArray& xml, const QString& id)>;

// What the client is doing, for a wait window.
enum class Activity {
    Idle,
    ServiceStatus, // "Verificando Status do servico..."
    Sending, // authorisation
    ReceiptQuery, // asking for the result of a batch received for processing
    Receiving, // the authority's answer to an authorisation arrived and is being read
    Querying, // protocol query by key
    Cancelling, // event 110111
    CorrectionLetter, // event 110110
    Event, // other events
    Voiding,
    Distribution,
    RegisterQuery, // a taxpayer's register at the authority (none of our calls asks it yet)
    Mailing, // a document being e-mailed (told by the mail senders, not by the client)
};

struct Settings {
    QString uf; // the issuer's state ("SP")
    int model = 55; // 55 NF-e, 65 NFC-e (for calls without a document)
    Environment environment = Environment::Homologation;
    net::ClientCertificate certificate; // the company's A1 certificate (PFX + password)
    QString caBundleFile; // CAs trusted for the authority's servers; empty = the
        // ICP-Brasil roots the program ships
    int timeoutMs = 18000; // per request, connection included
    int connectTimeoutMs = 18000;
    int receiptWaitMs = 5000; // a batch received for processing: wait, then ask
    int receiptIntervalMs = 3000; // between asks
    int receiptAttempts = 10;
    QString saveDir; // required: requests and answers are saved here first
    QString dataDir; // web-service tables; empty = WebServiceTable::defaultDir()
    SignFunction sign; // signs events and voiding requests; empty = the
        // certificate above, through fiscal::Signer
    std::function<void(Activity)> onActivity;
};

struct EventRequest {
    QString key; // chNFe
    QString authorDocument; // CNPJ (14) or CPF (11) of the author, digits only
    int tpEvento = 0;
    int nSeqEvento = 0; // 0 = the next one: 1 + the highest found in saveDir for this key and type
    int cOrgao = 0; // 0 = the key's state
    QDateTime when; // dhEvento; null = now (with its UTC offset)
    QString nProt; // cancellation: the document's authorisation protocol
    QString justification; // cancellation: xJust (15 to 255 characters)
    QString correction; // correction letter: xCorrecao (15 to 1000 characters)

    static EventRequest cancellation(const QString& key, const QString& author, const QString& nProt,
                                     const QString& justification);
    static EventRequest correctionLetter(const QString& key, const QString& author, const QString& correction, int sequence = 0);
};

struct VoidingRequest {
    QString cnpj; // digits (or the new alphanumeric CNPJ)
    int year = 0; // 2 or 4 digits
    int model = 0; // 0 = Settings::model
    int series = 0;
    int first = 0;
    int last = 0;
    QString justification; // 15 to 255 characters
};

class SefazClient {
public:
    explicit SefazClient(Settings settings);

    const Settings& settings() const { return m_settings; }
    const WebServiceTable& table() const { return m_table; }

    // NFeStatusServico4 of the configured state and model (tpEmis 6/7: the SVC's).
    StatusResult status(int tpEmis = 1);

    // NFeAutorizacao4 with one signed NF-e/NFC-e (indSinc 1). The document is used byte for
    // byte. A batch answered 103 is followed by NFeRetAutorizacao4 as the settings say. A
    // 204 (duplicate) is followed by the protocol query: when the authority holds the
    // document authorised, the result carries that protocol. When the document has a
    // protocol (authorised or denied) nfeProc is assembled and saved. idLote empty = now,
    // "yyyyMMddhhmmss".
    AuthorisationResult authorise(const QByteArray& signedNFe, const QString& idLote = {});

    // NFeConsultaProtocolo4 for an access key.
    QueryResult query(const QString& key);

    // NFeRecepcaoEvento4 with one event, signed (Settings::sign, else the certificate). A correction letter
    // with nSeqEvento 0 takes the next sequence; when the authority answers that the
    // sequence exists (573) the next one is tried, up to 20.
    EventResult sendEvent(EventRequest event);

    // NFeInutilizacao4, signed (Settings::sign, else the certificate).
    VoidingResult voidNumbers(const VoidingRequest& request);

    // NFeDistribuicaoDFe: documents after the last NSU ("000" or "" = from the start), or the
    // documents of one key. cUFAutor 0 = the configured state. Every document is unpacked and
    // saved as <NSU>-<kind>.xml.
    DistributionResult distributionByNsu(const QString& interested, const QString& lastNsu, int cUFAutor = 0);
    DistributionResult distributionByKey(const QString& interested, const QString& key, int cUFAutor = 0);

private:
    struct Submission;
    Submission prepareAuthorisation(const QByteArray& signedNFe, const QString& idLote, AuthorisationResult& r);
    Protocol sendBatch(const Submission& sub, AuthorisationResult& r);
    Protocol pollReceipt(const Submission& sub, AuthorisationResult& r);
    void settleAuthorisation(const Submission& sub, const Protocol& protocol, AuthorisationResult& r);
    void keepNfeProc(const Submission& sub, AuthorisationResult& r);
    QByteArray sign(const QByteArray& xml, const QString& id);

    Settings m_settings;
    WebServiceTable m_table;
    std::shared_ptr<Signer> m_signer;
};

// The certificate the settings carry: the PFX's (A1), or the A3 one on a token, opened
// through TokenStore::shared() (which may ask for the PIN, and checks validity and the
// owner's CNPJ first). Throws CertificateError; "Certificado digital não configurado." when
// there is none.
Certificate certificateOf(const net::ClientCertificate& certificate);
// The same settings with an A3 certificate opened (its key handle and certificate filled in);
// anything else as it is.
net::ClientCertificate openedCertificate(const net::ClientCertificate& certificate);

// The document and its protocol as one nfeProc (version 4.00): the signed document's bytes
// as they are, then the protocol element.
QByteArray assembleNfeProc(const QByteArray& signedNFe, const QByteArray& protNFe);
// The signed event and the authority's retEvento as one procEventoNFe (version 1.00).
QByteArray assembleProcEvento(const QByteArray& signedEvento, const QByteArray& retEvento);
// The signed voiding request and its answer as one ProcInutNFe (version 4.00).
QByteArray assembleProcInut(const QByteArray& signedInutNFe, const QByteArray& retInutNFe);

// The date and time as the NF-e layouts write it: yyyy-MM-ddThh:mm:ss±hh:mm.
QString formatDateTime(const QDateTime& when);

} // namespace zorv::fiscal::ws
