#include "Query.h"

#include "ConnectionImpl.h"
#include "SqlText.h"

#include <QElapsedTimer>
#include <cstring>
#include <map>

namespace zorv::db {

using namespace Firebird;

namespace {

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

ISC_DATE encodeDate(const QDate& d) { return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }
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

struct Query::Impl final : QueryHandle {
    Connection& conn;
    Connection::Impl& ci;
    ParsedSql parsed;
    QStringList distinctNames;
    std::map<QString, Value> values;

    IStatement* stmt = nullptr;
    unsigned stmtType = 0;
    IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> outBuf;
    std::vector<FieldInfo> fields;
    std::vector<ParamType> serverParams;

    // Input message cache: rebuilt only when the wire types change.
    std::vector<ParamType> inTypes;
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuf;

    IResultSet* rs = nullptr;
    ITransaction* cursorTra = nullptr;   // the cursor's transaction
    bool ownTra = false;                 // cursorTra is ours (autocommit), not the shared one

    Impl(Connection& c) : conn(c), ci(*c.impl()) { ci.queries.insert(this); }
    ~Impl() override
    {
        closeCursor(true);
        dropStatement();
        ci.queries.erase(this);
    }

    void dropStatement()
    {
        if (inMeta) { inMeta->release(); inMeta = nullptr; }
        inTypes.clear();
        if (outMeta) { outMeta->release(); outMeta = nullptr; }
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
                if (!quiet) { endOwnTransaction(true); throw fb::toError(e); }
            }
        }
        endOwnTransaction(quiet);
    }

    void endOwnTransaction(bool quiet)
    {
        if (cursorTra && ownTra) {
            ITransaction* t = cursorTra;
            cursorTra = nullptr;
            fb::Status st;
            try {
                t->commit(&st);
            } catch (const FbException& e) {
                try { t->rollback(&st); } catch (const FbException&) { t->release(); }
                if (!quiet) throw fb::toError(e);
            }
        }
        cursorTra = nullptr;
        ownTra = false;
    }

    void sharedTransactionEnding() override
    {
        if (rs && !ownTra) closeCursor(true);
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
        fb::Status st;
        ITransaction* tra = ci.shared;
        bool own = false;
        try {
            if (!tra) { tra = ci.startTransaction(); own = true; }
            const QByteArray text = parsed.sql.toUtf8();
            stmt = ci.att->prepare(&st, tra, unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
                                   IStatement::PREPARE_PREFETCH_METADATA);
            if (own) { tra->commit(&st); own = false; }
            stmtType = stmt->getType(&st);

            IMessageMetadata* im = stmt->getInputMetadata(&st);
            const unsigned nin = im->getCount(&st);
            serverParams.resize(nin);
            for (unsigned i = 0; i < nin; ++i) {
                serverParams[i] = {im->getType(&st, i), im->getSubType(&st, i), im->getScale(&st, i),
                                   im->getLength(&st, i), im->getCharSet(&st, i)};
            }
            im->release();

            outMeta = stmt->getOutputMetadata(&st);
            const unsigned nout = outMeta->getCount(&st);
            outBuf.assign(outMeta->getMessageLength(&st), 0);
            fields.clear();
            for (unsigned i = 0; i < nout; ++i) {
                FieldInfo f;
                f.name = fb::name(outMeta->getAlias(&st, i)).toUpper();
                f.relation = fb::name(outMeta->getRelation(&st, i));
                f.column = fb::name(outMeta->getField(&st, i));
                f.sqlType = int(outMeta->getType(&st, i));
                f.subType = outMeta->getSubType(&st, i);
                f.scale = -outMeta->getScale(&st, i);
                f.length = int(outMeta->getLength(&st, i));
                f.nullable = outMeta->isNullable(&st, i);
                fields.push_back(f);
            }
        } catch (const FbException& e) {
            if (own) { try { fb::Status s2; tra->rollback(&s2); } catch (const FbException&) { tra->release(); } }
            dropStatement();
            throw fb::toError(e);
        }
        if (serverParams.size() != parsed.params.size()) {
            const auto n = serverParams.size();
            dropStatement();
            throw ArgumentError(QStringLiteral("O comando SQL tem %1 parâmetro(s) sem nome; use :NOME.").arg(n));
        }
    }

    ParamType wireType(unsigned i, const Value& v) const
    {
        const ParamType& server = serverParams[i];
        ParamType t;
        switch (v.kind()) {
        case Value::Kind::Null:
            t = server;
            break;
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
            const bool bytes = v.kind() == Value::Kind::Bytes;
            const unsigned need = unsigned(bytes ? v.toByteArray().size() : v.toString().toUtf8().size());
            const bool serverText = server.type == SQL_VARYING || server.type == SQL_TEXT;
            t.type = SQL_VARYING;
            t.charset = bytes ? kCsOctets : kCsUtf8;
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
        std::vector<const Value*> vals(n);
        std::vector<ParamType> types(n);
        for (unsigned i = 0; i < n; ++i) {
            vals[i] = &values[parsed.params[i]];
            types[i] = wireType(i, *vals[i]);
        }
        if (!inMeta || types != inTypes) {
            if (inMeta) { inMeta->release(); inMeta = nullptr; }
            IMetadataBuilder* b = fb::master()->getMetadataBuilder(&st, n);
            for (unsigned i = 0; i < n; ++i) {
                b->setType(&st, i, types[i].type | 1u);
                b->setSubType(&st, i, types[i].subType);
                b->setScale(&st, i, types[i].scale);
                b->setLength(&st, i, types[i].length);
                b->setCharSet(&st, i, types[i].charset);
            }
            inMeta = b->getMetadata(&st);
            b->release();
            inTypes = types;
            inBuf.assign(inMeta->getMessageLength(&st), 0);
        }
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = *vals[i];
            unsigned char* p = inBuf.data() + inMeta->getOffset(&st, i);
            writeAs<short>(inBuf.data() + inMeta->getNullOffset(&st, i), v.isNull() ? -1 : 0);
            if (v.isNull()) continue;
            switch (types[i].type) {
            case SQL_BOOLEAN: *p = v.toBool() ? 1 : 0; break;
            case SQL_INT64: writeAs<std::int64_t>(p, v.toScaled().raw); break;
            case SQL_DOUBLE: writeAs<double>(p, v.toDouble()); break;
            case SQL_VARYING: {
                const QByteArray b = v.kind() == Value::Kind::Bytes ? v.toByteArray() : v.toString().toUtf8();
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
                const QByteArray b = v.kind() == Value::Kind::Bytes ? v.toByteArray() : v.toString().toUtf8();
                ISC_QUAD id{};
                IBlob* blob = ci.att->createBlob(&st, tra, &id, 0, nullptr);
                for (qsizetype off = 0; off < b.size(); off += 32768) {
                    const qsizetype len = std::min<qsizetype>(32768, b.size() - off);
                    blob->putSegment(&st, unsigned(len), b.constData() + off);
                }
                blob->close(&st);
                writeAs<ISC_QUAD>(p, id);
                break;
            }
            default:
                // A NULL-typed parameter with a value (e.g. "? IS NULL"): text converts.
                throw ArgumentError(QStringLiteral("Tipo de parâmetro não suportado em :%1.").arg(parsed.params[i]));
            }
        }
    }

    QByteArray readBlob(ITransaction* tra, ISC_QUAD id)
    {
        fb::Status st;
        IBlob* blob = ci.att->openBlob(&st, tra, &id, 0, nullptr);
        QByteArray out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, got);
            else break;
        }
        blob->close(&st);
        return out;
    }

    void readRow(ITransaction* tra, std::vector<Value>& row)
    {
        fb::Status st;
        const unsigned n = unsigned(fields.size());
        row.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned char* base = outBuf.data();
            if (readAs<short>(base + outMeta->getNullOffset(&st, i)) != 0) {
                row[i] = Value();
                continue;
            }
            const unsigned char* p = base + outMeta->getOffset(&st, i);
            const FieldInfo& f = fields[i];
            switch (f.sqlType) {
            case SQL_VARYING: {
                const unsigned short len = readAs<unsigned short>(p);
                row[i] = outMeta->getCharSet(&st, i) == kCsOctets
                             ? Value(QByteArray(reinterpret_cast<const char*>(p + 2), len))
                             : Value(QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len));
                break;
            }
            case SQL_TEXT: {
                if (outMeta->getCharSet(&st, i) == kCsOctets) {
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
            default:
                row[i] = Value();
                break;
            }
        }
    }

    bool isSelect() const
    {
        return stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
    }
};

Query::Query(Connection& conn, const QString& sql) : m_conn(conn), d(std::make_unique<Impl>(conn))
{
    setSql(sql);
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    d->closeCursor(true);
    d->dropStatement();
    m_sql = sql;
    d->parsed = parseNamedParams(sql);
    d->values.clear();
    d->distinctNames.clear();
    for (const QString& n : d->parsed.params) {
        if (!d->distinctNames.contains(n)) d->distinctNames << n;
        d->values[n];
    }
    m_row.clear();
    m_hasRow = false;
    m_rowsAffected = 0;
}

QStringList Query::paramNames() const { return d->distinctNames; }

bool Query::hasParam(const QString& name) const { return d->values.count(name.toUpper()) != 0; }

Query& Query::bind(const QString& name, const Value& value)
{
    auto it = d->values.find(name.toUpper());
    if (it == d->values.end())
        throw ArgumentError(QStringLiteral("Parâmetro :%1 não existe no comando SQL.").arg(name));
    it->second = value;
    return *this;
}

Query& Query::bind(const Params& params)
{
    for (const auto& [n, v] : params) bind(n, v);
    return *this;
}

Value Query::paramValue(const QString& name) const
{
    auto it = d->values.find(name.toUpper());
    return it == d->values.end() ? Value() : it->second;
}

void Query::clearParams()
{
    for (auto& [n, v] : d->values) v = Value();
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
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        try {
            execOnce();
            return;
        } catch (const Error& e) {
            const bool retry = e.hasCode(isc_update_conflict) && attempt < 5
                               && (timeoutMs <= 0 || timer.elapsed() < timeoutMs - 1000);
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
            try { fb::Status s2; tra->rollback(&s2); } catch (const FbException&) { tra->release(); }
        }
    };
    try {
        if (own) tra = ci.startTransaction();
        d->buildInput(tra);
        const bool hasOut = !d->fields.empty();
        d->stmt->execute(&st, tra, d->inMeta, d->inBuf.empty() ? nullptr : d->inBuf.data(),
                         hasOut ? d->outMeta : nullptr, hasOut ? d->outBuf.data() : nullptr);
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
    d->ownTra = ci.shared == nullptr;
    try {
        d->cursorTra = d->ownTra ? ci.startTransaction() : ci.shared;
        d->buildInput(d->cursorTra);
        d->rs = d->stmt->openCursor(&st, d->cursorTra, d->inMeta, d->inBuf.empty() ? nullptr : d->inBuf.data(),
                                    d->outMeta, 0);
    } catch (const FbException& e) {
        d->closeCursor(true);
        throw fb::toError(e);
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
            d->readRow(d->cursorTra, m_row);
            m_hasRow = true;
            return true;
        }
    } catch (const FbException& e) {
        m_hasRow = false;
        d->closeCursor(true);
        throw fb::toError(e);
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

bool Query::isOpen() const { return d->rs != nullptr; }

int Query::fieldCount() const { return int(fields().size()); }

const std::vector<FieldInfo>& Query::fields() const
{
    d->prepare();
    return d->fields;
}

const FieldInfo& Query::field(int i) const { return fields().at(size_t(i)); }

int Query::fieldIndex(const QString& name) const
{
    const auto& f = fields();
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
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
