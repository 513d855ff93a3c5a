/*
 * Runs an in-process HTTPS server that answers the NF-e SOAP services, so a client can be tested
 * against TLS, XSD validation and an authority that remembers what it was told. A POST reaches
 * Impl::handle, which logs the request, picks the mode for this call, unwraps the SOAP envelope,
 * passes the inner message to the function of that service and wraps its answer. Those functions
 * share the notes, receipts, voided ranges and distribution queue, so an authorised note can later
 * be queried, cancelled or rejected as a duplicate. One mutex guards these records, because
 * requests and the test's own calls run on different threads.
 */
#include "SefazStandIn.h"
#include "SefazTestDocs.h"

#include "LoopbackServer.h"
#include "TestPki.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zorv::test {

namespace {

// Declared on the root of the answers and required of the incoming message: handle refuses a
// message element in another namespace with a 500 fault.
constexpr const char* kNfeNs = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kSoap12Ns = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kVerAplic = "SP_NFE_PL009_V4";

// ---- XML helpers (libxml2) -------------------------------------------------------------

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Returns a null Doc when libxml2 cannot parse the bytes, so callers test it before taking the
// root. XML_PARSE_NONET keeps libxml2 off the network, and the other two flags stop it printing
// errors.
Doc parse(const QByteArray& bytes)
{
    return Doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Compares the local name and ignores the namespace; handle checks nsOf as well where the
// namespace matters.
bool named(const xmlNode* n, const char* local)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

// Returns the first match among the direct children. Null in gives null out, so calls can be
// nested without checks: a missing link ends as an empty string in text() or attr().
xmlNode* child(xmlNode* parent, const char* local)
{
    if (!parent) return nullptr;
    for (xmlNode* n = parent->children; n; n = n->next)
        if (named(n, local)) return n;
    return nullptr;
}

// Skips whitespace and comment nodes, so an indented envelope still yields its message.
xmlNode* firstElement(xmlNode* parent)
{
    if (!parent) return nullptr;
    for (xmlNode* n = parent->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// Depth-first in document order. It reaches DigestValue below Signature without naming the levels
// between them.
xmlNode* descendant(xmlNode* node, const char* local)
{
    for (xmlNode* n = node ? node->children : nullptr; n; n = n->next) {
        if (named(n, local)) return n;
        if (xmlNode* f = descendant(n, local)) return f;
    }
    return nullptr;
}

// Keeps document order, so the events of a batch are answered in the order they were sent.
QList<xmlNode*> children(xmlNode* parent, const char* local)
{
    QList<xmlNode*> out;
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (named(n, local)) out.append(n);
    return out;
}

QString text(xmlNode* n)
{
    if (!n) return {};
    // Collects the text of the whole subtree into a new buffer, which has to be released with
    // xmlFree.
    xmlChar* c = xmlNodeGetContent(n);
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return s;
}

// A missing attribute gives a null QString, and taking mid(3) of that is still empty, so the key
// extraction needs no check of its own.
QString attr(xmlNode* n, const char* name)
{
    if (!n) return {};
    xmlChar* c = xmlGetProp(n, BAD_CAST name);
    QString s = c ? QString::fromUtf8(reinterpret_cast<const char*>(c)) : QString();
    xmlFree(c);
    return s;
}

// An element without a namespace gives an empty string, which matches none of the expected URIs.
QString nsOf(const xmlNode* n)
{
    return n && n->ns ? QString::fromUtf8(reinterpret_cast<const char*>(n->ns->href)) : QString();
}

// The element alone, as a document of its own (namespaces declared where needed).
Doc detach(xmlNode* node)
{
    Doc doc(xmlNewDoc(BAD_CAST "1.0"));
    // A deep copy, so the request's tree is left untouched; the new document owns the copy once it
    // is the root.
    xmlNode* copy = xmlDocCopyNode(node, doc.get(), 1);
    xmlDocSetRootElement(doc.get(), copy);
    // The element may rely on a namespace declared on an ancestor that stays behind, such as the
    // SOAP envelope. This makes sure the copy carries the declarations it uses.
    xmlReconciliateNs(doc.get(), copy);
    return doc;
}

QByteArray serialise(xmlNode* node)
{
    Doc doc = detach(node);
    xmlBuffer* buf = xmlBufferCreate();
    // Level 0 and format 0 add no indentation, so the whitespace inside a signed event stays as it
    // was received.
    xmlNodeDump(buf, doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

// toHtmlEscaped replaces double quotes too, which lets distributionAnswer use this inside an
// attribute value.
QByteArray esc(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// Escapes the value, so it takes text and not nested XML; containers are put together by hand. An
// empty value still yields an element, with no content.
QByteArray tag(const char* name, const QString& value)
{
    return QByteArray("<") + name + ">" + esc(value) + "</" + name + ">";
}

// Uses a fixed offset of -03:00 whatever the machine's time zone: 15:00:00 UTC becomes
// 12:00:00-03:00. ISODate leaves out the milliseconds.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

QByteArray gzip(const QByteArray& in)
{
    z_stream zs{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer in place of its own.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete; the
    // buffer is cut to total_out afterwards.
    QByteArray out(int(deflateBound(&zs, uLong(in.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// ---- schemas -------------------------------------------------------------------------

struct SchemaCache {
    // Held for the whole of validate, because server threads call in at the same time and the map
    // may change.
    std::mutex mutex;
    std::map<QString, xmlSchemaPtr> schemas;

    // Freed with the process's statics, so a leak checker at exit sees only real leaks.
    ~SchemaCache()
    {
        for (auto& entry : schemas) xmlSchemaFree(entry.second);
    }

    // Callback for libxml2; user is the QStringList given at registration. An entry reads like
    // "[tpAmb] message", with empty brackets when the error has no node.
    static void collect(void* user, const xmlError* error)
    {
        auto* list = static_cast<QStringList*>(user);
        QString where =
            error->node ? QString::fromUtf8(reinterpret_cast<const char*>(static_cast<xmlNode*>(error->node)->name)) : QString();
        list->append(QStringLiteral("[%1] %2").arg(where, QString::fromUtf8(error->message).trimmed()));
    }

    // Errors of the element against the schema file (empty = valid).
    QStringList validate(xmlNode* element, const QString& file)
    {
        std::lock_guard lock(mutex);
        // On first use operator[] makes a null slot, which the reference lets the code below fill.
        // After a failed parse the slot stays null, so the next call tries the file again.
        xmlSchemaPtr& schema = schemas[file];
        if (!schema) {
            const QByteArray path = QFile::encodeName(SefazStandIn::schemaDir() + QLatin1Char('/') + file);
            xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(path.constData());
            schema = xmlSchemaParse(pctx);
            xmlSchemaFreeParserCtxt(pctx);
            if (!schema) throw std::runtime_error("stand-in: cannot load schema " + path.toStdString());
        }
        // xmlSchemaValidateDoc starts at the document root, which in the request is the SOAP
        // envelope, so the message needs a document of its own.
        Doc doc = detach(element);
        QStringList errors;
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(v, reinterpret_cast<xmlStructuredErrorFunc>(&SchemaCache::collect), &errors);
        const int rc = xmlSchemaValidateDoc(v, doc.get());
        xmlSchemaFreeValidCtxt(v);
        // A failure that produced no message, such as an internal error in libxml2, must still
        // count, since callers read an empty list as valid.
        if (rc != 0 && errors.isEmpty()) errors << QStringLiteral("documento inválido (%1)").arg(rc);
        return errors;
    }
};

// One cache for the process, created on first use, so a schema file that loads is parsed once
// however many servers are started.
SchemaCache& schemaCache()
{
    static SchemaCache cache;
    return cache;
}

// The route path, the WSDL namespace and the endpoint table all take the name from here, which
// keeps the three in step.
const char* serviceName(SefazStandIn::Service s)
{
    switch (s) {
    case SefazStandIn::Service::Status: return "NFeStatusServico4";
    case SefazStandIn::Service::Authorisation: return "NFeAutorizacao4";
    case SefazStandIn::Service::ReceiptQuery: return "NFeRetAutorizacao4";
    case SefazStandIn::Service::ProtocolQuery: return "NFeConsultaProtocolo4";
    case SefazStandIn::Service::Event: return "NFeRecepcaoEvento4";
    case SefazStandIn::Service::Voiding: return "NFeInutilizacao4";
    case SefazStandIn::Service::Distribution: return "NFeDistribuicaoDFe";
    }
    return "";
}

// Drives both the routes and the endpoint table: a service added to the enum but not here would
// get neither.
const SefazStandIn::Service kServices[] = {SefazStandIn::Service::Status,       SefazStandIn::Service::Authorisation,
                                           SefazStandIn::Service::ReceiptQuery, SefazStandIn::Service::ProtocolQuery,
                                           SefazStandIn::Service::Event,        SefazStandIn::Service::Voiding,
                                           SefazStandIn::Service::Distribution};

// inner is inserted as it is, so it must already be serialised XML. A distribution answer sits two
// elements deep, the others one.
QByteArray envelope(SefazStandIn::Service s, const QByteArray& inner)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
                     "soap-envelope\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
    if (s == SefazStandIn::Service::Distribution) {
        out += "<nfeDistDFeInteresseResponse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
               "<nfeDistDFeInteresseResult>"
               + inner + "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>";
    } else {
        out += QByteArray("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/") + serviceName(s) + "\">" + inner
               + "</nfeResultMsg>";
    }
    return out + "</soap:Body></soap:Envelope>";
}

// Used for a wrong Content-Type (415) and for a message that handle cannot unwrap (500).
QByteArray soapFault(const QString& reason)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
           "soap-envelope\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code>"
           "<soap:Reason><soap:Text xml:lang=\"pt-BR\">"
           + esc(reason)
           + "</soap:Text></soap:Reason></soap:Fault>"
             "</soap:Body></soap:Envelope>";
}

} // namespace

// ---- the authority's records and the server --------------------------------------------

struct SefazStandIn::Impl {
    Options options;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Atomic because sleepInterruptibly reads it without the mutex.
    std::atomic<bool> stopping{false};

    // Guards the members declared below it. It is not recursive, and check and handle's respond
    // lock it themselves, so neither may be called while it is held.
    mutable std::mutex mutex;
    std::condition_variable heldChanged; // with mutex: holding, held
    // Services whose finished answers are to be parked; held counts the requests parked at the
    // moment, by service.
    QSet<int> holding;
    QHash<int, int> held;
    // The standing mode of a service; queued holds one-shot modes, which go first.
    QHash<int, Mode> sticky;
    QHash<int, std::deque<Mode>> queued;
    // Appended to and not erased from, so an index taken in handle stays right while other
    // requests arrive.
    QList<Received> log;
    QStringList schemaErrors;

    // Type and seq together identify an event within its note; a repeat of both is answered 573.
    struct EventRecord {
        QString tpEvento;
        int seq = 0;
        QByteArray procXml; // procEventoNFe
    };
    // What is kept for one access key. cStat stays 100 after a cancellation, so both cStat and
    // cancelled are needed to know whether the note is still in force.
    struct NoteRecord {
        int cStat = 0;
        QString nProt, nRec;
        QByteArray protXml;
        bool cancelled = false;
        QList<EventRecord> events;
    };
    // Keyed by the Id of infNFe without its first three characters.
    QHash<QString, NoteRecord> notes;
    struct Receipt {
        QByteArray protXml;
        // How many more queries get 105 before the protocol is handed out.
        int pending = 1;
    };
    QHash<QString, Receipt> receipts;
    // Id attributes of the accepted voiding requests.
    QSet<QString> voided;
    struct DistDoc {
        qint64 nsu;
        QString schema;
        QByteArray xml;
        bool corrupt = false;
        QString nsuAttribute; // written instead of the NSU (a hostile answer); empty: the NSU
    };
    // NSUs rise through the list, since entries are appended with ++nsuCounter under the mutex.
    // distributionAnswer relies on this when it takes the last entry as the maximum.
    QList<DistDoc> distribution;
    QHash<QString, QByteArray> addressed; // key -> nfeProc released by the acknowledgement
    qint64 protocolCounter = 0;
    qint64 receiptCounter = 0;
    qint64 nsuCounter = 0;

    // The caller must hold the mutex. Uses up one queued mode per request: with Timeout pushed
    // once and no standing mode, the first request times out and the second is normal.
    Mode takeMode(Service s)
    {
        auto& q = queued[int(s)];
        if (!q.empty()) {
            const Mode m = q.front();
            q.pop_front();
            return m;
        }
        return sticky.value(int(s), Mode::Normal);
    }

    // Gives 15 digits: a 1, two for cUF, two for the year and ten for the counter. With cUF 35,
    // year 26 and a counter going from 0 to 1, the result is 135260000000001. The caller must hold
    // the mutex, which guards the counter.
    QString nextProtocol(const QString& cUF)
    {
        return QStringLiteral("1%1%2%3")
            .arg(cUF.rightJustified(2, QLatin1Char('0')).left(2))
            .arg(QDate::currentDate().toString(QStringLiteral("yy")))
            .arg(++protocolCounter, 10, 10, QLatin1Char('0'));
    }

    // Sleeps in slices of 20 ms, so the destructor does not have to wait out a long delay before
    // it can join the thread.
    void sleepInterruptibly(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Returns the errors and keeps a copy for requestSchemaErrors. The answer functions call this
    // before they lock the mutex; calling it afterwards would deadlock.
    QStringList check(xmlNode* message, const QString& schemaFile)
    {
        QStringList errors = schemaCache().validate(message, schemaFile);
        if (!errors.isEmpty()) {
            std::lock_guard lock(mutex);
            schemaErrors << errors;
        }
        return errors;
    }

    // -- answers of each service; called with the message element, return the ret* element.
    QByteArray status(xmlNode* msg, Mode mode);
    QByteArray authorisation(xmlNode* msg, Mode mode);
    QByteArray receiptQuery(xmlNode* msg);
    QByteArray protocolQuery(xmlNode* msg);
    QByteArray event(xmlNode* msg, Mode mode);
    QByteArray voiding(xmlNode* msg);
    QByteArray distributionAnswer(xmlNode* msg, Mode mode);

    // A protocol of its own (with nProt) is signed with the authority's certificate, as the
    // authority signs what it answers.
    QByteArray protNFe(const QString& tpAmb, const QString& key, const QString& nProt, const QString& digVal, int cStat,
                       const QString& xMotivo)
    {
        return authorityProtocol(tpAmb, key, nowText(), nProt, digVal, cStat, xMotivo, QString::fromLatin1(kVerAplic));
    }

    void handle(const httplib::Request& req, httplib::Response& res, Service service);
};

// A schema failure outranks the Unavailable mode. An outage is reported here as an ordinary answer
// with cStat 108, which is why handle does not turn it into a 503 for this service.
QByteArray SefazStandIn::Impl::status(xmlNode* msg, Mode mode)
{
    const QString tpAmb = text(child(msg, "tpAmb")), cUF = text(child(msg, "cUF"));
    int cStat = 107;
    QString motivo = QStringLiteral("Serviço em Operação");
    if (!check(msg, QStringLiteral("consStatServ_v4.00.xsd")).isEmpty()) {
        cStat = 215;
        motivo = QStringLiteral("Rejeição: Falha no schema XML");
    } else if (mode == Mode::Unavailable) {
        cStat = 108;
        motivo = QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)");
    }
    // The fallback values keep tpAmb and cUF filled in when the request lacked them.
    QByteArray body = tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb) + tag("verAplic", kVerAplic)
                      + tag("cStat", QString::number(cStat)) + tag("xMotivo", motivo)
                      + tag("cUF", cUF.isEmpty() ? QStringLiteral("35") : cUF) + tag("dhRecbto", nowText());
    if (cStat == 107) body += tag("tMed", QStringLiteral("1"));
    return "<retConsStatServ xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\">" + body + "</retConsStatServ>";
}

// Handles the first NFe of the batch and tests in this order: schema, same key, same number under
// another key, new note. The verdict on the note is in its protocol; the batch itself answers 104,
// or 103 with a receipt, even when the note is rejected.
QByteArray SefazStandIn::Impl::authorisation(xmlNode* msg, Mode mode)
{
    xmlNode* nfe = child(msg, "NFe");
    xmlNode* inf = child(nfe, "infNFe");
    xmlNode* ide = child(inf, "ide");
    const QString key = attr(inf, "Id").mid(3);
    const QString tpAmb = text(child(ide, "tpAmb")).isEmpty() ? QStringLiteral("2") : text(child(ide, "tpAmb"));
    const QString cUF = text(child(ide, "cUF")).isEmpty() ? QStringLiteral("35") : text(child(ide, "cUF"));
    const QString digVal = text(descendant(child(nfe, "Signature"), "DigestValue"));
    const QByteArray head = tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic);
    const QByteArray open = "<retEnviNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\">";

    // The mode is tested first, so a forced rejection skips validation and adds nothing to
    // schemaErrors. In both cases no note is recorded, and the same key can be sent again.
    if (mode == Mode::SchemaRejection || !check(msg, QStringLiteral("enviNFe_v4.00.xsd")).isEmpty()) {
        return open + head + tag("cStat", QStringLiteral("225"))
               + tag("xMotivo", QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe")) + tag("cUF", cUF)
               + tag("dhRecbto", nowText()) + "</retEnviNFe>";
    }

    // Locked only now because check locks the same mutex. It is held to the end, so that looking
    // for a duplicate and inserting the note are one step.
    std::lock_guard lock(mutex);
    QByteArray prot;
    QString nRec;
    // The number (issuer, model, series, number) already used under another key.
    QString sameNumber;
    // In the 44-digit key, positions 6 to 33 hold issuer (14), model (2), series (3) and number
    // (9), and the first two digits hold the state. Year and month and the last ten digits are
    // left out of the comparison, so a note rebuilt with another numeric code is still caught. The
    // scan is skipped when the key itself is known.
    for (auto it = notes.cbegin(); it != notes.cend() && !notes.contains(key); ++it)
        if (it.key() != key && it.key().mid(6, 28) == key.mid(6, 28) && it.key().left(2) == key.left(2)) sameNumber = it.key();
    if (notes.contains(key)) {
        // The stored record is left as it is. The rejection has no protocol number but quotes the
        // receipt of the first submission.
        const NoteRecord& n = notes[key];
        prot = protNFe(tpAmb, key, {}, digVal, 204, QStringLiteral("Rejeição: Duplicidade de NF-e [nRec:%1]").arg(n.nRec));
    } else if (!sameNumber.isEmpty()) {
        prot = protNFe(tpAmb, key, {}, digVal, 539,
                       QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:%1][nRec:%2]")
                           .arg(sameNumber, notes[sameNumber].nRec));
    } else {
        NoteRecord n;
        // Two digits of cUF and thirteen of the counter: 35 and 1 give 350000000000001.
        n.nRec = QStringLiteral("%1%2").arg(cUF.left(2)).arg(++receiptCounter, 13, 10, QLatin1Char('0'));
        n.nProt = nextProtocol(cUF);
        // A denied note is recorded too, so sending it again gives 204 and its number stays taken.
        n.cStat = mode == Mode::Denied ? 302 : 100;
        const QString motivo = n.cStat == 100 ? QStringLiteral("Autorizado o uso da NF-e")
                                              : QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário");
        n.protXml = protNFe(tpAmb, key, n.nProt, digVal, n.cStat, motivo);
        prot = n.protXml;
        nRec = n.nRec;
        notes.insert(key, n);
    }
    // The Async mode forces a receipt even when the message asks for a synchronous answer.
    const bool async = mode == Mode::Async || text(child(msg, "indSinc")) == QLatin1String("0");
    if (async) {
        // Empty here means the note was rejected as a duplicate; a new note keeps the number
        // stored in its record, which a later 204 quotes.
        if (nRec.isEmpty()) nRec = QStringLiteral("%1%2").arg(cUF.left(2)).arg(++receiptCounter, 13, 10, QLatin1Char('0'));
        // A new note is already in notes at this point, so protocolQuery finds it while its
        // receipt still answers 105.
        receipts.insert(nRec, Receipt{prot, 1});
        return open + head + tag("cStat", QStringLiteral("103")) + tag("xMotivo", QStringLiteral("Lote recebido com sucesso"))
               + tag("cUF", cUF) + tag("dhRecbto", nowText()) + "<infRec>" + tag("nRec", nRec) + tag("tMed", QStringLiteral("1"))
               + "</infRec></retEnviNFe>";
    }
    return open + head + tag("cStat", QStringLiteral("104")) + tag("xMotivo", QStringLiteral("Lote processado")) + tag("cUF", cUF)
           + tag("dhRecbto", nowText()) + prot + "</retEnviNFe>";
}

// With pending starting at 1, the first query of a receipt gives 105 and the later ones 104 with
// the protocol. The receipt is not removed, so asking again returns the same protocol.
QByteArray SefazStandIn::Impl::receiptQuery(xmlNode* msg)
{
    const QString tpAmb = text(child(msg, "tpAmb")), nRec = text(child(msg, "nRec"));
    const QByteArray open = "<retConsReciNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb)
                            + tag("verAplic", kVerAplic) + tag("nRec", nRec);
    // Receipt numbers begin with the state: 350000000000001 gives 35.
    const QString cUF = nRec.left(2);
    if (!check(msg, QStringLiteral("consReciNFe_v4.00.xsd")).isEmpty())
        return open + tag("cStat", QStringLiteral("215")) + tag("xMotivo", QStringLiteral("Rejeição: Falha no schema XML"))
               + tag("cUF", cUF) + tag("dhRecbto", nowText()) + "</retConsReciNFe>";
    std::lock_guard lock(mutex);
    if (!receipts.contains(nRec))
        return open + tag("cStat", QStringLiteral("106")) + tag("xMotivo", QStringLiteral("Lote não localizado"))
               + tag("cUF", cUF) + tag("dhRecbto", nowText()) + "</retConsReciNFe>";
    Receipt& r = receipts[nRec];
    if (r.pending > 0) {
        --r.pending;
        return open + tag("cStat", QStringLiteral("105")) + tag("xMotivo", QStringLiteral("Lote em processamento"))
               + tag("cUF", cUF) + tag("dhRecbto", nowText()) + "</retConsReciNFe>";
    }
    return open + tag("cStat", QStringLiteral("104")) + tag("xMotivo", QStringLiteral("Lote processado")) + tag("cUF", cUF)
           + tag("dhRecbto", nowText()) + r.protXml + "</retConsReciNFe>";
}

QByteArray SefazStandIn::Impl::protocolQuery(xmlNode* msg)
{
    const QString tpAmb = text(child(msg, "tpAmb")), key = text(child(msg, "chNFe"));
    const QString cUF = key.left(2);
    QByteArray out =
        "<retConsSitNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic);
    // The part shared by the answers, in element order; the protocol and the events have to follow
    // chNFe.
    auto tail = [&](int cStat, const QString& motivo) {
        return tag("cStat", QString::number(cStat)) + tag("xMotivo", motivo) + tag("cUF", cUF) + tag("dhRecbto", nowText())
               + tag("chNFe", key);
    };
    if (!check(msg, QStringLiteral("consSitNFe_v4.00.xsd")).isEmpty())
        return out + tail(215, QStringLiteral("Rejeição: Falha no schema XML")) + "</retConsSitNFe>";
    std::lock_guard lock(mutex);
    // An unknown key is answered 613 if its number is held under another key, by the same
    // comparison as in authorisation, and 217 otherwise.
    if (!notes.contains(key)) {
        // The number is held under another key: 613, naming it.
        for (auto it = notes.cbegin(); it != notes.cend(); ++it)
            if (it.key().mid(6, 28) == key.mid(6, 28) && it.key().left(2) == key.left(2))
                return out
                       + tail(613, QStringLiteral("Rejeição: Chave de Acesso difere da existente em BD [chNFe:%1]").arg(it.key()))
                       + "</retConsSitNFe>";
        return out + tail(217, QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ")) + "</retConsSitNFe>";
    }
    const NoteRecord& n = notes[key];
    // Tested before cStat, because a cancelled note keeps cStat 100.
    if (n.cancelled)
        out += tail(101, QStringLiteral("Cancelamento de NF-e homologado"));
    else if (n.cStat == 100)
        out += tail(100, QStringLiteral("Autorizado o uso da NF-e"));
    else
        out += tail(n.cStat, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário"));
    // This stays the protocol of the original authorisation or denial; a cancellation shows in the
    // events appended after it.
    out += n.protXml;
    for (const EventRecord& e : n.events) out += e.procXml;
    return out + "</retConsSitNFe>";
}

// Answers the events one by one and records the accepted ones on their notes. Once the schema
// check passes, the batch gets 128 whatever happens to its events.
QByteArray SefazStandIn::Impl::event(xmlNode* msg, Mode mode)
{
    const QString idLote = text(child(msg, "idLote"));
    const QList<xmlNode*> events = children(msg, "evento");
    xmlNode* firstInf = events.isEmpty() ? nullptr : child(events.first(), "infEvento");
    const QString tpAmb = text(child(firstInf, "tpAmb")), cOrgao = text(child(firstInf, "cOrgao"));
    const QString tp = text(child(firstInf, "tpEvento"));
    // The type of the first event picks the schema for the whole batch.
    const QString schema = tp == QLatin1String("110111")   ? QStringLiteral("envEventoCancNFe_v1.00.xsd")
                           : tp == QLatin1String("110110") ? QStringLiteral("envCCe_v1.00.xsd")
                           : tp == QLatin1String("210210") ? QStringLiteral("envConfRecebto_v1.00.xsd")
                                                           : QStringLiteral("envEvento_v1.00.xsd");
    QByteArray out = "<retEnvEvento xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"1.00\">" + tag("idLote", idLote)
                     + tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb) + tag("verAplic", kVerAplic)
                     + tag("cOrgao", cOrgao.isEmpty() ? QStringLiteral("35") : cOrgao);
    if (!check(msg, schema).isEmpty())
        return out + tag("cStat", QStringLiteral("215")) + tag("xMotivo", QStringLiteral("Rejeição: Falha no schema XML"))
               + "</retEnvEvento>";
    out += tag("cStat", QStringLiteral("128")) + tag("xMotivo", QStringLiteral("Lote de Evento Processado"));

    std::lock_guard lock(mutex);
    for (xmlNode* ev : events) {
        xmlNode* inf = child(ev, "infEvento");
        const QString key = text(child(inf, "chNFe")), type = text(child(inf, "tpEvento"));
        const int seq = text(child(inf, "nSeqEvento")).toInt();
        int cStat = 135;
        QString motivo = QStringLiteral("Evento registrado e vinculado a NF-e");
        // Matched against addressed and not notes, because this note did not come in through
        // authorisation. A 210210 for a key that is not in addressed goes on to the checks below.
        // The mode plays no part in this branch.
        if (type == QLatin1String("210210") && addressed.contains(key)) {
            // The addressee's acknowledgement: the whole note is released to it.
            const QByteArray proc = addressed.take(key);
            // take removes the entry and the next line puts the key back with no content. A
            // repeated acknowledgement is therefore answered 135 again but does not queue the note
            // a second time.
            if (!proc.isEmpty()) distribution.append(DistDoc{++nsuCounter, QStringLiteral("procNFe_v4.00.xsd"), proc, false, {}});
            addressed.insert(key, QByteArray());
            const QString nProt = nextProtocol(QStringLiteral("91"));
            out += "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + nProt.toUtf8() + "\">"
                   + tag("tpAmb", text(child(inf, "tpAmb"))) + tag("verAplic", kVerAplic) + tag("cOrgao", QStringLiteral("91"))
                   + tag("cStat", QStringLiteral("135")) + tag("xMotivo", motivo) + tag("chNFe", key) + tag("tpEvento", type)
                   + tag("xEvento", QStringLiteral("Ciencia da Operacao")) + tag("nSeqEvento", QString::number(seq))
                   + tag("dhRegEvento", nowText()) + tag("nProt", nProt) + "</infEvento></retEvento>";
            continue;
        }
        if (!notes.contains(key)) {
            cStat = 494;
            motivo = QStringLiteral("Rejeição: Chave de Acesso inexistente");
        } else {
            NoteRecord& n = notes[key];
            // A repeat is looked for before the state of the note. A cancellation sent twice with
            // the same seq gives 573, while a correction with a new seq on a cancelled note gives
            // 580.
            for (const EventRecord& e : n.events)
                if (e.tpEvento == type && e.seq == seq) cStat = 573;
            if (cStat == 573) {
                motivo = QStringLiteral("Rejeição: Duplicidade de Evento");
            } else if (n.cStat != 100 || n.cancelled) {
                cStat = 580;
                motivo = QStringLiteral("Rejeição: O evento exige uma NF-e autorizada");
            } else if (mode == Mode::RefusedEvent) {
                cStat = 217;
                motivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
            } else if (mode == Mode::LateEvent) {
                // 155 counts as accepted below, so a late event is still registered; RefusedEvent
                // above leaves the note as it was.
                cStat = 155;
                motivo = QStringLiteral("Cancelamento homologado fora de prazo");
            }
        }
        const QString xEvento = type == QLatin1String("110111") ? QStringLiteral("Cancelamento registrado")
                                                                : QStringLiteral("Carta de Correção registrada");
        QByteArray retInf = tag("tpAmb", text(child(inf, "tpAmb"))) + tag("verAplic", kVerAplic)
                            + tag("cOrgao", text(child(inf, "cOrgao"))) + tag("cStat", QString::number(cStat))
                            + tag("xMotivo", motivo) + tag("chNFe", key) + tag("tpEvento", type);
        QString nProt;
        // Accepted events get a protocol number and an Id built from it; rejected ones get
        // neither.
        if (cStat == 135 || cStat == 155) {
            nProt = nextProtocol(key.left(2));
            retInf += tag("xEvento", xEvento) + tag("nSeqEvento", QString::number(seq)) + tag("dhRegEvento", nowText())
                      + tag("nProt", nProt);
        } else {
            retInf += tag("dhRegEvento", nowText());
        }
        const QByteArray id = nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt.toUtf8() + "\"";
        const QByteArray ret = "<retEvento versao=\"1.00\"><infEvento" + id + ">" + retInf + "</infEvento></retEvento>";
        out += ret;
        if (cStat == 135 || cStat == 155) {
            // An unknown key has ended as 494, so operator[] finds an existing note here and
            // inserts nothing.
            NoteRecord& n = notes[key];
            if (type == QLatin1String("110111")) n.cancelled = true;
            // The wrapper and ret declare no xmlns. They take the NF-e namespace from
            // retConsSitNFe when protocolQuery embeds them.
            n.events.append(EventRecord{type, seq, "<procEventoNFe versao=\"1.00\">" + serialise(ev) + ret + "</procEventoNFe>"});
        }
    }
    return out + "</retEnvEvento>";
}

// A request is a repeat when its Id equals that of an accepted one; the numbers inside the range
// are not compared. A schema failure returns before anything is recorded, so the same Id can be
// sent again.
QByteArray SefazStandIn::Impl::voiding(xmlNode* msg)
{
    xmlNode* inf = child(msg, "infInut");
    const QString tpAmb = text(child(inf, "tpAmb")), cUF = text(child(inf, "cUF"));
    const QString range = attr(inf, "Id");
    QByteArray body = tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb) + tag("verAplic", kVerAplic);
    if (!check(msg, QStringLiteral("inutNFe_v4.00.xsd")).isEmpty()) {
        body += tag("cStat", QStringLiteral("215")) + tag("xMotivo", QStringLiteral("Rejeição: Falha no schema XML"))
                + tag("cUF", cUF.isEmpty() ? QStringLiteral("35") : cUF) + tag("dhRecbto", nowText());
        return "<retInutNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\"><infInut>" + body + "</infInut></retInutNFe>";
    }
    std::lock_guard lock(mutex);
    const bool again = voided.contains(range);
    const int cStat = again ? 563 : 102;
    body +=
        tag("cStat", QString::number(cStat))
        + tag("xMotivo", again ? QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização")
                               : QStringLiteral("Inutilização de número homologado"))
        + tag("cUF", cUF) + tag("ano", text(child(inf, "ano"))) + tag("CNPJ", text(child(inf, "CNPJ")))
        + tag("mod", text(child(inf, "mod"))) + tag("serie", text(child(inf, "serie")))
        + tag("nNFIni", text(child(inf, "nNFIni"))) + tag("nNFFin", text(child(inf, "nNFFin"))) + tag("dhRecbto", nowText());
    QByteArray id;
    // Only an accepted request is remembered and gets nProt and Id. nProt is appended last to keep
    // the element order.
    if (!again) {
        voided.insert(range);
        const QString nProt = nextProtocol(cUF);
        body += tag("nProt", nProt);
        id = " Id=\"ID" + nProt.toUtf8() + "\"";
    }
    return "<retInutNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"4.00\"><infInut" + id + ">" + body
           + "</infInut></retInutNFe>";
}

// Serves three kinds of query, tried in this order: documents after an NSU, documents about an
// access key, and one NSU.
QByteArray SefazStandIn::Impl::distributionAnswer(xmlNode* msg, Mode mode)
{
    const QString tpAmb = text(child(msg, "tpAmb"));
    QByteArray out = "<retDistDFeInt xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"1.01\">"
                     + tag("tpAmb", tpAmb.isEmpty() ? QStringLiteral("2") : tpAmb) + tag("verAplic", QStringLiteral("1.7.6"));
    if (!check(msg, QStringLiteral("distDFeInt_v1.01.xsd")).isEmpty()) {
        return out + tag("cStat", QStringLiteral("215")) + tag("xMotivo", QStringLiteral("Rejeição: Falha no schema XML"))
               + tag("dhResp", nowText()) + tag("ultNSU", QStringLiteral("000000000000000"))
               + tag("maxNSU", QStringLiteral("000000000000000")) + "</retDistDFeInt>";
    }
    if (mode == Mode::ExcessiveUse) {
        // Echoes the position the client sent, so a client that stores ultNSU does not lose its
        // place.
        const QString asked = text(child(child(msg, "distNSU"), "ultNSU"));
        return out + tag("cStat", QStringLiteral("656"))
               + tag("xMotivo", QStringLiteral("Rejeição: Consumo Indevido (Deverá ser aguardado 1 hora para efetuar nova "
                                               "solicitação caso não existam mais documentos a serem pesquisados)"))
               + tag("dhResp", nowText()) + tag("ultNSU", asked.isEmpty() ? QStringLiteral("000000000000000") : asked)
               + tag("maxNSU", QStringLiteral("000000000000000")) + "</retDistDFeInt>";
    }
    std::lock_guard lock(mutex);
    QList<DistDoc> found;
    const qint64 maxNsu = distribution.isEmpty() ? 0 : distribution.last().nsu;
    qint64 ult = 0;
    if (xmlNode* dist = child(msg, "distNSU")) {
        ult = text(child(dist, "ultNSU")).toLongLong();
        // At most 50 documents per answer. With NSUs 1 to 120, asking from 0 gives 1 to 50 with
        // ultNSU 50 and maxNSU 120, asking from 50 gives 51 to 100, and asking from 100 gives 101
        // to 120, where ultNSU reaches maxNSU.
        for (const DistDoc& d : distribution)
            if (d.nsu > ult && found.size() < 50) found.append(d);
    } else if (xmlNode* cons = child(msg, "consChNFe")) {
        const QByteArray key = text(child(cons, "chNFe")).toUtf8();
        // Searches the raw bytes, so a summary and a full note that both contain the key are both
        // returned.
        for (const DistDoc& d : distribution)
            if (d.xml.contains(key)) found.append(d);
    } else if (xmlNode* one = child(msg, "consNSU")) {
        const qint64 nsu = text(child(one, "NSU")).toLongLong();
        for (const DistDoc& d : distribution)
            if (d.nsu == nsu) found.append(d);
    }
    // Fifteen digits with leading zeros: 7 becomes 000000000000007.
    auto nsuText = [](qint64 n) { return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0')); };
    // When nothing is found, a distNSU query reports the highest NSU, and the other two report 0
    // because they do not set ult.
    const qint64 last = found.isEmpty() ? (child(msg, "distNSU") ? maxNsu : ult) : found.last().nsu;
    out += tag("cStat", found.isEmpty() ? QStringLiteral("137") : QStringLiteral("138"))
           + tag("xMotivo",
                 found.isEmpty() ? QStringLiteral("Nenhum documento localizado") : QStringLiteral("Documento(s) localizado(s)"))
           + tag("dhResp", nowText()) + tag("ultNSU", nsuText(last)) + tag("maxNSU", nsuText(maxNsu));
    if (!found.isEmpty()) {
        out += "<loteDistDFeInt>";
        // nsuAttribute changes the attribute on docZip alone; ultNSU above keeps the real number.
        // A corrupt entry is valid base64 whose content is not gzip, so a client fails at
        // decompression and not earlier.
        for (const DistDoc& d : found)
            out += "<docZip NSU=\"" + (d.nsuAttribute.isEmpty() ? nsuText(d.nsu).toUtf8() : esc(d.nsuAttribute)) + "\" schema=\""
                   + esc(d.schema) + "\">" + (d.corrupt ? QByteArray("not gzip at all").toBase64() : gzip(d.xml).toBase64())
                   + "</docZip>";
        out += "</loteDistDFeInt>";
    }
    return out + "</retDistDFeInt>";
}

// The request is logged and its mode taken before the checks, so a refused request also appears in
// the log and uses up a queued mode.
void SefazStandIn::Impl::handle(const httplib::Request& req, httplib::Response& res, Service service)
{
    Received r;
    r.service = service;
    r.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
    r.body = QByteArray::fromStdString(req.body);
    if (req.ssl) {
        // SSL_get1_peer_certificate adds a reference, which X509_free gives back.
        if (X509* peer = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl))) {
            char line[512];
            X509_NAME_oneline(X509_get_subject_name(peer), line, sizeof line);
            r.clientSubject = QString::fromUtf8(line);
            X509_free(peer);
        }
    }
    Mode mode;
    qsizetype index;
    {
        // One lock for both steps, so requests receive the queued modes in the order in which they
        // are logged.
        std::lock_guard lock(mutex);
        index = log.size();
        log.append(r);
        mode = takeMode(service);
    }
    // Puts the answer in the log before sending it. It goes by index and not by reference, because
    // the list may reallocate while the mutex is free.
    auto respond = [&](int status, const QByteArray& body, const char* type) {
        {
            std::lock_guard lock(mutex);
            log[index].response = body;
        }
        res.status = status;
        res.set_content(body.toStdString(), type);
    };
    // Stalled waits and then gives 503 without touching the records, unlike Timeout further down.
    // The status service is exempt from the 503: Stalled only delays its answer.
    if (mode == Mode::Stalled) sleepInterruptibly(options.delayMs);
    if ((mode == Mode::Unavailable || mode == Mode::Stalled) && service != Service::Status) {
        respond(503, "Service Unavailable", "text/plain");
        return;
    }
    if (!r.contentType.startsWith("application/soap+xml")) {
        respond(415, soapFault(QStringLiteral("Content-Type deve ser application/soap+xml")),
                "application/soap+xml; charset=utf-8");
        return;
    }
    // Envelope > Body > nfeDadosMsg (or nfeDistDFeInteresse > nfeDadosMsg) > the message.
    Doc doc = parse(r.body);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // Unparsable XML, another SOAP namespace and a missing Body all end as a null msg, and so in
    // the single fault below.
    xmlNode* body = named(root, "Envelope") && nsOf(root) == QLatin1String(kSoap12Ns) ? child(root, "Body") : nullptr;
    xmlNode* wrapper = firstElement(body);
    // The namespace differs by service, so a message posted to the URL of another service is
    // refused.
    const QString wsdlNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + QLatin1String(serviceName(service));
    if (service == Service::Distribution && named(wrapper, "nfeDistDFeInteresse") && nsOf(wrapper) == wsdlNs)
        wrapper = child(wrapper, "nfeDadosMsg");
    xmlNode* msg = named(wrapper, "nfeDadosMsg") && nsOf(wrapper) == wsdlNs ? firstElement(wrapper) : nullptr;
    if (!msg || nsOf(msg) != QLatin1String(kNfeNs)) {
        respond(500, soapFault(QStringLiteral("Mensagem SOAP inválida para ") + QLatin1String(serviceName(service))),
                "application/soap+xml; charset=utf-8");
        return;
    }

    QByteArray answer;
    switch (service) {
    case Service::Status: answer = status(msg, mode); break;
    case Service::Authorisation: answer = authorisation(msg, mode); break;
    case Service::ReceiptQuery: answer = receiptQuery(msg); break;
    case Service::ProtocolQuery: answer = protocolQuery(msg); break;
    case Service::Event: answer = event(msg, mode); break;
    case Service::Voiding: answer = voiding(msg); break;
    case Service::Distribution: answer = distributionAnswer(msg, mode); break;
    }
    QByteArray out = envelope(service, answer);
    // The records have already changed. If a client gives up during this wait, its note is
    // authorised without its knowledge, and sending the note again gives 204.
    if (mode == Mode::Timeout) sleepInterruptibly(options.delayMs);
    if (mode == Mode::Malformed) out = out.left(out.size() / 2);
    if (mode == Mode::Hostile) {
        // Replaces the answer whatever the service. lol2 stands for 10 x 10 = 100 copies of lol,
        // and xxe names a local file, so a client that expands entities shows it in xMotivo.
        out = "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY lol \"lol\"><!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;"
              "&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
              "<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
              "soap-envelope\"><soap:Body><retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
              "<xMotivo>&lol2;&xxe;</xMotivo></retConsStatServ></soap:Body></soap:Envelope>";
    }
    {
        std::unique_lock lock(mutex);
        // Parks an answer whose effects are already recorded. The notification wakes waitHeld, and
        // waiting frees the mutex, so other requests and release can go on. stopping ends the wait
        // when the object is destroyed.
        if (holding.contains(int(service))) {
            ++held[int(service)];
            heldChanged.notify_all();
            heldChanged.wait(lock, [&] { return !holding.contains(int(service)) || stopping; });
            --held[int(service)];
        }
    }
    // Outside the block above because respond locks the mutex again.
    respond(200, out, "application/soap+xml; charset=utf-8");
}

// ---- public side --------------------------------------------------------------------------

SefazStandIn::SefazStandIn() : SefazStandIn(Options{}) {}

SefazStandIn::SefazStandIn(Options options) : d(std::make_unique<Impl>())
{
    d->options = options;
    const TestPki& pki = TestPki::instance();
    // The certificate and its key are swapped together, since they have to match.
    const QByteArray cert = QFile::encodeName(options.untrustedCertificate ? pki.untrustedServerCertFile : pki.serverCertFile);
    const QByteArray key = QFile::encodeName(options.untrustedCertificate ? pki.untrustedServerKeyFile : pki.serverKeyFile);
    const QByteArray ca = QFile::encodeName(pki.caFile);
    // Given a CA file, httplib demands a client certificate that chains to it, so a client without
    // one fails in the handshake and does not reach handle.
    d->server = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData(), ca.constData());
    if (!d->server->is_valid()) throw std::runtime_error("stand-in: SSL server set-up failed");
    // Caps the protocol at TLS 1.2, so 1.3 cannot be negotiated.
    if (options.tls12Only) SSL_CTX_set_max_proto_version(d->server->ssl_context(), TLS1_2_VERSION);
    d->server->set_read_timeout(10, 0);
    d->server->set_write_timeout(10, 0);
    // The routes are set up before the server starts. The handlers capture this, so the object
    // must stay at its address while the server runs.
    for (Service s : kServices) {
        d->server->Post(std::string("/ws/") + serviceName(s),
                        [this, s](const httplib::Request& req, httplib::Response& res) { d->handle(req, res, s); });
    }
    d->port = serveOnLoopback(*d->server, d->thread, "stand-in");
}

SefazStandIn::~SefazStandIn()
{
    {
        // stopping changes under the mutex, so a request about to park cannot test it and then
        // miss the notification. Parked requests are woken before the join, and the join comes
        // before Impl is destroyed, because the handlers use it.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->heldChanged.notify_all();
    d->server->stop();
    if (d->thread.joinable()) d->thread.join();
}

int SefazStandIn::port() const
{
    return d->port;
}

// The path has to match the routes registered in the constructor.
QString SefazStandIn::url(Service service) const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/%2").arg(d->port).arg(QLatin1String(serviceName(service)));
}

// The environment variable wins over the source tree. Loaded schemas are cached by file name, so
// changing the variable later has no effect on a file already loaded.
QString SefazStandIn::schemaDir()
{
    const QByteArray env = qgetenv("ZORV_FISCAL_SCHEMA_DIR");
    if (!env.isEmpty()) return QFile::decodeName(env);
    return sourceDir() + QStringLiteral("/share/schemas/nfe");
}

// Fills dir with the tables a client needs to find this server and returns dir. When svc is given,
// authorizers whose names begin with SVC- point to it, so a test can make one server fail while
// the other answers.
QString SefazStandIn::writeEndpointTable(const QString& dir, const SefazStandIn* svc) const
{
    QDir().mkpath(dir);
    const QString shipped = sourceDir() + QStringLiteral("/share/fiscal");
    for (const char* name : {"nfe-authorizers.csv", "ufs.csv"}) {
        const QString target = dir + QLatin1Char('/') + QLatin1String(name);
        // QFile::copy does not overwrite, so a copy from an earlier call has to go first.
        QFile::remove(target);
        if (!QFile::copy(shipped + QLatin1Char('/') + QLatin1String(name), target))
            throw std::runtime_error("stand-in: cannot copy " + std::string(name));
    }
    QStringList authorizers = {QStringLiteral("AN"), QStringLiteral("SVRS"), QStringLiteral("SVAN"), QStringLiteral("SVC-AN"),
                               QStringLiteral("SVC-RS")};
    QFile a(shipped + QStringLiteral("/nfe-authorizers.csv"));
    if (a.open(QIODevice::ReadOnly)) {
        // Skips the header line. Names from the third column onwards are added to the five above
        // unless already listed.
        a.readLine();
        while (!a.atEnd()) {
            const QStringList f = QString::fromUtf8(a.readLine()).trimmed().split(QLatin1Char(','));
            for (int i = 2; i < f.size(); ++i)
                if (!f[i].isEmpty() && !authorizers.contains(f[i])) authorizers << f[i];
        }
    }
    QByteArray csv = "model,authorizer,environment,service,version,url\n";
    // With just the five built-in names, a model and environment pair gets 7 rows for AN and 6 for
    // each of the other four, 31 in all; two models and two environments make 124.
    for (const char* model : {"55", "65"})
        for (const QString& auth : authorizers)
            for (const char* env : {"1", "2"})
                for (Service s : kServices) {
                    if (s == Service::Distribution && auth != QLatin1String("AN")) continue;
                    const char* version = s == Service::Event ? "1.00" : s == Service::Distribution ? "1.01" : "4.00";
                    const SefazStandIn& server = svc && auth.startsWith(QLatin1String("SVC-")) ? *svc : *this;
                    csv += QByteArray(model) + ',' + auth.toUtf8() + ',' + env + ',' + serviceName(s) + ',' + version + ','
                           + server.url(s).toUtf8() + '\n';
                }
    QFile f(dir + QStringLiteral("/nfe-webservices.csv"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(csv) != csv.size())
        throw std::runtime_error("stand-in: cannot write the endpoint table");
    return dir;
}

// Stays in force until set again. Queued modes still go first and are not cleared.
void SefazStandIn::setMode(Service service, Mode mode)
{
    std::lock_guard lock(d->mutex);
    d->sticky[int(service)] = mode;
}

// Applies to one request of the service, in the order pushed.
void SefazStandIn::pushMode(Service service, Mode mode)
{
    std::lock_guard lock(d->mutex);
    d->queued[int(service)].push_back(mode);
}

// The usual sequence is hold, send the request from another thread, waitHeld, release. Requests
// refused by handle do not reach the hold.
void SefazStandIn::hold(Service service)
{
    std::lock_guard lock(d->mutex);
    d->holding.insert(int(service));
}

// Returns false when the time runs out. The count drops when the parked thread wakes up, so just
// after release this may still return true.
bool SefazStandIn::waitHeld(Service service, int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    return d->heldChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->held.value(int(service)) > 0; });
}

void SefazStandIn::release(Service service)
{
    {
        std::lock_guard lock(d->mutex);
        d->holding.remove(int(service));
    }
    d->heldChanged.notify_all();
}

// Returns a copy, which later requests do not change. A request still in progress appears with an
// empty response.
QList<SefazStandIn::Received> SefazStandIn::received() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Counts logged requests, including those refused with 415, 500 or 503.
int SefazStandIn::count(Service service) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const Received& r : d->log) n += r.service == service ? 1 : 0;
    return n;
}

// Gathers the errors of all services since construction. Requests refused before validation leave
// no trace here.
QStringList SefazStandIn::requestSchemaErrors() const
{
    std::lock_guard lock(d->mutex);
    return d->schemaErrors;
}

// A cancelled note still counts as authorised, because its cStat stays 100; a denied one does not.
bool SefazStandIn::isAuthorised(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return d->notes.contains(key) && d->notes[key].cStat == 100;
}

// The order is that of the hash, so sort the keys before comparing them with a list.
QStringList SefazStandIn::authorisedKeys() const
{
    std::lock_guard lock(d->mutex);
    QStringList keys;
    for (auto it = d->notes.cbegin(); it != d->notes.cend(); ++it)
        if (it.value().cStat == 100) keys << it.key();
    return keys;
}

// Empty for an unknown key. A denied note has a protocol number too.
QString SefazStandIn::protocolOf(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return d->notes.value(key).nProt;
}

// Counts registered events: rejected ones and acknowledgements matched through addressed are not
// stored on a note.
int SefazStandIn::eventCount(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return int(d->notes.value(key).events.size());
}

// Returns the real NSU even when nsuAttribute makes the client see something else.
qint64 SefazStandIn::addDistributionDocument(const QString& schema, const QByteArray& xml, const QString& nsuAttribute)
{
    std::lock_guard lock(d->mutex);
    const qint64 nsu = ++d->nsuCounter;
    d->distribution.append(Impl::DistDoc{nsu, schema, xml, false, nsuAttribute});
    return nsu;
}

// Queues a summary of the note and keeps the whole nfeProc aside until event receives a 210210 for
// its key. The input must have NFe directly below its root, or the key and the copied fields come
// out empty.
qint64 SefazStandIn::addAddresseeNote(const QByteArray& nfeProc)
{
    Doc doc = parse(nfeProc);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode* inf = child(child(root, "NFe"), "infNFe");
    const QString key = attr(inf, "Id").mid(3);
    xmlNode* emitter = child(inf, "emit");
    xmlNode* ide = child(inf, "ide");
    const QByteArray res = "<resNFe xmlns=\"" + QByteArray(kNfeNs) + "\" versao=\"1.01\">" + tag("chNFe", key)
                           + tag("CNPJ", text(child(emitter, "CNPJ"))) + tag("xNome", text(child(emitter, "xNome")))
                           + tag("IE", text(child(emitter, "IE"))) + tag("dhEmi", text(child(ide, "dhEmi")))
                           + tag("tpNF", text(child(ide, "tpNF")))
                           + tag("vNF", text(child(child(child(inf, "total"), "ICMSTot"), "vNF")))
                           + tag("digVal", QStringLiteral("AAAA")) + tag("dhRecbto", nowText())
                           + tag("nProt", QStringLiteral("135260000012345")) + tag("cSitNFe", QStringLiteral("1")) + "</resNFe>";
    // Stored and queued under one lock, so a client that has seen the summary can acknowledge it
    // at once.
    std::lock_guard lock(d->mutex);
    d->addressed.insert(key, nfeProc);
    const qint64 nsu = ++d->nsuCounter;
    d->distribution.append(Impl::DistDoc{nsu, QStringLiteral("resNFe_v1.01.xsd"), res, false, {}});
    return nsu;
}

// The entry has no XML, so a query by access key does not match it; a client meets it by NSU.
qint64 SefazStandIn::addCorruptDistributionDocument(const QString& schema)
{
    std::lock_guard lock(d->mutex);
    const qint64 nsu = ++d->nsuCounter;
    d->distribution.append(Impl::DistDoc{nsu, schema, {}, true, {}});
    return nsu;
}

} // namespace zorv::test
