#include "platform/ui/WindowKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace zorv::ui {

namespace {

class DialogFunctionKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() < Qt::Key_F1 || key->key() > Qt::Key_F35) return false;
        auto* control = static_cast<QWidget*>(object);
        QWidget* window = control->window();
        // The dialog's own keys (and a key on its way up to it) are its already; lists and
        // menus keep theirs.
        if (window == control || window->windowType() == Qt::Popup) return false;
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isEnabled()) return false;
        QKeyEvent offered(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                          key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        offered.setAccepted(true);
        QPointer<QWidget> alive = control;
        // Straight to the dialog's handler: the key already had its turn as a shortcut.
        static_cast<QObject*>(dialog)->event(&offered);
        // Used by the dialog (or the control went with it): the control does not get it.
        return offered.isAccepted() || !alive;
    }
};

} // namespace

void installDialogFunctionKeys()
{
    static QPointer<DialogFunctionKeys> filter;
    if (filter || !qApp) return;
    filter = new DialogFunctionKeys(qApp);
    qApp->installEventFilter(filter);
}

} // namespace zorv::ui
