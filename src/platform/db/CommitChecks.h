#pragma once
// Checks a posting leaves for the end of its transaction: commit() runs them, in the order
// added, before the shared transaction commits. One that throws stops the commit and leaves
// the transaction started (the TransactionGuard that owns it rolls it back). They are
// forgotten when the transaction ends either way; a check added twice under one key runs once.
// Generic: the rules decide what to check (the money rules check the postings they wrote).
#include "Connection.h"

#include <QString>

#include <functional>

namespace zorv::db {

// Adds a check to the connection's shared transaction (run at once when none is started).
// False when one with the key is already there (the new one is dropped).
bool addCommitCheck(Connection& c, const QString& key, std::function<void()> check);

} // namespace zorv::db
