/*
 * Puts a clickable button inside the right end of a line edit and sends a mouse click and F4 to
 * the same virtual ClickButton. A click travels from the inner tool button through
 * TEditButton::Clicked to the OnClick lambda set in the edit's constructor, after which the focus
 * goes back to the edit. LayoutButton places the button and then has SetEditRect reserve the text
 * margin, so a change of size or button width must pass through it. The button's enabled state
 * follows the edit's own enabled and read-only flags.
 */
#include "TISFEditBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

// ---- TISFSpeedButton ------------------------------------------------------------------------

TISFSpeedButton::TISFSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// The extra edge lines go over the finished button, so the inherited painting has to run first;
// bsButton keeps the plain look.
void TISFSpeedButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    if (Style != bsDropDown) return;
    QPainter p(this);
    const int w = width(), h = height();
    p.setPen(palette().color(QPalette::Button));
    p.drawLine(w - 2, 0, 0, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(Qt::white);
    p.drawLine(w - 3, 1, 1, 1);
    p.drawLine(1, 1, 1, h - 2);
}

void TISFSpeedButton::enterEvent(QEnterEvent* e)
{
    FMouseInside = true;
    QToolButton::enterEvent(e);
}

void TISFSpeedButton::leaveEvent(QEvent* e)
{
    FMouseInside = false;
    QToolButton::leaveEvent(e);
}

// ---- TEditButton ----------------------------------------------------------------------------

TEditButton::TEditButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Button"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    FButton = new TISFSpeedButton(this);
    FButton->setObjectName(QStringLiteral("SpeedButton"));
    FButton->setText(QStringLiteral("..."));
    connect(FButton, &QToolButton::clicked, this, &TEditButton::Clicked);
    resize(FBWidth, 17);
}

QString TEditButton::ButtonCaption() const
{
    return FButton->text();
}
void TEditButton::SetButtonCaption(const QString& Value)
{
    FButton->setText(Value);
}
QIcon TEditButton::Glyph() const
{
    return FButton->icon();
}

void TEditButton::SetGlyph(const QIcon& Value)
{
    FButton->setIcon(Value);
    FButton->setToolButtonStyle(Value.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

void TEditButton::SetFixedWidth(int Value)
{
    // Stored before the resize, because resizeEvent forces the widget back to FBWidth and would
    // undo a width it does not know yet.
    FBWidth = Value;
    resize(Value, height());
}

void TEditButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Whatever width a caller asks for is put back to FBWidth; the corrected resize brings its own
    // event, and that one lays out the inner button.
    if (width() != FBWidth) {
        resize(FBWidth, height());
        return;
    }
    FButton->setGeometry(0, 0, FBWidth, height());
}

void TEditButton::Clicked()
{
    if (OnClick) OnClick(this);
    QWidget* target = FocusControl;
    // The focus moves only to an enabled, visible control whose policy includes tab focus, and not
    // when it has the focus already.
    if (target && target->focusPolicy() & Qt::TabFocus && target->isEnabled() && target->isVisible() && !target->hasFocus())
        target->setFocus(Qt::MouseFocusReason);
}

// ---- TISFEditBtn ----------------------------------------------------------------------------

TISFEditBtn::TISFEditBtn(QWidget* AOwner) : TISFEdit(AOwner)
{
    // Created before the calls below, since LayoutButton and SetEditRect dereference FButton.
    FButton = new TEditButton(this);
    FButton->FocusControl = this;
    // Bound through the virtual slot: a descendant's ClickButton is the one that runs.
    FButton->OnClick = [this](QObject*) { ClickButton(); };
    FButton->show();
    SetText(QString());
    SetIndents(0, 18);
    LayoutButton();
}

void TISFEditBtn::ClickButton()
{
    if (OnClickBtn) OnClickBtn(this);
}

void TISFEditBtn::SetButtonHint(const QString& Value)
{
    if (Value == FButtonHint) return;
    FButtonHint = Value;
    FButton->setToolTip(Value);
    FButton->SpeedButton()->setToolTip(Value);
}

void TISFEditBtn::SetButtonStyle(TButtonStyle Value)
{
    FButton->SpeedButton()->Style = Value;
    FButton->SpeedButton()->update();
}

void TISFEditBtn::SetButtonWidth(int Value)
{
    FButton->SetFixedWidth(Value);
    SetIndents(0, Value + 1);
    LayoutButton();
}

void TISFEditBtn::SetReadOnly(bool Value)
{
    setReadOnly(Value);
    UpdateButtonEnabled();
}

bool TISFEditBtn::ButtonShouldBeEnabled() const
{
    return isEnabled() && !isReadOnly();
}

void TISFEditBtn::UpdateButtonEnabled()
{
    FButton->setEnabled(ButtonShouldBeEnabled());
}

void TISFEditBtn::LayoutButton()
{
    const int bw = FButton->FixedWidth();
    const int frameWidth = hasFrame() ? 2 : 0;
    // With a frame, an edit of 100 by 24 and a button 16 wide, the button gets x = 100 - 16 - 2 =
    // 82, y = 2 and height 20. The height stays at least 1 in a very low edit.
    FButton->setGeometry(width() - bw - frameWidth, frameWidth, bw, std::max(1, height() - 2 * frameWidth));
    SetEditRect();
    update();
}

void TISFEditBtn::SetEditRect()
{
    const QMargins m = textMargins();
    // Only the right margin changes: a button 16 wide with FUnitSize 0 reserves 18 pixels.
    setTextMargins(m.left(), m.top(), FButton->FixedWidth() + FUnitSize + 2, m.bottom());
}

void TISFEditBtn::resizeEvent(QResizeEvent* e)
{
    TISFEdit::resizeEvent(e);
    LayoutButton();
}

void TISFEditBtn::changeEvent(QEvent* e)
{
    TISFEdit::changeEvent(e);
    // Catches setEnabled and setReadOnly called directly on the widget, which do not pass through
    // SetReadOnly here.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ReadOnlyChange) UpdateButtonEnabled();
    if (e->type() == QEvent::FontChange) SetEditRect();
}

void TISFEditBtn::focusInEvent(QFocusEvent* e)
{
    TISFEdit::focusInEvent(e);
    SetEditRect();
}

bool TISFEditBtn::IsF4(const QKeyEvent* e) const
{
    // Ctrl+F4 and Alt+F4 are left to the window; Shift+F4 still counts as F4.
    return e->key() == Qt::Key_F4 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool TISFEditBtn::event(QEvent* e)
{
    // The edit's own keys come before the window's shortcuts of the same key.
    if (e->type() == QEvent::ShortcutOverride && EditorEnabled && IsF4(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return TISFEdit::event(e);
}

void TISFEditBtn::keyPressEvent(QKeyEvent* e)
{
    if (!EditorEnabled) {
        e->accept();
        return;
    }
    if (IsF4(e)) {
        int key = e->key();
        if (OnKeyDown) OnKeyDown(this, key, e->modifiers());
        // A handler that sets key to 0 cancels the click.
        if (key != 0) ClickButton();
        e->accept();
        return;
    }
    const bool ctrlEnter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
    // Handling the key may destroy the edit; the QPointer then turns null and nothing is posted to
    // a dead object.
    const QPointer<TISFEditBtn> self(this);
    TISFEdit::keyPressEvent(e);
    // Ctrl+Enter then reaches the edit as an Up arrow as well (unless its handling closed it).
    if (ctrlEnter && self) QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
}

void TISFEditBtn::DoPaste()
{
    if (!EditorEnabled || isReadOnly()) return;
    TISFEdit::DoPaste();
}

void TISFEditBtn::DoCut()
{
    if (!EditorEnabled || isReadOnly()) return;
    TISFEdit::DoCut();
}
