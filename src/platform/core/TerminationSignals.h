#pragma once
// SIGTERM, SIGINT and SIGHUP (a shop PC shutting down, a terminal closed) taken by the program
// itself, on its event loop, so that it always ends in order.
//
// The embedded database engine installs its own handlers for these signals once a database is
// attached, and a signal then leaves the process hanging. So the three signals are blocked at
// the very start of main(), before any thread exists (every thread, the engine's included,
// inherits the mask), and read from a signalfd watched on the event loop. A modal dialog's
// loop serves the watcher as well.
#include <QObject>

class QSocketNotifier;

namespace zorv {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread. Call it first thing in main().
void blockTerminationSignals();

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Watches the three signals (blocked before, see above) on the calling thread's loop.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignal();
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace zorv
