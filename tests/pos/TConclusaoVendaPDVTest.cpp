// A counter sale concluded end to end, off the test's thread on an attachment of its own:
// items entered as the counter enters them, paid, the NFC-e authorised by the stand-in,
// printed on the receipt printer and as a PDF, the money posted once; an e-mail that fails
// does not undo it; a non-fiscal terminal prints its receipt.
#include "VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "SmtpPeer.h"
#include "SoftHsmToken.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/db/Query.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/TokenStore.h"
#include "pos/TConclusaoVendaPDV.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TParcelasPDV.h"
#include "pos/TVendaPDV.h"

#include <thread>

using namespace zorv;
using namespace zorv::test;

namespace {
Money m(const char* t)
{
    return Money::parse(QString::fromUtf8(t));
}
} // namespace

class ConclusaoVendaTest : public VendaNFCeTest {
protected:
    void SetUp() override
    {
        VendaNFCeTest::SetUp();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
    }

    // A sale whose items are entered as the counter enters them (stock exit and item in one
    // posting, the item's taxes, the sale's totals), then paid in cash.
    int venderNoCaixa(const std::vector<std::pair<const char*, Money>>& itens, Money pago)
    {
        const int v = venda();
        conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
        int n = 0;
        for (const auto& [referencia, preco] : itens) {
            const int codigo = produto(QString::fromLatin1(referencia),
                                       {{QStringLiteral("ID_CST_ICMS"), 0},
                                        {QStringLiteral("ALIQ_ICMS"), Money(18)},
                                        {QStringLiteral("ID_CST_PIS"), 1},
                                        {QStringLiteral("ID_CST_COFINS"), 1},
                                        {QStringLiteral("ALIQ_PIS"), Money::parse(QStringLiteral("1.65"), true)},
                                        {QStringLiteral("ALIQ_COFINS"), Money::parse(QStringLiteral("7.6"), true)},
                                        {QStringLiteral("ID_NCM"), QStringLiteral("09012100")},
                                        {QStringLiteral("UNIDADE"), QStringLiteral("UN")}});
            conn.execute(QStringLiteral("UPDATE CAD_PRODUTOS SET PRC_VENDA = :P WHERE CODIGO = :C"),
                         {{QStringLiteral("P"), preco}, {QStringLiteral("C"), codigo}});
            db::Dataset& p = modulo->QryFBProduto;
            p.close();
            p.bind(QStringLiteral("CBARRA"), QString::fromLatin1(referencia)).bind(QStringLiteral("EMP"), 1).open();
            EXPECT_FALSE(p.isEmpty());
            ++n;
            EXPECT_TRUE(
                TUtilitarios::RegistrarItemVenda(1, v, n, Money(1), p, false, Money(), Money(), 1, QStringLiteral("PDV")));
            modulo->CalcularImpostoItem(v, n);
        }
        TVendaPDV(dm->DBConexao).CalcularTotais(v);
        const Money total =
            conn.scalar(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toMoney();
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = :R, VALORDINHEIRO = :D, TROCO = :T WHERE CODIGO = :V"),
                     {{QStringLiteral("R"), pago},
                      {QStringLiteral("D"), total},
                      {QStringLiteral("T"), pago - total},
                      {QStringLiteral("V"), v}});
        return v;
    }

    TConfigConclusao config(bool fiscal = true)
    {
        TConfigConclusao c;
        c.NFCe = configuracao();
        c.Contexto = {1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};
        c.TipoVendaFiscal = fiscal;
        c.NaturezaFiscal = fiscal ? QStringLiteral("NFCE") : QStringLiteral("PDV");
        c.Operador = QStringLiteral("ADMINISTRADOR");
        return c;
    }

    // Concluded on a thread of its own with its own connection, as the sale window runs it.
    TResultadoConclusao concluir(int v, const TConfigConclusao& c)
    {
        TResultadoConclusao r;
        std::thread t([&] {
            db::Connection propria;
            propria.open(params);
            TConclusaoVendaPDV conclusao(propria, c);
            conclusao.OnStatusChange = [this](const QString& s) {
                std::lock_guard l(trava);
                textos << s;
            };
            r = conclusao.Concluir(v);
        });
        t.join();
        guardarSaida(v);
        return r;
    }

    int caixa = 0;
    std::mutex trava;
    QStringList textos;
};

TEST_F(ConclusaoVendaTest, SaleFromItemsToAnAuthorisedPrintedAndPostedNFCe)
{
    const int v = venderNoCaixa({{"CAFE", Money::parse(QStringLiteral("18.90"), true)},
                                 {"ACUCAR", Money::parse(QStringLiteral("5.49"), true)},
                                 {"LEITE", Money::parse(QStringLiteral("4.99"), true)}},
                                Money(50));
    const TResultadoConclusao r = concluir(v, config());
    ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Falhas.isEmpty()) << r.Falhas.join(u'\n').toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("501"));
    const QString chave = coluna(v, "NFE_CHAVEACESSO");
    EXPECT_TRUE(sefaz.isAuthorised(chave));
    const QByteArray proc = ler(coluna(v, "NFE_ARQUIVO"));
    EXPECT_TRUE(proc.contains("<vNF>29.38</vNF>")) << proc.constData();
    EXPECT_TRUE(proc.contains("<vPag>50.00</vPag>"));
    EXPECT_TRUE(proc.contains("<vTroco>20.62</vTroco>"));
    EXPECT_FALSE(proc.contains("<dest>"));
    EXPECT_FALSE(proc.contains("<dhSaiEnt>"));

    // Printed: the receipt printer's bytes and the PDF.
    const EscPosStream esc = parseEscPos(ler(pasta + QStringLiteral("/impressora.bin")), QStringLiteral("CP1252"));
    EXPECT_EQ(esc.error, QString());
    expectInOrder(esc.text, {QStringLiteral("PRODUTO CAFE"), QStringLiteral("PRODUTO LEITE"), QStringLiteral("29,38")});
    ASSERT_EQ(esc.qrStored.size(), 1);
    if (requirePrintTool(QStringLiteral("pdftotext"))) {
        const QDir pdfs(pasta + QStringLiteral("/pdf"));
        const QStringList arquivos = pdfs.entryList({QStringLiteral("*.pdf")});
        ASSERT_EQ(arquivos.size(), 1);
        EXPECT_TRUE(pdfText(ler(pdfs.filePath(arquivos[0]))).contains(sefaz.protocolOf(chave)));
    }

    // Posted: one cash row of the cash kept; stock moved once per item.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT VLR_CREDITO FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
            .toMoney(),
        Money::parse(QStringLiteral("29.38"), true));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE NUMERO_DOCUMENTO = :V"),
                     {{QStringLiteral("V"), QString::number(v)}}),
              3);
    EXPECT_TRUE(textos.contains(QStringLiteral("NFCe autorizada! Imprimindo cupom...")));
}

// The register closed meanwhile: the sale stays concluded, the posting is refused whole and
// posted once the register is open again, without a second row.
TEST_F(ConclusaoVendaTest, PostingRefusedOnAClosedRegisterIsPostedLaterOnce)
{
    const int v = venderNoCaixa({{"PAO", Money(8)}}, Money(10));
    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO' WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    const TResultadoConclusao r = concluir(v, config());
    ASSERT_TRUE(r.Concluida());
    ASSERT_EQ(r.Falhas.size(), 1);
    EXPECT_TRUE(r.Falhas[0].contains(QStringLiteral("não está aberto"))) << r.Falhas[0].toStdString();
    // Told in its own box, with its reason.
    const std::vector<TAvisoConclusao> avisos = r.AvisosFalhas();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Titulo, QStringLiteral("Erro de Registro"));
    EXPECT_TRUE(avisos[0].Texto.startsWith(QStringLiteral("Falha ao registrar movimentação de caixa. Verifique os logs.")));
    EXPECT_TRUE(avisos[0].Texto.contains(QStringLiteral("não está aberto"))) << avisos[0].Texto.toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 0);

    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'ABERTO' WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    TConclusaoVendaPDV(conn, config()).RegistrarPagamentos(v);
    TConclusaoVendaPDV(conn, config()).RegistrarPagamentos(v);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
}

// The document's folder cannot be written (a full disk, a folder that cannot be made): the
// sale stays pending and the message says what failed, not "check the connection"; once the
// folder is there, the same sale is concluded.
TEST_F(ConclusaoVendaTest, LocalWriteFailureSaysWhatFailedAndTheSaleIsConcludedLater)
{
    const int v = venderNoCaixa({{"ARROZ", Money(12)}}, Money(12));
    QFile bloqueio(pasta + QStringLiteral("/arquivo-comum"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    TConfigConclusao c = config();
    c.NFCe.WebServices.saveDir = bloqueio.fileName() + QStringLiteral("/xml");
    const TResultadoConclusao r = concluir(v, c);
    EXPECT_FALSE(r.Concluida());
    EXPECT_EQ(r.Desfecho, TDesfechoVenda::Pendente);
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("Não foi possível criar a pasta"))) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.contains(c.NFCe.WebServices.saveDir)) << r.Mensagem.toStdString();
    EXPECT_FALSE(r.Mensagem.contains(QStringLiteral("Verifique a conexão"))) << r.Mensagem.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 0);

    const TResultadoConclusao depois = concluir(v, config());
    ASSERT_TRUE(depois.Concluida()) << depois.Mensagem.toStdString();
    EXPECT_TRUE(sefaz.isAuthorised(coluna(v, "NFE_CHAVEACESSO")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
}

// The customer's e-mail server refuses: the sale is concluded and posted all the same, the
// failure listed and the mail left pending.
TEST_F(ConclusaoVendaTest, FailedEmailNeverUndoesTheSale)
{
    const int cliente = conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, CPF_CNPJ, EMAIL) "
                                                   "VALUES ('JOANA', '529.982.247-25', 'joana@example.com') RETURNING CODIGO"))
                            .toInt();
    const int v = venderNoCaixa({{"QUEIJO", Money(30)}}, Money(30));
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :C, CLIENTE_CPFCNPJ = '529.982.247-25' WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), cliente}, {QStringLiteral("V"), v}});
    TConfigConclusao c = config();
    c.Empresa = SessaoEmpresa->DadosEmpresa();
    c.Email.Smtp.host = QStringLiteral("127.0.0.1");
    c.Email.Smtp.port = 1; // nothing listens there
    c.Email.Remetente = QStringLiteral("loja@example.com");
    const TResultadoConclusao r = concluir(v, c);
    ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
    ASSERT_EQ(r.Falhas.size(), 1);
    EXPECT_TRUE(r.Falhas[0].startsWith(QStringLiteral("Erro ao enviar e-mail da NFC-e: "))) << r.Falhas[0].toStdString();
    const std::vector<TAvisoConclusao> avisos = r.AvisosFalhas();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Titulo, QStringLiteral("EMAIL"));
    EXPECT_EQ(avisos[0].Texto, r.Falhas[0]);
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
    const QByteArray proc = ler(coluna(v, "NFE_ARQUIVO"));
    EXPECT_TRUE(proc.contains("<CPF>52998224725</CPF>"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_EMAIL WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
}

// A non-fiscal terminal prints the sale's receipt and posts its money under "PDV".
TEST_F(ConclusaoVendaTest, NonFiscalTerminalPrintsItsReceipt)
{
    const int v = venderNoCaixa({{"BOLO", Money(12)}}, Money(12));
    const TResultadoConclusao r = concluir(v, config(false));
    ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Falhas.isEmpty()) << r.Falhas.join(u'\n').toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("FATURADO"));
    EXPECT_EQ(coluna(v, "NFE_TRANSMITIDO"), QStringLiteral("NAO"));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), 0);
    const EscPosStream esc = parseEscPos(ler(pasta + QStringLiteral("/impressora.bin")), QStringLiteral("CP1252"));
    EXPECT_TRUE(esc.text.contains(QStringLiteral("COMPROVANTE DE VENDA"))) << esc.text.toStdString();
    EXPECT_TRUE(
        conn.scalar(QStringLiteral("SELECT HISTORICO FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}})
            .toString()
            .startsWith(QStringLiteral("ORIGEM: PDV")));
}

// A receipt has no document to guard its payments: a sale they do not cover is refused by the
// conclusion itself, with the sale window's message, and nothing is written or printed; paid
// to the centavo, the same sale is concluded.
TEST_F(ConclusaoVendaTest, NonFiscalSaleNotCoveredByItsPaymentsIsRefusedWithNothingWritten)
{
    const int v =
        venderNoCaixa({{"TORTA", Money::parse(QStringLiteral("12.35"), true)}}, Money::parse(QStringLiteral("12.34"), true));
    const QString statusAntes = coluna(v, "STATUS");
    const TResultadoConclusao r = concluir(v, config(false));
    EXPECT_FALSE(r.Concluida());
    EXPECT_EQ(r.Desfecho, TDesfechoVenda::PagamentoInsuficiente);
    EXPECT_EQ(TituloDesfecho(r.Desfecho), QStringLiteral("Pendência no Pagamento"));
    EXPECT_EQ(r.Mensagem, QStringLiteral("O valor total recebido (12,34) é menor que o valor total da venda (12,35).\r\n"
                                         "Por favor, ajuste o pagamento."));
    EXPECT_EQ(coluna(v, "STATUS"), statusAntes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), {{QStringLiteral("V"), v}}), 0);
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/impressora.bin")));
    EXPECT_TRUE(r.CupomVisualizar.isEmpty());

    conn.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = TOTAL_NF WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
    EXPECT_EQ(TConclusaoVendaPDV::PendenciaPagamento(conn, v), QString());
    const TResultadoConclusao pago = concluir(v, config(false));
    ASSERT_TRUE(pago.Concluida()) << pago.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("FATURADO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
}

// A fiscal terminal without a certificate: the sale is refused before a number is spent, says
// where the certificate is set up, and keeps its items and payments; once the certificate is
// there the same sale is concluded.
TEST_F(ConclusaoVendaTest, WithoutACertificateTheSaleWaitsUnnumberedAndIsConcludedLater)
{
    const int v = venderNoCaixa({{"CAFE", Money(20)}}, Money(20));
    TConfigConclusao semCertificado = config();
    semCertificado.NFCe.WebServices.certificate = {};
    semCertificado.NFCe.Terminal = QStringLiteral("CAIXA01");
    const TResultadoConclusao r = concluir(v, semCertificado);
    ASSERT_EQ(r.Desfecho, TDesfechoVenda::SemCertificado) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("Certificado digital não configurado."))) << r.Mensagem.toStdString();
    // Where the certificate is set, and how the terminal sells with non-fiscal receipts meanwhile.
    for (const char* passo :
         {"Sistema > Configurações da Empresa, aba \"Certificado | Email\"",
          "página \"Terminal\": selecione este terminal (CAIXA01)", "marque \"Não Fiscal\" em \"Qual tipo de emissão?\""})
        EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(passo))) << r.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL").toInt(), 0);
    EXPECT_TRUE(coluna(v, "NFE_CHAVEACESSO").isEmpty());
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(coluna(v, "VALORRECEBIDO").toDouble(), 20.0);
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 0);

    const TResultadoConclusao depois = concluir(v, config());
    ASSERT_TRUE(depois.Concluida()) << depois.Mensagem.toStdString();
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("501"));
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}), 1);
}

// An A3 certificate on a token (SoftHSM2 through p11-kit): a token missing, an expired
// certificate, another company's certificate and a wrong PIN each stop the sale before it takes
// a number, the first three without costing a PIN try; with the company's token and its PIN the
// token signs the NFC-e and authenticates the connection to the authority.
TEST_F(ConclusaoVendaTest, A3TokenRefusesBeforeTheNumberAndSignsTheSale)
{
    const TestPki& pki = TestPki::instance();
    const int v = venderNoCaixa({{"PAO", Money(8)}}, Money(8));
    int pedidos = 0;
    QByteArray pin;
    // The program's store forgets this test's prompt and token whatever happens below.
    struct Limpeza {
        ~Limpeza()
        {
            fiscal::TokenStore::shared().setPinPrompt({});
            fiscal::TokenStore::resetShared();
        }
    } limpeza;
    const auto configA3 = [&](const QByteArray& pfx) {
        TConfigConclusao c = config();
        c.NFCe.WebServices.certificate = {};
        c.NFCe.WebServices.certificate.tokenSerial = fiscal::Certificate::fromPfx(pfx, pki.pfxPassword).serialNumber();
        c.NFCe.WebServices.certificate.ownerCnpj = QStringLiteral("11.222.333/0001-81");
        c.NFCe.Terminal = QStringLiteral("CAIXA01");
        return c;
    };
    const auto prepararToken = [&](SoftHsmToken& token, const QByteArray& pfx, const QByteArray& pinDigitado) {
        fiscal::TokenStore::resetShared();
        if (!pfx.isEmpty()) {
            token.initToken();
            token.importPfx(pfx, pki.pfxPassword);
        }
        pedidos = 0;
        pin = pinDigitado;
        fiscal::TokenStore::shared().setPinPrompt([&](const fiscal::PinRequest&) {
            ++pedidos;
            return std::optional<QByteArray>(pin);
        });
    };
    const struct {
        const char* nome;
        QByteArray pfx; // on the token; empty: no token
        QByteArray pin;
        const char* trecho;
        int pedidosPin;
    } casos[] = {
        {"sem token", {}, "1234", "não encontrado", 0},
        {"vencido", pki.expiredClientPfx, "1234", "vencido", 0},
        {"outra empresa", pki.otherCompanyPfx, "1234", "pertence a outro CNPJ", 0},
        {"PIN errado", pki.clientPfx, "0000", "PIN incorreto", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        SoftHsmToken token;
        prepararToken(token, c.pfx, c.pin);
        const TResultadoConclusao r = concluir(v, configA3(c.pfx.isEmpty() ? pki.clientPfx : c.pfx));
        EXPECT_EQ(r.Desfecho, TDesfechoVenda::SemCertificado) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(c.trecho))) << r.Mensagem.toStdString();
        EXPECT_EQ(pedidos, c.pedidosPin);
        EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL").toInt(), 0);
        EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("ABERTO"));
        EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), 0);
        fiscal::TokenStore::resetShared();
    }

    SoftHsmToken token;
    prepararToken(token, pki.clientPfx, "1234");
    const TResultadoConclusao r = concluir(v, configA3(pki.clientPfx));
    ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(coluna(v, "NUMERO_NOTAFISCAL"), QStringLiteral("501"));
    EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
    ASSERT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), 1);
    EXPECT_TRUE(sefaz.received().last().clientSubject.contains(pki.clientCommonName));
}

// No receipt printer where the terminal says: the sale is concluded and posted, and the
// outcome says the receipt was not printed, apart from the failures of the final steps.
TEST_F(ConclusaoVendaTest, ReceiptNotPrintedLeavesTheSaleConcluded)
{
    for (const bool fiscal : {true, false}) {
        SCOPED_TRACE(fiscal ? "NFC-e" : "cupom não fiscal");
        const int v = venderNoCaixa({{fiscal ? "PAO-F" : "PAO-N", Money(8)}}, Money(10));
        TConfigConclusao c = config(fiscal);
        c.NFCe.Impressora = devices::ReceiptPrinterSettings::forModel(devices::ReceiptPrinterModel::EscPosEpson,
                                                                      QStringLiteral("/nao-existe/impressora"));
        const TResultadoConclusao r = concluir(v, c);
        ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.ErroImpressao.isEmpty());
        EXPECT_TRUE(r.Falhas.isEmpty()) << r.Falhas.join(u'\n').toStdString();
        EXPECT_EQ(coluna(v, "STATUS"), fiscal ? QStringLiteral("TRANSMITIDO") : QStringLiteral("FATURADO"));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}}),
                  1);
    }
}

// No receipt printer set up on the terminal (a new shop's): nothing is sent to a port that
// is not there, no failure is told, the drawer is not tried; the window gets the receipt's
// text (as wide as the terminal's roll) or the DANFCe's document to show in a preview.
TEST_F(ConclusaoVendaTest, WithoutAPrinterTheReceiptIsLeftForThePreview)
{
    for (const bool fiscal : {true, false}) {
        SCOPED_TRACE(fiscal ? "NFC-e" : "cupom não fiscal");
        const int v = venderNoCaixa({{fiscal ? "PAO-SF" : "PAO-SN", Money(8)}}, Money(10));
        TConfigConclusao c = config(fiscal);
        c.NFCe.Impressora = devices::ReceiptPrinterSettings::forModel(devices::ReceiptPrinterModel::EscPosEpson, QString());
        c.NFCe.AbrirGaveta = true;
        const TResultadoConclusao r = concluir(v, c);
        ASSERT_TRUE(r.Concluida()) << r.Mensagem.toStdString();
        EXPECT_EQ(r.ErroImpressao, QString());
        EXPECT_TRUE(r.Falhas.isEmpty()) << r.Falhas.join(u'\n').toStdString();
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/impressora.bin")));
        if (fiscal) {
            EXPECT_TRUE(r.CupomVisualizar.isEmpty());
            EXPECT_TRUE(r.DanfceVisualizar.contains(coluna(v, "NFE_CHAVEACESSO").toUtf8()));
            EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("TRANSMITIDO"));
        } else {
            EXPECT_TRUE(r.DanfceVisualizar.isEmpty());
            ASSERT_FALSE(r.CupomVisualizar.isEmpty());
            EXPECT_TRUE(r.CupomVisualizar.join(u'\n').contains(QStringLiteral("COMPROVANTE DE VENDA")));
            for (const QString& l : r.CupomVisualizar) EXPECT_LE(l.size(), 40) << l.toStdString(); // the roll's 40 columns
            EXPECT_EQ(coluna(v, "STATUS"), QStringLiteral("FATURADO"));
        }
    }
}

// Sales paid by card, store credit and cheque, their receivables written as the payment
// window's dialogs write them, concluded into authorised NFC-e: each payment group with its
// kind, brand and authorisation, the change only from cash, the receivables left for the
// finance windows with the note's number.
TEST_F(ConclusaoVendaTest, NonCashSalesAuthorisedWithTheirPaymentGroupsAndReceivables)
{
    const int debito = 2; // the seeded debit form: one term of 0 days
    const int credito3x = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, "
                                                     "PARCELAMINIMA, VENCIMENTO_DIA, ATIVO) VALUES ('CREDITO 3X', "
                                                     "'FPCARTAOCREDITO', 0, 0, 0, 0, 'SIM') RETURNING CODIGO"))
                              .toInt();
    for (int d : {30, 60, 90})
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                     {{QStringLiteral("C"), credito3x}, {QStringLiteral("D"), d}});
    const int credito1x = 3, crediario = 4; // seeded: one term of 30 days each
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('MARIA', 'SP') RETURNING CODIGO")).toInt();
    const TContextoVenda ctx{1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};

    struct Case {
        const char* name;
        std::function<void(int venda, TRecebiveisPDV&)> pagar;
        const char* dinheiro; // cash handed over, "" none
        std::vector<QString> grupos;
        const char* troco; // "" none
        int cartoes, titulos;
    };
    const auto band = [](const char* tBand, const char* cAut) {
        return QStringLiteral("<card><tpIntegra>2</tpIntegra><tBand>%1</tBand><cAut>%2</cAut></card>")
            .arg(QLatin1String(tBand), QLatin1String(cAut));
    };
    const Case cases[] = {
        {"a debit card",
         [&](int v, TRecebiveisPDV& r) { r.GerarCartao(v, m("29,38"), false, debito, 0, QStringLiteral("000111")); },
         "",
         {QStringLiteral("<detPag><indPag>0</indPag><tPag>04</tPag><vPag>29.38</vPag>") + band("01", "000111")},
         "",
         1,
         0},
        {"a credit card in three instalments",
         [&](int v, TRecebiveisPDV& r) { r.GerarCartao(v, m("29,38"), true, credito3x, 1, QStringLiteral("CRED-222")); },
         "",
         {QStringLiteral("<detPag><indPag>1</indPag><tPag>03</tPag><vPag>29.38</vPag>") + band("02", "CRED-222")},
         "",
         3,
         0},
        {"store credit",
         [&](int v, TRecebiveisPDV& r) {
             r.DefinirClienteForma(v, cliente, crediario);
             r.GerarCrediario(v, m("29,38"));
         },
         "",
         {QStringLiteral("<detPag><indPag>1</indPag><tPag>05</tPag><vPag>29.38</vPag></detPag>")},
         "",
         0,
         1},
        {"a cheque",
         [&](int v, TRecebiveisPDV& r) {
             r.DefinirClienteForma(v, cliente, 0);
             r.GravarCheque(
                 v, {0, QStringLiteral("850001"), QDate::currentDate().addDays(30), m("29,38"), QStringLiteral("BANCO 001")},
                 m("29,38"));
         },
         "",
         {QStringLiteral("<detPag><indPag>1</indPag><tPag>02</tPag><vPag>29.38</vPag></detPag>")},
         "",
         0,
         1},
        {"two cards and cash with change",
         [&](int v, TRecebiveisPDV& r) {
             r.GerarCartao(v, m("10"), false, debito, 5, QStringLiteral("DEB-1"));
             r.GerarCartao(v, m("15"), true, credito1x, 0, QStringLiteral("CRED-2"));
         },
         "10",
         {QStringLiteral("<detPag><indPag>0</indPag><tPag>01</tPag><vPag>10.00</vPag></detPag>"),
          QStringLiteral("<detPag><indPag>0</indPag><tPag>04</tPag><vPag>10.00</vPag>") + band("06", "DEB-1"),
          QStringLiteral("<detPag><indPag>0</indPag><tPag>03</tPag><vPag>15.00</vPag>") + band("01", "CRED-2")},
         "5.62",
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int v = venderNoCaixa({{"CAFE", m("18,90")}, {"ACUCAR", m("5,49")}, {"LEITE", m("4,99")}}, Money());
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = 0, VALORDINHEIRO = 0, TROCO = 0 WHERE CODIGO = :V"),
                     {{QStringLiteral("V"), v}});
        TRecebiveisPDV r(conn, ctx);
        c.pagar(v, r);
        // What the payment window hands back, stored as the sale window stores it.
        TPagamentoPDV pg;
        pg.CarregarVenda(conn, v);
        if (*c.dinheiro) pg.Receber(TEspeciePagamento::Dinheiro, m(c.dinheiro));
        ASSERT_TRUE(pg.Quitado());
        pg.GravarNaVenda(conn);

        const TResultadoConclusao res = concluir(v, config());
        ASSERT_TRUE(res.Concluida()) << res.Mensagem.toStdString();
        EXPECT_TRUE(res.Falhas.isEmpty()) << res.Falhas.join(u'\n').toStdString();
        EXPECT_TRUE(sefaz.isAuthorised(coluna(v, "NFE_CHAVEACESSO")));
        const QByteArray proc = ler(coluna(v, "NFE_ARQUIVO"));
        EXPECT_TRUE(proc.contains("<vNF>29.38</vNF>"));
        for (const QString& g : c.grupos) EXPECT_TRUE(proc.contains(g.toUtf8())) << g.toStdString() << "\n" << proc.constData();
        EXPECT_EQ(proc.count("<detPag>"), qsizetype(c.grupos.size()));
        if (*c.troco) {
            EXPECT_TRUE(proc.contains(QByteArray("<vTroco>") + c.troco + "</vTroco>"));
        } else {
            EXPECT_FALSE(proc.contains("<vTroco>"));
        }

        // The receivables stay for the finance windows, with the note's number.
        const db::Params p{{QStringLiteral("V"), v}, {QStringLiteral("N"), coluna(v, "NUMERO_NOTAFISCAL").toInt()}};
        EXPECT_EQ(
            contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND NOTAFISCAL = :N AND QUITADO = 'NAO'"),
                   p),
            c.cartoes);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND QUITADO = 'NAO' "
                                        "AND CLIENTE = :C"),
                         {{QStringLiteral("V"), v}, {QStringLiteral("C"), cliente}}),
                  c.titulos);
        // The register takes every kind once, the cash less the change.
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"),
                              {{QStringLiteral("V"), v}})
                      .toMoney(),
                  m("29,38"));
    }
}
