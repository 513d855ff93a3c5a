// The button edit, its data-aware variant and the lookup edit driven offscreen against a
// fresh database: codes resolved as they are typed, "***" for empty and unknown codes, the
// chosen row written back into the window's record, and the edit's keys before the window's.
#include "DbSupport.h"
#include "LookupTestSupport.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QVBoxLayout>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

// Each test starts from five clients with codes 1 to 5 and two orders: order 1 has no client and
// order 2 has client 2. The edit under test, the read-only name beside it and a plain edit share
// one window. SetUp leaves the edit configured but not linked to a record, so a test that needs
// the record links it before it calls show().
class LookupEditTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base goes first because the inserts below already use the inherited conn.
        DatabaseTest::SetUp();
        // The position in this array decides the code, i + 1, and the tests rely on it: index 2 is
        // code 3, index 4 is code 5. Reordering the names breaks their expectations. The name with
        // the apostrophe goes in as a parameter, so it needs no escaping.
        const char* names[] = {"Silva Souza", "MARIA DA SILVA", "D'AVILA COMERCIO", "João Ávila", "PEDRO SANTOS"};
        for (int i = 0; i < 5; ++i)
            conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME) VALUES (:C, :N)"),
                         {{"C", i + 1}, {"N", QString::fromUtf8(names[i])}});
        // The null client is deliberate: it lets a test tell a field left alone from one
        // overwritten with 0.
        conn.execute("INSERT INTO PEDIDOS (CODIGO, CLIENTE, DOCUMENTO) VALUES (1, NULL, 'P-1')");
        conn.execute("INSERT INTO PEDIDOS (CODIGO, CLIENTE, DOCUMENTO) VALUES (2, 2, 'P-2')");

        // Sorting by CODIGO puts the freshly opened dataset on order 1, and one next() moves it to
        // order 2. CODIGO is also the key that post() uses to find the row in PEDIDOS.
        pedidos = std::make_unique<db::Dataset>(&conn);
        pedidos->setSql("SELECT CODIGO, CLIENTE, DOCUMENTO FROM PEDIDOS ORDER BY CODIGO");
        pedidos->setUpdateTable("PEDIDOS", {"CODIGO"});
        pedidos->open();

        window = std::make_unique<QWidget>();
        window->resize(500, 300);
        edit = new TIDBEditDialog(window.get());
        edit->setObjectName(QStringLiteral("edtCliente"));
        edit->setGeometry(20, 40, 100, 24);
        nome = new TISFEdit(window.get());
        nome->setReadOnly(true);
        nome->setGeometry(130, 40, 200, 24);
        other = new QLineEdit(window.get());
        other->setGeometry(20, 100, 100, 24);
        configure(edit);
    }
    void TearDown() override
    {
        // An answer still queued means that a dialog never appeared, which the other checks of a
        // test could miss.
        EXPECT_EQ(script.pending(), 0) << "a dialog the test expected did not open";
        // The order matters: the window goes first because its edit may still be linked to the
        // dataset, and the dataset goes before the base because it holds a pointer to conn.
        window.reset();
        pedidos.reset();
        DatabaseTest::TearDown();
    }
    // Takes the edit as a parameter so that a test can give a second edit the same setup; both
    // then show their result in nome. The SQLdb members drive the lookup made while typing,
    // SearchQuery and the field list drive the search dialog.
    void configure(TIDBEditDialog* e)
    {
        e->SetConnection(&conn);
        e->SetConnectionDialog(&conn);
        e->SQLdbFazBusca = true;
        e->SQLdbFocusControl = nome;
        // The parameter in the statement and SQLdbCampoParametro have to name the same thing. Case
        // is free: the return column is given below as "nome" although the table calls it NOME.
        e->SQLdbSQL = {QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CODIGO=:CODIGO")};
        e->SQLdbCampoParametro = QStringLiteral("CODIGO");
        e->SQLdbCampoRetorno = QStringLiteral("nome");
        e->ButtonKeyClickBtn = Qt::Key_F8;
        e->SetEmptyText(QStringLiteral("Tecle F8"));
        // The dialog puts its condition where %WHERE% stands, between the fixed WHERE and the
        // ORDER BY. The sort by code makes the order of the result rows predictable for the tests.
        e->SearchQuery = {QStringLiteral("SELECT CODIGO, NOME, NOME_FANTASIA FROM CAD_CLIENTES WHERE"), QStringLiteral("%WHERE%"),
                          QStringLiteral("ORDER BY CODIGO")};
        // The first entry is the one that edtValue01 searches. It looks for the text anywhere in
        // the name and ignores case, so "silva" finds both "Silva Souza" and "MARIA DA SILVA".
        e->SearchDialogFieldList().Add("NOME", "NOME", "Nome", 40, {}, 0, ftString, true, scContains, scUpper);
        e->SearchDialogFieldList().Add("CODIGO", "CODIGO", "Código", 8, {}, 0, ftInteger, true, scEqual, scMixed);
    }
    // The type is set before the link so that the first value loaded from the record is already
    // shown by its rules; with etNumeric the null of order 1 appears as 0.
    void bind(TAdvEditType type = etString)
    {
        edit->SetEditType(type);
        edit->SetDataSource(pedidos.get());
        edit->SetDataField(QStringLiteral("CLIENTE"));
    }
    void show()
    {
        ASSERT_TRUE(showActive(window.get()));
        // Focus is parked elsewhere so that a later setFocus() on the edit is a real entry, with
        // all that the edit does on entry.
        other->setFocus();
    }
    // Answers the next search dialog: searches for `name` and takes the first row.
    void chooseInSearch(const QString& name)
    {
        // Must be called before the key or call that opens the dialog, because a modal dialog does
        // not return until it is closed. The name is captured by value since the lambda runs after
        // this function has ended.
        script.then(answer::inspect(
            [name](QDialog& dlg) {
                // The cast is unchecked, so the next dialog to open has to be the search dialog
                // and not a message.
                auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
                d.edtValue01->setText(name);
                d.SearchClick();
            },
            answer::click(QStringLiteral("btnOK"))));
    }

    TempUserSettings settings;
    // Holds the queued answers and also a record of the dialogs shown, which tests read through
    // shown() and last().
    ui::ModalScript script;
    std::unique_ptr<db::Dataset> pedidos;
    std::unique_ptr<QWidget> window;
    // These three belong to window through Qt's parent link and dangle once it is reset.
    TIDBEditDialog* edit;
    TISFEdit* nome;
    QLineEdit* other;
};

// The windows place their own captions: a lookup edit draws no label over them unless its
// own caption is set.
TEST_F(LookupEditTest, LabelOnlyWhenItsCaptionIsSet)
{
    show();
    EXPECT_TRUE(edit->LabelCaption().isEmpty());
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        EXPECT_FALSE(l->isVisible() && l->text() == QStringLiteral("Label")) << l->objectName().toStdString();
    }
    auto* outra = new TIDBEditDialog(window.get());
    // A child added to a window that is already visible stays hidden until it is shown itself.
    outra->show();
    // Both states are accepted, no label at all or a hidden one, because either way nothing is
    // drawn.
    EXPECT_TRUE(outra->EditLabel() == nullptr || !outra->EditLabel()->isVisible());
    outra->SetLabelCaption(QStringLiteral("Cliente"));
    ASSERT_NE(outra->EditLabel(), nullptr);
    EXPECT_TRUE(outra->EditLabel()->isVisible());
    // Clearing the caption hides the label but does not delete it, so EditLabel() can still be
    // used on the next line.
    outra->SetLabelCaption(QString());
    EXPECT_FALSE(outra->EditLabel()->isVisible());
}

TEST_F(LookupEditTest, CodeIsResolvedAsItIsTyped)
{
    show();
    edit->setFocus();
    // The lookup runs after every keystroke: "1" finds client 1, the next key makes it "12", which
    // no client has, and the backspace returns to "1".
    typeText(edit, "1");
    EXPECT_EQ(nome->Text(), QStringLiteral("Silva Souza"));
    typeText(edit, "2");
    EXPECT_EQ(nome->Text(), QStringLiteral("***")); // unknown code
    typeText(edit, "\b");
    EXPECT_EQ(nome->Text(), QStringLiteral("Silva Souza"));
    typeText(edit, "\b");
    EXPECT_EQ(nome->Text(), QStringLiteral("***")); // empty code, " *** " trimmed
    // This text takes the place of "***" for a code that is not found. SetText() runs the lookup
    // just as typing does.
    edit->SQLdbRetornoVazio = QStringLiteral("<informar cliente>");
    edit->SetText(QStringLiteral("99"));
    EXPECT_EQ(nome->Text(), QStringLiteral("<informar cliente>"));

    // The code is cut to SQLdbMaxLenght characters; blanks and case do not matter.
    edit->SQLdbMaxLenght = 1;
    // Only the first character is used, so "3999" looks up client 3.
    edit->SetText(QStringLiteral("3999"));
    EXPECT_EQ(nome->Text(), QStringLiteral("D'AVILA COMERCIO"));
    // The limit is raised again first, otherwise the name below would be cut to one character.
    edit->SQLdbMaxLenght = 150;
    // The lookup is turned round to find a code by name. " pedro santos " loses its outer blanks
    // and matches "PEDRO SANTOS", which is code 5.
    edit->SQLdbSQL = {QStringLiteral("SELECT CODIGO FROM CAD_CLIENTES WHERE NOME = :NOME")};
    edit->SQLdbCampoParametro = QStringLiteral("nome");
    edit->SQLdbCampoRetorno = QStringLiteral("CODIGO");
    edit->SetText(QStringLiteral(" pedro santos "));
    EXPECT_EQ(nome->Text(), QStringLiteral("5"));

    // A statement that fails shows "***" and says nothing.
    edit->SQLdbSQL = {QStringLiteral("SELECT * FROM NO_SUCH_TABLE WHERE X = :NOME")};
    edit->SetText(QStringLiteral("PEDRO SANTOS"));
    EXPECT_EQ(nome->Text(), QStringLiteral("***"));
    // Without a connection the lookup never runs.
    edit->SetConnectionDialog(nullptr);
    // The "x" is a marker. A lookup that ran would replace it with a name or the not-found text,
    // so finding it unchanged proves that none ran.
    nome->SetText(QStringLiteral("x"));
    edit->SetText(QStringLiteral("1"));
    EXPECT_EQ(nome->Text(), QStringLiteral("x"));
}

TEST_F(LookupEditTest, BoundEditShowsTheFieldAndWritesOnlyWhatWasTyped)
{
    bind(etNumeric);
    show();
    EXPECT_EQ(edit->Text(), QStringLiteral("0")); // NULL shows as 0
    EXPECT_EQ(nome->Text(), QStringLiteral("***"));
    // Passing through the edit writes nothing: the NULL stays a NULL.
    edit->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    // Had leaving the edit written its text back, the displayed 0 would have replaced the null and
    // put the record into edit.
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Browse);
    EXPECT_TRUE(pedidos->value("CLIENTE").isNull());

    // Entry by Tab selects the 0, so the typed 3 replaces it instead of being added to it.
    edit->setFocus(Qt::TabFocusReason); // selects the value
    typeText(edit, "3");
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Edit); // at the first character
    EXPECT_EQ(nome->Text(), QStringLiteral("D'AVILA COMERCIO"));
    // The record is already in edit, and the new value is checked in the field once focus has
    // left. Only then is it posted.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(pedidos->value("CLIENTE").toInt(), 3);
    pedidos->post();
    EXPECT_EQ(conn.scalar("SELECT CLIENTE FROM PEDIDOS WHERE CODIGO = 1").toInt(), 3);

    // Scrolling shows the next record and its description.
    pedidos->next();
    EXPECT_EQ(edit->Text(), QStringLiteral("2"));
    EXPECT_EQ(nome->Text(), QStringLiteral("MARIA DA SILVA"));
    // Esc brings back the stored value.
    edit->setFocus(Qt::TabFocusReason);
    // The 4 replaces the selected 2. It is a valid client code, so only Esc can account for the
    // return to 2.
    typeText(edit, "4");
    EXPECT_EQ(edit->Text(), QStringLiteral("4"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), QStringLiteral("2"));
    // Typing put the record into edit, and cancel() drops that so order 2 stays as stored.
    pedidos->cancel();
}

// Undo and redo in a bound edit put the record into edit, so the text they bring back is
// written into it as a typed one is; here the text came in without a key (as an input
// method's or a drop's), the record still browsing. The keys arrive as the keyboard sends
// them: Ctrl+Z and Ctrl+Shift+Z carry the control character, not a letter.
TEST_F(LookupEditTest, UndoAndRedoPutTheRecordInEditSoTheirTextIsWrittenBack)
{
    // The events are built by hand to control their text: 0x1a is 26, Z being the 26th letter,
    // with or without Shift. sendEvent() delivers at once, so the outcome can be checked on the
    // next line.
    const auto tecla = [this](Qt::KeyboardModifiers aModificadores) {
        const QString texto(QChar(0x1a));
        QKeyEvent aperta(QEvent::KeyPress, Qt::Key_Z, aModificadores, texto);
        QCoreApplication::sendEvent(edit, &aperta);
        QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Z, aModificadores, texto);
        QCoreApplication::sendEvent(edit, &solta);
    };
    const Qt::KeyboardModifiers desfazer = Qt::ControlModifier;
    const Qt::KeyboardModifiers refazer = Qt::ControlModifier | Qt::ShiftModifier;
    edit->SetDataSource(pedidos.get());
    edit->SetDataField(QStringLiteral("DOCUMENTO"));
    // The document number is free text and not a client code, so the lookup is turned off.
    edit->SQLdbFazBusca = false;
    show();
    edit->setFocus(Qt::TabFocusReason);
    // Drops the selection made by the Tab entry. Without it the insert would replace "P-1" instead
    // of giving "P-1X".
    edit->end(false);
    // insert() bypasses the key handling, which is why the record is still browsing afterwards.
    edit->insert(QStringLiteral("X"));
    ASSERT_EQ(edit->Text(), QStringLiteral("P-1X"));
    ASSERT_EQ(pedidos->state(), db::Dataset::State::Browse);
    tecla(desfazer);
    EXPECT_EQ(edit->Text(), QStringLiteral("P-1"));
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Edit);
    tecla(refazer);
    EXPECT_EQ(edit->Text(), QStringLiteral("P-1X"));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(pedidos->value("DOCUMENTO").toString(), QStringLiteral("P-1X"));
    // Brings the record back to "P-1" and to browsing, the starting point for the read-only part
    // below.
    pedidos->cancel();

    // A read-only link undoes nothing.
    edit->SetReadOnly(true);
    edit->setFocus(Qt::TabFocusReason);
    edit->end(false);
    edit->insert(QStringLiteral("Y"));
    // If this undo worked the text would go back to "P-1"; the "Y" has to stay and the record must
    // not enter edit.
    tecla(desfazer);
    EXPECT_EQ(edit->Text(), QStringLiteral("P-1Y"));
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Browse);
}

// Ctrl+Enter in a button edit inserts nothing and reaches the edit as an Up arrow too.
TEST_F(LookupEditTest, CtrlEnterPostsAnUpArrowToTheEdit)
{
    // Counts Up presses that reach the edit. Returning false lets each event go on to the edit, so
    // the filter does not alter what it observes.
    struct Setas : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Up) ++n;
            return false;
        }
    } setas;
    edit->installEventFilter(&setas);
    show();
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    // The arrow is posted to the event queue, not sent, so it arrives only when events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(setas.n, 1);
    // Plain Enter is the counter-check: it must not add a second arrow.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(setas.n, 1);
    edit->removeEventFilter(&setas);
}

TEST_F(LookupEditTest, ReadOnlyLinkAndFieldSize)
{
    edit->SetDataSource(pedidos.get());
    edit->SetDataField(QStringLiteral("DOCUMENTO"));
    edit->SQLdbFazBusca = false;
    show();
    EXPECT_EQ(edit->maxLength(), 30); // VARCHAR(30)
    edit->SetDataField(QStringLiteral("CLIENTE"));
    // An integer field sets no length, so the limit returns to the usual maximum of a line edit
    // instead of keeping the 30.
    EXPECT_EQ(edit->maxLength(), 32767);

    edit->SetDataField(QStringLiteral("DOCUMENTO"));
    edit->SetReadOnly(true);
    edit->setFocus(Qt::TabFocusReason);
    typeText(edit, "X");
    // Paste is tried as well as typing, since it reaches the text by another route and must be
    // refused too.
    QApplication::clipboard()->setText(QStringLiteral("Y"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("P-1"));
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Browse);
    // The read-only link leaves the search button enabled, unlike SetReadOnly() on the plain
    // button edit, which disables it.
    EXPECT_TRUE(edit->Button()->isEnabled());
}

TEST_F(LookupEditTest, SearchWritesTheChosenCodeIntoTheRecord)
{
    bind();
    int clicks = 0;
    edit->OnClickBtn = [&](QObject*) { ++clicks; };
    show();
    edit->setFocus();
    chooseInSearch(QStringLiteral("pedro"));
    // F8 is the key set in ButtonKeyClickBtn. The search for "pedro" leaves client 5 as the first
    // row, and choosing it puts the record into edit although nothing was typed.
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Edit);
    EXPECT_EQ(pedidos->value("CLIENTE").toInt(), 5);
    EXPECT_EQ(edit->Text(), QStringLiteral("5"));
    EXPECT_EQ(nome->Text(), QStringLiteral("PEDRO SANTOS"));
    pedidos->post();
    EXPECT_EQ(conn.scalar("SELECT CLIENTE FROM PEDIDOS WHERE CODIGO = 1").toInt(), 5);

    // Cancel changes nothing, and OnClickBtn still fires; the button runs the same search.
    script.then(answer::reject());
    // The earlier post() returned the record to browsing, so a cancelled search that touched it
    // would show in the state below.
    edit->Button()->SpeedButton()->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(pedidos->state(), db::Dataset::State::Browse);
    EXPECT_EQ(pedidos->value("CLIENTE").toInt(), 5);
    EXPECT_TRUE(edit->hasFocus());
    // F4 belongs to the button edit's own click notification: no search.
    const auto before = script.shown().size();
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(script.shown().size(), before);
}

TEST_F(LookupEditTest, HiddenLauncherResults)
{
    // The edit serves here only to start the search: it is hidden, has no linked record, and its
    // result is read through the ResultField calls. Field names in them ignore case.
    edit->setVisible(false);
    chooseInSearch(QStringLiteral("maria"));
    ASSERT_TRUE(edit->Execute());
    EXPECT_EQ(edit->ResultFieldAsInteger(QStringLiteral("codigo")), 2);
    EXPECT_EQ(edit->ResultFieldAsString(QStringLiteral("NOME")), QStringLiteral("MARIA DA SILVA"));
    EXPECT_TRUE(edit->ResultFieldIsNull(QStringLiteral("NOME_FANTASIA")));
    // The default is returned for a null field, and on the next line for a field the result does
    // not have.
    EXPECT_EQ(edit->ResultFieldAsString(QStringLiteral("NOME_FANTASIA"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(edit->ResultFieldAsString(QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
    // The search value is passed as a parameter and is not written into the statement.
    EXPECT_TRUE(edit->ResultQuery().contains(QLatin1String(":P1")));

    script.then(answer::reject());
    // A cancelled search also discards the row chosen before, so asking for CODIGO now throws
    // although it worked above.
    EXPECT_FALSE(edit->Execute());
    try {
        edit->ResultFieldAsInteger(QStringLiteral("CODIGO"));
        // Reached only if the call above did not throw.
        ADD_FAILURE();
    } catch (const EEstSearchDialogException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field CODIGO is not a searchdialog result field"));
    }
}

TEST_F(LookupEditTest, NonModalDialogStaysOpenForSeveralChoices)
{
    edit->SearchStyle = ssNormal;
    int selected = 0, closed = 0;
    QList<int> codes;
    edit->OnSelect = [&](QObject*) {
        ++selected;
        codes << edit->ResultFieldAsInteger(QStringLiteral("CODIGO"));
    };
    edit->OnClose = [&](QObject*) { ++closed; };
    show();
    // A non-modal search returns at once with false because nothing is chosen yet. The choices
    // arrive later through OnSelect.
    EXPECT_FALSE(edit->Execute());
    // The guarded pointer turns null when the dialog is deleted, which the last check uses.
    QPointer<TFrmEstSearchDialog> d = edit->SearchDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->actOK->text(), QStringLiteral("Selecione"));
    d->edtValue01->setText(QStringLiteral("silva"));
    d->SearchClick();
    // The search finds clients 1 and 2 in code order and stands on the first row, so this reports
    // 1; moving to the second row and confirming again reports 2.
    d->DoOK();
    d->grdResult->setCurrentIndex(d->SearchDataSet->index(1, 0));
    d->DoOK();
    EXPECT_EQ(codes, (QList<int>{1, 2}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(edit->Execute()); // brings the open one to the front
    EXPECT_EQ(edit->SearchDialog(), d.data());
    d->DoCancel();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(edit->SearchDialog(), nullptr);
    // The edit forgets the dialog at once, but the dialog itself is deleted later through the
    // event queue. The deletion is forced here so that it can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST_F(LookupEditTest, MisconfiguredEditsSayWhy)
{
    show();
    edit->SetConnection(nullptr);
    edit->setFocus();
    // The message is modal too, so its answer has to be queued before the key is pressed.
    script.then(answer::accept());
    QTest::keyClick(edit, Qt::Key_F8);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Conexão Inválida")));

    edit->SetConnection(&conn);
    // A field name without a data source is the second misconfiguration. The message names the
    // edit by the object name given in SetUp.
    edit->SetDataField(QStringLiteral("CLIENTE"));
    script.then(answer::accept());
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_TRUE(script.last().texts.contains(
        QStringLiteral("Programador(a), não foi definido um DataSource para o componente edtCliente")));
}

TEST_F(LookupEditTest, TheFocusedEditsKeyComesBeforeTheMainWindowsAction)
{
    QMainWindow main;
    int pedidosVenda = 0;
    auto* acPedVendas = new QAction(QStringLiteral("Pedido de Vendas"), &main);
    // The same key as the lookup's, so the two compete for it.
    acPedVendas->setShortcut(Qt::Key_F8);
    QObject::connect(acPedVendas, &QAction::triggered, [&] { ++pedidosVenda; });
    main.addAction(acPedVendas);
    auto* dock = new QDockWidget(QStringLiteral("Pedido"), &main);
    auto* page = new QWidget(dock);
    auto* layout = new QVBoxLayout(page);
    auto* lookup = new TIDBEditDialog(page);
    lookup->setObjectName(QStringLiteral("EditCliente"));
    configure(lookup);
    // A second edit without a use for F8 shows that the window's action still works when the focus
    // is elsewhere.
    auto* plain = new QLineEdit(page);
    layout->addWidget(lookup);
    layout->addWidget(plain);
    dock->setWidget(page);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.setCentralWidget(new QWidget(&main));
    ASSERT_TRUE(showActive(&main));

    lookup->setFocus();
    script.then(answer::reject());
    // The key goes to whatever has focus, as from a real keyboard. Qt offers a key to the focused
    // widget before it fires a shortcut, which gives the lookup its chance to claim F8.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_EQ(pedidosVenda, 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.last().className, QStringLiteral("TFrmEstSearchDialog"));

    plain->setFocus();
    // The action now fires, and the count of dialogs stays at one because no search opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_EQ(pedidosVenda, 1);
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(LookupEditTest, ButtonEditClickAndF4)
{
    auto* button = new TISFEditBtn(window.get());
    button->setGeometry(20, 160, 120, 24);
    button->SetButtonWidth(16);
    int clicks = 0;
    button->OnClickBtn = [&](QObject*) { ++clicks; };
    show();
    const QRect b = button->Button()->geometry();
    EXPECT_EQ(b.width(), 16);
    // right() is the last pixel inside the button. In an edit 120 wide it is 117, so the 16 pixels
    // run from 102 to 117 and two stay free at the edge.
    EXPECT_EQ(b.right(), button->width() - 3);
    EXPECT_LE(button->textMargins().right(), button->width());
    button->setFocus();
    QTest::keyClick(button, Qt::Key_F4);
    EXPECT_EQ(clicks, 1);
    // F4 with Ctrl or Alt is not taken as a click; the count stays at 1.
    QTest::keyClick(button, Qt::Key_F4, Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    // Focus is moved away first so that the check below proves that a mouse click brings it back
    // to the edit.
    other->setFocus();
    QTest::mouseClick(button->Button()->SpeedButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(button->hasFocus());
    button->SetReadOnly(true);
    EXPECT_FALSE(button->Button()->isEnabled());
}

} // namespace
