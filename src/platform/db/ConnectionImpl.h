#pragma once
// Private: the state a Connection shares with its queries.
#include "Connection.h"
#include "Fb.h"

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zorv::db {

struct QueryHandle {
    virtual ~QueryHandle() = default;
    // The shared transaction is about to end: close a cursor that runs in it.
    virtual void sharedTransactionEnding() = 0;
    // The attachment is about to close: drop every Firebird object.
    virtual void connectionClosing() = 0;
};

// A prepared statement no query holds any more, kept for the next query of the same text.
struct IdleStatement {
    virtual ~IdleStatement() = default; // frees the Firebird statement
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
    std::vector<unsigned char> tpb; // read committed, waits up to the lock time-out
    QString displayName;
    int savepointDepth = 0; // savepoints of TransactionGuards now open
    // Run by commit() before the shared transaction commits (CommitChecks.h).
    std::vector<std::pair<QString, std::function<void()>>> commitChecks;

    // Statements prepared on this attachment and let go by their queries, most recent first,
    // keyed by their text: the routines that build a query per call (one-value look-ups, the
    // stock postings, execute() and scalar()) then prepare each text once per connection.
    // Dropped on any schema change made through this connection and before detaching; like any
    // statement a query holds, a kept one sees another attachment's schema change (a trigger
    // dropped, a column added) only once prepared again.
    std::list<std::pair<QString, std::unique_ptr<IdleStatement>>> idle;
    static constexpr size_t kMaxIdle = 96;
    std::unique_ptr<IdleStatement> takeIdle(const QString& sql);
    void keepIdle(const QString& sql, std::unique_ptr<IdleStatement> s);
    void dropIdle() { idle.clear(); }

    Firebird::ITransaction* startTransaction();
    Firebird::ITransaction* readTransaction();
    void endReadTransaction();
    void ensureOpen() const;
};

} // namespace zorv::db
