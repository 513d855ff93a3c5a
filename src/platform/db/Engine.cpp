#include "Engine.h"

#include "Error.h"
#include "Fb.h"

namespace zorv::db {

namespace {

std::mutex& stepMutex()
{
    static std::mutex m;
    return m;
}
bool g_shuttingDown = false;   // guarded by stepMutex()

} // namespace

EngineStep::EngineStep() : m_lock(stepMutex())
{
    if (g_shuttingDown) {
        m_lock.unlock();
        throw Error(QStringLiteral("O sistema está sendo encerrado; a operação não foi iniciada."));
    }
}

void shutdownEngine()
{
    {
        const std::lock_guard<std::mutex> lock(stepMutex());
        g_shuttingDown = true;
    }
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace zorv::db
