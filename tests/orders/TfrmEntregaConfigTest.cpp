// The delivery dialog as a user meets it: the customer's address loaded, the route searched
// when the CEP box is left or by its button, the fee, the delivery type, the confirmation's
// checks and the stored delivery, Esc; and the order entry's (hidden) "Entrega" that opens it
// for the stored order.
#include "EntregasTeste.h"
#include <gtest/gtest.h>

#include "foundation/TSessaoUsuario.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/ui/TFrmCadPedidoVenda.h"
#include "orders/ui/TfrmEntregaConfig.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

// The fixture adds two active routes, one inactive route, three delivery people, a customer
// address and an order to what EntregasTest provides. The windows are held in QPointers because
// the delivery dialog deletes itself when it closes: the pointer then turns null instead of
// dangling, and the tests wait for exactly that.
class JanelaEntregaTest : public EntregasTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the helpers and clienteSP used below are inherited
        // from it.
        EntregasTest::SetUp();
        // The tests expect a fee of 12,00 for this route, which agrees with 5 + 3,5 x 2 = 12;
        // changing one of these amounts means changing the expected fees too.
        centro = rota(QStringLiteral("CENTRO"), "5", "3,5", "2");
        // This range has no dashes and the next one has them, so the search is tried against both
        // forms. The customer's 01310-100 falls into this one.
        bairro(centro, QStringLiteral("BELA VISTA"), "01300000", "01399999");
        zonaSul = rota(QStringLiteral("ZONA SUL"), "8");
        bairro(zonaSul, QStringLiteral("VILA MARIANA"), "04000-000", "04199-999");
        // An inactive route that is the only one serving MOOCA: a search for that neighbourhood
        // must find nothing, and the route must not appear in the dialog's list.
        const int inativa = rota(QStringLiteral("ANTIGA"), "1", "0", "0", "NAO");
        bairro(inativa, QStringLiteral("MOOCA"));
        moto = entregador(QStringLiteral("JOSE MOTOBOY"));
        // These two differ from JOSE MOTOBOY in one flag each, and either flag alone must keep a
        // person out of the dialog's list.
        entregador(QStringLiteral("FORA DE SERVICO"), "NAO");
        entregador(QStringLiteral("SO CARGA"), "SIM", "NAO");
        endereco(clienteSP, "RUA AUGUSTA", "100", "BELA VISTA", "01310-100");
        pedidoAtual = pedido();
    }
    void TearDown() override
    {
        // Windows still open are removed before the base fixture is taken down. When a dialog has
        // already closed itself the pointer is null, and deleting null does nothing.
        delete janela.data();
        delete entrada.data();
        EntregasTest::TearDown();
    }
    // The dialog as the order entry opens it, for the customer.
    TfrmEntregaConfig* abrir(int cliente)
    {
        janela = TfrmUniversal::Criar<TfrmEntregaConfig>();
        EXPECT_TRUE(janela->Pronto());
        // The order and customer codes are set before the loading calls, because
        // CarregarDadosCliente takes no argument and has to find the customer in the dialog
        // itself.
        janela->FCodigoPedido = pedidoAtual;
        janela->FCodigoCliente = cliente;
        janela->NovoRegistro();
        janela->CarregarDadosCliente();
        janela->show();
        return janela;
    }
    void sairDoCEP()
    {
        // The event is sent straight to the box, so the test does not depend on the window really
        // holding the keyboard focus. sendEvent returns after the event has been handled, so the
        // result can be checked on the next line.
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(janela->edtCEP, &saida);
    }
    // Counts the whole table without a filter, so the tests rely on starting with no deliveries
    // stored.
    int entregas() { return contar(QStringLiteral("SELECT COUNT(*) FROM ENTREGAS")); }
    // The control that has the dialog's focus (a picker's own edit counts as the picker).
    QString foco()
    {
        // The window's own focusWidget() also answers while the window is not the active one. Qt
        // names the inner edit of a date or time picker with the prefix "qt_", so climbing past
        // such names gives the picker itself, for example dtpData.
        QWidget* f = janela->focusWidget();
        while (f && f->objectName().startsWith(QLatin1String("qt_"))) f = f->parentWidget();
        return f ? f->objectName() : QString();
    }

    // Codes returned by the helpers in SetUp. Zero is never expected as a real code: the tests
    // read RotaAtual() == 0 as no route chosen.
    int centro = 0;
    int zonaSul = 0;
    int moto = 0;
    int pedidoAtual = 0;
    QPointer<TfrmEntregaConfig> janela;
    QPointer<TFrmCadPedidoVenda> entrada;
};

TEST_F(JanelaEntregaTest, OpensWithTheCustomersAddressActiveListsAndImmediateDelivery)
{
    abrir(clienteSP);
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Configuração de Entrega"));
    EXPECT_EQ(janela->edtEndereco->text(), QStringLiteral("RUA AUGUSTA, 100"));
    EXPECT_EQ(janela->edtBairro->text(), QStringLiteral("BELA VISTA"));
    EXPECT_EQ(janela->edtCEP->text(), QStringLiteral("01310-100")) << "loaded with its dash (nine characters)";
    EXPECT_EQ(janela->edtCidade->text(), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(janela->edtUF->text(), QStringLiteral("SP"));
    EXPECT_TRUE(janela->edtUF->isReadOnly());
    EXPECT_EQ(janela->edtContato->text(), QStringLiteral("PORTARIA"));
    EXPECT_EQ(janela->edtTelefone->text(), QStringLiteral("(11) 99999-0000"));
    // Whole lists are compared, so an inactive route or an unavailable delivery person slipping in
    // fails the test, as does a change of order.
    QStringList rotas, entregadores;
    for (int i = 0; i < janela->cbRota->count(); ++i) rotas << janela->cbRota->itemText(i);
    for (int i = 0; i < janela->cbEntregador->count(); ++i) entregadores << janela->cbEntregador->itemText(i);
    EXPECT_EQ(rotas, (QStringList{QStringLiteral("CENTRO"), QStringLiteral("ZONA SUL")}));
    EXPECT_EQ(entregadores, QStringList{QStringLiteral("JOSE MOTOBOY")});
    // Loading the address does not choose a route by itself, even though the customer's CEP lies
    // in CENTRO's range; that takes leaving the CEP box or pressing the button.
    EXPECT_EQ(janela->RotaAtual(), 0);
    EXPECT_TRUE(janela->rbImediata->isChecked());
    EXPECT_EQ(janela->FTipoEntrega, QStringLiteral("IMEDIATA"));
    EXPECT_EQ(janela->FDataAgendada, QDate::currentDate());
    EXPECT_FALSE(janela->dtpData->isEnabled());
    EXPECT_FALSE(janela->dtpHora->isEnabled());
    // The disabled pickers already propose tomorrow at 14:00, while FDataAgendada stays at today
    // until "Agendada" is chosen.
    EXPECT_EQ(janela->dtpData->date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(janela->dtpHora->time(), QTime(14, 0));

    // Scheduled: the pickers open and give the date and time.
    janela->rbAgendada->click();
    EXPECT_TRUE(janela->dtpData->isEnabled());
    EXPECT_TRUE(janela->lblHora->isEnabled());
    EXPECT_EQ(janela->FTipoEntrega, QStringLiteral("AGENDADA"));
    EXPECT_EQ(janela->FDataAgendada, QDate::currentDate().addDays(1));
    EXPECT_EQ(janela->FHoraAgendada, QTime(14, 0));

    // Typed text turns into upper case, but the CEP box takes at most eight characters.
    janela->edtReferencia->clear();
    QTest::keyClicks(janela->edtReferencia, QStringLiteral("perto do metro"));
    EXPECT_EQ(janela->edtReferencia->text(), QStringLiteral("PERTO DO METRO"));
    janela->edtCEP->clear();
    // keyClicks types one character at a time, so the box's limit applies: of the nine characters
    // of 01310-100 the last is dropped.
    QTest::keyClicks(janela->edtCEP, QStringLiteral("01310-100"));
    EXPECT_EQ(janela->edtCEP->text(), QStringLiteral("01310-10"));
    EXPECT_TRUE(mostradas().isEmpty());
}

// What leaving the CEP box does, by what the box holds.
TEST_F(JanelaEntregaTest, LeavingTheCepBoxSearchesOnlyWithEightCharactersBesidesTheDash)
{
    // A null digitado leaves the loaded CEP alone, which an empty string could not express. For
    // the typed 01310-100 the box keeps 01310-10, seven digits without the dash, so no search runs
    // although both the neighbourhood and the CEP would fit CENTRO.
    const struct {
        const char* nome;
        const char* digitado; // typed into the emptied box; null: the customer's CEP as loaded
        const char* bairro;
        int rota; // the route chosen after leaving (0: none)
        const char* valor; // the fee shown
        const char* mensagem; // the box shown, empty for none
    } casos[] = {
        {"the customer's CEP loaded with its dash", nullptr, "BELA VISTA", 1, "12,00", ""},
        {"eight digits typed", "04101000", "", 2, "8,00", ""},
        {"a typed dash leaves seven digits: no search", "01310-100", "BELA VISTA", 0, "0,00", ""},
        {"eight digits no route serves", "99999999", "MOOCA", 0, "0,00", "Nenhuma rota encontrada para este CEP/Bairro."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        abrir(clienteSP);
        // The neighbourhood is replaced to isolate what finds the route. With it empty, only the
        // CEP range can lead 04101000 to ZONA SUL; with MOOCA, the name matches nothing but the
        // inactive route.
        janela->edtBairro->setText(QString::fromUtf8(c.bairro));
        if (c.digitado) {
            janela->edtCEP->clear();
            QTest::keyClicks(janela->edtCEP, QString::fromUtf8(c.digitado));
        }
        sairDoCEP();
        // The table's 1 and 2 stand for the two active routes, whose codes are given when the
        // fixture stores them.
        const int esperada = c.rota == 1 ? centro : c.rota == 2 ? zonaSul : 0;
        EXPECT_EQ(janela->RotaAtual(), esperada);
        EXPECT_EQ(janela->edtValorEntrega->text(), QString::fromUtf8(c.valor));
        const QStringList vistas = mostradas();
        // Every text contains the empty string, so for a case without a message this line passes
        // whatever was shown; the size check below is what catches an unexpected box.
        EXPECT_EQ(vistas.join(u'|').contains(QString::fromUtf8(c.mensagem)), true);
        EXPECT_EQ(vistas.size(), *c.mensagem ? 1 : 0) << vistas.join(u'|').toStdString();
        // Each case needs a fresh dialog, and abrir() only overwrites the pointer, so the old
        // window has to be deleted here.
        delete janela.data();
    }
}

TEST_F(JanelaEntregaTest, RouteButtonFeeAndTheRouteAndDeliveryPersonBoxes)
{
    abrir(clienteSP);
    // The neighbourhood in lower case and no CEP: found by name; an inactive route never.
    janela->edtCEP->clear();
    janela->edtBairro->setText(QStringLiteral("mooca"));
    janela->btnBuscarRota->click();
    // mostradas() gives the boxes seen since the last call, each with its button's caption after
    // the text. That is why the check at the end of this test can expect an empty list.
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Nenhuma rota encontrada para este CEP/Bairro. OK")});
    EXPECT_EQ(janela->RotaAtual(), 0);
    janela->edtBairro->setText(QStringLiteral("vila mariana"));
    janela->btnBuscarRota->click();
    EXPECT_EQ(janela->RotaAtual(), zonaSul);
    EXPECT_EQ(janela->edtValorEntrega->text(), QStringLiteral("8,00"));
    EXPECT_EQ(janela->FValorEntrega, m("8"));

    // A fee typed stays until the next computation: choosing a route or a delivery person.
    janela->edtValorEntrega->setText(QStringLiteral("20,50"));
    janela->cbEntregador->setCurrentIndex(0);
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the signal
    // is sent by hand after each change. The fee typed as 20,50 then goes back to the 8,00 of the
    // route still chosen.
    emit janela->cbEntregador->activated(0);
    EXPECT_EQ(janela->edtValorEntrega->text(), QStringLiteral("8,00"));
    janela->cbRota->setCurrentIndex(janela->cbRota->findData(centro));
    emit janela->cbRota->activated(janela->cbRota->currentIndex());
    EXPECT_EQ(janela->edtValorEntrega->text(), QStringLiteral("12,00"));
    EXPECT_EQ(janela->FValorEntrega, m("12"));

    // A route deleted meanwhile leaves the fee as it was.
    conn.execute(QStringLiteral("DELETE FROM ROTAS_ENTREGA WHERE CODIGO = :R"), {{QStringLiteral("R"), zonaSul}});
    // The box was filled when the dialog opened, so findData still finds the deleted route. With
    // no row left to compute from, the 12,00 of CENTRO remains.
    janela->cbRota->setCurrentIndex(janela->cbRota->findData(zonaSul));
    emit janela->cbRota->activated(janela->cbRota->currentIndex());
    EXPECT_EQ(janela->edtValorEntrega->text(), QStringLiteral("12,00"));
    EXPECT_TRUE(mostradas().isEmpty());
}

// The confirmation's scenarios: each refusal shows its box, focuses its control and stores
// nothing; an accepted one stores one delivery and the dialog closes.
TEST_F(JanelaEntregaTest, ConfirmationChecksAndStoresTheDelivery)
{
    const QDate hoje = QDate::currentDate();
    // A cliente of 0 means clienteSP, and preencher changes the dialog after the address is
    // loaded. The rows also fix the order of the checks: without a neighbourhood there is no route
    // either, yet the box asks for the neighbourhood first.
    const struct {
        const char* nome;
        int cliente; // 9999: unknown
        std::function<void(TfrmEntregaConfig&)> preencher;
        const char* mensagem; // empty: stored
        const char* foco;
    } casos[] = {
        {"unknown customer: the address stays empty", 9999, [](TfrmEntregaConfig&) {}, "Informe o endereço de entrega!",
         "edtEndereco"},
        {"no neighbourhood", 0, [](TfrmEntregaConfig& j) { j.edtBairro->clear(); }, "Informe o bairro!", "edtBairro"},
        {"no route", 0, [](TfrmEntregaConfig&) {}, "Selecione uma rota de entrega!", "cbRota"},
        {"scheduled for yesterday", 0,
         [&](TfrmEntregaConfig& j) {
             // The route has to be found first, otherwise the confirmation would stop at the
             // missing route and never reach the date.
             j.BuscarRota();
             j.rbAgendada->click();
             j.dtpData->setDate(hoje.addDays(-1));
         },
         "A data agendada não pode ser anterior a hoje!", "dtpData"},
        {"scheduled for today", 0,
         [&](TfrmEntregaConfig& j) {
             j.BuscarRota();
             j.rbAgendada->click();
             // Today is the earliest date accepted: only days before it are refused.
             j.dtpData->setDate(hoje);
             j.dtpHora->setTime(QTime(16, 45));
         },
         "", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        abrir(c.cliente ? c.cliente : clienteSP);
        c.preencher(*janela);
        // Confirmar() is called directly to get its result; the F2 key, which the next test uses,
        // gives none back.
        const bool gravou = janela->Confirmar();
        const QStringList vistas = mostradas();
        if (*c.mensagem) {
            EXPECT_FALSE(gravou);
            EXPECT_EQ(vistas, QStringList{QString::fromUtf8(c.mensagem) + QStringLiteral(" OK")});
            EXPECT_EQ(foco(), QString::fromLatin1(c.foco));
            // The total can be zero because the refused cases stand before the accepted one. A
            // refusal added after it would find that delivery in the table.
            EXPECT_EQ(entregas(), 0);
            delete janela.data();
            continue;
        }
        EXPECT_TRUE(gravou) << vistas.join(u'|').toStdString();
        EXPECT_TRUE(vistas.isEmpty());
        EXPECT_EQ(janela->FRotaSelecionada, centro);
        EXPECT_EQ(janela->FValorEntrega, m("12"));
        EXPECT_EQ(janela->FDataAgendada, hoje);
        EXPECT_EQ(janela->FHoraAgendada, QTime(16, 45));
        // The stored row is read back by the code the dialog kept, so the checks cover the
        // database and not just the dialog's fields.
        auto v = lida(janela->FCodigoEntrega);
        EXPECT_EQ(v["ID_PEDIDO"].toInt(), pedidoAtual);
        EXPECT_EQ(v["ID_CLIENTE"].toInt(), clienteSP);
        EXPECT_EQ(v["ID_ROTA"].toInt(), centro);
        EXPECT_EQ(v["STATUS"].toString(), QStringLiteral("AGENDADA"));
        EXPECT_EQ(v["DATA_AGENDADA"].toDate(), hoje);
        EXPECT_EQ(v["HORA_AGENDADA"].toTime(), QTime(16, 45));
        EXPECT_EQ(v["VALOR_ENTREGA"].toMoney(), m("12"));
        EXPECT_EQ(v["ENDERECO_ENTREGA"].toString(), QStringLiteral("RUA AUGUSTA, 100"));
        EXPECT_EQ(entregas(), 1);
        // The window is destroyed through the event loop some time after Confirmar() returns, so
        // the test lets events run for up to three seconds until the pointer is null.
        ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, 3000)) << "the dialog closes";
    }
}

TEST_F(JanelaEntregaTest, ImmediateDeliveryWithItsDeliveryPersonAndNotes)
{
    abrir(clienteSP);
    // Leaving the box finds CENTRO from the loaded CEP; without a route the confirmation would be
    // refused.
    sairDoCEP();
    janela->cbEntregador->setCurrentIndex(janela->cbEntregador->findData(moto));
    QTest::keyClicks(janela->memObservacao, QStringLiteral("deixar na portaria"));
    EXPECT_EQ(janela->memObservacao->toPlainText(), QStringLiteral("DEIXAR NA PORTARIA"));
    QTest::keyClick(janela, Qt::Key_F2);
    EXPECT_TRUE(mostradas().isEmpty());
    ASSERT_EQ(entregas(), 1);
    // Exactly one delivery exists at this point, so the highest code is the new one, and the
    // dialog, which closes after storing, need not be asked for it.
    auto v = lida(conn.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM ENTREGAS")).toInt());
    EXPECT_EQ(v["STATUS"].toString(), QStringLiteral("PENDENTE"));
    EXPECT_EQ(v["DATA_AGENDADA"].toDate(), QDate::currentDate());
    EXPECT_EQ(v["ID_ENTREGADOR"].toInt(), moto);
    EXPECT_EQ(v["OBSERVACOES"].toString(), QStringLiteral("DEIXAR NA PORTARIA"));
    // The CEP is stored as it was loaded, with its dash.
    EXPECT_EQ(v["CEP_ENTREGA"].toString(), QStringLiteral("01310-100"));
}

TEST_F(JanelaEntregaTest, EscCancelsWithoutStoring)
{
    abrir(clienteSP);
    // With the route found the delivery could be confirmed, so the empty table at the end is due
    // to Esc and not to a failed check.
    sairDoCEP();
    QTest::keyClick(janela, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, 3000));
    EXPECT_EQ(entregas(), 0);
}

// The order entry's "Entrega", offered while an order is entered: it needs a customer, stores
// the order's header first, opens the dialog for that order and reports the route and the fee.
TEST_F(JanelaEntregaTest, OrderEntryOpensTheDialogForItsStoredOrder)
{
    entrada = TfrmUniversal::Criar<TFrmCadPedidoVenda>();
    entrada->Configurar(TModoPedido::Novo);
    entrada->show();
    EXPECT_TRUE(entrada->btnEntrega->isVisible()) << "the delivery is offered";
    entrada->btnEntrega->click();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Selecione um cliente antes de configurar a entrega! OK")});

    entrada->edtCliente->setText(QString::number(clienteSP));
    entrada->edtFormaPagto->setText(QString::number(forma));
    // The answer is prepared before the click, because the click does not return until the dialog
    // has been dealt with. The inspection runs first and finds the route, without which
    // btnConfirmar would be refused.
    script.then(answer::inspect(
        [&](QDialog& d) {
            // The form sits inside a QDialog that shows it, so it is looked up as a child and not
            // by casting the dialog.
            auto* j = d.findChild<TfrmEntregaConfig*>();
            ASSERT_NE(j, nullptr);
            EXPECT_EQ(j->edtEndereco->text(), QStringLiteral("RUA AUGUSTA, 100"));
            j->BuscarRota();
        },
        answer::click(QStringLiteral("btnConfirmar"))));
    entrada->btnEntrega->click();
    ASSERT_GT(entrada->Pedido(), 0) << "the header was stored first";
    const auto& vistas = script.shown();
    // Two windows are expected, in this order: the delivery dialog, then the box reporting the
    // route and the fee. The earlier box about the missing customer was already taken by
    // mostradas().
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].title, QStringLiteral("Configuração de Entrega"));
    EXPECT_TRUE(vistas[1].texts.contains(QStringLiteral("Entrega configurada!\nRota: %1\nValor: R\\$ 12,00").arg(centro)))
        << vistas[1].texts.join(u'|').toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENTREGAS WHERE ID_PEDIDO = :P AND ID_CLIENTE = :C"),
                     {{QStringLiteral("P"), entrada->Pedido()}, {QStringLiteral("C"), clienteSP}}),
              1);

    // An order only looked at offers no delivery.
    QPointer<TFrmCadPedidoVenda> vista = TfrmUniversal::Criar<TFrmCadPedidoVenda>();
    vista->Configurar(TModoPedido::Visualizar, entrada->Pedido());
    vista->show();
    EXPECT_FALSE(vista->btnEntrega->isVisible());
    delete vista.data();
}

// Storing a delivery changes the order: a user who may only see the orders is refused.
TEST_F(JanelaEntregaTest, ConfirmingNeedsTheRightToChangeOrders)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, FK_EMPRESA) VALUES (7, 'PEDRO', 'PEDRO', 1)"));
    // The form's number is looked up by its name, so the test does not depend on the order in
    // which the forms were stored.
    const int formulario =
        conn.scalar(QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmPedidoVendas'")).toInt();
    // The row names only the right to see; the other rights keep whatever the table gives by
    // default.
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR) "
                                "VALUES (7, 1, :F, 'SIM')"),
                 {{QStringLiteral("F"), formulario}});
    // The fixture's session is replaced by one for user 7, started after his rights are in the
    // database.
    LiberarSessaoUsuario();
    CriarSessaoUsuario();
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO")));
    abrir(clienteSP);
    sairDoCEP();
    // The route is checked first so that nothing but the missing right can cause the refusal
    // below.
    ASSERT_EQ(janela->RotaAtual(), centro);
    EXPECT_FALSE(janela->Confirmar());
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Você não tem permissão para configurar a entrega do pedido.")));
    EXPECT_EQ(entregas(), 0);
    EXPECT_FALSE(janela.isNull()) << "the dialog stays open with what was typed";
}
