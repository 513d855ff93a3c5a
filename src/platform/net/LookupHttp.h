#pragma once
// The request every public look-up makes: a GET with the service's time-out, transport
// failures turned into LookupError(Unavailable).
#include "HttpClient.h"
#include "LookupError.h"

#include <QJsonObject>

namespace zorv::net::detail {

HttpResponse lookupGet(const QString& url, int timeoutMs);

// The error of an answer whose status says there is nothing to read: 429 RateLimited, 5xx
// Unavailable, others Refused (with the service's own "message" when the body has one).
LookupError statusError(int status, const QByteArray& body);

// The body as a JSON object; LookupError(Malformed) when it is not one.
QJsonObject jsonObject(const QByteArray& body);

// A text field that may come as a string or a number, trimmed; empty when absent or null.
QString jsonText(const QJsonObject& o, const char* key);

} // namespace zorv::net::detail
