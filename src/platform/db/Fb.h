#pragma once
// Private to the database layer: the Firebird C++ interface and its error conversion.
#include "Error.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QString>

namespace zorv::db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status object for one call; releases itself.
class Status {
public:
    Status() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}
    ~Status() { m_raw->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_raw;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Firebird's error as our exception, its text prefixed with `context`.
Error toError(const Firebird::FbException& e, const QString& context = {});

// Upper-case name as Firebird reports it, trimmed.
QString name(const char* text);

} // namespace zorv::db::fb
