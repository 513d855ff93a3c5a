// The NF-e entry window as a user meets it, against the tax authority's stand-in and an SMTP
// server on loopback: a note typed from the start page to F3 (the start page's checks, the
// product search after the typing pauses, an item typed twice, a quantity typed), authorised,
// closed, booked, its DANFE written and mailed, and a second F3 that does nothing twice; a
// card-paid note refused until its brand and authorisation are typed; a mail server that is
// down leaves the mail pending and the note authorised; the order import (F6).
#include "NFeTeste.h"
#include <gtest/gtest.h>

#include "SefazSettings.h"
#include "SmtpPeer.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/ui/TUtilitarios.h"
#include "invoices/ui/TFrmCadNFe.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;
using Svc = SefazStandIn::Service;

namespace {

class JanelaNFeTest : public NFeTest {
protected:
    void SetUp() override
    {
        NFeTest::SetUp();
        pasta = makeTempDir(QStringLiteral("cadnfe"));
        conn.execute(
            QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) SELECT '22021000', 'AGUAS MINERAIS' FROM RDB$DATABASE "
                           "WHERE NOT EXISTS (SELECT 1 FROM CAD_NCM WHERE CODIGO = '22021000')"));
        conn.execute(QStringLiteral(
            "UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (5102, 'VENDA DE MERCADORIA', 'S') MATCHING (CODIGO)"));
        empresa(
            QStringLiteral("NFE_SEQUENCIA = 10, NFE_CFOP_DENTRO_ET = 5102, NFE_CFOP_FORA_ET = 6102, NFE_FRETEPADRAO = 9, "
                           "PLA_CONTAS_VENDASPADRAO = 7, EMAIL_SMTPHOST = '127.0.0.1', EMAIL_USUARIO = 'loja@exemplo.com.br', "
                           "EMAIL_NOME = 'Loja Teste', EMAIL_ENVIA_XML = 'NAO', EMAIL_NFE_ENVIA = 'SIM'"));
        contexto = ContextoDaSessao();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, :T, 'ABERTO', CURRENT_DATE) RETURNING ID"),
                            {{QStringLiteral("T"), contexto.Terminal}})
                    .toInt();
        cli = cliente({{QStringLiteral("EMAIL"), QStringLiteral("cliente@exemplo.com.br")}});
        prod = produto(QStringLiteral("A1"), {{QStringLiteral("DESCRICAO"), QStringLiteral("AGUA MINERAL 500ML")},
                                              {QStringLiteral("ESTOQUESALDO"), Money(50)}});
        dinheiro = forma(QStringLiteral("DINHEIRO"), QStringLiteral("FPDINHEIRO"));
        credito = forma(QStringLiteral("CARTAO CREDITO"), QStringLiteral("FPCARTAOCREDITO"));
    }
    void TearDown() override
    {
        delete janela.data();
        NFeTest::TearDown();
    }
    int forma(const QString& nome, const QString& tipo)
    {
        return inserir(QStringLiteral("CAD_FORMAPAGTO"), {{QStringLiteral("NOME"), nome},
                                                          {QStringLiteral("TIPO_PAGAMENTO"), tipo},
                                                          {QStringLiteral("ATIVO"), QStringLiteral("SIM")}});
    }
    // The window on note aVenda (0: new), its issue pointed at the stand-in and mails at aPorta.
    TFrmCadNFe* abrir(int aVenda = 0, int aPorta = 0)
    {
        delete janela.data();
        janela = TfrmUniversal::Criar<TFrmCadNFe>();
        janela->Configurar(dm->DBConexao, contexto, aVenda);
        const fiscal::ws::Settings ws = standInSettings(sefaz, pasta + QStringLiteral("/xml"), 55, svc);
        janela->ConfiguracaoSefaz = [ws] { return ws; };
        TConfigDocumentosNFe d;
        d.Email = TUtilitarios::ConfiguracaoEmail(contexto.Empresa);
        d.Email.Smtp.port = aPorta > 0 ? aPorta : portaFechada();
        d.Email.Smtp.user.clear();
        d.Email.Smtp.connectTimeoutMs = 3000;
        d.Email.Smtp.timeoutMs = 10000;
        d.PastaPDF = pasta + QStringLiteral("/pdf");
        d.Imprimir = false;
        janela->ConfiguracaoDocumentos = [d] { return d; };
        janela->show();
        return janela;
    }
    // The start page typed and "Proximo".
    bool inicio(int cliente, int forma, const QString& cfop = QStringLiteral("5102"))
    {
        janela->edtCliente->setText(QString::number(cliente));
        janela->edtCfop->setText(cfop);
        janela->edtFormaPagto->setText(QString::number(forma));
        return janela->ProximoInicio();
    }
    // A new note to the customer paid by that form, with one A1 typed, on its last page; its
    // code, or 0 when a step failed.
    int notaComA1(int forma)
    {
        abrir();
        if (!inicio(cli, forma)) return 0;
        pesquisar(QStringLiteral("A1"));
        QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
        if (janela->ModeloItens->rowCount() != 1) return 0;
        janela->btnProximoItens->click();
        return janela->Venda();
    }
    // Types a search and waits for the results (the search runs when the typing pauses).
    void pesquisar(const QString& texto)
    {
        janela->edtPesquisa->clear();
        QTest::keyClicks(janela->edtPesquisa, texto);
        EXPECT_EQ(janela->GridPesquisa->rowCount(), 0) << "searched on a key, not after the pause";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !janela->TimerPesquisa->isActive(); }, 5000));
    }
    // One box was shown since the last look, with that text in it.
    bool mostrou(const QString& parte)
    {
        const QStringList vistas = mostradas();
        const bool ok = vistas.size() == 1 && vistas[0].contains(parte);
        if (!ok) ADD_FAILURE() << vistas.join(u'|').toStdString();
        return ok;
    }
    QString col(int v, const char* c) { return coluna(QStringLiteral("VENDAS"), v, c).toString().trimmed(); }
    int caixaRows(int v)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), {{QStringLiteral("V"), v}});
    }
    QStringList emails(int v)
    {
        QStringList out;
        db::Query q(conn, QStringLiteral("SELECT DESTINO, SITUACAO FROM VENDAS_EMAIL WHERE ID_VENDA = :V ORDER BY DESTINO"));
        q.bind(QStringLiteral("V"), v).open();
        while (q.next()) out << q.value(0).toString().trimmed() + u' ' + q.value(1).toString().trimmed();
        return out;
    }
    static int portaFechada()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }
    bool fechou()
    {
        return QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return janela.isNull() || !janela->isVisible();
            },
            5000);
    }

    SefazStandIn sefaz;
    const SefazStandIn* svc = nullptr; // the virtual contingency authorizers' stand-in, when a test has one
    QString pasta;
    TContextoOperacao contexto;
    QPointer<TFrmCadNFe> janela;
    int caixa = 0, cli = 0, prod = 0, dinheiro = 0, credito = 0;
};

} // namespace

TEST_F(JanelaNFeTest, ANoteTypedAndSentIsAuthorisedClosedBookedAndMailedOnce)
{
    SmtpPeer smtp;
    ZORV_START_SMTP_PEER(smtp);
    abrir(0, smtp.port());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Emissao de NFe"));
    EXPECT_EQ(janela->Paginas->currentWidget(), janela->PagInicio);
    EXPECT_EQ(janela->btnGravar->text(), QStringLiteral("F5 | Gravar"));
    EXPECT_EQ(janela->btnTransmitir->text(), QStringLiteral("F3 | Transmitir"));
    EXPECT_FALSE(janela->btnTransmitir->isEnabled());

    // An unknown customer and an unknown CFOP stop the start page, whatever their boxes show.
    EXPECT_FALSE(inicio(9999, dinheiro));
    EXPECT_TRUE(mostrou(QStringLiteral("Cliente não localizado!")));
    EXPECT_FALSE(inicio(cli, dinheiro, QStringLiteral("1")));
    EXPECT_TRUE(mostrou(QStringLiteral("CFOP não localizado!")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS")), 0);
    ASSERT_TRUE(inicio(cli, dinheiro));
    const int v = janela->Venda();
    ASSERT_GT(v, 0);
    EXPECT_EQ(janela->Paginas->currentWidget(), janela->PagItens);

    // The search after the pause, Enter adds the product; the same product again is refused.
    pesquisar(QStringLiteral("agu"));
    ASSERT_EQ(janela->GridPesquisa->rowCount(), 1);
    EXPECT_EQ(janela->GridPesquisa->item(0, 0)->text(), QStringLiteral("A1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    ASSERT_EQ(janela->ModeloItens->rowCount(), 1);
    EXPECT_TRUE(janela->GridPesquisa->isHidden());
    pesquisar(QStringLiteral("a1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    EXPECT_TRUE(mostrou(QStringLiteral("protudo ja lancado")));
    EXPECT_EQ(janela->ModeloItens->rowCount(), 1);
    // "Qtd" typed: the item and the totals follow.
    ASSERT_TRUE(janela->ModeloItens->setData(janela->ModeloItens->index(0, TModeloItensNFe::ColQtd), QStringLiteral("2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela->edtTotalNota->text() == QStringLiteral("20,00"); }, 3000))
        << janela->edtTotalNota->text().toStdString();
    janela->btnProximoItens->click();
    EXPECT_EQ(janela->Paginas->currentWidget(), janela->PagFinal);
    EXPECT_EQ(janela->edtValorNota->text(), QStringLiteral("20,00"));

    // F3: the first issue asks, then the note is authorised, closed and the window closes.
    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F3);
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("Finalizar Nota Fiscal e baixar estoque?")));
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("NF-e nº 11 autorizada"))) << vistas[1].toStdString();
    EXPECT_TRUE(fechou());
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("11"));
    EXPECT_EQ(col(v, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(caixaRows(v), 1);
    EXPECT_EQ(coluna(QStringLiteral("CAD_PRODUTOS"), prod, "ESTOQUESALDO").toMoney(), Money(48));
    const QString chave = col(v, "NFE_CHAVEACESSO");
    EXPECT_TRUE(sefaz.isAuthorised(chave));
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/pdf/") + chave + QStringLiteral("-nfe.pdf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return smtp.received().size() == 1; }, 10000));
    const ReceivedMail mail = smtp.received().front();
    EXPECT_EQ(mail.rcptTos, QStringList{QStringLiteral("cliente@exemplo.com.br")});
    EXPECT_EQ(emails(v), QStringList{QStringLiteral("CLIENTE ENVIADO")});

    // A second F3 on the authorised note: nothing sent, booked or mailed twice.
    const int envios = sefaz.count(Svc::Authorisation);
    abrir(v, smtp.port());
    EXPECT_EQ(janela->edtNumero->text(), QStringLiteral("11"));
    QTest::keyClick(janela, Qt::Key_F3);
    EXPECT_EQ(mostradas().size(), 1);
    EXPECT_EQ(sefaz.count(Svc::Authorisation), envios);
    EXPECT_EQ(caixaRows(v), 1);
    EXPECT_EQ(smtp.received().size(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT NFE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")), 11);
}

// "Vl Unit." of an entry note is typed (what the shop pays): the item starts at the product's cost
// and the price typed moves the item and the totals shown; a sale note's price is the product's,
// its cell not typed, as before.
TEST_F(JanelaNFeTest, AnEntryNotesUnitPriceIsTypedAndASaleNotesIsNot)
{
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (1102, "
                                "'COMPRA PARA COMERCIALIZACAO', 'E') MATCHING (CODIGO)"));
    const auto celula = [&](int coluna) { return janela->ModeloItens->index(0, coluna); };
    const auto editavel = [&](int coluna) { return bool(janela->ModeloItens->flags(celula(coluna)) & Qt::ItemIsEditable); };

    abrir();
    ASSERT_TRUE(inicio(cli, dinheiro));
    pesquisar(QStringLiteral("A1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    ASSERT_EQ(janela->ModeloItens->rowCount(), 1);
    EXPECT_EQ(celula(TModeloItensNFe::ColVlUnit).data().toString(), QStringLiteral("10,0000"));
    EXPECT_TRUE(editavel(TModeloItensNFe::ColQtd));
    EXPECT_FALSE(editavel(TModeloItensNFe::ColVlUnit));
    EXPECT_FALSE(janela->ModeloItens->setData(celula(TModeloItensNFe::ColVlUnit), QStringLiteral("7")));
    const int venda = janela->Venda();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), venda, "TOTAL_NF").toMoney(), Money(10));

    abrir();
    janela->cbOperacao->setCurrentText(QStringLiteral("ENTRADA"));
    ASSERT_TRUE(inicio(cli, dinheiro, QStringLiteral("1102")));
    pesquisar(QStringLiteral("A1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    ASSERT_EQ(janela->ModeloItens->rowCount(), 1);
    EXPECT_EQ(celula(TModeloItensNFe::ColVlUnit).data().toString(), QStringLiteral("6,0000"));
    EXPECT_EQ(janela->edtTotalNota->text(), QStringLiteral("6,00"));
    EXPECT_TRUE(editavel(TModeloItensNFe::ColVlUnit));
    ASSERT_TRUE(janela->ModeloItens->setData(celula(TModeloItensNFe::ColVlUnit), QStringLiteral("4,50")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela->edtTotalNota->text() == QStringLiteral("4,50"); }, 3000))
        << janela->edtTotalNota->text().toStdString();
    EXPECT_EQ(celula(TModeloItensNFe::ColVlUnit).data().toString(), QStringLiteral("4,5000"));
    ASSERT_TRUE(janela->ModeloItens->setData(celula(TModeloItensNFe::ColQtd), QStringLiteral("100")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela->edtTotalNota->text() == QStringLiteral("450,00"); }, 3000))
        << janela->edtTotalNota->text().toStdString();
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), janela->Venda(), "TOTAL_NF").toMoney(), Money(450));
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(JanelaNFeTest, ACardNoteWaitsForItsCardAndAMailServerDownNeverUndoesTheNote)
{
    const int v = notaComA1(credito);
    ASSERT_GT(v, 0);

    // No brand nor authorisation: refused before a number, the card group shown.
    script.then(answer::key(Qt::Key_Return));
    janela->btnTransmitir->click();
    QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Lancar tados do cartão"))) << vistas[1].toStdString();
    EXPECT_EQ(janela->Paginas->currentWidget(), janela->PagItens);
    EXPECT_EQ(janela->TabItens->currentWidget(), janela->TabPagamento);
    EXPECT_TRUE(janela->GrupoCartao->isVisible());
    EXPECT_EQ(col(v, "NUMERO_NOTAFISCAL"), QStringLiteral("0"));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 0);

    // VISA (the first brand) and the authorisation typed: sent and authorised; the mail server
    // is down, so the customer's mail waits, logged, and the note stays authorised and booked.
    janela->cbBandeira->setCurrentIndex(janela->cbBandeira->findText(QStringLiteral("VISA")));
    janela->edtAutorizacao->setText(QStringLiteral("123456"));
    script.then(answer::key(Qt::Key_Return));
    janela->btnTransmitir->click();
    vistas = mostradas();
    ASSERT_FALSE(vistas.isEmpty());
    EXPECT_TRUE(vistas.last().contains(QStringLiteral("fica pendente para um novo envio"))) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(fechou());
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(col(v, "CARTAO_TPBANDEIRA"), QStringLiteral("0"));
    EXPECT_EQ(col(v, "CARTAO_NUMERO_AUTORIZACAO"), QStringLiteral("123456"));
    EXPECT_EQ(coluna(QStringLiteral("CAIXA_MOVIMENTO"), v, "ESPECIE", QStringLiteral("ID_VENDA")).toString().trimmed(),
              QStringLiteral("C-CREDITO"));
    EXPECT_EQ(emails(v), QStringList{QStringLiteral("CLIENTE PENDENTE")});
    TGerenciadorLog::FlushLogs();
    EXPECT_GE(contar(QStringLiteral("SELECT COUNT(*) FROM LOG_SISTEMA WHERE DETALHES CONTAINING 'e-mail da NF-e'")), 1);
}

// The state's service stopped: F3 offers its virtual authoriser. "No" leaves the note pending
// with its number, nothing sent and no second box; F3 again and "Yes" issues it there, and the
// note is closed and booked.
TEST_F(JanelaNFeTest, AStoppedStateServiceOffersTheVirtualAuthoriser)
{
    SefazStandIn contingencia;
    svc = &contingencia;
    const int v = notaComA1(dinheiro);
    ASSERT_GT(v, 0);
    sefaz.setMode(Svc::Status, SefazStandIn::Mode::Unavailable);

    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Escape));
    janela->btnTransmitir->click();
    QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("Emitir a NF-e em contingência pelo SVC-AN?"))) << vistas[1].toStdString();
    EXPECT_FALSE(janela.isNull());
    EXPECT_EQ(janela->edtNumero->text(), QStringLiteral("11"));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("ABERTO"));
    EXPECT_EQ(sefaz.count(Svc::Authorisation) + contingencia.count(Svc::Authorisation), 0);

    script.then(answer::key(Qt::Key_Return));
    janela->btnTransmitir->click();
    vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("NF-e nº 11 autorizada"))) << vistas[1].toStdString();
    EXPECT_TRUE(fechou());
    const QString chave = col(v, "NFE_CHAVEACESSO");
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("6"));
    EXPECT_TRUE(contingencia.isAuthorised(chave));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(caixaRows(v), 1);
}

// A note sent without an answer is read-only until the authority is asked by its key, and the
// window says why: nothing of it can be typed or saved, its pages are still shown, and F3
// asks the authority and finishes it.
TEST_F(JanelaNFeTest, ANoteSentWithoutAnAnswerOpensReadOnlyAndSaysWhy)
{
    const int v = notaComA1(dinheiro);
    ASSERT_GT(v, 0);
    fiscal::ws::Settings ws = standInSettings(sefaz, pasta + QStringLiteral("/xml"), 55, svc);
    ws.timeoutMs = 700;
    janela->ConfiguracaoSefaz = [ws] { return ws; };
    sefaz.pushMode(Svc::Authorisation, SefazStandIn::Mode::Stalled);
    script.then(answer::key(Qt::Key_Return));
    janela->btnTransmitir->click();
    QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("continua pendente"))) << vistas[1].toStdString();
    const QString chave = col(v, "NFE_CHAVEACESSO");
    ASSERT_EQ(chave.size(), 44);
    const QString motivo = TNotaNFe::SomenteLeitura(QStringLiteral("ABERTO"), chave, QStringLiteral("1"), 11);
    EXPECT_TRUE(janela->lblSomenteLeitura->isVisible());
    EXPECT_EQ(janela->lblSomenteLeitura->text(), motivo);

    abrir(v);
    EXPECT_TRUE(janela->lblSomenteLeitura->isVisible());
    EXPECT_EQ(janela->lblSomenteLeitura->text(), motivo);
    EXPECT_FALSE(janela->btnGravar->isEnabled());
    EXPECT_FALSE(janela->edtCliente->isEnabled());
    EXPECT_FALSE(janela->edtFormaPagto->isEnabled());
    EXPECT_FALSE(janela->edtPesquisa->isEnabled());
    EXPECT_FALSE(janela->btnGerar->isEnabled());
    EXPECT_FALSE(janela->ModeloItens->setData(janela->ModeloItens->index(0, TModeloItensNFe::ColQtd), QStringLiteral("5")));
    EXPECT_TRUE(janela->btnTransmitir->isEnabled());
    EXPECT_TRUE(janela->ProximoInicio());
    EXPECT_EQ(janela->Paginas->currentWidget(), janela->PagItens);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS_ITENS"), v, "QUANTIDADE").toMoney(), Money(1));

    // F3: the authority holds no document of that key (never processed); sent again, authorised.
    QTest::keyClick(janela, Qt::Key_F3);
    vistas = mostradas();
    ASSERT_EQ(vistas.size(), 1) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("NF-e nº 11 autorizada"))) << vistas[0].toStdString();
    EXPECT_TRUE(fechou());
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(caixaRows(v), 1);
}

TEST_F(JanelaNFeTest, AnOrderImportedWithF6BecomesANewNote)
{
    produto(QStringLiteral("B2"), {{QStringLiteral("PRC_VENDA"), Money(50)}, {QStringLiteral("ESTOQUESALDO"), Money(10)}});
    const int pedido = conn.scalar(QStringLiteral("INSERT INTO PEDIDOS (EMPRESA, CLIENTE, FORMAPAGTO, DATA, STATUS) "
                                                  "VALUES (1, :C, :F, CURRENT_DATE, 'ABERTO') RETURNING CODIGO"),
                                   {{QStringLiteral("C"), cli}, {QStringLiteral("F"), dinheiro}})
                           .toInt();
    conn.execute(
        QStringLiteral(
            "INSERT INTO PEDIDOS_ITENS (EMPRESA, CODIGO, ITEM, REFERENCIA, QTDE, VLR_UNIT) VALUES (1, :P, 1, 'B2', 1, 45)"),
        {{QStringLiteral("P"), pedido}});
    abrir();
    janela->EscolherPedido = [pedido] { return pedido; };
    // "Não" to the confirmation: nothing.
    QTest::keyClick(janela, Qt::Key_F6);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("PEDIDO......: %1").arg(pedido)));
    EXPECT_EQ(janela->Venda(), 0);
    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F6);
    mostradas();
    const int v = janela->Venda();
    ASSERT_GT(v, 0);
    EXPECT_EQ(janela->edtPedido->text(), QString::number(pedido));
    EXPECT_EQ(janela->edtCliente->text(), QString::number(cli));
    ASSERT_EQ(janela->ModeloItens->rowCount(), 1);
    EXPECT_EQ(janela->ModeloItens->index(0, TModeloItensNFe::ColVlUnit).data().toString(), QStringLiteral("45,0000"));
    EXPECT_FALSE(janela->btnImportar->isEnabled());
}

TEST_F(JanelaNFeTest, TheInstalmentsAreGeneratedAndDeletedFromThePaymentTab)
{
    const int prazo = forma(QStringLiteral("PRAZO 30/60"), QStringLiteral("FPCREDITOLOJA"));
    for (int d : {30, 60})
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                     {{QStringLiteral("C"), prazo}, {QStringLiteral("D"), d}});
    abrir();
    ASSERT_TRUE(inicio(cli, prazo));
    pesquisar(QStringLiteral("A1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    ASSERT_TRUE(janela->ModeloItens->setData(janela->ModeloItens->index(0, TModeloItensNFe::ColQtd), QStringLiteral("3")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela->edtTotalNota->text() == QStringLiteral("30,00"); }, 3000));
    janela->TabItens->setCurrentWidget(janela->TabPagamento);
    janela->btnGerar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    ASSERT_EQ(janela->GridParcelas->rowCount(), 2);
    EXPECT_EQ(janela->GridParcelas->item(0, 0)->text(), QStringLiteral("%1/001").arg(janela->Venda()));
    EXPECT_EQ(janela->GridParcelas->item(1, 2)->text(), QStringLiteral("15,00"));
    janela->btnGerar->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Fatura já existe")));
    // "Não" keeps them, "Sim" deletes them.
    janela->btnExcluir->click();
    mostradas();
    EXPECT_EQ(janela->GridParcelas->rowCount(), 2);
    script.then(answer::key(Qt::Key_Return));
    janela->btnExcluir->click();
    mostradas();
    EXPECT_EQ(janela->GridParcelas->rowCount(), 0);
    janela->btnExcluir->click();
    EXPECT_TRUE(mostrou(QStringLiteral("não há dados para excluir")));
}

// "Another exit" (5949) may go without payment: the start page takes the note with the payment
// form left empty, F3 issues it, and it books nothing; its document says tPag 90 and bills
// nothing.
TEST_F(JanelaNFeTest, AnotherExitIsIssuedWithThePaymentFormLeftEmpty)
{
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (5949, "
                                "'OUTRA SAIDA DE MERCADORIA NAO ESPECIFICADA', 'S') MATCHING (CODIGO)"));
    abrir();
    janela->edtCliente->setText(QString::number(cli));
    janela->edtCfop->setText(QStringLiteral("5949"));
    janela->edtFormaPagto->clear();
    ASSERT_TRUE(janela->ProximoInicio());
    const int v = janela->Venda();
    ASSERT_GT(v, 0);
    EXPECT_EQ(col(v, "ID_FORMAPAGTO"), QString());
    pesquisar(QStringLiteral("A1"));
    QTest::keyClick(janela->edtPesquisa, Qt::Key_Return);
    ASSERT_EQ(janela->ModeloItens->rowCount(), 1);
    ASSERT_TRUE(janela->ModeloItens->setData(janela->ModeloItens->index(0, TModeloItensNFe::ColCfop), QStringLiteral("5949")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V AND CFOP = 5949"),
                          {{QStringLiteral("V"), v}})
                   == 1;
        },
        3000));
    janela->btnProximoItens->click();

    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F3);
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 2) << vistas.join(u'|').toStdString();
    EXPECT_TRUE(vistas[1].contains(QStringLiteral("NF-e nº 11 autorizada"))) << vistas[1].toStdString();
    EXPECT_TRUE(fechou());
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(caixaRows(v), 0);
    QFile f(col(v, "NFE_ARQUIVO"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray documento = f.readAll();
    EXPECT_TRUE(documento.contains("<tPag>90</tPag>")) << documento.toStdString();
    EXPECT_TRUE(documento.contains("<vPag>0.00</vPag>"));
    EXPECT_FALSE(documento.contains("<cobr>"));
}
