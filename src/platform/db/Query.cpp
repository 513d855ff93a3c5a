#include "Query.h"

#include "ConnectionImpl.h"
#include "SqlText.h"

#include <QElapsedTimer>
#include <QHash>
#include <cstring>
#include <utility>

namespace zorv::db {

using namespace Firebird;

namespace {

// The widest character of a character set, in bytes: a text column's length is described in
// the bytes of the connection's character set (UTF8: four per character).
int bytesPerCharacter(unsigned charSet)
{
    switch (charSet & 0xff) {
    case 3: return 3; // UNICODE_FSS
    case 4:
    case 69: return 4; // UTF8, GB18030
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 67:
    case 68: return 2; // the double-byte sets
    default: return 1;
    }
}

constexpr unsigned kCsUtf8 = 4;
constexpr unsigned kCsOctets = 1;

template <typename T>
T readAs(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void writeAs(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    fb::util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    fb::util()->decodeTime(t, &h, &mi, &s, &frac);
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

ISC_DATE encodeDate(const QDate& d)
{
    return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}
ISC_TIME encodeTime(const QTime& t)
{
    return fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10);
}

// One parameter's wire type, chosen from the bound value and the server's expectation.
struct ParamType {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    bool operator==(const ParamType&) const = default;
};

} // namespace

// Where a value sits in a message buffer.
struct Slot {
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charset = 0;
};

// What a prepare gives: the statement, its kind, and the layouts of its messages. Kept by a
// query while it holds the statement, and by the connection while the statement is idle.
struct Prepared : IdleStatement {
    IStatement* stmt = nullptr;
    unsigned stmtType = 0;
    IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> outBuf;
    std::vector<Slot> outSlots;
    std::vector<FieldInfo> fields;
    QHash<QString, int> fieldIndex; // upper-case name -> first field so named
    std::vector<ParamType> serverParams;
    bool blobParams = false;
    bool writes = false; // a select that writes: the read transaction refused it
    // Input message cache: rebuilt only when the wire types change.
    std::vector<ParamType> inTypes;
    IMessageMetadata* inMeta = nullptr;
    std::vector<Slot> inSlots;
    std::vector<unsigned char> inBuf;

    Prepared() = default;
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() override { release(); }

    // Frees the Firebird objects and forgets them.
    void release()
    {
        if (inMeta) {
            inMeta->release();
            inMeta = nullptr;
        }
        inTypes.clear();
        if (outMeta) {
            outMeta->release();
            outMeta = nullptr;
        }
        writes = false;
        if (stmt) {
            try {
                fb::Status st;
                stmt->free(&st);
            } catch (const FbException&) {
                stmt->release();
            }
            stmt = nullptr;
        }
    }

    // Takes over `o`'s statement and layouts; `o` is left empty.
    void takeFrom(Prepared& o)
    {
        release();
        stmt = std::exchange(o.stmt, nullptr);
        stmtType = o.stmtType;
        outMeta = std::exchange(o.outMeta, nullptr);
        outBuf = std::move(o.outBuf);
        outSlots = std::move(o.outSlots);
        fields = std::move(o.fields);
        fieldIndex = std::move(o.fieldIndex);
        serverParams = std::move(o.serverParams);
        blobParams = o.blobParams;
        writes = std::exchange(o.writes, false);
        inTypes = std::move(o.inTypes);
        inMeta = std::exchange(o.inMeta, nullptr);
        inSlots = std::move(o.inSlots);
        inBuf = std::move(o.inBuf);
    }

    // Statements worth keeping for another query of the same text: those that run again as
    // they are. Schema changes and transaction control are not kept.
    bool reusable() const
    {
        switch (stmtType) {
        case isc_info_sql_stmt_select:
        case isc_info_sql_stmt_select_for_upd:
        case isc_info_sql_stmt_insert:
        case isc_info_sql_stmt_update:
        case isc_info_sql_stmt_delete:
        case isc_info_sql_stmt_exec_procedure:
        case isc_info_sql_stmt_savepoint: return true;
        default: return false;
        }
    }
};

struct Query::Impl final : QueryHandle, Prepared {
    Connection& conn;
    Connection::Impl& ci;
    ParsedSql parsed;
    QStringList distinctNames;
    std::vector<Value> values; // per distinct name, in distinctNames' order
    std::vector<int> valueOf; // per parameter of the statement: its entry in values
    QHash<QString, int> valueIndex; // upper-case name -> entry in values

    std::vector<ParamType> types; // scratch: this run's wire types
    std::vector<QByteArray> texts; // scratch: this run's text and byte values

    // The transaction a cursor reads in: the shared one, one of its own (a select that writes,
    // as a selectable procedure may) or the connection's read transaction.
    enum class Tra { None, Shared, Own, Read };
    IResultSet* rs = nullptr;
    ITransaction* cursorTra = nullptr;
    Tra traKind = Tra::None;
    bool fetched = false; // the cursor gave a row
    // The monitoring tables and the transaction's context variables answer per transaction:
    // read in the long-lived read transaction they would stay as first read.
    bool perTransaction = false;
    // The statement runs SQL text of its own (EXECUTE STATEMENT), which may change the schema.
    bool dynamicSql = false;

    Impl(Connection& c) : conn(c), ci(*c.impl()) { ci.queries.insert(this); }
    ~Impl() override
    {
        closeCursor(true);
        letGo();
        ci.queries.erase(this);
    }

    void dropStatement() { release(); }

    // Hands a reusable statement to the connection for the next query of the same text (the
    // cursor is closed by then); frees any other.
    void letGo()
    {
        if (stmt && !rs && ci.att && reusable()) {
            auto kept = std::make_unique<Prepared>();
            kept->takeFrom(*this);
            ci.keepIdle(parsed.sql, std::move(kept));
        }
        release();
    }

    // Ends a cursor; its own transaction commits (nothing to keep after reading).
    void closeCursor(bool quiet)
    {
        fb::Status st;
        if (rs) {
            IResultSet* r = rs;
            rs = nullptr;
            try {
                r->close(&st);
            } catch (const FbException& e) {
                r->release();
                if (!quiet) {
                    endOwnTransaction(true);
                    throw fb::toError(e);
                }
            }
        }
        endOwnTransaction(quiet);
    }

    void endOwnTransaction(bool quiet)
    {
        if (cursorTra && traKind == Tra::Own) {
            ITransaction* t = cursorTra;
            cursorTra = nullptr;
            fb::Status st;
            try {
                t->commit(&st);
            } catch (const FbException& e) {
                try {
                    t->rollback(&st);
                } catch (const FbException&) {
                    t->release();
                }
                if (!quiet) throw fb::toError(e);
            }
        }
        cursorTra = nullptr;
        traKind = Tra::None;
    }

    void sharedTransactionEnding() override
    {
        if (rs && traKind == Tra::Shared) closeCursor(true);
    }

    void connectionClosing() override
    {
        closeCursor(true);
        dropStatement();
    }

    void prepare()
    {
        if (stmt) return;
        ci.ensureOpen();
        if (std::unique_ptr<IdleStatement> kept = ci.takeIdle(parsed.sql)) {
            takeFrom(static_cast<Prepared&>(*kept));
            return;
        }
        fb::Status st;
        try {
            ITransaction* tra = ci.shared ? ci.shared : ci.readTransaction();
            const QByteArray text = parsed.sql.toUtf8();
            stmt = ci.att->prepare(&st, tra, unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
                                   IStatement::PREPARE_PREFETCH_METADATA);
            stmtType = stmt->getType(&st);

            const fb::Ref<IMessageMetadata> im(stmt->getInputMetadata(&st));
            const unsigned nin = im->getCount(&st);
            serverParams.resize(nin);
            blobParams = false;
            for (unsigned i = 0; i < nin; ++i) {
                serverParams[i] = {im->getType(&st, i), im->getSubType(&st, i), im->getScale(&st, i), im->getLength(&st, i),
                                   im->getCharSet(&st, i)};
                blobParams = blobParams || serverParams[i].type == SQL_BLOB;
            }

            outMeta = stmt->getOutputMetadata(&st);
            const unsigned nout = outMeta->getCount(&st);
            outBuf.assign(outMeta->getMessageLength(&st), 0);
            fields.clear();
            outSlots.clear();
            fieldIndex.clear();
            for (unsigned i = 0; i < nout; ++i) {
                FieldInfo f;
                f.name = fb::name(outMeta->getAlias(&st, i)).toUpper();
                f.relation = fb::name(outMeta->getRelation(&st, i));
                f.column = fb::name(outMeta->getField(&st, i));
                f.sqlType = int(outMeta->getType(&st, i));
                f.subType = outMeta->getSubType(&st, i);
                f.scale = -outMeta->getScale(&st, i);
                f.length = int(outMeta->getLength(&st, i));
                const unsigned tipo = outMeta->getType(&st, i) & ~1u;
                if (tipo == SQL_TEXT || tipo == SQL_VARYING)
                    f.charLength = f.length / bytesPerCharacter(outMeta->getCharSet(&st, i));
                f.nullable = outMeta->isNullable(&st, i);
                fields.push_back(f);
                outSlots.push_back({outMeta->getOffset(&st, i), outMeta->getNullOffset(&st, i), outMeta->getCharSet(&st, i)});
            }
            // Backwards: a name given twice finds its first field.
            for (unsigned i = nout; i-- > 0;) fieldIndex.insert(fields[i].name, int(i));
        } catch (const FbException& e) {
            dropStatement();
            throw fb::toError(e);
        }
        if (serverParams.size() != parsed.params.size()) {
            const auto n = serverParams.size();
            dropStatement();
            throw ArgumentError(QStringLiteral("O comando SQL tem %1 parâmetro(s) sem nome; use :NOME.").arg(n));
        }
    }

    // `bytes`: the value's text or bytes as sent (text and byte values only).
    ParamType wireType(unsigned i, const Value& v, const QByteArray& bytes) const
    {
        const ParamType& server = serverParams[i];
        ParamType t;
        switch (v.kind()) {
        case Value::Kind::Null: t = server; break;
        case Value::Kind::Bool:
            t.type = SQL_BOOLEAN;
            t.length = 1;
            break;
        case Value::Kind::Number:
            t.type = SQL_INT64;
            t.scale = -v.toScaled().scale;
            t.length = 8;
            break;
        case Value::Kind::Double:
            t.type = SQL_DOUBLE;
            t.length = 8;
            break;
        case Value::Kind::Text:
        case Value::Kind::Bytes: {
            if (server.type == SQL_BLOB) {
                t = server;
                break;
            }
            const unsigned need = unsigned(bytes.size());
            const bool serverText = server.type == SQL_VARYING || server.type == SQL_TEXT;
            t.type = SQL_VARYING;
            t.charset = v.kind() == Value::Kind::Bytes ? kCsOctets : kCsUtf8;
            t.length = std::max({need, serverText ? server.length : 0u, 1u});
            if (t.length > 32765) t.length = 32765;
            break;
        }
        case Value::Kind::Date:
            t.type = SQL_TYPE_DATE;
            t.length = sizeof(ISC_DATE);
            break;
        case Value::Kind::Time:
            t.type = SQL_TYPE_TIME;
            t.length = sizeof(ISC_TIME);
            break;
        case Value::Kind::DateTime:
            t.type = SQL_TIMESTAMP;
            t.length = sizeof(ISC_TIMESTAMP);
            break;
        }
        return t;
    }

    void buildInput(ITransaction* tra)
    {
        const unsigned n = unsigned(parsed.params.size());
        if (n == 0) return;
        fb::Status st;
        types.resize(n);
        texts.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = values[size_t(valueOf[i])];
            const bool text = v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Bytes;
            texts[i] = !text ? QByteArray() : v.kind() == Value::Kind::Bytes ? v.toByteArray() : v.toString().toUtf8();
            types[i] = wireType(i, v, texts[i]);
        }
        if (!inMeta || types != inTypes) {
            // Built aside and kept only when whole: a failed call leaves the old layout (or none).
            fb::Ref<IMessageMetadata> meta;
            {
                const fb::Ref<IMetadataBuilder> b(fb::master()->getMetadataBuilder(&st, n));
                for (unsigned i = 0; i < n; ++i) {
                    b->setType(&st, i, types[i].type | 1u);
                    b->setSubType(&st, i, types[i].subType);
                    b->setScale(&st, i, types[i].scale);
                    b->setLength(&st, i, types[i].length);
                    b->setCharSet(&st, i, types[i].charset);
                }
                meta.reset(b->getMetadata(&st));
            }
            std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
            std::vector<Slot> offsets(n);
            for (unsigned i = 0; i < n; ++i) offsets[i] = {meta->getOffset(&st, i), meta->getNullOffset(&st, i), 0};
            if (inMeta) inMeta->release();
            inMeta = meta.take();
            inTypes = types;
            inBuf = std::move(buf);
            inSlots = std::move(offsets);
        }
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = values[size_t(valueOf[i])];
            unsigned char* p = inBuf.data() + inSlots[i].offset;
            writeAs<short>(inBuf.data() + inSlots[i].nullOffset, v.isNull() ? -1 : 0);
            if (v.isNull()) continue;
            switch (types[i].type) {
            case SQL_BOOLEAN: *p = v.toBool() ? 1 : 0; break;
            case SQL_INT64: writeAs<std::int64_t>(p, v.toScaled().raw); break;
            case SQL_DOUBLE: writeAs<double>(p, v.toDouble()); break;
            case SQL_VARYING: {
                const QByteArray& b = texts[i];
                if (unsigned(b.size()) > types[i].length)
                    throw ArgumentError(QStringLiteral("Texto grande demais para o parâmetro :%1.").arg(parsed.params[i]));
                writeAs<unsigned short>(p, static_cast<unsigned short>(b.size()));
                std::memcpy(p + 2, b.constData(), size_t(b.size()));
                break;
            }
            case SQL_TYPE_DATE: writeAs<ISC_DATE>(p, encodeDate(v.toDate())); break;
            case SQL_TYPE_TIME: writeAs<ISC_TIME>(p, encodeTime(v.toTime())); break;
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                writeAs<ISC_TIMESTAMP>(p, ts);
                break;
            }
            case SQL_BLOB: {
                const QByteArray& b = texts[i];
                ISC_QUAD id{};
                fb::Ref<IBlob> blob(ci.att->createBlob(&st, tra, &id, 0, nullptr));
                for (qsizetype off = 0; off < b.size(); off += 32768) {
                    const qsizetype len = std::min<qsizetype>(32768, b.size() - off);
                    blob->putSegment(&st, unsigned(len), b.constData() + off);
                }
                blob->close(&st);
                blob.take(); // closed: the engine has let it go
                writeAs<ISC_QUAD>(p, id);
                break;
            }
            default:
                // A NULL-typed parameter with a value (e.g. "? IS NULL"): text converts.
                throw ArgumentError(QStringLiteral("Tipo de parâmetro não suportado em :%1.").arg(parsed.params[i]));
            }
        }
        // The values may be large: they need not stay.
        for (QByteArray& b : texts) b.clear();
    }

    QByteArray readBlob(ITransaction* tra, ISC_QUAD id)
    {
        fb::Status st;
        fb::Ref<IBlob> blob(ci.att->openBlob(&st, tra, &id, 0, nullptr));
        QByteArray out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                out.append(buf, got);
            else
                break;
        }
        blob->close(&st);
        blob.take(); // closed: the engine has let it go
        return out;
    }

    void readRow(ITransaction* tra, std::vector<Value>& row)
    {
        const unsigned n = unsigned(fields.size());
        row.resize(n);
        const unsigned char* base = outBuf.data();
        for (unsigned i = 0; i < n; ++i) {
            const Slot& slot = outSlots[i];
            if (readAs<short>(base + slot.nullOffset) != 0) {
                row[i] = Value();
                continue;
            }
            const unsigned char* p = base + slot.offset;
            const FieldInfo& f = fields[i];
            switch (f.sqlType) {
            case SQL_VARYING: {
                const unsigned short len = readAs<unsigned short>(p);
                row[i] = slot.charset == kCsOctets ? Value(QByteArray(reinterpret_cast<const char*>(p + 2), len))
                                                   : Value(QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len));
                break;
            }
            case SQL_TEXT: {
                if (slot.charset == kCsOctets) {
                    row[i] = Value(QByteArray(reinterpret_cast<const char*>(p), f.length));
                } else {
                    QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), f.length);
                    qsizetype e = s.size();
                    while (e > 0 && s[e - 1] == u' ') --e;
                    s.truncate(e);
                    row[i] = Value(s);
                }
                break;
            }
            case SQL_SHORT: row[i] = Value::scaled(readAs<short>(p), f.scale); break;
            case SQL_LONG: row[i] = Value::scaled(readAs<ISC_LONG>(p), f.scale); break;
            case SQL_INT64: row[i] = Value::scaled(readAs<ISC_INT64>(p), f.scale); break;
            case SQL_FLOAT: row[i] = Value(double(readAs<float>(p))); break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT: row[i] = Value(readAs<double>(p)); break;
            case SQL_BOOLEAN: row[i] = Value(*p != 0); break;
            case SQL_TYPE_DATE: row[i] = Value(decodeDate(readAs<ISC_DATE>(p))); break;
            case SQL_TYPE_TIME: row[i] = Value(decodeTime(readAs<ISC_TIME>(p))); break;
            case SQL_TIMESTAMP: {
                const auto ts = readAs<ISC_TIMESTAMP>(p);
                row[i] = Value(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
                break;
            }
            case SQL_BLOB: {
                const QByteArray b = readBlob(tra, readAs<ISC_QUAD>(p));
                row[i] = f.subType == 1 ? Value(QString::fromUtf8(b)) : Value(b);
                break;
            }
            default: row[i] = Value(); break;
            }
        }
    }

    bool isSelect() const { return stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd; }
};

Query::Query(Connection& conn, const QString& sql) : m_conn(conn), d(std::make_unique<Impl>(conn))
{
    setSql(sql);
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    d->closeCursor(true);
    d->letGo();
    m_sql = sql;
    d->parsed = parseNamedParams(sql);
    d->perTransaction = sql.contains(QLatin1String("MON$"), Qt::CaseInsensitive)
                        || sql.contains(QLatin1String("USER_TRANSACTION"), Qt::CaseInsensitive);
    d->dynamicSql = sql.contains(QLatin1String("EXECUTE STATEMENT"), Qt::CaseInsensitive);
    d->values.clear();
    d->valueOf.clear();
    d->valueIndex.clear();
    d->distinctNames.clear();
    for (const QString& n : d->parsed.params) {
        auto it = d->valueIndex.constFind(n);
        if (it == d->valueIndex.cend()) {
            it = d->valueIndex.insert(n, int(d->values.size()));
            d->distinctNames << n;
            d->values.emplace_back();
        }
        d->valueOf.push_back(*it);
    }
    m_row.clear();
    m_hasRow = false;
    m_rowsAffected = 0;
}

QStringList Query::paramNames() const
{
    return d->distinctNames;
}

namespace {

// The entry of a name kept in upper case; the name as given is tried first (it usually is).
int lookUp(const QHash<QString, int>& index, const QString& name)
{
    auto it = index.constFind(name);
    if (it == index.cend()) it = index.constFind(name.toUpper());
    return it == index.cend() ? -1 : *it;
}

} // namespace

bool Query::hasParam(const QString& name) const
{
    return lookUp(d->valueIndex, name) >= 0;
}

Query& Query::bind(const QString& name, const Value& value)
{
    const int i = lookUp(d->valueIndex, name);
    if (i < 0) throw ArgumentError(QStringLiteral("Parâmetro :%1 não existe no comando SQL.").arg(name));
    d->values[size_t(i)] = value;
    return *this;
}

Query& Query::bindAt(int index, const Value& value)
{
    if (index < 0 || size_t(index) >= d->values.size())
        throw ArgumentError(QStringLiteral("O comando SQL não tem o parâmetro de número %1.").arg(index + 1));
    d->values[size_t(index)] = value;
    return *this;
}

Query& Query::bind(const Params& params)
{
    for (const auto& [n, v] : params) bind(n, v);
    return *this;
}

Value Query::paramValue(const QString& name) const
{
    const int i = lookUp(d->valueIndex, name);
    return i < 0 ? Value() : d->values[size_t(i)];
}

void Query::clearParams()
{
    for (Value& v : d->values) v = Value();
}

void Query::prepare()
{
    d->prepare();
}

void Query::exec()
{
    close();
    d->prepare();
    if (d->isSelect()) {
        open();
        next();
        const bool had = m_hasRow;
        const std::vector<Value> row = m_row;
        close();
        m_row = row;
        m_hasRow = had;
        m_rowsAffected = had ? 1 : 0;
        return;
    }
    // A statement that waited on a row lock and then met the other transaction's committed
    // change fails with an update conflict. Read committed lets the same statement run again
    // and see the committed row, so it is retried; a wait that ran out its time-out is not.
    const int timeoutMs = d->conn.params().lockTimeoutSeconds * 1000;
    // A schema change meets the statements this connection keeps idle: they are dropped before
    // it runs, so no later query of the same text reads the old shape (and none holds an
    // object the change needs).
    if (d->stmtType == isc_info_sql_stmt_ddl || d->dynamicSql) d->ci.dropIdle();
    bool idleDropped = false;
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        try {
            execOnce();
            return;
        } catch (const Error& e) {
            if (e.hasCode(isc_obj_in_use) && !idleDropped && !d->ci.idle.empty()) {
                d->ci.dropIdle();
                idleDropped = true;
                --attempt;
                continue;
            }
            const bool retry =
                e.hasCode(isc_update_conflict) && attempt < 5 && (timeoutMs <= 0 || timer.elapsed() < timeoutMs - 1000);
            if (!retry) throw;
        }
    }
}

void Query::execOnce()
{
    Connection::Impl& ci = d->ci;
    fb::Status st;
    ITransaction* tra = ci.shared;
    const bool own = tra == nullptr;
    auto undo = [&] {
        m_hasRow = false;
        if (own && tra) {
            try {
                fb::Status s2;
                tra->rollback(&s2);
            } catch (const FbException&) {
                tra->release();
            }
        }
    };
    try {
        if (own) tra = ci.startTransaction();
        d->buildInput(tra);
        const bool hasOut = !d->fields.empty();
        d->stmt->execute(&st, tra, d->inMeta, d->inBuf.empty() ? nullptr : d->inBuf.data(), hasOut ? d->outMeta : nullptr,
                         hasOut ? d->outBuf.data() : nullptr);
        m_rowsAffected = qint64(d->stmt->getAffectedRecords(&st));
        if (hasOut) {
            d->readRow(tra, m_row);
            m_hasRow = true;
        }
        if (own) tra->commit(&st);
    } catch (const FbException& e) {
        undo();
        throw fb::toError(e);
    } catch (...) {
        undo();
        throw;
    }
}

Query& Query::open()
{
    close();
    d->prepare();
    Connection::Impl& ci = d->ci;
    fb::Status st;
    using Tra = Impl::Tra;
    // Outside the shared transaction a plain select reads in the connection's read
    // transaction; one that writes, or sends blobs, gets a transaction of its own.
    d->traKind = ci.shared                                                                                       ? Tra::Shared
                 : d->stmtType == isc_info_sql_stmt_select && !d->blobParams && !d->writes && !d->perTransaction ? Tra::Read
                                                                                                                 : Tra::Own;
    d->fetched = false;
    try {
        d->cursorTra = d->traKind == Tra::Shared ? ci.shared
                       : d->traKind == Tra::Read ? ci.readTransaction()
                                                 : ci.startTransaction();
        d->buildInput(d->cursorTra);
        d->rs = d->stmt->openCursor(&st, d->cursorTra, d->inMeta, d->inBuf.empty() ? nullptr : d->inBuf.data(), d->outMeta, 0);
    } catch (const FbException& e) {
        const bool retry = d->traKind == Tra::Read && fb::toError(e).hasCode(isc_read_only_trans);
        d->closeCursor(true);
        if (!retry) throw fb::toError(e);
        d->writes = true;
        return open();
    } catch (...) {
        d->closeCursor(true);
        throw;
    }
    return *this;
}

bool Query::next()
{
    if (!d->rs) {
        m_hasRow = false;
        return false;
    }
    fb::Status st;
    try {
        if (d->rs->fetchNext(&st, d->outBuf.data()) == IStatus::RESULT_OK) {
            d->fetched = true;
            d->readRow(d->cursorTra, m_row);
            m_hasRow = true;
            return true;
        }
    } catch (const FbException& e) {
        m_hasRow = false;
        // A selectable procedure that writes, met before it gave a row: again in a
        // transaction that may write (the refused write left nothing behind).
        const bool retry = d->traKind == Impl::Tra::Read && !d->fetched && fb::toError(e).hasCode(isc_read_only_trans);
        d->closeCursor(true);
        if (!retry) throw fb::toError(e);
        d->writes = true;
        open();
        return next();
    }
    m_hasRow = false;
    d->closeCursor(false);
    return false;
}

void Query::close()
{
    d->closeCursor(false);
    m_hasRow = false;
}

bool Query::isOpen() const
{
    return d->rs != nullptr;
}

int Query::fieldCount() const
{
    return int(fields().size());
}

const std::vector<FieldInfo>& Query::fields() const
{
    d->prepare();
    return d->fields;
}

const FieldInfo& Query::field(int i) const
{
    return fields().at(size_t(i));
}

int Query::fieldIndex(const QString& name) const
{
    d->prepare();
    return lookUp(d->fieldIndex, name);
}

const Value& Query::value(int i) const
{
    if (!m_hasRow || i < 0 || size_t(i) >= m_row.size())
        throw InvalidOperation(QStringLiteral("Não há registro atual na consulta."));
    return m_row[size_t(i)];
}

const Value& Query::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw ArgumentError(QStringLiteral("Campo %1 não existe na consulta.").arg(name));
    return value(i);
}

} // namespace zorv::db
