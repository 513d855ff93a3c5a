#pragma once
// A dataset: the rows of a query held in memory, with a current record, editing
// (insert, edit, post, cancel, delete), locate, and the hooks windows attach to.
//
// With an update table set, post and remove write the row back through generated
// INSERT/UPDATE/DELETE statements on the dataset's connection (joining the shared
// transaction when one is started); a post that fails leaves the dataset in its editing
// state with the values typed. Without a connection the dataset lives in memory only
// (defineField + open), for grids fed by code.
#include "Connection.h"
#include "Query.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace zorv::db {

struct DatasetField {
    QString name;
    QString label; // caption for grids and messages; the name when empty
    QString relation;
    QString column;
    Value::Kind kind = Value::Kind::Text;
    int sqlType = 0;
    int scale = 0;
    int length = 0;
    int maxChars = 0; // text: the characters the column holds (0: not a text)
    bool required = false;
    bool readOnly = false;
    bool autoIncrement = false;

    QString displayName() const { return label.isEmpty() ? name : label; }
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text fields: the value starts with the key
};

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using LocateOptions = db::LocateOptions;
    using Hook = std::function<void(Dataset&)>;

    explicit Dataset(Connection* conn = nullptr, QObject* parent = nullptr);
    ~Dataset() override;

    // The query. Parameters keep their values across setSql calls with the same names.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    Dataset& bind(const QString& name, const Value& value);
    Value param(const QString& name) const;
    QStringList paramNames() const;

    // Where post and remove write: the table and the fields that identify a row. A key
    // that the database generates (identity) is detected and filled on insert.
    void setUpdateTable(const QString& table, const QStringList& keyFields);
    const QString& updateTable() const { return m_table; }

    // A field of a memory-only dataset; call before open().
    void defineField(const QString& name, Value::Kind kind, int scale = 0, bool required = false);

    void open();
    void close();
    void refresh(); // reopens and returns to the same key when it can
    // Takes the rows of `q` (an open query giving this dataset's columns, in its order) into
    // the records held: a row whose key fields (setUpdateTable) equal those of a record
    // replaces it, any other is appended. The last row taken becomes the current record.
    // For a list that shows what was just written without reading every record again.
    // Returns how many rows were taken; only in browse state.
    int merge(Query& q);
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_current; } // 0-based; -1 when empty
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);

    int fieldCount() const { return int(m_fields.size()); }
    const DatasetField& field(int i) const { return m_fields.at(size_t(i)); }
    DatasetField& field(const QString& name); // to set label, required, readOnly
    int fieldIndex(const QString& name) const; // -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    const Value& value(const QString& name) const;
    const Value& value(int col) const;
    const Value& valueAt(int row, int col) const;
    // Changes a field of the record being inserted or edited.
    void setValue(const QString& name, const Value& value);
    void setValue(int col, const Value& value);

    void insert(); // a new record before the current one
    void append(); // a new record at the end
    void edit();
    // Edit controls bound to the dataset write what they hold into the record: every writer
    // added runs, in the order added. post() does it first; an exception of a writer
    // propagates (and stops the post, the dataset staying in its editing state).
    void updateRecord();
    // A writer belongs to `owner` and goes away with it or with removeRecordWriters(owner).
    void addRecordWriter(QObject* owner, std::function<void()> write);
    void removeRecordWriters(QObject* owner);
    void post();
    void cancel();
    void remove();
    bool isModified() const { return m_modified; }

    // The records and the editing state as they are now. A posting that writes the dataset inside
    // a transaction takes one first; when the transaction is rolled back, restore() puts the
    // dataset back as it was (a posted record returns to insert or edit with its typed values),
    // so nothing the user typed is lost and the next post writes it again.
    struct Snapshot {
        std::vector<std::vector<Value>> rows;
        std::vector<Value> original;
        int current = -1;
        State state = State::Inactive;
        bool modified = false;
    };
    Snapshot snapshot() const;
    // Only for a snapshot of this dataset taken while it stayed open with the same fields.
    void restore(const Snapshot& s);

    // Writes the current record into `table` with one statement that updates the row matching
    // `matching` (columns) or inserts it when there is none: every field that is a column of
    // that table. For rows kept in memory while the user edits and written with their master.
    void writeCurrentTo(const QString& table, const QStringList& matching) const;

    // The connection the dataset reads and writes on (null for a memory-only dataset).
    Connection* connection() const { return m_conn; }

    bool locate(const QString& field, const Value& key, LocateOptions opts = {});
    bool locate(const QStringList& fields, const std::vector<Value>& keys, LocateOptions opts = {});

    // Hooks, run in the order of the operation; a hook may throw (zorv::Abort to stop
    // silently) and the operation does not happen.
    Hook beforeOpen, afterOpen, onNewRecord, beforeInsert, beforeEdit, beforePost, afterPost, beforeCancel, beforeDelete,
        afterDelete, afterScroll;

Q_SIGNALS:
    void opened();
    void closed();
    void currentChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(zorv::db::Dataset::State state);

private:
    void setState(State s);
    void setCurrent(int row);
    void requireBrowse(const char* op) const;
    void checkRequired() const;
    void writeInsert();
    void writeUpdate();
    void writeDelete();
    void detectIdentity();
    void indexFields();
    // Sets `sql` + " where <key> = :OLD_<key>..." on q with the key values of `row`.
    void prepareKeyed(Query& q, QString sql, const std::vector<Value>& row) const;

    Connection* m_conn;
    QString m_sql;
    Params m_params;
    QString m_table;
    QStringList m_keys;
    std::vector<DatasetField> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> first field so named
    std::vector<std::vector<Value>> m_rows;
    std::vector<Value> m_original; // the record before edit()
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_writers;
    // The last insert statement, kept prepared for rows of the same shape: per field, 0 not
    // written, 1 written and NULL (the default applies), 2 sent.
    std::unique_ptr<Query> m_insert;
    std::vector<char> m_insertShape;
    // The identity columns of m_table, read once per table (detectIdentity).
    QString m_identityTable;
    QStringList m_identity;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    State m_state = State::Inactive;
};

} // namespace zorv::db
