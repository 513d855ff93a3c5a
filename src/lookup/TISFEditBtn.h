#pragma once
// The labelled edit with a small push button inside its right end. Clicking the button, or
// pressing F4 in the edit, runs the virtual ClickButton, which fires OnClickBtn; the lookup
// edit binds the button to its own search instead.
#include "TISFEdit.h"

#include <QIcon>
#include <QToolButton>

enum TButtonStyle { bsButton, bsDropDown };

class TISFEditBtn;

// The inner button (a flat push button that never takes the focus).
class TISFSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TISFSpeedButton(QWidget* parent);
    bool Etched() const { return FEtched; }
    void SetEtched(bool Value)
    {
        FEtched = Value;
        update();
    }
    bool Focused() const { return FFocused; }
    void SetFocused(bool Value)
    {
        FFocused = Value;
        update();
    }
    TButtonStyle Style = bsButton;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool FEtched = false;
    bool FFocused = false;
    bool FMouseInside = false;
};

// The container of the inner button: always its fixed width, the button covering it.
class TEditButton : public QWidget {
    Q_OBJECT
public:
    explicit TEditButton(QWidget* parent);
    TISFSpeedButton* SpeedButton() const { return FButton; }
    QString ButtonCaption() const;
    void SetButtonCaption(const QString& Value);
    QIcon Glyph() const;
    void SetGlyph(const QIcon& Value);
    int NumGlyphs = 1;
    int FixedWidth() const { return FBWidth; }
    void SetFixedWidth(int Value);
    // The control that takes the focus after a click.
    QPointer<QWidget> FocusControl;
    TNotifyEvent OnClick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Clicked();
    TISFSpeedButton* FButton;
    int FBWidth = 16;
};

class TISFEditBtn : public TISFEdit {
    Q_OBJECT
public:
    explicit TISFEditBtn(QWidget* AOwner = nullptr);

    TEditButton* Button() const { return FButton; }
    QString ButtonCaption() const { return FButton->ButtonCaption(); }
    void SetButtonCaption(const QString& Value) { FButton->SetButtonCaption(Value); }
    QString ButtonHint() const { return FButtonHint; }
    void SetButtonHint(const QString& Value);
    TButtonStyle ButtonStyle() const { return FButton->SpeedButton()->Style; }
    void SetButtonStyle(TButtonStyle Value);
    int ButtonWidth() const { return FButton ? FButton->FixedWidth() : 17; }
    void SetButtonWidth(int Value);
    QIcon Glyph() const { return FButton->Glyph(); }
    void SetGlyph(const QIcon& Value) { FButton->SetGlyph(Value); }
    bool Etched() const { return FButton->SpeedButton()->Etched(); }
    void SetEtched(bool Value) { FButton->SpeedButton()->SetEtched(Value); }
    // False ignores keys, characters, paste and cut; the button still works with the mouse.
    bool EditorEnabled = true;
    bool ReadOnly() const { return isReadOnly(); }
    // The edit's read-only flag; it also disables the button.
    void SetReadOnly(bool Value);
    TNotifyEvent OnClickBtn;

    // The text rectangle: the text ends before the button.
    void SetEditRect();
    // Fires OnClickBtn (the button and F4 run it).
    virtual void ClickButton();
    void DoPaste() override;
    void DoCut() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
    void LayoutButton();
    void UpdateButtonEnabled();
    // The button's enabled state (the data-aware edit keeps it enabled while its link is
    // read-only).
    virtual bool ButtonShouldBeEnabled() const;

private:
    bool IsF4(const QKeyEvent* e) const;
    TEditButton* FButton;
    QString FButtonHint;
    int FUnitSize = 0;
};
