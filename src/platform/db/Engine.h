#pragma once
// The database engine as a whole, beyond any one connection.
#include <mutex>

namespace zorv::db {

// Ends the engine's threads and closes what is still attached: the last call of a program
// that ends outside its normal path (a termination signal). No connection may be used
// afterwards. A step that must not be cut (see EngineStep) is waited for first.
void shutdownEngine();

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

} // namespace zorv::db
