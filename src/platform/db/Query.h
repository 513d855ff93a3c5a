#pragma once
// A prepared statement with named :PARAM parameters.
//
//   Query q(conn, "select CODIGO, NOME from CAD_USUARIO where UPPER(USERNAME) = UPPER(:U)");
//   q.bind("U", name).open();
//   while (q.next()) use(q.value("NOME").toString());
//
// exec() runs a statement and, when it returns one row (INSERT ... RETURNING, EXECUTE
// PROCEDURE, a singleton select), makes that row current. open()/next() walk a cursor;
// selectable procedures are opened like any select. Outside a started transaction a
// cursor reads in the connection's read-only transaction (seeing what is committed), or, when
// the select writes (a selectable procedure may), holds its own transaction until it ends or
// is closed.
#include "Connection.h"

#include <QStringList>
#include <memory>

namespace zorv::db {

struct FieldInfo {
    QString name; // alias as the select names it (upper case)
    QString relation; // table of origin, empty for expressions
    QString column; // column of origin
    int sqlType = 0; // Firebird SQL_* type
    int subType = 0;
    int scale = 0; // decimals of exact numbers (positive)
    int length = 0; // bytes
    int charLength = 0; // text: the characters the value may hold (0 for other types)
    bool nullable = true;
};

class Query {
public:
    explicit Query(Connection& conn, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql); // closes and forgets the prepared statement and values
    const QString& sql() const { return m_sql; }
    Connection& connection() const { return m_conn; }

    QStringList paramNames() const; // distinct, upper case, in order of appearance
    bool hasParam(const QString& name) const;
    // Binds a value (upper/lower case names are the same); unknown names throw ArgumentError.
    Query& bind(const QString& name, const Value& value);
    Query& bind(const Params& params);
    // Binds the index-th distinct parameter (0-based, in paramNames() order).
    Query& bindAt(int index, const Value& value);
    Value paramValue(const QString& name) const;
    void clearParams(); // every parameter back to NULL

    void prepare(); // optional: exec()/open() prepare on first use
    void exec();
    Query& open();
    bool next(); // fetches the next row; false at the end (and closes)
    void close();
    bool isOpen() const;

    qint64 rowsAffected() const { return m_rowsAffected; }

    // The current row.
    bool hasRow() const { return m_hasRow; }
    int fieldCount() const;
    const FieldInfo& field(int i) const;
    int fieldIndex(const QString& name) const; // -1 when absent
    const Value& value(int i) const;
    const Value& value(const QString& name) const; // unknown name throws ArgumentError
    const std::vector<Value>& row() const { return m_row; }
    const std::vector<FieldInfo>& fields() const;

    struct Impl;

private:
    void execOnce();

    Connection& m_conn;
    QString m_sql;
    std::unique_ptr<Impl> d;
    std::vector<Value> m_row;
    bool m_hasRow = false;
    qint64 m_rowsAffected = 0;
};

} // namespace zorv::db
