// The payment window over a real database: a sale row written directly, paid with keys
// offscreen, the amount and PIX dialogs answered as the operator would; the sums and rules
// underneath as tables of cases.
#include "../ModuloPDVTeste.h"
#include "PrintChecks.h"
#include <gtest/gtest.h>

#include "lookup/TIDBEditDialog.h"
#include "pos/TPagamentoPDV.h"
#include "pos/ui/TFrmGeraParcelasPDV.h"
#include "pos/ui/TFrmGerarParcelaCartao.h"
#include "pos/ui/TFrmPagamentoPIXPDV.h"
#include "pos/ui/TFrmPgtoPDV.h"
#include "pos/ui/TFrmReceberChequePDV.h"

#include "platform/db/Query.h"
#include "platform/fiscal/PixBrCode.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zorv::test;
using zorv::Money;
namespace answer = zorv::ui::answer;

namespace {

// Amounts in these tests are written with a decimal comma, as the operator types them, so "25,50"
// typed into a dialog and "25,5" in an expected result parse to equal sums.
Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

// Types the amount into the amount dialog and presses Enter.
zorv::ui::ModalAnswer valor(const QString& texto)
{
    // The text is captured by value because the answer is only stored here and runs later, when
    // the dialog opens. Finding "EditValor" is also how it knows that the amount dialog came up;
    // with another dialog the assertion ends this answer and names the class that appeared. The
    // amount is set before Enter, since Enter is what confirms it.
    return [texto](QDialog& d) {
        auto* e = d.findChild<QLineEdit*>(QStringLiteral("EditValor"));
        ASSERT_NE(e, nullptr) << "not the amount dialog: " << d.metaObject()->className();
        e->setText(texto);
        answer::key(Qt::Key_Return)(d);
    };
}

// The card dialog: the form named (the first one when none), the brand and NSU, F3 to
// generate, then `fim` (F5 keeps the instalments).
zorv::ui::ModalAnswer cartao(const QString& nsu, const QString& forma = {}, int fim = Qt::Key_F5)
{
    // The order matters: form and NSU are filled in before F3, because F3 generates from what the
    // dialog holds at that moment. A form name that is not in the list gives index -1, which
    // leaves nothing selected. With `fim` 0 no closing key is sent and the dialog is left as F3
    // left it.
    return [=](QDialog& d) {
        auto* c = qobject_cast<TFrmGerarParcelaCartao*>(&d);
        ASSERT_NE(c, nullptr) << "not the card dialog: " << d.metaObject()->className();
        c->cbxFormaPagto->setCurrentIndex(forma.isEmpty() ? 0 : c->cbxFormaPagto->findText(forma));
        c->edtNSU->setText(nsu);
        QTest::keyClick(&d, Qt::Key_F3);
        if (fim) QTest::keyClick(&d, Qt::Key(fim));
    };
}

// The cheque dialog: the customer typed, each value typed in the grid's last row, written with
// Enter on its last cell, then F5.
zorv::ui::ModalAnswer cheques(int cliente, std::vector<const char*> valores)
{
    // The answer works only on the grid's last row, the blank one waiting for the next cheque. The
    // row number is read again for each value because a written cheque adds a new blank row below:
    // with "4" and "6" the first goes to row 0 and the second to row 1. If a value is refused no
    // row is added, so a following value would overwrite the refused one.
    return [=](QDialog& d) {
        auto* c = qobject_cast<TFrmReceberChequePDV*>(&d);
        ASSERT_NE(c, nullptr) << "not the cheque dialog: " << d.metaObject()->className();
        c->edtCliente->setText(QString::number(cliente));
        QTableWidget* g = c->grdCheques;
        for (const char* v : valores) {
            const int r = g->rowCount() - 1;
            g->item(r, TFrmReceberChequePDV::ColDocumento)->setText(QStringLiteral("CH-") + QString::fromUtf8(v));
            g->item(r, TFrmReceberChequePDV::ColValor)->setText(QString::fromUtf8(v));
            // Enter writes the row only from its last column, so the current cell is moved there
            // before the key is sent to the grid.
            g->setCurrentCell(r, TFrmReceberChequePDV::ColObservacao);
            QTest::keyClick(g, Qt::Key_Return);
        }
        QTest::keyClick(&d, Qt::Key_F5);
    };
}

// The store-credit dialog: the customer typed, the first store-credit form, F3 and F5.
zorv::ui::ModalAnswer crediario(int cliente)
{
    // A form the dialog has already selected is kept; index 0 is set only when nothing is
    // selected, because F3 needs a form to generate the instalments. F5 then keeps them and closes
    // the dialog.
    return [=](QDialog& d) {
        auto* c = qobject_cast<TFrmGeraParcelasPDV*>(&d);
        ASSERT_NE(c, nullptr) << "not the store-credit dialog: " << d.metaObject()->className();
        c->edtCliente->setText(QString::number(cliente));
        if (c->cbxFormaPagto->currentIndex() < 0) c->cbxFormaPagto->setCurrentIndex(0);
        QTest::keyClick(&d, Qt::Key_F3);
        QTest::keyClick(&d, Qt::Key_F5);
    };
}

} // namespace

// ---- sums and rules, without a screen -------------------------------------------------

TEST(PagamentoPDV, ReceivedRemainingAndChange)
{
    struct Case {
        const char* name;
        Money due, cash, debit, credit, instalments, cheque, pix;
        Money received, remaining, change;
    };
    // The rule behind the table is that the remainder is the sale less everything received, never
    // below zero, and that the change is the excess, never above the cash. Cash 5 and debit 97
    // against 100 exceed it by 2, all of it covered by the cash, so the change is 2. Cash 3 and a
    // cheque of 105 exceed it by 8, but only the 3 in cash can go back. A card total of 110 has no
    // cash behind it and gives none.
    const Case cases[] = {
        {"cash above the sale is change", Money(100), m("150"), {}, {}, {}, {}, {}, m("150"), {}, m("50")},
        {"cash below the sale leaves a remainder", Money(100), m("60"), {}, {}, {}, {}, {}, m("60"), m("40"), {}},
        {"every kind adds up", m("100"), m("10"), m("20"), m("30"), m("15"), m("5"), m("20"), m("100"), {}, {}},
        {"a card total above the sale (a form's surcharge) is no change",
         Money(100),
         {},
         {},
         m("110"),
         {},
         {},
         {},
         m("110"),
         {},
         {}},
        {"with cash too, change never exceeds the cash", Money(100), m("5"), m("97"), {}, {}, {}, {}, m("102"), {}, m("2")},
        {"only the cash beyond the sale comes back", Money(100), m("3"), {}, {}, {}, m("105"), {}, m("108"), {}, m("3")},
        {"cents rounded half to even", m("10"), m("10,005"), {}, {}, {}, {}, {}, m("10"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPagamentoPDV p;
        p.FValorVenda = c.due;
        p.FDinheiro = c.cash;
        p.FDebito = c.debit;
        p.FCredito = c.credit;
        p.FParcelas = c.instalments;
        p.FCheque = c.cheque;
        p.FPIX = c.pix;
        // The fields are set directly, so received, remaining and change hold nothing useful until
        // this call derives them from the amounts and the sale's value.
        p.AtualizarValores();
        EXPECT_EQ(p.FRecebido, c.received);
        EXPECT_EQ(p.mReceber, c.remaining);
        EXPECT_EQ(p.FTroco, c.change);
        // This difference is what the sale later stores as its cash, for example 150 less 50 of
        // change, so change larger than the cash would put a negative amount in the sale.
        EXPECT_GE(p.FDinheiro - p.FTroco, Money()) << "the cash kept is never negative";
    }
}

TEST(PagamentoPDV, WhichKindMayTakeWhichAmount)
{
    TPagamentoPDV p;
    p.FValorVenda = Money(100);
    // Receber alone has to bring the remainder up to date, since AtualizarValores is not called
    // here. The cases below depend on the 60 that it leaves.
    p.Receber(TEspeciePagamento::Dinheiro, Money(40)); // 60 left
    struct Case {
        TEspeciePagamento kind;
        const char* amount;
        const char* title; // empty: taken
    };
    // Cash may exceed the remainder, because the excess becomes change, so 500 is taken with 60
    // left. The other kinds stop exactly at the remainder: 60 passes and 60,01 is refused. Titles
    // are compared letter for letter, spelling included.
    const Case cases[] = {
        {TEspeciePagamento::Dinheiro, "500", ""},
        {TEspeciePagamento::Debito, "60", ""},
        {TEspeciePagamento::Debito, "60,01", "Gerar Parcelas Cartão de Cradito ou Debito"},
        {TEspeciePagamento::Credito, "60,01", "Gerar Parcelas Cartão de Cradito ou Debito"},
        {TEspeciePagamento::Cheque, "60,01", "Recebiemnto em Cheque"}, // never change from a cheque
        {TEspeciePagamento::Cheque, "60", ""},
        {TEspeciePagamento::PIX, "61", "Gerar Recebimento PIX"},
        {TEspeciePagamento::PIX, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + c.title);
        const auto r = p.PodeReceberValor(c.kind, m(c.amount));
        // Zero is refused with its own message, whatever the balance, so the title is left
        // unchecked and the shared message below does not apply. The text is wrapped in a
        // QByteArray because comparing two plain char pointers would compare addresses, not
        // characters.
        if (QByteArray(c.amount) == "0") {
            EXPECT_EQ(r.Mensagem, QStringLiteral("Nenhum valor informado."));
            continue;
        }
        EXPECT_EQ(r.Titulo, QString::fromUtf8(c.title));
        if (r.Recusado()) {
            EXPECT_EQ(r.Mensagem, QStringLiteral("Não há saldo para receber"));
        }
    }
    // The second argument 0 means that no bank account is set. PIX is then refused although 60 is
    // still open, under the title the window shows for a company without an account.
    EXPECT_EQ(p.PodeReceber(TEspeciePagamento::PIX, 0).Titulo, QStringLiteral("Pagamento PIX"));

    // 40 and 60 complete the 100, so from here each kind is refused before an amount is even
    // asked. Parcelado appears only in this table because store credit takes no typed amount: it
    // finances whatever remains.
    p.Receber(TEspeciePagamento::Dinheiro, Money(60)); // paid
    const std::pair<TEspeciePagamento, const char*> pagos[] = {
        {TEspeciePagamento::Dinheiro, "Recebimento Dinheiro"},
        {TEspeciePagamento::Debito, "Gerar Parcelas Cartão de Cradito ou Debito"},
        {TEspeciePagamento::Parcelado, "Gerar Parcelas"},
        {TEspeciePagamento::Cheque, "Recebiemnto em Cheque"},
        {TEspeciePagamento::PIX, "Gerar Recebimento PIX"},
    };
    for (const auto& [kind, title] : pagos) EXPECT_EQ(p.PodeReceber(kind).Titulo, QString::fromUtf8(title));
    EXPECT_EQ(p.PodeReceber(TEspeciePagamento::Dinheiro).Mensagem, QStringLiteral("Não há saldo para receber em dinheiro"));
}

TEST(PagamentoPDV, DetailText)
{
    TPagamentoPDV p;
    p.FValorProdutos = Money(200);
    p.FValDesconto = Money(10);
    p.FValorVenda = Money(190);
    p.FDinheiro = Money(50);
    p.FDebito = Money(140);
    p.AtualizarValores();
    // Each label is right-aligned to 22 characters with its colon, followed by a space and the
    // amount right-aligned in 8, so "200,00" gets two more spaces in front. Kinds with a zero
    // amount have no line: credit, store credit, cheque and PIX are missing here.
    const QStringList esperado{QString(),
                               QString(),
                               QStringLiteral("          Valor Total:   200,00"),
                               QString(),
                               QStringLiteral("             Desconto:    10,00"),
                               QStringLiteral("             Dinheiro:    50,00"),
                               QStringLiteral("     Cartão de Débito:   140,00"),
                               QStringLiteral("-------------------------------")};
    EXPECT_EQ(p.Detalhamento(), esperado);
    p.FDinheiro = Money(12345); // 12.345,00 is longer than 8: written whole
    p.FDebito = Money();
    // The text is built straight from the fields, as no AtualizarValores call comes between the
    // change and this check. The cash line keeps index 5 although the debit line is gone, because
    // the debit line came after it.
    EXPECT_EQ(p.Detalhamento()[5], QStringLiteral("             Dinheiro: 12.345,00"));
}

// ---- the window --------------------------------------------------------------------------

class PgtoPDVTest : public ModuloPDVTest {
protected:
    // The base set-up runs first because the company row updated here has to exist. City and
    // postal code are filled in for the PIX code, which carries both; the code holds the postal
    // code as 80010000, without the hyphen.
    void SetUp() override
    {
        ModuloPDVTest::SetUp();
        empresa(QStringLiteral("END_CIDADE = 'CURITIBA', END_CEP = '80010-000'"));
    }
    // The product total is stored as total plus discount, so products less discount always gives
    // the sale's total. The sale already has invoice number 42, which is why its PIX text reads
    // "NFCe: 42" and no new number is taken for it. A test that needs a sale without a number
    // resets it after this call.
    int vendaDe(const char* total, const char* desconto = "0")
    {
        const int v = venda();
        conn.execute(QStringLiteral("UPDATE VENDAS SET VALOR_PRODUTOS = :P, VLR_DESCONTO = :D, TOTAL_NF = :T, "
                                    "NUMERO_NOTAFISCAL = 42 WHERE CODIGO = :V"),
                     {{QStringLiteral("P"), m(total) + m(desconto)},
                      {QStringLiteral("D"), m(desconto)},
                      {QStringLiteral("T"), m(total)},
                      {QStringLiteral("V"), v}});
        return v;
    }
    // The window is shown without being run modally, so the test keeps control and can send keys
    // between checks. Whatever the window should find in the sale must be stored before this call.
    // The caller owns the window; in abrir(v)->Valores() it lives only until the end of that
    // statement.
    std::unique_ptr<TFrmPgtoPDV> abrir(int v)
    {
        auto w = std::make_unique<TFrmPgtoPDV>(v);
        w->show();
        return w;
    }
    void tecla(TFrmPgtoPDV& w, Qt::Key k) { QTest::keyClick(&w, k); }
    // A card row; `daVenda` the part of the sale it pays when it carries a surcharge.
    void linhaCartao(int v, const char* valor, const char* tipo = "CREDITO", const char* daVenda = nullptr)
    {
        // The whole value is still open, so VALOR and VALOR_SALDO take the same parameter.
        // VALOR_VENDA equals them unless `daVenda` is given: "55" with "50" is a card debt of 55
        // that pays 50 of the sale.
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CARTAO (EMPRESA, IDVENDA, ESPECIE, TIPO_CARTAO, VALOR, VALOR_SALDO, VALOR_VENDA) "
                           "VALUES (1, :V, :E, :T, :VALOR, :VALOR, :VENDA)"),
            {{QStringLiteral("V"), v},
             {QStringLiteral("E"), QStringLiteral("CARTAO ") + QLatin1String(tipo)},
             {QStringLiteral("T"), QString::fromLatin1(tipo)},
             {QStringLiteral("VALOR"), m(valor)},
             {QStringLiteral("VENDA"), m(daVenda ? daVenda : valor)}});
    }
    void linhaReceber(int v, const char* especie, const char* valor)
    {
        // Store-credit and cheque rows share this table and differ only in ESPECIE. The balance
        // equals the value, so nothing has been paid on the row yet.
        conn.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, ESPECIE, VALOR, VALOR_SALDO) "
                           "VALUES (1, :V, :E, :VALOR, :VALOR)"),
            {{QStringLiteral("V"), v}, {QStringLiteral("E"), QString::fromLatin1(especie)}, {QStringLiteral("VALOR"), m(valor)}});
    }
    // Card rows and the other receivables are in separate tables, so a sale's payment rows are the
    // sum of both counts. Cash and PIX amounts are not included.
    int linhas(int v)
    {
        const zorv::db::Params p{{QStringLiteral("V"), v}};
        return contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V"), p)
               + contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V"), p);
    }
    // A column name cannot be bound as a parameter, so it is put into the statement text. Pass
    // only literal column names, as the tests do; the sale's code stays a bound value.
    Money coluna(int v, const char* c)
    {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(QLatin1String(c)), {{QStringLiteral("V"), v}})
            .toMoney();
    }
};

TEST_F(PgtoPDVTest, CashWithChangeThenConclude)
{
    const int v = vendaDe("100");
    auto w = abrir(v);
    EXPECT_EQ(w->lblAPagar->text(), QStringLiteral("R$ 100,00"));
    EXPECT_FALSE(w->pnlTroco->isVisible());

    // The answer is queued before the key because the amount dialog opens and closes inside the
    // key call: that call returns only once the dialog has been answered.
    script.then(valor(QStringLiteral("150,00")));
    tecla(*w, Qt::Key_F1);
    EXPECT_EQ(w->lblRecebido->text(), QStringLiteral("R$ 150,00"));
    EXPECT_EQ(w->lblRestante->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(w->lblTroco->text(), QStringLiteral("R$ 50,00"));
    EXPECT_TRUE(w->pnlTroco->isVisible());
    EXPECT_EQ(script.last().className, QStringLiteral("TFrmRecebimento"));
    script.clear();

    // The script was cleared just before so that only what this key opens is counted. Exactly one
    // dialog means that the message box came up and the amount dialog did not.
    tecla(*w, Qt::Key_F1); // nothing left
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Recebimento Dinheiro")));
    EXPECT_TRUE(mostradas().first().contains(QStringLiteral("Não há saldo para receber em dinheiro")));

    tecla(*w, Qt::Key_F5);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_FALSE(w->isVisible());
    // The values run received, cash, change, debit, credit, store credit and cheque, in the order
    // the tables below use too. Received counts the whole 150 handed over, not the 100 the sale
    // keeps.
    const TValoresPagamento esperado{m("150"), m("150"), m("50"), {}, {}, {}, {}, {}};
    EXPECT_EQ(w->Valores(), esperado);

    // Stored as the conclusion keeps it, and a window opened again shows the same.
    w->Pagamento.GravarNaVenda(conn);
    // The sale stores the cash it keeps, 150 received less 50 given back, with the change in a
    // column of its own.
    EXPECT_EQ(coluna(v, "VALORDINHEIRO"), Money(100));
    EXPECT_EQ(coluna(v, "TROCO"), Money(50));
    // Loading has to add the stored change to the stored cash, 100 and 50, to show the 150 again.
    // Changing only the saving or only the loading would make a reopened window show different
    // amounts.
    EXPECT_EQ(abrir(v)->Valores(), esperado);
}

TEST_F(PgtoPDVTest, MixedPaymentsByKeys)
{
    using Answers = std::vector<zorv::ui::ModalAnswer>;
    const auto V = [](const char* t) { return valor(QString::fromUtf8(t)); };
    // One step is one key press with everything it opens. The answers are used in the order in
    // which the dialogs appear, so a card payment needs the amount first and the card dialog
    // second.
    struct Step {
        Qt::Key key;
        Answers answers; // for the dialogs the key opens (the amount dialog, a box)
        const char* message; // a box expected among them, or nullptr
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        TValoresPagamento expected;
        bool closed;
    };
    // Cheques and store credit are owed by someone, so the steps that use them need a registered
    // customer to type into the dialog.
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('JOAO', 'SP') RETURNING CODIGO")).toInt();
    // Each case starts from a sale of 100. In the mixed one, 50, 30 and 10 leave 10, so a cheque
    // of 20 is refused while 4 and 6 together fit exactly. Store credit after 25,50 in cash takes
    // the other 74,50 without asking an amount, and a second F4 finds nothing left. An amount of
    // 40 confirmed for a card counts only once instalments are kept, so leaving the card dialog
    // with Esc keeps all values at zero.
    const Case cases[] = {
        {"insufficient payment stays open",
         {{Qt::Key_F1, {V("60,00")}, nullptr}, {Qt::Key_F5, {}, "Valor pago é insuficiente para concluir venda."}},
         {m("60"), m("60"), {}, {}, {}, {}, {}, {}},
         false},
        {"a debit one cent above the remainder is refused, the remainder itself taken",
         {{Qt::Key_F2, {V("100,01")}, "Não há saldo para receber"},
          {Qt::Key_F2, {V("100,00"), cartao(QStringLiteral("000123"))}, nullptr},
          {Qt::Key_F5, {}, nullptr}},
         {m("100"), {}, {}, m("100"), {}, {}, {}, {}},
         true},
        {"cash, debit, credit and cheques above the remainder refused",
         {{Qt::Key_F1, {V("50")}, nullptr},
          {Qt::Key_F2, {V("30"), cartao(QStringLiteral("1"))}, nullptr},
          {Qt::Key_F3, {V("10"), cartao(QStringLiteral("2"))}, nullptr},
          {Qt::Key_F6, {cheques(cliente, {"20"})}, "Valor total dos Cheque a maio, corrija."},
          {Qt::Key_F6, {cheques(cliente, {"4", "6"})}, nullptr},
          {Qt::Key_F5, {}, nullptr}},
         {m("100"), m("50"), {}, m("30"), m("10"), {}, m("10"), {}},
         true},
        {"store credit finances the whole remainder",
         {{Qt::Key_F1, {V("25,50")}, nullptr},
          {Qt::Key_F4, {crediario(cliente)}, nullptr},
          {Qt::Key_F4, {}, "Não há saldo para receber"},
          {Qt::Key_F5, {}, nullptr}},
         {m("100"), m("25,5"), {}, {}, {}, m("74,5"), {}, {}},
         true},
        {"a card dialog left without instalments changes nothing",
         {{Qt::Key_F3, {V("40"), answer::key(Qt::Key_Escape)}, nullptr}},
         {},
         false},
        {"an amount dialog confirmed at zero stays open; cancelled, nothing changes",
         {{Qt::Key_F1, {V("0"), answer::accept()}, "Nenhum valor informado."},
          {Qt::Key_F3, {answer::key(Qt::Key_Escape)}, nullptr}},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a sale of its own, so no payment or row from one case reaches the next.
        auto w = abrir(vendaDe("100"));
        for (const Step& s : c.steps) {
            // Reading the list of shown dialogs also empties it, so what is read after the key
            // belongs to this step alone.
            mostradas();
            for (const auto& a : s.answers) script.then(a);
            tecla(*w, s.key);
            // An answer left over would mean that an expected dialog never opened, and it would
            // then be given to the first dialog of the next step.
            EXPECT_EQ(script.pending(), 0);
            const QStringList boxes = mostradas();
            if (s.message) {
                bool achou = false;
                // The list also holds the amount and payment dialogs themselves, so the message is
                // looked for in every entry and not at a fixed position.
                for (const QString& b : boxes) achou = achou || b.contains(QString::fromUtf8(s.message));
                EXPECT_TRUE(achou) << s.message << " not among " << boxes.join(u'|').toStdString();
            }
        }
        EXPECT_EQ(w->Valores(), c.expected);
        EXPECT_EQ(w->isVisible(), !c.closed);
        if (c.closed) {
            EXPECT_EQ(w->result(), int(QDialog::Accepted));
        }
    }
}

TEST_F(PgtoPDVTest, ExecutarRunsModallyAndHandsTheAmountsBack)
{
    TFrmPgtoPDV w(vendaDe("42,30"));
    // The first answer goes to the payment window itself, once Executar has it running. Its F1
    // opens the amount dialog inside this answer, and that dialog takes the second queued answer
    // before F5 is sent. Both answers therefore have to be queued before Executar, which blocks
    // until the window closes.
    script.then([](QDialog& d) {
        answer::key(Qt::Key_F1)(d); // the amount dialog takes the next answer
        answer::key(Qt::Key_F5)(d);
    });
    script.then(valor(QStringLiteral("50")));
    EXPECT_EQ(w.Executar(), int(QDialog::Accepted));
    // 50 in cash against 42,30 gives 7,70 of change, read from the window after it has closed.
    EXPECT_EQ(w.Valores().Troco, m("7,7"));
}

TEST_F(PgtoPDVTest, PixCodeShownDecodedAndConfirmed)
{
    // The picture is decoded by the external zbarimg program. On a machine without it the test
    // ends here, and none of the PIX checks below run.
    if (!requirePrintTool(QStringLiteral("zbarimg"))) return;
    empresa(QStringLiteral("PIX_IDBANCO = 1, PIX_CHAVE = 'pix@mercado.com.br'"));
    const int v = vendaDe("100");
    auto w = abrir(v);
    // Both are filled while the PIX dialog is open and compared after it has closed. The
    // inspection runs first and the closing key follows, so the dialog's fields are read while
    // they are still on screen.
    QString codigo;
    QStringList lidos;
    script.then(valor(QStringLiteral("40")))
        .then(answer::inspect(
            [&](QDialog& d) {
                auto* pix = qobject_cast<TFrmPagamentoPIXPDV*>(&d);
                ASSERT_NE(pix, nullptr);
                codigo = pix->mQRE->toPlainText();
                lidos = imageSymbols(pix->FImagem);
                EXPECT_EQ(pix->edtValor->text(), QStringLiteral("40,00"));
                EXPECT_EQ(pix->edtInfoAdicional->text(), QStringLiteral("MERCADO CENTRAL LTDA - NFCe: 42"));
            },
            answer::key(Qt::Key_F5)));
    tecla(*w, Qt::Key_F7);
    // The expected code is for the 40 typed, not for the sale's 100, and has the sale's code as
    // its identifier. The dialog's text and the decoded picture are both compared with it, so
    // neither can drift from the other. The "QR-Code:" prefix is the symbol type zbarimg prints
    // before the content.
    const QString esperado = zorv::fiscal::pixStaticPayload(
        {QStringLiteral("pix@mercado.com.br"), QStringLiteral("MERCADO CENTRAL LTDA"), QStringLiteral("CURITIBA"),
         QStringLiteral("80010000"), Money(40), QStringLiteral("MERCADO CENTRAL LTDA - NFCe: 42"), QString::number(v)});
    EXPECT_EQ(codigo, esperado);
    EXPECT_EQ(lidos, QStringList{QStringLiteral("QR-Code:") + esperado});
    EXPECT_EQ(w->Pagamento.FPIX, Money(40));
    // Not paid yet: the conclusion's message, the window stays.
    EXPECT_TRUE(mostradas().last().contains(QStringLiteral("Valor pago é insuficiente para concluir venda.")));
    EXPECT_TRUE(w->isVisible());

    // A second code left with Esc keeps the first one paid.
    script.then(valor(QStringLiteral("60"))).then(answer::key(Qt::Key_Escape));
    tecla(*w, Qt::Key_F7);
    // The 60 typed for the abandoned code is not added: an amount counts only when its PIX dialog
    // is confirmed.
    EXPECT_EQ(w->Pagamento.FPIX, Money(40));
    EXPECT_TRUE(w->isVisible());
    mostradas();

    // The rest by PIX, confirmed: closes with OK at once.
    script.then(valor(QStringLiteral("60"))).then(answer::key(Qt::Key_Return));
    tecla(*w, Qt::Key_F7);
    // Confirmed codes add up, 40 from the first and 60 from this one, so a sale can be paid with
    // several codes.
    EXPECT_EQ(w->Pagamento.FPIX, Money(100));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
}

TEST_F(PgtoPDVTest, PixRefusedWithoutBankAccountOrKey)
{
    // The company has no account for PIX yet, so F7 is refused before the amount dialog opens and
    // the first thing shown is the refusal.
    auto w = abrir(vendaDe("100"));
    tecla(*w, Qt::Key_F7);
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Pagamento PIX")));
    EXPECT_TRUE(mostradas().first().contains(QStringLiteral("Devera selecionar uma conta corrente padrão")));

    // The account is now set but the key is missing. The same window goes on to this second
    // refusal, so the company's settings are read at each F7 and not once at opening. The missing
    // key shows up only when the code is built, after the amount: entry 0 is the amount dialog and
    // entry 1 the error.
    empresa(QStringLiteral("PIX_IDBANCO = 1, PIX_CHAVE = NULL"));
    script.then(valor(QStringLiteral("100")));
    tecla(*w, Qt::Key_F7);
    const QStringList boxes = mostradas();
    ASSERT_GE(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("Erro: Chave PIX da empresa não configurada."))) << boxes[1].toStdString();
    EXPECT_EQ(w->Pagamento.FPIX, Money());
    EXPECT_TRUE(w->isVisible());
}

// The PIX code names the sale's NFC-e from the first F5 on: a sale of an NFC-e without its
// number takes it as the code is built (stored in the sale, where its NFC-e finds it), once;
// a non-fiscal receipt's sale names its code and takes no number.
TEST_F(PgtoPDVTest, PixCodeNamesTheNFCeNumberTakenBeforeIt)
{
    empresa(QStringLiteral("PIX_IDBANCO = 1, PIX_CHAVE = 'pix@mercado.com.br', NFCE_SEQUENCIA = 76"));
    struct Caso {
        const char* tipoNF;
        const char* info; // %1 the sale's code
        int numero; // NUMERO_NOTAFISCAL afterwards
    };
    // The order of the cases matters. The first takes number 77, one after the stored 76, and the
    // second must leave the sequence there, which is why both can expect 77 at the end.
    const Caso casos[] = {
        {"NFCE", "MERCADO CENTRAL LTDA - NFCe: 77", 77},
        {"PDV", "MERCADO CENTRAL LTDA - Venda: %1", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipoNF);
        const int v = vendaDe("100");
        // The number has to be put back to 0, because a sale from vendaDe already has 42 and would
        // take none from the sequence. The sale's type then decides whether a number is due.
        conn.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = 0, TIPO_NF = :T WHERE CODIGO = :V"),
                     {{QStringLiteral("T"), QString::fromLatin1(c.tipoNF)}, {QStringLiteral("V"), v}});
        auto w = abrir(v);
        QStringList infos;
        const auto codigo = answer::inspect(
            [&](QDialog& d) {
                auto* pix = qobject_cast<TFrmPagamentoPIXPDV*>(&d);
                ASSERT_NE(pix, nullptr) << d.metaObject()->className();
                infos << pix->edtInfoAdicional->text();
            },
            answer::key(Qt::Key_Escape));
        // Two codes left unconfirmed: the second names the same number.
        for (int i = 0; i < 2; ++i) {
            script.then(valor(QStringLiteral("40"))).then(codigo).then(answer::key(Qt::Key_Return));
            tecla(*w, Qt::Key_F7);
        }
        // Only the receipt's text has a place for the sale's code. On the other text QString::arg
        // finds no marker and returns it unchanged apart from printing a warning.
        const QString info = QString::fromUtf8(c.info).arg(v);
        EXPECT_EQ(infos, QStringList({info, info}));
        // The counting helper serves here to read a single integer column, as it returns the first
        // value of the query.
        EXPECT_EQ(contar(QStringLiteral("SELECT NUMERO_NOTAFISCAL FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}),
                  c.numero);
        EXPECT_EQ(contar(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")), 77);
        mostradas();
    }
}

TEST_F(PgtoPDVTest, ClearingDeletesTheRowsOrSaysItFailed)
{
    const int v = vendaDe("100");
    linhaCartao(v, "30");
    linhaReceber(v, "CREDITOLOJA", "20");
    linhaReceber(v, "CHEQUE", "10");
    // The four amounts make up the 100, but cash has no row of its own, so only three rows exist.
    // The authorisation number is filled in so that the clearing can later be seen to empty it.
    conn.execute(
        QStringLiteral("UPDATE VENDAS SET VALORDINHEIRO = 40, VALORCARTAODEBITO = 30, VALORPRAZO = 20, VALORCHEQUE = 10, "
                       "VLR_PIX = 0, VALORRECEBIDO = 100, CARTAO_NUMERO_AUTORIZACAO = '123' WHERE CODIGO = :V"),
        {{QStringLiteral("V"), v}});
    auto w = abrir(v);
    EXPECT_EQ(w->Pagamento.FRecebido, Money(100));

    // A deletion the database refuses: the box says so, rows and amounts stay as they were.
    // The schema changes go through the program's connection, as the start-up update does:
    // the statements a connection keeps prepared see another attachment's changes only once
    // it opens again.
    auto& programa = dm->DBConexao;
    // The exception is created first because the trigger names it. The trigger guards only
    // FIN_CTARECEBER, so deleting the card row in the other table would still succeed by itself.
    programa.execute(QStringLiteral("CREATE EXCEPTION E_TESTE_BLOQUEIO 'exclusão bloqueada'"));
    programa.execute(QStringLiteral("CREATE TRIGGER TRG_TESTE_BLOQUEIO FOR FIN_CTARECEBER BEFORE DELETE AS "
                                    "BEGIN EXCEPTION E_TESTE_BLOQUEIO; END"));
    tecla(*w, Qt::Key_F11);
    const QStringList erro = mostradas();
    ASSERT_EQ(erro.size(), 1);
    EXPECT_TRUE(erro.first().contains(QStringLiteral("Não foi possível limpar os pagamentos da venda.")))
        << erro.first().toStdString();
    // All three rows remain, the card row included, although nothing blocks its own deletion.
    // Clearing is thus all or nothing: a failure in one table must undo the work in the other and
    // leave the sale's columns alone.
    EXPECT_EQ(linhas(v), 3);
    EXPECT_EQ(coluna(v, "VALORRECEBIDO"), Money(100));
    EXPECT_EQ(w->Pagamento.FRecebido, Money(100));
    EXPECT_EQ(w->lblRecebido->text(), QStringLiteral("R$ 100,00"));
    // Esc answered Yes while clearing fails: the window stays.
    script.then(answer::click(QStringLiteral("Sim (ENTER)")));
    // Esc asks first, and a Yes means clear and then leave. As the clearing fails, leaving is
    // cancelled too, otherwise the window would close over payments that still exist.
    tecla(*w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    mostradas();

    programa.execute(QStringLiteral("DROP TRIGGER TRG_TESTE_BLOQUEIO"));
    // The button asks; No keeps everything.
    script.then(answer::click(QStringLiteral("Não (ESC)")));
    // The button asks before clearing while F11 does not, so the answer No has to be queued for
    // it. The trigger is gone by now, so the three rows remain because of that answer and not
    // because of the database.
    w->btnLimpar->click();
    EXPECT_EQ(linhas(v), 3);
    script.then(answer::click(QStringLiteral("Não (ESC)")));
    tecla(*w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Pagamento.FRecebido, Money(100));
    mostradas();
    // F11 clears without a question.
    tecla(*w, Qt::Key_F11);
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(linhas(v), 0);
    // All amount columns of the sale must go back to zero together; one left behind would be
    // counted as received when the window is opened again.
    for (const char* c : {"VALORRECEBIDO", "VALORDINHEIRO", "TROCO", "VALORCARTAODEBITO", "VALORCARTAOCREDITO", "VLR_PIX",
                          "VALORPRAZO", "VALORCHEQUE"})
        EXPECT_EQ(coluna(v, c), Money()) << c;
    EXPECT_TRUE(
        conn.scalar(QStringLiteral("SELECT CARTAO_NUMERO_AUTORIZACAO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
            .isNull());
    EXPECT_EQ(w->lblRecebido->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(w->lblRestante->text(), QStringLiteral("R$ 100,00"));

    // Esc answered Yes: cleared and closed with Cancel.
    script.then(valor(QStringLiteral("20")));
    tecla(*w, Qt::Key_F1);
    // This row is written straight to the database, without the window knowing of it. It must go
    // as well, so clearing works by the sale's code and not by the payments the window has seen.
    linhaCartao(v, "5");
    script.then(answer::click(QStringLiteral("Sim (ENTER)")));
    tecla(*w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
    EXPECT_EQ(linhas(v), 0);
}

TEST_F(PgtoPDVTest, RowsOfAnEarlierAttemptAreNeverCountedAgain)
{
    // An earlier attempt: card rows, one with a 10 % surcharge, and the amounts it stored.
    const int v = vendaDe("100");
    // With the 10 % surcharge the card owes 55 for 50 of the sale. Adding up the rows' VALOR would
    // give 105 received for a sale of 100, while the part applied to the sale gives exactly 100.
    linhaCartao(v, "55", "CREDITO", "50");
    linhaCartao(v, "50", "DEBITO");
    conn.execute(QStringLiteral("UPDATE VENDAS SET VALORCARTAOCREDITO = 50, VALORCARTAODEBITO = 50, VALORRECEBIDO = 100 "
                                "WHERE CODIGO = :V"),
                 {{QStringLiteral("V"), v}});
    {
        // Opened again: the amounts applied to the sale, never the rows' surcharge as change.
        auto w = abrir(v);
        EXPECT_EQ(w->Pagamento.FCredito, Money(50));
        EXPECT_EQ(w->Pagamento.FRecebido, Money(100));
        EXPECT_EQ(w->Pagamento.FTroco, Money());
        w->close();
    }
    // The sale restored: its payments discarded, the rows with them.
    TPagamentoPDV::LimparPagamentosVenda(conn, v);
    // The static call needs no window, only a connection and the sale's code, so it can discard
    // payments when a sale is restored.
    EXPECT_EQ(linhas(v), 0);
    auto w = abrir(v);
    EXPECT_EQ(w->Pagamento.FRecebido, Money());
    script.then(valor(QStringLiteral("100"))).then(cartao(QStringLiteral("9")));
    tecla(*w, Qt::Key_F2);
    EXPECT_EQ(w->Pagamento.FDebito, Money(100));
    EXPECT_EQ(w->Pagamento.FRecebido, Money(100));
    // A single row, the new debit, shows that the two earlier ones are really gone. Had they
    // stayed, three rows would stand behind a payment of 100.
    EXPECT_EQ(linhas(v), 1);
}

TEST_F(PgtoPDVTest, CardDialogKeepsItsInstalmentsAndTheSurchargeIsOwedNotChange)
{
    // ACRESCIMO 10 is a percentage: the 100 paid by card becomes 110. Discount, minimum instalment
    // and fixed due day are all zero, so nothing else changes the amounts or dates.
    const int forma =
        conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, PARCELAMINIMA, "
                                   "VENCIMENTO_DIA, ATIVO) VALUES ('CREDITO 2X JUROS', 'FPCARTAOCREDITO', 10, 0, 0, 0, "
                                   "'SIM') RETURNING CODIGO"))
            .toInt();
    // One row of days stands for one instalment, so these two split the 110 into two of 55, due
    // after 30 and 60 days.
    for (int d : {30, 60})
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                     {{QStringLiteral("C"), forma}, {QStringLiteral("D"), d}});
    const int v = vendaDe("100");
    auto w = abrir(v);
    // These are filled while the card dialog is open and checked after it has closed, when its
    // grids and its visibility can no longer be asked.
    QStringList parcelas, caixas;
    bool ficou = false;
    script.then(valor(QStringLiteral("100")))
        .then(answer::inspect(
            [&](QDialog& d) {
                auto* c = qobject_cast<TFrmGerarParcelaCartao*>(&d);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->lblTitulo->text(), QStringLiteral("Gerar Parcelas Cartão de Credito (R$ 100,00)"));
                QTest::keyClick(&d, Qt::Key_F3); // no form chosen
                c->cbxFormaPagto->setCurrentIndex(c->cbxFormaPagto->findText(QStringLiteral("CREDITO 2X JUROS")));
                c->cbxBandeira->setCurrentIndex(c->cbxBandeira->findText(QStringLiteral("ELO")));
                c->edtNSU->setText(QStringLiteral("778899"));
                QTest::keyClick(&d, Qt::Key_F3);
                // A second F3 must be refused with a message, otherwise the same card would be
                // charged twice, 220 instead of 110. The next key shows that Esc does not leave
                // while generated instalments wait to be kept.
                QTest::keyClick(&d, Qt::Key_F3); // a second generation
                QTest::keyClick(&d, Qt::Key_Escape); // not kept yet
                ficou = d.isVisible();
                for (int i = 0; i < c->grdParcelas->rowCount(); ++i)
                    parcelas << c->grdParcelas->item(i, 0)->text() + u' ' + c->grdParcelas->item(i, 2)->text();
                EXPECT_EQ(c->grdFatura->rowCount(), 1);
                EXPECT_EQ(c->grdFatura->item(0, 2)->text(), QStringLiteral("ELO"));
                caixas = mostradas().mid(2); // after the amount and card dialogs themselves
            },
            answer::key(Qt::Key_F5)));
    tecla(*w, Qt::Key_F3);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(ficou);
    ASSERT_EQ(caixas.size(), 3) << caixas.join(u'|').toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("É necessário informar a forma de pagamento")));
    EXPECT_TRUE(caixas[1].contains(QStringLiteral("Já foi gerado a parcela para esse cartão")));
    EXPECT_TRUE(caixas[2].contains(QStringLiteral("Clique em Gravar para Sair (F5).")));
    // Each instalment is numbered with the sale's code and a three-digit counter, and carries half
    // of the 110.
    EXPECT_EQ(parcelas, (QStringList{QStringLiteral("%1/001 55,00").arg(v), QStringLiteral("%1/002 55,00").arg(v)}));

    // The customer owes 110 on the card; the sale received 100 and nobody gets change.
    EXPECT_EQ(w->Pagamento.FCredito, Money(100));
    // The surcharge is a debt of the customer on the card and not money received, so the window
    // works with 100 and the 10 never turns into change.
    EXPECT_EQ(w->Pagamento.FTroco, Money());
    EXPECT_FALSE(w->pnlTroco->isVisible());
    EXPECT_EQ(w->lblRestante->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CARTAO WHERE IDVENDA = :V"), {{QStringLiteral("V"), v}}).toMoney(),
        Money(110));

    // Deleted in the dialog (after the question): the rows go.
    TFrmGerarParcelaCartao d(v, Money(100), true, conn, TContextoVenda{1, QStringLiteral("CAIXA01"), 1, {}}, w.get());
    // The dialog is on the stack with the payment window as its parent. It is declared after that
    // window and so is destroyed before it; in the other order the parent would delete an object
    // it may not delete. The answer is queued first because the deletion asks before it touches
    // the rows.
    script.then(answer::click(QStringLiteral("Sim (ENTER)")));
    d.ExcluirParcelas();
    EXPECT_EQ(linhas(v), 0);
    EXPECT_EQ(d.grdParcelas->rowCount(), 0);
}

TEST_F(PgtoPDVTest, CardInstalmentsShownByInvoiceWithTheirCreditDatesEditedInPlace)
{
    // This form has no surcharge, so the amounts simply halve: 60 gives two instalments of 30, and
    // 40 gives two of 20.
    const int forma =
        conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, PARCELAMINIMA, "
                                   "VENCIMENTO_DIA, ATIVO) VALUES ('CREDITO 2X', 'FPCARTAOCREDITO', 0, 0, 0, 0, 'SIM') "
                                   "RETURNING CODIGO"))
            .toInt();
    for (int d : {30, 60})
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                     {{QStringLiteral("C"), forma}, {QStringLiteral("D"), d}});
    const int v = vendaDe("100");
    const TContextoVenda contexto{1, QStringLiteral("CAIXA01"), 1, {}};
    // The instalments are generated without the dialog, in two calls, so the sale has two separate
    // invoices. The numbers 111 and 222 tell them apart later in the database.
    TRecebiveisPDV(conn, contexto).GerarCartao(v, Money(60), true, forma, -1, QStringLiteral("111"));
    TRecebiveisPDV(conn, contexto).GerarCartao(v, Money(40), true, forma, -1, QStringLiteral("222"));

    TFrmGerarParcelaCartao d(v, Money(0), true, conn, contexto);
    d.show();
    // The grid is read anew on each call, because choosing another invoice refills it. The date is
    // taken from the model as a date and turned into ISO text, so the comparison does not depend
    // on how the cell displays it.
    auto parcelas = [&] {
        QStringList r;
        for (int i = 0; i < d.grdParcelas->rowCount(); ++i)
            r << d.grdParcelas->item(i, 2)->text() + u' '
                     + d.grdParcelas->model()->index(i, 1).data().toDate().toString(Qt::ISODate);
        return r;
    };
    const QDate hoje = QDate::currentDate();
    auto dia = [&](int n) { return hoje.addDays(n).toString(Qt::ISODate); };
    ASSERT_EQ(d.grdFatura->rowCount(), 2);
    EXPECT_EQ(parcelas(), (QStringList{QStringLiteral("20,00 ") + dia(30), QStringLiteral("20,00 ") + dia(60)}))
        << "the newest invoice first";
    // Row 0 is the invoice of 60, generated first, while the dialog opened with the later one of
    // 40 showing. Moving the current cell in the invoice grid is what brings the other instalments
    // up.
    d.grdFatura->setCurrentCell(0, 0);
    EXPECT_EQ(parcelas(), (QStringList{QStringLiteral("30,00 ") + dia(30), QStringLiteral("30,00 ") + dia(60)}));

    // Only the date edits; a change is written at once, a date before the sale is refused.
    EXPECT_FALSE(d.grdParcelas->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(d.grdParcelas->item(0, 1)->flags() & Qt::ItemIsEditable);
    // Setting the edit role changes the cell as an edit by hand would. Events are processed
    // afterwards so that anything the change has queued is done before the database is read.
    d.grdParcelas->item(1, 1)->setData(Qt::EditRole, hoje.addDays(45));
    QCoreApplication::processEvents();
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT VENCIMENTO FROM FIN_CARTAO WHERE IDVENDA = :V AND CARTAO_NSU = '111' AND PARCELA = 2"),
                    {{QStringLiteral("V"), v}})
            .toDate(),
        hoje.addDays(45));
    EXPECT_EQ(d.grdParcelas->model()->index(1, 1).data(Qt::DisplayRole).toDate(), hoje.addDays(45));
    // Two days ago is before the sale's own date, so the change must be refused, nothing stored,
    // and the cell given back the date it had, 30 days from now.
    d.grdParcelas->item(0, 1)->setData(Qt::EditRole, hoje.addDays(-2));
    QCoreApplication::processEvents();
    const QStringList caixas = mostradas();
    ASSERT_FALSE(caixas.isEmpty());
    EXPECT_TRUE(caixas.last().contains(QStringLiteral("A data não pode ser anterior à data da venda")))
        << caixas.last().toStdString();
    EXPECT_EQ(parcelas()[0], QStringLiteral("30,00 ") + dia(30)) << "the refused date is not kept on screen";
}

// F11 in the card dialog deletes every card row of the sale not yet settled, debit and credit;
// a settled one stays. "Sair" with no instalment pending clears the sale's card columns and a
// card form in ID_FORMAPAGTO; a store-credit form stays there.
TEST_F(PgtoPDVTest, CardDialogDeletesEveryUnsettledCardRowAndItsExitClearsTheSalesCardColumns)
{
    const int v = vendaDe("100");
    linhaCartao(v, "30", "CREDITO");
    linhaCartao(v, "20", "DEBITO");
    linhaCartao(v, "10", "DEBITO");
    // The value 10 occurs in only one of the three rows, so exactly that debit row is marked as
    // settled.
    conn.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM' WHERE IDVENDA = :V AND VALOR = 10"),
                 {{QStringLiteral("V"), v}});
    const TContextoVenda contexto{1, QStringLiteral("CAIXA01"), 1, {}};
    {
        TFrmGerarParcelaCartao d(v, Money(0), true, conn, contexto);
        // The dialog was opened for credit, yet the open debit row of 20 must go together with the
        // credit row of 30. The two counts below belong together: one row is left, and it is the
        // settled one.
        script.then(answer::click(QStringLiteral("Sim (ENTER)")));
        d.ExcluirParcelas();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1").arg(v)), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = %1 AND QUITADO = 'SIM'").arg(v)), 1);

    // Inside this test these two names hide the dialog helpers of the same name, so those answers
    // cannot be called from here on.
    const int cartao = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ATIVO) "
                                                  "VALUES ('DEBITO', 'FPCARTAODEBITO', 'SIM') RETURNING CODIGO"))
                           .toInt();
    const int crediario = conn.scalar(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, TIPO_PAGAMENTO, ATIVO) "
                                                     "VALUES ('CREDIARIO', 'FPCREDITOLOJA', 'SIM') RETURNING CODIGO"))
                              .toInt();
    // The flag says whether the form should survive the exit. The sale's card columns are filled
    // again on each pass, because the previous exit emptied them. The settled row is still there
    // but does not count as pending, so Esc leaves at once.
    for (const auto& [forma, fica] : {std::pair{cartao, false}, std::pair{crediario, true}}) {
        conn.execute(QStringLiteral("UPDATE VENDAS SET CARTAO_TPBANDEIRA = 2, CARTAO_NUMERO_AUTORIZACAO = '778899', "
                                    "ID_FORMAPAGTO = :F WHERE CODIGO = :V"),
                     {{QStringLiteral("F"), forma}, {QStringLiteral("V"), v}});
        TFrmGerarParcelaCartao d(v, Money(100), false, conn, contexto);
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(
            conn.scalar(QStringLiteral("SELECT CARTAO_TPBANDEIRA FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}})
                .isNull());
        EXPECT_TRUE(conn.scalar(QStringLiteral("SELECT CARTAO_NUMERO_AUTORIZACAO FROM VENDAS WHERE CODIGO = :V"),
                                {{QStringLiteral("V"), v}})
                        .isNull());
        const zorv::db::Value f =
            conn.scalar(QStringLiteral("SELECT ID_FORMAPAGTO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
        if (fica)
            EXPECT_EQ(f.toInt(), crediario);
        else
            EXPECT_TRUE(f.isNull());
    }
}

// Store credit asked with "CONSUMIDOR FINAL" in the customer field (the counter's default
// customer) is refused saying that the default consumer cannot buy on credit and a named customer
// is needed; with the field empty, that a customer is missing; for a customer whose credit is
// blocked, the order import's text and why (before, all of them read "É necessário informar um
// cliente", and the blocked customer got his instalments). Nothing is written.
TEST_F(PgtoPDVTest, StoreCreditSaysWhyTheCustomerInTheFieldCannotHaveIt)
{
    // Each customer is active, so the credit block is the only flag that can differ between them.
    const auto novo = [&](const char* nome, const char* bloqueado) {
        return conn
            .scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, ATIVO, BLOQUEADO) VALUES (:N, 'SIM', :B) RETURNING CODIGO"),
                    {{QStringLiteral("N"), QString::fromUtf8(nome)}, {QStringLiteral("B"), QString::fromUtf8(bloqueado)}})
            .toInt();
    };
    const struct {
        const char* nome;
        int cliente;
        QString nomeMostrado, mensagem;
    } casos[] = {
        {"no customer", 0, QString(), QStringLiteral("É necessário informar um cliente")},
        {"the default consumer", novo("CONSUMIDOR FINAL", "NAO"), QStringLiteral("CONSUMIDOR FINAL"),
         QStringLiteral("\"CONSUMIDOR FINAL\" é o consumidor padrão: não pode comprar a prazo (crediário, cheque ou "
                        "parcelas).\r\nInforme o cliente que vai pagar, cadastrado com nome e CPF/CNPJ.")},
        {"a blocked customer", novo("MARIA", "SIM"), QStringLiteral("MARIA"),
         QStringLiteral("Venda não autorizada!\r\nO cliente que você selecionou está com crédito bloqueado: \"MARIA\" não "
                        "pode comprar a prazo (crediário, cheque ou parcelas) enquanto o crédito estiver bloqueado no "
                        "cadastro de clientes. À vista, a venda continua permitida.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = vendaDe("100");
        // Code 0 stands for no customer and is stored as NULL, so the dialog opens with an empty
        // name instead of looking for a customer 0.
        conn.execute(
            QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :C WHERE CODIGO = :V"),
            {{QStringLiteral("C"), c.cliente > 0 ? zorv::db::Value(c.cliente) : zorv::db::Value()}, {QStringLiteral("V"), v}});
        TFrmGeraParcelasPDV d(v, Money(100), conn, TContextoVenda{1, QStringLiteral("CAIXA01"), 1, {}});
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.edtClienteNome->text(), c.nomeMostrado);
        // A form has to be selected so that F3 gets as far as the customer; the refusal can then
        // not come from a missing form.
        if (d.cbxFormaPagto->currentIndex() < 0) d.cbxFormaPagto->setCurrentIndex(0);
        script.then(answer::key(Qt::Key_Return));
        QTest::keyClick(&d, Qt::Key_F3);
        const QStringList caixas = mostradas(); // the box shows a line break as "\n"
        ASSERT_EQ(caixas.size(), 1);
        // The text is copied because replace changes the string it is called on, and the table's
        // entry is constant.
        EXPECT_TRUE(caixas[0].contains(QString(c.mensagem).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << caixas[0].toStdString();
        EXPECT_EQ(linhas(v), 0);
    }
}

// The cheques are typed in the grid: each cell takes only what its column holds, a row is
// written when the cursor leaves it, a refused row stays to be corrected, a cheque typed again
// changes its own row, and "Gravar"/"Sair" are the buttons.
TEST_F(PgtoPDVTest, ChequesAreTypedInTheGridRowByRow)
{
    const int v = vendaDe("100");
    const int cliente =
        conn.scalar(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, END_UF) VALUES ('JOAO', 'SP') RETURNING CODIGO")).toInt();
    // The 100 is the most the cheques of this dialog may add up to; the refusals and the exact fit
    // below are measured against it.
    TFrmReceberChequePDV d(v, Money(100), conn, TContextoVenda{1, QStringLiteral("CAIXA01"), 1, {}});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.btnGravar->text(), QStringLiteral("Gravar"));
    EXPECT_EQ(d.btnSair->text(), QStringLiteral("Sair"));
    QTableWidget* g = d.grdCheques;
    ASSERT_EQ(g->rowCount(), 1); // the next cheque

    // No customer chosen: a cheque owed by nobody is refused and the row stays to be corrected.
    g->item(0, TFrmReceberChequePDV::ColValor)->setText(QStringLiteral("10"));
    // The due date is set as a date through the edit role and not as text, because the column
    // holds dates.
    g->item(0, TFrmReceberChequePDV::ColVencimento)->setData(Qt::EditRole, QDate::currentDate().addDays(30));
    script.then(answer::key(Qt::Key_Return));
    g->setCurrentCell(0, TFrmReceberChequePDV::ColObservacao);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("É necessário informar um cliente")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)), 0);
    // The customer chosen: the cheques typed from now on are hers, and the sale's.
    d.edtCliente->setText(QString::number(cliente));
    // The cells filled for the refused attempt are emptied, so the checks that follow start from a
    // blank row.
    for (int c : {TFrmReceberChequePDV::ColValor, TFrmReceberChequePDV::ColVencimento})
        g->item(0, c)->setData(Qt::EditRole, QVariant());

    // The value's cell takes digits and a decimal comma only.
    g->setFocus();
    g->setCurrentCell(0, TFrmReceberChequePDV::ColValor);
    // The line edit exists only while a cell is being edited, so the cell is opened first and its
    // editor then looked up inside the grid.
    g->editItem(g->item(0, TFrmReceberChequePDV::ColValor));
    auto* editor = g->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The letters are dropped as they are typed and the rest kept in order, so "4a0,5x0" becomes
    // "40,50".
    QTest::keyClicks(editor, QStringLiteral("4a0,5x0"));
    EXPECT_EQ(editor->text(), QStringLiteral("40,50"));
    // Enter inside an editor only puts the text into its cell. It does not write the row, which
    // happens from the last column or when the cursor leaves the row.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(g->item(0, TFrmReceberChequePDV::ColValor)->text(), QStringLiteral("40,50"));

    g->item(0, TFrmReceberChequePDV::ColDocumento)->setText(QStringLiteral("000123"));
    g->item(0, TFrmReceberChequePDV::ColVencimento)->setData(Qt::EditRole, QDate::currentDate().addDays(30));
    g->item(0, TFrmReceberChequePDV::ColObservacao)->setText(QStringLiteral("BANCO 001 AG 1234"));
    g->setCurrentCell(0, TFrmReceberChequePDV::ColObservacao);
    QTest::keyClick(g, Qt::Key_Return); // on the last cell: the row is written
    // A second row appears only after the cheque is stored, so the new blank row is the sign to
    // wait for, here for up to two seconds, before reading the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->rowCount() == 2; }, 2000));
    zorv::db::Query q(conn, QStringLiteral("SELECT DOCUMENTO, VALOR, VENCIMENTO, OBSERVACAO FROM FIN_CTARECEBER "
                                           "WHERE IDVENDA = :V AND ESPECIE = 'CHEQUE'"));
    q.bind(QStringLiteral("V"), v).open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("000123"));
    EXPECT_EQ(q.value(1).toMoney(), m("40,5"));
    EXPECT_EQ(q.value(2).toDate(), QDate::currentDate().addDays(30));
    EXPECT_EQ(q.value(3).toString().trimmed(), QStringLiteral("BANCO 001 AG 1234"));
    q.close();
    EXPECT_EQ(d.ValorCheques(), m("40,5"));
    EXPECT_EQ(g->currentRow(), 1);

    // Above what the sale still has to receive: refused, told, the row kept to be corrected.
    g->item(1, TFrmReceberChequePDV::ColDocumento)->setText(QStringLiteral("000124"));
    g->item(1, TFrmReceberChequePDV::ColValor)->setText(QStringLiteral("70"));
    script.then(answer::key(Qt::Key_Return));
    // Leaving the row is what tries to write it: 40,50 and 70 make 110,50, above the 100. The
    // cursor is brought back to row 1 with the typed 70 still there, and events are processed
    // first so that this return is complete before the checks.
    g->setCurrentCell(0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Valor total dos Cheque a maio, corrija.")));
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->item(1, TFrmReceberChequePDV::ColValor)->text(), QStringLiteral("70"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)), 1);

    // Corrected, written; the first cheque typed again changes its own row.
    g->item(1, TFrmReceberChequePDV::ColValor)->setText(QStringLiteral("59,50"));
    // Corrected to 59,50, the two cheques make exactly 100, which is allowed, so leaving the row
    // stores it and adds the third, blank row.
    g->setCurrentCell(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->rowCount() == 3; }, 2000));
    g->item(0, TFrmReceberChequePDV::ColValor)->setText(QStringLiteral("30"));
    g->setCurrentCell(2, 0);
    // Row 0 goes from 40,50 to 30, and with 59,50 the total becomes 89,50. The count stays at two
    // because a row already stored is updated; inserting it again would leave three cheques.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.ValorCheques() == m("89,5"); }, 2000));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1").arg(v)), 2);
    EXPECT_EQ(d.lblCalculo->text().contains(QStringLiteral("Cheques: 2")), true) << d.lblCalculo->text().toStdString();

    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Both cheques have to carry the customer typed in the dialog, and the sale itself, checked
    // next, takes the same one.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = %1 AND CLIENTE = %2").arg(v).arg(cliente)), 2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = %1 AND ID_CLIENTE = %2").arg(v).arg(cliente)), 1);
}
