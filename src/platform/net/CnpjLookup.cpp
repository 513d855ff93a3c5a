/*
 * Fetches a company's registration and brings two JSON layouts to one record. query puts the CNPJ
 * into the provider's URL template and passes status and body to parse, which picks the reader:
 * lerReceitaWS for ReceitaWS, lerMinhaReceita for the other two providers. Both readers lean on
 * small helpers that bring dates and CEPs to one form. The templates sit in an array indexed by
 * the enum's value, so setUrl affects only the object it is called on.
 */
#include "CnpjLookup.h"

#include "LookupHttp.h"

#include <QJsonArray>
#include <QJsonValue>

namespace zorv::net {

namespace {

using detail::jsonText;

QString digitos(const QString& s)
{
    QString d;
    // Compares with ASCII 0 to 9 because QChar::isDigit would also let through the digits of other
    // scripts.
    for (const QChar c : s)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') d += c;
    return d;
}

// "00000-000" from any writing of a CEP ("01.311-902", "01311902", the number 1422000).
QString cep(const QString& s)
{
    QString d = digitos(s);
    // A CEP sent as a number has lost its leading zeros: 1422000 has seven digits, is padded to
    // 01422000 and becomes 01422-000. No digits, or more than eight, give an empty string.
    if (d.isEmpty() || d.size() > 8) return {};
    d = d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

QDate data(const QString& s)
{
    QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    // Ten characters drop a time part: "2020-05-17T00:00:00" is read as 2020-05-17. Text in
    // neither form gives an invalid QDate, not an exception.
    if (!d.isValid()) d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

// "(11) 2385-1939" from the digits "1123851939" (the area code and the number).
QString telefone(const QString& s)
{
    const QString d = digitos(s);
    // Ten digits split 2+4+4 and eleven split 2+5+4. Any other length stays as the provider wrote
    // it, with only the blanks tidied.
    if (d.size() == 10) return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 4), d.mid(6));
    if (d.size() == 11) return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 5), d.mid(7));
    return s.simplified();
}

// Same order as CnpjProvider, since providerName indexes this array with the enum's value.
const char* const kProvedores[] = {"ReceitaWS", "BrasilAPI", "MinhaReceita"};

CnpjCompany lerReceitaWS(const QJsonObject& o)
{
    // Any status but OK is a refusal, and the provider's own message, when there is one, becomes
    // the error text.
    if (jsonText(o, "status").compare(u"OK", Qt::CaseInsensitive) != 0) {
        const QString msg = jsonText(o, "message");
        throw LookupError(LookupError::Kind::Refused, msg.isEmpty() ? QStringLiteral("Resposta sem dados da empresa.") : msg);
    }
    CnpjCompany c;
    c.cnpj = jsonText(o, "cnpj");
    c.razaoSocial = jsonText(o, "nome");
    c.fantasia = jsonText(o, "fantasia");
    c.abertura = data(jsonText(o, "abertura"));
    c.situacao = jsonText(o, "situacao");
    c.dataSituacao = data(jsonText(o, "data_situacao"));
    c.logradouro = jsonText(o, "logradouro");
    c.numero = jsonText(o, "numero");
    c.complemento = jsonText(o, "complemento");
    c.bairro = jsonText(o, "bairro");
    c.municipio = jsonText(o, "municipio");
    c.uf = jsonText(o, "uf");
    c.cep = cep(jsonText(o, "cep"));
    c.telefone = jsonText(o, "telefone");
    c.email = jsonText(o, "email");
    const QJsonArray principal = o.value(QStringLiteral("atividade_principal")).toArray();
    if (!principal.isEmpty()) {
        const QJsonObject a = principal.first().toObject();
        c.cnae1Codigo = jsonText(a, "code");
        c.cnae1 = (c.cnae1Codigo + u' ' + jsonText(a, "text")).trimmed();
    }
    for (const QJsonValue v : o.value(QStringLiteral("atividades_secundarias")).toArray()) {
        const QJsonObject a = v.toObject();
        const QString codigo = jsonText(a, "code");
        // Drops codes made of zeros alone: "00.00-0-00" has seven digits and seven zeros. A code
        // with no digits compares 0 with 0 and is dropped too.
        if (digitos(codigo).count(u'0') == digitos(codigo).size()) continue; // "00.00-0-00 Não informada"
        c.cnae2 << (codigo + u' ' + jsonText(a, "text")).trimmed();
    }
    c.naturezaJuridica = jsonText(o, "natureza_juridica");
    return c;
}

CnpjCompany lerMinhaReceita(const QJsonObject& o)
{
    CnpjCompany c;
    c.cnpj = jsonText(o, "cnpj");
    c.razaoSocial = jsonText(o, "razao_social");
    // No status field is read in this layout, so a missing CNPJ or name is what shows that the
    // object is not a company.
    if (c.cnpj.isEmpty() || c.razaoSocial.isEmpty())
        throw LookupError(LookupError::Kind::Malformed, QStringLiteral("A resposta do serviço não traz os dados da empresa."));
    c.fantasia = jsonText(o, "nome_fantasia");
    c.abertura = data(jsonText(o, "data_inicio_atividade"));
    c.situacao = jsonText(o, "descricao_situacao_cadastral").toUpper();
    c.dataSituacao = data(jsonText(o, "data_situacao_cadastral"));
    // The street type is looked for under two spellings of its key. When both are empty, trimmed
    // removes the blank left in front of the street.
    QString tipo = jsonText(o, "descricao_tipo_de_logradouro");
    if (tipo.isEmpty()) tipo = jsonText(o, "descricao_tipo_logradouro");
    c.logradouro = (tipo + u' ' + jsonText(o, "logradouro")).trimmed();
    c.numero = jsonText(o, "numero");
    c.complemento = jsonText(o, "complemento");
    c.bairro = jsonText(o, "bairro");
    c.municipio = jsonText(o, "municipio");
    c.uf = jsonText(o, "uf");
    c.cep = cep(jsonText(o, "cep"));
    c.codigoIbge = jsonText(o, "codigo_municipio_ibge");
    c.telefone = telefone(jsonText(o, "ddd_telefone_1"));
    c.email = jsonText(o, "email");
    c.cnae1Codigo = jsonText(o, "cnae_fiscal");
    c.cnae1 = (c.cnae1Codigo + u' ' + jsonText(o, "cnae_fiscal_descricao")).trimmed();
    for (const QJsonValue v : o.value(QStringLiteral("cnaes_secundarios")).toArray()) {
        const QJsonObject a = v.toObject();
        const QString codigo = jsonText(a, "codigo");
        if (codigo.isEmpty() || codigo == u"0") continue;
        c.cnae2 << (codigo + u' ' + jsonText(a, "descricao")).trimmed();
    }
    const QString codigoNatureza = jsonText(o, "codigo_natureza_juridica");
    const QString natureza = jsonText(o, "natureza_juridica");
    // Code and description are joined only when both exist, as in "2062 - description". A
    // description alone is kept; a code alone is dropped.
    c.naturezaJuridica =
        codigoNatureza.isEmpty() || natureza.isEmpty() ? natureza : codigoNatureza + QStringLiteral(" - ") + natureza;
    return c;
}

} // namespace

QString providerName(CnpjProvider provider)
{
    return QString::fromLatin1(kProvedores[int(provider)]);
}

QString CnpjLookup::defaultUrl(CnpjProvider provider)
{
    switch (provider) {
    case CnpjProvider::ReceitaWS: return QStringLiteral("https://receitaws.com.br/v1/cnpj/%1");
    case CnpjProvider::BrasilAPI: return QStringLiteral("https://brasilapi.com.br/api/cnpj/v1/%1");
    case CnpjProvider::MinhaReceita: break;
    }
    // MinhaReceita leaves the switch by its break and gets this address, so the function returns a
    // value on every path.
    return QStringLiteral("https://minhareceita.org/%1");
}

CnpjLookup::CnpjLookup(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    // Fills all three slots of m_urls. A new provider needs a longer array, an entry in this list
    // and a name in kProvedores.
    for (const CnpjProvider p : {CnpjProvider::ReceitaWS, CnpjProvider::BrasilAPI, CnpjProvider::MinhaReceita})
        m_urls[int(p)] = defaultUrl(p);
}

void CnpjLookup::setUrl(CnpjProvider provider, const QString& urlTemplate)
{
    m_urls[int(provider)] = urlTemplate;
}

QString CnpjLookup::url(CnpjProvider provider) const
{
    return m_urls[int(provider)];
}

CnpjCompany CnpjLookup::query(CnpjProvider provider, const QString& cnpj) const
{
    const HttpResponse r = detail::lookupGet(m_urls[int(provider)].arg(cnpj), m_timeoutMs);
    return parse(provider, r.status, r.body);
}

CnpjCompany CnpjLookup::parse(CnpjProvider provider, int httpStatus, const QByteArray& body)
{
    // ReceitaWS says "ERROR" with 200 or 400 alike: its body is read before its status.
    if (provider == CnpjProvider::ReceitaWS && (httpStatus == 200 || httpStatus == 400)) {
        if (httpStatus == 400) {
            try {
                // With 400, whichever step raises the LookupError, it is replaced by the error for
                // the status, built from the same body. With 200 the reader's own error reaches
                // the caller unchanged.
                return lerReceitaWS(detail::jsonObject(body));
            } catch (const LookupError&) {
                throw detail::statusError(httpStatus, body);
            }
        }
        return lerReceitaWS(detail::jsonObject(body));
    }
    if (httpStatus != 200) throw detail::statusError(httpStatus, body);
    return lerMinhaReceita(detail::jsonObject(body));
}

} // namespace zorv::net
