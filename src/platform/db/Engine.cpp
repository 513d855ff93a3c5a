#include "Engine.h"

#include "Error.h"
#include "Fb.h"

#include <atomic>
#include <chrono>
#include <condition_variable>

namespace zorv::db {

namespace {

std::mutex& stepMutex()
{
    static std::mutex m;
    return m;
}
std::atomic<bool> g_stopping{false};

std::mutex& workMutex()
{
    static std::mutex m;
    return m;
}
std::condition_variable& workEnded()
{
    static std::condition_variable cv;
    return cv;
}
int g_work = 0; // guarded by workMutex()

Error stoppingError()
{
    return Error(QStringLiteral("Operação interrompida: o sistema está sendo encerrado."));
}

} // namespace

bool engineStopping()
{
    return g_stopping;
}

EngineStep::EngineStep() : m_lock(stepMutex())
{
    if (g_stopping) {
        m_lock.unlock();
        throw stoppingError();
    }
}

EngineWork::EngineWork()
{
    const std::lock_guard<std::mutex> lock(workMutex());
    if (g_stopping) throw stoppingError();
    ++g_work;
}

EngineWork::~EngineWork()
{
    const std::lock_guard<std::mutex> lock(workMutex());
    --g_work;
    workEnded().notify_all();
}

void shutdownEngine()
{
    {
        // A step under way ends first; none starts after this.
        const std::lock_guard<std::mutex> lock(stepMutex());
        g_stopping = true;
    }
    {
        // The work under way sees the flag at its next step and lets its service go.
        std::unique_lock<std::mutex> lock(workMutex());
        workEnded().wait_for(lock, std::chrono::seconds(20), [] { return g_work == 0; });
    }
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace zorv::db
