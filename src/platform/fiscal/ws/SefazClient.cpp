/*
 * Builds the requests for the tax authority's web services, checks them against their schemas,
 * posts them in a SOAP envelope and turns the answers into results. The public calls share
 * exchange, which saves the request before sending and the answer before reading, and sorts the
 * outcome into not sent, unknown or answered. Authorisation is a chain over one Submission:
 * prepare, send, poll the receipt if the batch was queued, settle by a query if the outcome is in
 * doubt, then keep the joined document. Bad input raises before anything is posted, while network
 * and server failures come back inside the result.
 */
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/fiscal/ws/SavedDocuments.h"

#include "platform/core/Exceptions.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"
#include "platform/fiscal/FiscalPaths.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/TokenStore.h"
#include "platform/fiscal/ws/WsXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace zorv::fiscal::ws {

bool isAuthorisedStatus(int cStat)
{
    return cStat == 100 || cStat == 150;
}

// A denial is as final as an authorisation: settleAuthorisation accepts either as the answer to an
// unknown outcome, and keepNfeProc stores the protocol of both.
bool isDeniedStatus(int cStat)
{
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

bool QueryResult::cancelled() const
{
    // The query's own status can already say the document is cancelled; otherwise the events
    // listed with it decide.
    if (cStat == 101 || cStat == 151 || cStat == 155) return true;
    // The event type alone is not enough: the event must also carry a registered status.
    for (const RegisteredEvent& e : events)
        if (e.tpEvento == QLatin1String("110111") && (e.cStat == 135 || e.cStat == 155)) return true;
    return false;
}

EventRequest EventRequest::cancellation(const QString& key, const QString& author, const QString& nProt,
                                        const QString& justification)
{
    EventRequest e;
    e.key = key;
    e.authorDocument = author;
    e.tpEvento = 110111;
    // A document is cancelled once, so the sequence is fixed and sendEvent does not look for the
    // next free one.
    e.nSeqEvento = 1;
    e.nProt = nProt;
    e.justification = justification;
    return e;
}

EventRequest EventRequest::correctionLetter(const QString& key, const QString& author, const QString& correction, int sequence)
{
    EventRequest e;
    e.key = key;
    e.authorDocument = author;
    e.tpEvento = 110110;
    // A sequence of 0 makes sendEvent choose the next one from the events saved for the key.
    e.nSeqEvento = sequence;
    e.correction = correction;
    return e;
}

// Writes the local time followed by its distance from UTC, the form the event's dhEvento takes.
QString formatDateTime(const QDateTime& when)
{
    const int offset = when.offsetFromUtc();
    // The sign is written apart, so hours and minutes come from the absolute value: an offset of
    // -10800 seconds is 180 minutes, 180 / 60 = 3 and 180 % 60 = 0, which gives "-03:00".
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

constexpr const char* kNfeNsDecl = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// Sent word for word as xCondUso in each correction letter. The schema fixes this text, so an edit
// here would make the letters fail validation.
constexpr const char* kCondUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
    "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, aliquota, "
    "diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// Used both inside the envelope and in the action of the Content-Type header, which must name the
// same service.
QString wsdlNamespace(Service s)
{
    return QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + serviceName(s);
}

// The operation name completes the action sent in the Content-Type header; it is a different word
// from the service name and cannot be derived from it.
QString operation(Service s)
{
    switch (s) {
    case Service::StatusServico: return QStringLiteral("nfeStatusServicoNF");
    case Service::Autorizacao: return QStringLiteral("nfeAutorizacaoLote");
    case Service::RetAutorizacao: return QStringLiteral("nfeRetAutorizacaoLote");
    case Service::ConsultaProtocolo: return QStringLiteral("nfeConsultaNF");
    case Service::RecepcaoEvento: return QStringLiteral("nfeRecepcaoEvento");
    case Service::Inutilizacao: return QStringLiteral("nfeInutilizacaoNF");
    case Service::DistribuicaoDFe: return QStringLiteral("nfeDistDFeInteresse");
    }
    return {};
}

// The message is pasted in as it is, so it must not bring an XML declaration of its own: one is
// legal only at the very start of a document.
QByteArray envelope(Service s, const QByteArray& message)
{
    const QByteArray ns = wsdlNamespace(s).toUtf8();
    // Distribution wraps nfeDadosMsg in an element named after the operation, and the namespace
    // moves up to that element; the other services take nfeDadosMsg directly.
    QByteArray body = s == Service::DistribuicaoDFe ? "<nfeDistDFeInteresse xmlns=\"" + ns + "\"><nfeDadosMsg>" + message
                                                          + "</nfeDadosMsg></nfeDistDFeInteresse>"
                                                    : "<nfeDadosMsg xmlns=\"" + ns + "\">" + message + "</nfeDadosMsg>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
           + body + "</soap12:Body></soap12:Envelope>";
}

QString stamp()
{
    // Goes down to milliseconds, so two status calls within the same second still get different
    // file names.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

// An empty text is not a number: the loop has nothing to reject, so the last line has to.
bool digitsOnly(const QString& s)
{
    for (const QChar c : s)
        if (!c.isDigit()) return false;
    return !s.isEmpty();
}

// Nothing is sent for a key that is malformed or whose check digit is wrong.
void checkKey(const QString& key)
{
    // The parsed key is dropped; the call is made for the exception it raises.
    AccessKey::parse(key);
}

// The author or interested party: <CNPJ> for 14 characters, <CPF> for 11.
QByteArray documentTag(const QString& document, const char* what)
{
    const QString d = document.trimmed().toUpper();
    // A CNPJ is checked by length alone, so letters pass and are sent in upper case; the schema
    // check of the whole message judges the rest.
    if (d.size() == 14) return xml::tag("CNPJ", d);
    if (d.size() == 11 && digitsOnly(d)) return xml::tag("CPF", d);
    throw ArgumentError(
        QStringLiteral("%1 inválido: \"%2\" (informe o CNPJ ou o CPF, só os dígitos).").arg(QString::fromUtf8(what), document));
}

// A free text for the authority: one line, blanks collapsed, within its length limits.
QString freeText(const QString& text, int minLength, int maxLength, const char* what)
{
    // The limits apply to the collapsed text: twenty blanks count as 0 characters, and "erro  de
    // digitacao" counts as 17, not 20.
    const QString t = text.simplified();
    if (t.size() < minLength || t.size() > maxLength)
        throw ArgumentError(QStringLiteral("%1 deve ter de %2 a %3 caracteres (tem %4).")
                                .arg(QString::fromUtf8(what))
                                .arg(minLength)
                                .arg(maxLength)
                                .arg(t.size()));
    return t;
}

// Refuses to send a message the authority would refuse for its schema.
void checkRequest(const QByteArray& message, const QString& schemaFile)
{
    SchemaValidator::ensureValid(message, schemaFile);
}

// Reports an activity for as long as it lives and Idle when it ends, so an early return or an
// exception cannot leave the caller showing work in progress. It holds a reference, so the
// settings must outlive it.
struct ActivityScope {
    const Settings& s;
    ActivityScope(const Settings& settings, Activity a) : s(settings)
    {
        if (s.onActivity) s.onActivity(a);
    }
    ~ActivityScope()
    {
        if (s.onActivity) s.onActivity(Activity::Idle);
    }
};

// ret points into the tree that doc owns, so it is valid only while this object lives; the readers
// below copy the texts out.
struct Answer {
    xml::Doc doc;
    xmlNode* ret = nullptr;
};

// Saves the request, sends it, saves the answer, reads it and finds its ret element. True
// when the authority answered; otherwise info says why and whether the outcome is unknown.
bool exchange(const Settings& s, Service service, const Endpoint& endpoint, const QByteArray& message, const QString& requestName,
              const QString& answerName, const char* retName, const QString& retSchema, ServiceCall& info, Answer& out)
{
    info.url = endpoint.url;
    // If the request cannot be saved, this throws and nothing is sent.
    info.requestFile = saveDocument(s.saveDir, requestName, message); // before anything leaves

    net::HttpRequest request;
    request.method = "POST";
    request.url = endpoint.url;
    request.body = envelope(service, message);
    // SOAP 1.2 carries the action as a parameter of Content-Type, not in a header of its own.
    request.headers = {{"Content-Type", "application/soap+xml; charset=utf-8; action=\""
                                            + (wsdlNamespace(service) + QLatin1Char('/') + operation(service)).toUtf8() + '"'}};
    request.timeoutMs = s.timeoutMs;
    // Connecting is part of the whole call, so its limit cannot exceed the total: 15000 against a
    // total of 10000 becomes 10000.
    request.connectTimeoutMs = std::min(s.connectTimeoutMs, s.timeoutMs);
    // A certificate on a token is opened here, so a token that cannot be opened raises before the
    // connection is made.
    request.clientCertificate = openedCertificate(s.certificate);
    request.caBundleFile = s.caBundleFile;

    net::HttpResponse response;
    try {
        response = net::HttpClient().send(request);
    } catch (const net::HttpError& e) {
        // The difference matters to the caller: after NotSent the request can be repeated, while
        // after Unknown the authority may have acted and must be asked first.
        info.outcome = e.outcomeUnknown() ? Outcome::Unknown : Outcome::NotSent;
        info.error = e.message();
        info.curlCode = e.curlCode();
        using K = net::HttpError::Kind;
        // These three kinds mean that no connection was made; a timeout of the call itself is kept
        // apart in timedOut, since by then the server may have had the request.
        info.unreachable = e.kind() == K::HostNotFound || e.kind() == K::ConnectFailed || e.kind() == K::ConnectTimeout;
        info.timedOut = e.kind() == K::Timeout;
        return false;
    }
    info.httpStatus = response.status;
    info.elapsedMs = response.elapsedMs;
    try {
        info.answerFile = saveDocument(s.saveDir, answerName, response.body); // before it is read
    } catch (const Exception& e) {
        // The answer arrived but its content was not looked at, so what the authority decided is
        // unknown, not failed.
        info.outcome = Outcome::Unknown;
        info.error = QStringLiteral("A resposta do servidor chegou mas não pôde ser gravada; ela não foi lida. ") + e.message();
        return false;
    }

    // An HTTP 4xx means the request was refused before being processed; anything else
    // without a readable answer leaves the outcome unknown.
    const bool refused = response.status >= 400 && response.status < 500;
    // Returns false so that each check below can end with it. A 404 with an unreadable body
    // becomes NotSent with the reason alone; a 200 or a 500 becomes Unknown and adds the advice to
    // query before repeating.
    auto fail = [&](const QString& why) {
        info.outcome = refused ? Outcome::NotSent : Outcome::Unknown;
        info.error = why
                     + (refused ? QString()
                                : QStringLiteral(" A requisição pode ter sido processada: consulte a "
                                                 "situação antes de repetir."));
        return false;
    };
    QString parseError;
    out.doc = xml::parseUntrusted(response.body, &parseError);
    if (!out.doc)
        return fail(QStringLiteral("Resposta inválida do servidor %1 (HTTP %2): %3.")
                        .arg(endpoint.url)
                        .arg(response.status)
                        .arg(parseError));
    // Looked for before the ret element: a fault has none, and would otherwise be reported as a
    // missing element with the server's own explanation lost.
    if (const QString fault = xml::soapFault(out.doc.get()); !fault.isEmpty())
        return fail(QStringLiteral("O servidor %1 respondeu com falha SOAP (HTTP %2): %3.")
                        .arg(endpoint.url)
                        .arg(response.status)
                        .arg(fault));
    out.ret = xml::find(xmlDocGetRootElement(out.doc.get()), retName, true);
    if (!out.ret)
        return fail(QStringLiteral("A resposta do servidor %1 (HTTP %2) não contém %3.")
                        .arg(endpoint.url)
                        .arg(response.status)
                        .arg(QLatin1String(retName)));
    try {
        // Schema errors in an answer are recorded but do not reject it: the authority has already
        // acted, and its status must reach the caller.
        info.schemaErrors = xml::validate(out.doc.get(), out.ret, retSchema);
    } catch (const FiscalError& e) {
        // A schema that cannot be used is listed in the same way, and the answer still counts.
        info.schemaErrors = {e.message()};
    }
    // Once the ret element is found the HTTP status no longer matters: an answer inside a 4xx or
    // 5xx response is still an answer.
    info.outcome = Outcome::Answered;
    return true;
}

// Fills the fields that the status and the protocol query answers have in common; each caller adds
// its own afterwards.
void readHeader(xmlNode* ret, AnswerHeader& h)
{
    h.tpAmb = xml::childInt(ret, "tpAmb");
    h.verAplic = xml::childText(ret, "verAplic");
    h.cStat = xml::childInt(ret, "cStat");
    h.xMotivo = xml::childText(ret, "xMotivo");
    h.cUF = xml::childInt(ret, "cUF");
    h.dhRecbto = xml::childText(ret, "dhRecbto");
}

Protocol readProtocol(xmlNode* protNFe)
{
    Protocol p;
    xmlNode* inf = xml::child(protNFe, "infProt");
    // Without infProt the protocol stays as constructed, and its xml is not filled either.
    if (!inf) return p;
    p.tpAmb = xml::childInt(inf, "tpAmb");
    p.verAplic = xml::childText(inf, "verAplic");
    p.chNFe = xml::childText(inf, "chNFe");
    p.dhRecbto = xml::childText(inf, "dhRecbto");
    p.nProt = xml::childText(inf, "nProt");
    p.digVal = xml::childText(inf, "digVal");
    p.cStat = xml::childInt(inf, "cStat");
    p.xMotivo = xml::childText(inf, "xMotivo");
    // The whole protNFe element is kept as text because assembleNfeProc needs it beside the signed
    // document.
    p.xml = xml::serialise(protNFe);
    return p;
}

// The protocol of `key` among the protNFe children of a batch answer.
Protocol protocolFor(xmlNode* ret, const QString& key)
{
    for (xmlNode* prot : xml::children(ret, "protNFe")) {
        Protocol p = readProtocol(prot);
        // Matched by key and not by position, so a protocol of another document in the same answer
        // is not taken for ours.
        if (p.chNFe == key) return p;
    }
    return {};
}

QString dataDirOf(const Settings& s)
{
    return s.dataDir.isEmpty() ? WebServiceTable::defaultDir() : s.dataDir;
}

} // namespace

// The signed document goes in as the bytes that were signed; writing it again from a tree could
// change them and break the signature. The declarations of both parts are removed since only the
// outer one may stay.
QByteArray assembleNfeProc(const QByteArray& signedNFe, const QByteArray& protNFe)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc ") + kNfeNsDecl + " versao=\"4.00\">"
           + xml::withoutDeclaration(signedNFe) + xml::withoutDeclaration(protNFe) + "</nfeProc>";
}

// Same joining as for nfeProc, but events have their own layout version, 1.00.
QByteArray assembleProcEvento(const QByteArray& signedEvento, const QByteArray& retEvento)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe ") + kNfeNsDecl + " versao=\"1.00\">"
           + xml::withoutDeclaration(signedEvento) + xml::withoutDeclaration(retEvento) + "</procEventoNFe>";
}

// The root name starts with a capital letter here, unlike the two above; XML names are
// case-sensitive, so it must stay that way.
QByteArray assembleProcInut(const QByteArray& signedInutNFe, const QByteArray& retInutNFe)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe ") + kNfeNsDecl + " versao=\"4.00\">"
           + xml::withoutDeclaration(signedInutNFe) + xml::withoutDeclaration(retInutNFe) + "</ProcInutNFe>";
}

// Tries three sources in order: a token by its serial number, a key handle already open with its
// certificate in DER, and last the bytes of a PFX. It raises when there is none of them.
Certificate certificateOf(const net::ClientCertificate& c)
{
    if (!c.tokenSerial.isEmpty()) return TokenStore::shared().open(c.tokenSerial, c.ownerCnpj);
    if (c.key) {
        // d2i_X509 moves the pointer it is given past what it read, so it gets a variable of its
        // own.
        const auto* p = reinterpret_cast<const unsigned char*>(c.certificateDer.constData());
        X509* x509 = d2i_X509(nullptr, &p, long(c.certificateDer.size()));
        if (!x509)
            throw CertificateError(CertificateError::Kind::Unreadable,
                                   QStringLiteral("O certificado digital A3 não pôde ser lido."));
        // Adds a reference for the raw handle passed on, so that the one c.key holds is not given
        // away with it.
        EVP_PKEY_up_ref(c.key.get());
        return Certificate::fromKeyHandle(x509, c.key.get(), c.key);
    }
    if (c.pfx.isEmpty())
        throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Certificado digital não configurado."));
    return Certificate::fromPfx(c.pfx, c.password);
}

net::ClientCertificate openedCertificate(const net::ClientCertificate& c)
{
    // A key already open, or a certificate that is not on a token, needs no opening and is
    // returned as it came.
    if (c.key || c.tokenSerial.isEmpty()) return c;
    const Certificate cert = TokenStore::shared().open(c.tokenSerial, c.ownerCnpj);
    net::ClientCertificate out = c;
    // This extra reference is the one the deleter below releases; without it the certificate and
    // the handle would both free the same one.
    EVP_PKEY_up_ref(cert.privateKey());
    // The handle keeps the certificate, and with it the token's session, alive.
    out.key = std::shared_ptr<EVP_PKEY>(cert.privateKey(), [cert](EVP_PKEY* k) { EVP_PKEY_free(k); });
    out.certificateDer = cert.certificateDer();
    return out;
}

// The parameter is empty after the move, so the table's folder is taken from m_settings. Members
// are initialised in the order of their declaration, so m_settings must stay declared before
// m_table.
SefazClient::SefazClient(Settings settings)
    : m_settings(std::move(settings)), m_table(WebServiceTable::load(dataDirOf(m_settings)))
{
    initFiscalLibraries(); // OpenSSL's legacy provider before libcurl starts
    net::initialise();
    // The authorities' servers hold ICP-Brasil certificates, which the system's store lacks.
    if (m_settings.caBundleFile.isEmpty()) m_settings.caBundleFile = FiscalPaths::icpBrasilRoots();
}

QByteArray SefazClient::sign(const QByteArray& xml, const QString& id)
{
    // A signing function given in the settings replaces the certificate altogether, and then no
    // certificate is needed here.
    if (m_settings.sign) return m_settings.sign(xml, id);
    if (!m_signer) {
        if (m_settings.certificate.isNull())
            throw CertificateError(CertificateError::Kind::FileNotFound,
                                   QStringLiteral("Nenhum certificado digital configurado para assinar o pedido."));
        // Opened at the first signature and kept for the next ones; a client that just queries
        // does not open it for signing.
        m_signer = std::make_shared<Signer>(certificateOf(m_settings.certificate));
    }
    return m_signer->signElement(xml, id);
}

// ---- status ------------------------------------------------------------------------------

StatusResult SefazClient::status(int tpEmis)
{
    const Settings& s = m_settings;
    // A state the table does not know gives 0, which is refused here instead of being sent as a
    // code.
    const int cUF = m_table.ufCode(s.uf);
    if (cUF == 0) throw ArgumentError(QStringLiteral("UF desconhecida: \"%1\".").arg(s.uf));
    const Endpoint ep = m_table.endpoint(s.uf, s.model, s.environment, Service::StatusServico, tpEmis);
    const QByteArray message = "<consStatServ " + QByteArray(kNfeNsDecl) + " versao=\"4.00\">"
                               + xml::tag("tpAmb", QString::number(int(s.environment))) + xml::tag("cUF", QString::number(cUF))
                               + xml::tag("xServ", QStringLiteral("STATUS")) + "</consStatServ>";
    checkRequest(message, QStringLiteral("consStatServ_v4.00.xsd"));

    ActivityScope activity(s, Activity::ServiceStatus);
    StatusResult r;
    Answer a;
    // One stamp names both files, so a request and its answer can be paired in the folder.
    const QString st = stamp();
    // On failure the result already carries the reason, the outcome and the files saved so far, so
    // it is returned as it is.
    if (!exchange(s, Service::StatusServico, ep, message, st + QStringLiteral("-ped-sta.xml"), st + QStringLiteral("-sta.xml"),
                  "retConsStatServ", QStringLiteral("retConsStatServ_v4.00.xsd"), r, a))
        return r;
    readHeader(a.ret, r);
    r.tMed = xml::childInt(a.ret, "tMed");
    r.dhRetorno = xml::childText(a.ret, "dhRetorno");
    r.xObs = xml::childText(a.ret, "xObs");
    return r;
}

// ---- protocol query ------------------------------------------------------------------------

QueryResult SefazClient::query(const QString& keyText)
{
    const Settings& s = m_settings;
    const QString key = keyText.trimmed();
    checkKey(key);
    // The key routes its own query, whatever state and model the settings name: characters 1-2 are
    // the state, 21-22 the model and 35 the emission type. A key that begins with 35 and has 65 at
    // position 21 goes to the NFC-e address of state 35.
    const QString uf = m_table.ufOf(key.left(2).toInt());
    const Endpoint ep =
        m_table.endpoint(uf, key.mid(20, 2).toInt(), s.environment, Service::ConsultaProtocolo, key.mid(34, 1).toInt());
    const QByteArray message = "<consSitNFe " + QByteArray(kNfeNsDecl) + " versao=\"4.00\">"
                               + xml::tag("tpAmb", QString::number(int(s.environment)))
                               + xml::tag("xServ", QStringLiteral("CONSULTAR")) + xml::tag("chNFe", key) + "</consSitNFe>";
    checkRequest(message, QStringLiteral("consSitNFe_v4.00.xsd"));

    ActivityScope activity(s, Activity::Querying);
    QueryResult r;
    r.key = key;
    Answer a;
    // The names depend on the key alone, so a later query with a different answer is saved as
    // "-sit-2.xml" beside the first.
    if (!exchange(s, Service::ConsultaProtocolo, ep, message, key + QStringLiteral("-ped-sit.xml"),
                  key + QStringLiteral("-sit.xml"), "retConsSitNFe", QStringLiteral("retConsSitNFe_v4.00.xsd"), r, a))
        return r;
    readHeader(a.ret, r);
    // The protocol stays null when the answer brings none; callers test for that before they trust
    // the status in it.
    if (xmlNode* prot = xml::child(a.ret, "protNFe")) r.protocol = readProtocol(prot);
    for (xmlNode* proc : xml::children(a.ret, "procEventoNFe")) {
        RegisteredEvent e;
        // Both halves of a registered event have an infEvento: type and sequence are read from the
        // one that was sent, status, protocol and date from the one that registered it.
        xmlNode* inf = xml::child(xml::child(proc, "evento"), "infEvento");
        xmlNode* ret = xml::child(xml::child(proc, "retEvento"), "infEvento");
        e.tpEvento = xml::childText(inf, "tpEvento");
        e.nSeqEvento = xml::childInt(inf, "nSeqEvento");
        e.cStat = xml::childInt(ret, "cStat");
        e.xMotivo = xml::childText(ret, "xMotivo");
        e.nProt = xml::childText(ret, "nProt");
        e.dhRegEvento = xml::childText(ret, "dhRegEvento");
        // Kept whole so that an event found by a query can be saved as a procEventoNFe, as
        // cancelDocument does.
        e.xml = xml::serialise(proc);
        r.events.append(e);
    }
    return r;
}

// ---- authorisation -------------------------------------------------------------------------

// The steps of an authorisation, each on the result it fills.
struct SefazClient::Submission {
    // The bytes exactly as received: the batch and the nfeProc are both built from them and not
    // from the parsed tree.
    QByteArray signedNFe;
    QString key;
    QString digest; // the signature's DigestValue, to tell our document's protocol
    QString uf;
    int model = 0;
    int tpEmis = 1;
    Endpoint endpoint; // NFeAutorizacao4 for the key's state, model and emission type
    QByteArray message; // enviNFe
};

AuthorisationResult SefazClient::authorise(const QByteArray& signedNFe, const QString& idLote)
{
    AuthorisationResult r;
    const Submission sub = prepareAuthorisation(signedNFe, idLote, r);
    Protocol protocol = sendBatch(sub, r);
    // Status 103 means the batch was queued, so its protocol has to be fetched with the receipt
    // number; without a number there is nothing to ask for.
    if (r.answered() && r.batchStat == 103 && !r.nRec.isEmpty()) protocol = pollReceipt(sub, r);
    // Runs in each case, since it is the step that fills cStat and xMotivo. keepNfeProc must come
    // after it, because the protocol it stores may come from the query made here.
    settleAuthorisation(sub, protocol, r);
    keepNfeProc(sub, r);
    return r;
}

// Checks the document (an NF-e, signed, of the configured environment), builds the batch
// message and checks it against its schema, and saves the signed document before anything
// leaves. Raises on any of our own faults; nothing is sent then.
SefazClient::Submission SefazClient::prepareAuthorisation(const QByteArray& signedNFe, const QString& idLoteGiven,
                                                          AuthorisationResult& r)
{
    const Settings& s = m_settings;
    QString parseError;
    // The tree serves to inspect the document and is dropped at the end of this method.
    xml::Doc doc = xml::parseUntrusted(signedNFe, &parseError);
    if (!doc) throw ArgumentError(QStringLiteral("Documento a enviar inválido: %1.").arg(parseError));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The name alone is not enough: an NFe element outside the fiscal namespace is another kind of
    // document.
    if (!xml::is(root, "NFe") || !root->ns || xmlStrcmp(root->ns->href, BAD_CAST xml::kNfeNs) != 0)
        throw ArgumentError(QStringLiteral("O documento a enviar não é uma NF-e (elemento raiz %1).")
                                .arg(QString::fromUtf8(reinterpret_cast<const char*>(root->name))));
    xmlNode* inf = xml::child(root, "infNFe");
    Submission sub;
    sub.signedNFe = signedNFe;
    // The Id is "NFe" followed by the 44 characters of the key, so the first three are skipped.
    sub.key = xml::attribute(inf, "Id").mid(3);
    checkKey(sub.key);
    const int tpAmb = xml::childInt(xml::child(inf, "ide"), "tpAmb");
    // Keeps a test document from going to production and the other way round.
    if (tpAmb != int(s.environment))
        throw ArgumentError(QStringLiteral("O documento é do ambiente %1 e o envio está configurado para o ambiente %2.")
                                .arg(tpAmb)
                                .arg(int(s.environment)));
    xmlNode* signature = xml::child(root, "Signature");
    if (!signature) throw ArgumentError(QStringLiteral("O documento %1 não está assinado.").arg(sub.key));
    // Compared later with the digest in the authority's protocol, to tell whether that protocol
    // belongs to these very bytes or to another version under the same key.
    sub.digest = xml::text(xml::find(signature, "DigestValue")).trimmed();
    sub.uf = m_table.ufOf(sub.key.left(2).toInt());
    sub.model = sub.key.mid(20, 2).toInt();
    sub.tpEmis = sub.key.mid(34, 1).toInt();
    sub.endpoint = m_table.endpoint(sub.uf, sub.model, s.environment, Service::Autorizacao, sub.tpEmis);

    // A batch number not given by the caller is made from the clock, 14 digits such as
    // 20240131093000. It also names the batch files.
    const QString idLote =
        idLoteGiven.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) : idLoteGiven;
    // indSinc 1 asks for the protocol in the same answer; the authority may still queue the batch,
    // which is why pollReceipt exists.
    sub.message = "<enviNFe " + QByteArray(kNfeNsDecl) + " versao=\"4.00\">" + xml::tag("idLote", idLote)
                  + xml::tag("indSinc", QStringLiteral("1")) + xml::withoutDeclaration(signedNFe) + "</enviNFe>";
    // Checked before the document is saved, so one that breaks the schema leaves no file behind.
    checkRequest(sub.message, QStringLiteral("enviNFe_v4.00.xsd"));
    r.key = sub.key;
    r.idLote = idLote;
    // savedSignedDocument searches for this "-nfe" name when an answer was lost, so the two must
    // change together.
    r.signedFile = saveDocument(s.saveDir, sub.key + QStringLiteral("-nfe.xml"), signedNFe);
    return sub;
}

// NFeAutorizacao4: the batch answer, and our document's protocol when it came with it.
Protocol SefazClient::sendBatch(const Submission& sub, AuthorisationResult& r)
{
    const Settings& s = m_settings;
    ActivityScope activity(s, Activity::Sending);
    Answer a;
    if (!exchange(s, Service::Autorizacao, sub.endpoint, sub.message, r.idLote + QStringLiteral("-env-lot.xml"),
                  r.idLote + QStringLiteral("-rec.xml"), "retEnviNFe", QStringLiteral("retEnviNFe_v4.00.xsd"), r, a))
        return {};
    // The answer is in by now: the caller sees the change from sending to receiving before the
    // fields are read.
    if (s.onActivity) s.onActivity(Activity::Receiving);
    r.batchStat = xml::childInt(a.ret, "cStat");
    r.batchMotivo = xml::childText(a.ret, "xMotivo");
    r.nRec = xml::childText(xml::child(a.ret, "infRec"), "nRec");
    Protocol protocol = protocolFor(a.ret, sub.key);
    // The answer has a protocol, but for another key, so it says nothing about this document.
    // Marking the outcome unknown makes settleAuthorisation ask the authority for the key.
    if (protocol.isNull() && xml::child(a.ret, "protNFe")) {
        r.outcome = Outcome::Unknown;
        r.error = QStringLiteral("A resposta trouxe o protocolo de outro documento; consulte a NF-e %1.").arg(sub.key);
    }
    return protocol;
}

// A batch received for processing (103): NFeRetAutorizacao4 as the settings say, until the
// batch is processed; still in processing after the last ask leaves the outcome unknown.
Protocol SefazClient::pollReceipt(const Submission& sub, AuthorisationResult& r)
{
    const Settings& s = m_settings;
    ActivityScope activity(s, Activity::ReceiptQuery);
    const Endpoint rep = m_table.endpoint(sub.uf, sub.model, s.environment, Service::RetAutorizacao, sub.tpEmis);
    const QByteArray ask = "<consReciNFe " + QByteArray(kNfeNsDecl) + " versao=\"4.00\">"
                           + xml::tag("tpAmb", QString::number(int(s.environment))) + xml::tag("nRec", r.nRec) + "</consReciNFe>";
    checkRequest(ask, QStringLiteral("consReciNFe_v4.00.xsd"));
    // Waits before the first ask as well, to give the batch time to be processed. With a wait of
    // 2000, an interval of 1000 and 3 attempts the pauses add up to 2000 + 2 x 1000 = 4000 ms. A
    // negative setting counts as 0, since it would become a huge number as unsigned.
    QThread::msleep(ulong(std::max(0, s.receiptWaitMs)));
    for (int attempt = 1; attempt <= s.receiptAttempts; ++attempt) {
        if (attempt > 1) QThread::msleep(ulong(std::max(0, s.receiptIntervalMs)));
        // Each ask has its own record, so a failed one uses up an attempt without overwriting the
        // outcome and files already in r.
        ServiceCall call;
        Answer a;
        if (!exchange(s, Service::RetAutorizacao, rep, ask, r.nRec + QStringLiteral("-ped-rec.xml"),
                      r.nRec + QStringLiteral("-pro-rec.xml"), "retConsReciNFe", QStringLiteral("retConsReciNFe_v4.00.xsd"), call,
                      a))
            continue;
        r.schemaErrors += call.schemaErrors;
        const int cStat = xml::childInt(a.ret, "cStat");
        // 105 says the batch is still being processed; any other status ends the polling.
        if (cStat == 105) continue;
        r.batchStat = cStat;
        r.batchMotivo = xml::childText(a.ret, "xMotivo");
        // From here on the result points to the answer that decided it, not to the one that gave
        // the receipt.
        r.answerFile = call.answerFile;
        // When the processed batch has no protocol for this key, the batch status just stored
        // becomes the document's status in settleAuthorisation.
        return protocolFor(a.ret, sub.key);
    }
    // Not a refusal: the batch may still be authorised, so settleAuthorisation goes on to query
    // the key.
    r.outcome = Outcome::Unknown;
    r.error = QStringLiteral("O lote %1 continua em processamento após %2 consultas; consulte a NF-e pela chave "
                             "antes de repetir o envio.")
                  .arg(r.nRec)
                  .arg(s.receiptAttempts);
    return {};
}

// The document's result: its protocol, else the batch's; a duplicate (204) or an outcome left
// unknown is settled by asking the authority for the key.
void SefazClient::settleAuthorisation(const Submission& sub, const Protocol& protocol, AuthorisationResult& r)
{
    // A request that was not sent enters neither branch and keeps its error, since the authority
    // cannot know the document.
    if (r.answered()) {
        r.protocol = protocol;
        // The protocol speaks for the document and the batch for the delivery, so the batch status
        // is used only when there is no protocol.
        r.cStat = protocol.isNull() ? r.batchStat : protocol.cStat;
        r.xMotivo = protocol.isNull() ? r.batchMotivo : protocol.xMotivo;
        if (r.cStat == 204) {
            // The key is already at the authority: take its protocol from there.
            r.duplicate = true;
            r.lookup = query(sub.key);
            // If the query fails or brings no protocol, the 204 and its reason stay as the result.
            if (r.lookup.answered() && !r.lookup.protocol.isNull()) {
                r.protocol = r.lookup.protocol;
                // The status is the query's and can differ from the protocol's: a document
                // cancelled since then is reported as cancelled while its protocol still says
                // authorised.
                r.cStat = r.lookup.cStat;
                r.xMotivo = r.lookup.xMotivo;
            }
        }
    } else if (r.outcome == Outcome::Unknown) {
        // No usable answer after the request left: the authority may have the document.
        r.lookup = query(sub.key);
        // Only a final status turns unknown into answered. Anything else leaves the outcome
        // unknown, so the caller is not led to repeat a request that may have been accepted.
        if (r.lookup.answered() && !r.lookup.protocol.isNull()
            && (isAuthorisedStatus(r.lookup.protocol.cStat) || isDeniedStatus(r.lookup.protocol.cStat))) {
            r.outcome = Outcome::Answered;
            // The error described the lost answer, which the query has now replaced.
            r.error.clear();
            r.protocol = r.lookup.protocol;
            r.cStat = r.lookup.cStat;
            r.xMotivo = r.lookup.xMotivo;
        }
    }
}

// A document with a protocol of its own (authorised or denied, our digest) is kept as nfeProc.
void SefazClient::keepNfeProc(const Submission& sub, AuthorisationResult& r)
{
    // A protocol without a digest is accepted as ours. One with a different digest protects
    // another version of the document, for instance one rebuilt with a new time under the same
    // key.
    r.digestMatches = !r.protocol.isNull() && (r.protocol.digVal.isEmpty() || r.protocol.digVal == sub.digest);
    // Joining a protocol to bytes it does not protect would produce an invalid document, so
    // nothing is assembled unless the digest agrees and the status is final.
    if (!r.answered() || !r.digestMatches || !(isAuthorisedStatus(r.protocol.cStat) || isDeniedStatus(r.protocol.cStat))) return;
    r.nfeProc = assembleNfeProc(sub.signedNFe, r.protocol.xml);
    try {
        r.nfeProcFile = saveDocument(m_settings.saveDir, sub.key + QStringLiteral("-procNFe.xml"), r.nfeProc);
    } catch (const Exception& e) {
        // The document stays authorised even if its file cannot be written: nfeProc still holds
        // the bytes, and the error says why there is no file.
        r.error = e.message();
    }
}

// ---- events -------------------------------------------------------------------------------

EventResult SefazClient::sendEvent(EventRequest e)
{
    const Settings& s = m_settings;
    e.key = e.key.trimmed();
    checkKey(e.key);
    const QByteArray author = documentTag(e.authorDocument, "Documento do autor do evento");
    QByteArray detail;
    Activity kind = Activity::Event;
    if (e.tpEvento == 110111) {
        // An authorisation protocol has 15 digits; a wrong one is caught here with a message that
        // names it, before anything is signed.
        if (e.nProt.size() != 15 || !digitsOnly(e.nProt))
            throw ArgumentError(QStringLiteral("Protocolo de autorização inválido para o cancelamento: \"%1\".").arg(e.nProt));
        detail = xml::tag("descEvento", QStringLiteral("Cancelamento")) + xml::tag("nProt", e.nProt)
                 + xml::tag("xJust", freeText(e.justification, 15, 255, "A justificativa do cancelamento"));
        kind = Activity::Cancelling;
        // A cancellation does not number itself by the folder, so a missing sequence becomes 1.
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
    } else if (e.tpEvento == 110110) {
        detail = xml::tag("descEvento", QStringLiteral("Carta de Correcao"))
                 + xml::tag("xCorrecao", freeText(e.correction, 15, 1000, "O texto da carta de correção"))
                 + xml::tag("xCondUso", QString::fromLatin1(kCondUso));
        kind = Activity::CorrectionLetter;
    } else if (e.tpEvento == 210210) {
        // The addressee's acknowledgement ("Ciência da Operação"), registered at the Ambiente
        // Nacional (cOrgao 91, the table's "AN" addresses).
        detail = xml::tag("descEvento", QStringLiteral("Ciencia da Operacao"));
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
        if (e.cOrgao == 0) e.cOrgao = 91;
    } else {
        throw ArgumentError(QStringLiteral("Tipo de evento não suportado: %1.").arg(e.tpEvento));
    }
    // Only a correction letter can still have 0 here, as the other two types have already been
    // given 1.
    const bool autoSequence = e.nSeqEvento == 0;
    if (autoSequence) {
        // The next sequence after the events of this key and type registered before.
        int highest = 0;
        // Reads the two digits after the type and the key: a name ending in
        // "03-procEventoNFe-2.xml" counts as sequence 3, whatever suffix was added on saving.
        const QRegularExpression re(QStringLiteral("^%1%2(\\d\\d)-procEventoNFe").arg(e.tpEvento).arg(e.key));
        for (const QString& f : QDir(s.saveDir).entryList({QStringLiteral("*-procEventoNFe*.xml")}, QDir::Files)) {
            const auto m = re.match(f);
            if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
        }
        // With nothing saved this gives 1; with 01 and 03 saved it gives 4, since gaps are not
        // filled.
        e.nSeqEvento = highest + 1;
    }
    // Unless told otherwise, the event goes to the state in the first two digits of the key.
    const int cOrgao = e.cOrgao ? e.cOrgao : e.key.left(2).toInt();
    // Fixed before the loop, so a retry with the next sequence keeps the same event time.
    const QDateTime when = e.when.isValid() ? e.when : QDateTime::currentDateTime();
    const QString uf = cOrgao == 91 ? QStringLiteral("AN") : m_table.ufOf(e.key.left(2).toInt());
    const Endpoint ep =
        m_table.endpoint(uf, e.key.mid(20, 2).toInt(), s.environment, Service::RecepcaoEvento, e.key.mid(34, 1).toInt());
    // Each event type has its own batch schema, so a new type needs an entry here as well as a
    // branch above.
    const QString schema = e.tpEvento == 110111   ? QStringLiteral("envEventoCancNFe_v1.00.xsd")
                           : e.tpEvento == 210210 ? QStringLiteral("envConfRecebto_v1.00.xsd")
                                                  : QStringLiteral("envCCe_v1.00.xsd");

    ActivityScope activity(s, kind);
    EventResult r;
    // Repeats only while a correction letter with an automatic sequence is refused as a duplicate,
    // up to 20 sequences; the other paths return.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The sequence takes two digits in the Id and in the file names, so 99 is the last
        // possible. Tested in each round because a retry raises it.
        if (e.nSeqEvento < 1 || e.nSeqEvento > 99)
            throw ArgumentError(QStringLiteral("Sequência de evento inválida: %1.").arg(e.nSeqEvento));
        // Starts each attempt afresh, so nothing of a refused sequence remains in the result of
        // the next.
        r = EventResult{};
        r.key = e.key;
        r.tpEvento = e.tpEvento;
        r.nSeqEvento = e.nSeqEvento;
        // Made of "ID", 6 digits of type, 44 of key and 2 of sequence, 54 characters in all. The
        // signature refers to the element by this value.
        r.id = QStringLiteral("ID%1%2%3").arg(e.tpEvento).arg(e.key).arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
        const QByteArray evento = "<evento " + QByteArray(kNfeNsDecl) + " versao=\"1.00\"><infEvento Id=\"" + r.id.toUtf8()
                                  + "\">" + xml::tag("cOrgao", QString::number(cOrgao))
                                  + xml::tag("tpAmb", QString::number(int(s.environment))) + author + xml::tag("chNFe", e.key)
                                  + xml::tag("dhEvento", formatDateTime(when)) + xml::tag("tpEvento", QString::number(e.tpEvento))
                                  + xml::tag("nSeqEvento", QString::number(e.nSeqEvento))
                                  + xml::tag("verEvento", QStringLiteral("1.00")) + "<detEvento versao=\"1.00\">" + detail
                                  + "</detEvento></infEvento></evento>";
        // Signed inside the loop because the sequence is part of the signed content: a new number
        // needs a new signature.
        const QByteArray signedEvento = sign(evento, r.id);
        const QByteArray message = "<envEvento " + QByteArray(kNfeNsDecl) + " versao=\"1.00\">"
                                   + xml::tag("idLote", QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
                                   + xml::withoutDeclaration(signedEvento) + "</envEvento>";
        checkRequest(message, schema);

        // Without the "ID" this is the type, key and sequence that savedCancellation and the
        // sequence search above look for in file names.
        const QString stem = r.id.mid(2);
        Answer a;
        if (!exchange(s, Service::RecepcaoEvento, ep, message, stem + QStringLiteral("-ped-eve.xml"),
                      stem + QStringLiteral("-eve.xml"), "retEnvEvento", QStringLiteral("retEnvEvento_v1.00.xsd"), r, a))
            return r;
        r.batchStat = xml::childInt(a.ret, "cStat");
        r.batchMotivo = xml::childText(a.ret, "xMotivo");
        xmlNode* retEvento = nullptr;
        for (xmlNode* ret : xml::children(a.ret, "retEvento")) {
            xmlNode* inf = xml::child(ret, "infEvento");
            // The first retEvento is held as a fallback and gives way to one that names our key,
            // so a refusal that does not repeat the key is still read.
            if (xml::childText(inf, "chNFe") == e.key || !retEvento) retEvento = ret;
        }
        // With no retEvento the batch itself was refused, and its status is the only explanation
        // there is.
        if (!retEvento) {
            r.cStat = r.batchStat;
            r.xMotivo = r.batchMotivo;
            return r;
        }
        xmlNode* inf = xml::child(retEvento, "infEvento");
        r.cStat = xml::childInt(inf, "cStat");
        r.xMotivo = xml::childText(inf, "xMotivo");
        r.xEvento = xml::childText(inf, "xEvento");
        r.nProt = xml::childText(inf, "nProt");
        r.dhRegEvento = xml::childText(inf, "dhRegEvento");
        // Happens when the letter was registered from another machine or its file is not in this
        // folder. A sequence chosen by the caller is not changed; its 573 is returned.
        if (r.cStat == 573 && autoSequence && e.tpEvento == 110110) {
            ++e.nSeqEvento; // that sequence exists at the authority: take the next one
            continue;
        }
        if (r.registered()) {
            // Built from the signed bytes that were sent, so the signature inside stays valid.
            r.procEvento = assembleProcEvento(signedEvento, xml::serialise(retEvento));
            try {
                r.procFile = saveDocument(s.saveDir, stem + QStringLiteral("-procEventoNFe.xml"), r.procEvento);
            } catch (const Exception& ex) {
                // The event is registered even when its file cannot be saved; the bytes remain in
                // procEvento.
                r.error = ex.message();
            }
        }
        return r;
    }
    // Reached when 20 sequences in a row were taken; the result is that of the last refusal.
    return r;
}

// ---- voiding ------------------------------------------------------------------------------

VoidingResult SefazClient::voidNumbers(const VoidingRequest& v)
{
    const Settings& s = m_settings;
    const int cUF = m_table.ufCode(s.uf);
    if (cUF == 0) throw ArgumentError(QStringLiteral("UF desconhecida: \"%1\".").arg(s.uf));
    const QString cnpj = v.cnpj.trimmed().toUpper();
    if (cnpj.size() != 14) throw ArgumentError(QStringLiteral("CNPJ inválido para a inutilização: \"%1\".").arg(v.cnpj));
    const int model = v.model ? v.model : s.model;
    // Two digits are used in the Id and in ano: 2024 and 24 both give 24.
    const int year = v.year % 100;
    if (model != 55 && model != 65) throw ArgumentError(QStringLiteral("Modelo inválido: %1.").arg(model));
    if (v.series < 0 || v.series > 999) throw ArgumentError(QStringLiteral("Série inválida: %1.").arg(v.series));
    // First and last may be equal, which voids a single number; nine digits is the most the Id has
    // room for.
    if (v.first < 1 || v.last < v.first || v.last > 999999999)
        throw ArgumentError(QStringLiteral("Faixa de numeração inválida: %1 a %2.").arg(v.first).arg(v.last));
    const QString xJust = freeText(v.justification, 15, 255, "A justificativa da inutilização");

    VoidingResult r;
    // The fields are padded so that each has its fixed place: state 35, year 24, the CNPJ, model
    // 55, series 1 and numbers 10 to 12 give "ID3524", the CNPJ, "55001000000010000000012". That
    // is 2 + 41 characters.
    r.id = QStringLiteral("ID%1%2%3%4%5%6%7")
               .arg(cUF, 2, 10, QLatin1Char('0'))
               .arg(year, 2, 10, QLatin1Char('0'))
               .arg(cnpj)
               .arg(model, 2, 10, QLatin1Char('0'))
               .arg(v.series, 3, 10, QLatin1Char('0'))
               .arg(v.first, 9, 10, QLatin1Char('0'))
               .arg(v.last, 9, 10, QLatin1Char('0'));
    // Series and numbers go unpadded in their elements, though padded in the Id above.
    const QByteArray inut = "<inutNFe " + QByteArray(kNfeNsDecl) + " versao=\"4.00\"><infInut Id=\"" + r.id.toUtf8() + "\">"
                            + xml::tag("tpAmb", QString::number(int(s.environment)))
                            + xml::tag("xServ", QStringLiteral("INUTILIZAR")) + xml::tag("cUF", QString::number(cUF))
                            + xml::tag("ano", QStringLiteral("%1").arg(year, 2, 10, QLatin1Char('0'))) + xml::tag("CNPJ", cnpj)
                            + xml::tag("mod", QString::number(model)) + xml::tag("serie", QString::number(v.series))
                            + xml::tag("nNFIni", QString::number(v.first)) + xml::tag("nNFFin", QString::number(v.last))
                            + xml::tag("xJust", xJust) + "</infInut></inutNFe>";
    const Endpoint ep = m_table.endpoint(s.uf, model, s.environment, Service::Inutilizacao);
    ActivityScope activity(s, Activity::Voiding);
    const QByteArray signedInut = sign(inut, r.id);
    // The signed element is itself the message: voiding has no batch around it, unlike events and
    // authorisation.
    const QByteArray message = xml::withoutDeclaration(signedInut);
    checkRequest(message, QStringLiteral("inutNFe_v4.00.xsd"));

    const QString stem = r.id.mid(2);
    Answer a;
    if (!exchange(s, Service::Inutilizacao, ep, message, stem + QStringLiteral("-ped-inu.xml"), stem + QStringLiteral("-inu.xml"),
                  "retInutNFe", QStringLiteral("retInutNFe_v4.00.xsd"), r, a))
        return r;
    xmlNode* inf = xml::child(a.ret, "infInut");
    r.cStat = xml::childInt(inf, "cStat");
    r.xMotivo = xml::childText(inf, "xMotivo");
    r.nProt = xml::childText(inf, "nProt");
    r.dhRecbto = xml::childText(inf, "dhRecbto");
    if (r.accepted()) {
        // The whole ret element goes beside the signed request, so the file proves both what was
        // asked and what was accepted.
        r.procInut = assembleProcInut(signedInut, xml::serialise(a.ret));
        try {
            r.procFile = saveDocument(s.saveDir, stem + QStringLiteral("-procInutNFe.xml"), r.procInut);
        } catch (const Exception& ex) {
            r.error = ex.message();
        }
    }
    return r;
}

// ---- distribution -------------------------------------------------------------------------

namespace {

// Common part of both kinds of distribution request: they differ in the query element and in the
// stem of the file names.
DistributionResult distribute(const Settings& s, const WebServiceTable& table, const QString& interested, int cUFAutor,
                              const QByteArray& query, const QString& stem)
{
    // Without a state for the author the configured one is used; 0 after that means the table does
    // not know it.
    const int authorUF = cUFAutor ? cUFAutor : table.ufCode(s.uf);
    if (authorUF == 0) throw ArgumentError(QStringLiteral("UF desconhecida: \"%1\".").arg(s.uf));
    const QByteArray message = "<distDFeInt " + QByteArray(kNfeNsDecl) + " versao=\"1.01\">"
                               + xml::tag("tpAmb", QString::number(int(s.environment)))
                               + xml::tag("cUFAutor", QString::number(authorUF))
                               + documentTag(interested, "Documento do interessado") + query + "</distDFeInt>";
    checkRequest(message, QStringLiteral("distDFeInt_v1.01.xsd"));
    const Endpoint ep = table.endpoint(s.uf, s.model, s.environment, Service::DistribuicaoDFe);

    ActivityScope activity(s, Activity::Distribution);
    DistributionResult r;
    Answer a;
    if (!exchange(s, Service::DistribuicaoDFe, ep, message, stem + QStringLiteral("-con-dist-dfe.xml"),
                  stem + QStringLiteral("-dist-dfe.xml"), "retDistDFeInt", QStringLiteral("retDistDFeInt_v1.01.xsd"), r, a))
        return r;
    r.tpAmb = xml::childInt(a.ret, "tpAmb");
    r.cStat = xml::childInt(a.ret, "cStat");
    r.xMotivo = xml::childText(a.ret, "xMotivo");
    r.dhResp = xml::childText(a.ret, "dhResp");
    // The authority's position markers: the next request continues from ultNSU, and more documents
    // are waiting while it is below maxNSU.
    r.ultNSU = xml::childText(a.ret, "ultNSU");
    r.maxNSU = xml::childText(a.ret, "maxNSU");
    for (xmlNode* zip : xml::children(xml::child(a.ret, "loteDistDFeInt"), "docZip")) {
        DistributedDocument d;
        d.nsu = xml::attribute(zip, "NSU");
        d.schema = xml::attribute(zip, "schema");
        QString error;
        // A document that cannot be unpacked is listed with its error and the loop goes on, so one
        // bad item does not hide the rest. There are no bytes to save in that case.
        if (!xml::unzipBase64(xml::text(zip).toLatin1(), &d.xml, &error)) {
            d.error = QStringLiteral("Documento NSU %1 não pôde ser descompactado: %2.").arg(d.nsu, error);
            r.documents.append(d);
            continue;
        }
        xml::Doc inner = xml::parseUntrusted(d.xml, &error);
        xmlNode* root = inner ? xmlDocGetRootElement(inner.get()) : nullptr;
        if (!root) {
            // Bytes that are not readable XML are reported but still saved below under the name
            // "doc".
            d.error = QStringLiteral("Documento NSU %1 inválido: %2.").arg(d.nsu, error);
        } else {
            // The root's name decides where the key is found: directly in a summary, inside the
            // protocol of a full document, or in the event.
            d.kind = QString::fromUtf8(reinterpret_cast<const char*>(root->name));
            if (d.kind == QLatin1String("resNFe") || d.kind == QLatin1String("resEvento")) {
                d.key = xml::childText(root, "chNFe");
            } else if (d.kind == QLatin1String("nfeProc")) {
                d.key = xml::childText(xml::child(xml::child(root, "protNFe"), "infProt"), "chNFe");
                // Without a key in the protocol it is taken from the document's own Id, less the
                // "NFe" in front.
                if (d.key.isEmpty()) d.key = xml::attribute(xml::child(xml::child(root, "NFe"), "infNFe"), "Id").mid(3);
            } else if (d.kind == QLatin1String("procEventoNFe")) {
                xmlNode* inf = xml::child(xml::child(root, "evento"), "infEvento");
                d.key = xml::childText(inf, "chNFe");
                d.eventId = xml::attribute(inf, "Id");
            }
            // An event summary has no Id, so one is built from type, key and sequence as sendEvent
            // does. The summary and the full event then have the same eventId.
            if (d.kind == QLatin1String("resEvento"))
                d.eventId = QStringLiteral("ID%1%2%3")
                                .arg(xml::childText(root, "tpEvento"), d.key)
                                .arg(xml::childInt(root, "nSeqEvento"), 2, 10, QLatin1Char('0'));
            // A document off its official schema is not used (it is still saved below).
            const QString schema = SchemaValidator::schemaFileFor(d.kind, xml::attribute(root, "versao"));
            // A kind without a known schema is passed on unchecked.
            if (!schema.isEmpty()) {
                QStringList alerts;
                try {
                    alerts = xml::validate(inner.get(), nullptr, schema);
                } catch (const FiscalError& e) {
                    // A schema that cannot be used counts against the document, unlike in exchange
                    // where it is just noted: a document that was not verified must not pass as
                    // valid.
                    alerts = QStringList{e.message()};
                }
                if (!alerts.isEmpty())
                    d.error = QStringLiteral("Documento NSU %1 (%2) fora do schema oficial %3: %4")
                                  .arg(d.nsu, d.kind, schema, alerts.first());
            }
        }
        // The name is made of the answer's NSU and the document's root: each only when it is
        // what it must be (an NSU is digits, a root a word).
        const bool nsuOk = !d.nsu.isEmpty() && d.nsu.size() <= 15 && digitsOnly(d.nsu);
        bool kindOk = !d.kind.isEmpty() && d.kind.size() <= 40;
        for (const QChar c : d.kind) kindOk = kindOk && c.unicode() < 128 && c.isLetterOrNumber();
        // NSU 000000000000123 with root resNFe gives "000000000000123-resNFe.xml". A malformed NSU
        // is replaced by the request's stem and an odd root by "doc", so the document is saved in
        // any case.
        const QString name =
            (nsuOk ? d.nsu : stem) + QLatin1Char('-') + (kindOk ? d.kind : QStringLiteral("doc")) + QStringLiteral(".xml");
        try {
            d.file = saveDocument(s.saveDir, name, d.xml);
        } catch (const Exception& ex) {
            // Replaces an earlier error of the document, if there was one; its bytes are still in
            // xml.
            d.error = ex.message();
        }
        r.documents.append(d);
    }
    return r;
}

} // namespace

DistributionResult SefazClient::distributionByNsu(const QString& interested, const QString& lastNsu, int cUFAutor)
{
    QString nsu = lastNsu.trimmed();
    // No last NSU means starting from the beginning of what the authority still holds.
    if (nsu.isEmpty()) nsu = QStringLiteral("0");
    if (!digitsOnly(nsu) || nsu.size() > 15) throw ArgumentError(QStringLiteral("NSU inválido: \"%1\".").arg(lastNsu));
    // Padded to the fixed 15 digits of the message: "123" is sent as 000000000000123.
    nsu = nsu.rightJustified(15, QLatin1Char('0'));
    // The stem joins time and NSU, because asking again from the same NSU is normal and each
    // request should be told apart in the folder.
    return distribute(m_settings, m_table, interested, cUFAutor, "<distNSU>" + xml::tag("ultNSU", nsu) + "</distNSU>",
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') + nsu);
}

DistributionResult SefazClient::distributionByKey(const QString& interested, const QString& keyText, int cUFAutor)
{
    const QString key = keyText.trimmed();
    checkKey(key);
    // Asks for one document by its key, which also names the files; the position in the NSU
    // sequence plays no part.
    return distribute(m_settings, m_table, interested, cUFAutor, "<consChNFe>" + xml::tag("chNFe", key) + "</consChNFe>", key);
}

} // namespace zorv::fiscal::ws
