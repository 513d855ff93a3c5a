#pragma once
// Modal windows and standard message boxes, with a hook that lets tests answer them.
//
// Every window of the program runs its dialogs through execModal() instead of QDialog::exec(),
// and shows standard boxes through messageBox(). In the program they block as usual. While a
// ModalScript lives (tests), nothing blocks: each dialog is shown, recorded, handed to the next
// scripted answer, which acts on the real dialog as a user would (keys, clicks), and closed.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QDialog;

namespace zorv::ui {

// Runs the dialog modally; returns its result code, as QDialog::exec(). A dialog larger than the
// screen's free area is shrunk to it first (down to its minimum size). On the offscreen
// platform without a ModalScript (a test that forgot one) it is rejected at once, with a warning.
int execModal(QDialog& dialog);

// The standard message box (plain text). Returns the button pressed, or NoButton when the box
// was closed without one.
QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                       QWidget* parent = nullptr);

// ---- Test side ---------------------------------------------------------------------------

// What was on screen when a dialog ran under a script.
struct ShownModal {
    QString className; // the dialog's class: "TFrmAvisoSistema", "QMessageBox"
    QString objectName;
    QString title; // window title
    QStringList texts; // texts of the visible labels and buttons, in creation order
    int result = 0; // what execModal returned
    bool answered = false; // false when no answer was left, the answer left it open, or threw
};

// An answer acts on the shown dialog. When it leaves the dialog open, the dialog is rejected.
using ModalAnswer = std::function<void(QDialog&)>;

namespace answer {
ModalAnswer accept();
ModalAnswer reject();
ModalAnswer done(int code);
// Presses and releases a key on the dialog's focus widget (the dialog itself when none).
ModalAnswer key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks the visible button whose text or object name is the given one.
ModalAnswer click(const QString& textOrObjectName);
// Clicks a standard button of a QMessageBox.
ModalAnswer button(QMessageBox::StandardButton which);
// Throws zorv::Exception(message): the window could not be shown.
ModalAnswer fail(const QString& message);
// Lets the test look at the dialog (its fields, colours...), then answers with `then`.
ModalAnswer inspect(std::function<void(QDialog&)> look, ModalAnswer then);
} // namespace answer

// Installs the hook for its lifetime. Answers are used first in, first out; a dialog that
// finds none is rejected and recorded as unanswered. Scripts do not nest.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Queues an answer for the next dialog.
    ModalScript& then(ModalAnswer answer);
    // Every dialog run so far, oldest first.
    const std::vector<ShownModal>& shown() const;
    // The last dialog run; fails (throws std::out_of_range) when none ran.
    const ShownModal& last() const;
    // Answers not used yet.
    int pending() const;
    // Forgets the record and the unused answers.
    void clear();
};

} // namespace zorv::ui
