/*
 * Opens and closes the Firebird attachment and runs the transactions on it. A Connection::Impl
 * holds the attachment, a lasting read transaction, the optional shared transaction and a cache of
 * idle statements. Queries are registered there and are told before the shared transaction or the
 * attachment ends, so that they let go of their objects first. TransactionGuard builds on this:
 * the outermost guard owns the shared transaction, and nested ones use savepoints counted in the
 * same Impl.
 */
#include "Connection.h"

#include "CommitChecks.h"

#include "ConnectionImpl.h"
#include "Query.h"

namespace zorv::db {

using namespace Firebird;

namespace {

const long kIoError = 335544344; // isc_io_error

// The I/O error code covers other failures too, such as a missing file, so the engine's message
// text decides whether the file is in use. Only a local connection gets that explanation; the rest
// get the general text with the reason.
QString attachFailureText(const ConnectionParams& p, const Error& e)
{
    const QString reason = e.message();
    if (!p.isRemote() && e.gdscode() == kIoError
        && (reason.contains(QLatin1String("already opened"), Qt::CaseInsensitive)
            || reason.contains(QLatin1String("incompatible with current"), Qt::CaseInsensitive))) {
        return QStringLiteral("O banco de dados \"%1\" já está aberto por outro programa neste computador. "
                              "No modo local (LOCAL) só um programa por vez usa o arquivo; para compartilhar o banco "
                              "entre programas ou terminais use o modo servidor (TipoConexao=REDE) com o servidor Firebird.\n%2")
            .arg(p.displayName(), reason);
    }
    return QStringLiteral("Não foi possível conectar ao banco de dados \"%1\": %2").arg(p.displayName(), reason);
}

void fillDpb(fb::Status& st, fb::Builder& dpb, const ConnectionParams& p, bool create)
{
    dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty()) dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    // Limits a local attachment to the embedded engine, so that the path is not tried through
    // another provider.
    if (!p.isRemote()) dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    if (create) {
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    }
}

} // namespace

QString ConnectionParams::connectionString() const
{
    // With host "srv", port 3050 and database "/x.fdb" this gives "srv/3050:/x.fdb"; with port 0
    // it gives "srv:/x.fdb". A local connection uses the bare path.
    if (!isRemote()) return database;
    const QString h = host.isEmpty() ? QStringLiteral("localhost") : host;
    return port > 0 ? QStringLiteral("%1/%2:%3").arg(h).arg(port).arg(database) : QStringLiteral("%1:%2").arg(h, database);
}

QString ConnectionParams::displayName() const
{
    if (!isRemote()) return database;
    return QStringLiteral("%1:%2:%3").arg(host).arg(port).arg(database);
}

ITransaction* Connection::Impl::startTransaction()
{
    ensureOpen();
    fb::Status st;
    try {
        return att->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Erro ao iniciar transação: "));
    }
}

ITransaction* Connection::Impl::readTransaction()
{
    // Started once and then shared by its users, so callers must not end it themselves;
    // endReadTransaction() does that.
    if (read) return read;
    ensureOpen();
    static const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                             isc_tpb_nowait};
    fb::Status st;
    try {
        read = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Erro ao iniciar transação: "));
    }
    return read;
}

void Connection::Impl::endReadTransaction()
{
    if (!read) return;
    ITransaction* t = read;
    // The handle is cleared before the commit, so a failure leaves no stale pointer. Nothing was
    // written in this transaction, so the error is dropped and only the handle is released.
    read = nullptr;
    fb::Status st;
    try {
        t->commit(&st);
    } catch (const FbException&) {
        t->release();
    }
}

std::unique_ptr<IdleStatement> Connection::Impl::takeIdle(const QString& sql)
{
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        if (it->first == sql) {
            // Ownership moves to the caller and the entry leaves the list, so two queries with the
            // same text cannot hold one statement at a time.
            std::unique_ptr<IdleStatement> s = std::move(it->second);
            idle.erase(it);
            return s;
        }
    }
    return nullptr;
}

void Connection::Impl::keepIdle(const QString& sql, std::unique_ptr<IdleStatement> s)
{
    // With no attachment the statement is not kept, and is destroyed as this call returns.
    if (!att) return;
    idle.emplace_front(sql, std::move(s));
    while (idle.size() > kMaxIdle) idle.pop_back();
}

void Connection::Impl::ensureOpen() const
{
    if (!att) throw Error(QStringLiteral("Não há conexão com o banco de dados."));
}

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // close() throws when detaching fails, and an exception must not leave a destructor.
    try {
        close();
    } catch (...) {}
}

void Connection::open(const ConnectionParams& params)
{
    close();
    m_params = params;
    fb::Status st;
    try {
        {
            fb::Builder dpb(st, IXpbBuilder::DPB);
            fillDpb(st, dpb, params, false);
            const QByteArray cs = params.connectionString().toUtf8();
            d->att = fb::provider()->attachDatabase(&st, cs.constData(), dpb.length(), dpb.buffer());
        }
        fb::Builder tpb(st, IXpbBuilder::TPB);
        tpb->insertTag(&st, isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_wait);
        // With zero or less no limit is set, and a statement waits on a locked row until the lock
        // is released.
        if (params.lockTimeoutSeconds > 0) tpb->insertInt(&st, isc_tpb_lock_timeout, params.lockTimeoutSeconds);
        const unsigned char* b = tpb.buffer();
        d->tpb.assign(b, b + tpb.length());
    } catch (const FbException& e) {
        if (d->att) {
            // Attached, but the transaction settings could not be built: leave no half-open link.
            IAttachment* att = d->att;
            d->att = nullptr;
            try {
                fb::Status st2;
                att->detach(&st2);
            } catch (const FbException&) {
                att->release();
            }
        }
        const Error inner = fb::toError(e);
        // The error is rebuilt with a fuller message but keeps its codes and SQL state, so callers
        // can still tell the cause.
        Error outer(attachFailureText(params, inner), inner.gdscode(), inner.sqlcode(), inner.sqlstate(), inner.codes());
        outer.setExplanation(inner.explanation());
        throw outer;
    }
    d->displayName = params.displayName();
}

void Connection::createDatabase(const ConnectionParams& params)
{
    fb::Status st;
    try {
        fb::Ref<IAttachment> att;
        {
            fb::Builder dpb(st, IXpbBuilder::DPB);
            fillDpb(st, dpb, params, true);
            const QByteArray cs = params.connectionString().toUtf8();
            att.reset(fb::provider()->createDatabase(&st, cs.constData(), dpb.length(), dpb.buffer()));
        }
        att->detach(&st);
        att.take(); // detached: the engine has let it go
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Não foi possível criar o banco de dados \"%1\": ").arg(params.displayName()));
    }
}

void Connection::close()
{
    if (!d->att) return;
    // Walks a copy, because a query may take itself out of the set while it is being told. The
    // order matters: queries, idle statements and both transactions must go before the attachment
    // they belong to.
    for (QueryHandle* q : std::set<QueryHandle*>(d->queries)) q->connectionClosing();
    d->dropIdle();
    d->endReadTransaction();
    fb::Status st;
    if (d->shared) {
        try {
            d->shared->rollback(&st);
        } catch (const FbException&) {
            d->shared->release();
        }
        d->shared = nullptr;
    }
    IAttachment* att = d->att;
    // Cleared before detaching, so isOpen() is false even when the detach throws.
    d->att = nullptr;
    try {
        att->detach(&st);
    } catch (const FbException& e) {
        // The link may already be gone (server down); drop the handle anyway.
        att->release();
        throw fb::toError(e, QStringLiteral("Erro ao desconectar do banco: "));
    }
}

bool Connection::isOpen() const
{
    return d->att != nullptr;
}

void Connection::startTransaction()
{
    // Calls do not nest: after two starts a single commit() ends the transaction.
    if (d->shared) return;
    d->shared = d->startTransaction();
}

bool Connection::inTransaction() const
{
    return d->shared != nullptr;
}

namespace {

// Runs the transaction's commit checks; when one throws, they stay for the next commit.
void runCommitChecks(Connection::Impl& d)
{
    // The list is moved out first, so a check that adds another does not change the vector being
    // walked. On a throw the whole list goes back, including the checks that had passed, and they
    // run again at the next commit.
    auto checks = std::move(d.commitChecks);
    d.commitChecks.clear();
    try {
        for (auto& [key, check] : checks) check();
    } catch (...) {
        d.commitChecks = std::move(checks);
        throw;
    }
}

} // namespace

bool addCommitCheck(Connection& c, const QString& key, std::function<void()> check)
{
    if (!c.inTransaction()) {
        check();
        return true;
    }
    // The key decides, not the function: the first check added under a key is the one that runs.
    Connection::Impl& d = *c.impl();
    for (const auto& [k, f] : d.commitChecks)
        if (k == key) return false;
    d.commitChecks.emplace_back(key, std::move(check));
    return true;
}

void Connection::commit()
{
    if (!d->shared) return;
    // Checks run while the transaction is still whole, so they can query what was written, and one
    // that throws leaves the queries' cursors untouched.
    runCommitChecks(*d);
    for (QueryHandle* q : std::set<QueryHandle*>(d->queries)) q->sharedTransactionEnding();
    fb::Status st;
    try {
        try {
            d->shared->commit(&st);
        } catch (const FbException& e) {
            // A schema change of this transaction may meet a statement kept idle: dropped,
            // the commit runs again.
            if (d->idle.empty() || !fb::toError(e).hasCode(isc_obj_in_use)) throw;
            // Retried once only. A second failure reaches the outer handler with the shared handle
            // still set.
            d->dropIdle();
            d->shared->commit(&st);
        }
        d->shared = nullptr;
    } catch (const FbException& e) {
        // The transaction stays started: the caller decides to roll it back.
        throw fb::toError(e, QStringLiteral("Erro ao confirmar transação: "));
    }
}

// Queries are not told here, because the transaction context and its cursors live on. The commit
// checks run as in commit().
void Connection::commitRetaining()
{
    if (!d->shared) return;
    runCommitChecks(*d);
    fb::Status st;
    try {
        d->shared->commitRetaining(&st);
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Erro ao confirmar transação: "));
    }
}

void Connection::rollback()
{
    d->commitChecks.clear();
    if (!d->shared) return;
    for (QueryHandle* q : std::set<QueryHandle*>(d->queries)) q->sharedTransactionEnding();
    fb::Status st;
    ITransaction* t = d->shared;
    // Cleared before the call, so inTransaction() is false even when the rollback throws.
    d->shared = nullptr;
    try {
        t->rollback(&st);
    } catch (const FbException& e) {
        t->release();
        throw fb::toError(e, QStringLiteral("Erro ao cancelar transação: "));
    }
}

qint64 Connection::execute(const QString& sql, const Params& params)
{
    Query q(*this, sql);
    q.bind(params).exec();
    return q.rowsAffected();
}

Value Connection::scalar(const QString& sql, const Params& params)
{
    Query q(*this, sql);
    q.bind(params).exec();
    // An empty Value is returned when there is no row, so a caller cannot tell that from a NULL in
    // the first column.
    return q.hasRow() && q.fieldCount() > 0 ? q.value(0) : Value();
}

TransactionGuard::TransactionGuard(Connection& c) : m_conn(c)
{
    if (c.inTransaction()) {
        // Named by nesting depth: a guard's savepoint is released or rolled back before a
        // sibling takes the name again, and the three statements keep one text per depth
        // (prepared once per connection).
        m_savepoint = QStringLiteral("ZORV_SP_%1").arg(++c.impl()->savepointDepth);
        try {
            c.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
        } catch (...) {
            // A constructor that throws gets no destructor call, so the depth has to be given back
            // here.
            --c.impl()->savepointDepth;
            throw;
        }
        return;
    }
    c.startTransaction();
}

TransactionGuard::~TransactionGuard()
{
    if (m_done) return;
    // Lowered before the rollback is tried, so a failing statement cannot leave the depth too
    // high. The savepoint is rolled back only if the caller's transaction still exists; errors are
    // swallowed because this may run while another exception is unwinding.
    if (joined()) --m_conn.impl()->savepointDepth;
    try {
        if (joined()) {
            if (m_conn.inTransaction()) m_conn.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        } else {
            m_conn.rollback();
        }
    } catch (...) {}
}

void TransactionGuard::commit()
{
    if (m_done) return;
    if (joined()) {
        // The statements stay in the caller's transaction; the savepoint is no longer needed.
        m_conn.execute(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        --m_conn.impl()->savepointDepth;
    } else {
        m_conn.commit();
    }
    // Set last: if the commit or the release throws, the flag stays false and the destructor still
    // undoes the posting.
    m_done = true;
}

} // namespace zorv::db
