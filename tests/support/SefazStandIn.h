#pragma once
// A local HTTPS stand-in for the tax authority's NF-e/NFC-e web services (layout 4.00), for
// the tests. It listens on 127.0.0.1 (a free port), requires a client certificate issued by
// the test CA (TestPki), takes SOAP 1.2 requests, checks each request message against the
// official request schema and answers with documents valid against the official response
// schemas. It keeps the authority's side of the story: the keys it authorised and their
// protocols, the events registered on each key, the voided ranges and the documents it
// distributes, so a second send of an authorised key gets 204 and a query by key answers
// the original protocol.
//
// A document whose number (issuer, model, series, number) the stand-in already holds under
// another key is refused with 539, naming that key, as the authority does; a query by a key
// whose number it holds under another key answers 613, naming that key.
//
// Behaviour per service: Normal answers as the authority would; the other modes force one
// kind of answer, either for every request (setMode) or for the next ones (pushMode).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace zorv::test {

class SefazStandIn {
public:
    enum class Service { Status, Authorisation, ReceiptQuery, ProtocolQuery, Event, Voiding, Distribution };

    enum class Mode {
        Normal, // authorises (100), 204 for a key already authorised, 107, 135, 102, 138/137
        Denied, // authorisation: use denied (302), with a protocol
        SchemaRejection, // authorisation: the batch refused, 225 (no protocol)
        Async, // authorisation: 103 with a receipt; the receipt answers 105 once, then 104
        Timeout, // processes the request as Normal, then answers only after delayMs
        Malformed, // processes the request as Normal, then answers a broken document
        Unavailable, // answers 108 (status) or HTTP 503 without processing anything
        Stalled, // waits delayMs, then answers HTTP 503 without processing anything
        // (a time-out the authority never saw)
        LateEvent, // event: a cancellation registered out of time (155)
        RefusedEvent, // event: refused with 217 (the note unknown), nothing registered
        Hostile, // processes the request as Normal, then answers a document with a DTD
        // (entity expansion bomb and an external entity)
        ExcessiveUse, // distribution: 656 (consumo indevido), no documents, the NSU asked for
    };

    struct Options {
        bool untrustedCertificate = false; // present a certificate of a CA the clients do not trust
        int delayMs = 4000; // how long Timeout waits before answering
        // Offer TLS 1.2 at most. Under TLS 1.3 the server checks the client certificate after
        // the client considers the handshake done, so a refusal may reach the client as a
        // reset connection instead of an alert; under 1.2 it is always an alert in the handshake.
        bool tls12Only = false;
    };

    SefazStandIn();
    explicit SefazStandIn(Options options);
    ~SefazStandIn();
    SefazStandIn(const SefazStandIn&) = delete;
    SefazStandIn& operator=(const SefazStandIn&) = delete;

    int port() const;
    // https://127.0.0.1:<port>/ws/<service name>
    QString url(Service service) const;
    // Writes nfe-webservices.csv into dir, with every authorizer (state, SVRS, SVAN, SVC, AN),
    // both models and both environments routed to this server, and copies the shipped
    // nfe-authorizers.csv and ufs.csv beside it. Returns dir.
    // With svc, the virtual contingency authorizers (SVC-AN, SVC-RS) are routed to that other
    // stand-in instead: an authority of their own, with their own records.
    QString writeEndpointTable(const QString& dir, const SefazStandIn* svc = nullptr) const;

    void setMode(Service service, Mode mode);
    void pushMode(Service service, Mode mode);

    // Holds the answers of a service: a request is processed as its mode says (the authority's
    // records change), then its answer waits until release() (or the stand-in's end), so a test
    // acts at the moment the client waits for the authority. waitHeld() waits until an answer is
    // held, false after timeoutMs.
    void hold(Service service);
    bool waitHeld(Service service, int timeoutMs = 10000);
    void release(Service service);

    // The requests received, in order.
    struct Received {
        Service service;
        QByteArray contentType;
        QByteArray body;
        QString clientSubject; // the client certificate's subject, one line
        QByteArray response; // the answer body sent back
    };
    QList<Received> received() const;
    int count(Service service) const;
    // Schema errors of the request messages refused with 215/225 for that reason.
    QStringList requestSchemaErrors() const;

    // The authority's records.
    bool isAuthorised(const QString& key) const;
    // Every key it authorised (status 100), in no particular order.
    QStringList authorisedKeys() const;
    QString protocolOf(const QString& key) const;
    int eventCount(const QString& key) const;
    // A document for the distribution service; the NSU is the next one. Returns the NSU.
    // nsuAttribute, when given, is written as the docZip's NSU instead (a hostile answer).
    qint64 addDistributionDocument(const QString& schema, const QByteArray& xml, const QString& nsuAttribute = {});
    // An entry whose docZip is valid base64 but not gzip.
    qint64 addCorruptDistributionDocument(const QString& schema);
    // A note issued to an addressee, as the authority treats it: its summary (resNFe, made
    // from the nfeProc) is distributed now; the whole nfeProc only once the addressee has
    // registered its acknowledgement (event 210210, answered 135), as the next NSU. Returns the
    // summary's NSU.
    qint64 addAddresseeNote(const QByteArray& nfeProc);

    // The folder of the official schemas the stand-in checks requests against.
    static QString schemaDir();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorv::test
