// SSL presets, printer models, the receipt preview and its printing, the e-mailing of fiscal
// XML files through a real SMTP server on loopback, and the internet probe.
#include "BancoAtualizado.h"
#include "PrintChecks.h"
#include "SmtpPeer.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmPDVPrint.h"
#include "foundation/ui/TFrmStatus.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using zorv::devices::ReceiptPrinterModel;
using zorv::net::SmtpError;
namespace answer = zorv::ui::answer;

namespace {

int closedPort()
{
    QTcpServer s;
    // Without a port number the system picks a free one. The server is destroyed on return, so the
    // port handed back has just been released and a connection to it is refused.
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// A file that cannot be opened gives the same empty result as an empty one, so a check for
// emptiness also passes when the file was never created.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins the texts of a window with line breaks, so a message can be searched for without knowing
// which widget shows it.
QString shownText(const zorv::ui::ShownModal& s)
{
    return s.texts.join(QLatin1Char('\n'));
}

// Looks once and does not wait: true when the status window does not exist or is hidden. It fits
// after a send that has already returned or thrown.
bool waitWindowClosed()
{
    return !FrmStatus || !FrmStatus->isVisible();
}

} // namespace

// ---- presets and models --------------------------------------------------------------------

TEST(TUtilitariosServicosTest, SslPresetsAndTlsSetting)
{
    // Returns the document unchanged; what counts is that it is set, so the test can see whether a
    // preset removed it or left it alone.
    const zorv::fiscal::ws::SignFunction outro = [](const QByteArray& xml, const QString&) { return xml; };
    struct Case {
        const char* setting;
        TTipoSSL expected;
    };
    // Case and surrounding blanks do not matter for the SSL name, and a blank setting means
    // WinCrypt.
    for (const Case c : {Case{" openssl ", TTipoSSL::OpenSSL},
                         {"OPENSSL", TTipoSSL::OpenSSL},
                         {"capicom", TTipoSSL::Capicom},
                         {"WINCRYPT", TTipoSSL::WinCrypt},
                         {"", TTipoSSL::WinCrypt},
                         {"   ", TTipoSSL::WinCrypt}}) {
        // Fresh settings in each round, so a signer cleared by one case cannot make the next one
        // pass.
        zorv::fiscal::ws::Settings s;
        s.sign = outro;
        EXPECT_EQ(TUtilitarios::SetCertificadoDigital(s, QString::fromLatin1(c.setting)), c.expected) << c.setting;
        EXPECT_FALSE(s.sign) << c.setting << ": documents are signed by the built-in signer";
    }
    // Blanks are ignored at the ends but not inside, so OPEN SSL with a space is an unknown name.
    for (const char* unknown : {"PFX", " pfx ", "OPEN SSL"}) {
        zorv::fiscal::ws::Settings s;
        s.sign = outro;
        try {
            TUtilitarios::SetCertificadoDigital(s, QString::fromLatin1(unknown));
            ADD_FAILURE() << "no error for " << unknown;
        } catch (const zorv::Exception& e) {
            // The message quotes the setting exactly as given, with its blanks and its case.
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de SSL não reconhecido: %1").arg(QString::fromLatin1(unknown)));
        }
        // The signer is still there, so the name must be checked before the settings are touched.
        EXPECT_TRUE(s.sign) << unknown << ": nothing changed";
    }

    zorv::fiscal::ws::Settings s;
    EXPECT_EQ(TUtilitarios::SetCertificadoSeguranca(s, QStringLiteral("LT_TLSV1_2")), TTipoTLS::LT_TLSv1_2);
    // Unlike the SSL names, the TLS name is matched with its exact case: the lower-case form falls
    // back to LT_all without an error.
    EXPECT_EQ(TUtilitarios::SetCertificadoSeguranca(s, QStringLiteral("lt_tlsv1_2")), TTipoTLS::LT_all);
    EXPECT_EQ(TUtilitarios::SetCertificadoSeguranca(s, QStringLiteral("LT_ALL")), TTipoTLS::LT_all);
}

TEST(TUtilitariosServicosTest, ReceiptPrinterModels)
{
    struct Case {
        const char* name;
        ReceiptPrinterModel model;
    };
    // Case is ignored but blanks are not, so a leading space before ppEscVox already makes it
    // unknown. An unknown or empty name gives the plain text model instead of an error.
    const Case cases[] = {
        {"", ReceiptPrinterModel::Text},
        {"ppTexto", ReceiptPrinterModel::Text},
        {"ppEscPosEpson", ReceiptPrinterModel::EscPosEpson},
        {"PPESCBEMATECH", ReceiptPrinterModel::EscBematech},
        {"ppescdaruma", ReceiptPrinterModel::EscDaruma},
        {"ppEscVox", ReceiptPrinterModel::EscVox},
        {"ppEscDiebold", ReceiptPrinterModel::EscDiebold},
        {"ppEscEpsonP2", ReceiptPrinterModel::EscEpsonP2},
        {"ppCustomPos", ReceiptPrinterModel::CustomPos},
        {"ppEscPosStar", ReceiptPrinterModel::Text},
        {" ppEscVox", ReceiptPrinterModel::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(TUtilitarios::StrToModeloPosPrinter(QString::fromLatin1(c.name)), c.model) << c.name;
}

TEST(TUtilitariosServicosTest, InternetProbeWithinItsTimeOut)
{
    // The listener never accepts anything; the system completes the TCP handshake for a listening
    // socket by itself, and that is enough for the probe to succeed.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    struct Case {
        const char* name;
        QString host;
        int port;
        bool up;
    };
    const Case cases[] = {
        {"listener", QStringLiteral("127.0.0.1"), listener.serverPort(), true},
        {"closed port", QStringLiteral("127.0.0.1"), closedPort(), false},
        // An address reserved for documentation: no answer, or no route at all.
        {"silent address", QStringLiteral("192.0.2.1"), 80, false},
    };
    for (const Case& c : cases) {
        // The target is kept between calls, so each case has to set its own before probing.
        TUtilitarios::DefinirDestinoCheckInternet(c.host, c.port);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(TUtilitarios::CheckInternet(), c.up) << c.name;
        // The limit matters most for the silent address: without a time out of its own, the probe
        // would wait as long as the system keeps trying to connect.
        EXPECT_LT(t.elapsed(), 2000) << c.name;
    }
    // Leaves a general target in place; otherwise a later probe in this process would still go to
    // the last address of the table.
    TUtilitarios::DefinirDestinoCheckInternet(QStringLiteral("1.1.1.1"), 80);
}

TEST(TUtilitariosServicosTest, DriveSerialAndFileVersion)
{
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]{8}$"));
    EXPECT_TRUE(hex.match(TUtilitarios::HDDSerie(QStringLiteral("C"))).hasMatch());
    EXPECT_EQ(TUtilitarios::HDDSerie(QStringLiteral("c:")), TUtilitarios::HDDSerie(QStringLiteral("C")));
    // A drive or path that does not exist gives eight zeros, which still has the shape of a
    // serial, and no exception.
    EXPECT_EQ(TUtilitarios::HDDSerie(QStringLiteral("Q")), QStringLiteral("00000000"));
    EXPECT_EQ(TUtilitarios::HDDSerie(QStringLiteral("/pasta/que/nao/existe")), QStringLiteral("00000000"));

    // The application version belongs to the whole process, so it is saved here and put back at
    // the end for the other tests.
    const QString antes = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("6.0.1"));
    EXPECT_EQ(TUtilitarios::GetVersao(QCoreApplication::applicationFilePath()), QStringLiteral("6.0.1.0"));
    EXPECT_EQ(TUtilitarios::GetVersao(QStringLiteral("/bin/sh")), QString());
    QCoreApplication::setApplicationVersion(antes);
}

// ---- with the company and terminal of a database ---------------------------------------------

namespace {

// Holds company 1 with terminal CAIXA01 and sales 10 to 13, each sale prepared for another outcome
// of the mailing. Rows are written through conn, while dm is the connection published in dmConexao
// for the program's own code.
class ServicosTest : public zorv::test::DatabaseAtualTest {
protected:
    // The order counts: the rows must be there before the session selects its company and
    // terminal. When an assertion fails here, GoogleTest skips the test body but still calls
    // TearDown.
    void SetUp() override
    {
        DatabaseAtualTest::SetUp();
        TGerenciadorLog::DefinirConexao(&conn);
        pasta = zorv::test::makeTempDir(QStringLiteral("servicos"));
        xml = pasta + QStringLiteral("/35240312345678000195550010000012341000012345-nfe.xml");
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The accented word lets the attachment check, which compares bytes, notice a change of
        // encoding on the way.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><NFe>Ação</NFe></nfeProc>");
        f.close();
        // The printer port is a path in the temporary folder. Nothing creates the file here, so
        // content in it proves that something was printed.
        porta = pasta + QStringLiteral("/lp0");

        conn.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, INSC_ESTADUAL, END_ENDERECO, END_BAIRRO, "
            "END_CIDADE, END_UF, EMAIL_SMTPHOST, EMAIL_SMTPPORTA, EMAIL_USUARIO, EMAIL_SENHA, EMAIL_NOME, EMAIL_SSLTSL, "
            "EMAIL_NFE_ENVIA, EMAIL_ENVIA_XML, EMAIL_ENVIA_XML_EMAIL) VALUES (1, 'MERCADO CENTRAL LTDA', 'MERCADO CENTRAL', "
            "'12.345.678/0001-95', '123456789', 'RUA A, 10', 'CENTRO', 'CURITIBA', 'PR', '127.0.0.1', 2525, "
            "'loja@exemplo.com.br', 'segredo', 'Mercado Central', 'NAO', 'SIM', 'SIM', 'contador@exemplo.com.br')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP, MODELOESCPOS, PORTAESCPOS) "
                                    "VALUES ('CAIXA01', 1, '10.0.0.5', 'PPESCBEMATECH', :P)"),
                     {{QStringLiteral("P"), porta}});
        // The blanks around the address are deliberate: the mail must go to the trimmed one.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, EMAIL) VALUES (5, 'JOSE', ' cliente@exemplo.com.br ')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, EMAIL) VALUES (6, 'SEM EMAIL', NULL)"));
        // The test mail server refuses this customer's address with a 550 reply, which the last
        // test relies on.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, EMAIL) VALUES (7, 'RECUSADO', 'recusa@exemplo.com.br')"));
        // Sale 10 can be mailed, 11 has a customer without an address, 12 names an XML file that
        // was never written, and 13 goes to the refused address.
        venda(10, 5, 1234, xml);
        venda(11, 6, 1235, xml);
        venda(12, 5, 1236, pasta + QStringLiteral("/nao-gerado.xml"));
        venda(13, 7, 1237, xml);

        // The connection is opened and published before the session is created, so that the
        // session can load the company and the terminal.
        dm.DBConexao.open(params);
        dmConexao = &dm;
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        ASSERT_TRUE(SessaoEmpresa->DefinirTerminalAtivo(QStringLiteral("CAIXA01")));
    }
    // Takes things down in reverse: the session goes before the connection it works with, and the
    // log is flushed while it still has conn to write to.
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        dmConexao = nullptr;
        dm.DBConexao.close();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        DatabaseAtualTest::TearDown();
    }
    // The file path is stored without checking that it exists, which is how a sale with a missing
    // XML is made.
    void venda(int codigo, int cliente, int numero, const QString& arquivo)
    {
        conn.execute(QStringLiteral("INSERT INTO VENDAS (CODIGO, EMPRESA, TIPO_NF, ID_CLIENTE, NUMERO_NOTAFISCAL, NFE_ARQUIVO) "
                                    "VALUES (:C, 1, 'NFE', :CL, :N, :A)"),
                     {{QStringLiteral("C"), codigo},
                      {QStringLiteral("CL"), cliente},
                      {QStringLiteral("N"), numero},
                      {QStringLiteral("A"), arquivo}});
    }
    // Changes a company column and reloads the session, as the company window's save does.
    void empresa(const QString& coluna, const QString& valor)
    {
        // A column name cannot be a bound parameter, so it is pasted in and must be a constant of
        // the test; the value is bound.
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET %1 = :V WHERE EMPRESA = 1").arg(coluna),
                     {{QStringLiteral("V"), valor}});
        // Without this reload the session would go on with the old settings. A failure here ends
        // just this helper, and the calling test runs on.
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    // Starts from the settings the program builds for the company, so host, sender and name are
    // really tested, and replaces just what a local server needs.
    TEnvioEmailNF envioPara(const zorv::test::SmtpPeer& peer)
    {
        TEnvioEmailNF e = TUtilitarios::ConfiguracaoEmail(SessaoEmpresa->DadosEmpresa());
        e.Smtp.port = peer.port();
        e.Smtp.user.clear(); // the test server takes no login
        e.Smtp.connectTimeoutMs = 3000;
        e.Smtp.timeoutMs = 10000;
        // A substitute DANFE maker that notes each XML it is asked for and writes a tiny file
        // under a fixed name. It captures the fixture, so the returned settings must not be used
        // after the test.
        e.GerarDanfePdf = [this](const QString& arquivoXml) {
            danfesGerados << arquivoXml;
            const QString pdf = pasta + QStringLiteral("/danfe-1234.pdf");
            QFile f(pdf);
            if (f.open(QIODevice::WriteOnly)) f.write("%PDF-1.4 DANFE\n%%EOF\n");
            return pdf;
        };
        return e;
    }

    TdmConexao dm;
    // Holds the queued answers for modal windows and the record of those shown; an empty record is
    // how tests prove that the user was told nothing.
    zorv::ui::ModalScript telas;
    QString pasta, xml, porta;
    // The XML paths handed to the substitute DANFE maker, in order of the calls.
    QStringList danfesGerados;
};

} // namespace

TEST_F(ServicosTest, PreviewShowsTheTextAndPrintsOnTheTerminalPort)
{
    const QStringList linhas{QStringLiteral("CUPOM NÃO FISCAL"), QStringLiteral("ARROZ      2 x 25,90"),
                             QStringLiteral("TOTAL 51,80")};
    // Set at the very end of the inspection: a fatal check inside the lambda leaves just the
    // lambda, and the flag then stays false.
    bool visto = false;
    // Queued before the preview opens, because PDVVisualizar does not return until the window is
    // closed. The inspection runs first, then the click on the print button.
    telas.then(answer::inspect(
        [&](QDialog& d) {
            auto* frm = qobject_cast<TFrmPDVPrint*>(&d);
            ASSERT_NE(frm, nullptr);
            EXPECT_EQ(frm, FrmPDVPrint);
            // Model and port come from the terminal's row in CONFIG_TERMINAIS, where the model is
            // written in capitals.
            EXPECT_EQ(frm->FModelo, ReceiptPrinterModel::EscBematech);
            EXPECT_EQ(frm->FPorta, porta);
            EXPECT_EQ(frm->Texto(), linhas.join(QLatin1Char('\n')));
            // The window as designed: its title bar, its bar's buttons and the place to print,
            // the receipt printer first; the text centred.
            EXPECT_EQ(frm->windowTitle(), QStringLiteral("Imprimir"));
            EXPECT_EQ(frm->lblTitulo->text(), QStringLiteral("Imprimir"));
            QStringList botoes;
            for (QPushButton* b : {frm->btnSair, frm->btnSalvar, frm->btnImprimir}) botoes << b->text();
            EXPECT_EQ(botoes, QStringList({QStringLiteral("Sair (Esc)"), QStringLiteral("Salvar"), QStringLiteral("Imprimir")}));
            QStringList locais;
            for (int i = 0; i < frm->cbImpressora->count(); ++i) locais << frm->cbImpressora->itemText(i);
            EXPECT_EQ(locais, QStringList({QStringLiteral("PDV (Impressora Não Fiscal)"),
                                           QStringLiteral("Windows (você escolhe a impressora)")}));
            EXPECT_EQ(frm->cbImpressora->currentIndex(), int(TFrmPDVPrint::LocalPDV));
            // The mask leaves just the horizontal part of the alignment, so a vertical flag cannot
            // disturb the comparison.
            EXPECT_EQ(frm->RichEditPreview->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                      Qt::AlignHCenter);
            EXPECT_EQ(frm->RichEditPreview->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            visto = true;
        },
        answer::click(QStringLiteral("btnImprimir"))));
    TUtilitarios::PDVVisualizar(linhas);

    EXPECT_TRUE(visto);
    EXPECT_EQ(telas.last().className, QStringLiteral("TFrmPDVPrint"));
    EXPECT_EQ(telas.last().result, int(QDialog::Accepted));
    // The global pointer is valid just while the window is open, as the comparison inside the
    // inspection shows, and must be null again afterwards.
    EXPECT_EQ(FrmPDVPrint, nullptr);
    // A Bematech: its table PC850 for the accents, the condensed font, the cut.
    const zorv::test::EscPosStream impresso = zorv::test::parseEscPos(readFile(porta), QStringLiteral("CP850"));
    EXPECT_TRUE(impresso.error.isEmpty()) << impresso.error.toStdString();
    // Every line ends with a line feed on paper, the last one too, hence the extra one after the
    // joined text.
    EXPECT_EQ(impresso.text, linhas.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(impresso.codeTables.first(), 2);
    EXPECT_EQ(impresso.fullCuts, 1);
}

TEST_F(ServicosTest, MiscellaneousPrintHasTheCompanyHeader)
{
    // The company's header comes first, its address parts joined by dashes, then the title and the
    // text between blank lines. The last two lines hold a single space each and are not empty, so
    // the comparison tells them apart from the others.
    const QStringList esperado{QString(),
                               QStringLiteral("MERCADO CENTRAL LTDA"),
                               QStringLiteral("CNPJ: 12.345.678/0001-95 - IE: 123456789"),
                               QStringLiteral("RUA A, 10 - CENTRO - CURITIBA - PR"),
                               QString(),
                               QStringLiteral("RESUMO DO CAIXA"),
                               QString(),
                               QString(),
                               QStringLiteral("x"),
                               QStringLiteral(" "),
                               QStringLiteral(" ")};
    EXPECT_EQ(TUtilitarios::TextoDiversos(QStringLiteral("RESUMO DO CAIXA"), QStringLiteral("x")), esperado);
    QString mostrado;
    // The window is closed by rejecting it, after its text has been copied; the text could not be
    // read once the call has returned.
    telas.then(answer::inspect([&](QDialog& d) { mostrado = qobject_cast<TFrmPDVPrint*>(&d)->Texto(); }, answer::reject()));
    TUtilitarios::ImprimirDiversos(QStringLiteral("RESUMO DO CAIXA"), QStringLiteral("x"));
    EXPECT_EQ(mostrado, esperado.join(QLatin1Char('\n')));
    EXPECT_TRUE(readFile(porta).isEmpty()); // closed without printing
}

TEST_F(ServicosTest, PreviewPrintingFailuresAndTheSystemPrinter)
{
    // The form is used directly and never shown, so no answer has to be queued for it.
    TFrmPDVPrint frm;
    frm.Alinhamento = Qt::AlignHCenter;
    // One text with a line break becomes two paragraphs. The check looks at the last one, to see
    // that the alignment reaches every paragraph and not just the first.
    frm.Adicionar(QStringLiteral("LINHA UM\nLINHA DOIS"));
    EXPECT_EQ(frm.RichEditPreview->document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    struct Case {
        QString port;
        const char* message;
    };
    // Three ways a port can fail: not configured, a network address that refuses, and a path that
    // cannot be opened. Messages are compared by their start, since the closed port number changes
    // from run to run.
    const Case cases[] = {
        {QString(), "A porta da impressora de cupom não está configurada neste terminal."},
        {QStringLiteral("127.0.0.1:%1").arg(closedPort()), "Não foi possível conectar à impressora 127.0.0.1:"},
        {QStringLiteral("/pasta/que/nao/existe/lp0"), "Não foi possível abrir a porta da impressora /pasta/que/nao/existe/lp0"},
    };
    for (const Case& c : cases) {
        frm.FPorta = c.port;
        try {
            frm.ImprimirNaPorta();
            ADD_FAILURE() << "no error for " << c.port.toStdString();
        } catch (const zorv::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The skip comes after the port checks, so those run even on a machine without the tool.
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    QPrinter pdf(QPrinter::HighResolution);
    // Writing to a PDF file takes the same path as a system printer but needs none installed.
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(pasta + QStringLiteral("/cupom.pdf"));
    frm.ImprimirNaImpressora(pdf);
    QProcess p;
    // The dash as output name makes pdftotext write to standard output, where the test reads it.
    p.start(pdftotext, {pasta + QStringLiteral("/cupom.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(QStringLiteral("LINHA UM"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("LINHA DOIS"))) << texto.toStdString();
}

// ---- e-mail --------------------------------------------------------------------------------

TEST_F(ServicosTest, EmailSettingsOfTheCompany)
{
    using zorv::net::SmtpSecurity;
    TDadosEmpresa e;
    e.EMAIL_SMTPHOST = QStringLiteral(" smtp.exemplo.com ");
    e.EMAIL_USUARIO = QStringLiteral("loja@exemplo.com");
    e.EMAIL_SENHA = QStringLiteral("s");
    e.EMAIL_NOME = QStringLiteral("Loja");
    struct Case {
        bool tls;
        int port;
        int expectedPort;
        SmtpSecurity security;
    };
    // Port 0 means not set and gives 25 without TLS or 465 with it. With TLS on, 465 is encrypted
    // from the first byte, while 587 starts in plain text and switches with STARTTLS; with TLS
    // off, 587 stays unencrypted.
    for (const Case c : {Case{false, 0, 25, SmtpSecurity::None},
                         {false, 587, 587, SmtpSecurity::None},
                         {true, 0, 465, SmtpSecurity::Tls},
                         {true, 465, 465, SmtpSecurity::Tls},
                         {true, 587, 587, SmtpSecurity::StartTls}}) {
        e.EMAIL_SSLTSL = c.tls;
        e.EMAIL_SMTPPORTA = c.port;
        const TEnvioEmailNF r = TUtilitarios::ConfiguracaoEmail(e);
        EXPECT_EQ(r.Smtp.host, QStringLiteral("smtp.exemplo.com"));
        EXPECT_EQ(r.Smtp.port, c.expectedPort);
        EXPECT_EQ(r.Smtp.security, c.security);
        EXPECT_EQ(r.Smtp.user, QStringLiteral("loja@exemplo.com"));
        EXPECT_EQ(r.Smtp.password, QStringLiteral("s"));
        // The login user doubles as the sender's address.
        EXPECT_EQ(r.Remetente, QStringLiteral("loja@exemplo.com"));
        EXPECT_EQ(r.NomeRemetente, QStringLiteral("Loja"));
    }
}

TEST_F(ServicosTest, CustomerGetsXmlAndDanfeAccountantGetsXml)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    const TEnvioEmailNF envio = envioPara(peer);

    // The last argument is false for the automatic send and true for one asked by hand; the
    // automatic one goes out here because the company has it switched on.
    TUtilitarios::EnviarEmailNF(10, envio, false);
    TUtilitarios::EnviarEmailNFContador(10, envio, false);
    EXPECT_TRUE(telas.shown().empty());
    EXPECT_TRUE(waitWindowClosed());

    const auto mails = peer.received();
    // A fatal check, because both mails are read by index below.
    ASSERT_EQ(mails.size(), 2);
    // The note number is padded to six digits, 1234 becoming 001234, and the subject carries the
    // trade name, not the registered one.
    const QString assunto = QStringLiteral("Nota Fiscal Nº: 001234 de MERCADO CENTRAL");
    const QString corpo = QStringLiteral("Segue em anexo o arquivo XML referente à Nota Fiscal de Número 001234");
    const QString nomeXml = QStringLiteral("35240312345678000195550010000012341000012345-nfe.xml");

    const zorv::test::ReceivedMail& cliente = mails[0];
    EXPECT_EQ(cliente.rcptTos, QStringList{QStringLiteral("cliente@exemplo.com.br")});
    EXPECT_EQ(cliente.mailFrom, QStringLiteral("loja@exemplo.com.br"));
    EXPECT_EQ(cliente.from, QStringLiteral("Mercado Central <loja@exemplo.com.br>"));
    EXPECT_EQ(cliente.subject, assunto);
    EXPECT_EQ(cliente.body.trimmed(), corpo);
    ASSERT_EQ(cliente.attachments.size(), 2);
    EXPECT_EQ(cliente.attachments[0].fileName, nomeXml);
    EXPECT_EQ(cliente.attachments[0].data, readFile(xml));
    EXPECT_EQ(cliente.attachments[1].fileName, QStringLiteral("danfe-1234.pdf"));
    EXPECT_EQ(cliente.attachments[1].contentType, QStringLiteral("application/pdf"));
    // One entry for two mails: the DANFE is made for the customer's mail and not for the
    // accountant's.
    EXPECT_EQ(danfesGerados, QStringList{xml});
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/danfe-1234.pdf"))); // the DANFE is kept

    const zorv::test::ReceivedMail& contador = mails[1];
    EXPECT_EQ(contador.rcptTos, QStringList{QStringLiteral("contador@exemplo.com.br")});
    EXPECT_EQ(contador.subject, assunto);
    EXPECT_EQ(contador.body.trimmed(), corpo);
    ASSERT_EQ(contador.attachments.size(), 1);
    EXPECT_EQ(contador.attachments[0].fileName, nomeXml);
    EXPECT_EQ(contador.attachments[0].data, readFile(xml));
}

TEST_F(ServicosTest, TheCustomersMailCarriesTheDanfePdfOfTheDocument)
{
    // Ends the test here when the helper reports that the tool cannot be used.
    if (!zorv::test::requirePrintTool(QStringLiteral("pdftotext"))) return;
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    // A document as the authority returned it, and the program's own DANFE maker.
    const QString real = pasta + QStringLiteral("/real-nfe.xml");
    // Copied under a name of its own, because the PDF is named after the XML: real-nfe.xml must
    // give real-nfe.pdf.
    ASSERT_TRUE(
        QFile::copy(zorv::test::sourceDir() + QStringLiteral("/tests/platform/fiscal/samples/nfe_layout4_com_prot.xml"), real));
    venda(14, 5, 1238, real);
    TEnvioEmailNF envio = envioPara(peer);
    // Puts the program's own DANFE maker back in place of the substitute, while the local server
    // settings stay.
    envio.GerarDanfePdf = TUtilitarios::ConfiguracaoEmail(SessaoEmpresa->DadosEmpresa()).GerarDanfePdf;

    TUtilitarios::EnviarEmailNF(14, envio, false);
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 1);
    ASSERT_EQ(mails[0].attachments.size(), 2);
    EXPECT_EQ(mails[0].attachments[1].fileName, QStringLiteral("real-nfe.pdf"));
    EXPECT_EQ(mails[0].attachments[1].contentType, QStringLiteral("application/pdf"));
    const QString text = zorv::test::pdfText(mails[0].attachments[1].data);
    EXPECT_TRUE(text.contains(QStringLiteral("DANFE")));
    EXPECT_TRUE(text.contains(QStringLiteral("CHAVE DE ACESSO")));
    EXPECT_TRUE(QFile::exists(zorv::DataRoot::path(QStringLiteral("NFE/PDF/real-nfe.pdf")))); // kept in the PDF folder

    // The placeholder file of the other tests is no NF-e: the customer still gets the XML.
    TUtilitarios::EnviarEmailNF(10, envio, false);
    ASSERT_EQ(peer.received().size(), 2);
    // One attachment, the XML: a DANFE that cannot be made must not hold back the mail.
    EXPECT_EQ(peer.received()[1].attachments.size(), 1);
}

TEST_F(ServicosTest, WhenMailIsSentAndWhenNot)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    TEnvioEmailNF envio = envioPara(peer);

    // The server's count runs through the whole test: 0 after the automatic send, 1 after the one
    // by hand, and still 1 after all the later calls.
    empresa(QStringLiteral("EMAIL_NFE_ENVIA"), QStringLiteral("NAO"));
    TUtilitarios::EnviarEmailNF(10, envio, false);
    EXPECT_EQ(peer.received().size(), 0) << "automatic send with EMAIL_NFE_ENVIA NAO";
    TUtilitarios::EnviarEmailNF(10, envio, true);
    EXPECT_EQ(peer.received().size(), 1) << "asked by hand";

    empresa(QStringLiteral("EMAIL_ENVIA_XML"), QStringLiteral("NAO"));
    // A send by hand overrides the switch for the customer's mail but not the one for the
    // accountant's copy.
    TUtilitarios::EnviarEmailNFContador(10, envio, true);
    EXPECT_EQ(peer.received().size(), 1) << "accountant copy off, even by hand";

    // Both switches go back on, so the missing host is the one reason left for not sending.
    empresa(QStringLiteral("EMAIL_NFE_ENVIA"), QStringLiteral("SIM"));
    empresa(QStringLiteral("EMAIL_ENVIA_XML"), QStringLiteral("SIM"));
    // A host of blanks counts as no host, and then even a send by hand ends quietly.
    envio.Smtp.host = QStringLiteral("  ");
    TUtilitarios::EnviarEmailNF(10, envio, true);
    TUtilitarios::EnviarEmailNFContador(10, envio, true);
    EXPECT_EQ(peer.received().size(), 1) << "no mail host";
    EXPECT_TRUE(telas.shown().empty()) << "and nothing shown";
}

TEST_F(ServicosTest, MissingRecipientOrFileIsToldAndNothingIsSent)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    const TEnvioEmailNF envio = envioPara(peer);

    // Sale 11 belongs to the customer whose address is null; the window must give both the reason
    // and the result.
    TUtilitarios::EnviarEmailNF(11, envio, false);
    ASSERT_EQ(telas.shown().size(), 1u);
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("Cliente não tem email cadastrado.")));
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("Não foi possivel enviar XML da Nota Fiscal por email.")));
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("E-Mail")));

    // An accountant's address made of a blank counts as missing.
    empresa(QStringLiteral("EMAIL_ENVIA_XML_EMAIL"), QStringLiteral(" "));
    TUtilitarios::EnviarEmailNFContador(10, envio, false);
    ASSERT_EQ(telas.shown().size(), 2u);
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("Email não cadastrado nas configurações.")));

    // This customer has an address, so the check of the recipient passes and the missing file is
    // what gets reported.
    TUtilitarios::EnviarEmailNF(12, envio, false);
    ASSERT_EQ(telas.shown().size(), 3u);
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("Arquivo XML não foi gerado para enviar por e-mail.")));

    TUtilitarios::EnviarEmailNF(999, envio, true); // no such sale: no customer to send to
    ASSERT_EQ(telas.shown().size(), 4u);
    EXPECT_TRUE(shownText(telas.last()).contains(QStringLiteral("Cliente não tem email cadastrado.")));

    EXPECT_TRUE(peer.received().isEmpty());
    // Nothing was asked of the DANFE maker, so recipient and file must be checked before a PDF is
    // made.
    EXPECT_TRUE(danfesGerados.isEmpty());
}

// A mail server that is down or refuses: a clear error for the caller, and the XML file and
// the sale stay as they were.
TEST_F(ServicosTest, MailServerDownOrRefusingLosesNothing)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    const QByteArray xmlAntes = readFile(xml);
    // Joins the sale's columns into one text for a comparison before and after. A null in any of
    // them would make the whole text null in SQL, so the sale must have all three filled, as sale
    // 10 does.
    const auto linhaVenda = [&] {
        return conn
            .scalar(QStringLiteral(
                "SELECT NFE_ARQUIVO || '|' || NUMERO_NOTAFISCAL || '|' || ID_CLIENTE FROM VENDAS WHERE CODIGO = 10"))
            .toString();
    };
    const QString vendaAntes = linhaVenda();

    TEnvioEmailNF fora = envioPara(peer);
    // The server itself is running; just the port is changed to one where nothing listens.
    fora.Smtp.port = closedPort();
    try {
        TUtilitarios::EnviarEmailNF(10, fora, false);
        ADD_FAILURE() << "no error";
    } catch (const SmtpError& e) {
        EXPECT_EQ(e.kind(), SmtpError::Kind::ConnectFailed);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Não foi possível conectar ao servidor de e-mail 127.0.0.1:%1: o servidor está fora "
                                 "do ar ou a porta está fechada.")
                      .arg(fora.Smtp.port));
    }
    // The error leaves through an exception, and the status window has to be closed on that path
    // too.
    EXPECT_TRUE(waitWindowClosed());

    try {
        TUtilitarios::EnviarEmailNF(13, envioPara(peer), false);
        ADD_FAILURE() << "no error";
    } catch (const SmtpError& e) {
        EXPECT_EQ(e.kind(), SmtpError::Kind::Refused);
        // The server's own reply closes the message, so the user can read why the address was
        // refused.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("recusou o envio: 550 5.1.1 Caixa postal inexistente")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(waitWindowClosed());

    EXPECT_EQ(readFile(xml), xmlAntes);
    EXPECT_EQ(linhaVenda(), vendaAntes);
    // The PDF is made before the mail goes out and is kept even though the sending failed.
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/danfe-1234.pdf")));
    EXPECT_TRUE(peer.received().isEmpty());
    // Here the routine throws and shows no window; telling the user is up to the caller, unlike
    // the missing address or file above.
    EXPECT_TRUE(telas.shown().empty());
}
