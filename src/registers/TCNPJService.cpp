/*
 * Validates a CNPJ and builds a TCNPJDados from the first provider answer that can be both fetched
 * and copied. Data goes from the typed text through cleaning and validation to the provider loop,
 * then to the city lookup, which needs a database connection and acts only on a successful result.
 * Failures derived from std::exception end up as Sucesso false with a MensagemErro. The single
 * instance holds the lookup settings used by its queries.
 */
#include "TCNPJService.h"

#include "DocumentosFiscais.h"
#include "TCEPService.h"

#include <memory>

namespace {
// Built by the first GetInstance and destroyed by ReleaseInstance. Pointers handed out earlier
// dangle after the release, and the next GetInstance starts again with default lookup settings.
std::unique_ptr<TCNPJService> gInstancia;

const QString kTodosIndisponiveis =
    QStringLiteral("Não foi possível consultar o CNPJ. Todos os serviços estão indisponíveis no momento. "
                   "Tente novamente em alguns instantes.");
} // namespace

TCNPJService* TCNPJService::GetInstance()
{
    if (!gInstancia) gInstancia.reset(new TCNPJService);
    return gInstancia.get();
}

void TCNPJService::ReleaseInstance()
{
    gInstancia.reset();
}

QString TCNPJService::LimparCNPJ(const QString& ACNPJ) const
{
    QString out;
    // Upper-casing comes before the filter, so lower-case letters are kept: "12.abc.345/01de-35"
    // gives "12ABC34501DE35".
    for (const QChar c : ACNPJ.toUpper())
        if ((c.unicode() >= u'0' && c.unicode() <= u'9') || (c.unicode() >= u'A' && c.unicode() <= u'Z')) out += c;
    return out;
}

bool TCNPJService::ValidarCNPJ(const QString& ACNPJ) const
{
    return zorv::registers::cnpjValido(LimparCNPJ(ACNPJ));
}

QString TCNPJService::FormatarCNPJ(const QString& ACNPJ) const
{
    const QString l = LimparCNPJ(ACNPJ);
    // Only the length is tested, not the check digits: "12345678000195" becomes
    // "12.345.678/0001-95", while a partly typed number comes back as it was given.
    if (l.size() != 14) return ACNPJ;
    return l.left(2) + u'.' + l.mid(2, 3) + u'.' + l.mid(5, 3) + u'/' + l.mid(8, 4) + u'-' + l.mid(12, 2);
}

void TCNPJService::Preencher(TCNPJDados& r, const QString& ACNPJ, const zorv::net::CnpjCompany& e) const
{
    r.CNPJ = FormatarCNPJ(ACNPJ);
    r.RazaoSocial = e.razaoSocial;
    r.NomeFantasia = e.fantasia;
    // A missing (invalid) date gives an invalid QDateTime here, not some default day.
    r.DataAbertura = e.abertura.startOfDay();
    r.Situacao = e.situacao;
    r.DataSituacao = e.dataSituacao.startOfDay();
    r.Logradouro = e.logradouro.trimmed();
    r.Numero = e.numero;
    r.Complemento = e.complemento;
    r.Bairro = e.bairro;
    r.Cidade = e.municipio;
    r.UF = e.uf;
    r.CEP = e.cep;
    r.IBGE_Municipio = e.codigoIbge;
    // Zero until CompletarCidade looks the city up; the providers' answer has only its name, state
    // and IBGE code.
    r.IDCidade = 0;
    r.Telefone = e.telefone;
    r.Email = e.email;
    r.CodigoAtividadePrincipal = e.cnae1;
    r.AtividadePrincipal = e.cnae1;
    // The secondary codes are appended to the text only, so CodigoAtividadePrincipal keeps the
    // main code alone.
    if (!e.cnae2.isEmpty()) r.AtividadePrincipal += QStringLiteral(" | Secundários: ") + e.cnae2.join(QStringLiteral(", "));
    r.NaturezaJuridica = e.naturezaJuridica;
    r.Sucesso = true;
}

TCNPJDados TCNPJService::ConsultarProvedores(const QString& ACNPJ) const
{
    TCNPJDados r;
    try {
        if (!ValidarCNPJ(ACNPJ)) {
            r.MensagemErro = QStringLiteral("CNPJ inválido. Formato esperado: 00.000.000/0000-00");
            return r;
        }
        const QString numero = LimparCNPJ(ACNPJ);
        const zorv::net::CnpjProvider ordem[] = {zorv::net::CnpjProvider::ReceitaWS, zorv::net::CnpjProvider::BrasilAPI,
                                                 zorv::net::CnpjProvider::MinhaReceita};
        for (const auto provedor : ordem) {
            zorv::net::CnpjCompany empresa;
            // A failed query leaves r untouched. Filling has its own try below, because by then r
            // may be half written.
            try {
                empresa = FConsulta.query(provedor, numero);
            } catch (const std::exception&) {
                continue; // no answer from this one: the next one is asked
            }
            try {
                Preencher(r, ACNPJ, empresa);
                r.ProvedorUtilizado = zorv::net::providerName(provedor);
                return r;
            } catch (const std::exception& e) {
                // Drops the fields already copied, so the next provider starts from an empty
                // result.
                r = TCNPJDados{};
                if (provedor == zorv::net::CnpjProvider::MinhaReceita)
                    r.MensagemErro = QStringLiteral("Falha em todos os provedores. Último erro: ") + zorv::messageOf(e);
            }
        }
        r.Sucesso = false;
        if (r.MensagemErro.isEmpty()) r.MensagemErro = kTodosIndisponiveis;
    } catch (const std::exception& e) {
        r = TCNPJDados{};
        r.MensagemErro = QStringLiteral("Erro ao consultar CNPJ: ") + zorv::messageOf(e);
    }
    return r;
}

void TCNPJService::CompletarCidade(zorv::db::Connection& AConexao, TCNPJDados& ADados)
{
    // A failed result keeps the message it already has.
    if (!ADados.Sucesso) return;
    try {
        ADados.IDCidade = TCEPService::GetInstance()->BuscarIDCidade(AConexao, ADados.IBGE_Municipio, ADados.Cidade, ADados.UF);
    } catch (const std::exception& e) {
        // Only the status and message change; the company data already fetched stays in ADados.
        ADados.Sucesso = false;
        ADados.MensagemErro = QStringLiteral("Erro ao consultar CNPJ: ") + zorv::messageOf(e);
    }
}

TCNPJDados TCNPJService::ConsultarCNPJ(zorv::db::Connection& AConexao, const QString& ACNPJ)
{
    TCNPJDados r = ConsultarProvedores(ACNPJ);
    CompletarCidade(AConexao, r);
    return r;
}
