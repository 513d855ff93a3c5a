// The sales order list and the two label windows as the main window opens them: docked in a
// tab titled with their caption, once per class, and gone with their tab when an exit button
// is pressed; shown on their own, the exit button closes the window.
#include "PrincipalSupport.h"
#include "orders/ui/TFrmEtiquetaCaixa.h"
#include "orders/ui/TFrmEtiquetas.h"
#include "orders/ui/TFrmPedidoVendas.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

using namespace zorv;

namespace {

class JanelasPedidosEtiquetasTest : public test::PrincipalTest {
protected:
    void RegistrarJanelas(TModulosPrincipal& m) override
    {
        m.RegistrarJanela<TFrmPedidoVendas>();
        m.RegistrarJanela<TFrmEtiquetas>();
        m.RegistrarJanela<TFrmEtiquetaCaixa>();
    }
};

} // namespace

TEST_F(JanelasPedidosEtiquetasTest, DockedOnceAndClosedWithTheirTab)
{
    struct Caso {
        const char* acao;
        const char* legenda;
        std::function<QPushButton*(QWidget*)> sair;
    } casos[] = {
        {"AcPedVendas", "Cadastro de Pedido Venda", [](QWidget* w) { return static_cast<TFrmPedidoVendas*>(w)->btnSair; }},
        {"AcImpressaoEtiquetas", "Impressão de Etiquetas",
         [](QWidget* w) { return static_cast<TFrmEtiquetas*>(w)->btnSairImpressao; }},
        {"AcImpressaoEtiquetas", "Impressão de Etiquetas",
         [](QWidget* w) {
             auto* e = static_cast<TFrmEtiquetas*>(w);
             e->PageControl1->setCurrentWidget(e->TabProdutos);
             return e->btnSairProdutos;
         }},
        {"AcVolmeEtiquetas", "Etiqueta de Volumes", [](QWidget* w) { return static_cast<TFrmEtiquetaCaixa*>(w)->btnSair; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.legenda);
        QAction* acao = principal->Acao(QString::fromLatin1(c.acao));
        acao->trigger();
        ASSERT_EQ(abas->count(), 2);
        EXPECT_EQ(abas->tabText(1), QString::fromUtf8(c.legenda));
        QPointer<QWidget> janela = janelaAtiva();
        abas->setCurrentIndex(0);
        acao->trigger();
        EXPECT_EQ(abas->count(), 2);
        EXPECT_EQ(janelaAtiva(), janela.data());

        c.sair(janela)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull() && abas->count() == 1; }));
    }
    EXPECT_TRUE(textosMostrados().isEmpty());
}

TEST_F(JanelasPedidosEtiquetasTest, OnItsOwnTheExitClosesTheWindow)
{
    QPointer<TFrmEtiquetas> janela = TfrmUniversal::Criar<TFrmEtiquetas>();
    janela->show();
    janela->btnSairProdutos->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }));
    EXPECT_EQ(abas->count(), 1);
}
