#pragma once
// SQL text helpers: named :PARAM parameters and the text markers callers fill.
#include <QString>
#include <QStringList>
#include <vector>

namespace zorv::db {

// A statement with its :NAME parameters replaced by '?', and the name of each '?' in order
// (a name may appear several times). Strings, quoted identifiers and comments are left
// alone; in EXECUTE BLOCK only the header's parameters are bound (the body's :variables are
// its own), and DDL (CREATE/ALTER/RECREATE/DROP...) has no parameters at all.
struct ParsedSql {
    QString sql;
    std::vector<QString> params; // upper-case names, one per '?'
};
ParsedSql parseNamedParams(const QString& sql);

// Replaces the first occurrence of `marker` ("/*where*/") with `fragment`. The fragment is
// code written by the caller (column names, AND, :PARAMS), never text typed by a user; the
// values go through parameters. Throws ArgumentError when the marker is missing.
QString fillMarker(const QString& sql, const QString& marker, const QString& fragment);

} // namespace zorv::db
