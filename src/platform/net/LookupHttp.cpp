/*
 * Fetches a JSON answer and turns what goes wrong into LookupError. lookupGet raises only when no
 * complete answer came and hands back any HTTP status; the caller checks it, throws what
 * statusError returns, or reads the body through jsonObject and jsonText.
 */
#include "LookupHttp.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace zorv::net::detail {

HttpResponse lookupGet(const QString& url, int timeoutMs)
{
    HttpRequest r;
    r.url = url;
    r.headers = {{"Accept", "application/json"}, {"User-Agent", "Zorv"}};
    r.timeoutMs = timeoutMs;
    // The connect limit never exceeds the whole: 3000 gives 3000 for both, 30000 gives 10000 to
    // connect.
    r.connectTimeoutMs = qMin(timeoutMs, 10000);
    r.maxResponseBytes = 1024 * 1024;
    try {
        return HttpClient().get(r);
    } catch (const HttpError& e) {
        // The sentence for the user; the library's own words go apart, as details.
        const QString detalhe =
            e.curlCode() != 0 ? QStringLiteral("código curl %1: %2").arg(e.curlCode()).arg(e.detail()) : QString();
        // Every HttpError kind ends here, an answer over 1 MiB included.
        throw LookupError(LookupError::Kind::Unavailable, e.text(), detalhe);
    }
}

LookupError statusError(int status, const QByteArray& body)
{
    QString detalhe;
    QJsonParseError erro{};
    // An error body may be HTML or empty; detalhe then stays empty and the stock sentences below
    // are used.
    const QJsonDocument doc = QJsonDocument::fromJson(body, &erro);
    if (erro.error == QJsonParseError::NoError && doc.isObject())
        detalhe = doc.object().value(QStringLiteral("message")).toString();
    if (status == 429)
        return LookupError(LookupError::Kind::RateLimited,
                           QStringLiteral("O serviço recusou a consulta por excesso de consultas (HTTP 429). "
                                          "Aguarde alguns instantes e tente novamente."));
    if (status >= 500 || status < 200)
        return LookupError(LookupError::Kind::Unavailable, QStringLiteral("O serviço está indisponível (HTTP %1).").arg(status));
    if (status == 404)
        return LookupError(LookupError::Kind::NotFound,
                           detalhe.isEmpty() ? QStringLiteral("Não encontrado (HTTP 404).") : detalhe);
    return LookupError(LookupError::Kind::Refused,
                       detalhe.isEmpty() ? QStringLiteral("O serviço recusou a consulta (HTTP %1).").arg(status) : detalhe);
}

QJsonObject jsonObject(const QByteArray& body)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &erro);
    // Valid JSON that is an array fails too.
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        throw LookupError(LookupError::Kind::Malformed, QStringLiteral("A resposta do serviço não pôde ser lida."));
    return doc.object();
}

QString jsonText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) return v.toString().trimmed();
    // Through qint64, 1310200 gives "1310200" and not "1.3102e+06"; a fraction is dropped.
    if (v.isDouble()) return QString::number(qint64(v.toDouble()));
    return {};
}

} // namespace zorv::net::detail
