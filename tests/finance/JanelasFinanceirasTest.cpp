// The bank ledger and safe windows driven as a user would (offscreen): an entry saved pending,
// shown in the grid and totals, then made effective; a refresh stopped by its period check says
// so and not "updated"; the safe opened with the operator's password, its balance shown, and
// closed with its carry-over; the safe's money moved to the bank through the movement dialog;
// the back-office cash screen with a register of a large id, its totals by kind, its sales and
// its summary. The balances are checked against their rows after each.
#include "../registers/BancoProdutos.h"
#include <gtest/gtest.h>

#include "domain/TSaldosFinanceiros.h"
#include "finance/ui/TFrmCaixa.h"
#include "finance/ui/TFrmCofre.h"
#include "finance/ui/TFrmControleCartao.h"
#include "finance/ui/TFrmMovimentacoesBancarias.h"
#include "finance/ui/TFrmTitulos.h"
#include "finance/ui/TfrmMovimentacaoContas.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/ui/TFrmPDVPrint.h"

#include <QAbstractItemView>
#include <QApplication>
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
#include <QTextEdit>

using namespace zorv;
using zorv::Money;

namespace {

// Takes both ways of writing an amount used in these tests, whole as "500" and with a decimal
// comma as "596,50".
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
        // If the base SetUp failed fatally, only that function returned, so this stops before the
        // connection is used.
        if (HasFatalFailure()) return;
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MERCADO CENTRAL LTDA')"));
        // The opening balance of 500 is the starting point of the bank figures in these tests:
        // saldo() reads 500 until a movement takes effect.
        conta = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, CTA_CORRENTE, "
                                           "SALDOINICIAL) VALUES (1, 'BANCO A', '0001', '123', 500) RETURNING CODIGO"))
                    .toInt();
        // The same terminal name is used in the CAIXA rows that the tests insert, so those
        // registers belong to the terminal the windows run on.
        dm->NomeTerminal = QStringLiteral("CAIXA01");
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        test::ProdutosTest::TearDown();
    }
    // Creates the window, shows it and waits until it is active, because simulated keys and focus
    // checks depend on that. The caller's QPointer becomes the handle for the final delete and
    // turns null if the window goes first. The wait is an EXPECT because a fatal assertion cannot
    // be used in a function that returns a value.
    template <class T>
    T* abrir(QPointer<T>& janela)
    {
        janela = TfrmUniversal::Criar<T>();
        janela->show();
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        return janela;
    }
    // Reads the stored balance from the database, so it does not depend on what a window shows.
    Money saldo()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :C"), {{QStringLiteral("C"), conta}})
            .toMoney();
    }
    // Called after money has moved, to catch a stored balance that no longer equals the sum of its
    // rows. The report goes into the failure text, so it names what differs.
    void semDesvio()
    {
        const auto v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
    }
    // The kind of the first box shown since the last mostradas() that holds aTexto, by its
    // window title ("Aviso", "Informação", "Sucesso"...).
    QString tipoDaCaixa(const QString& aTexto)
    {
        // Carriage returns are dropped before the search, so aTexto must be written without them.
        // The list is read and not emptied, so a test calls this before mostradas(), which would
        // leave nothing to search.
        for (const auto& s : script.shown())
            if (s.texts.join(u' ').remove(u'\r').contains(aTexto)) return s.title;
        // A readable text instead of an empty one, so that a failed comparison says that no box
        // matched.
        return QStringLiteral("(nenhuma caixa)");
    }

    // Code of the bank account made in SetUp, the origin or destination of the money in the tests.
    int conta = 0;
};

TEST_F(JanelasFinanceirasTest, LancamentoPendenteEfetivadoDepoisEPeriodoInvalido)
{
    QPointer<TFrmMovimentacoesBancarias> janela;
    TFrmMovimentacoesBancarias* w = abrir(janela);
    // The fixture has one account, so the second entry is one that the window adds itself.
    ASSERT_EQ(w->cbConta->count(), 2);
    EXPECT_EQ(w->Grid->rowCount(), 0);

    // F2: a debit of 50,00 saved with "Efetivar" unchecked.
    script
        .then(ui::answer::inspect(
            [this](QDialog& d) {
                // This runs inside the open dialog. The account is chosen by its code, since its
                // place in the list is not fixed.
                auto* cb = d.findChild<QComboBox*>(QStringLiteral("cbConta"));
                cb->setCurrentIndex(cb->findData(conta));
                // The balance label must follow the chosen account at once, before anything is
                // saved.
                EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblSaldo"))->text(), QStringLiteral("R$ 500,00"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtDocumento"))->text(), QStringLiteral("DOC1"));
                d.findChild<QRadioButton*>(QStringLiteral("rbDebito"))->setChecked(true);
                d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("50,00"));
                d.findChild<QLineEdit*>(QStringLiteral("edtHistorico"))->setText(QStringLiteral("TARIFA"));
                // Unchecked, the entry is saved as pending: it is listed and totalled, but the
                // account's balance stays at 500.
                d.findChild<QCheckBox*>(QStringLiteral("chkEfetivar"))->setChecked(false);
            },
            ui::answer::click(QStringLiteral("btnSalvar"))))
        .then(ui::answer::button(QMessageBox::Ok));
    // Both answers are queued before the key is pressed, because the dialog and the success box
    // are handled while this call is still running. When it returns the entry is saved and the
    // grid filled again.
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Lançamento salvo com sucesso!")));
    ASSERT_EQ(w->Grid->rowCount(), 1);
    QStringList titulos;
    for (int c = 0; c < w->Grid->columnCount(); ++c) titulos << w->Grid->horizontalHeaderItem(c)->text();
    // The cell checks below go by column number, so this order also fixes what they mean: 2 is the
    // operation, 5 the amount, 7 the document and 9 whether the entry was made effective.
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Data"), QStringLiteral("Tipo Mov."), QStringLiteral("Operação"),
                                    QStringLiteral("Conta"), QStringLiteral("Conta Destino"), QStringLiteral("Valor"),
                                    QStringLiteral("Pessoa"), QStringLiteral("Documento"), QStringLiteral("Forma Pagto"),
                                    QStringLiteral("Conciliado"), QStringLiteral("Estornado"), QStringLiteral("Histórico")}));
    EXPECT_EQ(w->Grid->item(0, 2)->text(), QStringLiteral("SAÍDA"));
    EXPECT_EQ(w->Grid->item(0, 5)->text(), QStringLiteral("50,00"));
    EXPECT_EQ(w->Grid->item(0, 7)->text(), QStringLiteral("DOC1"));
    // The destination account, the person and the payment form do not apply to a plain debit and
    // must be blank rather than show a zero or a null.
    for (const int vazia : {4, 6, 8}) EXPECT_EQ(w->Grid->item(0, vazia)->text(), QString()) << vazia;
    EXPECT_EQ(w->Grid->item(0, 9)->text(), QStringLiteral("NAO"));
    EXPECT_EQ(w->lblTotalSaidas->text(), QStringLiteral("R$ 50,00"));
    // The period holds one debit of 50 and no credit, so its balance is negative and written in
    // red.
    EXPECT_TRUE(w->lblSaldoPeriodo->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(saldo(), m("500"));

    // F8 makes it effective: the balance moves then.
    script.then(ui::answer::button(QMessageBox::Yes)).then(ui::answer::button(QMessageBox::Ok));
    // The first queued answer confirms the question and the second closes the success box.
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Movimentação efetivada com sucesso!")));
    EXPECT_EQ(w->Grid->item(0, 9)->text(), QStringLiteral("SIM"));
    // 500 - 50 = 450: the balance takes the amount when the entry is made effective, not when it
    // was saved.
    EXPECT_EQ(saldo(), m("450"));
    semDesvio();

    // A period that ends before it starts: its message, and no "updated".
    w->edtDataInicial->setDate(QDate::currentDate().addDays(1));
    script.then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F9);
    const QStringList caixas = mostradas();
    // Exactly one box, which rules out a success message following the refusal.
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_TRUE(caixas.first().contains(QStringLiteral("Data inicial não pode ser maior que a data final.")));
    // A start 30 days back makes the period valid again, so the same key now goes through to its
    // success message.
    w->edtDataInicial->setDate(QDate::currentDate().addDays(-30));
    script.then(ui::answer::button(QMessageBox::Ok));
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Dados atualizados com sucesso!")));
    delete janela.data();
}

// A transfer above the origin's balance as it is now (another terminal may have spent it since
// the dialog read it) is refused in its own words, in one box, with the cursor on the amount.
TEST_F(JanelasFinanceirasTest, TransferenciaSemSaldoDizPorQueEVoltaAoValor)
{
    // The destination starts at zero, so the transfer can be refused for the origin's balance
    // alone.
    const int outra = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, NOME_CORRENTISTA, AGENCIA, "
                                                 "CTA_CORRENTE, SALDOINICIAL) VALUES (1, 'BANCO B', '0002', '456', 0) "
                                                 "RETURNING CODIGO"))
                          .toInt();
    TFormTransferenciaBancaria d(TContextoFinanceiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")});
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.cbOrigem->setCurrentIndex(d.cbOrigem->findData(conta));
    d.cbDestino->setCurrentIndex(d.cbDestino->findData(outra));
    // One cent above the balance of 500,00, the smallest amount that must be refused.
    d.edtValor->setText(QStringLiteral("500,01"));
    // The cursor is put on another field first, so finding it on the amount afterwards proves that
    // the refusal moved it there.
    d.edtHistorico->setFocus();
    script.then(ui::answer::accept());
    // The method is called directly, so no confirmation of a button comes into it and the queued
    // answer is meant for the refusal box.
    d.ExecutarTransferencia();
    const QStringList caixas = mostradas();
    ASSERT_EQ(caixas.size(), 1) << caixas.join(u'|').toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("Saldo insuficiente na conta de origem."))) << caixas[0].toStdString();
    // The refusal is a message to the user and must not be wrapped as an unexpected error.
    EXPECT_FALSE(caixas[0].contains(QStringLiteral("Erro"))) << caixas[0].toStdString();
    EXPECT_EQ(d.focusWidget(), d.edtValor);
    // The refused transfer must leave the origin as it was, with no half of the pair written.
    EXPECT_EQ(saldo(), m("500"));
    semDesvio();
}

TEST_F(JanelasFinanceirasTest, CofreAbertoComSenhaEFechadoComTransporte)
{
    QPointer<TFrmCofre> janela;
    TFrmCofre* w = abrir(janela);
    // With no safe open the window offers to open one and hides the button that closes it.
    EXPECT_TRUE(w->btnAbreCofre->isVisible());
    EXPECT_FALSE(w->btnFechaCofre->isVisible());
    // The two page buttons keep their captions' line breaks and show them as breaks.
    for (const auto& [nome, legenda] :
         {std::pair{"btnValores", "Consultar\rValores"}, {"btnConferencia", "Conferir\rValores Caixa"}}) {
        const auto* b = w->findChild<QPushButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        // The caption keeps its carriage return as data; the size checks below show that it is
        // also drawn as a line break.
        EXPECT_EQ(b->text(), QString::fromUtf8(legenda));
        // The same caption on one line, beside it in the window.
        const std::unique_ptr<QPushButton> linha =
            std::make_unique<QPushButton>(QString::fromUtf8(legenda).replace(u'\r', u' '), b->parentWidget());
        // The comparison button has the same parent, so it takes the same style and font. A
        // caption on two lines must then be taller and narrower than the same words on one line,
        // whatever the font in use.
        EXPECT_GT(b->sizeHint().height(), linha->sizeHint().height()) << nome << ": shown on two lines";
        EXPECT_LT(b->sizeHint().width(), linha->sizeHint().width()) << nome;
    }

    // Builds the answer for the opening dialog: fill in password and amount, then press the
    // conclude button. The texts are held as pointers until the dialog appears, which is sound for
    // the string literals passed here.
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
    // The refused password must not leave a safe behind, not even a closed one.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE")).toInt(), 0);

    script.then(preencher("admin", "1000,00"));
    w->btnAbreCofre->click();
    // The opening amount becomes the balance shown, and it is the single row in the grid of
    // values.
    EXPECT_EQ(w->edtSaldo->text(), QStringLiteral("1.000,00"));
    EXPECT_TRUE(w->btnFechaCofre->isVisible());
    EXPECT_EQ(w->GridValores->rowCount(), 1);
    semDesvio();

    // Closing carries the balance into a new safe.
    script.then(ui::answer::key(Qt::Key_Return)).then(ui::answer::key(Qt::Key_Return));
    // Two boxes are answered with Return here, both queued before the click because they appear
    // while it is being handled.
    w->btnFechaCofre->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("COFRE foi aberto novamente com saldo anterior")));
    // Exactly one open safe: the old one must be closed and its successor opened. Two open safes
    // would count the same money twice.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE STATUS = 'ABERTO'")).toInt(), 1);
    EXPECT_EQ(w->edtSaldo->text(), QStringLiteral("1.000,00"));
    // The number at the end belongs to the safe just closed, so the check stops before it.
    EXPECT_TRUE(w->GridValores->item(0, 2)->text().startsWith(QStringLiteral("SANDO COFRE ANTERIOR DE Nº ")));
    semDesvio();
    delete janela.data();
}

TEST_F(JanelasFinanceirasTest, TransferenciaDoCofreParaOBancoPeloDialogoDeMovimentacao)
{
    QPointer<TFrmCofre> janela;
    TFrmCofre* w = abrir(janela);
    // The safe is opened through the domain class, behind the window's back, so AtualizarCofre has
    // to be called before the window knows of it. The returned number appears in the texts checked
    // further down.
    const int cofre =
        TCofre(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}).Abrir(1, QStringLiteral("1000"));
    w->AtualizarCofre();
    QString titulo, origem, historico;
    // Builds the answer for the movement dialog. It copies the texts out while the dialog exists,
    // fills in 100,00 and the given document and confirms by itself, so the closing step after it
    // has nothing to do. The document pointer is captured by value because the lambda runs after
    // this function has returned.
    const auto dialogo = [&](const char* documento) {
        return ui::answer::inspect(
            [&, documento](QDialog& d) {
                auto* m = qobject_cast<TfrmMovimentacaoContas*>(&d);
                // A fatal assertion inside this lambda leaves the lambda alone, so the copied
                // texts would stay empty and the checks below would fail too.
                ASSERT_TRUE(m);
                titulo = m->lblTitulo->text();
                origem = m->lblOrigem->text() + u'|' + m->lblSaldo->text();
                ASSERT_EQ(m->cbDestino->count(), 1); // no open register: the bank account only
                historico = m->edtHistorico->text();
                m->edtValor->setText(QStringLiteral("100,00"));
                m->edtDocumento->setText(QString::fromUtf8(documento));
                m->btnConfirmar->click();
            },
            [](QDialog&) {});
    };
    // A document of blanks is refused and the dialog stays open (then left).
    script.then(dialogo("   ")).then(ui::answer::key(Qt::Key_Return));
    w->findChild<QPushButton*>(QStringLiteral("btnTransferencia"))->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Erro: Informe o número do documento!")));
    // Blanks count as no document, and the refusal comes before any movement is written to the
    // bank account.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO")).toInt(), 0);

    // Three answers for three windows in turn: the filled dialog, the question whether to go on
    // and the success box.
    script.then(dialogo("D1")).then(ui::answer::key(Qt::Key_Return)).then(ui::answer::key(Qt::Key_Return));
    w->findChild<QPushButton*>(QStringLiteral("btnTransferencia"))->click();
    const QString textos = mostradas().join(u'|');
    EXPECT_TRUE(textos.contains(QStringLiteral("Confirma a movimentação?"))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Movimentação realizada com sucesso!"))) << textos.toStdString();
    EXPECT_EQ(titulo, QStringLiteral("MOVIMENTAÇÃO DE COFRE"));
    EXPECT_EQ(origem, QStringLiteral("Cofre #%1|Saldo Atual: R$ 1.000,00").arg(cofre));
    // The dialog suggests this text for the safe's side, naming the bank account that receives the
    // money.
    EXPECT_EQ(historico, QStringLiteral("SANGRIA DE COFRE #%1 PARA BANCO A - Ag: 0001 Cc: 123").arg(cofre));
    // The 100 leaves the safe and reaches the bank in one go: 500 + 100 = 600 here and 1000 - 100
    // = 900 in the safe below.
    EXPECT_EQ(saldo(), m("600"));
    EXPECT_EQ(w->edtSaldo->text(), QStringLiteral("900,00"));
    // The bank's row has a text of its own that names the safe it came from. Reading it without a
    // condition works because this is the one movement in the table.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DOCUMENTO || ' ' || HISTORICO FROM CONTA_CORRENTE_MOVIMENTO")).toString(),
              QStringLiteral("D1 TRANSFERENCIA DE COFRE #%1").arg(cofre));
    semDesvio();
    delete janela.data();
}

TEST_F(JanelasFinanceirasTest, TelaDeCaixaComTotaisPorEspecieVendasEResumo)
{
    QPointer<TFrmCaixa> janela;
    TFrmCaixa* w = abrir(janela);
    // No open register of the user here: "Abre Caixa", and the bleed warns.
    EXPECT_TRUE(w->btnAbreCaixa->isVisible());
    EXPECT_FALSE(w->btnFechaCaixa->isVisible());
    script.then(ui::answer::key(Qt::Key_Return));
    w->btnSangria->click();
    // Counted rather than searched for, so that a warning shown twice fails.
    EXPECT_EQ(mostradas().join(u'|').count(QStringLiteral("Nenhum caixa aberto encontrado.")), 1);
    // The window is removed before the register is inserted; a new one is opened later and builds
    // its list with the register in it.
    delete janela.data();

    // A register with an id of five digits and one row of each kind.
    const int id = 12345;
    // A fixed opening date is used because the text in the register list is compared whole, with
    // the day before the month: 13/12/2026.
    conn.execute(
        QStringLiteral("INSERT INTO CAIXA (ID, EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA, VLR_ABRE_CAIXA) "
                       "VALUES (:ID, 1, 1, 'CAIXA01', 'ABERTO', DATE '2026-12-13', 0)"),
        {{QStringLiteral("ID"), id}});
    // Adds one movement to the register. The direction follows from the debit: zero makes it a
    // CREDITO, anything else a DEBITO, so callers fill in one of the two amounts. The type also
    // serves as the history text.
    const auto linha = [&](const char* tipo, const char* especie, const char* credito, const char* debito) {
        conn.execute(
            QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, VLR_DEBITO, "
                           "ESPECIE, EFETIVADO, HISTORICO) VALUES (:C, 1, CURRENT_DATE, :T, :DC, :VC, :VD, :E, 'SIM', :T)"),
            {{QStringLiteral("C"), id},
             {QStringLiteral("T"), QString::fromUtf8(tipo)},
             {QStringLiteral("DC"), m(debito).isZero() ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO")},
             {QStringLiteral("VC"), m(credito)},
             {QStringLiteral("VD"), m(debito)},
             {QStringLiteral("E"), QString::fromUtf8(especie)}});
    };
    linha("A VISTA", "DINHEIRO", "100", "0");
    linha("CARTÃO DÉBITO", "C-DEBITO", "50", "0");
    linha("CHEQUE", "CHEQUE", "30", "0");
    linha("SANGRIA", "DINHEIRO", "0", "20");
    // A sale on credit brings no money into the register, so this row is expected in neither the
    // grid nor the totals.
    linha("A PRAZO", "PRAZO", "40", "0");
    // Sales: one concluded (T 100, discount 10) with an item, one cancelled (20), one open.
    const auto venda = [&](const char* operacao, const char* status, const char* total, const char* desconto) {
        return conn
            .scalar(
                QStringLiteral("INSERT INTO VENDAS (EMPRESA, ID_CAIXA, ID_USUARIO, OPERACAO, STATUS, TIPO_NF, EMISSAO, "
                               "TOTAL_NF, VLR_DESCONTO) VALUES (1, :C, 1, :O, :S, 'PDV', CURRENT_DATE, :T, :D) RETURNING CODIGO"),
                {{QStringLiteral("C"), id},
                 {QStringLiteral("O"), QString::fromUtf8(operacao)},
                 {QStringLiteral("S"), QString::fromUtf8(status)},
                 {QStringLiteral("T"), m(total)},
                 {QStringLiteral("D"), m(desconto)}})
            .toInt();
    };
    const int vendida = venda("SAIDA", "FATURADO", "100", "10");
    venda("CANCELADO", "CANCELADO", "20", "0");
    // A sale still open must stay out of the sales list and out of the summary; its 55 matches no
    // expected figure, so it would be noticed.
    venda("SAIDA", "ABERTO", "55", "0");
    conn.execute(
        QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, DESCRICAO, QUANTIDADE, VLR_BRUTO, VLR_DESCONTO, "
                       "VLR_TOTAL) VALUES (:V, 1, 7, 'ARROZ', 2, 110, 10, 100)"),
        {{QStringLiteral("V"), vendida}});

    w = abrir(janela);
    EXPECT_TRUE(w->btnFechaCaixa->isVisible());
    // The user's own open register is chosen without any action, and the id of five digits must
    // come through whole.
    EXPECT_EQ(w->CaixaEscolhido(), id);
    EXPECT_EQ(w->cbCaixa->currentText(), QStringLiteral("Nº 12345 | 13/12/2026 | ADMINISTRADOR | CAIXA: ABERTO"));
    // Five rows were inserted; the one on credit is left out.
    EXPECT_EQ(w->GridValores->rowCount(), 4); // cash, card and cheque rows
    // Card 50, cheque 30, cash 100 - 20 = 80. The credits are 100 + 50 + 30 = 180 and the debit is
    // the bleed of 20, which leaves 160.
    const QStringList esperados = {QStringLiteral("50,00"),  QStringLiteral("30,00"), QStringLiteral("80,00"),
                                   QStringLiteral("180,00"), QStringLiteral("20,00"), QStringLiteral("160,00")};
    EXPECT_EQ((QStringList{w->edtCartao->text(), w->edtCheque->text(), w->edtDinheiro->text(), w->edtCredito->text(),
                           w->edtDebito->text(), w->edtSaldo->text()}),
              esperados);
    // The closed list and back: the user's register is selected again.
    w->btnMostrarFechados->click();
    EXPECT_EQ(w->btnMostrarFechados->text(), QStringLiteral("Mostrar Caixa Aberto"));
    // No register has been closed in this database, so the list of closed ones is empty, and the
    // window must cope with having nothing selected.
    EXPECT_EQ(w->cbCaixa->count(), 0);
    w->btnMostrarFechados->click();
    EXPECT_EQ(w->CaixaEscolhido(), id);

    w->findChild<QPushButton*>(QStringLiteral("btnVendasRealizadas"))->click();
    // One of the three sales is listed, the concluded one; the item grid below follows it without
    // a click.
    ASSERT_EQ(w->GridVendas->rowCount(), 1);
    EXPECT_EQ(w->GridVendas->item(0, 4)->text(), QStringLiteral("100,00"));
    ASSERT_EQ(w->GridItens->rowCount(), 1);
    EXPECT_EQ(w->GridItens->item(0, 5)->text(), QStringLiteral("100,00"));

    const QStringList resumo = w->MontarResumoCaixa();
    // Lays out a summary line as label and right aligned amount: 50 characters, a blank and 10
    // characters, 61 in total. The lines are compared whole, so a column moved by one blank fails.
    const auto direita = [](const QString& rotulo, const char* valor) {
        return rotulo.leftJustified(50, u' ') + u' ' + QString::fromUtf8(valor).rightJustified(10, u' ');
    };
    EXPECT_TRUE(resumo.contains(QString(24, u'-') + QStringLiteral(" TOTALIZADORES ") + QString(25, u'-')));
    // Gross is 100 net + 10 discount + 20 cancelled = 130, and taking the last two off again gives
    // 100 net. The drawer shows the register's balance of 160, and the bleed line carries the
    // count 0001 with its amount as a negative.
    for (const QString& l :
         {direita(QStringLiteral("=Venda Bruta"), "130,00"), direita(QStringLiteral("-Descontos"), "10,00"),
          direita(QStringLiteral("-Cancelamentos"), "20,00"), direita(QStringLiteral("=Venda Liquida"), "100,00"),
          direita(QStringLiteral("TOTAL DA GAVETA"), "160,00"),
          QStringLiteral("Sangria").leftJustified(25, u' ') + QStringLiteral("0001").rightJustified(11, u' ') + QString(15, u' ')
              + QStringLiteral("-20,00").rightJustified(10, u' ')})
        EXPECT_TRUE(resumo.contains(l)) << l.toStdString() << "\n" << resumo.join(u'\n').toStdString();
    // "Imprimir" shows it in the receipt preview under its title.
    QString previa;
    script.then(
        ui::answer::inspect([&](QDialog& d) { previa = d.findChild<QTextEdit*>()->toPlainText(); }, ui::answer::reject()));
    // The preview text is copied while the preview is open and the preview is then rejected, so
    // nothing goes on to a printer.
    w->findChild<QPushButton*>(QStringLiteral("btnImprimir"))->click();
    EXPECT_TRUE(previa.contains(QStringLiteral(">> RESUMO FINANCEIRO <<\n"))) << previa.toStdString();
    delete janela.data();
}

// The receivables window: settling needs the user's open register; the settlement dialog's
// figures follow each rate typed; a partial payment with the balance instalment, then its
// reversal from the history, which removes the instalment and reopens the title.
TEST_F(JanelasFinanceirasTest, ContasAReceberBaixaParcialEEstorno)
{
    conn.execute(
        QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (12, 'JOSE DA SILVA', '123.456.789-09')"));
    // The title is due today and wholly open. Its code is kept to find the instalment that the
    // partial payment creates from it.
    const int titulo =
        conn.scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                   "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 12, 'NF10/1', CURRENT_DATE - 5, "
                                   "CURRENT_DATE, 100, 100, 'NAO', 'CREDITOLOJA') RETURNING CODIGO"))
            .toInt();
    // A card receivable of the same customer, there to show that this window leaves such rows out:
    // one row is expected below, not two.
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, VALOR, QUITADO, ESPECIE) "
                                "VALUES (1, 12, 'C1', 50, 'NAO', 'CARTAO')"));
    QPointer<TFrmContaReceber> janela;
    TFrmContaReceber* w = abrir(janela);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Contas a Receber - Recebimento de Titulos"));
    EXPECT_EQ(w->cbPessoa->itemText(0), QStringLiteral("<Todos os Clientes>"));
    EXPECT_FALSE(w->btnIncluir->isEnabled());
    // Typing the customer's code is enough to filter the list, with no search button pressed.
    QTest::keyClicks(w->EditCodPessoa, QStringLiteral("12"));
    ASSERT_EQ(w->GridCarteira->rowCount(), 1) << "the card row is not listed";
    EXPECT_TRUE(w->btnBaixar->isEnabled());

    // No open register: nothing opens.
    script.then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Usuário não esta com caixa aberto")));

    // With an open register of this user on this terminal the same button now leads to the
    // settlement dialog.
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    conn.execute(QStringLiteral("INSERT INTO PLANO_CONTAS_DETALHES (CODIGO, NOME) VALUES (903, 'RECEITAS DIVERSAS')"));
    // A refusal puts the cursor on its field; the chart of accounts shows the name of the code typed.
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                // The name is looked up as the code is typed, so it must be there as soon as the
                // last key is handled.
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtPlanoConta")), QStringLiteral("903"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtPlanoContaNome"))->text(),
                          QStringLiteral("RECEITAS DIVERSAS"));
                // The second way of receiving needs a bank account, and none is chosen, so the
                // settlement must be refused.
                d.findChild<QComboBox*>(QStringLiteral("cbContaRecebimento"))->setCurrentIndex(1);
                d.findChild<QLineEdit*>(QStringLiteral("edtValorPago"))->setFocus();
                // The refusal box opens while this step is still running and takes the Return
                // queued after it. When click() comes back the box is closed and the cursor can be
                // checked; the reject then leaves the dialog.
                d.findChild<QPushButton*>(QStringLiteral("btnBaixar"))->click();
                EXPECT_EQ(d.focusWidget(), d.findChild<QComboBox*>(QStringLiteral("cbContaCorrente")))
                    << "the cursor goes to the bank account";
            },
            ui::answer::reject()))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    // Asked before the next line, because mostradas() empties the record of boxes.
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Informe um conta BANCO")), QStringLiteral("Informação"));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Informe um conta BANCO")));
    // The refusal must leave the title unsettled.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT TRIM(QUITADO) FROM FIN_CTARECEBER WHERE CODIGO = :T"), {{QStringLiteral("T"), titulo}})
            .toString(),
        QStringLiteral("NAO"));
    QString legenda;
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                auto* pago = d.findChild<QLineEdit*>(QStringLiteral("edtValorPago"));
                // The amount paid starts as the whole open balance and then follows the other
                // fields: 100 - 10 discount = 90, and 90 + 2 interest = 92.
                EXPECT_EQ(pago->text(), QStringLiteral("100,00"));
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtDesconto")), QStringLiteral("10"));
                EXPECT_EQ(pago->text(), QStringLiteral("90,00"));
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtJuros")), QStringLiteral("2"));
                EXPECT_EQ(pago->text(), QStringLiteral("92,00")) << "the figures follow the interest too";
                // Set by hand after the calculated figures, which turns the settlement into a
                // partial payment.
                pago->setText(QStringLiteral("60,00"));
            },
            ui::answer::click(QStringLiteral("btnBaixar"))))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::inspect(
            [&legenda](QDialog&) {
                // The dialog behind the success box, just settled.
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->objectName() == u"FrmCtaReceberBaixas" && t->isVisible()) legenda = t->windowTitle();
            },
            ui::answer::key(Qt::Key_Return)));
    w->btnBaixar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Baixa realizada com sucesso!")), QStringLiteral("Aviso"));
    const QString caixas = mostradas().join(u'|');
    // Paid 60 with a discount of 10 covers 70 (the interest is paid on top, never owed): 30 remain.
    EXPECT_TRUE(caixas.contains(QStringLiteral("Saldo Complementar.: 30,00"))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Baixa realizada com sucesso!")));
    EXPECT_EQ(legenda, QStringLiteral("Contas a Receber - [Titulo baixado]"));
    // The remaining 100 - 60 - 10 = 30 becomes a new title that points to the original and takes
    // its document number with a suffix.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || CAST(VALOR AS NUMERIC(18,2)) FROM FIN_CTARECEBER "
                                         "WHERE ID_TITULO_ORIGEM = :T"),
                          {{QStringLiteral("T"), titulo}})
                  .toString(),
              QStringLiteral("NF10/1-(P) 30.00"));
    ASSERT_EQ(w->GridCarteira->rowCount(), 1) << "the instalment is open, the title settled";
    EXPECT_EQ(w->GridCarteira->item(0, 3)->text(), QStringLiteral("NF10/1-(P)"));

    w->MostrarPagina(TFrmTitulos::Historico);
    ASSERT_EQ(w->GridHistorico->rowCount(), 1);
    EXPECT_TRUE(w->btnEstornar->isEnabled());
    // Three answers again: the reversal button in the dialog, its question and the message that
    // the title is open again.
    script.then(ui::answer::click(QStringLiteral("btnEstornar")))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnEstornar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Documento NF10/1 foi reaberto.")), QStringLiteral("Aviso"));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Documento NF10/1 foi reaberto.")));
    EXPECT_EQ(w->GridHistorico->rowCount(), 0);
    // Reversing must also remove the instalment of 30, or the customer would owe 130 instead of
    // 100.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE ID_TITULO_ORIGEM IS NOT NULL")).toInt(), 0);
    // The cash taken in and its reversal cancel out in the register. In SQL the sum over no rows
    // is null and not 0.00, so this check also relies on movement rows being there.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CAST(SUM(VLR_CREDITO - VLR_DEBITO) AS NUMERIC(18,2)) FROM CAIXA_MOVIMENTO"))
                  .toString(),
              QStringLiteral("0.00"));
    delete janela.data();
}

// Without an open register of the user nothing opens: settling warns, on both sides, and so
// does the payables' reversal; the receivables' reversal tells it as information.
TEST_F(JanelasFinanceirasTest, SemCaixaAbertoBaixarAvisaEEstornarDoReceberInforma)
{
    conn.execute(
        QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (12, 'JOSE DA SILVA', '123.456.789-09')"));
    conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ, ATIVO) VALUES (5, 'ATACADO SUL', "
                                "'11.222.333/0001-81', 'SIM')"));
    // Gives both tables one open and one settled title, so that the list and the history page each
    // have a row to act on. The columns that differ between the two sides, person and kind, are
    // put into the statement by placeholder.
    for (const char* tabela : {"FIN_CTARECEBER", "FIN_CTAPAGAR"}) {
        const bool receber = QByteArray(tabela) == "FIN_CTARECEBER";
        for (const char* quitado : {"NAO", "SIM"})
            conn.execute(QStringLiteral("INSERT INTO %1 (EMPRESA, %2, DOCUMENTO, DATA, VENCIMENTO, VALOR, VALOR_SALDO, QUITADO, "
                                        "DATA_PAGTO, VALOR_PAGO%3) VALUES (1, %4, :D, CURRENT_DATE - 5, CURRENT_DATE, 100, 100, "
                                        ":Q, CURRENT_DATE, 100%5)")
                             .arg(QLatin1String(tabela), receber ? QStringLiteral("CLIENTE") : QStringLiteral("FORNECEDOR"),
                                  receber ? QStringLiteral(", ESPECIE") : QString(),
                                  receber ? QStringLiteral("12") : QStringLiteral("5"),
                                  receber ? QStringLiteral(", 'CREDITOLOJA'") : QString()),
                         {{QStringLiteral("D"), QStringLiteral("DOC-") + QLatin1String(quitado)},
                          {QStringLiteral("Q"), QString::fromLatin1(quitado)}});
    }
    const QString texto = QStringLiteral("Usuário não esta com caixa aberto");
    // Presses settle and then reverse on the given window and compares the kind of box each brings
    // up. The mostradas() calls empty the record between the steps; without them the search would
    // find the earlier box, which has the same text.
    const auto conferir = [&](TFrmTitulos* w, const char* caso, const QString& receberTitulo, const QString& estornarTitulo) {
        // Adds the side being checked to a failure message, since both sides run through the same
        // lines.
        SCOPED_TRACE(caso);
        mostradas();
        w->MostrarPagina(TFrmTitulos::Carteira);
        // The button needs a row to act on; an empty list would make the check below meaningless.
        ASSERT_GE(w->GridCarteira->rowCount(), 1);
        w->btnBaixar->click();
        EXPECT_EQ(tipoDaCaixa(texto), receberTitulo);
        mostradas();
        w->MostrarPagina(TFrmTitulos::Historico);
        ASSERT_GE(w->GridHistorico->rowCount(), 1);
        w->btnEstornar->click();
        EXPECT_EQ(tipoDaCaixa(texto), estornarTitulo);
        // One box since the last emptying, so neither a dialog nor a question followed the
        // refusal.
        EXPECT_EQ(script.shown().size(), 1u) << "nothing opens";
        mostradas();
    };
    {
        QPointer<TFrmContaReceber> janela;
        TFrmContaReceber* w = abrir(janela);
        // The receivables need a customer's code before they list anything to act on; the payables
        // below start with every supplier and need no such step.
        QTest::keyClicks(w->EditCodPessoa, QStringLiteral("12"));
        conferir(w, "receivables", QStringLiteral("Aviso"), QStringLiteral("Informação"));
        delete janela.data();
    }
    {
        QPointer<TFrmContaPagar> janela;
        TFrmContaPagar* w = abrir(janela);
        conferir(w, "payables", QStringLiteral("Aviso"), QStringLiteral("Aviso"));
        delete janela.data();
    }
    // Still one settled title on each side: the refused buttons neither settled the open one nor
    // reopened the other.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE QUITADO = 'SIM'")).toInt(), 1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE QUITADO = 'SIM'")).toInt(), 1);
}

// The payables window starts on every supplier with its controls off; a payable typed in
// without a document or value is refused with the field's message.
// The settlement dialog's keys come before its controls' own: F4 settles (here refused for
// want of a bank account) also from the account combo box, whose list stays closed.
TEST_F(JanelasFinanceirasTest, SettlementsF4SettlesFromAComboBox)
{
    conn.execute(
        QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (12, 'JOSE DA SILVA', '123.456.789-09')"));
    conn.execute(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 12, 'NF10/1', CURRENT_DATE - 5, "
                                "CURRENT_DATE, 100, 100, 'NAO', 'CREDITOLOJA')"));
    conn.execute(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE)"));
    conn.execute(QStringLiteral("INSERT INTO PLANO_CONTAS_DETALHES (CODIGO, NOME) VALUES (903, 'RECEITAS DIVERSAS')"));
    QPointer<TFrmContaReceber> janela;
    TFrmContaReceber* w = abrir(janela);
    QTest::keyClicks(w->EditCodPessoa, QStringLiteral("12"));
    ASSERT_EQ(w->GridCarteira->rowCount(), 1);
    // Starts as true, so the test fails if the step inside the dialog does not run at all.
    bool listaAberta = true;
    script
        .then(ui::answer::inspect(
            [&](QDialog& d) {
                QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtPlanoConta")), QStringLiteral("903"));
                auto* conta = d.findChild<QComboBox*>(QStringLiteral("cbContaRecebimento"));
                // Again the way of receiving that asks for a bank account, left without one, so
                // that F4 ends in a message that can be recognised.
                conta->setCurrentIndex(1);
                conta->setFocus();
                // A combo box opens its own list on F4, so the dialog must take the key before the
                // focused control gets it.
                QTest::keyClick(conta, Qt::Key_F4);
                listaAberta = conta->view()->isVisible();
                // Closes the list in case it did open, so that a failure here does not hold up the
                // steps that follow.
                conta->hidePopup();
            },
            ui::answer::reject()))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    EXPECT_FALSE(listaAberta);
    // This message comes from the settlement, so it proves that F4 was carried out and not just
    // swallowed.
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Informe um conta BANCO")));
    delete janela.data();
}

TEST_F(JanelasFinanceirasTest, ContasAPagarInclusaoConferida)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ, ATIVO) VALUES (5, 'ATACADO SUL', "
                                "'11.222.333/0001-81', 'SIM')"));
    QPointer<TFrmContaPagar> janela;
    TFrmContaPagar* w = abrir(janela);
    // The window starts with all suppliers chosen, which keeps the supplier box disabled until the
    // mark is removed.
    EXPECT_TRUE(w->chkTodos->isChecked());
    EXPECT_FALSE(w->cbPessoa->isEnabled());
    w->chkTodos->setChecked(false);
    w->cbPessoa->setCurrentIndex(w->cbPessoa->findData(5));
    // Setting the index from code does not emit activated, which stands for a choice made by the
    // user, so the signal is sent by hand for the window to take over the supplier.
    emit w->cbPessoa->activated(w->cbPessoa->currentIndex());
    EXPECT_EQ(w->EditCodPessoa->text(), QStringLiteral("5"));
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                // Its caption, and the title bar inside it.
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Contas a Pagar"));
                // The dialog has two titles with different texts, so both are checked.
                const auto* barra = d.findChild<QLabel*>(QStringLiteral("lblTitulo"));
                ASSERT_NE(barra, nullptr);
                EXPECT_EQ(barra->text(), QStringLiteral("Lançar Contas a Pagar"));
                // The document is left blank on purpose; the amount alone must not be enough when
                // F5 saves.
                d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("80,00"));
            },
            ui::answer::key(Qt::Key_F5)))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnIncluir->click();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("É Obrigatorio o numero do Documento!")));
    // The refused entry leaves no row, which also makes the query without a condition further down
    // read the second entry alone.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR")).toInt(), 0);
    script.then(ui::answer::inspect(
        [](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("80,00"));
            d.findChild<QLineEdit*>(QStringLiteral("edtDocumento"))->setText(QStringLiteral("BOLETO 9"));
        },
        ui::answer::key(Qt::Key_F5)));
    w->btnIncluir->click();
    // Several columns are joined into one text and compared in one go. The supplier 5 comes from
    // the window, and the type PAGAR and a due date 30 days from today are set without having been
    // typed.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) || ' ' || FORNECEDOR || ' ' || TIPO || ' ' || "
                                   "CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || (VENCIMENTO - CURRENT_DATE) FROM FIN_CTAPAGAR"))
            .toString(),
        QStringLiteral("BOLETO 9 5 PAGAR 80.00 30"));
    EXPECT_EQ(w->GridCarteira->rowCount(), 1);
    delete janela.data();
}

// The card window as a user drives it: one row settled alone with its fee, the other two
// marked with Ctrl+A and settled as a batch with a typed bank value and its difference asked
// about, then from "Histórico" the batch reversed from one of its rows and the single
// settlement reversed in its dialog. The account's balance follows and equals its rows.
TEST_F(JanelasFinanceirasTest, ControleDeCartaoBaixaELote)
{
    // Adds one open card receivable. The net is stored as amount less fee, as in 80 - 2 = 78, and
    // the due date is counted in days from today so that the rows do not age.
    const auto cartao = [this](const char* doc, int dias, const char* valor, const char* tarifa) {
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, DOCUMENTO, ESPECIE, DATA, VENCIMENTO, VALOR, "
                           "DESPESAS_CARTAO_VALOR, VALOR_PAGO, QUITADO) VALUES (1, :D, 'CARTAO CREDITO', CURRENT_DATE - 3, "
                           ":N, :V, :T, :P, 'NAO')"),
            {{QStringLiteral("D"), QString::fromLatin1(doc)},
             {QStringLiteral("N"), QDate::currentDate().addDays(dias)},
             {QStringLiteral("V"), m(valor)},
             {QStringLiteral("T"), m(tarifa)},
             {QStringLiteral("P"), m(valor) - m(tarifa)}});
    };
    // The due dates fall from row to row, which fixes their order in the grid. The fees of 1 and 2
    // on the last two give the batch its total of 3.
    cartao("1234/001", 30, "100", "0");
    cartao("1235/001", 20, "50", "1");
    cartao("1236/001", 10, "80", "2");
    QPointer<TFrmControleCartao> janela;
    TFrmControleCartao* w = abrir(janela);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Controle de Cartão de Credito e Debito"));
    ASSERT_EQ(w->GridCartao->rowCount(), 3);
    EXPECT_EQ(w->GridCartao->item(0, 3)->text(), QStringLiteral("1234/001")) << "latest due date first";
    // Nothing can be reversed from the page of open rows; the button comes on with the history
    // page.
    EXPECT_FALSE(w->btnEstornar->isEnabled());

    // One row: the single dialog; the fee gives the net; the chart account typed by its text
    // code shows its name.
    conn.execute(QStringLiteral("INSERT INTO PLANO_CONTAS_DETALHES (CODIGO_PLANO, NOME, TIPO) VALUES ('1.01.007', "
                                "'RECEITA DE CARTOES', 'ANALITICA')"));
    // The row is current but not marked, which leads to the dialog for a single settlement instead
    // of the batch.
    w->GridCartao->setCurrentCell(0, 1);
    script
        .then(ui::answer::inspect(
            [this](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Baixar de Cartão"));
                auto* plano = d.findChild<QLineEdit*>(QStringLiteral("edtPlanoContas"));
                // The field is emptied first, so that the typed keys do not join a text already in
                // it.
                plano->clear();
                QTest::keyClicks(plano, QStringLiteral("1.01.007"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtPlanoContasNome"))->text(),
                          QStringLiteral("RECEITA DE CARTOES"));
                auto* tarifa = d.findChild<QLineEdit*>(QStringLiteral("edtTarifa"));
                tarifa->clear();
                QTest::keyClicks(tarifa, QStringLiteral("3,50"));
                // 100,00 - 3,50 = 96,50, worked out anew as the fee is typed.
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtValorRecebido"))->text(), QStringLiteral("96,50"));
                auto* contas = d.findChild<QComboBox*>(QStringLiteral("cbConta"));
                contas->setCurrentIndex(contas->findData(conta));
            },
            ui::answer::click(QStringLiteral("btnBaixar"))))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnBaixar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Documento 1234/001 baixado com sucesso!")), QStringLiteral("Aviso"));
    EXPECT_TRUE(mostradas().join(u'|').remove(u'\r').contains(
        QStringLiteral("Documento 1234/001 baixado com sucesso!\nValor Líquido: 96,50")));
    // The account receives the net and not the gross: 500 + 96,50 = 596,50.
    EXPECT_EQ(saldo(), m("596,50"));
    // The chart account is stored by its text code with the dots, not by a number.
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT PLANO_CONTAS FROM FIN_CARTAO WHERE DOCUMENTO = '1234/001'")).toString().trimmed(),
        QStringLiteral("1.01.007"));
    ASSERT_EQ(w->GridCartao->rowCount(), 2);

    // Ctrl+A marks both; the batch shows their net and asks about the typed difference.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    // The marks are checked both in the window's own list and in the grid's check box, which must
    // not drift apart.
    EXPECT_EQ(w->Marcados().size(), 2);
    EXPECT_EQ(w->GridCartao->item(1, 0)->checkState(), Qt::Checked);
    script
        .then(ui::answer::inspect(
            [this](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Baixa em Lote - Cartões"));
                // The two remaining cards add up to 50 + 80 = 130 gross and 1 + 2 = 3 in fees,
                // which leaves 127 net.
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtQuantidade"))->text(), QStringLiteral("2"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtValorBruto"))->text(), QStringLiteral("130,00"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtTotalTaxas"))->text(), QStringLiteral("3,00"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtValorLiquido"))->text(), QStringLiteral("127,00"));
                auto* banco = d.findChild<QLineEdit*>(QStringLiteral("edtValorBanco"));
                // The bank value starts as the net and may be typed over; the difference is bank
                // less net, so 126 - 127 = -1.
                EXPECT_EQ(banco->text(), QStringLiteral("127,00"));
                banco->setText(QStringLiteral("126,00"));
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtDiferenca"))->text(), QStringLiteral("-1,00"));
                auto* contas = d.findChild<QComboBox*>(QStringLiteral("cbConta"));
                contas->setCurrentIndex(contas->findData(conta));
            },
            ui::answer::click(QStringLiteral("btnConfirmar"))))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::key(Qt::Key_Return));
    // The answers are for the batch dialog, the question about the difference and the success box,
    // in that order.
    w->btnBaixar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Baixa em lote realizada com sucesso!")), QStringLiteral("Aviso"));
    const QString lote = mostradas().join(u'|').remove(u'\r');
    EXPECT_TRUE(lote.contains(QStringLiteral("ATENÇÃO: Existe diferença de -1,00"))) << lote.toStdString();
    EXPECT_TRUE(lote.contains(QStringLiteral("Registros baixados: 2\nValor Bruto: 130,00\nTotal Taxas: 3,00\n"
                                             "Valor Líquido: 127,00\nValor Banco: 126,00")))
        << lote.toStdString();
    EXPECT_EQ(w->GridCartao->rowCount(), 0);
    // The account takes the value the bank really paid, 126, and not the net of 127: 596,50 + 126
    // = 722,50.
    EXPECT_EQ(saldo(), m("722,50"));

    // "Histórico": reversing a batch row reverses the batch.
    w->MostrarPagina(TFrmControleCartao::Historico);
    ASSERT_EQ(w->GridHistorico->rowCount(), 3);
    EXPECT_TRUE(w->btnEstornar->isEnabled());
    // The order of the history is not assumed. Two of the three rows carry a batch and one does
    // not, so if row 0 has none, row 1 must belong to the batch.
    const int linhaLote = w->FHistorico.at(0).Lote.isEmpty() ? 1 : 0;
    w->GridHistorico->setCurrentCell(linhaLote, 0);
    script.then(ui::answer::key(Qt::Key_Return)).then(ui::answer::key(Qt::Key_Return));
    w->btnEstornar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Estorno em lote realizado com sucesso!")), QStringLiteral("Aviso"));
    const QString estorno = mostradas().join(u'|').remove(u'\r');
    EXPECT_TRUE(estorno.contains(QStringLiteral("BAIXA EM LOTE com 2 registros"))) << estorno.toStdString();
    // The amount taken back is the 126 that was credited, not the net of the rows, so the balance
    // returns to exactly 596,50.
    EXPECT_TRUE(estorno.contains(QStringLiteral("Registros estornados: 2\nValor removido do banco: 126,00")));
    EXPECT_EQ(saldo(), m("596,50"));
    // Both rows of the batch leave the history although one was selected; the single settlement
    // stays.
    ASSERT_EQ(w->GridHistorico->rowCount(), 1);

    // The single settlement in its dialog, fields off.
    w->GridHistorico->setCurrentCell(0, 0);
    script
        .then(ui::answer::inspect(
            [](QDialog& d) {
                // A card already settled opens for viewing: the fields and the settle button are
                // off, which leaves the reversal as the way on.
                EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btnBaixar"))->isEnabled());
                EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("pnlCampos"))->isEnabled());
            },
            ui::answer::click(QStringLiteral("btnEstornar"))))
        .then(ui::answer::key(Qt::Key_Return))
        .then(ui::answer::key(Qt::Key_Return));
    w->btnEstornar->click();
    EXPECT_EQ(tipoDaCaixa(QStringLiteral("Documento 1234/001 foi estornado.")), QStringLiteral("Aviso"));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Documento 1234/001 foi estornado.")));
    // 596,50 - 96,50 = 500, the opening balance, so both reversals together undo every credit made
    // in this test.
    EXPECT_EQ(saldo(), m("500"));
    EXPECT_EQ(w->GridHistorico->rowCount(), 0);
    // All three cards are open again and back in the list they started from.
    EXPECT_EQ(w->FCartao.size(), 3);
    semDesvio();
    delete janela.data();
}

} // namespace
