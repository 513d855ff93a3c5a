#pragma once
// XML helpers of the web-service layer: reading the authority's answers safely, finding
// elements by local name, serialising one element on its own, checking an element against an
// official schema, and unpacking the distribution's docZip (base64 + gzip).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/fiscal/XmlDoc.h"

#include <libxml/tree.h>

namespace zorv::fiscal::ws::xml {

using Doc = fiscal::XmlDoc;

// Parses bytes received from outside with the fiscal layer's guarded parser (no network, no
// entities, no DTD, size limit). Returns an empty document and sets error (Portuguese) when
// the text is refused.
Doc parseUntrusted(const QByteArray& bytes, QString* error);

inline constexpr const char* kNfeNs = "http://www.portalfiscal.inf.br/nfe";

bool is(const xmlNode* n, const char* localName);
// First child element with that local name.
xmlNode* child(xmlNode* parent, const char* localName);
// Child elements with that local name.
QList<xmlNode*> children(xmlNode* parent, const char* localName);
// First element with that local name below node (depth first), in the NF-e namespace when
// nfeNamespace is set.
xmlNode* find(xmlNode* node, const char* localName, bool nfeNamespace = false);
QString text(xmlNode* node);
// Text of the child element with that name ("" when absent).
QString childText(xmlNode* parent, const char* localName);
int childInt(xmlNode* parent, const char* localName);
QString attribute(xmlNode* node, const char* name);
// The element alone, with the namespace declarations it needs: as it stands in the answer
// (its own declarations, and its default namespace when it inherits it), so a signature of the
// authority inside it still holds wherever it is kept.
QByteArray serialise(xmlNode* node);

// The text of a SOAP Fault's reason when the body holds a fault, else "".
QString soapFault(xmlDoc* doc);

// Drops an XML declaration (and a BOM and surrounding blanks) from a document's bytes, so it
// can be put inside another element. Nothing else is touched.
QByteArray withoutDeclaration(const QByteArray& xml);

// The failures of the element (or of the whole document when element is null) against an
// official schema file, as formatted alerts; empty when valid. Throws FiscalError when the
// schema itself cannot be loaded.
QStringList validate(xmlDoc* doc, xmlNode* element, const QString& schemaFile);
QStringList validate(const QByteArray& xml, const QString& schemaFile);

// Base64 text to bytes, then gzip (or zlib) to the original bytes, at most maxBytes.
// Returns false and sets error when the text is not valid base64 or gzip, or too large.
bool unzipBase64(const QByteArray& base64, QByteArray* out, QString* error, qint64 maxBytes = 64LL * 1024 * 1024);

// Text escaped for XML element content and attribute values.
QByteArray escape(const QString& text);
// <name>escaped text</name>
QByteArray tag(const char* name, const QString& text);

} // namespace zorv::fiscal::ws::xml
