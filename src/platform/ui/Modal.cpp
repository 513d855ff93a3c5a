/*
 * Runs dialogs in one of three ways, chosen in execModal(): by the installed script, by rejection
 * on the offscreen platform, or by a normal blocking exec(). The functions in the answer namespace
 * build closures that ModalScript queues in the shared state behind g_script. runScripted() takes
 * one closure per dialog, applies it to the shown window and records the outcome in the same
 * state. messageBox() goes through execModal() too, so scripts answer it like other dialogs.
 */
#include "platform/ui/Modal.h"

#include "platform/core/Exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>

#include <deque>
#include <stdexcept>

namespace zorv::ui {

namespace {

struct ScriptState {
    std::deque<ModalAnswer> answers;
    std::vector<ShownModal> shown;
};

// Not null just while a ModalScript lives, which is how execModal() knows that a test is driving.
// It has no lock: scripts and dialogs belong to the GUI thread.
ScriptState* g_script = nullptr;

ShownModal snapshot(QDialog& dialog)
{
    ShownModal s;
    // A subclass without Q_OBJECT is recorded under the name of its nearest base that has it.
    s.className = QString::fromLatin1(dialog.metaObject()->className());
    s.objectName = dialog.objectName();
    s.title = dialog.windowTitle();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Visibility is judged relative to the dialog, so labels on a hidden page are left out.
        if (!w->isVisibleTo(&dialog)) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (!text.isEmpty()) s.texts << text;
    }
    return s;
}

// The frame the window manager puts around a dialog: that of a framed window already shown
// (the dialog's parent, the active window), else a usual title bar and border.
QMargins frameOf(const QDialog& dialog)
{
    if (dialog.windowFlags() & Qt::FramelessWindowHint) return {};
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    for (const QWidget* w : {parent, static_cast<const QWidget*>(QApplication::activeWindow())}) {
        if (!w || w == &dialog || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
        const QRect f = w->frameGeometry();
        const QRect g = w->geometry();
        // Equal rectangles mean the window has no measurable frame, and the next candidate is
        // tried.
        if (f != g) return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    return QMargins(4, 30, 4, 4);
}

// A dialog larger than the screen's free area (a 1024x768 point of sale) is shrunk to it, frame
// included, so its buttons stay reachable; one of fixed size keeps its size. A dialog its own
// code placed (centred for another size, then widened) is moved back inside that area.
void fitToScreen(QDialog& dialog)
{
    // Style and layout are settled first, so that sizeHint() below is reliable for a dialog not
    // yet shown.
    dialog.ensurePolished();
    if (QLayout* l = dialog.layout()) l->activate();
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QMargins frame = dialog.isWindow() ? frameOf(dialog) : QMargins();
    const QRect area = screen->availableGeometry();
    // With the default frame, a free area of 1024x768 leaves 1016x734 for the contents.
    const QSize room = area.marginsRemoved(frame).size();
    // The hint counts because the dialog may still grow to it when shown; it is capped at the
    // maximum size, which a fixed dialog cannot exceed.
    const QSize size = dialog.size().expandedTo(dialog.sizeHint().boundedTo(dialog.maximumSize()));
    if (size.width() > room.width() || size.height() > room.height())
        dialog.resize(size.boundedTo(room).expandedTo(dialog.minimumSize()));
    // Without WA_Moved, Qt chooses the position itself when the dialog is shown.
    if (dialog.isWindow() && dialog.testAttribute(Qt::WA_Moved)) {
        // pos() is the frame's corner.
        const QSize s = dialog.size().grownBy(frame);
        // In an area from 0 to 1023, a dialog 900 wide at x = 300 moves to 124. The left and top
        // limits are applied last, so a dialog too large for the area keeps its title bar's start
        // in view.
        const int x = qMax(area.left(), qMin(dialog.x(), area.right() + 1 - s.width()));
        const int y = qMax(area.top(), qMin(dialog.y(), area.bottom() + 1 - s.height()));
        if (x != dialog.x() || y != dialog.y()) dialog.move(x, y);
    }
}

// Runs one dialog under the script: show, record, answer, make sure it is closed.
int runScripted(QDialog& dialog)
{
    fitToScreen(dialog);
    dialog.show();
    // An index and not a reference, because an answer may open another dialog, whose record can
    // make the vector reallocate.
    const std::size_t index = g_script->shown.size();
    g_script->shown.push_back(snapshot(dialog));
    ModalAnswer answer;
    if (!g_script->answers.empty()) {
        answer = std::move(g_script->answers.front());
        // Removed before it runs, so a dialog opened by this answer takes the next one in the
        // queue.
        g_script->answers.pop_front();
    }
    bool answered = static_cast<bool>(answer);
    if (answer) {
        try {
            answer(dialog);
        } catch (...) {
            // A throwing answer must not leave the window open. The result is recorded, answered
            // stays false, and the exception goes on to the caller of execModal().
            if (dialog.isVisible()) dialog.done(QDialog::Rejected);
            if (g_script && index < g_script->shown.size()) g_script->shown[index].result = dialog.result();
            throw;
        }
    }
    // Still visible means that there was no answer or that it did not close the dialog.
    if (dialog.isVisible()) {
        answered = false;
        dialog.done(QDialog::Rejected);
    }
    // Checked again because the answer may have called clear() and dropped this record.
    if (g_script && index < g_script->shown.size()) {
        g_script->shown[index].result = dialog.result();
        g_script->shown[index].answered = answered;
    }
    return dialog.result();
}

} // namespace

int execModal(QDialog& dialog)
{
    // Comes before the platform check, so scripted tests can run offscreen.
    if (g_script) return runScripted(dialog);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nobody can answer a window nobody sees: a test that forgot its script must not hang.
        qWarning("zorv::ui::execModal: \"%s\" shown offscreen without a ModalScript; rejected", qPrintable(dialog.windowTitle()));
        dialog.done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    fitToScreen(dialog);
    return dialog.exec();
}

QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                       QWidget* parent)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Text holding markup characters, such as a name with "<", is shown as written.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    execModal(box);
    if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
    return QMessageBox::NoButton;
}

namespace answer {

ModalAnswer accept()
{
    return [](QDialog& d) { d.accept(); };
}

ModalAnswer reject()
{
    return [](QDialog& d) { d.reject(); };
}

// The code is captured by value, since the answer runs after this function has returned.
ModalAnswer done(int code)
{
    return [code](QDialog& d) { d.done(code); };
}

ModalAnswer key(int key, Qt::KeyboardModifiers modifiers)
{
    return [key, modifiers](QDialog& d) {
        // The press may destroy the widget, for instance by closing its window; the QPointer then
        // turns null and the release is not sent.
        QPointer<QWidget> target = d.focusWidget() ? d.focusWidget() : &d;
        QString text;
        // Return, Enter and Escape carry their control character as text; other keys are sent with
        // none.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key == Qt::Key_Escape)
            text = QStringLiteral("\x1b");
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        if (target) {
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
            QCoreApplication::sendEvent(target, &release);
        }
    };
}

// The text must match exactly, with any mnemonic "&" included. The first match is clicked; with no
// match the dialog stays open after the warning, and runScripted() rejects it as unanswered.
ModalAnswer click(const QString& textOrObjectName)
{
    return [textOrObjectName](QDialog& d) {
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
            if (b->isVisibleTo(&d) && (b->text() == textOrObjectName || b->objectName() == textOrObjectName)) {
                b->click();
                return;
            }
        }
        qWarning("zorv::ui::answer::click: no visible button \"%s\"", qPrintable(textOrObjectName));
    };
}

ModalAnswer button(QMessageBox::StandardButton which)
{
    return [which](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        QAbstractButton* b = box ? box->button(which) : nullptr;
        if (b)
            b->click();
        else
            qWarning("zorv::ui::answer::button: the dialog has no such standard button");
    };
}

ModalAnswer fail(const QString& message)
{
    return [message](QDialog&) { throw zorv::Exception(message); };
}

// An exception from look skips the answer. With an empty `then` the dialog is left as look left
// it, and is rejected if still open.
ModalAnswer inspect(std::function<void(QDialog&)> look, ModalAnswer then)
{
    return [look = std::move(look), then = std::move(then)](QDialog& d) {
        look(d);
        if (then) then(d);
    };
}

} // namespace answer

ModalScript::ModalScript()
{
    // Throws before anything is changed, so the script already installed stays intact.
    if (g_script) throw std::logic_error("zorv::ui::ModalScript: scripts do not nest");
    g_script = new ScriptState;
}

// Unused answers are dropped without notice; a test that cares checks pending() first.
ModalScript::~ModalScript()
{
    delete g_script;
    g_script = nullptr;
}

ModalScript& ModalScript::then(ModalAnswer answer)
{
    g_script->answers.push_back(std::move(answer));
    return *this;
}

// The reference points into the shared state: it ends with the script or, for its elements, when a
// further dialog is recorded or clear() is called.
const std::vector<ShownModal>& ModalScript::shown() const
{
    return g_script->shown;
}

const ShownModal& ModalScript::last() const
{
    if (g_script->shown.empty()) throw std::out_of_range("zorv::ui::ModalScript::last: no dialog ran");
    return g_script->shown.back();
}

// An answer now running has left the queue and is not counted.
int ModalScript::pending() const
{
    return static_cast<int>(g_script->answers.size());
}

// The script stays installed, so later dialogs are still recorded, starting again at index 0.
void ModalScript::clear()
{
    g_script->answers.clear();
    g_script->shown.clear();
}

} // namespace zorv::ui
