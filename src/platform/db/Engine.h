#pragma once
// The database engine as a whole, beyond any one connection.
#include <mutex>

namespace zorv::db {

// Ends the engine's threads and closes what is still attached: the last call of a program
// that ends outside its normal path (a termination signal). No connection may be used
// afterwards. A step that must not be cut (EngineStep) is waited for first; then the engine
// work under way (EngineWork: a backup, a restore) is told to stop, and waited for a little
// while, since the engine cannot end while one of its services runs.
void shutdownEngine();

// True once shutdownEngine has begun: long engine work stops at its next step.
bool engineStopping();

// A short step that a shutdown of the engine must not cut in the middle (the swap of a
// database's files): shutdownEngine waits until it ends, and once shutdownEngine has begun no
// step starts (the constructor throws Error).
class EngineStep {
public:
    EngineStep();
    EngineStep(const EngineStep&) = delete;
    EngineStep& operator=(const EngineStep&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
};

// Engine work that shutdownEngine waits for once it has told it to stop (an attachment to the
// service manager). The constructor throws Error once shutdownEngine has begun.
class EngineWork {
public:
    EngineWork();
    ~EngineWork();
    EngineWork(const EngineWork&) = delete;
    EngineWork& operator=(const EngineWork&) = delete;
};

} // namespace zorv::db
