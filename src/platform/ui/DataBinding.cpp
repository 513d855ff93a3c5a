/*
 * Moves values between dataset fields and edit widgets, converting between typed text and field
 * values on the way. Dataset signals reach FieldLink, which turns them into dataChanged,
 * activeChanged and editingChanged; FieldBinding answers these by refreshing its widget. In the
 * other direction a user's change puts the dataset into edit, sets the modified flag, and
 * updateRecord later reads the widget, parses it by the field's kind and stores the result. Two
 * flags keep the directions apart: m_writing while the record is being written, m_showing while
 * the widget is being filled. DataBinder applies the same operations to a group of bindings.
 */
#include "platform/ui/DataBinding.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <optional>

namespace zorv::ui {

using db::Dataset;
using db::DatasetField;
using db::Value;

namespace {

// Shared failure exit of the parsers. Being noreturn, it lets them end a branch here without a
// dummy return value.
[[noreturn]] void invalid(const QString& text, const DatasetField& f)
{
    throw ConvertError(QStringLiteral("Valor inválido para o campo \"%1\": %2").arg(f.displayName(), text));
}

// "1.234" (thousands point only): a whole number written with groups.
bool groupedWhole(const QString& t)
{
    // The first group has at most three digits and the later ones exactly three, so "1.234" and
    // "12.345.678" match while "12.5" and "1234.567" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+$"));
    return re.match(t).hasMatch();
}

// Points are removed only from a well-formed grouping: "1.234" becomes 1234, while "12.5" keeps
// its point and fails in toLongLong, as do a decimal comma and a number beyond 64 bits.
Value parseWhole(const QString& t, const DatasetField& f)
{
    QString digits = t;
    if (groupedWhole(t)) digits.remove(u'.');
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok) invalid(t, f);
    return Value(n);
}

Value parseExact(const QString& t, const DatasetField& f)
{
    // A single point that is no thousands group is a decimal point ("12.5", the numeric pad).
    const bool dotDecimal = !t.contains(u',') && t.count(u'.') == 1 && !groupedWhole(t);
    const auto m = Money::tryParse(t, dotDecimal);
    if (!m) invalid(t, f);
    try {
        return Value::scaled(m->toScaledInteger(f.scale), f.scale);
    } catch (const ConvertError&) {
        // A value that does not fit the field's scaled integer is reported again through
        // invalid(), so the message names the field and the typed text.
        invalid(t, f);
    }
}

// Tries the formats in order and returns an invalid date when none fits, which the callers turn
// into an error.
QDate parseDate(const QString& t)
{
    for (const char* fmt : {"dd/MM/yyyy", "d/M/yyyy", "ddMMyyyy", "dd/MM/yy"}) {
        QDate d = QDate::fromString(t, QString::fromLatin1(fmt));
        if (d.isValid()) {
            // Qt places a two-digit year in the 1900s, so the window is moved to 1950-2049:
            // "05/12/26" is read as 1926 and becomes 2026, while "05/12/75" stays 1975.
            if (QLatin1String(fmt) == QLatin1String("dd/MM/yy") && d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return {};
}

// A failure gives an invalid QTime, which callers can tell from a real midnight.
QTime parseTime(const QString& t)
{
    for (const char* fmt : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime v = QTime::fromString(t, QString::fromLatin1(fmt));
        if (v.isValid()) return v;
    }
    return {};
}

std::optional<bool> parseBool(const QString& t)
{
    const QString u = t.trimmed().toUpper();
    for (const char* s : {"SIM", "S", "TRUE", "T", "1", "VERDADEIRO"})
        if (u == QLatin1String(s)) return true;
    // These words are decoded as UTF-8 because "NÃO" has a letter outside ASCII; QLatin1String
    // would read its bytes as two characters and never match.
    for (const char* s : {"NAO", "NÃO", "N", "FALSE", "F", "0", "FALSO"})
        if (u == QString::fromUtf8(s)) return false;
    return std::nullopt;
}

// A widget's variant (item data, user property) as a value of the field.
Value fromVariant(const QVariant& v, const DatasetField& f)
{
    // Item data that is missing or null stands for NULL, whatever the field's kind.
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        // The same words the check box writes by default and parseBool reads back.
        if (f.kind == Value::Kind::Text) return Value(QString::fromLatin1(v.toBool() ? "SIM" : "NAO"));
        if (f.kind == Value::Kind::Number) return Value(v.toBool() ? 1 : 0);
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (f.kind == Value::Kind::Text) return Value(v.toString());
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Exact numbers never come from floating point.
        if (f.kind == Value::Kind::Double) return Value(v.toDouble());
        // A field of any kind but Double refuses floating point outright instead of rounding it
        // silently.
        throw ConvertError(QStringLiteral("O campo \"%1\" não aceita valores de ponto flutuante.").arg(f.displayName()));
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    // Strings and other types follow the rules for typed text, so item data "1.234" means 1234 for
    // a whole-number field.
    default: return parseEditText(v.toString(), f);
    }
}

// A value as a variant of the type a widget's property holds; the type's empty value for NULL.
QVariant toVariant(const Value& v, const DatasetField& f, QMetaType type, int decimals)
{
    // Built from the type alone, the variant holds that type's default, such as 0 for an int
    // property.
    if (v.isNull()) return QVariant(type);
    switch (type.id()) {
    case QMetaType::QString: return editText(v, f, decimals);
    case QMetaType::Bool:
        // Text goes through parseBool, so "SIM" or "1" is true; a word it does not know counts as
        // false.
        return v.kind() == Value::Kind::Text ? QVariant(parseBool(v.toString()).value_or(false)) : QVariant(v.toBool());
    case QMetaType::Int: return QVariant(v.toInt());
    case QMetaType::LongLong: return QVariant(qlonglong(v.toInt64()));
    case QMetaType::Double:
        if (v.kind() == Value::Kind::Double) return QVariant(v.toDouble());
        return QVariant(type); // exact numbers are not shown through floating point
    case QMetaType::QDate: return QVariant(v.toDate());
    case QMetaType::QTime: return QVariant(v.toTime());
    case QMetaType::QDateTime: return QVariant(v.toDateTime());
    default: {
        QVariant out(editText(v, f, decimals));
        // The remaining property types are reached through the display text, and one that cannot
        // take it gets its empty value.
        if (out.canConvert(type) && out.convert(type)) return out;
        return QVariant(type);
    }
    }
}

} // namespace

// The kind of the value, not that of the field, picks the format. Apart from the cut to the
// requested decimals, the result is text that parseEditText can read for numbers, dates and
// booleans.
QString editText(const Value& v, const DatasetField& f, int decimals)
{
    if (v.isNull()) return {};
    switch (v.kind()) {
    case Value::Kind::Number: {
        const db::Scaled s = v.toScaled();
        // A negative `decimals` means the value's own scale, and Money::Decimals is the upper
        // limit. Raw 123450 with scale 2 and decimals -1 gives 2 places and the text "1234,50".
        const int places = std::min(decimals >= 0 ? decimals : s.scale, int(Money::Decimals));
        if (s.scale == 0 && places == 0) return QString::number(s.raw);
        return Money::fromScaledInteger(s.raw, s.scale).format(places, false);
    }
    case Value::Kind::Double: {
        // Without fixed places, 15 significant digits are used, so 0.1 shows as "0,1" without
        // binary noise.
        QString t = decimals >= 0 ? QString::number(v.toDouble(), 'f', decimals) : QString::number(v.toDouble(), 'g', 15);
        return t.replace(u'.', u',');
    }
    case Value::Kind::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case Value::Kind::Time: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case Value::Kind::DateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Value::Kind::Bool: return QString::fromLatin1(v.toBool() ? "SIM" : "NAO");
    case Value::Kind::Bytes: return {};
    default: return v.toString();
    }
    Q_UNUSED(f);
}

Value parseEditText(const QString& text, const DatasetField& f)
{
    // Text fields are left before the trim: leading and trailing blanks are kept, and only an
    // empty string becomes NULL.
    if (f.kind == Value::Kind::Text) return text.isEmpty() ? Value() : Value(text);
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    switch (f.kind) {
    case Value::Kind::Number: return f.scale == 0 ? parseWhole(t, f) : parseExact(t, f);
    case Value::Kind::Double: {
        QString n = t;
        if (n.contains(u',')) n.remove(u'.').replace(u',', u'.');
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok) invalid(t, f);
        return Value(d);
    }
    case Value::Kind::Date: {
        const QDate d = parseDate(t);
        if (!d.isValid()) invalid(t, f);
        return Value(d);
    }
    case Value::Kind::Time: {
        const QTime tm = parseTime(t);
        if (!tm.isValid()) invalid(t, f);
        return Value(tm);
    }
    case Value::Kind::DateTime: {
        // The first blank separates date from time. A date alone means midnight, but an unreadable
        // time part is an error and not midnight.
        const qsizetype sp = t.indexOf(u' ');
        const QDate d = parseDate(sp < 0 ? t : t.left(sp));
        const QTime tm = sp < 0 ? QTime(0, 0) : parseTime(t.mid(sp + 1).trimmed());
        if (!d.isValid() || !tm.isValid()) invalid(t, f);
        return Value(QDateTime(d, tm));
    }
    case Value::Kind::Bool: {
        const auto b = parseBool(t);
        if (!b) invalid(t, f);
        return Value(*b);
    }
    // Kinds with no typed form, such as Bytes, refuse any text that is not blank.
    default: invalid(t, f);
    }
}

// ---- FieldLink ------------------------------------------------------------------------------

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

FieldLink::FieldLink(Dataset* dataset, const QString& fieldName, QObject* parent) : QObject(parent), m_fieldName(fieldName)
{
    // The name is already set here, so the field can be found as soon as the dataset is attached.
    // The signals sent during construction have no receivers yet.
    setDataset(dataset);
}

FieldLink::~FieldLink()
{
    // The record writer captures this link, so it must be removed before the link is gone or the
    // dataset would call into a dead object.
    detach();
}

void FieldLink::setDataset(Dataset* dataset)
{
    if (dataset == m_dataset) return;
    // Must run while m_dataset still points to the old dataset, since detach() takes its
    // connections and record writer off that one.
    detach();
    m_dataset = dataset;
    attach();
    m_modified = false;
    // The states are recorded so that onStateChanged reports only later transitions. activeChanged
    // is sent even when the value is the same, because the link now speaks for another dataset.
    m_wasActive = isActive();
    m_wasEditing = isEditing();
    Q_EMIT activeChanged(m_wasActive);
    Q_EMIT dataChanged();
}

void FieldLink::setFieldName(const QString& name)
{
    if (name == m_fieldName) return;
    m_fieldName = name;
    // A pending change was meant for the old field, so it is dropped instead of being written to
    // the new one.
    m_modified = false;
    Q_EMIT activeChanged(isActive());
    Q_EMIT dataChanged();
}

void FieldLink::attach()
{
    if (!m_dataset) return;
    Dataset* ds = m_dataset;
    connect(ds, &Dataset::opened, this, &FieldLink::onStateChanged);
    connect(ds, &Dataset::closed, this, &FieldLink::onStateChanged);
    connect(ds, &Dataset::stateChanged, this, &FieldLink::onStateChanged);
    connect(ds, &Dataset::currentChanged, this, &FieldLink::onCurrentChanged);
    connect(ds, &Dataset::rowChanged, this, &FieldLink::onRowChanged);
    // The flags are cleared directly, as the dying dataset can no longer be asked for its state.
    connect(ds, &QObject::destroyed, this, [this] {
        m_modified = false;
        m_wasActive = m_wasEditing = false;
        // Told from the event loop: a dataset is most often destroyed with its window, whose
        // own part is gone by then, and whose slots must not run on what is left of it. The
        // call is dropped when this link goes with the window too.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT activeChanged(false);
                Q_EMIT dataChanged();
            },
            Qt::QueuedConnection);
    });
    // Registered under this link as its key, which detach() uses to remove it. An exception from
    // updateRecord() passes through to the dataset, which is how a bad value stops a post.
    ds->addRecordWriter(this, [this] { updateRecord(); });
}

void FieldLink::detach()
{
    if (!m_dataset) return;
    // Cuts every connection from the dataset to this object, including any a derived class made
    // itself; such a class must connect again after setDataset().
    disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset->removeRecordWriters(this);
}

bool FieldLink::isActive() const
{
    return m_dataset && m_dataset->isActive();
}

// The result points into the dataset and is looked up by name on each call. Fetch it again after
// the dataset may have closed or reopened instead of keeping it.
const DatasetField* FieldLink::field() const
{
    if (!isActive()) return nullptr;
    const int i = m_dataset->fieldIndex(m_fieldName);
    return i < 0 ? nullptr : &m_dataset->field(i);
}

Value FieldLink::value() const
{
    // A negative record number means there is no current record, as in an empty dataset.
    if (!field() || m_dataset->recNo() < 0) return {};
    return m_dataset->value(m_fieldName);
}

bool FieldLink::isEditing() const
{
    return m_dataset && m_dataset->isEditing();
}

void FieldLink::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    // The editing state itself has not changed; the signal is sent so that receivers such as
    // FieldBinding::applyEnabled work out the read-only state again.
    Q_EMIT editingChanged(isEditing());
}

bool FieldLink::canModify() const
{
    const DatasetField* f = field();
    return !m_readOnly && f && !f->readOnly && !f->autoIncrement;
}

bool FieldLink::edit()
{
    if (!canModify()) return false;
    // Already inserting or editing counts as success, so each keystroke after the first passes
    // here without calling the dataset's edit() again.
    if (m_dataset->isEditing()) return true;
    if (m_dataset->recNo() < 0) return false;
    m_dataset->edit();
    // Asks the dataset for its state, since edit() may return without having entered edit.
    return m_dataset->isEditing();
}

void FieldLink::setUpdateData(std::function<void()> write)
{
    m_updateData = std::move(write);
}

void FieldLink::updateRecord()
{
    // Without an open edit, a field or a write function, nothing happens and the flag stays as it
    // is. The m_writing test also makes a nested call harmless while a write is running.
    if (!m_modified || !isEditing() || !field() || !m_updateData || m_writing) return;
    m_writing = true;
    try {
        m_updateData();
    } catch (...) {
        // m_writing must be lowered on failure too, or later writes and row updates would be
        // ignored. m_modified stays set, so the next post tries the same value again.
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
    // Shows the stored form of what was typed: "12,5" in a field of scale 2 is written as 1250 at
    // scale 2 and comes back as "12,50".
    Q_EMIT dataChanged();
}

void FieldLink::reset()
{
    m_modified = false;
    Q_EMIT dataChanged();
}

// Leaves the modified flag alone; updateRecord clears it once the whole write has succeeded.
void FieldLink::setValue(const Value& value)
{
    if (!m_dataset) throw InvalidOperation(QStringLiteral("O campo %1 não está ligado a um conjunto de dados.").arg(m_fieldName));
    m_dataset->setValue(m_fieldName, value);
}

void FieldLink::onCurrentChanged()
{
    // The pending change belonged to the record just left and must not reach the new one.
    m_modified = false;
    Q_EMIT dataChanged();
}

void FieldLink::onRowChanged(int row)
{
    // A change of its own not written yet is kept; the write shows the field afterwards.
    if (m_writing || m_modified || !m_dataset || row != m_dataset->recNo()) return;
    Q_EMIT dataChanged();
}

// Serves opened, closed and stateChanged, so one transition may call it more than once; comparing
// with the remembered states keeps activeChanged and editingChanged to one signal per change.
void FieldLink::onStateChanged()
{
    const bool active = isActive();
    const bool editing = isEditing();
    if (active != m_wasActive) {
        m_wasActive = active;
        Q_EMIT activeChanged(active);
    }
    if (editing != m_wasEditing) {
        m_wasEditing = editing;
        Q_EMIT editingChanged(editing);
    }
    // Nothing is shown again on entering edit. The first keystroke is what starts the edit, and
    // refreshing the control at that moment would wipe it out.
    if (!editing) {
        // Posted, cancelled, opened or closed: the controls show the record as it is.
        m_modified = false;
        Q_EMIT dataChanged();
    }
}

// ---- FieldBinding ---------------------------------------------------------------------------

FieldBinding::FieldBinding(QWidget* widget, Dataset* dataset, const QString& fieldName, QObject* parent)
    : FieldLink(parent ? parent : widget), m_widget(widget)
{
    // The kind is fixed here and later static_casts rely on it. QDateEdit and QTimeEdit derive
    // from QDateTimeEdit and share its branch; a widget matching no class is driven through its
    // user property.
    if (qobject_cast<QLineEdit*>(widget))
        m_kind = Kind::LineEdit;
    else if (qobject_cast<QComboBox*>(widget))
        m_kind = Kind::ComboBox;
    else if (qobject_cast<QCheckBox*>(widget))
        m_kind = Kind::CheckBox;
    else if (qobject_cast<QDateTimeEdit*>(widget))
        m_kind = Kind::DateTimeEdit;
    else if (qobject_cast<QPlainTextEdit*>(widget))
        m_kind = Kind::PlainTextEdit;
    else
        m_kind = Kind::UserProperty;

    if (m_kind == Kind::DateTimeEdit) {
        // NULL shows as the minimum date with a blank text.
        auto* e = static_cast<QDateTimeEdit*>(widget);
        // The text must not be empty: widgetValue reads the minimum as NULL only when a special
        // text is set.
        if (e->specialValueText().isEmpty()) e->setSpecialValueText(QStringLiteral(" "));
    }
    // The write function and the connections come before setFieldName and setDataset, so the
    // signals those two send already reach the widget.
    setUpdateData([this] { writeFromWidget(); });
    connect(this, &FieldLink::dataChanged, this, &FieldBinding::showValue);
    connect(this, &FieldLink::activeChanged, this, &FieldBinding::applyEnabled);
    connect(this, &FieldLink::editingChanged, this, &FieldBinding::applyEnabled);
    // With the widget gone there is nothing left to write, so the pending change is forgotten.
    if (widget) connect(widget, &QObject::destroyed, this, [this] { reset(); });
    connectWidget();
    setFieldName(fieldName);
    setDataset(dataset);
    // Needed as well as the signals: with an empty name and a null dataset both setters return
    // early and send none.
    showValue();
    applyEnabled();
}

FieldBinding::~FieldBinding()
{
    if (m_widget) m_widget->removeEventFilter(this);
}

void FieldBinding::connectWidget()
{
    QWidget* w = m_widget;
    if (!w) return;
    // Runs when the user leaves a text control. After a successful write the flag is clear, so a
    // second editingFinished does nothing. Errors become invalidInput because an exception must
    // not travel through Qt's signal delivery.
    auto leave = [this] {
        if (!isModified()) return;
        try {
            updateRecord();
        } catch (const std::exception& e) {
            Q_EMIT invalidInput(messageOf(e));
        }
    };
    switch (m_kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(w);
        // textEdited fires for user input and not for setText, unlike textChanged and
        // dateTimeChanged below, which depend on m_showing to ignore the binding's own updates.
        connect(e, &QLineEdit::textEdited, this, [this] { userChanged(false); });
        connect(e, &QLineEdit::editingFinished, this, leave);
        break;
    }
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(w);
        // activated reports a choice by the user, while setCurrentIndex from setWidgetValue does
        // not raise it.
        connect(c, &QComboBox::activated, this, [this] { userChanged(true); });
        if (c->lineEdit()) {
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { userChanged(false); });
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, leave);
        }
        break;
    }
    case Kind::CheckBox: connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked, this, [this] { userChanged(true); }); break;
    case Kind::DateTimeEdit:
        connect(static_cast<QDateTimeEdit*>(w), &QDateTimeEdit::dateTimeChanged, this, [this] { userChanged(true); });
        break;
    case Kind::PlainTextEdit:
        connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, this, [this] { userChanged(false); });
        // QPlainTextEdit has no editingFinished signal, so the focus-out event takes its place in
        // eventFilter.
        w->installEventFilter(this);
        break;
    case Kind::UserProperty: {
        const QMetaProperty p = w->metaObject()->userProperty();
        if (p.isValid() && p.hasNotifySignal()) {
            // The slot is found by its text name because the notify signal is known only at run
            // time. Renaming onUserPropertyChanged without this string leaves the widget
            // unconnected, with no error.
            const int slot = metaObject()->indexOfMethod("onUserPropertyChanged()");
            if (slot >= 0) QObject::connect(w, p.notifySignal(), this, metaObject()->method(slot));
        }
        w->installEventFilter(this);
        break;
    }
    }
}

void FieldBinding::onUserPropertyChanged()
{
    userChanged(true);
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::FocusOut && isModified()) {
        try {
            updateRecord();
        } catch (const std::exception& e) {
            Q_EMIT invalidInput(messageOf(e));
        }
    }
    // The event is only observed, never consumed here, so the widget still handles its own focus
    // loss.
    return FieldLink::eventFilter(watched, event);
}

void FieldBinding::userChanged(bool writeNow)
{
    // Changes made by showValue are not the user's; without this test, merely scrolling the
    // dataset would put it into edit.
    if (m_showing || !m_widget) return;
    try {
        if (!edit()) {
            showValue(); // nothing may change: the stored value again
            return;
        }
        // Comes after edit(), since dataset signals sent while entering edit may clear the flag
        // through onCurrentChanged or onStateChanged.
        setModified();
        if (writeNow) updateRecord();
    } catch (const std::exception& e) {
        Q_EMIT invalidInput(messageOf(e));
    }
}

void FieldBinding::writeFromWidget()
{
    if (!m_widget || !field()) return;
    // widgetValue may throw ConvertError before setValue is reached, in which case the record
    // keeps its old value.
    setValue(widgetValue());
}

void FieldBinding::setEnableMode(Enable mode)
{
    m_enable = mode;
    applyEnabled();
}

// Affects the display only. Parsing still follows the field's scale, but once the user edits the
// text, the digits shown are the ones written.
void FieldBinding::setDecimals(int decimals)
{
    m_decimals = decimals;
    showValue();
}

void FieldBinding::setCheckValues(const Value& checked, const Value& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    // A separate flag, and not a null test on the values, so that NULL can itself be a chosen
    // value, for example for unchecked.
    m_customCheck = true;
    showValue();
}

// Worked out on each call because the field's kind is unknown until the dataset opens, which may
// be after the binding is made.
Value FieldBinding::checkedValue() const
{
    if (m_customCheck) return m_checked;
    const DatasetField* f = field();
    if (f && f->kind == Value::Kind::Bool) return Value(true);
    if (f && f->kind == Value::Kind::Number) return Value(1);
    return Value(QStringLiteral("SIM"));
}

Value FieldBinding::uncheckedValue() const
{
    if (m_customCheck) return m_unchecked;
    const DatasetField* f = field();
    if (f && f->kind == Value::Kind::Bool) return Value(false);
    if (f && f->kind == Value::Kind::Number) return Value(0);
    return Value(QStringLiteral("NAO"));
}

// During destruction a widget's metaObject() falls back to its base classes, so a QLineEdit whose
// own part is gone no longer inherits QLineEdit and the static_casts would be invalid. A
// user-property widget has no fixed class to test.
QWidget* FieldBinding::liveWidget() const
{
    QWidget* w = m_widget.data();
    if (!w) return nullptr;
    const QMetaObject* tipo = nullptr;
    switch (m_kind) {
    case Kind::LineEdit: tipo = &QLineEdit::staticMetaObject; break;
    case Kind::ComboBox: tipo = &QComboBox::staticMetaObject; break;
    case Kind::CheckBox: tipo = &QCheckBox::staticMetaObject; break;
    case Kind::DateTimeEdit: tipo = &QDateTimeEdit::staticMetaObject; break;
    case Kind::PlainTextEdit: tipo = &QPlainTextEdit::staticMetaObject; break;
    case Kind::UserProperty: return w;
    }
    return w->metaObject()->inherits(tipo) ? w : nullptr;
}

Value FieldBinding::widgetValue() const
{
    const DatasetField* f = field();
    if (!liveWidget() || !f) return {};
    switch (m_kind) {
    case Kind::LineEdit: return parseEditText(static_cast<QLineEdit*>(m_widget.data())->text(), *f);
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(m_widget.data());
        const int i = c->currentIndex();
        // An editable combo can keep its old index while the user types something else, so text
        // that differs from the current item counts as typed and the item's data is not used.
        const bool typed = c->isEditable() && (i < 0 || c->itemText(i) != c->currentText());
        // Item data takes precedence over the visible text, which lets a list show names and store
        // codes.
        if (!typed && i >= 0 && c->itemData(i).isValid()) return fromVariant(c->itemData(i), *f);
        return parseEditText(c->currentText(), *f);
    }
    case Kind::CheckBox: return static_cast<QCheckBox*>(m_widget.data())->isChecked() ? checkedValue() : uncheckedValue();
    case Kind::DateTimeEdit: {
        auto* e = static_cast<QDateTimeEdit*>(m_widget.data());
        // The minimum stands for NULL, matching what setWidgetValue shows for it.
        if (!e->specialValueText().isEmpty() && e->dateTime() == e->minimumDateTime()) return {};
        switch (f->kind) {
        case Value::Kind::Date: return Value(e->date());
        case Value::Kind::Time: return Value(e->time());
        case Value::Kind::DateTime: return Value(e->dateTime());
        // Fields of other kinds receive the displayed text, parsed by their own rules.
        default: return parseEditText(e->text(), *f);
        }
    }
    case Kind::PlainTextEdit: return parseEditText(static_cast<QPlainTextEdit*>(m_widget.data())->toPlainText(), *f);
    case Kind::UserProperty: {
        const QMetaProperty p = m_widget->metaObject()->userProperty();
        if (!p.isValid()) return {};
        return fromVariant(p.read(m_widget), *f);
    }
    }
    return {};
}

void FieldBinding::showValue()
{
    if (!liveWidget()) return;
    // Raised around the update so that the widget's change signals are ignored in userChanged.
    // Both attempts below catch their errors, so it is lowered again.
    m_showing = true;
    try {
        setWidgetValue(value());
    } catch (const std::exception&) {
        // A value the widget cannot show leaves it empty.
        try {
            setWidgetValue(Value());
        } catch (...) {}
    }
    m_showing = false;
    applyEnabled();
}

void FieldBinding::setWidgetValue(const Value& v)
{
    if (!liveWidget()) return;
    const DatasetField* f = field();
    // A default field serves while the dataset is closed or lacks the field; value() is NULL then,
    // so its kind has no effect on the text.
    static const DatasetField none;
    const DatasetField& fd = f ? *f : none;
    switch (m_kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(m_widget.data());
        const QString t = editText(v, fd, m_decimals);
        // setText moves the cursor and clears the undo history, so it is skipped when the text is
        // already right.
        if (e->text() != t) e->setText(t);
        break;
    }
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(m_widget.data());
        if (v.isNull()) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
            break;
        }
        int found = -1;
        for (int i = 0; i < c->count() && found < 0; ++i) {
            const QVariant data = c->itemData(i);
            if (!data.isValid()) continue;
            try {
                // Data is converted to the field's kind before comparing, so an item holding the
                // text "1" can match the number 1. Items that cannot be converted are passed over.
                if (fromVariant(data, fd) == v) found = i;
            } catch (const std::exception&) {}
        }
        const QString t = editText(v, fd, m_decimals);
        // Only when no item data matches is the value looked up by its visible text, as a whole
        // and with case. If that fails too, an editable combo shows the text and a fixed list
        // shows no selection.
        if (found < 0) found = c->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (found >= 0)
            c->setCurrentIndex(found);
        else if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(-1);
        break;
    }
    // NULL and any value other than the checked one show as unchecked.
    case Kind::CheckBox: static_cast<QCheckBox*>(m_widget.data())->setChecked(!v.isNull() && v == checkedValue()); break;
    case Kind::DateTimeEdit: {
        auto* e = static_cast<QDateTimeEdit*>(m_widget.data());
        if (v.isNull()) {
            e->setDateTime(e->minimumDateTime());
            break;
        }
        switch (v.kind()) {
        case Value::Kind::Date: e->setDate(v.toDate()); break;
        case Value::Kind::Time: e->setTime(v.toTime()); break;
        case Value::Kind::DateTime: e->setDateTime(v.toDateTime()); break;
        default: {
            // A date held as text, such as "05/12/2026 10:15:00", is parsed through a temporary
            // DateTime field. If that fails, the exception makes showValue clear the widget.
            DatasetField asTimestamp;
            asTimestamp.kind = Value::Kind::DateTime;
            e->setDateTime(parseEditText(v.toString(), asTimestamp).toDateTime());
        }
        }
        break;
    }
    case Kind::PlainTextEdit: {
        auto* e = static_cast<QPlainTextEdit*>(m_widget.data());
        const QString t = editText(v, fd, m_decimals);
        if (e->toPlainText() != t) e->setPlainText(t);
        break;
    }
    case Kind::UserProperty: {
        const QMetaProperty p = m_widget->metaObject()->userProperty();
        // The value is converted to the property's own type; NULL sets a QSpinBox to 0 if its
        // range allows it.
        if (p.isValid() && p.isWritable()) p.write(m_widget, toVariant(v, fd, p.metaType(), m_decimals));
        break;
    }
    }
}

// Text widgets become read-only, which still lets the user select and copy, and the other kinds
// are disabled instead. Under Enable::Always those stay enabled, and a change to a field that may
// not be modified is undone in userChanged when edit() refuses it.
void FieldBinding::applyEnabled()
{
    if (!liveWidget()) return;
    const DatasetField* f = field();
    const bool fieldReadOnly = isReadOnly() || (f && (f->readOnly || f->autoIncrement));
    bool enabled = true;
    switch (m_enable) {
    case Enable::Always: break;
    case Enable::WhenActive: enabled = isActive(); break;
    case Enable::WhenEditing: enabled = isEditing(); break;
    }
    switch (m_kind) {
    case Kind::LineEdit: static_cast<QLineEdit*>(m_widget.data())->setReadOnly(fieldReadOnly); break;
    case Kind::PlainTextEdit: static_cast<QPlainTextEdit*>(m_widget.data())->setReadOnly(fieldReadOnly); break;
    default:
        if (fieldReadOnly && m_enable != Enable::Always) enabled = false;
        break;
    }
    if (m_enable != Enable::Always && m_widget->isEnabled() != enabled) m_widget->setEnabled(enabled);
}

// ---- DataBinder -----------------------------------------------------------------------------

DataBinder::DataBinder(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset) {}

// The bindings are children of the binder, so QObject's destructor deletes them.
DataBinder::~DataBinder() = default;

FieldBinding* DataBinder::bind(QWidget* widget, const QString& fieldName)
{
    auto* b = new FieldBinding(widget, m_dataset, fieldName, this);
    // The constructor has already applied the default mode, so the binder's mode is set
    // afterwards. The list holds QPointers, which is why the loops below skip entries whose
    // binding was deleted elsewhere.
    b->setEnableMode(m_enable);
    m_bindings.append(b);
    return b;
}

// Names compare without regard to case, and with several bindings of one field the earliest bound
// is returned.
FieldBinding* DataBinder::binding(const QString& fieldName) const
{
    for (const auto& b : m_bindings)
        if (b && b->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

FieldBinding* DataBinder::binding(const QWidget* widget) const
{
    for (const auto& b : m_bindings)
        if (b && b->widget() == widget) return b;
    return nullptr;
}

QWidget* DataBinder::widgetFor(const QString& fieldName) const
{
    FieldBinding* b = binding(fieldName);
    return b ? b->widget() : nullptr;
}

QList<FieldBinding*> DataBinder::bindings() const
{
    QList<FieldBinding*> out;
    for (const auto& b : m_bindings)
        if (b) out.append(b);
    return out;
}

void DataBinder::setEnableMode(FieldBinding::Enable mode)
{
    // Kept for the bindings made later, which take it in bind().
    m_enable = mode;
    for (const auto& b : m_bindings)
        if (b) b->setEnableMode(mode);
}

// Goes in binding order and stops at the first exception. Bindings before it have already written
// their values, and the failing one stays modified.
void DataBinder::updateRecord()
{
    for (const auto& b : m_bindings)
        if (b) b->updateRecord();
}

void DataBinder::reset()
{
    for (const auto& b : m_bindings)
        if (b) b->reset();
}

} // namespace zorv::ui
