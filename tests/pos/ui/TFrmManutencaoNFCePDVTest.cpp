// The sale window's issued sales ("NFCe Emitidas") against the tax authority's stand-in: what it
// lists and under which title, the resend of the selected contingency document alone with its
// refusals, and the cancellation's texts, question and status box.
#include "../VendaNFCeTeste.h"
#include <gtest/gtest.h>

#include "foundation/ui/TFrmPDVPrint.h"
#include "pos/TVendaPDV.h"
#include "pos/ui/TFrmManutencaoNFCePDV.h"
#include "pos/ui/TFrmNFCeCancelar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

class EmitidasTest : public VendaNFCeTest {
protected:
    void SetUp() override
    {
        VendaNFCeTest::SetUp();
        caixa = conn.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                           "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                    .toInt();
    }
    // An NFC-e of this register and user: authorised, or in contingency when offline.
    int emitida(bool online = true)
    {
        internet = online;
        const int v = vendaCom(1, Money(12));
        conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', MODELO = '65', SERIE = '1', ID_CAIXA = :C, "
                                    "ID_USUARIO = 1 WHERE CODIGO = :V"),
                     {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v}});
        TNFCeService s(conn, configuracao());
        EXPECT_TRUE(s.NFCeEnviar(info(v))) << s.MensagemFinal.toStdString();
        internet = true;
        return v;
    }
    std::unique_ptr<TFrmManutencaoNFCePDV> lista(bool fiscal = true, const QString& natureza = QStringLiteral("NFCE"))
    {
        TContextoOperacao contexto = ContextoDaSessao();
        return std::make_unique<TFrmManutencaoNFCePDV>(
            conn, contexto, caixa, fiscal, natureza, configuracao(),
            [this](const QString&, const QString&, const std::function<void(db::Connection&)>& w) { w(conn); });
    }
    static QList<int> codigos(const TFrmManutencaoNFCePDV& l)
    {
        QList<int> out;
        for (const TLinhaNFCe& x : l.Linhas()) out << x.Codigo;
        return out;
    }
    static void selecionar(TFrmManutencaoNFCePDV& l, int aVenda)
    {
        for (int i = 0; i < l.Linhas().size(); ++i)
            if (l.Linhas()[i].Codigo == aVenda) l.Grid->selectRow(i);
        ASSERT_EQ(l.VendaAtual(), aVenda);
    }
    int caixa = 0;
};

} // namespace

// A sale discarded with its number kept for voiding was never issued: it is not listed. The
// title says "(NFC-e)" only on a terminal that issues NFC-e.
TEST_F(EmitidasTest, ListsTheIssuedSalesUnderTheTitleOfTheirKind)
{
    const int autorizada = emitida();
    const int offline = emitida(false);
    // Drew a number, never sent: discarded, it keeps its number for voiding ("CANCELADO").
    const int descartada = vendaCom(1, Money(5));
    conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'NFCE', MODELO = '65', SERIE = '1', NUMERO_NOTAFISCAL = 900, "
                                "ID_CAIXA = :C, ID_USUARIO = 1 WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), descartada}});
    const TContextoVenda c{1, QStringLiteral("CAIXA01"), 1, QStringLiteral("ADMINISTRADOR")};
    ASSERT_EQ(TVendaPDV(conn).DescartarVenda(c, descartada), TDescarte::RetidaParaInutilizar);
    ASSERT_EQ(coluna(descartada, "STATUS"), QStringLiteral("CANCELADO"));

    auto nfce = lista();
    EXPECT_EQ(codigos(*nfce), (QList<int>{offline, autorizada}));
    EXPECT_EQ(nfce->lblTitulo->text(), QStringLiteral("Vendas Emitidas (NFC-e)"));
    EXPECT_TRUE(nfce->btnReenviar->isVisibleTo(nfce.get()));
    EXPECT_EQ(lista(true, QStringLiteral("SAT"))->lblTitulo->text(), QStringLiteral("Vendas Emitidas"));
    EXPECT_EQ(lista(false)->lblTitulo->text(), QStringLiteral("Vendas Emitidas (PDV)"));
}

// "Reenviar NFCe" sends the selected contingency document and no other; an authorised one, or
// a row whose XML is missing, is refused with nothing sent.
TEST_F(EmitidasTest, ResendSendsTheSelectedDocumentAlone)
{
    const int primeira = emitida(false);
    const int segunda = emitida(false);
    const int autorizada = emitida();
    auto l = lista();
    const int envios = sefaz.count(SefazStandIn::Service::Authorisation);

    selecionar(*l, primeira);
    l->Reenviar();
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios + 1);
    EXPECT_EQ(coluna(primeira, "STATUS"), QStringLiteral("TRANSMITIDO"));
    EXPECT_EQ(coluna(segunda, "STATUS"), QStringLiteral("CONTIGENCIA"));
    EXPECT_TRUE(script.shown().empty()) << mostradas().join(u'|').toStdString();

    script.then(answer::key(Qt::Key_Return));
    selecionar(*l, autorizada);
    l->Reenviar();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Documento Fiscal"))) << script.last().texts.join(u'|').toStdString();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Documento já foi enviado para a SEFAZ.")));

    conn.execute(QStringLiteral("UPDATE VENDAS SET NFE_ARQUIVO = '/nao/existe.xml' WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), segunda}});
    l->Abrir();
    script.then(answer::key(Qt::Key_Return));
    selecionar(*l, segunda);
    l->Reenviar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("/nao/existe.xml")));
    EXPECT_EQ(sefaz.count(SefazStandIn::Service::Authorisation), envios + 1);
    EXPECT_EQ(coluna(segunda, "STATUS"), QStringLiteral("CONTIGENCIA"));
}

// The cancellation from the sale window: its own refusal text, the question of a non-fiscal
// sale under "Cancelar", and the status box of an NFC-e the authority cancelled.
TEST_F(EmitidasTest, CancellationTextsQuestionAndStatusBox)
{
    const int offline = emitida(false);
    const int autorizada = emitida();
    auto l = lista();

    script.then(answer::key(Qt::Key_Return));
    selecionar(*l, offline);
    l->Cancelar();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Documento fiscal ainda não foi transmitido.")));
    EXPECT_FALSE(script.last().texts.join(u' ').contains(QStringLiteral("transmitido .")));
    script.clear();

    QString situacao;
    selecionar(*l, autorizada);
    script.then(answer::inspect(
        [](QDialog& d) {
            d.findChild<QPlainTextEdit*>(QStringLiteral("dbMemoJustificar"))
                ->setPlainText(QStringLiteral("Cliente desistiu da compra"));
        },
        answer::click(QStringLiteral("btnConfirmar"))));
    script.then(answer::key(Qt::Key_Return)); // "Tem certeza que deseja CANCELAR?"
    script.then(answer::inspect([&](QDialog& d) { situacao = qobject_cast<TFrmInformacaoNFCe*>(&d)->Texto(); },
                                answer::key(Qt::Key_Escape)));
    script.then(answer::key(Qt::Key_Return)); // "Venda cancelada com sucesso."
    const QString chave = coluna(autorizada, "NFE_CHAVEACESSO");
    l->Cancelar();
    EXPECT_EQ(script.pending(), 0) << mostradas().join(u'|').toStdString();
    EXPECT_TRUE(situacao.contains(QStringLiteral("SITUAÇÃO DA NFCE:"))) << situacao.toStdString();
    EXPECT_TRUE(situacao.contains(QStringLiteral("Chave............: ") + chave)) << situacao.toStdString();
    EXPECT_EQ(coluna(autorizada, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_EQ(script.last().texts.join(u' ').contains(QStringLiteral("Venda cancelada com sucesso.")), true);
    script.clear();

    // A non-fiscal sale of the register: "Deseja cancelar a venda 000123 ?" under "Cancelar";
    // No changes nothing.
    const int pdv = vendaCom(1, Money(7));
    conn.execute(QStringLiteral("UPDATE VENDAS SET TIPO_NF = 'PDV', MODELO = 'PDV', SERIE = 'PDV', NUMERO_NOTAFISCAL = "
                                "CODIGO, STATUS = 'FATURADO', NFE_TRANSMITIDO = 'NAO', ID_CAIXA = :C, ID_USUARIO = 1 "
                                "WHERE CODIGO = :V"),
                 {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), pdv}});
    auto naoFiscal = lista(false);
    selecionar(*naoFiscal, pdv);
    script.then(answer::key(Qt::Key_Escape));
    naoFiscal->Cancelar();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Cancelar"))) << script.last().texts.join(u'|').toStdString();
    EXPECT_TRUE(
        script.last().texts.join(u' ').contains(QStringLiteral("Deseja cancelar a venda %1 ?").arg(pdv, 6, 10, QLatin1Char('0'))))
        << script.last().texts.join(u' ').toStdString();
    EXPECT_FALSE(script.last().texts.join(u' ').contains(QStringLiteral("Cancelar Venda")));
    EXPECT_EQ(coluna(pdv, "STATUS"), QStringLiteral("FATURADO"));
}
