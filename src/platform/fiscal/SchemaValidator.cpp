/*
 * Validates XML against XSD schemas with libxml2 and turns the reported errors into SchemaAlert
 * entries, adding the element's documentation from the schema where there is some. The schema is
 * named by the caller or, for whole documents, chosen from the root element. run then loads the
 * schema and its documentation through a process-wide cache, and libxml2 calls onValidationError,
 * which fills a Collector. The validate methods return the alerts, while ensureValid throws if
 * there is at least one. Cached entries are shared between threads and not reread, so a schema
 * file changed on disk has no effect until the process restarts.
 */
#include "platform/fiscal/SchemaValidator.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/fiscal/XmlDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <libxml/xmlschemas.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace zorv::fiscal {

namespace {

constexpr const char* XsNamespace = "http://www.w3.org/2001/XMLSchema";

// Memory allocated by libxml2 has to go back through its own free function, not through delete.
struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// The documentation of the elements declared in a schema file and the files it includes.
// Keys: "parent/element", "#Type/element" (declared inside a named type) and "element".
struct Documentation {
    QHash<QString, QString> text;
    QHash<QString, QString> typeOf; // element name -> named type it uses
};

// The mutex guards both maps, which are keyed by the full path. Entries are not removed, and that
// keeps the raw schema pointers handed out by loadSchema valid. The documentation is const once
// stored, so it can be read without the lock.
struct Cache {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<xmlSchema, SchemaDeleter>> schemas;
    std::map<QString, std::shared_ptr<const Documentation>> docs;
};

Cache& cache()
{
    // A function-local static is built on first use, and the language makes that initialization
    // thread-safe.
    static Cache c;
    return c;
}

QString schemaPath(const QString& schemaFile)
{
    return FiscalPaths::schemasDir() + QLatin1Char('/') + schemaFile;
}

// The cache owns the returned schema, so callers must not free it. The lock is held during the
// parse: a schema is parsed once even if several threads ask for it together, and requests for
// other schemas wait meanwhile. A failed load stores nothing, so the next call tries again.
xmlSchema* loadSchema(const QString& schemaFile)
{
    initFiscalLibraries();
    const QString path = schemaPath(schemaFile);
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.schemas.find(path);
    if (it != c.schemas.end()) return it->second.get();
    if (!QFileInfo::exists(path))
        throw FiscalError(
            QStringLiteral("Schema %1 não encontrado na pasta %2.").arg(schemaFile, QFileInfo(path).absolutePath()));
    // Set up before the parser, so that what libxml2 reports while parsing can go into the
    // exception text.
    XmlErrorCapture capture;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(path).constData());
    xmlSchema* schema = parser ? xmlSchemaParse(parser) : nullptr;
    // The parsed schema does not depend on the parser context, which is freed on success and
    // failure alike. libxml2 accepts null here.
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) throw FiscalError(QStringLiteral("Não foi possível carregar o schema %1: %2").arg(path, capture.joined()));
    c.schemas.emplace(path, std::unique_ptr<xmlSchema, SchemaDeleter>(schema));
    return schema;
}

// Compares the namespace address rather than the prefix, so xs:element and xsd:element are both
// recognized.
bool isXs(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST XsNamespace)
           && xmlStrEqual(n->name, BAD_CAST name);
}

QString firstLine(QString text)
{
    // Trimming first matters: documentation often starts with a line break, and the first line
    // would then be empty. "\n  Valor total\n  do item" gives "Valor total".
    text = text.trimmed();
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    if (nl >= 0) text = text.left(nl).trimmed();
    return text.simplified();
}

// Looks only at annotations directly under the element, so the text of a nested element is not
// taken for its own. The first documentation node decides, even when it is empty.
QString documentationOf(xmlNode* element)
{
    for (xmlNode* a = element->children; a; a = a->next) {
        if (!isXs(a, "annotation")) continue;
        for (xmlNode* d = a->children; d; d = d->next)
            if (isXs(d, "documentation")) return firstLine(elementText(d));
    }
    return {};
}

// The name of the element or named type that encloses a declaration ("#T" for a type).
QString ownerOf(xmlNode* decl)
{
    // Climbs past nodes without a name, such as sequence, choice and anonymous complexType, to the
    // nearest named one. For an element prod inside the anonymous type of an element det, the
    // owner is "det".
    for (xmlNode* p = decl->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent) {
        if (isXs(p, "element") && xmlHasProp(p, BAD_CAST "name")) return attribute(p, "name");
        if (isXs(p, "complexType") && xmlHasProp(p, BAD_CAST "name")) return QLatin1Char('#') + attribute(p, "name");
    }
    return {};
}

// Reads a schema file and, recursively, those it includes or imports. The seen list stops files
// that refer to each other from recursing endlessly. A missing or unreadable file is skipped
// without an error, because documentation only enriches the alerts and validation works without
// it.
void collectDocs(const QString& path, Documentation& docs, QStringList& seen)
{
    if (seen.contains(path) || !QFileInfo::exists(path)) return;
    seen << path;
    XmlDoc doc;
    try {
        doc = XmlDoc::parseFile(path);
    } catch (const Exception&) {
        return;
    }
    // A schemaLocation is resolved against the folder of the file that contains it, not that of
    // the first file.
    const QString dir = QFileInfo(path).absolutePath();
    // The lambda calls itself, hence std::function. Siblings are handled by the loop and children
    // by recursion, so the call depth follows the nesting of the schema.
    std::function<void(xmlNode*)> walk = [&](xmlNode* n) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if ((isXs(n, "include") || isXs(n, "import")) && xmlHasProp(n, BAD_CAST "schemaLocation")) {
                collectDocs(dir + QLatin1Char('/') + attribute(n, "schemaLocation"), docs, seen);
            } else if (isXs(n, "element") && xmlHasProp(n, BAD_CAST "name")) {
                const QString name = attribute(n, "name");
                const QString text = documentationOf(n);
                if (!text.isEmpty()) {
                    const QString owner = ownerOf(n);
                    if (!owner.isEmpty() && !docs.text.contains(owner + QLatin1Char('/') + name))
                        docs.text.insert(owner + QLatin1Char('/') + name, text);
                    // Elements with the same name in different places share this key, and the
                    // first text found is kept. It is only the last resort in describe, after the
                    // keys that include an owner.
                    if (!docs.text.contains(name)) docs.text.insert(name, text);
                }
                const QString type = attribute(n, "type");
                // Keeps what follows the last colon, so "xs:string" becomes "string" and a name
                // without a prefix stays whole. This matches the "#Type" form that ownerOf
                // produces.
                if (!type.isEmpty() && !docs.typeOf.contains(name)) docs.typeOf.insert(name, type.section(QLatin1Char(':'), -1));
            }
            walk(n->children);
        }
    };
    walk(doc.root());
}

std::shared_ptr<const Documentation> documentation(const QString& schemaFile)
{
    const QString path = schemaPath(schemaFile);
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.docs.find(path);
        if (it != c.docs.end()) return it->second;
    }
    // The files are read without the lock. Two threads may both do this work for the same schema;
    // emplace then keeps the first result and returns it to both.
    auto docs = std::make_shared<Documentation>();
    QStringList seen;
    collectDocs(path, *docs, seen);
    std::lock_guard lock(c.mutex);
    return c.docs.emplace(path, std::move(docs)).first->second;
}

// Tries the most specific key first: parent and name, then the parent's named type and name, then
// the name alone. If enderEmit is declared with the type TEnderEmi, its child xLgr is found under
// "#TEnderEmi/xLgr", since the declaration sits inside the type. An undocumented element gives an
// empty string.
QString describe(const Documentation& docs, const xmlNode* node)
{
    const QString name = localName(node);
    if (node->parent && node->parent->type == XML_ELEMENT_NODE) {
        const QString parent = localName(node->parent);
        auto it = docs.text.find(parent + QLatin1Char('/') + name);
        if (it != docs.text.end()) return *it;
        const QString type = docs.typeOf.value(parent);
        if (!type.isEmpty()) {
            it = docs.text.find(QLatin1Char('#') + type + QLatin1Char('/') + name);
            if (it != docs.text.end()) return *it;
        }
    }
    return docs.text.value(name);
}

// Lives on the stack of run and reaches the callback as its void pointer, so each validation has
// its own list and needs no lock.
struct Collector {
    QList<SchemaAlert> alerts;
    std::shared_ptr<const Documentation> docs;
};

QString cleanMessage(QString message)
{
    message = message.trimmed();
    // "Element '{ns}vProd': [facet 'pattern'] ..." -> "[facet 'pattern'] ..."
    static const QRegularExpression prefix(QStringLiteral("^Element '[^']*'(, attribute '[^']*')?: "));
    const auto m = prefix.match(message);
    QString attributePart;
    if (m.hasMatch()) {
        attributePart = m.captured(1);
        message = message.mid(m.capturedLength());
        // The element is already in the alert's path, but the attribute is not, so its name goes
        // back in front. "Element 'a', attribute 'b': x" becomes "attribute 'b': x"; mid(2) drops
        // the comma and blank.
        if (!attributePart.isEmpty()) message = attributePart.mid(2) + QStringLiteral(": ") + message;
    }
    // Names later in the message, such as a list of expected elements, carry the namespace too;
    // without it only the tag remains.
    message.remove(QStringLiteral("{http://www.portalfiscal.inf.br/nfe}"));
    message.remove(QStringLiteral("{http://www.w3.org/2000/09/xmldsig#}"));
    return message;
}

// Called by libxml2 while it validates. The error object belongs to the library and is valid only
// during the call, so everything needed is copied.
void onValidationError(void* context, xmlErrorPtr error)
{
    auto* collector = static_cast<Collector*>(context);
    if (!error || !error->message) return;
    SchemaAlert alert;
    alert.message = cleanMessage(QString::fromUtf8(error->message));
    alert.line = error->line;
    const auto* node = static_cast<const xmlNode*>(error->node);
    // An error may come without a node or with one that is not an element. The alert then has only
    // its message and line.
    if (node && node->type == XML_ELEMENT_NODE) {
        alert.path = elementPath(node);
        // A path "a/b/c" gives the tag "c" and the level "a/b/", which keeps its slash so that the
        // two can be joined again. Without a slash the index is -1, the whole path is the tag and
        // the level is empty.
        const qsizetype slash = alert.path.lastIndexOf(QLatin1Char('/'));
        alert.tag = alert.path.mid(slash + 1);
        alert.level = alert.path.left(slash + 1);
        if (collector->docs) alert.description = describe(*collector->docs, node);
    }
    collector->alerts << alert;
}

// A null element means the whole document is validated; otherwise only that element and its
// content are.
QList<SchemaAlert> run(xmlDoc* doc, xmlNode* element, const QString& schemaFile)
{
    xmlSchema* schema = loadSchema(schemaFile);
    Collector collector;
    collector.docs = documentation(schemaFile);
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schema);
    if (!ctxt) throw OutOfMemoryError(QStringLiteral("Memória insuficiente para validar o XML."));
    // The callback has to be registered before validation starts, or the errors would not reach
    // the collector.
    xmlSchemaSetValidStructuredErrors(ctxt, onValidationError, &collector);
    const int rc = element ? xmlSchemaValidateOneElement(ctxt, element) : xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    // Callers take an empty list as a valid document, so a failure that reported nothing still has
    // to produce an alert. A negative code is a fault in the validator itself, a positive one an
    // invalid document.
    if (rc != 0 && collector.alerts.isEmpty()) {
        SchemaAlert alert;
        alert.message = rc < 0 ? QStringLiteral("erro interno do validador (%1)").arg(rc) : QStringLiteral("documento inválido");
        collector.alerts << alert;
    }
    return collector.alerts;
}

// A schema named by the caller is used as given. Otherwise the root's name and its versao
// attribute decide, and a document that matches nothing is an error, not a pass.
QString chooseSchema(xmlDoc* doc, const QString& schemaFile)
{
    if (!schemaFile.isEmpty()) return schemaFile;
    xmlNode* root = xmlDocGetRootElement(doc);
    const QString chosen = SchemaValidator::schemaFileFor(localName(root), attribute(root, "versao"));
    if (chosen.isEmpty())
        throw FiscalError(QStringLiteral("Nenhum schema conhecido para o documento \"%1\".").arg(localName(root)));
    return chosen;
}

QStringList formatted(const QList<SchemaAlert>& alerts, const QString& format)
{
    QStringList out;
    for (const SchemaAlert& a : alerts) out << a.format(format);
    return out;
}

// The alerts travel twice in the exception: joined into the message for display, and as a list for
// code that handles them one by one.
[[noreturn]] void throwInvalid(const QString& schemaFile, const QStringList& alerts)
{
    throw SchemaValidationError(
        QStringLiteral("Falha na validação do XML pelo schema %1:\n%2").arg(schemaFile, alerts.join(QLatin1Char('\n'))), alerts);
}

} // namespace

QString SchemaAlert::format(const QString& pattern) const
{
    // With the pattern "%TAGNIVEL%%TAG%: %MSG%", an alert for "a/b/c" reads "a/b/c: " and then the
    // message. %ID% has no value here and is removed.
    QString out = pattern;
    out.replace(QLatin1String("%TAGNIVEL%"), level);
    out.replace(QLatin1String("%TAG%"), tag);
    out.replace(QLatin1String("%DESCRICAO%"), description);
    out.replace(QLatin1String("%MSG%"), message);
    out.replace(QLatin1String("%ID%"), QString());
    return out;
}

QList<SchemaAlert> SchemaValidator::validate(xmlDoc* doc, const QString& schemaFile)
{
    return run(doc, nullptr, chooseSchema(doc, schemaFile));
}

QList<SchemaAlert> SchemaValidator::validate(const QByteArray& xml, const QString& schemaFile)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    return validate(doc.get(), schemaFile);
}

QList<SchemaAlert> SchemaValidator::validateElement(xmlNode* element, const QString& schemaFile)
{
    // There is no automatic choice here, unlike for whole documents, so the caller has to name the
    // schema.
    return run(element->doc, element, schemaFile);
}

void SchemaValidator::ensureValid(xmlDoc* doc, const QString& schemaFile, const QString& alertFormat)
{
    // Resolved here rather than through validate, because the exception has to name the schema
    // that was used.
    const QString file = chooseSchema(doc, schemaFile);
    const QList<SchemaAlert> alerts = run(doc, nullptr, file);
    if (!alerts.isEmpty()) throwInvalid(file, formatted(alerts, alertFormat));
}

void SchemaValidator::ensureValid(const QByteArray& xml, const QString& schemaFile, const QString& alertFormat)
{
    const XmlDoc doc = XmlDoc::parse(xml);
    ensureValid(doc.get(), schemaFile, alertFormat);
}

QString SchemaValidator::schemaFileFor(const QString& rootName, const QString& version)
{
    static const QHash<QString, QString> known = {
        {QStringLiteral("NFe"), QStringLiteral("nfe_v4.00.xsd")},
        {QStringLiteral("nfeProc"), QStringLiteral("procNFe_v4.00.xsd")},
        {QStringLiteral("enviNFe"), QStringLiteral("enviNFe_v4.00.xsd")},
        {QStringLiteral("retEnviNFe"), QStringLiteral("retEnviNFe_v4.00.xsd")},
        {QStringLiteral("resNFe"), QStringLiteral("resNFe_v1.01.xsd")},
        {QStringLiteral("resEvento"), QStringLiteral("resEvento_v1.01.xsd")},
        {QStringLiteral("procEventoNFe"), QStringLiteral("procEventoNFe_v1.00.xsd")},
        {QStringLiteral("envEvento"), QStringLiteral("envEvento_v1.00.xsd")},
        {QStringLiteral("retEnvEvento"), QStringLiteral("retEnvEvento_v1.00.xsd")},
        {QStringLiteral("distDFeInt"), QStringLiteral("distDFeInt_v1.01.xsd")},
        {QStringLiteral("retDistDFeInt"), QStringLiteral("retDistDFeInt_v1.01.xsd")},
    };
    // The table is consulted first and does not look at the version: an NFe root gives the same
    // file whatever its versao says.
    const auto it = known.find(rootName);
    if (it != known.end()) return *it;
    if (version.isEmpty()) return {};
    QString dir;
    // Without a schema folder the answer is an empty string, as for an unknown document, not an
    // exception.
    try {
        dir = FiscalPaths::schemasDir();
    } catch (const FiscalError&) {
        return {};
    }
    // For other roots the name is built and accepted only if the file exists: "consStatServ" with
    // "4.00" looks for "consStatServ_v4.00.xsd".
    const QString direct = QStringLiteral("%1_v%2.xsd").arg(rootName, version);
    if (QFileInfo::exists(dir + QLatin1Char('/') + direct)) return direct;
    return {};
}

// Fills both caches ahead of time, so a later validation does not wait for the files. The results
// can be dropped because the cache holds them. A missing or broken schema throws here, as it would
// during validation.
void SchemaValidator::preload(const QString& schemaFile)
{
    loadSchema(schemaFile);
    documentation(schemaFile);
}

} // namespace zorv::fiscal
