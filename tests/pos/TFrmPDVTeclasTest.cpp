// The sale window as it opens, before any click: its keys work at once (the window holds the
// focus while no sale is open), and the keys of its folded panels are in sight.
#include "ModuloPDVTeste.h"
#include "foundation/TSessaoUsuario.h"
#include "platform/ui/Modal.h"
#include "pos/TFrmPDV.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

class TeclasPDVTest : public ModuloPDVTest {
protected:
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        modulo.reset();   // the window creates its own
        ModuloPDV = nullptr;
    }
    void TearDown() override
    {
        delete janela.data();
        ModuloPDVTest::TearDown();
    }
    QPointer<TFrmPDV> janela;   // the fixture's `script` answers the window's messages
};

TEST_F(TeclasPDVTest, KeysWorkBeforeAnyClickAndThePanelsKeysAreInSight)
{
    janela = TfrmUniversal::Criar<TFrmPDV>();
    janela->resize(1024, 768);
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    script.clear();

    // No sale yet: the entry is off, and the window itself has the keys.
    EXPECT_FALSE(janela->EdtProdutoP->isEnabled());
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << "no widget has the focus: keys go nowhere until a click";
    EXPECT_TRUE(foco == janela || janela->isAncestorOf(foco));

    // F3 pressed where the keyboard sends it: the register is closed, and the window says so.
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Escape));
    QTest::keyClick(foco, Qt::Key_F3);
    ASSERT_FALSE(script.shown().empty()) << "F3 did nothing";
    QStringList textos;
    for (const auto& m : script.shown()) textos << m.texts.join(u'|');
    EXPECT_TRUE(textos.join(u'\n').contains(QStringLiteral("Caixa está fechado: Abra o Caixa"))) << textos.join(u'\n').toStdString();
    script.clear();
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    // Shift+A opens the register's dialog just as well.
    script.then(answer::reject());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ShiftModifier);
    EXPECT_FALSE(script.shown().empty()) << "Shift+A did nothing";
    script.clear();

    // Every key of the folded panels, as their buttons caption it, shows while they are folded.
    ASSERT_FALSE(janela->PnlProdutos->isVisible());
    QStringList vistas;
    for (const QLabel* l : janela->PnlTeclas->findChildren<QLabel*>())
        if (l->isVisible()) vistas << l->text();
    for (const char* tecla : {"Deleta Item | F4", "Deleta P/ Leitor | F11", "Desc. Item | Shilf+D", "Busca Preço | Shilf+L",
                              "Abrir | Fechar | Shilf+A", "Resumo Caixa | F7", "Suprimento | F10", "Informar CPF | F9",
                              "Cad. Clientes | Shilf+C", "Receber Conta | Shilf+R"})
        EXPECT_TRUE(vistas.contains(QString::fromUtf8(tecla))) << tecla;
    // The window, keys in sight included, fits a 1024x768 screen.
    EXPECT_LE(janela->minimumSizeHint().width(), 1024);
    EXPECT_LE(janela->minimumSizeHint().height(), 768);
}

} // namespace
