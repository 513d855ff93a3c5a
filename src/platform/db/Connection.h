#pragma once
// The program's database connection: one attachment and one shared transaction.
//
// A statement run while no transaction is started commits by itself (its own short
// transaction); between startTransaction() and commit()/rollback() every statement of this
// connection joins the shared transaction. Row locks wait up to lockTimeoutSeconds.
#include "Error.h"
#include "Value.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace zorv::db {

// "LOCAL": the embedded engine opens `database`, a file path of this computer.
// "REDE": the Firebird server at host:port opens `database`, a path as the server sees it.
struct ConnectionParams {
    QString tipoConexao = QStringLiteral("LOCAL");
    QString host = QStringLiteral("localhost");
    int port = 3050;
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    int lockTimeoutSeconds = 15;

    bool isRemote() const { return tipoConexao.compare(QLatin1String("REDE"), Qt::CaseInsensitive) == 0; }
    // The connection string handed to Firebird ("host/port:path" or the path).
    QString connectionString() const;
    // The database named for people, in messages ("servidor:3050:/x.fdb" or the path).
    QString displayName() const;
};

using Params = std::vector<std::pair<QString, Value>>;

class Query;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const ConnectionParams& params);
    void close(); // rolls back an open transaction first
    bool isOpen() const;
    const ConnectionParams& params() const { return m_params; }

    // Creates a new database (WIN1252, page size 8192, dialect 3) and leaves it detached.
    static void createDatabase(const ConnectionParams& params);

    void startTransaction(); // no-op when already started
    void commit();
    void commitRetaining(); // commits and keeps the transaction (and its cursors)
    void rollback();
    bool inTransaction() const;

    // Shortcuts for one statement: rows affected, or the first column of the first row.
    qint64 execute(const QString& sql, const Params& params = {});
    Value scalar(const QString& sql, const Params& params = {});

    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
    ConnectionParams m_params;
};

// Runs a posting: starts the shared transaction and rolls it back on destruction unless
// commit() was called, so a posting that throws leaves nothing written. Inside a transaction
// the caller already started, the guard joins it behind a savepoint: leaving without commit()
// undoes this posting's statements only, commit() keeps them, and the caller's own commit or
// rollback ends the transaction. Either way the posting is all or nothing, and it never waits
// on a lock of its own connection (there is one transaction).
class TransactionGuard {
public:
    explicit TransactionGuard(Connection& c);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void commit();
    // True when the posting joined a transaction the caller had started.
    bool joined() const { return !m_savepoint.isEmpty(); }

private:
    Connection& m_conn;
    QString m_savepoint;
    bool m_done = false;
};

} // namespace zorv::db
