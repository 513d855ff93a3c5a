/*
 * Edits typed text and numbers in a line edit whose window text is prefix, value and suffix;
 * Text() gives the value alone. Keys pass from keyPressEvent through KeyDownRules to
 * TypedCharacter, which applies the rules of FEditType and ends in CommonEnd for the modified
 * state and the lookup list. Text changes arrive at OnWindowTextChanged and go on to DoChange
 * unless FBlockChange is set. Focus entry stores the text and look that Escape and focus exit
 * restore, and exit also formats numbers. The first show runs Init, which reads the normal colours
 * and loads persisted text; the destructor saves it.
 */
#include "TISFEdit.h"
#include "EstSearchDialogUtils.h"

#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

using namespace zorv::lookup;
using zorv::Money;

namespace zorv::lookup {

// Classifies a text: 0 is digits and minus, 1 a number with separators, 5 hex digits, 2 the rest,
// including an empty text. The tests run from narrow to wide, so "12" is 0 although it is also
// valid hex. More than one minus or decimal separator gives 2, but the place of the minus is not
// checked. SetEditType, SetPrecision and DoPaste decide by this number whether a text can be kept.
int TextKind(const QString& Text)
{
    if (Text.isEmpty() || Text.count(u'-') > 1 || Text.count(DecSep) > 1) return 2;
    const auto all = [&](auto pred) {
        for (QChar c : Text)
            if (!pred(c)) return false;
        return true;
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (all([&](QChar c) { return c == u'-' || digit(c); })) return 0;
    if (all([&](QChar c) { return digit(c) || c == u',' || c == u'-' || c == u'.'; })) {
        bool ok = true;
        qsizetype prev = -1;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Text[i] != ThSep) continue;
            // A thousands separator may not come first, and two of them must be more than 2
            // positions apart: "1.234.567" passes with a distance of 4, while "1.2.3" has a
            // distance of 2 and ends as kind 2.
            if ((prev < 0 && i == 0) || (prev >= 0 && i - prev <= 2)) ok = false;
            prev = i;
        }
        if (ok) return 1;
    }
    if (all([&](QChar c) { return digit(c) || c == u'-' || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); })) return 5;
    return 2;
}

// Capitalises the character after each separator and lowers the others. The first character uses
// up the capital even when it is no letter, so "3AB" becomes "3ab".
QString MixedCase(const QString& Text)
{
    static const QString separators = QStringLiteral(" \"$()*,-./:[\\]");
    QString out;
    bool upper = true;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        QChar c = Text[i];
        if (separators.contains(c)) {
            upper = true;
        } else if (upper) {
            // Accented letters too: "érica" is "Érica".
            if (c.isLower()) c = c.toUpper();
            upper = false;
        } else if (c.isUpper()) {
            c = c.toLower();
        }
        out += c;
        const qsizetype len = out.size();
        // The letter after a leading "Mc" or "Mac" is capitalised again, as is the one after a
        // later word's "Mc": "mcdonald" becomes "McDonald".
        if (out == QLatin1String("Mc") || out == QLatin1String("Mac")) upper = true;
        const qsizetype mc = out.indexOf(QLatin1String(" Mc"));
        if (mc >= 0 && mc + 3 == len && len > 2) upper = true;
        if (i >= Text.size() - 3) {
            if (out.endsWith(QLatin1String(" I")) || out.endsWith(QLatin1String(" i")) || out.endsWith(QLatin1String(" II"))
                || out.endsWith(QLatin1String(" Ii")))
                upper = true;
        }
    }
    return out;
}

// Drops the thousands separators before parsing, so "1.234,5" is read as 1234,5. An empty text, a
// lone minus and a text that does not parse all give zero, so a caller who must tell these from a
// real zero has to check the text first, as with TextKind.
Money TextToNumber(const QString& Text)
{
    QString t = Text;
    t.remove(ThSep);
    t = t.trimmed();
    if (t.isEmpty() || t == QLatin1String("-")) return Money();
    return Money::tryParse(t).value_or(Money());
}

} // namespace zorv::lookup

namespace {

// A fixed-point value with `places` decimals, thousands points when asked.
QString formatFixed(Money m, int places, bool thousands)
{
    if (places < 0) places = 0;
    QString t = m.format(std::min(places, Money::Decimals), thousands);
    // Money is asked for no more than Money::Decimals places; places beyond that are filled with
    // zeros here.
    if (places > Money::Decimals) t += QString(places - Money::Decimals, u'0');
    return t;
}

// The shortest form of a value ("%g"): no trailing zeros.
QString formatShortest(Money m)
{
    QString t = m.format(Money::Decimals, false);
    // The test for a decimal separator keeps the loop away from whole numbers, where cutting zeros
    // would turn "100" into "1". With it, "12,50" becomes "12,5" and "12,00" becomes "12".
    if (t.contains(DecSep)) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(DecSep)) t.chop(1);
    }
    return t;
}

// The number read up to the first character that does not belong to it ('.' as the point).
Money lenientNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString num;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) num += t[i++];
    bool dot = false;
    for (; i < t.size(); ++i) {
        // QChar::isDigit also accepts digits of other scripts, so the code is limited to ASCII as
        // well.
        if (t[i].isDigit() && t[i].unicode() < 128)
            num += t[i];
        else if (t[i] == u'.' && !dot) {
            dot = true;
            num += t[i];
        } else
            break;
    }
    // A point with nothing after it is dropped before parsing: "12.kg" is read as "12".
    if (num.endsWith(u'.')) num.chop(1);
    return Money::tryParse(num, true).value_or(Money());
}

// Reads an optional sign and the digits that follow, then stops: "12,90" gives 12. Without digits,
// or when the number does not fit an int, toInt fails and the result is 0.
int lenientInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString num;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) num += t[i++];
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) num += t[i];
    bool ok = false;
    const int v = num.toInt(&ok);
    return ok ? v : 0;
}

// etHex is not counted here, so FormatValue names it separately, and the Signed check in
// TypedCharacter does not apply to a minus in a hex edit.
bool isNumericType(TAdvEditType t)
{
    return t == etNumeric || t == etFloat || t == etMoney;
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

// ---- creation -------------------------------------------------------------------------------

TISFEdit::TISFEdit(QWidget* AOwner) : QLineEdit(AOwner)
{
    FLabelFont = QApplication::font();
    FNormalColor = palette().color(QPalette::Active, QPalette::Base);
    FFontColor = palette().color(QPalette::Active, QPalette::Text);
    FocusFontColor = FFontColor;
    ModifiedColor = palette().color(QPalette::Active, QPalette::Highlight);
    resize(65, sizeHint().height());
    FListWindow = new TListHintWindow(this);
    FListWindow->hide();
    connect(FListWindow->ListControl, &QListWidget::itemClicked, this, [this] { SelectLookupItem(); });
    // Typing, pasting and setText all emit textChanged, so this one connection is the way into the
    // change handling.
    connect(this, &QLineEdit::textChanged, this, &TISFEdit::OnWindowTextChanged);
}

// Saving may throw, and an exception must not leave a destructor, so it is swallowed and the edit
// is destroyed even when its text could not be written.
TISFEdit::~TISFEdit()
{
    try {
        SavePersist();
    } catch (...) {}
    // The label is a child of the edit's parent, not of the edit, so Qt would not delete it
    // together with the edit.
    if (FLabel) {
        FLabel->removeEventFilter(this);
        delete FLabel.data();
    }
}

// Runs once, from the first showEvent. The normal colours are read from the palette at this point,
// so colours set before the edit is shown become the ones that focus exit and enabling go back to.
void TISFEdit::Init()
{
    FInitialized = true;
    FNormalColor = palette().color(QPalette::Active, QPalette::Base);
    FFontColor = palette().color(QPalette::Active, QPalette::Text);
    // SetFlat writes a background itself, so it has to run before the disabled colour is applied,
    // or it would paint over it.
    if (FFlat) SetFlat(true);
    PlaceLabel();
    if (!isEnabled()) ApplyBackground(DisabledColor);
    LoadPersist();
    if (FLabel && !FLabelAlwaysEnabled) FLabel->setEnabled(isEnabled());
    if (FLabel && ParentFont) FLabel->setFont(font());
}

// ---- value ----------------------------------------------------------------------------------

QString TISFEdit::Text() const
{
    QString t = QLineEdit::text();
    if (!FPrefix.isEmpty() && t.startsWith(FPrefix)) t.remove(0, FPrefix.size());
    // The suffix is cut by its length without comparing it, while the prefix is cut only when
    // present. Window text must therefore be built with the suffix in place, or the end of the
    // value is lost.
    if (!FSuffix.isEmpty()) t.chop(std::min(t.size(), FSuffix.size()));
    return t;
}

// Brings a value into the form its type shows; the prefix and suffix are added later. With
// FPrecision 2, "1234,5" becomes "1.234,50" for etMoney and "1234,50" for etFloat. An empty value
// becomes "0" for numeric and hex types. With FPrecision at 0 or below the decimals stay as given,
// unless pdShortest trims them.
QString TISFEdit::FormatValue(const QString& value) const
{
    QString v = value;
    if (v.isEmpty() && (isNumericType(FEditType) || FEditType == etHex)) v = QStringLiteral("0");
    if (FPrecisionDisplay == pdShortest && (FEditType == etFloat || FEditType == etMoney)) {
        v = formatShortest(TextToNumber(v));
    } else if (FPrecision > 0 && !v.isEmpty()) {
        if (FEditType == etMoney)
            v = formatFixed(TextToNumber(v), FPrecision, true);
        else if (FEditType == etFloat)
            v = formatFixed(TextToNumber(v), FPrecision, false);
    }
    if (FEditType == etHex) v = v.toUpper();
    return v;
}

// The change handling runs inside setText, so OnChange is called before the modified state is
// cleared. Code that counts its write as an edit must call SetModified(true) after this, as
// SetFloatValue and DoPaste do.
void TISFEdit::SetText(const QString& Value)
{
    QLineEdit::setText(WindowText(FormatValue(Value)));
    SetModified(false);
    if (ShowURL) UpdateURLLook();
}

// Writes the whole window text without running the change handling, for re-formatting a text
// already reported. setText moves the caret to the end, so callers that work during typing put it
// back; an equal text returns early and leaves the caret alone.
void TISFEdit::SetWindowTextBlocked(const QString& WindowText)
{
    if (QLineEdit::text() == WindowText) return;
    FBlockChange = true;
    QLineEdit::setText(WindowText);
    FBlockChange = false;
}

// Keeps two flags: Qt's own, which setText clears, and FIsModified, which changes only here and so
// survives a re-formatting write. Setting is refused on a read-only edit, clearing is not, and
// nothing happens while FLoading is set.
void TISFEdit::SetModified(bool Value)
{
    if (FLoading) return;
    if (Value && isReadOnly()) return;
    if (ShowModified) ApplyFontColor(Value ? ModifiedColor : FFontColor);
    QLineEdit::setModified(Value);
    FIsModified = Value;
}

// FError is recorded even when ShowError is off; the colours are then left alone. Clearing the
// error returns to the focus colours if the edit has the focus and to the normal ones otherwise,
// with the normal colour standing in for a focus colour that is not set.
void TISFEdit::SetIsError(bool Value)
{
    if (FLoading || Value == FError) return;
    FError = Value;
    if (!ShowError) return;
    if (Value) {
        ApplyBackground(ErrorColor);
        ApplyFontColor(ErrorFontColor);
    } else if (hasFocus()) {
        ApplyBackground(FocusColor.isValid() ? FocusColor : FNormalColor);
        ApplyFontColor(FocusFontColor.isValid() ? FocusFontColor : FFontColor);
    } else {
        ApplyBackground(FNormalColor);
        ApplyFontColor(FFontColor);
    }
}

// ---- colours --------------------------------------------------------------------------------

void TISFEdit::ApplyBackground(const QColor& c)
{
    if (!c.isValid()) return;
    QPalette p = palette();
    // The Disabled group is written too, so that DisabledColor shows on a disabled edit.
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(g, QPalette::Base, c);
    setPalette(p);
}

void TISFEdit::ApplyFontColor(const QColor& c)
{
    if (!c.isValid()) return;
    QPalette p = palette();
    // The Disabled group is left out, so disabled text keeps the colour the palette gives it.
    for (auto g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, c);
    setPalette(p);
}

QColor TISFEdit::FontColor() const
{
    return palette().color(QPalette::Active, QPalette::Text);
}
QColor TISFEdit::BackgroundColor() const
{
    return palette().color(QPalette::Active, QPalette::Base);
}

void TISFEdit::SetColor(const QColor& Value)
{
    FNormalColor = Value;
    // On a disabled edit the colour is only remembered, and changeEvent applies it on enabling.
    // Before Init it is applied in either case, because Init reads FNormalColor back from the
    // palette and would otherwise lose it.
    if (isEnabled() || !FInitialized) ApplyBackground(Value);
}

void TISFEdit::SetEmptyText(const QString& Value)
{
    FEmptyText = Value;
    update();
}

// Tests the value, not the window text, so an edit that shows only its prefix or suffix still
// counts as empty.
bool TISFEdit::PlaceholderShown() const
{
    return !FEmptyText.isEmpty() && Text().isEmpty() && !hasFocus();
}

void TISFEdit::ApplyAlignment(TEditAlign a)
{
    Qt::Alignment h = Qt::AlignLeft;
    if (a == eaRight)
        h = Qt::AlignRight;
    else if (a == eaCenter)
        h = Qt::AlignHCenter;
    setAlignment(h | Qt::AlignVCenter);
}

void TISFEdit::SetEditAlign(TEditAlign Value)
{
    FEditAlign = Value;
    ApplyAlignment(Value);
    update();
}

void TISFEdit::SetCanUndo(bool Value)
{
    FCanUndo = Value;
}

void TISFEdit::SetFlat(bool Value)
{
    FFlat = Value;
    if (Value) {
        const QColor remembered = FNormalColor;
        if (FlatParentColor && parentWidget()) {
            const QColor parentColor = parentWidget()->palette().color(QPalette::Window);
            ApplyBackground(parentColor);
            // The focus colour is replaced as well, so that a flat edit keeps its parent's
            // background when it gets the focus.
            FocusColor = parentColor;
        } else {
            ApplyBackground(FNormalColor);
        }
        FNormalColor = remembered;
        setFrame(false);
        setTextMargins(FIndentL + 4, 3, FIndentR + 4, 4);
    } else {
        ApplyBackground(FNormalColor);
        setFrame(true);
        setTextMargins(FIndentL, 0, FIndentR, 0);
    }
    update();
}

// The margins must match those in SetFlat: a flat edit adds 4 pixels at each side and leaves room
// below for the line that paintEvent draws.
void TISFEdit::SetIndents(int Left, int Right)
{
    FIndentL = Left;
    FIndentR = Right;
    if (FFlat)
        setTextMargins(FIndentL + 4, 3, FIndentR + 4, 4);
    else
        setTextMargins(FIndentL, 0, FIndentR, 0);
}

bool TISFEdit::IsURL() const
{
    const QString t = Text().toLower();
    // The @ must have something before it, so a text that begins with it is not taken for an
    // address.
    return t.contains(QLatin1String("://")) || t.indexOf(u'@') > 0 || t.startsWith(QLatin1String("www."));
}

void TISFEdit::UpdateURLLook()
{
    const bool want = ShowURL && IsURL();
    // Works only when the look changes. This runs on each text change, and setFont leads to
    // changeEvent and a new placing of the label.
    if (want == FURLLook) return;
    FURLLook = want;
    QFont f = font();
    f.setUnderline(want);
    setFont(f);
    ApplyFontColor(want ? URLColor : FFontColor);
}

// ---- label ----------------------------------------------------------------------------------

QString TISFEdit::LabelCaption() const
{
    return FLabelCaption;
}

// The label is created by the first call, even with an empty caption, as a child of the edit's
// parent. It is the edit's buddy, so a shortcut letter in the caption focuses the edit, and the
// event filter brings its mouse events to eventFilter.
void TISFEdit::SetLabelCaption(const QString& Value)
{
    FLabelCaption = Value;
    if (!FLabel) {
        FLabel = new QLabel(parentWidget());
        FLabel->setObjectName(objectName().isEmpty() ? QStringLiteral("EditLabel") : objectName() + QStringLiteral("Label"));
        FLabel->setBuddy(this);
        FLabel->setFont(ParentFont ? font() : FLabelFont);
        FLabel->installEventFilter(this);
    }
    FLabel->setText(Value);
    PlaceLabel();
}

void TISFEdit::SetLabelPosition(TLabelPosition Value)
{
    FLabelPosition = Value;
    PlaceLabel();
}
void TISFEdit::SetLabelMargin(int Value)
{
    FLabelMargin = Value;
    PlaceLabel();
}
void TISFEdit::SetLabelTransparent(bool Value)
{
    FLabelTransparent = Value;
    PlaceLabel();
}
void TISFEdit::SetLabelFont(const QFont& Value)
{
    FLabelFont = Value;
    PlaceLabel();
}

void TISFEdit::SetLabelAlwaysEnabled(bool Value)
{
    FLabelAlwaysEnabled = Value;
    if (FLabel) FLabel->setEnabled(Value ? true : isEnabled());
}

void TISFEdit::PlaceLabel()
{
    if (!FLabel) return;
    // The label follows the edit to a new parent. setParent hides a widget, so the visibility has
    // to be set after this step.
    if (FLabel->parentWidget() != parentWidget()) FLabel->setParent(parentWidget());
    if (!parentWidget()) return;
    FLabel->setAutoFillBackground(!FLabelTransparent);
    FLabel->setFont(ParentFont ? font() : FLabelFont);
    // A label without a caption is not shown.
    FLabel->setVisible(isVisibleTo(parentWidget()) && !FLabelCaption.isEmpty());
    FLabel->adjustSize();
    const QRect g = geometry();
    const int L = g.left(), T = g.top(), W = g.width(), H = g.height();
    const int lh = FLabel->height();
    int lw = FLabel->width();
    // For the positions at the left, the width is measured from the text without its ampersands,
    // which mark the shortcut letter and are not painted.
    if (FLabelPosition == lpLeftTop || FLabelPosition == lpLeftCenter || FLabelPosition == lpLeftBottom)
        lw = QFontMetrics(FLabel->font()).horizontalAdvance(FLabel->text().remove(u'&'));
    const int M = FLabelMargin;
    int top = T, left = L;
    switch (FLabelPosition) {
    // The label ends FLabelMargin pixels before the edit: with the edit at 100, a text width of 40
    // and a margin of 4, it starts at 56.
    case lpLeftTop:
        top = T;
        left = L - lw - M;
        break;
    case lpLeftCenter:
        // Centres the label on the edit's height: with the edit at 10, a height of 22 and a label
        // height of 14, the top is 10 + 4 = 14.
        top = T + (H - lh) / 2;
        left = L - lw - M;
        break;
    case lpLeftBottom:
        top = T + H - lh;
        left = L - lw - M;
        break;
    case lpTopLeft:
        top = T - lh - M;
        left = L;
        break;
    case lpBottomLeft:
        top = T + H + M;
        left = L;
        break;
    // Here the margin is the distance between the two left edges and the label's width plays no
    // part: with the edit at 100 and a margin of 60, labels of different lengths all start at 40.
    case lpLeftTopLeft:
        top = T;
        left = L - M;
        break;
    case lpLeftCenterLeft:
        top = T + (H - lh) / 2;
        left = L - M;
        break;
    case lpLeftBottomLeft:
        top = T + H - lh;
        left = L - M;
        break;
    case lpTopCenter:
        top = T - lh - M;
        left = L + (W - lw) / 2;
        break;
    case lpBottomCenter:
        top = T + H + M;
        left = L + (W - lw) / 2;
        break;
    case lpRightTop:
        top = T;
        left = L + W + M;
        break;
    case lpRightCenter:
        top = T + (H - lh) / 2;
        left = L + W + M;
        break;
    case lpRighBottom:
        top = T + H - lh;
        left = L + W + M;
        break;
    }
    FLabel->move(left, top);
}

// The label is a sibling of the edit, so Qt does not hide or show it along with the edit.
void TISFEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    if (FLabel && FLabel->parentWidget()) FLabel->setVisible(visible && !FLabelCaption.isEmpty());
}

void TISFEdit::moveEvent(QMoveEvent* e)
{
    QLineEdit::moveEvent(e);
    PlaceLabel();
}

void TISFEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    PlaceLabel();
}

void TISFEdit::showEvent(QShowEvent* e)
{
    QLineEdit::showEvent(e);
    // Init waits for the first show, so that settings made after construction, such as the object
    // name used for persistence, are already in place.
    if (!FInitialized) Init();
    PlaceLabel();
}

void TISFEdit::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    if (FListWindow) FListWindow->hide();
}

// Keeps the look and the label in step with the edit. Enabling goes back to FNormalColor, which is
// why SetColor may only store a colour while the edit is disabled. A new font changes the label's
// size when ParentFont is on, so the label is placed again.
void TISFEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        if (isEnabled())
            ApplyBackground(FNormalColor);
        else
            ApplyBackground(DisabledColor);
        if (FLabel && !FLabelAlwaysEnabled) FLabel->setEnabled(isEnabled());
        break;
    case QEvent::ParentChange: PlaceLabel(); break;
    case QEvent::FontChange:
        if (FLabel && ParentFont) FLabel->setFont(font());
        PlaceLabel();
        break;
    default: break;
    }
}

// Only watches the label: the event is passed on to the base class, so the label still handles its
// own mouse events.
bool TISFEdit::eventFilter(QObject* o, QEvent* e)
{
    if (o == FLabel) {
        if (e->type() == QEvent::MouseButtonRelease && OnLabelClick) OnLabelClick(this);
        if (e->type() == QEvent::MouseButtonDblClick && OnLabelDblClick) OnLabelDblClick(this);
    }
    return QLineEdit::eventFilter(o, e);
}

// ---- focus ----------------------------------------------------------------------------------

void TISFEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (FLoading) return;
    // The text Escape goes back to is the one held when the edit got the focus.
    FOldString = Text();
    if (FocusColor.isValid()) ApplyBackground(FocusColor);
    // The present text colour is remembered for focus exit, except when it may be the error or the
    // modified colour, which would then stay as the normal one. For a text in URL look the
    // palette's window text colour is taken instead of the link colour.
    if (!(FError && ShowError) && !ShowModified) {
        FFontColor = FontColor();
        if (FURLLook) FFontColor = palette().color(QPalette::Active, QPalette::WindowText);
        if (!(ShowURL && IsURL()) && FocusFontColor.isValid()) ApplyFontColor(FocusFontColor);
    }
    // A focus that came by mouse selects nothing, so the click can place the caret.
    if (e->reason() != Qt::MouseFocusReason && !(QApplication::mouseButtons() & Qt::LeftButton)) SelectAll();
    if (FocusLabel && FLabel) {
        QFont f = FLabel->font();
        f.setBold(true);
        FLabel->setFont(f);
    }
    if (FocusWidthInc > 0) {
        // The width added is stored, so focus exit takes off the same amount even if FocusWidthInc
        // was changed in between.
        FWidthIncApplied = FocusWidthInc;
        resize(width() + FocusWidthInc, height());
    }
    FOldEditAlign = FEditAlign;
    if (FocusAlign != eaDefault && FocusAlign != FEditAlign) {
        // The flag tells focusOutEvent that a focus loss during this change is no real exit, so
        // the width and the alignment are not reset.
        FAlignChanging = true;
        ApplyAlignment(FocusAlign);
        FAlignChanging = false;
    }
    update();
    if (OnEnter) OnEnter(this);
}

void TISFEdit::focusOutEvent(QFocusEvent* e)
{
    if (FLoading) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    if (FListWindow && FListWindow->isVisible()) FListWindow->hide();
    // An edit in error keeps its background, and a disabled one keeps the disabled colour.
    if (!FError && BackgroundColor() != FNormalColor && isEnabled()) ApplyBackground(FNormalColor);
    if (!(FError && ShowError) && !ShowModified && !FURLLook) {
        ApplyFontColor(FFontColor);
        if (FocusLabel && FLabel) {
            QFont f = FLabel->font();
            f.setBold(false);
            FLabel->setFont(f);
        }
    }
    // Final formatting of numbers.
    const bool wasModified = FIsModified;
    const QString value = Text();
    // The value is rewritten in its final form, so "1234,5" gets its missing decimals: "1234,50"
    // for etFloat with FPrecision 2. SetFloatValue marks the edit as modified, so the earlier
    // state is put back; merely leaving the edit must not count as a change. An empty text stays
    // empty when AllowNumericNullValue is on.
    if ((FEditType == etFloat || FEditType == etMoney) && FPrecision > 0 && !(value.isEmpty() && AllowNumericNullValue)) {
        SetFloatValue(FloatValue());
        SetModified(wasModified);
    } else if (value.isEmpty() && !AllowNumericNullValue) {
        if (FEditType == etNumeric) {
            SetText(QStringLiteral("0"));
            SetModified(wasModified);
        } else if (FEditType == etFloat || FEditType == etMoney) {
            SetFloatValue(Money());
            SetModified(wasModified);
        }
    }
    // The validation sees the formatted text. Its result is not used here; the error state is set
    // from DoChange.
    ValidateValue(Text());
    QLineEdit::focusOutEvent(e);
    DoExit();
    if (!FAlignChanging) {
        if (FWidthIncApplied > 0) {
            resize(width() - FWidthIncApplied, height());
            FWidthIncApplied = 0;
        }
        // Puts back the alignment that focusInEvent stored, which undoes FocusAlign.
        ApplyAlignment(FOldEditAlign);
        if (FLookup.Enabled && FLookup.History) {
            const QString v = Text().trimmed();
            // The text left in the edit joins the list once, compared without regard to case. It
            // gets no entry in ValueList; SelectLookupItem then uses the displayed text as the
            // value.
            if (!v.isEmpty() && !FLookup.DisplayList.contains(v, Qt::CaseInsensitive)) FLookup.DisplayList.append(v);
        }
    }
    update();
}

// A validation handler that changes the text comes back here through DoChange; the inner call
// returns true at once, which ends the recursion. The flag is also reset when the handler throws,
// or later texts would all pass unchecked.
bool TISFEdit::ValidateValue(const QString& Value)
{
    if (FIsValidating) return true;
    FIsValidating = true;
    bool valid = true;
    try {
        DoValueValidate(Value, valid);
    } catch (...) {
        FIsValidating = false;
        throw;
    }
    FIsValidating = false;
    return valid;
}

// Without a handler IsValid keeps the true it came with, so the value passes.
void TISFEdit::DoValueValidate(const QString& Value, bool& IsValid)
{
    if (OnValueValidate) OnValueValidate(this, Value, IsValid);
}

// ---- change ---------------------------------------------------------------------------------

void TISFEdit::OnWindowTextChanged()
{
    // Every change of the text reaches the change handling once, except the edit's own
    // re-formatting writes.
    if (FBlockChange) return;
    if (Transparent) update();
    if (ShowURL) UpdateURLLook();
    DoChange();
}

void TISFEdit::DoExit()
{
    if (OnExit) OnExit(this);
}

void TISFEdit::DoChange()
{
    if (OnChange) OnChange(this);
    // OnChange has run by now and may have changed the text, so the value is read again for the
    // validation.
    if (!FLoading && ShowError) SetIsError(!ValidateValue(Text()));
}

// ---- selection ------------------------------------------------------------------------------

void TISFEdit::SelectAll()
{
    // Selects the value and leaves out prefix and suffix: for the window text "R$ 12,50" with the
    // prefix "R$ " the selection starts at 3 and is 5 long.
    const QString window = QLineEdit::text();
    int start = 0;
    int length = int(window.size());
    if (!FPrefix.isEmpty()) {
        start = int(FPrefix.size());
        length = int(window.size()) - start;
    }
    if (!FSuffix.isEmpty()) length = int(Text().size());
    // For a URL the scheme stays outside the selection, so typing replaces only what follows it.
    if (ShowURL) {
        const QString v = Text();
        qsizetype at = v.indexOf(QLatin1String("://"));
        if (at >= 0) {
            start += int(at + 3);
            length -= int(at + 3);
        } else if ((at = v.indexOf(QLatin1String("mailto:"))) >= 0) {
            start += int(at + 7);
            length -= int(at + 7);
        }
    }
    setSelection(start, std::max(0, length));
}

// Gives the caret limit of the integer part, for use with a less-than test. In "12,5" it is 3, so
// the carets 0 to 2 lie before the comma. Without a decimal separator it is one past the window
// text, and each caret position counts as integer part.
int TISFEdit::DecimalPosition() const
{
    const QString v = Text();
    const qsizetype at = v.indexOf(DecSep);
    if (at >= 0) return int(at + 1 + FPrefix.size());
    return int(FPrefix.size() + v.size() + FSuffix.size() + 1);
}

void TISFEdit::SelectBeforeDecimal()
{
    const qsizetype at = Text().indexOf(DecSep);
    setCursorPosition(int(FPrefix.size() + (at >= 0 ? at : 0)));
}

// Puts the caret behind the decimal separator, or at the start of the value when there is none.
// DecimalRules uses it when the separator is typed a second time.
void TISFEdit::SelectAfterDecimal()
{
    const qsizetype at = Text().indexOf(DecSep);
    setCursorPosition(int(FPrefix.size() + (at >= 0 ? at + 1 : 0)));
}

// True when the selection contains the whole value; it may also reach into the prefix or suffix.
// TypedCharacter's rules then treat the next character as the start of a new value.
bool TISFEdit::SelectionCoversValue() const
{
    const QString v = Text();
    if (!hasSelectedText()) return false;
    const int s = selectionStart();
    const int e = s + int(selectedText().size());
    return s <= FPrefix.size() && e >= FPrefix.size() + v.size();
}

// The measure is one more than the number of integer digits, so "greater than the limit" means the
// limit is reached: with LengthLimit 3, "123,45" measures 4 and is full. Thousands separators are
// not counted, nor is the minus of a signed number, so "-12" measures 3 and has room for a digit.
// A limit of 0 or less means no limit.
bool TISFEdit::IntegerPartFull() const
{
    if (LengthLimit <= 0) return false;
    QString v = Text();
    v.remove(ThSep);
    const qsizetype at = v.indexOf(DecSep);
    int measure = int(at >= 0 ? at + 1 : v.size() + 1);
    if (Signed && isNumericType(FEditType) && v.contains(u'-')) --measure;
    return measure > LengthLimit;
}

// ---- numbers --------------------------------------------------------------------------------

Money TISFEdit::FloatValue() const
{
    QString v = Text();
    switch (FEditType) {
    // A free text is read with '.' as the decimal point and up to the first foreign character,
    // unlike the numeric types, which use the decimal comma.
    case etString: return lenientNumber(v);
    case etNumeric:
    case etFloat:
        if (v.isEmpty() || v == QLatin1String("-")) return Money();
        return TextToNumber(v);
    case etMoney:
        v.remove(ThSep);
        // While a number is being typed it can end in the separator: "12," is read as 12.
        if (v.endsWith(DecSep)) v.chop(1);
        if (v.isEmpty() || v == QLatin1String("-")) return Money();
        return TextToNumber(v);
    case etHex: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok, 16);
        // Money holds a scaled integer, so the whole hex number is multiplied by the scale. A text
        // that is no hex number gives zero.
        return ok ? Money::fromScaled(n * Money::Scale) : Money();
    }
    default: return Money();
    }
}

// Writes the number in the form of the edit type and marks the edit as modified. The marking comes
// last because SetText clears the state. A negative FPrecision means the shortest form. For
// etMoney the separators are set by MoneyReformat, which follows FAutoThousandSeparator. Types
// without a number form keep their text but are still marked.
void TISFEdit::SetFloatValue(Money Value)
{
    switch (FEditType) {
    case etString:
    case etFloat: SetText(FPrecision < 0 ? formatShortest(Value) : formatFixed(Value, FPrecision, false)); break;
    case etNumeric: SetText(FPrecision < 0 ? formatShortest(Value) : formatFixed(Value, FPrecision, true)); break;
    case etMoney:
        SetText(FPrecision < 0 ? formatShortest(Value) : formatFixed(Value, FPrecision, false));
        MoneyReformat();
        break;
    // A hex edit shows whole numbers only, so the decimals are cut off first.
    case etHex: SetText(QString::number(Value.truncated(0).scaled() / Money::Scale, 16).toUpper()); break;
    default: break;
    }
    SetModified(true);
}

int TISFEdit::IntValue() const
{
    QString v = Text();
    switch (FEditType) {
    case etNumeric:
    case etFloat: return lenientInteger(v);
    // The separators go first, because the reading stops at the first character that is no digit:
    // "1.234,50" becomes "1234,50" and gives 1234.
    case etMoney: v.remove(ThSep); return lenientInteger(v);
    case etHex: {
        bool ok = false;
        const int n = v.isEmpty() ? 0 : v.toInt(&ok, 16);
        return ok ? n : 0;
    }
    default: return 0;
    }
}

// Follows the same order as SetFloatValue: the text, the regrouping for etMoney, then the modified
// state that SetText has cleared.
void TISFEdit::SetIntValue(int Value)
{
    switch (FEditType) {
    case etNumeric:
    case etFloat: SetText(QString::number(Value)); break;
    case etMoney:
        SetText(QString::number(Value));
        MoneyReformat();
        break;
    case etHex: SetText(QString::number(Value, 16).toUpper()); break;
    default: break;
    }
    SetModified(true);
}

// Regroups the integer part of the text in the edit and leaves the decimals as typed, so a
// half-typed number is not completed: "1234567,8" becomes "1.234.567,8" when
// FAutoThousandSeparator is on. The write is blocked, so OnChange does not run a second time for
// the same key.
void TISFEdit::MoneyReformat()
{
    const QString value = Text();
    if (value.isEmpty()) return;
    const int oldLen = int(value.size());
    const int oldCaret = cursorPosition();
    QString work = value;
    QString sign;
    // The sign is kept apart from the number, because the whole part of "-0,5" is 0 and would lose
    // the minus.
    if (work.startsWith(u'-')) {
        sign = QStringLiteral("-");
        work.remove(0, 1);
    }
    const qsizetype dec = work.indexOf(DecSep);
    const QString decimals = dec >= 0 ? work.mid(dec, 255) : QString();
    const Money whole = (FloatValue() < Money() ? -FloatValue() : FloatValue()).truncated(0);
    QString integer = whole.format(2, FAutoThousandSeparator);
    // format was asked for two decimals only to have a fixed place to cut; the decimals that stay
    // are the typed ones.
    integer = integer.left(integer.indexOf(DecSep));
    const QString fresh = sign + integer + decimals;
    SetWindowTextBlocked(WindowText(fresh));
    // The caret moves by the change in length, so it keeps its distance from the end: "1234" with
    // the caret at 4 becomes "1.234" with the caret at 5. The limits hold it inside the window
    // text.
    setCursorPosition(std::clamp(oldCaret + int(fresh.size()) - oldLen, 0, int(QLineEdit::text().size())));
}

// Changes the type and replaces a text the new type cannot hold with zero. FEditType is set first,
// because SetIntValue and SetFloatValue write in the form of the current type. A change to
// etPassword also turns off FCanUndo, so Escape no longer brings back the old text.
void TISFEdit::SetEditType(TAdvEditType Value)
{
    if (Value == FEditType) return;
    FEditType = Value;
    if (Value == etPassword) {
        setEchoMode(QLineEdit::Password);
        FCanUndo = false;
    } else {
        setEchoMode(QLineEdit::Normal);
    }
    const int kind = TextKind(Text());
    // Kind 1 does not fit etNumeric, so "1,5" becomes "0". An empty text is kind 2 and becomes
    // zero for the numeric and hex types as well.
    if (Value == etNumeric && kind != 0)
        SetIntValue(0);
    else if ((Value == etFloat || Value == etMoney) && (kind == 2 || kind == 5))
        SetFloatValue(Money());
    else if (Value == etHex && (kind == 1 || kind == 2))
        SetIntValue(0);
}

// Has an effect only for etString, etFloat and etMoney. The new precision is stored before the
// value is rewritten, since SetFloatValue formats by it: with 2, the text "1,5" of an etFloat edit
// becomes "1,50". A text that is no number becomes zero. The rewrite leaves the edit marked as
// modified.
void TISFEdit::SetPrecision(int Value)
{
    if (FEditType != etString && FEditType != etFloat && FEditType != etMoney) return;
    if (Value == FPrecision) return;
    FPrecision = Value;
    const int kind = TextKind(Text());
    if (kind == 2 || kind == 5)
        SetFloatValue(Money());
    else
        SetFloatValue(FloatValue());
}

void TISFEdit::SetPrecisionDisplay(TPrecisionDisplay Value)
{
    if (Value == FPrecisionDisplay) return;
    FPrecisionDisplay = Value;
    SetFloatValue(FloatValue());
}

void TISFEdit::SetAutoThousandSeparator(bool Value)
{
    FAutoThousandSeparator = Value;
    if (FEditType == etFloat || FEditType == etMoney) MoneyReformat();
}

void TISFEdit::SetPrefix(const QString& Value)
{
    // The value is read while the old prefix is still set; after the change Text() would no longer
    // recognise it and would return it as part of the value. The blocked write keeps OnChange
    // quiet, because the value is the same. SetSuffix follows the same order.
    const QString v = Text();
    FPrefix = Value;
    SetWindowTextBlocked(WindowText(v));
}

void TISFEdit::SetSuffix(const QString& Value)
{
    const QString v = Text();
    FSuffix = Value;
    SetWindowTextBlocked(WindowText(v));
}

bool TISFEdit::RangeStrToList(TRangeList& List) const
{
    return List.StrToList(Text());
}

void TISFEdit::ListToRangeStr(TRangeList& List)
{
    QLineEdit::setText(List.ToRangeText());
}

// ---- keys -----------------------------------------------------------------------------------

bool TISFEdit::event(QEvent* e)
{
    // The hint with the full text appears only when the text is wider than the edit; otherwise the
    // usual tooltip handling applies.
    if (e->type() == QEvent::ToolTip && HintShowLargeText && GetTextSize() > width()) {
        QToolTip::showText(mapToGlobal(QPoint(0, 0)), Text(), this);
        return true;
    }
    return QLineEdit::event(e);
}

// Goes back to the text held at focus entry. SetText runs the change handling, so OnChange sees
// the old value return.
void TISFEdit::HandleEscape(QKeyEvent* e)
{
    if (FCanUndo) {
        SetText(FOldString);
        ApplyFontColor(FocusFontColor);
        SelectAll();
        SetModified(false);
    }
    // The key goes on to the parent (a dialog's Cancel button still closes it).
    e->ignore();
}

// Steers the lookup list while the focus stays in the edit. Keys not named here return false and
// go on to the normal handling, so typing continues to narrow the list.
bool TISFEdit::HandleLookupKey(QKeyEvent* e)
{
    QListWidget* list = FListWindow->ListControl;
    const int n = list->count();
    if (n == 0) return false;
    int row = list->currentRow();
    // A page is the number of visible rows, and at least 1 so that the page keys still move. With
    // 20 rows, a page of 4 and row 2 current, page down goes to row 6 and page up to row 0.
    const int page = std::max(1, FLookup.DisplayCount);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SelectLookupItem();
        e->accept();
        return true;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = n - 1; break;
    case Qt::Key_PageDown: row = std::min(n - 1, row + page); break;
    case Qt::Key_PageUp: row = row > page ? row - page : 0; break;
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down: row = std::min(n - 1, row + 1); break;
    default: return false;
    }
    list->setCurrentRow(row);
    e->accept();
    return true;
}

// The key-down rules of navigation and deletion keys; true when the key was handled here.
bool TISFEdit::KeyDownRules(QKeyEvent* e)
{
    const int key = e->key();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // The value lies between prefixEnd and valueEnd in window positions; the rules below keep the
    // caret and deletions inside these bounds.
    const int prefixEnd = int(FPrefix.size());
    const int valueEnd = prefixEnd + int(Text().size());
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selEnd = hasSelectedText() ? selectionStart() + int(selectedText().size()) : cursorPosition();
    const auto consume = [e] {
        e->accept();
        return true;
    };

    // At the end of the value the right arrow is swallowed, or the caret would walk into the
    // suffix. The left arrow is stopped in the same way at the prefix.
    if (key == Qt::Key_Right && !FSuffix.isEmpty() && selEnd >= valueEnd && !shift) return consume();
    if (key == Qt::Key_Right && !FSuffix.isEmpty() && shift && cursorPosition() >= valueEnd) return consume();
    if (key == Qt::Key_Left && !FPrefix.isEmpty() && cursorPosition() <= prefixEnd) return consume();
    if (key == Qt::Key_End && !FSuffix.isEmpty()) {
        if (shift)
            setSelection(selStart, valueEnd - selStart);
        else
            setCursorPosition(valueEnd);
        return consume();
    }
    if (key == Qt::Key_Home && !FPrefix.isEmpty()) {
        // With Shift the caret goes to the end of the value and is drawn back to its start, so the
        // whole value is selected wherever the caret was.
        if (shift) {
            setCursorPosition(valueEnd);
            cursorBackward(true, valueEnd - prefixEnd);
        } else {
            setCursorPosition(prefixEnd);
        }
        return consume();
    }
    if (key == Qt::Key_Delete) {
        if (!FSuffix.isEmpty() && !hasSelectedText() && cursorPosition() >= valueEnd) return consume();
        if (cursorPosition() < prefixEnd && !hasSelectedText()) return consume();
        // The deletion is first tried on a copy. Deleting the decimal separator joins the decimals
        // to the integer part, which can break the limit: with LengthLimit 4, "123,45" would
        // become "12345", so the key is swallowed.
        if (selStart >= prefixEnd) {
            QString after = QLineEdit::text();
            if (hasSelectedText())
                after.remove(selStart, selEnd - selStart);
            else
                after.remove(selStart, 1);
            if (!FPrefix.isEmpty() && after.startsWith(FPrefix)) after.remove(0, FPrefix.size());
            if (!FSuffix.isEmpty()) after.chop(std::min(after.size(), FSuffix.size()));
            if (LengthLimit > 0) {
                QString v = after;
                v.remove(ThSep);
                const qsizetype at = v.indexOf(DecSep);
                const int measure = int(at >= 0 ? at + 1 : v.size() + 1);
                if (measure - 1 > LengthLimit) return consume();
            }
        }
        QLineEdit::keyPressEvent(e);
        SetModified(true);
        // The integer digits may have changed, so the separators are set anew.
        if (FEditType == etMoney) MoneyReformat();
        if (cursorPosition() < prefixEnd) setCursorPosition(prefixEnd);
        return true;
    }
    // Only marks the edit; returning false leaves the deletion itself to TypedCharacter.
    if (key == Qt::Key_Backspace && !FPrefix.isEmpty() && cursorPosition() > prefixEnd + 1) SetModified(true);
    return false;
}

// Takes the key in a fixed order: the open lookup list, the OnKeyDown handler, clipboard and undo
// keys, Escape, Enter, the navigation rules, then typed characters. Each step that uses the key
// returns, so an earlier one hides it from the later ones. An open list therefore gets Enter
// before ReturnIsTab does.
void TISFEdit::keyPressEvent(QKeyEvent* e)
{
    if (FListWindow && FListWindow->isVisible() && HandleLookupKey(e)) return;
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(this, key, e->modifiers());
        // A handler swallows the key by setting it to 0. Another replacement has no effect,
        // because the key is read from the event again below.
        if (key == 0) {
            e->accept();
            return;
        }
    }
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // The clipboard keys are taken from QLineEdit, whose own paste would ignore the prefix, the
    // suffix and the rules of the edit type.
    if (e->matches(QKeySequence::Paste)) {
        DoPaste();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        DoCopy();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        DoCut();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        e->matches(QKeySequence::Undo) ? DoUndo() : DoRedo();
        e->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        HandleEscape(e);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods & Qt::ControlModifier) {
            e->accept();
            return;
        }
        if (ReturnIsTab) {
            if (isVisible()) focusNextChild();
            e->accept();
            return;
        }
        QChar k = u'\r';
        if (OnKeyPress) OnKeyPress(this, k);
        // No line break enters the edit; the key goes on to the parent (default buttons).
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Tab && (mods & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (KeyDownRules(e)) return;
    const QString text = e->text();
    // Backspace is listed by key because its text is not printable. Control combinations without
    // printable text fall through to QLineEdit.
    if (key == Qt::Key_Backspace || (!text.isEmpty() && text[0].isPrint())) {
        TypedCharacter(e);
        return;
    }
    QLineEdit::keyPressEvent(e);
    // QLineEdit knows nothing of the prefix, so a caret that landed in it is moved to the start of
    // the value.
    if (cursorPosition() < FPrefix.size()) setCursorPosition(int(FPrefix.size()));
}

// Lets OnKeyPress see the character, which it can cancel by clearing it, and then inserts it
// through QLineEdit, so that selection, maximum length and read-only state are respected.
void TISFEdit::InsertTyped(QKeyEvent* e, const QString& text)
{
    QChar k = text.isEmpty() ? QChar() : text[0];
    if (OnKeyPress) {
        OnKeyPress(this, k);
        if (k.isNull()) return;
    }
    const QString t = text.size() == 1 ? QString(k) : text;
    // QLineEdit inserts the text of the event, so a changed character, such as the capital from
    // etUppercase, needs an event of its own.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), t, e->isAutoRepeat(), ushort(e->count()));
    QLineEdit::keyPressEvent(&copy);
}

// Adds or removes the leading minus and moves the caret by one, so it stays at the same digit:
// "125" with the caret at 2 becomes "-125" with the caret at 3. endProcessing tells the caller to
// skip the rest of the key handling.
void TISFEdit::SignToggle(bool& endProcessing)
{
    endProcessing = false;
    const QString v = Text();
    const int prefixEnd = int(FPrefix.size());
    // With the value empty or fully selected, the minus starts a new number instead of changing
    // the sign of the old one.
    if (FEditType == etNumeric && (SelectionCoversValue() || v.isEmpty())) {
        QLineEdit::setText(WindowText(QStringLiteral("-")));
        setCursorPosition(prefixEnd + 1);
        endProcessing = true;
        return;
    }
    const int caret = cursorPosition();
    if (v.contains(u'-')) {
        QLineEdit::setText(WindowText(v.mid(1)));
        setCursorPosition(caret > prefixEnd ? caret - 1 : prefixEnd);
        if (FEditType != etNumeric) SetModified(true);
    } else {
        QLineEdit::setText(WindowText(u'-' + v));
        setCursorPosition(caret + 1);
        // setText has just cleared Qt's flag, and CommonEnd relies on that flag to see the edit.
        QLineEdit::setModified(true);
        SetModified(true);
    }
    if (FEditType == etFloat || FEditType == etMoney) endProcessing = true;
}

// The decimal rules of etFloat and etMoney; true when processing ends here.
bool TISFEdit::DecimalRules(QChar ch, bool& pass)
{
    pass = false;
    const QString v = Text();
    const int prefixEnd = int(FPrefix.size());
    const bool money = FEditType == etMoney;
    const QString sel = selectedText();
    if (!money && (ch == u',' || ch == u'.') && ch != DecSep && ch != ThSep) return true;
    // A second decimal separator is not inserted. With decimals in use the caret jumps behind the
    // existing one, so typing a comma in "12,50" leads to the 5. When a money value is fully
    // selected, the comma starts a new value at zero. With FPrecision 0 the key is dropped.
    if (ch == DecSep && (money || !sel.contains(DecSep))) {
        if (v.contains(DecSep) || FPrecision == 0) {
            if (FPrecision > 0) {
                if (money && SelectionCoversValue()) SetText(QStringLiteral("0,0"));
                SelectAfterDecimal();
            }
            return true;
        }
    }
    if (!money && ch == u',' && v.contains(u',') && !sel.contains(u',') && ch != ThSep) return true;
    // A separator typed into a number that already has thousands separators must fit the groups:
    // exactly 3 characters after the nearest one before the caret and at least 3 before the next
    // one. In "1.234567" it is accepted at caret 5, but not at 4 (distance 2) or 6 (distance 4).
    if ((ch == DecSep || ch == ThSep) && v.contains(ThSep)) {
        const int c = ValuePosition();
        int nearestBefore = -1;
        bool tooClose = false;
        for (qsizetype p = 0; p < v.size(); ++p) {
            if (v[p] != ThSep) continue;
            if (p < c) {
                const int dist = c - int(p) - 1;
                if (dist < 3) tooClose = true;
                nearestBefore = dist;
            } else if (p - c < 3) {
                tooClose = true;
            }
        }
        if (tooClose || nearestBefore > 3) return true;
    }
    if (FPrecision > 0 && !hasSelectedText()) {
        const qsizetype dec = v.indexOf(DecSep);
        const int c = ValuePosition();
        // When the decimals are full, a digit typed among them overwrites: in "12,50" with
        // FPrecision 2 and the caret at 3, the 5 is selected and a 7 gives "12,70". At the end of
        // the value the digit is refused.
        if (dec >= 0 && c > dec && c >= v.size() - FPrecision && v.size() - dec - 1 >= FPrecision) {
            if (isDigit(ch) && c < v.size()) {
                setSelection(prefixEnd + c, 1);
            } else if ((isDigit(ch) && c >= v.size()) || ch == DecSep) {
                return true;
            }
        }
    }
    // A comma typed into an empty edit gets its zero in front and leaves the caret behind the
    // comma.
    if (ch == DecSep && v.isEmpty() && ValuePosition() <= 0) {
        QLineEdit::setText(WindowText(QStringLiteral("0") + DecSep));
        setCursorPosition(prefixEnd + 2);
        SetModified(true);
        return true;
    }
    if (ch == u'-' && !hasSelectedText()) {
        bool end = false;
        // While the sign changes FPrecision is 0, which switches off the fixed decimals of
        // FormatValue for change handlers that run on the way. It has to be put back afterwards.
        const int keep = FPrecision;
        FPrecision = 0;
        SignToggle(end);
        FPrecision = keep;
        return true;
    }
    pass = true;
    return false;
}

// Applies the rules of the edit type to one character. The event is accepted at the start, so a
// refused character does not travel on to the parent. Branches that return early have finished the
// key; the others reach CommonEnd.
bool TISFEdit::TypedCharacter(QKeyEvent* e)
{
    e->accept();
    const int key = e->key();
    const QString text = e->text();
    QChar ch = key == Qt::Key_Backspace ? QChar(u'\b') : text[0];
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // The separator key of the number pad counts as the decimal separator whichever character the
    // keyboard layout sends.
    if (ExcelStyleDecimalSeparator && (e->modifiers() & Qt::KeypadModifier) && (ch == u'.' || ch == u',')) ch = DecSep;
    const int prefixEnd = int(FPrefix.size());
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const bool numeric = isNumericType(FEditType);

    if (ch == u'\b' && !FPrefix.isEmpty() && !hasSelectedText() && caret <= prefixEnd) return true;
    // With the integer part full, only Backspace, the decimal separator and a permitted minus
    // still work before the separator. A selection lifts the limit, since the character replaces
    // it, and the decimals are not limited here.
    if (LengthLimit > 0 && IntegerPartFull() && !hasSelectedText() && caret < DecimalPosition()) {
        const bool minusOk = ch == u'-' && Signed && numeric;
        if (!(ch == u'\b' || ch == DecSep || minusOk)) return true;
    }
    if (ch == u'\b') {
        QLineEdit::keyPressEvent(e);
        // QLineEdit sets its flag only when something was deleted, so a Backspace without effect
        // does not mark the edit.
        if (isModified()) SetModified(true);
        return true;
    }
    if (ch == u'-' && numeric && !Signed) return true;

    const QString one(ch);
    switch (FEditType) {
    case etString:
    case etPassword:
        InsertTyped(e, one);
        SetModified(true);
        break;
    case etAlphaNumeric:
        if (isDigit(ch) || isAsciiLetter(ch)) {
            InsertTyped(e, one);
            SetModified(true);
        }
        break;
    case etValidChars:
        if (ValidChars.contains(ch)) {
            InsertTyped(e, one);
            SetModified(true);
        }
        break;
    case etHex:
        if (ch == u'-' || isHexDigit(ch)) {
            InsertTyped(e, one);
            SetModified(true);
        }
        break;
    // The insertion sets Qt's modified flag, which CommonEnd turns into the edit's own state.
    case etUppercase: InsertTyped(e, one.toUpper()); break;
    case etLowerCase: InsertTyped(e, one.toLower()); break;
    case etMixedCase: {
        InsertTyped(e, one);
        const int at = cursorPosition();
        // The whole value is put in mixed case again, since a character in the middle can change
        // the letters after it. The write moves the caret to the end, so its place is taken before
        // and restored after. OnChange has already run for the insertion and is not called again.
        SetWindowTextBlocked(WindowText(MixedCase(Text())));
        setCursorPosition(at);
        break;
    }
    case etNumeric:
        if (isDigit(ch) || ctrl) {
            InsertTyped(e, one);
        } else if (ch == u'-') {
            bool end = false;
            SignToggle(end);
            if (end) return true;
        }
        break;
    case etRange:
        if (isDigit(ch) || ch == u',' || ch == u'-' || ch == u';') {
            const bool separator = !isDigit(ch);
            const QString window = QLineEdit::text();
            const auto isSep = [](QChar c) { return c == u',' || c == u'-' || c == u';'; };
            // A range separator may not come first or stand beside another one: after "1-" a comma
            // is refused, after "1-5" it is accepted.
            if (separator
                && (caret <= prefixEnd || (caret > 0 && isSep(window[caret - 1]))
                    || (caret < window.size() && isSep(window[caret]))))
                return true;
            InsertTyped(e, one);
            SetModified(true);
        }
        break;
    case etFloat:
    case etMoney: {
        // In a money edit the thousands separator cannot be typed; MoneyReformat sets it.
        const bool accepted = isDigit(ch) || ch == u'-' || ch == DecSep || (FEditType == etFloat && (ch == u',' || ch == u'.'));
        if (!accepted) break;
        // Over a selection the minus replaces the selected text; without one DecimalRules changes
        // the sign.
        if (ch == u'-' && hasSelectedText()) {
            InsertTyped(e, one);
            break;
        }
        bool pass = false;
        if (DecimalRules(ch, pass)) return true;
        if (pass) {
            InsertTyped(e, one);
            if (FEditType == etMoney) {
                const QString v = Text();
                // A lone minus is left as it is, because regrouping would turn it into "-0". The
                // separator itself does not change the integer digits, so it needs no regrouping.
                if (!v.isEmpty() && v != QLatin1String("-") && ch != DecSep) {
                    // The state is taken over before MoneyReformat, whose setText clears Qt's
                    // flag; CommonEnd would then no longer see the edit.
                    if (isModified()) SetModified(true);
                    MoneyReformat();
                }
            }
        }
        break;
    }
    }
    CommonEnd();
    return true;
}

// Common last step of a typed character: moves to the next control when the integer part is full
// and the caret stands at the limit, takes over Qt's modified flag, and filters the lookup list by
// the new text.
void TISFEdit::CommonEnd()
{
    if (TabOnFullLength && LengthLimit > 0 && IntegerPartFull() && !hasSelectedText() && cursorPosition() == LengthLimit)
        focusNextChild();
    if (isModified()) SetModified(true);
    UpdateLookupList();
}

// ---- clipboard ------------------------------------------------------------------------------

void TISFEdit::DoUndo()
{
    if (!isReadOnly()) undo();
}

void TISFEdit::DoRedo()
{
    if (!isReadOnly()) redo();
}

void TISFEdit::DoCopy()
{
    // The handler may refuse the copy. It is not asked while DoCut runs, where the cut handler
    // decides instead.
    if (OnClipboardCopy && !FBlockCopy) {
        bool allow = true;
        OnClipboardCopy(this, selectedText(), allow);
        if (!allow) return;
    }
    QLineEdit::copy();
}

void TISFEdit::DoCut()
{
    if (isReadOnly()) return;
    // Set before the cut handler is called, so a DoCopy from inside it does not ask the copy
    // handler as well.
    FBlockCopy = true;
    bool allow = true;
    if (OnClipboardCut) OnClipboardCut(this, selectedText(), allow);
    if (allow) QLineEdit::cut();
    FBlockCopy = false;
}

// Builds the value as it would be after the paste, checks it as a whole against the handler, the
// length and the edit type, and writes it only if it fits; nothing is pasted in part. SetText
// clears the modified state, so accepted text is marked again afterwards.
void TISFEdit::DoPaste()
{
    if (isReadOnly()) return;
    const QString clip = QApplication::clipboard()->text();
    if (!clip.isEmpty()) {
        const QString window = QLineEdit::text();
        const int prefixEnd = int(FPrefix.size());
        const bool hadSelection = hasSelectedText();
        int selStart = hadSelection ? selectionStart() : cursorPosition();
        int selLen = hadSelection ? int(selectedText().size()) : 0;
        // The part of the selection inside the value.
        const int valueStart = std::max(selStart - prefixEnd, 0);
        const QString value = Text();
        // Only the part of the selection inside the value is replaced. With the prefix "R$ " and
        // the value "125", a selection from 1 with length 3 covers two prefix characters and the
        // 1, so the result is the pasted text followed by "25".
        const int valueSelLen =
            std::clamp(selLen - std::max(prefixEnd - selStart, 0), 0, std::max(0, int(value.size()) - valueStart));
        const QString newValue = value.left(valueStart) + clip + value.mid(valueStart + valueSelLen);
        bool allow = true;
        if (OnClipboardPaste) OnClipboardPaste(this, newValue, allow);
        if (!allow) return;
        // 32767 is QLineEdit's default length and is treated as no limit. The sum is the length of
        // the new value.
        if (maxLength() > 0 && maxLength() < 32767 && clip.size() + value.size() - valueSelLen > maxLength()) return;
        switch (FEditType) {
        case etString:
        case etPassword: SetText(newValue); break;
        case etNumeric:
            // Only digits and minus are accepted here, so a number with thousands separators is
            // refused as a whole.
            if (TextKind(newValue) == 0 && (Signed || !newValue.contains(u'-'))) {
                SetText(newValue);
                SetModified(true);
            }
            break;
        case etFloat:
        case etMoney: {
            const int kind = TextKind(newValue);
            // A pasted decimal separator is refused when FPrecision is 0. An accepted text is read
            // and written back as a number, which gives it the decimals and separators of the
            // type.
            if ((kind == 0 || kind == 1) && !(FPrecision == 0 && clip.contains(DecSep)) && (Signed || !newValue.contains(u'-'))) {
                SetText(newValue);
                SetFloatValue(FloatValue());
                SetModified(true);
            }
            break;
        }
        case etUppercase: SetText(newValue.toUpper()); break;
        case etLowerCase: SetText(newValue.toLower()); break;
        case etMixedCase: SetText(MixedCase(newValue)); break;
        case etAlphaNumeric: {
            bool ok = true;
            for (QChar c : newValue) ok = ok && (isDigit(c) || isAsciiLetter(c));
            if (ok) {
                SetText(newValue);
                SetModified(true);
            }
            break;
        }
        case etValidChars: {
            bool ok = true;
            for (QChar c : newValue) ok = ok && ValidChars.contains(c);
            if (ok) {
                SetText(newValue);
                SetModified(true);
            }
            break;
        }
        case etRange:
        case etHex: break;
        }
        // The formatting may have moved the pasted digits, so for longer money values the whole
        // value is selected instead of the pasted part.
        if (FEditType == etMoney && Text().size() > 3) {
            SelectAll();
        } else {
            const int at = prefixEnd + valueStart;
            if (hadSelection)
                setSelection(at, int(clip.size()));
            else
                setCursorPosition(std::min(at + int(clip.size()), int(QLineEdit::text().size())));
        }
        // The types that take over the pasted text without a check are marked here; the checked
        // types did it in their own branches, only on success.
        if (FEditType == etString || FEditType == etUppercase || FEditType == etMixedCase || FEditType == etLowerCase
            || FEditType == etPassword)
            SetModified(true);
        Q_UNUSED(window);
    }
    UpdateLookupList();
    if (TabOnFullLength && LengthLimit > 0 && Text().size() == LengthLimit) focusNextChild();
}

// Leads the standard menu to the edit's own clipboard and undo methods, so the menu follows the
// same rules as the keys. The actions are found by object name, and an action with another name
// keeps its Qt behaviour. The menu belongs to the caller, so it is deleted after exec returns.
void TISFEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("edit-paste")) {
            // Qt's own connection is cut first, or the paste would run twice, once without the
            // rules.
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TISFEdit::DoPaste);
        } else if (name == QLatin1String("edit-copy")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TISFEdit::DoCopy);
        } else if (name == QLatin1String("edit-cut")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TISFEdit::DoCut);
        } else if (name == QLatin1String("edit-undo")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TISFEdit::DoUndo);
        } else if (name == QLatin1String("edit-redo")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TISFEdit::DoRedo);
        }
    }
    menu->exec(e->globalPos());
    delete menu;
}

// ---- mouse ----------------------------------------------------------------------------------

void TISFEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const int prefixEnd = int(FPrefix.size());
    const int valueEnd = prefixEnd + int(Text().size());
    // After a click the caret must lie in the value. A click in the prefix selects the whole
    // value, one in the suffix goes to the value's end, and a selection reaching into the suffix
    // is shortened.
    if (!hasSelectedText() && cursorPosition() < prefixEnd) {
        setSelection(prefixEnd, valueEnd - prefixEnd);
    } else if (!hasSelectedText() && cursorPosition() > valueEnd) {
        setCursorPosition(valueEnd);
    } else if (hasSelectedText() && selectionStart() + selectedText().size() > valueEnd) {
        const int s = selectionStart();
        setSelection(s, std::max(0, valueEnd - s));
    }
}

void TISFEdit::enterEvent(QEnterEvent* e)
{
    QLineEdit::enterEvent(e);
    // The mouse reason matters: focusInEvent then leaves the text unselected when the pointer
    // merely passes over the edit.
    if (AutoFocus) setFocus(Qt::MouseFocusReason);
    if (isEnabled()) FMouseInControl = true;
    if (FocusBorder) update();
    if (OnMouseEnter) OnMouseEnter(this);
}

void TISFEdit::leaveEvent(QEvent* e)
{
    QLineEdit::leaveEvent(e);
    FMouseInControl = false;
    if (FocusBorder) update();
    if (OnMouseLeave) OnMouseLeave(this);
}

// ---- painting -------------------------------------------------------------------------------

void TISFEdit::paintEvent(QPaintEvent* e)
{
    // QLineEdit paints first; the line, the placeholder, the error marker and the border are drawn
    // on top of it.
    QLineEdit::paintEvent(e);
    QPainter p(this);
    const QRect r = rect();
    if (FFlat && !FocusBorder) {
        p.setPen(isEnabled() ? FlatLineColor : QColor(128, 128, 128));
        if (SoftBorder)
            p.drawRect(r.adjusted(0, 0, -1, -1));
        else
            p.drawLine(2, r.bottom(), r.right() - FIndentR, r.bottom());
    }
    if (PlaceholderShown()) {
        p.setPen(QColor(128, 128, 128));
        p.setFont(QApplication::font());
        const QRect text = r.adjusted(4 + FIndentL, 0, -FIndentR, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, FEmptyText);
    }
    if (!hasFocus() && ErrorMarkerLen > 0) {
        const QFontMetrics fm(font());
        const QString window = QLineEdit::text();
        // The marker position counts from the start of the value, so the prefix length is added.
        // The end is limited to the window text, and an empty stretch draws nothing.
        const int from = int(FPrefix.size()) + ErrorMarkerPos;
        const int to = std::min(int(window.size()), from + ErrorMarkerLen);
        if (from < to) {
            const int x0 = 4 + fm.horizontalAdvance(window.left(from));
            const int x1 = 4 + fm.horizontalAdvance(window.left(to));
            const int y = r.center().y() + fm.ascent() / 2 + 2;
            QPainterPath zig;
            zig.moveTo(x0, y);
            bool up = true;
            // The zigzag goes 3 pixels right at each step, alternating between y - 2 and y.
            for (int x = x0 + 3; x <= x1; x += 3, up = !up) zig.lineTo(x, up ? y - 2 : y);
            p.setPen(QPen(QColor(255, 0, 0), 2));
            p.drawPath(zig);
        }
    }
    const bool border = !isEnabled() || FFlat || Border3D || FocusBorderColor.isValid() || (FocusBorder && FMouseInControl);
    if (border) {
        // One border at most is drawn: that of a disabled edit first, then the focus colour, then
        // the raised one. Without a focus colour the last also serves as the hover border, which
        // is why enterEvent and leaveEvent repaint when FocusBorder is on.
        if (!isEnabled() && DisabledBorder) {
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else if (FocusBorderColor.isValid() && hasFocus()) {
            p.setPen(FocusBorderColor);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else if (isEnabled() && (Border3D || (FocusBorder && (FMouseInControl || hasFocus())))) {
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::Button));
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }
}

int TISFEdit::GetTextSize() const
{
    return QFontMetrics(font()).horizontalAdvance(QLineEdit::text());
}

int TISFEdit::CharFromPos(const QPoint& Point) const
{
    // cursorPositionAt is not a const method of QLineEdit, although it does not change the text,
    // hence the cast.
    return const_cast<TISFEdit*>(this)->cursorPositionAt(Point);
}

QPoint TISFEdit::PosFromChar(int Index) const
{
    const QFontMetrics fm(font());
    const QString window = QLineEdit::text();
    const int left = textMargins().left() + 2;
    // An index at or past the end has no character of its own, so it gets a place one letter width
    // behind the text.
    if (Index >= window.size()) {
        const int x = left + fm.horizontalAdvance(window) + fm.horizontalAdvance(u'w');
        return QPoint(x, 0);
    }
    return QPoint(left + fm.horizontalAdvance(window.left(Index)), 0);
}

// ---- lookup list ----------------------------------------------------------------------------

void TISFEdit::UpdateLookupList()
{
    if (!FLookup.Enabled || !FListWindow) return;
    QString search = Text();
    int before = 0;
    // In a list of several values only the part after the last separator is searched. before keeps
    // where that part starts, so the window can be placed under it.
    if (FLookup.Multi) {
        const qsizetype at = search.lastIndexOf(FLookup.Separator);
        if (at >= 0) {
            before = int(at + 1);
            search = search.mid(at + 1);
        }
    }
    // With fewer characters than NumChars the list is hidden, so an earlier result does not stay
    // open while the text is being shortened.
    if (search.size() < FLookup.NumChars) {
        FListWindow->hide();
        return;
    }
    QListWidget* list = FListWindow->ListControl;
    list->clear();
    const Qt::CaseSensitivity cs = FLookup.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < FLookup.DisplayList.size(); ++i) {
        if (!FLookup.DisplayList[i].startsWith(search, cs)) continue;
        auto* item = new QListWidgetItem(FLookup.DisplayList[i]);
        // The sorting below changes the order of the rows, so each one carries its index in
        // DisplayList; SelectLookupItem needs it to find the matching value.
        item->setData(Qt::UserRole, i);
        list->addItem(item);
    }
    list->sortItems();
    if (FLookup.Color.isValid()) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, FLookup.Color);
        list->setPalette(p);
    }
    const int matches = list->count();
    if (matches == 0) {
        FListWindow->hide();
        return;
    }
    list->setCurrentRow(0);
    const int rowHeight = 12;
    // The height follows the visible rows: 10 matches with DisplayCount 4 show 4 rows, 4 * 12 + 4
    // = 52 pixels, and the rest is reached by scrolling.
    const int shown = std::min(matches, FLookup.DisplayCount);
    int width = 50;
    const QFontMetrics fm(list->font());
    for (int i = 0; i < matches; ++i) width = std::max(width, fm.horizontalAdvance(list->item(i)->text()));
    if (matches > FLookup.DisplayCount) width += list->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < matches; ++i) list->item(i)->setSizeHint(QSize(width, rowHeight));
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const int x = origin.x() + 8 + QFontMetrics(font()).horizontalAdvance(QLineEdit::text().left(int(FPrefix.size()) + before));
    const int y = origin.y() + height() - 6;
    // A window already open keeps its width, so it changes only in height while the user types.
    if (!FListWindow->isVisible())
        FListWindow->resize(width + 10, shown * rowHeight + 4);
    else
        FListWindow->resize(FListWindow->width(), shown * rowHeight + 4);
    FListWindow->move(x, y);
    FListWindow->show();
}

// Takes the current row, by click or Enter. The edit gets the focus back first, since the click
// went to the list. Hiding the window does not empty the list, so the row can still be read
// afterwards.
void TISFEdit::SelectLookupItem()
{
    activateWindow();
    setFocus();
    FListWindow->hide();
    const QListWidgetItem* item = FListWindow->ListControl->currentItem();
    if (!item) return;
    const int i = item->data(Qt::UserRole).toInt();
    // ValueList may be shorter than DisplayList, for example after history entries; the displayed
    // text is then the value.
    QString value = (i >= 0 && i < FLookup.ValueList.size()) ? FLookup.ValueList[i] : item->text();
    if (OnLookupSelect) OnLookupSelect(this, value);
    if (OnLookupIndexSelect) OnLookupIndexSelect(this, i, value);
    if (!FLookup.Multi) {
        SetText(value);
        SelectAll();
    } else {
        const QString current = Text();
        const qsizetype at = current.lastIndexOf(FLookup.Separator);
        // Only the part after the last separator is replaced, and a new separator is added for the
        // next value: with ';' and "ana;ma", choosing "maria" gives "ana;maria;". The caret is
        // then set before the suffix.
        SetText((at >= 0 ? current.left(at + 1) : QString()) + value + FLookup.Separator);
        setCursorPosition(int(QLineEdit::text().size() - FSuffix.size()));
    }
}

// ---- persistence ----------------------------------------------------------------------------

QString TISFEdit::DefaultPersistKey() const
{
    return zorv::DataRoot::path(ExecutableBaseName() + QStringLiteral(".INI"));
}

// Reads the history and the saved text, filling in the default file and section when none is set.
// The section is the object name, so edits that share a file need different names to keep their
// entries apart.
void TISFEdit::LoadPersist()
{
    if (!FPersistence.Enable) return;
    if (FPersistence.Key.isEmpty()) FPersistence.Key = DefaultPersistKey();
    if (FPersistence.Section.isEmpty()) FPersistence.Section = objectName();
    const zorv::IniFile ini(FPersistence.Key);
    const QString& s = FPersistence.Section;
    if (FLookup.Enabled && FLookup.History) {
        const int count = ini.readInteger(s, QStringLiteral("LOOKUPCOUNT"), 0);
        for (int n = 1; n <= count; ++n) {
            const QString value = ini.readString(s, QStringLiteral("LOOKUPVAL%1").arg(n));
            const QString display = ini.readString(s, QStringLiteral("LOOKUPDISPL%1").arg(n));
            // Entries already listed (set up by the window) are not listed twice, so the
            // history does not grow with every start; their stored value joins them.
            const qsizetype listed = display.isEmpty() ? -1 : FLookup.DisplayList.indexOf(display);
            if (listed >= 0) {
                // A stored value belongs at the same index as its display text, so ValueList is
                // filled with empty strings up to there: with one value and the entry at index 3,
                // two are added and the value lands at 3.
                if (!value.isEmpty() && FLookup.ValueList.size() <= listed) {
                    while (FLookup.ValueList.size() < listed) FLookup.ValueList.append(QString());
                    FLookup.ValueList.append(value);
                }
                continue;
            }
            if (!value.isEmpty()) FLookup.ValueList.append(value);
            if (!display.isEmpty()) FLookup.DisplayList.append(display);
        }
    }
    // The default "@" marks a missing entry, so a text saved as empty is restored as empty, while
    // an edit never saved keeps what it has.
    const QString text = ini.readString(s, objectName(), QStringLiteral("@"));
    if (text != QLatin1String("@")) QLineEdit::setText(text);
}

void TISFEdit::SavePersist()
{
    if (!FPersistence.Enable) return;
    if (FPersistence.Key.isEmpty()) FPersistence.Key = DefaultPersistKey();
    if (FPersistence.Section.isEmpty()) FPersistence.Section = objectName();
    zorv::IniFile ini(FPersistence.Key);
    const QString& s = FPersistence.Section;
    // The whole window text is saved, with prefix and suffix, and LoadPersist puts it back the
    // same way without adding them.
    ini.writeString(s, objectName(), QLineEdit::text());
    if (FLookup.Enabled && FLookup.History) {
        // The entries are numbered from 1 up to this count, which LoadPersist uses as its loop
        // limit.
        ini.writeInteger(s, QStringLiteral("LOOKUPCOUNT"), int(FLookup.DisplayList.size()));
        for (int n = 1; n <= FLookup.DisplayList.size(); ++n) {
            ini.writeString(s, QStringLiteral("LOOKUPDISPL%1").arg(n), FLookup.DisplayList[n - 1]);
            // Values are written only as far as ValueList reaches; for the others LoadPersist uses
            // the display text alone.
            if (FLookup.ValueList.size() >= n) ini.writeString(s, QStringLiteral("LOOKUPVAL%1").arg(n), FLookup.ValueList[n - 1]);
        }
    }
}
