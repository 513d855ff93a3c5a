/*
 * Parses XML bytes into a libxml2 tree under fixed limits, writes trees back to bytes and offers
 * small lookups on nodes. Bytes are checked in order: size, emptiness, encoding, then a count over
 * the raw text. Only then does libxml2 run, with SAX hooks that count the nodes again and stop at
 * a DOCTYPE. The hooks don't throw; they leave flags in a ParseState, which parse() turns into an
 * XmlError afterwards. libxml2's messages reach the error text through a per-thread
 * XmlErrorCapture, which has to be alive while the parser runs.
 */
#include "platform/fiscal/XmlDoc.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"

#include <QFile>
#include <QFileInfo>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zorv::fiscal {

namespace {

// Innermost live capture of this thread. The handlers find it here, not through their context
// argument, and drop the message when it is null.
thread_local XmlErrorCapture* t_capture = nullptr;

void structuredError(void*, xmlErrorPtr error)
{
    if (!t_capture || !error || !error->message) return;
    QString text = QString::fromUtf8(error->message).trimmed();
    // The message is inserted last, so a "%1" inside it is not taken for a placeholder.
    if (error->line > 0) text = QStringLiteral("linha %1: %2").arg(error->line).arg(text);
    t_capture->add(text);
}

void genericError(void*, const char* format, ...)
{
    if (!t_capture) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const QString text = QString::fromUtf8(buffer).trimmed();
    if (!text.isEmpty()) t_capture->add(text);
}

// One decimal, with a comma: 1572864 bytes / 1048576 is 1.5, shown as "1,5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

[[noreturn]] void throwTooLarge(qint64 size, qint64 limit)
{
    throw XmlError(XmlError::Kind::TooLarge,
                   QStringLiteral("O arquivo XML tem %1 MB, acima do limite de %2 MB aceito para documentos fiscais.")
                       .arg(megabytes(size), megabytes(limit)));
}

[[noreturn]] void throwTooManyNodes()
{
    throw XmlError(XmlError::Kind::TooLarge,
                   QStringLiteral("O XML tem mais de %L1 elementos, atributos e textos, acima do limite aceito para "
                                  "documentos fiscais.")
                       .arg(DefaultXmlNodeLimit));
}

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text must be in an encoding where every markup character is its ASCII byte (UTF-8, the
// encoding of fiscal documents, or a single-byte one), so that countMarkup() below reads the
// markup as the parser will.
void checkEncoding(const QByteArray& bytes)
{
    // ASCII markup in UTF-16 or UTF-32 has zero bytes beside its characters, so the first four
    // bytes show it even without a byte order mark.
    const QByteArray head = bytes.left(4);
    if (head.contains('\0') || head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") || head.startsWith("\x4C\x6F\xA7\x94"))
        throw XmlError(XmlError::Kind::Malformed,
                       QStringLiteral("XML mal formado (não está em UTF-8, a codificação dos documentos fiscais)."));
    const QByteArray start = bytes.left(512).mid(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    const qsizetype end = start.indexOf("?>");
    if (!start.startsWith("<?xml") || end < 0) return;
    const QByteArray declaration = start.left(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0) return;
    qsizetype i = at + 8;
    while (i < declaration.size() && (isXmlBlank(declaration[i]) || declaration[i] == '=')) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return; // malformed: the parser says so
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    // For encoding="utf-8", i is at the opening quote and close at the next quote of the same
    // kind, so the name is utf-8, compared as UTF-8. Without a closing quote the rest of the
    // declaration is taken.
    const QByteArray name = declaration.mid(i + 1, close < 0 ? -1 : close - i - 1).trimmed().toUpper();
    static const QByteArrayList accepted = {"UTF-8",  "UTF8",        "US-ASCII",    "ASCII",        "ISO-8859-1", "ISO_8859-1",
                                            "LATIN1", "ISO-LATIN-1", "ISO-8859-15", "WINDOWS-1252", "CP1252"};
    if (!accepted.contains(name))
        throw XmlError(XmlError::Kind::Malformed,
                       QStringLiteral("XML mal formado (codificação \"%1\"; documentos fiscais são escritos em UTF-8).")
                           .arg(QString::fromLatin1(name.left(40))));
}

// Counts the elements and attributes of the text before the parser reads it. libxml2 checks
// each attribute of an element against all the ones before it, so one element with many
// attributes costs their square (80,000 attributes: over 20 seconds). The count follows the
// markup as the parser does: comments, CDATA sections and processing instructions hold no
// attributes; in a tag each '=' outside a quoted value counts as one attribute (never fewer
// than the parser will read); a '<' anywhere starts the next markup, and a quote that does
// not open a value ends the tag, as the parser stops reading attributes there. Each attribute
// counts as the two nodes it makes (the attribute and its value). An attribute named "xmlns"
// or "xmlns:..." declares a namespace: the declarations of each open element are kept on a
// stack (an end tag closes the innermost; a tag ending in "/>" closes itself), so the ones in
// scope at each element are known. Throws XmlError(TooLarge) past the attributes of one
// element, the namespace declarations in scope or the nodes of the document.
void countMarkup(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    const auto startsAt = [&](qsizetype i, const char* token) {
        const qsizetype len = qsizetype(std::strlen(token));
        return i + len <= n && std::memcmp(p + i, token, size_t(len)) == 0;
    };
    const auto skipPast = [&](qsizetype from, const char* token) {
        const qsizetype at = bytes.indexOf(token, from);
        // An unclosed section runs to the end of the text and ends the scan; the parser then
        // reports it.
        return at < 0 ? n : at + qsizetype(std::strlen(token));
    };
    // Whether the attribute whose '=' is at `eq` is a namespace declaration.
    const auto declaresNamespace = [&](qsizetype eq) {
        // Walks back from the '=', first over blanks, then over the name. In <a xmlns:x = "u"> the
        // name is xmlns:x, seven bytes, so it counts; a bare "xmlns:" has six and doesn't.
        qsizetype end = eq;
        while (end > 0 && isXmlBlank(p[end - 1])) --end;
        qsizetype start = end;
        while (start > 0 && !isXmlBlank(p[start - 1]) && p[start - 1] != '"' && p[start - 1] != '\'' && p[start - 1] != '<')
            --start;
        const qsizetype len = end - start;
        return (len == 5 && std::memcmp(p + start, "xmlns", 5) == 0) || (len > 6 && std::memcmp(p + start, "xmlns:", 6) == 0);
    };
    std::vector<int> openDeclarations; // per open element
    // Sum of openDeclarations, so a push or pop must change both. With 2 declarations on an outer
    // element and 1 on an inner one, the inner is tested with 3, and its end tag brings the sum
    // back to 2.
    qint64 inScope = 0;
    qint64 nodes = 0;
    qsizetype i = 0;
    while (i < n) {
        const void* lt = std::memchr(p + i, '<', size_t(n - i));
        if (!lt) break;
        const qsizetype tag = static_cast<const char*>(lt) - p;
        if (startsAt(tag, "<!--")) {
            i = skipPast(tag + 4, "-->");
            continue;
        }
        if (startsAt(tag, "<![CDATA[")) {
            i = skipPast(tag + 9, "]]>");
            continue;
        }
        if (startsAt(tag, "<?")) {
            i = skipPast(tag + 2, "?>");
            continue;
        }
        // A "<!" that opens neither a comment nor CDATA is neither element nor end tag: its '='
        // signs are counted, but the stack stays as it is.
        const bool element = tag + 1 < n && p[tag + 1] != '/' && p[tag + 1] != '!';
        const bool endTag = tag + 1 < n && p[tag + 1] == '/';
        int attributes = 0;
        int declarations = 0;
        i = tag + 1;
        while (i < n && p[i] != '>' && p[i] != '<' && p[i] != '"' && p[i] != '\'') {
            if (p[i++] != '=') continue;
            if (element && declaresNamespace(i - 1)) ++declarations;
            if (++attributes > XmlAttributeLimit) {
                // Only for the message: at most 60 bytes of the element's name.
                qsizetype nameEnd = tag + 1;
                while (nameEnd < n && nameEnd - tag <= 60 && !isXmlBlank(p[nameEnd]) && p[nameEnd] != '/' && p[nameEnd] != '>'
                       && p[nameEnd] != '=')
                    ++nameEnd;
                throw XmlError(XmlError::Kind::TooLarge,
                               QStringLiteral("O elemento %1 do XML tem mais de %2 atributos, acima do limite aceito "
                                              "para documentos fiscais.")
                                   .arg(QString::fromUtf8(p + tag + 1, int(nameEnd - tag - 1)))
                                   .arg(XmlAttributeLimit));
            }
            while (i < n && isXmlBlank(p[i])) ++i;
            if (i < n && (p[i] == '"' || p[i] == '\'')) {
                const char quote = p[i++];
                while (i < n && p[i] != quote && p[i] != '<') ++i;
                // The closing quote is consumed here, or it would end the tag; a '<' is left for
                // the outer loop.
                if (i < n && p[i] == quote) ++i;
            }
        }
        // <a b="1" c="2"> adds 2 * 2 + 1 = 5.
        nodes += 2 * qint64(attributes) + (element ? 1 : 0); // an attribute and its value's text
        if (nodes > DefaultXmlNodeLimit) throwTooManyNodes();
        if (endTag) {
            // A stray end tag finds the stack empty and changes nothing; judging the nesting is
            // left to the parser.
            if (!openDeclarations.empty()) {
                inScope -= openDeclarations.back();
                openDeclarations.pop_back();
            }
        } else if (element) {
            // The element's own declarations are added before the test, so a self-closing tag is
            // checked too, though it is not pushed.
            if (inScope + declarations > XmlNamespaceScopeLimit)
                throw XmlError(XmlError::Kind::TooLarge,
                               QStringLiteral("O XML declara mais de %1 namespaces num elemento e nos que o contêm, acima "
                                              "do limite aceito para documentos fiscais.")
                                   .arg(XmlNamespaceScopeLimit));
            const bool closesItself = i < n && p[i] == '>' && p[i - 1] == '/';
            if (!closesItself) {
                openDeclarations.push_back(declarations);
                inScope += declarations;
            }
        }
    }
}

// SAX hooks that stop the parser at the first DTD or entity declaration: nothing of it is
// loaded, expanded or even kept.
struct ParseState {
    // Set by the two reject hooks; parse() reads it after the parser returns.
    bool dtdSeen = false;
    qint64 nodes = 0;
    // Keeps xmlStopParser() to one call here and tells parse() which error to throw.
    bool tooManyNodes = false;
};

// Counts the nodes the tree builder is about to make and stops the parser past the limit.
bool countNodes(void* ctx, qint64 n)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    state->nodes += n;
    if (state->nodes <= DefaultXmlNodeLimit) return true;
    if (!state->tooManyNodes) {
        state->tooManyNodes = true;
        xmlStopParser(ctxt);
    }
    // The caller then skips the tree builder, so events that still arrive add no nodes.
    return false;
}

void countedStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                         const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes)
{
    // An attribute is two nodes of the tree: itself and the text of its value.
    if (countNodes(ctx, 1 + 2 * (qint64(nbAttributes) + nbNamespaces)))
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

// Also takes blank text and CDATA sections. Counted per call, so text that arrives in pieces
// counts once for each piece, even where the builder joins them.
void countedCharacters(void* ctx, const xmlChar* text, int len)
{
    if (countNodes(ctx, 1)) xmlSAX2Characters(ctx, text, len);
}

void countedComment(void* ctx, const xmlChar* text)
{
    if (countNodes(ctx, 1)) xmlSAX2Comment(ctx, text);
}

void countedInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    if (countNodes(ctx, 1)) xmlSAX2ProcessingInstruction(ctx, target, data);
}

// Called when the parser meets a DOCTYPE. Nothing is passed on to the default handler, so the tree
// gets no internal subset.
void rejectInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(ctxt->_private)->dtdSeen = true;
    xmlStopParser(ctxt);
}

// Raises the same flag as the DOCTYPE hook, so both end in the same error.
void rejectEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(ctxt->_private)->dtdSeen = true;
    xmlStopParser(ctxt);
}

[[noreturn]] void throwForbiddenDtd()
{
    throw XmlError(XmlError::Kind::Forbidden,
                   QStringLiteral("O XML contém uma declaração DOCTYPE (DTD ou entidades), que não é aceita em "
                                  "documentos fiscais."));
}

} // namespace

// Captures nest: the previous capture and handlers are kept in members and put back by the
// destructor, so captures on one thread must end in the reverse order of their start.
XmlErrorCapture::XmlErrorCapture() : m_previous(t_capture)
{
    initFiscalLibraries();
    t_capture = this;
    // Both are per-thread settings of libxml2 (its globals are per thread).
    m_previousStructured = xmlStructuredError;
    m_previousStructuredContext = xmlStructuredErrorContext;
    m_previousGeneric = xmlGenericError;
    m_previousGenericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(nullptr, structuredError);
    xmlSetGenericErrorFunc(nullptr, genericError);
}

XmlErrorCapture::~XmlErrorCapture()
{
    t_capture = m_previous;
    // The structured and generic handlers are separate settings, and each goes back with its own
    // context.
    xmlSetStructuredErrorFunc(m_previousStructuredContext, m_previousStructured);
    xmlSetGenericErrorFunc(m_previousGenericContext, m_previousGeneric);
}

XmlErrorCapture* XmlErrorCapture::current()
{
    return t_capture;
}

XmlDoc XmlDoc::parse(const QByteArray& bytes, qint64 sizeLimit)
{
    if (bytes.size() > sizeLimit) throwTooLarge(bytes.size(), sizeLimit);
    if (bytes.trimmed().isEmpty()) throw XmlError(XmlError::Kind::Malformed, QStringLiteral("O conteúdo XML está vazio."));
    checkEncoding(bytes);
    // Has to come before the parser: the start-element hook is called only once all attributes of
    // an element are read, too late to avoid their cost.
    countMarkup(bytes);

    // Lives to the end of the function: the handlers fill it during the parse and the error branch
    // below reads it.
    XmlErrorCapture capture;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw OutOfMemoryError(QStringLiteral("Memória insuficiente para ler o XML."));
    ParseState state;
    // The hooks reach state through this pointer; ctxt is freed before state goes out of scope.
    ctxt->_private = &state;
    // These replace the context's default hooks. The counting ones call the default builders
    // themselves, so a tree is still made.
    ctxt->sax->internalSubset = rejectInternalSubset;
    ctxt->sax->externalSubset = rejectInternalSubset;
    ctxt->sax->entityDecl = rejectEntityDecl;
    ctxt->sax->startElementNs = countedStartElement;
    ctxt->sax->characters = countedCharacters;
    ctxt->sax->ignorableWhitespace = countedCharacters;
    ctxt->sax->cdataBlock = countedCharacters;
    ctxt->sax->comment = countedComment;
    ctxt->sax->processingInstruction = countedInstruction;
    // No NOENT (entities stay unexpanded), no DTDLOAD/DTDATTR/DTDVALID, no XINCLUDE, no HUGE.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    // Copied out because ctxt is freed before they are used.
    const bool wellFormed = ctxt->wellFormed;
    const int errorLine = ctxt->lastError.line;
    xmlFreeParserCtxt(ctxt);
    XmlDoc result(doc);

    // These two tests go before the well-formedness one: a stopped parser leaves a broken or
    // missing document, which would otherwise be reported as malformed XML.
    if (state.dtdSeen || (doc && (doc->intSubset || doc->extSubset))) throwForbiddenDtd();
    if (state.tooManyNodes) throwTooManyNodes();
    if (!doc || !wellFormed || !result.root()) {
        QString detail = capture.messages().isEmpty() ? QStringLiteral("conteúdo não é XML") : capture.messages().first();
        // A captured message may already start with its line number, which must not be added
        // twice.
        if (errorLine > 0 && !detail.startsWith(QLatin1String("linha")))
            detail = QStringLiteral("linha %1: %2").arg(errorLine).arg(detail);
        throw XmlError(XmlError::Kind::Malformed, QStringLiteral("XML mal formado (%1).").arg(detail));
    }
    return result;
}

XmlDoc XmlDoc::parseFile(const QString& path, qint64 sizeLimit)
{
    return parse(readFile(path, sizeLimit), sizeLimit);
}

QByteArray XmlDoc::readFile(const QString& path, qint64 sizeLimit)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) throw InOutError(QStringLiteral("Arquivo XML não encontrado: %1").arg(path));
    if (info.size() > sizeLimit) throwTooLarge(info.size(), sizeLimit);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(QStringLiteral("Não foi possível ler o arquivo XML %1: %2").arg(path, file.errorString()));
    // One byte over the limit is asked for, so a file that grew after the size test is noticed:
    // with a limit of 100, a result of 101 bytes throws.
    const QByteArray bytes = file.read(sizeLimit + 1);
    if (bytes.size() > sizeLimit) throwTooLarge(bytes.size(), sizeLimit);
    return bytes;
}

// The document has no root yet; the caller adds one, as writeDocument() does.
XmlDoc XmlDoc::create()
{
    initFiscalLibraries();
    return XmlDoc(xmlNewDoc(BAD_CAST "1.0"));
}

QByteArray serializeNode(xmlNode* node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, node);
    // Closing flushes pending output, so the buffer is complete only after this; its bytes are
    // then copied before it is freed.
    xmlSaveClose(save);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

// A declaration already there is removed first, so calling this twice gives the same bytes as
// calling it once.
QByteArray withXmlDeclaration(const QByteArray& xml)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + withoutXmlDeclaration(xml);
}

// Also drops a UTF-8 byte order mark and the blanks before and after the declaration, so a mark, a
// declaration, a newline and <a/> give just <a/>.
QByteArray withoutXmlDeclaration(const QByteArray& xml)
{
    qsizetype start = 0;
    if (xml.startsWith("\xEF\xBB\xBF")) start = 3;
    while (start < xml.size() && std::isspace(static_cast<unsigned char>(xml[start]))) ++start;
    if (xml.mid(start, 5) == "<?xml") {
        const qsizetype end = xml.indexOf("?>", start);
        // An unclosed declaration stays in place; only what stood before it is dropped.
        if (end >= 0) {
            start = end + 2;
            while (start < xml.size() && std::isspace(static_cast<unsigned char>(xml[start]))) ++start;
        }
    }
    return start == 0 ? xml : xml.mid(start);
}

// libxml2 keeps the prefix apart from the name, so x:item gives "item". A null node gives an empty
// string.
QString localName(const xmlNode* node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char*>(node->name)) : QString();
}

// Joins the direct text children, untrimmed. Comments are skipped and text inside child elements
// is left out: 12<!--x-->34 gives "1234".
QString elementText(const xmlNode* node)
{
    if (!node) return {};
    // The common case, one text child, without building a buffer.
    const xmlNode* c = node->children;
    if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
        return QString::fromUtf8(reinterpret_cast<const char*>(c->content));
    QByteArray text;
    for (; c; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) text += reinterpret_cast<const char*>(c->content);
    return QString::fromUtf8(text);
}

// Text and comments don't count. The binding uses this to tell a leaf from an element with
// structure.
bool hasElementChildren(const xmlNode* node)
{
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return true;
    return false;
}

// A null name matches any element. Names are compared without their namespace.
xmlNode* firstChildElement(xmlNode* parent, const char* name)
{
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (!name || xmlStrEqual(c->name, BAD_CAST name))) return c;
    return nullptr;
}

// Starts after node itself, so a loop can pass each result back in to get the next one.
xmlNode* nextSiblingElement(xmlNode* node, const char* name)
{
    for (xmlNode* c = node ? node->next : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (!name || xmlStrEqual(c->name, BAD_CAST name))) return c;
    return nullptr;
}

// Searches node, its descendants and also its later siblings in document order; the first match
// wins. To search inside one element only, pass its first child. Recurses once for each level of
// nesting.
xmlNode* findElement(xmlNode* node, const char* name)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(node->name, BAD_CAST name)) return node;
        if (xmlNode* found = findElement(node->children, name)) return found;
    }
    return nullptr;
}

// An absent attribute and an empty one both give an empty string.
QString attribute(const xmlNode* node, const char* name)
{
    if (!node) return {};
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (!value) return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// Climbs from node to the root, putting each name in front. An index appears only where siblings
// share the name: for the second of three b under a, count ends at 3 and index at 2, giving
// "a/b[2]"; a lone b gives "a/b".
QString elementPath(const xmlNode* node)
{
    QStringList parts;
    for (const xmlNode* n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        int index = 0;
        int count = 0;
        if (n->parent) {
            for (const xmlNode* s = n->parent->children; s; s = s->next) {
                if (s->type != XML_ELEMENT_NODE || !xmlStrEqual(s->name, n->name)) continue;
                ++count;
                if (s == n) index = count;
            }
        }
        QString part = localName(n);
        if (count > 1) part += QStringLiteral("[%1]").arg(index);
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace zorv::fiscal
