// The NFC-e of a sale against the tax authority's stand-in: authorised, printed and stored;
// an answer lost or a duplicate settled by the key, never by a new number; a number held by
// a document we never made renumbered; a refusal keeps the number; no answer gives a
// contingency document, sent later.
#include "VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "SefazTestDocs.h"
#include "SmtpPeer.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/Signer.h"
#include "pos/TEnvioContingencias.h"
#include "pos/TNFCeVenda.h"

#include <QScopeGuard>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;

namespace {

QString schema(const char* nome)
{
    return QString::fromLatin1(nome);
}

} // namespace

class NFCeServiceTest : public VendaNFCeTest {
protected:
    // Runs the service on the test's own connection, with its status texts and errors kept.
    bool enviar(int v, TConfigNFCe c = {})
    {
        if (c.WebServices.saveDir.isEmpty()) c = configuracao();
        servico = std::make_unique<TNFCeService>(conn, c);
        servico->OnStatusChange = [this](const QString& t) { textos << t; };
        servico->OnNFCeError = [this](const QString& t) { erros << t; };
        const bool ok = servico->NFCeEnviar(info(v));
        guardarSaida(v);
        return ok;
    }

    // The stored result of an authorised sale, its files checked by the Debian tools.
    void esperarAutorizada(int v, int numero)
    {
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
        EXPECT_EQ(coluna(v, "NFE_TRANSMITIDO"), QStringLiteral("SIM"));
        EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
        EXPECT_EQ(coluna(v, "NFE_VALIDADO"), QStringLiteral("SIM"));
        EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QString::number(numero));
        const QString chave = coluna(v, "NFE_CHAVEACESSO");
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.mid(25, 9).toInt(), numero);
        EXPECT_TRUE(sefaz.isAuthorised(chave));
        EXPECT_EQ(coluna(v, "NFE_PROTOCOLOUSO"), sefaz.protocolOf(chave));
        const QString arquivo = coluna(v, "NFE_ARQUIVO");
        EXPECT_TRUE(arquivo.endsWith(QStringLiteral("-procNFe.xml"))) << arquivo.toStdString();
        EXPECT_EQ(xmllintErrors(arquivo, schema("procNFe_v4.00.xsd")), QString());
        EXPECT_EQ(xmlsecVerifyErrors(arquivo, QStringLiteral("infNFe")), QString());
    }

    std::unique_ptr<TNFCeService> servico;
    QStringList textos, erros;
};

// From the stored sale to the authorised document: stored, printed on the receipt printer
// and as a PDF, the number drawn after the sale was checked.
TEST_F(NFCeServiceTest, AuthorisedSaleIsStoredAndPrinted)
{
    const int v = vendaCom(3, Money(10), Money(5));
    ASSERT_TRUE(enviar(v)) << erros.join(u'\n').toStdString();
    esperarAutorizada(v, 501);
    EXPECT_EQ(sequencia(), 501);
    EXPECT_EQ(servico->Codigo, 100);
    EXPECT_TRUE(textos.contains(QStringLiteral("Gerando documento fiscal nº 501...")));
    EXPECT_TRUE(textos.contains(QStringLiteral("NFCe autorizada! Imprimindo cupom...")));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);

    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    const EscPosStream esc = parseEscPos(ler(pasta + QStringLiteral("/impressora.bin")), QStringLiteral("CP1252"));
    EXPECT_EQ(esc.error, QString());
    EXPECT_TRUE(esc.text.contains(QStringLiteral("CAFE TORRADO 3")));
    ASSERT_EQ(esc.qrStored.size(), 1);
    EXPECT_TRUE(esc.qrStored[0].contains(chave.toLatin1())) << esc.qrStored[0].constData();
    EXPECT_GE(esc.fullCuts + esc.partialCuts, 1);

    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    const QString pdf = pdfText(ler(servico->ArquivoPDF));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(sefaz.protocolOf(chave))) << pdf.toStdString();
}

// The answer to the send is lost: the client asks by the key at once and finds the document
// authorised. One send, one number.
TEST_F(NFCeServiceTest, LostAnswerIsFoundByKey)
{
    TConfigNFCe c = configuracao();
    c.WebServices.timeoutMs = 600;
    sefaz.pushMode(Svc::Authorisation, Mode::Timeout);
    const int v = vendaCom(2, Money(7));
    ASSERT_TRUE(enviar(v, c)) << erros.join(u'\n').toStdString();
    esperarAutorizada(v, 501);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
    EXPECT_EQ(sequencia(), 501);
}

// A terminal sent the document and went down before its answer was stored. Concluding the
// sale again builds the same key; the authority answers 204 and the document it authorised,
// the one sent first, becomes the sale's: no new number.
TEST_F(NFCeServiceTest, DuplicateTakesTheDocumentAuthorisedFirst)
{
    const int v = vendaCom(2, Money(7));
    TConfigNFCe c = configuracao();
    const QDateTime primeiraEmissao = QDateTime::currentDateTime().addSecs(-90);
    {
        const int numero = TUtilitarios::GetNumeroNFCe(conn, 1);
        fiscal::NFe doc = TNFCeVenda(conn, v).GerarNFCe(numero, false, primeiraEmissao);
        const fiscal::Signer signer(
            fiscal::Certificate::fromPfx(c.WebServices.certificate.pfx, c.WebServices.certificate.password));
        const fiscal::SignedDocument s = fiscal::DocumentSigner::sign(doc, signer, c.NFCe);
        const fiscal::ws::AuthorisationResult r = fiscal::ws::SefazClient(c.WebServices).authorise(s.xml);
        ASSERT_TRUE(r.authorised());
        ASSERT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
    }
    ASSERT_TRUE(enviar(v, c)) << erros.join(u'\n').toStdString();
    esperarAutorizada(v, 501);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 2);
    EXPECT_EQ(sequencia(), 501);
    EXPECT_TRUE(textos.contains(QStringLiteral("Documento já autorizado! Imprimindo cupom...")));
    // The nfeProc holds the document sent first (its emission 90 s earlier), whose digest the
    // protocol carries.
    const QByteArray proc = ler(coluna(v, "NFE_ARQUIVO"));
    const QString emissao = primeiraEmissao.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    EXPECT_TRUE(proc.contains("<dhEmi>" + emissao.toLatin1())) << proc.left(600).constData();
}

// The number is already held at the authority by a document this store never made: a new
// number, and that one is authorised.
TEST_F(NFCeServiceTest, NumberHeldByAnotherDocumentIsReplaced)
{
    const TestNote alheia = makeSignedNote(65, 501);
    ASSERT_TRUE(fiscal::ws::SefazClient(standInSettings(sefaz, makeTempDir(QStringLiteral("outra-loja"))))
                    .authorise(alheia.signedXml)
                    .authorised());
    const int v = vendaCom(1, Money(12));
    ASSERT_TRUE(enviar(v)) << erros.join(u'\n').toStdString();
    esperarAutorizada(v, 502);
    EXPECT_EQ(sequencia(), 502);
    EXPECT_TRUE(textos.contains(QStringLiteral("Gerando nova numeração...")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Nova tentativa (2/3) - NFCe nº 502...")));
}

// A refusal (225) is reported; the sale stays open with its number, and the next try sends
// the same number, with the same key, and is authorised.
TEST_F(NFCeServiceTest, RefusalKeepsTheNumber)
{
    sefaz.pushMode(Svc::Authorisation, Mode::SchemaRejection);
    const int v = vendaCom(1, Money(9));
    EXPECT_FALSE(enviar(v));
    EXPECT_TRUE(
        erros.join(u'\n').contains(QStringLiteral("Erro na transmissão: 225 - Rejeição: Falha no Schema XML do lote de NFe")))
        << erros.join(u'\n').toStdString();
    EXPECT_EQ(servico->MensagemFinal, QStringLiteral("Erro ao processar NFC-e.\rTente novamente."));
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("501"));
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/xml/") + chave + QStringLiteral("-nfe.xml")));

    ASSERT_TRUE(enviar(v)) << erros.join(u'\n').toStdString();
    esperarAutorizada(v, 501);
    EXPECT_EQ(coluna(v, "NFE_CHAVEACESSO"), chave);
    EXPECT_EQ(sequencia(), 501);
}

// A sale the document cannot carry is refused before a number is drawn.
TEST_F(NFCeServiceTest, SaleRefusedBeforeNumbering)
{
    const int v = vendaCom(1, Money(9));
    conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET ID_CST_ICMS = NULL"));
    EXPECT_FALSE(enviar(v));
    EXPECT_TRUE(servico->MensagemFinal.contains(QStringLiteral("CST do ICMS não configurado!")));
    EXPECT_EQ(servico->Desfecho, TDesfechoNFCe::DadosInvalidos);
    EXPECT_EQ(sequencia(), 500);
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);
}

// No answer and nothing at the authority: a contingency document (its own key, dhCont, xJust,
// new signature) is stored, saved and printed with its notices; sent later, it is authorised.
TEST_F(NFCeServiceTest, TimeOutGivesContingencySentLater)
{
    TConfigNFCe c = configuracao();
    c.WebServices.timeoutMs = 600;
    sefaz.pushMode(Svc::Authorisation, Mode::Stalled);
    const int v = vendaCom(2, Money(4));
    ASSERT_TRUE(enviar(v, c)) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(servico->FContigencia);
    EXPECT_EQ(servico->Codigo, 999);
    // The request may have reached the authority: asked by the key first; then, as with no
    // internet, told as contingency and never as a failure of the NFC-e.
    EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Modo contingência detectado..."))) << textos.join(u'|').toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("CONTIGENCIA"));
    EXPECT_EQ(coluna(v, "NFE_TRANSMITIDO"), QStringLiteral("OFFLINE"));
    EXPECT_EQ(coluna(v, "NFE_SITUACAOCODIGO"), QStringLiteral("0"));
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("9"));
    const QString arquivo = coluna(v, "NFE_ARQUIVO");
    const QByteArray doc = ler(arquivo);
    EXPECT_TRUE(doc.contains("<tpEmis>9</tpEmis>"));
    EXPECT_TRUE(doc.contains("<xJust>ERRO ACESSO WEBSERVICE</xJust>"));
    EXPECT_TRUE(doc.contains("<dhCont>"));
    EXPECT_EQ(xmllintErrors(arquivo, schema("nfe_v4.00.xsd")), QString());
    EXPECT_EQ(xmlsecVerifyErrors(arquivo, QStringLiteral("infNFe")), QString());
    const EscPosStream esc = parseEscPos(ler(pasta + QStringLiteral("/impressora.bin")), QStringLiteral("CP1252"));
    EXPECT_TRUE(esc.text.contains(QStringLiteral("CONTING"), Qt::CaseInsensitive)) << esc.text.toStdString();

    // Sent by the sale window's background run, which mails the accountant the authorised XML.
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    empresa(QStringLiteral("EMAIL_SMTPHOST = '127.0.0.1', EMAIL_SMTPPORTA = :P, EMAIL_USUARIO = 'loja@exemplo.com.br', "
                           "EMAIL_ENVIA_XML = 'SIM', EMAIL_ENVIA_XML_EMAIL = 'contador@exemplo.com.br'"),
            {{QStringLiteral("P"), peer.port()}});
    const TEnvioContingencias::TResultado enviadas =
        TEnvioContingencias::Enviar(conn, configuracao(), CarregarDadosEmpresa(conn, 1));
    EXPECT_EQ(enviadas.Enviadas, 1);
    EXPECT_TRUE(enviadas.Erros.isEmpty()) << enviadas.Erros.join(u'\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() == 1; }, 5000));
    EXPECT_EQ(peer.received().first().rcptTos, QStringList{QStringLiteral("contador@exemplo.com.br")});
    TNFCeService depois(conn, configuracao());
    guardarSaida(v);
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(coluna(v, "NFE_CHAVEACESSO"), chave);
    EXPECT_TRUE(sefaz.isAuthorised(chave));
    EXPECT_EQ(coluna(v, "NFE_PROTOCOLOUSO"), sefaz.protocolOf(chave));
    EXPECT_EQ(xmlsecVerifyErrors(coluna(v, "NFE_ARQUIVO"), QStringLiteral("infNFe")), QString());
    EXPECT_EQ(depois.EnviarContingencias(), 0);
}

// The authority cannot be reached at all (its name does not resolve, nothing listens there)
// while the internet probe answers: nothing left the computer, so it is the offline case, as
// when the probe fails. The sale goes out in contingency at once, told as such and never as a
// failure of the NFC-e.
TEST_F(NFCeServiceTest, UnreachableAuthorityIsTheOfflineCaseNotAFailure)
{
    // A port whose connections the system completes and nobody serves: the probe's connection
    // opens, the send's secure connection never does (nothing is sent).
    const int mudo = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(mudo, 0);
    const auto fechar = qScopeGuard([&] { ::close(mudo); });
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof a;
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(mudo, 8), 0);
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &tamanho), 0);
    const QString semResposta = QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
    for (const QString& endereco : {QStringLiteral("sefaz.invalid:443"), QStringLiteral("127.0.0.1:1"), semResposta}) {
        SCOPED_TRACE(endereco.toStdString());
        textos.clear();
        erros.clear();
        TConfigNFCe c = configuracao();
        c.WebServices.connectTimeoutMs = 500;
        c.WebServices.dataDir = unreachableEndpointTable(sefaz, makeTempDir(QStringLiteral("endpoints")), endereco);
        const int v = vendaCom(1, Money(6));
        ASSERT_TRUE(enviar(v, c)) << erros.join(u'\n').toStdString();
        EXPECT_EQ(servico->Desfecho, TDesfechoNFCe::Contingencia);
        EXPECT_TRUE(textos.contains(QStringLiteral("Modo contingência detectado..."))) << textos.join(u'|').toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("CONTIGENCIA"));
        EXPECT_EQ(coluna(v, "NFE_CHAVEACESSO").mid(34, 1), QStringLiteral("9"));
    }
    EXPECT_EQ(sefaz.count(Svc::Authorisation) + sefaz.count(Svc::ProtocolQuery), 0);
    const EscPosStream esc = parseEscPos(ler(pasta + QStringLiteral("/impressora.bin")), QStringLiteral("CP1252"));
    EXPECT_TRUE(esc.text.contains(QStringLiteral("CONTING"), Qt::CaseInsensitive)) << esc.text.toStdString();
}

// The send timed out after the authority authorised it, and the look-up timed out too: the
// sale goes out in contingency. Sent later, its twin is refused (539, same number) and the
// document the authority did authorise becomes the sale's.
TEST_F(NFCeServiceTest, ContingencyTwinOfAnAuthorisedDocumentSettlesOnIt)
{
    TConfigNFCe c = configuracao();
    c.WebServices.timeoutMs = 600;
    sefaz.pushMode(Svc::Authorisation, Mode::Timeout);
    sefaz.pushMode(Svc::ProtocolQuery, Mode::Timeout);
    const int v = vendaCom(1, Money(20));
    ASSERT_TRUE(enviar(v, c)) << erros.join(u'\n').toStdString();
    ASSERT_EQ(coluna(v, "STATUS"), QStringLiteral("CONTIGENCIA"));
    const QString contingencia = coluna(v, "NFE_CHAVEACESSO");

    TNFCeService depois(conn, configuracao());
    EXPECT_EQ(depois.EnviarContingencias(), 1);
    guardarSaida(v);
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    EXPECT_NE(chave, contingencia);
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("1"));
    esperarAutorizada(v, 501);
    EXPECT_FALSE(sefaz.isAuthorised(contingencia));
}

// The row kept a key the authority does not hold, while the number is authorised under the
// key of a document we sent (a re-keyed document sent again before the row learnt of it): the
// query answers 613 naming that key, and the sale takes that document, key and protocol.
TEST_F(NFCeServiceTest, RecoveryTakesTheKeyTheAuthorityHoldsForTheNumber)
{
    const int v = vendaCom(1, Money(8));
    ASSERT_TRUE(enviar(v)) << erros.join(u'\n').toStdString();
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    fiscal::AccessKeyParts p = fiscal::AccessKey::parse(chave);
    p.code = p.code == QStringLiteral("12345678") ? QStringLiteral("87654321") : QStringLiteral("12345678");
    const QString outra = fiscal::AccessKey::compose(p);
    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO = :K, NFE_PROTOCOLOUSO = NULL, STATUS = 'CONTIGENCIA', "
                                "NFE_ARQUIVO = NULL WHERE CODIGO = :V"),
                 {{QStringLiteral("K"), outra}, {QStringLiteral("V"), v}});

    TNFCeService depois(conn, configuracao());
    EXPECT_EQ(depois.ConsultarVenda(v), TSituacaoChave::Autorizada) << depois.MensagemFinal.toStdString();
    EXPECT_EQ(coluna(v, "NFE_CHAVEACESSO"), chave);
    EXPECT_EQ(coluna(v, "NFE_PROTOCOLOUSO"), sefaz.protocolOf(chave));
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(xmlsecVerifyErrors(coluna(v, "NFE_ARQUIVO"), QStringLiteral("infNFe")), QString());
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1) << "nothing sent again";
}

// A reprint names its PDF by the document's key; a cancelled document is printed as such, apart
// from the authorised copy.
TEST_F(NFCeServiceTest, ReprintOfACancelledDocumentIsMarkedAndKeptApart)
{
    const int v = vendaCom(1, Money(9));
    ASSERT_TRUE(enviar(v)) << erros.join(u'\n').toStdString();
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    const QByteArray xml = ler(coluna(v, "NFE_ARQUIVO"));
    TNFCeService reimpressao(conn, configuracao(QStringLiteral("TELA")));
    EXPECT_EQ(reimpressao.ImprimirDANFCe(xml, true, true), QString());
    EXPECT_TRUE(reimpressao.ArquivoPDF.endsWith(chave + QStringLiteral("-can.pdf"))) << reimpressao.ArquivoPDF.toStdString();
    EXPECT_TRUE(QFile::exists(servico->ArquivoPDF)) << "the authorised copy stays";
    EXPECT_NE(servico->ArquivoPDF, reimpressao.ArquivoPDF);
    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    EXPECT_TRUE(pdfText(ler(reimpressao.ArquivoPDF)).contains(QStringLiteral("NFC-e CANCELADA")));
    EXPECT_FALSE(pdfText(ler(servico->ArquivoPDF)).contains(QStringLiteral("NFC-e CANCELADA")));
}

// The DANFCe follows the terminal's setting as its caption reads: "PDV" ("Bobina (40 Colunas)")
// on the receipt printer, "TELA" ("Tela (Formato A4)") on the page form; the PDF either way.
TEST_F(NFCeServiceTest, DanfceFollowsTheTerminalSetting)
{
    for (const char* danfe : {"PDV", "TELA"}) {
        SCOPED_TRACE(danfe);
        QFile::remove(pasta + QStringLiteral("/impressora.bin"));
        const int v = vendaCom(1, Money(6));
        ASSERT_TRUE(enviar(v, configuracao(QString::fromLatin1(danfe)))) << erros.join(u'\n').toStdString();
        EXPECT_EQ(servico->ErroImpressao, QString());
        EXPECT_EQ(QFile::exists(pasta + QStringLiteral("/impressora.bin")), QByteArray(danfe) == "PDV");
        EXPECT_TRUE(QFile::exists(servico->ArquivoPDF));
    }
}
