// The mails of a concluded sale against an SMTP server on loopback: who gets what, nothing for
// contingency or a sale without a fiscal document, and a server that is down leaves the mail
// pending (logged) while the sale stays as it was, to be sent once the server is back.
#include "domain/TEmailVendaPDV.h"
#include "../foundation/BancoVendas.h"
#include "SmtpPeer.h"
#include "TestSupport.h"
#include "foundation/ui/TUtilitarios.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

#include <future>

using zorv::db::Query;
using zorv::test::VendasTest;

namespace {

// Gives each test a company that mails the XML to its accountant, a customer with an address, and
// helpers to create sales, build a sender for a chosen port and read the mail queue back. The
// sender takes its settings from the company session, so that session has to be loaded before a
// sender is built.
class EmailVendaPDVTest : public VendasTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the statements below already use its connection.
        VendasTest::SetUp();
        pasta = zorv::test::makeTempDir(QStringLiteral("email-venda"));
        conn.execute(
            QStringLiteral("UPDATE CONFIG_EMPRESAS SET NOME_FANTASIA = 'MERCADO CENTRAL', EMAIL_SMTPHOST = '127.0.0.1', "
                           "EMAIL_USUARIO = 'loja@exemplo.com.br', EMAIL_NOME = 'Mercado Central', EMAIL_ENVIA_XML = 'SIM', "
                           "EMAIL_ENVIA_XML_EMAIL = 'contador@exemplo.com.br', EMAIL_NFE_ENVIA = 'NAO' WHERE EMPRESA = 1"));
        // The company is selected after the UPDATE so that the session's company data holds the
        // mail settings just written. The tests that change CONFIG_EMPRESAS later select it again
        // for the same reason.
        selecionarEmpresa(1);
        cliente =
            conn.scalar(QStringLiteral(
                            "INSERT INTO CAD_CLIENTES (NOME, EMAIL) VALUES ('JOSE', 'jose@exemplo.com.br') RETURNING CODIGO"))
                .toInt();
    }
    // A concluded NFC-e sale with its XML on disk; without a document or an access key on request.
    int venda(bool documento = true, bool chave = true)
    {
        // The counter gives each sale its own XML file, so several sales in one test do not share
        // one.
        const QString xml = pasta + QStringLiteral("/venda-%1-nfe.xml").arg(++arquivos);
        QFile f(xml);
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns int.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<NFe/>");
        f.close();
        // A missing document or access key is stored as null. Without the document the customer
        // gets no copy, and without the key the sale does not count as a fiscal one and nobody
        // gets a mail. The key is 44 characters long, and the cancellation test repeats the same
        // one.
        return conn
            .scalar(
                QStringLiteral("INSERT INTO VENDAS (EMPRESA, STATUS, NUMERO_NOTAFISCAL, ID_CLIENTE, CLIENTE_CPFCNPJ, "
                               "NFE_ARQUIVO, NFE_CHAVEACESSO) VALUES (1, 'TRANSMITIDO', 42, :C, :D, :A, :K) RETURNING CODIGO"),
                {{QStringLiteral("C"), cliente},
                 {QStringLiteral("D"), documento ? zorv::db::Value(QStringLiteral("12345678909")) : zorv::db::Value()},
                 {QStringLiteral("A"), xml},
                 {QStringLiteral("K"), chave ? zorv::db::Value(QString(44, QLatin1Char('3'))) : zorv::db::Value()}})
            .toInt();
    }
    TEmailVendaPDV emails(int porta)
    {
        // Starts from the company's real settings and changes what a loopback server needs: the
        // port, no user, and short timeouts so that a failure ends the test soon. With no PDF
        // generator the XML is the sole attachment of an ordinary mail, which the attachment
        // counts rely on.
        TEnvioEmailNF envio = TUtilitarios::ConfiguracaoEmail(SessaoEmpresa->DadosEmpresa());
        envio.Smtp.port = porta;
        envio.Smtp.user.clear();
        envio.Smtp.connectTimeoutMs = 3000;
        envio.Smtp.timeoutMs = 10000;
        envio.GerarDanfePdf = nullptr;
        return TEmailVendaPDV(dm->DBConexao, SessaoEmpresa->DadosEmpresa(), envio);
    }
    // Gives one "destination situation attempts" line per queued mail of the sale. Sorting by
    // destination puts CLIENTE before CONTADOR, so the tests can compare whole lists.
    QStringList situacao(int v)
    {
        QStringList out;
        Query q(conn,
                QStringLiteral("SELECT DESTINO, SITUACAO, TENTATIVAS FROM VENDAS_EMAIL WHERE ID_VENDA = :V ORDER BY DESTINO"));
        q.bind(QStringLiteral("V"), v).open();
        while (q.next())
            out << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString()).arg(q.value(2).toInt());
        return out;
    }
    // Asking for port 0 lets the system pick a free one. The number is read before the socket goes
    // out of scope, and after that nothing listens there, so a connection is refused.
    static int portaFechada()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort(); // closed again when s goes
    }

    QString pasta;
    int cliente = 0;
    int arquivos = 0;
};

TEST_F(EmailVendaPDVTest, CustomerWithADocumentAndAccountantGetTheXmlOnceEach)
{
    zorv::test::SmtpPeer peer;
    // The peer must be running before its port is read for the sender.
    ZORV_START_SMTP_PEER(peer);
    TEmailVendaPDV e = emails(peer.port());

    const int v = venda();
    const auto r = e.EnviarDaVenda(v, false);
    EXPECT_EQ(r.Enviados, 2);
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(u'\n').toStdString();
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 2);
    // The recipients are sorted because the order in which the two mails leave is not part of what
    // is checked.
    QStringList para;
    for (const auto& m : mails) para << m.rcptTos;
    para.sort();
    EXPECT_EQ(para, (QStringList{QStringLiteral("contador@exemplo.com.br"), QStringLiteral("jose@exemplo.com.br")}));
    // The note number is padded to six digits, 42 becoming 000042, and the shop name is the
    // NOME_FANTASIA set in the fixture.
    EXPECT_EQ(mails[0].subject, QStringLiteral("Nota Fiscal Nº: 000042 de MERCADO CENTRAL"));
    EXPECT_EQ(situacao(v), (QStringList{QStringLiteral("CLIENTE ENVIADO 1"), QStringLiteral("CONTADOR ENVIADO 1")}));

    // Concluding again (a second press, a resend of everything) mails nobody twice.
    e.EnviarDaVenda(v, false);
    e.Enviar();
    EXPECT_EQ(peer.received().size(), 2);

    // Contingency: no accountant copy. No document: no customer copy. No fiscal document: nothing.
    const int contingencia = venda();
    const int semDocumento = venda(false);
    const int naoFiscal = venda(true, false);
    e.EnviarDaVenda(contingencia, true);
    e.EnviarDaVenda(semDocumento, false);
    e.EnviarDaVenda(naoFiscal, false);
    EXPECT_EQ(situacao(contingencia), QStringList{QStringLiteral("CLIENTE ENVIADO 1")});
    EXPECT_EQ(situacao(semDocumento), QStringList{QStringLiteral("CONTADOR ENVIADO 1")});
    EXPECT_TRUE(situacao(naoFiscal).isEmpty());
    // Two mails from the first sale, one from the contingency sale, one from the sale without a
    // document and none from the non-fiscal one make 4.
    EXPECT_EQ(peer.received().size(), 4);
}

TEST_F(EmailVendaPDVTest, AServerThatIsDownLeavesTheMailPendingAndTheSaleAsItWas)
{
    const int v = venda();
    // Joins the sale's status, file and note number into one string, to be compared before and
    // after the failed sending. In SQL a null part would make the whole result null, so all three
    // must be filled in, as venda() does.
    const auto linhaVenda = [&] {
        return conn
            .scalar(
                QStringLiteral("SELECT STATUS || '|' || NFE_ARQUIVO || '|' || NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"),
                {{QStringLiteral("V"), v}})
            .toString();
    };
    const QString antes = linhaVenda();

    TEmailVendaPDV fora = emails(portaFechada());
    const auto r = fora.EnviarDaVenda(v, false);
    EXPECT_EQ(r.Enviados, 0);
    EXPECT_EQ(r.Pendentes, 2);
    ASSERT_EQ(r.Erros.size(), 2);
    EXPECT_TRUE(
        r.Erros[0].startsWith(QStringLiteral("Erro ao enviar e-mail da NFC-e: Não foi possível conectar ao servidor de e-mail")))
        << r.Erros[0].toStdString();
    // A failed try is counted, yet the mail stays PENDENTE, which is what lets a later sending
    // pick it up.
    EXPECT_EQ(situacao(v), (QStringList{QStringLiteral("CLIENTE PENDENTE 1"), QStringLiteral("CONTADOR PENDENTE 1")}));
    EXPECT_EQ(linhaVenda(), antes);
    EXPECT_GE(
        contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_EMAIL WHERE ULTIMO_ERRO STARTING WITH 'Não foi possível conectar'")),
        2);

    // The server is back: the resend of everything pending delivers them, once.
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    TEmailVendaPDV e = emails(peer.port());
    const auto r2 = e.Enviar();
    EXPECT_EQ(r2.Enviados, 2);
    // Attempt 1 was the failure against the closed port and attempt 2 the delivery, so the count
    // continues on the same row and no new mail is queued.
    EXPECT_EQ(situacao(v), (QStringList{QStringLiteral("CLIENTE ENVIADO 2"), QStringLiteral("CONTADOR ENVIADO 2")}));
    e.Enviar();
    EXPECT_EQ(peer.received().size(), 2);
}

TEST_F(EmailVendaPDVTest, ACustomerWithoutAnAddressIsToldAndNotRetried)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    conn.execute(QStringLiteral("UPDATE CAD_CLIENTES SET EMAIL = NULL"));
    // With the accountant's copy switched off, the customer's mail is the only one in play, so the
    // single warning and the single queue line must come from the missing address.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_ENVIA_XML = 'NAO'"));
    selecionarEmpresa(1);
    TEmailVendaPDV e = emails(peer.port());
    const int v = venda();
    const auto r = e.EnviarDaVenda(v, false);
    ASSERT_EQ(r.Avisos.size(), 1);
    EXPECT_TRUE(r.Avisos[0].startsWith(QStringLiteral("Cliente não tem email cadastrado.")));
    EXPECT_EQ(situacao(v), QStringList{QStringLiteral("CLIENTE DESCARTADO 1")});
    // The mail was marked DESCARTADO, so the general sending passes over it and the warning is not
    // repeated.
    EXPECT_TRUE(e.Enviar().Avisos.isEmpty());
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace

TEST_F(EmailVendaPDVTest, TwoProgramsSendingThePendingMailsTogetherSendEachOnce)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    TEmailVendaPDV agenda = emails(peer.port());
    // Agendar queues the mails without sending them. Four sales with a customer and an accountant
    // copy each leave 8 pending.
    for (int i = 0; i < 4; ++i) agenda.Agendar(venda(), false);

    const TDadosEmpresa empresa = SessaoEmpresa->DadosEmpresa();
    TEnvioEmailNF envio = TUtilitarios::ConfiguracaoEmail(empresa);
    envio.Smtp.port = peer.port();
    envio.Smtp.user.clear();
    envio.GerarDanfePdf = nullptr;
    // Each run opens a connection of its own, as a separate program would, so the two meet only in
    // the database. The captured settings are shared by reference and stay alive because both
    // results are awaited before the test ends.
    auto programa = [&] {
        zorv::db::Connection c;
        c.open(params);
        return TEmailVendaPDV(c, empresa, envio).Enviar().Enviados;
    };
    auto a = std::async(std::launch::async, programa);
    auto b = std::async(std::launch::async, programa);
    // How the two runs divide the mails is a matter of timing, so only the sum is fixed. A mail
    // taken by both would push the total or the peer's count above 8, or leave an attempt count
    // other than 1.
    EXPECT_EQ(a.get() + b.get(), 8);
    EXPECT_EQ(peer.received().size(), 8);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_EMAIL WHERE SITUACAO = 'ENVIADO' AND TENTATIVAS = 1")), 8);
}

// The accountant's copy on its own: a document authorised after going out in contingency, and a
// cancelled one, which goes again with its cancellation event beside it. Each once.
TEST_F(EmailVendaPDVTest, AccountantGetsTheContingencyDocumentOnceAuthorisedAndTheCancellationWithItsEvent)
{
    zorv::test::SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    TEmailVendaPDV e = emails(peer.port());

    // Without a document the customer is out of it, so each queue line here belongs to the
    // accountant.
    const int v = venda(false);
    e.EnviarDaVenda(v, true);
    EXPECT_TRUE(situacao(v).isEmpty()) << "in contingency, nobody yet";
    auto r = e.EnviarAoContador(QList<int>{v});
    EXPECT_EQ(r.Enviados, 1);
    EXPECT_EQ(situacao(v), QStringList{QStringLiteral("CONTADOR ENVIADO 1")});

    // The event file is put in the folder of the sale's XML, and its name carries the same access
    // key that venda() stores. It must exist before the cancellation is sent, because it is
    // expected as the second attachment.
    const QString chave(44, QLatin1Char('3'));
    QFile evento(pasta + QStringLiteral("/110111%101-procEventoNFe.xml").arg(chave));
    ASSERT_TRUE(evento.open(QIODevice::WriteOnly));
    evento.write("<procEventoNFe/>");
    evento.close();
    conn.execute(QStringLiteral("UPDATE VENDAS SET OPERACAO = 'CANCELADO', STATUS = 'CANCELADO' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), v}});
    r = e.EnviarCancelamentoAoContador(v);
    EXPECT_EQ(r.Enviados, 1);
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(u'\n').toStdString();
    // The repeated call must add nothing: the peer ends with two mails, the authorised copy and
    // the cancellation.
    e.EnviarCancelamentoAoContador(v);
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[1].rcptTos, QStringList{QStringLiteral("contador@exemplo.com.br")});
    QStringList anexos;
    for (const auto& a : mails[1].attachments) anexos << QString::fromUtf8(a.data);
    EXPECT_EQ(anexos, (QStringList{QStringLiteral("<NFe/>"), QStringLiteral("<procEventoNFe/>")}));
    EXPECT_EQ(mails[0].attachments.size(), 1) << "the authorised copy carries no event";

    // A company that does not send the accountant the XML sends nothing.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_ENVIA_XML = 'NAO'"));
    selecionarEmpresa(1);
    const int outra = venda(false);
    // A new sender is built here because the earlier one was made with the settings from before
    // the change.
    emails(peer.port()).EnviarCancelamentoAoContador(outra);
    EXPECT_TRUE(situacao(outra).isEmpty());
}
