// The bank ledger and safe windows driven as a user would (offscreen): an entry saved pending,
// shown in the grid and totals, then made effective; a refresh stopped by its period check says
// so and not "updated"; the safe opened with the operator's password, its balance shown, and
// closed with its carry-over. The balances are checked against their rows after each.
#include <gtest/gtest.h>
#include "../registers/BancoProdutos.h"

#include "domain/TSaldosFinanceiros.h"
#include "finance/TFrmCofre.h"
#include "finance/TFrmMovimentacoesBancarias.h"
#include "foundation/TSessaoEmpresa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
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

} // namespace
