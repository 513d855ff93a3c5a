/*
 * Turns the eight digits of a CEP into an address. find checks the digits, fetches the answer
 * through lookupGet and hands the body of a 200 to parse, which is static and reads a body without
 * any network. A CEP the service does not know gives nullopt; other failures are thrown.
 */
#include "CepLookup.h"

#include "LookupHttp.h"
#include "platform/core/Digits.h"

#include <QJsonValue>

namespace zorv::net {

namespace {

using detail::jsonText;

} // namespace

const QString CepLookup::kViaCepUrl = QStringLiteral("https://viacep.com.br/ws/%1/json/");

CepLookup::CepLookup(QString urlTemplate, int timeoutMs) : m_url(std::move(urlTemplate)), m_timeoutMs(timeoutMs) {}

std::optional<CepAddress> CepLookup::find(const QString& cep8) const
{
    if (!zorv::isDigits(cep8, 8)) throw ArgumentError(QStringLiteral("CEP inválido: %1").arg(cep8));
    const HttpResponse r = detail::lookupGet(m_url.arg(cep8), m_timeoutMs);
    if (r.status != 200) throw detail::statusError(r.status, r.body);
    return parse(r.body);
}

std::optional<CepAddress> CepLookup::parse(const QByteArray& body)
{
    const QJsonObject o = detail::jsonObject(body);
    const QJsonValue erro = o.value(QStringLiteral("erro"));
    // The flag may be a boolean or a string: toBool gives false for a string and toString gives ""
    // for a boolean, so both tests are needed.
    if (erro.toBool() || erro.toString().compare(u"true", Qt::CaseInsensitive) == 0) return std::nullopt;
    CepAddress a;
    QString digitos;
    for (const QChar c : jsonText(o, "cep"))
        if (c.isDigit()) digitos += c;
    if (digitos.size() != 8)
        throw LookupError(LookupError::Kind::Malformed, QStringLiteral("A resposta do serviço de CEP não traz um CEP válido."));
    a.cep = digitos.left(5) + u'-' + digitos.mid(5);
    a.logradouro = jsonText(o, "logradouro");
    a.complemento = jsonText(o, "complemento");
    a.bairro = jsonText(o, "bairro");
    a.municipio = jsonText(o, "localidade");
    a.uf = jsonText(o, "uf").toUpper();
    a.ibge = jsonText(o, "ibge");
    return a;
}

} // namespace zorv::net
