#pragma once
// XML-DSig signatures as the NF-e schemas require them (xmlsec1, OpenSSL back end):
// enveloped, RSA-SHA1, SHA-1 digest, inclusive C14N, one Reference URI="#<Id>" to the signed
// element, and KeyInfo/X509Data/X509Certificate with the signer's certificate only. The
// Signature element is written on a single line and becomes the last child of the signed
// element's parent: NFe (after infNFe), evento (after infEvento), inutNFe (after infInut).
//
// The signed bytes are produced once and must be kept as they are: parsing and writing them
// again may change their canonical form and break the signature.
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/CertificateChain.h"
#include "platform/fiscal/XmlDoc.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zorv::fiscal {

class Signer {
public:
    // Throws CertificateError when the certificate is null.
    explicit Signer(const Certificate& certificate);
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    const Certificate& certificate() const { return m_certificate; }

    // Signs `element` (which must have an Id attribute) inside its document; a Signature
    // already beside it is replaced. Refuses an expired or not yet valid certificate
    // (CertificateError); other failures throw SignatureError. Returns the new Signature.
    xmlNode* sign(xmlNode* element) const;

    // Signs the element whose Id attribute is `id` in the document `xml` (a request the
    // caller built: evento, inutNFe...). Returns the whole document on one line, without XML
    // declaration; those bytes are final.
    QByteArray signElement(const QByteArray& xml, const QString& id) const;

private:
    Certificate m_certificate;
    void* m_key; // xmlSecKeyPtr, duplicated for each signature
};

// The outcome of verifying every signature of a document.
struct SignatureCheck {
    bool valid = false; // at least one signature, all verified, and no finding
    int signatures = 0;
    QString message; // the first finding, in Portuguese ("" when valid)
    QStringList findings; // every reason the document is refused, one sentence each
    QStringList subjects; // the signers' certificate subjects, as far as they could be read

    // The same verdict in its two parts, for callers that weigh them apart (a document
    // received from a third party). `findings` is `integrityFindings` followed by
    // `chainFindings`.
    //
    // Integrity: there is a signature, each one verifies over the bytes with the one
    // certificate its KeyInfo holds, signs what it must (the structure rules above), and the
    // infNFe's signer is its issuer. It says nothing of who issued that certificate.
    bool intact = false;
    QStringList integrityFindings;
    // Trust: the signers' certificates chained to the trusted roots (see CertificateChain.h).
    // A chain that could not be completed (IssuerUnavailable) is not verified, and so not
    // trusted: a certificate of an unknown authority looks just like that.
    using Chain = ChainKind;
    Chain chain = Chain::Untrusted;
    QStringList fetched; // the authorities' addresses fetched to complete the chains
    QStringList chainFindings;
    // The infNFe's digest (base64), when its signature verified over it: the DigestValue the
    // signature carries, which the verification recomputed from the document. Empty
    // otherwise (elementDigest computes it then).
    QString infNFeDigest;
};

// Verifies every ds:Signature of the document over its bytes exactly as given, except the
// authority's signature of an authorisation protocol (a Signature inside protNFe): a protocol
// is judged on its own by verifyProtocolSignature, and never makes the document's own
// signature better or worse. Each
// signature must sign, by one Reference "#<Id>", the element beside it (its sibling under
// the same parent), and that Id must appear once in the whole document; references outside
// the document are never followed. A signature is verified with the key of the one
// certificate its KeyInfo holds, in X509Data/X509Certificate, and with no other: KeyInfo
// holding anything else (a KeyValue, a second certificate, another element) is refused. That
// certificate must chain to the trusted roots of `sources` (by default the ICP-Brasil roots the
// program ships; FiscalError when they are missing), through the document's certificates, the
// intermediates' cache and, for a signature that verified, the authorities its certificate
// names (see CertificateChain.h). A document with an infNFe must hold exactly one, signed that
// way, by a certificate of its issuer: the certificate's CNPJ has the issuer's CNPJ root (its
// first 8 characters), or the certificate's CPF is the issuer's CPF. Each failed rule is its
// own finding. Certificates are judged valid at `at` when it is given (the moment the document
// says it was signed, for a document received long after), else now.
// Malformed or hostile XML throws XmlError.
SignatureCheck verifySignatures(const QByteArray& xml, const ChainSources& sources, const QDateTime& at = {});
// The same with `caBundle` (a PEM file) as the trusted roots; empty: the shipped ones.
SignatureCheck verifySignatures(const QByteArray& xml, const QString& caBundle = {}, const QDateTime& at = {});
// The same on a document parsed already from those bytes (XmlDoc::parse), for a caller that
// reads it too: a large note is parsed once. The document gets the Ids registered.
SignatureCheck verifySignatures(const XmlDoc& doc, const ChainSources& sources, const QDateTime& at = {});

// The DigestValue text of a Signature element ("" when it has none).
QString digestValueOf(xmlNode* signature);

// The digest (SHA-1, base64) of the element whose Id is `id`, computed from the document as an
// enveloped reference "#<id>" with inclusive C14N computes it: what the authority's digVal of a
// note must be, whatever DigestValue the document itself carries. "" when the document has no
// such element, or more than one. Malformed or hostile XML throws XmlError.
QString elementDigest(const QByteArray& xml, const QString& id);

// The authorisation protocol of an nfeProc (protNFe), judged by its own signature: the
// authority signs infProt (one Reference to its Id) with the certificate of one of its
// servers. It is verified when that signature holds over the bytes with the one certificate
// its KeyInfo holds, the certificate chains to the trusted roots of `sources` (as a document
// signer's does; see CertificateChain.h), and the certificate names one of `authorityHosts`
// (the hosts of the authorities' web services: its subject's common name or a DNS or IP
// subject alternative name, a wildcard standing for one label). A protocol without a
// signature, or whose signer is anyone else (the note's emitter included), is not verified.
// Certificates are judged valid at `at` (the protocol's dhRecbto) when it is given, else now.
struct ProtocolSignatureCheck {
    bool present = false; // protNFe carries a signature
    bool verified = false;
    ChainKind chain = ChainKind::Untrusted;
    QString subject; // the signer's certificate subject, as far as it could be read
    QString problem; // why it is not verified, in Portuguese ("" when verified)
    QStringList fetched; // the authorities' addresses fetched to complete the chain
};
ProtocolSignatureCheck verifyProtocolSignature(const QByteArray& xml, const ChainSources& sources,
                                               const QStringList& authorityHosts, const QDateTime& at = {});
// The same on a document parsed already (see verifySignatures); it is not changed.
ProtocolSignatureCheck verifyProtocolSignature(const XmlDoc& doc, const ChainSources& sources, const QStringList& authorityHosts,
                                               const QDateTime& at = {});

} // namespace zorv::fiscal
