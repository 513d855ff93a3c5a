#pragma once
// The database engine as a whole, beyond any one connection.

namespace zorv::db {

// Ends the engine's threads and closes what is still attached: the last call of a program
// that ends outside its normal path (a termination signal). No connection may be used
// afterwards.
void shutdownEngine();

} // namespace zorv::db
