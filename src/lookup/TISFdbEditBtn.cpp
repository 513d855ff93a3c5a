/*
 * Keeps a button edit and one dataset field in step through a FieldLink. DataChange brings the
 * field's value into the edit, DoChange marks the link modified when the text changes, and
 * UpdateData hands the value back when the link asks for it. FShowing marks text set by the code
 * itself so that it does not count as a user change, and FIsEditing holds back DataChange while
 * EditCanModify is switching the dataset into edit. Keys, paste, cut, undo and redo that would
 * alter a bound field go through EditCanModify first and are dropped when it returns false.
 */
#include "TISFdbEditBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <ibase.h>

using zorv::db::Dataset;
using zorv::db::DatasetField;
using zorv::db::Value;

namespace {

constexpr int kNoMaxLength = 32767; // QLineEdit's "no limit"

// Characters of a text field of a UTF-8 connection (its length is in bytes).
int textFieldChars(const DatasetField& f)
{
    // Zero means that no limit is taken from this field. A UTF-8 character takes up to 4 bytes, so
    // a length of 80 gives 20 characters.
    if (f.kind != Value::Kind::Text || (f.sqlType != SQL_VARYING && f.sqlType != SQL_TEXT)) return 0;
    return f.length / 4;
}

} // namespace

TISFdbEditBtn::TISFdbEditBtn(QWidget* AOwner) : TISFEditBtn(AOwner)
{
    FDataLink = new zorv::ui::FieldLink(this);
    FDataLink->setUpdateData([this] { UpdateData(); });
    connect(FDataLink, &zorv::ui::FieldLink::dataChanged, this, &TISFdbEditBtn::DataChange);
    connect(FDataLink, &zorv::ui::FieldLink::activeChanged, this, &TISFdbEditBtn::ActiveChange);
}

TISFdbEditBtn::~TISFdbEditBtn()
{
    // Cuts the signals first, so that no dataChanged or activeChanged reaches an edit that is
    // already partly destroyed.
    FDataLink->disconnect(this);
}

void TISFdbEditBtn::SetDataSource(Dataset* Value)
{
    FDataLink->setDataset(Value);
}

void TISFdbEditBtn::SetDataField(const QString& Value)
{
    // The limit taken from the old field goes with it.
    if (const DatasetField* f = FDataLink->field())
        if (maxLength() != kNoMaxLength && textFieldChars(*f) == maxLength()) setMaxLength(kNoMaxLength);
    FDataLink->setFieldName(Value);
}

void TISFdbEditBtn::SetReadOnly(bool Value)
{
    // Sets the link's flag only, not the line edit's, so the button is not disabled by it. The
    // base method is not virtual: a call through a TISFEditBtn pointer sets the widget's flag
    // instead.
    FDataLink->setReadOnly(Value);
}

bool TISFdbEditBtn::EditCanModify()
{
    // Going into edit can raise dataChanged, and DataChange would then reload the text the user is
    // working on.
    FIsEditing = true;
    bool editing = false;
    try {
        editing = FDataLink->edit() && FDataLink->isEditing();
    } catch (const std::exception&) {
        // A dataset that refuses with an exception counts as not editing; callers just drop the
        // key or command.
        editing = false;
    }
    FIsEditing = false;
    return editing;
}

// Judges one character, not the whole text: "1-2" passes character by character for a whole
// number. Without a field everything is accepted.
bool TISFdbEditBtn::FieldAccepts(QChar ch) const
{
    const DatasetField* f = FDataLink->field();
    if (!f) return true;
    const bool digit = ch >= u'0' && ch <= u'9';
    switch (f->kind) {
    case Value::Kind::Number:
        if (f->scale == 0) return digit || ch == u'+' || ch == u'-';
        return digit || ch == u'+' || ch == u'-' || ch == u',' || ch == u'.';
    case Value::Kind::Double: return digit || ch == u'+' || ch == u'-' || ch == u',' || ch == u'.' || ch == u'e' || ch == u'E';
    default: return true;
    }
}

void TISFdbEditBtn::DataChange()
{
    Dataset* ds = FDataLink->dataset();
    if (!ds || FIsEditing) return;
    const Dataset::State state = ds->state();
    FShowing = true;
    try {
        if (const DatasetField* f = FDataLink->field()) {
            // True only on the step into Insert. Later changes during the same insert find
            // FOldState already at Insert and show the field's value.
            const bool justInserted = ClearOnInsert && state == Dataset::State::Insert && FOldState != Dataset::State::Insert;
            if (!justInserted) {
                const Value v = FDataLink->value();
                switch (EditType()) {
                case etString:
                case etUppercase:
                case etMixedCase:
                case etLowerCase:
                case etAlphaNumeric:
                    // The limit is set before the text, and only while none is in force, so one
                    // set by other code wins.
                    if (textFieldChars(*f) > 0 && maxLength() == kNoMaxLength) setMaxLength(textFieldChars(*f));
                    SetText(zorv::ui::editText(v, *f));
                    break;
                // A NULL shows as zero in the numeric types; clearing the modified flag below
                // keeps that zero from passing for something the user entered.
                case etNumeric: SetIntValue(v.isNull() ? 0 : v.toInt()); break;
                case etFloat:
                case etMoney: SetFloatValue(v.isNull() ? zorv::Money() : v.toMoney()); break;
                default: SetText(v.isNull() ? QString() : v.toString()); break;
                }
                SetModified(false);
            } else {
                const bool numeric = EditType() == etNumeric || EditType() == etFloat || EditType() == etMoney;
                SetText(numeric ? QStringLiteral("0") : QString());
            }
        }
    } catch (const std::exception&) {
        // A value that cannot be shown leaves the edit as it was.
    }
    FShowing = false;
    FOldState = state;
}

void TISFdbEditBtn::UpdateData()
{
    const DatasetField* f = FDataLink->field();
    if (!f) return;
    if (ClearOnInsert && FDataLink->dataset()->state() == Dataset::State::Insert) return;
    // Mirrors the choice in DataChange: a type shown as a number must also be read back as one.
    switch (EditType()) {
    case etNumeric: FDataLink->setValue(Value(IntValue())); break;
    case etFloat:
    case etMoney: FDataLink->setValue(Value(FloatValue())); break;
    default: FDataLink->setValue(zorv::ui::parseEditText(Text(), *f)); break;
    }
}

void TISFdbEditBtn::ActiveChange(bool active)
{
    if (!active) {
        // Without the flag, clearing the text of a closed dataset would mark the link modified.
        FShowing = true;
        try {
            SetText(QString());
        } catch (const std::exception&) {}
        FShowing = false;
    }
}

void TISFdbEditBtn::DoChange()
{
    if (!FShowing && FDataLink->dataset()) FDataLink->setModified();
    TISFEditBtn::DoChange();
}

void TISFdbEditBtn::DoPaste()
{
    if (FDataLink->isReadOnly()) return;
    if (FDataLink->dataset() && !EditCanModify()) return;
    TISFEditBtn::DoPaste();
}

void TISFdbEditBtn::DoCut()
{
    if (FDataLink->isReadOnly()) return;
    if (FDataLink->dataset() && !EditCanModify()) return;
    TISFEditBtn::DoCut();
}

void TISFdbEditBtn::DoUndo()
{
    if (FDataLink->isReadOnly()) return;
    // Paste and cut ask for edit state whenever a dataset is set; undo and redo ask only when a
    // field name is set too.
    if (FDataLink->dataset() && !FDataLink->fieldName().isEmpty() && !EditCanModify()) return;
    TISFEditBtn::DoUndo();
}

void TISFdbEditBtn::DoRedo()
{
    if (FDataLink->isReadOnly()) return;
    if (FDataLink->dataset() && !FDataLink->fieldName().isEmpty() && !EditCanModify()) return;
    TISFEditBtn::DoRedo();
}

void TISFdbEditBtn::keyPressEvent(QKeyEvent* e)
{
    if (!EditorEnabled) {
        e->accept();
        return;
    }
    const int key = e->key();
    const bool bound = FDataLink->dataset() && !FDataLink->fieldName().isEmpty();
    if (key == Qt::Key_Escape) {
        TISFEditBtn::keyPressEvent(e);
        // Reset comes after the inherited handling, so the field's value has the last word on the
        // text.
        if (bound) FDataLink->reset();
        return;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Copy)) {
        TISFEditBtn::keyPressEvent(e);
        return;
    }
    if (!bound) {
        TISFEditBtn::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Delete) {
        if (FDataLink->isReadOnly() || !EditCanModify()) {
            e->accept();
            return;
        }
        TISFEditBtn::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The result is ignored: Enter reaches the inherited handler even when the dataset refuses
        // to edit.
        if (!ReturnIsTab && !FDataLink->isReadOnly()) EditCanModify();
        TISFEditBtn::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    const bool character = !text.isEmpty() && text[0].isPrint();
    if (character || key == Qt::Key_Backspace) {
        if (FDataLink->isReadOnly()) {
            QApplication::beep();
            e->accept();
            return;
        }
        // Tested before EditCanModify, so a refused character does not put the dataset into edit.
        // A point or comma skips the test.
        if (character && text[0] != u'.' && text[0] != u',' && !FieldAccepts(text[0])) {
            QApplication::beep();
            e->accept();
            return;
        }
        if (!EditCanModify()) {
            e->accept();
            return;
        }
    }
    TISFEditBtn::keyPressEvent(e);
}

void TISFdbEditBtn::focusInEvent(QFocusEvent* e)
{
    TISFEditBtn::focusInEvent(e);
    // Lifts the widget's own read-only flag when the link can modify; it is not set here in the
    // opposite case.
    if (FDataLink->canModify()) setReadOnly(false);
}

void TISFdbEditBtn::DoExit()
{
    if (!FDataLink->isReadOnly()) {
        try {
            FDataLink->updateRecord();
        } catch (const std::exception&) {
            // The value stays in the edit, which keeps the focus; posting the record reports
            // the same error.
            QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
        }
    }
    TISFEditBtn::DoExit();
}
