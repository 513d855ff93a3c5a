/*
 * Signs XML elements with enveloped RSA-SHA1 XML signatures and checks the signatures a document
 * carries, using libxml2 for the tree, xmlsec for the signature and OpenSSL for certificates. A
 * Signer builds one xmlsec key from its certificate when constructed, and each signing works on a
 * duplicate of it. Verification collects the Signature elements, ties each to the sibling its
 * Reference names, takes the key from the single certificate in KeyInfo, lets xmlsec verify with
 * that key alone and then judges the certificate's chain. The protocol's signature takes a
 * separate path, which also requires the certificate to name one of the authority hosts passed in.
 */
#include "platform/fiscal/Signer.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"

#include <libxml/c14n.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <memory>

namespace zorv::fiscal {

namespace {

constexpr const char* DSigNs = "http://www.w3.org/2000/09/xmldsig#";

// Matches by namespace address and not by prefix, so a prefixed and an unprefixed Signature are
// the same, while an element of that name in the invoice's own namespace is not one. The type is
// tested first because other node kinds, a DTD for one, do not have the ns field of an element.
bool isDSig(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name) && n->ns
           && xmlStrEqual(n->ns->href, BAD_CAST DSigNs);
}

// The template API puts line breaks between the Signature's children; removed before
// signing, they never reach the signed bytes.
void removeBlankText(xmlNode* node)
{
    xmlNode* c = node->children;
    while (c) {
        // The next sibling is read before the node may be freed; its links are gone afterwards.
        xmlNode* next = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            removeBlankText(c);
        }
        c = next;
    }
}

// Trims the text of an element outside SignedInfo (X509Certificate, SignatureValue), where
// xmlsec leaves a line break; the signature does not cover them.
void trimContent(xmlNode* element)
{
    // Null is accepted so that the result of findByDSigName can be passed straight in.
    if (!element) return;
    xmlChar* content = xmlNodeGetContent(element);
    if (!content) return;
    const QByteArray trimmed = QByteArray(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    // xmlNodeSetContent reads its text as XML content, where an ampersand would start an entity.
    // The values passed here are base64, whose alphabet has none.
    xmlNodeSetContent(element, BAD_CAST trimmed.constData());
}

// Searches depth first, in document order, over the given node and the siblings after it. To
// search inside one element, pass its children; passing the element itself would let the search
// run on into its neighbours.
xmlNode* findByDSigName(xmlNode* node, const char* name)
{
    for (; node; node = node->next) {
        if (isDSig(node, name)) return node;
        if (node->type == XML_ELEMENT_NODE)
            if (xmlNode* found = findByDSigName(node->children, name)) return found;
    }
    return nullptr;
}

// Does not descend into a Signature it has found, so one nested inside another, in an Object for
// example, is neither listed nor counted.
void collectSignatures(xmlNode* node, std::vector<xmlNode*>& out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (isDSig(node, "Signature"))
            out.push_back(node);
        else
            collectSignatures(node->children, out);
    }
}

// Returns the first match in document order and does not notice a repeated Id. A caller that needs
// the Id to be unique has to count it first, as elementDigest does with countIds.
xmlNode* findById(xmlNode* node, const QByteArray& id)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        xmlChar* value = xmlGetProp(node, BAD_CAST "Id");
        const bool match = value && id == reinterpret_cast<const char*>(value);
        xmlFree(value);
        if (match) return node;
        if (xmlNode* found = findById(node->children, id)) return found;
    }
    return nullptr;
}

} // namespace

Signer::Signer(const Certificate& certificate) : m_certificate(certificate), m_key(nullptr)
{
    if (certificate.isNull())
        throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Nenhum certificado digital carregado."));
    if (!certificate.privateKey())
        throw CertificateError(CertificateError::Kind::NoPrivateKey,
                               QStringLiteral("O certificado digital carregado não tem a chave privada para assinar."));
    // xmlsec has to be initialised before its objects are created, so this precedes the first
    // xmlSec call below.
    initFiscalLibraries();
    XmlErrorCapture capture;
    EVP_PKEY* pkey = certificate.privateKey();
    // Adopting takes over one reference to the key. The extra reference keeps the certificate's
    // own handle alive after the xmlsec key is destroyed.
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pkey);
    xmlSecKeyPtr key = xmlSecKeyCreate();
    bool ok = value && key && xmlSecKeySetValue(key, value) == 0;
    // The key owns the value only once xmlSecKeySetValue has succeeded. Until then the value must
    // be destroyed separately; afterwards xmlSecKeyDestroy releases both.
    if (!ok && value && key) xmlSecKeyDataDestroy(value);
    if (ok) {
        xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
        // Both calls take ownership of the certificate they are given, so each receives its own
        // duplicate and the Certificate keeps the original. Having the certificate attached to the
        // key is what lets xmlsec fill in X509Certificate when signing.
        ok = x509 && xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, X509_dup(certificate.x509())) == 0
             && xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(certificate.x509())) == 0;
    }
    if (!ok) {
        if (key) xmlSecKeyDestroy(key);
        throw SignatureError(
            QStringLiteral("Não foi possível preparar a chave do certificado para assinatura: %1").arg(capture.joined()));
    }
    m_key = key;
}

Signer::~Signer()
{
    if (m_key) xmlSecKeyDestroy(static_cast<xmlSecKeyPtr>(m_key));
}

// The element must already stand under a parent in a document: the signature becomes the last
// child of that parent, beside the element and not inside it. The returned node belongs to the
// document, so the caller does not free it. Earlier signatures under the same parent are dropped
// before the new one is made, so after a failure at a later step the parent holds none.
xmlNode* Signer::sign(xmlNode* element) const
{
    m_certificate.ensureValidAt();
    XmlErrorCapture capture;
    xmlDoc* doc = element->doc;
    xmlAttr* idAttr = xmlHasProp(element, BAD_CAST "Id");
    if (!idAttr) throw SignatureError(QStringLiteral("O elemento %1 não tem o atributo Id a assinar.").arg(localName(element)));
    xmlChar* idValue = xmlNodeListGetString(doc, idAttr->children, 1);
    const QByteArray id = idValue ? QByteArray(reinterpret_cast<const char*>(idValue)) : QByteArray();
    xmlFree(idValue);
    if (id.isEmpty()) throw SignatureError(QStringLiteral("O atributo Id do elemento %1 está vazio.").arg(localName(element)));
    // xmlsec resolves a reference such as "#NFe35" through the document's table of IDs, and an
    // attribute called Id is not in that table unless a DTD or a call like this puts it there.
    // Signing the same element again finds its own attribute registered and goes on; a different
    // attribute with the same value is refused, since the reference would be ambiguous.
    xmlAttr* registered = xmlGetID(doc, BAD_CAST id.constData());
    if (!registered)
        xmlAddID(nullptr, doc, BAD_CAST id.constData(), idAttr);
    else if (registered != idAttr)
        throw SignatureError(QStringLiteral("O Id %1 aparece mais de uma vez no documento.").arg(QString::fromUtf8(id)));

    // A document signed before (a rebuilt contingency copy, a resend) gets a new signature,
    // not a second one.
    for (xmlNode* c = element->parent->children; c;) {
        xmlNode* next = c->next;
        // Looks only at direct children of the parent. In a batch of several NFe, each with its
        // own Signature, signing one leaves the signatures of the others alone.
        if (isDSig(c, "Signature")) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }

    // Inclusive canonicalization is applied to SignedInfo before the RSA-SHA1 signature is
    // computed over it.
    xmlNode* signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!signature) throw SignatureError(QStringLiteral("Falha ao criar a assinatura: %1").arg(capture.joined()));
    // Attached before signing because inclusive canonicalization writes out the namespaces in
    // scope. SignedInfo must be canonicalized where it will stay, or a verifier reading the
    // finished document would get different bytes.
    xmlAddChild(element->parent, signature);
    const QByteArray uri = "#" + id;
    xmlNode* reference =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    // The transforms run in the order they are added. The enveloped one removes the Signature from
    // what is digested, which takes nothing away here because the Signature is a sibling of the
    // element; canonicalization comes last and yields the bytes that are hashed. Reordering them
    // would change the signed SignedInfo.
    bool ok = reference && xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)
              && xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNode* keyInfo = ok ? xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr) : nullptr;
    xmlNode* x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    // Adds an empty X509Certificate, which xmlsec fills during signing from the certificate
    // attached to the key in the constructor. Any step that failed above leaves x509Data null, so
    // this one result covers them all.
    ok = x509Data && xmlSecTmplX509DataAddCertificate(x509Data);
    if (ok) {
        removeBlankText(signature);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        // The context destroys its signKey along with itself. Giving it a duplicate keeps m_key
        // usable for the next signature.
        ctx->signKey = xmlSecKeyDuplicate(static_cast<xmlSecKeyPtr>(m_key));
        ok = ctx->signKey && xmlSecDSigCtxSign(ctx, signature) == 0;
        xmlSecDSigCtxDestroy(ctx);
    }
    // Reached by a failed template step as well as by a failed signing; either way the half-built
    // Signature is taken out of the document before the exception leaves.
    if (!ok) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw SignatureError(QStringLiteral("Falha ao assinar o XML: %1").arg(capture.joined()));
    }
    // Only these two values may be changed after signing. DigestValue lies inside SignedInfo, so
    // trimming it here would invalidate the signature just made.
    trimContent(findByDSigName(signature->children, "SignatureValue"));
    trimContent(findByDSigName(signature->children, "X509Certificate"));
    return signature;
}

// Signs the first element whose Id matches and returns the serialized root, so the signed element
// comes back with everything around it.
QByteArray Signer::signElement(const QByteArray& xml, const QString& id) const
{
    XmlDoc doc = XmlDoc::parse(xml);
    xmlNode* element = findById(doc.root(), id.toUtf8());
    if (!element) throw SignatureError(QStringLiteral("Elemento com Id \"%1\" não encontrado no XML a assinar.").arg(id));
    sign(element);
    return serializeNode(doc.root());
}

namespace {

// An absent attribute and an empty one both compare equal to empty text, so callers cannot tell
// them apart with ==.
QString attributeOf(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
    xmlFree(value);
    return text;
}

// Accepts the name in any namespace but the signature's, and searches inside matches too. An
// infNFe nested in another, or placed in a foreign namespace, therefore still counts towards the
// limit of one.
void collectByName(xmlNode* node, const char* name, std::vector<xmlNode*>& out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(node->name, BAD_CAST name) && !isDSig(node, name)) out.push_back(node);
        collectByName(node->children, name, out);
    }
}

// Whether the element's Id attribute is `id`, read in place (a note has thousands of elements).
bool hasId(xmlNode* node, const QByteArray& id)
{
    const xmlAttr* a = xmlHasProp(node, BAD_CAST "Id");
    if (!a) return false;
    // The usual attribute value is a single text node and is compared without a copy. A value
    // split by entity references, or an empty one with no child at all, takes the slower path
    // below, which assembles the text first.
    if (a->children && !a->children->next && a->children->type == XML_TEXT_NODE)
        return id == reinterpret_cast<const char*>(a->children->content);
    xmlChar* value = xmlGetProp(node, BAD_CAST "Id");
    const bool match = value && id == reinterpret_cast<const char*>(value);
    xmlFree(value);
    return match;
}

// Adds to the caller's counter, which must start at zero, and covers the given node, its later
// siblings and all their descendants.
void countIds(xmlNode* node, const QByteArray& id, int& count)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (hasId(node, id)) ++count;
        countIds(node->children, id, count);
    }
}

void countIds(xmlNode* node, const QString& id, int& count)
{
    // Converts the Id once here, so that the recursion compares bytes and does not convert again
    // at every element.
    countIds(node, id.toUtf8(), count);
}

// An element alone in a document of its own, with the namespace declarations and the xml:
// attributes it inherits where it stands: its inclusive canonical form, and so the digest of
// any part of it, is the one it has in the whole document, and verifying a signature inside it
// does not walk the thousands of nodes around it.
XmlDoc standalone(xmlNode* element)
{
    XmlDoc alone(xmlNewDoc(BAD_CAST "1.0"));
    if (!alone) throw SignatureError(QStringLiteral("Falha ao preparar a verificação da assinatura."));
    xmlNode* copy = xmlDocCopyNode(element, alone.get(), 1);
    if (!copy) throw SignatureError(QStringLiteral("Falha ao preparar a verificação da assinatura."));
    xmlDocSetRootElement(alone.get(), copy);
    // Climbs from the nearest ancestor outwards, so the closest declaration of a prefix wins. If
    // the parent binds the default namespace to A and the grandparent binds it to B, A is copied
    // first and B is then skipped as already declared, which is the scoping the element had in its
    // old place.
    for (xmlNode* a = element->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
        for (xmlNs* ns = a->nsDef; ns; ns = ns->next) {
            bool declared = false;
            for (xmlNs* d = copy->nsDef; d; d = d->next) declared = declared || xmlStrEqual(d->prefix, ns->prefix);
            if (!declared) xmlNewNs(copy, ns->href, ns->prefix);
        }
        for (xmlAttr* at = a->properties; at; at = at->next) {
            // The same nearest-first rule for attributes such as xml:space or xml:lang: one
            // already on the copy, its own or from a closer ancestor, is not overwritten.
            // Attributes outside the xml: namespace are not inherited and are left behind.
            if (!at->ns || !xmlStrEqual(at->ns->href, XML_XML_NAMESPACE) || xmlHasNsProp(copy, at->name, XML_XML_NAMESPACE))
                continue;
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(at));
            xmlSetNsProp(copy, xmlSearchNsByHref(alone.get(), copy, XML_XML_NAMESPACE), at->name, value);
            xmlFree(value);
        }
    }
    return alone;
}

xmlNode* childElement(xmlNode* parent, const char* name)
{
    // A null parent gives null, so lookups can be chained: with no emit in the infNFe, the search
    // for its CNPJ simply finds nothing.
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name) && !isDSig(c, name)) return c;
    return nullptr;
}

bool isBlankText(xmlNode* n)
{
    return (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && xmlIsBlankNode(n);
}

// The element's name for a finding: its local name, marked when it is outside the signature's
// namespace.
QString describe(xmlNode* n)
{
    if (n->type != XML_ELEMENT_NODE) return QStringLiteral("texto");
    const bool dsig = n->ns && xmlStrEqual(n->ns->href, BAD_CAST DSigNs);
    return dsig ? localName(n) : localName(n) + QStringLiteral(" (fora do namespace da assinatura)");
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// The one certificate a signature is verified with: KeyInfo/X509Data/X509Certificate, with
// nothing else in KeyInfo, as the NF-e schemas write it. Anything beside it (a KeyValue, a
// second certificate, an element of any other kind) could carry another key or hide which
// certificate signed, so it is refused, and so is a signature without it. Null with `problem`
// set when there is no such certificate.
X509Ptr signerCertificate(xmlNode* signature, QString& problem)
{
    const QString where = localName(signature->parent);
    QStringList contents;
    std::vector<xmlNode*> certificates;
    // Goes through all the KeyInfo elements, not just the first, so that the contents of a second
    // one end up in the same list and make the comparison below fail.
    for (xmlNode* keyInfo = signature->children; keyInfo; keyInfo = keyInfo->next) {
        if (!isDSig(keyInfo, "KeyInfo")) continue;
        for (xmlNode* k = keyInfo->children; k; k = k->next) {
            if ((k->type != XML_ELEMENT_NODE && k->type != XML_TEXT_NODE && k->type != XML_CDATA_SECTION_NODE) || isBlankText(k))
                continue;
            if (!isDSig(k, "X509Data")) {
                contents << describe(k);
                continue;
            }
            const qsizetype before = contents.size();
            for (xmlNode* x = k->children; x; x = x->next) {
                if ((x->type != XML_ELEMENT_NODE && x->type != XML_TEXT_NODE && x->type != XML_CDATA_SECTION_NODE)
                    || isBlankText(x))
                    continue;
                contents << QStringLiteral("X509Data/") + describe(x);
                if (isDSig(x, "X509Certificate")) certificates.push_back(x);
            }
            // An X509Data with nothing in it still leaves an entry. Without it, an empty one
            // beside a proper one would go unnoticed.
            if (contents.size() == before) contents << QStringLiteral("X509Data");
        }
    }
    // The list has to be exactly the one expected entry. A KeyValue followed by a certificate
    // gives "KeyValue, X509Data/X509Certificate", two entries, and is refused with that text in
    // the message; two certificates give the same entry twice and are refused as well.
    if (contents != QStringList{QStringLiteral("X509Data/X509Certificate")} || certificates.size() != 1) {
        problem = QStringLiteral("A assinatura em %1 deve trazer em KeyInfo só o certificado de quem assinou "
                                 "(X509Data/X509Certificate); traz: %2.")
                      .arg(where, contents.isEmpty() ? QStringLiteral("nada") : contents.join(QStringLiteral(", ")));
        return X509Ptr(nullptr, X509_free);
    }
    // The decoder skips characters outside the base64 alphabet, so a certificate wrapped over
    // several lines is read like one on a single line.
    const QByteArray der = QByteArray::fromBase64(elementText(certificates.front()).toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr certificate(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    // d2i_X509 moves p past the bytes it consumed. Requiring p to be at the end refuses a
    // certificate followed by extra data.
    if (!certificate || p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) {
        // Empties OpenSSL's per-thread error queue, so that this failure is not reported later by
        // an unrelated call.
        ERR_clear_error();
        problem = QStringLiteral("O certificado da assinatura em %1 não pôde ser lido.").arg(where);
        return X509Ptr(nullptr, X509_free);
    }
    return certificate;
}

QString subjectOf(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // RFC 2253 form without the escaping of high bytes: accented letters in a holder's name come
    // out as readable UTF-8 and not as backslash hex codes.
    X509_NAME_print_ex(bio, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The memory buffer is not null-terminated, hence the explicit length, and the text is copied
    // before BIO_free releases it.
    const QString subject = QString::fromUtf8(data, int(len));
    BIO_free(bio);
    return subject;
}

// The certificate's public key as an xmlsec key, the only key the signature may verify with.
xmlSecKeyPtr verificationKey(X509* certificate)
{
    // This call returns a reference of its own, which the key data takes over when adopted; it is
    // freed here only if adoption fails. The finished key belongs to the caller, and both callers
    // hand it to a context that destroys it.
    EVP_PKEY* publicKey = X509_get_pubkey(certificate);
    if (!publicKey) return nullptr;
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(publicKey);
    if (!value) {
        EVP_PKEY_free(publicKey);
        return nullptr;
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    if (!key || xmlSecKeySetValue(key, value) < 0) {
        xmlSecKeyDataDestroy(value);
        if (key) xmlSecKeyDestroy(key);
        return nullptr;
    }
    return key;
}

// The element a signature signs: its sibling whose Id its one Reference names. Empty
// `problem` when the structure is right.
xmlNode* signedSibling(xmlNode* signature, xmlDoc* doc, QString& problem)
{
    std::vector<xmlNode*> references;
    // Counts only References directly under SignedInfo. One placed elsewhere in the Signature,
    // such as in a Manifest, does not count.
    if (xmlNode* signedInfo = findByDSigName(signature->children, "SignedInfo"))
        for (xmlNode* c = signedInfo->children; c; c = c->next)
            if (isDSig(c, "Reference")) references.push_back(c);
    const QString where = localName(signature->parent);
    if (references.size() != 1) {
        problem =
            QStringLiteral("A assinatura em %1 deve ter exatamente uma referência (tem %2).").arg(where).arg(references.size());
        return nullptr;
    }
    const QString uri = attributeOf(references[0], "URI");
    // Refuses an empty URI, which would mean the whole document, an external address, and a bare
    // "#". What follows the "#" is taken literally as the Id: "#NFe35" gives "NFe35".
    if (!uri.startsWith(QLatin1Char('#')) || uri.size() < 2) {
        problem = QStringLiteral("A assinatura em %1 não se refere a um elemento do próprio documento (referência \"%2\").")
                      .arg(where, uri);
        return nullptr;
    }
    const QString id = uri.mid(1);
    int occurrences = 0;
    // Counted over the whole document and not just among the siblings. With a repeated Id, the
    // element xmlsec digests and the one returned here could be different elements.
    countIds(xmlDocGetRootElement(doc), id, occurrences);
    if (occurrences != 1) {
        problem = QStringLiteral("O Id %1, assinado em %2, aparece %3 vezes no documento; deve aparecer uma só.")
                      .arg(id, where)
                      .arg(occurrences);
        return nullptr;
    }
    // The Id exists once by now, but it may sit anywhere. Only an element under the same parent as
    // the Signature is accepted; one nested deeper or elsewhere falls through to the last problem.
    for (xmlNode* c = signature->parent->children; c; c = c->next)
        if (c != signature && c->type == XML_ELEMENT_NODE && attributeOf(c, "Id") == id) return c;
    problem = QStringLiteral("A assinatura em %1 assina o Id %2, que não é o elemento ao seu lado.").arg(where, id);
    return nullptr;
}

// Whether the signer's certificate belongs to the issuer of the infNFe.
QString issuerProblem(xmlNode* infNFe, X509* signerCertificate)
{
    xmlNode* emitente = childElement(infNFe, "emit");
    const QString emitCnpj = elementText(childElement(emitente, "CNPJ")).trimmed().toUpper();
    const QString emitCpf = elementText(childElement(emitente, "CPF")).trimmed();
    Certificate signer;
    try {
        unsigned char* der = nullptr;
        const int length = i2d_X509(signerCertificate, &der);
        // The certificate is encoded and read back as a Certificate to use its cnpj() and cpf(). A
        // failed encoding returns a negative length, which becomes an empty array here.
        signer = Certificate::fromDer(QByteArray(reinterpret_cast<const char*>(der), std::max(length, 0)));
        OPENSSL_free(der);
    } catch (const CertificateError&) {
        return QStringLiteral("O certificado que assinou o infNFe não pôde ser lido.");
    }
    const QString certCnpj = signer.cnpj();
    const QString certCpf = signer.cpf();
    // A CNPJ is compared by its first eight characters, which identify the company, so one
    // branch's certificate may sign for another: 12345678000195 and 12345678000276 both begin with
    // 12345678. A CPF has no branches and must match in full.
    if (!emitCnpj.isEmpty() && certCnpj.size() == 14 && certCnpj.left(8) == emitCnpj.left(8)) return {};
    if (!emitCpf.isEmpty() && certCpf == emitCpf) return {};
    const QString holder = !certCnpj.isEmpty()  ? QStringLiteral("CNPJ %1").arg(certCnpj)
                           : !certCpf.isEmpty() ? QStringLiteral("CPF %1").arg(certCpf)
                                                : QStringLiteral("sem CNPJ nem CPF");
    const QString issuer = !emitCnpj.isEmpty() ? QStringLiteral("CNPJ %1").arg(emitCnpj) : QStringLiteral("CPF %1").arg(emitCpf);
    return QStringLiteral("O certificado que assinou o infNFe (%1) não é do emitente (%2).").arg(holder, issuer);
}

} // namespace

SignatureCheck verifySignatures(const QByteArray& xml, const QString& caBundle, const QDateTime& at)
{
    ChainSources sources;
    sources.roots = caBundle;
    return verifySignatures(xml, sources, at);
}

SignatureCheck verifySignatures(const QByteArray& xml, const ChainSources& sources, const QDateTime& at)
{
    // The parsed document is a temporary that lives until the call returns. The result holds text
    // and flags but no nodes, so nothing in it refers to the freed tree.
    return verifySignatures(XmlDoc::parse(xml), sources, at);
}

SignatureCheck verifySignatures(const XmlDoc& doc, const ChainSources& sources, const QDateTime& at)
{
    SignatureCheck result;
    XmlErrorCapture capture;
    std::vector<xmlNode*> signatures;
    collectSignatures(doc.root(), signatures);
    // The authority's signature of a protocol is judged by verifyProtocolSignature alone.
    std::erase_if(signatures, [](xmlNode* s) { return s->parent && localName(s->parent) == u"protNFe"; });
    // Taken after the protocol's signature has been removed, so a document signed only in its
    // protocol counts as having no signature.
    result.signatures = int(signatures.size());
    // The same text is recorded once, even when several signatures share the problem.
    const auto finding = [&result](const QString& text) {
        if (!result.integrityFindings.contains(text)) result.integrityFindings << text;
    };
    const auto chainFinding = [&result](const QString& text) {
        if (!result.chainFindings.contains(text)) result.chainFindings << text;
    };
    // Has to run last on every return path, since the summary fields are derived here from the
    // lists. A signature that verifies but whose chain is untrusted gives intact true and valid
    // false; the message is the first finding, with integrity problems ahead of chain problems.
    const auto conclude = [&result] {
        result.findings = result.integrityFindings + result.chainFindings;
        result.intact = result.signatures > 0 && result.integrityFindings.isEmpty();
        result.valid = result.findings.isEmpty();
        result.message = result.findings.value(0);
    };
    if (signatures.empty()) {
        finding(QStringLiteral("O documento não tem assinatura digital."));
        conclude();
        return result;
    }
    // The worst chain of all signers: trusted only when every one is.
    result.chain = SignatureCheck::Chain::Trusted;
    // Compares the numeric values of the enum, so Chain must stay declared in order from Trusted
    // to the worst outcome.
    const auto worseChain = [&result](SignatureCheck::Chain c) {
        if (int(c) > int(result.chain)) result.chain = c;
    };
    static const xmlChar* idNames[] = {BAD_CAST "Id", nullptr};
    // Registers the Id attributes of the whole tree as XML IDs. Without this, xmlsec could not
    // resolve the "#..." references, and sound signatures would fail to verify.
    xmlSecAddIDs(doc.get(), doc.root(), idNames);

    // Every signer's certificate first: each may be an authority of another's chain.
    std::vector<X509Ptr> certificates;
    std::vector<QString> keyProblems;
    ChainVerifier chains(sources, at);
    for (xmlNode* signature : signatures) {
        QString problem;
        // A refused certificate is stored as null and not skipped, so that certificates,
        // keyProblems and signatures keep the same indexes for the loop below. The vector is
        // declared before the chain verifier and therefore outlives it.
        certificates.push_back(signerCertificate(signature, problem));
        keyProblems.push_back(problem);
        if (certificates.back()) chains.addCandidate(certificates.back().get());
    }

    std::vector<xmlNode*> infNFes;
    collectByName(doc.root(), "infNFe", infNFes);
    if (infNFes.size() > 1)
        finding(QStringLiteral("O documento contém %1 elementos infNFe; uma NF-e tem um só.").arg(infNFes.size()));
    bool infNFeSigned = false;
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        xmlNode* signature = signatures[i];
        const QString where = localName(signature->parent);
        QString structure;
        xmlNode* target = signedSibling(signature, doc.get(), structure);
        if (!structure.isEmpty()) finding(structure);
        // With more than one infNFe none of them counts as the signed note, so the issuer check
        // and the digest are skipped and the finding about the number stands.
        const bool signsInfNFe = target && infNFes.size() == 1 && target == infNFes[0];
        infNFeSigned = infNFeSigned || signsInfNFe;

        X509* certificate = certificates[i].get();
        // A signature without a usable certificate still adds an empty subject, which keeps the
        // subjects in step with the signatures.
        result.subjects << (certificate ? subjectOf(certificate) : QString());
        if (!certificate) {
            finding(keyProblems[i]);
            worseChain(SignatureCheck::Chain::Untrusted);
            continue;
        }

        // The key is the certificate's and nothing else: xmlsec never reads KeyInfo itself.
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        if (!ctx) throw SignatureError(QStringLiteral("Falha ao preparar a verificação da assinatura: %1").arg(capture.joined()));
        ctx->signKey = verificationKey(certificate);
        // Limits references to the document itself, so verifying does not open a file or an
        // address. This matters because a structure problem found above is recorded but does not
        // stop the verification.
        ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
        const int rc = ctx->signKey ? xmlSecDSigCtxVerify(ctx, signature) : -1;
        // A return of zero only says that the verification ran to its end; whether the digest and
        // signature matched is in the status. The two cases get different messages below.
        const bool ok = rc == 0 && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
        if (!ok)
            finding(
                rc == 0
                    ? QStringLiteral("Assinatura digital inválida em %1: o conteúdo não corresponde ao que foi assinado.")
                          .arg(where)
                    : QStringLiteral("Não foi possível verificar a assinatura digital em %1: %2").arg(where, capture.joined()));

        // The digest is published only when the signature holds and covers the one infNFe, so a
        // caller never receives the value of a signature that failed.
        if (ok && signsInfNFe && structure.isEmpty()) result.infNFeDigest = digestValueOf(signature);
        bool signerIsIssuer = true;
        if (signsInfNFe)
            if (const QString p = issuerProblem(target, certificate); !p.isEmpty()) {
                finding(p);
                signerIsIssuer = false;
            }
        // Authorities are fetched only for a signature that holds: a document that fails
        // makes the program contact no address it names.
        const ChainVerdict verdict = chains.verify(certificate, ok && structure.isEmpty() && signerIsIssuer);
        result.fetched << verdict.fetched;
        if (verdict.kind == SignatureCheck::Chain::IssuerUnavailable)
            chainFinding(QStringLiteral("Certificado da assinatura em %1 %2 (%3).")
                             .arg(where, QString::fromUtf8(ChainNotVerifiedText), verdict.problem));
        else if (verdict.kind == SignatureCheck::Chain::Untrusted)
            chainFinding(
                QStringLiteral("O certificado que assinou %1 não tem uma cadeia confiável: %2.").arg(where, verdict.problem));
        worseChain(verdict.kind);
    }
    // A document with no infNFe, such as an event, is not held to this. One with several has
    // already been reported.
    if (infNFes.size() == 1 && !infNFeSigned)
        finding(QStringLiteral("O infNFe do documento não está assinado pela assinatura ao seu lado."));
    conclude();
    return result;
}

QString digestValueOf(xmlNode* signature)
{
    // Finds the first DigestValue, and returns empty text for a null signature or one without it.
    // The result is base64 text, directly comparable with what elementDigest returns.
    xmlNode* digest = signature ? findByDSigName(signature->children, "DigestValue") : nullptr;
    return digest ? elementText(digest).trimmed() : QString();
}

namespace {

// Whether a node of the document belongs to the subtree of `apex`: an element or text by its
// own place, an attribute or a namespace declaration by the element it is seen on.
struct Subtree {
    xmlNode* apex;
};

// Visibility callback for xmlC14NExecute: returns 1 for nodes to be written and 0 for the rest,
// climbing the ancestors until it meets the apex or runs out.
int insideSubtree(void* data, xmlNodePtr node, xmlNodePtr parent)
{
    const auto* s = static_cast<const Subtree*>(data);
    xmlNode* n = node;
    // A namespace declaration is an xmlNs and has no parent link where an xmlNode keeps it, so
    // climbing from it would read unrelated memory. The element supplied by libxml2 is used
    // instead.
    if (node && (node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE)) n = parent;
    for (; n; n = n->parent)
        if (n == s->apex) return 1;
    return 0;
}

// The names a certificate answers to: its subject's common name and its DNS and IPv4 subject
// alternative names, in lower case.
QStringList certificateNames(X509* certificate)
{
    QStringList names;
    char cn[256] = {0};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, cn, int(sizeof cn - 1)) > 0)
        names << QString::fromUtf8(cn).trimmed().toLower();
    auto* alternatives = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    // A certificate without alternative names gives a null list; the loop then does nothing and
    // the free below accepts null.
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(alternatives, i);
        if (g->type == GEN_DNS) {
            const ASN1_STRING* dns = g->d.dNSName;
            names << QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)), ASN1_STRING_length(dns))
                         .trimmed()
                         .toLower();
        } else if (g->type == GEN_IPADD) {
            const ASN1_OCTET_STRING* ip = g->d.iPAddress;
            const auto* bytes = ASN1_STRING_get0_data(ip);
            if (ASN1_STRING_length(ip) == 4)
                names << QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
        }
    }
    GENERAL_NAMES_free(alternatives);
    return names;
}

// A certificate name matches a host exactly, or as a wildcard standing for its first label.
bool nameMatchesHost(const QString& name, const QString& host)
{
    // Both arguments must already be in lower case, as the comparison is exact.
    if (name.isEmpty() || host.isEmpty()) return false;
    if (name == host) return true;
    if (!name.startsWith(QLatin1String("*."))) return false;
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    // For "*.example.gov.br" and "nfe.example.gov.br" the first dot is at 3 and both remainders
    // are ".example.gov.br", so they match; "a.nfe.example.gov.br" leaves ".nfe.example.gov.br"
    // and does not. The pattern needs at least two dots, which rules out one as broad as "*.br".
    return dot > 0 && host.mid(dot) == name.mid(1) && name.count(QLatin1Char('.')) >= 2;
}

} // namespace

// Computes an element's SHA-1 digest anew from the text, in the form a signature's DigestValue
// has, so the two can be compared. An Id that is absent or repeated gives empty text and not an
// error; failures while canonicalizing or hashing throw.
QString elementDigest(const QByteArray& xml, const QString& id)
{
    XmlDoc doc = XmlDoc::parse(xml);
    int occurrences = 0;
    countIds(doc.root(), id, occurrences);
    xmlNode* element = occurrences == 1 ? findById(doc.root(), id.toUtf8()) : nullptr;
    if (!element) return {};
    Subtree subtree{element};
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out) throw SignatureError(QStringLiteral("Falha ao preparar o resumo do documento."));
    // Canonicalizes the element in its place, through the filter, so that namespaces declared on
    // its ancestors appear on it as they do when it is signed. The zero leaves comments out,
    // matching the transform that sign() uses.
    const int rc = xmlC14NExecute(doc.get(), insideSubtree, &subtree, XML_C14N_1_0, nullptr, 0, out);
    QByteArray canonical;
    // The bytes are copied before the buffer that owns them is closed.
    if (rc >= 0)
        canonical = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    if (rc < 0) throw SignatureError(QStringLiteral("Falha ao calcular o resumo do documento."));
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(canonical.constData(), size_t(canonical.size()), sha1, &length, EVP_sha1(), nullptr) != 1)
        throw SignatureError(QStringLiteral("Falha ao calcular o resumo do documento."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sha1), int(length)).toBase64());
}

ProtocolSignatureCheck verifyProtocolSignature(const QByteArray& xml, const ChainSources& sources,
                                               const QStringList& authorityHosts, const QDateTime& at)
{
    return verifyProtocolSignature(XmlDoc::parse(xml), sources, authorityHosts, at);
}

ProtocolSignatureCheck verifyProtocolSignature(const XmlDoc& doc, const ChainSources& sources, const QStringList& authorityHosts,
                                               const QDateTime& at)
{
    // Unlike verifySignatures, which gathers all its findings, this stops at the first problem.
    // The flag for a present signature is set early and says nothing of its validity; verified
    // turns true only at the very end.
    ProtocolSignatureCheck result;
    XmlErrorCapture capture;
    xmlNode* root = doc.root();
    // Accepts a protNFe that is the root or a direct child of it, as in an nfeProc. One nested
    // deeper is not looked for.
    xmlNode* protocol = root && localName(root) == u"protNFe" ? root : childElement(root, "protNFe");
    if (!protocol) {
        result.problem = QStringLiteral("O documento não traz o protocolo de autorização (protNFe).");
        return result;
    }
    std::vector<xmlNode*> signatures;
    for (xmlNode* c = protocol->children; c; c = c->next)
        if (isDSig(c, "Signature")) signatures.push_back(c);
    if (signatures.empty()) {
        result.problem = QStringLiteral("O protocolo de autorização não traz a assinatura digital da SEFAZ.");
        return result;
    }
    result.present = true;
    if (signatures.size() > 1) {
        result.problem =
            QStringLiteral("O protocolo de autorização traz %1 assinaturas; a SEFAZ assina uma só.").arg(signatures.size());
        return result;
    }
    xmlNode* signature = signatures.front();
    QString problem;
    // The structure in the whole document (the Id signed appears once in it)...
    signedSibling(signature, doc.get(), problem);
    if (!problem.isEmpty()) {
        result.problem = problem;
        return result;
    }
    // ...and the signature verified over the protocol alone, which signs nothing outside it.
    const XmlDoc alone = standalone(protocol);
    // From here on the protocol and its signature are nodes of the copy, and the signature has to
    // be found again there.
    protocol = alone.root();
    signature = nullptr;
    for (xmlNode* c = protocol->children; c && !signature; c = c->next)
        if (isDSig(c, "Signature")) signature = c;
    static const xmlChar* idNames[] = {BAD_CAST "Id", nullptr};
    // The table of IDs belongs to a document, so the copy needs its own registration before its
    // reference can be resolved.
    xmlSecAddIDs(alone.get(), protocol, idNames);
    // The earlier call served only to report structural problems in the whole document; this one
    // yields the element inside the copy that xmlsec will digest.
    xmlNode* target = signedSibling(signature, alone.get(), problem);
    if (!problem.isEmpty()) {
        result.problem = problem;
        return result;
    }
    if (!target || localName(target) != u"infProt") {
        result.problem = QStringLiteral("A assinatura do protocolo não assina o infProt.");
        return result;
    }
    const X509Ptr certificate = signerCertificate(signature, problem);
    if (!certificate) {
        result.problem = problem;
        return result;
    }
    result.subject = subjectOf(certificate.get());

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    if (!ctx) throw SignatureError(QStringLiteral("Falha ao preparar a verificação da assinatura: %1").arg(capture.joined()));
    ctx->signKey = verificationKey(certificate.get());
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    const int rc = ctx->signKey ? xmlSecDSigCtxVerify(ctx, signature) : -1;
    const bool ok = rc == 0 && ctx->status == xmlSecDSigStatusSucceeded;
    xmlSecDSigCtxDestroy(ctx);
    if (!ok) {
        result.problem =
            rc == 0
                ? QStringLiteral("A assinatura do protocolo de autorização é inválida: o protocolo não "
                                 "corresponde ao que foi assinado.")
                : QStringLiteral("Não foi possível verificar a assinatura do protocolo de autorização: %1").arg(capture.joined());
        return result;
    }

    // Whose server: the certificate names one of the authorities' hosts.
    const QStringList names = certificateNames(certificate.get());
    bool ofAuthority = false;
    // Only the hosts need normalizing, since certificateNames returns lower case already. With an
    // empty list of hosts nothing can match and the protocol is refused.
    for (const QString& name : names)
        for (const QString& host : authorityHosts) ofAuthority = ofAuthority || nameMatchesHost(name, host.trimmed().toLower());
    // Decided before the chain is looked at, so a certificate that names no authority host does
    // not lead to fetching any issuer.
    if (!ofAuthority) {
        result.problem = QStringLiteral("O protocolo de autorização foi assinado por um certificado que não é de um servidor "
                                        "da SEFAZ (%1).")
                             .arg(result.subject);
        return result;
    }

    ChainVerifier chains(sources, at);
    chains.addCandidate(certificate.get());
    // Fetching is allowed outright here: the signature has been verified and the host matched, or
    // the function would have returned already.
    const ChainVerdict verdict = chains.verify(certificate.get(), true);
    result.fetched = verdict.fetched;
    result.chain = verdict.kind;
    if (verdict.kind == ChainKind::IssuerUnavailable)
        result.problem = QStringLiteral("O certificado da SEFAZ que assinou o protocolo é %1 (%2).")
                             .arg(QString::fromUtf8(ChainNotVerifiedText), verdict.problem);
    else if (verdict.kind == ChainKind::Untrusted)
        result.problem =
            QStringLiteral("O certificado que assinou o protocolo não tem uma cadeia confiável: %1.").arg(verdict.problem);
    // An issuer that could not be obtained is not the same as an untrusted one, and chain and
    // problem tell them apart, but neither counts as verified.
    result.verified = verdict.kind == ChainKind::Trusted;
    return result;
}

} // namespace zorv::fiscal
