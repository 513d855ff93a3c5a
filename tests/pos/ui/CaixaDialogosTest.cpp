// The opening and closing dialogs driven as an operator would: the opening from the safe, the
// second opening refused with F2 disabled, the closing that shows its figures without
// "Carregar Dados", asks for the counted cash and a justification, and closes; the bleed
// dialog with its checks, the voucher's preview and its posting.
#include "../../foundation/BancoVendas.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/ui/RadioGroup.h"
#include "pos/TCaixaSessao.h"
#include "pos/ui/TFrmFechamentoCaixa.h"
#include "pos/ui/TFrmSangria.h"
#include "pos/ui/TFrmVisualizarImpressao.h"
#include "pos/ui/TSessaoPDV.h"
#include "pos/ui/TfrmAberturaCaixa.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using zorv::Money;
namespace ui = zorv::ui;

namespace {

class CaixaDialogosTest : public zorv::test::VendasTest {
protected:
    void SetUp() override
    {
        VendasTest::SetUp();
        cofre = conn.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE, SALDO_FINAL, VALOR_DINHEIRO) "
                                           "VALUES (1, 'ABERTO', DATE '2026-12-01', 500, 500) RETURNING CODIGO"))
                    .toInt();
    }
    static ui::ModalAnswer enter() { return ui::answer::key(Qt::Key_Return); }
    int cofre = 0;
};

TEST_F(CaixaDialogosTest, AberturaDoCofreESegundaAberturaRecusada)
{
    telas
        .then(ui::answer::inspect(
            [&](QDialog& d) {
                auto* w = d.findChild<TfrmAberturaCaixa*>();
                ASSERT_TRUE(w);
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Abertura de Caixa"));
                EXPECT_EQ(w->edtNomeOperador->text(), QStringLiteral("ADMINISTRADOR"));
                w->rbOrigem->setItemIndex(1);
                w->rbOrigemClick();
                ASSERT_EQ(w->cmbOrigem->count(), 1);
                EXPECT_EQ(w->cmbOrigem->currentText(), QStringLiteral("COFRE Nº: %1 - DATA: 01/12/2026").arg(cofre));
                // Letters never reach the balance.
                w->edtSaldoInicial->clear();
                QTest::keyClicks(w->edtSaldoInicial, QStringLiteral("1a00,x00"));
                EXPECT_EQ(w->edtSaldoInicial->text(), QStringLiteral("100,00"));
                QTest::keyClick(w->edtSaldoInicial, Qt::Key_F2);
            },
            [](QDialog&) {}))
        .then(enter()) // "Confirma a abertura do caixa com saldo inicial de R$ 100,00?"
        .then(enter()); // "Caixa aberto com sucesso!"
    EXPECT_TRUE(TfrmAberturaCaixa::Executar()) << mostradas().join(u'|').toStdString();
    const QStringList textos = mostradas();
    EXPECT_TRUE(textos.join(u'|').contains(QStringLiteral("Confirma a abertura do caixa com saldo inicial de R$ 100,00?")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE STATUS = 'ABERTO' AND VLR_ABRE_CAIXA = 100 AND "
                                    "OBS_ABERTURA STARTING WITH :O"),
                     {{QStringLiteral("O"), QStringLiteral("ORIGEM: COFRE (ID: %1)").arg(cofre)}}),
              1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")).toMoney(), Money(400));

    // Again on this terminal: the open register's warning, F2 disabled, only Esc is left.
    telas.then(enter()).then(ui::answer::inspect(
        [](QDialog& d) {
            auto* w = d.findChild<TfrmAberturaCaixa*>();
            ASSERT_TRUE(w);
            EXPECT_FALSE(w->btnAbrir->isEnabled());
        },
        ui::answer::key(Qt::Key_Escape)));
    EXPECT_FALSE(TfrmAberturaCaixa::Executar());
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Feche o caixa antes de abrir outro!")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA")), 1);
}

TEST_F(CaixaDialogosTest, FechamentoMostraOsTotaisPedeContagemEJustificativa)
{
    TCaixaSessao s(dm->DBConexao, ContextoCaixaDaSessao());
    const int id = s.GravarAbertura({QDate::currentDate(), Money(100), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}});
    // The sale says the cash it kept: a cash row of a sale that kept none would create money.
    dm->DBConexao.execute(QStringLiteral("INSERT INTO VENDAS (CODIGO, EMPRESA, STATUS, TIPO_NF, VALORDINHEIRO, TOTAL_NF, "
                                         "PGTO_REGISTRADO) VALUES (901, 1, 'FATURADO', 'PDV', 20, 55, CURRENT_TIMESTAMP)"));
    TUtilitarios::SQLInserirControleCaixa(901, 0, 0, QStringLiteral("CAIXA01"), 1, QDate::currentDate(), Money(), Money(20),
                                          QStringLiteral("PDV"), QStringLiteral("DINHEIRO"), QStringLiteral("SIM"), 0,
                                          QStringLiteral("A VISTA"), QStringLiteral("CREDITO"), QStringLiteral("VENDA"), 0, id,
                                          0);
    TUtilitarios::SQLInserirControleCaixa(901, 0, 0, QStringLiteral("CAIXA01"), 1, QDate::currentDate(), Money(), Money(35),
                                          QStringLiteral("PDV"), QStringLiteral("C-CREDITO"), QStringLiteral("SIM"), 0,
                                          QStringLiteral("CARTÃO CRÉDITO"), QStringLiteral("CREDITO"), QStringLiteral("VENDA"), 2,
                                          id, 0);

    telas
        .then(ui::answer::inspect(
            [&](QDialog& d) {
                auto* w = d.findChild<TFrmFechamentoCaixa*>();
                ASSERT_TRUE(w);
                EXPECT_EQ(w->IdCaixa(), id);
                EXPECT_FALSE(w->cmbCaixa->isEnabled());
                EXPECT_TRUE(w->cmbCaixa->currentText().startsWith(QStringLiteral("CAIXA %1 - CAIXA01 (ABERTO EM ").arg(id)));
                EXPECT_EQ(w->dtpDataFechamento->date(), QDate::currentDate());
                // Shown at once; the drawer's balance is cash only.
                EXPECT_EQ(w->edtSaldoCalculado->text(), QStringLiteral("120,00"));
                EXPECT_EQ(w->edtTotalEntradas->text(), QStringLiteral("20,00"));
                EXPECT_EQ(w->edtCartaoCredito->text(), QStringLiteral("35,00"));
                // The counted balance starts as the calculated one, no difference.
                EXPECT_EQ(w->edtSaldoInformado->text(), QStringLiteral("120,00"));
                EXPECT_EQ(w->lblDiferenca->text(), QStringLiteral("0,00"));
                EXPECT_TRUE(w->lblDiferenca->styleSheet().contains(QLatin1String("green")));
                // Closing with the count erased is refused.
                w->edtSaldoInformado->clear();
                w->btnFecharCaixa->click();
                w->edtSaldoInformado->setText(QStringLiteral("119,00"));
                w->edtSaldoInformadoExit();
                EXPECT_EQ(w->lblDiferenca->text(), QStringLiteral("-1,00"));
                EXPECT_TRUE(w->lblDiferenca->styleSheet().contains(QLatin1String("red")));
                w->btnFecharCaixa->click(); // no justification
                w->memJustificativa->setPlainText(QStringLiteral("moeda perdida"));
                w->btnFecharCaixa->click(); // confirmed, closed
            },
            [](QDialog&) {}))
        .then(enter()) // "Informe o saldo contado no caixa (Saldo Informado)."
        .then(enter()) // "Há diferença no caixa! Informe a justificativa."
        .then(enter()) // "Confirma o fechamento do caixa com saldo de R$ 119,00?"
        .then(enter()); // "Caixa fechado com sucesso!"
    EXPECT_TRUE(TFrmFechamentoCaixa::Executar()) << mostradas().join(u'|').toStdString();
    const QString textos = mostradas().join(u'|');
    EXPECT_TRUE(textos.contains(QStringLiteral("Há diferença no caixa! Informe a justificativa."))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Confirma o fechamento do caixa com saldo de R$ 119,00?")))
        << textos.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE ID = :ID AND STATUS = 'FECHADO' AND VLR_DIFERENCA = -1 "
                                    "AND VLR_CAIXA_DINHEIRO = 120 AND VLR_CAIXA_CREDITO = 35 AND VLR_CAIXA_CARTAO = 35 "
                                    "AND MOTIVO_DIFERENCA = 'moeda perdida' AND DATA_FECHA_CAIXA = CURRENT_DATE"),
                     {{QStringLiteral("ID"), id}}),
              1);
}

TEST_F(CaixaDialogosTest, SangriaConfereSenhaValorContaESaldoEMostraOComprovante)
{
    // Without an open register here the dialog ends before it shows.
    telas.then(enter());
    EXPECT_FALSE(TFrmSangria::Executar());
    const QStringList aviso = mostradas();
    ASSERT_EQ(aviso.size(), 1);
    EXPECT_TRUE(aviso[0].contains(QStringLiteral("Não há caixa aberto para este operador."))) << aviso[0].toStdString();

    // Another operator's register closed before: this register's id is not the operator's.
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 2, 'CAIXA02', 'FECHADO', CURRENT_DATE)"));
    TCaixaSessao s(dm->DBConexao, ContextoCaixaDaSessao());
    const int id = s.GravarAbertura({QDate::currentDate(), Money(100), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}});
    ASSERT_NE(id, 1);
    QString comprovante, tituloPreview;
    telas
        .then(ui::answer::inspect(
            [&](QDialog& d) {
                auto* w = d.findChild<TFrmSangria*>();
                ASSERT_TRUE(w);
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Retirada do Caixa"));
                EXPECT_EQ(w->lblSubtitulo->text(), QStringLiteral("Sangria - Retirada de Dinheiro"));
                EXPECT_EQ(w->edtIdOperador->text(), QStringLiteral("1"));
                EXPECT_EQ(w->RadioGroup1->itemIndex(), 1); // "Cofre"
                ASSERT_EQ(w->cbxConta->count(), 1);
                EXPECT_EQ(w->cbxConta->currentIndex(), -1);
                // Only digits and the comma reach the amount.
                QTest::keyClicks(w->edtValor, QStringLiteral("5a0.,x00"));
                EXPECT_EQ(w->edtValor->text(), QStringLiteral("50,00"));
                w->edtSenha->setText(QStringLiteral("ERRADA"));
                w->btnOkClick(); // "Senha incorreta."
                w->edtSenha->setText(QStringLiteral("admin")); // compared in upper case
                w->edtValor->setText(QStringLiteral("1.000,00"));
                w->btnOkClick(); // "Informe o campo Valor"
                w->edtValor->setText(QStringLiteral("150,00"));
                w->btnOkClick(); // "Selecione o BANCO ou COFRE."
                w->cbxConta->setCurrentIndex(0);
                w->btnOkClick(); // the drawer holds 100,00
                w->edtValor->setText(QStringLiteral("50,00"));
                QTest::keyClick(w->edtValor, Qt::Key_F2); // posted: voucher, success
            },
            [](QDialog&) {}))
        .then(enter())
        .then(enter())
        .then(enter())
        .then(enter())
        .then(ui::answer::inspect(
            [&](QDialog& d) {
                auto* p = qobject_cast<TFrmVisualizarImpressao*>(&d);
                ASSERT_TRUE(p);
                tituloPreview = p->lblTitulo->text();
                comprovante = p->Texto();
                // Already committed while the preview shows.
                EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE TIPO_MOVIMENTO = 'SANGRIA'")), 1);
            },
            ui::answer::key(Qt::Key_Escape)))
        .then(enter());
    EXPECT_TRUE(TFrmSangria::Executar());
    const QStringList textos = mostradas();
    ASSERT_EQ(textos.size(), 7) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos[1].contains(QStringLiteral("Senha incorreta."))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos[2].contains(QStringLiteral("Informe o campo Valor"))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos[3].contains(QStringLiteral("Selecione o BANCO ou COFRE."))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos[4].contains(QStringLiteral("SALDO INSUFICIENTE!"))) << textos[4].toStdString();
    EXPECT_TRUE(textos[6].contains(QStringLiteral("Sangria realizada com sucesso!"))) << textos.join(u'|').toStdString();
    EXPECT_EQ(tituloPreview, QStringLiteral("Comprovante de Sangria"));
    EXPECT_TRUE(comprovante.contains(QStringLiteral("             COMPROVANTE DE SANGRIA\n"))) << comprovante.toStdString();
    // The operation is the register session; the register is named by the operator's id.
    EXPECT_TRUE(comprovante.contains(TImpressaoHelper::FormatarLinhaDupla(QStringLiteral("Nº Operacao:"), QString::number(id), 48)
                                     + u'\n'))
        << comprovante.toStdString();
    EXPECT_TRUE(comprovante.contains(QStringLiteral("\nOrigem: CAIXA 1\n"))) << comprovante.toStdString();
    EXPECT_TRUE(comprovante.contains(TImpressaoHelper::CentralizarTexto(QStringLiteral("R$ 50,00"), 48) + u'\n'));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE")).toMoney(), Money(450));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT QTD_SANGRIAS FROM CAIXA WHERE ID = :ID AND VLR_SANGRIA = 50 AND VLR_CAIXA_DINHEIRO = 50"),
               {{QStringLiteral("ID"), id}}),
        1);
}

// The voucher's preview: the receipt printer gets a reset, the text and a full cut; the file
// proposed is "<title>_yyyymmdd_hhnnss.txt" and holds the lines; nothing to print or save is said.
TEST_F(CaixaDialogosTest, VisualizacaoImprimeComCorteESalvaAsLinhas)
{
    TFrmVisualizarImpressao p;
    p.Titulo = QStringLiteral("Comprovante de Sangria");
    p.ModeloPosPrinter = zorv::devices::ReceiptPrinterModel::EscPosEpson;
    p.AdicionarTexto(QStringLiteral("LINHA 1\nLINHA 2"));
    const QByteArray bytes = p.TextoImpressora();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b@", 2)));
    EXPECT_TRUE(bytes.contains("LINHA 1"));
    EXPECT_TRUE(bytes.contains(QByteArray("\x1dV\x00", 3)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Comprovante de Sangria_\\d{8}_\\d{6}\\.txt$"))
                    .match(p.NomeArquivoProposto())
                    .hasMatch())
        << p.NomeArquivoProposto().toStdString();
    QTemporaryDir pasta;
    p.SalvarArquivo(pasta.path() + QStringLiteral("/c.txt"));
    QFile f(pasta.path() + QStringLiteral("/c.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("LINHA 1\nLINHA 2\n"));

    p.LimparTexto();
    telas.then(enter()).then(enter());
    p.btnImprimirClick();
    p.btnSalvarClick();
    EXPECT_EQ(mostradas().join(u'|').count(QStringLiteral("Não há conteúdo para")), 2);
}

} // namespace
