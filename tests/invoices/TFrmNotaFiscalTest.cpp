// The NF-e list window against the tax authority's stand-in and a mail server on loopback: the
// tabs (a note sent without an answer under "Rejeitada/Pendente" too), the cash-register
// precondition by the session's terminal, the entry window reached through the main window's
// modules ("not available" without one), an authorised note refused for alteration, F7 printing
// the DANFE (the cancelled mark on a cancelled note), F9 mailing the customer, the situation at
// the authority, and F12 sending the pending note again.
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "SefazSettings.h"
#include "SmtpPeer.h"
#include "foundation/ui/TFrmStatus.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TdmNFe.h"
#include "invoices/ui/TFrmNotaFiscal.h"
#include "platform/report/PagedDocument.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;
namespace answer = zorv::ui::answer;

namespace {

class JanelaNFeTest : public NFeTest {
protected:
    void SetUp() override
    {
        NFeTest::SetUp();
        pasta = makeTempDir(QStringLiteral("nfelista"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA01', 1, '10.0.0.5')"));
        // The operator's register, opened on another terminal for now.
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA02', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
        empresa(QStringLiteral("NFE_SEQUENCIA = 10"));
        SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
        cli = cliente({{QStringLiteral("EMAIL"), QStringLiteral("compras@cliente.com.br")}});
        produto(QStringLiteral("A1"), {{QStringLiteral("ESTOQUESALDO"), Money(50)}});
    }
    void TearDown() override
    {
        delete janela.data();
        TfrmPrincipal::Modulos().EditarNFe = {};
        NFeTest::TearDown();
    }
    TConfigEmissaoNFe configuracao()
    {
        TConfigEmissaoNFe c;
        c.Contexto.Empresa = CarregarDadosEmpresa(conn, 1);
        c.Contexto.Terminal = QStringLiteral("CAIXA01");
        c.Contexto.Usuario = 1;
        c.WebServices = standInSettings(sefaz, pasta + QStringLiteral("/xml"), 55);
        c.WebServices.timeoutMs = 5000;
        return c;
    }
    int notaAberta()
    {
        const int v =
            nota(cli, 1, 0, {{QStringLiteral("ID_CAIXA"), caixa}, {QStringLiteral("NFE_SITUACAOCODIGO"), QStringLiteral("1")}});
        EXPECT_EQ(itens(v, {TNovoItemNFe(QStringLiteral("A1"), Money(2))}), QString());
        return v;
    }
    TDesfechoNFe emitir(int v) { return TEmissaoNFe(conn, configuracao()).Emitir(v).Desfecho; }
    QList<int> listadas(TAbaNFe aba)
    {
        janela->TabSet1->setCurrentIndex(int(aba));
        janela->MontarFiltro();
        QList<int> out;
        for (const TNotaListada& l : janela->Linhas()) out << l.Codigo;
        return out;
    }
    void selecionar(int v)
    {
        for (int i = 0; i < janela->Linhas().size(); ++i)
            if (janela->Linhas()[i].Codigo == v) janela->GridVendas->selectRow(i);
        ASSERT_EQ(janela->VendaAtual(), v);
    }
    QString caixasApos(Qt::Key tecla)
    {
        script.then(answer::key(Qt::Key_Return));
        QTest::keyClick(janela, tecla);
        return mostradas().join(u'|');
    }
    QString col(int v, const char* nome) { return coluna(QStringLiteral("VENDAS"), v, nome).toString().trimmed(); }

    SefazStandIn sefaz;
    QString pasta;
    int caixa = 0, cli = 0;
    QPointer<TFrmNotaFiscal> janela;
    QList<QString> danfes; // the text of each DANFE shown
};

} // namespace

TEST_F(JanelaNFeTest, TabsActionsPrintMailSituationAndResend)
{
    const int autorizada = notaAberta();
    ASSERT_EQ(emitir(autorizada), TDesfechoNFe::Autorizada);
    sefaz.pushMode(Svc::Authorisation, Mode::Unavailable);
    const int pendente = notaAberta();
    ASSERT_EQ(emitir(pendente), TDesfechoNFe::Pendente);
    const int aberta = notaAberta();

    janela = TfrmUniversal::Criar<TFrmNotaFiscal>();
    janela->WebServices = configuracao().WebServices;
    janela->MostrarDanfe = [this](const report::PagedDocument& d) { danfes << pdfText(report::toPdf(d)); };
    janela->ConfiguracaoDocumentos = [this] {
        TConfigDocumentosNFe d = TdmNFe::ConfiguracaoDocumentos(nullptr, ContextoDaSessao());
        d.PastaPDF = pasta + QStringLiteral("/pdf");
        d.Imprimir = false;
        return d;
    };
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->edtEmpresa->text(), QStringLiteral("EMPRESA TESTE LTDA"));

    // The tabs: the pending note is open ("1") and also among the ones to send again.
    EXPECT_EQ(listadas(TAbaNFe::Aberta), (QList<int>{aberta, pendente}));
    EXPECT_EQ(listadas(TAbaNFe::RejeitadaPendente), QList<int>{pendente});
    EXPECT_TRUE(janela->BtnReenviar->isVisible());
    EXPECT_EQ(listadas(TAbaNFe::Transmitida), QList<int>{autorizada});
    EXPECT_FALSE(janela->BtnReenviar->isVisible());
    EXPECT_TRUE(janela->BtnImprimir->isVisible());
    EXPECT_EQ(janela->lblTotal->text(), coluna(QStringLiteral("VENDAS"), autorizada, "TOTAL_NF").toMoney().format(2));
    EXPECT_EQ(janela->lblChave->text(), col(autorizada, "NFE_CHAVEACESSO"));
    EXPECT_EQ(janela->GridItens->rowCount(), 1);

    // New note: the register must be open on this terminal; without the entry window's module
    // the function is not available; with it the module gets a new note on this terminal.
    EXPECT_TRUE(caixasApos(Qt::Key_F2).contains(QStringLiteral("Usuario com CAIXA aberto em outro terminal, imposivel venda")));
    conn.execute(QStringLiteral("UPDATE CAIXA SET NOME_TERMINAL = 'CAIXA01' WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
    EXPECT_TRUE(caixasApos(Qt::Key_F2).contains(QStringLiteral("Função não disponível nesta versão.")));
    QList<int> editadas;
    QString terminal;
    TfrmPrincipal::Modulos().EditarNFe = [&](QWidget*, db::Connection&, const TContextoOperacao& c, int v) {
        editadas << v;
        terminal = c.Terminal;
        return true;
    };
    QTest::keyClick(janela, Qt::Key_F2);
    EXPECT_EQ(editadas, QList<int>{0});
    EXPECT_EQ(terminal, QStringLiteral("CAIXA01"));
    // An authorised note is not altered.
    selecionar(autorizada);
    EXPECT_TRUE(caixasApos(Qt::Key_F3).contains(QStringLiteral("Não é possivel alterar NFe Transmitida!")));
    EXPECT_EQ(editadas, QList<int>{0});

    // F7: the DANFE of the authorised note, normal.
    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    QTest::keyClick(janela, Qt::Key_F7);
    ASSERT_EQ(danfes.size(), 1);
    EXPECT_FALSE(danfes[0].contains(QStringLiteral("NF-e CANCELADA")));
    EXPECT_TRUE(danfes[0].contains(sefaz.protocolOf(col(autorizada, "NFE_CHAVEACESSO"))));

    // F9: the customer gets the XML and the DANFE.
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    empresa(QStringLiteral("NOME_FANTASIA = 'LOJA TESTE', EMAIL_SMTPHOST = '127.0.0.1', EMAIL_SMTPPORTA = :P, "
                           "EMAIL_USUARIO = 'loja@exemplo.com.br', EMAIL_NOME = 'Loja Teste', EMAIL_NFE_ENVIA = 'NAO'"),
            {{QStringLiteral("P"), peer.port()}});
    EXPECT_TRUE(caixasApos(Qt::Key_F9).contains(QStringLiteral("E-mail enviado.")));
    // The wait window said what the engine says while it mails a note.
    ASSERT_NE(FrmStatus, nullptr);
    EXPECT_EQ(FrmStatus->LblBarraTitulo->text(), QStringLiteral("Enviando NF-e"));
    EXPECT_EQ(FrmStatus->lblStatus->text(), QStringLiteral("Enviando nota eletrônica por e-mail..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() == 1; }, 5000));
    const ReceivedMail mail = peer.received().first();
    EXPECT_EQ(mail.subject, QStringLiteral("Nota Fiscal Nº: 000011 de LOJA TESTE"));
    EXPECT_EQ(mail.rcptTos, QStringList{QStringLiteral("compras@cliente.com.br")});
    QStringList anexos;
    for (const auto& a : mail.attachments) anexos << a.contentType;
    EXPECT_TRUE(anexos.contains(QStringLiteral("application/pdf"))) << anexos.join(u',').toStdString();

    // The situation at the authority, asked by the key off the screen's thread.
    QString memo;
    script.then(answer::inspect(
        [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Situação da Nota Fiscal na SEFAZ"));
            memo = d.findChild<QPlainTextEdit*>(QStringLiteral("MemoDados"))->toPlainText();
        },
        answer::key(Qt::Key_Escape)));
    janela->ConsultarSituacaoSEFAZ();
    EXPECT_TRUE(memo.contains(QStringLiteral("Chave............: ") + col(autorizada, "NFE_CHAVEACESSO"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("Código Retorno...: 100"))) << memo.toStdString();

    // A cancelled note is printed with the cancelled mark (F7 works on any tab).
    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOCODIGO = '3' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), autorizada}});
    EXPECT_EQ(listadas(TAbaNFe::Cancelada), QList<int>{autorizada});
    EXPECT_FALSE(janela->BtnEmail->isVisible());
    QTest::keyClick(janela, Qt::Key_F7);
    ASSERT_EQ(danfes.size(), 2);
    EXPECT_TRUE(danfes[1].contains(QStringLiteral("NF-e CANCELADA")));

    // F12: the pending note asked by its key and sent again with the same number, and a mail
    // the server did not take before sent now.
    conn.execute(QStringLiteral("INSERT INTO VENDAS_EMAIL (EMPRESA, ID_VENDA, DESTINO, DATA_CRIACAO, SITUACAO, TENTATIVAS) "
                                "VALUES (1, :V, 'CLIENTE', CURRENT_TIMESTAMP, 'PENDENTE', 1)"),
                 {{QStringLiteral("V"), autorizada}});
    const QString numero = col(pendente, "NUMERO_NOTAFISCAL");
    listadas(TAbaNFe::RejeitadaPendente);
    const QString caixas = caixasApos(Qt::Key_F12);
    EXPECT_TRUE(caixas.contains(QStringLiteral("autorizada"))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("E-mails pendentes enviados: 1."))) << caixas.toStdString();
    // The note authorised by the resend has its DANFE like one authorised in its window.
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/pdf/") + col(pendente, "NFE_CHAVEACESSO") + QStringLiteral("-nfe.pdf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() == 2; }, 5000));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_EMAIL WHERE ID_VENDA = :V AND SITUACAO = 'ENVIADO'"),
                     {{QStringLiteral("V"), autorizada}}),
              1);
    EXPECT_EQ(col(pendente, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
    EXPECT_EQ(col(pendente, "NUMERO_NOTAFISCAL"), numero);
    EXPECT_TRUE(janela->Linhas().isEmpty());
    EXPECT_EQ(listadas(TAbaNFe::Transmitida), QList<int>{pendente});
}

// The list as it opens: the engine configured from the company, the search group and the
// titles as first shown; a click on a title resets the titles and names the search; the foot's
// captions with the key and the total beside them.
TEST_F(JanelaNFeTest, OpeningConfiguresTheEngineAndTheCaptionsReadAsTheyShould)
{
    EXPECT_EQ(nfe->Configuracao().uf, QStringLiteral("MA")) << "not configured before the list opens";
    janela = TfrmUniversal::Criar<TFrmNotaFiscal>();
    EXPECT_EQ(nfe->Configuracao().uf, QStringLiteral("SP")) << "the list configures the engine as it opens";
    EXPECT_EQ(nfe->Configuracao().receiptAttempts, 10);

    const auto titulos = [&] {
        QStringList t;
        for (int i = 0; i < janela->GridVendas->columnCount(); ++i) t << janela->GridVendas->horizontalHeaderItem(i)->text();
        return t;
    };
    EXPECT_EQ(janela->GrupoLocalizar->title(), QStringLiteral("F8 | Localizar "));
    EXPECT_EQ(titulos(), (QStringList{QStringLiteral(">> Número"), QStringLiteral("Dt. Emissão"), QStringLiteral("Dt. Saída"),
                                      QStringLiteral("Cliente"), QStringLiteral("Chave"), QStringLiteral("Protocolo"),
                                      QStringLiteral("Total")}));
    janela->ClicarTitulo(1);
    EXPECT_EQ(janela->GrupoLocalizar->title(), QStringLiteral("F5 | Localizar <<Dt.Emissão>> "));
    EXPECT_EQ(titulos(), (QStringList{QStringLiteral("Número"), QStringLiteral(">> Dt.Emissão"), QStringLiteral("Dt.Saída"),
                                      QStringLiteral("Cliente"), QStringLiteral("Chave"), QStringLiteral("Protocolo"),
                                      QStringLiteral("Total")}));
    janela->ClicarTitulo(2);
    EXPECT_EQ(janela->GrupoLocalizar->title(), QStringLiteral("F5 | Localizar <<Dt.Saída>> "));

    const auto* tituloChave = janela->findChild<QLabel*>(QStringLiteral("lblTituloChave"));
    const auto* tituloTotal = janela->findChild<QLabel*>(QStringLiteral("lblTituloTotal"));
    ASSERT_NE(tituloChave, nullptr);
    ASSERT_NE(tituloTotal, nullptr);
    EXPECT_EQ(tituloChave->text(), QStringLiteral("CHAVE NF-e:"));
    EXPECT_EQ(tituloTotal->text(), QStringLiteral("TOTAL DE NF-E  |"));
    janela->MontarFiltro();
    EXPECT_EQ(janela->lblTotal->text(), QStringLiteral("0,00"));
}
