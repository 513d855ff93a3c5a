#include "platform/fiscal/Signer.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace zorv::fiscal {

namespace {

constexpr const char* DSigNs = "http://www.w3.org/2000/09/xmldsig#";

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
    if (!element)
        return;
    xmlChar* content = xmlNodeGetContent(element);
    if (!content)
        return;
    const QByteArray trimmed = QByteArray(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    xmlNodeSetContent(element, BAD_CAST trimmed.constData());
}

xmlNode* findByDSigName(xmlNode* node, const char* name)
{
    for (; node; node = node->next) {
        if (isDSig(node, name))
            return node;
        if (node->type == XML_ELEMENT_NODE)
            if (xmlNode* found = findByDSigName(node->children, name))
                return found;
    }
    return nullptr;
}

void collectSignatures(xmlNode* node, std::vector<xmlNode*>& out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isDSig(node, "Signature"))
            out.push_back(node);
        else
            collectSignatures(node->children, out);
    }
}

xmlNode* findById(xmlNode* node, const QByteArray& id)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* value = xmlGetProp(node, BAD_CAST "Id");
        const bool match = value && id == reinterpret_cast<const char*>(value);
        xmlFree(value);
        if (match)
            return node;
        if (xmlNode* found = findById(node->children, id))
            return found;
    }
    return nullptr;
}

QString certificateSubject(xmlNode* signature)
{
    xmlNode* certNode = findByDSigName(signature->children, "X509Certificate");
    if (!certNode)
        return {};
    const QByteArray der = QByteArray::fromBase64(elementText(certNode).toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (!cert)
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    const QString subject = QString::fromUtf8(data, int(len));
    BIO_free(bio);
    X509_free(cert);
    return subject;
}

} // namespace

Signer::Signer(const Certificate& certificate) : m_certificate(certificate), m_key(nullptr)
{
    if (certificate.isNull())
        throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Nenhum certificado digital carregado."));
    initFiscalLibraries();
    XmlErrorCapture capture;
    EVP_PKEY* pkey = certificate.privateKey();
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pkey);
    xmlSecKeyPtr key = xmlSecKeyCreate();
    bool ok = value && key && xmlSecKeySetValue(key, value) == 0;
    if (!ok && value && key)
        xmlSecKeyDataDestroy(value);
    if (ok) {
        xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
        ok = x509 && xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, X509_dup(certificate.x509())) == 0
             && xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(certificate.x509())) == 0;
    }
    if (!ok) {
        if (key)
            xmlSecKeyDestroy(key);
        throw SignatureError(QStringLiteral("Não foi possível preparar a chave do certificado para assinatura: %1")
                                 .arg(capture.joined()));
    }
    m_key = key;
}

Signer::~Signer()
{
    if (m_key)
        xmlSecKeyDestroy(static_cast<xmlSecKeyPtr>(m_key));
}

xmlNode* Signer::sign(xmlNode* element) const
{
    m_certificate.ensureValidAt();
    XmlErrorCapture capture;
    xmlDoc* doc = element->doc;
    xmlAttr* idAttr = xmlHasProp(element, BAD_CAST "Id");
    if (!idAttr)
        throw SignatureError(QStringLiteral("O elemento %1 não tem o atributo Id a assinar.").arg(localName(element)));
    xmlChar* idValue = xmlNodeListGetString(doc, idAttr->children, 1);
    const QByteArray id = idValue ? QByteArray(reinterpret_cast<const char*>(idValue)) : QByteArray();
    xmlFree(idValue);
    if (id.isEmpty())
        throw SignatureError(QStringLiteral("O atributo Id do elemento %1 está vazio.").arg(localName(element)));
    xmlAttr* registered = xmlGetID(doc, BAD_CAST id.constData());
    if (!registered)
        xmlAddID(nullptr, doc, BAD_CAST id.constData(), idAttr);
    else if (registered != idAttr)
        throw SignatureError(QStringLiteral("O Id %1 aparece mais de uma vez no documento.").arg(QString::fromUtf8(id)));

    // A document signed before (a rebuilt contingency copy, a resend) gets a new signature,
    // not a second one.
    for (xmlNode* c = element->parent->children; c;) {
        xmlNode* next = c->next;
        if (isDSig(c, "Signature")) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }

    xmlNode* signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!signature)
        throw SignatureError(QStringLiteral("Falha ao criar a assinatura: %1").arg(capture.joined()));
    xmlAddChild(element->parent, signature);
    const QByteArray uri = "#" + id;
    xmlNode* reference =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    bool ok = reference && xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)
              && xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNode* keyInfo = ok ? xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr) : nullptr;
    xmlNode* x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    ok = x509Data && xmlSecTmplX509DataAddCertificate(x509Data);
    if (ok) {
        removeBlankText(signature);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = xmlSecKeyDuplicate(static_cast<xmlSecKeyPtr>(m_key));
        ok = ctx->signKey && xmlSecDSigCtxSign(ctx, signature) == 0;
        xmlSecDSigCtxDestroy(ctx);
    }
    if (!ok) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw SignatureError(QStringLiteral("Falha ao assinar o XML: %1").arg(capture.joined()));
    }
    trimContent(findByDSigName(signature->children, "SignatureValue"));
    trimContent(findByDSigName(signature->children, "X509Certificate"));
    return signature;
}

QByteArray Signer::signElement(const QByteArray& xml, const QString& id) const
{
    XmlDoc doc = XmlDoc::parse(xml);
    xmlNode* element = findById(doc.root(), id.toUtf8());
    if (!element)
        throw SignatureError(QStringLiteral("Elemento com Id \"%1\" não encontrado no XML a assinar.").arg(id));
    sign(element);
    return serializeNode(doc.root());
}

SignatureCheck verifySignatures(const QByteArray& xml)
{
    SignatureCheck result;
    XmlDoc doc = XmlDoc::parse(xml);
    XmlErrorCapture capture;
    std::vector<xmlNode*> signatures;
    collectSignatures(doc.root(), signatures);
    result.signatures = int(signatures.size());
    if (signatures.empty()) {
        result.message = QStringLiteral("O documento não tem assinatura digital.");
        return result;
    }
    static const xmlChar* idNames[] = {BAD_CAST "Id", nullptr};
    xmlSecAddIDs(doc.get(), doc.root(), idNames);

    xmlSecKeysMngrPtr manager = xmlSecKeysMngrCreate();
    if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager) < 0) {
        if (manager)
            xmlSecKeysMngrDestroy(manager);
        throw SignatureError(QStringLiteral("Falha ao preparar a verificação da assinatura: %1").arg(capture.joined()));
    }
    result.valid = true;
    for (xmlNode* signature : signatures) {
        result.subjects << certificateSubject(signature);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(manager);
        // The key comes from the certificate in KeyInfo; its chain of trust is not judged
        // here (the tax authority's CAs are not at hand), only the signature over the bytes.
        ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
        ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
        ctx->keyInfoReadCtx.retrievalMethodCtx.enabledUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
        const int rc = xmlSecDSigCtxVerify(ctx, signature);
        const bool ok = rc == 0 && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
        if (!ok && result.valid) {
            result.valid = false;
            const QString where = localName(signature->parent);
            result.message = rc == 0 ? QStringLiteral("Assinatura digital inválida em %1: o conteúdo não corresponde ao "
                                                      "que foi assinado.")
                                           .arg(where)
                                     : QStringLiteral("Não foi possível verificar a assinatura digital em %1: %2")
                                           .arg(where, capture.joined());
        }
    }
    xmlSecKeysMngrDestroy(manager);
    return result;
}

QString digestValueOf(xmlNode* signature)
{
    xmlNode* digest = signature ? findByDSigName(signature->children, "DigestValue") : nullptr;
    return digest ? elementText(digest).trimmed() : QString();
}

} // namespace zorv::fiscal
