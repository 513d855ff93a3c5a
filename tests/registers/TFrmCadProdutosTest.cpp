// The product register driven offscreen against an updated database: a new product's
// defaults and the checks that refuse a save (nothing written), barcodes, the price chain in
// the window, the tax-reform panel, the photo and the import mode.
#include "registers/ui/TFrmCadProdutos.h"
#include "BancoProdutos.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/DataGrid.h"
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using namespace zorv;
using zorv::db::Value;

namespace {

// Takes a decimal comma, so m("1,65") is one and sixty-five hundredths. Expected amounts are built
// here and compared as Money, which keeps the comparisons to the decimals written and out of
// floating point.
Money m(const char* s)
{
    return Money::parse(QString::fromUtf8(s));
}

// Each test drives one window and then checks two sides of it: the dataset and controls of the
// form, and the rows read back through conn. Dialogs are answered from script, in the order
// queued. The tests count on mostradas() handing over the messages shown since its last call, so a
// message left unread would turn up in the next check.
class CadProdutosTest : public test::ProdutosTest {
protected:
    void SetUp() override
    {
        ProdutosTest::SetUp();
        // The codes are inserted when the table lacks them, so a database that already has them
        // gets no second row. 22021000 is the code novo() uses by default; 10063021 is the second
        // NCM of the tax-reform test, the one that falls back to the default setting.
        for (const char* ncm : {"22021000", "10063021"})
            if (!contar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = :C"),
                        {{QStringLiteral("C"), QString::fromLatin1(ncm)}}))
                conn.execute(QStringLiteral("INSERT INTO CAD_NCM (CODIGO, DESCRICAO) VALUES (:C, 'NCM DE TESTE')"),
                             {{QStringLiteral("C"), QString::fromLatin1(ncm)}});
    }
    void TearDown() override
    {
        // The window is deleted before the base class's TearDown, so it does not outlive what the
        // base fixture takes down. When a test has already deleted it, the pointer is null and the
        // delete does nothing.
        delete janela.data();
        ProdutosTest::TearDown();
    }
    // Remembers the window in janela for TearDown to delete. One window is tracked at a time, so a
    // test that opens a second one must first delete the one before it.
    TFrmCadProdutos* abrir()
    {
        auto* w = TfrmUniversal::Criar<TFrmCadProdutos>();
        janela = w;
        w->show();
        return w;
    }
    // A product row written directly (another company's, or one to collide with).
    int inserir(int empresa, const QString& referencia, const QString& codigoBarra = {})
    {
        // Writing past the form skips its checks, which lets a test set up rows to collide with.
        // An empty barcode is stored as NULL, not as empty text. The "OUTRO " prefix keeps these
        // descriptions apart from those of products saved through the window, which coluna() looks
        // up by description.
        conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, CODIGO_BARRA, ID_NCM) "
                                    "VALUES (:E, :R, :D, :B, '22021000')"),
                     {{QStringLiteral("E"), empresa},
                      {QStringLiteral("R"), referencia},
                      {QStringLiteral("D"), QStringLiteral("OUTRO ") + referencia},
                      {QStringLiteral("B"), codigoBarra.isEmpty() ? Value() : Value(codigoBarra)}});
        // The new code is found again by its reference, so a test must give each inserted row a
        // reference of its own.
        return conn
            .scalar(QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS WHERE REFERENCIA = :R"), {{QStringLiteral("R"), referencia}})
            .toInt();
    }
    // "F2 | Novo" with a description and an NCM.
    void novo(TFrmCadProdutos* w, const QString& descricao, const QString& ncm = QStringLiteral("22021000"))
    {
        // The new record has to be started first: that puts the dataset into editing and fills the
        // defaults, and the values set afterwards replace them. An empty NCM is set as NULL, for
        // the test of the missing field.
        w->ExecutarNovo();
        w->QryCadastro->setValue(QStringLiteral("DESCRICAO"), descricao);
        w->QryCadastro->setValue(QStringLiteral("ID_NCM"), ncm.isEmpty() ? Value() : Value(ncm));
    }
    // Counts the rows of all companies, so an unchanged number before and after a save shows that
    // nothing was inserted.
    int produtos() { return contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS")); }
    // Reads the table and not the form's dataset, so it shows what a save really wrote. The column
    // name is placed in the SQL text because a name cannot be bound as a parameter; the
    // description is bound. Descriptions must be unique within a test for the answer to be clear.
    Value coluna(const char* col, const QString& descricao)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_PRODUTOS WHERE DESCRICAO = :D").arg(QString::fromLatin1(col)),
                           {{QStringLiteral("D"), descricao}});
    }
    // Imitates a user who replaces the box's text and leaves it. The old text is selected so that
    // typing overwrites it, and editingFinished is emitted by hand because the focus does not
    // actually move away here.
    static void sair(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
        Q_EMIT e->editingFinished();
    }

    // A QPointer becomes null when its window is destroyed, so tests may delete the window early
    // without leaving TearDown a dangling pointer.
    QPointer<TFrmCadProdutos> janela;
};

// One new record goes through three saves: without an NCM, with an unknown one, and with an
// accepted one. It must survive both refusals, since the later steps go on with the same dataset.
TEST_F(CadProdutosTest, NewProductTakesTheDefaultsAndNeedsAnNcmOfTheTable)
{
    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("AGUA MINERAL 500ML"), {});
    db::Dataset& q = *w->QryCadastro;
    const QString ref = q.value(QStringLiteral("REFERENCIA")).toString();
    // The number has six digits up to 999999 and seven from 1000000 to 1099998, which is why the
    // pattern accepts both lengths. Dropping the three letters of "REF" leaves the number for the
    // range check.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^REF\\d{6,7}$")).match(ref).hasMatch()) << ref.toStdString();
    const int numero = ref.mid(3).toInt();
    EXPECT_GE(numero, 100000);
    EXPECT_LE(numero, 1099998);
    // The table mixes text, numbers and a date, so the values are compared through their debug
    // text, which also makes a mismatch readable in the test's output.
    const std::pair<const char*, Value> padroes[] = {
        {"UNIDADE", QStringLiteral("UN")},
        {"ATIVO", QStringLiteral("SIM")},
        {"ETQ", QStringLiteral("SIM")},
        {"BALANCA", QStringLiteral("NAO")},
        {"TIPO", QStringLiteral("PRODUTO")},
        {"QTD_FRACAO", 1},
        {"ID_CST_ORIGEM", 0},
        {"CONTROLA_ESTOQUE", QStringLiteral("SIM")},
        {"PERMITE_ESTOQUE_NEGATIVO", QStringLiteral("SIM")},
        {"EMPRESA", 1},
        {"DATA", QDate::currentDate()},
        {"REFORMA_PERSONALIZADA", QStringLiteral("NAO")},
    };
    for (const auto& [campo, v] : padroes) EXPECT_EQ(q.value(QString::fromLatin1(campo)).debugText(), v.debugText()) << campo;
    EXPECT_EQ(w->pcFiscal->currentWidget(), w->tsTributacao);
    // The fiscal lists: "id | name", storing the id; IPI offers the exit codes, PIS the ones up to 49.
    EXPECT_TRUE(w->cbOrigem->currentText().startsWith(QStringLiteral("0 | "))) << w->cbOrigem->currentText().toStdString();
    ASSERT_GT(w->cbCSTIPI->count(), 0);
    // The IPI list is checked at its first entry and the PIS list at its last: with the codes in
    // ascending order, those are the entries closest to the limit of 49.
    EXPECT_GT(w->cbCSTIPI->itemData(0).toInt(), 49);
    ASSERT_GT(w->cbCSTPIS->count(), 0);
    EXPECT_LE(w->cbCSTPIS->itemData(w->cbCSTPIS->count() - 1).toInt(), 49);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // emitted by hand. The dataset must then hold the id 60, not the text of the entry.
    w->cbCSTICMS->setCurrentIndex(w->cbCSTICMS->findText(QStringLiteral("60 | "), Qt::MatchStartsWith));
    Q_EMIT w->cbCSTICMS->activated(w->cbCSTICMS->currentIndex());
    EXPECT_EQ(q.value(QStringLiteral("ID_CST_ICMS")).toInt(), 60);

    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("O campo NCM é obrigatório para produtos!")));
    // The code is given with dots and the message must show it without them: 9999.99.99 becomes
    // 99999999. The accepted code below goes the same way, from 8539.52.00 to 85395200 in the
    // table.
    q.setValue(QStringLiteral("ID_NCM"), QStringLiteral("9999.99.99"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("NCM 99999999 não encontrado")));
    EXPECT_EQ(produtos(), 0);
    // A refused save leaves the record in editing, so the user can correct the field and save
    // again, as the next step does.
    EXPECT_TRUE(q.isEditing());

    // LED lamps: a code of the official table the IBPT tables lack.
    q.setValue(QStringLiteral("ID_NCM"), QStringLiteral("8539.52.00"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    ASSERT_EQ(produtos(), 1);
    EXPECT_EQ(coluna("ID_NCM", QStringLiteral("AGUA MINERAL 500ML")).toString(), QStringLiteral("85395200"));
    // The reference generated when the record was started is the one saved; the two refused saves
    // in between did not draw another.
    EXPECT_EQ(coluna("REFERENCIA", QStringLiteral("AGUA MINERAL 500ML")).toString(), ref);
}

// A new product comes with the fiscal codes its company's regime needs, in sight on
// "Tributação", so a product saved with only what a user fills can be sold; a code or a rate
// the documents need is refused at the save with a message naming the field, on its page.
TEST_F(CadProdutosTest, FiscalCodesComeFromTheRegimeAndAnIncompleteProductIsNotSaved)
{
    // The regime is read from the company's row, and new products belong to company 1. The row is
    // inserted once and the cases below just update it.
    conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, REGIME_TRIB) VALUES (1, 'LOJA', 1)"));
    struct Padrao {
        int regime;
        int csosn, cstIcms, cstPis; // -1: empty
    };
    // Regime 1 fills the CSOSN with 102 and leaves the CST ICMS empty; regimes 2 and 3 do the
    // reverse, with CST ICMS 0. PIS and COFINS get 49 in regimes 1 and 2, and 1 in regime 3. Zero
    // is a real code, so an empty field has to be marked with -1.
    for (const Padrao& p : {Padrao{1, 102, -1, 49}, Padrao{2, -1, 0, 49}, Padrao{3, -1, 0, 1}}) {
        SCOPED_TRACE(p.regime);
        // The regime is set before the window is opened, so the case does not depend on whether
        // the form reads it on opening or on starting a record.
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET REGIME_TRIB = :R WHERE EMPRESA = 1"),
                     {{QStringLiteral("R"), p.regime}});
        TFrmCadProdutos* w = abrir();
        novo(w, QStringLiteral("PRODUTO REGIME %1").arg(p.regime));
        const db::Dataset& q = *w->QryCadastro;
        // Maps NULL to -1, so that an empty field cannot be mistaken for the code 0.
        const auto codigo = [&](const char* campo) {
            const Value v = q.value(QString::fromLatin1(campo));
            return v.isNull() ? -1 : v.toInt();
        };
        EXPECT_EQ(codigo("ID_CSOSN_ICMS"), p.csosn);
        EXPECT_EQ(codigo("ID_CST_ICMS"), p.cstIcms);
        EXPECT_EQ(codigo("ID_CST_PIS"), p.cstPis);
        EXPECT_EQ(codigo("ID_CST_COFINS"), p.cstPis);
        // What the user sees on the page.
        EXPECT_EQ(w->pcFiscal->currentWidget(), w->tsTributacao);
        // The list writes the id without padding, so regime 3 shows "1 | ", while the refusal
        // messages tested below write the same code as 01.
        EXPECT_TRUE(w->cbCSTPIS->currentText().startsWith(QStringLiteral("%1 | ").arg(p.cstPis)))
            << w->cbCSTPIS->currentText().toStdString();
        if (p.csosn > 0) {
            EXPECT_TRUE(w->cbCSOSN->currentText().startsWith(QStringLiteral("102 | ")));
        }
        // The window goes with its new product still unsaved, so no row is left behind and the
        // next case starts from a fresh form.
        delete janela.data();
    }

    // Simples Nacional: the product with only what a user fills saves as it comes.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET REGIME_TRIB = 1 WHERE EMPRESA = 1"));
    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("BISCOITO"));
    // Description, NCM and sale price are all this product is given. With CST 49 for PIS and
    // COFINS, no rate is asked for.
    w->QryCadastro->setValue(QStringLiteral("PRC_VENDA"), m("3,50"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(coluna("ID_CSOSN_ICMS", QStringLiteral("BISCOITO")).toInt(), 102);
    EXPECT_EQ(coluna("ID_CST_PIS", QStringLiteral("BISCOITO")).toInt(), 49);
    EXPECT_EQ(coluna("ID_CST_COFINS", QStringLiteral("BISCOITO")).toInt(), 49);
    delete janela.data();

    // A case starts from the regime's defaults, applies valores over them and expects mensagem.
    // foco is a function because the control it names belongs to a window that is opened later,
    // inside the loop.
    struct Caso {
        int regime;
        const char* descricao;
        std::vector<std::pair<const char*, Value>> valores;
        const char* mensagem;
        std::function<QWidget*(TFrmCadProdutos*)> foco;
    };
    // Each case gets past the checks that come before its own. In regime 3 a product without rates
    // is stopped at ICMS; with ICMS 18 it is stopped at PIS; with ICMS 18 and PIS 1,65 it is
    // stopped at COFINS. The table therefore also fixes the order in which the rates are checked.
    const Caso casos[] = {
        {1,
         "SEM CSOSN",
         {{"ID_CSOSN_ICMS", Value()}},
         "O campo CSOSN (aba Tributação) é obrigatório para empresas do Simples Nacional!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->cbCSOSN); }},
        {1,
         "SEM CST PIS",
         {{"ID_CST_PIS", Value()}},
         "O campo CST PIS (aba Tributação) é obrigatório!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->cbCSTPIS); }},
        {1,
         "SEM CST COFINS",
         {{"ID_CST_COFINS", Value()}},
         "O campo CST COFINS (aba Tributação) é obrigatório!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->cbCSTCOFINS); }},
        {3,
         "SEM CST ICMS",
         {{"ID_CST_ICMS", Value()}},
         "O campo CST ICMS (aba Tributação) é obrigatório!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->cbCSTICMS); }},
        {3,
         "SEM ALIQUOTA ICMS",
         {},
         "O CST ICMS 00 tributa o ICMS: informe a Alíquota do ICMS (aba Alíquotas)!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->edtAliqICMS); }},
        {3,
         "SEM ALIQUOTA PIS",
         {{"ALIQ_ICMS", Money(18)}},
         "O CST PIS 01 tributa pela alíquota: informe a alíquota do PIS (aba Alíquotas)!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->edtAliqPIS); }},
        {3,
         "SEM ALIQUOTA COFINS",
         {{"ALIQ_ICMS", Money(18)}, {"ALIQ_PIS", m("1,65")}},
         "O CST COFINS 01 tributa pela alíquota: informe a alíquota do COFINS (aba Alíquotas)!",
         [](TFrmCadProdutos* j) { return static_cast<QWidget*>(j->edtAliqCOFINS); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET REGIME_TRIB = :R WHERE EMPRESA = 1"),
                     {{QStringLiteral("R"), c.regime}});
        w = abrir();
        w->resize(1024, 700);
        w->activateWindow();
        // QApplication::focusWidget() reports a widget of the active window, so the focus checks
        // below mean nothing until the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        novo(w, QString::fromLatin1(c.descricao));
        for (const auto& [campo, v] : c.valores) w->QryCadastro->setValue(QString::fromLatin1(campo), v);
        // The count is taken per case because the product saved above is already in the table.
        const int antes = produtos();
        w->ExecutarSalvar();
        EXPECT_TRUE(mostradas().join(u'|').contains(QString::fromUtf8(c.mensagem))) << c.mensagem;
        EXPECT_EQ(produtos(), antes);
        EXPECT_TRUE(w->QryCadastro->isEditing());
        QWidget* campo = c.foco(w);
        // A control on a tab page that is not the current one is not visible, so this shows that
        // the refused save also switched to the field's page. For the rates that means leaving
        // "Tributação", the page a new product opens on.
        EXPECT_TRUE(campo->isVisible()) << campo->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), campo);
        delete janela.data();
    }

    // The normal regime's product with its rates typed saves.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET REGIME_TRIB = 3 WHERE EMPRESA = 1"));
    w = abrir();
    novo(w, QStringLiteral("REFRIGERANTE"));
    // The three rates satisfy the three rate checks of the table above: 18 for ICMS, 1,65 for PIS
    // and 7,6 for COFINS.
    w->QryCadastro->setValue(QStringLiteral("ALIQ_ICMS"), Money(18));
    w->QryCadastro->setValue(QStringLiteral("ALIQ_PIS"), m("1,65"));
    w->QryCadastro->setValue(QStringLiteral("ALIQ_COFINS"), m("7,6"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(coluna("ID_CST_ICMS", QStringLiteral("REFRIGERANTE")).toInt(), 0);
}

// The window's keys work from every box of the edit page, the "Data" box too: F4 and Esc ask
// to cancel, Ctrl+C copies the box's text.
TEST_F(CadProdutosTest, TheWindowsKeysWorkFromTheDateBox)
{
    TFrmCadProdutos* w = abrir();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Each key gets a new record. The confirmed cancel brings the form back to efNavegacao, from
    // where the next record can be started.
    for (const int tecla : {int(Qt::Key_F4), int(Qt::Key_Escape)}) {
        SCOPED_TRACE(tecla);
        novo(w, QStringLiteral("DATA"));
        w->edtData->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w->edtData);
        // The answer is queued before the key is pressed: the question is modal, so keyClick does
        // not return until it has been answered.
        script.then(ui::answer::key(Qt::Key_Return)); // "Deseja realmente cancelar?" -> yes
        QTest::keyClick(w->edtData, Qt::Key(tecla));
        EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Deseja realmente cancelar?")));
        EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efNavegacao);
    }
    novo(w, QStringLiteral("DATA"));
    w->edtData->setFocus();
    w->edtData->selectAll();
    // The clipboard is cleared first, so the text found afterwards must come from this Ctrl+C and
    // not from an earlier copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(w->edtData, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // Copying must not be taken for one of the cancel keys: no question was shown.
    EXPECT_TRUE(mostradas().isEmpty());
}

// Tab follows the eye on the edit page: from the purchase price across the price and stock
// boxes, every stop a field in sight.
TEST_F(CadProdutosTest, TabGoesAcrossThePriceAndStockBoxesToFieldsInSight)
{
    TFrmCadProdutos* w = abrir();
    // The size is fixed because the last check of the loop depends on it: every field has to lie
    // inside a window of 1000 by 700.
    w->resize(1000, 700);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    novo(w, QStringLiteral("TAB"));
    w->edtPrcCompras->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->edtPrcCompras);
    // The order expected from the purchase price on: cost margin, cost price, profit margin, sale
    // price, then stock location, minimum and maximum. A box placed between these must be added
    // here at its position.
    for (QWidget* esperado : std::initializer_list<QWidget*>{w->edtMgCusto, w->edtPrcCusto, w->edtMgLucro, w->edtPrcVenda,
                                                             w->edtLocalEstoque, w->edtEstoqueMinimo, w->edtEstoqueMaximo}) {
        // Tab is sent to whichever widget has the focus, so each step starts where the last one
        // landed. The ASSERT below ends the test at the first wrong stop, since the stops after it
        // would be wrong too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        ASSERT_EQ(foco, esperado) << (foco ? foco->objectName().toStdString() : std::string("nothing"));
        EXPECT_TRUE(foco->isVisible());
        // isVisible() stays true for a widget that is scrolled or clipped out of view, so the
        // field's rectangle is also mapped to window coordinates and must lie wholly inside the
        // window.
        EXPECT_TRUE(w->rect().contains(QRect(foco->mapTo(w, QPoint(0, 0)), foco->size()))) << foco->objectName().toStdString();
    }
}

// The stock balance moves only through stock movements: "Estoque Atual" takes no typing and
// looks so beside the boxes that do, while the product is edited.
TEST_F(CadProdutosTest, TheStockBalanceLooksReadOnly)
{
    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("SALDO"));
    EXPECT_TRUE(w->edtEstoqueSaldo->isReadOnly());
    EXPECT_FALSE(w->edtEstoqueMinimo->isReadOnly());
    // Base is the colour a line edit paints behind its text. It is taken as a colour name so that
    // a failure prints something readable.
    const auto fundo = [](QWidget* e) { return e->palette().color(QPalette::Active, QPalette::Base).name().toStdString(); };
    EXPECT_NE(fundo(w->edtEstoqueSaldo), fundo(w->edtEstoqueMinimo));
    // The read-only box takes the Button colour of its parent, so it follows the palette in use
    // and not a fixed colour.
    EXPECT_EQ(fundo(w->edtEstoqueSaldo),
              w->edtEstoqueSaldo->parentWidget()->palette().color(QPalette::Active, QPalette::Button).name().toStdString());
}

TEST_F(CadProdutosTest, BadInputIsRefusedWithItsMessageAndNothingIsSaved)
{
    // The colliding reference and main GTIN belong to company 2 while the new product belongs to
    // company 1: both must be unique across companies. The second row holds the barcode that
    // exists just as an extra one.
    inserir(2, QStringLiteral("REF-OUTRA"), QStringLiteral("7891000100103"));
    const int outro = inserir(1, QStringLiteral("REF-EXTRA"));
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7890000000017')"),
                 {{QStringLiteral("P"), outro}});
    // preparar spoils one thing in an otherwise valid product. depois checks that the refused
    // value was cleared, and is left empty where the case has nothing to check there.
    struct Caso {
        const char* nome;
        std::function<void(TFrmCadProdutos*)> preparar;
        QString mensagem;
        std::function<void(TFrmCadProdutos*)> depois;
    };
    // The reference is given as "ref-outra" although the table holds "REF-OUTRA": a difference in
    // case does not make it a new reference.
    const Caso casos[] = {
        {"reference of another company's product",
         [](TFrmCadProdutos* w) { w->QryCadastro->setValue(QStringLiteral("REFERENCIA"), QStringLiteral("ref-outra")); },
         QStringLiteral("REFERÊNCIA já cadastrada!"),
         [](TFrmCadProdutos* w) { EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("REFERENCIA")).isNull()); }},
        {"main GTIN of another product",
         [](TFrmCadProdutos* w) { w->QryCadastro->setValue(QStringLiteral("CODIGO_BARRA"), QStringLiteral("7891000100103")); },
         QStringLiteral("CÓDIGO DE BARRAS já cadastrado!"),
         [](TFrmCadProdutos* w) { EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("CODIGO_BARRA")).isNull()); }},
        {"typed barcode that is another product's extra barcode",
         [](TFrmCadProdutos* w) { QTest::keyClicks(w->edtGTIN, QStringLiteral("7890000000017")); },
         QStringLiteral("CÓDIGO DE BARRAS já cadastrado!"),
         [](TFrmCadProdutos* w) { EXPECT_TRUE(w->edtGTIN->text().isEmpty()); }},
        {"the same barcode as main GTIN and typed, another product's extra barcode",
         [](TFrmCadProdutos* w) {
             // The same code stands in the main GTIN and in the box. The save must still show one
             // message, and it clears the main GTIN.
             w->QryCadastro->setValue(QStringLiteral("CODIGO_BARRA"), QStringLiteral("7890000000017"));
             QTest::keyClicks(w->edtGTIN, QStringLiteral("7890000000017"));
         },
         QStringLiteral("CÓDIGO DE BARRAS já cadastrado!"),
         [](TFrmCadProdutos* w) { EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("CODIGO_BARRA")).isNull()); }},
        {"negative sale price",
         [](TFrmCadProdutos* w) { w->QryCadastro->setValue(QStringLiteral("PRC_VENDA"), m("-0,01")); },
         QStringLiteral("O PREÇO DE VENDA não pode ser negativo!"),
         {}},
        {"negative cost price",
         [](TFrmCadProdutos* w) { w->QryCadastro->setValue(QStringLiteral("PRC_CUSTO"), m("-1")); },
         QStringLiteral("O PREÇO DE CUSTO não pode ser negativo!"),
         {}},
        {"minimum above a maximum",
         [](TFrmCadProdutos* w) {
             w->QryCadastro->setValue(QStringLiteral("ESTOQUEMINIMO"), m("10"));
             w->QryCadastro->setValue(QStringLiteral("ESTOQUEMAXIMO"), m("5"));
         },
         QStringLiteral("O ESTOQUE MÍNIMO não pode ser maior que o ESTOQUE MÁXIMO!"),
         {}},
        {"empty description",
         [](TFrmCadProdutos* w) { w->QryCadastro->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("  ")); },
         QStringLiteral("O campo DESCRIÇÃO é obrigatório!"),
         {}},
    };
    TFrmCadProdutos* w = abrir();
    const int antes = produtos();
    for (const Caso& c : casos) {
        novo(w, QStringLiteral("PRODUTO NOVO"));
        c.preparar(w);
        w->ExecutarSalvar();
        // Exactly one message is expected: a save stops at its first failed check and does not
        // list several.
        const QStringList m = mostradas();
        EXPECT_EQ(m.size(), 1) << c.nome << ": " << m.join(u'|').toStdString();
        EXPECT_TRUE(m.join(u'|').contains(c.mensagem)) << c.nome << ": " << m.join(u'|').toStdString();
        EXPECT_TRUE(w->QryCadastro->isEditing()) << c.nome;
        // Calling an empty std::function throws, so the cases without a follow-up are skipped.
        if (c.depois) c.depois(w);
        EXPECT_EQ(produtos(), antes) << c.nome;
        // The dataset is cancelled before the form, and no answer is queued for a question. If the
        // form asked one here, its text would be counted among the next case's messages and break
        // the check for exactly one.
        w->QryCadastro->cancel();
        w->ExecutarCancelar();
    }
    // The one row left is the extra barcode inserted above; the refused barcodes added none.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS")), 1);
}

TEST_F(CadProdutosTest, TypedBarcodeIsWrittenWithTheProductAndSemGtinMayRepeat)
{
    // Another product holds "SEM GTIN" both as main GTIN and as a barcode row, so the save below
    // meets a repetition in both tables and must accept it.
    const int outro = inserir(1, QStringLiteral("REF-SEM"), QStringLiteral("SEM GTIN"));
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, 'SEM GTIN')"),
                 {{QStringLiteral("P"), outro}});
    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("BISCOITO"));
    w->QryCadastro->setValue(QStringLiteral("CODIGO_BARRA"), QStringLiteral("SEM GTIN"));
    QTest::keyClicks(w->edtGTIN, QStringLiteral("7891000053508"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    const int codigo = coluna("CODIGO", QStringLiteral("BISCOITO")).toInt();
    // Joins the product's barcodes with commas, so one comparison checks both the codes and how
    // many there are. Without rows LIST gives NULL, which reads as empty text.
    auto barras = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(COD_BARRAS, ',') FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :P"),
                    {{QStringLiteral("P"), codigo}})
            .toString();
    };
    EXPECT_EQ(barras(), QStringLiteral("7891000053508"));
    // The product row's main GTIN, which the documents and the labels read, is the barcode
    // the box shows, after every save.
    auto principal = [&] { return coluna("CODIGO_BARRA", QStringLiteral("BISCOITO")).toString(); };
    // The record was given "SEM GTIN" as main GTIN, but a barcode was typed in the box: the box
    // wins.
    EXPECT_EQ(principal(), QStringLiteral("7891000053508"));

    // Editing: the barcode shows, a new one replaces it; the edit stamps date and user.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), codigo));
    w->ExecutarEditar();
    EXPECT_EQ(w->edtGTIN->text(), QStringLiteral("7891000053508"));
    w->edtGTIN->selectAll();
    QTest::keyClicks(w->edtGTIN, QStringLiteral("7891000053515"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(barras(), QStringLiteral("7891000053515"));
    EXPECT_EQ(principal(), QStringLiteral("7891000053515"));
    EXPECT_EQ(coluna("DT_ULT_MOVIMENTACAO", QStringLiteral("BISCOITO")).toDate(), QDate::currentDate());
    EXPECT_EQ(coluna("USUARIO_ULT_ALTERACAO", QStringLiteral("BISCOITO")).toInt(), 1);
    // Emptied, the barcode row goes.
    w->ExecutarEditar();
    w->edtGTIN->selectAll();
    // Backspace over the selected text empties the box through the keyboard, as a user would.
    QTest::keyClick(w->edtGTIN, Qt::Key_Backspace);
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_TRUE(barras().isEmpty());
    EXPECT_TRUE(coluna("CODIGO_BARRA", QStringLiteral("BISCOITO")).isNull());
    w->ExecutarEditar();
    QTest::keyClicks(w->edtGTIN, QStringLiteral("7891000053515"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(barras(), QStringLiteral("7891000053515"));
    EXPECT_EQ(principal(), QStringLiteral("7891000053515"));
    // With a second barcode, the first one emptied: the second becomes the first, in the box
    // and as the main GTIN; a save that leaves the box alone keeps them.
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891000053522')"),
                 {{QStringLiteral("P"), codigo}});
    w->ExecutarEditar();
    w->edtGTIN->selectAll();
    QTest::keyClick(w->edtGTIN, Qt::Key_Backspace);
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(barras(), QStringLiteral("7891000053522"));
    EXPECT_EQ(principal(), QStringLiteral("7891000053522"));
    EXPECT_EQ(w->edtGTIN->text(), QStringLiteral("7891000053522"));
    w->ExecutarEditar();
    // The description is set to the text it already has. The save thus goes through without the
    // box being touched, and must leave the main GTIN alone.
    w->QryCadastro->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("BISCOITO"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(principal(), QStringLiteral("7891000053522"));
    w->ExecutarEditar();
    w->edtGTIN->selectAll();
    QTest::keyClicks(w->edtGTIN, QStringLiteral("7891000053515"));
    w->ExecutarSalvar();
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(principal(), QStringLiteral("7891000053515"));
    // The search finds it by any barcode, once.
    w->EditPesq->setText(QStringLiteral("7891000053515"));
    // The barcode now stands both in the product row and in a barcode row; the search must still
    // list the product one time, not once per match.
    EXPECT_EQ(w->QryCadastro->recordCount(), 1);
    EXPECT_TRUE(mostradas().isEmpty());
}

// The list's "Cód. Barras" shows the main GTIN: the barcode the edit page shows (typed there and
// kept among the product's barcodes), or the one a supplier's invoice brought.
TEST_F(CadProdutosTest, TheListShowsEachProductsBarcode)
{
    inserir(1, QStringLiteral("REF-NOTA"), QStringLiteral("7891000100103"));
    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("BISCOITO"));
    QTest::keyClicks(w->edtGTIN, QStringLiteral("7891000053508"));
    w->ExecutarSalvar();
    ASSERT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    // An empty search box lets the list show both products, the saved one and the one inserted
    // directly.
    w->EditPesq->clear();
    QAbstractItemModel* lista = w->JvDBGrid1->model();
    // The column is found by its title and not by position, so moving columns does not break the
    // test. -1 means not found, and the ASSERT stops the test before that value is used as an
    // index.
    int barras = -1;
    for (int c = 0; c < lista->columnCount(); ++c)
        if (lista->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Cód. Barras")) barras = c;
    ASSERT_GE(barras, 0);
    // Maps each product's reference to the text of its barcode cell. Row r of the grid's model is
    // taken to be record r of the dataset, so the check does not depend on the list's sort order.
    QMap<QString, QString> mostrado;
    for (int r = 0; r < lista->rowCount(); ++r)
        mostrado[w->QryCadastro->valueAt(r, w->QryCadastro->fieldIndex(QStringLiteral("REFERENCIA"))).toString()] =
            lista->index(r, barras).data().toString();
    EXPECT_EQ(mostrado.value(coluna("REFERENCIA", QStringLiteral("BISCOITO")).toString()), QStringLiteral("7891000053508"));
    EXPECT_EQ(mostrado.value(QStringLiteral("REF-NOTA")), QStringLiteral("7891000100103"));
}

// The GTIN box shows the product's first barcode row; a product without one (a supplier's
// invoice brought its GTIN, or "SEM GTIN") shows its main GTIN, and a save that leaves the box
// alone keeps it and adds no barcode row.
TEST_F(CadProdutosTest, TheGtinBoxShowsTheMainGtinWhenThereIsNoBarcodeRow)
{
    // This product has one code as main GTIN and a different one as barcode row, so the case shows
    // which of the two the box prefers: the row, 7891000053515.
    const int comLinha = inserir(1, QStringLiteral("REF-LINHA"), QStringLiteral("7891000053508"));
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891000053515')"),
                 {{QStringLiteral("P"), comLinha}});
    // The products are inserted while this table is initialised, so they exist before the window
    // is opened and loads its list.
    const struct {
        const char* referencia;
        int codigo;
        const char* mostrado;
    } casos[] = {
        {"REF-NOTA", inserir(1, QStringLiteral("REF-NOTA"), QStringLiteral("7891000100103")), "7891000100103"},
        {"REF-SEM", inserir(1, QStringLiteral("REF-SEM"), QStringLiteral("SEM GTIN")), "SEM GTIN"},
        {"REF-LINHA", comLinha, "7891000053515"},
        {"REF-NADA", inserir(1, QStringLiteral("REF-NADA")), ""},
    };
    TFrmCadProdutos* w = abrir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.referencia);
        ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), c.codigo));
        w->ExecutarEditar();
        EXPECT_EQ(w->edtGTIN->text(), QString::fromLatin1(c.mostrado));
        // Unlike the cancel of a dataset already out of editing, this one asks for confirmation,
        // so the answer has to be queued first.
        script.then(ui::answer::key(Qt::Key_Return));
        w->ExecutarCancelar();
        // Discards the question's text, so that it does not mix with the messages of the save
        // checked below.
        mostradas();
    }
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), casos[0].codigo));
    w->ExecutarEditar();
    // A change that has nothing to do with barcodes, so whatever happens to the main GTIN or the
    // barcode rows comes from the save itself.
    w->QryCadastro->setValue(QStringLiteral("LOCAL_ESTOQUE"), QStringLiteral("A1"));
    w->ExecutarSalvar();
    ASSERT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CODIGO_BARRA FROM CAD_PRODUTOS WHERE CODIGO = :P"),
                          {{QStringLiteral("P"), casos[0].codigo}})
                  .toString(),
              QStringLiteral("7891000100103"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :P"),
                     {{QStringLiteral("P"), casos[0].codigo}}),
              0);
}

TEST_F(CadProdutosTest, PriceEditsRecomputeOnlyWhileEditing)
{
    inserir(1, QStringLiteral("REF-P"));
    TFrmCadProdutos* w = abrir();
    ASSERT_EQ(w->QryCadastro->recordCount(), 1);
    w->CalcularPrecos(TCampoPreco::Compras); // browsing: nothing happens
    EXPECT_FALSE(w->QryCadastro->isEditing());

    w->ExecutarEditar();
    // The boxes are left in the order of the price chain. A purchase price of 10 with a cost
    // margin of 33,3333 gives 13,33333, kept as 13,3333. A profit margin of 50 on that gives
    // 19,99995, which rounds to 20,0000; cutting the digits off would give 19,9999.
    sair(w->edtPrcCompras, QStringLiteral("10"));
    sair(w->edtMgCusto, QStringLiteral("33,3333"));
    sair(w->edtMgLucro, QStringLiteral("50"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("PRC_CUSTO")).toMoney(), m("13,3333"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("PRC_VENDA")).toMoney(), m("20"));
    EXPECT_EQ(w->edtPrcVenda->text(), QStringLiteral("20,0000"));
    // Typing the sale price runs the chain backwards: 26,6666 is twice the cost of 13,3333, so the
    // profit margin becomes 100. The cost price must not change.
    sair(w->edtPrcVenda, QStringLiteral("26,6666"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("MG_LUCRO")).toMoney(), m("100"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("PRC_CUSTO")).toMoney(), m("13,3333"));
}

TEST_F(CadProdutosTest, TaxReformPanelFollowsTheNcmAndTheCheckBox)
{
    // An official setting for 22021000 on a CST other than "000".
    db::Query cst(conn, QStringLiteral("SELECT FIRST 1 ID, CST_CODIGO, NOME, CCLASSTRIB FROM CAD_CST_IBS_CBS "
                                       "WHERE ATIVO = 'SIM' AND CST_CODIGO <> '000' ORDER BY ID"));
    cst.open();
    // The test takes a CST from the table and does not hard-code an id, so it cannot go on when
    // the table offers none.
    ASSERT_TRUE(cst.next()) << "the update scripts fill CAD_CST_IBS_CBS";
    const int idCst = cst.value(0).toInt();
    const QString codigo = cst.value(1).toString(), nome = cst.value(2).toString();
    const Value classe = cst.value(3);
    cst.close();
    // The setting refers to the NCM by its row id, not by the eight-digit code the product stores.
    const int idNcm = conn.scalar(QStringLiteral("SELECT FIRST 1 ID FROM CAD_NCM WHERE CODIGO = '22021000' ORDER BY ID")).toInt();
    conn.execute(QStringLiteral("INSERT INTO REFORMA_TRIBUTARIA_NCM (ID_NCM, ID_CST_IBS_CBS, ALIQUOTA_IBS_UF, ALIQUOTA_IBS_MUN, "
                                "ALIQUOTA_CBS, ALIQUOTA_IS, ATIVO) VALUES (:N, :C, 0.5, 0.25, 1.5, 2, 'SIM')"),
                 {{QStringLiteral("N"), idNcm}, {QStringLiteral("C"), idCst}});
    const Value idPadrao = conn.scalar(
        QStringLiteral("SELECT FIRST 1 ID FROM CAD_CST_IBS_CBS WHERE CST_CODIGO = '000' AND ATIVO = 'SIM' ORDER BY ID"));

    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("REFRIGERANTE"));
    db::Dataset& q = *w->QryCadastro;
    // Puts the five fields in one string with four decimals each, so a step can state its whole
    // expected result. The CST's id is formatted like the rates, so an id of 7 reads "7,0000";
    // that is why cstOficial is built with the same call.
    auto valores = [&q] {
        QStringList v;
        for (const char* c :
             {"CUSTOM_ID_CST_IBS_CBS", "CUSTOM_ALIQ_IBS_UF", "CUSTOM_ALIQ_IBS_MUN", "CUSTOM_ALIQ_CBS", "CUSTOM_ALIQ_IS"})
            v << q.value(QString::fromLatin1(c)).toMoney().format(4, false);
        return v.join(u' ');
    };
    const QString cstOficial = Money(idCst).format(4, false);
    struct Passo {
        const char* nome;
        std::function<void()> agir;
        QString valores;
        QString info; // empty: unchanged
        bool habilitado;
    };
    // The steps share one record and each builds on the state the last one left, so they cannot be
    // reordered. The official values load first, personalising keeps them, another NCM still does
    // not replace them, and giving up the personalisation takes the values of the NCM then in the
    // box.
    const Passo passos[] = {
        {"NCM with an official setting",
         [&] {
             w->edtNCM->setText(QStringLiteral("2202.10.00"));
             // setText does not leave the box, so the handler that runs on leaving it is called
             // directly.
             w->edtNCMExit();
         },
         cstOficial + QStringLiteral(" 0,5000 0,2500 1,5000 2,0000"),
         QStringLiteral("Configuração oficial: %1 - %2").arg(codigo, nome), false},
        {"checking keeps the values and opens the controls",
         [&] { w->chkReformaPersonalizada->click(); },
         cstOficial + QStringLiteral(" 0,5000 0,2500 1,5000 2,0000"),
         {},
         true},
        {"a personalised product keeps its values on another NCM",
         [&] {
             w->edtNCM->setText(QStringLiteral("10063021"));
             w->edtNCMExit();
         },
         cstOficial + QStringLiteral(" 0,5000 0,2500 1,5000 2,0000"),
         QStringLiteral("Este NCM usará configuração padrão: CST 000 - Tributação integral"), true},
        {"unchecking takes the NCM's default setting",
         [&] { w->chkReformaPersonalizada->click(); },
         idPadrao.toMoney().format(4, false) + QStringLiteral(" 0,1000 0,0000 0,9000 0,0000"),
         {},
         false},
    };
    for (const Passo& p : passos) {
        p.agir();
        EXPECT_EQ(valores(), p.valores) << p.nome;
        if (!p.info.isEmpty()) {
            EXPECT_EQ(w->lblReformaInfo->text(), p.info) << p.nome;
        }
        // The CST list is disabled while the rate box is made read-only: two different ways to
        // lock a control, and both must follow the check box.
        EXPECT_EQ(w->cbCSTIBSCBS->isEnabled(), p.habilitado) << p.nome;
        EXPECT_EQ(w->edtAliqCBS->isReadOnly(), !p.habilitado) << p.nome;
    }
    // The default setting leaves the class empty. Going back to 22021000 with the box unchecked
    // loads the official setting again, and with it the class of the CST row read at the start.
    EXPECT_EQ(q.value(QStringLiteral("CUSTOM_CCLASS_TRIB")).isNull(), true);
    w->edtNCM->setText(QStringLiteral("22021000"));
    w->edtNCMExit();
    EXPECT_EQ(q.value(QStringLiteral("CUSTOM_CCLASS_TRIB")).toString(), classe.toString());
    EXPECT_EQ(w->lblReformaInfo->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    w->ExecutarSalvar();
    // The rate reaches the table with the product although it came from the NCM's setting and was
    // never typed.
    EXPECT_EQ(coluna("CUSTOM_ALIQ_CBS", QStringLiteral("REFRIGERANTE")).toMoney(), m("1,5"));
}

TEST_F(CadProdutosTest, PhotoNeedsASavedProductAndAnImageOfReasonableSize)
{
    const int codigo = inserir(1, QStringLiteral("REF-FOTO"));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    // Plain text under a .jpg name: the refusal has to come from the content, since the extension
    // looks like an image.
    const QString texto = dir.filePath(QStringLiteral("foto.jpg"));
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isto nao e uma imagem");
    }
    const QString grande = dir.filePath(QStringLiteral("grande.bmp"));
    {
        // Resizing gives the file 50 MB, above the 10 MB of the message, without writing that much
        // data. The inner block closes the file before the form reads it.
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(50LL * 1024 * 1024));
    }
    auto fotos = [&] { return contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS_FOTOS")); };

    TFrmCadProdutos* w = abrir();
    novo(w, QStringLiteral("NOVO SEM CODIGO"));
    // A record that was never saved has no product row to attach a photo to, so even a valid image
    // is refused.
    EXPECT_FALSE(w->ColocarFoto(png));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Este Protudo ainda nao esta registrado para vincular foto.")));
    w->QryCadastro->cancel();
    w->ExecutarCancelar();

    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), codigo));
    EXPECT_FALSE(w->ColocarFoto(texto));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("não é uma imagem")));
    EXPECT_FALSE(w->ColocarFoto(grande));
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("o tamanho máximo é 10 MB")));
    EXPECT_EQ(fotos(), 0);

    EXPECT_TRUE(w->ColocarFoto(png));
    // Setting a photo a second time replaces the first: the table still holds one row for the
    // product.
    EXPECT_TRUE(w->ColocarFoto(png));
    EXPECT_EQ(fotos(), 1);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT FOTO_PATH FROM CAD_PRODUTOS_FOTOS WHERE CODIGO = :C"), {{QStringLiteral("C"), codigo}})
            .toString(),
        QFileInfo(png).absoluteFilePath());
    EXPECT_FALSE(w->imgFoto->pixmap().isNull());
    // Clearing removes both the row and the picture on screen.
    w->btnLimparFotoClick();
    EXPECT_EQ(fotos(), 0);
    EXPECT_TRUE(w->imgFoto->pixmap().isNull());
}

TEST_F(CadProdutosTest, ImportModeCreatesTheProductAndItsBarcodeOrNothing)
{
    // Returns the function that fills the new record from an invoice item. The texts are captured
    // by value because the function is used after this call has ended. The prices agree with each
    // other: a cost of 3 with a margin of 33,3333 gives 4.
    auto item = [](const QString& gtin, const QString& descricao) {
        return [gtin, descricao](db::Dataset& q) {
            q.setValue(QStringLiteral("DESCRICAO"), descricao);
            q.setValue(QStringLiteral("CODIGO_BARRA"), gtin);
            q.setValue(QStringLiteral("ID_NCM"), QStringLiteral("22021000"));
            q.setValue(QStringLiteral("PRC_CUSTO"), m("3"));
            q.setValue(QStringLiteral("PRC_VENDA"), m("4"));
            q.setValue(QStringLiteral("MG_LUCRO"), m("33,3333"));
        };
    };
    const ui::ModalAnswer confirmar = ui::answer::click(QStringLiteral("btnConfirmarImportacao"));
    // The answer is queued before the import call, which runs the dialog and returns once it has
    // ended. The inspection looks at the open form first, and then the confirm button is clicked.
    script.then(ui::answer::inspect(
        [](QDialog& d) {
            auto* w = d.findChild<TFrmCadProdutos*>();
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->pnBotoesImportar->isVisible());
            EXPECT_EQ(w->edtGTIN->text(), QStringLiteral("7891000100103"));
        },
        confirmar));
    const auto r = TFrmCadProdutos::CadastrarProdutoDaNota(item(QStringLiteral("7891000100103"), QStringLiteral("SUCO DE UVA")));
    // The result is empty when no product was created; the messages shown are then printed to tell
    // why.
    ASSERT_TRUE(r.has_value()) << mostradas().join(u'|').toStdString();
    EXPECT_GT(r->Codigo, 0);
    EXPECT_EQ(r->PrecoVenda, m("4"));
    EXPECT_EQ(r->MargemLucro, m("33,3333"));
    EXPECT_EQ(contar(QStringLiteral(
                         "SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS WHERE ID_PRODUTO = :P AND COD_BARRAS = '7891000100103'"),
                     {{QStringLiteral("P"), r->Codigo}}),
              1);

    // Items without a barcode ("SEM GTIN") make products without a barcode row, any number of them.
    for (const char* d : {"SAL", "ACUCAR"}) {
        script.then(confirmar);
        const auto s = TFrmCadProdutos::CadastrarProdutoDaNota(item(QStringLiteral("SEM GTIN"), QString::fromLatin1(d)));
        ASSERT_TRUE(s.has_value()) << d << ": " << mostradas().join(u'|').toStdString();
    }
    // Still the one row of the first import: the two "SEM GTIN" products added none.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS_CODBARRAS")), 1);

    // A duplicate GTIN keeps the dialog open with nothing written; "Cancelar" ends it empty.
    const int antes = produtos();
    // Confirming is called directly from the inspection, so its false result and the dialog still
    // being open can both be checked. The cancel button is clicked afterwards, since otherwise the
    // import call would not return.
    script.then(ui::answer::inspect(
        [](QDialog& d) {
            auto* w = d.findChild<TFrmCadProdutos*>();
            EXPECT_FALSE(w->btnConfirmarImportacaoClick());
            EXPECT_TRUE(d.isVisible());
        },
        ui::answer::click(QStringLiteral("btnCancelarImportacao"))));
    EXPECT_FALSE(
        TFrmCadProdutos::CadastrarProdutoDaNota(item(QStringLiteral("7891000100103"), QStringLiteral("OUTRO SUCO"))).has_value());
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("CÓDIGO DE BARRAS já cadastrado!")));
    EXPECT_EQ(produtos(), antes);
}

} // namespace
