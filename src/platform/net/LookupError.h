#pragma once
// Failures of the public look-up services (CEP and CNPJ): what went wrong, in Portuguese.
#include "platform/core/Exceptions.h"

namespace zorv::net {

class LookupError : public Exception {
public:
    enum class Kind {
        NotFound, // the service answered that the number does not exist
        Refused, // the service refused the number (invalid, rejected)
        RateLimited, // too many queries (HTTP 429)
        Unavailable, // no answer in time, no connection, or an error of the server (5xx...)
        Malformed, // an answer that is not what the service documents
    };
    // `message` in Portuguese; `detail` what the transfer library said (English), when it did.
    LookupError(Kind kind, QString message, QString detail = {})
        : Exception(std::move(message)), m_kind(kind), m_detail(std::move(detail))
    {}
    QString className() const override { return QStringLiteral("ELookupError"); }
    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace zorv::net
