/*
 * Takes a sale through the life of its NFC-e: signing and sending, offline contingency and its
 * later delivery, queries, cancellation, voiding of numbers and printing. NFCeEnviar clears the
 * result members, lets emitir check, number, sign and send the sale, then prints the XML left in
 * m_impresso. A sale that gets its document ends in GravarRetornoNFCe, which writes the row from
 * Numero, Chave, Arquivo, Codigo, Motivo and m_protocolo, so these must be set before it runs.
 * Signed files on disk are part of the state: a contingency sale is sent later from its file, and
 * a document the authority already holds is taken only when its signed copy is found.
 */
#include "pos/TNFCeService.h"

#include "domain/TConsultas.h"
#include "domain/TDadosEmpresa.h"
#include "domain/TServicos.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlDoc.h"
#include "platform/fiscal/ws/Cancellation.h"
#include "platform/fiscal/ws/SavedDocuments.h"
#include "platform/net/InternetProbe.h"
#include "platform/report/PagedDocument.h"
#include "pos/TModuloPDV.h"
#include "pos/TNFCeVenda.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

using namespace zorv;
using namespace zorv::fiscal;
using zorv::fiscal::ws::AuthorisationResult;
using zorv::fiscal::ws::EventResult;
using zorv::fiscal::ws::Protocol;
using zorv::fiscal::ws::QueryResult;
using zorv::fiscal::ws::VoidingResult;

namespace {

// Bounds the sending loop in emitir, where only a 539 for a document that is not ours leads to
// another round. Three tries therefore draw at most two further numbers.
constexpr int kTentativas = 3;
// The probe of the authority's own address: its name and a connection, as the internet probe's
// one second, with room for a slow name server.
constexpr int kSondaAutoridadeMs = 1500;

QString texto(const std::exception& e)
{
    return messageOf(e);
}

// The authority's codes after which the document exists with a protocol of its own: the
// number is spent and the sale concluded.
bool comProtocolo(int cStat)
{
    return ws::isAuthorisedStatus(cStat) || ws::isDeniedStatus(cStat);
}

// The same document under the other emission type (normal <-> offline contingency): same
// issuer, number and code.
QString chaveGemea(const QString& chave)
{
    // The key is rebuilt from its parts and not patched in place, because its check digit also
    // covers the emission type. Type 9 becomes 1 and every other type becomes 9. A key that does
    // not parse gives an empty text, which nossaSobOutraChave skips.
    try {
        AccessKeyParts p = AccessKey::parse(chave);
        p.emissionType = p.emissionType == 9 ? 1 : 9;
        return AccessKey::compose(p);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

TConfigNFCe TConfigNFCe::DoModulo(const TModuloPDV& aModulo, const TDadosTerminal& aTerminal, int aEmpresa)
{
    TConfigNFCe c;
    c.Empresa = aEmpresa;
    c.WebServices = aModulo.MotorNFCe.WebServices;
    c.NFCe = aModulo.MotorNFCe.NFCe;
    c.TipoDANFE = aTerminal.NFCE_DANFE.trimmed().toUpper();
    c.Impressora = aModulo.Impressora;
    c.DanfceEscPos = aModulo.DanfceEscPos;
    // This copy of the settings is for the receipt roll, so the A4 layout is turned off whatever
    // the module had set; the A4 page comes from DanfceRelatorio.
    c.DanfceEscPos.a4 = false;
    c.DanfceRelatorio = aModulo.DanfceRelatorio;
    c.PastaPDF = aModulo.MotorNFCe.PastaPDF;
    // Only an explicit NAO keeps the drawer closed. An empty or unknown setting opens it.
    c.AbrirGaveta = aTerminal.ABRIRGAVETA.trimmed().toUpper() != QLatin1String("NAO");
    c.Terminal = aTerminal.NOME;
    return c;
}

TNFCeService::TNFCeService(db::Connection& aConexao, TConfigNFCe aConfig) : m_conexao(aConexao), m_config(std::move(aConfig))
{
    // Works on a copy, so the handler installed below goes to the client while m_config keeps the
    // one it came with.
    ws::Settings s = m_config.WebServices;
    auto anterior = s.onActivity;
    // The handler already configured still runs, before the status text. The lambda holds this, so
    // the service must stay at the same place in memory for as long as its client lives.
    s.onActivity = [this, anterior](ws::Activity a) {
        if (anterior) anterior(a);
        switch (a) {
        case ws::Activity::ServiceStatus: status(QStringLiteral("Verificando status do serviço...")); break;
        case ws::Activity::Sending: status(QStringLiteral("Enviando dados da NFC-e...")); break;
        case ws::Activity::ReceiptQuery: status(QStringLiteral("Consultando recibo de lote...")); break;
        case ws::Activity::Querying: status(QStringLiteral("Consultando NFe...")); break;
        default: break;
        }
    };
    m_cliente = std::make_unique<ws::SefazClient>(std::move(s));
}

TNFCeService::~TNFCeService() = default;

QString TNFCeService::OrientacaoSemCertificado(const QString& aTerminal)
{
    // A blank terminal name drops the parentheses too: "CX01" reads "este terminal (CX01)", a
    // blank one just "este terminal".
    const QString terminal = aTerminal.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(aTerminal.trimmed());
    return QStringLiteral("Para emitir a NFC-e: Sistema > Configurações da Empresa, aba \"Certificado | Email\", "
                          "grupo \"Certificado Digital\": escolha o arquivo do certificado A1 (.pfx), informe a senha "
                          "e clique em \"Gravar e Sair\".\r\n\r\n"
                          "Enquanto isso, para vender com cupom não fiscal: Sistema > Configurações da Empresa, aba "
                          "\"Configurações NFC-e\", página \"Terminal\": selecione este terminal%1 e, na página "
                          "\"NFC-e\", marque \"Não Fiscal\" em \"Qual tipo de emissão?\" (opção do administrador); "
                          "clique em \"Gravar e Sair\" e abra a tela de venda de novo.")
        .arg(terminal);
}

void TNFCeService::status(const QString& t)
{
    if (OnStatusChange) OnStatusChange(t);
}

void TNFCeService::erro(const QString& t)
{
    if (OnNFCeError) OnNFCeError(t);
}

const Signer& TNFCeService::assinante()
{
    // The signer is built on first use and then kept, so a certificate changed afterwards needs a
    // new service object. When the certificate is missing or does not open, the exception leaves
    // m_assinante empty and the next call tries again. emitir relies on that exception to stop
    // before a number is drawn.
    if (!m_assinante) {
        const net::ClientCertificate& c = m_config.WebServices.certificate;
        if (c.isNull())
            throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Certificado digital não configurado."));
        m_assinante = std::make_unique<Signer>(ws::certificateOf(c));
    }
    return *m_assinante;
}

QString TNFCeService::salvar(const QString& aNome, const QByteArray& aXml) const
{
    // Raises instead of returning an empty path: the result becomes Arquivo and is stored in the
    // sale, and a contingency document without its file could not be sent later.
    if (m_config.WebServices.saveDir.isEmpty())
        throw InvalidOperation(QStringLiteral("A pasta dos documentos da NFC-e não foi informada."));
    return ws::saveDocument(m_config.WebServices.saveDir, aNome, aXml);
}

// The signed document of that key we saved (before sending it, or in contingency) whose
// digest is the protocol's; any of them when the protocol carries no digest.
QByteArray TNFCeService::documentoSalvo(const QString& aChave, const QString& aDigest) const
{
    return ws::savedSignedDocument(m_config.WebServices.saveDir, aChave, aDigest);
}

void TNFCeService::GravarRetornoNFCe(int aVenda, TSituacaoVenda aEstado)
{
    // The two flags decide most of the row. For a contingency sale the protocol columns become
    // NULL, NFE_TRANSMITIDO is OFFLINE and the stored code is 0, even though Codigo holds 999. For
    // a transmitted one the protocol is stored, NFE_TRANSMITIDO is SIM and the code is the
    // authority's own.
    const bool transmitido = aEstado == TSituacaoVenda::Transmitido;
    const bool contingencia = aEstado == TSituacaoVenda::Contingencia;
    const QString protocolo = transmitido ? m_protocolo : QString();
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N, NFE_ARQUIVO = :A, NFE_CHAVEACESSO = :K, "
                                     "NFE_RECIBO = :P, NFE_PROTOCOLOUSO = :P, NFE_SITUACAOSEFAZ = :M, NFE_SITUACAOCODIGO = :C, "
                                     "NFE_VALIDADO = 'SIM', NFE_TRANSMITIDO = :T, STATUS = :S WHERE CODIGO = :V"),
                      {{QStringLiteral("N"), Numero},
                       {QStringLiteral("A"), Arquivo},
                       {QStringLiteral("K"), Chave},
                       {QStringLiteral("P"), protocolo.isEmpty() ? db::Value() : db::Value(protocolo)},
                       {QStringLiteral("M"), Motivo.left(500)},
                       {QStringLiteral("C"), QString::number(contingencia ? 0 : Codigo)},
                       {QStringLiteral("T"), transmitido    ? QStringLiteral("SIM")
                                             : contingencia ? QStringLiteral("OFFLINE")
                                                            : QStringLiteral("NAO")},
                       {QStringLiteral("S"), TextoSituacao(aEstado)},
                       {QStringLiteral("V"), aVenda}});
}

bool TNFCeService::autorizada(int aVenda, const QByteArray& aNfeProc, const Protocol& aProt)
{
    // Common end of the direct answer and of an adopted document. A denied document comes through
    // here as well and is stored as Transmitido, with Codigo telling it from an authorised one.
    // The key is taken from the protocol, which may name another document than the one just
    // signed. Filling m_impresso is what makes NFCeEnviar print.
    Codigo = aProt.cStat;
    Motivo = aProt.xMotivo;
    Chave = aProt.chNFe;
    m_protocolo = aProt.nProt;
    m_impresso = aNfeProc;
    FContigencia = false;
    GravarRetornoNFCe(aVenda, TSituacaoVenda::Transmitido);
    return true;
}

// The authorised document of that key is one we saved: it becomes the sale's, with the
// protocol the authority holds.
bool TNFCeService::adotar(int aVenda, const QString& aChave, const Protocol& aProt)
{
    // A null result means no saved document could be matched with the protocol. The row is then
    // left as it was and false goes back, because the sale would otherwise point to a document
    // nobody can print or deliver.
    const ws::AdoptedDocument adotado = ws::adoptSavedDocument(m_config.WebServices.saveDir, aChave, aProt);
    if (adotado.isNull()) {
        erro(QStringLiteral("A NFC-e %1 está autorizada (protocolo %2), mas o documento assinado não foi encontrado em %3.")
                 .arg(aChave, aProt.nProt, m_config.WebServices.saveDir));
        return false;
    }
    // Both are set before autorizada, which writes them to the row. The number is read from the
    // key because the adopted document may not be the one the sale was last working with.
    Arquivo = adotado.file;
    Numero = AccessKey::parse(aChave).number;
    return autorizada(aVenda, adotado.nfeProc, aProt);
}

// An answer with its protocol (authorised or denied): the nfeProc saved, the result stored.
bool TNFCeService::autorizada(int aVenda, const AuthorisationResult& aResposta)
{
    // The file the client has already written is used when there is one; otherwise the XML is
    // saved here under Chave, so the caller must have set the key of the document it sent.
    Arquivo = aResposta.nfeProcFile.isEmpty() ? salvar(Chave + QStringLiteral("-procNFe.xml"), aResposta.nfeProc)
                                              : aResposta.nfeProcFile;
    return autorizada(aVenda, aResposta.nfeProc, aResposta.protocol);
}

// After a 539 (the number is at the authority under another key): the other key (named in the
// reason, or aChave's twin under the other emission type) when the authority holds it with a
// protocol and we saved the document it protects. aSemResposta gets the error of a query the
// authority did not answer: whose document that one is cannot be told.
std::optional<std::pair<QString, Protocol>> TNFCeService::nossaSobOutraChave(const QString& aChave, const QString& aMotivo,
                                                                             QString& aSemResposta)
{
    // The key quoted by the authority is tried first, since it names the document directly; the
    // twin is a guess that helps when the reason carries no key. Each candidate costs one query,
    // so a call makes at most two.
    for (const QString& outra : {ws::keyInReason(aMotivo), chaveGemea(aChave)}) {
        if (outra.isEmpty() || outra == aChave) continue;
        const QueryResult q = m_cliente->query(outra);
        TempoWebServiceMs += q.elapsedMs;
        if (!q.answered()) {
            // The first error is kept and the other key is still tried, because it may settle the
            // matter alone. Callers look at the result first and at aSemResposta only when nothing
            // was found.
            if (aSemResposta.isEmpty()) aSemResposta = q.error;
            continue;
        }
        // A protocol alone does not make the document ours. The saved file must carry the digest
        // the authority protects, or the sale would take over a document with other contents that
        // merely shares the number.
        if (!q.protocol.isNull() && comProtocolo(q.protocol.cStat) && !documentoSalvo(outra, q.protocol.digVal).isEmpty())
            return std::make_pair(outra, q.protocol);
    }
    return std::nullopt;
}

// The authority's authorisation service can be reached within the probe's short time (its name
// resolves and a connection opens; nothing is sent). Behind a router without an upstream or a
// captive portal the internet probe answers while the authority's name never resolves, and the
// sale would wait for the web service's own time-outs before going out in contingency.
bool TNFCeService::autoridadeAlcancavel() const
{
    QUrl url;
    try {
        const ws::Settings& s = m_cliente->settings();
        // The address depends on the state, the environment and model 65, the NFC-e. The probe
        // must use the same table and settings as the client, or it would test another host than
        // the one the sale is sent to.
        url = QUrl(m_cliente->table().endpoint(s.uf, 65, s.environment, ws::Service::Autorizacao).url);
    } catch (const std::exception&) {
        return true; // no address to probe: the send itself says what is wrong
    }
    if (url.host().isEmpty()) return true;
    // The port falls back to 443, the HTTPS one, when the address names none.
    return net::canConnect(url.host(), url.port(443), kSondaAutoridadeMs);
}

bool TNFCeService::NFCeEnviar(const TVendaFiscalInfo& aVendaInfo)
{
    // One service object can issue several sales, so everything the previous one left is cleared.
    // A leftover m_impresso would print the wrong receipt, and a leftover MensagemFinal would hide
    // the default message set further down.
    FContigencia = false;
    Codigo = 0;
    Motivo.clear();
    Numero = 0;
    Chave.clear();
    Arquivo.clear();
    ArquivoPDF.clear();
    ErroImpressao.clear();
    DanfceVisualizar.clear();
    MensagemFinal.clear();
    Desfecho = TDesfechoNFCe::NaoEmitida;
    FalhaLocal = false;
    m_protocolo.clear();
    m_impresso.clear();
    TempoWebServiceMs = 0;

    bool ok = false;
    try {
        // Exceptions from checking, signing, storing or sending end here and become a false return
        // with a message, so the caller has one way to learn of a failure.
        ok = emitir(aVendaInfo);
    } catch (const std::exception& e) {
        erro(QStringLiteral("Erro ao processar NFC-e: ") + texto(e));
        // What failed, in its own words: a full disk is not a network problem.
        FalhaLocal = true;
        MensagemFinal = QStringLiteral("A NFC-e não foi emitida: ") + texto(e);
        ok = false;
    }
    if (!ok) {
        // Some refusals in emitir report only through erro and leave this text empty; the general
        // message covers them.
        if (MensagemFinal.isEmpty()) MensagemFinal = QStringLiteral("Erro ao processar NFC-e.\rTente novamente.");
        return false;
    }
    // Contingency counts as success: the sale has a signed document and can be handed over. A
    // denied document arrives here as Emitida.
    Desfecho = FContigencia ? TDesfechoNFCe::Contingencia : TDesfechoNFCe::Emitida;
    status(QStringLiteral("Documento processado com sucesso!"));
    if (!m_impresso.isEmpty()) {
        status(FContigencia ? QStringLiteral("Imprimindo cupom em contingência...")
                            : QStringLiteral("NFCe autorizada! Imprimindo cupom..."));
        // Printing comes after the row is written and cannot undo it. A printer failure is
        // reported in ErroImpressao while the method still returns true, so the sale is not issued
        // a second time because of paper.
        ErroImpressao = ImprimirDANFCe(m_impresso, true);
        if (!ErroImpressao.isEmpty()) erro(QStringLiteral("Falha na impressão do DANFCe: ") + ErroImpressao);
    }
    return true;
}

// Returns true once the sale has a document, be it authorised, denied or in contingency. The steps
// run from cheap to irreversible: the checks of the data and the certificate first, then the
// number, the connection and the sending. Moving the number up would spend one on a sale that
// cannot be signed.
bool TNFCeService::emitir(const TVendaFiscalInfo& v)
{
    if (!v.TipoVendaFiscal) {
        erro(QStringLiteral("Venda não é fiscal"));
        MensagemFinal = QStringLiteral("Venda não é fiscal");
        return false;
    }
    if (v.NaturezaFiscal.trimmed().toUpper() != QLatin1String("NFCE")) {
        erro(QStringLiteral("Natureza fiscal não é NFC-e"));
        MensagemFinal = QStringLiteral("Natureza fiscal não é NFC-e");
        return false;
    }

    // What the document cannot carry stops the sale before a number is spent.
    status(QStringLiteral("Preparando dados fiscais..."));
    {
        TNFCeVenda venda(m_conexao, v.IDVenda);
        const QString problema = venda.Verificar();
        if (!problema.isEmpty()) {
            MensagemFinal = problema;
            Desfecho = TDesfechoNFCe::DadosInvalidos;
            return false;
        }
    }
    // Every document is signed, in contingency too: without a certificate that opens, no
    // number is spent and the sale stays as it is.
    status(QStringLiteral("Verificando certificado digital..."));
    try {
        // Called for its exception alone; the signer it loads is the one both normal and
        // contingency documents use further down.
        assinante();
    } catch (const std::exception& e) {
        MensagemFinal = QStringLiteral("A NFC-e não pode ser emitida: %1\r\n"
                                       "A venda continua aberta com os seus itens e pagamentos: depois de configurar o "
                                       "certificado (ou de definir este terminal como Não Fiscal), conclua-a com F5.\r\n\r\n")
                            .arg(texto(e))
                        + OrientacaoSemCertificado(m_config.Terminal);
        Desfecho = TDesfechoNFCe::SemCertificado;
        return false;
    }
    // The number given by the caller wins, then the one already in the row, and only then is a new
    // one drawn. A sale that failed with number 120 stored is tried again as 120, which avoids a
    // gap in the sequence.
    int numero = v.NumeroNotaFiscal;
    if (numero <= 0)
        numero = m_conexao
                     .scalar(QStringLiteral("SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"),
                             {{QStringLiteral("V"), v.IDVenda}})
                     .toInt();
    if (numero <= 0) {
        // Drawn and stored in one posting: a kill in between never loses a number.
        db::TransactionGuard posting(m_conexao);
        try {
            numero = TConsultas::GetNumeroNFCe(m_conexao, m_config.Empresa);
        } catch (const std::exception& e) {
            MensagemFinal = QStringLiteral("Erro crítico ao obter numeração NFCe: \r\n") + texto(e)
                            + QStringLiteral("\r\nA venda não pode ser concluída sem um número fiscal.");
            Desfecho = TDesfechoNFCe::SemNumeracao;
            return false;
        }
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N WHERE CODIGO = :V"),
                          {{QStringLiteral("N"), numero}, {QStringLiteral("V"), v.IDVenda}});
        posting.commit();
    }

    // A probe supplied in the configuration replaces the standard one. The authority's address is
    // tested only after the internet answers, so an offline register does not wait for the second
    // probe.
    const auto verificar = m_config.VerificarInternet ? m_config.VerificarInternet : &TServicos::CheckInternet;
    if (!verificar() || !autoridadeAlcancavel()) {
        status(QStringLiteral("Modo contingência detectado..."));
        return contingencia(v.IDVenda, numero);
    }

    // Every path in the body returns, except the 539 with a new number, which continues, and the
    // last 539, which breaks out to the final message.
    for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
        Numero = numero;
        status(tentativa == 1
                   ? QStringLiteral("Gerando documento fiscal nº %1...").arg(numero)
                   : QStringLiteral("Nova tentativa (%1/%2) - NFCe nº %3...").arg(tentativa).arg(kTentativas).arg(numero));
        TNFCeVenda venda(m_conexao, v.IDVenda);
        // The document is built anew in each round, since the number may have changed and the key
        // depends on it. The false asks for normal emission.
        NFe doc = venda.GerarNFCe(numero, false, QDateTime::currentDateTime(), int(m_config.WebServices.environment));
        const SignedDocument s = DocumentSigner::sign(doc, assinante(), m_config.NFCe);
        Chave = s.accessKey;
        // The key is the sale's before the document leaves: whatever happens next, the next
        // try asks the authority about this one.
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO = :K WHERE CODIGO = :V"),
                          {{QStringLiteral("K"), Chave}, {QStringLiteral("V"), v.IDVenda}});

        const AuthorisationResult r = m_cliente->authorise(s.xml, TConsultas::GerarLoteNFe());
        TempoWebServiceMs += r.elapsedMs + r.lookup.elapsedMs;
        // The signed file is the fallback for Arquivo; once the answer brings a protocol,
        // autorizada replaces it with the path of the processed document.
        Arquivo = r.signedFile;
        if (r.authorised() || r.denied()) {
            return autorizada(v.IDVenda, r);
        }
        if (r.answered()) {
            Codigo = r.cStat;
            Motivo = r.xMotivo;
            if (r.duplicate) {
                // 204: the key is at the authority; the look-up gave its protocol.
                status(QStringLiteral("Verificando situação do documento..."));
                // The protocol must exist and have an authorised or denied status. A duplicate
                // without one, for instance when the look-up got no answer, is reported as an
                // error and the sale keeps its key for the next try.
                if (r.lookup.answered() && !r.lookup.protocol.isNull() && comProtocolo(r.lookup.protocol.cStat)) {
                    status(QStringLiteral("Documento já autorizado! Imprimindo cupom..."));
                    return adotar(v.IDVenda, Chave, r.lookup.protocol);
                }
                erro(QStringLiteral("Erro na transmissão: %1 - %2").arg(r.cStat).arg(r.xMotivo));
                return false; // the key exists there: never another number for it
            }
            if (r.cStat == 539) {
                // The number is at the authority under another key: ours (the contingency or
                // normal twin) is taken; a document we never made leaves us a new number.
                status(QStringLiteral("Verificando situação do documento..."));
                QString semResposta;
                if (const auto nossa = nossaSobOutraChave(Chave, r.xMotivo, semResposta)) {
                    status(QStringLiteral("Documento já autorizado! Imprimindo cupom..."));
                    return adotar(v.IDVenda, nossa->first, nossa->second);
                }
                if (!semResposta.isEmpty()) {
                    erro(QStringLiteral("Erro na tentativa %1: %2").arg(tentativa).arg(semResposta));
                    return false; // cannot tell whose document it is: keep the number
                }
                // On the last try no number is drawn, because no round is left to use it. The
                // message after the loop is then the answer.
                if (tentativa == kTentativas) break;
                status(QStringLiteral("Gerando nova numeração..."));
                // The new number is stored and the old key cleared in the same posting. The old
                // key was made with the old number, and ConsultarVenda would otherwise ask about a
                // document this sale no longer has.
                db::TransactionGuard posting(m_conexao);
                try {
                    numero = TConsultas::GetNumeroNFCe(m_conexao, m_config.Empresa);
                } catch (const std::exception& e) {
                    erro(QStringLiteral("Erro ao gerar novo número NFCe: ") + texto(e));
                    return false;
                }
                m_conexao.execute(
                    QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N, NFE_CHAVEACESSO = NULL WHERE CODIGO = :V"),
                    {{QStringLiteral("N"), numero}, {QStringLiteral("V"), v.IDVenda}});
                posting.commit();
                continue;
            }
            erro(QStringLiteral("Erro na transmissão: %1 - %2").arg(r.cStat).arg(r.xMotivo));
            return false;
        }
        // The authority could not be reached at all (its name, the connection: nothing left
        // this computer), or it gave no answer in time and asking by the key settled nothing:
        // as with no internet, the sale goes out in contingency, told as such and not as a
        // failure.
        if (r.unreachable || r.timedOut) {
            status(QStringLiteral("Modo contingência detectado..."));
            return contingencia(v.IDVenda, numero);
        }
        // Not sent, or sent and still unknown after asking by the key: contingency. Should
        // the document have been authorised after all, its contingency twin is answered
        // 539 when sent and the authorised one is taken then.
        erro(QStringLiteral("Erro na tentativa %1: %2").arg(tentativa).arg(r.error));
        status(QStringLiteral("Falha na transmissão. Processando em contingência..."));
        return contingencia(v.IDVenda, numero);
    }
    // Reached only when the third try also ended in a 539 that no saved document explains.
    MensagemFinal = QStringLiteral("Não foi possível processar a NFC-e após várias tentativas.\r"
                                   "Verifique a conexão com a internet e tente novamente.");
    return false;
}

// Issues the sale offline under the number it already holds, so the normal document tried before
// and this one are twins that nossaSobOutraChave can match. The row is written last: if signing or
// saving raises, the sale is not marked as being in contingency.
bool TNFCeService::contingencia(int aVenda, int aNumero)
{
    status(QStringLiteral("Processando em modo contingência..."));
    Numero = aNumero;
    TNFCeVenda venda(m_conexao, aVenda);
    NFe doc = venda.GerarNFCe(aNumero, true, QDateTime::currentDateTime(), int(m_config.WebServices.environment));
    const SignedDocument s = DocumentSigner::sign(doc, assinante(), m_config.NFCe);
    Chave = s.accessKey;
    // This path goes into NFE_ARQUIVO, and enviarContingencia later sends exactly this file.
    Arquivo = salvar(Chave + QStringLiteral("-nfe.xml"), s.xml);
    // The code is for the callers of this object; the row gets 0 instead, because no authority has
    // answered yet.
    Codigo = 999;
    Motivo = QStringLiteral("Emitida em contingência offline");
    FContigencia = true;
    m_impresso = s.xml;
    GravarRetornoNFCe(aVenda, TSituacaoVenda::Contingencia);
    return true;
}

// Settles what became of the key stored in the sale. Desconhecida means there is no key or the
// authority has no such document. Autorizada means a document with a protocol was adopted and the
// row updated. Indefinida covers the rest, with the reason in MensagemFinal.
TSituacaoChave TNFCeService::ConsultarVenda(int aVenda)
{
    Codigo = 0;
    Motivo.clear();
    MensagemFinal.clear();
    m_protocolo.clear();
    m_impresso.clear();
    FContigencia = false;
    Chave =
        m_conexao.scalar(QStringLiteral("SELECT NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
            .toString()
            .trimmed();
    if (Chave.isEmpty()) return TSituacaoChave::Desconhecida;
    status(QStringLiteral("Verificando situação do documento..."));
    try {
        const QueryResult q = m_cliente->query(Chave);
        TempoWebServiceMs += q.elapsedMs;
        if (!q.answered()) {
            MensagemFinal = QStringLiteral("A SEFAZ não respondeu à consulta da NFC-e %1: %2").arg(Chave, q.error);
            return TSituacaoChave::Indefinida;
        }
        // A cancelled document also has a protocol, but adopting it would mark the sale as
        // transmitted. It goes on to the general message and ends as Indefinida.
        if (!q.protocol.isNull() && comProtocolo(q.protocol.cStat) && !q.cancelled()) {
            if (adotar(aVenda, Chave, q.protocol)) return TSituacaoChave::Autorizada;
            MensagemFinal = QStringLiteral("A NFC-e %1 está autorizada (protocolo %2), mas o documento assinado não foi "
                                           "encontrado em %3.")
                                .arg(Chave, q.protocol.nProt, m_config.WebServices.saveDir);
            return TSituacaoChave::Indefinida;
        }
        // 217: the authority never took a document of that key.
        if (q.cStat == 217) return TSituacaoChave::Desconhecida;
        // 613/539: the number is at the authority under another key (the document was re-keyed
        // and sent again before the row learnt of it). When that document is one we saved, the
        // sale takes it, with its key and file.
        if (q.cStat == 613 || q.cStat == 539) {
            QString semResposta;
            // The other document counts only if adopting it also succeeds. If it was not found, an
            // unanswered query gives Indefinida at once; otherwise the authority's own answer is
            // reported below.
            if (const auto outra = nossaSobOutraChave(Chave, q.xMotivo, semResposta);
                outra && adotar(aVenda, outra->first, outra->second))
                return TSituacaoChave::Autorizada;
            if (!semResposta.isEmpty()) {
                MensagemFinal = QStringLiteral("A SEFAZ não respondeu à consulta da NFC-e %1: %2").arg(Chave, semResposta);
                return TSituacaoChave::Indefinida;
            }
        }
        MensagemFinal = QStringLiteral("Consulta da NFC-e %1: %2 - %3").arg(Chave).arg(q.cStat).arg(q.xMotivo);
    } catch (const std::exception& e) {
        // A failed query ends as Indefinida and not as Desconhecida: not knowing must not be read
        // as the document being absent.
        MensagemFinal = QStringLiteral("Erro ao consultar a NFC-e %1: %2").arg(Chave, texto(e));
    }
    return TSituacaoChave::Indefinida;
}

int TNFCeService::EnviarContingencias()
{
    // The whole list is read before anything is sent, because sending changes the STATUS this
    // query selects by. The oldest sales go first.
    std::vector<int> pendentes;
    {
        db::Query q(m_conexao, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE EMPRESA = :E AND STATUS = :S "
                                              "ORDER BY EMISSAO, CODIGO"));
        q.bind(QStringLiteral("E"), m_config.Empresa)
            .bind(QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Contingencia))
            .open();
        while (q.next()) pendentes.push_back(q.value(0).toInt());
    }
    Pendentes = int(pendentes.size());
    VendasResolvidas.clear();
    int resolvidas = 0;
    for (int venda : pendentes) {
        const TEnvioContingencia r = enviarContingencia(venda);
        // A refusal or a local failure does not stop the run, so one bad document does not hold
        // back the ones after it.
        if (r == TEnvioContingencia::Resolvida) ++resolvidas;
        // No answer: the next ones would get none either; they wait for the next run.
        if (r == TEnvioContingencia::SemResposta) break;
    }
    // Refused, failed and unsent sales all stay pending. With five waiting, two resolved, one
    // refused and no answer to the fourth, the run stops, Pendentes ends at 3 and 2 is returned.
    Pendentes -= resolvidas;
    return resolvidas;
}

bool TNFCeService::EnviarContingencia(int aVenda)
{
    VendasResolvidas.clear();
    Pendentes = 1;
    MensagemFinal.clear();
    // The company is part of the condition, so a sale of another one, or one that does not exist,
    // gives an empty text and is turned away like a sale in any other state.
    const QString situacao = m_conexao
                                 .scalar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = :V AND EMPRESA = :E"),
                                         {{QStringLiteral("V"), aVenda}, {QStringLiteral("E"), m_config.Empresa}})
                                 .toString()
                                 .trimmed();
    if (situacao != TextoSituacao(TSituacaoVenda::Contingencia)) {
        Pendentes = 0;
        MensagemFinal = QStringLiteral("A venda %1 não tem NFC-e emitida em contingência a enviar.").arg(aVenda);
        return false;
    }
    QString ultimoErro;
    // enviarContingencia explains a failure only through the error event. The handler is wrapped
    // for this one call to catch the last text for MensagemFinal, and the caller's own handler
    // still receives each message.
    const auto antes = OnNFCeError;
    OnNFCeError = [&](const QString& t) {
        ultimoErro = t;
        if (antes) antes(t);
    };
    const TEnvioContingencia r = enviarContingencia(aVenda);
    OnNFCeError = antes;
    if (r == TEnvioContingencia::Resolvida) {
        Pendentes = 0;
        return true;
    }
    MensagemFinal = ultimoErro;
    return false;
}

// Sends the file as it was signed in contingency and never builds it again: a new document would
// have another signature and perhaps another key than the receipt the customer already holds. The
// result tells EnviarContingencias whether to count the sale, go on or stop.
TNFCeService::TEnvioContingencia TNFCeService::enviarContingencia(int aVenda)
{
    // A refusal is kept in the row, still in contingency: listed, counted, and sent again later.
    auto recusada = [this](int aVendaRecusada, int aCodigo, const QString& aMotivo) {
        // Only the reason column changes, as code and text joined and cut to 500 characters.
        // STATUS is left alone, which is what keeps the sale in the next run's list.
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ = :M WHERE CODIGO = :V"),
                          {{QStringLiteral("M"), QStringLiteral("%1 - %2").arg(aCodigo).arg(aMotivo).left(500)},
                           {QStringLiteral("V"), aVendaRecusada}});
    };
    Codigo = 0;
    Motivo.clear();
    m_protocolo.clear();
    m_impresso.clear();
    QString arquivo;
    {
        db::Query q(m_conexao, QStringLiteral("SELECT NFE_ARQUIVO, NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"));
        q.bind(QStringLiteral("V"), aVenda).open();
        if (q.next()) {
            arquivo = q.value(0).toString().trimmed();
            Chave = q.value(1).toString().trimmed();
        }
    }
    try {
        QFile f(arquivo);
        // An empty path fails here as well. The sale stays in contingency and the run goes on with
        // the next one.
        if (!f.open(QIODevice::ReadOnly)) {
            erro(QStringLiteral("Arquivo da NFC-e em contingência não encontrado: %1").arg(arquivo));
            return TEnvioContingencia::Falha;
        }
        const QByteArray assinado = f.readAll();
        const QString chave = Chave;
        Numero = AccessKey::parse(chave).number;
        status(QStringLiteral("Enviando NFC-e em contingência nº %1...").arg(Numero));
        const AuthorisationResult r = m_cliente->authorise(assinado, TConsultas::GerarLoteNFe());
        TempoWebServiceMs += r.elapsedMs + r.lookup.elapsedMs;
        // Without an answer the document may or may not have arrived. Nothing is written, and a
        // later send settles it through the duplicate answer.
        if (!r.answered()) {
            erro(QStringLiteral("NFC-e nº %1 não enviada: %2").arg(Numero).arg(r.error));
            return TEnvioContingencia::SemResposta;
        }
        if (r.authorised() || r.denied()) {
            autorizada(aVenda, r);
            // A document denied in this answer is resolved but left out of VendasResolvidas, so
            // that list can be shorter than the number EnviarContingencias returns.
            if (r.authorised()) VendasResolvidas << aVenda;
            return TEnvioContingencia::Resolvida;
        }
        // The document had reached the authority in an earlier send whose answer was lost. The
        // look-up's protocol is joined to the saved file instead of sending again.
        if (r.duplicate && r.lookup.answered() && comProtocolo(r.lookup.protocol.cStat)) {
            if (!adotar(aVenda, chave, r.lookup.protocol)) return TEnvioContingencia::Falha;
            VendasResolvidas << aVenda;
            return TEnvioContingencia::Resolvida;
        }
        // Typically the normal document was authorised although its answer never came, and the
        // sale went out in contingency meanwhile. The authorised one is taken in place of the
        // contingency document.
        if (r.cStat == 539) {
            QString semResposta;
            const auto nossa = nossaSobOutraChave(chave, r.xMotivo, semResposta);
            if (nossa && adotar(aVenda, nossa->first, nossa->second)) {
                VendasResolvidas << aVenda;
                return TEnvioContingencia::Resolvida;
            }
            if (!semResposta.isEmpty()) {
                erro(QStringLiteral("NFC-e nº %1 não enviada: %2").arg(Numero).arg(semResposta));
                return TEnvioContingencia::SemResposta;
            }
        }
        // A 539 that matches no saved document also ends here. Unlike in emitir, no new number is
        // drawn, because this document was already issued under its number.
        Codigo = r.cStat;
        Motivo = r.xMotivo;
        recusada(aVenda, r.cStat, r.xMotivo);
        erro(QStringLiteral("NFC-e nº %1 rejeitada: %2 - %3").arg(Numero).arg(r.cStat).arg(r.xMotivo));
        return TEnvioContingencia::Recusada;
    } catch (const std::exception& e) {
        erro(QStringLiteral("Erro ao enviar NFC-e em contingência: ") + texto(e));
        return TEnvioContingencia::Falha;
    }
}

QString TNFCeService::CNPJEmpresa() const
{
    QString cnpj = m_conexao
                       .scalar(QStringLiteral("SELECT CNPJ FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                               {{QStringLiteral("E"), m_config.Empresa}})
                       .toString();
    // Letters are kept because a CNPJ may contain them; only punctuation and spaces go.
    // "12.abc.345/01de-35" becomes "12ABC34501DE35".
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    return cnpj.toUpper();
}

// Asks for the cancellation and returns the outcome without changing the sale's row, so recording
// it is up to the caller. Unlike the query and voiding methods below, it catches no exceptions.
TCancelamentoNFCe TNFCeService::CancelarNFCe(int aVenda, const QString& aJustificativa)
{
    TCancelamentoNFCe c;
    QString chave, protocolo;
    {
        db::Query q(m_conexao, QStringLiteral("SELECT NFE_CHAVEACESSO, NFE_PROTOCOLOUSO FROM VENDAS WHERE CODIGO = :V"));
        q.bind(QStringLiteral("V"), aVenda).open();
        if (q.next()) {
            chave = q.value(0).toString().trimmed();
            protocolo = q.value(1).toString().trimmed();
        }
    }
    // Set even though the row is not written: ImprimirDANFCe names the PDF by this key when the
    // cancelled document is printed from the same object.
    Chave = chave;
    // An access key has 44 characters. An empty or incomplete one ends the call before anything is
    // sent, and Registrado is not set.
    if (chave.size() != 44) {
        c.Motivo = QStringLiteral("A venda %1 não tem chave de acesso de NFC-e.").arg(aVenda);
        return c;
    }
    const ws::Cancellation r =
        ws::cancelDocument(*m_cliente, chave, CNPJEmpresa(), protocolo, aJustificativa, [this](ws::Activity a) {
            status(a == ws::Activity::Querying ? QStringLiteral("Consultando NFe...")
                                               : QStringLiteral("Enviando cancelamento da NFC-e..."));
        });
    TempoWebServiceMs += r.elapsedMs;
    c.Registrado = r.registered;
    c.SemResposta = r.noAnswer;
    c.Codigo = r.cStat;
    c.Motivo = r.xMotivo;
    c.Protocolo = r.nProt;
    c.Data = r.when;
    c.Arquivo = r.file;
    return c;
}

// Queries any key without touching a sale or this object's Chave. Respondeu separates an answer,
// even a rejection, from silence or an exception, where Motivo holds the error text.
TConsultaNFCe TNFCeService::ConsultarSituacao(const QString& aChave)
{
    TConsultaNFCe c;
    c.Chave = aChave.trimmed();
    try {
        status(QStringLiteral("Consultando NFe..."));
        const QueryResult q = m_cliente->query(c.Chave);
        TempoWebServiceMs += q.elapsedMs;
        if (!q.answered()) {
            c.Motivo = q.error;
            return c;
        }
        c.Respondeu = true;
        c.Codigo = q.cStat;
        c.Motivo = q.xMotivo;
        // The key in the answer replaces the one typed, so the caller sees which document the
        // authority spoke of.
        if (!q.key.isEmpty()) c.Chave = q.key;
        c.Protocolo = q.protocol.nProt;
    } catch (const std::exception& e) {
        c.Motivo = texto(e);
    }
    return c;
}

TInutilizacaoNFCe TNFCeService::InutilizarNFCe(int aSerie, int aInicial, int aFinal, const QString& aJustificativa)
{
    TInutilizacaoNFCe i;
    try {
        ws::VoidingRequest v;
        v.cnpj = CNPJEmpresa();
        // The year is always the current one, so the range is voided as belonging to this year's
        // numbering. To void a single number, the first and the last are the same.
        v.year = QDate::currentDate().year();
        v.model = 65;
        v.series = aSerie;
        v.first = aInicial;
        v.last = aFinal;
        v.justification = aJustificativa.trimmed();
        status(QStringLiteral("Inutilizando numeração..."));
        const VoidingResult r = m_cliente->voidNumbers(v);
        TempoWebServiceMs += r.elapsedMs;
        if (!r.answered()) {
            // Set only when the request got no answer, in which case the range may have been
            // voided all the same. An exception leaves it unset and fills just Motivo.
            i.SemResposta = true;
            i.Motivo = r.error;
            return i;
        }
        i.Codigo = r.cStat;
        i.Motivo = r.xMotivo;
        i.Protocolo = r.nProt;
        i.Arquivo = r.procFile;
        // 102 confirms the voiding and 563 says the same range was already voided. Accepting both
        // lets a request be repeated after a lost answer and still succeed.
        i.Aceita = r.cStat == 102 || r.cStat == 563;
    } catch (const std::exception& e) {
        i.Motivo = texto(e);
    }
    return i;
}

// A port that is blank or only spaces means there is no receipt printer; ImprimirDANFCe then hands
// the document over for display instead of failing.
bool TNFCeService::ImpressoraConfigurada(const devices::ReceiptPrinterSettings& aImpressora)
{
    return !aImpressora.port.trimmed().isEmpty();
}

// An empty return means no error, not that paper came out: when there is no printer to use,
// DanfceVisualizar holds the XML for the caller to show. The PDF is written before printing, so a
// printer that fails still leaves the copy, while a PDF that cannot be written stops the printing.
QString TNFCeService::ImprimirDANFCe(const QByteArray& aXml, bool aViaConsumidor, bool aCancelada)
{
    DanfceVisualizar.clear();
    try {
        // Only PDV selects the receipt roll; any other value, an empty one included, prints the
        // report layout on the default printer.
        const bool bobina = m_config.TipoDANFE == QLatin1String("PDV");
        report::DanfceSettings ds = bobina ? m_config.DanfceEscPos : m_config.DanfceRelatorio;
        ds.consumerCopy = aViaConsumidor;
        ds.cancelled = aCancelada;
        report::Danfce danfce(aXml, ds);
        // The PDF of every document printed, for e-mail and reprints; a cancelled one apart, so
        // the authorised copy is never overwritten by it.
        if (!m_config.PastaPDF.isEmpty()) {
            // A reprint's service has no key of its own: the document's.
            QString chave = Chave;
            // The key is looked up in the document itself, in the Id attribute, where it follows
            // the letters NFe. If that finds nothing either, the file name is built from whatever
            // Chave holds.
            if (chave.size() != 44) {
                static const QRegularExpression id(QStringLiteral("Id=\"NFe(\\d{44})\""));
                if (const QRegularExpressionMatch m = id.match(QString::fromUtf8(aXml)); m.hasMatch()) chave = m.captured(1);
            }
            ArquivoPDF = m_config.PastaPDF + QLatin1Char('/') + chave
                         + (aCancelada ? QStringLiteral("-can.pdf") : QStringLiteral("-nfe.pdf"));
            // The PDF uses the report layout even when the paper copy goes to the roll, with the
            // same copy and cancellation marks.
            report::DanfceSettings a4 = m_config.DanfceRelatorio;
            a4.consumerCopy = aViaConsumidor;
            a4.cancelled = aCancelada;
            report::writePdf(report::Danfce(aXml, a4), ArquivoPDF);
        }
        if (bobina) {
            // Checked after the PDF is written, so a terminal without a receipt printer still gets
            // the file.
            if (!ImpressoraConfigurada(m_config.Impressora)) {
                DanfceVisualizar = aXml;
                return {};
            }
            devices::ReceiptPrinter::print(m_config.Impressora, danfce.toEscPos(m_config.Impressora));
        } else {
            // A false return is treated as having no printer to use, not as an error: the sale
            // goes on and the document is offered on screen.
            if (!report::printOnDefaultPrinter(danfce)) {
                DanfceVisualizar = aXml;
                return {};
            }
        }
    } catch (const std::exception& e) {
        return texto(e);
    }
    return {};
}
