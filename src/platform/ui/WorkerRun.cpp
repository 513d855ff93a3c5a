#include "WorkerRun.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>

namespace zorv::ui {

namespace {

// Swallows the user's input to one window while the work runs.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : m_window(window) {}

    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close: {
            auto* w = qobject_cast<QWidget*>(object);
            if (w && m_window && (w == m_window || w->window() == m_window->window())) {
                event->ignore();
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void runOffScreenThread(QWidget* window, const std::function<void()>& work)
{
    std::exception_ptr failure;
    QThread* thread = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    InputBlocker blocker(window);
    qApp->installEventFilter(&blocker);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        if (!thread->isFinished()) loop.exec();
    }
    thread->wait();
    delete thread;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&blocker);
    if (failure) std::rethrow_exception(failure);
}

} // namespace zorv::ui
