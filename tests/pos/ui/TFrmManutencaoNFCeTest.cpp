// The back office's NFC-e window against the tax authority's stand-in: the contingency warning
// opening the "OFF Line" tab, F5 sending those documents, F2 cancelling an authorised one through
// the reason dialog and moving it to "Cancelados", and the sort of a title clicked twice.
#include "../VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "foundation/TfrmUniversal.h"
#include "pos/ui/TFrmManutencaoNFCe.h"
#include "pos/ui/TFrmNFCeCancelar.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

class JanelaNFCeTest : public VendaNFCeTest {
protected:
    void TearDown() override
    {
        delete janela.data();
        VendaNFCeTest::TearDown();
    }
    int emitida()
    {
        const int v = vendaCom(1, Money(12));
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', MODELO = '65', SERIE = '1' WHERE CODIGO = :V"),
                     {{QStringLiteral("V"), v}});
        TNFCeService s(conn, configuracao());
        EXPECT_TRUE(s.NFCeEnviar(info(v))) << s.MensagemFinal.toStdString();
        return v;
    }
    QList<int> listadas()
    {
        QList<int> out;
        for (const TLinhaNFCe& l : janela->Linhas()) out << l.Codigo;
        return out;
    }
    QPointer<TFrmManutencaoNFCe> janela;
};

} // namespace

TEST_F(JanelaNFCeTest, WarningSendCancelAndSort)
{
    internet = false;
    const int offline = emitida();
    internet = true;
    const int autorizada = emitida();
    ASSERT_EQ(coluna(offline, "STATUS"), QStringLiteral("CONTIGENCIA"));

    janela = TfrmUniversal::Criar<TFrmManutencaoNFCe>();
    janela->ConfigNFCe = configuracao();
    script.then(answer::key(Qt::Key_Return));
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Existem NFC-e OFFline emitidos em data anterior!")));
    EXPECT_EQ(janela->TabSet1->currentIndex(), int(TAbaNFCe::OffLine));
    EXPECT_EQ(listadas(), QList<int>{offline});

    // F5: the contingency document is sent and authorised.
    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("NFC-e transmitidas: 1")));
    EXPECT_EQ(coluna(offline, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_TRUE(listadas().isEmpty());
    janela->TabSet1->setCurrentIndex(int(TAbaNFCe::Transmitidos));
    EXPECT_EQ(listadas(), (QList<int>{offline, autorizada}));

    // The title of the sort column clicked: the other way; another title: ascending by it.
    janela->ClicarTitulo(0);
    EXPECT_EQ(listadas(), (QList<int>{autorizada, offline}));
    janela->ClicarTitulo(5);
    EXPECT_EQ(listadas(), (QList<int>{offline, autorizada}));
    janela->ClicarTitulo(0);
    EXPECT_EQ(listadas(), (QList<int>{offline, autorizada}));
    janela->ClicarTitulo(0);
    EXPECT_EQ(listadas(), (QList<int>{autorizada, offline}));

    // F2 on the selected row: a reason too short is refused in the dialog, a valid one
    // confirmed; the authority cancels and the row goes to "Cancelados".
    janela->GridVendas->selectRow(0);
    ASSERT_EQ(janela->VendaAtual(), autorizada);
    script.then(answer::inspect(
        [](QDialog& d) {
            auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("dbMemoJustificar"));
            ASSERT_NE(memo, nullptr);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("NFC-e Número: %1 | Cancelar ").arg(502, 6, 10, QLatin1Char('0')));
            memo->setPlainText(QStringLiteral("  CURTA DEMAIS  "));
            QTest::keyClick(&d, Qt::Key_F5);
            memo->setPlainText(QStringLiteral("Cliente desistiu da compra"));
        },
        answer::key(Qt::Key_F5)));
    script.then(answer::key(Qt::Key_Return)); // "O minimo é 15 caracteres."
    script.then(answer::key(Qt::Key_Return)); // "Tem certeza que deseja CANCELAR?"
    script.then(answer::key(Qt::Key_Return)); // "Venda cancelada com sucesso."
    QTest::keyClick(janela, Qt::Key_F2);
    const QString caixas = mostradas().join(u'|');
    EXPECT_TRUE(caixas.contains(QStringLiteral("O minimo é 15 caracteres."))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Venda cancelada com sucesso."))) << caixas.toStdString();
    EXPECT_EQ(coluna(autorizada, "NFE_SITUACAOCODIGO"), QStringLiteral("3"));
    EXPECT_EQ(listadas(), QList<int>{offline});
    janela->TabSet1->setCurrentIndex(int(TAbaNFCe::Cancelados));
    EXPECT_EQ(listadas(), QList<int>{autorizada});
}
