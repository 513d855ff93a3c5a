#pragma once
// Data-aware edits: edit widgets bound to the fields of a Dataset.
//
//   FieldLink     the link of one control to one field, without knowing the control. Custom
//                 data-aware controls (the lookup edits) build on it: it says when to show the
//                 field again, asks for the control's value before the record is posted, puts
//                 the dataset into edit when the user starts typing, and keeps the "modified"
//                 flag of the control.
//   FieldBinding  a FieldLink that drives a standard widget: QLineEdit, QComboBox, QCheckBox,
//                 QDateEdit/QDateTimeEdit/QTimeEdit, QPlainTextEdit, or any widget with a user
//                 property (QSpinBox...). It shows the current record's value, writes the typed
//                 value back (typed by the field: numbers, money, dates) and enables or disables
//                 the widget with the state of the dataset.
//   DataBinder    many bindings over one dataset: what a register window holds.
//
// When values move:
//   - the dataset opens, closes, scrolls, cancels or posts: every control shows the field again;
//   - a record changes while editing (another control wrote, code called setValue): the
//     controls show it, except a control holding a change of its own not written yet;
//   - the user changes a control: the dataset goes into edit (when browsing and the link can
//     modify) and the control is marked modified; check boxes, combo choices, date edits and
//     widgets with a user property write at once, text edits when the user leaves them
//     (Enter, focus out);
//   - Dataset::post() (and Dataset::updateRecord()) first asks every link of the dataset to
//     write what it holds, so a value typed just before F5 is saved. A value that cannot be
//     converted stops the post with a ConvertError naming the field; the dataset stays in edit.
//
// Text format of numbers and dates in text edits: decimal comma without thousands point
// ("1234,50"), "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss", "HH:mm:ss". Money and exact numbers never
// pass through double: they are parsed as text into the field's scale (NBR 5891 rounding).
#include "platform/db/Dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace zorv::ui {

// The text an edit shows for a value of a field; `decimals` -1 = the field's scale (at most 4).
QString editText(const db::Value& value, const db::DatasetField& field, int decimals = -1);

// The value a typed text means for a field. Blank text is NULL. Exact numbers take the field's
// scale; an integer field refuses decimals. Throws zorv::ConvertError with a message that
// names the field ("Valor inválido para o campo "Desconto": 12,x").
db::Value parseEditText(const QString& text, const db::DatasetField& field);

class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);
    FieldLink(db::Dataset* dataset, const QString& fieldName, QObject* parent = nullptr);
    ~FieldLink() override;

    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }

    // The dataset is open.
    bool isActive() const;
    // The field of the open dataset; null when the dataset is closed or has no such field.
    const db::DatasetField* field() const;
    // The field's value in the current record; NULL when there is none.
    db::Value value() const;
    // The dataset is inserting or editing.
    bool isEditing() const;

    // Read-only of the link itself (the control's choice).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // The control may change the field: the link is not read-only, the dataset is open, and
    // the field exists and is neither read-only nor filled by the database (identity).
    bool canModify() const;

    // The user starts changing the control: puts the dataset into edit when it is browsing.
    // False when the link cannot modify or the dataset has no record to edit. A failure of
    // the dataset's edit() (a hook refused) propagates.
    bool edit();

    // The control holds a value the record has not taken yet.
    bool isModified() const { return m_modified; }
    void setModified() { m_modified = true; }

    // How the control gives the record its value: a function that calls setValue() with it.
    // It may throw (ConvertError for a text that is no value of the field); the error reaches
    // the caller of updateRecord() or Dataset::post().
    void setUpdateData(std::function<void()> write);

    // Writes the control's value into the record when the control is modified and the dataset
    // is editing (runs the update-data function). The flag is cleared when the write
    // succeeds; an error propagates and leaves it set. Dataset::post() calls it first.
    void updateRecord();

    // Forgets the control's change and shows the field again (Esc in the control).
    void reset();

    // Sets the field in the current record (the dataset must be inserting or editing).
    void setValue(const db::Value& value);

Q_SIGNALS:
    // Show value() now (the record, the field or the dataset changed). Receivers of these
    // signals must not throw.
    void dataChanged();
    // The dataset opened (true) or closed (false), or the link moved to another dataset.
    void activeChanged(bool active);
    // The dataset entered (true) or left (false) insert/edit.
    void editingChanged(bool editing);

private:
    void attach();
    void detach();
    void onCurrentChanged();
    void onRowChanged(int row);
    void onStateChanged();

    QPointer<db::Dataset> m_dataset;
    QString m_fieldName;
    std::function<void()> m_updateData;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_wasEditing = false;
    bool m_wasActive = false;
    bool m_writing = false;
};

class FieldBinding : public FieldLink {
    Q_OBJECT
public:
    // When the widget is enabled.
    enum class Enable {
        Always, // the binding never touches the enabled state
        WhenActive, // while the dataset is open (default)
        WhenEditing, // while the dataset is inserting or editing
    };

    // The binding becomes a child of `parent` (the widget when null) and lives no longer than
    // the widget.
    FieldBinding(QWidget* widget, db::Dataset* dataset, const QString& fieldName, QObject* parent = nullptr);
    ~FieldBinding() override;

    QWidget* widget() const { return m_widget; }

    void setEnableMode(Enable mode);
    Enable enableMode() const { return m_enable; }

    // Places shown for numbers in a text edit; -1 (default) = the field's scale.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }

    // What a check box writes when checked and unchecked. Default by the field's kind: text
    // fields "SIM"/"NAO", boolean fields true/false, numbers 1/0. A check box shows checked
    // exactly when the field holds the checked value.
    void setCheckValues(const db::Value& checked, const db::Value& unchecked);

    // The value the widget holds now, converted for the field (throws ConvertError).
    db::Value widgetValue() const;
    // Shows the field's value of the current record in the widget.
    void showValue();

Q_SIGNALS:
    // A value typed could not be written when the user left the control; the control stays
    // modified, so the next post fails with the same message unless it is corrected.
    void invalidInput(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onUserPropertyChanged();

private:
    enum class Kind { LineEdit, ComboBox, CheckBox, DateTimeEdit, PlainTextEdit, UserProperty };
    // The widget while it is whole: not while it is being destroyed (its own class already
    // gone), when a dataset signal may still reach the binding.
    QWidget* liveWidget() const;
    void connectWidget();
    void userChanged(bool writeNow);
    void writeFromWidget();
    void applyEnabled();
    void applyReadOnly();
    void setWidgetValue(const db::Value& value);
    db::Value checkedValue() const;
    db::Value uncheckedValue() const;

    QPointer<QWidget> m_widget;
    Kind m_kind = Kind::UserProperty;
    Enable m_enable = Enable::WhenActive;
    int m_decimals = -1;
    db::Value m_checked;
    db::Value m_unchecked;
    bool m_customCheck = false;
    bool m_showing = false;
};

class DataBinder : public QObject {
    Q_OBJECT
public:
    explicit DataBinder(db::Dataset* dataset, QObject* parent = nullptr);
    ~DataBinder() override;

    db::Dataset* dataset() const { return m_dataset; }

    // Binds a widget to a field; the binding is owned by the binder.
    FieldBinding* bind(QWidget* widget, const QString& fieldName);
    // The first binding of a field / of a widget; null when none.
    FieldBinding* binding(const QString& fieldName) const;
    FieldBinding* binding(const QWidget* widget) const;
    // The widget bound to a field (to focus it after a failed check); null when none.
    QWidget* widgetFor(const QString& fieldName) const;
    QList<FieldBinding*> bindings() const;

    // Enable mode of the bindings made from now on and of those made before.
    void setEnableMode(FieldBinding::Enable mode);

    // Every binding writes what it holds (as before a post); the first error propagates.
    void updateRecord();
    // Every binding forgets its change and shows the field again.
    void reset();

private:
    QPointer<db::Dataset> m_dataset;
    QList<QPointer<FieldBinding>> m_bindings;
    FieldBinding::Enable m_enable = FieldBinding::Enable::WhenActive;
};

} // namespace zorv::ui
