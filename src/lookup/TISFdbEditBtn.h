#pragma once
// The button edit bound to one field of a dataset, through the platform's field link
// (platform/ui/DataBinding.h): it shows the field by EditType, puts the dataset into edit when
// the user starts typing, refuses characters the field does not accept, writes the value back
// when the record is posted or the edit is left, and follows a read-only link.
//
// A value is written back only when the user changed the edit: tabbing through an edit that
// shows a NULL code as "0" leaves the NULL alone.
#include "TISFEditBtn.h"
#include "platform/ui/DataBinding.h"

class TISFdbEditBtn : public TISFEditBtn {
    Q_OBJECT
public:
    explicit TISFdbEditBtn(QWidget* AOwner = nullptr);
    ~TISFdbEditBtn() override;

    zorv::db::Dataset* DataSource() const { return FDataLink->dataset(); }
    void SetDataSource(zorv::db::Dataset* Value);
    QString DataField() const { return FDataLink->fieldName(); }
    void SetDataField(const QString& Value);
    // The link's read-only flag: typing beeps and changes nothing; the button stays usable.
    bool ReadOnly() const { return FDataLink->isReadOnly(); }
    void SetReadOnly(bool Value);
    // A new record shows "0" or nothing instead of the field.
    bool ClearOnInsert = false;
    zorv::ui::FieldLink* DataLink() const { return FDataLink; }

    // Puts the dataset into edit state; true when it is editing.
    virtual bool EditCanModify();

    void DoPaste() override;
    void DoCut() override;
    // Undo and redo put the dataset into edit first, so the text they bring back is written
    // into the record like a typed one; nothing on a read-only link.
    void DoUndo() override;
    void DoRedo() override;

protected:
    void DoChange() override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void DoExit() override;

private:
    void DataChange();
    void UpdateData();
    void ActiveChange(bool active);
    bool FieldAccepts(QChar ch) const;

    zorv::ui::FieldLink* FDataLink;
    zorv::db::Dataset::State FOldState = zorv::db::Dataset::State::Inactive;
    bool FIsEditing = false;
    bool FShowing = false;
};
