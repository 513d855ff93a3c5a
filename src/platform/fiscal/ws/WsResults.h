#pragma once
// What each web-service call returns. Every call says first whether the authority answered
// (outcome), then what it answered. A call that got no usable answer after its request may
// have reached the authority has the outcome Unknown: before renumbering, rebuilding in
// contingency or giving up, the caller asks the authority by the document's key.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorv::fiscal::ws {

enum class Outcome {
    NotSent, // the request did not reach the authority, or was refused before being processed
    Unknown, // the request may have been processed and no usable answer came
    Answered, // the authority answered (cStat and the rest hold its answer)
};

// The authority's codes for an authorised document (100, and 150 when authorised late).
bool isAuthorisedStatus(int cStat);
// Use denied: the document exists at the authority with a protocol (110, 301, 302, 303).
bool isDeniedStatus(int cStat);

struct ServiceCall {
    Outcome outcome = Outcome::NotSent;
    QString error; // why there is no answer (Portuguese); empty when answered
    int curlCode = 0; // transport failure code (libcurl), 0 otherwise
    // The server could not be reached at all: its name did not resolve, the connection was
    // refused or not made within the connect time-out. Nothing left this computer (the
    // outcome is NotSent), as when there is no internet.
    bool unreachable = false;
    // The request went out and no answer came within the time-out (the outcome is Unknown).
    bool timedOut = false;
    int httpStatus = 0;
    QString url;
    QString requestFile; // the request message, saved before it was sent
    QString answerFile; // the answer exactly as received, saved before it was read
    QStringList schemaErrors; // the answer against its official schema; empty = valid
    qint64 elapsedMs = 0;

    bool answered() const { return outcome == Outcome::Answered; }
    bool outcomeUnknown() const { return outcome == Outcome::Unknown; }
};

// The fields that open the status and the protocol query answers.
struct AnswerHeader {
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString dhRecbto;
};

struct StatusResult : ServiceCall, AnswerHeader {
    int tMed = 0; // average answer time in seconds, when given
    QString dhRetorno; // when the service is expected back, when given
    QString xObs;
    bool inOperation() const { return answered() && cStat == 107; }
};

// The authority's protocol of a document (protNFe/infProt).
struct Protocol {
    int tpAmb = 0;
    QString verAplic;
    QString chNFe;
    QString dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QByteArray xml; // the protNFe element
    bool isNull() const { return xml.isEmpty(); }
};

// An event on a document as the protocol query lists it (procEventoNFe).
struct RegisteredEvent {
    QString tpEvento;
    int nSeqEvento = 0;
    int cStat = 0;
    QString xMotivo;
    QString nProt;
    QString dhRegEvento;
    QByteArray xml; // the procEventoNFe element
};

// cStat: 100 authorised, 101 cancelled, 110/301/302 denied, 217 unknown key...
struct QueryResult : ServiceCall, AnswerHeader {
    QString key;
    Protocol protocol;
    QList<RegisteredEvent> events;
    bool cancelled() const;
};

struct AuthorisationResult : ServiceCall {
    QString key;
    QString idLote;
    QString signedFile; // the signed document as sent, saved before sending
    int batchStat = 0; // retEnviNFe: 104 processed, 103 received (asynchronous)...
    QString batchMotivo;
    QString nRec; // receipt number of an asynchronous batch
    int cStat = 0; // the document's result: its protocol's, else the batch's
    QString xMotivo;
    Protocol protocol;
    bool duplicate = false; // 204 came, and the document was looked up by its key
    QueryResult lookup; // that look-up (also after a batch left in processing)
    bool digestMatches = false; // the protocol's digVal is our document's DigestValue
    QByteArray nfeProc; // document + protocol, when the document has a protocol of its own
    QString nfeProcFile;

    // Authorised, and the authorised document is the one we sent.
    bool authorised() const { return answered() && isAuthorisedStatus(cStat) && digestMatches; }
    bool denied() const { return answered() && isDeniedStatus(cStat) && digestMatches; }
};

struct EventResult : ServiceCall {
    QString id; // "ID" + tpEvento + key + nSeqEvento (2 digits)
    QString key;
    int tpEvento = 0;
    int nSeqEvento = 0;
    int batchStat = 0; // retEnvEvento (128 = batch processed)
    QString batchMotivo;
    int cStat = 0; // the event's result: 135, 136, 155, 573...
    QString xMotivo;
    QString xEvento;
    QString nProt;
    QString dhRegEvento;
    QByteArray procEvento; // signed event + the authority's answer, when registered
    QString procFile;

    bool registered() const { return answered() && (cStat == 135 || cStat == 136 || cStat == 155); }
};

struct VoidingResult : ServiceCall {
    QString id; // "ID" + cUF + year + CNPJ + model + series + first + last
    int cStat = 0; // 102 accepted, 563 already voided...
    QString xMotivo;
    QString nProt;
    QString dhRecbto;
    QByteArray procInut; // request + answer, when accepted
    QString procFile;

    bool accepted() const { return answered() && cStat == 102; }
};

struct DistributedDocument {
    QString nsu;
    QString schema; // as the authority names it ("resNFe_v1.01.xsd")
    QString kind; // the document's root element: resNFe, resEvento, nfeProc, procEventoNFe...
    QByteArray xml; // unpacked, as the authority sent it
    QString key; // chNFe of the document or event
    QString eventId; // events: "ID" + tpEvento + key + sequence
    QString file; // where it was saved
    // Why the document is not to be used: it could not be unpacked (xml then empty) or read,
    // or it is off its official schema.
    QString error;
};

struct DistributionResult : ServiceCall {
    int tpAmb = 0;
    int cStat = 0; // 138 found, 137 nothing found, 656 excessive use...
    QString xMotivo;
    QString dhResp;
    QString ultNSU;
    QString maxNSU;
    QList<DistributedDocument> documents;

    bool nothingFound() const { return answered() && cStat == 137; }
    bool excessiveUse() const { return answered() && cStat == 656; }
};

} // namespace zorv::fiscal::ws
