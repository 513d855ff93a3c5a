#pragma once
// Statements run again when the row they lock was changed and committed by another transaction.
//
// A statement that locks or changes a row (a SELECT ... WITH LOCK, an UPDATE) may fail with an
// update conflict when another transaction committed a change of the row while this one waited
// for it or read it; in read committed the same statement, run again, reads the row as committed
// and takes it. retryOnUpdateConflict(step) runs `step` and returns what it returns; while it
// fails with an update conflict it runs it again, `tries` runs in all (50 by default), and the
// last conflict goes through; any other error goes through at once. retryWhile() is the same
// loop for the errors a predicate of its own accepts. Each run must stand on its own: the step
// opens again what it reads (a Query's open() and exec() close its previous cursor first) and
// resets what it counts. lockRow() opens a locking select of one row (or none) under
// retryOnUpdateConflict and says whether the row was there; the lock stays with the transaction.
#include "Connection.h"
#include "Error.h"

#include <utility>

namespace zorv::db {

inline constexpr int kConflictTries = 50;

template <class P, class F>
decltype(auto) retryWhile(P&& retryable, F&& step, int tries = kConflictTries)
{
    for (int run = 1;; ++run) {
        try {
            return step();
        } catch (const Error& e) {
            if (!retryable(e) || run >= tries) throw;
        }
    }
}

template <class F>
decltype(auto) retryOnUpdateConflict(F&& step, int tries = kConflictTries)
{
    return retryWhile([](const Error& e) { return e.isUpdateConflict(); }, std::forward<F>(step), tries);
}

bool lockRow(Connection& conn, const QString& sql, const Params& params = {});

} // namespace zorv::db
