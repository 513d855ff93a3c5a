#pragma once
// Failures of the public look-up services (CEP and CNPJ): what went wrong, in Portuguese.
#include "platform/core/Exceptions.h"

namespace zorv::net {

class LookupError : public Exception {
public:
    enum class Kind {
        NotFound,      // the service answered that the number does not exist
        Refused,       // the service refused the number (invalid, rejected)
        RateLimited,   // too many queries (HTTP 429)
        Unavailable,   // no answer in time, no connection, or an error of the server (5xx...)
        Malformed,     // an answer that is not what the service documents
    };
    LookupError(Kind kind, QString message) : Exception(std::move(message)), m_kind(kind) {}
    QString className() const override { return QStringLiteral("ELookupError"); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace zorv::net
