#pragma once
// Private to the database layer: the Firebird C++ interface and its error conversion.
#include "Error.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QString>

#include <utility>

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

// Owns one reference to a Firebird interface and releases it on every path, a throw included.
// A call that ends the object itself when it succeeds (close, free, detach, commit, cancel)
// is followed by take(), so the reference is not released a second time; when such a call
// throws, the handle still owns the object and releases it.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives the pointer up without releasing it: the caller keeps it, or a call has ended it.
    T* take() { return std::exchange(m_p, nullptr); }
    // Releases the object held (if any) and holds `p`.
    void reset(T* p = nullptr)
    {
        if (T* old = std::exchange(m_p, p)) old->release();
    }

private:
    T* m_p = nullptr;
};

// A parameter block builder (DPB, TPB, SPB...); disposed of on destruction.
class Builder {
public:
    Builder(Status& st, unsigned kind) : m_st(st), m_b(util()->getXpbBuilder(&st, kind, nullptr, 0)) {}
    ~Builder() { m_b->dispose(); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    Firebird::IXpbBuilder* operator->() { return m_b; }
    unsigned length() { return m_b->getBufferLength(&m_st); }
    const unsigned char* buffer() { return m_b->getBuffer(&m_st); }

private:
    Status& m_st;
    Firebird::IXpbBuilder* m_b;
};

// Firebird's error as our exception, its text prefixed with `context`. For the errors a
// shop owner can act on (see explanationOf) the text starts with the Portuguese sentence and
// keeps the engine's own text as the detail.
Error toError(const Firebird::FbException& e, const QString& context = {});

// A Portuguese sentence saying what is wrong and what to do, for the common engine errors: a
// file that is no database or is cut short, a read-only disk, no permission, a record locked
// by another user, a disk error, the server out of reach, text the character set cannot hold,
// the engine missing, a lock folder the embedded engine cannot use (FIREBIRD_LOCK, named with
// what to do, never blamed on the database file). Empty for the others. `osError` is the system's errno the engine
// reported (0 when none).
QString explanationOf(const std::vector<long>& codes, const QString& engineText, long osError);

// Upper-case name as Firebird reports it, trimmed.
QString name(const char* text);

} // namespace zorv::db::fb
