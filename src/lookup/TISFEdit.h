#pragma once
// The program's own single-line edit and the root of the lookup-control family
// (TISFEdit -> TISFEditBtn -> TISFdbEditBtn -> TIDBEdit -> TIDBEditDialog). On top of a line
// edit it gives:
//   - an attached caption label that follows the edit's place, visibility, enabled state, font;
//   - colours by state: focus, error, modified text, disabled;
//   - a grey placeholder (EmptyText) while the edit is empty and not focused;
//   - Esc restores the text the edit had when it received the focus;
//   - a typed-input discipline by EditType (twelve kinds), an optional fixed Prefix and Suffix,
//     decimal Precision, and the value as a number (FloatValue, IntValue);
//   - a drop-down list of earlier entries (Lookup) and an ini-file memory (Persistence);
//   - clipboard events that may refuse, a validation event, a flat look, URL look, error
//     underline.
//
// Properties with effects have a getter named after the property and a Set... setter; plain
// settings are public members. Events are std::function members named as the events.
//
// Values are exact: FloatValue is fixed point (zorv::Money, 4 decimals), never a double.
#include "EstSearchDialogTypes.h"
#include "TLookupSettings.h"
#include "TRangeList.h"
#include "platform/core/Money.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

enum TLabelPosition {
    lpLeftTop,
    lpLeftCenter,
    lpLeftBottom,
    lpTopLeft,
    lpBottomLeft,
    lpLeftTopLeft,
    lpLeftCenterLeft,
    lpLeftBottomLeft,
    lpTopCenter,
    lpBottomCenter,
    lpRightTop,
    lpRightCenter,
    lpRighBottom
};
enum TEditAlign { eaLeft, eaRight, eaDefault, eaCenter };
enum TPrecisionDisplay { pdNormal, pdShortest };
enum TAdvEditType {
    etString,
    etNumeric,
    etFloat,
    etUppercase,
    etMixedCase,
    etLowerCase,
    etPassword,
    etMoney,
    etRange,
    etHex,
    etAlphaNumeric,
    etValidChars
};

class TISFEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TISFEdit(QWidget* AOwner = nullptr);
    ~TISFEdit() override;

    // The state taken at the end of setting the edit up (colours, label, persistence). Runs by
    // itself at the first showing when window code did not call it.
    void Init();

    // ---- value ----
    // The value: the window text without the Prefix and Suffix.
    QString Text() const;
    // Formats the value by EditType, shows Prefix + value + Suffix, clears Modified.
    void SetText(const QString& Value);
    bool Modified() const { return FIsModified; }
    void SetModified(bool Value);
    bool IsError() const { return FError; }
    void SetIsError(bool Value);

    // ---- label ----
    QString LabelCaption() const;
    void SetLabelCaption(const QString& Value);
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition Value);
    int LabelMargin() const { return FLabelMargin; }
    void SetLabelMargin(int Value);
    bool LabelTransparent() const { return FLabelTransparent; }
    void SetLabelTransparent(bool Value);
    bool LabelAlwaysEnabled() const { return FLabelAlwaysEnabled; }
    void SetLabelAlwaysEnabled(bool Value);
    QFont LabelFont() const { return FLabelFont; }
    void SetLabelFont(const QFont& Value);
    QLabel* EditLabel() const { return FLabel; }
    // The label takes the edit's font (the form's ParentFont).
    bool ParentFont = false;

    // ---- colours and look ----
    QColor Color() const { return FNormalColor; }
    void SetColor(const QColor& Value);
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& Value);
    QColor FocusColor; // invalid = keep the normal colour
    QColor FocusFontColor; // invalid = keep the font colour
    bool FocusLabel = false;
    bool FocusBorder = false;
    QColor FocusBorderColor;
    int FocusWidthInc = 0;
    TEditAlign FocusAlign = eaDefault;
    TEditAlign EditAlign() const { return FEditAlign; }
    void SetEditAlign(TEditAlign Value);
    QColor ErrorColor = Qt::red;
    QColor ErrorFontColor = Qt::white;
    bool ShowError = false;
    int ErrorMarkerPos = 0;
    int ErrorMarkerLen = 0;
    QColor ModifiedColor;
    bool ShowModified = false;
    QColor DisabledColor = QColor(0xC0, 0xC0, 0xC0);
    bool DisabledBorder = true;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    QColor FlatLineColor = Qt::black;
    bool FlatParentColor = true;
    bool SoftBorder = false;
    bool Transparent = false;
    bool ShowURL = false;
    QColor URLColor = Qt::blue;
    bool HintShowLargeText = false;
    bool ReturnIsTab = false;
    bool AutoFocus = false;
    bool CanUndo() const { return FCanUndo; }
    void SetCanUndo(bool Value);
    bool DefaultHandling = true;
    bool Border3D = false;
    QString Version() const { return QStringLiteral("5.0.0.0"); }
    // The font colour shown now.
    QColor FontColor() const;
    // The background shown now.
    QColor BackgroundColor() const;
    // The grey placeholder is painted now.
    bool PlaceholderShown() const;

    // ---- edit types ----
    TAdvEditType EditType() const { return FEditType; }
    void SetEditType(TAdvEditType Value);
    QString Prefix() const { return FPrefix; }
    void SetPrefix(const QString& Value);
    QString Suffix() const { return FSuffix; }
    void SetSuffix(const QString& Value);
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value);
    TPrecisionDisplay PrecisionDisplay() const { return FPrecisionDisplay; }
    void SetPrecisionDisplay(TPrecisionDisplay Value);
    bool Signed = false;
    int LengthLimit = 0;
    bool TabOnFullLength = false;
    bool AutoThousandSeparator() const { return FAutoThousandSeparator; }
    void SetAutoThousandSeparator(bool Value);
    bool ExcelStyleDecimalSeparator = false;
    bool AllowNumericNullValue = false;
    QString ValidChars;
    zorv::Money FloatValue() const;
    void SetFloatValue(zorv::Money Value);
    int IntValue() const;
    void SetIntValue(int Value);
    void SelectAll();
    void SelectBeforeDecimal();
    void SelectAfterDecimal();
    bool RangeStrToList(TRangeList& List) const;
    void ListToRangeStr(TRangeList& List);

    // ---- lookup list and persistence ----
    TLookupSettings& Lookup() { return FLookup; }
    TPersistence& Persistence() { return FPersistence; }
    TListHintWindow* LookupWindow() const { return FListWindow; }
    void UpdateLookupList();
    void SelectLookupItem();

    // ---- virtual operations ----
    virtual int GetVersionNr() const { return 0x05000000; }
    virtual bool ValidateValue(const QString& Value);
    virtual void DoValueValidate(const QString& Value, bool& IsValid);
    virtual bool IsURL() const;
    virtual void LoadPersist();
    virtual void SavePersist();

    int GetTextSize() const;
    int CharFromPos(const QPoint& Point) const;
    QPoint PosFromChar(int Index) const;

    // ---- events ----
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnLabelClick;
    TNotifyEvent OnLabelDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    // A character typed (Enter arrives as '\r'); setting Key to 0 drops it.
    std::function<void(QObject* Sender, QChar& Key)> OnKeyPress;
    // A key pressed; setting Key to 0 consumes it.
    std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(QObject* Sender, const QString& Value, bool& IsValid)> OnValueValidate;
    std::function<void(QObject* Sender, const QString& Value, bool& Allow)> OnClipboardCopy;
    std::function<void(QObject* Sender, const QString& Value, bool& Allow)> OnClipboardCut;
    std::function<void(QObject* Sender, const QString& Value, bool& Allow)> OnClipboardPaste;
    std::function<void(QObject* Sender, const QString& URL, bool& Show)> OnURLClick; // never fired
    std::function<void(QObject* Sender, QString& Value)> OnLookupSelect;
    std::function<void(QObject* Sender, int Index, QString& Value)> OnLookupIndexSelect;

    void setVisible(bool visible) override;

    // Clipboard operations with their events (also what the keys and the menu run).
    virtual void DoCopy();
    virtual void DoCut();
    virtual void DoPaste();
    // The platform's undo and redo of the text (the keys and the menu run them).
    virtual void DoUndo();
    virtual void DoRedo();

protected:
    // The change handling: OnChange, then validation with ShowError.
    virtual void DoChange();
    // Leaving the edit: fires OnExit.
    virtual void DoExit();
    // Key handling of the family; descendants run their rules and call it.
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // The right text margin (the button edit reserves room for its button).
    void SetIndents(int Left, int Right);
    // The typed-character rules; true when the character was consumed (not passed on).
    bool TypedCharacter(QKeyEvent* e);
    // Shows the text in the window without the change handling.
    void SetWindowTextBlocked(const QString& WindowText);

    bool FLoading = false;

private:
    void PlaceLabel();
    void ApplyBackground(const QColor& c);
    void ApplyFontColor(const QColor& c);
    void ApplyAlignment(TEditAlign a);
    void UpdateURLLook();
    void OnWindowTextChanged();
    bool HandleLookupKey(QKeyEvent* e);
    bool KeyDownRules(QKeyEvent* e);
    void HandleEscape(QKeyEvent* e);
    void CommonEnd();
    void SignToggle(bool& endProcessing);
    bool DecimalRules(QChar ch, bool& pass);
    void MoneyReformat();
    QString FormatValue(const QString& value) const;
    QString WindowText(const QString& value) const { return FPrefix + value + FSuffix; }
    bool SelectionCoversValue() const;
    int ValuePosition() const { return cursorPosition() - int(FPrefix.size()); }
    int DecimalPosition() const;
    bool IntegerPartFull() const;
    void InsertTyped(QKeyEvent* e, const QString& text);
    QString DefaultPersistKey() const;

    QPointer<QLabel> FLabel;
    QString FLabelCaption;
    TLabelPosition FLabelPosition = lpTopLeft;
    int FLabelMargin = 2;
    bool FLabelTransparent = false;
    bool FLabelAlwaysEnabled = true;
    QFont FLabelFont;
    QString FEmptyText;
    QColor FNormalColor;
    QColor FFontColor;
    QString FOldString;
    bool FIsModified = false;
    bool FError = false;
    bool FBlockChange = false;
    bool FIsValidating = false;
    TEditAlign FEditAlign = eaLeft;
    TEditAlign FOldEditAlign = eaLeft;
    bool FAlignChanging = false;
    int FIndentL = 0;
    int FIndentR = 0;
    bool FMouseInControl = false;
    bool FBlockCopy = false;
    bool FFlat = false;
    bool FCanUndo = true;
    bool FURLLook = false;
    bool FInitialized = false;
    int FWidthIncApplied = 0;
    TAdvEditType FEditType = etString;
    QString FPrefix;
    QString FSuffix;
    int FPrecision = 0;
    TPrecisionDisplay FPrecisionDisplay = pdNormal;
    bool FAutoThousandSeparator = true;
    TLookupSettings FLookup;
    TPersistence FPersistence;
    TListHintWindow* FListWindow = nullptr;
};

// The number formats the edits use: the decimal comma and the thousands point.
namespace zorv::lookup {
constexpr QChar DecSep = u',';
constexpr QChar ThSep = u'.';
// "Kind" of a text: 0 integer, 1 decimal, 5 hexadecimal, 2 other.
int TextKind(const QString& Text);
// The mixed-case rule (capital after separators, Mc/Mac, final roman numerals).
QString MixedCase(const QString& Text);
// Text to number: thousands points removed, decimal comma; a bad text gives 0.
zorv::Money TextToNumber(const QString& Text);
} // namespace zorv::lookup
