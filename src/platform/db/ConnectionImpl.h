#pragma once
// Private: the state a Connection shares with its queries.
#include "Connection.h"
#include "Fb.h"

#include <set>

namespace zorv::db {

struct QueryHandle {
    virtual ~QueryHandle() = default;
    // The shared transaction is about to end: close a cursor that runs in it.
    virtual void sharedTransactionEnding() = 0;
    // The attachment is about to close: drop every Firebird object.
    virtual void connectionClosing() = 0;
};

struct Connection::Impl {
    Firebird::IAttachment* att = nullptr;
    Firebird::ITransaction* shared = nullptr;
    // Read-only read committed, started on first use and kept while attached: statements are
    // prepared in it and selects outside the shared transaction read in it. Such a transaction
    // is committed as it starts, so keeping it holds back no garbage collection, and it spares
    // every read outside a posting a transaction of its own.
    Firebird::ITransaction* read = nullptr;
    std::set<QueryHandle*> queries;
    std::vector<unsigned char> tpb;   // read committed, waits up to the lock time-out
    QString displayName;

    Firebird::ITransaction* startTransaction();
    Firebird::ITransaction* readTransaction();
    void endReadTransaction();
    void ensureOpen() const;
};

} // namespace zorv::db
