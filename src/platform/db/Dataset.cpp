/*
 * Holds a query's rows in memory with a cursor, and writes edits back to one table. open() loads
 * the rows and describes the fields; insert(), append() and edit() put the current row into an
 * editing state, setValue() changes it in place, and post() or cancel() ends that state. Moving
 * the cursor posts a pending edit first. Writes go out as SQL built from the fields that belong to
 * the update table, with the rows found by the key fields. Hooks and signals tell the owner and
 * the views about each step.
 */
#include "Dataset.h"

#include "Fb.h"
#include "SqlText.h"

namespace zorv::db {

namespace {

// Integer types give Number because NUMERIC columns arrive as scaled integers, with the scale kept
// in the field. A blob is Text only when its subtype is 1; other blobs are Bytes.
Value::Kind kindOf(const FieldInfo& f)
{
    switch (f.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return Value::Kind::Number;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Value::Kind::Double;
    case SQL_BOOLEAN: return Value::Kind::Bool;
    case SQL_TYPE_DATE: return Value::Kind::Date;
    case SQL_TYPE_TIME: return Value::Kind::Time;
    case SQL_TIMESTAMP: return Value::Kind::DateTime;
    case SQL_BLOB: return f.subType == 1 ? Value::Kind::Text : Value::Kind::Bytes;
    default: return Value::Kind::Text;
    }
}

// Zero and false count as filled in; only NULL and the empty text are blank.
bool isBlank(const Value& v)
{
    return v.isNull() || (v.kind() == Value::Kind::Text && v.toString().isEmpty());
}

// Compares a cell with a search key for locate(). NULL matches only NULL. If either side is text
// both are compared as text, and only then do the options matter: with partialKey, "Maria" matches
// the key "Mar". A conversion that fails means no match, not an error.
bool matches(const Value& have, const Value& key, Dataset::LocateOptions opts)
{
    if (have.isNull() || key.isNull()) return have.isNull() && key.isNull();
    if (have.kind() == Value::Kind::Text || key.kind() == Value::Kind::Text) {
        const QString a = have.toString();
        const QString b = key.toString();
        const Qt::CaseSensitivity cs = opts.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return opts.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    if (have.kind() == Value::Kind::Number && key.kind() == Value::Kind::Number) return have == key;
    try {
        if (have.kind() == Value::Kind::Date || have.kind() == Value::Kind::DateTime)
            return have.toDateTime() == key.toDateTime();
        return have.toScaled() == key.toScaled() || have == key;
    } catch (const ConvertError&) {
        return false;
    }
}

// value() returns a reference even when there is no current row, so it needs an object that
// outlives the call.
const Value kNull;

} // namespace

Dataset::Dataset(Connection* conn, QObject* parent) : QObject(parent), m_conn(conn) {}

Dataset::~Dataset() = default;

void Dataset::setSql(const QString& sql)
{
    if (isActive()) close();
    m_sql = sql;
    // Parameters found in both the old and the new text keep their values: going from :A and :B to
    // :B and :C keeps B, drops A and leaves C null. A name used twice in the text is held once.
    const ParsedSql parsed = parseNamedParams(sql);
    Params kept;
    for (const QString& n : parsed.params) {
        bool seen = false;
        for (const auto& p : kept) seen = seen || p.first == n;
        if (seen) continue;
        Value v;
        for (const auto& p : m_params)
            if (p.first == n) v = p.second;
        kept.emplace_back(n, v);
    }
    m_params = std::move(kept);
}

Dataset& Dataset::bind(const QString& name, const Value& value)
{
    // The value is only stored here; rows already loaded do not change until the next open().
    const QString n = name.toUpper();
    for (auto& p : m_params) {
        if (p.first == n) {
            p.second = value;
            return *this;
        }
    }
    throw ArgumentError(QStringLiteral("Parâmetro :%1 não existe no comando SQL.").arg(name));
}

Value Dataset::param(const QString& name) const
{
    for (const auto& p : m_params)
        if (p.first == name.toUpper()) return p.second;
    return {};
}

QStringList Dataset::paramNames() const
{
    QStringList out;
    for (const auto& p : m_params) out << p.first;
    return out;
}

void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields)
{
    m_table = table.toUpper();
    // The prepared insert names the old table, so it cannot be used for the new one.
    m_insert.reset();
    m_keys.clear();
    for (const QString& k : keyFields) m_keys << k.toUpper();
}

void Dataset::defineField(const QString& name, Value::Kind kind, int scale, bool required)
{
    // Adding a field now would leave the loaded rows one value short. Fields defined here serve a
    // dataset without SQL, since open() replaces the list when it runs a query.
    if (isActive()) throw InvalidOperation(QStringLiteral("Não é possível definir campos com o conjunto de dados aberto."));
    DatasetField f;
    f.name = name.toUpper();
    f.kind = kind;
    f.scale = scale;
    f.required = required;
    m_fields.push_back(f);
    indexFields();
}

void Dataset::indexFields()
{
    m_fieldIndex.clear();
    // Backwards: a name given twice finds its first field.
    for (size_t i = m_fields.size(); i-- > 0;) m_fieldIndex.insert(m_fields[i].name.toUpper(), int(i));
}

void Dataset::open()
{
    if (isActive()) return;
    if (beforeOpen) beforeOpen(*this);
    m_rows.clear();
    // Without a connection or SQL the dataset opens empty on the fields already defined, and lives
    // in memory only.
    if (m_conn && !m_sql.isEmpty()) {
        Query q(*m_conn, m_sql);
        q.bind(m_params);
        q.open();
        std::vector<DatasetField> fields;
        for (const FieldInfo& fi : q.fields()) {
            DatasetField f;
            f.name = fi.name;
            f.relation = fi.relation;
            f.column = fi.column;
            f.kind = kindOf(fi);
            f.sqlType = fi.sqlType;
            f.scale = fi.scale;
            f.length = fi.length;
            f.maxChars = fi.charLength;
            // Keep captions and flags a window set on a previous open.
            for (const DatasetField& old : m_fields) {
                if (old.name == f.name) {
                    f.label = old.label;
                    f.readOnly = old.readOnly;
                }
            }
            // Only a column of the update table can be required; one joined from another table is
            // not written here. The test depends on the table name, so setUpdateTable() has to
            // come before open().
            f.required = !fi.nullable && !f.relation.isEmpty() && f.relation.compare(m_table, Qt::CaseInsensitive) == 0;
            fields.push_back(f);
        }
        while (q.next()) m_rows.push_back(q.row());
        // The insert kept prepared names columns: a different set of fields needs another.
        const auto sameColumn = [](const DatasetField& a, const DatasetField& b) {
            return a.name == b.name && a.relation == b.relation && a.column == b.column;
        };
        if (!std::equal(fields.begin(), fields.end(), m_fields.begin(), m_fields.end(), sameColumn)) m_insert.reset();
        m_fields = std::move(fields);
        indexFields();
        // Comes after the new fields are in place, because it marks their identity columns and
        // lifts the required flag set above.
        if (!m_table.isEmpty()) detectIdentity();
    }
    // State and cursor are settled before the signals, so a listener sees a complete dataset. An
    // empty result has no current row (-1) and is at both ends at once.
    m_state = State::Browse;
    m_modified = false;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    Q_EMIT opened();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_current);
    if (afterOpen) afterOpen(*this);
}

// Takes the query's rows into the loaded ones without reopening. With keys 1, 2 and 3 held and a
// query returning 3 and 4, row 3 is replaced in place, 4 is added at the end, the cursor goes to 4
// and the result is 2. Rows missing from the query stay, and without key fields each row is added.
int Dataset::merge(Query& q)
{
    requireBrowse("atualizar os registros");
    // Only the number of columns is checked. Rows are taken by position, so the query must list
    // its columns in the dataset's order.
    if (int(q.fields().size()) != fieldCount())
        throw InvalidOperation(
            QStringLiteral("A consulta tem %1 colunas; o conjunto de dados, %2.").arg(q.fields().size()).arg(fieldCount()));
    std::vector<size_t> keys;
    for (const QString& k : m_keys) {
        const int i = fieldIndex(k);
        if (i < 0) throw ArgumentError(QStringLiteral("Campo-chave %1 não existe na consulta.").arg(k));
        keys.push_back(size_t(i));
    }
    int taken = 0;
    int last = -1;
    while (q.next()) {
        const std::vector<Value>& row = q.row();
        int found = -1;
        if (!keys.empty()) {
            // Searched from the end: if several held rows share the key, the last one is replaced.
            for (int r = recordCount() - 1; r >= 0 && found < 0; --r) {
                const auto& held = m_rows[size_t(r)];
                bool same = true;
                for (size_t k : keys) same = same && held[k] == row[k];
                if (same) found = r;
            }
        }
        if (found >= 0) {
            m_rows[size_t(found)] = row;
            Q_EMIT rowChanged(found);
            last = found;
        } else {
            m_rows.push_back(row);
            last = recordCount() - 1;
            Q_EMIT rowInserted(last);
        }
        ++taken;
    }
    if (last >= 0) {
        m_bof = false;
        m_eof = false;
        setCurrent(last);
    }
    return taken;
}

void Dataset::close()
{
    if (!isActive()) return;
    // An edit in progress is dropped here without being posted and without beforeCancel. The field
    // list stays, so labels and read-only flags can be carried over by the next open().
    m_rows.clear();
    m_original.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_state = State::Inactive;
    Q_EMIT closed();
    Q_EMIT stateChanged(m_state);
}

void Dataset::refresh()
{
    requireBrowse("atualizar");
    std::vector<Value> key;
    const bool hasKey = !m_keys.isEmpty() && m_current >= 0;
    // The key values are copied now because close() clears the rows they come from.
    if (hasKey)
        for (const QString& k : m_keys) key.push_back(value(k));
    const int row = m_current;
    close();
    open();
    if (hasKey && locate(m_keys, key)) return;
    // The old record is gone, or there is no key: stay near the same position. From index 7 with 5
    // rows left, the cursor goes to index 4.
    if (row >= 0 && !m_rows.empty()) moveTo(std::min(row, recordCount() - 1));
}

void Dataset::setState(State s)
{
    if (m_state == s) return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void Dataset::setCurrent(int row)
{
    // Landing on the same row is silent, so a caller that changes what is at an index must emit
    // currentChanged itself, as insert() and remove() do.
    const bool changed = row != m_current;
    m_current = row;
    if (changed) {
        Q_EMIT currentChanged(row);
        if (afterScroll) afterScroll(*this);
    }
}

// Guards operations that need an open dataset with no pending edit. The text passed in completes
// the message, so it must be a verb phrase in Portuguese.
void Dataset::requireBrowse(const char* op) const
{
    if (m_state == State::Inactive)
        throw InvalidOperation(QStringLiteral("Não é possível %1: o conjunto de dados está fechado.").arg(QLatin1String(op)));
    if (isEditing())
        throw InvalidOperation(QStringLiteral("Não é possível %1: há um registro em edição.").arg(QLatin1String(op)));
}

void Dataset::first()
{
    // The post comes before any change to the cursor: if it throws, the cursor stays on the record
    // being edited. The other moves follow the same rule.
    if (isEditing()) post();
    m_bof = true;
    m_eof = m_rows.empty();
    if (!m_rows.empty()) setCurrent(0);
}

void Dataset::last()
{
    if (isEditing()) post();
    m_eof = true;
    m_bof = m_rows.empty();
    if (!m_rows.empty()) setCurrent(recordCount() - 1);
}

void Dataset::next()
{
    if (isEditing()) post();
    // The end is flagged only by a step beyond the last row. With 3 rows, next() from index 1 goes
    // to index 2 with m_eof false, and one more call stays on 2 and sets it. A loop that runs
    // until the end therefore still handles the last row.
    if (m_current + 1 < recordCount()) {
        m_bof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    if (isEditing()) post();
    // Mirrors next(): m_bof is set by a step before the first row, not by arriving on it.
    if (m_current > 0) {
        m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

bool Dataset::moveTo(int row)
{
    if (row < 0 || row >= recordCount()) return false;
    // Moving to the row being edited does not post it.
    if (isEditing() && row != m_current) post();
    m_bof = row == 0;
    m_eof = false;
    setCurrent(row);
    return true;
}

// The reference points into the field list, so it must not be kept across defineField() or an
// open() that runs a query.
DatasetField& Dataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0) throw ArgumentError(QStringLiteral("Campo %1 não existe.").arg(name));
    return m_fields[size_t(i)];
}

int Dataset::fieldIndex(const QString& name) const
{
    // The name is tried as given first, so one already in upper case needs no conversion.
    auto it = m_fieldIndex.constFind(name);
    if (it == m_fieldIndex.cend()) it = m_fieldIndex.constFind(name.toUpper());
    return it == m_fieldIndex.cend() ? -1 : *it;
}

const Value& Dataset::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw ArgumentError(QStringLiteral("Campo %1 não existe.").arg(name));
    return value(i);
}

const Value& Dataset::value(int col) const
{
    if (m_current < 0) return kNull;
    return valueAt(m_current, col);
}

const Value& Dataset::valueAt(int row, int col) const
{
    // Both indexes are checked: one out of range throws std::out_of_range, unlike value(), which
    // answers null when there is no current row.
    return m_rows.at(size_t(row)).at(size_t(col));
}

void Dataset::setValue(const QString& name, const Value& value)
{
    if (!isEditing()) throw InvalidOperation(QStringLiteral("O conjunto de dados não está em modo de inclusão ou edição."));
    const int i = fieldIndex(name);
    if (i < 0) throw ArgumentError(QStringLiteral("Campo %1 não existe.").arg(name));
    setValue(i, value);
}

void Dataset::setValue(int i, const Value& value)
{
    if (!isEditing()) throw InvalidOperation(QStringLiteral("O conjunto de dados não está em modo de inclusão ou edição."));
    // Columns count from 0 in the code but from 1 in the message: index 4 is reported as field 5.
    if (i < 0 || i >= fieldCount()) throw ArgumentError(QStringLiteral("Campo de número %1 não existe.").arg(i + 1));
    Value& slot = m_rows[size_t(m_current)][size_t(i)];
    // An empty text clears the field, as the edit controls expect.
    const Value v = value.kind() == Value::Kind::Text && value.toString().isEmpty() ? Value() : value;
    // The kind is compared as well as the value, so a change of kind alone is still stored.
    // Setting what is already there neither marks the record modified nor signals the views.
    if (slot == v && slot.kind() == v.kind()) return;
    slot = v;
    m_modified = true;
    Q_EMIT rowChanged(m_current);
}

void Dataset::insert()
{
    requireBrowse("incluir");
    if (beforeInsert) beforeInsert(*this);
    // The new row takes the current position and pushes the old one down: with the cursor at 2,
    // the new row is at 2 and the old one moves to 3. In an empty dataset it goes to 0.
    const int at = m_current < 0 ? 0 : m_current;
    m_rows.insert(m_rows.begin() + at, std::vector<Value>(m_fields.size()));
    // Set directly, because the index may be the same as before and setCurrent() would then signal
    // nothing although the record is another one.
    m_current = at;
    m_modified = false;
    Q_EMIT rowInserted(at);
    Q_EMIT currentChanged(at);
    setState(State::Insert);
    // Called once the state is Insert, so the hook can fill in starting values with setValue().
    if (onNewRecord) onNewRecord(*this);
}

void Dataset::append()
{
    requireBrowse("incluir");
    if (beforeInsert) beforeInsert(*this);
    // Differs from insert() only in where the row goes: after the last one, whatever the cursor.
    m_rows.emplace_back(m_fields.size());
    m_current = recordCount() - 1;
    m_modified = false;
    Q_EMIT rowInserted(m_current);
    Q_EMIT currentChanged(m_current);
    setState(State::Insert);
    if (onNewRecord) onNewRecord(*this);
}

void Dataset::edit()
{
    // Asking again during an edit or insert is harmless and keeps the first copy of the original
    // row.
    if (m_state == State::Edit || m_state == State::Insert) return;
    requireBrowse("alterar");
    if (m_current < 0) throw InvalidOperation(QStringLiteral("Não há registro para alterar."));
    if (beforeEdit) beforeEdit(*this);
    // This copy serves three uses: cancel() puts it back, writeUpdate() compares against it to
    // find the changed columns, and its key values find the stored row.
    m_original = m_rows[size_t(m_current)];
    m_modified = false;
    setState(State::Edit);
}

void Dataset::checkRequired() const
{
    const auto& row = m_rows[size_t(m_current)];
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const DatasetField& f = m_fields[i];
        // Identity columns may be blank, as the database generates their values.
        if (f.required && !f.autoIncrement && isBlank(row[i]))
            throw Error(QStringLiteral("O campo \"%1\" deve ser preenchido.").arg(f.displayName()));
        // A text longer than its column is told here, in words, not by the engine's truncation.
        if (f.maxChars > 0 && row[i].kind() == Value::Kind::Text && f.relation.compare(m_table, Qt::CaseInsensitive) == 0) {
            // Counts code points, as the column's limit is in characters. A symbol outside the
            // basic plane takes two QString units but counts as one here.
            const qsizetype n = row[i].toString().toUcs4().size();
            if (n > f.maxChars)
                throw Error(QStringLiteral("O campo \"%1\" aceita no máximo %2 caracteres, e foram informados %3.")
                                .arg(f.displayName())
                                .arg(f.maxChars)
                                .arg(n));
        }
    }
}

void Dataset::addRecordWriter(QObject* owner, std::function<void()> write)
{
    // Writers run in the order added, just before a post, to move values not yet stored into the
    // record. The owner is tracked weakly, so a destroyed one turns into a null entry.
    m_writers.emplace_back(owner, std::move(write));
}

void Dataset::removeRecordWriters(QObject* owner)
{
    // Also sweeps out entries whose owner no longer exists.
    std::erase_if(m_writers, [owner](const auto& w) { return w.first.isNull() || w.first == owner; });
}

void Dataset::updateRecord()
{
    if (!isEditing()) return;
    std::erase_if(m_writers, [](const auto& w) { return w.first.isNull(); });
    // A copy: a writer may add or remove writers.
    const auto writers = m_writers;
    // The owner is tested again inside the loop, since one writer may destroy the owner of a later
    // one.
    for (const auto& [owner, write] : writers)
        if (owner && write) write();
}

void Dataset::post()
{
    if (!isEditing()) return;
    // The order matters: writers bring in pending values, beforePost may still change or refuse
    // the record, and only then is the final content checked and written. A throw at any of these
    // steps leaves the dataset editing, with the original row kept, so the user can correct and
    // post again.
    updateRecord();
    if (beforePost) beforePost(*this);
    checkRequired();
    // Without a connection or an update table the change stays in memory only.
    if (m_conn && !m_table.isEmpty()) {
        if (m_state == State::Insert)
            writeInsert();
        else
            writeUpdate();
    }
    m_original.clear();
    m_modified = false;
    setState(State::Browse);
    Q_EMIT rowChanged(m_current);
    if (afterPost) afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    if (m_state == State::Insert) {
        // Back to browsing on a row that exists before anyone hears of the removal: a grid that
        // moves its cursor on rowRemoved must not post the row just dropped.
        const int row = m_current;
        m_rows.erase(m_rows.begin() + row);
        // The cursor falls on the row that followed the dropped one, or on the new last row if
        // there was none.
        m_current = m_rows.empty() ? -1 : std::min(row, recordCount() - 1);
        m_original.clear();
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowRemoved(row);
        Q_EMIT currentChanged(m_current);
        return;
    } else {
        // An edit is undone by putting back the copy made in edit(); nothing had been sent to the
        // database by this edit.
        m_rows[size_t(m_current)] = m_original;
        Q_EMIT rowChanged(m_current);
    }
    m_original.clear();
    m_modified = false;
    setState(State::Browse);
}

void Dataset::remove()
{
    requireBrowse("excluir");
    if (m_current < 0) throw InvalidOperation(QStringLiteral("Não há registro para excluir."));
    if (beforeDelete) beforeDelete(*this);
    // The database comes first: if the delete fails, the exception leaves the row in memory.
    if (m_conn && !m_table.isEmpty()) writeDelete();
    const int row = m_current;
    m_rows.erase(m_rows.begin() + row);
    Q_EMIT rowRemoved(row);
    // The following row slides into the same index. Removing index 4 of 5 rows moves the cursor to
    // 3, and removing the only row gives -1.
    m_current = m_rows.empty() ? -1 : std::min(row, recordCount() - 1);
    m_eof = m_rows.empty();
    Q_EMIT currentChanged(m_current);
    if (afterDelete) afterDelete(*this);
}

Dataset::Snapshot Dataset::snapshot() const
{
    // Copies the rows and the editing state, but not the field list, so a snapshot fits only the
    // fields it was taken with.
    return Snapshot{m_rows, m_original, m_current, m_state, m_modified};
}

void Dataset::restore(const Snapshot& s)
{
    // Restoring puts back memory only: it undoes nothing in the database and does not reopen a
    // closed dataset.
    if (!isActive() || s.state == State::Inactive)
        throw InvalidOperation(QStringLiteral("O conjunto de dados não pode voltar a um estado sem estar aberto."));
    const int antes = recordCount();
    m_rows = s.rows;
    m_original = s.original;
    m_modified = s.modified;
    // With an equal count the views can keep their rows and just repaint each one.
    if (recordCount() == antes) {
        for (int r = 0; r < recordCount(); ++r) Q_EMIT rowChanged(r);
    } else {
        Q_EMIT opened(); // a different number of rows: views rebuild
    }
    m_bof = m_rows.empty();
    m_eof = m_rows.empty();
    // The state first: whoever follows the current record sees it editing again.
    m_current = s.current;
    setState(s.state);
    Q_EMIT currentChanged(m_current);
}

bool Dataset::locate(const QString& field, const Value& key, LocateOptions opts)
{
    return locate(QStringList{field}, std::vector<Value>{key}, opts);
}

bool Dataset::locate(const QStringList& fields, const std::vector<Value>& keys, LocateOptions opts)
{
    if (!isActive()) return false;
    // A pending edit is posted before the search, so locate() can throw as post() does, and the
    // search sees the posted values.
    if (isEditing()) post();
    std::vector<int> cols;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0) throw ArgumentError(QStringLiteral("Campo %1 não existe.").arg(f));
        cols.push_back(i);
    }
    // Searches the loaded rows, not the database, and stops at the first match. When nothing
    // matches the cursor stays where it was.
    for (int r = 0; r < recordCount(); ++r) {
        bool all = true;
        // Each field needs a key at the same position: too few keys throw std::out_of_range.
        for (size_t k = 0; k < cols.size() && all; ++k) all = matches(m_rows[size_t(r)][size_t(cols[k])], keys.at(k), opts);
        if (all) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

void Dataset::detectIdentity()
{
    // The system tables are asked once per table name and the answer is kept for later opens. An
    // identity column added afterwards is not noticed until the update table changes.
    if (m_identityTable != m_table) {
        Query q(*m_conn, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                        "where RDB$RELATION_NAME = :T and RDB$IDENTITY_TYPE is not null"));
        q.bind(QStringLiteral("T"), m_table).open();
        m_identity.clear();
        while (q.next()) m_identity << q.value(0).toString().toUpper();
        m_identityTable = m_table;
    }
    // The flags are set again on each open, because open() builds new field entries. The real
    // column name is tested, so an identity column selected under an alias is still found.
    for (DatasetField& f : m_fields) {
        const bool own = f.relation.compare(m_table, Qt::CaseInsensitive) == 0;
        f.autoIncrement = own && m_identity.contains(f.column.toUpper());
        if (f.autoIncrement) f.required = false;
    }
}

// Completes an update or delete with a condition on the key fields. For key ID the text ends in
// "where ID = :OLD_ID"; the OLD_ prefix keeps the stored key apart from a new value for the same
// column. The row passed in supplies the old values. A null key finds nothing, since "=" is not
// true for NULL.
void Dataset::prepareKeyed(Query& q, QString sql, const std::vector<Value>& row) const
{
    if (m_keys.isEmpty())
        throw InvalidOperation(QStringLiteral("A tabela %1 não tem campos-chave definidos para gravação.").arg(m_table));
    QStringList parts;
    std::vector<std::pair<QString, int>> keys;
    for (const QString& k : m_keys) {
        const int i = fieldIndex(k);
        if (i < 0) throw ArgumentError(QStringLiteral("Campo-chave %1 não existe na consulta.").arg(k));
        // A key field may be selected under an alias, but the condition needs the table's own
        // column name.
        const QString col = m_fields[size_t(i)].column.isEmpty() ? k : m_fields[size_t(i)].column;
        parts << QStringLiteral("%1 = :OLD_%1").arg(col);
        keys.emplace_back(QStringLiteral("OLD_") + col, i);
    }
    q.setSql(sql + QStringLiteral(" where ") + parts.join(QStringLiteral(" and ")));
    for (const auto& [name, i] : keys) q.bind(name, row[size_t(i)]);
}

namespace {
bool writable(const DatasetField& f, const QString& table)
{
    // A computed expression has no column, a joined column has another relation, and a read-only
    // field is left out on purpose: none of these may appear in a write.
    return !f.column.isEmpty() && f.relation.compare(table, Qt::CaseInsensitive) == 0 && !f.readOnly;
}
} // namespace

// Writes the current row, as it stands in memory, to the named table: updated where the matching
// columns agree, inserted otherwise. It neither posts nor changes the dataset's state, and values
// set by the database are not read back into the row.
void Dataset::writeCurrentTo(const QString& table, const QStringList& matching) const
{
    if (!m_conn) throw InvalidOperation(QStringLiteral("O conjunto de dados não tem conexão para gravar."));
    if (m_current < 0) throw InvalidOperation(QStringLiteral("Não há registro para gravar."));
    const auto& row = m_rows[size_t(m_current)];
    QStringList cols, params;
    std::vector<int> bound;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!writable(m_fields[i], table)) continue;
        cols << m_fields[i].column;
        // Parameters are named by field index, so the names are unique and need no quoting,
        // whatever the column is called.
        params << QStringLiteral(":P%1").arg(i);
        bound.push_back(int(i));
    }
    if (cols.isEmpty()) throw InvalidOperation(QStringLiteral("Nenhum campo da tabela %1 para gravar.").arg(table));
    Query q(*m_conn, QStringLiteral("update or insert into %1 (%2) values (%3) matching (%4)")
                         .arg(table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")),
                              matching.join(QStringLiteral(", "))));
    for (int i : bound) q.bind(QStringLiteral("P%1").arg(i), row[size_t(i)]);
    q.exec();
}

void Dataset::writeInsert()
{
    auto& row = m_rows[size_t(m_current)];
    // One mark per field describes the statement: 0 is not written, 1 is null and only read back,
    // 2 is sent and read back. For a null ID, a filled NAME and a joined CITY the marks are 1, 2,
    // 0, giving "insert into T (NAME) values (:P1) returning ID, NAME". The same marks mean the
    // same text, so the prepared statement fits.
    std::vector<char> shape(m_fields.size(), 0);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (writable(m_fields[i], m_table)) shape[i] = row[i].isNull() ? 1 : 2; // NULL: the database's default applies
    // Rows inserted one after another (a register's new rows) reuse the prepared statement.
    if (!m_insert || shape != m_insertShape) {
        QStringList cols, params, returning;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (shape[i] == 0) continue;
            returning << m_fields[i].column;
            if (shape[i] == 1) continue;
            cols << m_fields[i].column;
            params << QStringLiteral(":P%1").arg(i);
        }
        // A record with no value to send still has to create a row, and an empty column list is
        // not valid SQL.
        QString sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(m_table)
                                     : QStringLiteral("insert into %1 (%2) values (%3)")
                                           .arg(m_table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
        if (!returning.isEmpty()) sql += QStringLiteral(" returning ") + returning.join(QStringLiteral(", "));
        m_insert = std::make_unique<Query>(*m_conn, sql);
        m_insertShape = shape;
    }
    Query& q = *m_insert;
    // The parameters in the order of the fields sent.
    int p = 0;
    // Positions count only the fields sent, so p runs apart from i: with marks 1, 2, 0, 2 the
    // fields 1 and 3 go to positions 0 and 1.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (shape[i] == 2) q.bindAt(p++, row[i]);
    q.exec();
    if (q.hasRow()) {
        // Defaults, generated keys and trigger changes come back into the record, in the
        // order of the returning list.
        int c = 0;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (shape[i] != 0) row[i] = q.value(c++);
    }
}

void Dataset::writeUpdate()
{
    const auto& row = m_rows[size_t(m_current)];
    QStringList sets;
    std::vector<int> changed;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!writable(m_fields[i], m_table)) continue;
        const Value& now = row[i];
        const Value& before = m_original[i];
        // Only changed columns are sent, so another user's change to a different column of the
        // same record is not overwritten.
        if (now == before && now.kind() == before.kind()) continue;
        sets << QStringLiteral("%1 = :P%2").arg(m_fields[i].column).arg(i);
        changed.push_back(int(i));
    }
    // Nothing changed, so no statement runs, and whether the row still exists is not checked.
    if (sets.isEmpty()) return;
    Query q(*m_conn);
    // The original values feed the condition, so the stored row is found even when the edit
    // changed a key field.
    prepareKeyed(q, QStringLiteral("update %1 set %2").arg(m_table, sets.join(QStringLiteral(", "))), m_original);
    for (int i : changed) q.bind(QStringLiteral("P%1").arg(i), row[size_t(i)]);
    q.exec();
    // The key must hit exactly one row. The exception leaves through post(), so the record stays
    // in editing.
    if (q.rowsAffected() != 1)
        throw Error(QStringLiteral(
                        "O registro não foi encontrado na tabela %1: ele pode ter sido alterado ou excluído por outro usuário.")
                        .arg(m_table));
}

void Dataset::writeDelete()
{
    Query q(*m_conn);
    // remove() allows no pending edit, so the key in the current row is the one last loaded or
    // written.
    prepareKeyed(q, QStringLiteral("delete from %1").arg(m_table), m_rows[size_t(m_current)]);
    q.exec();
    if (q.rowsAffected() != 1)
        throw Error(QStringLiteral(
                        "O registro não foi encontrado na tabela %1: ele pode ter sido alterado ou excluído por outro usuário.")
                        .arg(m_table));
}

} // namespace zorv::db
