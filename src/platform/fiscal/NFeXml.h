#pragma once
// Writing the document model to XML and reading it back: NFe, nfeProc, procEventoNFe,
// evento, resNFe and resEvento. Reading keeps every value exactly as the file has it, and
// elements the model has no member for, so a document read and written again loses nothing.
#include "platform/fiscal/NFeDocument.h"
#include "platform/fiscal/XmlDoc.h"

#include <QByteArray>

namespace zorv::fiscal {

enum class DocumentKind { Unknown, NFe, NFeProc, ProcEventoNFe, Evento, ResNFe, ResEvento };

class NFeXml {
public:
    // The document as a libxml2 tree (root NFe, NF-e namespace). A kept signature is written
    // back unless `withSignature` is false (the signer always makes a new one).
    static XmlDoc toXmlDoc(const NFe& document, bool withSignature = true);

    // Single-line UTF-8, without XML declaration (see withXmlDeclaration for files).
    static QByteArray write(const NFe& document);
    static QByteArray write(const NFeProc& document);
    static QByteArray write(const ProcEventoNFe& document);
    static QByteArray write(const Evento& document);
    static QByteArray write(const ResNFe& document);
    static QByteArray write(const ResEvento& document);

    // The kind of a document by its root element.
    static DocumentKind kindOf(const xmlNode* root);
    static DocumentKind kindOf(const QByteArray& xml);

    // Parsing refuses hostile input (XmlDoc::parse); a root of another kind throws
    // XmlError(UnexpectedRoot).
    // An NFe, or the NFe inside an nfeProc.
    static NFe readNFe(const QByteArray& xml);
    // An nfeProc; a bare NFe gives an empty protocol.
    static NFeProc readNFeProc(const QByteArray& xml);
    static ProcEventoNFe readProcEventoNFe(const QByteArray& xml);
    static Evento readEvento(const QByteArray& xml);
    static ResNFe readResNFe(const QByteArray& xml);
    static ResEvento readResEvento(const QByteArray& xml);

    // The same from an element already parsed (an NFe, nfeProc ... element).
    static NFe readNFe(xmlNode* element);
    static NFeProc readNFeProc(xmlNode* element);
};

} // namespace zorv::fiscal
