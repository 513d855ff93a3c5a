#pragma once
// The tax authority's calls off the screen's thread. A SefazClient call may wait half a minute
// (receipt polling, retries, time-outs); a window starts it here and goes on painting. One call
// at a time: a start while one runs is refused (returns false), so a key pressed twice cannot
// send a document twice. What the client is doing (progress) and the outcome arrive as signals
// on the thread that made the worker; an exception of our own side (nothing sent) arrives as
// failed().
//
//   auto* w = new SefazWorker(settings, this);
//   connect(w, &SefazWorker::authorised, this, &Janela::NotaAutorizada);
//   connect(w, &SefazWorker::busyChanged, this, [this](bool b) { ... block the window's keys ... });
//   w->authorise(xmlAssinado);
//
// Destroying the worker waits for a call in progress to end (its outcome is then not reported).
#include "platform/fiscal/ws/SefazClient.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QThread;

namespace zorv::fiscal::ws {

class SefazWorker : public QObject {
    Q_OBJECT
public:
    explicit SefazWorker(Settings settings, QObject* parent = nullptr);
    ~SefazWorker() override;

    bool isBusy() const { return m_thread != nullptr; }

    // Each starts one call and returns true; false (nothing started) while another runs.
    bool status(int tpEmis = 1);
    bool authorise(const QByteArray& signedNFe, const QString& idLote = {});
    bool query(const QString& key);
    bool sendEvent(const EventRequest& event);
    bool voidNumbers(const VoidingRequest& request);
    bool distributionByNsu(const QString& interested, const QString& lastNsu, int cUFAutor = 0);
    bool distributionByKey(const QString& interested, const QString& key, int cUFAutor = 0);

Q_SIGNALS:
    void busyChanged(bool busy);
    void activity(zorv::fiscal::ws::Activity activity);
    void statusDone(const zorv::fiscal::ws::StatusResult& result);
    void authorised(const zorv::fiscal::ws::AuthorisationResult& result);
    void queried(const zorv::fiscal::ws::QueryResult& result);
    void eventDone(const zorv::fiscal::ws::EventResult& result);
    void voided(const zorv::fiscal::ws::VoidingResult& result);
    void distributed(const zorv::fiscal::ws::DistributionResult& result);
    void failed(const QString& message);

private:
    // Runs call(client) on a thread of its own; the report it returns (the outcome's signal)
    // then runs on this object's thread.
    using Report = std::function<void(SefazWorker*)>;
    using Call = std::function<Report(SefazClient&)>;
    bool start(Call call);
    void finished();

    Settings m_settings;
    QThread* m_thread = nullptr;
};

} // namespace zorv::fiscal::ws

Q_DECLARE_METATYPE(zorv::fiscal::ws::Activity)
