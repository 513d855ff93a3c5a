// The NF-e data module configured from the company: every setting in its place, an
// environment that is not a clear choice refused (never a production document by default),
// an unknown SSL kind refused, the certificate parsed once per file and password (a password
// with accents and symbols included), the DANFE's logo and the wait window's texts, told to the progress the window supplies.
#include "NFeTeste.h"
#include "foundation/ui/TFrmStatus.h"
#include <gtest/gtest.h>

#include "platform/core/DataRoot.h"
#include "platform/fiscal/FiscalError.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace zorv;
using namespace zorv::test;

namespace {

// The fiscal tests' certificate and key exported again under another password.
QString exportarComSenha(const QString& pasta, const QString& senha)
{
    const fiscal::test::TestPfx& pfx = fiscal::test::testPfx();
    const QString pem = pasta + QStringLiteral("/chave.pem");
    const QString saida = pasta + QStringLiteral("/outra.pfx");
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("pkcs12"), QStringLiteral("-in"), pfx.aes, QStringLiteral("-passin"),
             QStringLiteral("pass:") + QString::fromUtf8(pfx.password), QStringLiteral("-nodes"), QStringLiteral("-out"), pem});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), pem, QStringLiteral("-out"), saida,
             QStringLiteral("-passout"), QStringLiteral("pass:") + senha});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return saida;
}

} // namespace

class DmNFeTest : public NFeTest {};

TEST_F(DmNFeTest, EverySettingFromTheCompany)
{
    empresa(QStringLiteral("EMAIL_SMTPHOST = 'smtp.loja.com.br', EMAIL_SMTPPORTA = 465, EMAIL_USUARIO = 'nfe@loja.com.br', "
                           "EMAIL_NOME = 'Loja Teste', EMAIL_SSLTSL = 'SIM', NFE_CERTIFICADO_NUMSERIE = '0A1B'"));
    nfe->SetCertificados(ContextoDaSessao());
    const fiscal::ws::Settings& s = nfe->Configuracao();
    EXPECT_EQ(s.uf, QStringLiteral("SP"));
    EXPECT_EQ(s.model, 55);
    EXPECT_EQ(s.environment, fiscal::ws::Environment::Homologation);
    EXPECT_EQ(nfe->Ambiente, 2);
    EXPECT_EQ(s.timeoutMs, 18000);
    EXPECT_EQ(s.receiptWaitMs, 5000);
    EXPECT_EQ(s.receiptIntervalMs, 3000);
    EXPECT_EQ(s.receiptAttempts, 10);
    EXPECT_EQ(s.certificate.pfx, fiscal::test::readFile(fiscal::test::testPfx().aes));
    EXPECT_EQ(s.certificate.password, fiscal::test::testPfx().password);
    EXPECT_EQ(nfe->CertificadoArquivo(), fiscal::test::testPfx().aes);
    EXPECT_EQ(nfe->CertificadoNumSerie(), QStringLiteral("0A1B"));
    EXPECT_EQ(nfe->Modelo, 55);
    EXPECT_EQ(nfe->VersaoLayout, QStringLiteral("4.00"));
    EXPECT_EQ(nfe->VersaoQRCode, QStringLiteral("3.00"));
    EXPECT_EQ(nfe->FormatoAlerta, QStringLiteral("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%"));
    EXPECT_EQ(nfe->FormaEmissao, 1);
    EXPECT_FALSE(nfe->FContigencia);
    EXPECT_TRUE(nfe->TagRejeicao938Sempre);
    EXPECT_EQ(nfe->TipoSSL, TTipoSSL::OpenSSL);
    EXPECT_EQ(nfe->TipoTLS, TTipoTLS::LT_TLSv1_2);
    EXPECT_EQ(nfe->PastasNFe.Geradas, DataRoot::path(QStringLiteral("NFE/GERADAS")));
    EXPECT_EQ(nfe->PastasNFe.Inutilizadas, DataRoot::path(QStringLiteral("NFE/INUTILIZADAS")));
    EXPECT_EQ(nfe->PastasNFe.Eventos, DataRoot::path(QStringLiteral("NFE/EVENTOS")));
    EXPECT_EQ(nfe->PastasNFe.Salvar, DataRoot::path(QStringLiteral("NFE/SALVAR")));
    EXPECT_EQ(nfe->PastasNFe.Schemas, DataRoot::path(QStringLiteral("Schemas/NFe")));
    EXPECT_FALSE(nfe->Nota());
    // SSL and TLS of the mail both from EMAIL_SSLTSL
    EXPECT_EQ(nfe->Email().Smtp.host, QStringLiteral("smtp.loja.com.br"));
    EXPECT_EQ(nfe->Email().Smtp.port, 465);
    EXPECT_EQ(nfe->Email().Smtp.security, net::SmtpSecurity::Tls);
    EXPECT_EQ(nfe->Email().Remetente, QStringLiteral("nfe@loja.com.br"));
    EXPECT_EQ(nfe->Email().NomeRemetente, QStringLiteral("Loja Teste"));
}

// NFE_AMBIENTE: "0" production, "1" (and the layout's "2") homologation; anything else is
// refused and the engine keeps its previous configuration. An unknown SSL kind likewise.
TEST_F(DmNFeTest, EnvironmentAndSslKindAreChecked)
{
    struct Caso {
        const char* ambiente;
        const char* ssl;
        int tpAmb; // 0: refused
        const char* erro;
    };
    const Caso casos[] = {
        {"1", "OPENSSL", 2, ""},
        {"0", "openssl", 1, ""},
        {"2", "", 2, ""},
        {"0", "WINCRYPT", 1, ""},
        {"", "OPENSSL", 0, "Ambiente da NF-e não configurado ou inválido: \"\"."},
        {"P", "OPENSSL", 0, "Ambiente da NF-e não configurado ou inválido: \"P\"."},
        {"3", "OPENSSL", 0, "Ambiente da NF-e não configurado ou inválido: \"3\"."},
        {"1", "XYZ", 0, "Tipo de SSL não reconhecido: XYZ"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ambiente + std::string("/") + c.ssl);
        // A configuration in production, with a mail host, before each case.
        empresa(QStringLiteral("NFE_AMBIENTE = '0', NFE_SSL_TIPO = 'OPENSSL', EMAIL_SMTPHOST = 'antes'"));
        nfe->SetCertificados(ContextoDaSessao());
        empresa(QStringLiteral("NFE_AMBIENTE = :A, NFE_SSL_TIPO = :S, EMAIL_SMTPHOST = 'depois'"),
                {{QStringLiteral("A"), QString::fromLatin1(c.ambiente)}, {QStringLiteral("S"), QString::fromLatin1(c.ssl)}});
        if (c.tpAmb) {
            nfe->SetCertificados(ContextoDaSessao());
            EXPECT_EQ(nfe->Ambiente, c.tpAmb);
            EXPECT_EQ(nfe->Configuracao().environment,
                      c.tpAmb == 1 ? fiscal::ws::Environment::Production : fiscal::ws::Environment::Homologation);
            EXPECT_EQ(nfe->Email().Smtp.host, QStringLiteral("depois"));
            continue;
        }
        try {
            nfe->SetCertificados(ContextoDaSessao());
            ADD_FAILURE() << "accepted";
        } catch (const zorv::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.erro))) << e.message().toStdString();
        }
        // nothing of the new settings was applied
        EXPECT_EQ(nfe->Ambiente, 1);
        EXPECT_EQ(nfe->Email().Smtp.host, QStringLiteral("antes"));
    }
}

// The certificate is parsed once for a file and password, whatever the number of actions;
// another password (accents and a symbol outside Latin-1) is parsed once more and signs.
TEST_F(DmNFeTest, CertificateKeptBetweenCalls)
{
    produto(QStringLiteral("P"));
    const int v = nota(cliente(), 1, 1);
    itens(v, {{QStringLiteral("P"), Money(1)}});
    for (int k = 0; k < 3; ++k) {
        nfe->SetCertificados(ContextoDaSessao());
        conferir(emitir(v));
    }
    EXPECT_EQ(nfe->CarregamentosCertificado(), 1);

    QTemporaryDir pasta;
    const QString senha = QStringLiteral("Açaí-ñ€-9");
    const QString outro = exportarComSenha(pasta.path(), senha);
    ASSERT_FALSE(outro.isEmpty()) << "openssl could not export the certificate";
    empresa(QStringLiteral("NFE_CERTIFICADO_LOCAL = :F, NFE_CERTIFICADO_SENHA = :S"),
            {{QStringLiteral("F"), outro}, {QStringLiteral("S"), TCriptografia::Criptografar(senha)}});
    for (int k = 0; k < 2; ++k) conferir(emitir(v));
    EXPECT_EQ(nfe->CarregamentosCertificado(), 2);
    EXPECT_EQ(nfe->Certificado().cnpj(), QStringLiteral("11222333000181"));

    // A wrong password says so when the certificate is used.
    empresa(QStringLiteral("NFE_CERTIFICADO_SENHA = :S"),
            {{QStringLiteral("S"), TCriptografia::Criptografar(QStringLiteral("errada"))}});
    nfe->SetCertificados(ContextoDaSessao());
    try {
        nfe->Certificado();
        ADD_FAILURE() << "a wrong password opened the file";
    } catch (const fiscal::CertificateError& e) {
        EXPECT_EQ(e.kind(), fiscal::CertificateError::Kind::WrongPassword);
    }
}

// The DANFE's logo only when its file exists; the wait window's texts by the engine's activity.
TEST_F(DmNFeTest, LogoAndWaitWindowTexts)
{
    QTemporaryDir pasta;
    const QString logo = pasta.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(logo));
    for (const auto& [arquivo, esperado] : {std::pair{logo, logo}, {pasta.filePath(QStringLiteral("nao.png")), QString()}}) {
        empresa(QStringLiteral("NFE_IMG_LOGO = :L"), {{QStringLiteral("L"), arquivo}});
        nfe->SetCertificados(ContextoDaSessao());
        nfe->ConfigurarDANFEParaImpressao();
        EXPECT_EQ(nfe->DANFE.logoPath, esperado);
        EXPECT_EQ(nfe->DANFE.quantityDecimals, 4);
        EXPECT_EQ(nfe->DANFE.priceDecimals, 4);
        EXPECT_TRUE(nfe->DANFE.stubAtFoot);
    }
    using fiscal::ws::Activity;
    const std::pair<Activity, const char*> textos[] = {
        {Activity::Idle, ""},
        {Activity::ServiceStatus, "Verificando Status do servico..."},
        {Activity::Sending, "Enviando dados da NFe..."},
        {Activity::Receiving, "Recebendo dados da NFe..."},
        {Activity::ReceiptQuery, "Consultando recibo de lote..."},
        {Activity::Querying, "Consultando NFe..."},
        {Activity::Cancelling, "Enviando cancelamento de NFe..."},
        {Activity::Voiding, "Enviando pedido de inutilização..."},
        {Activity::RegisterQuery, "Consultando cadastro..."},
        {Activity::Mailing, "Enviando nota eletrônica por e-mail..."},
        {Activity::CorrectionLetter, "Enviando carta de correção eletrônica..."},
        {Activity::Event, "Enviando evento..."},
    };
    for (const auto& [a, t] : textos) EXPECT_EQ(TdmNFe::TextoStatus(a), QString::fromUtf8(t));

    // A step told from a worker thread reaches the progress the window supplies, on the
    // screen's thread, in the order the steps came.
    QStringList recebidos;
    bool foraDaTela = false;
    nfe->AoProgresso = [&](const QString& texto) {
        foraDaTela = foraDaTela || QThread::currentThread() != QCoreApplication::instance()->thread();
        recebidos << texto;
    };
    const auto passo = nfe->Configuracao().onActivity;
    ASSERT_TRUE(passo);
    std::thread([&] {
        passo(Activity::Sending);
        passo(Activity::Idle);
    }).join();
    EXPECT_TRUE(recebidos.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(recebidos, QStringList({QStringLiteral("Enviando dados da NFe..."), QString()}));
    EXPECT_FALSE(foraDaTela);
    // Without a progress to tell, a step shows nothing.
    nfe->AoProgresso = nullptr;
    std::thread([&] { passo(Activity::Sending); }).join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(FrmStatus == nullptr || !FrmStatus->isVisible());
}

// The DANFE's decimals by the generator the company chooses: four only for the report DANFE,
// which stays once a generation chose it; two for the PDF DANFE. A reprint always has four.
TEST_F(DmNFeTest, DanfeDecimalsFollowTheChosenGenerator)
{
    TdmNFe modulo;
    EXPECT_EQ(modulo.DANFE.quantityDecimals, 2) << "the PDF DANFE until a generation chooses";
    EXPECT_EQ(modulo.DANFE.priceDecimals, 2);
    const struct {
        const char* gerador;
        int casas;
    } passos[] = {{"PDF", 2}, {"", 2}, {"FORTESREPORT", 4}, {"PDF", 4}};
    for (const auto& p : passos) {
        modulo.ConfigurarDANFEePastas(QString::fromLatin1(p.gerador));
        EXPECT_EQ(modulo.DANFE.quantityDecimals, p.casas) << p.gerador;
        EXPECT_EQ(modulo.DANFE.priceDecimals, p.casas) << p.gerador;
        EXPECT_TRUE(modulo.DANFE.stubAtFoot);
    }
    TdmNFe outro;
    outro.ConfigurarDANFEParaImpressao();
    EXPECT_EQ(outro.DANFE.quantityDecimals, 4);
    EXPECT_EQ(outro.DANFE.priceDecimals, 4);
    // The company loaded from its row names the report DANFE: the DANFE of a note just issued.
    EXPECT_EQ(TdmNFe::ConfiguracaoDocumentos(nfe.get(), ContextoDaSessao()).Danfe.priceDecimals, 4);
    EXPECT_EQ(nfe->DANFE.quantityDecimals, 4);
}

// The module works for the company of the context and on the connection its caller gives, not
// for the program's session: with the program's connection and company session on another
// database (another company 1, in production, in another state, without a certificate), the
// note comes from the invoice and company of the database it was told, signed with that
// company's certificate, and the program's session is left as it was.
TEST_F(DmNFeTest, WorksOnTheConnectionAndContextItIsGiven)
{
    produto(QStringLiteral("P"));
    const int venda = nota(cliente(), 1, 31);
    itens(venda, {{QStringLiteral("P"), Money(2)}});
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(conn, 1);
    contexto.Usuario = 1;

    // The program's globals elsewhere.
    const db::ConnectionParams outroBanco = bancoAtualizado();
    TdmConexao outro;
    outro.DBConexao.open(outroBanco);
    outro.DBConexao.execute(
        QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_UF, NFE_AMBIENTE, NFE_SSL_TIPO) "
                       "VALUES (1, 'OUTRA EMPRESA', '19.131.243/0001-97', 'RN', '0', 'OPENSSL')"));
    dmConexao = &outro;
    LiberarSessaoEmpresa();
    SessaoEmpresa = new TSessaoEmpresa(&outro.DBConexao);
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));

    nfe->GerarNFe(conn, contexto, venda, QStringLiteral("SAIDA"));
    ASSERT_TRUE(nfe->Nota());
    const fiscal::InfNFe& inf = nfe->Nota()->infNFe;
    EXPECT_EQ(inf.ide.nNF, QStringLiteral("31"));
    EXPECT_EQ(inf.ide.tpAmb, QStringLiteral("2"));
    EXPECT_EQ(inf.emitente.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(inf.emitente.enderEmit.UF, QStringLiteral("SP"));
    EXPECT_EQ(inf.det.size(), 1u);
    EXPECT_EQ(nfe->Configuracao().uf, QStringLiteral("SP"));
    EXPECT_EQ(nfe->Configuracao().environment, fiscal::ws::Environment::Homologation);
    EXPECT_EQ(nfe->CertificadoArquivo(), fiscal::test::testPfx().aes);
    const fiscal::SignedDocument doc = nfe->AssinarNota();
    conferir(doc);
    EXPECT_EQ(nfe->Certificado().cnpj(), QStringLiteral("11222333000181"));

    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL, QStringLiteral("OUTRA EMPRESA"));
    EXPECT_EQ(outro.DBConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 0);

    // A context without a company configures nothing.
    try {
        nfe->SetCertificados(TContextoOperacao{});
        ADD_FAILURE() << "configured without a company";
    } catch (const std::exception& e) {
        EXPECT_EQ(messageOf(e), QStringLiteral("Nenhuma empresa selecionada."));
    }
    EXPECT_EQ(nfe->Configuracao().uf, QStringLiteral("SP"));

    LiberarSessaoEmpresa();
    CriarSessaoEmpresa();
    dmConexao = dm.get();
    outro.DBConexao.close();
}
