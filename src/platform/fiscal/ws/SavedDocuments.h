#pragma once
// The folder where every signed document and every answer of the authority is kept before the
// next step (Settings::saveDir), and what the issuers read back from it to settle a document
// whose answer was lost: the signed document of a key whose digest is the one the authority's
// protocol names, so the authorised document (not a later rebuild of it) becomes the sale's.
// Shared by the NFC-e of the counter and the NF-e of the back office.
#include "platform/fiscal/ws/WsResults.h"

#include <QByteArray>
#include <QString>

namespace zorv::fiscal::ws {

// Saves bytes under dir/name. A file of that name with the same bytes is reused; one with other
// content is kept and the new one gets a suffix ("-2", "-3"...). Returns the path. Throws
// InvalidOperation for an empty dir, and InOutError when the file cannot be written or the
// name is not one plain file name inside dir (zorv::isPlainFileName: "../x", "a/b"...).
QString saveDocument(const QString& dir, const QString& name, const QByteArray& bytes);

// The DigestValue of a signed document ("" without a signature).
QString digestOf(const QByteArray& signedXml);

// The key a 539 or 613 reason names ("... [chNFe:3512...]", or the 44 digits before the first
// "]"), or "".
QString keyInReason(const QString& xMotivo);

// The signed document of that key saved in dir (<key>-nfe*.xml) whose digest is aDigest; any
// of them when aDigest is empty; empty when none.
QByteArray savedSignedDocument(const QString& dir, const QString& key, const QString& aDigest);

// The authority holds the key with a protocol of its own (authorised or denied) and we saved
// the document it protects: that document and the protocol as one nfeProc, saved as
// <key>-procNFe.xml. Returns the file, empty when the signed document was not found.
struct AdoptedDocument {
    QString file;
    QByteArray nfeProc;
    bool isNull() const { return file.isEmpty(); }
};
AdoptedDocument adoptSavedDocument(const QString& dir, const QString& key, const Protocol& protocol);

} // namespace zorv::fiscal::ws
