// The order windows as a user meets them: the list (period, tabs, total, search modes and
// their keys, ordering by titles, the status guards, cancelling, rights), the order entry
// (header first, products by Enter, lines typed in the grid, finalising, leaving), the
// report's PDF, and the e-mail form against an SMTP server on loopback.
#include "PedidosTeste.h"
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "SefazTestDocs.h"
#include "SmtpPeer.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/ui/TFrmStatus.h"
#include "foundation/ui/TUtilitarios.h"
#include "lookup/TFrmEstSearchDialog.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/ui/TFrmCadPedidoVenda.h"
#include "orders/ui/TFrmEmail.h"
#include "orders/ui/TFrmPedidoVendas.h"
#include "orders/ui/TFrmRelatorioPedido.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalHost.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

// Drives the real windows with keys and direct calls. Modal dialogs would block a test, so their
// answers are queued in script before the action that opens them, and what was shown is read
// afterwards through script.shown() or mostradas().
class JanelaPedidosTest : public PedidosTest {
protected:
    void TearDown() override
    {
        // The windows are destroyed before the base releases the session and the connection they
        // work with. A window that has already closed itself left a null pointer here, and
        // deleting null does nothing.
        delete lista.data();
        delete entrada.data();
        PedidosTest::TearDown();
    }
    // An order of company 1 today, stored as the list reads it.
    void inserir(int codigo, const char* status, int valor, int cli = 0)
    {
        // Written straight into the table so that a test can choose the code, status and total.
        // Such an order has no lines; tests that need them use pedidoFinalizado.
        conn.execute(QStringLiteral("INSERT INTO PEDIDOS (CODIGO, EMPRESA, CLIENTE, DATA, TIPO, STATUS, VLR_TOTAL) "
                                    "VALUES (:C, 1, :CL, CURRENT_DATE, 'VENDA', :S, :V)"),
                     {{QStringLiteral("C"), codigo},
                      {QStringLiteral("CL"), cli > 0 ? cli : clienteSP},
                      {QStringLiteral("S"), QString::fromLatin1(status)},
                      {QStringLiteral("V"), Money(valor)}});
    }
    TFrmPedidoVendas* abrirLista()
    {
        lista = TfrmUniversal::Criar<TFrmPedidoVendas>();
        lista->show();
        return lista;
    }
    TFrmCadPedidoVenda* abrirEntrada(TModoPedido modo, int pedido = 0)
    {
        entrada = TfrmUniversal::Criar<TFrmCadPedidoVenda>();
        // Mode and order are set before the window is shown; order 0 goes with a new order, which
        // has no code yet.
        entrada->Configurar(modo, pedido);
        entrada->show();
        return entrada;
    }
    QStringList codigos()
    {
        // Reads the rows by index in the dataset's own order, so comparing the list also checks
        // the sorting.
        QStringList r;
        db::Dataset* q = lista->QryPedido;
        for (int i = 0; i < q->recordCount(); ++i)
            r << QString::number(q->valueAt(i, q->fieldIndex(QStringLiteral("CODIGO"))).toInt());
        return r;
    }
    void esperarBusca()
    {
        // Typing in the search box only starts a timer, and the query follows when it runs out.
        // The rows must not be checked before that. A failed ASSERT leaves just this helper, not
        // the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lista->TimerBusca->isActive(); }, 3000));
    }
    // True when exactly one dialog was shown since the last call and it held the text.
    bool mostrou(const QString& AParte)
    {
        // Reading the dialogs also uses them up, so each check covers only what appeared since the
        // one before.
        const QStringList vistas = mostradas();
        const bool ok = vistas.size() == 1 && vistas[0].contains(AParte);
        if (!ok) ADD_FAILURE() << vistas.join(u'|').toStdString();
        return ok;
    }
    // The list's keys act on the dataset's current record, so this has to come before F3, F4, F6,
    // F7 or F9.
    void irPara(int pedido) { ASSERT_TRUE(lista->QryPedido->locate(QStringLiteral("CODIGO"), pedido)); }
    // Reads the table and not the grid, so a change that was only shown would not pass.
    QString status(int pedido)
    {
        return texto(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO = :P"), {{QStringLiteral("P"), pedido}});
    }

    // QPointer turns null when the window is destroyed. The tests wait for that to know that a
    // window has closed.
    QPointer<TFrmPedidoVendas> lista;
    QPointer<TFrmCadPedidoVenda> entrada;
};

TEST_F(JanelaPedidosTest, ListsTheTabsOrdersWithTheirTotal)
{
    // Tab 0 holds the open orders, tab 1 the invoiced and tab 2 the cancelled. The open total is
    // 150 + 50 = 200, without the 70 of the invoiced one.
    inserir(10, "ABERTO", 150);
    inserir(11, "ABERTO", 50);
    inserir(12, "FATURADO", 70);
    abrirLista();
    EXPECT_EQ(lista->edtEmpresa->text(), QStringLiteral("LOJA DO TESTE LTDA"));
    EXPECT_EQ(codigos(), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    EXPECT_EQ(lista->lblTotal->text(), QStringLiteral("TOTAL  | 200,00"));
    lista->TabStatus->setCurrentIndex(1);
    EXPECT_EQ(codigos(), QStringList{QStringLiteral("12")});
    EXPECT_EQ(lista->lblTotal->text(), QStringLiteral("TOTAL  | 70,00"));

    // A start after the end: nothing; an impossible date: the message, the rows kept.
    lista->maskInicio->setText(QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    lista->FiltrarPedidos();
    EXPECT_TRUE(codigos().isEmpty());
    EXPECT_EQ(lista->lblTotal->text(), QStringLiteral("TOTAL  | 0,00"));
    // Starting yesterday brings today's order back, so there is a row that can be seen to survive
    // the refused date below.
    lista->maskInicio->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
    lista->FiltrarPedidos();
    lista->maskFim->setText(QStringLiteral("31/02/2025"));
    lista->FiltrarPedidos();
    // The OK at the end is the button's text, which is reported together with the message.
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Erro na conversão de data: '31/02/2025' não é uma data válida OK")});
    EXPECT_EQ(codigos(), QStringList{QStringLiteral("12")});
    EXPECT_TRUE(lista->PnlEmail->isVisible()) << "the e-mail is offered";
}

TEST_F(JanelaPedidosTest, TheListShowsWhichOrdersAreNotFinalised)
{
    // An order left without "F3 | Finalizar" is kept but not offered to the imports: the list
    // says which.
    const int finalizado = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    const int emDigitacao = pedido();
    // The order has a line, so the finalising that was left out is the only thing that sets it
    // apart from the first one.
    TPedidoVendaDados::AdicionarProduto(conn, ctx(), emDigitacao, produto(QStringLiteral("B"), Money(1)));
    abrirLista();
    EXPECT_EQ(lista->GridPedidos->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Finalizado"));
    const auto finalizadoDe = [&](int pedido) {
        irPara(pedido);
        // The record number serves directly as the row of the grid's model, so both count from the
        // same start.
        const int linha = lista->QryPedido->recNo();
        return lista->GridPedidos->model()->index(linha, 4).data().toString();
    };
    EXPECT_EQ(finalizadoDe(finalizado), QStringLiteral("SIM"));
    EXPECT_EQ(finalizadoDe(emDigitacao), QStringLiteral("NAO"));
}

TEST_F(JanelaPedidosTest, SearchModesFollowTheTitleClickedAndTakeOnlyTheirKeys)
{
    // Sorts before JOAO DA SILVA, the customer of order 10, which gives the ordering by customer
    // below a known result.
    const int ana = cliente(QStringLiteral("ANA PAULA"), QStringLiteral("SP"));
    inserir(10, "ABERTO", 150);
    inserir(11, "ABERTO", 50, ana);
    abrirLista();
    // The number mode ignores letters.
    lista->edtLoc->setFocus();
    // The letter is dropped as it is typed, so the box holds 11 and the search finds that order
    // only.
    QTest::keyClicks(lista->edtLoc, QStringLiteral("1a1"));
    EXPECT_EQ(lista->edtLoc->text(), QStringLiteral("11"));
    esperarBusca();
    EXPECT_EQ(codigos(), QStringList{QStringLiteral("11")});

    // "Total": a minimum total, the comma taken.
    lista->ClicarTitulo(3);
    // Clicking a title changes the search mode and the ordering together: the column becomes idx,
    // the box is emptied, and the group's title and the column's heading name the new mode.
    EXPECT_EQ(lista->idx, 3);
    EXPECT_TRUE(lista->edtLoc->text().isEmpty());
    EXPECT_EQ(lista->GrupoLocalizar->title(), QStringLiteral("F6 | Localizar <<Total>> "));
    EXPECT_EQ(lista->GridPedidos->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral(">> Total"));
    // One comma passes and the letter does not. As a minimum, 150,5 leaves out the order of
    // exactly 150.
    QTest::keyClicks(lista->edtLoc, QStringLiteral("150,5x"));
    EXPECT_EQ(lista->edtLoc->text(), QStringLiteral("150,5"));
    esperarBusca();
    EXPECT_TRUE(codigos().isEmpty());
    // The minimum includes its own value: 150 finds the order of 150 and leaves out the one of 50.
    lista->edtLoc->setText(QStringLiteral("150"));
    esperarBusca();
    EXPECT_EQ(codigos(), QStringList{QStringLiteral("10")});

    // "Cliente" twice: ascending, then descending; "Total" after it starts ascending again.
    lista->ClicarTitulo(2);
    // The click emptied the search, so both orders are back: ANA PAULA's 11 before JOAO DA SILVA's
    // 10.
    EXPECT_EQ(codigos(), (QStringList{QStringLiteral("11"), QStringLiteral("10")}));
    lista->ClicarTitulo(2);
    EXPECT_EQ(lista->vOrdem, QStringLiteral(" DESC"));
    EXPECT_EQ(codigos(), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    // The direction turns only when the same title is clicked again. Another column starts
    // ascending, whatever the last one was: 50 before 150, so 11 before 10.
    lista->ClicarTitulo(3);
    EXPECT_EQ(lista->vOrdem, QStringLiteral(" ASC"));
    EXPECT_EQ(codigos(), (QStringList{QStringLiteral("11"), QStringLiteral("10")}));
    // The date mode hides the search.
    lista->ClicarTitulo(1);
    EXPECT_TRUE(lista->GrupoLocalizar->isHidden());
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(JanelaPedidosTest, StatusGuardsOfChangeViewAndCancel)
{
    const int cancelado = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    TPedidoVendaDados::Cancelar(conn, ctx(), cancelado);
    const int faturado = pedidoFinalizado({{QStringLiteral("B"), Money(10), 1}});
    // Set directly in the table, as no sale is made in this test.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'FATURADO' WHERE CODIGO = :P"), {{QStringLiteral("P"), faturado}});
    abrirLista();
    int abertas = 0;
    // Called with the order window before it is shown, and counted to tell whether one was opened
    // at all. As the window is not on screen yet, isVisibleTo asks whether the panel would show
    // along with it.
    lista->AntesDeMostrarPedido = [&](TFrmCadPedidoVenda& e) {
        ++abertas;
        EXPECT_EQ(e.Modo(), TModoPedido::Visualizar);
        EXPECT_FALSE(e.PnlFinalizar->isVisibleTo(&e));
        EXPECT_FALSE(e.GrupCliente->isEnabled());
        EXPECT_FALSE(e.GropItens->isEnabled());
    };
    lista->TabStatus->setCurrentIndex(2);
    irPara(cancelado);
    // F3 is refused in the list itself: the message appears and no order window is made, so the
    // count stays at 0.
    QTest::keyClick(lista, Qt::Key_F3);
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Não é possível alterar Pedido Cancelado! OK")});
    EXPECT_EQ(abertas, 0);
    // F6 opens the same order for viewing only. The window is modal, so its closing answer has to
    // be queued before the key.
    script.then(answer::reject());
    QTest::keyClick(lista, Qt::Key_F6);
    EXPECT_EQ(abertas, 1);
    script.clear();

    lista->TabStatus->setCurrentIndex(1);
    irPara(faturado);
    // The refusal is the only dialog: a status that rules out cancelling is noticed before the
    // confirmation is asked.
    QTest::keyClick(lista, Qt::Key_F4);
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Pedido de Venda está FATURADO, não pode mais ser cancelado! OK")});
    EXPECT_EQ(status(faturado), QStringLiteral("FATURADO"));
}

TEST_F(JanelaPedidosTest, CancellingAskesThenCancelsAndTheOrderLeavesTheOpenTab)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    // Has no lines and stays open, so it is the one row left once the other order is cancelled.
    const int semItens = pedido();
    abrirLista();
    irPara(p);
    // Answering No must end the matter there, with the status untouched.
    script.then(answer::button(QMessageBox::No));
    QTest::keyClick(lista, Qt::Key_F4);
    EXPECT_EQ(status(p), QStringLiteral("ABERTO"));
    script.clear();
    // Two dialogs follow one key, the question and then the success message, so two answers are
    // queued in that order.
    script.then(answer::button(QMessageBox::Yes)).then(answer::accept());
    QTest::keyClick(lista, Qt::Key_F4);
    EXPECT_EQ(status(p), QStringLiteral("CANCELADO"));
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Confirmação"));
    EXPECT_TRUE(script.shown()[0].texts.contains(QStringLiteral("Tem certeza que CANCELAR PEDIDO?")));
    EXPECT_TRUE(script.shown()[1].texts.contains(QStringLiteral("Pedido Cancelado Com Sucesso!")));
    script.clear();
    EXPECT_EQ(codigos(), QStringList{QString::number(semItens)});
    // An order without lines can be cancelled too.
    script.then(answer::button(QMessageBox::Yes)).then(answer::accept());
    // No order is located first: the list was reloaded with this single row, which is therefore
    // the current one.
    QTest::keyClick(lista, Qt::Key_F4);
    EXPECT_EQ(status(semItens), QStringLiteral("CANCELADO"));
    script.clear();
}

TEST_F(JanelaPedidosTest, RightsOfTheListWindow)
{
    // User 7 starts without a single permission row, so even opening the list is refused.
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, FK_EMPRESA) VALUES (7, 'PEDRO', 'PEDRO', 1)"));
    // SessaoUsuario is shared by the whole program, so the administrator's session must be
    // released before another user's can take its place.
    LiberarSessaoUsuario();
    CriarSessaoUsuario();
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO")));
    abrirLista();
    EXPECT_TRUE(mostrou(QStringLiteral("Você não tem permissão para acessar este cadastro.")));
    // The refused window closes by itself, but only once events are processed, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.isNull(); }, 3000));

    // Permissions refer to the form by its number, which is looked up by the form's name.
    const int formulario =
        conn.scalar(QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmPedidoVendas'")).toInt();
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR) "
                                "VALUES (7, 1, :F, 'SIM')"),
                 {{QStringLiteral("F"), formulario}});
    // The session keeps the permissions it has loaded, so a row inserted afterwards has no effect
    // until they are loaded again.
    SessaoUsuario->CarregarPermissoes();
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    abrirLista();
    // Only viewing was granted. Rights left unset in the row count as refused.
    EXPECT_FALSE(lista->btnNovo->isEnabled());
    EXPECT_FALSE(lista->btnCancelar->isEnabled());
    irPara(p);
    // The key does not pass through the disabled button, so it needs its own check of the right,
    // which answers with a message and leaves the order alone.
    QTest::keyClick(lista, Qt::Key_F4);
    EXPECT_TRUE(mostrou(QStringLiteral("Você não tem permissão para cancelar pedidos.")));
    EXPECT_EQ(status(p), QStringLiteral("ABERTO"));
}

// ---- the order entry --------------------------------------------------------------------------

TEST_F(JanelaPedidosTest, ANewOrderNeedsItsHeaderThenTakesProductsByEnterAndIsFinalised)
{
    // The tests type 789, only part of this reference, so the product has to be found by the
    // search and not by an exact match.
    const int prod = produto(QStringLiteral("7891"), m("12.50"));
    abrirEntrada(TModoPedido::Novo);
    // No customer: the header is asked for and the product box cleared.
    entrada->EdtProduto->setFocus();
    QTest::keyClicks(entrada->EdtProduto, QStringLiteral("789"));
    QTest::keyClick(entrada->EdtProduto, Qt::Key_Return);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Selecione um cliente antes de adicionar produtos")));
    EXPECT_TRUE(entrada->EdtProduto->text().isEmpty());
    // The refused product must not have created a header on the way.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS")).toInt(), 0);

    entrada->edtCliente->setText(QString::number(clienteSP));
    entrada->edtFormaPagto->setText(QString::number(forma));
    // Finalising without lines: refused, the window stays.
    script.clear();
    // Customer and payment form are now filled in, so the missing lines are the only thing left to
    // refuse.
    entrada->Finalizar();
    EXPECT_TRUE(mostrou(QStringLiteral("É necessário adicionar pelo menos um produto ao pedido")));
    EXPECT_FALSE(entrada.isNull());

    entrada->EdtProduto->setFocus();
    // Each Enter adds one unit. The expected quantity after both is 2 and the total 2 x 12.50 =
    // 25,00, so the "3*" in front does not multiply.
    QTest::keyClicks(entrada->EdtProduto, QStringLiteral("3*789"));
    QTest::keyClick(entrada->EdtProduto, Qt::Key_Return);
    QTest::keyClicks(entrada->EdtProduto, QStringLiteral("789"));
    QTest::keyClick(entrada->EdtProduto, Qt::Key_Return);
    EXPECT_TRUE(mostradas().isEmpty());
    // The order gets its code with the first product added; nobody had to store the header
    // separately.
    const int p = entrada->Pedido();
    ASSERT_GT(p, 0);
    EXPECT_EQ(entrada->edtCodigo->text(), QString::number(p));
    // Adding the same product again raises the quantity of its line instead of making a second
    // line.
    EXPECT_EQ(entrada->GridItens->model()->rowCount(), 1);
    EXPECT_EQ(entrada->GridItens->model()->index(0, 2).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(entrada->lblBruto->text(), QStringLiteral("Valor Bruto: R$ 25,00"));
    EXPECT_EQ(entrada->lblLiquido->text(), QStringLiteral("Valor Líquido: R$ 25,00"));
    EXPECT_FALSE(TPedidoVendaDados::Finalizado(conn, p));

    script.then(answer::accept());
    EXPECT_TRUE(entrada->Finalizar());
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Pedido gravado com sucesso! OK")});
    EXPECT_TRUE(TPedidoVendaDados::Finalizado(conn, p));
    // Finalising successfully closes the window, which is destroyed only when events are
    // processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entrada.isNull(); }, 3000));
    EXPECT_EQ(prod, TPedidoVendaDados::LerItens(conn, p).front().IDProduto);
}

TEST_F(JanelaPedidosTest, LeavingANewOrder)
{
    // Before choosing a customer: nothing is stored, nothing is asked.
    abrirEntrada(TModoPedido::Novo);
    // No customer and no product were entered, so there is nothing to lose and Escape closes
    // without a question.
    QTest::keyClick(entrada, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entrada.isNull(); }, 3000));
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS")).toInt(), 0);

    // With a line: the order stays stored, not importable, unless finalised on leaving.
    const int prod = produto(QStringLiteral("A1"), Money(3));
    // Runs the same steps twice, answering No and then Yes to the question asked on leaving.
    for (const bool salvar : {false, true}) {
        SCOPED_TRACE(salvar);
        abrirEntrada(TModoPedido::Novo);
        entrada->edtCliente->setText(QString::number(clienteSP));
        entrada->edtFormaPagto->setText(QString::number(forma));
        // Fills the box without keys, so the two steps that follow, searching for the product and
        // adding it, are called by hand.
        entrada->EdtProduto->setText(QStringLiteral("A1"));
        entrada->BuscarProdutos();
        entrada->AdicionarProduto();
        const int p = entrada->Pedido();
        ASSERT_GT(p, 0);
        // Either way a second dialog follows and needs an answer: the warning after No, the
        // success message after Yes.
        script.then(answer::button(salvar ? QMessageBox::Yes : QMessageBox::No));
        script.then(answer::accept());
        QTest::keyClick(entrada, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entrada.isNull(); }, 3000));
        EXPECT_TRUE(script.shown()[0].texts.contains(QStringLiteral("Deseja salvar o pedido antes de sair?")));
        // Left without finalising: the user is told the order will not be offered to the imports.
        ASSERT_EQ(script.shown().size(), 2);
        const bool avisou = script.shown()[1].texts.join(u' ').contains(
            QStringLiteral("O pedido %1 não foi finalizado: ele fica gravado, mas não será oferecido para importação na "
                           "venda nem na NF-e até ser finalizado (F3 | Finalizar).")
                .arg(p));
        // The warning must appear exactly when the order was not finalised, so after Yes it must
        // be absent.
        EXPECT_EQ(avisou, !salvar) << script.shown()[1].texts.join(u'|').toStdString();
        script.clear();
        // Finalising does not change the status: the order is ABERTO in both cases, and Finalizado
        // alone tells them apart.
        EXPECT_EQ(status(p), QStringLiteral("ABERTO"));
        EXPECT_EQ(TPedidoVendaDados::Finalizado(conn, p), salvar);
    }
    EXPECT_GT(prod, 0);
}

TEST_F(JanelaPedidosTest, LinesTypedInTheGridAreStoredByKeyAndAChangeLostIsShown)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}, {QStringLiteral("B"), Money(20), 1}});
    abrirEntrada(TModoPedido::Alterar, p);
    QAbstractItemModel* modelo = entrada->GridItens->model();
    // An edited line is stored when its row is left, so the row has to be the current one before
    // its cells change.
    entrada->GridItens->setCurrentIndex(modelo->index(0, 2));
    ASSERT_TRUE(modelo->setData(modelo->index(0, 2), QStringLiteral("3")));
    // Column 2 is the quantity, column 4 the discount in percent and column 5 the line's total. 3
    // x 10 less 10% gives 27, and with the other line's 20 the order comes to 47.
    ASSERT_TRUE(modelo->setData(modelo->index(0, 4), QStringLiteral("10")));
    entrada->GridItens->setCurrentIndex(modelo->index(1, 2)); // leaving the row stores it
    EXPECT_TRUE(mostradas().isEmpty());
    auto itens = TPedidoVendaDados::LerItens(conn, p);
    EXPECT_EQ(itens[0].Qtde, Money(3));
    EXPECT_EQ(itens[0].VlrTotal, Money(27));
    EXPECT_EQ(entrada->lblLiquido->text(), QStringLiteral("Valor Líquido: R$ 47,00"));
    EXPECT_EQ(modelo->index(0, 5).data().toString(), QStringLiteral("27,00"));

    // Another user changes line 2 meanwhile: the typed change is refused and shown.
    conn.execute(QStringLiteral("UPDATE PEDIDOS_ITENS SET QTDE = 7 WHERE CODIGO = :P AND ITEM = 2"), {{QStringLiteral("P"), p}});
    ASSERT_TRUE(modelo->setData(modelo->index(1, 2), QStringLiteral("5")));
    // The window read this line with quantity 1, but the table now holds 7. Storing 5 would
    // overwrite the other user's change, so the call returns false and writes nothing.
    EXPECT_FALSE(entrada->GravarItemEditado());
    const QStringList vistas = mostradas();
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("foi alterado por outro usuário"))) << vistas[0].toStdString();
    // After the refusal the line is read again: the grid shows the 7 from the table, not the 5
    // that was typed.
    EXPECT_EQ(modelo->index(1, 2).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(TPedidoVendaDados::LerItens(conn, p)[1].Qtde, Money(7));

    // Ctrl+Delete deletes the current line, after asking.
    entrada->GridItens->setFocus();
    entrada->GridItens->setCurrentIndex(modelo->index(1, 0));
    // Deleting asks first, so the Yes must be waiting before the key is sent.
    script.then(answer::button(QMessageBox::Yes));
    QTest::keyClick(entrada->GridItens, Qt::Key_Delete, Qt::ControlModifier);
    script.clear();
    EXPECT_EQ(TPedidoVendaDados::LerItens(conn, p).size(), 1u);
    EXPECT_EQ(modelo->rowCount(), 1);
    // With the line of product B gone, only the 27 of product A remains.
    EXPECT_EQ(entrada->lblLiquido->text(), QStringLiteral("Valor Líquido: R$ 27,00"));
}

TEST_F(JanelaPedidosTest, AProductWithAnUnknownNCMIsNamedAndNotAdded)
{
    // SetUp registers NCM 09012100 only, so this product refers to one that is not in CAD_NCM.
    produto(QStringLiteral("X9"), Money(1), 1, QStringLiteral("11111111"));
    abrirEntrada(TModoPedido::Novo);
    entrada->edtCliente->setText(QString::number(clienteSP));
    entrada->edtFormaPagto->setText(QString::number(forma));
    entrada->EdtProduto->setText(QStringLiteral("X9"));
    entrada->BuscarProdutos();
    entrada->AdicionarProduto();
    // One dialog must hold both the reason and the product's description, so that the user knows
    // which registration to correct.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Código NCM do produto Inválido!")));
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Produto: \"PRODUTO X9\"")));
    script.clear();
    EXPECT_EQ(entrada->GridItens->model()->rowCount(), 0);
    EXPECT_TRUE(entrada->EdtProduto->text().isEmpty());
}

// ---- the report and the e-mail -----------------------------------------------------------------

TEST_F(JanelaPedidosTest, TheReportsPdfHoldsTheOrderAndItsTotals)
{
    // Reading the text back needs an external tool; without it the test is skipped, not failed.
    if (!requirePrintTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    const int p = pedidoFinalizado({{QStringLiteral("REFA"), Money(10), 2}, {QStringLiteral("REFB"), Money(30), 1}});
    // AlterarItem takes the line as it was read together with the new quantity and discount. 1 x
    // 30 less 10% gives 27, so the order has 50 gross, 3 of discount and 47 in total.
    TItemPedido b = TPedidoVendaDados::LerItens(conn, p)[1];
    TPedidoVendaDados::AlterarItem(conn, ctx(), p, b, Money(1), Money(10));
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET DOCUMENTO = 'CTRL-9', OBSERVACAO = 'ENTREGAR PELA MANHA' WHERE CODIGO = :P"),
                 {{QStringLiteral("P"), p}});
    // The issue date is passed in, so the expected heading does not depend on the day the test
    // runs.
    const TFrmRelatorioPedido relatorio(TPedidoVendaDados::CarregarRelatorio(conn, 1, p), QDate(2026, 12, 13));
    const QByteArray pdf = report::toPdf(relatorio);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString t = pdfText(pdf, true);
    SCOPED_TRACE(t.toStdString());
    // The order counts as well as the presence: several amounts occur more than once, and their
    // place between the labels shows which field they belong to.
    expectInOrder(t, {QStringLiteral("Emissão: 13/12/2026"),
                      QStringLiteral("PEDIDO DE VENDAS"),
                      QStringLiteral("Página: 1 de 1"),
                      QStringLiteral("LOJA DO TESTE LTDA"),
                      QStringLiteral("(11) 3333-4444"),
                      QStringLiteral("www.loja.com.br"),
                      QStringLiteral("PEDIDO: %1").arg(p),
                      QStringLiteral("CTRL-9"),
                      QStringLiteral("JOAO DA SILVA"),
                      QStringLiteral("REFA"),
                      QStringLiteral("PRODUTO REFA"),
                      QStringLiteral("20,00"),
                      QStringLiteral("10,00"),
                      QStringLiteral("REFB"),
                      QStringLiteral("27,00"),
                      QStringLiteral("30,00"),
                      QStringLiteral("3,00"),
                      QStringLiteral("VALOR BRUTO:"),
                      QStringLiteral("50,00"),
                      QStringLiteral("DESCONTO:"),
                      QStringLiteral("3,00"),
                      QStringLiteral("QUANTIDADE:"),
                      QStringLiteral("3"),
                      QStringLiteral("TOTAL DO PEDIDO:"),
                      QStringLiteral("47,00"),
                      QStringLiteral("OBSERVAÇÕES"),
                      QStringLiteral("ENTREGAR PELA MANHA")});
    EXPECT_TRUE(t.contains(QStringLiteral("DINHEIRO PEDIDO")));

    // Many lines: pages numbered "n de m", the summary on the last.
    TPedidoVendaDados::TRelatorio muitas = relatorio.Dados();
    for (int i = 0; i < 60; ++i) muitas.Itens.push_back(muitas.Itens.front());
    const QByteArray longo = report::toPdf(TFrmRelatorioPedido(muitas));
    ASSERT_EQ(pdfPages(longo), 2);
    const QString tl = pdfText(longo, true);
    EXPECT_TRUE(tl.contains(QStringLiteral("Página: 2 de 2")));
    // The summary appears once, and it must come after the number of the second page.
    EXPECT_EQ(tl.count(QStringLiteral("TOTAL DO PEDIDO:")), 1);
    EXPECT_GT(tl.lastIndexOf(QStringLiteral("TOTAL DO PEDIDO:")), tl.indexOf(QStringLiteral("Página: 2 de 2")));
}

TEST_F(JanelaPedidosTest, PrintingShowsThePreviewWithItsPdf)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    abrirLista();
    irPara(p);
    bool comPdf = false;
    // The inspection runs while the preview is open, and the reject then closes it without
    // printing.
    script.then(answer::inspect(
        [&](QDialog& d) {
            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&d), nullptr);
            // The preview's own tool bars are searched for an action with this text, the way to
            // save the order as a PDF.
            for (QToolBar* barra : d.findChildren<QToolBar*>())
                for (QAction* a : barra->actions())
                    if (a->text() == u"Documento PDF") comPdf = true;
        },
        answer::reject()));
    QTest::keyClick(lista, Qt::Key_F7);
    EXPECT_TRUE(comPdf);
    script.clear();
    // An empty list has nothing to print.
    lista->TabStatus->setCurrentIndex(2);
    // No order was cancelled in this test, so tab 2 is empty and F7 answers with a message instead
    // of a preview.
    QTest::keyClick(lista, Qt::Key_F7);
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("Sem dados para imprimir. OK")});
}

TEST_F(JanelaPedidosTest, TheOrderEmailGoesWithTheOrdersPdf)
{
    // A small mail server inside the test receives what is sent. Its port is known only once it
    // runs, so it goes into the company's settings afterwards.
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_SMTPHOST = '127.0.0.1', EMAIL_SMTPPORTA = :P, "
                                "EMAIL_USUARIO = 'loja@teste.com.br', EMAIL_SSLTSL = 'NAO' WHERE EMPRESA = 1"),
                 {{QStringLiteral("P"), peer.port()}});
    // The session took the company's data in SetUp, before the mail settings were written.
    // Activating the company again makes it read them.
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    abrirLista();
    irPara(p);
    QString anexo;
    QStringList etapas;
    // Checks what the list has filled in before the form is shown: address, subject, message and
    // the PDF already in the attachment list.
    lista->AntesDeMostrarEmail = [&](TFrmEmail& e) {
        EXPECT_EQ(e.edtEmail->text(), QStringLiteral("vendas@loja.com.br"));
        EXPECT_EQ(e.EdtAssunto->text(), QStringLiteral("PEDIDO  N.%1").arg(p));
        EXPECT_EQ(e.edtMensagem->text(), QStringLiteral("SEGUE EM ANEXO PEDIDO  N.%1").arg(p));
        EXPECT_EQ(e.vTituloAnexo, QStringLiteral("PEDIDO N.%1").arg(p));
        EXPECT_FALSE(e.eNotaFiscal);
        ASSERT_EQ(e.LstAnexo->count(), 1);
        anexo = e.LstAnexo->item(0)->text();
        EXPECT_TRUE(anexo.endsWith(QStringLiteral("/Anexos/PEDIDO.PDF")));
        // The order's PDF is its user's alone.
        EXPECT_FALSE(QFile::permissions(anexo)
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
        // Replaces the suggested address, so the recipient seen by the server proves that the
        // edited field is used.
        e.edtEmail->setText(QStringLiteral("cliente@exemplo.com.br"));
        // The form is also the context object, so the connection ends with it. The label is
        // compared inside the handler, so each step's text must be on screen by the time the step
        // is announced.
        QObject::connect(&e, &TFrmEmail::EtapaEnvio, &e, [&etapas, &e](int etapa, const QString& texto) {
            etapas << QString::number(etapa) + u' ' + texto;
            EXPECT_EQ(e.lblStatus->text(), texto + QStringLiteral("   ") + e.EdtAssunto->text());
        });
    };
    // F9 opens the order's e-mail, as its button does.
    script.then(answer::inspect([](QDialog& d) { EXPECT_TRUE(static_cast<TFrmEmail&>(d).Enviar()); }, answer::reject()))
        .then(answer::accept());
    // Two dialogs are shown: the form, whose inspection does the sending, and the success message
    // that opens while it is still sending.
    QTest::keyClick(lista, Qt::Key_F9);
    ASSERT_EQ(script.shown().size(), 2u);
    // Each step of the send, with its text.
    EXPECT_EQ(etapas, (QStringList{QStringLiteral("0 Iniciando processo de envio."),
                                   QStringLiteral("1 Configurando o cabeçalho do e-mail."), QStringLiteral("2 "),
                                   QStringLiteral("3 Logando no servidor de e-mail."), QStringLiteral("4 Iniciando os envios."),
                                   QStringLiteral("5 Processando lista de destinatários."), QStringLiteral("9 Enviando dados."),
                                   QStringLiteral("10 Fazendo Logout no servidor de e-mail."),
                                   QStringLiteral("11 Terminando e limpando.")}));
    EXPECT_TRUE(script.shown()[1].texts.contains(QStringLiteral("E-mail Enviado com Sucesso!")));
    script.clear();
    // The mail is checked as the server received it, so this covers the whole path from the form
    // to the connection.
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].rcptTos, QStringList{QStringLiteral("cliente@exemplo.com.br")});
    EXPECT_EQ(mails[0].mailFrom, QStringLiteral("loja@teste.com.br"));
    EXPECT_EQ(mails[0].subject, QStringLiteral("PEDIDO  N.%1").arg(p));
    EXPECT_TRUE(mails[0].body.startsWith(QStringLiteral("Enviado P/ LOJA DO TESTE LTDA"))) << mails[0].body.toStdString();
    ASSERT_EQ(mails[0].attachments.size(), 1);
    EXPECT_EQ(mails[0].attachments[0].fileName, QStringLiteral("PEDIDO.PDF"));
    EXPECT_TRUE(mails[0].attachments[0].data.startsWith("%PDF"));
    EXPECT_EQ(mails[0].attachments[0].description, QStringLiteral("PEDIDO N.%1").arg(p));
    EXPECT_EQ(mails[0].attachments[0].disposition, QStringLiteral("inline"));
    // The PDF stays on disk after the sending, so the test removes it.
    QFile::remove(anexo);

    // An invoiced order is not e-mailed.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'FATURADO' WHERE CODIGO = :P"), {{QStringLiteral("P"), p}});
    lista->TabStatus->setCurrentIndex(1);
    irPara(p);
    // The status changed while the list was open. Switching to the invoiced tab brought the order
    // into view, and from there the button is refused.
    lista->btnEmail->click();
    EXPECT_TRUE(mostrou(QStringLiteral("Pedido se encontra Faturado, não pode mais ser enviado por email.")));
    // The server still has only the first mail, so the refusal came before anything was sent.
    EXPECT_EQ(peer.received().size(), 1);
}

TEST_F(JanelaPedidosTest, EmailFormChecksAttachmentsAndKeepsSslAndStartTlsApart)
{
    // The form is never shown; its methods are called directly and what they report is read from
    // the script.
    TFrmEmail e;
    e.AnexaArquivo = true;
    e.edtEmail->setText(QStringLiteral("a@b.c"));
    e.EdtAssunto->setText(QStringLiteral("PEDIDO  N.10"));
    e.edtMensagem->setText(QStringLiteral("SEGUE EM ANEXO PEDIDO  N.10"));
    // Each of address, subject and message is required.
    e.edtEmail->setText(QStringLiteral("   "));
    // Spaces alone count as no address, although subject and message are filled in.
    EXPECT_FALSE(e.Enviar());
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Informe o Email!")));
    e.edtEmail->setText(QStringLiteral("a@b.c"));
    // A listed file that does not exist: nothing is sent, the form stays with its data.
    e.LstAnexo->addItem(QStringLiteral("/nao/existe/PEDIDO.PDF"));
    EXPECT_FALSE(e.Enviar());
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Não foi possível enviar o e-mail")));
    // The button must be usable again after a failure, so that the user can correct the list and
    // send once more.
    EXPECT_TRUE(e.btnEnviar->isEnabled());
    EXPECT_EQ(e.LstAnexo->count(), 1);
    script.clear();

    // Cancelling the file dialog adds nothing, also after a file was chosen once.
    script.then(answer::reject());
    e.AdicionarAnexo();
    EXPECT_EQ(e.LstAnexo->count(), 1);
    // Removing without a selected line removes nothing.
    e.LstAnexo->clearSelection();
    script.then(answer::button(QMessageBox::Yes));
    // A Yes is ready in case the removal asks, so it is the missing selection, and not the answer,
    // that keeps the file in the list.
    e.ExcluirAnexo();
    EXPECT_EQ(e.LstAnexo->count(), 1);
    script.clear();

    // The company's SSL setting: TLS from the first byte on 465, STARTTLS on any other port,
    // never both; off, plain.
    struct Caso {
        const char* ssl;
        int porta;
        net::SmtpSecurity seguranca;
    } casos[] = {
        {"SIM", 465, net::SmtpSecurity::Tls}, {"SIM", 587, net::SmtpSecurity::StartTls}, {"NAO", 587, net::SmtpSecurity::None}};
    for (const Caso& c : casos) {
        // Only the port and the SSL setting vary. With SIM, 465 gives Tls and 587 gives StartTls;
        // with NAO, 587 gives None.
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_SMTPHOST = 'smtp.loja.com.br', EMAIL_SMTPPORTA = :P, "
                                    "EMAIL_SSLTSL = :S WHERE EMPRESA = 1"),
                     {{QStringLiteral("P"), c.porta}, {QStringLiteral("S"), QString::fromLatin1(c.ssl)}});
        // ConfiguracaoSmtp works from the active company's data, so the company is activated again
        // after each change. Nothing is sent here.
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        const net::SmtpSettings s = e.ConfiguracaoSmtp();
        EXPECT_EQ(s.port, c.porta);
        EXPECT_EQ(s.security, c.seguranca);
    }
}

// The form's fiscal modes: with the files, the NF-e loaded goes in a second mail, by itself with
// its DANFE, under the wait window; without a loaded NF-e nothing is sent; the CT-e goes as its
// XML.
TEST_F(JanelaPedidosTest, EmailFormFiscalModesSendTheirDocuments)
{
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET EMAIL_SMTPHOST = '127.0.0.1', EMAIL_SMTPPORTA = :P, "
                                "EMAIL_USUARIO = 'loja@teste.com.br', EMAIL_SSLTSL = 'NAO' WHERE EMPRESA = 1"),
                 {{QStringLiteral("P"), peer.port()}});
    ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    const QString pasta = makeTempDir(QStringLiteral("email"));
    // Writes a file into the test's own folder and returns its full path. The file is closed when
    // the lambda ends, so its content is on disk before a form reads it.
    const auto gravar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(pasta + QLatin1Char('/') + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
        return f.fileName();
    };
    const test::TestNote nota = test::makeSignedNote(55, 321);
    const QString xml = gravar(nota.key + QStringLiteral("-nfe.xml"), nota.signedXml);
    const QString lista = gravar(QStringLiteral("lista.txt"), "itens");
    // Fills the three fields without which the form refuses to send.
    const auto preencher = [](TFrmEmail& e) {
        e.edtEmail->setText(QStringLiteral("cliente@exemplo.com.br"));
        e.EdtAssunto->setText(QStringLiteral("NOTA FISCAL 321"));
        e.edtMensagem->setText(QStringLiteral("SEGUE A NOTA"));
    };

    TFrmEmail e;
    preencher(e);
    e.AnexaArquivo = true;
    e.vTituloAnexo = QStringLiteral("LISTA DE ITENS");
    e.LstAnexo->addItem(lista);
    // Attached files and the fiscal note are both switched on, which is what leads to two mails
    // from one call.
    e.eNotaFiscal = true;
    e.ArquivoNFe = xml;
    // One answer is enough: the two mails end in a single success message.
    script.then(answer::accept());
    EXPECT_TRUE(e.Enviar());
    // The wait window still exists after the sending, hidden, so its title can be checked even
    // though it was on screen only meanwhile.
    ASSERT_NE(FrmStatus, nullptr);
    EXPECT_EQ(FrmStatus->LblBarraTitulo->text(), QStringLiteral("Enviando Email ..."));
    EXPECT_FALSE(FrmStatus->isVisible());
    auto mails = peer.received();
    ASSERT_EQ(mails.size(), 2);
    ASSERT_EQ(mails[0].attachments.size(), 1);
    EXPECT_EQ(mails[0].attachments[0].description, QStringLiteral("LISTA DE ITENS"));
    EXPECT_TRUE(mails[0].body.startsWith(QStringLiteral("Enviado P/ ")));
    EXPECT_EQ(mails[1].subject, QStringLiteral("NOTA FISCAL 321"));
    // The note's mail carries the typed message alone, without the "Enviado P/" line that opens
    // the mail with the files.
    EXPECT_EQ(mails[1].body.trimmed(), QStringLiteral("SEGUE A NOTA"));
    ASSERT_EQ(mails[1].attachments.size(), 2);
    EXPECT_EQ(mails[1].attachments[0].fileName, nota.key + QStringLiteral("-nfe.xml"));
    // The XML must arrive byte for byte, as a change to the signed content would spoil its
    // signature.
    EXPECT_EQ(mails[1].attachments[0].data, nota.signedXml);
    EXPECT_EQ(mails[1].attachments[1].fileName, nota.key + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(mails[1].attachments[1].data.startsWith("%PDF"));
    // Without the tool only this look inside the PDF is left out; the rest of the test still runs.
    if (requirePrintTool(QStringLiteral("pdftotext"))) {
        EXPECT_TRUE(pdfText(mails[1].attachments[1].data).contains(QStringLiteral("DANFE")));
    }

    // No NF-e loaded: said so, nothing sent, the form stays.
    TFrmEmail semNota;
    preencher(semNota);
    // The fiscal mode is on but no file was named, so the form refuses before connecting.
    semNota.eNotaFiscal = true;
    EXPECT_FALSE(semNota.Enviar());
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Nenhuma NF-e carregada para enviar por e-mail.")));
    EXPECT_TRUE(semNota.btnEnviar->isEnabled());
    // The server keeps adding to its list, so 2 means that nothing has arrived since the first
    // form.
    EXPECT_EQ(peer.received().size(), 2);

    // The CT-e: its XML.
    TFrmEmail cte;
    preencher(cte);
    // Neither of the other modes is on, so a single mail is added, the third one, with the XML as
    // its only attachment.
    cte.eCTe = true;
    cte.ArquivoCTe = gravar(QStringLiteral("cte.xml"), "<cteProc/>");
    script.then(answer::accept());
    EXPECT_TRUE(cte.Enviar());
    mails = peer.received();
    ASSERT_EQ(mails.size(), 3);
    ASSERT_EQ(mails[2].attachments.size(), 1);
    EXPECT_EQ(mails[2].attachments[0].fileName, QStringLiteral("cte.xml"));
    EXPECT_EQ(mails[2].attachments[0].data, QByteArray("<cteProc/>"));
}

// The customer is searched over the customers' view (active customers only); a line started in
// the lines' grid before the order's header is stored is refused with its message, and after
// it starts in the product box.
TEST_F(JanelaPedidosTest, CustomerSearchOverTheViewAndALineStartedInTheGrid)
{
    // Makes this customer inactive, so the search below has a code that exists in the table but
    // must not be offered.
    conn.execute(QStringLiteral("UPDATE CAD_CLIENTES SET ATIVO = 'NAO' WHERE CODIGO = :C"), {{QStringLiteral("C"), clienteRJ}});
    abrirEntrada(TModoPedido::Novo);

    entrada->GridItens->setFocus();
    // Insert starts a new line, which needs a stored order to belong to. The header is still
    // empty, so one message appears instead.
    QTest::keyClick(entrada->GridItens, Qt::Key_Insert);
    ASSERT_EQ(script.shown().size(), 1u);
    // The message box's header carries the title.
    EXPECT_TRUE(script.shown().back().texts.contains(QStringLiteral("ATENÇÃO")))
        << script.shown().back().texts.join(u'|').toStdString();
    EXPECT_TRUE(script.shown().back().texts.join(u' ').contains(
        QStringLiteral("Primeiro você deve preencher os Dados Principais do Pedido.")));
    script.clear();

    // Starts at -1, so that a search dialog that never opened cannot pass for one that found 0
    // rows.
    int inativos = -1;
    script.then(answer::inspect(
        [&](QDialog& dlg) {
            auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
            // Searches twice in the same dialog: first for the inactive customer, whose row count
            // is kept, then for the active one, so that there is a row for btnOK to take.
            d.edtValue01->setText(QString::number(clienteRJ));
            d.SearchClick();
            inativos = d.SearchDataSet->rowCount();
            d.edtValue01->setText(QString::number(clienteSP));
            d.SearchClick();
        },
        answer::click(QStringLiteral("btnOK"))));
    entrada->edtCliente->setFocus();
    QTest::keyClick(entrada->edtCliente, Qt::Key_F8);
    EXPECT_EQ(inativos, 0) << "an inactive customer is not offered";
    EXPECT_TRUE(entrada->edtCliente->ResultQuery().contains(QLatin1String("FROM VIEW_CLIENTES")))
        << entrada->edtCliente->ResultQuery().toStdString();
    // The field keeps the whole row chosen in the search, so other columns can be read from it
    // besides the code it shows.
    EXPECT_EQ(entrada->edtCliente->ResultFieldAsString(QStringLiteral("END_UF")), QStringLiteral("SP"));
    EXPECT_EQ(entrada->edtCliente->text(), QString::number(clienteSP));
    script.clear();

    // With the header stored, a line starts in the product box.
    entrada->edtFormaPagto->setText(QString::number(forma));
    // The customer came from the search and the payment form from the line above, which is enough
    // for the header to be stored without any product.
    ASSERT_TRUE(entrada->GravarCabecalho());
    entrada->GridItens->setFocus();
    QTest::keyClick(entrada->GridItens, Qt::Key_Insert);
    EXPECT_TRUE(script.shown().empty());
    // Insert adds no line by itself; it moves the focus to the product box. Asking the window for
    // its focus widget works even when the window is not the active one.
    EXPECT_EQ(entrada->focusWidget(), entrada->EdtProduto);
}
