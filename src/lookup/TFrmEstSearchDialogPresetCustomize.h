#pragma once
// The small window where the user stores the current criteria as a preset of his own (with a
// description and an optional shortcut key) or removes one of his presets.
#include "TEstSearchPresetItem.h"

#include <QDialog>

class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TFrmEstSearchDialogPresetCustomize : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEstSearchDialogPresetCustomize(QWidget* AOwner = nullptr);

    // Lists a preset of the user (by name), enables the remove option, selects the first entry.
    void AddCustomPreset(TEstSearchPresetItem* Item);
    bool AddSelected() const;
    TEstSearchPresetItem* ItemToRemove() const;
    QString NewName() const;
    TShortCut NewShortCut() const;

    // No listed preset has the description as name (case ignored).
    virtual bool DescriptionFree() const;
    // No listed preset has the hot key as shortcut.
    virtual bool ShortcutFree() const;

    void accept() override;

    QRadioButton* rbAdd;
    QLabel* lblDescription;
    QLineEdit* edtDescription;
    QLabel* lblShortcut;
    QKeySequenceEdit* hkShortcut;
    QRadioButton* rbRemove;
    QLabel* lblCustomized;
    QListWidget* lstCustomized;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Creates the customisation window (the class reference a dialog is given).
using TFrmEstSearchDialogPresetCustomizeClass = std::function<TFrmEstSearchDialogPresetCustomize*(QWidget* AOwner)>;
TFrmEstSearchDialogPresetCustomizeClass DefaultPresetCustomizeClass();
