#include "WorkerRun.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>
#include <mutex>
#include <optional>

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

// The reports not yet shown, and the object on the screen's thread that shows them.
struct WorkStatus::State {
    std::mutex mutex;
    std::optional<QString> text;
    std::optional<std::pair<qint64, qint64>> progress;
    bool posted = false;
    QObject* screen = nullptr; // lives on the screen's thread while the work runs
    WorkDisplay display;

    // On the screen's thread: shows what came since the last showing.
    void show()
    {
        std::optional<QString> t;
        std::optional<std::pair<qint64, qint64>> p;
        {
            std::lock_guard lock(mutex);
            t.swap(text);
            p.swap(progress);
            posted = false;
        }
        if (t && display.text) display.text(*t);
        if (p && display.progress) display.progress(p->first, p->second);
    }
    // On the work's thread: asks the screen's thread once for whatever is waiting.
    void post()
    {
        {
            std::lock_guard lock(mutex);
            if (posted || !screen) return;
            posted = true;
        }
        QMetaObject::invokeMethod(
            screen, [this] { show(); }, Qt::QueuedConnection);
    }
};

void WorkStatus::text(const QString& status)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->text = status;
    }
    m_state->post();
}

void WorkStatus::progress(qint64 done, qint64 total)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->progress = std::make_pair(done, total);
    }
    m_state->post();
}

void runOffScreenThread(QWidget* window, const std::function<void()>& work)
{
    runOffScreenThread(window, WorkDisplay{}, [&](WorkStatus&) { work(); });
}

void runOffScreenThread(QWidget* window, const WorkDisplay& display, const std::function<void(WorkStatus&)>& work)
{
    auto state = std::make_shared<WorkStatus::State>();
    state->display = display;
    QObject screen; // queued reports die with it: none reaches a display that is gone
    state->screen = &screen;
    WorkStatus status(state);

    std::exception_ptr failure;
    QThread* thread = QThread::create([&] {
        try {
            work(status);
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
    state->show(); // the last report, whether or not its queued showing ran
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&blocker);
    if (failure) std::rethrow_exception(failure);
}

} // namespace zorv::ui
