/*
 * Keeps the exchanged documents in one folder without overwriting any, and finds them again by key
 * and digest. Adoption joins the two halves: the signed document whose digest the protocol names
 * is read back, put together with that protocol and saved as one nfeProc.
 */
#include "platform/fiscal/ws/SavedDocuments.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/fiscal/ws/SefazClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace zorv::fiscal::ws {

QString saveDocument(const QString& dir, const QString& name, const QByteArray& bytes)
{
    if (dir.isEmpty())
        throw InvalidOperation(QStringLiteral("A pasta onde gravar os arquivos do web service não foi informada."));
    // Names are made from what an answer says (an NSU, a key): one plain name, inside dir.
    if (!isPlainFileName(name)) pathInside(dir, name); // throws, naming it
    if (!QDir().mkpath(dir)) throw InOutError(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The suffix goes before the extension: a second "x-sit.xml" becomes "x-sit-2.xml". A dot in
    // first place does not count as the start of an extension.
    const QString base = dot > 0 ? name.left(dot) : name, ext = dot > 0 ? name.mid(dot) : QString();
    QString path = pathInside(dir, name);
    // Ends at the first free name or at a file with the same bytes. Sizes are compared first, so a
    // file of another length is not read.
    for (int n = 2; QFile::exists(path); ++n) {
        QFile existing(path);
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return path;
        path = pathInside(dir, base + QLatin1Char('-') + QString::number(n) + ext);
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // half-written document under the final name.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw InOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
    return path;
}

QString digestOf(const QByteArray& xml)
{
    const qsizetype i = xml.indexOf("<DigestValue>");
    if (i < 0) return {};
    const qsizetype f = xml.indexOf("</DigestValue>", i);
    // 13 is the length of the opening DigestValue tag, skipped at the start and taken off the
    // length.
    return f < 0 ? QString() : QString::fromLatin1(xml.mid(i + 13, f - i - 13)).trimmed();
}

QString keyInReason(const QString& xMotivo)
{
    static const QRegularExpression re(QStringLiteral("chNFe\\s*:?\\s*(\\d{44})"));
    if (const QRegularExpressionMatch m = re.match(xMotivo); m.hasMatch()) return m.captured(1);
    // Otherwise the 44 digits just before the first "]" (613: "... [3512...]").
    static const QRegularExpression beforeBracket(QStringLiteral("^[^\\]]*?(\\d{44})\\s*\\]"));
    // The part before the digits cannot cross a "]", so a key in a later pair of brackets is not
    // taken.
    const QRegularExpressionMatch m = beforeBracket.match(xMotivo);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray savedSignedDocument(const QString& dir, const QString& key, const QString& aDigest)
{
    const QDir folder(dir);
    const QStringList files = folder.entryList({key + QStringLiteral("-nfe*.xml")}, QDir::Files, QDir::Name);
    for (const QString& a : files) {
        QFile f(folder.filePath(a));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray xml = f.readAll();
        // One key can have several signed versions ("-nfe.xml", "-nfe-2.xml"); the digest tells
        // which one the authority holds.
        if (aDigest.isEmpty() || digestOf(xml) == aDigest) return xml;
    }
    return {};
}

AdoptedDocument adoptSavedDocument(const QString& dir, const QString& key, const Protocol& protocol)
{
    AdoptedDocument a;
    const QByteArray signedXml = savedSignedDocument(dir, key, protocol.digVal);
    // No match gives back an empty result and writes nothing.
    if (signedXml.isEmpty()) return a;
    a.nfeProc = assembleNfeProc(signedXml, protocol.xml);
    a.file = saveDocument(dir, key + QStringLiteral("-procNFe.xml"), a.nfeProc);
    return a;
}

} // namespace zorv::fiscal::ws
