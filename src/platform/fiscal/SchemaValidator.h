#pragma once
// Validation against the official XML schemas (libxml2). Each schema is parsed once, the
// first time it is needed, and kept for the life of the process; validation itself runs on
// any thread at the same time.
//
// A failure is reported per element: its path, its tag, the schema's own description of
// the field and libxml2's message, formatted like the engine's alerts:
//   "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%"
// where %TAGNIVEL% is the path of the parents ("NFe/infNFe/det[2]/prod/"), %TAG% the
// element ("vProd"), %DESCRICAO% the schema's documentation of the field ("Valor Total Bruto
// dos Produtos ou Serviços") and %MSG% the validator's message.
#include <QByteArray>
#include <QList>
#include <QString>
#include <libxml/tree.h>

namespace zorv::fiscal {

inline constexpr const char* DefaultAlertFormat = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";

struct SchemaAlert {
    QString path; // "NFe/infNFe/det[2]/prod/vProd"
    QString level; // "NFe/infNFe/det[2]/prod/"
    QString tag; // "vProd"; "det[2]" for an element with siblings of its name
    QString description; // the schema's documentation of the element, "" when it has none
    QString message; // the validator's message, without the element prefix
    int line = 0; // line in the parsed text (0 for a document built in memory)

    QString format(const QString& pattern = QString::fromLatin1(DefaultAlertFormat)) const;
};

class SchemaValidator {
public:
    // Every failure of the document against `schemaFile` (a file name of the schema folder,
    // "nfe_v4.00.xsd"); empty chooses it by the root element (schemaFileFor). An empty list
    // means valid. Throws FiscalError when the schema cannot be found or loaded.
    static QList<SchemaAlert> validate(xmlDoc* doc, const QString& schemaFile = {});
    // The same for a text; malformed or hostile XML throws XmlError.
    static QList<SchemaAlert> validate(const QByteArray& xml, const QString& schemaFile = {});
    // One element of a larger document (an NFe inside an enviNFe, a SOAP body).
    static QList<SchemaAlert> validateElement(xmlNode* element, const QString& schemaFile);

    // Throws SchemaValidationError, whose alerts() are the formatted failures, unless valid.
    static void ensureValid(xmlDoc* doc, const QString& schemaFile = {},
                            const QString& alertFormat = QString::fromLatin1(DefaultAlertFormat));
    static void ensureValid(const QByteArray& xml, const QString& schemaFile = {},
                            const QString& alertFormat = QString::fromLatin1(DefaultAlertFormat));

    // The schema of a document by its root element and version: "NFe" gives nfe_v4.00.xsd,
    // "nfeProc" procNFe_v4.00.xsd, "resNFe" resNFe_v1.01.xsd, other roots
    // "<root>_v<version>.xsd" when that file exists. Empty when none is known.
    static QString schemaFileFor(const QString& rootName, const QString& version = {});

    // Loads a schema now (start-up, benchmarks) instead of at the first validation.
    static void preload(const QString& schemaFile);
};

} // namespace zorv::fiscal
