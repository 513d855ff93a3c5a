#pragma once
// The schema of a database as its system tables describe it, for comparing two databases:
// domains, relations (tables; views with their source), fields (type, domain, nullability,
// default, identity, computed source, comment), indices (unique, descending, segments or
// expression, active), constraints (kind, fields, the key a foreign key points at and its
// rules, a check's condition), procedures (parameters and source), triggers (table, kind,
// position, active, source), sequences and exceptions.
//
// One entry per object, keyed by its kind and name ("campo VENDAS.PGTO_REGISTRADO"). Names the
// engine makes up (RDB$..., INTEG_...) are replaced by what the object is: a constraint or an
// index without a name of its own is keyed by its table, kind and fields. Source texts are
// compared with their spaces and line breaks folded. A column's position is not compared: a
// column a version adds comes last, where the base files of another build had it in between.
#include "platform/db/Connection.h"

#include <QStringList>

#include <map>

namespace zorv::test {

using Metadados = std::map<QString, QString>;

Metadados lerMetadados(db::Connection& c);

// The entries that differ, one line each: "só em <A>: ...", "só em <B>: ...", or the key with
// both values.
QStringList diferencasMetadados(const Metadados& a, const Metadados& b, const QString& nomeA, const QString& nomeB);

} // namespace zorv::test
