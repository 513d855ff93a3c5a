// The back office's NFC-e window against the tax authority's stand-in: the contingency warning
// opening the "OFF Line" tab, F5 sending the selected document after its checks, F2 cancelling an
// authorised one through the reason dialog and the status box and moving it to "Cancelados", the
// sort of a title clicked twice and its captions, printing and voiding by the terminal and the
// selected row.
#include "../VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "foundation/ui/TFrmPDVPrint.h"
#include "foundation/ui/TfrmUniversal.h"
#include "pos/ui/TFrmManutencaoNFCe.h"
#include "pos/ui/TFrmNFCeCancelar.h"

#include <QGroupBox>
#include <QLineEdit>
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
    // The window of the session's terminal, shown and its first boxes answered.
    void abrir()
    {
        janela = TfrmUniversal::Criar<TFrmManutencaoNFCe>();
        janela->ConfigNFCe = configuracao();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    }
    void selecionar(int aVenda)
    {
        for (int i = 0; i < janela->Linhas().size(); ++i)
            if (janela->Linhas()[i].Codigo == aVenda) janela->GridVendas->selectRow(i);
        ASSERT_EQ(janela->VendaAtual(), aVenda);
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

    // F5: the selected contingency document is sent and authorised.
    ASSERT_EQ(janela->VendaAtual(), offline);
    QTest::keyClick(janela, Qt::Key_F5);
    EXPECT_TRUE(mostradas().isEmpty());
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
    QString situacao;
    script.then(answer::inspect([&](QDialog& d) { situacao = qobject_cast<TFrmInformacaoNFCe*>(&d)->Texto(); },
                                answer::key(Qt::Key_Escape)));
    script.then(answer::key(Qt::Key_Return)); // "Venda cancelada com sucesso."
    const QString chave = coluna(autorizada, "NFE_CHAVEACESSO");
    QTest::keyClick(janela, Qt::Key_F2);
    EXPECT_TRUE(situacao.contains(QStringLiteral("Chave............: ") + chave)) << situacao.toStdString();
    const QString caixas = mostradas().join(u'|');
    EXPECT_TRUE(caixas.contains(QStringLiteral("O minimo é 15 caracteres."))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Venda cancelada com sucesso."))) << caixas.toStdString();
    EXPECT_EQ(coluna(autorizada, "NFE_SITUACAOCODIGO"), QStringLiteral("3"));
    EXPECT_EQ(listadas(), QList<int>{offline});
    janela->TabSet1->setCurrentIndex(int(TAbaNFCe::Cancelados));
    EXPECT_EQ(listadas(), QList<int>{autorizada});
}

// F5 sends the selected document and no other, after its checks in order: its XML, the internet,
// an authorised or a cancelled document; a non-fiscal terminal sends nothing. The titles as a
// click sets them; F3 offers the series of the selected row; F6 prints the terminal's kind of
// receipt, with the register of the sale.
TEST_F(JanelaNFCeTest, TransmitPrintAndVoidFollowTheSelectedRowAndTheTerminal)
{
    const int primeira = emitida(); // authorised
    internet = false;
    const int segunda = emitida();
    const int terceira = emitida();
    internet = true;
    ASSERT_EQ(coluna(segunda, "STATUS"), QStringLiteral("CONTIGENCIA"));
    const int envios = sefaz.count(SefazStandIn::Service::Authorisation);

    script.then(answer::key(Qt::Key_Return)); // the contingency documents of the last 30 days
    abrir();
    mostradas();
    EXPECT_EQ(janela->GridVendas->horizontalHeaderItem(1)->text(), QStringLiteral("Dt. Emissão"));

    // Without internet: told, nothing sent.
    internet = false;
    janela->ConfigNFCe = configuracao();
    selecionar(segunda);
    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F5);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Documento Fiscal"))) << script.last().texts.join(u'|').toStdString();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Não a conexão de internet")));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios);

    // With it: the selected one only.
    internet = true;
    janela->ConfigNFCe = configuracao();
    selecionar(segunda);
    QTest::keyClick(janela, Qt::Key_F5);
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios + 1);
    EXPECT_EQ(coluna(segunda, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(coluna(terceira, "STATUS"), QStringLiteral("CONTIGENCIA"));
    EXPECT_EQ(listadas(), QList<int>{terceira});

    // An authorised document is not sent again.
    janela->TabSet1->setCurrentIndex(int(TAbaNFCe::Transmitidos));
    selecionar(primeira);
    script.then(answer::key(Qt::Key_Return));
    QTest::keyClick(janela, Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Documento já foi enviado para a SEFAZ.")));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios + 1);

    // The date's title as a click sets it, and the search box's caption.
    janela->ClicarTitulo(1);
    EXPECT_EQ(janela->GridVendas->horizontalHeaderItem(1)->text(), QStringLiteral(">> Dt.Emissão"));
    EXPECT_EQ(janela->GrupoLocalizar->title(), QStringLiteral("F5 | Localizar <<Dt.Emissão>> "));

    // F3: the series of the selected row.
    conn.execute(QStringLiteral("UPDATE VENDAS SET SERIE = '3' WHERE CODIGO = :V"), {{QStringLiteral("V"), primeira}});
    janela->MontarFiltro();
    selecionar(primeira);
    QString serie;
    script.then(
        answer::inspect([&](QDialog& d) { serie = qobject_cast<TFrmInutilizarNFCe*>(&d)->edtSerie->text(); }, answer::reject()));
    QTest::keyClick(janela, Qt::Key_F3);
    EXPECT_EQ(serie, QStringLiteral("3"));
    delete janela.data();

    // A non-fiscal terminal: F5 sends nothing; F6 prints the text receipt of an NFC-e row,
    // with the register the sale was made in.
    conn.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET PDVTIPOFISCAL = 'NAOFISCAL'"));
    recarregar();
    conn.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = 42 WHERE CODIGO = :V"), {{QStringLiteral("V"), terceira}});
    script.then(answer::key(Qt::Key_Return));
    abrir();
    mostradas();
    selecionar(terceira);
    QTest::keyClick(janela, Qt::Key_F5);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios + 1);
    EXPECT_EQ(coluna(terceira, "STATUS"), QStringLiteral("CONTIGENCIA"));
    QString cupom;
    script.then(answer::inspect([&](QDialog& d) { cupom = qobject_cast<TFrmPDVPrint*>(&d)->Texto(); }, answer::reject()));
    QTest::keyClick(janela, Qt::Key_F6);
    EXPECT_TRUE(cupom.contains(QStringLiteral(" - CAIXA: 042"))) << cupom.toStdString();
}
