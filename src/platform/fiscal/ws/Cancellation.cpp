/*
 * Settles a cancellation from the cheapest source to the costliest: an answer saved on disk, then
 * the events the authority lists for the key, and last a new event sent to it. The disk and the
 * query stages read the same procEventoNFe form through readCancellation, so a result looks alike
 * whichever of them found it. Each stage returns as soon as it has an answer, and the time of the
 * exchanges adds up across them. An exception raised after the disk lookup becomes text in the
 * result.
 */
#include "platform/fiscal/ws/Cancellation.h"

#include "platform/core/Exceptions.h"
#include "platform/fiscal/XmlDoc.h"
#include "platform/fiscal/ws/SavedDocuments.h"

#include <QDir>
#include <QFile>

namespace zorv::fiscal::ws {

namespace {

// The text of the first <tag> after from in a document of ours (no nesting, no entities
// beyond the XML ones the authority writes).
QString tagText(const QByteArray& xml, const char* tag, qsizetype from = 0)
{
    const QByteArray open = QByteArray("<") + tag + ">", close = QByteArray("</") + tag + ">";
    const qsizetype i = xml.indexOf(open, from);
    if (i < 0) return {};
    const qsizetype f = xml.indexOf(close, i);
    if (f < 0) return {};
    // The ampersand entity is replaced last. Done first, it would turn an escaped ampersand
    // followed by "lt;" into a new entity, which the next replacement would unescape a second
    // time.
    return QString::fromUtf8(xml.mid(i + open.size(), f - i - open.size()))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

bool isRegistered(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155;
}

constexpr int kDuplicateEvent = 573; // the key holds an event of that type and sequence already

} // namespace

// Leaves c untouched when it returns false: the status is checked before the first field is
// written.
bool readCancellation(const QByteArray& proc, Cancellation& c)
{
    // Status, reason and protocol are looked up from retEvento onwards because the evento part
    // before it has an nProt too, that of the authorisation. The justification is in evento alone,
    // so its search starts at the beginning.
    const qsizetype ret = proc.indexOf("<retEvento");
    if (ret < 0) return false;
    const int cStat = tagText(proc, "cStat", ret).toInt();
    if (!isRegistered(cStat)) return false;
    c.registered = true;
    c.noAnswer = false;
    c.cStat = cStat;
    c.xMotivo = tagText(proc, "xMotivo", ret);
    c.nProt = tagText(proc, "nProt", ret);
    c.justification = tagText(proc, "xJust");
    c.when = QDateTime::fromString(tagText(proc, "dhRegEvento", ret), Qt::ISODate);
    // A registration date that is absent or unreadable falls back to this machine's clock, so a
    // registered cancellation has a valid date.
    if (!c.when.isValid()) c.when = QDateTime::currentDateTime();
    return true;
}

Cancellation savedCancellation(const QString& dir, const QString& key)
{
    Cancellation c;
    // The key becomes part of a file name pattern, so one that is not 44 characters long finds
    // nothing instead of matching files of other keys.
    if (dir.isEmpty() || key.size() != 44) return c;
    const QDir folder(dir);
    // The first star covers the two digits of the sequence, the second the "-2", "-3" that
    // saveDocument adds. Files are tried in name order and one without a registered status is
    // passed over.
    for (const QString& a :
         folder.entryList({QStringLiteral("110111%1*-procEventoNFe*.xml").arg(key)}, QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(a));
        Cancellation lida;
        if (f.open(QIODevice::ReadOnly) && readCancellation(f.readAll(), lida)) {
            lida.file = f.fileName();
            return lida;
        }
    }
    return c;
}

// The cancellation among the events the authority answered for the key, saved; none when it
// holds none.
static bool takeRegistered(const SefazClient& client, const QString& key, const QueryResult& q, qint64 elapsedMs, Cancellation& c)
{
    for (const RegisteredEvent& e : q.events) {
        if (e.tpEvento != QLatin1String("110111")) continue;
        const QByteArray proc = withXmlDeclaration(e.xml);
        Cancellation tomada;
        if (readCancellation(proc, tomada)) {
            tomada.elapsedMs = elapsedMs;
            // Saving comes before c is assigned: when it throws, c still says nothing is
            // registered and cancelDocument reports the message.
            tomada.file = saveDocument(
                client.settings().saveDir,
                QStringLiteral("110111%1%2-procEventoNFe.xml").arg(key).arg(e.nSeqEvento, 2, 10, QLatin1Char('0')), proc);
            c = tomada;
            return true;
        }
    }
    return false;
}

Cancellation cancelDocument(SefazClient& client, const QString& key, const QString& author, QString nProt,
                            const QString& justification, const std::function<void(Activity)>& step)
{
    Cancellation c = savedCancellation(client.settings().saveDir, key);
    if (c.registered) return c;
    try {
        if (step) step(Activity::Querying);
        const QueryResult q = client.query(key);
        c.elapsedMs += q.elapsedMs;
        if (!q.answered()) {
            c.noAnswer = true;
            c.xMotivo = q.error;
            return c;
        }
        // The elapsed time is passed as a value because c is replaced as a whole: a query of 300
        // ms is still counted in the new result.
        if (takeRegistered(client, key, q, c.elapsedMs, c)) return c;
        // Without an authorised protocol there is nothing to cancel, so no event is sent and the
        // query's own status explains why.
        if (q.protocol.isNull() || !isAuthorisedStatus(q.protocol.cStat)) {
            c.cStat = q.cStat;
            c.xMotivo = q.xMotivo;
            return c;
        }
        // A protocol given by the caller wins over the one the query returned.
        if (nProt.isEmpty()) nProt = q.protocol.nProt;
        if (step) step(Activity::Cancelling);
        const EventResult r = client.sendEvent(EventRequest::cancellation(key, author, nProt, justification.trimmed()));
        c.elapsedMs += r.elapsedMs;
        if (!r.answered()) {
            c.noAnswer = true;
            c.xMotivo = r.error;
            return c;
        }
        c.cStat = r.cStat;
        c.xMotivo = r.xMotivo;
        if (r.cStat == kDuplicateEvent) {
            // Another cancellation of the key was registered since the query above (another
            // terminal's, sent at the same moment): the one the authority holds is taken.
            if (step) step(Activity::Querying);
            const QueryResult again = client.query(key);
            c.elapsedMs += again.elapsedMs;
            if (again.answered() && takeRegistered(client, key, again, c.elapsedMs, c)) return c;
        }
        if (!r.registered()) return c;
        c.registered = true;
        c.nProt = r.nProt;
        // sendEvent sends this text with its blanks collapsed, so the same is done here to return
        // what was registered.
        c.justification = justification.simplified();
        c.when = QDateTime::fromString(r.dhRegEvento, Qt::ISODate);
        if (!c.when.isValid()) c.when = QDateTime::currentDateTime();
        c.file = r.procFile;
    } catch (const std::exception& e) {
        c.xMotivo = messageOf(e);
    }
    return c;
}

} // namespace zorv::fiscal::ws
