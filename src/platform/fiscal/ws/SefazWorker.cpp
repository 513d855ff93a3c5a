/*
 * Runs one SefazClient call at a time on a thread made for it and brings the outcome back as a
 * signal on the worker's own thread. Each public call packs its arguments by value into a closure;
 * start() runs that closure on the new thread and gets back a second one, the Report, which it
 * queues to the worker to emit the matching signal. m_thread is also the busy mark: start() sets
 * it, and finished() clears it before the report runs.
 */
#include "platform/fiscal/ws/SefazWorker.h"

#include "platform/core/Exceptions.h"

#include <QThread>

namespace zorv::fiscal::ws {

SefazWorker::SefazWorker(Settings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
    // Lets an Activity travel as a signal argument through a queued connection, which stores it by
    // its registered type.
    qRegisterMetaType<Activity>();
}

SefazWorker::~SefazWorker()
{
    // A running QThread must not be destroyed, so the destructor blocks for as long as the call
    // still takes.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool SefazWorker::start(Call call)
{
    if (m_thread) return false;
    // A copy, because putting the wrapper below into m_settings would wrap the previous wrapper
    // again at each start.
    Settings settings = m_settings;
    // Progress: queued to this object's thread, and passed on to whoever set its own.
    const QPointer<SefazWorker> self(this);
    const auto own = m_settings.onActivity;
    settings.onActivity = [self, own](Activity a) {
        if (own) own(a);
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, a] {
                    if (self) Q_EMIT self->activity(a);
                },
                Qt::QueuedConnection);
    };
    m_thread = QThread::create([self, settings = std::move(settings), call = std::move(call)] {
        Report report;
        try {
            // Made inside the try, so an exception from its constructor also ends as failed() and
            // does not leave the thread's function.
            SefazClient client(settings);
            report = call(client);
        } catch (const std::exception& e) {
            // Taken as a string now, because the exception object is gone by the time the report
            // runs.
            const QString message = messageOf(e);
            report = [message](SefazWorker* w) { Q_EMIT w->failed(message); };
        }
        // The last thing the thread does: the worker is free again when the outcome arrives, so
        // its receiver may start the next call.
        QMetaObject::invokeMethod(
            self,
            [self, report] {
                if (!self) return;
                self->finished();
                report(self);
                Q_EMIT self->busyChanged(false);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    Q_EMIT busyChanged(true);
    return true;
}

void SefazWorker::finished()
{
    QThread* t = m_thread;
    m_thread = nullptr;
    t->wait(); // it has only to return
    delete t;
}

// The pattern of the calls below: the result is captured by value, since the Report runs after
// this closure has returned and its locals are gone.
bool SefazWorker::status(int tpEmis)
{
    return start([tpEmis](SefazClient& c) {
        const StatusResult r = c.status(tpEmis);
        return Report([r](SefazWorker* w) { Q_EMIT w->statusDone(r); });
    });
}

bool SefazWorker::authorise(const QByteArray& signedNFe, const QString& idLote)
{
    return start([signedNFe, idLote](SefazClient& c) {
        const AuthorisationResult r = c.authorise(signedNFe, idLote);
        return Report([r](SefazWorker* w) { Q_EMIT w->authorised(r); });
    });
}

bool SefazWorker::query(const QString& key)
{
    return start([key](SefazClient& c) {
        const QueryResult r = c.query(key);
        return Report([r](SefazWorker* w) { Q_EMIT w->queried(r); });
    });
}

bool SefazWorker::distributionByNsu(const QString& interested, const QString& lastNsu, int cUFAutor)
{
    return start([interested, lastNsu, cUFAutor](SefazClient& c) {
        const DistributionResult r = c.distributionByNsu(interested, lastNsu, cUFAutor);
        return Report([r](SefazWorker* w) { Q_EMIT w->distributed(r); });
    });
}

bool SefazWorker::distributionByKey(const QString& interested, const QString& key, int cUFAutor)
{
    return start([interested, key, cUFAutor](SefazClient& c) {
        const DistributionResult r = c.distributionByKey(interested, key, cUFAutor);
        return Report([r](SefazWorker* w) { Q_EMIT w->distributed(r); });
    });
}

bool SefazWorker::sendEvent(const EventRequest& event)
{
    return start([event](SefazClient& c) {
        const EventResult r = c.sendEvent(event);
        return Report([r](SefazWorker* w) { Q_EMIT w->eventDone(r); });
    });
}

bool SefazWorker::voidNumbers(const VoidingRequest& request)
{
    return start([request](SefazClient& c) {
        const VoidingResult r = c.voidNumbers(request);
        return Report([r](SefazWorker* w) { Q_EMIT w->voided(r); });
    });
}

} // namespace zorv::fiscal::ws
