// The labelled edit driven offscreen: label, colours, placeholder, Esc and Enter, the typing,
// paste and value rules of the edit types, the drop-down history and the ini memory.
#include "lookup/TISFEdit.h"
#include "LookupTestSupport.h"
#include "platform/core/IniFile.h"
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QListWidget>

using namespace zorv;
using namespace zorv::test;
using zorv::lookup::MixedCase;

namespace {

// Every test starts with the edit shown, empty and without focus, next to a plain edit that serves
// as the place to go when leaving it. Entry and exit go through focusEdit() and leaveEdit(),
// because much of what the edit does, such as formatting, colours and history, happens at those
// moments.
class ISFEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        edit = new TISFEdit(window.get());
        edit->setObjectName(QStringLiteral("edtTeste"));
        // The label test computes its expected positions from this left edge of 100 and top of 50.
        edit->setGeometry(100, 50, 120, 22);
        other = new QLineEdit(window.get());
        other->setGeometry(100, 150, 120, 22);
        ASSERT_TRUE(showActive(window.get()));
        // Showing the window may give the edit the focus, so it is taken away before the test
        // begins.
        leaveEdit();
    }
    void focusEdit()
    {
        // Entry by Tab selects the whole text. A test that wants to add to the text has to set the
        // caret first, which drops the selection.
        edit->setFocus(Qt::TabFocusReason);
        // Lets work queued by the focus change finish before the test goes on.
        QApplication::processEvents();
    }
    void leaveEdit()
    {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
    TISFEdit* edit;
    QLineEdit* other;
};

TEST_F(ISFEditTest, LabelStandsAboveAndStaysEnabled)
{
    edit->SetLabelCaption(QStringLiteral("Cliente"));
    QLabel* label = edit->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), window.get());
    // bottom() is the last row inside the label, so one is added to get its edge: 48, two pixels
    // above the edit's top at 50. After the move to 100 the same gap gives 98.
    EXPECT_EQ(label->geometry().bottom() + 1, 50 - 2);
    EXPECT_EQ(label->x(), 100);
    edit->move(10, 100);
    EXPECT_EQ(label->x(), 10);
    EXPECT_EQ(label->geometry().bottom() + 1, 98);

    const QColor normal = edit->BackgroundColor();
    edit->setEnabled(false);
    EXPECT_TRUE(label->isEnabled());
    EXPECT_EQ(edit->BackgroundColor(), QColor(0xC0, 0xC0, 0xC0));
    edit->setEnabled(true);
    EXPECT_EQ(edit->BackgroundColor(), normal);
    // With this off the label follows the edit's enabled state, so the edit is disabled once more
    // to see the difference.
    edit->SetLabelAlwaysEnabled(false);
    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    edit->setVisible(false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(edit->Version(), QStringLiteral("5.0.0.0"));
}

TEST_F(ISFEditTest, FocusColourAndPlaceholder)
{
    edit->FocusColor = QColor(0xF0, 0xF0, 0xF0);
    edit->SetEmptyText(QStringLiteral("Tecle F8"));
    // Read while the edit has no focus, since this is the colour that must come back on leaving.
    const QColor normal = edit->BackgroundColor();
    // The placeholder needs an edit that is both empty and without focus. Entering hides it, and
    // later the typed "12" keeps it hidden after leaving.
    EXPECT_TRUE(edit->PlaceholderShown());
    focusEdit();
    EXPECT_EQ(edit->BackgroundColor(), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(edit->PlaceholderShown());
    typeText(edit, QStringLiteral("12"));
    leaveEdit();
    EXPECT_EQ(edit->BackgroundColor(), normal);
    EXPECT_EQ(edit->Text(), QStringLiteral("12"));
    EXPECT_FALSE(edit->PlaceholderShown());
}

TEST_F(ISFEditTest, EscRestoresTheTextOfFocusEntryAndReachesTheParent)
{
    struct EscWatch : QObject {
        int escapes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++escapes;
            return false;
        }
    } watch;
    // The filter sits on the window and not on the edit, so it counts an Esc only if the edit
    // passes the key on to its parent.
    window->installEventFilter(&watch);
    // Set before the entry, because the text present at that moment is what Esc restores.
    edit->SetText(QStringLiteral("ABC"));
    focusEdit();
    // Moves the caret behind the C and drops the selection; otherwise the X would replace "ABC".
    edit->setCursorPosition(3);
    typeText(edit, QStringLiteral("X"));
    EXPECT_EQ(edit->Text(), QStringLiteral("ABCX"));
    EXPECT_TRUE(edit->Modified());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), QStringLiteral("ABC"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ABC"));
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(watch.escapes, 1);
}

TEST_F(ISFEditTest, EnterAndCtrlEnterInsertNothing)
{
    QString pressed;
    edit->OnKeyPress = [&](QObject*, QChar& k) { pressed += k; };
    focusEdit();
    typeText(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
    // Plain Enter is reported as a carriage return although it adds nothing to the text.
    // Ctrl+Enter is not reported at all.
    EXPECT_EQ(pressed, QStringLiteral("ab\r"));
}

// One row of the table below. The last two members have defaults, so rows that need neither sign
// nor decimals leave them out. The expected text is the one seen while the edit still has focus.
struct TypingCase {
    const char* name;
    TAdvEditType type;
    QString typed;
    QString expected;
    bool isSigned = false;
    int precision = 0;
};

TEST_F(ISFEditTest, TypedCharactersByEditType)
{
    // Characters are judged one at a time against the text so far. In "123--" the first minus
    // gives "-123" and the second takes the sign away again; in "1-3,,7" the second comma is
    // dropped, but the 7 after it is accepted.
    const std::vector<TypingCase> cases = {
        {"alphanumeric refuses signs, blanks and accents", etAlphaNumeric, QStringLiteral("-/ áa1B"), "a1B"},
        {"upper case, accented too", etUppercase, QStringLiteral("ação"), QStringLiteral("AÇÃO")},
        {"lower case", etLowerCase, "ABC", "abc"},
        {"numeric refuses minus and comma", etNumeric, "-,12", "12"},
        {"signed numeric toggles the sign", etNumeric, "123-", "-123", true},
        {"signed numeric toggles back", etNumeric, "123--", "123", true},
        {"hexadecimal", etHex, "fg1", "f1"},
        {"range refuses a second separator", etRange, "1-3,,7", "1-3,7"},
        {"valid characters", etValidChars, "abcab", "aa"},
        {"mixed case", etMixedCase, QStringLiteral("joão da silva ii"), QStringLiteral("João Da Silva II")},
        {"money groups thousands while typed", etMoney, "1234", "1.234", false, 2},
        {"money decimal comma into an empty value", etMoney, ",", "0,", false, 2},
        {"float takes one comma", etFloat, "1,5,", "1,5", false, 2},
        {"backspace", etString, "abc\b", "ab"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit is shared by all rows, so type, precision and text return to neutral first and
        // nothing from the last row affects the next.
        edit->SetEditType(etString);
        edit->SetPrecision(0);
        edit->setText(QString());
        edit->SetEditType(c.type);
        // Set for every row but used by etValidChars, where "abcab" keeps only its two a's.
        edit->ValidChars = QStringLiteral("a");
        edit->Signed = c.isSigned;
        edit->SetPrecision(c.precision);
        // Cleared again so that typing starts from empty text whatever the new type and precision
        // put there.
        edit->setText(QString());
        focusEdit();
        typeText(edit, c.typed);
        // Checked before leaving, because leaving reformats numbers: "1,5" would become "1,50".
        EXPECT_EQ(edit->Text(), c.expected);
        leaveEdit();
    }
}

TEST_F(ISFEditTest, LeavingFormatsNumbers)
{
    edit->SetEditType(etFloat);
    edit->SetPrecision(2);
    edit->setText(QString());
    focusEdit();
    typeText(edit, "1,5");
    leaveEdit();
    EXPECT_EQ(edit->Text(), QStringLiteral("1,50"));
    // A full decimal part: a digit replaces the next one; at the very end it is dropped.
    focusEdit();
    // The caret stands between the 5 and the 0 of "1,50". The 9 replaces the 0 and moves the caret
    // to the end, where the 7 finds no digit to replace and is lost.
    edit->setCursorPosition(3);
    typeText(edit, "9");
    EXPECT_EQ(edit->Text(), QStringLiteral("1,59"));
    typeText(edit, "7");
    EXPECT_EQ(edit->Text(), QStringLiteral("1,59"));
    // A second comma only moves the caret after the first.
    edit->setCursorPosition(0);
    typeText(edit, ",");
    EXPECT_EQ(edit->Text(), QStringLiteral("1,59"));
    EXPECT_EQ(edit->cursorPosition(), 2);

    edit->SetEditType(etNumeric);
    // Entering and leaving an empty numeric edit is enough to turn it into 0.
    edit->setText(QString());
    focusEdit();
    leaveEdit();
    EXPECT_EQ(edit->Text(), QStringLiteral("0"));
}

TEST_F(ISFEditTest, ValuesAsNumbers)
{
    edit->SetEditType(etMoney);
    edit->SetPrecision(2);
    // The value gets a thousands point and is padded to two decimals. Reading it back must ignore
    // that formatting and return the same amount.
    edit->SetFloatValue(Money::parse(QStringLiteral("1234,5")));
    EXPECT_EQ(edit->Text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(edit->FloatValue(), Money::parse(QStringLiteral("1234,5")));
    edit->SetAutoThousandSeparator(false);
    edit->SetFloatValue(Money::parse(QStringLiteral("1234,5")));
    EXPECT_EQ(edit->Text(), QStringLiteral("1234,50"));

    edit->SetEditType(etHex);
    // SetText() converts to upper case for this type, and IntValue() reads the text in base 16: 15
    // * 16 + 15 = 255.
    edit->SetText(QStringLiteral("ff"));
    EXPECT_EQ(edit->Text(), QStringLiteral("FF"));
    EXPECT_EQ(edit->IntValue(), 255);

    edit->SetEditType(etNumeric);
    // Text set by code is not filtered as typing is, so the letters stay and IntValue() reads only
    // the leading digits.
    edit->SetText(QStringLiteral("42abc"));
    EXPECT_EQ(edit->IntValue(), 42);
    // Text set by code does not count as a change by the user.
    EXPECT_FALSE(edit->Modified());
    edit->setReadOnly(true);
    // A read-only edit refuses the flag even when it is set outright.
    edit->SetModified(true);
    EXPECT_FALSE(edit->Modified());
}

TEST_F(ISFEditTest, LengthLimitOfTheIntegerPart)
{
    edit->SetEditType(etFloat);
    edit->SetPrecision(0);
    // Only digits before the comma count. "123,4" is already full with three, so the 9 is refused
    // although it would go in the middle.
    edit->LengthLimit = 3;
    edit->setText(QStringLiteral("123,4"));
    focusEdit();
    edit->setCursorPosition(2);
    typeText(edit, "9");
    EXPECT_EQ(edit->Text(), QStringLiteral("123,4"));
    // The refused 9 left the caret behind the 2, so the backspace removes that digit. A full edit
    // can still be shortened.
    typeText(edit, "\b");
    EXPECT_EQ(edit->Text(), QStringLiteral("13,4"));

    edit->setText(QString());
    // The third digit fills the edit and moves the focus on; with two it stays.
    edit->TabOnFullLength = true;
    focusEdit();
    typeText(edit, "12");
    EXPECT_TRUE(edit->hasFocus());
    typeText(edit, "3");
    EXPECT_FALSE(edit->hasFocus());
}

TEST_F(ISFEditTest, PasteFollowsTheEditType)
{
    // A clip is taken whole or not at all: "12a" does not leave 12 behind. A refused paste leaves
    // the text as it was, which is empty for the alphanumeric type and 0 for the number types.
    const struct {
        TAdvEditType type;
        const char* clip;
        const char* expected;
    } cases[] = {
        {etAlphaNumeric, "AB-1", ""}, {etAlphaNumeric, "AB1", "AB1"}, {etUppercase, "xyz", "XYZ"},
        {etNumeric, "12a", "0"},      {etNumeric, "12", "12"},        {etHex, "ff", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        edit->SetEditType(etString);
        edit->SetEditType(c.type);
        edit->SetText(QString());
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        focusEdit();
        // Selects a 0 that may already be there, so that an accepted "12" replaces it and does not
        // become "012".
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.expected));
        leaveEdit();
    }
    bool asked = false;
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    edit->SetEditType(etString);
    edit->SetText(QString());
    edit->OnClipboardPaste = [&](QObject*, const QString& v, bool& allow) {
        asked = v == QLatin1String("xyz");
        // Clearing the flag vetoes the paste even though the type would accept the text.
        allow = false;
    };
    focusEdit();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(edit->Text(), QString());
}

TEST(ISFEditRules, MixedCaseAndRangeLists)
{
    EXPECT_EQ(MixedCase(QStringLiteral("mcdonald")), QStringLiteral("McDonald"));
    EXPECT_EQ(MixedCase(QStringLiteral("JOSE DA SILVA")), QStringLiteral("Jose Da Silva"));
    EXPECT_EQ(MixedCase(QStringLiteral("pedro ii")), QStringLiteral("Pedro II"));
    EXPECT_EQ(MixedCase(QStringLiteral("ÉRICA ÂNGELA")), QStringLiteral("Érica Ângela"));

    TRangeList list;
    EXPECT_TRUE(list.StrToList(QStringLiteral("1-3,7")));
    // The range is expanded into its members: 1, 2, 3 and 7.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.InList(2));
    // A range running backwards is accepted but yields nothing. The count of 0 also shows that
    // each call discards the previous list.
    EXPECT_TRUE(list.StrToList(QStringLiteral("3-1")));
    EXPECT_EQ(list.Count(), 0);
    // The bad entry makes the call return false, but 1 and 5 on either side of it are still added.
    // A semicolon separates as a comma does.
    EXPECT_FALSE(list.StrToList(QStringLiteral("1;x;5")));
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    // The numbers go in unsorted, and neighbours are still joined into one range in the output.
    for (int v : {7, 3, 1, 2}) list.Add(v);
    EXPECT_EQ(list.ToRangeText(), QStringLiteral("1-3,7"));
}

TEST_F(ISFEditTest, DropDownListAndHistory)
{
    edit->Lookup().Enabled = true;
    edit->Lookup().DisplayList = {QStringLiteral("Alpha"), QStringLiteral("Alpine"), QStringLiteral("Beta")};
    // Values belong to the display entries by position, so only "Alpha" has one; the list may be
    // shorter.
    edit->Lookup().ValueList = {QStringLiteral("A1")};
    focusEdit();
    // One character is not enough to open the list. The second gives "Al", which matches Alpha and
    // Alpine but not Beta.
    typeText(edit, "A");
    EXPECT_FALSE(edit->LookupWindow()->isVisible());
    typeText(edit, "l");
    ASSERT_TRUE(edit->LookupWindow()->isVisible());
    EXPECT_EQ(edit->LookupWindow()->ListControl->count(), 2);
    EXPECT_EQ(edit->LookupWindow()->ListControl->currentRow(), 0);
    // The first match is already selected, so Enter takes Alpha without an arrow key.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("A1")); // the entry's value
    EXPECT_FALSE(edit->LookupWindow()->isVisible());

    edit->Lookup().History = true;
    // Leaving adds the text to the history without its outer blanks. The second round trip must
    // find it there and not add it again.
    edit->SetText(QStringLiteral(" Gamma "));
    focusEdit();
    leaveEdit();
    focusEdit();
    leaveEdit();
    EXPECT_EQ(edit->Lookup().DisplayList.count(QStringLiteral("Gamma")), 1);
}

TEST(ISFEditPersistence, TextAndHistoryComeBack)
{
    const QString ini = makeTempDir(QStringLiteral("persist")) + QStringLiteral("/edits.ini");
    {
        // The edit saves its text and lists when it is destroyed together with this window, so the
        // inner block has to end before the file is read.
        QWidget w;
        auto* e = new TISFEdit(&w);
        e->setObjectName(QStringLiteral("edtCidade"));
        e->Persistence().Enable = true;
        // The key is the path of the ini file. Inside it, the edit's object name serves as both
        // section and entry for the text.
        e->Persistence().Key = ini;
        e->Lookup().Enabled = true;
        e->Lookup().History = true;
        e->Lookup().DisplayList = {QStringLiteral("Natal")};
        e->Lookup().ValueList = {QStringLiteral("2408102")};
        e->setText(QStringLiteral("Recife"));
    }
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("edtCidade"), QStringLiteral("edtCidade")), QStringLiteral("Recife"));
    // Each pass loads what the one before saved and saves again at its end, so a list that grew on
    // loading would show in the second pass.
    for (int start = 0; start < 2; ++start) {
        QWidget w;
        auto* e = new TISFEdit(&w);
        e->setObjectName(QStringLiteral("edtCidade"));
        // Upper case would turn "Recife" into "RECIFE" if the stored text went through the
        // formatting.
        e->SetEditType(etUppercase);
        e->Persistence().Enable = true;
        e->Persistence().Key = ini;
        e->Lookup().Enabled = true;
        e->Lookup().History = true;
        // The display list is preset, as a window would do it, and must not be doubled by the
        // stored one. The value list is left unset, so its content can only come from the file.
        e->Lookup().DisplayList = {QStringLiteral("Natal")};
        // Called last because it needs the object name and the persistence settings to find the
        // stored data.
        e->Init();
        EXPECT_EQ(e->Text(), QStringLiteral("Recife")); // as stored, not re-formatted
        // The history does not grow with every start.
        EXPECT_EQ(e->Lookup().DisplayList, QStringList{QStringLiteral("Natal")});
        EXPECT_EQ(e->Lookup().ValueList, QStringList{QStringLiteral("2408102")});
    }
}

} // namespace
