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
    explicit InputBlocker(QWidget* window, QObject* parent = nullptr) : QObject(parent), m_window(window) {}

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

const QString kBlockName = QStringLiteral("zorvInputBlock");

// The block a window keeps while its worker runs: filter and busy cursor go with it.
class WindowBlock : public InputBlocker {
public:
    explicit WindowBlock(QWidget* window) : InputBlocker(window, window)
    {
        setObjectName(kBlockName);
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WindowBlock() override
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
};

} // namespace

void blockInput(QWidget* window, bool blocked)
{
    QObject* existing = window->findChild<QObject*>(kBlockName, Qt::FindDirectChildrenOnly);
    if (blocked && !existing) new WindowBlock(window);
    if (!blocked) delete existing;
}

bool inputBlocked(const QWidget* window)
{
    return window->findChild<QObject*>(kBlockName, Qt::FindDirectChildrenOnly) != nullptr;
}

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
