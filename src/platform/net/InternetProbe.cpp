/*
 * Opens a TCP connection with a libcurl handle made for the one call and reports whether that
 * worked; a refusal, a time-out and an unresolved name all give false.
 */
#include "platform/net/InternetProbe.h"

#include "platform/net/HttpClient.h"

#include <curl/curl.h>

namespace zorv::net {

bool canConnect(const QString& host, int port, int timeoutMs)
{
    initialise();
    CURL* h = curl_easy_init();
    if (!h) return false;
    const QByteArray url = QStringLiteral("http://%1:%2/").arg(host).arg(port).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // perform() returns once the connection is open, so the http scheme in the URL sends no
    // request.
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    return rc == CURLE_OK;
}

} // namespace zorv::net
