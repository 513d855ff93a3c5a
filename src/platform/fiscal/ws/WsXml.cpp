/*
 * Helpers over libxml2 for reading the authority's answers and writing request messages: parsing,
 * finding elements, taking one out as bytes, schema checks, unpacking and escaping. The look-ups
 * return nodes that still belong to their document, so the Doc must outlive them. They accept a
 * null node and pass the absence on as null, an empty string or 0, so calls can be chained and the
 * result tested once at the end.
 */
#include "platform/fiscal/ws/WsXml.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/SchemaValidator.h"

#include <zlib.h>

namespace zorv::fiscal::ws::xml {

// Bytes that are empty or not well-formed give a null Doc and a message, not an XmlError. The
// error text is written only on failure.
Doc parseUntrusted(const QByteArray& bytes, QString* error)
{
    if (bytes.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("resposta vazia");
        return {};
    }
    try {
        return XmlDoc::parse(bytes);
    } catch (const XmlError& e) {
        if (error) *error = e.message();
        return {};
    }
}

bool is(const xmlNode* n, const char* localName)
{
    // libxml2 keeps the prefix apart from the name, so an element matches whatever prefix the
    // server chose.
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST localName) == 0;
}

xmlNode* child(xmlNode* parent, const char* localName)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (is(n, localName)) return n;
    return nullptr;
}

QList<xmlNode*> children(xmlNode* parent, const char* localName)
{
    QList<xmlNode*> out;
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (is(n, localName)) out.append(n);
    return out;
}

// Searches depth first, in document order, and does not test the starting node itself. A match
// nested in an earlier child therefore wins over a later direct child; use child() where the level
// matters.
xmlNode* find(xmlNode* node, const char* localName, bool nfeNamespace)
{
    for (xmlNode* n = node ? node->children : nullptr; n; n = n->next) {
        if (is(n, localName) && (!nfeNamespace || (n->ns && xmlStrcmp(n->ns->href, BAD_CAST kNfeNs) == 0))) return n;
        if (xmlNode* f = find(n, localName, nfeNamespace)) return f;
    }
    return nullptr;
}

QString text(xmlNode* node)
{
    if (!node) return {};
    // Joins the text of all descendants into a new string that the caller must free.
    xmlChar* c = xmlNodeGetContent(node);
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return s;
}

QString childText(xmlNode* parent, const char* localName)
{
    return text(child(parent, localName)).trimmed();
}

// An absent element, an empty one and one that is not a number all give 0, the same as a real 0.
int childInt(xmlNode* parent, const char* localName)
{
    return childText(parent, localName).toInt();
}

QString attribute(xmlNode* node, const char* name)
{
    if (!node) return {};
    xmlChar* c = xmlGetProp(node, BAD_CAST name);
    // An absent attribute gives a null string, and freeing the null pointer below does nothing.
    QString s = c ? QString::fromUtf8(reinterpret_cast<const char*>(c)) : QString();
    xmlFree(c);
    return s;
}

namespace {

// Deep-copies the element into a document of its own and leaves the original untouched.
// Reconciling the namespaces declares on the copy those it had used from its ancestors.
Doc detach(xmlNode* node)
{
    Doc doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* copy = xmlDocCopyNode(node, doc.get(), 1);
    xmlDocSetRootElement(doc.get(), copy);
    xmlReconciliateNs(doc.get(), copy);
    return doc;
}

} // namespace

namespace {

bool declaredIn(xmlNode* subtree, const xmlNs* ns)
{
    for (xmlNode* n = subtree; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (const xmlNs* d = n->nsDef; d; d = d->next)
            if (d == ns) return true;
        if (declaredIn(n->children, ns)) return true;
    }
    return false;
}

// Whether every namespace the element's subtree uses is declared inside it, but for the
// element's own default namespace inherited from above.
bool selfContained(xmlNode* element, xmlNode* n)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // An inherited default namespace may pass because serialise() can restore it with a single
        // xmlns. An inherited prefix cannot be restored that way, so it sends the element through
        // detach().
        const auto inside = [&](const xmlNs* ns) { return !ns || declaredIn(element, ns) || (ns == element->ns && !ns->prefix); };
        if (!inside(n->ns)) return false;
        for (xmlAttr* a = n->properties; a; a = a->next)
            if (!inside(a->ns)) return false;
        if (!selfContained(element, n->children)) return false;
    }
    return true;
}

} // namespace

QByteArray serialise(xmlNode* node)
{
    if (!node) return {};
    // The element as it stands in its document, with the declarations it carries and, when it
    // inherits its default namespace, that one: nothing else of the answer around it enters
    // its canonical form, so a signature of the authority inside it (a protocol, an event's
    // answer) still holds where the element is kept.
    if (node->type == XML_ELEMENT_NODE && node->doc && selfContained(node, node)) {
        xmlBuffer* buf = xmlBufferCreate();
        // Level and format 0: no indentation is added, as extra white space would change the
        // content a signature covers.
        xmlNodeDump(buf, node->doc, node, 0, 0);
        QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
        xmlBufferFree(buf);
        bool ownDefault = false;
        // A second default declaration on the same tag would not be well-formed, so one is added
        // only when the element has none of its own.
        for (const xmlNs* d = node->nsDef; d; d = d->next) ownDefault = ownDefault || !d->prefix;
        if (node->ns && !node->ns->prefix && !ownDefault) {
            const QByteArray decl = " xmlns=\"" + QByteArray(reinterpret_cast<const char*>(node->ns->href)) + '"';
            // Just after the opening bracket and the name: for protNFe, 1 + 7 puts it at offset 8.
            // The name has no prefix here, so its length is exact.
            out.insert(1 + qsizetype(qstrlen(reinterpret_cast<const char*>(node->name))), decl);
        }
        return out;
    }
    // Reached, for instance, when a prefix is declared only on an enclosing SOAP element; the copy
    // then carries that declaration itself.
    Doc doc = detach(node);
    xmlBuffer* buf = xmlBufferCreate();
    xmlNodeDump(buf, doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

// An empty result means there is no fault, so a fault without any text still returns a fixed
// phrase.
QString soapFault(xmlDoc* doc)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    xmlNode* fault = find(root, "Fault");
    if (!fault) return {};
    QString reason = text(find(fault, "Text")).trimmed();
    if (reason.isEmpty()) reason = text(find(fault, "faultstring")).trimmed(); // SOAP 1.1 servers
    if (reason.isEmpty()) reason = text(fault).simplified();
    return reason.isEmpty() ? QStringLiteral("(sem descrição)") : reason;
}

// An XML declaration is allowed only at the very start of a document, so it must go before the
// bytes are placed inside another element. The byte order mark goes first, or the declaration
// would not be recognised. A declaration that never closes is left in place.
QByteArray withoutDeclaration(const QByteArray& xml)
{
    QByteArray out = xml;
    if (out.startsWith("\xEF\xBB\xBF")) out.remove(0, 3);
    out = out.trimmed();
    if (out.startsWith("<?xml")) {
        const qsizetype end = out.indexOf("?>");
        if (end >= 0) out = out.mid(end + 2).trimmed();
    }
    return out;
}

QStringList validate(xmlDoc* doc, xmlNode* element, const QString& schemaFile)
{
    // An element of a larger document (a SOAP body) is checked on its own.
    Doc detached;
    if (element) detached = detach(element);
    QStringList out;
    for (const SchemaAlert& a : SchemaValidator::validate(element ? detached.get() : doc, schemaFile)) out << a.format();
    return out;
}

QStringList validate(const QByteArray& xmlText, const QString& schemaFile)
{
    QString error;
    Doc doc = parseUntrusted(xmlText, &error);
    // Text that cannot be parsed is reported as an alert, so an empty list still means valid.
    if (!doc) return {error};
    return validate(doc.get(), nullptr, schemaFile);
}

bool unzipBase64(const QByteArray& base64, QByteArray* out, QString* error, qint64 maxBytes)
{
    QByteArray compact = base64;
    // Line breaks are legal in the XML value, but the strict decoding below refuses any character
    // outside the alphabet.
    compact.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        if (error) *error = QStringLiteral("conteúdo base64 inválido");
        return false;
    }
    const QByteArray& zipped = *decoded;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) { // gzip or zlib header, detected
        if (error) *error = QStringLiteral("falha ao iniciar a descompactação");
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.constData()));
    zs.avail_in = uInt(zipped.size());
    QByteArray result;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // What was produced is the chunk less the room left. For 70000 bytes the first pass adds
        // 65536 and the second 4464.
        result.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        // Checked after each chunk, so a small input that expands enormously is stopped at most
        // one chunk past the limit. Exactly maxBytes is accepted.
        if (result.size() > maxBytes) {
            inflateEnd(&zs);
            if (error) *error = QStringLiteral("documento descompactado maior que o limite");
            return false;
        }
        // Room left in the chunk means inflate had nothing more to give. A full chunk may have
        // output still pending, so the loop goes round again even with no input left.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    // Every way out of the loop but a complete stream ends here, and the caller's out is left as
    // it was.
    if (rc != Z_STREAM_END) {
        if (error) *error = QStringLiteral("conteúdo gzip inválido ou incompleto");
        return false;
    }
    *out = result;
    return true;
}

QByteArray escape(const QString& text)
{
    QString s;
    s.reserve(text.size());
    // One pass over the source, so the ampersand of a replacement is not escaped again: A&B
    // becomes A&amp;B. Both quotes are covered, which makes the result fit for attribute values
    // too.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': s += QStringLiteral("&amp;"); break;
        case '<': s += QStringLiteral("&lt;"); break;
        case '>': s += QStringLiteral("&gt;"); break;
        case '"': s += QStringLiteral("&quot;"); break;
        case '\'': s += QStringLiteral("&#39;"); break;
        default: s += c;
        }
    }
    return s.toUtf8();
}

// Only the text is escaped; the name is written as given and must already be a valid element name.
QByteArray tag(const char* name, const QString& text)
{
    return QByteArray("<") + name + '>' + escape(text) + "</" + name + '>';
}

} // namespace zorv::fiscal::ws::xml
