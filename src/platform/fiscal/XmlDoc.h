#pragma once
// libxml2 documents for fiscal XML: parsing that refuses hostile input, single-line
// serialisation and small helpers. Every document of the fiscal layer is parsed here.
//
// Parsing never touches the network (XML_PARSE_NONET), never loads or substitutes entities,
// and refuses any document with a DOCTYPE (DTD, entity declarations: the external-entity and
// "billion laughs" attacks) and anything above the size limit, before reading it whole. The
// parse also stops past a number of nodes, so that a file of tiny elements cannot make the
// tree many times larger than the text: memory stays within a small multiple of the input.
// Elements and attributes are counted in the text before libxml2 reads it, which compares
// each attribute of an element with all the ones before it (one element with 80,000
// attributes kept it busy for 20 seconds): an element with too many attributes, a text with
// too many nodes, or an element with too many namespace declarations in scope (nested
// elements declaring a hundred each kept a signature check busy for minutes), is refused at
// once. The text must be UTF-8 (or a single-byte
// encoding), where that count reads the markup as the parser does.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

namespace zorv::fiscal {

// The largest XML text accepted: 10 MB, five times a 990-item NF-e with its protocol (about
// 2 MB).
inline constexpr qint64 DefaultXmlSizeLimit = 10LL * 1024 * 1024;
// The most nodes (elements, texts, comments, and attributes, two each with their value) a
// document may hold: a 990-item NF-e has about 100,000.
inline constexpr qint64 DefaultXmlNodeLimit = 300000;
// The most attributes (namespace declarations included) one element may carry: fiscal
// documents use a handful.
inline constexpr int XmlAttributeLimit = 100;
// The most namespace declarations in scope at any element (its own and its ancestors'): a
// note needs two (NF-e and XML-DSig), an answer inside a SOAP envelope a few more. Each lookup
// of a prefix, and the canonicalisation a signature check runs, walks the declarations in
// scope, so nested elements each declaring many of them cost their product.
inline constexpr int XmlNamespaceScopeLimit = 32;

struct XmlDocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

class XmlDoc {
public:
    XmlDoc() = default;
    explicit XmlDoc(xmlDoc* doc) : m_doc(doc) {}

    // Parses UTF-8 bytes (or ISO-8859-1 / Windows-1252 ones that declare it). Throws XmlError
    // (Malformed, Forbidden, TooLarge: above the size, node, attribute or namespace limit) with a
    // Portuguese message.
    static XmlDoc parse(const QByteArray& bytes, qint64 sizeLimit = DefaultXmlSizeLimit);
    // Reads and parses a file; its size is checked before it is read. Throws InOutError when
    // it cannot be read, XmlError otherwise.
    static XmlDoc parseFile(const QString& path, qint64 sizeLimit = DefaultXmlSizeLimit);
    // The bytes of a file, refused (XmlError TooLarge) by its size before any is read, for a
    // caller that needs them as well as the tree (a signature check). InOutError when it
    // cannot be read.
    static QByteArray readFile(const QString& path, qint64 sizeLimit = DefaultXmlSizeLimit);
    // A new empty document.
    static XmlDoc create();

    xmlDoc* get() const { return m_doc.get(); }
    xmlNode* root() const { return m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr; }
    explicit operator bool() const { return bool(m_doc); }

private:
    std::unique_ptr<xmlDoc, XmlDocDeleter> m_doc;
};

// The element and its content on one line, as libxml2 writes it (no declaration, no added
// indentation). The bytes of a signed document come from here once and are never rewritten.
QByteArray serializeNode(xmlNode* node);
// "<?xml version="1.0" encoding="UTF-8"?>" + xml, for files on disk.
QByteArray withXmlDeclaration(const QByteArray& xml);
// Removes a leading XML declaration (and a byte-order mark) from the bytes.
QByteArray withoutXmlDeclaration(const QByteArray& xml);

// Helpers over libxml2 nodes.
QString localName(const xmlNode* node);
// The concatenated text and CDATA children of an element (not its descendants).
QString elementText(const xmlNode* node);
bool hasElementChildren(const xmlNode* node);
xmlNode* firstChildElement(xmlNode* parent, const char* name = nullptr);
xmlNode* nextSiblingElement(xmlNode* node, const char* name = nullptr);
// The first element with this local name in the subtree (the node itself included).
xmlNode* findElement(xmlNode* node, const char* name);
QString attribute(const xmlNode* node, const char* name);
// The element path for messages: "NFe/infNFe/det[3]/prod/vProd" (index only where the
// element has siblings of the same name).
QString elementPath(const xmlNode* node);

// Collects libxml2 and xmlsec error messages raised on this thread while it lives, instead of
// letting them reach stderr.
class XmlErrorCapture {
public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    const QStringList& messages() const { return m_messages; }
    QString joined() const { return m_messages.join(QStringLiteral("; ")); }
    // Called by the error callbacks.
    void add(const QString& message) { m_messages << message; }
    static XmlErrorCapture* current();

private:
    QStringList m_messages;
    XmlErrorCapture* m_previous;
    // The thread's handlers before this capture, put back when it ends.
    xmlStructuredErrorFunc m_previousStructured;
    void* m_previousStructuredContext;
    xmlGenericErrorFunc m_previousGeneric;
    void* m_previousGenericContext;
};

} // namespace zorv::fiscal
