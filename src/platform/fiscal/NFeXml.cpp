/*
 * Converts the fiscal document structs to XML and back, with the root element's name deciding
 * which struct applies. Writing builds a libxml2 tree from the struct and serializes its root
 * node. Reading parses the bytes into an XmlDoc, checks the root name and fills a struct from that
 * element. For NFe and nfeProc the byte overloads only parse, then hand the root to the element
 * overloads, which accept either of the two roots. Nothing is remembered between calls.
 */
#include "platform/fiscal/NFeXml.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/XmlBinding.h"

namespace zorv::fiscal {

namespace {

template <class T>
QByteArray writeBytes(const char* rootTag, const T& group)
{
    XmlDoc doc = writeDocument(rootTag, group);
    return serializeNode(doc.root());
}

[[noreturn]] void unexpectedRoot(const xmlNode* root, const QString& expected)
{
    throw XmlError(XmlError::Kind::UnexpectedRoot,
                   QStringLiteral("O XML não é %1 (elemento raiz \"%2\").").arg(expected, localName(root)));
}

// The returned node belongs to doc, so the caller has to keep doc alive until the struct has been
// filled from it. The expected text is a Portuguese phrase that is put into the error message as
// it stands.
xmlNode* expectRoot(const XmlDoc& doc, const char* name, const QString& expected)
{
    xmlNode* root = doc.root();
    // Only the element's name is compared, not its namespace. The document must have a root, since
    // it is read without a null check.
    if (!xmlStrEqual(root->name, BAD_CAST name)) unexpectedRoot(root, expected);
    return root;
}

} // namespace

QString NFe::accessKey() const
{
    const QString& id = infNFe.Id;
    // 47 is the prefix "NFe" (3) plus the 44 characters of the key. Another length or prefix gives
    // an empty string; the characters of the key are not checked here.
    if (id.size() != 47 || !id.startsWith(QLatin1String("NFe"))) return {};
    return id.mid(3);
}

XmlDoc NFeXml::toXmlDoc(const NFe& document, bool withSignature)
{
    // The copy is made only when there is a signature to leave out, because the caller's document
    // is const and must keep its own.
    if (withSignature || !document.signature) return writeDocument("NFe", document);
    NFe copy = document;
    copy.signature.reset();
    return writeDocument("NFe", copy);
}

QByteArray NFeXml::write(const NFe& document)
{
    return writeBytes("NFe", document);
}
QByteArray NFeXml::write(const NFeProc& document)
{
    return writeBytes("nfeProc", document);
}
QByteArray NFeXml::write(const ProcEventoNFe& document)
{
    return writeBytes("procEventoNFe", document);
}
QByteArray NFeXml::write(const Evento& document)
{
    return writeBytes("evento", document);
}
QByteArray NFeXml::write(const ResNFe& document)
{
    return writeBytes("resNFe", document);
}
QByteArray NFeXml::write(const ResEvento& document)
{
    return writeBytes("resEvento", document);
}

DocumentKind NFeXml::kindOf(const xmlNode* root)
{
    // A null root counts as Unknown, so the name comparison below can rely on a node.
    if (!root) return DocumentKind::Unknown;
    static const struct {
        const char* name;
        DocumentKind kind;
    } kinds[] = {
        {"NFe", DocumentKind::NFe},       {"nfeProc", DocumentKind::NFeProc}, {"procEventoNFe", DocumentKind::ProcEventoNFe},
        {"evento", DocumentKind::Evento}, {"resNFe", DocumentKind::ResNFe},   {"resEvento", DocumentKind::ResEvento}};
    for (const auto& k : kinds)
        if (xmlStrEqual(root->name, BAD_CAST k.name)) return k.kind;
    return DocumentKind::Unknown;
}

DocumentKind NFeXml::kindOf(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return kindOf(doc.root());
}

NFe NFeXml::readNFe(xmlNode* element)
{
    if (xmlStrEqual(element->name, BAD_CAST "nfeProc")) {
        xmlNode* nfe = firstChildElement(element, "NFe");
        if (!nfe) throw XmlError(XmlError::Kind::UnexpectedRoot, QStringLiteral("O nfeProc não contém o elemento NFe."));
        // From here an nfeProc and a bare NFe are read in the same way.
        element = nfe;
    } else if (!xmlStrEqual(element->name, BAD_CAST "NFe")) {
        unexpectedRoot(element, QStringLiteral("uma NF-e"));
    }
    return readElement<NFe>(element);
}

NFeProc NFeXml::readNFeProc(xmlNode* element)
{
    if (xmlStrEqual(element->name, BAD_CAST "NFe")) {
        NFeProc proc;
        // Fills only proc.nfe in place; the other members keep their default values.
        binding::readGroup(element, proc.nfe);
        return proc;
    }
    if (!xmlStrEqual(element->name, BAD_CAST "nfeProc")) unexpectedRoot(element, QStringLiteral("uma NF-e processada (nfeProc)"));
    return readElement<NFeProc>(element);
}

NFe NFeXml::readNFe(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readNFe(doc.root());
}

NFeProc NFeXml::readNFeProc(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readNFeProc(doc.root());
}

ProcEventoNFe NFeXml::readProcEventoNFe(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readElement<ProcEventoNFe>(expectRoot(doc, "procEventoNFe", QStringLiteral("um evento processado (procEventoNFe)")));
}

Evento NFeXml::readEvento(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readElement<Evento>(expectRoot(doc, "evento", QStringLiteral("um evento")));
}

ResNFe NFeXml::readResNFe(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readElement<ResNFe>(expectRoot(doc, "resNFe", QStringLiteral("um resumo de NF-e (resNFe)")));
}

ResEvento NFeXml::readResEvento(const QByteArray& xml)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return readElement<ResEvento>(expectRoot(doc, "resEvento", QStringLiteral("um resumo de evento (resEvento)")));
}

} // namespace zorv::fiscal
