// The bank ledger and safe windows driven as a user would (offscreen): an entry saved pending,
// shown in the grid and totals, then made effective; a refresh stopped by its period check says
// so and not "updated"; the safe opened with the operator's password, its balance shown, and
// closed with its carry-over. The balances are checked against their rows after each.
#include "../registers/BancoProdutos.h"

#include "domain/TSaldosFinanceiros.h"
#include "finance/TFrmCofre.h"
#include "finance/TFrmMovimentacoesBancarias.h"
#include "finance/TFrmTitulos.h"
#include "foundation/TSessaoEmpresa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
using zorv::Money;

namespace {

Money m(const char* t)
{
    return Money::parse(QString::fromUtf8(t));
}

// The program's connection and the administrator's session (ProdutosTest) in company 1, with
// one bank account.
class JanelasFinanceirasTest : public test::ProdutosTest {
protected:
    void SetUp() override
    {
        test::ProdutosTest::SetUp();
        if (HasFatalFailure()) return;
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MERCADO CENTRAL LTDA')"));
        conta = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, "
                                           "SALDOINICIAL) VALUES (1, 'BANCO A', '0001', '123', 500) RETURNING CODIGO"))
                    .toInt();
        dm->NomeTerminal = QStringLiteral("CAIXA01");
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        test::ProdutosTest::TearDown();
    }
    template <class T>
    T* abrir(QPointer<T>& janela)
    {
        janela = TfrmUniversal::Criar<T>();
        janela->show();
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        return janela;
    }
    Money saldo()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}})
            .toMoney();
    }
    void semDesvio()
    {
        const auto v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
    }

    int conta = 0;
};

TEST_F(JanelasFinanceirasTest, LancamentoPendenteEfetivadoDepoisEPeriodoInvalido)
{
    QPointer<TFrmMovimentacoesBancarias> janela;
    TFrmMovimentacoesBancarias* w = abrir(janela);
    ASSERT_EQ(w->cbConta->count(), 2);
    EXPECT_EQ(w->Grid->rowCount(), 0);

    // F2: a debit of 50,00 saved with "Efetivar" unchecked.
    script
        .then(ui::answer::inspect(
            [this](QDialog& d) {
                auto* cb = d.findChild<QComboBox*>(QStringLiteral("cbConta"));
                cb->setCurrentIndex(cb->findData(conta));
                EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblSaldo"))->text(), QStringLiteral("R$ 500,00"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtDocumento"))->text(), QStringLiteral("DOC1"));
                d.findChild<QRadioButton*>(QStringLiteral("rbDebito"))->setChecked(true);
                d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("50,00"));
                d.findChild<QLineEdit*>(QStringLiteral("edtHistorico"))->setText(QStringLiteral("TARIFA"));
                d.findChild<QCheckBox*>(QStringLiteral("chkEfetivar"))->setChecked(false);
            },
            ui::answer::click(QStringLiteral("btnSalvar"))))
        .then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Lançamento salvo com sucesso!")));
    ASSERT_EQ(w->Grid->rowCount(), 1);
    EXPECT_EQ(w->Grid->item(0, 2)->text(), QStringLiteral("SAÍDA"));
    EXPECT_EQ(w->Grid->item(0, 6)->text(), QStringLiteral("NAO"));
    EXPECT_EQ(w->lblTotalSaidas->text(), QStringLiteral("R$ 50,00"));
    EXPECT_TRUE(w->lblSaldoPeriodo->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(saldo(), m("500"));

    // F8 makes it effective: the balance moves then.
    script.then(ui::answer::button(QMessageBox::Yes)).then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Movimentação efetivada com sucesso!")));
    EXPECT_EQ(w->Grid->item(0, 6)->text(), QStringLiteral("SIM"));
    EXPECT_EQ(saldo(), m("450"));
    semDesvio();

    // A period that ends before it starts: its message, and no "updated".
    w->edtDataInicial->setDate(QDate::currentDate().addDays(1));
    script.then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F9);
    const QStringList caixas = mostradas();
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_TRUE(caixas.first().contains(QStringLiteral("Data inicial não pode ser maior que a data final.")));
    w->edtDataInicial->setDate(QDate::currentDate().addDays(-30));
    script.then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Dados atualizados com sucesso!")));
    delete janela.data();
}

TEST_F(JanelasFinanceirasTest, CofreAbertoComSenhaEFechadoComTransporte)
{
    QPointer<TFrmCofre> janela;
    TFrmCofre* w = abrir(janela);
    EXPECT_TRUE(w->btnAbreCofre->isVisible());
    EXPECT_FALSE(w->btnFechaCofre->isVisible());

    const auto preencher = [](const char* senha, const char* valor) {
        return ui::answer::inspect(
            [senha, valor](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("edtSenha"))->setText(QString::fromUtf8(senha));
                d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QString::fromUtf8(valor));
            },
            ui::answer::click(QStringLiteral("btnConcluir")));
    };
    // A wrong password keeps the dialog open with its message; then the right one.
    script.then(preencher("ERRADA", "1000,00")).then(ui::answer::key(Qt::Key_Return));
    w->btnAbreCofre->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Senha incorreta.")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE")).toInt(), 0);

    script.then(preencher("admin", "1000,00"));
    w->btnAbreCofre->click();
    EXPECT_EQ(w->edtSaldo->text(), QStringLiteral("1.000,00"));
    EXPECT_TRUE(w->btnFechaCofre->isVisible());
    EXPECT_EQ(w->GridValores->rowCount(), 1);
    semDesvio();

    // Closing carries the balance into a new safe.
    script.then(ui::answer::key(Qt::Key_Return)).then(ui::answer::key(Qt::Key_Return));
    w->btnFechaCofre->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("COFRE foi aberto novamente com saldo anterior")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE STATUS = 'ABERTO'")).toInt(), 1);
    EXPECT_EQ(w->edtSaldo->text(), QStringLiteral("1.000,00"));
    EXPECT_TRUE(w->GridValores->item(0, 2)->text().startsWith(QStringLiteral("SANDO COFRE ANTERIOR DE Nº ")));
    semDesvio();
    delete janela.data();
}

// The receivables window: settling needs the user's open register; the settlement dialog's
// figures follow each rate typed; a partial payment with the balance instalment, then its
// reversal from the history, which removes the instalment and reopens the title.
TEST_F(JanelasFinanceirasTest, ContasAReceberBaixaParcialEEstorno)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (12, 'JOSE DA SILVA', '123.456.789-09')"));
    const int titulo = conn.scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                                  "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 12, 'NF10/1', CURRENT_DATE - 5, "
                                                  "CURRENT_DATE, 100, 100, 'NAO', 'CREDITOLOJA') RETURNING CODIGO"))
                           .toInt();
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, VALOR, QUITADO, ESPECIE) "
                                "VALUES (1, 12, 'C1', 50, 'NAO', 'CARTAO')"));
    QPointer<TFrmContaReceber> janela;
    TFrmContaReceber* w = abrir(janela);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Contas a Receber - Recebimento de Titulos"));
    EXPECT_EQ(w->cbPessoa->itemText(0), QStringLiteral("<Todos os Clientes>"));
    EXPECT_FALSE(w->btnIncluir->isEnabled());
    QTest::keyClicks(w->EditCodPessoa, QStringLiteral("12"));
    ASSERT_EQ(w->GridCarteira->rowCount(), 1) << "the card row is not listed";
    EXPECT_TRUE(w->btnBaixar->isEnabled());

    // No open register: nothing opens.
    script.then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Usuário não esta com caixa aberto")));

    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                auto* pago = d.findChild<QLineEdit*>(QStringLiteral("edtValorPago"));
                EXPECT_EQ(pago->text(), QStringLiteral("100,00"));
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtDesconto")), QStringLiteral("10"));
                EXPECT_EQ(pago->text(), QStringLiteral("90,00"));
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtJuros")), QStringLiteral("2"));
                EXPECT_EQ(pago->text(), QStringLiteral("92,00")) << "the figures follow the interest too";
                pago->setText(QStringLiteral("60,00"));
            },
            ui::answer::click(QStringLiteral("btnBaixar"))))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    const QString caixas = mostradas().join(u'|');
    EXPECT_TRUE(caixas.contains(QStringLiteral("Saldo Complementar.: 32,00"))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Baixa realizada com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || CAST(VALOR AS NUMERIC(18,2)) FROM FIN_CTARECEBER "
                                         "WHERE ID_TITULO_ORIGEM = :T"),
                          {{QStringLiteral("T"), titulo}})
                  .toString(),
              QStringLiteral("NF10/1-(P) 32.00"));
    ASSERT_EQ(w->GridCarteira->rowCount(), 1) << "the instalment is open, the title settled";
    EXPECT_EQ(w->GridCarteira->item(0, 3)->text(), QStringLiteral("NF10/1-(P)"));

    w->MostrarPagina(TFrmTitulos::Historico);
    ASSERT_EQ(w->GridHistorico->rowCount(), 1);
    EXPECT_TRUE(w->btnEstornar->isEnabled());
    script.then(ui::answer::click(QStringLiteral("btnEstornar")))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnEstornar->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Documento NF10/1 foi reaberto.")));
    EXPECT_EQ(w->GridHistorico->rowCount(), 0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE ID_TITULO_ORIGEM IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CAST(SUM(VLR_CREDITO - VLR_DEBITO) AS NUMERIC(18,2)) FROM CAIXA_MOVIMENTO"))
                  .toString(),
              QStringLiteral("0.00"));
    delete janela.data();
}

// The payables window starts on every supplier with its controls off; a payable typed in
// without a document or value is refused with the field's message.
TEST_F(JanelasFinanceirasTest, ContasAPagarInclusaoConferida)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ, ATIVO) VALUES (5, 'ATACADO SUL', "
                                "'11.222.333/0001-81', 'SIM')"));
    QPointer<TFrmContaPagar> janela;
    TFrmContaPagar* w = abrir(janela);
    EXPECT_TRUE(w->chkTodos->isChecked());
    EXPECT_FALSE(w->cbPessoa->isEnabled());
    w->chkTodos->setChecked(false);
    w->cbPessoa->setCurrentIndex(w->cbPessoa->findData(5));
    emit w->cbPessoa->activated(w->cbPessoa->currentIndex());
    EXPECT_EQ(w->EditCodPessoa->text(), QStringLiteral("5"));
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Lançar Contas a Pagar"));
                d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("80,00"));
            },
            ui::answer::key(Qt::Key_F5)))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnIncluir->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("É Obrigatorio o numero do Documento!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")).toInt(), 0);
    script.then(ui::answer::inspect(
        [](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("80,00"));
            d.findChild<QLineEdit*>(QStringLiteral("edtDocumento"))->setText(QStringLiteral("BOLETO 9"));
        },
        ui::answer::key(Qt::Key_F5)));
    w->btnIncluir->click();
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || FORNECEDOR || ' ' || TIPO || ' ' || "
                                         "CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || (VENCIMENTO - CURRENT_DATE) FROM FIN_CTAPAGAR"))
                  .toString(),
              QStringLiteral("BOLETO 9 5 PAGAR 80.00 30"));
    EXPECT_EQ(w->GridCarteira->rowCount(), 1);
    delete janela.data();
}

} // namespace
